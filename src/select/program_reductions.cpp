/*
 * Shrinks a covering program in stages that share one ReducedProgram: implied rows, surplus
 * identical columns, then, if the largest demand is 1, dominated columns and the rows that this
 * makes implied. Each stage builds its own column-to-rows index, since the stage before may have
 * moved rows or removed columns. Removed columns are noted in the replacement table, where links
 * can form chains, and replaceRemoved follows these to the end.
 */
#include "select/program_reductions.h"

#include <algorithm>
#include <map>
#include <numeric>

namespace tagsnp {
namespace {

// Column visits a reduction may make before it is skipped.
constexpr double kWorkBudget = 3e8;

// Rows of every column, as sorted row numbers.
std::vector<std::vector<int>> rowsOfColumns(const std::vector<ProgramRow>& rows, int columnCount) {
  // Rows are visited in rising order, so every list comes out sorted. The grouping of identical
  // columns and std::includes both rely on that.
  std::vector<std::vector<int>> index(static_cast<std::size_t>(columnCount));
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (int column : rows[r].columns) index[column].push_back(static_cast<int>(r));
  return index;
}

// Bounds the visits of the implied-row search: each of a column's k rows walks all k again. A
// column in 1000 rows costs a million, so 300 such columns just fit the budget.
double squaredWork(const std::vector<std::vector<int>>& index) {
  double work = 0;
  for (const auto& list : index) work += static_cast<double>(list.size()) * list.size();
  return work;
}

// Drops rows implied by another; returns the number dropped.
std::size_t dropImpliedRows(std::vector<ProgramRow>& rows, int columnCount) {
  for (ProgramRow& row : rows) std::sort(row.columns.begin(), row.columns.end());
  // Puts any row that can imply another before it, so its own fate is settled first. This order
  // and the sorted columns remain even when the budget stops the search.
  std::stable_sort(rows.begin(), rows.end(), [](const ProgramRow& x, const ProgramRow& y) {
    return x.columns.size() != y.columns.size() ? x.columns.size() < y.columns.size()
                                                : x.demand > y.demand;
  });
  const auto index = rowsOfColumns(rows, columnCount);
  if (squaredWork(index) > kWorkBudget) return 0;
  std::vector<char> dropped(rows.size(), 0);
  std::vector<int> hits(rows.size(), 0);
  std::vector<int> touched;
  for (std::size_t q = 0; q < rows.size(); ++q) {
    touched.clear();
    for (int column : rows[q].columns)
      for (int p : index[column]) {
        // A dropped row can be passed over, because the kept row that implies it also implies q.
        if (static_cast<std::size_t>(p) == q || dropped[p] != 0) continue;
        if (hits[p]++ == 0) touched.push_back(p);
      }
    for (int p : touched) {
      // Row p implies q when all its columns were hit. For p = {2,5} and q = {2,5,7} the count is
      // 2, the size of p, so q goes if its demand is no larger. Of two equal rows, the index test
      // keeps the earlier; without it they would drop each other.
      const bool implies =
          static_cast<std::size_t>(hits[p]) == rows[p].columns.size() &&
          rows[p].demand >= rows[q].demand &&
          (rows[p].columns.size() < rows[q].columns.size() || static_cast<std::size_t>(p) < q);
      if (implies) dropped[q] = 1;
      // Clearing just the touched counters leaves all of them zero for the next row without a
      // sweep over the whole vector.
      hits[p] = 0;
    }
  }
  std::size_t kept = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (dropped[r] != 0) continue;
    if (kept != r) rows[kept] = std::move(rows[r]);
    ++kept;
  }
  const std::size_t removed = rows.size() - kept;
  rows.resize(kept);
  return removed;
}

void removeColumns(std::vector<ProgramRow>& rows, const std::vector<char>& removed) {
  for (ProgramRow& row : rows)
    row.columns.erase(std::remove_if(row.columns.begin(), row.columns.end(),
                                     [&](int column) { return removed[column] != 0; }),
                      row.columns.end());
}

// Keeps at most `copies` of each set of identical columns.
std::size_t dropDuplicateColumns(ReducedProgram& program, int columnCount, int copies) {
  const auto index = rowsOfColumns(program.rows, columnCount);
  // Columns with the same row list share a key. They are added in rising order, so the lowest
  // number leads its group and stands in for those removed.
  std::map<std::vector<int>, std::vector<int>> groups;
  for (int column = 0; column < columnCount; ++column)
    if (!index[column].empty()) groups[index[column]].push_back(column);
  std::vector<char> removed(static_cast<std::size_t>(columnCount), 0);
  std::size_t count = 0;
  // With 2 copies allowed and columns 3, 8 and 9 identical, the loop starts at index 2: 9 goes and
  // 3 and 8 stay.
  for (const auto& [rows, columns] : groups)
    for (std::size_t i = static_cast<std::size_t>(copies); i < columns.size(); ++i) {
      removed[columns[i]] = 1;
      program.replacement[columns[i]] = columns[0];
      ++count;
    }
  if (count > 0) removeColumns(program.rows, removed);
  return count;
}

// With every demand 1: drops columns whose rows another column's include.
std::size_t dropDominatedColumns(ReducedProgram& program, int columnCount) {
  const auto index = rowsOfColumns(program.rows, columnCount);
  double work = 0;
  for (int column = 0; column < columnCount; ++column)
    if (!index[column].empty())
      work +=
          static_cast<double>(program.rows[index[column][0]].columns.size()) * index[column].size();
  if (work > kWorkBudget) return 0;
  std::vector<char> removed(static_cast<std::size_t>(columnCount), 0);
  std::size_t count = 0;
  for (int column = 0; column < columnCount; ++column) {
    const std::vector<int>& mine = index[column];
    if (mine.empty()) continue;
    // A column that covers all of these rows must be in the first of them, so that row lists every
    // candidate.
    for (int other : program.rows[mine[0]].columns) {
      const std::vector<int>& theirs = index[other];
      // Equal sizes are skipped because, with one copy allowed, identical columns are already
      // gone. Strictly larger sets also keep the replacement links free of cycles.
      if (other == column || removed[other] != 0 || theirs.size() <= mine.size()) continue;
      if (std::includes(theirs.begin(), theirs.end(), mine.begin(), mine.end())) {
        removed[column] = 1;
        program.replacement[column] = other;
        ++count;
        break;
      }
    }
  }
  if (count > 0) removeColumns(program.rows, removed);
  return count;
}

}  // namespace

ReducedProgram reduceProgram(const std::vector<ProgramRow>& rows, int columnCount) {
  ReducedProgram program;
  program.rows = rows;
  program.replacement.resize(static_cast<std::size_t>(columnCount));
  std::iota(program.replacement.begin(), program.replacement.end(), 0);
  program.impliedRows = dropImpliedRows(program.rows, columnCount);
  int largestDemand = 0;
  for (const ProgramRow& row : program.rows) largestDemand = std::max(largestDemand, row.demand);
  program.duplicateColumns = dropDuplicateColumns(program, columnCount, largestDemand);
  if (largestDemand == 1) {
    program.dominatedColumns = dropDominatedColumns(program, columnCount);
    // Shorter rows can newly imply each other: if column 2 dominates 1 and 3, rows {1,2} and {2,3}
    // both become {2}, and one of them goes.
    if (program.dominatedColumns > 0)
      program.impliedRows += dropImpliedRows(program.rows, columnCount);
  }
  return program;
}

std::vector<int> replaceRemoved(const ReducedProgram& reduced, const std::vector<int>& columns) {
  std::vector<int> replaced;
  for (int column : columns) {
    // Follows the links until a column stands for itself. Columns must be below the columnCount
    // given to reduceProgram, as they index the table directly.
    int standIn = column;
    while (reduced.replacement[standIn] != standIn) standIn = reduced.replacement[standIn];
    if (std::find(replaced.begin(), replaced.end(), standIn) == replaced.end())
      replaced.push_back(standIn);
  }
  return replaced;
}

}  // namespace tagsnp
