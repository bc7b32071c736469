/*
 * Shrinks a cover, a set of columns that separates each pair of types at least as often as its
 * demand asks, by small moves that keep it a cover. Worker threads draw attempts from a shared
 * counter: attempt 0 starts from the given cover, the later ones from greedy covers built with
 * random weights. Each attempt runs its own Improver, which keeps hit counts and lists of fragile
 * pairs in step with the cover, so that a removal is judged from those lists instead of from all
 * pairs. The smallest result is picked once the threads have joined.
 */
#include "select/local_search.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <exception>
#include <initializer_list>
#include <mutex>
#include <random>
#include <string_view>
#include <system_error>
#include <thread>

#include "select/greedy.h"
#include "shared/alleles.h"

namespace tagsnp {
namespace {

// Plateau moves (one column for another) per improvement.
constexpr int kPlateauMoves = 30;
// Spread of the random weights of a restart's greedy gains.
constexpr double kWeightSpread = 0.3;

// Calls visit(pair, a, b) for every pair (a, b) the column separates.
template <class Visit>
void forEachSeparatedPair(const ColumnSplit& split, int types, Visit visit) {
  const std::size_t words = (static_cast<std::size_t>(types) + kWordBits - 1) / kWordBits;
  for (int a = 0; a < types; ++a) {
    const auto t = static_cast<std::size_t>(a);
    if (!split.isDefinite(t)) continue;
    const auto first = t + 1;
    for (std::size_t w = first / kWordBits; w < words; ++w) {
      Word bits = split.partners(t, w);
      // Bits up to and including a are cleared in the first word, so each pair is visited once,
      // with a < b: for a = 5, first is 6 and bits 6 and up stay.
      if (w == first / kWordBits)
        bits &= first % kWordBits == 0 ? ~Word{0} : ~Word{0} << (first % kWordBits);
      while (bits != 0) {
        const std::size_t b = w * kWordBits + static_cast<std::size_t>(std::countr_zero(bits));
        visit(pairIndex(static_cast<std::size_t>(types), t, b), a, static_cast<int>(b));
        // Clears the lowest set bit, so the loop runs once per partner, not once per bit.
        bits &= bits - 1;
      }
    }
  }
}

// A cover being improved: its columns and how often each pair is separated.
class Improver {
 public:
  // Keeps references to problem, start and usable, which must outlive the object.
  Improver(const CoverProblem& problem, const CoverState& start, const std::vector<char>& usable,
           std::uint64_t seed, std::chrono::steady_clock::time_point until,
           const std::atomic<bool>* stop)
      : until_(until),
        stop_(stop),
        problem_(problem),
        start_(start),
        usable_(usable),
        random_(seed),
        split_(static_cast<std::size_t>(problem.types)),
        hits_(problem.pairCount(), 0) {}

  // Expects a cover that already meets every demand. Shrinking moves run until none applies, then
  // one equal-sized swap may open the way for more. The move counter is not reset after a success,
  // so a call makes at most kPlateauMoves swaps, with a last round of shrinking after the final
  // one. Every move leaves a full cover, so stopping between moves is harmless to the result.
  std::vector<int> improve(std::vector<int> cover) {
    cover_ = std::move(cover);
    std::fill(hits_.begin(), hits_.end(), 0);
    for (int column : cover_) add(column, 1);
    findFragile();
    for (int move = 0;; ++move) {
      while (!late() && (dropRedundant() || twoForOne())) {
      }
      if (move == kPlateauMoves || late() || !oneForOne()) break;
    }
    return cover_;
  }

 private:
  // The index finds the pair's hits and demand; a and b find its alleles in a column.
  struct Pair {
    std::size_t index;
    int a;
    int b;
  };

  bool late() const {
    return (stop_ != nullptr && stop_->load()) || std::chrono::steady_clock::now() >= until_;
  }

  int demand(std::size_t pair) const { return start_.remaining(pair); }

  bool separates(int column, const Pair& pair) const {
    const std::string_view alleles = problem_.column(column);
    return tellsApart(alleles[pair.a], alleles[pair.b]);
  }

  // Step is 1 when the column joins the cover and -1 when it leaves. Overwrites split_, the
  // scratch that findFragile also uses.
  void add(int column, int step) {
    split_.load(problem_.column(column));
    forEachSeparatedPair(split_, problem_.types,
                         [&](std::size_t pair, int, int) { hits_[pair] += step; });
  }

  // For each cover column, the pairs it separates that removing it and one
  // more column could leave short: the only pairs a removal can open.
  void findFragile() {
    fragile_.assign(cover_.size(), {});
    for (std::size_t i = 0; i < cover_.size(); ++i) {
      split_.load(problem_.column(cover_[i]));
      forEachSeparatedPair(split_, problem_.types, [&](std::size_t pair, int a, int b) {
        // Two removals lower a count by at most 2, so a pair with demand 1 and 3 hits still has 1
        // left and need not be listed, while one with 2 hits must be.
        if (demand(pair) > 0 && hits_[pair] <= demand(pair) + 1)
          fragile_[i].push_back({pair, a, b});
      });
    }
  }

  // Pairs the cover would leave short without cover_[i] (and cover_[j] when
  // j >= 0); `ok` false when some pair would be two short.
  std::vector<Pair> shortWithout(std::size_t i, std::ptrdiff_t j, bool& ok) const {
    // Relies on fragile_ matching the current cover_. The result lists each short pair once, and a
    // single new column that separates all of them repairs the removal, provided ok stays true.
    std::vector<Pair> pairs;
    ok = true;
    // `removed`: how many of the gone columns separate the pair.
    const auto check = [&](const Pair& pair, int removed) {
      const int left = hits_[pair.index] - removed;
      const int missing = demand(pair.index) - left;
      if (missing <= 0) return;
      // One replacement column adds at most one hit. With demand 2 and 2 hits, losing both columns
      // leaves the pair 2 short, which no single column can mend.
      if (missing > 1) ok = false;
      pairs.push_back(pair);
    };
    const auto second = static_cast<std::size_t>(j);
    for (const Pair& pair : fragile_[i])
      check(pair, j >= 0 && separates(cover_[second], pair) ? 2 : 1);
    if (j >= 0)  // the pairs only the second column separates
      for (const Pair& pair : fragile_[second])
        if (!separates(cover_[i], pair)) check(pair, 1);
    return pairs;
  }

  // Usable columns outside the cover that separate every one of `pairs`.
  std::vector<int> columnsSeparating(const std::vector<Pair>& pairs, bool firstOnly) const {
    // The columns about to be removed are still in cover_ here, so a swap never puts the same
    // column back. An empty pair list would let every usable column outside the cover through.
    std::vector<int> found;
    for (int column = 0; column < problem_.length; ++column) {
      if (usable_[column] == 0 || inCover(column)) continue;
      bool all = true;
      for (const Pair& pair : pairs)
        if (!separates(column, pair)) {
          all = false;
          break;
        }
      if (!all) continue;
      found.push_back(column);
      if (firstOnly) break;
    }
    return found;
  }

  bool inCover(int column) const {
    return std::find(cover_.begin(), cover_.end(), column) != cover_.end();
  }

  // Replaces the cover columns at `positions` by `column` (none when < 0).
  void replace(std::vector<std::size_t> positions, int column) {
    // Highest position first, since erasing shifts everything behind it: for 2 and 5, erasing 2
    // first would move the other column to 4.
    std::sort(positions.rbegin(), positions.rend());
    for (std::size_t position : positions) {
      add(cover_[position], -1);
      cover_.erase(cover_.begin() + static_cast<std::ptrdiff_t>(position));
    }
    if (column >= 0) {
      add(column, 1);
      cover_.push_back(column);
    }
    // Positions have shifted and hit counts changed, so the lists of all columns are rebuilt, not
    // just those of the moved ones.
    findFragile();
  }

  // Goes from the back, so columns added by recent swaps are tried first. Returns after one drop
  // because that drop may make other columns necessary.
  bool dropRedundant() {
    for (std::size_t i = cover_.size(); i-- > 0;) {
      bool ok = true;
      if (shortWithout(i, -1, ok).empty()) {
        replace({i}, -1);
        return true;
      }
    }
    return false;
  }

  // Runs only after dropRedundant found nothing, so every removal leaves some pair short. The
  // first column that repairs both losses will do, as any such swap shrinks the cover by one.
  bool twoForOne() {
    for (std::size_t i = 0; i < cover_.size() && !late(); ++i)
      for (std::size_t j = i + 1; j < cover_.size(); ++j) {
        bool ok = true;
        const std::vector<Pair> pairs = shortWithout(i, static_cast<std::ptrdiff_t>(j), ok);
        if (!ok) continue;
        const std::vector<int> found = columnsSeparating(pairs, true);
        if (found.empty()) continue;
        replace({i, j}, found[0]);
        return true;
      }
    return false;
  }

  // Swaps a random column of the cover for a random one that keeps it a cover.
  bool oneForOne() {
    // The size stays the same; the gain is a different cover, in which a drop or a two-for-one may
    // become possible. False means no column can be swapped or time is up, and ends improve.
    std::vector<std::size_t> order(cover_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), random_);
    for (std::size_t i : order) {
      if (late()) return false;
      bool ok = true;
      const std::vector<Pair> pairs = shortWithout(i, -1, ok);
      if (!ok) continue;
      const std::vector<int> found = columnsSeparating(pairs, false);
      if (found.empty()) continue;
      replace({i}, found[random_() % found.size()]);
      return true;
    }
    return false;
  }

  std::chrono::steady_clock::time_point until_;
  const std::atomic<bool>* stop_;
  const CoverProblem& problem_;
  const CoverState& start_;
  const std::vector<char>& usable_;
  std::mt19937_64 random_;
  ColumnSplit split_;
  std::vector<int> hits_;
  std::vector<int> cover_;
  std::vector<std::vector<Pair>> fragile_;  // per cover position
};

// Whether the search is to stop: the stop flag is set or `until` has passed.
bool pastDeadline(const LocalSearchSettings& settings) {
  return (settings.stop != nullptr && settings.stop->load()) ||
         std::chrono::steady_clock::now() >= settings.until;
}

// The seed depends only on the run's seed and the attempt number, not on the thread that runs it.
// Multiplying by odd constants and xoring with a right shift are reversible on 64 bits, so
// different attempts get different seeds.
std::uint64_t restartSeed(std::uint64_t seed, int restart) {
  std::uint64_t z = seed + 0x9e3779b97f4a7c15ULL * static_cast<std::uint64_t>(restart + 1);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

}  // namespace

std::vector<int> improveCover(const CoverProblem& problem, const CoverState& start,
                              const std::vector<char>& usable, std::vector<int> cover,
                              const LocalSearchSettings& settings) {
  if (start.openPairs() == 0) return cover;
  const int tries = settings.restarts + 1;  // try 0 improves `cover`
  std::vector<std::vector<int>> results(static_cast<std::size_t>(tries));
  std::atomic<int> next{0};
  std::exception_ptr failure;
  std::mutex failureLock;
  const auto search = [&] {
    for (int attempt = next++; attempt < tries; attempt = next++) {
      if (pastDeadline(settings)) return;
      // The slot stays empty, which the final choice reads as no result.
      if (attempt == 0 && !settings.improveGiven) continue;
      const std::uint64_t seed = restartSeed(settings.seed, attempt);
      std::vector<int> start_cover = cover;
      if (attempt > 0) {
        std::mt19937_64 random(seed);
        std::uniform_real_distribution<double> spread(1.0 - kWeightSpread, 1.0 + kWeightSpread);
        std::vector<double> weights(static_cast<std::size_t>(problem.length));
        for (double& weight : weights) weight = spread(random);
        // The greedy run uses up the demands in its own copy; the Improver below needs the
        // untouched start.
        CoverState state = start;
        start_cover = extendGreedily(problem, state, usable, weights, 1,
                                     [&] { return pastDeadline(settings); });
        // The greedy cover was not completed, and the Improver must not start from a partial one.
        if (start_cover.empty() && state.openPairs() > 0) return;
      }
      // Each attempt writes only its own slot, so the results need no lock.
      results[attempt] = Improver(problem, start, usable, seed, settings.until, settings.stop)
                             .improve(std::move(start_cover));
    }
  };
  const auto work = [&] {
    try {
      search();
    } catch (...) {
      // An exception leaving a thread's function would end the program, so the first one is kept
      // for the caller. Setting next to tries stops the handing out of attempts; those already
      // running finish.
      const std::lock_guard<std::mutex> hold(failureLock);
      if (!failure) failure = std::current_exception();
      next = tries;
    }
  };
  // Fewer threads when they cannot be started (a limited address space).
  std::vector<std::thread> threads;
  // The calling thread works too, so with 8 threads and 3 tries only 2 are started.
  for (int worker = 1; worker < std::min(settings.threads, tries); ++worker) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  work();
  // The threads use this function's locals by reference, and joining them also makes failure and
  // results readable without the lock.
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
  // Strictly smaller, in attempt order, so ties go to the earlier one: for a cover of 9 and
  // results of 8, 7 and 7 columns, the first 7 wins.
  for (std::vector<int>& result : results)
    if (!result.empty() && result.size() < cover.size()) cover = std::move(result);
  return cover;
}

}  // namespace tagsnp
