/*
 * Shrinks a covering program with bitsets, comparing candidates one by one with what has been kept
 * so far. Both functions sort first, so that whatever can make an item needless comes before it
 * and one pass is enough. The row pass gives every column a bit and returns a new list; the column
 * pass gives every row a bit and edits the rows and the seed in place. The column pass ignores
 * demands, so it is for rows of demand 1.
 */
#include "select/program_reduction.h"

#include <algorithm>
#include <bit>
#include <unordered_map>

#include "shared/bitsets.h"

namespace tagsnp {

std::vector<ProgramRow> withoutImpliedRows(const std::vector<ProgramRow>& rows) {
  std::unordered_map<int, int> bitOf;
  int bits = 0;
  // Columns are numbered densely in order of first sight, so the bitsets are as long as the number
  // of distinct columns and not as the largest column number.
  for (const ProgramRow& row : rows)
    for (int column : row.columns)
      if (bitOf.emplace(column, bits).second) ++bits;
  const std::size_t words = wordsFor(static_cast<std::size_t>(bits));
  std::vector<std::size_t> order(rows.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // A row can be implied only by one with no more columns and no smaller demand. Short rows first,
  // and the larger demand first among equal lengths, puts that row ahead.
  std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    const ProgramRow& p = rows[x];
    const ProgramRow& q = rows[y];
    return p.columns.size() != q.columns.size() ? p.columns.size() < q.columns.size()
                                                : p.demand > q.demand;
  });
  std::vector<Word> keptBits;
  std::vector<int> keptDemand;
  std::vector<ProgramRow> kept;
  std::vector<Word> row(words);
  for (std::size_t i : order) {
    std::fill(row.begin(), row.end(), Word{0});
    for (int column : rows[i].columns) {
      const auto bit = static_cast<std::size_t>(bitOf[column]);
      row[bit / kWordBits] |= Word{1} << (bit % kWordBits);
    }
    bool implied = false;
    // Rows dropped earlier need no look: whatever implied them is kept and implies this row too.
    // With {1,2} of demand 1 kept, {1,2,3} of demand 1 goes, but with demand 2 it stays.
    for (std::size_t k = 0; k < kept.size() && !implied; ++k) {
      if (keptDemand[k] < rows[i].demand) continue;
      const Word* other = keptBits.data() + k * words;
      implied = true;
      for (std::size_t w = 0; w < words && implied; ++w) implied = (other[w] & ~row[w]) == 0;
    }
    if (implied) continue;
    keptBits.insert(keptBits.end(), row.begin(), row.end());
    keptDemand.push_back(rows[i].demand);
    kept.push_back(rows[i]);
  }
  return kept;
}

void dropDominatedColumns(std::vector<ProgramRow>& rows, const std::vector<int>& rankPosition,
                          std::vector<int>& seed) {
  const std::size_t words = wordsFor(rows.size());
  std::unordered_map<int, std::vector<Word>> rowsOf;
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (int column : rows[r].columns) {
      std::vector<Word>& bits = rowsOf[column];
      bits.resize(words, 0);
      bits[r / kWordBits] |= Word{1} << (r % kWordBits);
    }
  std::vector<std::pair<int, std::size_t>> columns;  // column, rows it is in
  for (const auto& [column, bits] : rowsOf) {
    std::size_t count = 0;
    for (Word word : bits) count += static_cast<std::size_t>(std::popcount(word));
    columns.emplace_back(column, count);
  }
  // A column in more rows can never be inside one in fewer, so the widest go first. Rank settles
  // equal counts, which decides the survivor among identical columns.
  std::sort(columns.begin(), columns.end(), [&](const auto& x, const auto& y) {
    return x.second != y.second ? x.second > y.second
                                : rankPosition[x.first] < rankPosition[y.first];
  });
  std::vector<int> kept;
  std::unordered_map<int, int> replacement;
  for (const auto& [column, count] : columns) {
    const std::vector<Word>& bits = rowsOf[column];
    int by = -1;
    // The search runs over kept columns alone, so a replacement is itself never replaced and one
    // lookup is enough for the seed.
    for (std::size_t k = 0; k < kept.size() && by < 0; ++k) {
      const std::vector<Word>& other = rowsOf[kept[k]];
      bool inside = true;
      for (std::size_t w = 0; w < words && inside; ++w) inside = (bits[w] & ~other[w]) == 0;
      if (inside) by = kept[k];
    }
    if (by < 0)
      kept.push_back(column);
    else
      replacement[column] = by;
  }
  // No row is emptied by this, as the replacement is in every row the dropped column was in.
  for (ProgramRow& row : rows)
    std::erase_if(row.columns, [&](int column) { return replacement.count(column) > 0; });
  std::vector<int> mapped;
  // Two seed columns may map to the same one, which is then listed once, at its first place.
  // Columns found in no row pass unchanged.
  for (int column : seed) {
    const auto found = replacement.find(column);
    const int target = found == replacement.end() ? column : found->second;
    if (std::find(mapped.begin(), mapped.end(), target) == mapped.end()) mapped.push_back(target);
  }
  seed = std::move(mapped);
}

}  // namespace tagsnp
