/*
 * Checks the pivot-and-bound neighbour search against the plain row-by-row one, by requiring the
 * same majority call from both. Seeded random panels are coded once as a NeighbourPanel, then
 * split so that the held-out rows never enter the training rows they are compared with. Both
 * searches get the same training rows in the same ascending order, which matters because equal
 * distances go to the lower row.
 */
#include "type/ceiling.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace tagsnp::type {
namespace {

// A deterministic panel: `types` founders over `columns` columns from
// `alphabet`, each row a founder's copy with some alleles changed and some
// masked; rows repeat so that identical haplotypes are common.
struct RandomPanel {
  // A deque's push_back leaves earlier strings in place, so rows may refer to them while the panel
  // grows; a vector could relocate them.
  std::deque<std::string> haplotypes;
  std::vector<PersonRecord> rows;
};

RandomPanel randomPanel(std::uint64_t seed, std::size_t rows, std::size_t columns,
                        std::size_t types, const std::string& alphabet, int changePercent,
                        int maskPercent) {
  std::uint64_t state = seed;
  const auto next = [&](std::uint64_t bound) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The low bits of a generator modulo 2^64 repeat quickly, so only the top 31 are used; `bound`
    // must not be zero.
    return (state >> 33) % bound;
  };
  std::vector<std::string> founders(types);
  for (std::string& founder : founders)
    for (std::size_t c = 0; c < columns; ++c) founder += alphabet[next(alphabet.size())];
  RandomPanel panel;
  for (std::size_t r = 0; r < rows; ++r) {
    const std::size_t type = next(types);
    std::string haplotype = founders[type];
    if (next(3) != 0)  // a third of the rows are their founder exactly
      for (char& allele : haplotype) {
        // The new allele may equal the old one: with "01", a changePercent of 5 alters about 2.5%
        // of alleles. The mask is drawn afterwards and so overrides a change.
        if (static_cast<int>(next(100)) < changePercent) allele = alphabet[next(alphabet.size())];
        if (static_cast<int>(next(100)) < maskPercent) allele = '-';
      }
    panel.haplotypes.push_back(haplotype);
    PersonRecord row;
    row.haplotype = panel.haplotypes.back();
    // Types share keys (votes tie), except in panels of many types.
    row.typeKey = static_cast<std::int64_t>(types > 20 ? type + 1 : type % 5 + 1);
    row.line = r + 1;
    panel.rows.push_back(row);
  }
  return panel;
}

// The fast search against the literal one, every row held out in turn from
// a fold of the others.
TEST(NeighbourSearch, CallsAsTheLiteralSearchDoes) {
  struct Case {
    const char* name;
    std::size_t rows, columns, types;
    std::string alphabet;
    int changePercent, maskPercent;
  };
  // Zero maskPercent keeps the distance a metric, which clustering around pivots needs. The last
  // case has 200 types, above the kMostPivots of 128, so some types may get no pivot.
  const std::vector<Case> cases = {
      {"two alleles, nothing masked", 120, 90, 6, "01", 5, 0},
      {"two alleles, masks", 120, 90, 6, "01", 5, 4},
      {"four alleles and masks", 100, 70, 5, "ACGT", 8, 3},
      {"more than 512 columns", 60, 1300, 4, "01", 3, 1},
      {"few columns: many ties", 150, 3, 3, "01", 20, 10},
      {"one allele everywhere", 20, 10, 2, "A", 0, 20},
      {"many close types, nothing masked: pivots prune", 400, 200, 40, "01", 2, 0},
      {"more types than pivots", 700, 120, 200, "ACG", 3, 0},
  };
  for (const Case& c : cases) {
    for (std::uint64_t seed : {1, 2}) {
      const RandomPanel panel =
          randomPanel(seed, c.rows, c.columns, c.types, c.alphabet, c.changePercent,
                      c.maskPercent);
      const NeighbourPanel coded(panel.rows);
      for (std::size_t fold = 0; fold < 3; ++fold) {
        std::vector<std::size_t> training;
        std::vector<const PersonRecord*> trainingRows;
        for (std::size_t r = 0; r < panel.rows.size(); ++r)
          if (r % 3 != fold) {
            training.push_back(r);
            trainingRows.push_back(&panel.rows[r]);
          }
        // The search keeps a reference to `coded`, which must outlive it.
        const NeighbourSearch search(coded, training);
        for (std::size_t r = fold; r < panel.rows.size(); r += 3)
          ASSERT_EQ(search.call(r), nearestNeighbourCall(panel.rows[r].haplotype, trainingRows))
              << c.name << ", seed " << seed << ", row " << r;
      }
    }
  }
}

TEST(NeighbourSearch, FewerTrainingRowsThanNeighbours) {
  const RandomPanel panel = randomPanel(3, 6, 8, 2, "01", 10, 0);
  const NeighbourPanel coded(panel.rows);
  // Row 0 is held out and rows 1 to `kept` train, so fewer than kNeighbours vote; at 0 both
  // searches must agree on an empty training set.
  for (std::size_t kept = 0; kept <= 3; ++kept) {
    std::vector<std::size_t> training;
    std::vector<const PersonRecord*> trainingRows;
    for (std::size_t r = 1; r <= kept; ++r) {
      training.push_back(r);
      trainingRows.push_back(&panel.rows[r]);
    }
    EXPECT_EQ(NeighbourSearch(coded, training).call(0),
              nearestNeighbourCall(panel.rows[0].haplotype, trainingRows))
        << kept;
  }
}

}  // namespace
}  // namespace tagsnp::type
