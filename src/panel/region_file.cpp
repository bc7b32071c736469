/*
 * Loads a whole text file and passes its data lines to a callback, which returns an empty string
 * or what is wrong with the line. forEachDataLine turns such a text into an Error with the path
 * and line number, so the callback needs to know neither. readRegionsFile settles the format once
 * from the file name, then collects one Region per line in file order, neither sorted nor merged.
 */
#include "panel/region_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <functional>
#include <optional>
#include <string_view>

#include "shared/diagnostics.h"
#include "shared/input_file.h"
#include "shared/text_fields.h"

namespace tagsnp::panel {

namespace {

// The region of one line, or the reason it is not one.
std::string readLine(std::string_view line, bool bed, Region& region) {
  const auto fields = splitTabs(line);
  // Two fields are enough only outside BED; the second then serves as both ends.
  const bool positionOnly = !bed && fields.size() == 2;
  if (fields.size() < (bed ? 3u : 2u) || fields[0].empty()) {
    return bed ? "expected CHR, START and END separated by tabs"
               : "expected CHR, BEG and END (or CHR and POS) separated by tabs";
  }
  const auto start = wholeNumber(fields[1]);
  const auto end = wholeNumber(fields[positionOnly ? 1 : 2]);
  if (!start || !end) return "a position is not a whole number";
  region.chrom = fields[0];
  // BED is 0-based and half-open; the others 1-based with both ends included.
  region.start = bed ? *start + 1 : *start;
  // A half-open 0-based end equals the closed 1-based one, so only the start moves: 99 and 200 in
  // BED become 100-200.
  region.end = *end;
  if (region.start < 1) return "positions start at 1 (this is not a BED file)";
  // An empty BED interval such as 99 to 99 has become 100-99 by now and is refused here.
  if (region.end < region.start)
    return bed ? "END must be greater than START" : "END is before BEG";
  return {};
}

}  // namespace

bool isBedFile(const std::string& path) {
  std::string lower(path);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.ends_with(".bed") || lower.ends_with(".bed.gz");
}

std::optional<std::int64_t> wholeNumber(std::string_view text) {
  std::int64_t value = 0;
  const auto* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, value);
  // from_chars stops without an error at the first character it cannot use, so end must have
  // reached last for 12x to be refused. A number too large for 64 bits sets error.
  if (text.empty() || error != std::errc{} || end != last || value < 0) return std::nullopt;
  return value;
}

void forEachDataLine(const std::string& path, bool bed, const std::string& what,
                     const std::function<std::string(std::string_view, std::size_t)>& readLine) {
  std::string reason;
  const auto file = loadFile(path, reason);
  if (!file) throw Error({path, "", "cannot open the " + what + ": " + reason});
  std::string_view text = file->text();
  // Skipped lines are counted too, so the number is the line's place in the file. The lines are
  // views into the loaded text, which goes away on return: a callback must copy what it keeps.
  for (std::size_t lineNumber = 1; !text.empty(); ++lineNumber) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a final newline the rest is the last line and is removed whole; npos + 1 would wrap
    // to 0 and the loop would not end.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // This has to precede the control character check, which would otherwise refuse every data
    // line of a file with CRLF line ends.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || line.starts_with('#')) continue;
    if (bed && (line.starts_with("track") || line.starts_with("browser"))) continue;
    // No field holds one: this is not a text file of lines, or a damaged one.
    const auto control = std::find_if(line.begin(), line.end(), [](unsigned char c) {
      return c != '\t' && std::iscntrl(c) != 0;
    });
    if (control != line.end()) {
      char byte[8];
      std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(*control));
      throw Error(atLine(path, lineNumber,
                         std::string("the line holds a control character (byte ") + byte + ")"));
    }
    auto problem = readLine(line, lineNumber);
    if (!problem.empty()) throw Error(atLine(path, lineNumber, problem));
  }
}

std::vector<Region> readRegionsFile(const std::string& path) {
  const bool bed = isBedFile(path);
  std::vector<Region> regions;
  forEachDataLine(path, bed, "regions file", [&](std::string_view line, std::size_t) {
    Region region;
    auto problem = readLine(line, bed, region);
    if (problem.empty()) regions.push_back(std::move(region));
    return problem;
  });
  if (regions.empty()) throw Error({path, "", "the regions file holds no region"});
  return regions;
}

}  // namespace tagsnp::panel
