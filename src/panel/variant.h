// One variant as read from a VCF/BCF record, with every sample's genotype.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tagsnp::panel {

inline constexpr int kMissingAllele = -1;

struct GenotypeCall {
  int ploidy = 0;               // number of alleles the call gives ("." counts as one)
  int first = kMissingAllele;   // allele index, or kMissingAllele
  int second = kMissingAllele;  // allele index, or kMissingAllele
  bool phased = false;          // the separator before the second allele is '|'
};

struct Variant {
  std::string chrom;
  std::int64_t position = 0;         // 1-based
  std::string id;                    // "." when the record has none
  std::vector<std::string> alleles;  // REF first, then the ALTs
  std::vector<GenotypeCall> calls;   // one per sample, in header order
};

}  // namespace tagsnp::panel
