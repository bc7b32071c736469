// Oracles for the cover methods' tests: problems that own their haplotypes,
// and straightforward restatements of the pair rules, the greedy rule and
// the minimum by brute force.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "select/cover_problem.h"

namespace tagsnp::testing {

struct OwnedProblem {
  std::vector<std::string> haplotypes;
  std::vector<int> ranking;
  int minSeparation = 1;
  std::vector<int> include;
  std::vector<int> exclude;

  // The first haplotype's size stands for all of them, so the haplotypes must have equal lengths;
  // with none the length is 0.
  int length() const { return haplotypes.empty() ? 0 : static_cast<int>(haplotypes[0].size()); }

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

inline OwnedProblem panelOf(std::vector<std::string> haplotypes, std::vector<int> ranking,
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

inline std::vector<int> identityRanking(int length) {
  std::vector<int> ranking(static_cast<std::size_t>(length));
  std::iota(ranking.begin(), ranking.end(), 0);
  return ranking;
}

inline bool isExcluded(const OwnedProblem& panel, int column) {
  return std::find(panel.exclude.begin(), panel.exclude.end(), column) != panel.exclude.end();
}

// A mask on either side never separates: 'A' against 'C' does, 'A' against '-' does not.
inline bool separates(const OwnedProblem& panel, int a, int b, int column) {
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
  int demand;
};

// Lists each pair once with a < b, in ascending order, so n types give n(n - 1)/2 entries.
inline std::vector<PairFacts> pairFacts(const OwnedProblem& panel) {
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
      // Capping the demand keeps it reachable: with minSeparation 3, a pair with 2 usable columns
      // demands 2, and one with none demands 0.
      fact.demand = std::min(panel.minSeparation, fact.usable);
      facts.push_back(fact);
    }
  }
  return facts;
}

// Each entry of columns counts as a hit, so a column listed twice would count twice; callers
// should pass distinct columns. Pairs with demand 0 pass, and without pairs the result is true.
inline bool meetsDemands(const OwnedProblem& panel, const std::vector<int>& columns) {
  for (const PairFacts& fact : pairFacts(panel)) {
    int hits = 0;
    for (int c : columns) hits += separates(panel, fact.a, fact.b, c) ? 1 : 0;
    if (hits < fact.demand) return false;
  }
  return true;
}

// Smallest column set that `meets`, by enumerating subsets of the free columns.
template <class Meets>
std::size_t bruteMinimumOf(const OwnedProblem& panel, Meets meets) {
  std::vector<int> free;
  for (int c = 0; c < panel.length(); ++c) {
    const bool included =
        std::find(panel.include.begin(), panel.include.end(), c) != panel.include.end();
    if (!included && !isExcluded(panel, c)) free.push_back(c);
  }
  // Stays SIZE_MAX when no subset satisfies `meets`.
  std::size_t best = SIZE_MAX;
  // Each bit of mask stands for one free column: with three free columns, mask 5 adds free[0] and
  // free[2]. The number of free columns must stay below 32 for the shift, and each one doubles the
  // work.
  for (unsigned mask = 0; mask < (1u << free.size()); ++mask) {
    // Each subset starts from the included columns, so the size returned counts them as well.
    std::vector<int> columns = panel.include;
    for (std::size_t i = 0; i < free.size(); ++i)
      if ((mask >> i & 1u) != 0) columns.push_back(free[i]);
    // The size is compared first because `meets` is the costly part.
    if (columns.size() < best && meets(columns)) best = columns.size();
  }
  return best;
}

// A solution exists whatever the panel, since taking all non-excluded columns gives each pair its
// usable count, which is at least its demand.
inline std::size_t bruteMinimum(const OwnedProblem& panel) {
  return bruteMinimumOf(
      panel, [&](const std::vector<int>& columns) { return meetsDemands(panel, columns); });
}

// Greedy without lazy evaluation or bitsets: every gain recomputed each step.
inline std::vector<int> naiveGreedy(const OwnedProblem& panel) {
  std::vector<PairFacts> facts = pairFacts(panel);
  // Runs parallel to facts: remaining[p] is what pair p still lacks.
  std::vector<int> remaining;
  for (const PairFacts& fact : facts) remaining.push_back(fact.demand);
  std::vector<int> chosen;
  const auto take = [&](int column) {
    chosen.push_back(column);
    // A pair stops at 0, so further columns that separate it bring no gain.
    for (std::size_t p = 0; p < facts.size(); ++p)
      if (remaining[p] > 0 && separates(panel, facts[p].a, facts[p].b, column)) --remaining[p];
  };
  std::vector<int> include = panel.include;
  // Included columns are taken before any gain is computed, and in ranking order rather than list
  // order: include {4, 1} with ranking 1, 2, 4 gives 1, 4.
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
      // The strict comparison leaves ties to the column ranked first and never accepts a gain of
      // 0. On threeTypes(), columns 1, 2 and 4 each gain 2 at first, so 1 is taken; only (0,1)
      // then remains, and column 5 completes the result 1, 5.
      if (gain > bestGain) {
        bestGain = gain;
        bestColumn = column;
      }
    }
    // No column helps an unmet pair any more. The loop must get here, because every earlier pass
    // used up a column and lowered some demand.
    if (bestColumn < 0) return chosen;
    take(bestColumn);
  }
}

inline void expectCounts(const OwnedProblem& panel, const Selection& selection) {
  std::size_t toSeparate = 0;
  std::size_t separable = 0;
  std::size_t separated = 0;
  for (const PairFacts& fact : pairFacts(panel)) {
    // Pairs that no column separates stay out of all three counts. A pair separated by excluded
    // columns alone counts as one to separate, but not as separable.
    if (fact.separating == 0) continue;
    ++toSeparate;
    if (fact.usable > 0) ++separable;
    for (int c : selection.columns) {
      if (separates(panel, fact.a, fact.b, c)) {
        ++separated;
        // A pair counts once, however many chosen columns separate it.
        break;
      }
    }
  }
  EXPECT_EQ(selection.pairsToSeparate, toSeparate);
  EXPECT_EQ(selection.pairsSeparable, separable);
  EXPECT_EQ(selection.pairsSeparated, separated);
}

inline void expectHonoursLists(const OwnedProblem& panel, const std::vector<int>& columns) {
  for (int c : panel.include)
    EXPECT_NE(std::find(columns.begin(), columns.end(), c), columns.end()) << "include " << c;
  for (int c : columns) EXPECT_FALSE(isExcluded(panel, c)) << "exclude " << c;
  // Sorting a copy brings repeated columns next to each other, where adjacent_find sees them.
  std::vector<int> sorted = columns;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "column taken twice";
}

inline bool inRankingOrder(const OwnedProblem& panel, const std::vector<int>& columns) {
  // The inverse of the ranking, which must therefore be a permutation of 0 to size - 1. Ranking
  // {2, 0, 1} gives positions {1, 2, 0}, so columns {2, 1} map to 0, 2 and are in order.
  std::vector<int> position(panel.ranking.size());
  for (std::size_t i = 0; i < panel.ranking.size(); ++i)
    position[panel.ranking[i]] = static_cast<int>(i);
  return std::is_sorted(columns.begin(), columns.end(),
                        [&](int x, int y) { return position[x] < position[y]; });
}

// Small panels with few alleles, masks, duplicate types and duplicate columns,
// a random ranking, K of 1 to 3 and disjoint random include/exclude lists.
inline OwnedProblem randomPanel(std::mt19937& random, int maxTypes, int maxLength) {
  OwnedProblem panel;
  // Zero types and zero columns are both possible, so the empty cases get exercised too.
  const int n = std::uniform_int_distribution<int>(0, maxTypes)(random);
  const int length = std::uniform_int_distribution<int>(0, maxLength)(random);
  const std::string alleles = random() % 3 == 0 ? "ACG-" : "AC-";
  std::uniform_int_distribution<std::size_t> pick(0, alleles.size() - 1);
  for (int t = 0; t < n; ++t) {
    std::string haplotype;
    for (int c = 0; c < length; ++c) haplotype += alleles[pick(random)];
    // About one later type in five copies an earlier one, which yields pairs that no column
    // separates.
    if (t > 0 && random() % 5 == 0) haplotype = panel.haplotypes[random() % t];
    panel.haplotypes.push_back(haplotype);
  }
  panel.ranking = identityRanking(length);
  std::shuffle(panel.ranking.begin(), panel.ranking.end(), random);
  panel.minSeparation = std::uniform_int_distribution<int>(1, 3)(random);
  for (int c = 0; c < length; ++c) {
    // One roll decides both lists, which keeps them disjoint; each gets about an eighth of the
    // columns.
    const unsigned roll = random() % 8;
    if (roll == 0) panel.include.push_back(c);
    if (roll == 1) panel.exclude.push_back(c);
  }
  return panel;
}

// Pair (0,1) is separated by column 5 only, (0,2) by columns 1 to 4, (1,2) by
// 1, 2 and 4: the fixed ranking 1, 2, 4, 3, 5 needs five columns to cover
// it, re-evaluating the gains needs two.
inline OwnedProblem threeTypes() {
  OwnedProblem panel;
  panel.haplotypes = {"AAAAAA", "AAA-AC", "ACCCC-"};
  panel.ranking = {1, 2, 4, 3, 5, 0};
  return panel;
}

// Types drawn from a few founders with sparse differences, so that many
// pairs have few separating columns and the program is not trivial.
inline OwnedProblem founderPanel(int types, int length, unsigned seed) {
  // The standard fixes the output of mt19937, and no distribution is used here, so a seed gives
  // the same panel on every platform.
  std::mt19937 random(seed);
  std::vector<std::string> founders(6);
  for (std::string& founder : founders)
    for (int c = 0; c < length; ++c) founder += "AC"[random() % 2];
  OwnedProblem panel;
  for (int t = 0; t < types; ++t) {
    std::string haplotype = founders[random() % founders.size()];
    for (char& allele : haplotype) {
      // One roll per allele: 0 to 2 swaps A and C, 3 masks it. In 200 columns that is about 6
      // swaps and 2 masks per type.
      const unsigned roll = random() % 100;
      if (roll < 3) allele = allele == 'A' ? 'C' : 'A';
      if (roll == 3) allele = '-';
    }
    panel.haplotypes.push_back(haplotype);
  }
  panel.ranking = identityRanking(length);
  return panel;
}

}  // namespace tagsnp::testing
