/*
 * Compares a sample's alleles with the consensus of each type and keeps the types, or pairs of
 * types, within the mismatch limit. typeHaplotype and typeDiploid both finish by ranking, so the
 * front candidate is the best one, which the scoring relies on. Candidates hold indexes into the
 * model's parallel vectors, not keys; keysOf turns them into sorted keys, the form in which
 * outcomeOf and Tally compare them with a truth.
 */
#include "type/typing.h"

#include <algorithm>

#include "shared/alleles.h"

namespace tagsnp::type {
namespace {

bool isCalled(char allele) { return allele != kMaskCharacter; }

// Expected frequency of a candidate, up to a common factor.
double weight(const TypeModel& model, const Candidate& candidate) {
  const auto first = static_cast<double>(model.members[static_cast<std::size_t>(candidate.first)]);
  if (candidate.second < 0) return first;
  const auto second =
      static_cast<double>(model.members[static_cast<std::size_t>(candidate.second)]);
  // Two different types can be inherited either way round, hence the factor 2. With 10 and 4
  // members, the pair of the first type twice weighs 100, the mixed pair 80 and the second type
  // twice 16. Dividing by the squared panel size would not change the order.
  return first * second * (candidate.first == candidate.second ? 1 : 2);
}

void rank(const TypeModel& model, std::vector<Candidate>& candidates) {
  std::sort(candidates.begin(), candidates.end(), [&](const Candidate& x, const Candidate& y) {
    if (x.mismatches != y.mismatches) return x.mismatches < y.mismatches;
    const double wx = weight(model, x);
    const double wy = weight(model, y);
    if (wx != wy) return wx > wy;
    // The indexes settle the last ties, so the order is the same on each run even though std::sort
    // does not keep equal elements in place.
    return x.first != y.first ? x.first < y.first : x.second < y.second;
  });
}

bool inGenotype(char allele, const Genotype& genotype) {
  return allele == genotype.first || allele == genotype.second;
}

// Whether consensus alleles x and y can produce the called genotype.
bool canProduce(char x, char y, const Genotype& genotype) {
  const bool xKnown = isCalled(x);
  const bool yKnown = isCalled(y);
  if (xKnown && !inGenotype(x, genotype)) return false;
  if (yKnown && !inGenotype(y, genotype)) return false;
  // Both alleles are in the genotype by now, but for A/G two consensus A's would leave the G
  // unexplained, so they must differ. For A/A the tests above have already forced both to be A.
  if (xKnown && yKnown && genotype.first != genotype.second) return x != y;
  return true;
}

}  // namespace

TypingCall typeHaplotype(const TypeModel& model, std::string_view alleles, int maxMismatch) {
  TypingCall call;
  for (std::size_t t = 0; t < model.consensus.size(); ++t) {
    const std::string& consensus = model.consensus[t];
    int mismatches = 0;
    // Stops as soon as the limit is passed, since the type is then dropped and its exact count is
    // not needed. `alleles` must be at least as long as the consensus.
    for (std::size_t tag = 0; tag < consensus.size() && mismatches <= maxMismatch; ++tag)
      mismatches += tellsApart(consensus[tag], alleles[tag]);
    if (mismatches <= maxMismatch) call.candidates.push_back({static_cast<int>(t), -1, mismatches});
  }
  rank(model, call.candidates);
  return call;
}

TypingCall typeDiploid(const TypeModel& model, std::span<const Genotype> genotypes,
                       int maxMismatch) {
  std::vector<std::size_t> called;
  // If no tag is called, no pair can mismatch, so with a limit of 0 or more every pair becomes a
  // candidate.
  for (std::size_t tag = 0; tag < genotypes.size(); ++tag)
    if (isCalled(genotypes[tag].first) && isCalled(genotypes[tag].second)) called.push_back(tag);
  // A type's definite allele outside the genotype fails every pair it is
  // in, so a type with more such tags than allowed is in no candidate.
  std::vector<int> possible;
  for (std::size_t t = 0; t < model.consensus.size(); ++t) {
    int outside = 0;
    for (std::size_t tag : called) {
      const char allele = model.consensus[t][tag];
      outside += isCalled(allele) && !inGenotype(allele, genotypes[tag]);
    }
    // Dropping types here shrinks the quadratic search below: 100 types would make 5050 pairs,
    // while 10 remaining ones make 55.
    if (outside <= maxMismatch) possible.push_back(static_cast<int>(t));
  }
  TypingCall call;
  // Starting j at i includes a type paired with itself and visits each unordered pair once.
  // `possible` is ascending, which gives the first <= second that Candidate promises.
  for (std::size_t i = 0; i < possible.size(); ++i)
    for (std::size_t j = i; j < possible.size(); ++j) {
      const std::string& x = model.consensus[static_cast<std::size_t>(possible[i])];
      const std::string& y = model.consensus[static_cast<std::size_t>(possible[j])];
      int mismatches = 0;
      for (std::size_t k = 0; k < called.size() && mismatches <= maxMismatch; ++k)
        mismatches += !canProduce(x[called[k]], y[called[k]], genotypes[called[k]]);
      if (mismatches <= maxMismatch)
        call.candidates.push_back({possible[i], possible[j], mismatches});
    }
  rank(model, call.candidates);
  return call;
}

// Sorting is needed because a lower index may have the higher key: with keys {7, 3}, the types 0
// and 1 give {3, 7}. A truth must be sorted alike to compare equal.
std::vector<std::int64_t> sortedKeys(std::span<const std::int64_t> keys, int first, int second) {
  std::vector<std::int64_t> sorted = {keys[static_cast<std::size_t>(first)]};
  if (second >= 0) sorted.push_back(keys[static_cast<std::size_t>(second)]);
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

std::vector<std::int64_t> keysOf(const TypeModel& model, const Candidate& candidate) {
  return sortedKeys(model.keys, candidate.first, candidate.second);
}

Outcome outcomeOf(const TypeModel& model, const TypingCall& call,
                  const std::vector<std::int64_t>& truth) {
  switch (call.status()) {
    case CallStatus::kNone:
      return Outcome::kNone;
    case CallStatus::kUnique:
      return keysOf(model, call.candidates.front()) == truth ? Outcome::kCorrect : Outcome::kWrong;
    case CallStatus::kAmbiguous:
      break;
  }
  // An ambiguous call is credited if the truth is among its candidates at any rank, and is wrong
  // otherwise.
  const bool withTruth =
      std::any_of(call.candidates.begin(), call.candidates.end(),
                  [&](const Candidate& candidate) { return keysOf(model, candidate) == truth; });
  return withTruth ? Outcome::kAmbiguousWithTruth : Outcome::kWrong;
}

void Tally::add(const TypeModel& model, const TypingCall& call,
                const std::vector<std::int64_t>& truth, bool ceilingRight) {
  const Outcome outcome = outcomeOf(model, call, truth);
  ++typed;
  // The outcome has one value, so exactly one of these four counters grows and together they add
  // up to `typed`.
  correct += outcome == Outcome::kCorrect;
  ambiguousWithTruth += outcome == Outcome::kAmbiguousWithTruth;
  none += outcome == Outcome::kNone;
  wrong += outcome == Outcome::kWrong;
  // Independent of the four above: an ambiguous call whose top candidate is the truth counts both
  // here and in ambiguousWithTruth.
  bestCorrect += !call.candidates.empty() && keysOf(model, call.candidates.front()) == truth;
  ceilingCorrect += ceilingRight;
}

// Labels follow the order of the type indexes, which can differ from the sorted order of the keys.
std::string candidateText(const TypeModel& model, const Candidate& candidate) {
  std::string text = model.labels[static_cast<std::size_t>(candidate.first)];
  if (candidate.second >= 0) text += "/" + model.labels[static_cast<std::size_t>(candidate.second)];
  return text;
}

}  // namespace tagsnp::type
