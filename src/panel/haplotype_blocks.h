// The alleles of a panel's columns, one per haplotype slot and column,
// held haplotype-major in blocks of columns. A VCF gives them column by
// column; the people file wants them row by row. Each block is a small
// slots x width matrix (about 512 kB), so the column-by-column writes that
// transpose a variant into it stay in cache, and a row of the people file is
// read from one run per block, with no other copy of the panel held
// anywhere. An allele takes four bits: its index in the variant (below
// kMaxAlleles), or kMaskCode; the column's characters turn codes into the
// people file's characters.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "panel/allele_code.h"
#include "shared/alleles.h"

namespace tagsnp::panel {

inline constexpr std::uint8_t kMaskCode = 15;
inline constexpr std::size_t kPendingColumns = 16;

// The people-file character of each code below kMaxAlleles.
using ColumnCharacters = std::array<char, kMaxAlleles>;

struct HaplotypeBlocks {
  std::size_t slots = 0;       // codes per column
  std::size_t blockWidth = 0;  // columns per block, a multiple of 64
  std::size_t pitch = 0;       // bytes from one slot's run in a block to the next's
  std::size_t columns = 0;     // columns added
  std::vector<std::unique_ptr<std::uint8_t[]>> blocks;  // each slots x pitch, two codes a byte
  // The distinct characters of columns, and per column the index of its:
  // a panel's columns share a few dozen.
  std::vector<ColumnCharacters> palette;
  std::map<ColumnCharacters, std::uint32_t> paletteIndex;
  std::vector<std::uint32_t> characters;  // per column, into `palette`
  // The codes of the last columns added, column after column, not yet in a
  // block: they go in kPendingColumns at a time, eight bytes per slot,
  // rather than half a byte at a time.
  std::vector<std::uint8_t> pending;
  std::size_t pendingColumns = 0;
  // Per column, its minor allele frequency over every slot, counted as the
  // column is added (while its codes are in cache): the panel's answer
  // whenever no slot is left out.
  std::vector<double> everySlotFrequencies;
};

inline const ColumnCharacters& charactersOf(const HaplotypeBlocks& blocks, std::size_t column) {
  return blocks.palette[blocks.characters[column]];
}

// Empty blocks for `slots` codes per column.
HaplotypeBlocks makeHaplotypeBlocks(std::size_t slots);

// The minor allele frequency of a column over every slot, as
// minorAlleleFrequency computes it from the characters. `codes` are each
// below kMaxAlleles or kMaskCode.
double columnFrequency(std::span<const std::uint8_t> codes, const ColumnCharacters& characters);

// Appends a column: `codes` has one code per slot, each below kMaxAlleles
// or kMaskCode, and `frequency` is columnFrequency of them.
void addColumn(HaplotypeBlocks& blocks, std::span<const std::uint8_t> codes,
               const ColumnCharacters& characters, double frequency);

// Puts the columns still pending into their block. Call it once, after the
// last column is added and before any is read.
void sealColumns(HaplotypeBlocks& blocks);

// The code of `slot` in `column`.
inline std::uint8_t codeAt(const HaplotypeBlocks& blocks, std::size_t slot, std::size_t column) {
  const std::uint8_t* run = blocks.blocks[column / blocks.blockWidth].get() + slot * blocks.pitch;
  const std::size_t offset = column % blocks.blockWidth;
  return static_cast<std::uint8_t>((run[offset / 2] >> (offset % 2 * 4)) & 0xf);
}

inline char characterOf(const ColumnCharacters& characters, std::uint8_t code) {
  return code == kMaskCode ? kMaskCharacter : characters[code];
}

// The minor allele frequency of every column among the slots `rows` (as
// minorAlleleFrequency computes it from the characters, so the figures are
// the same), counted on up to `threads` threads; when `rows` are every
// slot, the figures counted as the columns were added, moved out of
// `blocks`.
std::vector<double> minorAlleleFrequencies(HaplotypeBlocks& blocks,
                                           const std::vector<std::size_t>& rows,
                                           std::size_t threads = 1);

// The haplotypes of a panel: the rows' slots and the columns kept, in
// blocks as they were read.
struct PanelRows {
  HaplotypeBlocks blocks;
  std::vector<std::size_t> slots;  // per written row, its slot
  std::vector<bool> kept;          // per column of `blocks`
  std::vector<bool> wholeBlocks;   // per block: every column of it kept
  std::size_t keptColumns = 0;
};

// Sets `rows.kept` (and what goes with it) to `kept`, one flag per column.
void keepColumns(PanelRows& rows, std::vector<bool> kept);

// Calls `piece` with the characters of row `row`, in column order, one
// piece per block (its kept columns, turned into characters in `scratch`).
template <typename Piece>
void forEachRowPiece(const PanelRows& rows, std::size_t row, std::vector<char>& scratch,
                     Piece&& piece) {
  const HaplotypeBlocks& blocks = rows.blocks;
  const std::size_t slot = rows.slots[row];
  for (std::size_t block = 0; block < blocks.blocks.size(); ++block) {
    const std::size_t first = block * blocks.blockWidth;
    const std::size_t width = std::min(blocks.blockWidth, blocks.columns - first);
    const std::uint8_t* run = blocks.blocks[block].get() + slot * blocks.pitch;
    scratch.resize(width);
    std::size_t written = 0;
    const bool whole = rows.wholeBlocks[block];
    for (std::size_t column = 0; column < width; ++column) {
      if (!whole && !rows.kept[first + column]) continue;
      const auto code = static_cast<std::uint8_t>((run[column / 2] >> (column % 2 * 4)) & 0xf);
      scratch[written++] = characterOf(charactersOf(blocks, first + column), code);
    }
    if (written > 0) piece(std::string_view(scratch.data(), written));
  }
}

}  // namespace tagsnp::panel
