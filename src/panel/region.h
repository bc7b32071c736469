// Genomic regions given on the command line as CHR:START-END (1-based,
// both ends included).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tagsnp::panel {

struct Region {
  std::string chrom;
  std::int64_t start = 0;  // 1-based, included
  std::int64_t end = 0;    // 1-based, included

  bool contains(std::string_view variantChrom, std::int64_t position) const {
    return variantChrom == chrom && position >= start && position <= end;
  }
  bool contains(const Region& other) const {
    return other.chrom == chrom && other.start >= start && other.end <= end;
  }
  std::string text() const;
};

// Parses CHR:START-END; the chromosome is everything before the last ':' so
// names that hold colons work. Returns nothing when the text is malformed or
// START is 0 or greater than END.
std::optional<Region> parseRegion(std::string_view text);

}  // namespace tagsnp::panel
