// Alternative tag-SNP selections over the consensus haplotypes of the kept
// types: a greedy set multicover and a minimum multicover solved exactly as a
// 0-1 integer program. Both only read the problem; neither depends on the
// rest of the pipeline.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace tagsnp {

// Pair (a, b), a < b, is separated by column c when consensus[a][c] and
// consensus[b][c] are both definite (not '-') and differ.
struct SelectionProblem {
  std::vector<std::string_view> consensus;  // n strings, all of length L
  std::vector<int> ranking;                 // all L columns, best first
  int minSeparation = 1;                    // K, at least 1
  std::vector<int> include;                 // columns that must be chosen
  std::vector<int> exclude;                 // columns that may not be used
};

// The demand of a pair is min(K, number of non-excluded columns that separate
// it). A pair some column separates but whose separating columns are all
// excluded is "not separable": it counts in pairsToSeparate only.
struct Selection {
  std::vector<int> columns;         // chosen columns in report order
  bool optimal = false;             // minimal only: optimality proven
  double bound = 0;                 // minimal only: lower bound on the size
  std::size_t pairsToSeparate = 0;  // pairs with at least one separating column
  std::size_t pairsSeparable = 0;   // of those, separable by a non-excluded column
  std::size_t pairsSeparated = 0;   // of those, separated by the chosen columns
};

// Takes the include columns (in ranking order), then repeatedly the usable
// column that separates the most pairs whose demand is still open, ties going
// to the column ranked first, until every demand is met. Report order: the
// include columns, then the other columns in the order they were taken.
//
// Throws std::invalid_argument when the problem is malformed: ragged
// consensus, a ranking that is not a permutation of the L columns, K < 1, an
// include or exclude column out of range, or a column both included and
// excluded.
Selection greedyCover(const SelectionProblem& problem);

// The smallest column set meeting every demand, with the include columns
// forced in and the exclude columns kept out, found by CBC seeded with the
// greedy cover. When timeLimitSeconds runs out first, returns the best set
// found, optimal = false and the best proven lower bound. Report order: the
// ranking order. Throws std::invalid_argument like greedyCover.
Selection minimalCover(const SelectionProblem& problem, double timeLimitSeconds);

}  // namespace tagsnp
