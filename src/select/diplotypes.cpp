#include "select/diplotypes.h"

#include <algorithm>
#include <array>

#include "shared/alleles.h"
#include "shared/diagnostics.h"

namespace tagsnp {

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

// Allele index of each type at a column, in order of first appearance, the
// number of alleles for a masked type; returns the number of alleles.
int indexAlleles(std::string_view typeAlleles, std::vector<int>& typeAllele) {
  std::array<int, 256> alleleIndex;
  alleleIndex.fill(-1);
  int alleles = 0;
  for (char c : typeAlleles) {
    const auto allele = static_cast<unsigned char>(c);
    if (c != kMaskCharacter && alleleIndex[allele] < 0) alleleIndex[allele] = alleles++;
  }
  typeAllele.resize(typeAlleles.size());
  for (std::size_t t = 0; t < typeAlleles.size(); ++t) {
    const auto allele = static_cast<unsigned char>(typeAlleles[t]);
    typeAllele[t] = typeAlleles[t] == kMaskCharacter ? alleles : alleleIndex[allele];
  }
  return alleles;
}

// (allele, allele) -> genotype slot, for allele indices 0 … alleles (the
// last "masked"): unordered pairs of definite alleles number the slots
// 0 … alleles(alleles+1)/2 - 1, any pair with a masked allele the next.
void genotypeSlots(int alleles, std::vector<int>& slotOf) {
  const int genotypes = alleles * (alleles + 1) / 2;
  const auto side = static_cast<std::size_t>(alleles + 1);
  slotOf.assign(side * side, genotypes);
  for (int x = 0; x < alleles; ++x)
    for (int y = 0; y < alleles; ++y) {
      const int low = x < y ? x : y;
      const int high = x < y ? y : x;
      slotOf[static_cast<std::size_t>(x) * side + static_cast<std::size_t>(y)] =
          high * (high + 1) / 2 + low;
    }
}

// Whether `list` is allDiplotypes(types).
bool isEveryDiplotype(const std::vector<Diplotype>& list, int types) {
  const auto count = static_cast<std::uint64_t>(types) * static_cast<std::uint64_t>(types + 1) / 2;
  if (list.size() != count) return false;
  std::size_t i = 0;
  for (int a = 0; a < types; ++a)
    for (int b = a; b < types; ++b, ++i)
      if (list[i] != Diplotype{a, b}) return false;
  return true;
}

// Pairs of a class told apart, from its definite genotype counts.
std::uint64_t pairsApartWithin(std::uint64_t definite, std::uint64_t sameGenotype) {
  return (definite * definite - sameGenotype) / 2;
}

// Three counters of 21 bits in one word: genotypes 0/0, 0/1 and 1/1 when
// the two codes of a diplotype are added, codes 0 and 1 for the alleles and
// 4 for "masked" (any sum from 4 on counts nothing).
constexpr int kFieldBits = 21;
constexpr std::uint64_t kFieldMask = (std::uint64_t{1} << kFieldBits) - 1;
constexpr std::uint8_t kMaskedCode = kMaskedTypeCode;
constexpr std::array<std::uint64_t, 9> kGenotypeCounter = {
    1, std::uint64_t{1} << kFieldBits, std::uint64_t{1} << (2 * kFieldBits), 0, 0, 0, 0, 0, 0};

// A member packed in one word, while the types fit: its two types, then
// whether its class ends with it.
constexpr int kPackedTypeBits = 15;
constexpr std::uint32_t kPackedTypeMask = (std::uint32_t{1} << kPackedTypeBits) - 1;

// Definite genotype counts of `count` diplotypes at a column of coded types.
std::array<std::uint64_t, 3> countGenotypes(const Diplotype* member, std::size_t count,
                                            const std::uint8_t* code) {
  std::array<std::uint64_t, 3> counts{};
  while (count > 0) {
    const std::size_t chunk = std::min<std::size_t>(count, kFieldMask);
    // Two words so that the additions do not all wait on one another.
    std::uint64_t even = 0;
    std::uint64_t odd = 0;
    std::size_t i = 0;
    for (; i + 1 < chunk; i += 2) {
      even += kGenotypeCounter[code[member[i].first] + code[member[i].second]];
      odd += kGenotypeCounter[code[member[i + 1].first] + code[member[i + 1].second]];
    }
    if (i < chunk) even += kGenotypeCounter[code[member[i].first] + code[member[i].second]];
    const std::uint64_t sum = even + odd;
    for (int g = 0; g < 3; ++g)
      counts[static_cast<std::size_t>(g)] += (sum >> (g * kFieldBits)) & kFieldMask;
    member += chunk;
    count -= chunk;
  }
  return counts;
}

}  // namespace

DiplotypeClasses::DiplotypeClasses(const ConsensusColumns& columns,
                                   std::vector<Diplotype> diplotypes, int minSeparation)
    : columns_(columns), diplotypes_(std::move(diplotypes)), minSeparation_(minSeparation) {
  if (diplotypes_.size() < 2) {
    classStart_ = {0};
    return;
  }
  for (std::size_t d = 0; d < diplotypes_.size(); ++d) members_.push_back(static_cast<int>(d));
  memberTypes_ = diplotypes_;
  classStart_ = {0, static_cast<int>(members_.size())};
  const auto types = static_cast<int>(columns.typeCount);
  if (isEveryDiplotype(diplotypes_, types)) blocks_.emplace(types);
  indexClasses();
}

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

std::uint64_t DiplotypeClasses::gain(std::size_t column) const {
  if (members_.empty()) return 0;
  const std::string_view typeAlleles = columns_.column(column);
  std::unique_ptr<GainScratch> scratch = scratch_.acquire();
  // At most two alleles: the first two characters other than the mask.
  char first = kMaskCharacter;
  char second = kMaskCharacter;
  bool biallelic = true;
  for (char allele : typeAlleles) {
    if (allele == kMaskCharacter || allele == first || allele == second) continue;
    if (first == kMaskCharacter)
      first = allele;
    else if (second == kMaskCharacter)
      second = allele;
    else {
      biallelic = false;
      break;
    }
  }
  const std::uint64_t gain =
      biallelic ? biallelicGain(typeAlleles, *scratch) : histogramGain(typeAlleles, *scratch);
  scratch_.release(std::move(scratch));
  return gain;
}

std::uint64_t DiplotypeClasses::biallelicGain(std::string_view typeAlleles,
                                              GainScratch& scratch) const {
  // The first allele in type order codes 0, the other 1, as any naming
  // gives the same gain.
  scratch.typeCode.resize(typeAlleles.size());
  char zero = kMaskCharacter;
  for (std::size_t t = 0; t < typeAlleles.size(); ++t) {
    const char allele = typeAlleles[t];
    if (allele != kMaskCharacter && zero == kMaskCharacter) zero = allele;
    scratch.typeCode[t] = allele == kMaskCharacter ? kMaskedCode : allele == zero ? 0 : 1;
  }
  const std::uint8_t* code = scratch.typeCode.data();
  const std::size_t classes = classStart_.size() - 1;
  const bool linked = !links_.empty();
  if (linked) scratch.counts.resize(classes * 3);
  // Flat classes: a running sum of the genotype counters over the members,
  // kept as it stands at the end of each class, so that a class's counts are
  // the difference of two sums, however small the class, without a branch a
  // class (the fields of a difference cannot carry while a class holds fewer
  // than 2^21 diplotypes; larger ones are counted directly).
  scratch.classSums.resize(classes);
  std::uint64_t* classSum = scratch.classSums.data();
  const Diplotype* member = memberTypes_.data();
  const std::uint8_t* last = lastInClass_.data();
  const std::uint32_t* packed = packedMembers_.empty() ? nullptr : packedMembers_.data();
  std::uint64_t gain = 0;
  const auto add = [&](std::size_t k, const std::array<std::uint64_t, 3>& n) {
    gain += n[0] * n[1] + n[0] * n[2] + n[1] * n[2];
    if (linked)
      for (std::size_t g = 0; g < 3; ++g)
        scratch.counts[k * 3 + g] = static_cast<std::uint32_t>(n[g]);
  };
  for (const FlatRun& run : flatRuns_) {
    const auto begin = static_cast<std::size_t>(classStart_[run.first]);
    const auto end = static_cast<std::size_t>(classStart_[run.end]);
    std::uint64_t sum = 0;
    std::size_t k = run.first;
    if (packed != nullptr) {
      for (std::size_t i = begin; i < end; ++i) {
        const std::uint32_t m = packed[i];
        sum += kGenotypeCounter[code[m & kPackedTypeMask] +
                                code[(m >> kPackedTypeBits) & kPackedTypeMask]];
        classSum[k] = sum;
        k += m >> (2 * kPackedTypeBits);
      }
    } else {
      for (std::size_t i = begin; i < end; ++i) {
        sum += kGenotypeCounter[code[member[i].first] + code[member[i].second]];
        classSum[k] = sum;
        k += last[i];
      }
    }
    std::uint64_t before = 0;
    for (k = run.first; k < run.end; ++k) {
      const auto from = static_cast<std::size_t>(classStart_[k]);
      const auto to = static_cast<std::size_t>(classStart_[k + 1]);
      const std::uint64_t n = classSum[k] - before;
      before = classSum[k];
      if (to - from > kFieldMask)
        add(k, countGenotypes(member + from, to - from, code));
      else
        add(k, {n & kFieldMask, (n >> kFieldBits) & kFieldMask, n >> (2 * kFieldBits)});
    }
  }
  if (blocks_)
    for (std::size_t k = 0; k < classes; ++k)
      if (blocks_->holds(k)) add(k, blocks_->genotypeCounts(k, code));
  for (const Link& link : links_) {
    const std::uint32_t* x = scratch.counts.data() + static_cast<std::size_t>(link.x) * 3;
    const std::uint32_t* y = scratch.counts.data() + static_cast<std::size_t>(link.y) * 3;
    const std::uint64_t definiteX = std::uint64_t{x[0]} + x[1] + x[2];
    const std::uint64_t definiteY = std::uint64_t{y[0]} + y[1] + y[2];
    std::uint64_t same = 0;
    for (std::size_t g = 0; g < 3; ++g) same += std::uint64_t{x[g]} * y[g];
    gain += definiteX * definiteY - same;
  }
  return gain;
}

void DiplotypeClasses::indexClasses() {
  lastInClass_.assign(members_.size(), 0);
  for (std::size_t k = 1; k < classStart_.size(); ++k)
    lastInClass_[static_cast<std::size_t>(classStart_[k] - 1)] = 1;
  packedMembers_.clear();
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
    if (blocks_ && blocks_->holds(k)) continue;
    if (!flatRuns_.empty() && flatRuns_.back().end == k)
      ++flatRuns_.back().end;
    else
      flatRuns_.push_back({k, k + 1});
  }
}

std::uint64_t DiplotypeClasses::histogramGain(std::string_view typeAlleles,
                                              GainScratch& scratch) const {
  const int alleles = indexAlleles(typeAlleles, scratch.typeAllele);
  genotypeSlots(alleles, scratch.slotOf);
  const int genotypes = alleles * (alleles + 1) / 2;
  const auto side = static_cast<std::size_t>(alleles + 1);
  const auto width = static_cast<std::size_t>(genotypes + 1);
  const auto masked = static_cast<std::size_t>(genotypes);
  const std::size_t classes = classStart_.size() - 1;
  scratch.counts.assign(classes * width, 0);
  for (std::size_t k = 0; k < classes; ++k) {
    std::uint32_t* counts = scratch.counts.data() + k * width;
    for (auto position = static_cast<std::size_t>(classStart_[k]);
         position < static_cast<std::size_t>(classStart_[k + 1]); ++position) {
      const Diplotype d = memberTypes_[position];
      ++counts[scratch.slotOf[static_cast<std::size_t>(scratch.typeAllele[d.first]) * side +
                              static_cast<std::size_t>(scratch.typeAllele[d.second])]];
    }
  }
  std::uint64_t gain = 0;
  for (std::size_t k = 0; k < classes; ++k) {
    const std::uint32_t* counts = scratch.counts.data() + k * width;
    const std::uint64_t definite =
        static_cast<std::uint64_t>(classSize(static_cast<int>(k))) - counts[masked];
    std::uint64_t same = 0;
    for (std::size_t g = 0; g < masked; ++g) same += std::uint64_t{counts[g]} * counts[g];
    gain += pairsApartWithin(definite, same);
  }
  for (const Link& link : links_) {
    const std::uint32_t* x = scratch.counts.data() + static_cast<std::size_t>(link.x) * width;
    const std::uint32_t* y = scratch.counts.data() + static_cast<std::size_t>(link.y) * width;
    const std::uint64_t definiteX = static_cast<std::uint64_t>(classSize(link.x)) - x[masked];
    const std::uint64_t definiteY = static_cast<std::uint64_t>(classSize(link.y)) - y[masked];
    std::uint64_t same = 0;
    for (std::size_t g = 0; g < masked; ++g) same += std::uint64_t{x[g]} * y[g];
    gain += definiteX * definiteY - same;
  }
  return gain;
}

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
  std::vector<int> fill(subStart.begin(), subStart.end() - 1);
  for (std::size_t k = 0; k < classes; ++k)
    for (int position = classStart_[k]; position < classStart_[k + 1]; ++position) {
      const auto p = static_cast<std::size_t>(position);
      const auto to = static_cast<std::size_t>(fill[static_cast<std::size_t>(
          subClass[k * width + static_cast<std::size_t>(slot_[p])])]++);
      splitMembers[to] = members_[p];
      splitTypes[to] = memberTypes_[p];
    }
  const auto apart = [masked](int g, int h) { return g != h && g != masked && h != masked; };
  std::vector<Link> links;
  const auto linkIfOpen = [&](int x, int y, int separations) {
    if (separations >= minSeparation_) return;
    if (links.size() >= kMaxLinks)
      throw Error("--diploid: the masked alleles of this panel leave more than " +
                  std::to_string(kMaxLinks) +
                  " pairs of diplotype classes open, more than memory allows; "
                  "--diplotypes-from can name the diplotypes that matter");
    links.push_back({x, y, separations});
  };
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
    if (subStart[s + 1] - subStart[s] < 2 && linked[s] == 0) continue;
    renumbered[s] = static_cast<int>(classStart_.size()) - 1;
    members_.insert(members_.end(), splitMembers.begin() + subStart[s],
                    splitMembers.begin() + subStart[s + 1]);
    memberTypes_.insert(memberTypes_.end(), splitTypes.begin() + subStart[s],
                        splitTypes.begin() + subStart[s + 1]);
    classStart_.push_back(static_cast<int>(members_.size()));
  }
  for (Link& link : links) {
    link.x = renumbered[link.x];
    link.y = renumbered[link.y];
  }
  links_ = std::move(links);
  if (blocks_) {
    std::vector<int> newClass(subClass.size(), -1);
    for (std::size_t i = 0; i < subClass.size(); ++i)
      if (subClass[i] >= 0) newClass[i] = renumbered[static_cast<std::size_t>(subClass[i])];
    blocks_->split(typeAllele_, alleles_, slotOf_, width, newClass, classStart_);
    if (!blocks_->any()) blocks_.reset();
  }
  indexClasses();
}

}  // namespace tagsnp
