// One variant as read from a VCF/BCF record, with every sample's genotype.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tagsnp::panel {

inline constexpr int kMissingAllele = -1;
// Index digits 0-9 can name at most this many alleles.
inline constexpr std::size_t kMaxAlleles = 10;

struct GenotypeCall {
  int ploidy = 0;               // number of alleles the call gives ("." counts as one)
  int first = kMissingAllele;   // allele index, or kMissingAllele
  int second = kMissingAllele;  // allele index, or kMissingAllele
  bool phased = false;          // the separator before the second allele is '|'
};

// What a panel does with a variant: leaves it out (and why), reads it as
// part of the core, or makes it a column.
enum class VariantFate { kTooManyAlleles, kNotSnp, kNotBiallelic, kCore, kColumn };

// What a panel makes of one variant's calls (PanelBuilder::code): worked
// out on the thread that read the variant, so that the thread building the
// panel only stores it. Not `ready` where nobody worked it out.
struct CodedCalls {
  static constexpr std::size_t kAllDiploid = SIZE_MAX;
  bool ready = false;
  VariantFate fate = VariantFate::kColumn;
  std::size_t firstNotDiploid = kAllDiploid;   // first sample (slot order) not diploid
  std::vector<std::uint8_t> codes;             // one per slot, where the variant is stored
  std::array<char, kMaxAlleles> characters{};  // of the codes
  double frequency = 0.0;                      // minor allele frequency over every slot
  // Of a core variant: the chosen samples whose call is heterozygous, and
  // those of them whose call is unphased (so neither haplotype has a type).
  std::size_t heterozygous = 0;
  std::size_t unphasedHeterozygous = 0;
};

struct Variant {
  std::string chrom;
  std::int64_t position = 0;         // 1-based
  std::string id;                    // "." when the record has none
  std::vector<std::string> alleles;  // REF first, then the ALTs
  std::vector<GenotypeCall> calls;   // one per sample, in header order
  CodedCalls coded;
};

}  // namespace tagsnp::panel
