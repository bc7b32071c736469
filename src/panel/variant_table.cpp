/*
 * Sorts a variant into a class by the letters and lengths of its alleles, and lets the filters
 * decide by that class and the allele count. Turning a variant into a table row uses the same
 * classification, so a row's class agrees with the filters. The row's name and minor allele
 * frequency are left at their defaults for the caller to fill in, and the positional name is built
 * from a row already described.
 */
#include "panel/variant_table.h"

#include <cctype>

namespace tagsnp::panel {

namespace {

// Lower case and N count as bases; an empty allele, "*", "." or "<DEL>" does not. The cast matters
// because toupper is undefined for negative char values.
bool isBases(std::string_view allele) {
  if (allele.empty()) return false;
  for (const char base : allele) switch (std::toupper(static_cast<unsigned char>(base))) {
      case 'A':
      case 'C':
      case 'G':
      case 'T':
      case 'N':
        break;
      default:
        return false;
    }
  return true;
}

}  // namespace

VariantClass classify(std::span<const std::string> alleles) {
  if (alleles.size() < 2) return VariantClass::kOther;
  for (const auto& allele : alleles)
    if (!isBases(allele)) return VariantClass::kOther;
  bool allSingle = true;
  bool lengthChanges = false;
  // For G, GA, T the lengths 1, 2, 1 clear allSingle and set lengthChanges: an indel. AC, GT
  // leaves both false and falls to other.
  for (const auto& allele : alleles) {
    allSingle = allSingle && allele.size() == 1;
    lengthChanges = lengthChanges || allele.size() != alleles.front().size();
  }
  if (allSingle) return VariantClass::kSnp;
  return lengthChanges ? VariantClass::kIndel : VariantClass::kOther;
}

std::string_view className(VariantClass variantClass) {
  switch (variantClass) {
    case VariantClass::kSnp:
      return "SNP";
    case VariantClass::kIndel:
      return "indel";
    case VariantClass::kOther:
      break;
  }
  return "other";
}

// The SNP test comes first, so a variant failing both filters is reported as kNotSnp. The allele
// count includes REF, hence 2 for biallelic.
FilterVerdict applyFilters(const VariantFilters& filters, std::span<const std::string> alleles) {
  if (filters.snpsOnly && classify(alleles) != VariantClass::kSnp) return FilterVerdict::kNotSnp;
  if (filters.biallelicOnly && alleles.size() != 2) return FilterVerdict::kNotBiallelic;
  return FilterVerdict::kKept;
}

PanelVariant describe(const Variant& variant) {
  PanelVariant described;
  described.id = variant.id;
  described.chrom = variant.chrom;
  described.position = variant.position;
  described.ref = variant.alleles.empty() ? "." : variant.alleles.front();
  for (std::size_t index = 1; index < variant.alleles.size(); ++index) {
    if (index > 1) described.alt += ',';
    described.alt += variant.alleles[index];
  }
  // With REF alone the loop adds nothing, and the "." keeps the ALT column and the positional
  // name's last field from being empty.
  if (described.alt.empty()) described.alt = ".";
  described.variantClass = classify(variant.alleles);
  return described;
}

std::string positionalName(const PanelVariant& variant) {
  return variant.chrom + ":" + std::to_string(variant.position) + ":" + variant.ref + ":" +
         variant.alt;
}

}  // namespace tagsnp::panel
