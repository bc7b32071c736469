// The minimum cover of pairs of diplotypes (--diploid with --method
// minimal), solved as a 0-1 integer program by row generation.
#pragma once

#include <vector>

#include "select/cover_problem.h"
#include "select/diplotypes.h"
#include "select/minimal.h"

namespace tagsnp {

// The smallest column set that tells apart every pair of diplotypes by
// min(K, its usable separating columns) columns, with the include columns
// forced in and the exclude columns kept out, seeded with the diploid
// greedy cover. Row generation: with at most kDiploidAllRows pairs of
// diplotypes the first program holds them all; otherwise it starts from the
// pairs that hang on a single greedy tag, and each round adds pairs the
// answer leaves open. Rows implied by others and columns that tell apart the
// same pairs as others (or fewer, with K = 1) are left out. With K = 1 each
// round is solved by an exact search (exact_cover_search.h), with K > 1 by
// CBC. The minimum is proven when an answer meets every demand and is
// proven for its rows; when the time limit or the nonzero budget runs out
// first, the best cover found is returned with optimal = false and the best
// lower bound. Gains run on problem.threads threads; the answer is the same
// for any number unless the time limit cuts the search short. Report
// order: the ranking order. Throws Error when the problem is malformed or
// CBC is needed and cannot be loaded.
inline constexpr std::size_t kDiploidAllRows = 4000;
inline constexpr std::size_t kDiploidNonzeros = 500'000;          // K > 1, solved by CBC
inline constexpr std::size_t kDiploidSearchNonzeros = 5'000'000;  // K = 1, by search
Selection diploidMinimalCover(const SelectionProblem& problem, std::vector<Diplotype> diplotypes,
                              double timeLimitSeconds, const SearchProgress& progress = {});

}  // namespace tagsnp
