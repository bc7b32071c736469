/*
 * Counts the pairs of types not yet separated that a column would tell apart, without listing the
 * pairs. Types sit in cells, which are ranges of order_; a pair is unseparated when both types
 * share a cell or lie in two cells joined in compatible_. take splits the cells by allele,
 * rebuilds the joins and ends in dropClosedCells, which renumbers the cells and sets the figures
 * that gain relies on. gain only reads this state, adding up lanes for columns with few alleles
 * and a table of counts for the others.
 */
#include "select/greedy_cells.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>

#include "shared/alleles.h"

namespace tagsnp {
namespace {

constexpr auto kMaskByte = static_cast<unsigned char>(kMaskCharacter);

// Unsigned bytes can index the 256-entry tables directly; a plain char may be negative.
const unsigned char* bytesOf(std::string_view alleles) {
  return reinterpret_cast<const unsigned char*>(alleles.data());
}

// Counts of up to four alleles, one per 16-bit lane of a word.
using Lanes = std::uint64_t;
constexpr int kLaneBits = 16;
// Even if every type added has the same allele, 65,535 of them fill one lane without carrying into
// the next.
constexpr int kLaneLimit = (1 << kLaneBits) - 1;  // types added before the lanes are emptied

// Pairs of types with different alleles among the counts in `lanes`.
std::uint64_t pairsApart(Lanes lanes) {
  // Each pair of lanes is multiplied once: counts 3, 2, 1, 0 give 3 * 3 + 2 * 1 + 0 = 11. The top
  // lane needs no mask, as the shift leaves nothing above it.
  const std::uint64_t a = lanes & kLaneLimit;
  const std::uint64_t b = (lanes >> kLaneBits) & kLaneLimit;
  const std::uint64_t c = (lanes >> (2 * kLaneBits)) & kLaneLimit;
  const std::uint64_t d = lanes >> (3 * kLaneBits);
  return a * (b + c + d) + b * (c + d) + c * d;
}

// Totals in full words, for cells too large for one set of lanes and for the products across
// joined cells. Masked types are in neither figure.
struct AlleleCounts {
  std::uint64_t definite = 0;
  std::array<std::uint64_t, ColumnAlleles::kLanes> count{};

  void add(Lanes lanes) {
    for (std::size_t lane = 0; lane < count.size(); ++lane) {
      const std::uint64_t n = (lanes >> (kLaneBits * lane)) & kLaneLimit;
      count[lane] += n;
      definite += n;
    }
  }
  // Squares count ordered pairs, a type with itself included, and those cancel in the difference.
  // Counts 3, 2, 1 give (36 - 14) / 2 = 11.
  std::uint64_t pairsApart() const {
    std::uint64_t same = 0;
    for (std::uint64_t n : count) same += n * n;
    return (definite * definite - same) / 2;
  }
};

}  // namespace

UnseparatedCells::UnseparatedCells(int types) : order_(static_cast<std::size_t>(types)) {
  std::iota(order_.begin(), order_.end(), 0);
  cells_.push_back({0, types});
  // Needed even before a column is taken: it sets pairedCells_ and gainCost_, and drops the cell
  // when there are fewer than two types.
  dropClosedCells();
}

ColumnAlleles columnAlleles(std::string_view alleles) {
  ColumnAlleles kinds;
  std::array<bool, 256> seen{};
  // Marking the mask as seen keeps it from being given a lane.
  seen[kMaskByte] = true;
  for (const unsigned char allele : alleles) {
    if (seen[allele]) continue;
    seen[allele] = true;
    // One more definite allele than there are lanes: the list is left incomplete, and gain must
    // count by table instead.
    if (kinds.count == ColumnAlleles::kLanes) {
      kinds.few = false;
      return kinds;
    }
    kinds.alleles[static_cast<std::size_t>(kinds.count++)] = allele;
  }
  return kinds;
}

namespace {

AlleleCounts countCell(const unsigned char* bytes, const int* members, int size,
                       const std::array<Lanes, 256>& laneOf) {
  AlleleCounts counts;
  for (int begin = 0; begin < size; begin += kLaneLimit) {
    const int end = std::min(size, begin + kLaneLimit);
    Lanes lanes = 0;
    // An allele without a lane adds zero, which is how masked types drop out.
    for (int i = begin; i < end; ++i) lanes += laneOf[bytes[members[i]]];
    counts.add(lanes);
  }
  return counts;
}

}  // namespace

std::size_t UnseparatedCells::gain(std::string_view alleles, const ColumnAlleles& kinds) const {
  const unsigned char* bytes = bytesOf(alleles);
  // The kinds must come from this same column: an allele missing from them would be counted as if
  // masked.
  return kinds.few ? gainByLanes(bytes, kinds) : gainByCounts(bytes);
}

std::size_t UnseparatedCells::gainByLanes(const unsigned char* bytes,
                                          const ColumnAlleles& kinds) const {
  std::array<Lanes, 256> laneOf{};
  for (int k = 0; k < kinds.count; ++k)
    laneOf[kinds.alleles[static_cast<std::size_t>(k)]] = Lanes{1} << (kLaneBits * k);
  // The counts of the cells in compatible pairs (the first cells), kept for the pairs.
  constexpr std::size_t kOnStack = 32;
  std::array<AlleleCounts, kOnStack> keptOnStack;
  std::vector<AlleleCounts> keptOnHeap;
  AlleleCounts* kept = keptOnStack.data();
  // Up to 32 joined cells need no heap allocation in a gain.
  if (pairedCells_ > kOnStack) {
    keptOnHeap.resize(pairedCells_);
    kept = keptOnHeap.data();
  }
  const int* members = order_.data();
  std::size_t separated = 0;
  for (std::size_t index = 0; index < pairedCells_; ++index) {
    const Cell& cell = cells_[index];
    kept[index] = countCell(bytes, members + cell.begin, cell.size(), laneOf);
    separated += kept[index].pairsApart();
  }
  for (std::size_t index = pairedCells_; index < cells_.size(); ++index) {
    const Cell& cell = cells_[index];
    const int* member = members + cell.begin;
    // A cell of two holds one pair, so comparing its two bytes replaces the lanes.
    if (cell.size() == 2) {
      const unsigned char x = bytes[member[0]];
      const unsigned char y = bytes[member[1]];
      separated += static_cast<std::size_t>(x != y && x != kMaskByte && y != kMaskByte);
    } else if (cell.size() <= kLaneLimit) {
      Lanes lanes = 0;
      for (int i = 0; i < cell.size(); ++i) lanes += laneOf[bytes[member[i]]];
      separated += pairsApart(lanes);
    } else {
      separated += countCell(bytes, member, cell.size(), laneOf).pairsApart();
    }
  }
  // Definite pairs across the join less those with equal alleles: counts 2, 1 against 1, 3 give 3
  // * 4 - (2 * 1 + 1 * 3) = 7. Both indices are below pairedCells_ because dropClosedCells puts
  // joined cells first.
  for (const auto& [first, second] : compatible_) {
    const AlleleCounts& inX = kept[first];
    const AlleleCounts& inY = kept[second];
    std::uint64_t same = 0;
    for (std::size_t lane = 0; lane < inX.count.size(); ++lane)
      same += inX.count[lane] * inY.count[lane];
    separated += inX.definite * inY.definite - same;
  }
  return separated;
}

std::size_t UnseparatedCells::gainByCounts(const unsigned char* bytes) const {
  std::array<std::uint32_t, 256> counts{};
  std::size_t separated = 0;
  // Within a cell: each definite member is told apart from the earlier
  // definite members with another allele.
  for (const Cell& cell : cells_) {
    // A cell of one type can still be here because of a join, but holds no pair of its own.
    if (cell.size() < 2) continue;
    std::uint32_t definite = 0;
    for (int i = cell.begin; i < cell.end; ++i) {
      const unsigned char allele = bytes[order_[i]];
      if (allele == kMaskByte) continue;
      // Alleles A, G, A add 0, then 1 - 0, then 2 - 1: two pairs apart.
      separated += definite - counts[allele];
      ++counts[allele];
      ++definite;
    }
    // Only the entries touched are cleared, which spares a pass over all 256 for each small cell.
    // The next cell relies on finding zeros.
    for (int i = cell.begin; i < cell.end; ++i) counts[bytes[order_[i]]] = 0;
  }
  // Across a compatible pair: each definite member of the second cell is told
  // apart from the definite members of the first with another allele.
  for (const auto& [first, second] : compatible_) {
    const Cell& x = cells_[static_cast<std::size_t>(first)];
    const Cell& y = cells_[static_cast<std::size_t>(second)];
    std::uint32_t definite = 0;
    for (int i = x.begin; i < x.end; ++i) {
      const unsigned char allele = bytes[order_[i]];
      if (allele == kMaskByte) continue;
      ++counts[allele];
      ++definite;
    }
    for (int i = y.begin; i < y.end; ++i) {
      const unsigned char allele = bytes[order_[i]];
      if (allele != kMaskByte) separated += definite - counts[allele];
    }
    // The second cell only read the counts, so clearing by the first cell's members is enough.
    for (int i = x.begin; i < x.end; ++i) counts[bytes[order_[i]]] = 0;
  }
  return separated;
}

// Appends the sub-cells of one cell to nextCells_ and a Part for each, giving its new index and
// its allele or kMasked. Members move only within the cell's own range of order_, so the ranges of
// other cells stay valid.
void UnseparatedCells::splitCell(const Cell& cell, std::string_view alleles,
                                 std::vector<Part>& parts) {
  const unsigned char* bytes = bytesOf(alleles);
  std::array<int, 256> counts{};
  std::array<unsigned char, 256> seen{};  // distinct alleles in order of appearance
  int distinct = 0;
  for (int i = cell.begin; i < cell.end; ++i) {
    const unsigned char allele = bytes[order_[i]];
    if (counts[allele]++ == 0) seen[static_cast<std::size_t>(distinct++)] = allele;
  }
  const auto partOf = [](unsigned char allele) {
    return allele == kMaskByte ? kMasked : static_cast<int>(allele);
  };
  // With one allele throughout, the cell passes on whole and its members need no sorting.
  if (distinct == 1) {
    parts.push_back({static_cast<int>(nextCells_.size()), partOf(seen[0])});
    nextCells_.push_back(cell);
    return;
  }
  // Counting sort of the members by allele, in place through the buffer.
  std::array<int, 256> next{};
  int begin = cell.begin;
  for (int k = 0; k < distinct; ++k) {
    const unsigned char allele = seen[static_cast<std::size_t>(k)];
    // Offsets count from the start of the buffer, not of order_. A cell at 10 with alleles G, A, G
    // gets G at 10 to 12 and A at 12 to 13, with offsets 0 and 2.
    next[allele] = begin - cell.begin;
    parts.push_back({static_cast<int>(nextCells_.size()), partOf(allele)});
    nextCells_.push_back({begin, begin + counts[allele]});
    begin += counts[allele];
  }
  // The members are still being read from order_ while they are placed, so they go through the
  // buffer first.
  buffer_.resize(static_cast<std::size_t>(cell.size()));
  for (int i = cell.begin; i < cell.end; ++i)
    buffer_[static_cast<std::size_t>(next[bytes[order_[i]]]++)] = order_[i];
  std::copy(buffer_.begin(), buffer_.end(), order_.begin() + cell.begin);
}

void UnseparatedCells::take(std::string_view alleles) {
  nextCells_.clear();
  parts_.clear();
  partsBegin_.clear();
  for (const Cell& cell : cells_) {
    partsBegin_.push_back(static_cast<int>(parts_.size()));
    splitCell(cell, alleles, parts_);
  }
  // The closing entry lets partsOf find the end of the last cell's parts.
  partsBegin_.push_back(static_cast<int>(parts_.size()));
  const auto partsOf = [&](int cell) {
    return std::pair{parts_.begin() + partsBegin_[static_cast<std::size_t>(cell)],
                     parts_.begin() + partsBegin_[static_cast<std::size_t>(cell) + 1]};
  };
  nextCompatible_.clear();
  // The masked part of a cell differs from its other parts only where it is masked.
  for (int cell = 0; cell < static_cast<int>(cells_.size()); ++cell) {
    const auto [begin, end] = partsOf(cell);
    // A cell split into A, G and masked yields the joins masked-A and masked-G. A and G are now
    // separated and get none.
    for (auto masked = begin; masked != end; ++masked) {
      if (masked->allele != kMasked) continue;
      for (auto part = begin; part != end; ++part)
        if (part != masked) nextCompatible_.emplace_back(masked->cell, part->cell);
    }
  }
  // Parts of compatible cells stay compatible unless both are definite and differ.
  for (const auto& [first, second] : compatible_) {
    // Joins are looked up by old cell index and written with new ones, so the swaps must wait
    // until both loops are done.
    const auto [firstBegin, firstEnd] = partsOf(first);
    const auto [secondBegin, secondEnd] = partsOf(second);
    for (auto x = firstBegin; x != firstEnd; ++x)
      for (auto y = secondBegin; y != secondEnd; ++y)
        if (x->allele == y->allele || x->allele == kMasked || y->allele == kMasked)
          nextCompatible_.emplace_back(x->cell, y->cell);
  }
  cells_.swap(nextCells_);
  compatible_.swap(nextCompatible_);
  // The cells now include closed ones and are not yet in the order gain expects.
  dropClosedCells();
}

void UnseparatedCells::dropClosedCells() {
  // New index of each cell: those in compatible pairs first, then the others
  // of two or more types; the rest are dropped.
  std::vector<char> paired(cells_.size(), 0);
  // A cell of a single type is kept while it is joined, since its pairs across the join are still
  // unseparated.
  for (const auto& [first, second] : compatible_) {
    paired[static_cast<std::size_t>(first)] = 1;
    paired[static_cast<std::size_t>(second)] = 1;
  }
  std::vector<int> index(cells_.size(), -1);
  nextCells_.clear();
  for (std::size_t cell = 0; cell < cells_.size(); ++cell) {
    if (paired[cell] == 0) continue;
    index[cell] = static_cast<int>(nextCells_.size());
    nextCells_.push_back(cells_[cell]);
  }
  pairedCells_ = nextCells_.size();
  for (std::size_t cell = 0; cell < cells_.size(); ++cell) {
    if (paired[cell] != 0 || cells_[cell].size() < 2) continue;
    index[cell] = static_cast<int>(nextCells_.size());
    nextCells_.push_back(cells_[cell]);
  }
  // Both ends of a join were marked as paired, so neither can read the -1 of a dropped cell.
  for (auto& [first, second] : compatible_) {
    first = index[static_cast<std::size_t>(first)];
    second = index[static_cast<std::size_t>(second)];
  }
  cells_.swap(nextCells_);
  // One visit for each member of a kept cell plus four for each join: joined cells of 5 and 3
  // types cost 4 + 8 = 12. Callers compare this with their limit, so it must follow every change
  // of the cells.
  gainCost_ = 4 * compatible_.size();
  for (const Cell& cell : cells_) gainCost_ += static_cast<std::size_t>(cell.size());
}

// An unseparated pair lies either inside one cell or across one join. Joined cells of 3 and 2
// types give 3 + 1 + 6 = 10.
std::size_t UnseparatedCells::unseparatedPairs() const {
  std::size_t pairs = 0;
  for (const Cell& cell : cells_) {
    const auto size = static_cast<std::size_t>(cell.size());
    pairs += size * (size - 1) / 2;
  }
  for (const auto& [first, second] : compatible_)
    pairs += static_cast<std::size_t>(cells_[static_cast<std::size_t>(first)].size()) *
             static_cast<std::size_t>(cells_[static_cast<std::size_t>(second)].size());
  return pairs;
}

}  // namespace tagsnp
