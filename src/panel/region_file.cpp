#include "panel/region_file.h"

#include <htslib/hts.h>
#include <htslib/kseq.h>
#include <htslib/kstring.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "panel/hts_handles.h"
#include "shared/diagnostics.h"
#include "shared/text_fields.h"

namespace tagsnp::panel {

namespace {

// The region of one line, or the reason it is not one.
std::string readLine(std::string_view line, bool bed, Region& region) {
  const auto fields = splitTabs(line);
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
  region.end = *end;
  if (region.start < 1) return "positions start at 1 (this is not a BED file)";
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
  if (text.empty() || error != std::errc{} || end != last || value < 0) return std::nullopt;
  return value;
}

void forEachDataLine(const std::string& path, bool bed, const std::string& what,
                     const std::function<std::string(std::string_view, std::size_t)>& readLine) {
  std::unique_ptr<htsFile, HtsFileCloser> file(hts_open(path.c_str(), "r"));
  if (!file) throw Error({path, "", "cannot open the " + what + ": " + std::strerror(errno)});
  kstring_t text{0, 0, nullptr};
  int status = 0;
  std::size_t lineNumber = 0;
  std::string problem;
  while ((status = hts_getline(file.get(), KS_SEP_LINE, &text)) >= 0) {
    ++lineNumber;
    std::string_view line(text.s, text.l);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || line.starts_with('#')) continue;
    if (bed && (line.starts_with("track") || line.starts_with("browser"))) continue;
    problem = readLine(line, lineNumber);
    if (!problem.empty()) break;
  }
  free(text.s);
  if (!problem.empty()) throw Error(atLine(path, lineNumber, problem));
  if (status < -1) throw Error({path, "", "cannot read the " + what});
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
