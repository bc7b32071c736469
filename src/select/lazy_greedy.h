// The lazy greedy loop of the haplotype and diploid covers: the column with
// the largest gain is taken, ties going to the column ranked first. A
// column's gain only falls as columns are taken, so a gain computed since
// the last take is exact, and if it still heads the queue it is the best.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <queue>
#include <type_traits>
#include <vector>

#include "select/cover_problem.h"
#include "shared/parallel.h"

namespace tagsnp {

// gainOf(column) -> gain now (a number); take(column); done() -> whether to
// stop. Takes from the `usable` columns until done() or no column gains;
// returns the columns in the order taken.
//
// Gains are computed on up to `threads` threads: all of them at first, then
// the stale heads of the queue a batch at a time. Each part of a batch calls
// its own copy of gainOf, so scratch it holds by value is the part's alone;
// with threads > 1 the copies must be safe to call at once. Which column is
// taken does not depend on how many gains are recomputed at once: the
// recomputed gains are exact, and the order of the queue is total (the
// rank positions differ). `batchSize`, when given, says before each batch
// how many stale heads to recompute at most (at least one is): cheap gains
// want large batches, so that the threads are not woken for a few each.
template <class GainOf, class Take, class Done>
std::vector<int> takeLazily(const CoverProblem& problem, const std::vector<char>& usable,
                            GainOf gainOf, Take take, Done done, std::size_t threads = 1,
                            const std::function<std::size_t()>& batchSize = {}) {
  using Gain = std::decay_t<std::invoke_result_t<GainOf&, int>>;
  struct Candidate {
    Gain gain;
    int rankPosition;
    int column;
    std::size_t takenWhenComputed;
  };
  const auto worse = [](const Candidate& x, const Candidate& y) {
    return x.gain != y.gain ? x.gain < y.gain : x.rankPosition > y.rankPosition;
  };
  std::vector<int> taken;
  if (done()) return taken;
  std::vector<Candidate> batch;
  for (int column = 0; column < problem.length; ++column)
    if (usable[static_cast<std::size_t>(column)] != 0)
      batch.push_back({Gain{}, problem.rankPosition[column], column, 0});
  ThreadTeam team(threads);
  const auto computeGains = [&] {
    const std::size_t parts = std::min(batch.size(), std::max<std::size_t>(1, threads) * 4);
    team.forEachPart(parts, [&](std::size_t part) {
      GainOf partGain = gainOf;
      const Range range = partOf(batch.size(), parts, part);
      for (std::size_t i = range.begin; i < range.end; ++i) {
        batch[i].gain = partGain(batch[i].column);
        batch[i].takenWhenComputed = taken.size();
      }
    });
  };
  computeGains();
  std::priority_queue<Candidate, std::vector<Candidate>, decltype(worse)> queue(worse);
  for (const Candidate& candidate : batch)
    if (candidate.gain > 0) queue.push(candidate);
  const std::size_t defaultBatch = threads > 1 ? 4 * threads : 1;
  while (!queue.empty() && !done()) {
    if (queue.top().takenWhenComputed == taken.size()) {
      const int column = queue.top().column;
      queue.pop();
      take(column);
      taken.push_back(column);
      continue;
    }
    batch.clear();
    const std::size_t most = batchSize ? std::max<std::size_t>(1, batchSize()) : defaultBatch;
    while (batch.size() < most && !queue.empty() && queue.top().takenWhenComputed != taken.size()) {
      batch.push_back(queue.top());
      queue.pop();
    }
    computeGains();
    for (const Candidate& candidate : batch)
      if (candidate.gain > 0) queue.push(candidate);
  }
  return taken;
}

}  // namespace tagsnp
