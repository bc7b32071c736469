#include "panel/variant_table.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <functional>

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

namespace {

// Variant indices in one flat open-addressing table, each found by a text
// that `key` gives for it (its ID, or its name): eight bytes a slot and no
// allocation per entry, as a panel may have millions of columns (fewer
// than 2^32).
template <typename Key>
class IndexTable {
 public:
  static constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);

  IndexTable(std::size_t expected, Key key)
      : key_(key), slots_(std::bit_ceil(std::max<std::size_t>(expected * 2, 16))) {}

  // The index whose text is `text`, or kAbsent.
  std::size_t find(std::string_view text) const {
    const std::size_t hash = std::hash<std::string_view>{}(text);
    for (std::size_t at = hash & mask(); slots_[at].index != 0; at = (at + 1) & mask()) {
      const Slot& slot = slots_[at];
      if (slot.tag == tagOf(hash) && key_(slot.index - 1) == text) return slot.index - 1;
    }
    return kAbsent;
  }

  // Adds `index`, whose text `text` is not in the table yet.
  void insert(std::size_t index, std::string_view text) {
    const std::size_t hash = std::hash<std::string_view>{}(text);
    std::size_t at = hash & mask();
    while (slots_[at].index != 0) at = (at + 1) & mask();
    slots_[at] = {static_cast<std::uint32_t>(index + 1), tagOf(hash)};
  }

 private:
  struct Slot {
    std::uint32_t index = 0;  // index + 1; 0 for an empty slot
    std::uint32_t tag = 0;    // high bits of the text's hash, to skip most comparisons
  };
  std::size_t mask() const { return slots_.size() - 1; }
  static std::uint32_t tagOf(std::size_t hash) { return static_cast<std::uint32_t>(hash >> 32); }

  Key key_;
  std::vector<Slot> slots_;
};

}  // namespace

void assignUniqueNames(std::vector<PanelVariant>& variants) {
  // Which IDs more than one variant has.
  std::vector<bool> sharedId(variants.size(), false);
  {
    IndexTable ids(variants.size(),
                   [&variants](std::size_t index) -> std::string_view { return variants[index].id; });
    for (std::size_t index = 0; index < variants.size(); ++index) {
      const std::string& id = variants[index].id;
      if (id == ".") continue;
      const std::size_t first = ids.find(id);
      if (first == ids.kAbsent)
        ids.insert(index, id);
      else
        sharedId[first] = sharedId[index] = true;
    }
  }
  // The names given so far: those of the variants before the current one.
  IndexTable taken(variants.size(), [&variants](std::size_t index) -> std::string_view {
    return variants[index].name;
  });
  std::string candidate;
  for (std::size_t index = 0; index < variants.size(); ++index) {
    auto& variant = variants[index];
    std::string name =
        variant.id != "." && !sharedId[index] ? variant.id : positionalName(variant);
    if (taken.find(name) != taken.kAbsent) {
      std::size_t copy = 2;
      do candidate = name + "_" + std::to_string(copy++);
      while (taken.find(candidate) != taken.kAbsent);
      name = candidate;
    }
    variant.name = std::move(name);
    taken.insert(index, variant.name);
  }
}

void appendVariantRow(std::string& text, const PanelVariant& variant) {
  // What "%.4f" prints, without printf's cost for every column.
  char frequency[32];
  const auto written = std::to_chars(frequency, frequency + sizeof frequency,
                                     variant.minorAlleleFrequency, std::chars_format::fixed, 4);
  for (const std::string_view field : {std::string_view(variant.name), std::string_view(variant.id),
                                       std::string_view(variant.chrom)}) {
    text += field;
    text += '\t';
  }
  text += std::to_string(variant.position);
  for (const std::string_view field : {std::string_view(variant.ref), std::string_view(variant.alt),
                                       std::string_view(frequency, written.ptr)}) {
    text += '\t';
    text += field;
  }
  text += '\t';
  text += className(variant.variantClass);
  text += '\n';
}

}  // namespace tagsnp::panel
