// How the diploid cover codes a column: each type's allele index, the
// genotype slot of a pair of alleles, and genotype counts packed in one
// word. Shared by the classes' upkeep (diplotypes.cpp) and their gains
// (diplotype_gains.cpp); not used elsewhere.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "select/diplotypes.h"
#include "shared/alleles.h"

namespace tagsnp::diplotype_coding {

// Allele index of each type at a column, in order of first appearance, the
// number of alleles for a masked type; returns the number of alleles.
inline int indexAlleles(std::string_view typeAlleles, std::vector<int>& typeAllele) {
  std::array<int, 256> alleleIndex;
  alleleIndex.fill(-1);
  int alleles = 0;
  for (char c : typeAlleles) {
    const auto allele = static_cast<unsigned char>(c);
    if (c != kMaskCharacter && alleleIndex[allele] < 0) alleleIndex[allele] = alleles++;
  }
  typeAllele.resize(typeAlleles.size());
  for (std::size_t t = 0; t < typeAlleles.size(); ++t) {
    const auto allele = static_cast<unsigned char>(typeAlleles[t]);
    typeAllele[t] = typeAlleles[t] == kMaskCharacter ? alleles : alleleIndex[allele];
  }
  return alleles;
}

// (allele, allele) -> genotype slot, for allele indices 0 … alleles (the
// last "masked"): unordered pairs of definite alleles number the slots
// 0 … alleles(alleles+1)/2 - 1, any pair with a masked allele the next.
inline void genotypeSlots(int alleles, std::vector<int>& slotOf) {
  const int genotypes = alleles * (alleles + 1) / 2;
  const auto side = static_cast<std::size_t>(alleles + 1);
  slotOf.assign(side * side, genotypes);
  for (int x = 0; x < alleles; ++x)
    for (int y = 0; y < alleles; ++y) {
      const int low = x < y ? x : y;
      const int high = x < y ? y : x;
      slotOf[static_cast<std::size_t>(x) * side + static_cast<std::size_t>(y)] =
          high * (high + 1) / 2 + low;
    }
}

// Pairs of a class told apart, from its definite genotype counts.
inline std::uint64_t pairsApartWithin(std::uint64_t definite, std::uint64_t sameGenotype) {
  return (definite * definite - sameGenotype) / 2;
}

// Three counters of 21 bits in one word: genotypes 0/0, 0/1 and 1/1 when
// the two codes of a diplotype are added, codes 0 and 1 for the alleles and
// 4 for "masked" (any sum from 4 on counts nothing).
inline constexpr int kFieldBits = 21;
inline constexpr std::uint64_t kFieldMask = (std::uint64_t{1} << kFieldBits) - 1;
inline constexpr std::uint8_t kMaskedCode = kMaskedTypeCode;
inline constexpr std::array<std::uint64_t, 9> kGenotypeCounter = {
    1, std::uint64_t{1} << kFieldBits, std::uint64_t{1} << (2 * kFieldBits), 0, 0, 0, 0, 0, 0};

// A member packed in one word, while the types fit: its two types, then
// whether its class ends with it.
inline constexpr int kPackedTypeBits = 15;
inline constexpr std::uint32_t kPackedTypeMask = (std::uint32_t{1} << kPackedTypeBits) - 1;

// Definite genotype counts of `count` diplotypes at a column of coded types.
inline std::array<std::uint64_t, 3> countGenotypes(const Diplotype* member, std::size_t count,
                                                   const std::uint8_t* code) {
  std::array<std::uint64_t, 3> counts{};
  while (count > 0) {
    const std::size_t chunk = std::min<std::size_t>(count, kFieldMask);
    // Two words so that the additions do not all wait on one another.
    std::uint64_t even = 0;
    std::uint64_t odd = 0;
    std::size_t i = 0;
    for (; i + 1 < chunk; i += 2) {
      even += kGenotypeCounter[code[member[i].first] + code[member[i].second]];
      odd += kGenotypeCounter[code[member[i + 1].first] + code[member[i + 1].second]];
    }
    if (i < chunk) even += kGenotypeCounter[code[member[i].first] + code[member[i].second]];
    const std::uint64_t sum = even + odd;
    for (int g = 0; g < 3; ++g)
      counts[static_cast<std::size_t>(g)] += (sum >> (g * kFieldBits)) & kFieldMask;
    member += chunk;
    count -= chunk;
  }
  return counts;
}

}  // namespace tagsnp::diplotype_coding
