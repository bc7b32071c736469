// The program reductions against brute force: on random programs they never
// change the minimum, and a minimum of the reduced program, with removed
// columns put back by their stand-ins, covers the original.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "select/program_reductions.h"

namespace tagsnp {
namespace {

bool meets(const std::vector<ProgramRow>& rows, const std::vector<int>& columns) {
  for (const ProgramRow& row : rows) {
    int hits = 0;
    for (int column : row.columns)
      hits += std::find(columns.begin(), columns.end(), column) != columns.end() ? 1 : 0;
    if (hits < row.demand) return false;
  }
  return true;
}

// The smallest column set meeting every row, by enumeration.
std::vector<int> bruteMinimum(const std::vector<ProgramRow>& rows, int columnCount) {
  std::vector<int> best;
  bool found = false;
  for (unsigned mask = 0; mask < (1u << columnCount); ++mask) {
    std::vector<int> columns;
    for (int c = 0; c < columnCount; ++c)
      if ((mask >> c & 1u) != 0) columns.push_back(c);
    if ((!found || columns.size() < best.size()) && meets(rows, columns)) {
      best = columns;
      found = true;
    }
  }
  return best;
}

// Rows from a random panel: many nested and repeated rows, duplicate and
// dominated columns, demands of 1 or up to 3.
std::vector<ProgramRow> randomProgram(std::mt19937& random, int columnCount, bool unitDemands) {
  const int types = 3 + static_cast<int>(random() % 6);
  std::vector<std::string> haplotypes(static_cast<std::size_t>(types));
  std::vector<std::string> patterns;
  for (int c = 0; c < columnCount; ++c) {
    std::string pattern;
    if (c > 0 && random() % 4 == 0) {
      pattern = patterns[random() % patterns.size()];
      if (random() % 2 == 0) pattern[random() % pattern.size()] = '-';  // dominated
    } else {
      for (int t = 0; t < types; ++t) pattern += "AC-"[random() % 3];
    }
    patterns.push_back(pattern);
  }
  std::vector<ProgramRow> rows;
  for (int a = 0; a < types; ++a)
    for (int b = a + 1; b < types; ++b) {
      ProgramRow row;
      for (int c = 0; c < columnCount; ++c) {
        const char x = patterns[c][a];
        const char y = patterns[c][b];
        if (x != '-' && y != '-' && x != y) row.columns.push_back(c);
      }
      if (row.columns.empty()) continue;
      const int demand = unitDemands ? 1 : 1 + static_cast<int>(random() % 3);
      row.demand = std::min<int>(demand, static_cast<int>(row.columns.size()));
      rows.push_back(row);
    }
  return rows;
}

TEST(Reductions, NeverChangeTheMinimum) {
  std::mt19937 random(3);
  std::size_t implied = 0, duplicates = 0, dominated = 0;
  for (int round = 0; round < 500; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int columnCount = 4 + static_cast<int>(random() % 8);
    const std::vector<ProgramRow> rows = randomProgram(random, columnCount, round % 2 == 0);
    const ReducedProgram reduced = reduceProgram(rows, columnCount);
    const std::vector<int> full = bruteMinimum(rows, columnCount);
    const std::vector<int> small = bruteMinimum(reduced.rows, columnCount);
    EXPECT_EQ(small.size(), full.size());
    EXPECT_TRUE(meets(rows, small));  // removed columns are in no reduced row
    // A cover of the original, mapped to stand-ins, still covers the reduced program.
    EXPECT_TRUE(meets(reduced.rows, replaceRemoved(reduced, full)));
    implied += reduced.impliedRows;
    duplicates += reduced.duplicateColumns;
    dominated += reduced.dominatedColumns;
  }
  EXPECT_GT(implied, 100u);
  EXPECT_GT(duplicates, 20u);
  EXPECT_GT(dominated, 20u);
}

}  // namespace
}  // namespace tagsnp
