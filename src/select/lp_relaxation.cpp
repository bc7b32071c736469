/*
 * Holds a linear program over the columns in a CLP model: minimise the sum of the column values,
 * each between 0 and 1, subject to rows that ask for a least sum over some columns. The
 * constructor sets up the columns without rows, addRows appends rows, and solve can be called
 * again after each addition. The objective and values are those of the optimum only after a solve
 * that returned true.
 */
#include "select/lp_relaxation.h"

#include <Clp_C_Interface.h>

#include <algorithm>
#include <string>

#include "select/solver_library.h"

namespace tagsnp {
namespace {

// CLP's C interface, bound by name from the LP library.
struct ClpApi {
  decltype(&Clp_newModel) newModel;
  decltype(&Clp_deleteModel) deleteModel;
  decltype(&Clp_setLogLevel) setLogLevel;
  decltype(&Clp_loadProblem) loadProblem;
  decltype(&Clp_addRows) addRows;
  decltype(&Clp_setMaximumSeconds) setMaximumSeconds;
  decltype(&Clp_dual) dual;
  decltype(&Clp_isProvenOptimal) isProvenOptimal;
  decltype(&Clp_objectiveValue) objectiveValue;
  decltype(&Clp_getColSolution) getColSolution;
  decltype(&Clp_getNumCols) getNumCols;
};

// The field types come from CLP's own header, so a bound name must match the signature declared
// there.
ClpApi loadClp() {
  const std::string what = "CLP linear programming";
  void* library = openSolverLibrary({"libClp.so", "libClp.so.1"}, what);
  auto bind = [&](auto& slot, const char* name) { bindSolverFunction(library, slot, name, what); };
  ClpApi api{};
  bind(api.newModel, "Clp_newModel");
  bind(api.deleteModel, "Clp_deleteModel");
  bind(api.setLogLevel, "Clp_setLogLevel");
  bind(api.loadProblem, "Clp_loadProblem");
  bind(api.addRows, "Clp_addRows");
  bind(api.setMaximumSeconds, "Clp_setMaximumSeconds");
  bind(api.dual, "Clp_dual");
  bind(api.isProvenOptimal, "Clp_isProvenOptimal");
  bind(api.objectiveValue, "Clp_objectiveValue");
  bind(api.getColSolution, "Clp_getColSolution");
  bind(api.getNumCols, "Clp_getNumCols");
  return api;
}

const ClpApi& clp() {
  // Bound on first use and once for all threads; if loading throws, the next call tries again.
  static const ClpApi api = loadClp();
  return api;
}

// Large enough for CLP to read as no upper bound.
constexpr double kNoUpperBound = 1e30;

}  // namespace

// The raw pointer is owned by the LpRelaxation, which creates it in its constructor and deletes it
// in its destructor.
struct LpRelaxation::Model {
  Clp_Simplex* simplex = nullptr;
};

LpRelaxation::LpRelaxation(const std::vector<char>& usable) : model_(std::make_unique<Model>()) {
  const ClpApi& api = clp();
  model_->simplex = api.newModel();
  api.setLogLevel(model_->simplex, 0);
  const int columns = static_cast<int>(usable.size());
  // All starts are zero because no column has an entry yet, which is why the index, element and
  // row bound arrays can be null.
  std::vector<CoinBigIndex> starts(usable.size() + 1, 0);
  std::vector<double> lower(usable.size(), 0.0);
  std::vector<double> upper(usable.size());
  std::vector<double> cost(usable.size(), 1.0);
  // An unusable column is fixed at 0 rather than left out, so column numbers in rows and in
  // values() stay those of the problem.
  for (std::size_t c = 0; c < usable.size(); ++c) upper[c] = usable[c] != 0 ? 1.0 : 0.0;
  api.loadProblem(model_->simplex, columns, 0, starts.data(), nullptr, nullptr, lower.data(),
                  upper.data(), cost.data(), nullptr, nullptr);
}

LpRelaxation::~LpRelaxation() {
  if (model_ && model_->simplex != nullptr) clp().deleteModel(model_->simplex);
}

// Rows are packed end to end, with starts one longer than the row count. Demand 1 on columns 0 and
// 2, then demand 2 on columns 1, 2 and 3, give lower 1, 2, starts 0, 2, 5 and columns 0, 2, 1, 2,
// 3.
void LpRelaxation::addRows(const std::vector<ProgramRow>& rows) {
  if (rows.empty()) return;
  std::vector<double> lower;
  std::vector<double> upper(rows.size(), kNoUpperBound);
  std::vector<CoinBigIndex> starts{0};
  std::vector<int> columns;
  for (const ProgramRow& row : rows) {
    lower.push_back(static_cast<double>(row.demand));
    columns.insert(columns.end(), row.columns.begin(), row.columns.end());
    starts.push_back(static_cast<CoinBigIndex>(columns.size()));
  }
  const std::vector<double> ones(columns.size(), 1.0);
  clp().addRows(model_->simplex, static_cast<int>(rows.size()), lower.data(), upper.data(),
                starts.data(), columns.data(), ones.data());
}

bool LpRelaxation::solve(double seconds) {
  // The floor keeps the limit positive when the caller has no time left.
  clp().setMaximumSeconds(model_->simplex, std::max(seconds, 0.01));
  // Added rows leave the previous optimal basis dual feasible, so the dual simplex suits repeated
  // solves.
  clp().dual(model_->simplex, 0);
  // False covers a run cut short by the time limit as well as an infeasible program, such as a row
  // whose demand exceeds its number of usable columns.
  return clp().isProvenOptimal(model_->simplex) != 0;
}

double LpRelaxation::objective() const { return clp().objectiveValue(model_->simplex); }

std::vector<double> LpRelaxation::values() const {
  // The array belongs to the model, so the values are copied out, one per column.
  const double* solution = clp().getColSolution(model_->simplex);
  return {solution, solution + clp().getNumCols(model_->simplex)};
}

}  // namespace tagsnp
