/*
 * Checks greedyCover and minimalCover against slow, simple reference code on random and hand-made
 * haplotype panels. An OwnedProblem holds the data and hands out a SelectionProblem that views it;
 * pairFacts derives from the same panel what each pair of types requires, and the demand, greedy
 * and count checks build on those facts. Greedy results must equal naiveGreedy column for column,
 * while minimal results on small panels must match the size found by enumerating subsets. Larger
 * panels, where enumeration is out of reach, are checked for validity and for a bound that does
 * not exceed the cover size. Fixed seeds drive the random panels, and the remaining tests pin
 * worked examples, tie-breaking, pair counts, input validation, time limits and silence on
 * standard output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "select/greedy.h"
#include "select/minimal.h"
#include "shared/diagnostics.h"

namespace tagsnp {
namespace {

// A problem that owns its haplotypes (SelectionProblem only views them).
struct OwnedProblem {
  std::vector<std::string> haplotypes;
  // Column indices, best first. It must be a permutation of all columns, as the Validation cases
  // for short, repeated and out-of-range rankings show.
  std::vector<int> ranking;
  // The K of the comments below: how many chosen columns should separate each pair, capped by the
  // usable columns it has. Values below 1 are rejected.
  int minSeparation = 1;
  // Columns that must be in the answer. Sharing a column with the exclude list makes the problem
  // invalid.
  std::vector<int> include;
  std::vector<int> exclude;

  // Takes the first haplotype as the measure, so a panel without types has length 0 even when its
  // ranking lists columns.
  int length() const { return haplotypes.empty() ? 0 : static_cast<int>(haplotypes[0].size()); }

  // The result views the strings held here, so this panel must outlive it and its haplotypes must
  // not change meanwhile. Nothing is validated, which lets malformed panels reach the functions
  // under test.
  SelectionProblem problem() const {
    SelectionProblem problem;
    problem.consensus.assign(haplotypes.begin(), haplotypes.end());
    problem.ranking = ranking;
    problem.minSeparation = minSeparation;
    problem.include = include;
    problem.exclude = exclude;
    return problem;
  }
};

// Lets the Validation table write a whole panel as one expression. The arguments are stored
// unchecked, since the table needs broken ones.
OwnedProblem panelOf(std::vector<std::string> haplotypes, std::vector<int> ranking,
                     int minSeparation = 1, std::vector<int> include = {},
                     std::vector<int> exclude = {}) {
  OwnedProblem panel;
  panel.haplotypes = std::move(haplotypes);
  panel.ranking = std::move(ranking);
  panel.minSeparation = minSeparation;
  panel.include = std::move(include);
  panel.exclude = std::move(exclude);
  return panel;
}

std::vector<int> identityRanking(int length) {
  std::vector<int> ranking(static_cast<std::size_t>(length));
  std::iota(ranking.begin(), ranking.end(), 0);
  return ranking;
}

bool isExcluded(const OwnedProblem& panel, int column) {
  return std::find(panel.exclude.begin(), panel.exclude.end(), column) != panel.exclude.end();
}

// A masked allele on either side never separates: 'A' against '-' gives false, 'A' against 'C'
// gives true.
bool separates(const OwnedProblem& panel, int a, int b, int column) {
  const char x = panel.haplotypes[a][column];
  const char y = panel.haplotypes[b][column];
  return x != '-' && y != '-' && x != y;
}

// Straightforward restatement of the pair rules, used as the oracle.
struct PairFacts {
  int a;
  int b;
  int separating;  // all columns
  int usable;      // non-excluded columns
  // Chosen columns this pair needs; 0 when it has no usable column.
  int demand;
};

// Lists every unordered pair once, with a < b, including pairs that nothing separates. Excluded
// columns still count in separating, which is how expectCounts tells an inseparable pair from one
// blocked by the exclude list.
std::vector<PairFacts> pairFacts(const OwnedProblem& panel) {
  std::vector<PairFacts> facts;
  const int n = static_cast<int>(panel.haplotypes.size());
  for (int a = 0; a < n; ++a) {
    for (int b = a + 1; b < n; ++b) {
      PairFacts fact{a, b, 0, 0, 0};
      for (int c = 0; c < panel.length(); ++c) {
        if (!separates(panel, a, b, c)) continue;
        ++fact.separating;
        if (!isExcluded(panel, c)) ++fact.usable;
      }
      // Capping keeps every panel solvable: with K = 2 and one usable column the demand is 1, and
      // with none it is 0.
      fact.demand = std::min(panel.minSeparation, fact.usable);
      facts.push_back(fact);
    }
  }
  return facts;
}

// Counts list entries, so a column given twice would count twice; expectHonoursLists is the check
// that catches duplicates.
bool meetsDemands(const OwnedProblem& panel, const std::vector<int>& columns) {
  for (const PairFacts& fact : pairFacts(panel)) {
    int hits = 0;
    for (int c : columns) hits += separates(panel, fact.a, fact.b, c) ? 1 : 0;
    if (hits < fact.demand) return false;
  }
  return true;
}

// Smallest valid column set, by enumerating subsets of the free columns.
std::size_t bruteMinimum(const OwnedProblem& panel) {
  std::vector<int> free;
  for (int c = 0; c < panel.length(); ++c) {
    const bool included =
        std::find(panel.include.begin(), panel.include.end(), c) != panel.include.end();
    if (!included && !isExcluded(panel, c)) free.push_back(c);
  }
  // Always replaced, because the include columns plus all free ones give every pair its full
  // usable count, which is at least its demand.
  std::size_t best = SIZE_MAX;
  // Visits 2^n subsets and shifts an unsigned int, so the free columns must stay few. The callers'
  // limit of 10 columns means at most 1024 subsets.
  for (unsigned mask = 0; mask < (1u << free.size()); ++mask) {
    std::vector<int> columns = panel.include;
    for (std::size_t i = 0; i < free.size(); ++i)
      if ((mask >> i & 1u) != 0) columns.push_back(free[i]);
    // The size test comes first because meetsDemands rebuilds all pair facts on each call.
    if (columns.size() < best && meetsDemands(panel, columns)) best = columns.size();
  }
  return best;
}

// Greedy without lazy evaluation or bitsets: every gain recomputed each step.
std::vector<int> naiveGreedy(const OwnedProblem& panel) {
  std::vector<PairFacts> facts = pairFacts(panel);
  std::vector<int> remaining;
  // Runs parallel to facts: remaining[p] is what pair p still needs.
  for (const PairFacts& fact : facts) remaining.push_back(fact.demand);
  std::vector<int> chosen;
  // Stops at zero, so a pair whose demand is met adds nothing to later gains.
  const auto take = [&](int column) {
    chosen.push_back(column);
    for (std::size_t p = 0; p < facts.size(); ++p)
      if (remaining[p] > 0 && separates(panel, facts[p].a, facts[p].b, column)) --remaining[p];
  };
  std::vector<int> include = panel.include;
  // Include columns are taken in ranking order, not list order: include {2, 0} under ranking 0, 1,
  // 2 gives 0, then 2.
  for (int column : panel.ranking)
    if (std::find(include.begin(), include.end(), column) != include.end()) take(column);
  for (;;) {
    int bestColumn = -1;
    int bestGain = 0;
    for (int column : panel.ranking) {
      if (isExcluded(panel, column) ||
          std::find(chosen.begin(), chosen.end(), column) != chosen.end())
        continue;
      int gain = 0;
      for (std::size_t p = 0; p < facts.size(); ++p)
        if (remaining[p] > 0 && separates(panel, facts[p].a, facts[p].b, column)) ++gain;
      // The strict comparison leaves a tie with the column ranked first.
      if (gain > bestGain) {
        bestGain = gain;
        bestColumn = column;
      }
    }
    // No column with a gain means every demand is met, since a pair still short would have an
    // unused usable column.
    if (bestColumn < 0) return chosen;
    take(bestColumn);
  }
}

void expectCounts(const OwnedProblem& panel, const Selection& selection) {
  std::size_t toSeparate = 0;
  std::size_t separable = 0;
  std::size_t separated = 0;
  for (const PairFacts& fact : pairFacts(panel)) {
    // Identical types, and types that differ only at masked positions, are left out of all three
    // counts.
    if (fact.separating == 0) continue;
    ++toSeparate;
    if (fact.usable > 0) ++separable;
    for (int c : selection.columns) {
      if (separates(panel, fact.a, fact.b, c)) {
        ++separated;
        // A pair counts as separated once, from its first separating column, whatever K demands.
        break;
      }
    }
  }
  EXPECT_EQ(selection.pairsToSeparate, toSeparate);
  EXPECT_EQ(selection.pairsSeparable, separable);
  EXPECT_EQ(selection.pairsSeparated, separated);
}

void expectHonoursLists(const OwnedProblem& panel, const std::vector<int>& columns) {
  for (int c : panel.include)
    EXPECT_NE(std::find(columns.begin(), columns.end(), c), columns.end()) << "include " << c;
  for (int c : columns) EXPECT_FALSE(isExcluded(panel, c)) << "exclude " << c;
  // Sorting a copy brings duplicates next to each other and leaves the answer's own order alone.
  std::vector<int> sorted = columns;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "column taken twice";
}

// Inverts the ranking into positions and compares by those. Ranking {2, 0, 1} puts column 2 at
// position 0 and column 1 at position 2, so {2, 1} is in order and {1, 2} is not.
bool inRankingOrder(const OwnedProblem& panel, const std::vector<int>& columns) {
  std::vector<int> position(panel.ranking.size());
  for (std::size_t i = 0; i < panel.ranking.size(); ++i)
    position[panel.ranking[i]] = static_cast<int>(i);
  return std::is_sorted(columns.begin(), columns.end(),
                        [&](int x, int y) { return position[x] < position[y]; });
}

// Small panels with few alleles, masks, duplicate types and duplicate columns,
// a random ranking, K of 1 to 3 and disjoint random include/exclude lists.
OwnedProblem randomPanel(std::mt19937& random, int maxTypes, int maxLength) {
  OwnedProblem panel;
  // Both ranges start at 0, so panels with no types or no columns also occur. With no types the
  // ranking and lists may still name columns.
  const int n = std::uniform_int_distribution<int>(0, maxTypes)(random);
  const int length = std::uniform_int_distribution<int>(0, maxLength)(random);
  const std::string alleles = random() % 3 == 0 ? "ACG-" : "AC-";
  std::uniform_int_distribution<std::size_t> pick(0, alleles.size() - 1);
  for (int t = 0; t < n; ++t) {
    std::string haplotype;
    for (int c = 0; c < length; ++c) haplotype += alleles[pick(random)];
    // Copies an earlier type about one time in five, giving pairs nothing can separate. The t > 0
    // test also prevents a modulo by zero.
    if (t > 0 && random() % 5 == 0) haplotype = panel.haplotypes[random() % t];
    panel.haplotypes.push_back(haplotype);
  }
  panel.ranking = identityRanking(length);
  std::shuffle(panel.ranking.begin(), panel.ranking.end(), random);
  panel.minSeparation = std::uniform_int_distribution<int>(1, 3)(random);
  for (int c = 0; c < length; ++c) {
    // One roll decides both lists, so a column cannot land in both, which would make the problem
    // invalid.
    const unsigned roll = random() % 8;
    if (roll == 0) panel.include.push_back(c);
    if (roll == 1) panel.exclude.push_back(c);
  }
  return panel;
}

TEST(RandomPanels, GreedyMatchesUnoptimisedGreedyAndMeetsEveryDemand) {
  // The seed fixes the generator's sequence, but distributions and shuffle may use it differently
  // in another standard library, so a round number identifies a panel only within one.
  std::mt19937 random(7);
  for (int round = 0; round < 600; ++round) {
    const OwnedProblem panel = randomPanel(random, 8, 10);
    SCOPED_TRACE("round " + std::to_string(round));
    const Selection greedy = greedyCover(panel.problem());
    // Compares the order of choice as well as the set, so tie-breaking must agree too.
    EXPECT_EQ(greedy.columns, naiveGreedy(panel));
    EXPECT_TRUE(meetsDemands(panel, greedy.columns));
    expectHonoursLists(panel, greedy.columns);
    expectCounts(panel, greedy);
  }
}

TEST(RandomPanels, MinimalIsTheBruteForceMinimum) {
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    // The small sizes keep bruteMinimum affordable and let the search finish well inside its
    // limit, so a proven optimum can be demanded.
    const OwnedProblem panel = randomPanel(random, 7, 10);
    SCOPED_TRACE("round " + std::to_string(round));
    const Selection greedy = greedyCover(panel.problem());
    const Selection minimal = minimalCover(panel.problem(), 30.0);
    EXPECT_TRUE(minimal.optimal);
    EXPECT_EQ(minimal.columns.size(), bruteMinimum(panel));
    // The bound covers the whole answer, include columns among them, so at a proven optimum it
    // equals the column count.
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
    // Gives 65, 105, 145 and 185 types.
    const int n = 65 + 40 * round;
    for (int t = 0; t < n; ++t) {
      std::string haplotype;
      // Every third column draws from all five symbols, masks included; the others hold just A or
      // C.
      for (int c = 0; c < 30; ++c) haplotype += "ACGT-"[random() % (c % 3 == 0 ? 5 : 2)];
      panel.haplotypes.push_back(haplotype);
    }
    panel.ranking = identityRanking(30);
    std::shuffle(panel.ranking.begin(), panel.ranking.end(), random);
    panel.minSeparation = 1 + round % 2;
    // Over the four rounds the excluded columns are 0 to 3 and 10 to 13 and the included ones 20
    // to 23, so the lists stay disjoint.
    panel.exclude = {round, 10 + round};
    panel.include = {20 + round};
    SCOPED_TRACE("types " + std::to_string(n));
    const Selection greedy = greedyCover(panel.problem());
    EXPECT_EQ(greedy.columns, naiveGreedy(panel));
    expectCounts(panel, greedy);
    // Half a second may end before a proof, so the checks below ask for a valid cover and a
    // consistent bound, not for optimality.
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
  // Column 0 is the same in all three types. The masks keep column 3 from separating (1,2) and
  // column 5 from separating (0,2) and (1,2).
  panel.haplotypes = {"AAAAAA", "AAA-AC", "ACCCC-"};
  panel.ranking = {1, 2, 4, 3, 5, 0};
  return panel;
}

TEST(WorkedExample, GreedyRevisesGainsWhereTheFixedRankingDoesNot) {
  const OwnedProblem panel = threeTypes();
  // Columns 1, 2 and 4 each gain two pairs and 1 is ranked first. That leaves only (0,1), so 2, 4
  // and 3 drop to gain 0 and column 5 follows.
  EXPECT_EQ(greedyCover(panel.problem()).columns, (std::vector<int>{1, 5}));
  const Selection minimal = minimalCover(panel.problem(), 10.0);
  // {2, 5} and {4, 5} are just as small, so this pins the choice among equal covers as well as the
  // size.
  EXPECT_EQ(minimal.columns, (std::vector<int>{1, 5}));
  EXPECT_TRUE(minimal.optimal);
  EXPECT_EQ(minimal.pairsToSeparate, 3u);
  EXPECT_EQ(minimal.pairsSeparated, 3u);
}

TEST(WorkedExample, TwoFoldSeparationIsCappedByTheColumnsAvailable) {
  OwnedProblem panel = threeTypes();
  panel.minSeparation = 2;  // pair (0,1) has one column only, so its demand is 1
  // The demands are 1, 2 and 2. Columns 1 and 2 each gain two pairs and finish (0,2) and (1,2);
  // column 5 then serves (0,1).
  EXPECT_EQ(greedyCover(panel.problem()).columns, (std::vector<int>{1, 2, 5}));
  const Selection minimal = minimalCover(panel.problem(), 10.0);
  // Only the size is compared, because other covers such as {1, 4, 5} are equally small.
  EXPECT_EQ(minimal.columns.size(), 3u);
  EXPECT_TRUE(meetsDemands(panel, minimal.columns));

  panel.minSeparation = 10;  // every pair needs all its columns
  // The demands are capped at 1, 4 and 3, which forces every column but 0, returned in ranking
  // order.
  EXPECT_EQ(minimalCover(panel.problem(), 10.0).columns, (std::vector<int>{1, 2, 4, 3, 5}));
}

TEST(TieBreaking, EqualGainsGoToTheColumnRankedFirst) {
  struct Case {
    std::vector<int> ranking;
    std::vector<int> include;
    int minSeparation;
    std::vector<int> expected;
  };
  // In the fifth case K is 2: include column 2 comes first and meets half the demand, then 0 beats
  // 1 by rank. The expected {2, 0} is the order of choice, not the ranking order.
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
  // Leaves (0,1) without a usable column. It still counts among the 3 pairs to separate, but not
  // among the 2 separable ones, and column 1 alone covers those.
  panel.exclude = {0};
  for (const Selection& selection :
       {greedyCover(panel.problem()), minimalCover(panel.problem(), 10.0)}) {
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
    // The case without haplotypes keeps this four-column ranking, so such a problem must be
    // accepted.
    panel.ranking = identityRanking(4);
    panel.include = c.include;
    std::vector<int> expected = c.include;
    // Under the identity ranking, ranking order is ascending order, so include {2, 0} must come
    // back as {0, 2}.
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
  // Each entry breaks one rule, and its text appears in the failure message.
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

// Types drawn from a few founders with sparse differences, so that many
// pairs have few separating columns and the program is not trivial.
OwnedProblem founderPanel(int types, int length, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::string> founders(6);
  for (std::string& founder : founders)
    for (int c = 0; c < length; ++c) founder += "AC"[random() % 2];
  OwnedProblem panel;
  for (int t = 0; t < types; ++t) {
    std::string haplotype = founders[random() % founders.size()];
    for (char& allele : haplotype) {
      // About 3% of alleles flip and 1% are masked. Two types from one founder then differ in
      // roughly 2 * 0.03 * 0.96 of the columns, about 23 of 400, against about half for different
      // founders.
      const unsigned roll = random() % 100;
      if (roll < 3) allele = allele == 'A' ? 'C' : 'A';
      if (roll == 3) allele = '-';
    }
    panel.haplotypes.push_back(haplotype);
  }
  panel.ranking = identityRanking(length);
  return panel;
}

TEST(TimeLimit, AnExhaustedLimitStillGivesAValidCoverAndABound) {
  OwnedProblem panel = founderPanel(120, 400, 5);
  panel.minSeparation = 2;
  // With 0 seconds the deadline has passed before the solver process could start, so the cover and
  // bound come from the steps before it. With 0.5 a search may start and be cut short.
  for (double seconds : {0.0, 0.5}) {
    const Selection minimal = minimalCover(panel.problem(), seconds);
    EXPECT_TRUE(meetsDemands(panel, minimal.columns)) << seconds;
    EXPECT_LE(minimal.bound, static_cast<double>(minimal.columns.size()) + 1e-9) << seconds;
    // minimalCover starts its bound from the largest remaining demand, so 2 is reached without any
    // help from the solver.
    EXPECT_GE(minimal.bound, 2.0) << seconds;  // some pair needs two columns
    EXPECT_LE(minimal.columns.size(), greedyCover(panel.problem()).columns.size()) << seconds;
    EXPECT_TRUE(inRankingOrder(panel, minimal.columns)) << seconds;
  }
}

TEST(Solver, WritesNothingToStandardOutput) {
  const OwnedProblem panel = founderPanel(40, 120, 9);
  // The capture redirects the output descriptor itself, so it also catches writes by solver
  // libraries and by a child process that inherits it.
  testing::internal::CaptureStdout();
  const Selection minimal = minimalCover(panel.problem(), 10.0);
  // Reading the text also ends the capture, so this must follow the call under test.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(meetsDemands(panel, minimal.columns));
}

}  // namespace
}  // namespace tagsnp
