#include "select/greedy.h"

#include <algorithm>
#include <queue>
#include <stdexcept>

#include "shared/parallel.h"

namespace tagsnp {

// Lazy greedy: a column's gain only falls as pairs close, so a gain computed
// since the last take is exact, and if it still heads the queue it is the best.
// Gains are computed on up to `threads` threads: all of them at first, then
// the stale heads of the queue a batch at a time; which column is taken does
// not depend on how many are recomputed at once.
std::vector<int> extendGreedily(const CoverProblem& problem, CoverState& state,
                                const std::vector<char>& usable,
                                const std::vector<double>& weights, std::size_t threads) {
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
  const auto types = static_cast<std::size_t>(problem.types);
  std::vector<Candidate> batch;
  for (int column = 0; column < problem.length; ++column)
    if (usable[column] != 0) batch.push_back({0, problem.rankPosition[column], column, 0});
  ThreadTeam team(threads);
  const auto computeGains = [&] {
    const std::size_t parts = std::min(batch.size(), std::max<std::size_t>(1, threads) * 4);
    team.forEachPart(parts, [&](std::size_t part) {
      ColumnSplit split(types);
      const Range range = partOf(batch.size(), parts, part);
      for (std::size_t i = range.begin; i < range.end; ++i) {
        split.load(problem.column(batch[i].column));
        batch[i].gain = score(state.gain(split), batch[i].column);
        batch[i].takenWhenComputed = taken.size();
      }
    });
  };
  computeGains();
  std::priority_queue<Candidate, std::vector<Candidate>, decltype(worse)> queue(worse);
  for (const Candidate& candidate : batch)
    if (candidate.gain > 0) queue.push(candidate);
  const std::size_t batchSize = threads > 1 ? 4 * threads : 1;
  ColumnSplit split(types);
  while (state.openPairs() > 0) {
    if (queue.empty()) throw std::logic_error("open demand with no column left to meet it");
    if (queue.top().takenWhenComputed == taken.size()) {
      const Candidate best = queue.top();
      queue.pop();
      split.load(problem.column(best.column));
      state.take(split);
      taken.push_back(best.column);
      continue;
    }
    batch.clear();
    while (batch.size() < batchSize && !queue.empty() &&
           queue.top().takenWhenComputed != taken.size()) {
      batch.push_back(queue.top());
      queue.pop();
    }
    computeGains();
    for (const Candidate& candidate : batch)
      if (candidate.gain > 0) queue.push(candidate);
  }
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
