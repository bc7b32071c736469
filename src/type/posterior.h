// Typing by likelihood: each type is seen through its own members' alleles
// at the tag SNPs, and a sample's posterior over types (for a haplotype) or
// over unordered pairs of types (for an unphased diploid genotype) follows
// from a per-allele error rate and the types' frequencies in the panel.
//
// P(h | t) is the member-weighted mean, over t's distinct patterns, of the
// product over tags of (1 - e) where h's allele matches and e where not (a
// tag not called on either side contributes 1); the prior of t is n_t / N.
// A diploid genotype is scored against every unordered pair of patterns
// with the same per-allele error, both orders summed, under random mating.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records.h"
#include "type/typing.h"

namespace tagsnp::type {

inline constexpr double kDefaultErrorRate = 0.02;
inline constexpr double kDefaultMinPosterior = 0.8;
// A sample whose likelihood under the panel lies below this quantile of the
// panel's own leave-one-out likelihoods is unlike any type.
inline constexpr double kNovelQuantile = 0.001;

struct PosteriorModel {
  std::vector<std::string> labels;  // per type, as the typing table writes it
  std::vector<std::int64_t> keys;   // per type, ascending
  std::vector<std::size_t> members;
  // Distinct (pattern, type) units: one allele per tag, '-' not called.
  std::vector<std::string> patterns;
  std::vector<int> patternType;
  std::vector<double> patternCount;
  std::size_t haplotypes = 0;  // N
  std::size_t tags = 0;
  double errorRate = kDefaultErrorRate;
  // log P(h) below which a haplotype is novel: the kNovelQuantile quantile
  // of the panel haplotypes' leave-one-out log likelihoods (-inf for a panel
  // of one haplotype).
  double novelLogLikelihood = 0;
};

// The model of the panel `rows` (every type, singletons included) at the
// columns `tags`. Labels are the first member's label text, or the number
// where the text holds the table's separators ',' or '/'. The panel's own
// likelihoods (for the novelty threshold) are scored on up to `threads`
// threads (0: every core); the model is the same for any number.
PosteriorModel posteriorModelOf(std::span<const PersonRecord> rows, std::span<const int> tags,
                                double errorRate, std::size_t threads = 1);

// Replaces the labels of the types whose key the legend numbers
// (legend[n - 1] names key n) with the legend's, unless it holds ',' or '/'.
void useLegendLabels(std::vector<std::string>& labels, std::span<const std::int64_t> keys,
                     std::span<const std::string> legend);

struct RankedType {
  int first = 0;
  int second = -1;  // -1 for a haplotype's type
  double posterior = 0;
};

enum class PosteriorStatus { kCalled, kUncertain, kNovel };

// The best types (or pairs) with their posteriors, best first, ties to the
// lower type; at most kRankedKept of them.
struct PosteriorCall {
  std::vector<RankedType> ranked;
  double logLikelihood = 0;  // log P(sample) under the panel
  bool novel = false;
  PosteriorStatus status(double minPosterior) const {
    if (novel || ranked.empty()) return PosteriorStatus::kNovel;
    return ranked.front().posterior >= minPosterior ? PosteriorStatus::kCalled
                                                    : PosteriorStatus::kUncertain;
  }
};
inline constexpr std::size_t kRankedKept = 4;  // the call and three alternatives

// A haplotype's call; `alleles` holds one allele per tag, '-' not called.
PosteriorCall posteriorHaplotype(const PosteriorModel& model, std::string_view alleles);

// A diploid sample's call from its unphased genotype at the tags.
PosteriorCall posteriorDiploid(const PosteriorModel& model, std::span<const Genotype> genotypes);

// Every sample's call on up to `threads` threads (0: every core); samples
// with the same genotype are scored once. Each call ranks the best `ranked`
// candidates (1 to kRankedKept); where fewer are wanted, fewer pattern pairs
// need scoring.
std::vector<PosteriorCall> posteriorDiploids(const PosteriorModel& model,
                                             std::span<const std::vector<Genotype>> samples,
                                             std::size_t threads,
                                             std::size_t ranked = kRankedKept);

// A diploid sample's call with every pair of patterns scored, none skipped:
// what posteriorDiploid gives, by the literal sum.
PosteriorCall posteriorDiploidEveryPair(const PosteriorModel& model,
                                        std::span<const Genotype> genotypes);

// The sorted keys of a ranked type or pair.
std::vector<std::int64_t> keysOf(const PosteriorModel& model, const RankedType& ranked);

// "LABEL" or "LABEL/LABEL".
std::string rankedText(const PosteriorModel& model, const RankedType& ranked);

}  // namespace tagsnp::type
