// A small exact search for the fewest columns that meet rows of demand 1,
// for programs whose rows are dense (a column in half of them), where the
// linear bound of an integer program is weak but few columns are needed.
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "select/cbc_solver.h"

namespace tagsnp {

struct SearchOutcome {
  std::optional<std::vector<int>> cover;  // a smallest cover below `upper`, if any
  bool complete = false;                  // not stopped by the deadline
  int bound = 0;                          // every cover has at least this many columns
};

// Depth-first search for covers of `lower`, `lower` + 1, … up to `upper` - 1
// columns, branching on the columns of the first row left open (rows with
// fewer columns first), a column once tried being left out of its later
// siblings. Stops at `deadline`.
SearchOutcome searchSmallestCover(const std::vector<ProgramRow>& rows, int lower, int upper,
                                  std::chrono::steady_clock::time_point deadline);

}  // namespace tagsnp
