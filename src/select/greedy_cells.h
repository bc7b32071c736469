// The pairs of types that no taken column separates, kept as cells of types
// rather than as a pair matrix, so that a column's gain costs time in the
// types that still share a cell, not in the pairs.
//
// Types whose alleles at the taken columns are identical (the mask counting
// as one more symbol) share a cell, and no taken column separates two of
// them. Two types of different cells are unseparated only when they differ
// just where one of them is masked; such cells are kept as compatible pairs
// of cells. A column separates, within a cell, every two definite members
// with different alleles, and across a compatible pair every such two, one
// from each cell. Cells left with one type and no compatible cell hold no
// unseparated pair any more and are dropped.
//
// With demands of one (each pair separated once, when some usable column
// can), the open pairs are exactly the unseparated pairs that a usable
// column can separate, so a usable column's gain is the number of
// unseparated pairs it separates.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace tagsnp {

// The definite alleles of a column in order of appearance, when there are
// at most kLanes of them: a gain then counts each allele in its own 16-bit
// lane of one word, a single add per type.
struct ColumnAlleles {
  static constexpr int kLanes = 4;
  std::array<unsigned char, kLanes> alleles{};
  int count = 0;    // distinct definite alleles, up to kLanes
  bool few = true;  // false when there are more than kLanes
};
ColumnAlleles columnAlleles(std::string_view alleles);

class UnseparatedCells {
 public:
  // All `types` in one cell: nothing taken yet.
  explicit UnseparatedCells(int types);

  // Unseparated pairs that `alleles` (one allele per type) separate; `kinds`
  // are columnAlleles(alleles).
  std::size_t gain(std::string_view alleles, const ColumnAlleles& kinds) const;
  std::size_t gain(std::string_view alleles) const { return gain(alleles, columnAlleles(alleles)); }
  // Takes the column: splits every cell by its alleles.
  void take(std::string_view alleles);

  // Pairs no taken column separates.
  std::size_t unseparatedPairs() const;
  // Whether every pair is separated.
  bool allSeparated() const { return cells_.empty(); }
  // Work of one gain: a visit per member of a cell, a few per compatible pair.
  std::size_t gainCost() const { return gainCost_; }

 private:
  struct Cell {
    int begin;  // the members are order_[begin, end)
    int end;
    int size() const { return end - begin; }
  };
  // One part of a split cell: the members with one allele, or the masked ones.
  struct Part {
    int cell;    // index in the new cells
    int allele;  // the allele's byte, or kMasked
  };
  static constexpr int kMasked = 256;

  std::size_t gainByLanes(const unsigned char* bytes, const ColumnAlleles& kinds) const;
  std::size_t gainByCounts(const unsigned char* bytes) const;
  void splitCell(const Cell& cell, std::string_view alleles, std::vector<Part>& parts);
  void dropClosedCells();

  std::vector<int> order_;  // the types, each cell's members contiguous
  std::vector<Cell> cells_;
  std::vector<std::pair<int, int>> compatible_;  // indices in cells_
  std::size_t pairedCells_ = 0;  // cells_[0, pairedCells_) are those in compatible pairs
  std::size_t gainCost_ = 0;
  // Scratch of take(), kept to save allocations.
  std::vector<Cell> nextCells_;
  std::vector<std::pair<int, int>> nextCompatible_;
  std::vector<int> partsBegin_;
  std::vector<Part> parts_;
  std::vector<int> buffer_;
};

}  // namespace tagsnp
