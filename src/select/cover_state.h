// The demand each pair still has while a cover is built, with the open
// pairs (demand > 0) kept as a symmetric bit matrix so that a column's gain
// is a few popcounts per type. The state also remembers which columns it
// took, so that a greedy cover of demands of one can work from cells of
// types instead (see greedy_cells.h).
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
  // The state no longer knows which columns it took.
  void take(const ColumnSplit& split);
  // Takes the loaded column, which is `column`.
  void take(const ColumnSplit& split, int column);
  // Takes a column of the problem.
  void take(const CoverProblem& problem, int column);
  std::vector<PairRef> openPairList() const;

  // Whether the open pairs are exactly the pairs that no taken column
  // separates and some usable column can: the state came from startState
  // with a minimum separation of 1 and knows every column it took.
  bool opensByTakenColumns() const { return unitDemands_ && takenKnown_; }
  const std::vector<int>& takenColumns() const { return taken_; }

 private:
  // Calls visit(b) for every b > a whose bit is set in the words bitsOf(w).
  template <class Bits, class Visit>
  void forEachBitAbove(int a, Bits bitsOf, Visit visit) const;

  int types_;
  std::vector<int> remaining_;
  BitMatrix open_;
  std::vector<int> openDegree_;  // open pairs per type, to skip closed types
  std::size_t openPairs_ = 0;
  std::vector<int> taken_;
  bool takenKnown_ = true;
  bool unitDemands_ = false;

  friend CoverState startState(const CoverProblem& problem, const PairCensus& census);
};

// The demands left once the include columns are taken.
CoverState startState(const CoverProblem& problem, const PairCensus& census);

}  // namespace tagsnp
