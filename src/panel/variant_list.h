// The variants of a panel's columns, packed for panels of millions of
// columns: one text holds every variant's ID, REF and ALT, the rest are
// plain arrays, and a name is kept only where it is not the ID. A column
// costs some 50 bytes of memory, where a PanelVariant of strings costs 200.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "panel/variant.h"
#include "panel/variant_table.h"

namespace tagsnp::panel {

struct VariantList {
  std::vector<std::string> chromosomes;   // each CHROM once, as first met
  std::string text;                       // per variant: ID '\t' REF '\t' ALT
  std::vector<std::size_t> ends;          // per variant: where its part of `text` ends
  std::vector<std::uint32_t> chromosome;  // per variant: index into `chromosomes`
  std::vector<std::int64_t> positions;
  std::vector<VariantClass> classes;
  std::vector<double> frequencies;  // per variant, once the panel is finished
  // The variants whose name is not their ID, by index in increasing order.
  std::vector<std::pair<std::size_t, std::string>> renamed;
};

inline std::size_t variantCount(const VariantList& list) { return list.ends.size(); }

// Appends `variant` (as describe() describes it; no frequency yet).
void addVariant(VariantList& list, const Variant& variant);

// Keeps the variants whose flag in `kept` is set, in order, with their
// frequencies from `frequencies` (one per variant before).
void keepVariants(VariantList& list, const std::vector<bool>& kept,
                  std::vector<double> frequencies);

// Names every variant as assignUniqueNames does.
void nameUniquely(VariantList& list);

// The variant's name, once named.
std::string_view nameOf(const VariantList& list, std::size_t index);

// Appends the PREFIX.variants.tsv row of variant `index` to `text`.
void appendVariantRow(std::string& text, const VariantList& list, std::size_t index);

}  // namespace tagsnp::panel
