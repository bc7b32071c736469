#include "panel/haplotype_blocks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "shared/parallel.h"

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

// Columns counted at once by minorAlleleFrequencies: 64 x 16 counts.
constexpr std::size_t kCountedColumns = 64;
constexpr std::size_t kCodes = 16;

}  // namespace

HaplotypeBlocks makeHaplotypeBlocks(std::size_t slots) {
  HaplotypeBlocks blocks;
  blocks.slots = slots;
  // Two codes a byte: a block of kBlockBytes holds twice as many columns.
  const std::size_t width = slots == 0 ? kMaxBlockWidth : 2 * kBlockBytes / slots;
  blocks.blockWidth = std::clamp(width / kMinBlockWidth * kMinBlockWidth, kMinBlockWidth,
                                 kMaxBlockWidth);
  blocks.pitch = blocks.blockWidth / 2 + kPadding;
  blocks.pending.resize(kPendingColumns * slots);
  return blocks;
}

namespace {

// 1 - the share of the most common character among the known codes, from
// the count of every code (kCodes of them); 0 when none is known. Codes
// count as their characters, as two alleles may share one.
double frequencyOf(const std::size_t* codes, std::size_t counted,
                   const ColumnCharacters& characters) {
  const std::size_t known = counted - codes[kMaskCode];
  std::size_t mostCommon = 0;
  for (std::size_t code = 0; code < kMaxAlleles; ++code) {
    if (codes[code] == 0) continue;
    std::size_t same = 0;
    for (std::size_t other = 0; other < kMaxAlleles; ++other)
      if (characters[other] == characters[code]) same += codes[other];
    mostCommon = std::max(mostCommon, same);
  }
  return known == 0 ? 0.0 : 1.0 - static_cast<double>(mostCommon) / static_cast<double>(known);
}

// Writes the pending columns into their block. They start at a multiple of
// kPendingColumns, which divides the block width, so they share one block.
void flushPending(HaplotypeBlocks& blocks) {
  const std::size_t count = blocks.pendingColumns;
  if (count == 0) return;
  const std::size_t offset = (blocks.columns - count) % blocks.blockWidth;
  if (offset == 0) blocks.blocks.push_back(std::make_unique<std::uint8_t[]>(blocks.slots * blocks.pitch));
  std::uint8_t* target = blocks.blocks.back().get() + offset / 2;
  const std::uint8_t* codes = blocks.pending.data();
  const std::size_t bytes = (count + 1) / 2;
  for (std::size_t slot = 0; slot < blocks.slots; ++slot) {
    std::uint64_t packed = 0;
    for (std::size_t column = 0; column < count; ++column)
      packed |= std::uint64_t{codes[column * blocks.slots + slot]} << (4 * column);
    if (bytes == sizeof packed && std::endian::native == std::endian::little) {
      std::memcpy(target + slot * blocks.pitch, &packed, sizeof packed);
      continue;
    }
    for (std::size_t byte = 0; byte < bytes; ++byte)
      target[slot * blocks.pitch + byte] = static_cast<std::uint8_t>(packed >> (8 * byte));
  }
  blocks.pendingColumns = 0;
}

}  // namespace

double columnFrequency(std::span<const std::uint8_t> codes, const ColumnCharacters& characters) {
  // Counted one allele at a time, a comparison over the bytes, until every
  // code is counted; the rest are masked. Counting each code as it comes
  // would wait on the last increment.
  std::array<std::size_t, kCodes> counts{};
  std::size_t known = 0;
  for (std::size_t allele = 0; allele < kMaxAlleles && known < codes.size(); ++allele) {
    std::size_t count = 0;
    for (const std::uint8_t code : codes) count += code == allele;
    counts[allele] = count;
    known += count;
  }
  counts[kMaskCode] = codes.size() - known;
  return frequencyOf(counts.data(), codes.size(), characters);
}

void addColumn(HaplotypeBlocks& blocks, std::span<const std::uint8_t> codes,
               const ColumnCharacters& characters, double frequency) {
  if (blocks.slots > 0)
    std::memcpy(blocks.pending.data() + blocks.pendingColumns * blocks.slots, codes.data(),
                blocks.slots);
  blocks.everySlotFrequencies.push_back(frequency);
  ++blocks.pendingColumns;
  // Neighbouring columns mostly share their characters: the last column's
  // entry is tried before the map.
  if (!blocks.characters.empty() && blocks.palette[blocks.characters.back()] == characters) {
    blocks.characters.push_back(blocks.characters.back());
  } else {
    const auto [entry, added] = blocks.paletteIndex.try_emplace(
        characters, static_cast<std::uint32_t>(blocks.palette.size()));
    if (added) blocks.palette.push_back(characters);
    blocks.characters.push_back(entry->second);
  }
  ++blocks.columns;
  if (blocks.pendingColumns == kPendingColumns) flushPending(blocks);
}

void sealColumns(HaplotypeBlocks& blocks) {
  flushPending(blocks);
  blocks.pending = {};
}

namespace {

// The frequencies of the columns [first, first + width), within one block.
void countColumns(const HaplotypeBlocks& blocks, const std::vector<std::size_t>& rows,
                  std::size_t first, std::size_t width, std::vector<std::size_t>& counts,
                  double* frequencies) {
  const std::uint8_t* block =
      blocks.blocks[first / blocks.blockWidth].get() + first % blocks.blockWidth / 2;
  std::fill(counts.begin(), counts.end(), 0);
  for (const std::size_t slot : rows) {
    const std::uint8_t* run = block + slot * blocks.pitch;
    for (std::size_t column = 0; column < width; ++column)
      ++counts[column * kCodes + ((run[column / 2] >> (column % 2 * 4)) & 0xf)];
  }
  for (std::size_t column = 0; column < width; ++column)
    frequencies[column] = frequencyOf(counts.data() + column * kCodes, rows.size(),
                                      charactersOf(blocks, first + column));
}

}  // namespace

std::vector<double> minorAlleleFrequencies(HaplotypeBlocks& blocks,
                                           const std::vector<std::size_t>& rows,
                                           std::size_t threads) {
  // `rows` are distinct slots: as many as there are slots is every slot.
  if (rows.size() == blocks.slots && blocks.everySlotFrequencies.size() == blocks.columns)
    return std::move(blocks.everySlotFrequencies);
  std::vector<double> frequencies(blocks.columns);
  const std::size_t chunks = (blocks.columns + kCountedColumns - 1) / kCountedColumns;
  const std::size_t parts = std::min(chunks, threads);
  // Each part counts its own range of chunks into its own counts.
  forEachPart(parts, parts, [&](std::size_t part) {
    std::vector<std::size_t> counts(kCountedColumns * kCodes);
    const Range range = partOf(chunks, parts, part);
    for (std::size_t chunk = range.begin; chunk < range.end; ++chunk) {
      const std::size_t first = chunk * kCountedColumns;
      countColumns(blocks, rows, first, std::min(kCountedColumns, blocks.columns - first), counts,
                   frequencies.data() + first);
    }
  });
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
