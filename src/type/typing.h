// Typing a sample from its alleles at the tag SNPs: which kept types (for a
// haplotype) or which unordered pairs of types (for an unphased diploid
// genotype) the panel's consensus allows, allowing a few disagreements.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tagsnp::type {

// The kept types of a panel, seen only at the tag SNPs.
struct TypeModel {
  std::vector<std::string> labels;     // per type: the label text of its first member
  std::vector<std::int64_t> keys;      // per type: the label's number
  std::vector<std::int64_t> members;   // per type: members in the panel (its frequency)
  std::vector<std::string> consensus;  // per type: one consensus allele per tag, '-' masked
};

// One type (a haplotype call; second is -1) or one unordered pair of types
// first <= second (a diploid call), with its disagreements.
struct Candidate {
  int first = 0;
  int second = -1;
  int mismatches = 0;
  bool operator==(const Candidate&) const = default;
};

enum class CallStatus { kUnique, kAmbiguous, kNone };

// The candidates of one sample, best first: fewest mismatches, then the
// most frequent in the panel (for a pair, the product of the two types'
// member counts, doubled for two different types), then the lower type.
struct TypingCall {
  std::vector<Candidate> candidates;
  CallStatus status() const {
    return candidates.empty()       ? CallStatus::kNone
           : candidates.size() == 1 ? CallStatus::kUnique
                                    : CallStatus::kAmbiguous;
  }
};

// A haplotype's candidates: the types whose consensus disagrees with
// `alleles` (one per tag, '-' not called) at no more than maxMismatch tags
// where both are definite.
TypingCall typeHaplotype(const TypeModel& model, std::string_view alleles, int maxMismatch);

// An unphased genotype at one tag; '-' for an allele not called. A tag
// with either allele not called is not used.
struct Genotype {
  char first = '-';
  char second = '-';
};

// A diploid sample's candidates: the pairs {a, b} that can produce its
// genotype at all but at most maxMismatch called tags. Where both consensus
// alleles are definite they must be the genotype's two alleles; where only
// one is, it must be one of them; where neither is, any genotype fits.
TypingCall typeDiploid(const TypeModel& model, std::span<const Genotype> genotypes,
                       int maxMismatch);

// How a call fared against the truth: its type's key, or the sorted keys
// of a diploid's two types. Wrong is a unique call of other types or an
// ambiguous one without the truth.
enum class Outcome { kCorrect, kAmbiguousWithTruth, kNone, kWrong };
Outcome outcomeOf(const TypeModel& model, const TypingCall& call,
                  const std::vector<std::int64_t>& truth);

// Outcomes of typing samples whose truth is known.
struct Tally {
  std::size_t typed = 0;
  std::size_t correct = 0;  // unique and right
  std::size_t ambiguousWithTruth = 0;
  std::size_t none = 0;
  std::size_t wrong = 0;
  std::size_t bestCorrect = 0;     // the best candidate right, unique or not
  std::size_t ceilingCorrect = 0;  // nearest-neighbour call right

  void add(const TypeModel& model, const TypingCall& call, const std::vector<std::int64_t>& truth,
           bool ceilingRight);
};

// The keys of type `first` and, unless it is -1, type `second`, sorted: the
// truth a call is scored against.
std::vector<std::int64_t> sortedKeys(std::span<const std::int64_t> keys, int first, int second);

// The keys of a candidate, a pair's sorted.
std::vector<std::int64_t> keysOf(const TypeModel& model, const Candidate& candidate);

// "LABEL" for a haplotype candidate, "LABEL/LABEL" for a pair.
std::string candidateText(const TypeModel& model, const Candidate& candidate);

}  // namespace tagsnp::type
