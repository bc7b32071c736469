// Records shared by every stage of the pipeline.
//
// The people file's bytes are loaded once and every record refers into them
// with string views, so a panel costs one copy of its file plus a few words a
// record. Tables are vectors sized to their input; there are no capacities.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "shared/bitsets.h"

namespace tagsnp {

// One line of the people file.
struct PersonRecord {
  std::string_view typeLabel;    // label text as written
  std::string_view haplotype;    // one allele character per SNP column
  std::int64_t typeKey = 0;      // the label's number, read once
  std::int64_t memberCount = 0;  // castTable only: members of the type
  std::size_t line = 0;          // line of the people file (1-based)
  // People tables: hashHaplotype of the haplotype as read, or 0 where readFile left it
  // to be computed when needed.
  std::uint64_t haplotypeHash = 0;
};

// A fast 64-bit hash of a haplotype, never 0; equal hashes are confirmed by
// comparing the bytes.
std::uint64_t hashHaplotype(std::string_view haplotype);

using PeopleTable = std::vector<PersonRecord>;

// One representative record per type, type t in row t. After the masking
// pass each row's haplotype views the type's consensus in `consensusStore`
// (or where the pass over the file folded it).
struct CastTable {
  std::vector<PersonRecord> rows;
  std::vector<char> consensusStore;  // typeNum × L masked haplotypes

  // The haplotypes of the first `count` rows.
  std::vector<std::string_view> haplotypes(std::size_t count) const {
    std::vector<std::string_view> views;
    for (std::size_t t = 0; t < count; ++t) views.push_back(rows[t].haplotype);
    return views;
  }

  CastTable() = default;
  CastTable(const CastTable&) = delete;  // rows view consensusStore
  CastTable& operator=(const CastTable&) = delete;
  CastTable(CastTable&&) = default;
  CastTable& operator=(CastTable&&) = default;
};

// Counters of the run; the active records are the first
// peopleNum - alleleNumberOne rows of the people tables.
struct RunCounts {
  std::size_t peopleNum = 0;        // records read
  std::size_t alleleNumberOne = 0;  // single-member types removed
  std::size_t typeNum = 0;          // current number of types
};

// A list of indices in insertion order.
using IndexList = std::vector<int>;

// Appends in constant time. Running out of memory here, as anywhere, throws
// std::bad_alloc, which ends the run without a report.
void insert(IndexList& list, int number);

// One unordered pair of kept types, typeA < typeB.
struct TypePair {
  int typeA = 0;
  int typeB = 0;
  bool consensusDiffers = false;  // some column tells the consensus apart
  bool membersDiffer = false;     // no member of A equals a member of B
};

// The marks of every pair of kept types, held as symmetric bit matrices.
// Pairs are numbered a = 0 … n-2, b = a+1 … n-1; the columns that tell a
// pair apart are derived on demand (pairColumns) rather than stored.
struct PairTable {
  std::size_t typeCount = 0;
  BitMatrix consensusDiffers;
  BitMatrix membersDiffer;  // empty when every pair's consensus differ

  std::size_t pairCount() const { return typeCount < 2 ? 0 : typeCount * (typeCount - 1) / 2; }
  TypePair pair(std::size_t a, std::size_t b) const {
    return {static_cast<int>(a), static_cast<int>(b), consensusDiffers.test(a, b),
            membersDiffer.side() > 0 && membersDiffer.test(a, b)};
  }
};

// One SNP column in the ranking, 8 bytes, so that a ranking of tens of
// millions of columns costs little beside the files.
struct SnpCover {
  int column = 0;
  // Pairs of kept types this column tells apart. A count above the largest
  // this field holds (over 92,681 types) is held at kMostPairsHeld; the
  // ranking's order is still that of the exact counts.
  std::uint32_t pairCount = 0;
};
inline constexpr std::uint32_t kMostPairsHeld = 0xffffffffU;

}  // namespace tagsnp
