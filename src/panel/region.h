// Genomic regions as the command line and region files give them. Positions
// are 1-based and both ends are included; a variant lies in a region when
// its start position POS does.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tagsnp::panel {

// The end of a region that runs to the end of its chromosome.
inline constexpr std::int64_t kChromosomeEnd = std::numeric_limits<std::int64_t>::max();

struct Region {
  std::string chrom;
  std::int64_t start = 1;             // 1-based, included
  std::int64_t end = kChromosomeEnd;  // 1-based, included

  bool contains(std::string_view variantChrom, std::int64_t position) const {
    return variantChrom == chrom && position >= start && position <= end;
  }
  bool contains(const Region& other) const {
    return other.chrom == chrom && other.start >= start && other.end <= end;
  }
  // CHR, CHR:BEG- or CHR:BEG-END, as parseRegion reads it back.
  std::string text() const;
};

// Parses one region: CHR (the whole chromosome), CHR:POS (that position),
// CHR:BEG- (to the end of the chromosome) or CHR:BEG-END. Positions may
// have thousands separators (1,950,000). The chromosome is everything
// before the last ':', or the text inside braces ({HLA-A*01:01}:5-9), so
// names holding ':' work. Returns nothing when the text is malformed, a
// position is 0 or does not fit 64 bits, or BEG is greater than END.
std::optional<Region> parseRegion(std::string_view text);

// Parses a comma-separated list of regions. A comma inside a position that
// is followed by exactly three digits (and then '-', ',' or the end) is a
// thousands separator: 20:1,950,000-2,055,000 is one region, 20:1-5,21 two,
// and 20:1-5,{100} names chromosome 100 after 20:1-5.
std::optional<std::vector<Region>> parseRegionList(std::string_view text);

// The regions sorted by chromosome name and start, overlapping and
// adjacent ones joined, so every position lies in at most one.
std::vector<Region> mergeRegions(std::vector<Region> regions);

// Whether `inner` lies inside one of the merged regions.
bool coveredBy(const std::vector<Region>& merged, const Region& inner);

// `core` widened by `flank` bases on each side, clipped at position 1 and
// at the end of the chromosome.
Region widened(const Region& core, std::int64_t flank);

// The message for a region on chromosome `chrom` that the file `path` does
// not have, naming what asked for it (`of` such as "--core 20:1-5", or
// empty) and the chromosomes it has (the first few of `present`).
std::string chromosomeNotInFile(const std::string& chrom, const std::string& of,
                                const std::string& path, const std::vector<std::string>& present);

}  // namespace tagsnp::panel
