/*
 * Validates a selection problem and puts it in the form the cover code works on, then counts which
 * pairs of types its columns separate. Totals are first sought by refining cells of types not yet
 * told apart, under a work budget; when that runs out, the count starts again pair by pair. The
 * per-pair census compares consensus strings directly and stops early once a pair's capped count
 * is settled. Later steps index by column without checks, so they rely on the validation done when
 * the problem is made.
 */
#include "select/cover_problem.h"

#include <algorithm>
#include <string>

#include "select/greedy_cells.h"
#include "shared/alleles.h"
#include "shared/diagnostics.h"

namespace tagsnp {
namespace {

// Columns compared per step of a pair census before it checks for an early stop.
constexpr std::size_t kCensusBlock = 64;

// Must run before the columns are used as indices; the first bad one throws.
void checkInRange(const std::vector<int>& columns, int length, const std::string& what) {
  for (int column : columns)
    if (column < 0 || column >= length)
      throw Error(what + " column " + std::to_string(column) + " is out of range");
}

// Type visits the cells may spend on a count before the pair-by-pair way is cheaper.
std::size_t cellBudget(const CoverProblem& problem) {
  // For 100 types and 1000 columns this is 80000 + 64000 = 144000 visits.
  const auto types = static_cast<std::size_t>(problem.types);
  return 8 * types * types + 64 * static_cast<std::size_t>(problem.length);
}

// Takes into `cells` the columns that `wanted` picks, within the budget
// `work` (charged); false once it is spent.
template <class Wanted>
bool takeWithin(const CoverProblem& problem, UnseparatedCells& cells, std::size_t& work,
                Wanted wanted) {
  // Ends early with true once no pair is left to separate, since further columns could not change
  // the count.
  for (int column = 0; column < problem.length && !cells.allSeparated(); ++column) {
    if (!wanted(column)) continue;
    // The extra 1 makes every column cost something. The charge comes before the take, so on false
    // the cells hold only part of the wanted columns and their count must not be used.
    const std::size_t cost = cells.gainCost() + 1;
    if (cost > work) return false;
    work -= cost;
    cells.take(problem.column(column));
  }
  return true;
}

std::size_t countSeparatedPairByPair(const CoverProblem& problem, const std::vector<int>& columns) {
  BitMatrix covered(static_cast<std::size_t>(problem.types));
  ColumnSplit split(static_cast<std::size_t>(problem.types));
  for (int column : columns) {
    split.load(problem.column(column));
    const Word* definite = split.definiteWords();
    for (int a = 0; a < problem.types; ++a) {
      if (!split.isDefinite(static_cast<std::size_t>(a))) continue;
      const std::span<Word> row = covered.row(static_cast<std::size_t>(a));
      const Word* sameAllele = split.sameAlleleWords(static_cast<std::size_t>(a));
      // Same-allele types are among the definite ones, so the XOR leaves the definite types with
      // another allele. For alleles A, C, mask, A and type 0, {0, 1, 3} against {0, 3} leaves {1}.
      for (std::size_t w = 0; w < row.size(); ++w) row[w] |= definite[w] ^ sameAllele[w];
    }
  }
  // Each separated pair is marked in the rows of both its types, hence the halving.
  std::size_t twice = 0;
  for (int a = 0; a < problem.types; ++a) twice += covered.rowCount(static_cast<std::size_t>(a));
  return twice / 2;
}

std::size_t countSeparated(const CoverProblem& problem, const std::vector<int>& columns) {
  // Flags make repeated columns count once; the pair-by-pair way gets the same effect from its OR.
  std::vector<char> chosen(static_cast<std::size_t>(problem.length), 0);
  for (int column : columns) chosen[static_cast<std::size_t>(column)] = 1;
  UnseparatedCells cells(problem.types);
  std::size_t work = cellBudget(problem);
  if (!takeWithin(problem, cells, work, [&](int column) { return chosen[column] != 0; }))
    return countSeparatedPairByPair(problem, columns);
  return problem.pairCount() - cells.unseparatedPairs();
}

}  // namespace

CoverProblem makeCoverProblem(const SelectionProblem& problem) {
  CoverProblem cover;
  cover.consensus = problem.consensus;
  cover.types = static_cast<int>(problem.consensus.size());
  // Without types there is no haplotype to measure, so the ranking gives the length.
  cover.length = problem.consensus.empty() ? static_cast<int>(problem.ranking.size())
                                           : static_cast<int>(problem.consensus.front().size());
  cover.minSeparation = problem.minSeparation;
  const auto length = static_cast<std::size_t>(cover.length);
  for (std::string_view haplotype : problem.consensus)
    if (haplotype.size() != length) throw Error("consensus haplotypes differ in length");
  if (problem.minSeparation < 1) throw Error("minimum separation must be at least 1");
  if (problem.ranking.size() != length) throw Error("ranking does not list every column once");
  // -1 marks a column not yet placed. With the length already checked, rejecting repeats and
  // out-of-range entries proves the ranking a permutation. Ranking {2, 0, 1} gives positions {1,
  // 2, 0}.
  cover.rankPosition.assign(length, -1);
  for (std::size_t place = 0; place < length; ++place) {
    const int column = problem.ranking[place];
    if (column < 0 || column >= cover.length || cover.rankPosition[column] >= 0)
      throw Error("ranking does not list every column once");
    cover.rankPosition[column] = static_cast<int>(place);
  }
  checkInRange(problem.include, cover.length, "include");
  checkInRange(problem.exclude, cover.length, "exclude");
  cover.excluded.assign(length, 0);
  for (int column : problem.exclude) cover.excluded[column] = 1;
  // Built from the flags so that a repeated exclude column is listed once; the census subtracts
  // per entry and would otherwise subtract it twice.
  for (int column = 0; column < cover.length; ++column)
    if (cover.excluded[column] != 0) cover.excludedList.push_back(column);
  std::vector<char> included(length, 0);
  for (int column : problem.include) {
    if (cover.excluded[column] != 0)
      throw Error("column " + std::to_string(column) + " is both included and excluded");
    // Repeats are dropped because the lower bounds add the size of this list.
    if (included[column] == 0) cover.include.push_back(column);
    included[column] = 1;
  }
  std::sort(cover.include.begin(), cover.include.end(),
            [&](int x, int y) { return cover.rankPosition[x] < cover.rankPosition[y]; });
  cover.columns = transposeConsensus(problem.consensus, problem.threads);
  // Set explicitly because an empty consensus says nothing about the number of columns.
  cover.columns.columnCount = length;
  return cover;
}

std::vector<char> usableColumns(const CoverProblem& problem) {
  std::vector<char> usable(problem.excluded.size());
  for (std::size_t column = 0; column < usable.size(); ++column)
    usable[column] = problem.excluded[column] == 0 ? 1 : 0;
  // Include columns are chosen already, so they are not open to choice either.
  for (int column : problem.include) usable[column] = 0;
  return usable;
}

PairCensus takeCensus(const CoverProblem& problem, int cap) {
  PairCensus census;
  census.usable.resize(problem.pairCount());
  const auto length = static_cast<std::size_t>(problem.length);
  // Once cap + |exclude| columns separate a pair, at least cap of them are usable.
  const long long stopAt =
      static_cast<long long>(cap) + static_cast<long long>(problem.excludedList.size());
  // The running index follows the loop order (0,1), (0,2), ..., (1,2), ..., which must agree with
  // pairIndex, through which the counts are looked up.
  std::size_t pair = 0;
  for (int a = 0; a < problem.types; ++a) {
    for (int b = a + 1; b < problem.types; ++b, ++pair) {
      const std::string_view x = problem.consensus[a];
      const std::string_view y = problem.consensus[b];
      long long total = 0;
      // With cap 2 and 3 excluded columns the scan may stop at 5 separating columns, because at
      // most 3 of them are excluded.
      for (std::size_t begin = 0; begin < length && total < stopAt; begin += kCensusBlock)
        total += static_cast<long long>(
            countTellingApart(x, y, begin, std::min(begin + kCensusBlock, length)));
      long long usable = total;
      // A total below stopAt means the whole length was scanned, so the excluded columns can be
      // subtracted exactly. After an early stop the clamp to cap below gives the right count
      // without it.
      if (total < stopAt)
        for (int column : problem.excludedList) usable -= tellsApart(x[column], y[column]) ? 1 : 0;
      census.usable[pair] = static_cast<int>(std::min<long long>(usable, cap));
      // toSeparate counts pairs that any column tells apart, excluded ones included; separable
      // needs a column that is not excluded.
      census.toSeparate += total > 0 ? 1 : 0;
      census.separable += usable > 0 ? 1 : 0;
    }
  }
  return census;
}

PairCensus censusTotals(const CoverProblem& problem) {
  UnseparatedCells cells(problem.types);
  std::size_t work = cellBudget(problem);
  PairCensus census;
  // The columns that are not excluded go first, so separable can be read before the excluded ones
  // refine the same cells further. Both passes draw on one budget. On this path the per-pair
  // counts stay empty.
  if (!takeWithin(problem, cells, work, [&](int column) { return problem.excluded[column] == 0; }))
    return takeCensus(problem, 1);
  census.separable = problem.pairCount() - cells.unseparatedPairs();
  if (!takeWithin(problem, cells, work, [&](int column) { return problem.excluded[column] != 0; }))
    return takeCensus(problem, 1);
  census.toSeparate = problem.pairCount() - cells.unseparatedPairs();
  return census;
}

Selection describe(const CoverProblem& problem, const PairCensus& census,
                   std::vector<int> columns) {
  Selection selection;
  selection.pairsToSeparate = census.toSeparate;
  selection.pairsSeparable = census.separable;
  // Must come before the move below, which empties columns.
  selection.pairsSeparated = countSeparated(problem, columns);
  selection.columns = std::move(columns);
  return selection;
}

}  // namespace tagsnp
