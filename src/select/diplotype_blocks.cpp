/*
 * Keeps classes of type pairs as ranges of types and counts genotypes from those ranges instead of
 * pair by pair. The constructor makes one block covering every pair; each split cuts the blocks by
 * allele into pieces, routes every piece to its new class and rebuilds all four members together,
 * and genotypeCounts reads them between splits. Classes are numbered as the caller of split
 * numbers them. A class without blocks has an empty range in classStart_, and since pieces are cut
 * only from existing blocks, its sub-classes stay without them.
 */
#include "select/diplotype_blocks.h"

namespace tagsnp {
namespace {

// What reading a type of a block costs against reading a diplotype.
constexpr std::size_t kBlockReadCost = 2;

struct AlleleCounts {
  std::uint64_t zero = 0;
  std::uint64_t one = 0;
};

// Types coded 0 and 1 counted in the two halves of one word.
AlleleCounts countAlleles(const int* type, const int* end, const std::uint8_t* code) {
  // Entries 2 to 4 are zero, so a masked type adds to neither half. Codes 0, 1, 1, 4 give even = 1
  // + 2^32 and odd = 2^32, whose sum unpacks to zero = 1 and one = 2.
  constexpr std::array<std::uint64_t, kMaskedTypeCode + 1> kCounter = {1, std::uint64_t{1} << 32};
  std::uint64_t even = 0;
  std::uint64_t odd = 0;
  for (; type + 1 < end; type += 2) {
    even += kCounter[code[type[0]]];
    odd += kCounter[code[type[1]]];
  }
  if (type != end) even += kCounter[code[*type]];
  const std::uint64_t sum = even + odd;
  return {sum & 0xffffffffu, sum >> 32};
}

}  // namespace

DiplotypeBlocks::DiplotypeBlocks(int types) {
  for (int t = 0; t < types; ++t) types_.push_back(t);
  // With middle equal to end the block means the pairs within one set, a type paired with itself
  // included.
  blocks_.push_back({0, types_.size(), types_.size()});
  classStart_ = {0, 1};
  blocked_ = {1};
}

std::array<std::uint64_t, 3> DiplotypeBlocks::genotypeCounts(std::size_t k,
                                                             const std::uint8_t* code) const {
  std::array<std::uint64_t, 3> n{};
  for (std::size_t b = classStart_[k]; b < classStart_[k + 1]; ++b) {
    const Block& block = blocks_[b];
    const int* types = types_.data();
    const AlleleCounts u = countAlleles(types + block.begin, types + block.middle, code);
    if (block.middle == block.end) {
      // A set of n types has n(n+1)/2 pairs because a type also pairs with itself. Three types
      // coded 0 and two coded 1 give 6, 6 and 3, the 15 pairs of five types.
      n[0] += u.zero * (u.zero + 1) / 2;
      n[1] += u.zero * u.one;
      n[2] += u.one * (u.one + 1) / 2;
    } else {
      const AlleleCounts v = countAlleles(types + block.middle, types + block.end, code);
      n[0] += u.zero * v.zero;
      // The two sets of a block share no type, so the two products count different pairs.
      n[1] += u.zero * v.one + u.one * v.zero;
      n[2] += u.one * v.one;
    }
  }
  return n;
}

void DiplotypeBlocks::split(const std::vector<int>& typeAllele, int alleles,
                            const std::vector<int>& slotOf, std::size_t width,
                            const std::vector<int>& newClass, const std::vector<int>& classStart) {
  const std::size_t classes = classStart.size() - 1;
  const auto side = static_cast<std::size_t>(alleles + 1);
  struct Piece {
    std::size_t target;
    Block block;
  };
  std::vector<int> types;
  std::vector<Piece> pieces;
  // The types of the block's first and second set with each allele index.
  std::vector<std::vector<int>> first(side);
  std::vector<std::vector<int>> second(side);
  // Masked types go to the last group, index alleles, and so form pieces of their own.
  const auto group = [&](std::vector<std::vector<int>>& groups, std::size_t from, std::size_t to) {
    for (std::vector<int>& g : groups) g.clear();
    for (std::size_t i = from; i < to; ++i)
      groups[static_cast<std::size_t>(typeAllele[static_cast<std::size_t>(types_[i])])].push_back(
          types_[i]);
  };
  std::vector<char> blocked(classes, 0);
  for (std::size_t k = 0; k + 1 < classStart_.size(); ++k)
    for (std::size_t b = classStart_[k]; b < classStart_[k + 1]; ++b) {
      const Block& block = blocks_[b];
      const bool within = block.middle == block.end;
      group(first, block.begin, block.middle);
      if (!within) group(second, block.middle, block.end);
      for (std::size_t g = 0; g < side; ++g)
        for (std::size_t h = within ? g : 0; h < side; ++h) {
          const int target = newClass[k * width + static_cast<std::size_t>(slotOf[g * side + h])];
          const std::vector<int>& u = first[g];
          const std::vector<int>* v = within ? (g == h ? nullptr : &first[h]) : &second[h];
          // A piece with an empty second set would end up with middle equal to end and be read as
          // the pairs within its first set, so it must be skipped here.
          if (target < 0 || u.empty() || (v != nullptr && v->empty())) continue;
          // Offsets point into the local list, as types_ is still being read for the blocks that
          // follow.
          Piece piece{static_cast<std::size_t>(target), {types.size(), 0, 0}};
          types.insert(types.end(), u.begin(), u.end());
          piece.block.middle = types.size();
          if (v != nullptr) types.insert(types.end(), v->begin(), v->end());
          piece.block.end = types.size();
          pieces.push_back(piece);
          blocked[piece.target] = 1;
        }
    }
  // A class stays blocks while reading them (a type each, and about two
  // for a block) costs less than reading its diplotypes.
  std::vector<std::size_t> reads(classes, 0);
  // One set of 10 types costs 2 * (10 + 2) = 24 against 55 diplotypes and stays a block; one of 3
  // types costs 10 against 6 and goes flat.
  for (const Piece& piece : pieces) reads[piece.target] += piece.block.end - piece.block.begin + 2;
  for (std::size_t k = 0; k < classes; ++k)
    if (kBlockReadCost * reads[k] >= static_cast<std::size_t>(classStart[k + 1] - classStart[k]))
      blocked[k] = 0;
  // The pieces kept, class by class, in the order made.
  classStart_.assign(classes + 1, 0);
  std::size_t keptTypes = 0;
  for (const Piece& piece : pieces)
    if (blocked[piece.target] != 0) {
      ++classStart_[piece.target + 1];
      keptTypes += piece.block.end - piece.block.begin;
    }
  // Turns the counts, stored one place up, into starts; a class with no kept piece gets an empty
  // range.
  for (std::size_t k = 0; k < classes; ++k) classStart_[k + 1] += classStart_[k];
  // Next free place in blocks_ for each class. Pieces of different classes may be interleaved, so
  // blocks_ is filled by class while types_ simply grows in piece order.
  std::vector<std::size_t> fill(classStart_.begin(), classStart_.end() - 1);
  blocks_.resize(classStart_.back());
  types_.clear();
  types_.reserve(keptTypes);
  for (const Piece& piece : pieces) {
    if (blocked[piece.target] == 0) continue;
    const std::size_t begin = types_.size();
    types_.insert(types_.end(), types.begin() + static_cast<std::ptrdiff_t>(piece.block.begin),
                  types.begin() + static_cast<std::ptrdiff_t>(piece.block.end));
    blocks_[fill[piece.target]++] = {begin, begin + piece.block.middle - piece.block.begin,
                                     types_.size()};
  }
  blocked_ = std::move(blocked);
}

}  // namespace tagsnp
