#include "select/minimal.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <system_error>
#include <thread>

#include "select/cbc_solver.h"
#include "select/cover_bounds.h"
#include "select/cover_state.h"
#include "select/greedy.h"
#include "select/local_search.h"
#include "select/lp_relaxation.h"
#include "select/program_reductions.h"
#include "select/solver_process.h"
#include "shared/alleles.h"
#include "shared/parallel.h"

namespace tagsnp {
namespace {

// The minimal cover counts this many separating columns beyond K per pair, so
// that it can put the pairs with the fewest choices into the program first.
constexpr int kSupportHint = 64;
// Row generation: rows in the first program and rows added per round.
constexpr std::size_t kAllRowsAtOnce = 4000;
constexpr std::size_t kFirstRows = 1000;
constexpr std::size_t kRowsPerRound = 1000;
// Each integer program gets this share of the time left, at least kShortestSlice seconds.
constexpr double kSliceShare = 0.4;
constexpr double kShortestSlice = 2;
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

// Bytes of solver memory one nonzero of the program may take (the solvers
// keep the matrix in several forms), for the row budget below.
constexpr double kBytesPerNonzero = 64;

// Nonzeros the program may grow to: a share of the memory this process may
// use (physical memory, or less under an address-space limit), not a fixed
// cap, so that large panels still get their full LP.
std::size_t nonzeroBudget() {
  double bytes =
      static_cast<double>(::sysconf(_SC_PHYS_PAGES)) * static_cast<double>(::sysconf(_SC_PAGESIZE));
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    bytes = std::min(bytes, static_cast<double>(limit.rlim_cur));
  return static_cast<std::size_t>(std::max(bytes / 4 / kBytesPerNonzero, 1e5));
}

// The search behind the local search: the LP relaxation by row generation
// for a bound, then the integer program by row generation for the minimum.
// Both start from the pairs with the fewest separating columns and add the
// pairs their answers leave open (by the LP: short of their demand). An
// integer answer that is optimal for its rows and meets every demand is
// optimal; open answers are completed greedily so that a valid cover is
// always at hand. Runs in the solver process and reports through the sink.
class MinimumSearch {
 public:
  using Clock = std::chrono::steady_clock;

  MinimumSearch(const CoverProblem& problem, const PairCensus& census, const CoverState& start,
                std::vector<char> usable, double bound, Clock::time_point deadline,
                const ReportSink& sink)
      : problem_(problem),
        census_(census),
        start_(start),
        usable_(std::move(usable)),
        deadline_(deadline),
        sink_(sink),
        budget_(nonzeroBudget()),
        inProgram_(problem.pairCount(), 0),
        bound_(bound) {}

  // Improves `best` (a valid cover beyond the include columns).
  void run(std::vector<int> best) {
    best_ = std::move(best);
    std::vector<PairRef> pending = start_.openPairList();
    sortByChoices(pending);
    addRows(pending, pending.size() <= kAllRowsAtOnce ? pending.size() : kFirstRows);
    if (!proven()) relax(Clock::now() + (deadline_ - Clock::now()) / 3);
    while (!proven() && Clock::now() < deadline_) {
      report();
      if (!solveRound()) break;
    }
    report();
  }

 private:
  bool proven() const { return static_cast<double>(best_.size()) <= std::ceil(bound_ - 1e-6); }

  double secondsUntil(Clock::time_point until) const {
    return std::chrono::duration<double>(until - Clock::now()).count();
  }

  void report() const {
    SearchReport report;
    report.columns = best_;
    report.bound = proven() ? static_cast<double>(best_.size()) : bound_;
    report.proven = proven();
    report.lpBound = lpBound_;
    report.solverBound = solverBound_;
    report.impliedPairs = impliedPairs_;
    report.duplicateColumns = duplicateColumns_;
    report.dominatedColumns = dominatedColumns_;
    sink_.send(report);
  }

  void sortByChoices(std::vector<PairRef>& pairs) const {
    std::sort(pairs.begin(), pairs.end(), [&](const PairRef& x, const PairRef& y) {
      const int hx = census_.usable[x.index];
      const int hy = census_.usable[y.index];
      return hx != hy ? hx < hy : x.index < y.index;
    });
  }

  // The LP relaxation, re-solved as rows are added until no pair is short of
  // its demand (the full LP) or `until` passes.
  void relax(Clock::time_point until) {
    LpRelaxation lp(usable_);
    lp.addRows(rows_);
    std::vector<PairRef> open = start_.openPairList();
    while (!proven() && Clock::now() < until) {
      if (!lp.solve(secondsUntil(until))) return;
      lpBound_ = std::max(lpBound_, lp.objective());
      bound_ = std::max(bound_, lpBound_);
      report();
      std::vector<PairRef> short_ = pairsShortOfDemand(open, lp.values());
      const std::size_t before = rows_.size();
      if (short_.empty() || addRows(short_, kRowsPerRound) == 0) return;
      lp.addRows({rows_.begin() + static_cast<std::ptrdiff_t>(before), rows_.end()});
    }
  }

  // The pairs outside the program that `x` leaves short of their demand,
  // most short first.
  std::vector<PairRef> pairsShortOfDemand(const std::vector<PairRef>& open,
                                          const std::vector<double>& x) const {
    std::vector<int> support;
    for (int column = 0; column < problem_.length; ++column)
      if (x[column] > 1e-9) support.push_back(column);
    std::vector<std::pair<double, PairRef>> shortfalls;
    for (const PairRef& pair : open) {
      if (inProgram_[pair.index] != 0) continue;
      const std::string_view a = problem_.consensus[pair.a];
      const std::string_view b = problem_.consensus[pair.b];
      double covered = 0;
      for (int column : support)
        if (tellsApart(a[column], b[column])) covered += x[column];
      const double shortfall = start_.remaining(pair.index) - covered;
      if (shortfall > 1e-6) shortfalls.push_back({shortfall, pair});
    }
    std::stable_sort(shortfalls.begin(), shortfalls.end(),
                     [](const auto& x, const auto& y) { return x.first > y.first; });
    std::vector<PairRef> pairs;
    for (const auto& entry : shortfalls) pairs.push_back(entry.second);
    return pairs;
  }

  // One integer program over the rows so far; false when the search is over.
  bool solveRound() {
    const ReducedProgram reduced = reduceProgram(rows_, problem_.length);
    impliedPairs_ = reduced.impliedRows;
    duplicateColumns_ = reduced.duplicateColumns;
    dominatedColumns_ = reduced.dominatedColumns;
    // A slice of the time left, so that an answer arrives even when the
    // solver overruns its limit; after a slice runs out, all the time left.
    const double left = secondsUntil(deadline_);
    const std::vector<int> incumbent = replaceRemoved(reduced, best_);
    ProgramResult program = solveCoverProgram(
        problem_.length, reduced.rows, incumbent,
        wholeTime_ ? left : std::min(left, std::max(kShortestSlice, left * kSliceShare)), true);
    if (std::isfinite(program.bound)) {
      solverBound_ = std::max(solverBound_, program.bound);
      bound_ = std::max(bound_, program.bound);
    }
    if (!program.found && program.proven) {
      program.columns = incumbent;  // nothing smaller: the incumbent is optimal for the rows
      program.found = true;
    }
    const bool sliceRanOut = !program.proven;
    if (sliceRanOut) {
      if (wholeTime_) return false;
      wholeTime_ = true;
    }
    if (!program.found) return Clock::now() < deadline_;
    CoverState state = start_;
    for (int column : program.columns) state.take(problem_, column);
    if (state.openPairs() == 0) {
      if (program.columns.size() < best_.size()) best_ = program.columns;
      if (program.proven) bound_ = std::max(bound_, static_cast<double>(program.columns.size()));
      return !program.proven && Clock::now() < deadline_;
    }
    std::vector<PairRef> open = state.openPairList();
    std::vector<char> usable = usable_;
    for (int column : program.columns) usable[column] = 0;
    std::vector<int> completed = program.columns;
    for (int column : extendGreedily(problem_, state, usable)) completed.push_back(column);
    LocalSearchSettings polish;
    polish.restarts = 0;
    polish.until = deadline_;
    completed = improveCover(problem_, start_, usable_, std::move(completed), polish);
    if (completed.size() < best_.size()) best_ = std::move(completed);
    sortByChoices(open);
    return addRows(open, kRowsPerRound) > 0;
  }

  // Adds up to `limit` of the pairs not yet in the program, in their order,
  // while the nonzero budget lasts; returns the number added.
  std::size_t addRows(const std::vector<PairRef>& pairs, std::size_t limit) {
    std::size_t added = 0;
    for (const PairRef& pair : pairs) {
      if (added == limit) break;
      if (inProgram_[pair.index] != 0) continue;
      ProgramRow row = makeRow(problem_, usable_, pair, start_.remaining(pair.index));
      if (nonzeros_ + row.columns.size() > budget_ && !rows_.empty()) break;
      nonzeros_ += row.columns.size();
      inProgram_[pair.index] = 1;
      rows_.push_back(std::move(row));
      ++added;
    }
    return added;
  }

  const CoverProblem& problem_;
  const PairCensus& census_;
  const CoverState& start_;
  std::vector<char> usable_;
  Clock::time_point deadline_;
  const ReportSink& sink_;
  std::size_t budget_;
  std::vector<ProgramRow> rows_;
  std::vector<char> inProgram_;  // pair index -> 1 once its row is in
  std::size_t nonzeros_ = 0;
  std::vector<int> best_;
  double bound_ = 0;
  double lpBound_ = 0;
  double solverBound_ = 0;
  bool wholeTime_ = false;  // the next program gets all the time left
  std::size_t impliedPairs_ = 0;
  std::size_t duplicateColumns_ = 0;
  std::size_t dominatedColumns_ = 0;
};

// A thread for the restarts that is always stopped and joined; a restart
// that fails (no memory for it) only loses its covers.
class RestartThread {
 public:
  explicit RestartThread(std::atomic<bool>& stop) : stop_(stop) {}
  RestartThread(const RestartThread&) = delete;
  RestartThread& operator=(const RestartThread&) = delete;
  ~RestartThread() { finish(); }

  template <class Work>
  void start(Work work) {
    try {
      thread_ = std::thread([work = std::move(work)]() mutable {
        try {
          work();
        } catch (...) {
        }
      });
    } catch (const std::system_error&) {
    }
  }
  void finish() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool>& stop_;
  std::thread thread_;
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
    figures.combinatorialBound = separableTypesBound(problem, census, settings.seed);
    bound = std::max({0.0, static_cast<double>(largestDemand(problem, census)) - included,
                      figures.combinatorialBound - included});
    for (const PairRef& pair : start.openPairList())
      bound = std::max(bound, static_cast<double>(start.remaining(pair.index)));
    // The greedy cover improved now; the randomised restarts run beside the
    // solver process.
    LocalSearchSettings local;
    local.seed = settings.seed;
    local.threads = static_cast<int>(threadsFor(static_cast<std::size_t>(std::max(0, settings.threads))));
    local.until = deadline;
    const int restarts = local.restarts;
    if (static_cast<double>(best.size()) > std::ceil(bound - 1e-6)) {
      local.restarts = 0;
      best = improveCover(problem, start, usable, std::move(best), local);
    }
    figures.improvedSize = best.size() + problem.include.size();
    const auto hear = [&](SearchReport&& report) {
      if (!report.columns.empty() && report.columns.size() < best.size())
        best = std::move(report.columns);
      bound = std::max(bound, report.bound);
      optimal = report.proven;
      figures.lpBound = std::max(figures.lpBound, report.lpBound + included);
      figures.solverBound = std::max(figures.solverBound, report.solverBound + included);
      figures.impliedPairs = report.impliedPairs;
      figures.duplicateColumns = report.duplicateColumns;
      figures.dominatedColumns = report.dominatedColumns;
      if (settings.progress)
        settings.progress(best.size() + problem.include.size(), bound + included,
                          std::chrono::duration<double>(Clock::now() - started).count());
    };
    if (static_cast<double>(best.size()) <= std::ceil(bound - 1e-6)) optimal = true;
    // The solver process aims to stop a little early, so that its last
    // answer arrives before it is killed at the deadline.
    const auto margin =
        std::min<Clock::duration>(std::chrono::milliseconds(500), (deadline - Clock::now()) / 10);
    std::atomic<bool> stop{false};
    std::vector<int> restarted;
    RestartThread restartThread(stop);
    const auto startRestarts = [&] {
      local.restarts = restarts;
      local.improveGiven = false;
      // Half the threads: more starve the solver process of memory bandwidth.
      local.threads = std::max(1, local.threads / 2);
      local.stop = &stop;
      restartThread.start(
          [&, cover = best] { restarted = improveCover(problem, start, usable, cover, local); });
    };
    // Past the deadline already (a slow greedy cover): no solver, no restarts.
    if (!optimal && Clock::now() < deadline)
      runInChild(
          [&](const ReportSink& sink) {
            MinimumSearch(problem, census, start, usable, bound, deadline - margin, sink).run(best);
          },
          deadline, hear, startRestarts);
    restartThread.finish();
    if (!restarted.empty())
      figures.improvedSize =
          std::min(figures.improvedSize, restarted.size() + problem.include.size());
    if (!restarted.empty() && restarted.size() < best.size()) {
      best = std::move(restarted);
      optimal = static_cast<double>(best.size()) <= std::ceil(bound - 1e-6);
    }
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
