/*
 * Reads a variants table in one pass and ties its rows to the names file by order: the first row
 * describes column 1, the next column 2, and so on. Any mismatch throws, so a returned vector has
 * exactly one place per name and can be indexed by column. Fields are located through the header,
 * so their order is free and extra ones are ignored. The alt text stays unsplit until allelesOf is
 * called.
 */
#include "outputs/variants_file.h"

#include <array>
#include <charconv>

#include "shared/diagnostics.h"
#include "shared/panel_files.h"
#include "shared/text_fields.h"

namespace tagsnp {
namespace {

// The order matters: the row code below reads these fields by index, from value[0] for the name to
// value[4] for alt.
constexpr std::array<std::string_view, 5> kNeeded = {"name", "chrom", "pos", "ref", "alt"};

}  // namespace

std::optional<std::string> siblingVariantsPath(std::string_view namesPath) {
  return panelSibling(namesPath, PanelFile::kNames, PanelFile::kVariants);
}

std::vector<VariantPlace> readVariantsTable(const InputFile& table,
                                            const std::vector<std::string_view>& names,
                                            std::string_view namesPath) {
  std::string_view text = table.text();
  std::vector<VariantPlace> places;
  std::array<std::size_t, kNeeded.size()> columnOf{};
  std::size_t mafColumn = 0;  // == the header's fields where there is none
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = withoutCarriageReturn(text.substr(0, end));
    // Without a final newline the rest of the text is the last line, and removing all of it ends
    // the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    const auto parts = splitTabs(line);
    if (lineNumber == 1) {
      for (std::size_t need = 0; need < kNeeded.size(); ++need) {
        const std::size_t found = fieldIndex(parts, kNeeded[need]);
        if (found == parts.size())
          throw Error(atLine(table.path, 1,
                             "the header names no column '" + std::string(kNeeded[need]) +
                                 "' (a variants table has the header name, id, chrom, pos, "
                                 "ref, alt, maf, class)"));
        columnOf[need] = found;
      }
      mafColumn = fieldIndex(parts, "maf");
      continue;
    }
    // Blank lines are skipped but still counted, so messages name the true line, while the column
    // comes from the places read so far.
    if (line.empty()) continue;
    std::array<std::string_view, kNeeded.size()> value;
    for (std::size_t need = 0; need < kNeeded.size(); ++need) {
      if (columnOf[need] >= parts.size())
        throw Error(atLine(
            table.path, lineNumber,
            "the row has " + std::to_string(parts.size()) + " fields, but the header names more"));
      value[need] = parts[columnOf[need]];
    }
    // The number of places so far is the column this row must describe. A swapped, repeated or
    // surplus row therefore fails at its own line.
    const std::size_t column = places.size();
    if (column >= names.size() || withoutCarriageReturn(names[column]) != value[0])
      throw Error(atLine(table.path, lineNumber,
                         "variant '" + std::string(value[0]) + "' does not describe column " +
                             std::to_string(column + 1) + " of " + std::string(namesPath) +
                             (column < names.size()
                                  ? " ('" + std::string(withoutCarriageReturn(names[column])) + "')"
                                  : " (it names " + std::to_string(names.size()) + " columns)") +
                             "; give the variants table written with this names file"));
    VariantPlace place{std::string(value[1]), 0, std::string(value[3]), std::string(value[4]), {}};
    const auto [stop, error] =
        std::from_chars(value[2].data(), value[2].data() + value[2].size(), place.position);
    // from_chars stops at the first character it cannot use, so "12x" is caught by the stop test;
    // a number too large sets the error, and "0" or "-5" fails the lower bound.
    if (value[2].empty() || error != std::errc{} || stop != value[2].data() + value[2].size() ||
        place.position < 1)
      throw Error(atLine(table.path, lineNumber,
                         "pos '" + std::string(value[2]) + "' is not a position from 1"));
    // The field is optional: a row that ends before it is accepted and its maf keeps the initial
    // value.
    if (mafColumn < parts.size()) place.maf = std::string(parts[mafColumn]);
    places.push_back(std::move(place));
  }
  // Surplus rows have thrown above, so this catches a table that ends early, including an empty
  // file when there are names.
  if (places.size() != names.size())
    throw Error({table.path,
                 {},
                 "describes " + std::to_string(places.size()) + " columns, but " +
                     std::string(namesPath) + " names " + std::to_string(names.size()) +
                     "; give the variants table written with this names file"});
  return places;
}

// The reference comes first and the alternates follow in file order: ref A with alt "C,T" gives A,
// C, T, and alt "." gives just A. An empty piece between commas is kept as an empty allele, so
// later alleles keep their index.
std::vector<std::string> allelesOf(const VariantPlace& place) {
  std::vector<std::string> alleles = {place.ref};
  if (place.alt == ".") return alleles;
  std::string_view alt = place.alt;
  for (;;) {
    const std::size_t comma = alt.find(',');
    alleles.emplace_back(alt.substr(0, comma));
    if (comma == std::string_view::npos) return alleles;
    alt.remove_prefix(comma + 1);
  }
}

}  // namespace tagsnp
