// Oracles for the diploid covers: every pair of diplotypes spelled out, the
// greedy rule with every gain recomputed, and the minimum by brute force.
#pragma once

#include <algorithm>
#include <vector>

#include "select/diplotypes.h"
#include "support/cover_oracle.h"

namespace tagsnp::testing {

// Compares the unordered allele pairs of two diplotypes in one column: A/C equals C/A, while A/A
// and A/C are apart. A mask in any of the four alleles makes the column useless for this pair.
inline bool genotypeApart(const OwnedProblem& panel, Diplotype x, Diplotype y, int column) {
  const auto c = static_cast<std::size_t>(column);
  const char a = panel.haplotypes[x.first][c];
  const char b = panel.haplotypes[x.second][c];
  const char p = panel.haplotypes[y.first][c];
  const char q = panel.haplotypes[y.second][c];
  if (a == '-' || b == '-' || p == '-' || q == '-') return false;
  std::string g = {a, b};
  std::string h = {p, q};
  // Sorting removes the order of the two haplotypes, which a genotype does not show.
  std::sort(g.begin(), g.end());
  std::sort(h.begin(), h.end());
  return g != h;
}

struct DiplotypePairFacts {
  Diplotype x;
  Diplotype y;
  int separating;  // all columns
  int usable;      // non-excluded columns
  int demand;
};

// Follows pairFacts, with entries of `list` in place of types. Each pair of positions appears
// once, so 6 diplotypes give 15 facts.
inline std::vector<DiplotypePairFacts> diplotypePairFacts(const OwnedProblem& panel,
                                                          const std::vector<Diplotype>& list) {
  std::vector<DiplotypePairFacts> facts;
  for (std::size_t i = 0; i < list.size(); ++i)
    for (std::size_t j = i + 1; j < list.size(); ++j) {
      DiplotypePairFacts fact{list[i], list[j], 0, 0, 0};
      for (int c = 0; c < panel.length(); ++c) {
        if (!genotypeApart(panel, list[i], list[j], c)) continue;
        ++fact.separating;
        if (!isExcluded(panel, c)) ++fact.usable;
      }
      // Limited to what the non-excluded columns can deliver, so taking all of those meets every
      // demand.
      fact.demand = std::min(panel.minSeparation, fact.usable);
      facts.push_back(fact);
    }
  return facts;
}

inline int hits(const OwnedProblem& panel, const DiplotypePairFacts& fact,
                const std::vector<int>& columns) {
  int count = 0;
  for (int c : columns) count += genotypeApart(panel, fact.x, fact.y, c) ? 1 : 0;
  return count;
}

// A list with fewer than two diplotypes has no pairs and is met by any columns, even none.
inline bool meetsDiploidDemands(const OwnedProblem& panel, const std::vector<Diplotype>& list,
                                const std::vector<int>& columns) {
  for (const DiplotypePairFacts& fact : diplotypePairFacts(panel, list))
    if (hits(panel, fact, columns) < fact.demand) return false;
  return true;
}

// Keeps no counter of unmet demand as naiveGreedy does; the hits of the columns chosen so far are
// counted afresh for each candidate. Included columns come first, in ranking order, and so already
// count towards the demands.
inline std::vector<int> naiveDiploidGreedy(const OwnedProblem& panel,
                                           const std::vector<Diplotype>& list) {
  const std::vector<DiplotypePairFacts> facts = diplotypePairFacts(panel, list);
  std::vector<int> chosen;
  for (int column : panel.ranking)
    if (std::find(panel.include.begin(), panel.include.end(), column) != panel.include.end())
      chosen.push_back(column);
  for (;;) {
    int bestColumn = -1;
    int bestGain = 0;
    for (int column : panel.ranking) {
      if (isExcluded(panel, column) ||
          std::find(chosen.begin(), chosen.end(), column) != chosen.end())
        continue;
      int gain = 0;
      // A pair adds to the gain while it is short of its demand: with demand 2 and one hit so far,
      // it still counts.
      for (const DiplotypePairFacts& fact : facts)
        if (hits(panel, fact, chosen) < fact.demand && genotypeApart(panel, fact.x, fact.y, column))
          ++gain;
      // On equal gains the column ranked first wins, and a column without gain is never taken,
      // which is what ends the outer loop.
      if (gain > bestGain) {
        bestGain = gain;
        bestColumn = column;
      }
    }
    if (bestColumn < 0) return chosen;
    chosen.push_back(bestColumn);
  }
}

// The facts are rebuilt for each subset tested, on top of the doubling per free column, so this
// suits small panels only.
inline std::size_t bruteDiploidMinimum(const OwnedProblem& panel,
                                       const std::vector<Diplotype>& list) {
  return bruteMinimumOf(panel, [&](const std::vector<int>& columns) {
    return meetsDiploidDemands(panel, list, columns);
  });
}

inline void expectDiploidCounts(const OwnedProblem& panel, const std::vector<Diplotype>& list,
                                const Selection& selection) {
  std::size_t toSeparate = 0;
  std::size_t separable = 0;
  std::size_t separated = 0;
  // Pairs that no column separates need no skip here, since their usable count and hits are 0 too
  // and they add nothing.
  for (const DiplotypePairFacts& fact : diplotypePairFacts(panel, list)) {
    toSeparate += fact.separating > 0 ? 1 : 0;
    separable += fact.usable > 0 ? 1 : 0;
    separated += hits(panel, fact, selection.columns) > 0 ? 1 : 0;
  }
  EXPECT_EQ(selection.pairsToSeparate, toSeparate);
  EXPECT_EQ(selection.pairsSeparable, separable);
  EXPECT_EQ(selection.pairsSeparated, separated);
}

// All diplotypes, or a random half of them.
inline std::vector<Diplotype> someDiplotypes(std::mt19937& random, int types) {
  // One draw decides between the full list and a selection. In the latter each diplotype stays
  // with probability 1/2 and keeps its order, so the result may be empty or hold a single entry,
  // leaving no pairs.
  std::vector<Diplotype> list = allDiplotypes(types);
  if (random() % 2 == 0) return list;
  std::vector<Diplotype> half;
  for (const Diplotype& d : list)
    if (random() % 2 == 0) half.push_back(d);
  return half;
}

}  // namespace tagsnp::testing
