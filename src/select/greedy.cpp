#include "select/greedy.h"

#include <stdexcept>

#include "select/lazy_greedy.h"

namespace tagsnp {

std::vector<int> extendGreedily(const CoverProblem& problem, CoverState& state,
                                const std::vector<char>& usable,
                                const std::vector<double>& weights, std::size_t threads,
                                const std::function<bool()>& giveUp) {
  const auto types = static_cast<std::size_t>(problem.types);
  // Each part of a batch of gains loads columns into its own copy of the split.
  auto gainOf = [&, split = ColumnSplit(types)](int column) mutable {
    split.load(problem.column(column));
    const std::size_t gain = state.gain(split);
    return weights.empty() ? static_cast<double>(gain)
                           : static_cast<double>(gain) * weights[column];
  };
  ColumnSplit split(types);
  const auto take = [&](int column) {
    split.load(problem.column(column));
    state.take(split);
  };
  bool abandoned = false;
  const auto done = [&] {
    if (state.openPairs() == 0) return true;
    abandoned = giveUp && giveUp();
    return abandoned;
  };
  std::vector<int> taken = takeLazily(problem, usable, gainOf, take, done, threads);
  if (abandoned) return {};
  // Every demand is capped at the columns that could meet it, so columns
  // run out before the demands only on a fault.
  if (state.openPairs() > 0) throw std::logic_error("open demand with no column left to meet it");
  return taken;
}

Selection greedyCover(const SelectionProblem& selectionProblem) {
  const CoverProblem problem = makeCoverProblem(selectionProblem);
  const PairCensus census = takeCensus(problem, problem.minSeparation);
  CoverState state = startState(problem, census);
  std::vector<int> columns = problem.include;
  for (int column :
       extendGreedily(problem, state, usableColumns(problem), {}, selectionProblem.threads))
    columns.push_back(column);
  return describe(problem, census, std::move(columns));
}

}  // namespace tagsnp
