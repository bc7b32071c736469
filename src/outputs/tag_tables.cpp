/*
 * Walks all pairs of kept types once to count what each tag separates, then renders the result as
 * text. The census comes first, and the three text builders take their tags from it. Its per-tag
 * counts are indexed by a tag's rank in the list, whereas names and places are indexed by the
 * column number stored there; mixing the two would label rows wrongly.
 */
#include "outputs/tag_tables.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "shared/text_fields.h"
#include "select/tag_choice.h"
#include "shared/alleles.h"
#include "shared/diagnostics.h"

namespace tagsnp {

std::string_view columnName(const RunTables& tables, int column) {
  const auto c = static_cast<std::size_t>(column);
  return c < tables.snpNames.size() ? withoutCarriageReturn(tables.snpNames[c])
                                    : std::string_view{};
}

namespace {

// A tag's name as a field of a tab-separated row. A names file holds one
// name a line, but a line may hold a tab, which would split the row: such
// a name is refused (column c is line c + 1 of the names file).
std::string_view fieldName(const RunTables& tables, int column, std::string_view table) {
  const std::string_view name = columnName(tables, column);
  if (name.find('\t') != std::string_view::npos)
    throw Error("line " + std::to_string(column + 1) + " of the names file: the SNP name '" +
                std::string(name) + "' holds a tab, which would split its row of the " +
                std::string(table) + " table");
  return name;
}

}  // namespace

TagCensus tagCensus(const RunTables& tables, std::size_t weakPairsKept) {
  TagCensus census;
  census.tags = chosenColumns(tables);
  census.pairsToldApart.assign(census.tags.size(), 0);
  census.pairsOnlyThis.assign(census.tags.size(), 0);
  const std::size_t n = tables.counts.typeNum;
  // Single-tag pairs wait here because the walk meets them mixed with unseparated ones, which must
  // come first in weakPairs. Both lists stop at the cap, so memory stays bounded however many
  // pairs there are.
  std::vector<WeakPair> single;
  for (std::size_t a = 0; a < n; ++a) {
    const std::string_view x = tables.castTable.rows[a].haplotype;
    for (std::size_t b = a + 1; b < n; ++b) {
      const std::string_view y = tables.castTable.rows[b].haplotype;
      std::size_t telling = 0;
      // Holds the latest tag that separates the pair; when exactly one does, this is that tag.
      std::size_t last = 0;
      for (std::size_t t = 0; t < census.tags.size(); ++t) {
        const auto c = static_cast<std::size_t>(census.tags[t]);
        // Skips a chosen column past the end of the haplotype. Only x is measured, so all rows
        // must be equally long.
        if (c >= x.size() || !tellsApart(x[c], y[c])) continue;
        ++telling;
        last = t;
        // The consensus bit limits this count alone; `telling`, and with it the weak pairs and
        // pairsOnlyThis, goes by the letters at the tags.
        if (tables.pairTable.consensusDiffers.test(a, b)) ++census.pairsToldApart[t];
      }
      if (telling == 0) {
        if (census.weakPairs.size() < weakPairsKept) census.weakPairs.push_back({a, b, -1});
        ++census.unseparatedPairs;
      } else if (telling == 1) {
        ++census.pairsOnlyThis[last];
        if (single.size() < weakPairsKept) single.push_back({a, b, census.tags[last]});
        ++census.singleTagPairs;
      }
    }
  }
  // Fills the room left: with a cap of 2, one unseparated pair and three single-tag pairs, only
  // the first single-tag pair is added.
  for (const auto& pair : single)
    if (census.weakPairs.size() < weakPairsKept) census.weakPairs.push_back(pair);
  return census;
}

std::string tagTable(const RunTables& tables, const TagCensus& census,
                     const std::vector<VariantPlace>* places) {
  std::string text = "rank\tname\tpairs_told_apart\tpairs_only_this";
  text += places != nullptr ? "\tchrom\tpos\tref\talt\n" : "\n";
  for (std::size_t t = 0; t < census.tags.size(); ++t) {
    text += std::to_string(t + 1) + '\t' +
            std::string(fieldName(tables, census.tags[t], "--tags")) + '\t' +
            std::to_string(census.pairsToldApart[t]) + '\t' +
            std::to_string(census.pairsOnlyThis[t]);
    const auto column = static_cast<std::size_t>(census.tags[t]);
    if (places != nullptr && column < places->size()) {
      const VariantPlace& place = (*places)[column];
      text += '\t' + place.chrom + '\t' + std::to_string(place.position) + '\t' + place.ref + '\t' +
              place.alt;
    } else if (places != nullptr) {
      // Keeps the row at eight fields, matching the header.
      text += "\t.\t.\t.\t.";  // a column the names file does not name
    }
    text += '\n';
  }
  return text;
}

std::string tagList(const RunTables& tables, const TagCensus& census) {
  std::string text;
  // A tab in a name is let through here, since a line is one whole name with no fields to split.
  for (int column : census.tags) text += std::string(columnName(tables, column)) + '\n';
  return text;
}

std::string tagBed(const RunTables& tables, const TagCensus& census,
                   const std::vector<VariantPlace>& places) {
  // Numbers chromosomes by first appearance, as emplace leaves an existing entry alone: chr2,
  // chr2, chr10 gives chr2 0 and chr10 1.
  std::map<std::string_view, std::size_t> chromOrder;
  for (const auto& place : places) chromOrder.emplace(place.chrom, chromOrder.size());
  std::vector<int> tags;
  // Tags without a place are left out of the BED text, which also keeps the indexing below in
  // range.
  for (int column : census.tags)
    if (static_cast<std::size_t>(column) < places.size()) tags.push_back(column);
  const auto key = [&](int column) {
    const VariantPlace& place = places[static_cast<std::size_t>(column)];
    // The column comes last so that tags at one position have a fixed order, which std::sort alone
    // does not promise.
    return std::tuple(chromOrder.at(place.chrom), place.position, column);
  };
  std::sort(tags.begin(), tags.end(), [&](int a, int b) { return key(a) < key(b); });
  std::string text;
  for (int column : tags) {
    const VariantPlace& place = places[static_cast<std::size_t>(column)];
    const std::int64_t start = place.position - 1;
    // The end is exclusive: position 101 with ref ACG gives 100 to 103. An empty ref counts as one
    // base, so the interval is never empty.
    const auto length = static_cast<std::int64_t>(std::max<std::size_t>(place.ref.size(), 1));
    text += place.chrom + '\t' + std::to_string(start) + '\t' + std::to_string(start + length) +
            '\t' + std::string(fieldName(tables, column, "--bed")) + '\n';
  }
  return text;
}

}  // namespace tagsnp
