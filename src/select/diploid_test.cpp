// The diploid covers against the oracles: the genotype rule, the classes
// and their links under masks, a hand-worked panel, random panels for the
// greedy, the minimum and the figures.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "select/diploid_figures.h"
#include "select/diploid_greedy.h"
#include "select/diploid_minimal.h"
#include "select/greedy.h"
#include "support/diploid_oracle.h"

namespace tagsnp {
namespace {

using namespace tagsnp::testing;

TEST(DiplotypeRule, GenotypesAreUnorderedAndMaskedAllelesTellNothing) {
  struct Case {
    const char* alleles;  // types 0, 1, 2, 3 at one column
    Diplotype x;
    Diplotype y;
    bool apart;
  };
  const std::vector<Case> cases{
      {"AACC", {0, 0}, {0, 2}, true},   // homozygous AA vs heterozygous AC
      {"AACC", {0, 0}, {2, 3}, true},   // AA vs CC
      {"AACC", {0, 2}, {1, 3}, false},  // AC vs AC from other types
      {"ACAC", {0, 1}, {2, 3}, false},  // phase is not seen
      {"AACC", {0, 1}, {0, 0}, false},  // the same genotype AA
      {"A-CC", {0, 1}, {2, 3}, false},  // masked on one side
      {"A-CC", {1, 1}, {0, 0}, false}, {"AGCT", {0, 1}, {2, 3}, true},  // AG vs CT
      {"AGCT", {0, 3}, {1, 2}, true},                                   // AT vs GC
  };
  for (const Case& c : cases) {
    std::vector<std::string_view> consensus;
    for (int t = 0; t < 4; ++t) consensus.emplace_back(c.alleles + t, 1);
    EXPECT_EQ(tellsDiplotypesApart(consensus, c.x, c.y, 0), c.apart)
        << c.alleles << " " << c.x.first << c.x.second << " vs " << c.y.first << c.y.second;
  }
}

// Open pairs and gains of the classes, links included, against counting
// every pair after random columns are taken.
TEST(DiplotypeClassesTest, OpenPairsAndGainsMatchCountingEveryPair) {
  std::mt19937 random(5);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    OwnedProblem panel = randomPanel(random, 7, 9);
    const std::vector<Diplotype> list =
        someDiplotypes(random, static_cast<int>(panel.haplotypes.size()));
    const SelectionProblem problem = panel.problem();
    const CoverProblem cover = makeCoverProblem(problem);
    DiplotypeClasses classes(cover.columns, list, panel.minSeparation);
    const std::vector<DiplotypePairFacts> facts = diplotypePairFacts(panel, list);
    std::vector<int> taken;
    for (int column : panel.ranking) {
      if (random() % 2 == 0) continue;
      std::uint64_t open = 0;
      std::uint64_t gain = 0;
      for (const DiplotypePairFacts& fact : facts) {
        if (hits(panel, fact, taken) >= panel.minSeparation) continue;
        ++open;
        gain += genotypeApart(panel, fact.x, fact.y, column) ? 1 : 0;
      }
      ASSERT_EQ(classes.openPairs(), open);
      ASSERT_EQ(classes.gain(static_cast<std::size_t>(column)), gain);
      std::uint64_t visited = 0;
      classes.forEachOpenPair([&](DiplotypePairRef) { return ++visited > 0; });
      ASSERT_EQ(visited, open);
      classes.take(static_cast<std::size_t>(column));
      taken.push_back(column);
    }
  }
}

// Types 1 AAA, 2 CCA, 3 ACC, 4 CAA: columns 0 and 1 tell every pair of types
// apart, but 1/2 and 3/4 both read A/C, A/C there; only column 2 (A/A
// against C/A) tells them apart.
OwnedProblem phasePanel() { return panelOf({"AAA", "CCA", "ACC", "CAA"}, {0, 1, 2}); }

TEST(HandWorked, DiploidTagsAddTheColumnThatPhaseHides) {
  const OwnedProblem panel = phasePanel();
  EXPECT_EQ(greedyCover(panel.problem()).columns, (std::vector<int>{0, 1}));
  const std::vector<Diplotype> all = allDiplotypes(4);
  const Selection greedy = diploidGreedyCover(panel.problem(), all);
  EXPECT_EQ(greedy.columns, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(greedy.pairsToSeparate, 45u);  // 10 diplotypes, every pair told apart somewhere
  EXPECT_EQ(greedy.pairsSeparated, 45u);
  const SelectionProblem problem = panel.problem();  // the cover views it
  const CoverProblem cover = makeCoverProblem(problem);
  const DiploidFigures before = diploidFigures(cover, all, {0, 1}, 100);
  EXPECT_EQ(before.separated, 44u);
  const Selection minimal = diploidMinimalCover(panel.problem(), all, 30);
  EXPECT_TRUE(minimal.optimal);
  EXPECT_EQ(minimal.columns.size(), 3u);
  // Without 3/4 the haplotype tags do.
  const std::vector<Diplotype> without = {{0, 0}, {0, 1}, {1, 1}, {2, 2}};
  EXPECT_EQ(diploidGreedyCover(panel.problem(), without).columns, (std::vector<int>{0, 1}));
}

TEST(HandWorked, MaskedAllelesLeavePairsOpenAcrossClasses) {
  // One column: 0 A, 1 C, 2 masked. It tells apart only 0/0, 0/1, 1/1 among
  // themselves; the three diplotypes with type 2 stay open against all.
  const OwnedProblem panel = panelOf({"AA", "CA", "-C"}, {0, 1});
  const SelectionProblem problem = panel.problem();  // the cover views it
  const CoverProblem cover = makeCoverProblem(problem);
  DiplotypeClasses classes(cover.columns, allDiplotypes(3), 1);
  EXPECT_EQ(classes.openPairs(), 15u);
  EXPECT_EQ(classes.gain(0), 3u);
  classes.take(0);
  EXPECT_EQ(classes.openPairs(), 12u);
  EXPECT_GT(classes.linkCount(), 0u);
  // Column 1 (A, A, C) tells 2/2 (CC) and 0/2, 1/2 (AC) from the rest.
  EXPECT_EQ(classes.gain(1), 11u);
  classes.take(1);
  EXPECT_EQ(classes.openPairs(), 1u);  // 0/2 vs 1/2: A-+AC against C-+AC
  const DiploidFigures figures = diploidFigures(cover, allDiplotypes(3), {0, 1}, 10);
  ASSERT_EQ(figures.inseparablePairs.size(), 1u);
  EXPECT_EQ(figures.inseparablePairs[0].x, 2);  // 0/2 in diplotype order
  EXPECT_EQ(figures.inseparablePairs[0].y, 4);  // 1/2
}

TEST(RandomPanels, DiploidGreedyMatchesTheOracleAndMeetsEveryDemand) {
  std::mt19937 random(17);
  for (int round = 0; round < 400; ++round) {
    const OwnedProblem panel = randomPanel(random, 7, 9);
    SCOPED_TRACE("round " + std::to_string(round));
    const std::vector<Diplotype> list =
        someDiplotypes(random, static_cast<int>(panel.haplotypes.size()));
    const Selection greedy = diploidGreedyCover(panel.problem(), list);
    EXPECT_EQ(greedy.columns, naiveDiploidGreedy(panel, list));
    EXPECT_TRUE(meetsDiploidDemands(panel, list, greedy.columns));
    expectHonoursLists(panel, greedy.columns);
    expectDiploidCounts(panel, list, greedy);
  }
}

TEST(RandomPanels, DiploidMinimalIsTheBruteForceMinimum) {
  std::mt19937 random(23);
  for (int round = 0; round < 150; ++round) {
    const OwnedProblem panel = randomPanel(random, 6, 9);
    SCOPED_TRACE("round " + std::to_string(round));
    const std::vector<Diplotype> list =
        someDiplotypes(random, static_cast<int>(panel.haplotypes.size()));
    const Selection minimal = diploidMinimalCover(panel.problem(), list, 30.0);
    EXPECT_TRUE(minimal.optimal);
    EXPECT_EQ(minimal.columns.size(), bruteDiploidMinimum(panel, list));
    EXPECT_DOUBLE_EQ(minimal.bound, static_cast<double>(minimal.columns.size()));
    EXPECT_TRUE(meetsDiploidDemands(panel, list, minimal.columns));
    EXPECT_TRUE(inRankingOrder(panel, minimal.columns));
    expectHonoursLists(panel, minimal.columns);
    expectDiploidCounts(panel, list, minimal);
  }
}

// More pairs of diplotypes than the first program takes at once: the rows
// are generated, and the answer is still the minimum.
TEST(RandomPanels, DiploidMinimalGeneratesRowsBeyondTheFirstProgram) {
  for (unsigned seed : {1u, 2u}) {
    OwnedProblem panel = founderPanel(13, 10, seed);
    const std::vector<Diplotype> list = allDiplotypes(13);
    ASSERT_GT(list.size() * (list.size() - 1) / 2, kDiploidAllRows);
    const Selection minimal = diploidMinimalCover(panel.problem(), list, 60.0);
    EXPECT_TRUE(minimal.optimal);
    EXPECT_EQ(minimal.columns.size(), bruteDiploidMinimum(panel, list));
    EXPECT_TRUE(meetsDiploidDemands(panel, list, minimal.columns));
  }
}

TEST(RandomPanels, FiguresNameThePairsOnOneTagAndThoseNoUsableColumnTellsApart) {
  std::mt19937 random(29);
  for (int round = 0; round < 200; ++round) {
    const OwnedProblem panel = randomPanel(random, 6, 8);
    SCOPED_TRACE("round " + std::to_string(round));
    const std::vector<Diplotype> list =
        someDiplotypes(random, static_cast<int>(panel.haplotypes.size()));
    const Selection greedy = diploidGreedyCover(panel.problem(), list);
    const SelectionProblem problem = panel.problem();  // the cover views it
    const CoverProblem cover = makeCoverProblem(problem);
    const DiploidFigures figures = diploidFigures(cover, list, greedy.columns, 1000);
    std::vector<std::pair<int, int>> oneTag;
    std::vector<std::pair<int, int>> inseparable;
    std::vector<std::pair<int, int>> missed;
    std::size_t index = 0;
    for (std::size_t i = 0; i < list.size(); ++i)
      for (std::size_t j = i + 1; j < list.size(); ++j, ++index) {
        const DiplotypePairFacts fact = diplotypePairFacts(panel, {list[i], list[j]})[0];
        if (hits(panel, fact, greedy.columns) == 1) oneTag.emplace_back(i, j);
        if (fact.usable == 0) inseparable.emplace_back(i, j);
        if (fact.usable > 0 && hits(panel, fact, greedy.columns) == 0) missed.emplace_back(i, j);
      }
    std::vector<std::pair<int, int>> noted;
    for (const DiplotypePairNote& note : figures.oneTagPairs) {
      noted.emplace_back(note.x, note.y);
      EXPECT_TRUE(genotypeApart(panel, list[note.x], list[note.y], note.tag));
    }
    EXPECT_EQ(noted, oneTag);
    EXPECT_EQ(figures.oneTag, oneTag.size());
    noted.clear();
    for (const DiplotypePairNote& note : figures.inseparablePairs)
      noted.emplace_back(note.x, note.y);
    EXPECT_EQ(noted, inseparable);
    EXPECT_EQ(figures.inseparable(), inseparable.size());
    EXPECT_TRUE(figures.missedPairs.empty());  // the greedy cover is complete
    // The haplotype cover, as diploid people see it.
    const std::vector<int> haplotypeTags = greedyCover(problem).columns;
    const DiploidFigures asHaplotypes = diploidFigures(cover, list, haplotypeTags, 1000);
    missed.clear();
    for (std::size_t i = 0; i < list.size(); ++i)
      for (std::size_t j = i + 1; j < list.size(); ++j) {
        const DiplotypePairFacts fact = diplotypePairFacts(panel, {list[i], list[j]})[0];
        if (fact.usable > 0 && hits(panel, fact, haplotypeTags) == 0) missed.emplace_back(i, j);
      }
    noted.clear();
    for (const DiplotypePairNote& note : asHaplotypes.missedPairs)
      noted.emplace_back(note.x, note.y);
    EXPECT_EQ(noted, missed);
    EXPECT_EQ(asHaplotypes.missed(), missed.size());
  }
}

}  // namespace
}  // namespace tagsnp
