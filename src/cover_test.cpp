/*
 * Checks the ranking of SNP columns and the prefix cover taken from it, on consensus rows small
 * enough to work out by hand. Most tests go through one helper that transposes the rows, fills the
 * pair table, runs setCover and unpacks the ranking into plain vectors. The tests of oversized
 * counts and of an incomplete ranking call the lower functions directly with hand-made input.
 */
#include "cover.h"

#include <gtest/gtest.h>

#include "support/unit_builders.h"

namespace tagsnp {
namespace {

// counts[i] belongs to column ranking[i]; both cover the whole ranking, of which the first tagNum
// entries are the tags.
struct Selected {
  std::vector<int> ranking;  // columns in ranked order
  std::vector<std::int64_t> counts;
  int tagNum = 0;
};

Selected select(const std::vector<std::string>& consensus) {
  CastTable cast = testing::castOf(consensus);
  ConsensusColumns columns = transposeConsensus(cast.haplotypes(consensus.size()));
  PairTable pairs;
  // The pair table has to be filled before setCover, which learns from it which pairs must be told
  // apart.
  pairCompare(columns, pairs, consensus.size());
  std::vector<SnpCover> snpTable;
  Selected s;
  setCover(columns, pairs, snpTable, s.tagNum);
  for (const SnpCover& entry : snpTable) {
    s.ranking.push_back(entry.column);
    s.counts.push_back(entry.pairCount);
  }
  return s;
}

TEST(SetCover, RanksByPairCountKeepingTiesInColumnOrder) {
  // Column 5 separates (0,1),(0,2),(0,3); column 2 (1,2),(1,3); column 7 (1,3),(2,3).
  Selected s = select({"AA-AAAA-", "AAAAACAA", "AACAACAA", "AACAACAC"});
  // Columns 5 and 2 leave only pair (2,3), which column 7 settles. The other five columns hold A
  // throughout, so their order is not compared.
  EXPECT_EQ(std::vector<int>(s.ranking.begin(), s.ranking.begin() + 3),
            (std::vector<int>{5, 2, 7}));
  EXPECT_EQ(std::vector<std::int64_t>(s.counts.begin(), s.counts.begin() + 3),
            (std::vector<std::int64_t>{3, 2, 2}));
  EXPECT_EQ(s.tagNum, 3);
}

TEST(SetCover, TakesRedundantRankedColumnsUntilTheCoverCompletes) {
  // (0,1) only by column 5; (0,2) by 1, 2, 3, 4; (1,2) by 1, 2, 4.
  Selected s = select({"AAAAAA", "AAA-AC", "ACCCC-"});
  // Columns 1 and 5 alone would cover all three pairs, but 2, 4 and 3 rank above 5 and are taken
  // on the way, giving five tags.
  EXPECT_EQ(s.ranking, (std::vector<int>{1, 2, 4, 3, 5, 0}));
  EXPECT_EQ(s.counts, (std::vector<std::int64_t>{2, 2, 2, 1, 1, 0}));
  EXPECT_EQ(s.tagNum, 5);
}

TEST(SetCover, SmallCases) {
  struct Case {
    std::vector<std::string> consensus;
    int tagNum;
    int firstColumn;
  };
  const Case cases[] = {
      {{"ACGTA"}, 1, 0},                 // one type: column 0 still taken
      {{"AAAC", "AAAG", "AAAT"}, 1, 3},  // one column separates every pair
      {{"ACA", "GTA"}, 1, 0},            // equal counts: the lower column wins
      {{"A-", "-C"}, 1, 0},              // no pair to tell apart
  };
  for (const Case& c : cases) {
    Selected s = select(c.consensus);
    EXPECT_EQ(s.tagNum, c.tagNum);
    EXPECT_EQ(s.ranking.front(), c.firstColumn);
  }
  // Kept out of the loop because an empty ranking has no front() to read.
  EXPECT_EQ(select({}).tagNum, 0);
}

TEST(SetCover, OneTypeRanksEveryColumnInOrderAndTakesTheFirst) {
  Selected s = select({"ACGT"});
  EXPECT_EQ(s.ranking, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(s.counts, (std::vector<std::int64_t>{0, 0, 0, 0}));
  EXPECT_EQ(s.tagNum, 1);
}

TEST(RankByCounts, OrdersByExactCountsAboveWhatTheTableHolds) {
  // Counts past 2^32 (over 92,681 types) are held at the field's most, yet
  // rank in their exact order; ties stay in column order.
  const std::int64_t most = kMostPairsHeld;
  std::vector<std::int64_t> counts = {5, most + 7, most + 9, 0, most + 7, most};
  std::vector<SnpCover> snpTable;
  // Sorting the held values instead would tie columns 1, 2, 4 and 5 and put 1 first; the exact
  // count most + 9 puts column 2 ahead.
  rankByCounts(counts, snpTable);
  std::vector<int> ranking;
  std::vector<std::int64_t> held;
  for (const SnpCover& entry : snpTable) {
    ranking.push_back(entry.column);
    held.push_back(entry.pairCount);
  }
  EXPECT_EQ(ranking, (std::vector<int>{2, 1, 4, 5, 0, 3}));
  EXPECT_EQ(held, (std::vector<std::int64_t>{most, most, most, most, 5, 0}));
  static_assert(sizeof(SnpCover) == 8);
}

TEST(SetCoverHelp, RefusesToReadPastTheRanking) {
  CastTable cast = testing::castOf({"AC", "AG"});
  ConsensusColumns columns = transposeConsensus(cast.haplotypes(2));
  PairTable pairs;
  pairCompare(columns, pairs, 2);
  // Only column 1 differs between AC and AG, so a ranking of column 0 alone runs out with the pair
  // still together.
  std::vector<SnpCover> withoutTheColumn = {{0, 0}};
  int tagNum = 0;
  EXPECT_THROW(setCoverHelp(columns, pairs, withoutTheColumn, tagNum), Error);
  std::vector<SnpCover> onlyTheColumn = {{1, 1}};
  tagNum = 0;
  setCoverHelp(columns, pairs, onlyTheColumn, tagNum);
  EXPECT_EQ(tagNum, 1);
}

}  // namespace
}  // namespace tagsnp
