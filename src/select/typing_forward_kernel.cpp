/*
 * Keeps, for each haplotype that can be scored, a row of kernel products against all distinct
 * haplotypes, and uses it to score columns not yet taken. The constructor merges equal haplotypes
 * of a type into weighted units, codes their alleles and fills the rows for an empty tag set.
 * take() multiplies one column into the rows for good, while objectives() only reads them and
 * works out what J would be with each given column added. Each row has two binary exponents, one
 * for its own type's entries and one for the rest, which rescale() maintains and logShare() brings
 * together.
 */
#include "select/typing_forward_kernel.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <numeric>
#include <sstream>
#include <string>

#include "shared/diagnostics.h"

namespace tagsnp::typing_forward {
namespace {

// The kernel may take about this much memory.
constexpr double kMemoryLimit = 2.0 * 1024 * 1024 * 1024;
// Kernel rows a thread updates at a time after a pick.
constexpr std::size_t kRowsPerPart = 64;

// log(same / (same + other * 2^shift)) for same > 0 and other >= 0, safe when
// the two sides are far apart in scale.
double logShare(double same, double other, int shift) {
  // With nothing on the other side the share is 1. Otherwise x is the log of the true ratio other
  // / same and the result is -log(1 + e^x), rearranged for x > 0 so that exp gets no large
  // positive argument. With equal sides and a shift of 2000, x is about 1386 and exp(x) would
  // overflow, but the result is about -1386.
  if (other <= 0) return 0.0;
  const double x = std::log(other) - std::log(same) + shift * std::numbers::ln2;
  return x > 0 ? -(x + std::log1p(std::exp(-x))) : -std::log1p(std::exp(x));
}

// bins[j % 2][b][code[j]] += entries[b][j] for j in [begin, end).
template <std::size_t B>
void binRange(const std::uint8_t* code, const double* const* entries, std::size_t begin,
              std::size_t end, double (&bins)[2][kBlockRows][kCodes]) {
  // The copy alternates from begin, whatever its parity, and blockScore adds the two copies up, so
  // it does not matter which one an entry lands in. Neighbouring entries with the same code thus
  // go to different sums and need not wait for each other.
  std::size_t j = begin;
  for (; j + 1 < end; j += 2) {
    const std::uint8_t even = code[j], odd = code[j + 1];
    for (std::size_t b = 0; b < B; ++b) {
      bins[0][b][even] += entries[b][j];
      bins[1][b][odd] += entries[b][j + 1];
    }
  }
  if (j < end)
    for (std::size_t b = 0; b < B; ++b) bins[0][b][code[j]] += entries[b][j];
}

}  // namespace

TypingKernel::TypingKernel(const std::vector<std::string_view>& rows,
                           std::span<const std::int64_t> typeKeys, const std::vector<int>& columns,
                           double errorRate)
    : error_(errorRate), negligible_(std::ldexp(errorRate, -200)) {
  const std::size_t n = rows.size();
  // Only the model's columns are compared: haplotypes that differ elsewhere have the same kernel
  // values and can share a unit.
  auto sameUnit = [&](std::size_t a, std::size_t b) {
    if (typeKeys[a] != typeKeys[b]) return false;
    for (int c : columns)
      if (rows[a][c] != rows[b][c]) return false;
    return true;
  };
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  // Sorting by type, then alleles, puts equal haplotypes side by side for the merge below and
  // makes each type one contiguous range of units. The index as last key fixes which haplotype
  // represents a unit.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (typeKeys[a] != typeKeys[b]) return typeKeys[a] < typeKeys[b];
    for (int c : columns)
      if (rows[a][c] != rows[b][c]) return rows[a][c] < rows[b][c];
    return a < b;
  });

  std::vector<std::size_t> representative;
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && sameUnit(order[i - 1], order[i])) {
      weight_.back() += 1;
    } else {
      representative.push_back(order[i]);
      weight_.push_back(1);
    }
  }
  units_ = representative.size();
  typeBegin_.resize(units_);
  typeEnd_.resize(units_);
  for (std::size_t begin = 0, end; begin < units_; begin = end) {
    const std::int64_t key = typeKeys[representative[begin]];
    double members = 0;
    for (end = begin; end < units_ && typeKeys[representative[end]] == key; ++end)
      members += weight_[end];
    for (std::size_t u = begin; u < end; ++u) {
      typeBegin_[u] = begin;
      typeEnd_[u] = end;
      // Members are counted in haplotypes, not units: a type made of one unit of weight 2 is
      // scored, since each copy still has the other when left out.
      if (members >= 2) {
        rowUnit_.push_back(u);
        scoredWeight_ += weight_[u];
      }
    }
  }

  // Worked out in floating point, so the product cannot wrap, and before the big tables are
  // allocated. If every unit is scored, 16384 units reach the limit with the kernel alone (16384 *
  // 16384 * 8 bytes).
  const double bytes =
      static_cast<double>(rowUnit_.size()) * static_cast<double>(units_) * sizeof(double) +
      static_cast<double>(units_) * static_cast<double>(columns.size());
  if (bytes > kMemoryLimit) {
    std::ostringstream text;
    text << "choosing tags for typing would need about " << std::llround(bytes / (1024 * 1024))
         << " MiB for the kernel of " << units_ << " distinct haplotypes (" << rowUnit_.size()
         << " of them typed), more than the " << std::llround(kMemoryLimit / (1024 * 1024))
         << " MiB it may take; use fewer haplotypes";
    throw Error(text.str());
  }

  // Allele codes in byte order, the missing code last.
  codes_.resize(columns.size() * units_);
  alleles_.resize(columns.size());
  for (std::size_t k = 0; k < columns.size(); ++k) {
    std::array<bool, kCodes> seen{};
    for (std::size_t r : representative)
      seen[static_cast<unsigned char>(rows[r][columns[k]])] = true;
    std::array<std::uint8_t, kCodes> codeOf{};
    std::size_t alleles = 0;
    for (std::size_t ch = 0; ch < kCodes; ++ch)
      if (seen[ch] && ch != static_cast<unsigned char>(kNoAllele))
        codeOf[ch] = static_cast<std::uint8_t>(alleles++);
    // For a column with A, G and '-', A gets 0, G 1 and '-' 2. alleles_ thus holds both the number
    // of real alleles and the missing code, and no code in the column exceeds it.
    codeOf[static_cast<unsigned char>(kNoAllele)] = static_cast<std::uint8_t>(alleles);
    alleles_[k] = alleles;
    std::uint8_t* out = codes_.data() + k * units_;
    for (std::size_t u = 0; u < units_; ++u)
      out[u] = codeOf[static_cast<unsigned char>(rows[representative[u]][columns[k]])];
  }

  kernel_.resize(rowUnit_.size() * units_);
  sameExponent_.assign(rowUnit_.size(), 0);
  otherExponent_.assign(rowUnit_.size(), 0);
  for (std::size_t r = 0; r < rowUnit_.size(); ++r) {
    // With no column taken every K is 1, so an entry is just the unit's weight. Taking 1 off the
    // row's own unit leaves the haplotype itself out while its duplicates stay: a unit of weight 3
    // starts at 2 there.
    std::copy(weight_.begin(), weight_.end(), row(r));
    row(r)[rowUnit_[r]] -= 1;
    rescale(r);
    if (!blocks_.empty()) {
      Block& last = blocks_.back();
      // Rows of one type are consecutive, so a block is a run of them that shares the same type
      // range. blockScore relies on this when it takes the range from the first row only.
      if (last.count < kBlockRows && typeBegin_[rowUnit_[last.first]] == typeBegin_[rowUnit_[r]]) {
        ++last.count;
        continue;
      }
    }
    blocks_.push_back({r, 1});
  }
}

// Brings the largest entry of each side into [0.5, 1) and moves the power of two to that side's
// exponent, so products over many columns do not underflow. The sides are scaled apart because one
// may be far smaller than the other.
void TypingKernel::rescale(std::size_t r) {
  double* entries = row(r);
  const std::size_t begin = typeBegin_[rowUnit_[r]], end = typeEnd_[rowUnit_[r]];
  auto scale = [&](std::initializer_list<std::pair<std::size_t, std::size_t>> parts,
                   int& exponent) {
    double top = 0;
    for (auto [from, to] : parts)
      for (std::size_t j = from; j < to; ++j) top = std::max(top, entries[j]);
    // Happens when every unit is of one type, so the other side is empty. The own side has a
    // positive entry, as a scored type has at least one member left.
    if (top <= 0) return;
    int shift;
    // A top of 5 is 0.625 * 2^3: the entries are divided by 8 and the exponent grows by 3.
    std::frexp(top, &shift);
    exponent += shift;
    const double factor = std::ldexp(1.0, -shift);  // exact
    for (auto [from, to] : parts)
      for (std::size_t j = from; j < to; ++j) {
        const double x = entries[j] * factor;
        // An entry cut to zero stays zero, since later columns only multiply it.
        entries[j] = x < negligible_ ? 0.0 : x;
      }
  };
  scale({{begin, end}}, sameExponent_[r]);
  scale({{0, begin}, {end, units_}}, otherExponent_[r]);
}

// Changes the rows in place, so taking a slot twice would count its column twice. Parts cover
// separate rows and their exponents, so threads do not write to the same entries.
void TypingKernel::take(std::size_t slot, ThreadTeam& team) {
  const std::uint8_t* code = codes(slot);
  const std::size_t missing = alleles_[slot];
  // Rounded up: 130 rows make three parts, the last with 2 rows.
  const std::size_t parts = (scoredRows() + kRowsPerPart - 1) / kRowsPerPart;
  team.forEachPart(parts, [&](std::size_t part) {
    std::array<double, kCodes> factor;
    const std::size_t end = std::min(scoredRows(), (part + 1) * kRowsPerPart);
    for (std::size_t r = part * kRowsPerPart; r < end; ++r) {
      const std::size_t own = code[rowUnit_[r]];
      if (own == missing) continue;  // f = 1 throughout
      // Only codes 0 to missing are filled in, as the column holds no others. The own allele must
      // be set after the fill, which covers it too.
      std::fill_n(factor.begin(), missing, error_);
      factor[own] = 1 - error_;
      factor[missing] = 1;
      double* entries = row(r);
      for (std::size_t j = 0; j < units_; ++j) entries[j] *= factor[code[j]];
      rescale(r);
    }
  });
}

// Undefined without scored rows, as the weight it divides by is then zero. Each row counts once
// per haplotype in its unit.
double TypingKernel::objective() const {
  double sum = 0;
  for (std::size_t r = 0; r < scoredRows(); ++r) {
    const double* entries = row(r);
    const std::size_t begin = typeBegin_[rowUnit_[r]], end = typeEnd_[rowUnit_[r]];
    double same = 0, other = 0;
    for (std::size_t j = 0; j < begin; ++j) other += entries[j];
    for (std::size_t j = begin; j < end; ++j) same += entries[j];
    for (std::size_t j = end; j < units_; ++j) other += entries[j];
    sum += weight_[rowUnit_[r]] * logShare(same, other, otherExponent_[r] - sameExponent_[r]);
  }
  return sum / scoredWeight_;
}

// Sum over alleles a of bins[a] * f(own, a).
double TypingKernel::combine(const double* bins, std::size_t missing, std::size_t own) const {
  double sum = 0;
  for (std::size_t a = 0; a < missing; ++a)
    if (a != own) sum += bins[a];
  // A missing own allele gives f = 1 against everything; the loop above skipped nothing in that
  // case, as no allele has the missing code. Otherwise, with own 0, missing 2, error 0.02 and bins
  // 3, 1, 2, the result is 2 + 0.98 * 3 + 0.02 * 1 = 4.96.
  if (own == missing) return sum + bins[missing];
  return bins[missing] + (1 - error_) * bins[own] + error_ * sum;
}

template <std::size_t B>
double TypingKernel::blockScore(const Block& block, std::size_t slot, Bins& bins) const {
  // Since f depends only on the two alleles, adding entries up by allele first means f is applied
  // once per bin rather than once per unit. One pass over the column's codes serves all B rows,
  // and the kernel is left unchanged.
  const std::uint8_t* code = codes(slot);
  const std::size_t missing = alleles_[slot];
  const std::size_t begin = typeBegin_[rowUnit_[block.first]];
  const std::size_t end = typeEnd_[rowUnit_[block.first]];
  const double* entries[B];
  for (std::size_t b = 0; b < B; ++b) {
    // The scratch bins hold sums from the previous call, so the part this column uses is cleared
    // here.
    entries[b] = row(block.first + b);
    for (BinCopies* bin : {&bins.same, &bins.other})
      for (auto& copy : *bin) std::fill_n(copy[b], missing + 1, 0.0);
  }
  binRange<B>(code, entries, 0, begin, bins.other);
  binRange<B>(code, entries, begin, end, bins.same);
  binRange<B>(code, entries, end, units_, bins.other);
  double sum = 0;
  for (std::size_t b = 0; b < B; ++b) {
    for (BinCopies* bin : {&bins.same, &bins.other})
      for (std::size_t a = 0; a <= missing; ++a) (*bin)[0][b][a] += (*bin)[1][b][a];
    const std::size_t r = block.first + b;
    const std::size_t own = code[rowUnit_[r]];
    // The bins are sums of scaled entries, so the difference of the two exponents is passed on to
    // restore their true ratio.
    sum += weight_[rowUnit_[r]] * logShare(combine(bins.same[0][b], missing, own),
                                           combine(bins.other[0][b], missing, own),
                                           otherExponent_[r] - sameExponent_[r]);
  }
  return sum;
}

std::vector<double> TypingKernel::objectives(const std::vector<std::size_t>& slots,
                                             std::size_t chunk, ThreadTeam& team) const {
  std::vector<double> result(slots.size(), 0.0);
  // Rounded up: 10 slots in chunks of 4 make parts of 4, 4 and 2. Each part writes only its own
  // results and has its own bins.
  const std::size_t parts = (slots.size() + chunk - 1) / chunk;
  team.forEachPart(parts, [&](std::size_t part) {
    static constexpr auto kBlockScores = blockScores(std::make_index_sequence<kBlockRows>());
    Bins bins;
    const std::size_t first = part * chunk, last = std::min(slots.size(), first + chunk);
    for (const Block& block : blocks_)
      for (std::size_t s = first; s < last; ++s) {
        // Blocks form the outer loop, so a block's rows are reused for the whole chunk of columns.
        // Each column adds its blocks in the same order whatever the chunk or thread count, so its
        // rounding, and with it the pick, does not change.
        result[s] += (this->*kBlockScores[block.count - 1])(block, slots[s], bins);
      }
    for (std::size_t s = first; s < last; ++s) result[s] /= scoredWeight_;
  });
  return result;
}

}  // namespace tagsnp::typing_forward
