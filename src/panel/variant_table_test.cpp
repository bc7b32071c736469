/*
 * Checks classification and both filters on literal allele lists, with no VCF file read. Each
 * table row is classified and then passed through the SNP filter alone; the biallelic filter is
 * tried separately on one site with three alleles.
 */
#include "panel/variant_table.h"

#include <gtest/gtest.h>

namespace tagsnp::panel {
namespace {

TEST(VariantTable, ClassesAndFilters) {
  struct Case {
    std::vector<std::string> alleles;
    VariantClass expected;
    FilterVerdict snpsOnly;
  };
  // Lower-case "a" must still count as a base, and one longer ALT among several is enough for an
  // indel.
  const std::vector<Case> cases{
      {{"A", "G"}, VariantClass::kSnp, FilterVerdict::kKept},
      {{"a", "C", "T"}, VariantClass::kSnp, FilterVerdict::kKept},
      {{"AT", "A"}, VariantClass::kIndel, FilterVerdict::kNotSnp},
      {{"G", "GA", "T"}, VariantClass::kIndel, FilterVerdict::kNotSnp},
      {{"AC", "GT"}, VariantClass::kOther, FilterVerdict::kNotSnp},  // MNP
      {{"A", "<DEL>"}, VariantClass::kOther, FilterVerdict::kNotSnp},
      {{"A", "*"}, VariantClass::kOther, FilterVerdict::kNotSnp},
      {{"A"}, VariantClass::kOther, FilterVerdict::kNotSnp},  // no ALT
  };
  for (const auto& [alleles, expected, snpsOnly] : cases) {
    SCOPED_TRACE(alleles.back());
    EXPECT_EQ(classify(alleles), expected);
    EXPECT_EQ(applyFilters({true, false}, alleles), snpsOnly);
  }
  // All three alleles are single bases, so only the allele count can reject this site; default
  // filters keep it.
  const std::vector<std::string> triallelic{"A", "C", "T"};
  EXPECT_EQ(applyFilters({false, true}, triallelic), FilterVerdict::kNotBiallelic);
  EXPECT_EQ(applyFilters({}, triallelic), FilterVerdict::kKept);
}

}  // namespace
}  // namespace tagsnp::panel
