#include "select/greedy.h"

#include <queue>
#include <stdexcept>

namespace tagsnp {

// Lazy greedy: a column's gain only falls as pairs close, so a gain computed
// since the last take is exact, and if it still heads the queue it is the best.
std::vector<int> extendGreedily(const CoverProblem& problem, CoverState& state,
                                const std::vector<char>& usable,
                                const std::vector<double>& weights) {
  const auto score = [&](std::size_t gain, int column) {
    return weights.empty() ? static_cast<double>(gain)
                           : static_cast<double>(gain) * weights[column];
  };
  struct Candidate {
    double gain;
    int rankPosition;
    int column;
    std::size_t takenWhenComputed;
  };
  const auto worse = [](const Candidate& x, const Candidate& y) {
    return x.gain != y.gain ? x.gain < y.gain : x.rankPosition > y.rankPosition;
  };
  std::vector<int> taken;
  if (state.openPairs() == 0) return taken;
  std::priority_queue<Candidate, std::vector<Candidate>, decltype(worse)> queue(worse);
  ColumnSplit split(static_cast<std::size_t>(problem.types));
  for (int column = 0; column < problem.length; ++column) {
    if (usable[column] == 0) continue;
    split.load(problem.column(column));
    const std::size_t gain = state.gain(split);
    if (gain > 0) queue.push({score(gain, column), problem.rankPosition[column], column, 0});
  }
  while (state.openPairs() > 0) {
    if (queue.empty()) throw std::logic_error("open demand with no column left to meet it");
    Candidate best = queue.top();
    queue.pop();
    split.load(problem.column(best.column));
    if (best.takenWhenComputed == taken.size()) {
      state.take(split);
      taken.push_back(best.column);
      continue;
    }
    const std::size_t gain = state.gain(split);
    best.gain = score(gain, best.column);
    best.takenWhenComputed = taken.size();
    if (gain > 0) queue.push(best);
  }
  return taken;
}

Selection greedyCover(const SelectionProblem& selectionProblem) {
  const CoverProblem problem = makeCoverProblem(selectionProblem);
  const PairCensus census = takeCensus(problem, problem.minSeparation);
  CoverState state = startState(problem, census);
  std::vector<int> columns = problem.include;
  for (int column : extendGreedily(problem, state, usableColumns(problem)))
    columns.push_back(column);
  return describe(problem, census, std::move(columns));
}

}  // namespace tagsnp
