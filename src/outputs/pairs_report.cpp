/*
 * Compares the consensus haplotypes of each pair of types a < b and turns every pair into one text
 * row. Types a are taken in batches: threads fill one text per type a, then the calling thread
 * hands those texts to the sink in order, so a sink needs no locking. The string and output-file
 * versions are the same routine with a different sink.
 */
#include "outputs/pairs_report.h"

#include <algorithm>

#include "shared/text_fields.h"
#include "select/tag_choice.h"
#include "shared/alleles.h"
#include "shared/output_file.h"
#include "shared/parallel.h"

namespace tagsnp {
namespace {

// Gives an empty name for a column past the names, and for a negative one, which the cast turns
// into a huge index.
std::string_view nameOf(const RunTables& tables, int column) {
  auto c = static_cast<std::size_t>(column);
  return c < tables.snpNames.size() ? withoutCarriageReturn(tables.snpNames[c])
                                    : std::string_view{};
}

// Pairs of one batch, about this many, are made at once.
constexpr std::size_t kPairsPerBatch = 1 << 12;

}  // namespace

void pairsTableInPieces(const RunTables& tables, const std::vector<int>& exclude,
                        std::size_t threads, const std::function<void(std::string_view)>& sink) {
  const std::size_t n = tables.counts.typeNum;
  const std::size_t length = tables.consensusColumns.columnCount;
  std::vector<int> excluded;
  // The cast makes a negative column huge, so this one test drops columns beyond either end; the
  // indexing by excluded columns in rowOf relies on it.
  for (int column : exclude)
    if (static_cast<std::size_t>(column) < length) excluded.push_back(column);
  // Duplicates must go: a column listed twice would be subtracted twice from the count of
  // separating columns, which is unsigned and could wrap.
  std::sort(excluded.begin(), excluded.end());
  excluded.erase(std::unique(excluded.begin(), excluded.end()), excluded.end());
  const std::vector<int> chosenInOrder = chosenColumns(tables);
  // The tags' names, found once: every row names some of them.
  std::vector<std::string_view> chosenNames;
  for (int column : chosenInOrder) chosenNames.push_back(nameOf(tables, column));
  sink(
      "label_a\tlabel_b\tconsensus_differs\tmembers_differ\tseparating_snps\tseparated\t"
      "separated_by\n");
  // The row of pair (a, b), appended to the text of type a.
  const auto rowOf = [&](std::size_t a, std::size_t b, std::string& text) {
    std::string_view x = tables.castTable.rows[a].haplotype;
    {
      std::string_view y = tables.castTable.rows[b].haplotype;
      // Counts over the whole haplotype, then takes back the excluded columns that differ: 5
      // differing columns, 2 of them excluded, leave 3.
      std::size_t separating = countTellingApart(x, y, 0, length);
      for (int column : excluded) separating -= tellsApart(x[column], y[column]) ? 1 : 0;
      TypePair pair = tables.pairTable.pair(a, b);
      text += tables.castTable.rows[a].typeLabel;
      text += '\t';
      text += tables.castTable.rows[b].typeLabel;
      text += '\t';
      text += pair.consensusDiffers ? "1\t" : "0\t";
      text += pair.membersDiffer ? "1\t" : "0\t";
      text += std::to_string(separating);
      text += '\t';
      // The flag stands before the tag names but is known only after them, so a 0 is written and
      // overwritten in place. An offset is kept because appending may move the text's storage.
      const std::size_t separatedAt = text.size();
      text += "0\t";
      bool separated = false;
      for (std::size_t k = 0; k < chosenInOrder.size(); ++k) {
        auto c = static_cast<std::size_t>(chosenInOrder[k]);
        if (!tellsApart(x[c], y[c])) continue;
        if (separated) text += ',';
        text += chosenNames[k];
        separated = true;
      }
      if (separated) text[separatedAt] = '1';
      text += '\n';
    }
  };
  // Types a in blocks: each consensus b is compared with a block's types
  // while it is in cache.
  constexpr std::size_t kBlock = 8;
  std::vector<std::string> texts;
  ThreadTeam team(threads);
  for (std::size_t a = 0; a < n;) {
    // A batch of types a whose rows hold about kPairsPerBatch pairs a thread.
    std::size_t end = a;
    // Type `end` has n - 1 - end partners after it, so early types fill a batch faster than late
    // ones. `threads` must be at least 1, as with 0 the batch would stay empty and the outer loop
    // would not advance.
    for (std::size_t pairs = 0; end < n && pairs < kPairsPerBatch * threads; ++end)
      pairs += n - 1 - end;
    texts.assign(end - a, std::string());
    // Rounded up so that a partial last block is included: 20 types make (20 + 7) / 8 = 3 blocks.
    // Each text belongs to one block, so no two threads append to the same one.
    team.forEachPart((end - a + kBlock - 1) / kBlock, [&](std::size_t block) {
      const std::size_t first = a + block * kBlock;
      const std::size_t last = std::min(end, first + kBlock);
      // Although b is the outer loop, it rises for each x, so every text still lists its pairs in
      // order. The test x < b keeps out self-pairs and reversed pairs inside the block.
      for (std::size_t b = first + 1; b < n; ++b)
        for (std::size_t x = first; x < last && x < b; ++x) rowOf(x, b, texts[x - a]);
    });
    for (const std::string& text : texts) sink(text);
    a = end;
  }
}

std::string pairsTable(const RunTables& tables, const std::vector<int>& exclude) {
  std::string text;
  pairsTableInPieces(tables, exclude, 1, [&](std::string_view piece) { text += piece; });
  return text;
}

void writePairsTable(const RunTables& tables, const std::vector<int>& exclude, std::size_t threads,
                     OutputFile& output) {
  pairsTableInPieces(tables, exclude, threads,
                     [&](std::string_view piece) { output.write(piece); });
}

}  // namespace tagsnp
