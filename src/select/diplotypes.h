// Diplotypes, and the pairs of them that tags must tell apart, kept as
// classes rather than one by one.
//
// A diplotype is an unordered pair {a, b} of kept types, a = b allowed: what
// an unphased genotyping assay sees in a diploid person. Its genotype at a
// column is the multiset of the two consensus alleles, or "masked" when
// either of them is masked. A column tells two diplotypes apart when both
// genotypes are definite and differ.
//
// Design. D diplotypes make D(D-1)/2 pairs, about T^4/8 for T types: 3.2e9
// at T = 400, too many to hold. DiplotypeClasses holds them implicitly by
// partition refinement: the diplotypes are split into classes that have
// the same genotype, "masked" counted as one more genotype, at every
// column taken so far. Taking a column splits each class by its genotype
// there. No column taken tells two classmates apart, so a class of s
// diplotypes holds s(s-1)/2 open pairs, and the gain of a column is found
// from a histogram of genotypes per class.
//
// Masked alleles. A diplotype masked at a column is told apart from no
// other diplotype by that column. It still goes into a class of its own
// ("masked") when its class splits, so that classmates keep identical
// genotypes, but its pairs with the former classmates stay open: the two
// classes are joined by a link that carries how many columns taken so far
// tell their diplotypes apart (the same count for every pair across the
// link, since classmates share all genotypes). When a linked class splits,
// its link splits with it, sub-class by sub-class. A link is dropped once
// its count reaches K. With K = 1 and no masks there are no links; with
// K > 1 the siblings of a split are linked with count 1 until they reach K.
// Links join classes, not diplotypes, so they stay far fewer than the pairs
// they stand for. A class of one diplotype with no link holds no open pair
// and leaves the work.
//
// Open pairs whose diplotypes no remaining column tells apart (inseparable,
// or with fewer usable columns than K) simply stay open: they add to no
// column's gain, so a cover is complete when no column gains anything.
//
// Gains. A column of at most two alleles (nearly every SNP) codes each type
// 0, 1 or masked, and a diplotype's genotype is the sum of its two codes;
// the three definite genotypes of a class are counted at once in one 64-bit
// word per class, so a gain costs one pass over the active diplotypes
// without a histogram. Other columns fall back to a histogram per class.
// While the classes of all T(T+1)/2 diplotypes are few and large, they are
// also kept as blocks of types (diplotype_blocks.h), whose gains read far
// fewer entries; the blocks are dropped once they stop being cheaper.
// gain() only reads the classes: threads may call it at once, each call
// taking its scratch from a pool the classes keep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "select/diplotype_blocks.h"
#include "shared/bitsets.h"

namespace tagsnp {

// Type indices, first <= second.
struct Diplotype {
  int first = 0;
  int second = 0;
  friend bool operator==(const Diplotype&, const Diplotype&) = default;
};

// Every diplotype of `types` kept types: {0,0}, {0,1}, …, {0,T-1}, {1,1}, ….
// Throws Error beyond kMaxDiplotypes (about 6,300 types).
inline constexpr std::size_t kMaxDiplotypes = 20'000'000;
std::vector<Diplotype> allDiplotypes(int types);

// Whether diplotypes x and y are told apart at `column` of the consensus.
bool tellsDiplotypesApart(std::span<const std::string_view> consensus, Diplotype x, Diplotype y,
                          std::size_t column);

// One open pair of diplotypes, by index into the diplotype list.
struct DiplotypePairRef {
  int x = 0;
  int y = 0;
};

// Links the classes may hold (12 bytes each, twice while a column is taken):
// a panel whose masks need more ends the run with an error.
inline constexpr std::size_t kMaxLinks = 100'000'000;

class DiplotypeClasses {
 public:
  // All diplotypes in one class; a pair is open until `minSeparation`
  // columns taken tell it apart.
  DiplotypeClasses(const ConsensusColumns& columns, std::vector<Diplotype> diplotypes,
                   int minSeparation);

  std::size_t diplotypeCount() const { return diplotypes_.size(); }
  const std::vector<Diplotype>& diplotypes() const { return diplotypes_; }
  // Pairs of diplotypes told apart by fewer than K columns taken.
  std::uint64_t openPairs() const;
  // Open pairs that `column` tells apart. Safe to call from several threads
  // at once (not at once with take).
  std::uint64_t gain(std::size_t column) const;
  // Throws Error beyond kMaxLinks links.
  void take(std::size_t column);
  // Calls visit(pair) for open pairs until it returns false.
  template <class Visit>
  void forEachOpenPair(Visit visit) const;
  std::size_t linkCount() const { return links_.size(); }

 private:
  struct Link {
    int x;
    int y;
    int separations;  // columns taken that tell the two classes apart
  };
  // What one gain needs besides the classes; reused from call to call.
  struct GainScratch {
    std::vector<std::uint8_t> typeCode;    // type -> allele code at the column
    std::vector<std::uint32_t> counts;     // class x definite genotype
    std::vector<std::uint64_t> classSums;  // running genotype counters at class ends
    std::vector<int> typeAllele;           // as typeAllele_, for other columns
    std::vector<int> slotOf;               // as slotOf_
  };
  // Scratch handed to concurrent gains; a copy of the classes starts empty.
  class ScratchPool {
   public:
    ScratchPool() = default;
    ScratchPool(const ScratchPool&) {}
    ScratchPool& operator=(const ScratchPool&) { return *this; }
    std::unique_ptr<GainScratch> acquire();
    void release(std::unique_ptr<GainScratch> scratch);

   private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<GainScratch>> free_;
  };
  // Gains at a column of at most two alleles, and at any other.
  std::uint64_t biallelicGain(std::string_view typeAlleles, GainScratch& scratch) const;
  std::uint64_t histogramGain(std::string_view typeAlleles, GainScratch& scratch) const;
  // Runs of consecutive classes not held as blocks: [first, end).
  struct FlatRun {
    std::size_t first;
    std::size_t end;
  };
  // Finds the flat runs and the last member of each class.
  void indexClasses();
  // Genotype slot of every active diplotype at `column`, in member order;
  // slots 0 … genotypes_-1 are definite, genotypes_ is "masked".
  void loadGenotypes(std::size_t column);
  int classSize(int k) const { return classStart_[k + 1] - classStart_[k]; }

  const ConsensusColumns& columns_;
  std::vector<Diplotype> diplotypes_;
  int minSeparation_;
  std::vector<int> members_;            // diplotypes of the active classes, class by class
  std::vector<Diplotype> memberTypes_;  // the types of members_[i], for a fast scan
  std::vector<int> classStart_;  // class k holds members_[classStart_[k] … classStart_[k+1])
  std::vector<Link> links_;
  // Scratch of one column.
  std::vector<int> typeAllele_;  // type → allele index, alleles when masked
  std::vector<int> slotOf_;      // (allele, allele) → genotype slot
  std::vector<int> slot_;        // member position → genotype slot
  int genotypes_ = 0;
  std::vector<std::uint32_t> histogram_;  // class × (genotypes_ + 1)
  int alleles_ = 0;                       // definite alleles at the column loaded
  std::optional<DiplotypeBlocks> blocks_;
  std::vector<FlatRun> flatRuns_;
  // Member position -> 1 when its class ends there; or, up to 32,768 types,
  // both types and that bit of each member in one word.
  std::vector<std::uint8_t> lastInClass_;
  std::vector<std::uint32_t> packedMembers_;
  mutable ScratchPool scratch_;
};

template <class Visit>
void DiplotypeClasses::forEachOpenPair(Visit visit) const {
  const int classes = static_cast<int>(classStart_.size()) - 1;
  for (int k = 0; k < classes; ++k)
    for (int i = classStart_[k]; i < classStart_[k + 1]; ++i)
      for (int j = i + 1; j < classStart_[k + 1]; ++j)
        if (!visit(DiplotypePairRef{members_[i], members_[j]})) return;
  for (const Link& link : links_)
    for (int i = classStart_[link.x]; i < classStart_[link.x + 1]; ++i)
      for (int j = classStart_[link.y]; j < classStart_[link.y + 1]; ++j)
        if (!visit(DiplotypePairRef{members_[i], members_[j]})) return;
}

}  // namespace tagsnp
