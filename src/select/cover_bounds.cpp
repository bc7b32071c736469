/*
 * Computes lower bounds on the size of a cover from the per-pair counts of a census. One bound is
 * the largest demand of a single pair; the other greedily collects types that are far enough apart
 * and converts the size of that set into a number of columns. The greedy search is repeated over
 * several orders and two distances, and the best value is kept. The census must carry its per-pair
 * counts, as takeCensus fills them.
 */
#include "select/cover_bounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <random>

#include "shared/alleles.h"

namespace tagsnp {
namespace {

// Most definite alleles of any column where `allowed` is set.
int mostAlleles(const CoverProblem& problem, const std::vector<char>& allowed) {
  // A column reading A, C, mask, A counts 2. The result is 0 when no column is allowed.
  int most = 0;
  for (int column = 0; column < problem.length; ++column) {
    if (allowed[column] == 0) continue;
    std::array<bool, 256> seen{};
    int alleles = 0;
    for (char allele : problem.column(column)) {
      auto& mark = seen[static_cast<unsigned char>(allele)];
      if (allele != kMaskCharacter && !mark) ++alleles;
      mark = true;
    }
    most = std::max(most, alleles);
  }
  return most;
}

// ceil(log_m size) + d - 1 for a set of `size` types at pairwise demand >= d;
// 0 for a set with no pair.
int setBound(std::size_t size, int m, int d) {
  // The m < 2 guard also keeps the loop finite, since multiplying by 1 would never reach size.
  // Five types with m = 2 and d = 2 step through 2, 4, 8, so k = 3 and the bound is 4.
  if (size <= 1 || m < 2) return 0;
  int k = 0;
  for (double reach = 1; reach < static_cast<double>(size); reach *= m) ++k;
  return k + d - 1;
}

class SeparableTypes {
 public:
  SeparableTypes(const CoverProblem& problem, const PairCensus& census)
      : problem_(problem), census_(census) {}

  // Greedy set of types with pairwise demand >= d (and, when apartFromInclude,
  // no include column separating any two), in `order`.
  std::size_t largestSet(const std::vector<int>& order, int d, bool apartFromInclude) const {
    // Any set built this way gives a valid bound; the order only affects how large it gets.
    std::vector<int> chosen;
    for (int type : order) {
      bool fits = true;
      for (int other : chosen) {
        if (demand(type, other) < d || (apartFromInclude && includeSeparates(type, other))) {
          fits = false;
          break;
        }
      }
      if (fits) chosen.push_back(type);
    }
    return chosen.size();
  }

 private:
  int demand(int x, int y) const {
    // The census stores each pair once, smaller index first, so the arguments are swapped when
    // needed. They must differ.
    const auto n = static_cast<std::size_t>(problem_.types);
    const std::size_t pair =
        x < y ? pairIndex(n, static_cast<std::size_t>(x), static_cast<std::size_t>(y))
              : pairIndex(n, static_cast<std::size_t>(y), static_cast<std::size_t>(x));
    return std::min(problem_.minSeparation, census_.usable[pair]);
  }
  bool includeSeparates(int x, int y) const {
    for (int column : problem_.include)
      if (tellsApart(problem_.consensus[x][column], problem_.consensus[y][column])) return true;
    return false;
  }

  const CoverProblem& problem_;
  const PairCensus& census_;
};

}  // namespace

int largestDemand(const CoverProblem& problem, const PairCensus& census) {
  int largest = 0;
  for (int usable : census.usable)
    largest = std::max(largest, std::min(problem.minSeparation, usable));
  return largest;
}

int separableTypesBound(const CoverProblem& problem, const PairCensus& census, std::uint64_t seed,
                        int orders) {
  if (problem.types < 2) return 0;
  // Here usable leaves out the include columns, while the census counts them. They are added back
  // for m because they are among the chosen columns.
  std::vector<char> usable = usableColumns(problem);
  std::vector<char> choosable = usable;
  for (int column : problem.include) choosable[column] = 1;
  const int m = mostAlleles(problem, choosable);
  const int mUsable = problem.include.empty() ? m : mostAlleles(problem, usable);
  const int includeCount = static_cast<int>(problem.include.size());

  std::vector<int> order(static_cast<std::size_t>(problem.types));
  std::iota(order.begin(), order.end(), 0);
  std::vector<int> masks(order.size(), 0);
  for (int type = 0; type < problem.types; ++type)
    masks[type] = static_cast<int>(
        std::count(problem.consensus[type].begin(), problem.consensus[type].end(), kMaskCharacter));
  // Types with few masks come first, as they tend to be separable from more others; ties keep
  // their index order.
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return masks[x] < masks[y]; });
  std::mt19937_64 random(seed);
  const SeparableTypes types(problem, census);
  // Either distance can win: with m = 2, 20 types at distance 1 give 5, while 4 types at distance
  // 3 give 2 + 2 = 4.
  std::vector<int> distances = {1};
  if (problem.minSeparation > 1) distances.push_back(problem.minSeparation);
  int best = 0;
  for (int pass = 0; pass < orders; ++pass) {
    if (pass > 0) std::shuffle(order.begin(), order.end(), random);
    for (int d : distances) {
      best = std::max(best, setBound(types.largestSet(order, d, false), m, d));
      // A set of one type adds 0, which still leaves the include count as a bound.
      if (includeCount > 0)
        best =
            std::max(best, includeCount + setBound(types.largestSet(order, d, true), mUsable, d));
    }
  }
  return best;
}

}  // namespace tagsnp
