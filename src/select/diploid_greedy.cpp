#include "select/diploid_greedy.h"

#include "select/diploid_figures.h"
#include "select/lazy_greedy.h"

namespace tagsnp {
namespace {

// Stale gains recomputed at once per thread. A gain costs tens of
// microseconds, so waking the threads for a few each would leave them mostly
// idle; once the gains stop falling fast, most of a batch is needed anyway.
constexpr std::size_t kStaleGainsPerThread = 32;

}  // namespace

DiplotypeClasses startClasses(const CoverProblem& problem, std::vector<Diplotype> diplotypes) {
  DiplotypeClasses classes(problem.columns, std::move(diplotypes), problem.minSeparation);
  for (int column : problem.include) classes.take(static_cast<std::size_t>(column));
  return classes;
}

std::vector<int> extendDiploidGreedily(const CoverProblem& problem, DiplotypeClasses& classes,
                                       const std::vector<char>& usable, std::size_t threads) {
  const DiplotypeClasses& read = classes;  // gains only read, and may run at once
  return takeLazily(
      problem, usable, [&read](int column) { return read.gain(static_cast<std::size_t>(column)); },
      [&](int column) { classes.take(static_cast<std::size_t>(column)); }, [] { return false; },
      threads, [threads] { return kStaleGainsPerThread * threads; });
}

Selection diploidGreedyCover(const SelectionProblem& selectionProblem,
                             std::vector<Diplotype> diplotypes) {
  const CoverProblem problem = makeCoverProblem(selectionProblem);
  DiplotypeClasses classes = startClasses(problem, diplotypes);
  std::vector<int> columns = problem.include;
  for (int column :
       extendDiploidGreedily(problem, classes, usableColumns(problem), selectionProblem.threads))
    columns.push_back(column);
  return describeDiploid(problem, diplotypes, std::move(columns));
}

}  // namespace tagsnp
