// The gains of the diploid cover's columns: pairs of diplotypes a column
// would tell apart, from two-allele columns' packed counts or from a
// histogram of genotypes per class.
#include <memory>
#include <string_view>

#include "select/diplotype_coding.h"
#include "select/diplotypes.h"
#include "shared/alleles.h"

namespace tagsnp {

using namespace diplotype_coding;

// Uses the packed three-counter sum when the column has at most two alleles besides the mask, and
// the histogram otherwise; both count the same pairs. The scratch belongs to this call alone
// between acquire and release, so calls running side by side do not share working arrays.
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

// Finds the three genotype counts of each class, from the running sums for flat classes and from
// blocks_ for the others, and adds the pairs told apart within the class. Pairs across linked
// classes come last, as they need the counts of both ends.
std::uint64_t DiplotypeClasses::biallelicGain(std::string_view typeAlleles,
                                              GainScratch& scratch) const {
  // The first allele in type order codes 0, the other 1, as any naming
  // gives the same gain.
  scratch.typeCode.resize(typeAlleles.size());
  char zero = kMaskCharacter;
  for (std::size_t t = 0; t < typeAlleles.size(); ++t) {
    const char allele = typeAlleles[t];
    if (allele != kMaskCharacter && zero == kMaskCharacter) zero = allele;
    // In a column that is masked throughout, zero stays the mask and every type gets kMaskedCode,
    // so the gain is 0.
    scratch.typeCode[t] = allele == kMaskCharacter ? kMaskedCode : allele == zero ? 0 : 1;
  }
  const std::uint8_t* code = scratch.typeCode.data();
  const std::size_t classes = classStart_.size() - 1;
  const bool linked = !links_.empty();
  // Old values need no clearing: flatRuns_ and the classes held as blocks together cover every
  // class, so add overwrites each entry before the links read it.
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
  // When the packed words exist, indexClasses has emptied lastInClass_, so last may be read only
  // in the branch without them.
  const std::uint32_t* packed = packedMembers_.empty() ? nullptr : packedMembers_.data();
  std::uint64_t gain = 0;
  const auto add = [&](std::size_t k, const std::array<std::uint64_t, 3>& n) {
    // Counts 3, 2 and 1 give 6 + 3 + 2 = 11 of the 15 pairs; the other 4 share a genotype.
    gain += n[0] * n[1] + n[0] * n[2] + n[1] * n[2];
    if (linked)
      for (std::size_t g = 0; g < 3; ++g)
        scratch.counts[k * 3 + g] = static_cast<std::uint32_t>(n[g]);
  };
  for (const FlatRun& run : flatRuns_) {
    const auto begin = static_cast<std::size_t>(classStart_[run.first]);
    const auto end = static_cast<std::size_t>(classStart_[run.end]);
    // Over a long run the fields may spill into one another or the word may wrap; unsigned
    // subtraction of two sums still gives exactly what one class added.
    std::uint64_t sum = 0;
    std::size_t k = run.first;
    if (packed != nullptr) {
      for (std::size_t i = begin; i < end; ++i) {
        const std::uint32_t m = packed[i];
        sum += kGenotypeCounter[code[m & kPackedTypeMask] +
                                code[(m >> kPackedTypeBits) & kPackedTypeMask]];
        // Written for every member, so the value left is the one at the class's last member. The
        // flag above the two types then adds 1 to k, and 0 elsewhere.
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
    // Starts at zero for each run, as sum does.
    std::uint64_t before = 0;
    for (k = run.first; k < run.end; ++k) {
      const auto from = static_cast<std::size_t>(classStart_[k]);
      const auto to = static_cast<std::size_t>(classStart_[k + 1]);
      const std::uint64_t n = classSum[k] - before;
      before = classSum[k];
      // With 2^21 diplotypes or more, one field could carry into the next. In the other case the
      // top field needs no mask, having nothing above it.
      if (to - from > kFieldMask)
        add(k, countGenotypes(member + from, to - from, code));
      else
        add(k, {n & kFieldMask, (n >> kFieldBits) & kFieldMask, n >> (2 * kFieldBits)});
    }
  }
  if (blocks_)
    for (std::size_t k = 0; k < classes; ++k)
      if (blocks_->holds(k)) add(k, blocks_->genotypeCounts(k, code));
  // Pairs across the two classes with both genotypes definite, less those with equal genotypes:
  // counts 2, 1, 0 and 1, 1, 0 give 3 * 2 - 3 = 3.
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

// Builds one row of counts per class, a slot for each genotype and a last one for pairs with a
// masked allele. It reads memberTypes_ for all classes, including those held as blocks, which
// works because take keeps their members listed too.
std::uint64_t DiplotypeClasses::histogramGain(std::string_view typeAlleles,
                                              GainScratch& scratch) const {
  const int alleles = indexAlleles(typeAlleles, scratch.typeAllele);
  genotypeSlots(alleles, scratch.slotOf);
  const int genotypes = alleles * (alleles + 1) / 2;
  const auto side = static_cast<std::size_t>(alleles + 1);
  const auto width = static_cast<std::size_t>(genotypes + 1);
  const auto masked = static_cast<std::size_t>(genotypes);
  const std::size_t classes = classStart_.size() - 1;
  // The scratch is reused and the counts are incremented, so they must start at zero here.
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
    // Members with a masked allele are told apart from nothing, so they leave the total before
    // pairs are formed.
    const std::uint64_t definite =
        static_cast<std::uint64_t>(classSize(static_cast<int>(k))) - counts[masked];
    std::uint64_t same = 0;
    for (std::size_t g = 0; g < masked; ++g) same += std::uint64_t{counts[g]} * counts[g];
    // Genotype counts 3, 2 and 1 give definite = 6 and same = 14, hence (36 - 14) / 2 = 11 pairs.
    gain += pairsApartWithin(definite, same);
  }
  // Every x meets every y, so unlike within a class there is no halving.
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

}  // namespace tagsnp
