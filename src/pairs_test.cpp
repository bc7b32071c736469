/*
 * Checks pair marks on tables small enough to work out by hand, and against slower pair-by-pair
 * answers on larger ones. Tests of the consensus marks go through compare, which stops after
 * pairCompare. Tests of the member marks build a Compared, which runs the whole chain from records
 * to dataPropose, because that step reads the consensus marks and the member counts left by the
 * earlier ones. The separatedPairs test stands apart and needs only a string of alleles.
 */
#include "pairs.h"

#include <gtest/gtest.h>

#include "grouping.h"
#include "support/unit_builders.h"

namespace tagsnp {
namespace {

using testing::castOf;
using testing::consensusColumns;

// Uses every row of the cast as a kept type and the default single thread, so pairCompare writes
// straight into the table's own matrix. dataPropose is not run, so membersDiffer means nothing in
// the result.
PairTable compare(const CastTable& cast) {
  PairTable pairs;
  pairCompare(transposeConsensus(cast.haplotypes(cast.rows.size())), pairs, cast.rows.size());
  return pairs;
}

TEST(Insert, KeepsInsertionOrderAndDuplicates) {
  IndexList list;
  EXPECT_TRUE(list.empty());
  // Values are appended as they come. pairCompare1 relies on this to hand back columns in order of
  // discovery rather than sorted.
  for (int v : {5, 2, 5}) insert(list, v);
  EXPECT_EQ(list, (IndexList{5, 2, 5}));
}

TEST(PairCompare, MarksPairsWithDefiniteDifferingAlleles) {
  CastTable cast = castOf({"AC-G", "AGTG", "AC-G"});
  PairTable pairs = compare(cast);
  ASSERT_EQ(pairs.pairCount(), 3u);
  EXPECT_TRUE(pairs.pair(0, 1).consensusDiffers);
  EXPECT_FALSE(pairs.pair(0, 2).consensusDiffers);
  EXPECT_TRUE(pairs.pair(1, 2).consensusDiffers);
  // Column 1 holds C against G. Column 2 holds a mask against T and so is not listed.
  EXPECT_EQ(consensusColumns(cast, 0, 1), (IndexList{1}));
  EXPECT_EQ(consensusColumns(cast, 0, 2), (IndexList{}));
  EXPECT_EQ(consensusColumns(cast, 1, 2), (IndexList{1}));
  // Differences only against a masked allele do not count.
  EXPECT_FALSE(compare(castOf({"A-", "-C"})).pair(0, 1).consensusDiffers);
  // One type takes the early return of pairCompare, which still sets typeCount, so the pair count
  // is 0 rather than stale.
  EXPECT_EQ(compare(castOf({"A"})).pairCount(), 0u);
  EXPECT_EQ(compare(castOf({"A", "C"})).pairCount(), 1u);
}

TEST(PairCompare, AgreesWithColumnListsOnManyTypes) {
  // 130 types over three words of bits: type t reads its bits over 8 columns,
  // with a mask wherever t is divisible by the column's number plus 3.
  std::vector<std::string> consensus;
  for (int t = 0; t < 130; ++t) {
    std::string h;
    // Type 6 becomes -CC-AAAA: it is masked at columns 0 and 3, as 6 is divisible by 3 and 6, and
    // its bits 1 and 2 give the two Cs. Type 0 is masked everywhere, so none of its pairs may be
    // marked.
    for (int c = 0; c < 8; ++c) h += t % (c + 3) == 0 ? '-' : "AC"[(t >> c) & 1];
    consensus.push_back(h);
  }
  CastTable cast = castOf(consensus);
  PairTable pairs = compare(cast);
  for (std::size_t a = 0; a < consensus.size(); ++a)
    for (std::size_t b = a + 1; b < consensus.size(); ++b)
      ASSERT_EQ(pairs.pair(a, b).consensusDiffers, !consensusColumns(cast, a, b).empty())
          << a << "," << b;
}

// Reads, groups and compares a panel; returns its tables.
struct Compared {
  // Declared first, so it is destroyed after the tables that were read from it.
  InputFile file;
  PeopleTable table, copy;
  CastTable cast;
  RunCounts counts;
  PairTable pairs;

  explicit Compared(const std::vector<std::pair<std::string, std::string>>& records)
      : file(testing::peopleFile(records)) {
    readFile(file, table, copy, counts);
    sortData(table);
    // dataPropose finds a type's members by adding up the member counts before it, so the rows of
    // copy must lie type by type in the order of the cast.
    sortData(copy);
    castData1(table, cast);
    typeNumber(table, cast, counts);
    excludeTypeOne(table, copy, cast, counts);
    castData2(table, cast);
    typeNumber(copy, cast, counts);
    // Must come before dataPropose, which skips types already told apart from all others, and both
    // must be given the same number of types.
    pairCompare(transposeConsensus(cast.haplotypes(counts.typeNum)), pairs, counts.typeNum);
    dataPropose(copy, cast, pairs, counts.typeNum);
  }
};

TEST(DataPropose, MarksPairsWhoseMembersAllDiffer) {
  Compared c({{"1", "AG"}, {"1", "GA"}, {"2", "AA"}, {"2", "GG"}});
  // Each type holds both A and G in both columns, so the consensus cannot separate them and the
  // pair is left to the members.
  ASSERT_FALSE(c.pairs.pair(0, 1).consensusDiffers);
  EXPECT_TRUE(c.pairs.pair(0, 1).membersDiffer);
  MemberComparison m = pairCompare1(c.copy, c.pairs.pair(0, 1), 0, 2, 2, 2);
  EXPECT_TRUE(m.membersDiffer);
  // The first member AG meets AA at member pair (0,0), differing in column 1, then GG at (0,1),
  // differing in column 0.
  EXPECT_EQ(m.columns, (IndexList{1, 0}));
}

TEST(DataPropose, SharedHaplotypeOrDifferingConsensusLeavesPairUnmarked) {
  Compared shared({{"1", "AG"}, {"1", "GA"}, {"2", "GA"}, {"2", "GG"}});
  // Both types hold GA, and one common haplotype is enough to leave the pair unmarked.
  EXPECT_FALSE(shared.pairs.pair(0, 1).membersDiffer);
  EXPECT_FALSE(pairCompare1(shared.copy, shared.pairs.pair(0, 1), 0, 2, 2, 2).membersDiffer);

  Compared distinct({{"1", "AA"}, {"1", "AA"}, {"2", "CC"}, {"2", "CC"}, {"3", "AG"}, {"3", "GA"}});
  EXPECT_TRUE(distinct.pairs.pair(0, 1).consensusDiffers);
  // The members of these two types share no haplotype, yet the mark stays off because the
  // consensus already separates them.
  EXPECT_FALSE(distinct.pairs.pair(0, 1).membersDiffer);
  // Type 3 is masked everywhere: its pairs go to the members, and both differ.
  EXPECT_TRUE(distinct.pairs.pair(0, 2).membersDiffer);
  EXPECT_TRUE(distinct.pairs.pair(1, 2).membersDiffer);
}

TEST(PairCompare1, ListsColumnsInOrderOfFirstDiscovery) {
  // Member pair (0,0) differs at column 2, (0,1) adds 0, then (1,0) adds 1.
  Compared c({{"1", "AAA"}, {"1", "ACA"}, {"2", "AAC"}, {"2", "CAA"}});
  MemberComparison m = pairCompare1(c.copy, c.pairs.pair(0, 1), 0, 2, 2, 2);
  EXPECT_TRUE(m.membersDiffer);
  // Column 1 takes the fallback path: both members of the second type have A there, like AAA, so
  // only ACA reveals it.
  EXPECT_EQ(m.columns, (IndexList{2, 0, 1}));
}

}  // namespace
}  // namespace tagsnp

namespace tagsnp {
namespace {

TEST(SeparatedPairs, CountsDefiniteDifferingPairsForFewAndManyTypes) {
  std::uint32_t state = 12345;
  // Unsigned arithmetic wraps, and the fixed seed makes each run repeat the same strings. The low
  // bits of such a generator cycle quickly, hence the shift by 16 before use.
  const auto next = [&state] { return state = state * 1103515245u + 12345u; };
  // Lengths up to 70 cover the pairwise branch below 24 and the histogram branch from 24 on, with
  // every remainder after its steps of four.
  for (std::size_t types = 0; types <= 70; ++types) {
    std::string alleles;
    for (std::size_t t = 0; t < types; ++t) alleles += "ACG-"[(next() >> 16) % 4];
    std::int64_t expected = 0;
    for (std::size_t a = 0; a < types; ++a)
      for (std::size_t b = a + 1; b < types; ++b)
        expected += alleles[a] != '-' && alleles[b] != '-' && alleles[a] != alleles[b];
    EXPECT_EQ(separatedPairs(alleles), expected) << alleles;
  }
}

}  // namespace
}  // namespace tagsnp
