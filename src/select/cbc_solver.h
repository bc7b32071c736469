// The 0-1 covering program solved by CBC, which is loaded at run time the
// first time it is needed: the other methods neither pay for loading the
// solver's libraries at start-up nor need them installed.
#pragma once

#include <string>
#include <vector>

namespace tagsnp {

// One row: the sum of the chosen columns among `columns` is at least `demand`.
struct ProgramRow {
  int demand = 0;
  std::vector<int> columns;
};

struct ProgramResult {
  std::vector<int> columns;  // best solution of the rows given, empty if none
  bool found = false;
  bool proven = false;
  double bound = 0;
};

// min sum x_c over the columns the rows name, subject to every row, seeded
// with `incumbent` and stopped after `seconds`. With `onlyBetter`, only
// solutions smaller than the incumbent are sought: none found, with proven
// set, proves the incumbent optimal for the rows. More than one thread runs
// CBC's deterministic parallel search (the same answer for every count).
// Throws Error when CBC cannot be loaded.
ProgramResult solveCoverProgram(int columnCount, const std::vector<ProgramRow>& rows,
                                const std::vector<int>& incumbent, double seconds,
                                bool onlyBetter = false, int threads = 1);

// CBC's version, or why it cannot be loaded.
std::string cbcVersion();

}  // namespace tagsnp
