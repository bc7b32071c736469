// The variants table beside a panel (tagsnp-panel's PREFIX.variants.tsv):
// where each SNP column lies, read and checked against the names file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/input_file.h"

namespace tagsnp {

struct VariantPlace {
  std::string chrom;
  std::int64_t position = 0;  // 1-based
  std::string ref;
  std::string alt;
  std::string maf;  // as the table writes it; empty where it has no maf column
};

// X.variants.tsv for a names file X.names.txt; nothing for another name or
// standard input.
std::optional<std::string> siblingVariantsPath(std::string_view namesPath);

// One place per column, in column order. The table is tab-separated with
// a header line naming at least the columns name, chrom, pos, ref and alt
// (and maf, read where it is there); its rows must name the columns of the names file, in order.
// Throws Error naming both files when they do not, or a bad line.
std::vector<VariantPlace> readVariantsTable(const InputFile& table,
                                            const std::vector<std::string_view>& names,
                                            std::string_view namesPath);

// A place's alleles: REF, then each ALT (none where ALT is ".").
std::vector<std::string> allelesOf(const VariantPlace& place);

}  // namespace tagsnp
