#include "panel/variant_table.h"

#include <cctype>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

namespace tagsnp::panel {

namespace {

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
  if (described.alt.empty()) described.alt = ".";
  described.variantClass = classify(variant.alleles);
  return described;
}

std::string positionalName(const PanelVariant& variant) {
  return variant.chrom + ":" + std::to_string(variant.position) + ":" + variant.ref + ":" +
         variant.alt;
}

void assignUniqueNames(std::vector<PanelVariant>& variants) {
  std::unordered_map<std::string_view, std::size_t> idCount;
  for (const auto& variant : variants)
    if (variant.id != ".") ++idCount[variant.id];
  std::unordered_set<std::string> taken;
  for (auto& variant : variants) {
    std::string name =
        variant.id != "." && idCount[variant.id] == 1 ? variant.id : positionalName(variant);
    if (taken.contains(name)) {
      std::size_t copy = 2;
      while (taken.contains(name + "_" + std::to_string(copy))) ++copy;
      name += "_" + std::to_string(copy);
    }
    taken.insert(name);
    variant.name = std::move(name);
  }
}

std::string variantsTable(const std::vector<PanelVariant>& variants) {
  std::string text(kVariantsHeader);
  for (const auto& variant : variants) {
    char frequency[32];
    std::snprintf(frequency, sizeof frequency, "%.4f", variant.minorAlleleFrequency);
    text += variant.name + '\t' + variant.id + '\t' + variant.chrom + '\t' +
            std::to_string(variant.position) + '\t' + variant.ref + '\t' + variant.alt + '\t' +
            frequency + '\t' + std::string(className(variant.variantClass)) + '\n';
  }
  return text;
}

}  // namespace tagsnp::panel
