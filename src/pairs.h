// Telling pairs of kept types apart: by their consensus haplotypes and, for
// pairs whose consensus agree, by their members.
//
// Design: the pair marks are symmetric bit matrices over types, filled one
// SNP column at a time. At each column the types are split into classes by
// allele, and every type's row gains the types of other definite classes in
// one word-wide OR per 64 types. The columns that tell one pair apart are
// derived on demand, so no per-pair or per-SNP lists are kept.
#pragma once

#include <array>
#include <span>

#include "records.h"

namespace tagsnp {

// The kept types' consensus alleles, column-major: column c holds the
// allele of every type at c.
struct ConsensusColumns {
  std::size_t typeCount = 0;
  std::size_t columnCount = 0;
  std::vector<char> alleles;

  std::string_view column(std::size_t c) const {
    return {alleles.data() + c * typeCount, typeCount};
  }
};

ConsensusColumns transposeConsensus(const CastTable& castTable, std::size_t typeCount);

// The split of the types by their alleles at one column.
class ColumnSplit {
 public:
  explicit ColumnSplit(std::size_t typeCount);

  // Splits the types by `alleles` (one character per type).
  void load(std::string_view alleles);
  // The types that the loaded column tells `type` apart from (none when
  // `type` is masked there), as bits over types.
  std::span<const std::uint64_t> separatedFrom(std::size_t type) const;
  bool isDefinite(std::size_t type) const { return typeClass_[type] >= 0; }
  // Number of distinct definite alleles at the loaded column.
  int classCount() const { return static_cast<int>(classAllele_.size()); }

 private:
  std::size_t typeCount_;
  std::size_t words_;
  std::array<int, 256> classOf_{};  // allele → class, -1 when absent
  std::vector<unsigned char> classAllele_;
  std::vector<int> typeClass_;            // type → class, -1 when masked
  std::vector<std::uint64_t> separated_;  // per class: definite types not in it
  std::vector<std::uint64_t> none_;
};

// Number of unordered pairs of types that a column with these alleles (one
// per type) tells apart: pairs of definite, different alleles.
std::int64_t separatedPairs(std::string_view alleles);

// Fills the consensus marks of every pair of the first n kept types.
void pairCompare(const ConsensusColumns& columns, PairTable& pairTable, std::size_t n);

// The columns that tell the consensus haplotypes of types a and b apart.
IndexList consensusColumns(const CastTable& castTable, std::size_t a, std::size_t b);

// Marks membersDiffer for every pair whose consensus agree and no member of
// one type has the haplotype of a member of the other.
void dataPropose(const PeopleTable& copy, const CastTable& castTable, PairTable& pairTable,
                 std::size_t n);

// The member-level comparison of one pair, by its members' rows in `copy`.
struct MemberComparison {
  bool membersDiffer = false;
  IndexList columns;  // in order of first discovery over member pairs
};
MemberComparison pairCompare1(const PeopleTable& copy, const TypePair& typePair, std::size_t startA,
                              std::size_t startB, std::size_t countA, std::size_t countB);

}  // namespace tagsnp
