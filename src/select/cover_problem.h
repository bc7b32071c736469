// The problem the greedy and minimal methods solve, and the pieces both
// build on: the validated problem, the per-pair census of separating
// columns, and the figures of a selection.
//
// Pair (a, b), a < b, is separated by column c when the consensus alleles of
// a and b at c are both definite and differ. The demand of a pair is
// min(K, number of non-excluded columns that separate it). A pair some
// column separates but whose separating columns are all excluded is "not
// separable": it counts in pairsToSeparate only.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "shared/bitsets.h"

namespace tagsnp {

struct SelectionProblem {
  std::vector<std::string_view> consensus;  // n strings, all of length L
  std::vector<int> ranking;                 // all L columns, best first
  int minSeparation = 1;                    // K, at least 1
  std::vector<int> include;                 // columns that must be chosen
  std::vector<int> exclude;                 // columns that may not be used
  std::size_t threads = 1;                  // for the greedy method's gains
};

// How the minimal search went: the covers it started from, each lower bound
// and what the reductions removed. Sizes and bounds count the include columns.
struct SearchFigures {
  std::size_t greedySize = 0;
  std::size_t improvedSize = 0;  // after the local search
  double combinatorialBound = 0;
  double lpBound = 0;
  double solverBound = 0;
  std::size_t impliedPairs = 0;
  std::size_t duplicateColumns = 0;
  std::size_t dominatedColumns = 0;
};

struct Selection {
  std::vector<int> columns;         // chosen columns in report order
  bool optimal = false;             // minimal only: optimality proven
  double bound = 0;                 // minimal only: lower bound on the size
  std::size_t pairsToSeparate = 0;  // pairs with at least one separating column
  std::size_t pairsSeparable = 0;   // of those, separable by a non-excluded column
  std::size_t pairsSeparated = 0;   // of those, separated by the chosen columns
  SearchFigures search;             // minimal only
};

// A problem checked and indexed for the methods.
struct CoverProblem {
  std::span<const std::string_view> consensus;
  ConsensusColumns columns;  // the consensus transposed
  int types = 0;
  int length = 0;
  int minSeparation = 1;
  std::vector<int> rankPosition;  // column -> place in the ranking
  std::vector<char> excluded;     // column -> 1 when it may not be used
  std::vector<int> excludedList;  // distinct excluded columns
  std::vector<int> include;       // distinct include columns in ranking order

  std::string_view column(int c) const { return columns.column(static_cast<std::size_t>(c)); }
  std::size_t pairCount() const {
    return static_cast<std::size_t>(types) * static_cast<std::size_t>(types > 0 ? types - 1 : 0) /
           2;
  }
};

// Throws Error when the problem is malformed: ragged consensus, a ranking
// that is not a permutation of the L columns, K < 1, an include or exclude
// column out of range, or a column both included and excluded.
CoverProblem makeCoverProblem(const SelectionProblem& problem);

// Columns a cover may still take: neither excluded nor already included.
std::vector<char> usableColumns(const CoverProblem& problem);

// Index of pair (a, b), a < b, in pair order.
inline std::size_t pairIndex(std::size_t types, std::size_t a, std::size_t b) {
  return a * types - a * (a + 1) / 2 + (b - a - 1);
}

struct PairRef {
  std::size_t index;
  int a;
  int b;
};

// Non-excluded separating columns of every pair (in pair order), counted
// exactly below `cap` and stored as `cap` from there on, with the totals.
struct PairCensus {
  std::vector<int> usable;
  std::size_t toSeparate = 0;
  std::size_t separable = 0;
};
PairCensus takeCensus(const CoverProblem& problem, int cap);

// The totals of a census (toSeparate, separable) without the per-pair
// counts, from cells of types (greedy_cells.h) where that is cheaper.
PairCensus censusTotals(const CoverProblem& problem);

// The figures of a selection of `columns` (in report order).
Selection describe(const CoverProblem& problem, const PairCensus& census, std::vector<int> columns);

}  // namespace tagsnp
