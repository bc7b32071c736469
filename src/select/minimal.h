// The minimum multicover, solved as a 0-1 integer program by row generation.
#pragma once

#include "select/cover_problem.h"

namespace tagsnp {

// The smallest column set meeting every demand, with the include columns
// forced in and the exclude columns kept out, found by CBC seeded with the
// greedy cover. When timeLimitSeconds runs out first, returns the best set
// found, optimal = false and the best proven lower bound. Report order: the
// ranking order. Throws Error when the problem is malformed (see
// makeCoverProblem) or CBC cannot be loaded.
Selection minimalCover(const SelectionProblem& problem, double timeLimitSeconds);

}  // namespace tagsnp
