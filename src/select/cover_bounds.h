// Lower bounds on the size of a cover, and why each is valid.
//
// Let k be the number of chosen columns (include columns counted) and
// demand(p) = min(K, usable columns separating p) for every pair p.
//
// - Largest demand: every pair p needs demand(p) distinct chosen columns.
// - Pairwise-separable types: take a set S of kept types any two of which
//   have demand >= d. Over the k chosen columns each type's consensus spans
//   a sub-cube of the product of the columns' definite alleles (a masked
//   allele may be any). Pick one point from each type's sub-cube: two types
//   of S differ at every chosen column that separates them, so their points
//   are at Hamming distance >= d. Deleting d - 1 coordinates keeps the |S|
//   points distinct, so |S| <= m^(k - d + 1), m the largest number of
//   definite alleles of a column that may be chosen: k >= ceil(log_m |S|) +
//   d - 1. When no include column separates two types of S, the include
//   columns add nothing to those distances, so the other columns alone must
//   meet them: k >= |include| + ceil(log_m' |S|) + d - 1, m' over the usable
//   columns. S is found greedily over several seeded orders of the types.
// - LP relaxation by row generation: the program over any subset of the
//   pair rows is a relaxation of the full program (it drops constraints),
//   and its LP optimum is a relaxation of that: every LP optimum over the
//   rows generated so far bounds the minimum from below, whether or not
//   the rows have converged to the full LP.
// - The integer solver's bound over a subset of the rows: the minimum over
//   fewer rows is at most the minimum over all rows.
// - Reductions (see program_reductions.h) keep the minimum of the program
//   they reduce, so bounds over the reduced program hold for it.
#pragma once

#include <cstdint>

#include "select/cover_problem.h"

namespace tagsnp {

// The largest demand of any pair (include columns counted).
int largestDemand(const CoverProblem& problem, const PairCensus& census);

// The best pairwise-separable-types bound above (include columns counted),
// from `orders` greedy passes (one by fewest masked alleles first, the rest
// in orders drawn from `seed`).
int separableTypesBound(const CoverProblem& problem, const PairCensus& census, std::uint64_t seed,
                        int orders = 16);

}  // namespace tagsnp
