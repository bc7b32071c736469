// The posterior typer's scoring, inside: patterns coded per tag, the
// ranking of candidates, and the scorer of diploid genotypes against pairs
// of patterns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "shared/alleles.h"
#include "type/posterior.h"

namespace tagsnp::type::scoring {

inline constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();

inline bool called(char allele) { return allele != kMaskCharacter; }

// Types a and b of a candidate; b is -1 for a haplotype's type.
struct TypePair {
  int first = 0;
  int second = -1;
  auto operator<=>(const TypePair&) const = default;
};

// The patterns' alleles as small codes per tag: the tag's alphabet of the
// alleles the panel carries there, and one more code for "not called".
struct PatternCodes {
  std::vector<std::string> alphabet;  // per tag
  std::vector<std::size_t> offset;    // per tag: where its pair table starts
  std::vector<std::uint8_t> codes;    // pattern-major: codes[p * tags + k]
  std::size_t tableSize = 0;          // sum over tags of (alphabet + 1)^2
};

PatternCodes codePatterns(const PosteriorModel& model);

struct LogRates {
  double match;
  double mismatch;
  explicit LogRates(double errorRate);
};

// Ranks the scores (log, up to a common term) of the candidates and turns
// them into posteriors, the best `count`; `logTotal` is the log of their sum.
std::vector<RankedType> rankScores(std::vector<std::pair<double, TypePair>>& scores,
                                   double logTotal, std::size_t count = kRankedKept);

// Scores diploid genotypes against every unordered pair of patterns, in
// log space, with scratch tables kept between genotypes.
//
// A pair whose bound (from each pattern's best case at every tag) lies so
// far below the best pair that all such pairs together weigh less than
// 2^-64 of it is skipped: its weight would not reach the sums' last bits.
// When the candidates ranked last weigh too little for that to hold, the
// genotype is scored again over every pair. Either way the call is the one
// the exhaustive scoring gives. A call keeps the best `ranked` candidates
// (at least 1): the fewer, the more pairs can be skipped.
class DiploidScorer {
 public:
  DiploidScorer(const PosteriorModel& model, const PatternCodes& coded,
                std::size_t ranked = kRankedKept);

  PosteriorCall score(std::span<const Genotype> genotypes);
  // Every pair scored, none skipped.
  PosteriorCall scoreEveryPair(std::span<const Genotype> genotypes);

  // Pairs scored by the last call of score (for the benchmarks and tests).
  std::size_t pairsScored() const { return pairs_.size(); }

 private:
  double logAllele(char observed, std::size_t k, std::size_t code) const;
  void fillTable(std::span<const Genotype> genotypes);
  double pairValue(std::size_t p, std::size_t q);
  // The sum from pattern p's rows of the pair table (loadRows), so that a
  // run of pairs with one p looks each row up once; pairStart is the part
  // before the tags, and every sum adds the tags in the same order.
  void loadRows(std::size_t p);
  double pairStart(std::size_t p, std::size_t q) const;
  double pairValueFromRows(std::size_t p, std::size_t q) const;
  // values_ for every pair of pairs_: per run of one p, four pairs at a
  // time, each summed in pairValueFromRows' order.
  void fillValues();
  // The call from the pairs in pairs_ (in pattern order) and their values.
  // Nothing where pairs were skipped and the ranked candidates weigh too
  // little to be sure of.
  std::optional<PosteriorCall> callFromPairs(bool skipped);
  // Each pattern's bound: log count plus its best case at every tag.
  void fillBounds(std::span<const Genotype> genotypes);

  const PosteriorModel& model_;
  const PatternCodes& coded_;
  LogRates rates_;
  std::size_t ranked_;
  std::vector<double> logCounts_;
  std::vector<double> table_;
  std::vector<std::size_t> sides_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs_;
  std::vector<double> values_;
  std::vector<double> sums_;
  std::vector<std::size_t> touched_;
  std::vector<double> bounds_;               // per pattern
  std::vector<std::uint32_t> byBound_;       // patterns, highest bound first
  std::vector<double> sortedBounds_;         // bounds_ in that order
  std::vector<std::uint32_t> partners_;
  std::vector<const double*> rows_;  // per tag, from loadRows
  std::vector<double> kept_;         // sums of the candidates, for ranking
};

}  // namespace tagsnp::type::scoring
