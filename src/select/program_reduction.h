// Making a covering program smaller without changing its minimum: rows that
// another row implies, columns that another column does better.
#pragma once

#include <vector>

#include "select/cbc_solver.h"

namespace tagsnp {

// The rows less those another row implies: a row whose columns include all
// of another's, with no larger demand, is met whenever that one is.
std::vector<ProgramRow> withoutImpliedRows(const std::vector<ProgramRow>& rows);

// For rows of demand 1: a column whose rows all have another column is not
// needed to meet them, as that column does as much. Drops those columns from
// the rows (keeping, of equal ones, the first in `rankPosition` order) and
// puts the other in their place in `seed`.
void dropDominatedColumns(std::vector<ProgramRow>& rows, const std::vector<int>& rankPosition,
                          std::vector<int>& seed);

}  // namespace tagsnp
