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

// Calls visit(pair) for every pair the column separates.
template <class Visit>
void forEachSeparatedPair(const ColumnSplit& split, int types, Visit visit) {
  const std::size_t words = (static_cast<std::size_t>(types) + kWordBits - 1) / kWordBits;
  for (int a = 0; a < types; ++a) {
    const auto t = static_cast<std::size_t>(a);
    if (!split.isDefinite(t)) continue;
    const auto first = t + 1;
    for (std::size_t w = first / kWordBits; w < words; ++w) {
      Word bits = split.partners(t, w);
      if (w == first / kWordBits)
        bits &= first % kWordBits == 0 ? ~Word{0} : ~Word{0} << (first % kWordBits);
      while (bits != 0) {
        const std::size_t b = w * kWordBits + static_cast<std::size_t>(std::countr_zero(bits));
        visit(pairIndex(static_cast<std::size_t>(types), t, b));
        bits &= bits - 1;
      }
    }
  }
}

// A cover being improved: its columns and how often each pair is separated.
class Improver {
 public:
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

  std::vector<int> improve(std::vector<int> cover) {
    cover_ = std::move(cover);
    std::fill(hits_.begin(), hits_.end(), 0);
    for (int column : cover_) add(column, 1);
    for (int move = 0;; ++move) {
      while (!late() && (dropRedundant() || twoForOne())) {
      }
      if (move == kPlateauMoves || late() || !oneForOne()) break;
    }
    return cover_;
  }

 private:
  bool late() const {
    return (stop_ != nullptr && stop_->load()) || std::chrono::steady_clock::now() >= until_;
  }

  int demand(std::size_t pair) const { return start_.remaining(pair); }

  void add(int column, int step) {
    split_.load(problem_.column(column));
    forEachSeparatedPair(split_, problem_.types, [&](std::size_t pair) { hits_[pair] += step; });
  }

  // Pairs the cover would leave short without `gone` (one or two columns),
  // with how short; empty `ok` when some pair would be two short.
  std::vector<std::size_t> shortWithout(std::initializer_list<int> gone, bool& ok) {
    std::vector<std::size_t> pairs;
    ok = true;
    for (int column : gone) add(column, -1);
    for (int column : gone) {
      split_.load(problem_.column(column));
      forEachSeparatedPair(split_, problem_.types, [&](std::size_t pair) {
        const int missing = demand(pair) - hits_[pair];
        if (missing <= 0) return;
        if (missing > 1) ok = false;
        pairs.push_back(pair);
      });
    }
    for (int column : gone) add(column, 1);
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    return pairs;
  }

  // Usable columns outside the cover that separate every one of `pairs`.
  std::vector<int> columnsSeparating(const std::vector<std::size_t>& pairs, bool firstOnly) {
    std::vector<std::pair<int, int>> ends;
    for (std::size_t pair : pairs) ends.push_back(typesOf(pair));
    std::vector<int> found;
    for (int column = 0; column < problem_.length; ++column) {
      if (usable_[column] == 0 || inCover(column)) continue;
      const std::string_view alleles = problem_.column(column);
      bool all = true;
      for (const auto& [a, b] : ends)
        if (!tellsApart(alleles[a], alleles[b])) {
          all = false;
          break;
        }
      if (!all) continue;
      found.push_back(column);
      if (firstOnly) break;
    }
    return found;
  }

  std::pair<int, int> typesOf(std::size_t pair) const {
    const auto n = static_cast<std::size_t>(problem_.types);
    std::size_t a = 0;
    while (pair >= n - 1 - a) {
      pair -= n - 1 - a;
      ++a;
    }
    return {static_cast<int>(a), static_cast<int>(a + 1 + pair)};
  }

  bool inCover(int column) const {
    return std::find(cover_.begin(), cover_.end(), column) != cover_.end();
  }

  void replace(std::initializer_list<int> gone, int column) {
    for (int old : gone) {
      add(old, -1);
      cover_.erase(std::find(cover_.begin(), cover_.end(), old));
    }
    if (column >= 0) {
      add(column, 1);
      cover_.push_back(column);
    }
  }

  bool dropRedundant() {
    for (std::size_t i = cover_.size(); i-- > 0;) {
      bool ok = true;
      if (shortWithout({cover_[i]}, ok).empty()) {
        replace({cover_[i]}, -1);
        return true;
      }
    }
    return false;
  }

  bool twoForOne() {
    for (std::size_t i = 0; i < cover_.size() && !late(); ++i)
      for (std::size_t j = i + 1; j < cover_.size(); ++j) {
        bool ok = true;
        const int x = cover_[i];
        const int y = cover_[j];
        const std::vector<std::size_t> pairs = shortWithout({x, y}, ok);
        if (!ok) continue;
        const std::vector<int> found = columnsSeparating(pairs, true);
        if (found.empty()) continue;
        replace({x, y}, found[0]);
        return true;
      }
    return false;
  }

  // Swaps a random column of the cover for a random one that keeps it a cover.
  bool oneForOne() {
    std::vector<std::size_t> order(cover_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), random_);
    for (std::size_t i : order) {
      bool ok = true;
      const int column = cover_[i];
      const std::vector<std::size_t> pairs = shortWithout({column}, ok);
      if (!ok) continue;
      const std::vector<int> found = columnsSeparating(pairs, false);
      if (found.empty()) continue;
      replace({column}, found[random_() % found.size()]);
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
};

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
      if (std::chrono::steady_clock::now() >= settings.until ||
          (settings.stop != nullptr && settings.stop->load()))
        return;
      if (attempt == 0 && !settings.improveGiven) continue;
      const std::uint64_t seed = restartSeed(settings.seed, attempt);
      std::vector<int> start_cover = cover;
      if (attempt > 0) {
        std::mt19937_64 random(seed);
        std::uniform_real_distribution<double> spread(1.0 - kWeightSpread, 1.0 + kWeightSpread);
        std::vector<double> weights(static_cast<std::size_t>(problem.length));
        for (double& weight : weights) weight = spread(random);
        CoverState state = start;
        start_cover = extendGreedily(problem, state, usable, weights);
      }
      results[attempt] = Improver(problem, start, usable, seed, settings.until, settings.stop)
                             .improve(std::move(start_cover));
    }
  };
  const auto work = [&] {
    try {
      search();
    } catch (...) {
      const std::lock_guard<std::mutex> hold(failureLock);
      if (!failure) failure = std::current_exception();
      next = tries;
    }
  };
  // Fewer threads when they cannot be started (a limited address space).
  std::vector<std::thread> threads;
  for (int worker = 1; worker < std::min(settings.threads, tries); ++worker) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  work();
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
  for (std::vector<int>& result : results)
    if (!result.empty() && result.size() < cover.size()) cover = std::move(result);
  return cover;
}

}  // namespace tagsnp
