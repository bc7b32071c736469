// The LP relaxation of the covering program, solved by CLP, which is loaded
// at run time as CBC is (it is the library CBC solves its LPs with).
#pragma once

#include <memory>
#include <vector>

#include "select/cbc_solver.h"

namespace tagsnp {

class LpRelaxation {
 public:
  // min sum x_c, 0 <= x_c <= 1 for the usable columns (0 for the others).
  // Throws Error when CLP cannot be loaded.
  explicit LpRelaxation(const std::vector<char>& usable);
  ~LpRelaxation();
  LpRelaxation(const LpRelaxation&) = delete;
  LpRelaxation& operator=(const LpRelaxation&) = delete;

  void addRows(const std::vector<ProgramRow>& rows);
  // Re-solves from the last basis; false when it stopped before the optimum.
  bool solve(double seconds);
  double objective() const;
  // x_c for every column.
  std::vector<double> values() const;

 private:
  struct Model;
  std::unique_ptr<Model> model_;
};

}  // namespace tagsnp
