// The lazy greedy loop of the diploid cover: the column with the largest
// gain is taken, ties going to the column ranked first. A column's gain only
// falls as columns are taken, so a gain computed since the last take is
// exact, and if it still heads the queue it is the best.
#pragma once

#include <cstdint>
#include <queue>
#include <vector>

#include "select/cover_problem.h"

namespace tagsnp {

// gainOf(column) -> gain now; take(column); done() -> whether to stop.
// Takes from the `usable` columns until done() or no column gains; returns
// the columns in the order taken.
template <class GainOf, class Take, class Done>
std::vector<int> takeLazily(const CoverProblem& problem, const std::vector<char>& usable,
                            GainOf gainOf, Take take, Done done) {
  struct Candidate {
    std::uint64_t gain;
    int rankPosition;
    int column;
    std::size_t takenWhenComputed;
  };
  const auto worse = [](const Candidate& x, const Candidate& y) {
    return x.gain != y.gain ? x.gain < y.gain : x.rankPosition > y.rankPosition;
  };
  std::vector<int> taken;
  if (done()) return taken;
  std::priority_queue<Candidate, std::vector<Candidate>, decltype(worse)> queue(worse);
  for (int column = 0; column < problem.length; ++column) {
    if (usable[static_cast<std::size_t>(column)] == 0) continue;
    const std::uint64_t gain = gainOf(column);
    if (gain > 0) queue.push({gain, problem.rankPosition[column], column, 0});
  }
  while (!queue.empty() && !done()) {
    Candidate best = queue.top();
    queue.pop();
    if (best.takenWhenComputed == taken.size()) {
      take(best.column);
      taken.push_back(best.column);
      continue;
    }
    best.gain = gainOf(best.column);
    best.takenWhenComputed = taken.size();
    if (best.gain > 0) queue.push(best);
  }
  return taken;
}

}  // namespace tagsnp
