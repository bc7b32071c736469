// The characters of a panel's columns, one per haplotype slot and column,
// held haplotype-major in blocks of columns. A VCF gives them column by
// column; the people file wants them row by row. Each block is a small
// slots x width matrix (about 1 MB), so the column-by-column writes that
// transpose a variant into it stay in cache, and a row of the people file is
// a run of contiguous pieces, one per block, with no other copy of the
// panel held anywhere.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace tagsnp::panel {

struct HaplotypeBlocks {
  std::size_t slots = 0;        // characters per column
  std::size_t blockWidth = 0;   // columns per block
  std::size_t pitch = 0;        // bytes from one slot's run in a block to the next's
  std::size_t columns = 0;      // columns added
  std::vector<std::unique_ptr<char[]>> blocks;  // each slots x pitch, row-major
};

// Empty blocks for `slots` characters per column.
HaplotypeBlocks makeHaplotypeBlocks(std::size_t slots);

// Appends a column: `column` has one character per slot.
void addColumn(HaplotypeBlocks& blocks, std::string_view column);

// The minor allele frequency of every column among the slots `rows` (as
// minorAlleleFrequency computes it, so the figures are the same).
std::vector<double> minorAlleleFrequencies(const HaplotypeBlocks& blocks,
                                           const std::vector<std::size_t>& rows);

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

// Calls `piece` with the characters of row `row`, in column order, in a
// few contiguous pieces (a block's run, or its kept columns gathered into
// `scratch`).
template <typename Piece>
void forEachRowPiece(const PanelRows& rows, std::size_t row, std::vector<char>& scratch,
                     Piece&& piece) {
  const HaplotypeBlocks& blocks = rows.blocks;
  const std::size_t slot = rows.slots[row];
  for (std::size_t block = 0; block < blocks.blocks.size(); ++block) {
    const std::size_t first = block * blocks.blockWidth;
    const std::size_t width = std::min(blocks.blockWidth, blocks.columns - first);
    const char* run = blocks.blocks[block].get() + slot * blocks.pitch;
    if (rows.wholeBlocks[block]) {
      piece(std::string_view(run, width));
      continue;
    }
    scratch.clear();
    for (std::size_t column = 0; column < width; ++column)
      if (rows.kept[first + column]) scratch.push_back(run[column]);
    if (!scratch.empty()) piece(std::string_view(scratch.data(), scratch.size()));
  }
}

}  // namespace tagsnp::panel
