// The greedy set multicover.
#pragma once

#include <functional>
#include <vector>

#include "select/cover_problem.h"
#include "select/cover_state.h"

namespace tagsnp {

// Takes the include columns (in ranking order), then repeatedly the usable
// column that separates the most pairs whose demand is still open, ties going
// to the column ranked first, until every demand is met. Report order: the
// include columns, then the other columns in the order they were taken.
// Throws Error when the problem is malformed (see makeCoverProblem).
Selection greedyCover(const SelectionProblem& problem);

// Meets every open demand of `state` greedily from the `usable` columns;
// returns the columns in the order taken. With `weights` (one per column,
// positive), a column's gain is scaled by its weight, for randomised restarts.
// Gains are computed on up to `threads` threads; the columns taken are the
// same for any number. With `giveUp`, asked before each step, the cover is
// abandoned (nothing is returned) once it says so: a restart's cover of a
// large panel can take longer than the search may.
std::vector<int> extendGreedily(const CoverProblem& problem, CoverState& state,
                                const std::vector<char>& usable,
                                const std::vector<double>& weights = {}, std::size_t threads = 1,
                                const std::function<bool()>& giveUp = {});

}  // namespace tagsnp
