#include "select/minimal.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "select/cbc_solver.h"
#include "select/cover_state.h"
#include "select/greedy.h"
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
                std::vector<char> usable, Clock::time_point deadline,
                const SearchProgress& progress)
      : problem_(problem),
        census_(census),
        start_(start),
        usable_(std::move(usable)),
        deadline_(deadline),
        progress_(progress),
        started_(Clock::now()) {}

  // Improves `best` (a valid cover beyond the include columns) in place.
  void run(std::vector<int>& best) {
    std::vector<PairRef> pending = start_.openPairList();
    for (const PairRef& pair : pending)
      bound_ = std::max(bound_, double(start_.remaining(pair.index)));
    addRows(pending, pending.size() <= kAllRowsAtOnce ? pending.size() : kFirstRows);
    optimal_ = provenBy(best.size());
    while (!optimal_ && Clock::now() < deadline_) {
      report(best.size());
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
    report(best.size());
  }

  bool optimal() const { return optimal_; }
  double bound() const { return bound_; }

 private:
  void report(std::size_t best) const {
    if (progress_)
      progress_(best + problem_.include.size(),
                bound_ + static_cast<double>(problem_.include.size()),
                std::chrono::duration<double>(Clock::now() - started_).count());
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
  const SearchProgress& progress_;
  Clock::time_point started_;
  bool optimal_ = false;
  double bound_ = 0;
};

}  // namespace

Selection minimalCover(const SelectionProblem& selectionProblem, double timeLimitSeconds,
                       const SearchProgress& progress) {
  using Clock = MinimumSearch::Clock;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double>(std::max(timeLimitSeconds, 0.0)));
  const CoverProblem problem = makeCoverProblem(selectionProblem);
  const PairCensus census = takeCensus(problem, problem.minSeparation + kSupportHint);
  const CoverState start = startState(problem, census);
  std::vector<char> usable = usableColumns(problem);
  CoverState greedyState = start;
  std::vector<int> best = extendGreedily(problem, greedyState, usable);

  bool optimal = true;
  double bound = 0;
  if (start.openPairs() > 0) {
    MinimumSearch search(problem, census, start, std::move(usable), deadline, progress);
    search.run(best);
    optimal = search.optimal();
    bound = search.bound();
  }
  std::vector<int> columns = problem.include;
  columns.insert(columns.end(), best.begin(), best.end());
  std::sort(columns.begin(), columns.end(),
            [&](int x, int y) { return problem.rankPosition[x] < problem.rankPosition[y]; });
  Selection selection = describe(problem, census, std::move(columns));
  selection.optimal = optimal;
  selection.bound = bound + static_cast<double>(problem.include.size());
  return selection;
}

}  // namespace tagsnp
