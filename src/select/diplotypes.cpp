/*
 * Keeps diplotypes in classes that no taken column has split, and links between classes whose
 * pairs have fewer than minSeparation_ separations. Each take codes the column with loadGenotypes,
 * splits the classes, carries the links over to the sub-classes, drops sub-classes with no open
 * pair and finishes with indexClasses, whose arrays the gain functions read. members_,
 * memberTypes_, classStart_, links_ and blocks_ share one class numbering and must change
 * together. Scratch for the gains is pooled under a mutex.
 */
#include "select/diplotypes.h"

#include <algorithm>
#include <array>

#include "select/diplotype_coding.h"
#include "shared/alleles.h"
#include "shared/diagnostics.h"

namespace tagsnp {

using namespace diplotype_coding;

// The count is worked out in 64 bits and checked before anything is stored. The order is by first
// type, then second: three types give 0/0, 0/1, 0/2, 1/1, 1/2, 2/2, the order isEveryDiplotype
// expects.
std::vector<Diplotype> allDiplotypes(int types) {
  const auto count = static_cast<std::uint64_t>(types) * static_cast<std::uint64_t>(types + 1) / 2;
  if (count > kMaxDiplotypes)
    throw Error(std::to_string(types) + " kept types make " + std::to_string(count) +
                " diplotypes, more than the " + std::to_string(kMaxDiplotypes) +
                " this tool can tell apart; --diplotypes-from can name those that occur");
  std::vector<Diplotype> diplotypes;
  for (int a = 0; a < types; ++a)
    for (int b = a; b < types; ++b) diplotypes.push_back({a, b});
  return diplotypes;
}

// Genotypes are compared as unordered pairs, so A/G and G/A are the same, and one masked allele
// among the four is enough to answer false.
bool tellsDiplotypesApart(std::span<const std::string_view> consensus, Diplotype x, Diplotype y,
                          std::size_t column) {
  const char xa = consensus[x.first][column];
  const char xb = consensus[x.second][column];
  const char ya = consensus[y.first][column];
  const char yb = consensus[y.second][column];
  for (char allele : {xa, xb, ya, yb})
    if (allele == kMaskCharacter) return false;
  return !((xa == ya && xb == yb) || (xa == yb && xb == ya));
}

namespace {

// Whether `list` is allDiplotypes(types).
bool isEveryDiplotype(const std::vector<Diplotype>& list, int types) {
  const auto count = static_cast<std::uint64_t>(types) * static_cast<std::uint64_t>(types + 1) / 2;
  // The equal size also keeps list[i] in range in the loops below.
  if (list.size() != count) return false;
  std::size_t i = 0;
  for (int a = 0; a < types; ++a)
    for (int b = a; b < types; ++b, ++i)
      if (list[i] != Diplotype{a, b}) return false;
  return true;
}

}  // namespace

DiplotypeClasses::DiplotypeClasses(const ConsensusColumns& columns,
                                   std::vector<Diplotype> diplotypes, int minSeparation)
    : columns_(columns), diplotypes_(std::move(diplotypes)), minSeparation_(minSeparation) {
  // Fewer than two diplotypes leave no pair to tell apart. The single start means zero classes,
  // and the empty members_ makes gain and take return at once.
  if (diplotypes_.size() < 2) {
    classStart_ = {0};
    return;
  }
  for (std::size_t d = 0; d < diplotypes_.size(); ++d) members_.push_back(static_cast<int>(d));
  memberTypes_ = diplotypes_;
  classStart_ = {0, static_cast<int>(members_.size())};
  const auto types = static_cast<int>(columns.typeCount);
  // A block stands for all pairs of its types, so a partial list, or one in another order, begins
  // flat.
  if (isEveryDiplotype(diplotypes_, types)) blocks_.emplace(types);
  indexClasses();
}

// Counts the pairs inside each class and across each link. Linked classes of 4 and 3 diplotypes
// give 6 + 3 + 12 = 21.
std::uint64_t DiplotypeClasses::openPairs() const {
  std::uint64_t pairs = 0;
  const int classes = static_cast<int>(classStart_.size()) - 1;
  for (int k = 0; k < classes; ++k) {
    const auto size = static_cast<std::uint64_t>(classSize(k));
    pairs += size * (size - 1) / 2;
  }
  for (const Link& link : links_)
    pairs += static_cast<std::uint64_t>(classSize(link.x)) *
             static_cast<std::uint64_t>(classSize(link.y));
  return pairs;
}

// The lock covers only the free list, and a new scratch is made outside it. A reused one still
// holds the values of its last use, so its user must size and fill the arrays it reads.
std::unique_ptr<DiplotypeClasses::GainScratch> DiplotypeClasses::ScratchPool::acquire() {
  {
    const std::lock_guard lock(mutex_);
    if (!free_.empty()) {
      std::unique_ptr<GainScratch> scratch = std::move(free_.back());
      free_.pop_back();
      return scratch;
    }
  }
  return std::make_unique<GainScratch>();
}

void DiplotypeClasses::ScratchPool::release(std::unique_ptr<GainScratch> scratch) {
  const std::lock_guard lock(mutex_);
  free_.push_back(std::move(scratch));
}

// Sets up what take needs from one column: the slot of each member by position, the size of each
// (class, slot) and the allele coding that blocks_ is split with. Two alleles give 3 genotypes and
// rows of 4 slots, slot 3 being the masked one.
void DiplotypeClasses::loadGenotypes(std::size_t column) {
  const int alleles = indexAlleles(columns_.column(column), typeAllele_);
  alleles_ = alleles;
  genotypes_ = alleles * (alleles + 1) / 2;
  genotypeSlots(alleles, slotOf_);
  const auto side = static_cast<std::size_t>(alleles + 1);
  slot_.resize(members_.size());
  const auto width = static_cast<std::size_t>(genotypes_ + 1);
  const std::size_t classes = classStart_.size() - 1;
  histogram_.assign(classes * width, 0);
  const int* typeAllele = typeAllele_.data();
  const int* slotOf = slotOf_.data();
  for (std::size_t k = 0; k < classes; ++k) {
    std::uint32_t* counts = histogram_.data() + k * width;
    for (auto position = static_cast<std::size_t>(classStart_[k]);
         position < static_cast<std::size_t>(classStart_[k + 1]); ++position) {
      const Diplotype d = memberTypes_[position];
      const int slot = slotOf[static_cast<std::size_t>(typeAllele[d.first]) * side +
                              static_cast<std::size_t>(typeAllele[d.second])];
      slot_[position] = slot;
      ++counts[slot];
    }
  }
}

// Rebuilds the arrays derived from the classes, so it must run after any change to memberTypes_,
// classStart_ or blocks_.
void DiplotypeClasses::indexClasses() {
  lastInClass_.assign(members_.size(), 0);
  // No class is empty, so the position before the next start is the class's own last member.
  for (std::size_t k = 1; k < classStart_.size(); ++k)
    lastInClass_[static_cast<std::size_t>(classStart_[k] - 1)] = 1;
  packedMembers_.clear();
  // Up to 32768 types have indices that fit 15 bits. The pair (3, 5) at the end of its class packs
  // to 3 + 5 * 2^15 + 2^30.
  if (columns_.typeCount <= kPackedTypeMask + 1) {
    packedMembers_.resize(members_.size());
    for (std::size_t i = 0; i < members_.size(); ++i)
      packedMembers_[i] = static_cast<std::uint32_t>(memberTypes_[i].first) |
                          static_cast<std::uint32_t>(memberTypes_[i].second) << kPackedTypeBits |
                          std::uint32_t{lastInClass_[i]} << (2 * kPackedTypeBits);
    lastInClass_.clear();  // held in the packed words
  }
  flatRuns_.clear();
  const std::size_t classes = classStart_.size() - 1;
  for (std::size_t k = 0; k < classes; ++k) {
    // Classes held as blocks interrupt the runs: if only class 2 of classes 0 to 3 is held, the
    // runs are [0, 2) and [3, 4).
    if (blocks_ && blocks_->holds(k)) continue;
    if (!flatRuns_.empty() && flatRuns_.back().end == k)
      ++flatRuns_.back().end;
    else
      flatRuns_.push_back({k, k + 1});
  }
}

// Sorts the members by class and slot in the manner of a counting sort, then derives the new links
// while links_ and classStart_ still have the old numbering. Only after that are the sub-classes
// filtered and renumbered.
void DiplotypeClasses::take(std::size_t column) {
  if (members_.empty()) return;
  loadGenotypes(column);
  const auto width = static_cast<std::size_t>(genotypes_ + 1);
  const int masked = genotypes_;
  const std::size_t classes = classStart_.size() - 1;
  // Sub-class of (class, genotype slot), numbered in class then slot order.
  std::vector<int> subClass(classes * width, -1);
  std::vector<int> subStart = {0};
  for (std::size_t i = 0; i < subClass.size(); ++i) {
    if (histogram_[i] == 0) continue;
    subClass[i] = static_cast<int>(subStart.size()) - 1;
    subStart.push_back(subStart.back() + static_cast<int>(histogram_[i]));
  }
  std::vector<int> splitMembers(members_.size());
  std::vector<Diplotype> splitTypes(members_.size());
  // Next free place of each sub-class; members keep their relative order.
  std::vector<int> fill(subStart.begin(), subStart.end() - 1);
  for (std::size_t k = 0; k < classes; ++k)
    for (int position = classStart_[k]; position < classStart_[k + 1]; ++position) {
      const auto p = static_cast<std::size_t>(position);
      const auto to = static_cast<std::size_t>(fill[static_cast<std::size_t>(
          subClass[k * width + static_cast<std::size_t>(slot_[p])])]++);
      splitMembers[to] = members_[p];
      splitTypes[to] = memberTypes_[p];
    }
  // A masked genotype is never counted as a separation, so its pairs stay open.
  const auto apart = [masked](int g, int h) { return g != h && g != masked && h != masked; };
  std::vector<Link> links;
  const auto linkIfOpen = [&](int x, int y, int separations) {
    if (separations >= minSeparation_) return;
    // The throw comes before members_, classStart_ and links_ are changed, so those still describe
    // the state before the call.
    if (links.size() >= kMaxLinks)
      throw Error("--diploid: the masked alleles of this panel leave more than " +
                  std::to_string(kMaxLinks) +
                  " pairs of diplotype classes open, more than memory allows; "
                  "--diplotypes-from can name the diplotypes that matter");
    links.push_back({x, y, separations});
  };
  // Pairs from one class have no separation so far, so they start at 0 or 1. Two members with the
  // same slot stay in one sub-class and need no link.
  for (std::size_t k = 0; k < classes; ++k)
    for (int g = 0; g <= masked; ++g) {
      const int x = subClass[k * width + static_cast<std::size_t>(g)];
      if (x < 0) continue;
      for (int h = g + 1; h <= masked; ++h) {
        const int y = subClass[k * width + static_cast<std::size_t>(h)];
        if (y >= 0) linkIfOpen(x, y, apart(g, h) ? 1 : 0);
      }
    }
  for (const Link& link : links_)
    for (int g = 0; g <= masked; ++g) {
      const int x =
          subClass[static_cast<std::size_t>(link.x) * width + static_cast<std::size_t>(g)];
      if (x < 0) continue;
      // The two ends are different classes, so all (g, h) count, g equal to h included. With
      // minSeparation_ 2, a link at 1 closes only where both genotypes are definite and differ.
      for (int h = 0; h <= masked; ++h) {
        const int y =
            subClass[static_cast<std::size_t>(link.y) * width + static_cast<std::size_t>(h)];
        if (y >= 0) linkIfOpen(x, y, link.separations + (apart(g, h) ? 1 : 0));
      }
    }
  // Keep the sub-classes that still hold an open pair.
  const std::size_t subClasses = subStart.size() - 1;
  std::vector<char> linked(subClasses, 0);
  for (const Link& link : links) linked[link.x] = linked[link.y] = 1;
  std::vector<int> renumbered(subClasses, -1);
  members_.clear();
  memberTypes_.clear();
  classStart_ = {0};
  for (std::size_t s = 0; s < subClasses; ++s) {
    // A lone diplotype without a link has no open pair left. When all sub-classes go this way
    // members_ ends up empty, and later calls return early.
    if (subStart[s + 1] - subStart[s] < 2 && linked[s] == 0) continue;
    renumbered[s] = static_cast<int>(classStart_.size()) - 1;
    members_.insert(members_.end(), splitMembers.begin() + subStart[s],
                    splitMembers.begin() + subStart[s + 1]);
    memberTypes_.insert(memberTypes_.end(), splitTypes.begin() + subStart[s],
                        splitTypes.begin() + subStart[s + 1]);
    classStart_.push_back(static_cast<int>(members_.size()));
  }
  // Both ends were marked as linked and therefore kept, so neither becomes -1.
  for (Link& link : links) {
    link.x = renumbered[link.x];
    link.y = renumbered[link.y];
  }
  links_ = std::move(links);
  if (blocks_) {
    // Joins the two numberings into one map from (old class, slot) to new class, with -1 for empty
    // and dropped sub-classes.
    std::vector<int> newClass(subClass.size(), -1);
    for (std::size_t i = 0; i < subClass.size(); ++i)
      if (subClass[i] >= 0) newClass[i] = renumbered[static_cast<std::size_t>(subClass[i])];
    // Needs the rebuilt classStart_, as the choice between blocks and flat compares against the
    // new class sizes.
    blocks_->split(typeAllele_, alleles_, slotOf_, width, newClass, classStart_);
    if (!blocks_->any()) blocks_.reset();
  }
  // Comes after the split because the flat runs depend on which classes blocks_ still holds.
  indexClasses();
}

}  // namespace tagsnp
