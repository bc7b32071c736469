// How a variant's alleles become the one-character columns of the people
// file, and the small per-column measures that go with them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "panel/variant.h"
#include "shared/alleles.h"

namespace tagsnp::panel {

class AlleleCode {
 public:
  // `alleles` is REF then ALTs, at most kMaxAlleles of them. When every
  // allele is a single base the base itself is written, otherwise the
  // allele's index digit.
  explicit AlleleCode(std::span<const std::string> alleles);

  char character(int alleleIndex) const;

  // The character of every allele index below kMaxAlleles (kMaskCharacter
  // past the variant's alleles).
  const std::array<char, kMaxAlleles>& characters() const { return characters_; }
  std::size_t alleleCount() const { return count_; }
  // Whether the alleles are written as their bases, not as index digits.
  bool writesBases() const { return writesBases_; }

 private:
  // A fixed array, as one is made for every variant read.
  std::array<char, kMaxAlleles> characters_{};
  std::size_t count_ = 0;
  bool writesBases_ = false;
};

// The two characters of a diploid call, first haplotype first. A missing
// allele is written as kMaskCharacter, which tagsnp reads as no definite
// allele; so are both alleles of an unphased call unless it is a
// known homozygote, because their order is not known.
std::pair<char, char> haplotypeCharacters(const GenotypeCall& call, const AlleleCode& code);

// The same two alleles as codes: the allele index where haplotypeCharacters
// gives the allele's character, else `mask`.
// Inline: it runs for every call of every variant.
inline std::pair<std::uint8_t, std::uint8_t> haplotypeCodes(const GenotypeCall& call,
                                                            const AlleleCode& code,
                                                            std::uint8_t mask) {
  const auto codeOf = [&](int alleleIndex) {
    return alleleIndex < 0 || static_cast<std::size_t>(alleleIndex) >= code.alleleCount()
               ? mask
               : static_cast<std::uint8_t>(alleleIndex);
  };
  const bool knownHomozygote = call.first != kMissingAllele && call.first == call.second;
  if (!call.phased && !knownHomozygote) return {mask, mask};
  return {codeOf(call.first), codeOf(call.second)};
}

// CHROM:POS, as messages name a variant.
std::string positionOf(const Variant& variant);

// The ID, or CHROM:POS:REF:ALT (ALTs comma-joined) where the ID is ".".
std::string variantName(const Variant& variant);

// 1 - frequency of the most common allele among the known alleles of a
// column; 0 when no allele is known.
double minorAlleleFrequency(std::string_view column);

}  // namespace tagsnp::panel
