#include "select/tag_choice.h"

#include "select/diploid_greedy.h"
#include "select/diploid_minimal.h"
#include "select/greedy.h"
#include "select/minimal.h"

namespace tagsnp {

std::vector<int> chosenColumns(const RunTables& tables) {
  std::vector<int> columns;
  for (int i = 0; i < tables.tagNum; ++i)
    columns.push_back(tables.snpTable[static_cast<std::size_t>(i)].column);
  return columns;
}

std::vector<Diplotype> diplotypesOf(const MethodOptions& options, const RunTables& tables) {
  return options.diplotypes ? *options.diplotypes
                            : allDiplotypes(static_cast<int>(tables.counts.typeNum));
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
  MinimalSettings settings;
  settings.timeLimitSeconds = options.timeLimitSeconds;
  settings.threads = options.threads;
  settings.seed = options.seed;
  settings.progress = options.progress;
  Selection selection;
  if (options.diploid && options.method == Method::kGreedy)
    selection = diploidGreedyCover(problem, diplotypesOf(options, tables));
  else if (options.diploid)
    selection = diploidMinimalCover(problem, diplotypesOf(options, tables),
                                    settings.timeLimitSeconds, settings.progress);
  else if (options.method == Method::kGreedy)
    selection = greedyCover(problem);
  else
    selection = minimalCover(problem, settings);
  // Report the chosen set through the ranked table's first tagNum entries.
  std::vector<SnpCover> chosen;
  for (int column : selection.columns) chosen.push_back({column, 0});
  tables.tagNum = static_cast<int>(chosen.size());
  tables.snpTable = std::move(chosen);
  return selection;
}

}  // namespace tagsnp
