// The greedy and the minimal cover against the oracles: random panels,
// worked examples, ties, pair counts, malformed problems, time limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "select/greedy.h"
#include "select/local_search.h"
#include "select/minimal.h"
#include "shared/diagnostics.h"
#include "support/cover_oracle.h"

namespace tagsnp {
namespace {

using namespace tagsnp::testing;

// The seed is fixed, so a failing round can be repeated. The comparison with naiveGreedy covers
// the order of the columns, not just the set, so a shortcut in greedyCover must leave ties and
// order unchanged.
TEST(RandomPanels, GreedyMatchesUnoptimisedGreedyAndMeetsEveryDemand) {
  std::mt19937 random(7);
  for (int round = 0; round < 600; ++round) {
    const OwnedProblem panel = randomPanel(random, 8, 10);
    SCOPED_TRACE("round " + std::to_string(round));
    const Selection greedy = greedyCover(panel.problem());
    EXPECT_EQ(greedy.columns, naiveGreedy(panel));
    EXPECT_TRUE(meetsDemands(panel, greedy.columns));
    expectHonoursLists(panel, greedy.columns);
    expectCounts(panel, greedy);
  }
}

// Only the size is compared with bruteMinimum, since several covers can share the smallest size. A
// proven optimum must also have a bound equal to its size.
TEST(RandomPanels, MinimalIsTheBruteForceMinimum) {
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    const OwnedProblem panel = randomPanel(random, 7, 10);
    SCOPED_TRACE("round " + std::to_string(round));
    const Selection greedy = greedyCover(panel.problem());
    const Selection minimal = minimalCover(panel.problem(), 30.0);
    EXPECT_TRUE(minimal.optimal);
    EXPECT_EQ(minimal.columns.size(), bruteMinimum(panel));
    EXPECT_DOUBLE_EQ(minimal.bound, static_cast<double>(minimal.columns.size()));
    EXPECT_LE(minimal.columns.size(), greedy.columns.size());
    EXPECT_TRUE(meetsDemands(panel, minimal.columns));
    EXPECT_TRUE(inRankingOrder(panel, minimal.columns));
    expectHonoursLists(panel, minimal.columns);
    expectCounts(panel, minimal);
  }
}

// More than 64 types, so the type bitsets span several words.
TEST(RandomPanels, WidePanelsSpanningSeveralBitsetWords) {
  std::mt19937 random(3);
  for (int round = 0; round < 4; ++round) {
    OwnedProblem panel;
    // The rounds use 65, 105, 145 and 185 types.
    const int n = 65 + 40 * round;
    for (int t = 0; t < n; ++t) {
      std::string haplotype;
      // Every third column draws from all five characters, so it can be masked; the others hold
      // only A or C.
      for (int c = 0; c < 30; ++c) haplotype += "ACGT-"[random() % (c % 3 == 0 ? 5 : 2)];
      panel.haplotypes.push_back(haplotype);
    }
    panel.ranking = identityRanking(30);
    std::shuffle(panel.ranking.begin(), panel.ranking.end(), random);
    panel.minSeparation = 1 + round % 2;
    // Over the four rounds the excluded columns are 0 to 3 and 10 to 13 and the included ones 20
    // to 23, so the lists never clash and stay within the 30 columns.
    panel.exclude = {round, 10 + round};
    panel.include = {20 + round};
    SCOPED_TRACE("types " + std::to_string(n));
    const Selection greedy = greedyCover(panel.problem());
    EXPECT_EQ(greedy.columns, naiveGreedy(panel));
    expectCounts(panel, greedy);
    // Half a second may not be enough to prove an optimum, so optimal is not checked, only that
    // the bound does not exceed the size. The 1e-9 allows for rounding in the bound.
    const Selection minimal = minimalCover(panel.problem(), 0.5);
    EXPECT_TRUE(meetsDemands(panel, minimal.columns));
    EXPECT_LE(minimal.columns.size(), greedy.columns.size());
    EXPECT_LE(minimal.bound, static_cast<double>(minimal.columns.size()) + 1e-9);
    expectHonoursLists(panel, minimal.columns);
    expectCounts(panel, minimal);
  }
}

// Pair (0,1) is separated by column 5 only, (0,2) by columns 1 to 4, (1,2) by
// 1, 2 and 4: the fixed ranking 1, 2, 4, 3, 5 needs five columns to cover
// it, re-evaluating the gains needs two.
OwnedProblem threeTypes() {
  OwnedProblem panel;
  // The dash is not a definite allele, so column 3 separates no pair with type 1 and column 5 none
  // with type 2. Column 0 separates nothing, but the ranking must still name it.
  panel.haplotypes = {"AAAAAA", "AAA-AC", "ACCCC-"};
  panel.ranking = {1, 2, 4, 3, 5, 0};
  return panel;
}

TEST(WorkedExample, GreedyRevisesGainsWhereTheFixedRankingDoesNot) {
  const OwnedProblem panel = threeTypes();
  // Columns 1, 2 and 4 each gain 2 at first, and column 1 wins by rank. It closes (0,2) and (1,2),
  // so the gains of 2, 4 and 3 fall to 0 and column 5, with gain 1, is next.
  EXPECT_EQ(greedyCover(panel.problem()).columns, (std::vector<int>{1, 5}));
  const Selection minimal = minimalCover(panel.problem(), 10.0);
  EXPECT_EQ(minimal.columns, (std::vector<int>{1, 5}));
  EXPECT_TRUE(minimal.optimal);
  EXPECT_EQ(minimal.pairsToSeparate, 3u);
  EXPECT_EQ(minimal.pairsSeparated, 3u);
}

TEST(WorkedExample, TwoFoldSeparationIsCappedByTheColumnsAvailable) {
  OwnedProblem panel = threeTypes();
  panel.minSeparation = 2;  // pair (0,1) has one column only, so its demand is 1
  // The demands of (0,1), (0,2) and (1,2) are 1, 2 and 2. Column 1 leaves both larger demands at
  // 1, so column 2 still gains 2 and closes them; column 5 then closes (0,1).
  EXPECT_EQ(greedyCover(panel.problem()).columns, (std::vector<int>{1, 2, 5}));
  const Selection minimal = minimalCover(panel.problem(), 10.0);
  // Columns 1, 4, 5 or 2, 4, 5 would be equally small, so only the size is checked.
  EXPECT_EQ(minimal.columns.size(), 3u);
  EXPECT_TRUE(meetsDemands(panel, minimal.columns));

  panel.minSeparation = 10;  // every pair needs all its columns
  // The demands become 1, 4 and 3, which take columns 1 to 5; column 0 stays out because it
  // separates nothing. The result is in ranking order.
  EXPECT_EQ(minimalCover(panel.problem(), 10.0).columns, (std::vector<int>{1, 2, 4, 3, 5}));
}

TEST(TieBreaking, EqualGainsGoToTheColumnRankedFirst) {
  struct Case {
    std::vector<int> ranking;
    std::vector<int> include;
    int minSeparation;
    std::vector<int> expected;
  };
  // With a single pair all gains are equal, so rank alone decides. An include column comes first
  // whatever its rank: including 2 meets the demand at K = 1, while at K = 2 column 0 is added
  // after it.
  const std::vector<Case> cases = {
      {{0, 1, 2}, {}, 1, {0}},  {{2, 1, 0}, {}, 1, {2}},     {{1, 2, 0}, {}, 1, {1}},
      {{0, 1, 2}, {2}, 1, {2}}, {{0, 1, 2}, {2}, 2, {2, 0}}, {{2, 0, 1}, {}, 3, {2, 0, 1}},
  };
  for (const Case& c : cases) {
    OwnedProblem panel;
    panel.haplotypes = {"AAA", "CCC"};  // every column separates the only pair
    panel.ranking = c.ranking;
    panel.include = c.include;
    panel.minSeparation = c.minSeparation;
    EXPECT_EQ(greedyCover(panel.problem()).columns, c.expected);
  }
}

TEST(PairCounts, PairsWhoseOnlyColumnsAreExcludedAreNotSeparable) {
  OwnedProblem panel;
  panel.haplotypes = {"AC", "CC", "AG"};  // (0,1) by col 0, (0,2) by col 1, (1,2) by both
  panel.ranking = {0, 1};
  panel.exclude = {0};
  for (const Selection& selection :
       {greedyCover(panel.problem()), minimalCover(panel.problem(), 10.0)}) {
    // Without column 0 the pair (0,1) has no usable column: it counts among the 3 to separate but
    // not among the 2 separable. Column 1 separates both of those.
    EXPECT_EQ(selection.columns, (std::vector<int>{1}));
    EXPECT_EQ(selection.pairsToSeparate, 3u);
    EXPECT_EQ(selection.pairsSeparable, 2u);
    EXPECT_EQ(selection.pairsSeparated, 2u);
  }
}

TEST(PairCounts, NothingToSeparateTakesOnlyTheIncludeColumns) {
  struct Case {
    std::vector<std::string> haplotypes;
    std::vector<int> include;
  };
  const std::vector<Case> cases = {
      {{}, {}},
      {{"ACGT"}, {}},
      {{"ACGT"}, {2, 0}},
      {{"AC-T", "A-GT"}, {}},  // they differ only where one of them is masked
  };
  for (const Case& c : cases) {
    OwnedProblem panel;
    panel.haplotypes = c.haplotypes;
    panel.ranking = identityRanking(4);
    panel.include = c.include;
    // Include columns are reported in ranking order, here the identity, so {2, 0} must come back
    // as 0, 2.
    std::vector<int> expected = c.include;
    std::sort(expected.begin(), expected.end());
    const Selection greedy = greedyCover(panel.problem());
    const Selection minimal = minimalCover(panel.problem(), 1.0);
    EXPECT_EQ(greedy.columns, expected);
    EXPECT_EQ(minimal.columns, expected);
    EXPECT_TRUE(minimal.optimal);
    EXPECT_DOUBLE_EQ(minimal.bound, static_cast<double>(expected.size()));
    EXPECT_EQ(minimal.pairsToSeparate, 0u);
  }
}

TEST(Validation, MalformedProblemsAreRejected) {
  struct Case {
    const char* what;
    OwnedProblem panel;
  };
  const std::vector<std::string> two = {"AC", "CA"};
  // Each entry breaks one rule and is valid otherwise. The consensus has two columns, so 2 is the
  // first index out of range.
  const std::vector<Case> cases = {
      {"ragged consensus", panelOf({"AC", "A"}, {0, 1})},
      {"ranking too short", panelOf(two, {0})},
      {"ranking repeats a column", panelOf(two, {0, 0})},
      {"ranking out of range", panelOf(two, {0, 2})},
      {"K below 1", panelOf(two, {0, 1}, 0)},
      {"include out of range", panelOf(two, {0, 1}, 1, {2})},
      {"exclude out of range", panelOf(two, {0, 1}, 1, {}, {-1})},
      {"included and excluded", panelOf(two, {0, 1}, 1, {1}, {1})},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(greedyCover(c.panel.problem()), Error) << c.what;
    EXPECT_THROW(minimalCover(c.panel.problem(), 1.0), Error) << c.what;
  }
}

TEST(TimeLimit, AnExhaustedLimitStillGivesAValidCoverAndABound) {
  OwnedProblem panel = founderPanel(120, 400, 5);
  panel.minSeparation = 2;
  // Even with a limit of 0 the cover must be complete and no larger than the greedy one. Whether
  // an optimum is proven in time depends on the machine, so optimal is not checked.
  for (double seconds : {0.0, 0.5}) {
    const Selection minimal = minimalCover(panel.problem(), seconds);
    EXPECT_TRUE(meetsDemands(panel, minimal.columns)) << seconds;
    EXPECT_LE(minimal.bound, static_cast<double>(minimal.columns.size()) + 1e-9) << seconds;
    EXPECT_GE(minimal.bound, 2.0) << seconds;  // some pair needs two columns
    EXPECT_LE(minimal.columns.size(), greedyCover(panel.problem()).columns.size()) << seconds;
    EXPECT_TRUE(inRankingOrder(panel, minimal.columns)) << seconds;
  }
}

TEST(Solver, WritesNothingToStandardOutput) {
  const OwnedProblem panel = founderPanel(40, 120, 9);
  ::testing::internal::CaptureStdout();
  const Selection minimal = minimalCover(panel.problem(), 10.0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(meetsDemands(panel, minimal.columns));
}

// The local search keeps a cover, never grows it, and gives one answer for
// every thread count with the same seed.
TEST(LocalSearch, SameCoverForEveryThreadCount) {
  for (unsigned seed : {3u, 4u, 5u}) {
    OwnedProblem panel = founderPanel(90, 200, seed);
    panel.minSeparation = 1 + static_cast<int>(seed % 2);
    // Kept in a variable because CoverProblem has only a span of the consensus, which would dangle
    // if the SelectionProblem were a temporary.
    const SelectionProblem selection = panel.problem();
    const CoverProblem problem = makeCoverProblem(selection);
    const PairCensus census = takeCensus(problem, problem.minSeparation);
    const CoverState start = startState(problem, census);
    const std::vector<char> usable = usableColumns(problem);
    // extendGreedily takes columns into the state it is given, so it gets a copy; improveCover
    // needs the start with only the include columns taken.
    CoverState state = start;
    const std::vector<int> greedy = extendGreedily(problem, state, usable);
    std::vector<std::vector<int>> answers;
    for (int threads : {1, 2, 7}) {
      LocalSearchSettings settings;
      settings.seed = seed;
      settings.threads = threads;
      answers.push_back(improveCover(problem, start, usable, greedy, settings));
      EXPECT_TRUE(meetsDemands(panel, answers.back())) << threads;
      EXPECT_LE(answers.back().size(), greedy.size()) << threads;
    }
    EXPECT_EQ(answers[0], answers[1]);
    EXPECT_EQ(answers[0], answers[2]);
  }
}

// What the local search hands back is a local optimum: no column can go,
// and no two can be swapped for one (checked by brute force).
TEST(LocalSearch, LeavesNoRedundantColumnAndNoTwoForOneSwap) {
  std::mt19937 random(21);
  for (int round = 0; round < 150; ++round) {
    OwnedProblem panel = randomPanel(random, 9, 12);
    // Include columns must stay even when redundant, which would make the checks below fail.
    panel.include.clear();
    SCOPED_TRACE("round " + std::to_string(round));
    const SelectionProblem selection = panel.problem();
    const CoverProblem problem = makeCoverProblem(selection);
    const PairCensus census = takeCensus(problem, problem.minSeparation);
    const CoverState start = startState(problem, census);
    const std::vector<char> usable = usableColumns(problem);
    CoverState state = start;
    LocalSearchSettings settings;
    settings.restarts = 2;
    const std::vector<int> cover =
        improveCover(problem, start, usable, extendGreedily(problem, state, usable), settings);
    // Ends the test on failure: if the cover itself missed a demand, a smaller set failing too
    // would prove nothing.
    ASSERT_TRUE(meetsDemands(panel, cover));
    for (std::size_t i = 0; i < cover.size(); ++i) {
      std::vector<int> fewer = cover;
      fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(i));
      EXPECT_FALSE(meetsDemands(panel, fewer)) << "column " << cover[i] << " is redundant";
      for (std::size_t j = i + 1; j < cover.size(); ++j) {
        std::vector<int> swapped = cover;
        // The later position goes first, as erasing i first would shift j. From {4, 7, 9} with i =
        // 0 and j = 2 this leaves {7}.
        swapped.erase(swapped.begin() + static_cast<std::ptrdiff_t>(j));
        swapped.erase(swapped.begin() + static_cast<std::ptrdiff_t>(i));
        for (int c = 0; c < panel.length(); ++c) {
          // Columns of the cover are skipped: putting back i or j gives the cover less one column,
          // which the redundancy check handles.
          if (usable[c] == 0 || std::find(cover.begin(), cover.end(), c) != cover.end()) continue;
          swapped.push_back(c);
          EXPECT_FALSE(meetsDemands(panel, swapped)) << cover[i] << ", " << cover[j] << " -> " << c;
          swapped.pop_back();
        }
      }
    }
  }
}

}  // namespace
}  // namespace tagsnp
