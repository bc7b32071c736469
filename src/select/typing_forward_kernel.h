// The kernel of the typing forward selection (typing_forward.h): the
// distinct haplotype units of a panel, the kernel rows of the typed ones,
// and J of the columns taken with each candidate column added.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/parallel.h"

namespace tagsnp::typing_forward {

inline constexpr char kNoAllele = '-';
// Rows scored together: each allele code read serves all of them, and their
// bins make independent chains of additions.
inline constexpr std::size_t kBlockRows = 8;
// An allele code is a byte; the missing code follows the alleles.
inline constexpr std::size_t kCodes = 256;

// The distinct (haplotype, type) units of a panel, sorted by type, with the
// kernel rows of the scored ones.
//
// Row r (unit i) holds w'_j K_ij for every unit j, w'_j the copies of j left
// when i's copy is out (w_i - 1 for j = i). The ratio P_i does not change
// when a row is scaled, but the entries of i's own type (the numerator) and
// of the other types may drift far apart; each of the two parts is kept
// scaled by a power of two of its own so that neither underflows.
class TypingKernel {
 public:
  // Units are told apart by the alleles of `columns` (the others are the
  // same in every haplotype or are never taken); slot k stands for columns[k].
  TypingKernel(const std::vector<std::string_view>& rows, std::span<const std::int64_t> typeKeys,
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
    return std::array{&TypingKernel::blockScore<B + 1>...};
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

}  // namespace tagsnp::typing_forward
