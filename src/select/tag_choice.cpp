#include "select/tag_choice.h"

#include <algorithm>

#include "select/diploid_greedy.h"
#include "select/diploid_minimal.h"
#include "select/greedy.h"
#include "select/minimal.h"
#include "select/typing_forward.h"
#include "shared/alleles.h"
#include "shared/diagnostics.h"
#include "shared/parallel.h"

namespace tagsnp {

std::vector<int> chosenColumns(const RunTables& tables) { return tables.tags; }

namespace {

// The ranked prefix cover: the first tagNum columns of the ranking.
std::vector<int> prefixColumns(const RunTables& tables) {
  std::vector<int> columns;
  for (int i = 0; i < tables.tagNum; ++i)
    columns.push_back(tables.snpTable[static_cast<std::size_t>(i)].column);
  return columns;
}

}  // namespace

std::vector<Diplotype> diplotypesOf(const MethodOptions& options, const RunTables& tables) {
  return options.diplotypes ? *options.diplotypes
                            : allDiplotypes(static_cast<int>(tables.counts.typeNum));
}

namespace {

// The columns that type the panel's own haplotypes best, left out one at a time.
std::vector<int> typingColumns(const MethodOptions& options, const RunTables& tables) {
  if (!tables.keepEveryRow) throw Error("the typing method needs every record of the run");
  std::vector<std::string_view> haplotypes;
  std::vector<std::int64_t> keys;
  for (const PersonRecord& row : tables.everyRow) {
    haplotypes.push_back(row.haplotype);
    keys.push_back(row.typeKey);
  }
  TypingForwardSettings settings;
  settings.errorRate = options.errorRate;
  settings.maxTags = options.maxTags;
  settings.minGain = options.maxTags > 0 ? 0 : kTypingMinGain;
  // An include list may name a SNP twice: it is taken once, where first named.
  for (int column : options.include)
    if (std::find(settings.include.begin(), settings.include.end(), column) ==
        settings.include.end())
      settings.include.push_back(column);
  settings.exclude = options.exclude;
  settings.threads = tables.threads;
  return chooseTagsForTyping(haplotypes, keys, settings);
}

}  // namespace

Selection chooseTags(const MethodOptions& options, RunTables& tables) {
  const std::size_t n = tables.counts.typeNum;
  if (options.method == Method::kTyping) {
    Selection selection = chooseTags({}, tables);  // the pairs' figures, as for the prefix
    selection.columns = typingColumns(options, tables);
    selection.optimal = false;
    // The typing method may leave pairs the consensus tells apart together.
    const auto consensus = tables.castTable.haplotypes(n);
    selection.pairsSeparated = 0;
    for (std::size_t a = 0; a < n; ++a)
      for (std::size_t b = a + 1; b < n; ++b)
        if (tables.pairTable.consensusDiffers.test(a, b))
          selection.pairsSeparated += std::any_of(
              selection.columns.begin(), selection.columns.end(), [&](int column) {
                const auto c = static_cast<std::size_t>(column);
                return tellsApart(consensus[a][c], consensus[b][c]);
              });
    tables.tags = selection.columns;
    return selection;
  }
  if (options.method == Method::kPrefix || n == 0) {
    Selection selection;
    selection.columns = prefixColumns(tables);
    tables.tags = selection.columns;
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
  // The diploid gains run on every CPU unless --threads says otherwise.
  if (options.diploid)
    problem.threads = threadsFor(static_cast<std::size_t>(std::max(0, options.threads)));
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
  tables.tags = selection.columns;
  return selection;
}

}  // namespace tagsnp
