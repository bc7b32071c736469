#include "select/greedy.h"

#include <algorithm>
#include <stdexcept>

#include "select/greedy_cells.h"
#include "select/lazy_greedy.h"
#include "shared/parallel.h"

namespace tagsnp {
namespace {

// Work worth waking a thread for, in type visits of the cells' gains.
constexpr std::size_t kCellVisitsPerThread = 1 << 16;

double weighted(std::size_t gain, const std::vector<double>& weights, int column) {
  return weights.empty() ? static_cast<double>(gain) : static_cast<double>(gain) * weights[column];
}

struct Run {
  std::vector<int> taken;
  bool abandoned = false;   // giveUp said so
  bool unfinished = false;  // the cells grew too costly: the pair matrix goes on
};

// Takes columns by the gains of `cells` until no column gains, giveUp says
// so, or a gain would visit more than `costLimit` types.
Run takeByCells(const CoverProblem& problem, UnseparatedCells& cells,
                const std::vector<char>& usable, const std::vector<double>& weights,
                std::size_t threads, const std::function<bool()>& giveUp, std::size_t costLimit) {
  Run run;
  std::vector<ColumnAlleles> kinds(static_cast<std::size_t>(problem.length));
  const std::size_t parts = std::max<std::size_t>(1, threads) * 4;
  forEachPart(threads, parts, [&](std::size_t part) {
    const Range range = partOf(kinds.size(), parts, part);
    for (std::size_t column = range.begin; column < range.end; ++column)
      if (usable[column] != 0)
        kinds[column] = columnAlleles(problem.column(static_cast<int>(column)));
  });
  const auto gainOf = [&](int column) {
    return weighted(cells.gain(problem.column(column), kinds[static_cast<std::size_t>(column)]),
                    weights, column);
  };
  const auto take = [&](int column) { cells.take(problem.column(column)); };
  const auto done = [&] {
    if (cells.allSeparated()) return true;
    run.unfinished = cells.gainCost() > costLimit;
    if (run.unfinished) return true;
    run.abandoned = giveUp && giveUp();
    return run.abandoned;
  };
  // Enough gains in a batch for each thread to visit some kCellVisitsPerThread types.
  const auto batchSize = [&] {
    return std::max<std::size_t>(1, threads) * (kCellVisitsPerThread / (cells.gainCost() + 1) + 1);
  };
  run.taken = takeLazily(problem, usable, gainOf, take, done, threads, batchSize);
  return run;
}

// Takes columns by the gains of the state's pair matrix until every demand
// is met or giveUp says so.
Run takeByMatrix(const CoverProblem& problem, CoverState& state, const std::vector<char>& usable,
                 const std::vector<double>& weights, std::size_t threads,
                 const std::function<bool()>& giveUp) {
  const auto types = static_cast<std::size_t>(problem.types);
  // Each part of a batch of gains loads columns into its own copy of the split.
  auto gainOf = [&, split = ColumnSplit(types)](int column) mutable {
    split.load(problem.column(column));
    return weighted(state.gain(split), weights, column);
  };
  ColumnSplit split(types);
  const auto take = [&](int column) {
    split.load(problem.column(column));
    state.take(split, column);
  };
  Run run;
  const auto done = [&] {
    if (state.openPairs() == 0) return true;
    run.abandoned = giveUp && giveUp();
    return run.abandoned;
  };
  run.taken = takeLazily(problem, usable, gainOf, take, done, threads);
  // Every demand is capped at the columns that could meet it, so columns
  // run out before the demands only on a fault.
  if (!run.abandoned && state.openPairs() > 0)
    throw std::logic_error("open demand with no column left to meet it");
  return run;
}

}  // namespace

std::size_t automaticCellCostLimit(int types) {
  // About the words a gain reads from the triangle of the pair matrix.
  const auto t = static_cast<std::size_t>(types);
  return t * t / 128 + t;
}

std::vector<int> extendGreedily(const CoverProblem& problem, CoverState& state,
                                const std::vector<char>& usable, const std::vector<double>& weights,
                                std::size_t threads, const std::function<bool()>& giveUp,
                                std::size_t cellCostLimit) {
  std::vector<int> taken;
  if (state.opensByTakenColumns()) {
    UnseparatedCells cells(problem.types);
    for (int column : state.takenColumns()) cells.take(problem.column(column));
    const Run run = takeByCells(problem, cells, usable, weights, threads, giveUp, cellCostLimit);
    if (run.abandoned) return {};
    ColumnSplit split(static_cast<std::size_t>(problem.types));
    for (int column : run.taken) {
      split.load(problem.column(column));
      state.take(split, column);
    }
    taken = run.taken;
    if (!run.unfinished) {
      if (state.openPairs() > 0)
        throw std::logic_error("open demand with no column left to meet it");
      return taken;
    }
  }
  const Run run = takeByMatrix(problem, state, usable, weights, threads, giveUp);
  if (run.abandoned) return {};
  taken.insert(taken.end(), run.taken.begin(), run.taken.end());
  return taken;
}

std::vector<int> extendGreedily(const CoverProblem& problem, CoverState& state,
                                const std::vector<char>& usable, const std::vector<double>& weights,
                                std::size_t threads, const std::function<bool()>& giveUp) {
  return extendGreedily(problem, state, usable, weights, threads, giveUp,
                        automaticCellCostLimit(problem.types));
}

Selection greedyCover(const SelectionProblem& selectionProblem, std::size_t cellCostLimit) {
  const CoverProblem problem = makeCoverProblem(selectionProblem);
  const std::vector<char> usable = usableColumns(problem);
  std::vector<int> columns = problem.include;
  if (problem.minSeparation == 1) {
    // Demands of one need neither the per-pair census nor the pair matrix
    // unless the cells grow too costly.
    UnseparatedCells cells(problem.types);
    for (int column : problem.include) cells.take(problem.column(column));
    const Run run =
        takeByCells(problem, cells, usable, {}, selectionProblem.threads, {}, cellCostLimit);
    columns.insert(columns.end(), run.taken.begin(), run.taken.end());
    if (!run.unfinished) return describe(problem, censusTotals(problem), std::move(columns));
  }
  const PairCensus census = takeCensus(problem, problem.minSeparation);
  CoverState state = startState(problem, census);
  for (std::size_t i = problem.include.size(); i < columns.size(); ++i)
    state.take(problem, columns[i]);
  const Run run = takeByMatrix(problem, state, usable, {}, selectionProblem.threads, {});
  columns.insert(columns.end(), run.taken.begin(), run.taken.end());
  return describe(problem, census, std::move(columns));
}

Selection greedyCover(const SelectionProblem& selectionProblem) {
  const std::size_t types = selectionProblem.consensus.size();
  return greedyCover(selectionProblem, automaticCellCostLimit(static_cast<int>(types)));
}

}  // namespace tagsnp
