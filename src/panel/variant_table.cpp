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
  idCount.reserve(variants.size());
  for (const auto& variant : variants)
    if (variant.id != ".") ++idCount[variant.id];
  // The names given so far, as views of the names in `variants`, which stay
  // where they are.
  std::unordered_set<std::string_view> taken;
  taken.reserve(variants.size());
  std::string candidate;
  for (auto& variant : variants) {
    const auto count = variant.id != "." ? idCount.find(variant.id) : idCount.end();
    std::string name = count != idCount.end() && count->second == 1 ? variant.id
                                                                    : positionalName(variant);
    if (taken.contains(name)) {
      std::size_t copy = 2;
      do candidate = name + "_" + std::to_string(copy++);
      while (taken.contains(candidate));
      name = candidate;
    }
    variant.name = std::move(name);
    taken.insert(variant.name);
  }
}

void appendVariantRow(std::string& text, const PanelVariant& variant) {
  char frequency[32];
  std::snprintf(frequency, sizeof frequency, "%.4f", variant.minorAlleleFrequency);
  for (const std::string_view field : {std::string_view(variant.name), std::string_view(variant.id),
                                       std::string_view(variant.chrom)}) {
    text += field;
    text += '\t';
  }
  text += std::to_string(variant.position);
  for (const std::string_view field : {std::string_view(variant.ref), std::string_view(variant.alt),
                                       std::string_view(frequency)}) {
    text += '\t';
    text += field;
  }
  text += '\t';
  text += className(variant.variantClass);
  text += '\n';
}

}  // namespace tagsnp::panel
