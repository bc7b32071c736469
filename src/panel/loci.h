// The loci of a --cores-file: named cores, each typed by its own alleles,
// whose columns are the variants within a flank of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "panel/region.h"

namespace tagsnp::panel {

struct Locus {
  std::string name;  // unique in the file, safe as part of a file name
  Region core;
  std::int64_t flank = 0;  // bases on each side of the core
  std::size_t line = 0;    // line of the loci file, for messages

  // The core widened by the flank on both sides: the variants read for it.
  Region window() const;
};

// Why `name` cannot be part of an output file name, or "" when it can.
std::string unsafeNameReason(const std::string& name);

// Reads a loci file (plain, gzip or bgzip). A BED file (named .bed or
// .bed.gz) gives CHR, 0-based START, END (half-open) and NAME, tab-separated;
// any other file lines of CORE NAME separated by blanks, CORE a region
// (CHR:BEG-END, 1-based, both ends included). An optional last column is
// the locus's flank in bases, overriding `defaultFlank`. Empty lines, lines
// starting with '#' and, in BED, track and browser lines are ignored.
// Throws Error naming the line of a malformed locus, a name used twice or
// unfit for a file name, or a locus without a flank; and when the file
// cannot be read or holds no locus.
std::vector<Locus> readLociFile(const std::string& path, std::optional<std::int64_t> defaultFlank);

}  // namespace tagsnp::panel
