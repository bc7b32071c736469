// The classes of DiplotypeClasses held as blocks of types, for the first
// columns taken, when the classes are few and large.
//
// Every diplotype of T types is the set {a <= b} of the types: the block
// "pairs within U" for U = all types. Splitting such a block by genotype at
// a column gives "pairs within U_g" (genotype g/g) and "U_g × U_h" (g/h),
// U_g the types of U with allele g; a block "U × V" splits into the blocks
// "U_g × V_h". A class is a list of blocks, and a block's genotype counts
// follow from the allele counts of its one or two type sets: reading the
// types of the blocks costs about 2^k × T after k columns, against one read
// of each of T(T+1)/2 diplotypes for the flat classes. Each class keeps its
// blocks only while they are the cheaper of the two to read; its
// sub-classes then stay flat.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tagsnp {

// The code of a masked type in genotypeCounts (0 and 1 the two alleles).
inline constexpr std::uint8_t kMaskedTypeCode = 4;

class DiplotypeBlocks {
 public:
  // One class holding every diplotype of `types` types.
  explicit DiplotypeBlocks(int types);

  // Whether class k is held as blocks.
  bool holds(std::size_t k) const { return blocked_[k] != 0; }
  // Whether any class is.
  bool any() const { return !blocks_.empty(); }

  // Counts of the genotypes 0/0, 0/1 and 1/1 in class k (held as blocks),
  // with the types coded 0, 1 or kMaskedTypeCode (such a type counts in no
  // genotype).
  std::array<std::uint64_t, 3> genotypeCounts(std::size_t k, const std::uint8_t* code) const;

  // Splits the classes by genotype at one column: typeAllele[t] is type t's
  // allele index, `alleles` for a masked type; slotOf[(g, h)] the genotype
  // slot of alleles g and h (alleles + 1 to a side); sub-class (k, slot),
  // at k * width + slot of newClass, becomes class newClass[…] of the new
  // ones, or is dropped when that is negative. New class k holds
  // classStart[k + 1] - classStart[k] diplotypes.
  void split(const std::vector<int>& typeAllele, int alleles, const std::vector<int>& slotOf,
             std::size_t width, const std::vector<int>& newClass,
             const std::vector<int>& classStart);

 private:
  // Types [begin, middle) and [middle, end) of types_: the pairs within the
  // first set when the second is empty, else the pairs across the two.
  struct Block {
    std::size_t begin;
    std::size_t middle;
    std::size_t end;
  };
  std::vector<int> types_;
  std::vector<Block> blocks_;
  std::vector<std::size_t> classStart_;  // class k holds blocks_[classStart_[k] … classStart_[k+1])
  std::vector<char> blocked_;            // class -> 1 when held as blocks
};

}  // namespace tagsnp
