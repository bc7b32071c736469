// The greedy set multicover.
#pragma once

#include <cstddef>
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

// The same cover, with a say in how gains are counted: with a minimum
// separation of 1, from cells of types (greedy_cells.h) until one gain would
// visit more than `cellCostLimit` types, then from the pair matrix; with a
// larger one, from the pair matrix throughout. The columns and figures are
// the same for any limit; greedyCover takes automaticCellCostLimit.
Selection greedyCover(const SelectionProblem& problem, std::size_t cellCostLimit);
std::size_t automaticCellCostLimit(int types);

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
// extendGreedily with the say of greedyCover's `cellCostLimit`; the cells are
// used when the state opensByTakenColumns.
std::vector<int> extendGreedily(const CoverProblem& problem, CoverState& state,
                                const std::vector<char>& usable, const std::vector<double>& weights,
                                std::size_t threads, const std::function<bool()>& giveUp,
                                std::size_t cellCostLimit);

}  // namespace tagsnp
