/*
 * Builds a tab-separated text from tables the run has already filled in. For every pair of kept
 * types it compares the two haplotypes column by column, counts the columns outside the exclude
 * list that tell them apart, and names the chosen ones that do. The two difference flags come from
 * the pair table and are not worked out again here.
 */
#include "select/pairs_report.h"

#include <algorithm>

#include "select/snp_lists.h"
#include "select/tag_choice.h"
#include "shared/alleles.h"

namespace tagsnp {
namespace {

std::string_view nameOf(const RunTables& tables, int column) {
  auto c = static_cast<std::size_t>(column);
  return c < tables.snpNames.size() ? tables.snpNames[c] : std::string_view{};
}

}  // namespace

std::string pairsTable(const RunTables& tables, const std::vector<int>& exclude) {
  const std::size_t n = tables.counts.typeNum;
  const std::size_t length = tables.consensusColumns.columnCount;
  std::vector<int> excluded;
  // The cast turns a negative column into a huge number, so this one test drops both ends of the
  // bad range.
  for (int column : exclude)
    if (static_cast<std::size_t>(column) < length) excluded.push_back(column);
  // Repeats must go, as each excluded column is taken off the count once below: with 7 listed
  // twice, a pair differing at 7 would lose 2.
  std::sort(excluded.begin(), excluded.end());
  excluded.erase(std::unique(excluded.begin(), excluded.end()), excluded.end());
  std::vector<int> chosenInOrder = chosenColumns(tables);
  std::string text =
      "label_a\tlabel_b\tconsensus_differs\tmembers_differ\tseparating_snps\tseparated\t"
      "separated_by\n";
  for (std::size_t a = 0; a < n; ++a) {
    std::string_view x = tables.castTable.rows[a].haplotype;
    for (std::size_t b = a + 1; b < n; ++b) {
      std::string_view y = tables.castTable.rows[b].haplotype;
      std::size_t separating = countTellingApart(x, y, 0, length);
      for (int column : excluded) separating -= tellsApart(x[column], y[column]) ? 1 : 0;
      std::string separatedBy;
      // Kept apart from the text because a column without a name adds an empty string, yet still
      // separates the pair and needs its comma.
      bool separated = false;
      for (int column : chosenInOrder) {
        auto c = static_cast<std::size_t>(column);
        if (!tellsApart(x[c], y[c])) continue;
        if (separated) separatedBy += ',';
        separatedBy += withoutCarriageReturn(nameOf(tables, column));
        separated = true;
      }
      TypePair pair = tables.pairTable.pair(a, b);
      text += std::string(tables.castTable.rows[a].typeLabel) + '\t';
      text += std::string(tables.castTable.rows[b].typeLabel) + '\t';
      text += pair.consensusDiffers ? "1\t" : "0\t";
      text += pair.membersDiffer ? "1\t" : "0\t";
      text += std::to_string(separating) + '\t';
      text += separated ? "1\t" : "0\t";
      text += separatedBy + '\n';
    }
  }
  return text;
}

}  // namespace tagsnp
