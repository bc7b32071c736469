// Telling pairs of kept types apart: by their consensus haplotypes and, for
// pairs whose consensus agree, by their members.
//
// Design: the pair marks are symmetric bit matrices over types, filled one
// SNP column at a time from a ColumnSplit: every type's row gains the types
// the column tells it apart from in one word-wide OR per 64 types. The
// columns that tell one pair apart are derived on demand, so no per-pair or
// per-SNP lists are kept.
#pragma once

#include <span>
#include <string_view>

#include "records.h"
#include "shared/bitsets.h"

namespace tagsnp {

// Number of unordered pairs of types that a column with these alleles (one
// per type) tells apart: pairs of definite, different alleles.
std::int64_t separatedPairs(std::string_view alleles);

// Fills the consensus marks of every pair of the first n kept types.
// Rows of the marks are filled on up to `threads` threads.
void pairCompare(const ConsensusColumns& columns, PairTable& pairTable, std::size_t n,
                 std::size_t threads = 1);

// Marks membersDiffer for every pair whose consensus agree and no member of
// one type has the haplotype of a member of the other. Each haplotype of
// such types is hashed once and equal haplotypes are grouped across types,
// so the cost is linear in their members (no intersection per pair).
void dataPropose(const PeopleTable& copy, const CastTable& castTable, PairTable& pairTable,
                 std::size_t n, std::size_t threads = 1);

// The member-level comparison of one pair, by its members' rows in `copy`.
struct MemberComparison {
  bool membersDiffer = false;
  IndexList columns;  // in order of first discovery over member pairs
};
MemberComparison pairCompare1(const PeopleTable& copy, const TypePair& typePair, std::size_t startA,
                              std::size_t startB, std::size_t countA, std::size_t countB);

}  // namespace tagsnp
