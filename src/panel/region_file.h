// The regions of a -R/--regions-file: BED, or tab-separated CHR, BEG, END.
#pragma once

#include <string>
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

}  // namespace tagsnp::panel
