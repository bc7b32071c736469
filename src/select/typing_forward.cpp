#include "select/typing_forward.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <map>
#include <numbers>
#include <numeric>
#include <sstream>
#include <string>
#include <utility>

#include "shared/text_fields.h"
#include "shared/diagnostics.h"
#include "shared/parallel.h"

namespace tagsnp {
namespace {

constexpr char kNoAllele = '-';
// The kernel may take about this much memory.
constexpr double kMemoryLimit = 2.0 * 1024 * 1024 * 1024;
// Rows scored together: each allele code read serves all of them, and their
// bins make independent chains of additions.
constexpr std::size_t kBlockRows = 8;
// Kernel rows a thread updates at a time after a pick.
constexpr std::size_t kRowsPerPart = 64;
// An allele code is a byte; the missing code follows the alleles.
constexpr std::size_t kCodes = 256;

// The haplotypes without a trailing CR, checked to be as many as the keys
// and of one length.
std::vector<std::string_view> checkedRows(std::span<const std::string_view> haplotypes,
                                          std::span<const std::int64_t> typeKeys) {
  if (haplotypes.size() != typeKeys.size())
    throw Error(std::to_string(haplotypes.size()) + " haplotypes but " +
                std::to_string(typeKeys.size()) + " type keys");
  std::vector<std::string_view> rows;
  rows.reserve(haplotypes.size());
  for (std::string_view haplotype : haplotypes) {
    rows.push_back(withoutCarriageReturn(haplotype));
    if (rows.back().size() != rows.front().size())
      throw Error("haplotype " + std::to_string(rows.size()) + " has " +
                  std::to_string(rows.back().size()) + " alleles but haplotype 1 has " +
                  std::to_string(rows.front().size()));
  }
  return rows;
}

void checkErrorRate(double errorRate) {
  // Below about 1e-300 the kernel's entries would leave the range of doubles.
  if (!(errorRate >= 1e-300 && errorRate < 1)) {
    std::ostringstream text;
    text << "the typing error rate must lie between 0 and 1, not " << errorRate;
    throw Error(text.str());
  }
}

void checkColumn(int column, std::size_t length, const char* list) {
  if (column < 0 || static_cast<std::size_t>(column) >= length)
    throw Error(std::string(list) + " column " + std::to_string(column) +
                " is out of range: the haplotypes have " + std::to_string(length) + " columns");
}

// log(same / (same + other * 2^shift)) for same > 0 and other >= 0, safe when
// the two sides are far apart in scale.
double logShare(double same, double other, int shift) {
  if (other <= 0) return 0.0;
  const double x = std::log(other) - std::log(same) + shift * std::numbers::ln2;
  return x > 0 ? -(x + std::log1p(std::exp(-x))) : -std::log1p(std::exp(x));
}

// The distinct (haplotype, type) units of a panel, sorted by type, with the
// kernel rows of the scored ones.
//
// Row r (unit i) holds w'_j K_ij for every unit j, w'_j the copies of j left
// when i's copy is out (w_i - 1 for j = i). The ratio P_i does not change
// when a row is scaled, but the entries of i's own type (the numerator) and
// of the other types may drift far apart; each of the two parts is kept
// scaled by a power of two of its own so that neither underflows.
class TypingModel {
 public:
  // Units are told apart by the alleles of `columns` (the others are the
  // same in every haplotype or are never taken); slot k stands for columns[k].
  TypingModel(const std::vector<std::string_view>& rows, std::span<const std::int64_t> typeKeys,
              const std::vector<int>& columns, double errorRate);

  std::size_t scoredRows() const { return rowUnit_.size(); }

  // Multiplies the kernel by column slot's factor f.
  void take(std::size_t slot, ThreadTeam& team);

  // J of the columns taken.
  double objective() const;

  // J of the columns taken and slots[s], for each s; every slot is scored by
  // the same operations whatever the chunks and threads.
  std::vector<double> objectives(const std::vector<std::size_t>& slots, std::size_t chunk,
                                 ThreadTeam& team) const;

 private:
  struct Block {  // rows [first, first + count) of one type
    std::size_t first = 0;
    std::size_t count = 0;
  };
  // Two copies of each bin, for even and odd j, so that a run of one
  // allele does not make every addition wait on the one before.
  using BinCopies = double[2][kBlockRows][kCodes];
  struct Bins {
    BinCopies same;
    BinCopies other;
  };

  double* row(std::size_t r) { return kernel_.data() + r * units_; }
  const double* row(std::size_t r) const { return kernel_.data() + r * units_; }
  const std::uint8_t* codes(std::size_t slot) const { return codes_.data() + slot * units_; }
  void rescale(std::size_t r);
  double combine(const double* bins, std::size_t missing, std::size_t own) const;
  template <std::size_t B>
  double blockScore(const Block& block, std::size_t slot, Bins& bins) const;
  // blockScore<B> for B = 1 .. kBlockRows.
  template <std::size_t... B>
  static constexpr auto blockScores(std::index_sequence<B...>) {
    return std::array{&TypingModel::blockScore<B + 1>...};
  }

  double error_;
  double negligible_;                             // kernel entries below this (scaled) are dropped
  std::size_t units_ = 0;                         // D
  std::vector<double> weight_;                    // copies of each unit
  std::vector<std::size_t> typeBegin_, typeEnd_;  // each unit's type's units
  std::vector<std::uint8_t> codes_;               // slot-major allele codes of the units
  std::vector<std::size_t> alleles_;              // alleles of each slot = its missing code
  std::vector<std::size_t> rowUnit_;              // unit of each scored row
  std::vector<double> kernel_;                    // scored rows x units
  std::vector<int> sameExponent_, otherExponent_;
  std::vector<Block> blocks_;
  double scoredWeight_ = 0;
};

TypingModel::TypingModel(const std::vector<std::string_view>& rows,
                         std::span<const std::int64_t> typeKeys, const std::vector<int>& columns,
                         double errorRate)
    : error_(errorRate), negligible_(std::ldexp(errorRate, -200)) {
  const std::size_t n = rows.size();
  auto sameUnit = [&](std::size_t a, std::size_t b) {
    if (typeKeys[a] != typeKeys[b]) return false;
    for (int c : columns)
      if (rows[a][c] != rows[b][c]) return false;
    return true;
  };
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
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
      if (members >= 2) {
        rowUnit_.push_back(u);
        scoredWeight_ += weight_[u];
      }
    }
  }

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
    std::copy(weight_.begin(), weight_.end(), row(r));
    row(r)[rowUnit_[r]] -= 1;
    rescale(r);
    if (!blocks_.empty()) {
      Block& last = blocks_.back();
      if (last.count < kBlockRows && typeBegin_[rowUnit_[last.first]] == typeBegin_[rowUnit_[r]]) {
        ++last.count;
        continue;
      }
    }
    blocks_.push_back({r, 1});
  }
}

void TypingModel::rescale(std::size_t r) {
  double* entries = row(r);
  const std::size_t begin = typeBegin_[rowUnit_[r]], end = typeEnd_[rowUnit_[r]];
  auto scale = [&](std::initializer_list<std::pair<std::size_t, std::size_t>> parts,
                   int& exponent) {
    double top = 0;
    for (auto [from, to] : parts)
      for (std::size_t j = from; j < to; ++j) top = std::max(top, entries[j]);
    if (top <= 0) return;
    int shift;
    std::frexp(top, &shift);
    exponent += shift;
    const double factor = std::ldexp(1.0, -shift);  // exact
    for (auto [from, to] : parts)
      for (std::size_t j = from; j < to; ++j) {
        const double x = entries[j] * factor;
        entries[j] = x < negligible_ ? 0.0 : x;
      }
  };
  scale({{begin, end}}, sameExponent_[r]);
  scale({{0, begin}, {end, units_}}, otherExponent_[r]);
}

void TypingModel::take(std::size_t slot, ThreadTeam& team) {
  const std::uint8_t* code = codes(slot);
  const std::size_t missing = alleles_[slot];
  const std::size_t parts = (scoredRows() + kRowsPerPart - 1) / kRowsPerPart;
  team.forEachPart(parts, [&](std::size_t part) {
    std::array<double, kCodes> factor;
    const std::size_t end = std::min(scoredRows(), (part + 1) * kRowsPerPart);
    for (std::size_t r = part * kRowsPerPart; r < end; ++r) {
      const std::size_t own = code[rowUnit_[r]];
      if (own == missing) continue;  // f = 1 throughout
      std::fill_n(factor.begin(), missing, error_);
      factor[own] = 1 - error_;
      factor[missing] = 1;
      double* entries = row(r);
      for (std::size_t j = 0; j < units_; ++j) entries[j] *= factor[code[j]];
      rescale(r);
    }
  });
}

double TypingModel::objective() const {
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
double TypingModel::combine(const double* bins, std::size_t missing, std::size_t own) const {
  double sum = 0;
  for (std::size_t a = 0; a < missing; ++a)
    if (a != own) sum += bins[a];
  if (own == missing) return sum + bins[missing];
  return bins[missing] + (1 - error_) * bins[own] + error_ * sum;
}

// bins[j % 2][b][code[j]] += entries[b][j] for j in [begin, end).
template <std::size_t B>
void binRange(const std::uint8_t* code, const double* const* entries, std::size_t begin,
              std::size_t end, double (&bins)[2][kBlockRows][kCodes]) {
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

template <std::size_t B>
double TypingModel::blockScore(const Block& block, std::size_t slot, Bins& bins) const {
  const std::uint8_t* code = codes(slot);
  const std::size_t missing = alleles_[slot];
  const std::size_t begin = typeBegin_[rowUnit_[block.first]];
  const std::size_t end = typeEnd_[rowUnit_[block.first]];
  const double* entries[B];
  for (std::size_t b = 0; b < B; ++b) {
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
    sum += weight_[rowUnit_[r]] * logShare(combine(bins.same[0][b], missing, own),
                                           combine(bins.other[0][b], missing, own),
                                           otherExponent_[r] - sameExponent_[r]);
  }
  return sum;
}

std::vector<double> TypingModel::objectives(const std::vector<std::size_t>& slots,
                                            std::size_t chunk, ThreadTeam& team) const {
  std::vector<double> result(slots.size(), 0.0);
  const std::size_t parts = (slots.size() + chunk - 1) / chunk;
  team.forEachPart(parts, [&](std::size_t part) {
    static constexpr auto kBlockScores = blockScores(std::make_index_sequence<kBlockRows>());
    Bins bins;
    const std::size_t first = part * chunk, last = std::min(slots.size(), first + chunk);
    for (const Block& block : blocks_)
      for (std::size_t s = first; s < last; ++s) {
        result[s] += (this->*kBlockScores[block.count - 1])(block, slots[s], bins);
      }
    for (std::size_t s = first; s < last; ++s) result[s] /= scoredWeight_;
  });
  return result;
}

}  // namespace

std::vector<int> chooseTagsForTyping(std::span<const std::string_view> haplotypes,
                                     std::span<const std::int64_t> typeKeys,
                                     const TypingForwardSettings& settings) {
  const std::vector<std::string_view> rows = checkedRows(haplotypes, typeKeys);
  checkErrorRate(settings.errorRate);
  const std::size_t length = rows.empty() ? 0 : rows.front().size();

  enum : char { kOpen, kExcluded, kTaken };
  std::vector<char> state(length, kOpen);
  for (int c : settings.exclude) {
    checkColumn(c, length, "exclude");
    state[c] = kExcluded;
  }
  for (int c : settings.include) {
    checkColumn(c, length, "include");
    if (state[c] == kExcluded)
      throw Error("column " + std::to_string(c) + " is both included and excluded");
    if (state[c] == kTaken) throw Error("column " + std::to_string(c) + " is included twice");
    state[c] = kTaken;
  }
  std::vector<int> chosen(settings.include.begin(), settings.include.end());
  auto full = [&] { return settings.maxTags > 0 && chosen.size() >= settings.maxTags; };
  if (full()) return chosen;

  // A column with one allele character throughout scales every kernel entry
  // alike and leaves J as it is.
  std::vector<char> varies(length, 0);
  for (std::string_view row : rows)
    for (std::size_t c = 0; c < length; ++c) varies[c] |= row[c] != rows.front()[c];
  std::vector<int> columns(settings.include.begin(), settings.include.end());
  std::vector<int> candidates;     // column of each open candidate
  std::vector<std::size_t> slots;  // its slot in the model
  for (std::size_t c = 0; c < length; ++c)
    if (state[c] == kOpen && varies[c]) {
      candidates.push_back(static_cast<int>(c));
      slots.push_back(columns.size());
      columns.push_back(static_cast<int>(c));
    }
  if (candidates.empty()) return chosen;

  TypingModel model(rows, typeKeys, columns, settings.errorRate);
  if (model.scoredRows() == 0) return chosen;
  const std::size_t threads = threadsFor(settings.threads);
  ThreadTeam team(threads);
  for (std::size_t k = 0; k < settings.include.size(); ++k) model.take(k, team);

  double current = model.objective();
  while (!candidates.empty() && !full()) {
    const std::size_t chunk = std::clamp<std::size_t>(candidates.size() / (4 * threads), 1, 16);
    const std::vector<double> scores = model.objectives(slots, chunk, team);
    std::size_t best = 0;
    for (std::size_t s = 1; s < scores.size(); ++s)
      if (scores[s] > scores[best]) best = s;  // ties keep the lower column
    if (!(scores[best] - current > settings.minGain)) break;
    chosen.push_back(candidates[best]);
    model.take(slots[best], team);
    current = scores[best];
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(best));
    slots.erase(slots.begin() + static_cast<std::ptrdiff_t>(best));
  }
  return chosen;
}

double meanLeaveOneOutLogPosterior(std::span<const std::string_view> haplotypes,
                                   std::span<const std::int64_t> typeKeys,
                                   std::span<const int> tags, double errorRate) {
  const std::vector<std::string_view> rows = checkedRows(haplotypes, typeKeys);
  checkErrorRate(errorRate);
  const std::size_t length = rows.empty() ? 0 : rows.front().size();
  for (int c : tags) checkColumn(c, length, "tag");

  const std::size_t n = rows.size();
  std::map<std::int64_t, std::size_t> members;
  for (std::int64_t key : typeKeys) ++members[key];
  const double logAgree = std::log1p(-errorRate), logDiffer = std::log(errorRate);
  // log K_ij for every other j, then each sum in log space, from its own top.
  const double none = -std::numeric_limits<double>::infinity();
  std::vector<double> logKernel(n);
  double sum = 0;
  std::size_t scored = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (members[typeKeys[i]] < 2) continue;
    double topSame = none, topAll = none;
    for (std::size_t j = 0; j < n; ++j) {
      if (j == i) continue;
      std::size_t agree = 0, differ = 0;
      for (int c : tags) {
        const char x = rows[i][c], y = rows[j][c];
        if (x == kNoAllele || y == kNoAllele) continue;
        ++(x == y ? agree : differ);
      }
      logKernel[j] =
          static_cast<double>(agree) * logAgree + static_cast<double>(differ) * logDiffer;
      topAll = std::max(topAll, logKernel[j]);
      if (typeKeys[j] == typeKeys[i]) topSame = std::max(topSame, logKernel[j]);
    }
    double same = 0, all = 0;
    for (std::size_t j = 0; j < n; ++j) {
      if (j == i) continue;
      all += std::exp(logKernel[j] - topAll);
      if (typeKeys[j] == typeKeys[i]) same += std::exp(logKernel[j] - topSame);
    }
    sum += (topSame + std::log(same)) - (topAll + std::log(all));
    ++scored;
  }
  return scored == 0 ? 0.0 : sum / static_cast<double>(scored);
}

}  // namespace tagsnp
