// The files tagsnp-panel writes beside a panel's people and names files,
// checked against them: a sidecar from another run means the two files of
// the panel may come from different runs too.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shared/input_file.h"

namespace tagsnp {

// X.samples.tsv for a people file X.people.txt; nothing for another name or
// standard input.
std::optional<std::string> siblingSamplesPath(std::string_view peoplePath);

// Checks that a samples sidecar (header, then one row per people-file line)
// describes `haplotypes` lines of `peoplePath`. Throws Error naming both.
void requireSamplesFit(const InputFile& sidecar, std::size_t haplotypes,
                       std::string_view peoplePath);

}  // namespace tagsnp
