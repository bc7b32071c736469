// Sets of types as bits, shared by the pair marks, the covers and the
// selection methods.
//
// Design: every question "which types does this SNP tell type t apart
// from" is answered from the consensus alleles of one column at a time. The
// consensus is transposed once so that a column is a contiguous run of one
// allele per type; a ColumnSplit turns it into one bit set per allele, and
// the types a column tells t apart from are the definite types outside t's
// allele, a word-wide XOR per 64 types. Pair marks are square bit matrices
// over types, filled and cleared one such word at a time.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tagsnp {

using Word = std::uint64_t;
inline constexpr std::size_t kWordBits = 64;

inline std::size_t wordsFor(std::size_t bits) { return (bits + kWordBits - 1) / kWordBits; }

// Bits set in (x[w] ^ y[w]) & z[w] over `words` words.
std::size_t countXorAnd(const Word* x, const Word* y, const Word* z, std::size_t words);

// Square bit matrix over types: bit (a, b) of row a.
class BitMatrix {
 public:
  BitMatrix() = default;
  explicit BitMatrix(std::size_t side)
      : side_(side), words_(wordsFor(side)), bits_(side * words_, 0) {}

  std::size_t side() const { return side_; }
  std::size_t wordsPerRow() const { return words_; }
  bool test(std::size_t a, std::size_t b) const {
    return (bits_[a * words_ + b / kWordBits] >> (b % kWordBits)) & 1u;
  }
  void set(std::size_t a, std::size_t b) {
    bits_[a * words_ + b / kWordBits] |= Word{1} << (b % kWordBits);
  }
  void clear(std::size_t a, std::size_t b) {
    bits_[a * words_ + b / kWordBits] &= ~(Word{1} << (b % kWordBits));
  }
  // Number of bits set in row a.
  std::size_t rowCount(std::size_t a) const;
  std::span<Word> row(std::size_t a) { return {bits_.data() + a * words_, words_}; }
  std::span<const Word> row(std::size_t a) const { return {bits_.data() + a * words_, words_}; }

 private:
  std::size_t side_ = 0;
  std::size_t words_ = 0;
  std::vector<Word> bits_;
};

// Consensus haplotypes of the types by column: column c holds the allele of
// every type at c. Either transposed once (column-major `alleles`), or left
// row-major (`rows`) for a ColumnReader to transpose the columns a stage
// visits, as it visits them.
struct ConsensusColumns {
  std::size_t typeCount = 0;
  std::size_t columnCount = 0;
  std::vector<char> alleles;           // column-major, when transposed
  std::vector<std::string_view> rows;  // the haplotypes, when not

  bool transposed() const { return rows.empty(); }
  // Column c of a transposed consensus.
  std::string_view column(std::size_t c) const {
    return {alleles.data() + c * typeCount, typeCount};
  }
};

// Transposes haplotypes of equal length (one per type), on up to `threads` threads.
ConsensusColumns transposeConsensus(std::span<const std::string_view> haplotypes,
                                    std::size_t threads = 1);

// The same haplotypes, viewed row-major and not transposed.
ConsensusColumns consensusByRow(std::span<const std::string_view> haplotypes);

// The columns of a ConsensusColumns, of either layout. On a row-major one,
// columns asked for in order are transposed 64 at a time, others one by one;
// a view stays valid until the next call.
class ColumnReader {
 public:
  explicit ColumnReader(const ConsensusColumns& columns) : columns_(columns) {}
  std::string_view column(std::size_t c);

 private:
  const ConsensusColumns& columns_;
  std::vector<char> block_;
  std::size_t blockStart_ = 0;
  std::size_t blockSize_ = 0;
  std::size_t next_ = 0;  // the column after the block
};

// The split of the types by their alleles at one column.
class ColumnSplit {
 public:
  explicit ColumnSplit(std::size_t typeCount);

  // Splits the types by `alleles` (one character per type).
  void load(std::string_view alleles);
  bool isDefinite(std::size_t type) const { return typeClass_[type] >= 0; }
  // Number of distinct definite alleles at the loaded column.
  int classCount() const { return static_cast<int>(classAllele_.size()); }
  // Word w of the types the loaded column tells a definite `type` apart from.
  Word partners(std::size_t type, std::size_t w) const {
    return definite_[w] ^ classes_[static_cast<std::size_t>(typeClass_[type]) * words_ + w];
  }
  // Those partners as the two bit sets whose XOR they are: the definite
  // types, and the types that share a definite `type`'s allele.
  const Word* definiteWords() const { return definite_.data(); }
  const Word* sameAlleleWords(std::size_t type) const {
    return classes_.data() + static_cast<std::size_t>(typeClass_[type]) * words_;
  }

 private:
  std::size_t typeCount_;
  std::size_t words_;
  std::array<int, 256> classOf_{};  // allele → class, -1 when absent
  std::vector<unsigned char> classAllele_;
  std::vector<int> typeClass_;  // type → class, -1 when masked
  std::vector<Word> definite_;
  std::vector<Word> classes_;  // one bit set per allele, in order of appearance
};

}  // namespace tagsnp
