/*
 * Serves consensus alleles column by column and splits a column into bit sets of types.
 * transposeConsensus lays all columns out at once, while consensusByRow keeps the rows and leaves
 * ColumnReader to transpose small blocks on demand. ColumnSplit::load takes one column's alleles,
 * one per type, and rebuilds its sets from them.
 */
#include "shared/bitsets.h"

#include <algorithm>

#include "shared/alleles.h"
#include "shared/kernels.h"
#include "shared/parallel.h"

namespace tagsnp {

std::size_t countXorAnd(const Word* x, const Word* y, const Word* z, std::size_t words) {
  return popcountXorAnd(x, y, z, words);
}

std::size_t BitMatrix::rowCount(std::size_t a) const {
  return popcountWords(row(a).data(), words_);
}

ConsensusColumns transposeConsensus(std::span<const std::string_view> haplotypes,
                                    std::size_t threads) {
  ConsensusColumns columns;
  const std::size_t n = haplotypes.size();
  const std::size_t length = n == 0 ? 0 : haplotypes.front().size();
  columns.typeCount = n;
  columns.columnCount = length;
  // Column c fills the n characters from c * n, one per type; every haplotype must be as long as
  // the first.
  columns.alleles.resize(n * length);
  // In 64 x 64 tiles, so that the tile's reads and writes both stay in L1;
  // plain pointers, so that the stores cannot be taken to alias them.
  constexpr std::size_t kTile = 64;
  std::vector<const char*> pointers(n);
  for (std::size_t t = 0; t < n; ++t) pointers[t] = haplotypes[t].data();
  const char* const* rows = pointers.data();
  char* out = columns.alleles.data();
  // Each part writes its own run of columns.
  constexpr std::size_t kColumnsPerPart = 16 * kTile;
  // The part count rounds up: 2500 columns make parts of 1024, 1024 and 452. Their output ranges
  // are disjoint, so the parts need no locking.
  forEachPart(threads, (length + kColumnsPerPart - 1) / kColumnsPerPart, [&](std::size_t part) {
    const std::size_t begin = part * kColumnsPerPart;
    const std::size_t end = std::min(length, begin + kColumnsPerPart);
    for (std::size_t t0 = 0; t0 < n; t0 += kTile) {
      const std::size_t t1 = std::min(n, t0 + kTile);
      for (std::size_t c0 = begin; c0 < end; c0 += kTile) {
        const std::size_t c1 = std::min(end, c0 + kTile);
        for (std::size_t c = c0; c < c1; ++c) {
          char* __restrict column = out + c * n;
          for (std::size_t t = t0; t < t1; ++t) column[t] = rows[t][c];
        }
      }
    }
  });
  return columns;
}

ConsensusColumns consensusByRow(std::span<const std::string_view> haplotypes) {
  ConsensusColumns columns;
  columns.typeCount = haplotypes.size();
  columns.columnCount = haplotypes.empty() ? 0 : haplotypes.front().size();
  columns.rows.assign(haplotypes.begin(), haplotypes.end());
  return columns;
}

// When the columns are not transposed, the view points into block_, so a later call that loads
// another block overwrites it.
std::string_view ColumnReader::column(std::size_t c) {
  if (columns_.transposed()) return columns_.column(c);
  const std::size_t n = columns_.typeCount;
  if (c >= blockStart_ && c < blockStart_ + blockSize_)
    return {block_.data() + (c - blockStart_) * n, n};
  constexpr std::size_t kBlock = 64;
  // Reading in sequence loads up to 64 columns, a jump just one. After a jump to column 10, asking
  // for 11 loads 11 to 74, or fewer at the end of the table.
  const bool inOrder = c == next_;
  blockStart_ = c;
  blockSize_ = inOrder ? std::min(kBlock, columns_.columnCount - c) : 1;
  next_ = c + blockSize_;
  block_.resize(blockSize_ * n);
  char* out = block_.data();
  for (std::size_t t = 0; t < n; ++t) {
    const char* row = columns_.rows[t].data() + c;
    for (std::size_t k = 0; k < blockSize_; ++k) out[k * n + t] = row[k];
  }
  return {block_.data(), n};
}

ColumnSplit::ColumnSplit(std::size_t typeCount)
    : typeCount_(typeCount),
      words_(wordsFor(typeCount)),
      typeClass_(typeCount, -1),
      definite_(words_, 0) {
  classOf_.fill(-1);
}

void ColumnSplit::load(std::string_view alleles) {
  // Resets only the entries the previous column used, so it must come before classAllele_ is
  // cleared.
  for (unsigned char allele : classAllele_) classOf_[allele] = -1;
  classAllele_.clear();
  classes_.clear();
  std::fill(definite_.begin(), definite_.end(), Word{0});
  for (std::size_t t = 0; t < typeCount_; ++t) {
    auto allele = static_cast<unsigned char>(alleles[t]);
    if (allele == static_cast<unsigned char>(kMaskCharacter)) {
      typeClass_[t] = -1;
      continue;
    }
    int k = classOf_[allele];
    // Classes are numbered by first appearance: "GA-G" gives G class 0 and A class 1, typeClass_
    // 0, 1, -1, 0, and definite bits 0, 1 and 3.
    if (k < 0) {
      k = classOf_[allele] = static_cast<int>(classAllele_.size());
      classAllele_.push_back(allele);
      // Appends a zeroed run of words_ words for the new class; class k starts at word k * words_.
      classes_.resize(classes_.size() + words_, 0);
    }
    typeClass_[t] = k;
    const Word bit = Word{1} << (t % kWordBits);
    definite_[t / kWordBits] |= bit;
    classes_[static_cast<std::size_t>(k) * words_ + t / kWordBits] |= bit;
  }
}

}  // namespace tagsnp
