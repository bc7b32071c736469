// The minimum multicover: bounds, local search and a 0-1 integer program
// solved by row generation (see minimal.cpp).
#pragma once

#include <cstdint>
#include <functional>

#include "select/cover_problem.h"

namespace tagsnp {

// Heard after each step of the search: the size of the best cover (include
// columns counted), the bound and the seconds spent.
using SearchProgress = std::function<void(std::size_t best, double bound, double seconds)>;

struct MinimalSettings {
  double timeLimitSeconds = 60;
  int threads = 0;  // 0: one per core
  std::uint64_t seed = 1;
  SearchProgress progress;
};

// The smallest column set meeting every demand, with the include columns
// forced in and the exclude columns kept out. When the time limit runs out
// first, returns the best set found, optimal = false and the best proven
// lower bound. Report order: the ranking order. The answer depends on the
// seed, not on the thread count, once the search has had enough time.
// Throws Error when the problem is malformed (see makeCoverProblem) or CBC
// cannot be loaded, std::bad_alloc when the solver runs out of memory.
Selection minimalCover(const SelectionProblem& problem, const MinimalSettings& settings);
Selection minimalCover(const SelectionProblem& problem, double timeLimitSeconds,
                       const SearchProgress& progress = {});

}  // namespace tagsnp
