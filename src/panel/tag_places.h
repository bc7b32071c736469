// Where a panel's columns lie, from its PREFIX.variants.tsv, so that
// --extract finds each tag's record by what the panel wrote about it
// rather than by naming the whole VCF again: a panel built from a region, a
// core, a sample subset or a MAF filter names its columns among those
// columns only, and the same name can mean another record of the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tagsnp::panel {

// A column's record: CHROM, POS, ID, REF and ALT (comma-joined) as the
// table gives them; `copy` counts the earlier rows with all five equal, and
// `copies` all such rows, so that records alike in all five can still be
// told apart by their order.
struct TagPlace {
  std::string chrom;
  std::int64_t position = 0;
  std::string id;
  std::string alleles;  // REF, then each ALT, comma-separated
  std::size_t copy = 0;
  std::size_t copies = 1;
};

// The record fields a TagPlace is compared with, in one key.
std::string placeKey(std::string_view chrom, std::int64_t position, std::string_view id,
                     std::string_view alleles);

// name -> place for every row of a variants table (a header naming at least
// name, id, chrom, pos, ref and alt). Throws Error naming the file and line
// of a bad row or a repeated name.
std::unordered_map<std::string, TagPlace> readTagPlaces(const std::string& path);

}  // namespace tagsnp::panel
