/*
 * Turns a covering program over panel columns into a CBC model and its answer back into columns.
 * Columns named by the rows get dense variable numbers; the model then receives variables, rows, a
 * starting solution and perhaps a cutoff before it is solved and read. Calls into CBC go through
 * one process-wide table of function pointers, filled on first use and shared with the version
 * report, which turns a loading Error into text.
 */
#include "select/cbc_solver.h"

#include <Cbc_C_Interface.h>

#include <algorithm>
#include <memory>
#include <string>

#include "select/solver_library.h"
#include "shared/diagnostics.h"

namespace tagsnp {
namespace {

// CBC's C interface, bound by name from the solver library.
struct CbcApi {
  // The slot types come from the header through unevaluated decltype, so calls are type-checked
  // without a link-time reference to the solver.
  decltype(&Cbc_getVersion) getVersion;
  decltype(&Cbc_newModel) newModel;
  decltype(&Cbc_deleteModel) deleteModel;
  decltype(&Cbc_setLogLevel) setLogLevel;
  decltype(&Cbc_setParameter) setParameter;
  decltype(&Cbc_setMaximumSeconds) setMaximumSeconds;
  decltype(&Cbc_addCol) addCol;
  decltype(&Cbc_addRow) addRow;
  decltype(&Cbc_setMIPStartI) setMIPStartI;
  decltype(&Cbc_setCutoff) setCutoff;
  decltype(&Cbc_isProvenInfeasible) isProvenInfeasible;
  decltype(&Cbc_solve) solve;
  decltype(&Cbc_isProvenOptimal) isProvenOptimal;
  decltype(&Cbc_getBestPossibleObjValue) getBestPossibleObjValue;
  decltype(&Cbc_bestSolution) bestSolution;
};

CbcApi loadCbc() {
  const std::string what = "CBC solver";
  void* library = openSolverLibrary({"libCbcSolver.so", "libCbcSolver.so.3"}, what);
  // The compiler cannot match the name string to its slot: a wrong pairing would call one function
  // through another's signature.
  auto bind = [&](auto& slot, const char* name) { bindSolverFunction(library, slot, name, what); };
  CbcApi api{};
  bind(api.getVersion, "Cbc_getVersion");
  bind(api.newModel, "Cbc_newModel");
  bind(api.deleteModel, "Cbc_deleteModel");
  bind(api.setLogLevel, "Cbc_setLogLevel");
  bind(api.setParameter, "Cbc_setParameter");
  bind(api.setMaximumSeconds, "Cbc_setMaximumSeconds");
  bind(api.addCol, "Cbc_addCol");
  bind(api.addRow, "Cbc_addRow");
  bind(api.setMIPStartI, "Cbc_setMIPStartI");
  bind(api.setCutoff, "Cbc_setCutoff");
  bind(api.isProvenInfeasible, "Cbc_isProvenInfeasible");
  bind(api.solve, "Cbc_solve");
  bind(api.isProvenOptimal, "Cbc_isProvenOptimal");
  bind(api.getBestPossibleObjValue, "Cbc_getBestPossibleObjValue");
  bind(api.bestSolution, "Cbc_bestSolution");
  return api;
}

const CbcApi& cbc() {
  // Initialised once even when threads race to the first call. If loading throws, the next call
  // tries again.
  static const CbcApi api = loadCbc();
  return api;
}

struct CbcModelDeleter {
  void operator()(Cbc_Model* model) const { cbc().deleteModel(model); }
};

}  // namespace

ProgramResult solveCoverProgram(int columnCount, const std::vector<ProgramRow>& rows,
                                const std::vector<int>& incumbent, double seconds, bool onlyBetter,
                                int threads) {
  // Rows naming columns {7, 3} and {3, 9} give variables 0, 1, 2 for columns 7, 3, 9; other
  // columns keep -1 and stay out of the model.
  std::vector<int> variableOf(static_cast<std::size_t>(columnCount), -1);
  std::vector<int> columnOf;
  for (const ProgramRow& row : rows) {
    for (int column : row.columns) {
      if (variableOf[column] < 0) {
        variableOf[column] = static_cast<int>(columnOf.size());
        columnOf.push_back(column);
      }
    }
  }
  const CbcApi& api = cbc();
  std::unique_ptr<Cbc_Model, CbcModelDeleter> model(api.newModel());
  api.setLogLevel(model.get(), 0);
  api.setParameter(model.get(), "log", "0");
  api.setParameter(model.get(), "slog", "0");
  api.setParameter(model.get(), "timeMode", "elapsed");
  // CBC reads 100 + N as N threads in its deterministic mode.
  if (threads > 1) api.setParameter(model.get(), "threads", std::to_string(100 + threads).c_str());
  // A zero or negative time budget becomes a hundredth of a second.
  api.setMaximumSeconds(model.get(), std::max(seconds, 0.01));
  // Each variable is an integer in 0..1 with cost 1 and no entries yet; the rows refer to it by
  // index, so variables must be added first.
  for (std::size_t variable = 0; variable < columnOf.size(); ++variable)
    api.addCol(model.get(), "", 0.0, 1.0, 1.0, 1, 0, nullptr, nullptr);
  std::vector<int> indices;
  std::vector<double> ones;
  for (const ProgramRow& row : rows) {
    indices.clear();
    for (int column : row.columns) indices.push_back(variableOf[column]);
    ones.assign(indices.size(), 1.0);
    api.addRow(model.get(), "", static_cast<int>(indices.size()), indices.data(), ones.data(), 'G',
               static_cast<double>(row.demand));
  }
  // The start gives a value for every variable, zeros included. Incumbent columns that no row
  // names have no variable and are skipped.
  std::vector<int> startIndex(columnOf.size());
  std::vector<double> startValue(columnOf.size(), 0.0);
  for (std::size_t variable = 0; variable < columnOf.size(); ++variable)
    startIndex[variable] = static_cast<int>(variable);
  for (int column : incumbent)
    if (variableOf[column] >= 0) startValue[variableOf[column]] = 1.0;
  api.setMIPStartI(model.get(), static_cast<int>(columnOf.size()), startIndex.data(),
                   startValue.data());
  // Costs are whole numbers, so an incumbent of 7 gives a cutoff of 6.001: 6 still passes despite
  // rounding, 7 does not.
  if (onlyBetter) api.setCutoff(model.get(), static_cast<double>(incumbent.size()) - 1 + 1e-3);
  api.solve(model.get());

  ProgramResult result;
  result.proven = api.isProvenOptimal(model.get()) != 0 ||
                  (onlyBetter && api.isProvenInfeasible(model.get()) != 0);
  result.bound = api.getBestPossibleObjValue(model.get());
  // Infeasible under the cutoff means that no smaller solution exists, so the incumbent's size is
  // itself the bound and replaces the solver's value.
  if (onlyBetter && api.isProvenInfeasible(model.get()) != 0)
    result.bound = static_cast<double>(incumbent.size());
  if (const double* solution = api.bestSolution(model.get()); solution != nullptr) {
    // Values are floating point and may be slightly off 0 or 1, hence the threshold at one half.
    result.found = true;
    for (std::size_t variable = 0; variable < columnOf.size(); ++variable)
      if (solution[variable] > 0.5) result.columns.push_back(columnOf[variable]);
  }
  return result;
}

std::string cbcVersion() {
  try {
    return std::string("CBC ") + cbc().getVersion() + " (loaded by --method minimal)";
  } catch (const Error& e) {
    return std::string("CBC not loaded: ") + e.what();
  }
}

}  // namespace tagsnp
