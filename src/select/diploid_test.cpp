// The diploid covers against the oracles: the genotype rule, the classes
// (flat and as blocks of types) and their links under masks, a hand-worked
// panel, random panels for the greedy on any number of threads, the minimum
// and the figures.
#include <gtest/gtest.h>

#include <algorithm>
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

// `types` random types over `alleles`, each allele masked with the given
// percent chance: large enough that the classes of every diplotype stay
// blocks of types for several columns.
OwnedProblem maskedPanel(std::mt19937& random, int types, int length, const std::string& alleles,
                         unsigned maskPercent) {
  OwnedProblem panel;
  for (int t = 0; t < types; ++t) {
    std::string haplotype;
    for (int c = 0; c < length; ++c)
      haplotype += random() % 100 < maskPercent ? '-' : alleles[random() % alleles.size()];
    panel.haplotypes.push_back(haplotype);
  }
  panel.ranking = identityRanking(length);
  return panel;
}

// The classes of every diplotype in order are also held as blocks of types;
// the same diplotypes in another order are not. Both must give every gain
// and open pair as counting every pair does, column after column taken.
TEST(DiplotypeClassesTest, BlocksAndFlatClassesGiveTheGainsOfCountingEveryPair) {
  struct Case {
    int types;
    int length;
    std::string alleles;
    unsigned maskPercent;
    int minSeparation;
    bool countEveryPair;  // also against the oracle (slow beyond 30 types)
  };
  const std::vector<Case> cases{
      {20, 12, "AC", 0, 1, true},    // no mask: no links
      {20, 12, "AC", 8, 1, true},    // masks: links between classes
      {18, 10, "ACG", 10, 2, true},  // three alleles: blocks split nine ways
      {16, 10, "AC", 5, 3, true},    // K = 3: siblings linked until told apart thrice
      {60, 24, "AC", 2, 1, false},   // blocks for many columns
      {45, 20, "ACGT", 3, 2, false},
  };
  std::mt19937 random(41);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.types) + " types, alleles " + c.alleles + ", mask " +
                 std::to_string(c.maskPercent) + "%, K " + std::to_string(c.minSeparation));
    OwnedProblem panel = maskedPanel(random, c.types, c.length, c.alleles, c.maskPercent);
    panel.minSeparation = c.minSeparation;
    const SelectionProblem problem = panel.problem();
    const CoverProblem cover = makeCoverProblem(problem);
    const std::vector<Diplotype> inOrder = allDiplotypes(c.types);
    std::vector<Diplotype> shuffled = inOrder;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    DiplotypeClasses blocks(cover.columns, inOrder, c.minSeparation);
    DiplotypeClasses flat(cover.columns, shuffled, c.minSeparation);
    const std::vector<DiplotypePairFacts> facts =
        c.countEveryPair ? diplotypePairFacts(panel, inOrder) : std::vector<DiplotypePairFacts>{};
    std::vector<int> taken;
    std::vector<int> order = panel.ranking;
    std::shuffle(order.begin(), order.end(), random);
    for (int next : order) {
      SCOPED_TRACE("after " + std::to_string(taken.size()) + " columns");
      ASSERT_EQ(blocks.openPairs(), flat.openPairs());
      for (int column = 0; column < panel.length(); ++column) {
        const auto col = static_cast<std::size_t>(column);
        const std::uint64_t gain = blocks.gain(col);
        ASSERT_EQ(gain, flat.gain(col)) << "column " << column;
        if (!c.countEveryPair) continue;
        std::uint64_t expected = 0;
        for (const DiplotypePairFacts& fact : facts)
          if (hits(panel, fact, taken) < c.minSeparation &&
              genotypeApart(panel, fact.x, fact.y, column))
            ++expected;
        ASSERT_EQ(gain, expected) << "column " << column;
      }
      if (blocks.openPairs() == 0) break;
      blocks.take(static_cast<std::size_t>(next));
      flat.take(static_cast<std::size_t>(next));
      taken.push_back(next);
    }
  }
}

// Past 32,768 types the members no longer fit one word each: a few listed
// diplotypes of far-apart types must still gain as counting every pair does.
TEST(DiplotypeClassesTest, GainsHoldForDiplotypesOfVeryManyTypes) {
  std::mt19937 random(43);
  const int types = 40'000;
  OwnedProblem panel = maskedPanel(random, types, 8, "AC", 10);
  std::vector<Diplotype> list;
  for (int i = 0; i < 40; ++i) {
    const int a = static_cast<int>(random() % types);
    const int b = static_cast<int>(random() % types);
    list.push_back({std::min(a, b), std::max(a, b)});
  }
  std::sort(list.begin(), list.end(), [](Diplotype x, Diplotype y) {
    return std::pair(x.first, x.second) < std::pair(y.first, y.second);
  });
  list.erase(std::unique(list.begin(), list.end()), list.end());
  const SelectionProblem problem = panel.problem();
  const CoverProblem cover = makeCoverProblem(problem);
  DiplotypeClasses classes(cover.columns, list, 1);
  const std::vector<DiplotypePairFacts> facts = diplotypePairFacts(panel, list);
  std::vector<int> taken;
  for (int next = 0; next < panel.length(); ++next) {
    for (int column = 0; column < panel.length(); ++column) {
      std::uint64_t expected = 0;
      for (const DiplotypePairFacts& fact : facts)
        if (hits(panel, fact, taken) == 0 && genotypeApart(panel, fact.x, fact.y, column))
          ++expected;
      ASSERT_EQ(classes.gain(static_cast<std::size_t>(column)), expected)
          << taken.size() << " taken, column " << column;
    }
    classes.take(static_cast<std::size_t>(next));
    taken.push_back(next);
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

// The gains run at once on several threads: the tags and figures must not
// depend on how many.
TEST(RandomPanels, DiploidCoversAreTheSameOnAnyNumberOfThreads) {
  std::mt19937 random(31);
  std::vector<OwnedProblem> panels;
  for (int round = 0; round < 40; ++round) panels.push_back(randomPanel(random, 9, 14));
  for (int k = 1; k <= 3; ++k) {
    OwnedProblem founders = founderPanel(40, 60, 7 + static_cast<unsigned>(k));
    founders.minSeparation = k;
    founders.include = {3, 17};
    founders.exclude = {5, 8, 21};
    panels.push_back(founders);
  }
  for (std::size_t i = 0; i < panels.size(); ++i) {
    const OwnedProblem& panel = panels[i];
    SCOPED_TRACE("panel " + std::to_string(i));
    const std::vector<Diplotype> list =
        someDiplotypes(random, static_cast<int>(panel.haplotypes.size()));
    const bool small = panel.haplotypes.size() <= 9;
    Selection greedyOnOne;
    Selection minimalOnOne;
    for (std::size_t threads : {1, 2, 7}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      SelectionProblem problem = panel.problem();
      problem.threads = threads;
      const Selection greedy = diploidGreedyCover(problem, list);
      const Selection minimal = small ? diploidMinimalCover(problem, list, 60.0) : Selection{};
      if (threads == 1) {
        greedyOnOne = greedy;
        minimalOnOne = minimal;
        if (small) {
          EXPECT_EQ(greedy.columns, naiveDiploidGreedy(panel, list));
        }
        continue;
      }
      EXPECT_EQ(greedy.columns, greedyOnOne.columns);
      EXPECT_EQ(greedy.pairsSeparated, greedyOnOne.pairsSeparated);
      EXPECT_EQ(minimal.columns, minimalOnOne.columns);
      EXPECT_EQ(minimal.optimal, minimalOnOne.optimal);
      EXPECT_EQ(minimal.bound, minimalOnOne.bound);
    }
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
