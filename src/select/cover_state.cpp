/*
 * Builds a cover by counting down the demand of each pair until no pair is open. startState turns
 * a census into demands and takes the include columns; after that, gain weighs a column without
 * changing the state and take commits to it. Each take keeps the remaining demands, both halves of
 * the open matrix, the degrees and the pair total in step.
 */
#include "select/cover_state.h"

#include <algorithm>
#include <bit>

namespace tagsnp {

CoverState::CoverState(const CoverProblem& problem, std::vector<int> remaining)
    : types_(problem.types),
      remaining_(std::move(remaining)),
      open_(static_cast<std::size_t>(problem.types)),
      openDegree_(static_cast<std::size_t>(problem.types), 0) {
  std::size_t pair = 0;
  for (int a = 0; a < types_; ++a) {
    for (int b = a + 1; b < types_; ++b, ++pair) {
      if (remaining_[pair] > 0) {
        open_.set(static_cast<std::size_t>(a), static_cast<std::size_t>(b));
        open_.set(static_cast<std::size_t>(b), static_cast<std::size_t>(a));
        ++openDegree_[a];
        ++openDegree_[b];
        ++openPairs_;
      }
    }
  }
}

template <class Bits, class Visit>
void CoverState::forEachBitAbove(int a, Bits bitsOf, Visit visit) const {
  const auto first = static_cast<std::size_t>(a + 1);
  for (std::size_t w = first / kWordBits; w < open_.wordsPerRow(); ++w) {
    Word bits = bitsOf(w);
    if (w == first / kWordBits) bits &= ~Word{0} << (first % kWordBits);
    // The bits are a copy of the word, so visit may clear bits of open_ during the walk, as take
    // does.
    while (bits != 0) {
      visit(static_cast<int>(w * kWordBits + static_cast<std::size_t>(std::countr_zero(bits))));
      bits &= bits - 1;
    }
  }
}

std::size_t CoverState::gain(const ColumnSplit& split) const {
  // Each open pair (a, b) is counted once, in row a over the types above a.
  const std::size_t words = open_.wordsPerRow();
  const Word* definite = split.definiteWords();
  std::size_t separated = 0;
  // The last type has no partner above it, and stopping before it keeps first inside the row: with
  // 64-bit words and 64 types, a = 63 would start at word 1 of a one-word row.
  for (int a = 0; a + 1 < types_; ++a) {
    const auto t = static_cast<std::size_t>(a);
    if (openDegree_[a] == 0 || !split.isDefinite(t)) continue;
    const std::size_t first = (t + 1) / kWordBits;
    const Word* sameAllele = split.sameAlleleWords(t);
    const Word* open = open_.row(t).data();
    separated += countXorAnd(definite + first, sameAllele + first, open + first, words - first);
    // For a = 2 the mask is binary 111. When a + 1 starts a new word the mask is 0 and nothing is
    // subtracted.
    const Word below = (Word{1} << ((t + 1) % kWordBits)) - 1;  // types up to a in the first word
    separated -= static_cast<std::size_t>(
        std::popcount((definite[first] ^ sameAllele[first]) & open[first] & below));
  }
  return separated;
}

void CoverState::take(const ColumnSplit& split, int column) {
  // The plain take clears the flag; putting the old value back keeps it false if an unnamed column
  // was taken before.
  const bool known = takenKnown_;
  take(split);
  takenKnown_ = known;
  taken_.push_back(column);
}

void CoverState::take(const ColumnSplit& split) {
  takenKnown_ = false;
  for (int a = 0; a < types_; ++a) {
    const auto t = static_cast<std::size_t>(a);
    if (openDegree_[a] == 0 || !split.isDefinite(t)) continue;
    forEachBitAbove(
        a, [&](std::size_t w) { return split.partners(t, w) & open_.row(t)[w]; },
        [&](int b) {
          const std::size_t index =
              pairIndex(static_cast<std::size_t>(types_), t, static_cast<std::size_t>(b));
          // Only open pairs are visited, so the count is at least 1 here and cannot drop below 0.
          if (--remaining_[index] == 0) {
            open_.clear(t, static_cast<std::size_t>(b));
            open_.clear(static_cast<std::size_t>(b), t);
            --openDegree_[a];
            --openDegree_[b];
            --openPairs_;
          }
        });
  }
}

void CoverState::take(const CoverProblem& problem, int column) {
  ColumnSplit split(static_cast<std::size_t>(types_));
  split.load(problem.column(column));
  take(split, column);
}

std::vector<PairRef> CoverState::openPairList() const {
  std::vector<PairRef> pairs;
  for (int a = 0; a < types_; ++a) {
    const auto t = static_cast<std::size_t>(a);
    forEachBitAbove(
        a, [&](std::size_t w) { return open_.row(t)[w]; },
        [&](int b) {
          pairs.push_back(
              {pairIndex(static_cast<std::size_t>(types_), t, static_cast<std::size_t>(b)), a, b});
        });
  }
  return pairs;
}

CoverState startState(const CoverProblem& problem, const PairCensus& census) {
  // Needs the per-pair counts, taken with a cap of at least K, or demands come out too low. With K
  // = 2, a pair with one usable column gets demand 1; a pair with none gets 0 and is never open.
  std::vector<int> demand(census.usable.size());
  for (std::size_t pair = 0; pair < demand.size(); ++pair)
    demand[pair] = std::min(problem.minSeparation, census.usable[pair]);
  CoverState state(problem, std::move(demand));
  state.unitDemands_ = problem.minSeparation == 1;
  ColumnSplit split(static_cast<std::size_t>(problem.types));
  for (int column : problem.include) {
    split.load(problem.column(column));
    state.take(split, column);
  }
  return state;
}

}  // namespace tagsnp
