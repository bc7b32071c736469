// Local search for smaller covers: redundant columns dropped, two columns
// swapped for one, one for another (to leave a plateau), and randomised
// restarts of the greedy cover, spread over threads.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

#include "select/cover_problem.h"
#include "select/cover_state.h"

namespace tagsnp {

struct LocalSearchSettings {
  std::uint64_t seed = 1;
  int threads = 1;
  int restarts = 16;         // randomised greedy covers tried besides `cover`
  bool improveGiven = true;  // false: only the restarts
  std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max();
  const std::atomic<bool>* stop = nullptr;  // set: stop as soon as it can
};

// A cover (beyond the include columns, meeting every demand of `start`)
// no larger than `cover`: the best of `cover` improved and of the restarts,
// smallest first, then in restart order, so that the answer does not depend
// on the thread count when every restart finishes before `until`. Every
// step, a restart's greedy cover included, stops at `until` or `stop`; a
// restart stopped before its cover is complete is dropped.
std::vector<int> improveCover(const CoverProblem& problem, const CoverState& start,
                              const std::vector<char>& usable, std::vector<int> cover,
                              const LocalSearchSettings& settings);

}  // namespace tagsnp
