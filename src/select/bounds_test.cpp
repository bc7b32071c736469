// The lower bounds against brute force: on small random panels no bound
// ever exceeds the true minimum, and the bounds are not all trivial.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "select/cover_bounds.h"
#include "select/lp_relaxation.h"
#include "select/minimal.h"
#include "support/cover_oracle.h"

namespace tagsnp {
namespace {

using namespace tagsnp::testing;

bool isIncluded(const OwnedProblem& panel, int column) {
  return std::find(panel.include.begin(), panel.include.end(), column) != panel.include.end();
}

// The full LP relaxation over the columns beyond the include columns.
double fullRelaxation(const OwnedProblem& panel) {
  std::vector<char> usable(static_cast<std::size_t>(panel.length()), 0);
  for (int c = 0; c < panel.length(); ++c)
    usable[c] = !isExcluded(panel, c) && !isIncluded(panel, c) ? 1 : 0;
  std::vector<ProgramRow> rows;
  for (const PairFacts& fact : pairFacts(panel)) {
    ProgramRow row{fact.demand, {}};
    for (int c = 0; c < panel.length(); ++c) {
      if (!separates(panel, fact.a, fact.b, c)) continue;
      if (isIncluded(panel, c)) --row.demand;
      if (usable[c] != 0) row.columns.push_back(c);
    }
    if (row.demand > 0) rows.push_back(row);
  }
  LpRelaxation lp(usable);
  lp.addRows(rows);
  EXPECT_TRUE(lp.solve(10.0));
  return lp.objective() + static_cast<double>(panel.include.size());
}

TEST(Bounds, NeverExceedTheBruteForceMinimum) {
  std::mt19937 random(5);
  int strong = 0;  // panels where the separable-types bound is the minimum and above 2
  for (int round = 0; round < 400; ++round) {
    const OwnedProblem panel = randomPanel(random, 14, 12);
    SCOPED_TRACE("round " + std::to_string(round));
    const auto minimum = static_cast<double>(bruteMinimum(panel));
    const SelectionProblem problem = panel.problem();
    const CoverProblem cover = makeCoverProblem(problem);
    const PairCensus census = takeCensus(cover, cover.minSeparation);
    const int separable = separableTypesBound(cover, census, static_cast<std::uint64_t>(round));
    EXPECT_LE(separable, minimum);
    EXPECT_LE(largestDemand(cover, census), minimum);
    EXPECT_LE(fullRelaxation(panel), minimum + 1e-6);
    const Selection quick = minimalCover(problem, round % 2 == 0 ? 0.0 : 0.3);
    EXPECT_LE(quick.bound, minimum + 1e-6);
    EXPECT_LE(quick.search.lpBound, minimum + 1e-6);
    EXPECT_LE(quick.search.solverBound, minimum + 1e-6);
    EXPECT_LE(quick.search.combinatorialBound, minimum);
    if (separable == minimum && separable > 2) ++strong;
  }
  EXPECT_GT(strong, 10);
}

// 2^k types, all 2^k haplotypes over k biallelic columns plus copies: any
// cover needs all k columns, and the separable-types bound says so.
TEST(Bounds, SeparableTypesReachLogarithmOfTheTypes) {
  const int k = 5;
  OwnedProblem panel;
  for (int t = 0; t < (1 << k); ++t) {
    std::string haplotype;
    for (int c = 0; c < 3 * k; ++c) haplotype += (t >> (c % k) & 1) != 0 ? 'C' : 'A';
    panel.haplotypes.push_back(haplotype);
  }
  panel.ranking = identityRanking(3 * k);
  for (int separation : {1, 2, 3}) {
    panel.minSeparation = separation;
    const SelectionProblem problem = panel.problem();
    const CoverProblem cover = makeCoverProblem(problem);
    const PairCensus census = takeCensus(cover, separation);
    // Singleton: k columns for the types, separation - 1 more for the distance.
    EXPECT_EQ(separableTypesBound(cover, census, 1), k + separation - 1) << separation;
  }
}

}  // namespace
}  // namespace tagsnp
