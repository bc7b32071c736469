/*
 * Runs the allele coding, call writing, naming and frequency functions on literal inputs with
 * known answers. The first two tests loop over tables of cases, so a new case is one more row; the
 * others state each expectation directly.
 */
#include "panel/allele_code.h"

#include <gtest/gtest.h>

namespace {

using namespace tagsnp::panel;
using tagsnp::kMaskCharacter;

TEST(AlleleCode, BasesWhenEveryAlleleIsOneBaseOtherwiseIndexDigits) {
  struct Case {
    std::vector<std::string> alleles;
    std::string expected;  // character of allele 0, 1, ...
  };
  // The last row needs ten alleles to fit within kMaxAlleles; with a lower limit its final
  // characters would come back masked.
  const std::vector<Case> cases{
      {{"A", "G"}, "AG"},
      {{"C", "A", "T"}, "CAT"},
      {{"A"}, "A"},               // no ALT
      {{"AT", "A"}, "01"},        // deletion
      {{"G", "GA", "T"}, "012"},  // one long allele makes the whole variant digits
      {{"A", "*"}, "01"},         // spanning deletion is not a base
      {{"A", "<DEL>"}, "01"},
      {{"A", "C", "G", "T", "AA", "AC", "AG", "AT", "CA", "CC"}, "0123456789"},
  };
  for (const auto& [alleles, expected] : cases) {
    const AlleleCode code(alleles);
    std::string written;
    for (int index = 0; index < static_cast<int>(alleles.size()); ++index)
      written += code.character(index);
    EXPECT_EQ(written, expected) << alleles.back();
    // A missing allele is masked in both forms, bases and digits.
    EXPECT_EQ(code.character(kMissingAllele), kMaskCharacter);
  }
}

TEST(HaplotypeCharacters, UnphasedOrderIsUnknownUnlessHomozygous) {
  const std::vector<std::string> alleles{"C", "T"};
  const AlleleCode code(alleles);
  struct Case {
    // The two middle values are the allele indices of the first and second haplotype, and the last
    // tells whether the call is phased.
    GenotypeCall call;
    std::pair<char, char> expected;
  };
  const std::vector<Case> cases{
      {{2, 0, 1, true}, {'C', 'T'}},
      {{2, 1, 0, true}, {'T', 'C'}},
      {{2, 0, kMissingAllele, true}, {'C', '-'}},
      {{2, kMissingAllele, 1, true}, {'-', 'T'}},
      {{2, 0, 1, false}, {'-', '-'}},               // unphased heterozygote
      {{2, 1, 1, false}, {'T', 'T'}},               // unphased homozygote is fine
      {{2, kMissingAllele, 1, false}, {'-', '-'}},  // ./1: the 1 could be on either haplotype
      {{2, kMissingAllele, kMissingAllele, false}, {'-', '-'}},
  };
  for (const auto& [call, expected] : cases) {
    EXPECT_EQ(haplotypeCharacters(call, code), expected)
        << call.first << (call.phased ? '|' : '/') << call.second;
  }
}

TEST(VariantName, IdOrChromPosRefAlt) {
  Variant variant{"20", 1000226, "rs376678365", {"A", "T"}, {}, {}};
  EXPECT_EQ(variantName(variant), "rs376678365");
  // The dot switches variantName from the stored ID to a name built from the place and the
  // alleles.
  variant.id = ".";
  EXPECT_EQ(variantName(variant), "20:1000226:A:T");
  variant.alleles = {"G", "GA", "T"};
  EXPECT_EQ(variantName(variant), "20:1000226:G:GA,T");
  variant.alleles = {"G"};
  EXPECT_EQ(variantName(variant), "20:1000226:G:.");
}

TEST(MinorAlleleFrequency, CountsKnownAllelesOnly) {
  EXPECT_DOUBLE_EQ(minorAlleleFrequency("AAAG"), 0.25);
  // Two alleles are known and the most common appears once, giving 1 - 1/2. Counting the masks in
  // the total would give 0.75.
  EXPECT_DOUBLE_EQ(minorAlleleFrequency("A-G-"), 0.5);
  // Three alleles seen twice each give about 0.67, so with more than two alleles the result can
  // exceed 0.5.
  EXPECT_DOUBLE_EQ(minorAlleleFrequency("012012"),
                   1.0 - 2.0 / 6.0);  // minor = all but the most common
  EXPECT_DOUBLE_EQ(minorAlleleFrequency("TTTT"), 0.0);
  EXPECT_DOUBLE_EQ(minorAlleleFrequency("----"), 0.0);
}

}  // namespace
