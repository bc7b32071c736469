// What tagsnp-panel records about each column it writes: a name unique in
// the panel, the original ID, the position and alleles, the minor allele
// frequency and the variant class; the PREFIX.variants.tsv text; and the
// --snps-only / --biallelic-only filters, which go by the same class.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "panel/variant.h"

namespace tagsnp::panel {

enum class VariantClass { kSnp, kIndel, kOther };

// SNP: every allele, REF and at least one ALT, is a single base; indel: all
// alleles are base sequences and some ALT is not as long as REF; other:
// the rest (MNPs, symbolic or missing ALTs, '*').
VariantClass classify(std::span<const std::string> alleles);
std::string_view className(VariantClass variantClass);

struct VariantFilters {
  bool snpsOnly = false;
  bool biallelicOnly = false;
};

enum class FilterVerdict { kKept, kNotSnp, kNotBiallelic };
FilterVerdict applyFilters(const VariantFilters& filters, std::span<const std::string> alleles);

struct PanelVariant {
  std::string name;  // unique within the panel
  std::string id;    // as in the VCF, "." when none
  std::string chrom;
  std::int64_t position = 0;
  std::string ref;
  std::string alt;  // ALTs comma-joined, "." when none
  double minorAlleleFrequency = 0.0;
  VariantClass variantClass = VariantClass::kOther;
};

PanelVariant describe(const Variant& variant);

// CHROM:POS:REF:ALT.
std::string positionalName(const PanelVariant& variant);

inline constexpr std::string_view kVariantsHeader = "name\tid\tchrom\tpos\tref\talt\tmaf\tclass\n";

}  // namespace tagsnp::panel
