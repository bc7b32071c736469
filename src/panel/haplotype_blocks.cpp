#include "panel/haplotype_blocks.h"

#include <algorithm>
#include <array>
#include <climits>

#include "shared/alleles.h"

namespace tagsnp::panel {

namespace {

// About this many bytes per block: small enough for the transposing
// writes of a block to stay in the second-level cache.
constexpr std::size_t kBlockBytes = std::size_t{1} << 19;
constexpr std::size_t kMinBlockWidth = 64;
constexpr std::size_t kMaxBlockWidth = 4096;
// A slot's run is padded by a cache line, so that the runs a column is
// written across do not all fall in the same cache set (as a pitch of a
// multiple of 4096 bytes would make them).
constexpr std::size_t kPadding = 64;

// Columns counted at once by minorAlleleFrequencies, and the classes their
// characters fall in: the mask, the digits and the letters, which are all
// the characters a column holds (AlleleCode writes nothing else); any
// other would share the last class.
constexpr std::size_t kCountedColumns = 64;
constexpr std::size_t kClasses = 64;
constexpr std::size_t kMaskClass = 0;

constexpr std::array<std::uint8_t, UCHAR_MAX + 1> makeClasses() {
  std::array<std::uint8_t, UCHAR_MAX + 1> classes{};
  classes.fill(kClasses - 1);
  classes[static_cast<unsigned char>(kMaskCharacter)] = kMaskClass;
  std::uint8_t next = 1;
  for (char c = '0'; c <= '9'; ++c) classes[static_cast<unsigned char>(c)] = next++;
  for (char c = 'A'; c <= 'Z'; ++c) classes[static_cast<unsigned char>(c)] = next++;
  for (char c = 'a'; c <= 'z'; ++c) classes[static_cast<unsigned char>(c)] = next++;
  return classes;
}
constexpr auto kClassOf = makeClasses();

}  // namespace

HaplotypeBlocks makeHaplotypeBlocks(std::size_t slots) {
  HaplotypeBlocks blocks;
  blocks.slots = slots;
  const std::size_t width = slots == 0 ? kMaxBlockWidth : kBlockBytes / slots;
  blocks.blockWidth = std::clamp(width / kMinBlockWidth * kMinBlockWidth, kMinBlockWidth,
                                 kMaxBlockWidth);
  blocks.pitch = blocks.blockWidth + kPadding;
  return blocks;
}

void addColumn(HaplotypeBlocks& blocks, std::string_view column) {
  const std::size_t offset = blocks.columns % blocks.blockWidth;
  if (offset == 0)
    blocks.blocks.push_back(std::make_unique_for_overwrite<char[]>(blocks.slots * blocks.pitch));
  char* target = blocks.blocks.back().get() + offset;
  for (std::size_t slot = 0; slot < blocks.slots; ++slot)
    target[slot * blocks.pitch] = column[slot];
  ++blocks.columns;
}

std::vector<double> minorAlleleFrequencies(const HaplotypeBlocks& blocks,
                                           const std::vector<std::size_t>& rows) {
  std::vector<double> frequencies;
  frequencies.reserve(blocks.columns);
  std::vector<std::size_t> counts(kCountedColumns * kClasses);
  for (std::size_t first = 0; first < blocks.columns; first += kCountedColumns) {
    const std::size_t width = std::min(kCountedColumns, blocks.columns - first);
    const char* block = blocks.blocks[first / blocks.blockWidth].get() + first % blocks.blockWidth;
    std::fill(counts.begin(), counts.end(), 0);
    for (const std::size_t slot : rows) {
      const char* run = block + slot * blocks.pitch;
      for (std::size_t column = 0; column < width; ++column)
        ++counts[column * kClasses + kClassOf[static_cast<unsigned char>(run[column])]];
    }
    for (std::size_t column = 0; column < width; ++column) {
      const auto* classes = counts.data() + column * kClasses;
      const std::size_t known = rows.size() - classes[kMaskClass];
      const std::size_t mostCommon = *std::max_element(classes + 1, classes + kClasses);
      frequencies.push_back(known == 0 ? 0.0
                                       : 1.0 - static_cast<double>(mostCommon) /
                                                   static_cast<double>(known));
    }
  }
  return frequencies;
}

void keepColumns(PanelRows& rows, std::vector<bool> kept) {
  const HaplotypeBlocks& blocks = rows.blocks;
  rows.kept = std::move(kept);
  rows.keptColumns = static_cast<std::size_t>(std::count(rows.kept.begin(), rows.kept.end(), true));
  rows.wholeBlocks.assign(blocks.blocks.size(), true);
  for (std::size_t column = 0; column < blocks.columns; ++column)
    if (!rows.kept[column]) rows.wholeBlocks[column / blocks.blockWidth] = false;
}

}  // namespace tagsnp::panel
