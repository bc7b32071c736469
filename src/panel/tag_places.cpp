/*
 * Reads a variants table into a map from name to site. The header line fixes where the five needed
 * columns lie, in whatever order and among whatever others, and later rows are checked and split
 * by them. Names and sites gather in row order first, so that copies are numbered by row, and move
 * into the unordered map only at the end.
 */
#include "panel/tag_places.h"

#include <array>
#include <charconv>
#include <vector>

#include "shared/diagnostics.h"
#include "shared/input_file.h"
#include "shared/text_fields.h"

namespace tagsnp::panel {

std::unordered_map<std::string, VariantSite> readTagSites(const std::string& path) {
  std::string reason;
  const auto file = loadFile(path, reason);
  if (!file) throw Error({path, {}, "cannot read the variants table: " + reason});
  std::string_view text = file->text();
  constexpr std::array<std::string_view, 5> kNeeded{"name", "chrom", "pos", "ref", "alt"};
  std::array<std::size_t, kNeeded.size()> column{};
  std::vector<std::string> names;
  std::vector<VariantSite> sites;
  std::unordered_map<std::string, std::size_t> lineOfName;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    if (line.ends_with('\r')) line.remove_suffix(1);
    const auto fields = splitTabs(line);
    if (lineNumber == 1) {
      for (std::size_t need = 0; need < kNeeded.size(); ++need) {
        const std::size_t at = fieldIndex(fields, kNeeded[need]);
        if (at == fields.size())
          throw Error(atLine(path, 1,
                             "expected a header naming the columns name, chrom, pos, ref and alt "
                             "(tagsnp-panel's PREFIX.variants.tsv); there is no " +
                                 std::string(kNeeded[need])));
        column[need] = at;
      }
      continue;
    }
    // Skipped only after it was counted, so the line numbers in messages stay those of the file.
    if (line.empty()) continue;
    // A row may be shorter than the header as long as it reaches the last needed column: with
    // those at 0, 1, 2, 3 and 6 it needs 7 fields.
    std::size_t widest = 0;
    for (std::size_t at : column) widest = std::max(widest, at);
    if (fields.size() <= widest)
      throw Error(atLine(path, lineNumber,
                         "expected " + std::to_string(widest + 1) +
                             " tab-separated fields, found " + std::to_string(fields.size())));
    VariantSite site;
    const std::string_view pos = fields[column[2]];
    const auto parsed = std::from_chars(pos.data(), pos.data() + pos.size(), site.position);
    // from_chars stops at the first character that is no digit, so "12x" parses as 12 and only the
    // end check turns it away. An empty or overflowing number sets ec.
    if (parsed.ec != std::errc() || parsed.ptr != pos.data() + pos.size() || site.position < 1)
      throw Error(atLine(path, lineNumber,
                         "expected a position of 1 or more, found \"" + std::string(pos) + "\""));
    site.chrom = fields[column[1]];
    site.ref = fields[column[3]];
    site.alt = fields[column[4]];
    std::string name(fields[column[0]]);
    // The map takes a copy of name, which is still needed for the message and for names below.
    const auto [earlier, fresh] = lineOfName.emplace(name, lineNumber);
    if (!fresh)
      throw Error(atLine(path, lineNumber,
                         "the name " + name + " is on line " + std::to_string(earlier->second) +
                             " too; a panel's names are unique"));
    names.push_back(std::move(name));
    sites.push_back(std::move(site));
  }
  if (lineNumber == 0) throw Error({path, {}, "is empty; expected a header line"});
  numberCopies(sites);
  std::unordered_map<std::string, VariantSite> byName;
  // Names are known to be unique by now, so emplace drops no row.
  for (std::size_t row = 0; row < names.size(); ++row)
    byName.emplace(std::move(names[row]), std::move(sites[row]));
  return byName;
}

}  // namespace tagsnp::panel
