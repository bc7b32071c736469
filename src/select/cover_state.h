// The demand each pair still has while a cover is built, with the open
// pairs (demand > 0) kept as a symmetric bit matrix so that a column's gain
// is a few popcounts per type.
#pragma once

#include <cstddef>
#include <vector>

#include "select/cover_problem.h"
#include "shared/bitsets.h"

namespace tagsnp {

class CoverState {
 public:
  CoverState(const CoverProblem& problem, std::vector<int> remaining);

  std::size_t openPairs() const { return openPairs_; }
  int remaining(std::size_t pair) const { return remaining_[pair]; }

  // Open pairs the loaded column separates.
  std::size_t gain(const ColumnSplit& split) const;
  // Takes the loaded column: one less demand on every open pair it separates.
  void take(const ColumnSplit& split);
  // Takes a column of the problem.
  void take(const CoverProblem& problem, int column);
  std::vector<PairRef> openPairList() const;

 private:
  // Calls visit(b) for every b > a whose bit is set in the words bitsOf(w).
  template <class Bits, class Visit>
  void forEachBitAbove(int a, Bits bitsOf, Visit visit) const;

  int types_;
  std::vector<int> remaining_;
  BitMatrix open_;
  std::vector<int> openDegree_;  // open pairs per type, to skip closed types
  std::size_t openPairs_ = 0;
};

// The demands left once the include columns are taken.
CoverState startState(const CoverProblem& problem, const PairCensus& census);

}  // namespace tagsnp
