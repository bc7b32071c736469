// Alleles as both tools write and read them: one character per SNP column,
// with one character that stands for "no definite allele".
#pragma once

#include <cstddef>
#include <string_view>

namespace tagsnp {

// Written where an allele is missing or unknown (tagsnp-panel) and where the
// members of a type disagree (the consensus); never a definite allele.
inline constexpr char kMaskCharacter = '-';

// Whether two alleles tell their haplotypes apart: both definite, different.
inline bool tellsApart(char x, char y) {
  return x != y && x != kMaskCharacter && y != kMaskCharacter;
}

// Number of columns in [begin, end) at which haplotypes x and y tell apart.
std::size_t countTellingApart(std::string_view x, std::string_view y, std::size_t begin,
                              std::size_t end);

}  // namespace tagsnp
