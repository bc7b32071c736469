#include "select/minimal.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "select/cbc_solver.h"
#include "select/cover_state.h"
#include "select/greedy.h"
#include "select/solver_process.h"
#include "shared/alleles.h"

namespace tagsnp {
namespace {

// The minimal cover counts this many separating columns beyond K per pair, so
// that it can put the pairs with the fewest choices into the program first.
constexpr int kSupportHint = 64;
// Row generation: rows in the first program, rows added per round, and a cap
// on the nonzeros of the program so that memory stays bounded.
constexpr std::size_t kAllRowsAtOnce = 4000;
constexpr std::size_t kFirstRows = 1000;
constexpr std::size_t kRowsPerRound = 1000;
constexpr std::size_t kNonzeroBudget = 500'000;
// The longest search, in seconds (about 31 years).
constexpr double kLongestSearch = 1e9;

// The row of one pair: its usable separating columns.
ProgramRow makeRow(const CoverProblem& problem, const std::vector<char>& usable, PairRef pair,
                   int demand) {
  ProgramRow row{demand, {}};
  const std::string_view x = problem.consensus[pair.a];
  const std::string_view y = problem.consensus[pair.b];
  for (int column = 0; column < problem.length; ++column)
    if (usable[column] != 0 && tellsApart(x[column], y[column])) row.columns.push_back(column);
  return row;
}

// Row generation: solve over the pairs with the fewest separating columns,
// add the pairs the answer leaves open, and repeat. A program over a subset
// of the rows bounds the full one from below, so an answer that meets every
// demand and is optimal for its rows is optimal; open answers are completed
// greedily so that a valid cover is always at hand.
class MinimumSearch {
 public:
  using Clock = std::chrono::steady_clock;

  MinimumSearch(const CoverProblem& problem, const PairCensus& census, const CoverState& start,
                std::vector<char> usable, Clock::time_point deadline, const ReportSink& sink)
      : problem_(problem),
        census_(census),
        start_(start),
        usable_(std::move(usable)),
        deadline_(deadline),
        sink_(sink) {}

  // Improves `best` (a valid cover beyond the include columns), sending each
  // step's best cover and bound to the sink.
  void run(std::vector<int> best) {
    std::vector<PairRef> pending = start_.openPairList();
    for (const PairRef& pair : pending)
      bound_ = std::max(bound_, double(start_.remaining(pair.index)));
    addRows(pending, pending.size() <= kAllRowsAtOnce ? pending.size() : kFirstRows);
    optimal_ = provenBy(best.size());
    while (!optimal_ && Clock::now() < deadline_) {
      report(best);
      const double seconds = std::chrono::duration<double>(deadline_ - Clock::now()).count();
      const ProgramResult program = solveCoverProgram(problem_.length, rows_, best, seconds);
      if (std::isfinite(program.bound)) bound_ = std::max(bound_, program.bound);
      if (!program.found) break;
      CoverState state = start_;
      for (int column : program.columns) state.take(problem_, column);
      if (state.openPairs() == 0) {
        if (program.columns.size() < best.size()) best = program.columns;
        optimal_ = program.proven;
        if (!program.proven) break;  // out of time
        continue;
      }
      std::vector<PairRef> open = state.openPairList();
      std::vector<char> usable = usable_;
      for (int column : program.columns) usable[column] = 0;
      std::vector<int> completed = program.columns;
      for (int column : extendGreedily(problem_, state, usable)) completed.push_back(column);
      if (completed.size() < best.size()) best = std::move(completed);
      if (provenBy(best.size()) || addRows(open, kRowsPerRound) == 0) break;
    }
    optimal_ = optimal_ || provenBy(best.size());
    if (optimal_) bound_ = static_cast<double>(best.size());
    report(best);
  }

 private:
  void report(const std::vector<int>& best) const {
    SearchReport report;
    report.columns = best;
    report.bound = bound_;
    report.proven = optimal_;
    sink_.send(report);
  }

  bool provenBy(std::size_t size) const {
    return static_cast<double>(size) <= std::ceil(bound_ - 1e-6);
  }

  // Adds up to `limit` of the pairs, those with the fewest separating columns
  // first, while the nonzero budget lasts; returns the number added.
  std::size_t addRows(std::vector<PairRef>& pairs, std::size_t limit) {
    std::sort(pairs.begin(), pairs.end(), [&](const PairRef& x, const PairRef& y) {
      const int hx = census_.usable[x.index];
      const int hy = census_.usable[y.index];
      return hx != hy ? hx < hy : x.index < y.index;
    });
    std::size_t added = 0;
    for (; added < std::min(limit, pairs.size()); ++added) {
      ProgramRow row =
          makeRow(problem_, usable_, pairs[added], start_.remaining(pairs[added].index));
      if (nonzeros_ + row.columns.size() > kNonzeroBudget && !rows_.empty()) break;
      nonzeros_ += row.columns.size();
      rows_.push_back(std::move(row));
    }
    return added;
  }

  const CoverProblem& problem_;
  const PairCensus& census_;
  const CoverState& start_;
  std::vector<char> usable_;
  Clock::time_point deadline_;
  std::vector<ProgramRow> rows_;
  std::size_t nonzeros_ = 0;
  const ReportSink& sink_;
  bool optimal_ = false;
  double bound_ = 0;
};

// The search time as a clock duration: NaN and negative times are no time,
// and times beyond kLongestSearch are capped so that the conversion cannot
// overflow.
MinimumSearch::Clock::duration searchTime(double seconds) {
  const double capped = std::isnan(seconds) ? 0.0 : std::clamp(seconds, 0.0, kLongestSearch);
  return std::chrono::duration_cast<MinimumSearch::Clock::duration>(
      std::chrono::duration<double>(capped));
}

}  // namespace

Selection minimalCover(const SelectionProblem& selectionProblem, const MinimalSettings& settings) {
  using Clock = MinimumSearch::Clock;
  const Clock::time_point started = Clock::now();
  const Clock::time_point deadline = started + searchTime(settings.timeLimitSeconds);
  const CoverProblem problem = makeCoverProblem(selectionProblem);
  const PairCensus census = takeCensus(problem, problem.minSeparation + kSupportHint);
  const CoverState start = startState(problem, census);
  std::vector<char> usable = usableColumns(problem);
  CoverState greedyState = start;
  std::vector<int> best = extendGreedily(problem, greedyState, usable);
  const auto included = static_cast<double>(problem.include.size());
  SearchFigures figures;
  figures.greedySize = figures.improvedSize = best.size() + problem.include.size();

  bool optimal = true;
  double bound = 0;
  if (start.openPairs() > 0) {
    optimal = false;
    for (const PairRef& pair : start.openPairList())
      bound = std::max(bound, double(start.remaining(pair.index)));
    const auto hear = [&](SearchReport&& report) {
      if (!report.columns.empty() && report.columns.size() < best.size())
        best = std::move(report.columns);
      bound = std::max(bound, report.bound);
      optimal = report.proven;
      figures.lpBound = std::max(figures.lpBound, report.lpBound + included);
      figures.solverBound = std::max(figures.solverBound, report.solverBound + included);
      figures.impliedPairs = std::max<std::size_t>(figures.impliedPairs, report.impliedPairs);
      figures.duplicateColumns =
          std::max<std::size_t>(figures.duplicateColumns, report.duplicateColumns);
      figures.dominatedColumns =
          std::max<std::size_t>(figures.dominatedColumns, report.dominatedColumns);
      if (settings.progress)
        settings.progress(best.size() + problem.include.size(), bound + included,
                          std::chrono::duration<double>(Clock::now() - started).count());
    };
    runInChild(
        [&](const ReportSink& sink) {
          MinimumSearch(problem, census, start, usable, deadline, sink).run(best);
        },
        deadline, hear);
    if (optimal) bound = static_cast<double>(best.size());
  }
  std::vector<int> columns = problem.include;
  columns.insert(columns.end(), best.begin(), best.end());
  std::sort(columns.begin(), columns.end(),
            [&](int x, int y) { return problem.rankPosition[x] < problem.rankPosition[y]; });
  Selection selection = describe(problem, census, std::move(columns));
  selection.optimal = optimal;
  selection.bound = bound + included;
  selection.search = figures;
  return selection;
}

Selection minimalCover(const SelectionProblem& problem, double timeLimitSeconds,
                       const SearchProgress& progress) {
  MinimalSettings settings;
  settings.timeLimitSeconds = timeLimitSeconds;
  settings.progress = progress;
  return minimalCover(problem, settings);
}

}  // namespace tagsnp
