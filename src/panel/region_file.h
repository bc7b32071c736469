// The regions of a -R/--regions-file: BED, or tab-separated CHR, BEG, END.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "panel/region.h"

namespace tagsnp::panel {

// Whether `path` is read as BED: its name ends with .bed or .bed.gz (in
// any case), the rule bcftools follows.
bool isBedFile(const std::string& path);

// Reads a regions file (plain, gzip or bgzip). A BED file gives CHR,
// 0-based START and END, half-open; any other file CHR, BEG and END,
// 1-based and both included, or CHR and POS for one position. Columns
// after those are ignored, and so are empty lines, lines starting with '#'
// and, in BED, track and browser lines. Throws Error naming the line of a
// malformed one, or when the file cannot be read or holds no region.
std::vector<Region> readRegionsFile(const std::string& path);

// A whole number of at least 0, in plain digits; nothing for other text.
std::optional<std::int64_t> wholeNumber(std::string_view text);

// Calls `readLine` with each line of a file (plain, gzip or bgzip; "-" is
// standard input) and its number, skipping empty lines, lines starting with
// '#' and, when `bed`, track and browser lines. A non-empty text returned is
// what is wrong with that line: reading stops and Error names the file and
// the line, as it does for a line holding a control character other than a
// tab. Throws Error when the file cannot be read; `what` names it ("regions
// file").
void forEachDataLine(const std::string& path, bool bed, const std::string& what,
                     const std::function<std::string(std::string_view, std::size_t)>& readLine);

}  // namespace tagsnp::panel
