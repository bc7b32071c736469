#include "select/diploid_greedy.h"

#include "select/diploid_figures.h"
#include "select/lazy_greedy.h"

namespace tagsnp {

DiplotypeClasses startClasses(const CoverProblem& problem, std::vector<Diplotype> diplotypes) {
  DiplotypeClasses classes(problem.columns, std::move(diplotypes), problem.minSeparation);
  for (int column : problem.include) classes.take(static_cast<std::size_t>(column));
  return classes;
}

std::vector<int> extendDiploidGreedily(const CoverProblem& problem, DiplotypeClasses& classes,
                                       const std::vector<char>& usable) {
  return takeLazily(
      problem, usable, [&](int column) { return classes.gain(static_cast<std::size_t>(column)); },
      [&](int column) { classes.take(static_cast<std::size_t>(column)); }, [] { return false; });
}

Selection diploidGreedyCover(const SelectionProblem& selectionProblem,
                             std::vector<Diplotype> diplotypes) {
  const CoverProblem problem = makeCoverProblem(selectionProblem);
  DiplotypeClasses classes = startClasses(problem, diplotypes);
  std::vector<int> columns = problem.include;
  for (int column : extendDiploidGreedily(problem, classes, usableColumns(problem)))
    columns.push_back(column);
  return describeDiploid(problem, diplotypes, std::move(columns));
}

}  // namespace tagsnp
