// What a tag set does for pairs of diplotypes: how many it tells apart, and
// which pairs hang on a single tag or on no usable SNP at all.
#pragma once

#include <cstdint>
#include <vector>

#include "select/cover_problem.h"
#include "select/diplotypes.h"

namespace tagsnp {

// A pair of diplotypes (indices into the diplotype list) and, for a pair
// told apart by one tag only, that tag's column (-1 otherwise).
struct DiplotypePairNote {
  int x = 0;
  int y = 0;
  int tag = -1;
};

struct DiploidFigures {
  std::size_t diplotypes = 0;
  std::uint64_t pairs = 0;       // all pairs of diplotypes
  std::uint64_t toSeparate = 0;  // told apart by some column
  std::uint64_t separable = 0;   // by some usable (not excluded) column
  std::uint64_t separated = 0;   // by the chosen columns
  // With notes only:
  std::uint64_t oneTag = 0;  // told apart by exactly one chosen column
  std::vector<DiplotypePairNote> oneTagPairs;
  std::vector<DiplotypePairNote> inseparablePairs;  // by no usable column
  std::vector<DiplotypePairNote> missedPairs;       // separable, not separated
  std::uint64_t inseparable() const { return pairs - separable; }
  std::uint64_t missed() const { return separable - separated; }
};

// The figures of `columns`; with notes > 0 also the one-tag pairs and up to
// `notes` pairs of each kind, in pair order when there are no more.
DiploidFigures diploidFigures(const CoverProblem& problem, const std::vector<Diplotype>& diplotypes,
                              const std::vector<int>& columns, std::size_t notes);

// The selection of `columns` with its counts over pairs of diplotypes.
Selection describeDiploid(const CoverProblem& problem, const std::vector<Diplotype>& diplotypes,
                          std::vector<int> columns);

// The pairs open at `minSeparation` under `columns` without columns[leftOut]
// that columns[leftOut] tells apart: returns how many, and puts up to `cap`
// of them into `found`.
std::uint64_t pairsHangingOn(const CoverProblem& problem, const std::vector<Diplotype>& diplotypes,
                             const std::vector<int>& columns, std::size_t leftOut,
                             int minSeparation, std::size_t cap,
                             std::vector<DiplotypePairRef>& found);

}  // namespace tagsnp
