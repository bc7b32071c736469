#include "select/tag_choice.h"

#include "select/greedy.h"
#include "select/minimal.h"

namespace tagsnp {

std::vector<int> chosenColumns(const RunTables& tables) {
  std::vector<int> columns;
  for (int i = 0; i < tables.tagNum; ++i)
    columns.push_back(tables.snpTable[static_cast<std::size_t>(i)].column);
  return columns;
}

Selection chooseTags(const MethodOptions& options, RunTables& tables) {
  const std::size_t n = tables.counts.typeNum;
  if (options.method == Method::kPrefix || n == 0) {
    Selection selection;
    selection.columns = chosenColumns(tables);
    for (std::size_t a = 0; a < n; ++a)
      selection.pairsToSeparate += tables.pairTable.consensusDiffers.rowCount(a);
    selection.pairsToSeparate /= 2;
    selection.pairsSeparable = selection.pairsSeparated = selection.pairsToSeparate;
    // The ranked prefix claims no minimum; with no kept type the empty set is one.
    selection.optimal = options.method != Method::kMinimal || n == 0;
    return selection;
  }
  SelectionProblem problem;
  problem.consensus = tables.castTable.haplotypes(n);
  for (const SnpCover& entry : tables.snpTable) problem.ranking.push_back(entry.column);
  problem.minSeparation = options.minSeparation;
  problem.include = options.include;
  problem.exclude = options.exclude;
  problem.threads = tables.threads;
  Selection selection = options.method == Method::kGreedy
                            ? greedyCover(problem)
                            : minimalCover(problem, options.timeLimitSeconds, options.progress);
  // Report the chosen set through the ranked table's first tagNum entries.
  std::vector<SnpCover> chosen;
  for (int column : selection.columns) chosen.push_back({column, 0});
  tables.tagNum = static_cast<int>(chosen.size());
  tables.snpTable = std::move(chosen);
  return selection;
}

}  // namespace tagsnp
