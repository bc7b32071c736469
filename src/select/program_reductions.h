// Reductions of the covering program that keep its minimum:
// - a row whose columns include another row's, with no larger demand, is
//   implied by it (any set meeting the smaller row meets the larger);
// - identical columns (in the same rows) beyond the largest demand are never
//   needed: a set with more copies meets every row with one fewer;
// - when every demand is 1, a column whose rows are a subset of another
//   column's can be swapped for it in any cover, so it may go.
// They are skipped when the work they take would grow too large.
#pragma once

#include <cstddef>
#include <vector>

#include "select/cbc_solver.h"

namespace tagsnp {

struct ReducedProgram {
  std::vector<ProgramRow> rows;
  std::vector<int> replacement;  // column -> a kept column that can stand in for it
  std::size_t impliedRows = 0;
  std::size_t duplicateColumns = 0;
  std::size_t dominatedColumns = 0;
};

ReducedProgram reduceProgram(const std::vector<ProgramRow>& rows, int columnCount);

// `columns` with every removed column replaced by its stand-in, once each.
std::vector<int> replaceRemoved(const ReducedProgram& reduced, const std::vector<int>& columns);

}  // namespace tagsnp
