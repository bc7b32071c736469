// The greedy cover of pairs of diplotypes (--diploid with --method greedy).
#pragma once

#include <cstddef>
#include <vector>

#include "select/cover_problem.h"
#include "select/diplotypes.h"

namespace tagsnp {

// Classes of `diplotypes` with the include columns of `problem` taken, a
// pair open until K taken columns tell it apart.
DiplotypeClasses startClasses(const CoverProblem& problem, std::vector<Diplotype> diplotypes);

// Takes, from the `usable` columns, the one that tells apart the most open
// pairs of diplotypes, ties going to the column ranked first, until no
// column tells apart an open pair; returns the columns in the order taken.
// Gains are computed on up to `threads` threads; the columns taken are the
// same for any number.
std::vector<int> extendDiploidGreedily(const CoverProblem& problem, DiplotypeClasses& classes,
                                       const std::vector<char>& usable, std::size_t threads = 1);

// The include columns (in ranking order), then the greedy columns in the
// order taken, with the figures of the pairs of diplotypes, on
// problem.threads threads. Throws Error when the problem is malformed (see
// makeCoverProblem).
Selection diploidGreedyCover(const SelectionProblem& problem, std::vector<Diplotype> diplotypes);

}  // namespace tagsnp
