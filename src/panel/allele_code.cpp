/*
 * Turns a variant's alleles into one character each, then uses that table to write genotype calls
 * as haplotype characters. AlleleCode fixes the table once per variant, so haplotypeCharacters
 * only decides whether the order of a call is known and looks its alleles up. Whatever is unknown
 * becomes kMaskCharacter, which minorAlleleFrequency leaves out of its counts.
 */
#include "panel/allele_code.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>

namespace tagsnp::panel {

namespace {

// Accepts any single letter, not just A, C, G and T. The cast is needed because isalpha is
// undefined for negative char values.
bool isSingleBase(const std::string& allele) {
  return allele.size() == 1 && std::isalpha(static_cast<unsigned char>(allele[0])) != 0;
}

}  // namespace

AlleleCode::AlleleCode(std::span<const std::string> alleles) {
  // Looks at all alleles, even those past kMaxAlleles, so a long one there still switches the
  // variant to digits.
  writesBases_ = std::all_of(alleles.begin(), alleles.end(), isSingleBase);
  characters_.fill(kMaskCharacter);
  count_ = std::min(alleles.size(), kMaxAlleles);
  for (std::size_t index = 0; index < count_; ++index)
    characters_[index] = writesBases_ ? alleles[index][0] : static_cast<char>('0' + index);
}

char AlleleCode::character(int alleleIndex) const {
  if (alleleIndex < 0 || static_cast<std::size_t>(alleleIndex) >= count_)
    return kMaskCharacter;
  return characters_[static_cast<std::size_t>(alleleIndex)];
}

std::pair<char, char> haplotypeCharacters(const GenotypeCall& call, const AlleleCode& code) {
  // Two missing alleles also compare equal, so equality alone does not make a known homozygote.
  const bool knownHomozygote = call.first != kMissingAllele && call.first == call.second;
  if (!call.phased && !knownHomozygote) return {kMaskCharacter, kMaskCharacter};
  return {code.character(call.first), code.character(call.second)};
}

std::string positionOf(const Variant& variant) {
  return variant.chrom + ":" + std::to_string(variant.position);
}

std::string variantName(const Variant& variant) {
  if (variant.id != ".") return variant.id;
  std::string name = positionOf(variant) + ":";
  name += variant.alleles.empty() ? "." : variant.alleles.front();
  name += ':';
  // With REF alone the ALT part is a dot, as in 20:1000226:G:. for the single allele G.
  if (variant.alleles.size() < 2) name += '.';
  for (std::size_t index = 1; index < variant.alleles.size(); ++index) {
    if (index > 1) name += ',';
    name += variant.alleles[index];
  }
  return name;
}

double minorAlleleFrequency(std::string_view column) {
  std::array<std::size_t, UCHAR_MAX + 1> counts{};
  std::size_t known = 0;
  for (const char allele : column) {
    if (allele != kMaskCharacter) {
      ++counts[static_cast<unsigned char>(allele)];
      ++known;
    }
  }
  // Avoids dividing zero by zero when the whole column is masked.
  if (known == 0) return 0.0;
  const auto mostCommon = *std::max_element(counts.begin(), counts.end());
  return 1.0 - static_cast<double>(mostCommon) / static_cast<double>(known);
}

}  // namespace tagsnp::panel
