#include "panel/tag_places.h"

#include <array>
#include <charconv>

#include "shared/diagnostics.h"
#include "shared/input_file.h"
#include "shared/text_fields.h"

namespace tagsnp::panel {

std::string placeKey(std::string_view chrom, std::int64_t position, std::string_view id,
                     std::string_view alleles) {
  std::string key;
  key.reserve(chrom.size() + id.size() + alleles.size() + 24);
  key.append(chrom).append("\t").append(std::to_string(position));
  key.append("\t").append(id).append("\t").append(alleles);
  return key;
}

std::unordered_map<std::string, TagPlace> readTagPlaces(const std::string& path) {
  std::string reason;
  const auto file = loadFile(path, reason);
  if (!file) throw Error({path, {}, "cannot read the variants table: " + reason});
  std::string_view text = file->text();
  constexpr std::array<std::string_view, 6> kNeeded{"name", "id", "chrom", "pos", "ref", "alt"};
  std::array<std::size_t, kNeeded.size()> column{};
  std::unordered_map<std::string, TagPlace> places;
  std::unordered_map<std::string, std::size_t> copies;  // rows of each placeKey so far
  std::vector<std::pair<TagPlace*, std::string>> keys;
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
                             "expected a header naming the columns name, id, chrom, pos, ref "
                             "and alt (tagsnp-panel's PREFIX.variants.tsv); there is no " +
                                 std::string(kNeeded[need])));
        column[need] = at;
      }
      continue;
    }
    if (line.empty()) continue;
    std::size_t widest = 0;
    for (std::size_t at : column) widest = std::max(widest, at);
    if (fields.size() <= widest)
      throw Error(atLine(path, lineNumber,
                         "expected " + std::to_string(widest + 1) +
                             " tab-separated fields, found " + std::to_string(fields.size())));
    TagPlace place;
    const std::string_view pos = fields[column[3]];
    const auto parsed = std::from_chars(pos.data(), pos.data() + pos.size(), place.position);
    if (parsed.ec != std::errc() || parsed.ptr != pos.data() + pos.size() || place.position < 1)
      throw Error(atLine(path, lineNumber,
                         "expected a position of 1 or more, found \"" + std::string(pos) + "\""));
    place.chrom = fields[column[2]];
    place.id = fields[column[1]];
    place.alleles = std::string(fields[column[4]]);
    if (fields[column[5]] != ".") place.alleles.append(",").append(fields[column[5]]);
    std::string key = placeKey(place.chrom, place.position, place.id, place.alleles);
    place.copy = copies[key]++;
    const auto [entry, fresh] = places.emplace(std::string(fields[column[0]]), std::move(place));
    if (!fresh)
      throw Error(atLine(path, lineNumber,
                         "the name " + entry->first +
                             " is on an earlier row too; a panel's "
                             "names are unique"));
    keys.emplace_back(&entry->second, std::move(key));
  }
  if (lineNumber == 0) throw Error({path, {}, "is empty; expected a header line"});
  for (auto& [place, key] : keys) place->copies = copies[key];
  return places;
}

}  // namespace tagsnp::panel
