#include "type/typing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tagsnp::type {
namespace {

// Three kept types at three tags: A is the most frequent, B is masked at
// the second tag.
TypeModel threeTypes() {
  TypeModel model;
  model.labels = {"A", "B", "C"};
  model.keys = {1, 2, 3};
  model.members = {5, 3, 2};
  model.consensus = {"ACG", "A-T", "GTG"};
  return model;
}

// The call's candidates as "LABEL:MISMATCHES", best first.
std::vector<std::string> shown(const TypeModel& model, const TypingCall& call) {
  std::vector<std::string> texts;
  for (const Candidate& candidate : call.candidates)
    texts.push_back(candidateText(model, candidate) + ":" + std::to_string(candidate.mismatches));
  return texts;
}

TEST(TypeHaplotype, CandidatesAgreeWhereTheConsensusIsDefinite) {
  struct Case {
    std::string alleles;
    int maxMismatch;
    std::vector<std::string> candidates;
  };
  const std::vector<Case> cases = {
      {"GTG", 0, {"C:0"}},         // unique
      {"ACG", 0, {"A:0"}},         // B's masked tag does not save it from its T
      {"AC-", 0, {"A:0", "B:0"}},  // ambiguous; A is the more frequent
      {"A-G", 0, {"A:0"}},         // a tag not called is not used
      {"GTT", 0, {}},              // none: no type holds it
      {"GTT", 1, {"B:1", "C:1"}},  // one disagreement allowed; B is the more frequent
      {"TTT", 1, {"B:1"}},         // A and C disagree twice
      {"ACG", 1, {"A:0", "B:1"}},  // fewer mismatches first
  };
  const TypeModel model = threeTypes();
  for (const Case& c : cases) {
    const TypingCall call = typeHaplotype(model, c.alleles, c.maxMismatch);
    EXPECT_EQ(shown(model, call), c.candidates) << c.alleles << " with " << c.maxMismatch;
  }
  EXPECT_EQ(typeHaplotype(model, "GTG", 0).status(), CallStatus::kUnique);
  EXPECT_EQ(typeHaplotype(model, "AC-", 0).status(), CallStatus::kAmbiguous);
  EXPECT_EQ(typeHaplotype(model, "GTT", 0).status(), CallStatus::kNone);
}

TEST(TypeDiploid, PairsThatCanProduceTheGenotype) {
  struct Case {
    std::string name;
    std::vector<Genotype> genotypes;
    int maxMismatch;
    std::vector<std::string> candidates;
  };
  const std::vector<Case> cases = {
      // A/B fails at the third tag: B's definite T is not in G/G.
      {"homozygous", {{'A', 'A'}, {'C', 'C'}, {'G', 'G'}}, 0, {"A/A:0"}},
      // A/A cannot give a heterozygote where both alleles are definite.
      {"heterozygous", {{'A', 'G'}, {'C', 'T'}, {'G', 'G'}}, 0, {"A/C:0"}},
      // B's masked tag takes either allele, its T gives the G/T.
      {"heterozygous with a masked type", {{'A', 'A'}, {'C', 'C'}, {'G', 'T'}}, 0, {"A/B:0"}},
      // Missing calls are not used; pairs ranked by expected frequency
      // (A/A 5x5, A/C 2x5x2, C/C 2x2).
      {"missing genotypes", {{'-', '-'}, {'T', '-'}, {'G', 'G'}}, 0, {"A/A:0", "A/C:0", "C/C:0"}},
      {"none", {{'T', 'T'}, {'C', 'C'}, {'G', 'G'}}, 0, {}},
      {"one mismatch allowed", {{'T', 'T'}, {'C', 'C'}, {'G', 'G'}}, 1, {"A/A:1"}},
  };
  const TypeModel model = threeTypes();
  for (const Case& c : cases)
    EXPECT_EQ(shown(model, typeDiploid(model, c.genotypes, c.maxMismatch)), c.candidates) << c.name;
}

TEST(OutcomeOf, ScoresUniqueAmbiguousAndNoneAgainstTheTruth) {
  const TypeModel model = threeTypes();
  const auto outcome = [&](const std::string& alleles, std::vector<std::int64_t> truth) {
    return outcomeOf(model, typeHaplotype(model, alleles, 0), truth);
  };
  EXPECT_EQ(outcome("GTG", {3}), Outcome::kCorrect);
  EXPECT_EQ(outcome("GTG", {1}), Outcome::kWrong);
  EXPECT_EQ(outcome("AC-", {2}), Outcome::kAmbiguousWithTruth);
  EXPECT_EQ(outcome("AC-", {3}), Outcome::kWrong);
  EXPECT_EQ(outcome("GTT", {3}), Outcome::kNone);
  // A pair is right whichever way round the truth is given, once sorted.
  const TypingCall pair =
      typeDiploid(model, std::vector<Genotype>{{'A', 'G'}, {'C', 'T'}, {'G', 'G'}}, 0);
  EXPECT_EQ(outcomeOf(model, pair, {1, 3}), Outcome::kCorrect);
  EXPECT_EQ(outcomeOf(model, pair, {1, 1}), Outcome::kWrong);
}

}  // namespace
}  // namespace tagsnp::type
