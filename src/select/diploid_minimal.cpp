#include "select/diploid_minimal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "select/cbc_solver.h"
#include "select/diploid_figures.h"
#include "select/diploid_greedy.h"
#include "select/exact_cover_search.h"
#include "select/program_reductions.h"
#include "select/solver_process.h"
#include "shared/parallel.h"

namespace tagsnp {
namespace {

// Rows added per round, and rows of the first program when not all fit.
constexpr std::size_t kRowsPerRound = 1000;

using Clock = std::chrono::steady_clock;

class DiploidSearch {
 public:
  DiploidSearch(const CoverProblem& problem, const std::vector<Diplotype>& diplotypes,
                std::size_t threads, Clock::time_point deadline, const SearchProgress& progress)
      : problem_(problem),
        diplotypes_(diplotypes),
        threads_(threads),
        usable_(usableColumns(problem)),
        deadline_(deadline),
        progress_(progress),
        started_(Clock::now()) {
    keepCopiesOfEachPattern();
  }

  // Improves `best` (a valid cover beyond the include columns) in place.
  void run(std::vector<int>& best) {
    const std::uint64_t pairs = diplotypes_.size() * (diplotypes_.size() - 1) / 2;
    if (pairs <= kDiploidAllRows) {
      addOpenRows({}, SIZE_MAX);
    } else {
      std::vector<int> columns = problem_.include;
      columns.insert(columns.end(), best.begin(), best.end());
      const std::size_t perTag =
          std::max<std::size_t>(1, kRowsPerRound / std::max<std::size_t>(1, best.size()));
      for (std::size_t i = problem_.include.size(); i < columns.size(); ++i) {
        std::vector<DiplotypePairRef> found;
        pairsHangingOn(problem_, diplotypes_, columns, i, problem_.minSeparation, perTag, found);
        for (const DiplotypePairRef& pair : found) addRow(pair);
      }
      if (rows_.empty()) addOpenRows({}, kRowsPerRound);
    }
    for (const ProgramRow& row : rows_) bound_ = std::max(bound_, double(row.demand));
    if (problem_.minSeparation == 1)
      searchRounds(best);
    else
      programRounds(best);
  }

  // K > 1: each round solves the rows so far with CBC.
  void programRounds(std::vector<int>& best) {
    while (!provenBy(best.size()) && Clock::now() < deadline_) {
      report(best.size());
      const double seconds = std::chrono::duration<double>(deadline_ - Clock::now()).count();
      const ProgramResult program =
          solveCoverProgramInChild(problem_.length, reduceProgram(rows_, problem_.length).rows,
                                   inProgramColumns(best), seconds);
      if (std::isfinite(program.bound)) bound_ = std::max(bound_, program.bound);
      if (!program.found) break;
      bool anyOpen = false;
      const std::size_t added = addOpenRows(program.columns, kRowsPerRound, &anyOpen);
      if (!anyOpen) {
        // The answer meets every demand.
        if (program.columns.size() < best.size()) best = program.columns;
        optimal_ = program.proven;
        break;
      }
      std::vector<int> completed = completedGreedily(program.columns);
      if (completed.size() < best.size()) best = std::move(completed);
      if (added == 0) break;  // out of budget
    }
    optimal_ = optimal_ || provenBy(best.size());
    if (optimal_) bound_ = static_cast<double>(best.size());
    report(best.size());
  }

  // K = 1: each round solves the rows so far exactly by search; a cover of
  // them below the best is a lower bound, and the best when it meets every
  // pair; otherwise the pairs it leaves open join the rows.
  void searchRounds(std::vector<int>& best) {
    while (!provenBy(best.size()) && Clock::now() < deadline_) {
      report(best.size());
      const ReducedProgram reduced = reduceProgram(rows_, problem_.length);
      const SearchOutcome outcome =
          searchSmallestCover(reduced.rows, static_cast<int>(std::ceil(bound_ - 1e-6)),
                              static_cast<int>(best.size()), deadline_);
      bound_ = std::max(bound_, static_cast<double>(outcome.bound));
      if (!outcome.cover) break;  // best is the minimum, or time ran out
      bool anyOpen = false;
      const std::size_t added = addOpenRows(*outcome.cover, kRowsPerRound, &anyOpen);
      if (!anyOpen) {
        best = *outcome.cover;
        break;
      }
      std::vector<int> completed = completedGreedily(*outcome.cover);
      if (completed.size() < best.size()) best = std::move(completed);
      if (added == 0) break;  // out of budget
    }
    optimal_ = provenBy(best.size());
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

  // Columns whose types share alleles the same way (up to the allele names)
  // tell apart the same pairs: the program needs only K of each pattern, the
  // first K in ranking order.
  void keepCopiesOfEachPattern() {
    std::vector<int> byRank(static_cast<std::size_t>(problem_.length));
    for (int column = 0; column < problem_.length; ++column)
      byRank[static_cast<std::size_t>(problem_.rankPosition[column])] = column;
    std::unordered_map<std::string, std::vector<int>> copies;
    programColumn_.assign(usable_.size(), 0);
    copyOf_.assign(usable_.size(), {});
    for (int column : byRank) {
      if (usable_[static_cast<std::size_t>(column)] == 0) continue;
      std::string pattern;
      std::array<char, 256> name{};
      char next = 'a';
      for (char allele : problem_.column(column)) {
        if (allele == '-') {
          pattern += '-';
          continue;
        }
        char& mapped = name[static_cast<unsigned char>(allele)];
        if (mapped == 0) mapped = next++;
        pattern += mapped;
      }
      std::vector<int>& kept = copies[pattern];
      if (static_cast<int>(kept.size()) < problem_.minSeparation) {
        kept.push_back(column);
        programColumn_[static_cast<std::size_t>(column)] = 1;
      }
      copyOf_[static_cast<std::size_t>(column)] = kept;
    }
  }

  // A cover in program columns: each column replaced by a kept copy of its
  // pattern not used yet (a copy beyond K adds nothing).
  std::vector<int> inProgramColumns(const std::vector<int>& columns) const {
    std::vector<int> mapped;
    for (int column : columns)
      for (int copy : copyOf_[static_cast<std::size_t>(column)])
        if (std::find(mapped.begin(), mapped.end(), copy) == mapped.end()) {
          mapped.push_back(copy);
          break;
        }
    return mapped;
  }

  // `columns` and the greedy columns that meet the demands they leave.
  std::vector<int> completedGreedily(const std::vector<int>& columns) const {
    std::vector<int> completed = columns;
    DiplotypeClasses classes = startClasses(problem_, diplotypes_);
    std::vector<char> usable = usable_;
    for (int column : columns) {
      classes.take(static_cast<std::size_t>(column));
      usable[static_cast<std::size_t>(column)] = 0;
    }
    for (int column : extendDiploidGreedily(problem_, classes, usable, threads_))
      completed.push_back(column);
    return completed;
  }

  // Adds the row of a pair of diplotypes: its usable separating columns,
  // with the demand the include columns leave. Returns whether it was added.
  bool addRow(DiplotypePairRef pair) {
    const auto low = static_cast<std::uint64_t>(std::min(pair.x, pair.y));
    const auto high = static_cast<std::uint64_t>(std::max(pair.x, pair.y));
    if (!inProgram_.insert(low * diplotypes_.size() + high).second) return false;
    const Diplotype x = diplotypes_[low];
    const Diplotype y = diplotypes_[high];
    ProgramRow row;
    int included = 0;
    int usable = 0;
    for (int column = 0; column < problem_.length; ++column) {
      const auto c = static_cast<std::size_t>(column);
      if (problem_.excluded[c] != 0 || !tellsDiplotypesApart(problem_.consensus, x, y, c)) continue;
      if (usable_[c] == 0) {
        ++included;
        continue;
      }
      ++usable;
      if (programColumn_[c] != 0) row.columns.push_back(column);
    }
    row.demand = std::min(problem_.minSeparation, included + usable) - included;
    if (row.demand <= 0) return false;
    const std::size_t budget =
        problem_.minSeparation == 1 ? kDiploidSearchNonzeros : kDiploidNonzeros;
    if (nonzeros_ + row.columns.size() > budget && !rows_.empty()) {
      inProgram_.erase(low * diplotypes_.size() + high);
      budgetSpent_ = true;
      return false;
    }
    nonzeros_ += row.columns.size();
    rows_.push_back(std::move(row));
    return true;
  }

  // Adds up to `limit` pairs that the include columns and `taken` leave
  // open although an untaken usable column tells them apart; returns the
  // number added, and says in *anyOpen whether there is such a pair.
  std::size_t addOpenRows(const std::vector<int>& taken, std::size_t limit,
                          bool* anyOpen = nullptr) {
    DiplotypeClasses classes = startClasses(problem_, diplotypes_);
    std::vector<char> untaken = usable_;
    for (int column : taken) {
      classes.take(static_cast<std::size_t>(column));
      untaken[static_cast<std::size_t>(column)] = 0;
    }
    std::vector<char> gains(untaken.size(), 0);
    const std::size_t parts = std::min(untaken.size(), 4 * threads_);
    forEachPart(threads_, parts, [&](std::size_t part) {
      const Range range = partOf(untaken.size(), parts, part);
      for (std::size_t c = range.begin; c < range.end; ++c)
        gains[c] = untaken[c] != 0 && classes.gain(c) > 0 ? 1 : 0;
    });
    std::vector<std::size_t> gaining;
    for (std::size_t c = 0; c < gains.size(); ++c)
      if (gains[c] != 0) gaining.push_back(c);
    std::size_t added = 0;
    if (anyOpen != nullptr) *anyOpen = !gaining.empty();
    if (gaining.empty()) return 0;
    classes.forEachOpenPair([&](DiplotypePairRef pair) {
      for (std::size_t column : gaining)
        if (tellsDiplotypesApart(problem_.consensus, diplotypes_[pair.x], diplotypes_[pair.y],
                                 column)) {
          added += addRow(pair) ? 1 : 0;
          break;
        }
      return added < limit && !budgetSpent_;
    });
    return added;
  }

  const CoverProblem& problem_;
  const std::vector<Diplotype>& diplotypes_;
  std::size_t threads_;
  std::vector<char> usable_;
  std::vector<char> programColumn_;       // column -> 1 when the program may use it
  std::vector<std::vector<int>> copyOf_;  // column -> the kept copies of its pattern
  Clock::time_point deadline_;
  const SearchProgress& progress_;
  Clock::time_point started_;
  std::vector<ProgramRow> rows_;
  std::unordered_set<std::uint64_t> inProgram_;
  std::size_t nonzeros_ = 0;
  bool budgetSpent_ = false;
  bool optimal_ = false;
  double bound_ = 0;
};

}  // namespace

Selection diploidMinimalCover(const SelectionProblem& selectionProblem,
                              std::vector<Diplotype> diplotypes, double timeLimitSeconds,
                              const SearchProgress& progress) {
  const Clock::time_point deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double>(std::max(timeLimitSeconds, 0.0)));
  const CoverProblem problem = makeCoverProblem(selectionProblem);
  DiplotypeClasses classes = startClasses(problem, diplotypes);
  const std::size_t threads = std::max<std::size_t>(1, selectionProblem.threads);
  std::vector<int> best = extendDiploidGreedily(problem, classes, usableColumns(problem), threads);
  bool optimal = true;
  double bound = 0;
  if (!best.empty()) {
    DiploidSearch search(problem, diplotypes, threads, deadline, progress);
    search.run(best);
    optimal = search.optimal();
    bound = search.bound();
  }
  std::vector<int> columns = problem.include;
  columns.insert(columns.end(), best.begin(), best.end());
  std::sort(columns.begin(), columns.end(),
            [&](int x, int y) { return problem.rankPosition[x] < problem.rankPosition[y]; });
  Selection selection = describeDiploid(problem, diplotypes, std::move(columns));
  selection.optimal = optimal;
  selection.bound = bound + static_cast<double>(problem.include.size());
  return selection;
}

}  // namespace tagsnp
