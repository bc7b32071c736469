// The cells of unseparated types against a pair-by-pair count, and the
// greedy cover counted from cells, from the pair matrix and from both
// (switching part way) against the unoptimised greedy.
#include "select/greedy_cells.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "select/greedy.h"
#include "shared/alleles.h"
#include "support/cover_oracle.h"

namespace tagsnp {
namespace {

using namespace tagsnp::testing;

// Panels built to stress the cells: types from few founders (large cells
// that split slowly), masks at a chosen rate (compatible cells), up to
// `alleles` definite alleles, duplicated types and duplicated columns (tied
// gains), a random ranking and optional include and exclude lists.
struct PanelShape {
  int types;
  int length;
  double maskRate;
  int alleles;
  int minSeparation;
  bool lists;
};

OwnedProblem shapedPanel(const PanelShape& shape, std::mt19937& random) {
  const std::string letters =
      std::string("ACGTNX").substr(0, static_cast<std::size_t>(shape.alleles));
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<std::string> founders(3);
  for (std::string& founder : founders)
    for (int c = 0; c < shape.length; ++c) founder += letters[random() % letters.size()];
  OwnedProblem panel;
  for (int t = 0; t < shape.types; ++t) {
    std::string haplotype = founders[random() % founders.size()];
    for (char& allele : haplotype) {
      if (unit(random) < 0.25) allele = letters[random() % letters.size()];
      if (unit(random) < shape.maskRate) allele = kMaskCharacter;
    }
    if (t > 0 && random() % 6 == 0) haplotype = panel.haplotypes[random() % t];
    panel.haplotypes.push_back(haplotype);
  }
  // Every fourth column a copy of an earlier one.
  for (int c = 1; c < shape.length; c += 4) {
    const int source = static_cast<int>(random() % static_cast<unsigned>(c));
    for (std::string& haplotype : panel.haplotypes) haplotype[c] = haplotype[source];
  }
  panel.ranking = identityRanking(shape.length);
  std::shuffle(panel.ranking.begin(), panel.ranking.end(), random);
  panel.minSeparation = shape.minSeparation;
  if (shape.lists) {
    for (int c = 0; c < shape.length; ++c) {
      const unsigned roll = random() % 10;
      if (roll == 0) panel.include.push_back(c);
      if (roll == 1) panel.exclude.push_back(c);
    }
  }
  return panel;
}

const std::vector<PanelShape> kShapes = {
    {2, 6, 0.0, 2, 1, false},   {9, 12, 0.2, 3, 1, true},    {40, 30, 0.05, 4, 1, true},
    {40, 30, 0.3, 2, 1, false}, {70, 40, 0.02, 4, 1, false}, {120, 40, 0.1, 4, 1, true},
    {60, 30, 0.05, 6, 1, true}, {50, 30, 0.05, 4, 2, true},  {50, 30, 0.1, 3, 3, true},
    {30, 1, 0.1, 4, 1, false},  {1, 10, 0.0, 4, 1, false},   {0, 5, 0.0, 2, 1, false},
};

std::string columnOf(const OwnedProblem& panel, int column) {
  std::string alleles;
  for (const std::string& haplotype : panel.haplotypes) alleles += haplotype[column];
  return alleles;
}

// Pairs that none of `taken` separates but `column` does (column -1: none).
std::size_t bruteUnseparated(const OwnedProblem& panel, const std::vector<int>& taken, int column) {
  std::size_t pairs = 0;
  const int n = static_cast<int>(panel.haplotypes.size());
  for (int a = 0; a < n; ++a) {
    for (int b = a + 1; b < n; ++b) {
      bool apart = false;
      for (int c : taken) apart = apart || separates(panel, a, b, c);
      if (!apart && (column < 0 || separates(panel, a, b, column))) ++pairs;
    }
  }
  return pairs;
}

TEST(UnseparatedCells, GainsAndPairsMatchAPairByPairCount) {
  std::mt19937 random(5);
  for (const PanelShape& shape : kShapes) {
    for (int round = 0; round < 3; ++round) {
      const OwnedProblem panel = shapedPanel(shape, random);
      SCOPED_TRACE(std::to_string(shape.types) + " types, round " + std::to_string(round));
      UnseparatedCells cells(static_cast<int>(panel.haplotypes.size()));
      std::vector<int> taken;
      for (int step = 0; step < 6; ++step) {
        EXPECT_EQ(cells.unseparatedPairs(), bruteUnseparated(panel, taken, -1));
        EXPECT_EQ(cells.allSeparated(), cells.unseparatedPairs() == 0);
        for (int c = 0; c < panel.length(); ++c)
          EXPECT_EQ(cells.gain(columnOf(panel, c)), bruteUnseparated(panel, taken, c)) << c;
        if (panel.length() == 0) break;
        const int next = panel.ranking[static_cast<std::size_t>(step) % panel.ranking.size()];
        cells.take(columnOf(panel, next));
        taken.push_back(next);
      }
    }
  }
}

// A cell of more types than a 16-bit lane holds: the counts are emptied in time.
TEST(UnseparatedCells, CellsLargerThanALaneCountExactly) {
  const int types = 70000;
  std::string alleles;
  std::uint64_t counts[3] = {0, 0, 0};
  for (int t = 0; t < types; ++t) {
    const int kind = t % 7 == 0 ? 2 : (t * 31) % 5 < 2 ? 0 : 1;
    alleles += "AC-"[kind];
    ++counts[kind];
  }
  const UnseparatedCells cells(types);
  EXPECT_EQ(cells.gain(alleles), counts[0] * counts[1]);
  // Split off a masked part: it stays unseparated from the rest.
  UnseparatedCells split(types);
  split.take(std::string(types - 3, 'A') + "---");
  const std::uint64_t rest = types - 3;
  EXPECT_EQ(split.unseparatedPairs(), rest * (rest - 1) / 2 + 3 * rest + 3);
  // The last type against every other: all hold A here.
  EXPECT_EQ(split.gain(std::string(types - 1, 'A') + "C"), rest + 2);
}

// greedyCover with a cost limit of 0 counts from the pair matrix throughout,
// with no limit from the cells throughout, and with one a little above the
// first gain's cost from the cells and then, once compatible cells add
// to the cost, from the pair matrix.
TEST(GreedyFromCells, SameCoverAndFiguresForEveryWayOfCounting) {
  std::mt19937 random(9);
  for (const PanelShape& shape : kShapes) {
    for (int round = 0; round < 6; ++round) {
      const OwnedProblem panel = shapedPanel(shape, random);
      SCOPED_TRACE(std::to_string(shape.types) + " types, K " +
                   std::to_string(shape.minSeparation) + ", round " + std::to_string(round));
      const std::vector<int> expected = naiveGreedy(panel);
      for (std::size_t limit :
           {std::size_t{0}, static_cast<std::size_t>(shape.types) + 12, SIZE_MAX}) {
        for (std::size_t threads : {1, 3}) {
          SelectionProblem problem = panel.problem();
          problem.threads = threads;
          const Selection greedy = greedyCover(problem, limit);
          EXPECT_EQ(greedy.columns, expected) << "limit " << limit << ", threads " << threads;
          expectCounts(panel, greedy);
        }
      }
    }
  }
}

// extendGreedily from a state that took columns by name (as the minimal
// search does), with and without weights, and from a state that no longer
// knows what it took: the same columns and a state with no open demand.
TEST(GreedyFromCells, ExtendingAStateGivesTheSameColumnsEveryWay) {
  std::mt19937 random(13);
  for (const PanelShape& shape : kShapes) {
    const OwnedProblem panel = shapedPanel(shape, random);
    SCOPED_TRACE(std::to_string(shape.types) + " types");
    const SelectionProblem selection = panel.problem();
    const CoverProblem problem = makeCoverProblem(selection);
    const PairCensus census = takeCensus(problem, problem.minSeparation);
    const std::vector<char> usable = usableColumns(problem);
    std::vector<double> weights;
    for (int c = 0; c < problem.length; ++c) weights.push_back(0.7 + 0.1 * (c % 5));
    for (const std::vector<double>& weighting : {std::vector<double>{}, weights}) {
      std::vector<std::vector<int>> answers;
      for (std::size_t limit :
           {std::size_t{0}, static_cast<std::size_t>(shape.types) + 12, SIZE_MAX}) {
        for (bool byName : {true, false}) {
          CoverState state = startState(problem, census);
          for (int c = 0; c < problem.length && c < 2; ++c) {
            if (usable[c] == 0) continue;
            ColumnSplit split(static_cast<std::size_t>(problem.types));
            split.load(problem.column(c));
            if (byName)
              state.take(problem, c);
            else
              state.take(split);
          }
          answers.push_back(extendGreedily(problem, state, usable, weighting, 2, {}, limit));
          EXPECT_EQ(state.openPairs(), 0u);
          EXPECT_EQ(answers.back(), answers.front()) << "limit " << limit << ", by name " << byName;
        }
      }
    }
  }
}

TEST(CensusTotals, MatchTheCensus) {
  std::mt19937 random(17);
  for (const PanelShape& shape : kShapes) {
    for (int round = 0; round < 4; ++round) {
      const OwnedProblem panel = shapedPanel(shape, random);
      const SelectionProblem selection = panel.problem();
      const CoverProblem problem = makeCoverProblem(selection);
      const PairCensus census = takeCensus(problem, problem.minSeparation);
      const PairCensus totals = censusTotals(problem);
      EXPECT_EQ(totals.toSeparate, census.toSeparate) << shape.types;
      EXPECT_EQ(totals.separable, census.separable) << shape.types;
    }
  }
}

}  // namespace
}  // namespace tagsnp
