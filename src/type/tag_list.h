// The tag SNPs to type with: a tagsnp report (tagSNP.out) or a plain list
// of SNP names, one a line.
#pragma once

#include <string_view>
#include <vector>

#include "shared/input_file.h"

namespace tagsnp::type {

// The panel columns of the tags named in `file`, in the order listed, each
// once. A file whose first line reads "total N tag SNP" is a report: its
// names follow the line of dashes, and there must be N of them. Blank lines
// and a trailing CR are ignored. Throws Error naming the file and line of a
// name that `names` (the panel's names file, one per column) lacks, or of
// a report that is cut short.
std::vector<int> readTags(const InputFile& file, const std::vector<std::string_view>& names);

}  // namespace tagsnp::type
