// The minimum multicover, solved as a 0-1 integer program by row generation.
#pragma once

#include <functional>

#include "select/cover_problem.h"

namespace tagsnp {

// The smallest column set meeting every demand, with the include columns
// forced in and the exclude columns kept out, found by CBC seeded with the
// greedy cover. When timeLimitSeconds runs out first, returns the best set
// found, optimal = false and the best proven lower bound. Report order: the
// ranking order. Throws Error when the problem is malformed (see
// makeCoverProblem) or CBC cannot be loaded. `progress`, when set, hears
// the size of the best cover (include columns counted), the bound and the
// seconds spent after each round of the search.
using SearchProgress = std::function<void(std::size_t best, double bound, double seconds)>;
Selection minimalCover(const SelectionProblem& problem, double timeLimitSeconds,
                       const SearchProgress& progress = {});

}  // namespace tagsnp
