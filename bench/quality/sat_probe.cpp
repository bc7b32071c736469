// Measures whether a SAT solver (CaDiCaL) with a cardinality constraint
// proves "no cover of size k - 1" faster than the minimal method (CBC) on the
// quality sets, k being the minimal method's cover. Both get the same time.
//
// usage: tagsnp-sat-probe [--seconds S] [--quick]
//
// The SAT model: x_c for every usable column, at most k - 1 of them true (a
// sequential counter), and one clause per pair (some separating column),
// generated lazily: the pairs with the fewest separating columns first, then
// those a model leaves open. UNSAT over a subset of the pairs is UNSAT over
// all of them, so it proves k - 1 impossible.

#include <algorithm>
#include <cadical.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "bench_sets.h"
#include "select/cover_state.h"
#include "select/minimal.h"
#include "shared/alleles.h"

namespace {

using Clock = std::chrono::steady_clock;

class Deadline : public CaDiCaL::Terminator {
 public:
  explicit Deadline(Clock::time_point at) : at_(at) {}
  bool terminate() override { return Clock::now() >= at_; }

 private:
  Clock::time_point at_;
};

void clause(CaDiCaL::Solver& solver, std::initializer_list<int> literals) {
  for (int literal : literals) solver.add(literal);
  solver.add(0);
}

// At most `k` of the variables 1..n true (Sinz's sequential counter).
void atMost(CaDiCaL::Solver& solver, int n, int k, int& next) {
  if (k == 0) {
    for (int i = 1; i <= n; ++i) clause(solver, {-i});
    return;
  }
  auto s = [&](int i, int j) { return next + (i - 1) * k + (j - 1); };  // i in 1..n-1, j in 1..k
  clause(solver, {-1, s(1, 1)});
  for (int j = 2; j <= k; ++j) clause(solver, {-s(1, j)});
  for (int i = 2; i < n; ++i) {
    clause(solver, {-i, s(i, 1)});
    clause(solver, {-s(i - 1, 1), s(i, 1)});
    for (int j = 2; j <= k; ++j) {
      clause(solver, {-i, -s(i - 1, j - 1), s(i, j)});
      clause(solver, {-s(i - 1, j), s(i, j)});
    }
    clause(solver, {-i, -s(i - 1, k)});
  }
  clause(solver, {-n, -s(n - 1, k)});
  next += (n - 1) * k;
}

struct Probe {
  const char* outcome;
  double seconds;
};

Probe probe(const tagsnp::SelectionProblem& selection, int k, double seconds) {
  const auto started = Clock::now();
  const tagsnp::CoverProblem problem = tagsnp::makeCoverProblem(selection);
  const tagsnp::PairCensus census = tagsnp::takeCensus(problem, 64);
  const tagsnp::CoverState start = tagsnp::startState(problem, census);
  std::vector<tagsnp::PairRef> pairs = start.openPairList();
  std::sort(pairs.begin(), pairs.end(), [&](const auto& x, const auto& y) {
    return census.usable[x.index] < census.usable[y.index];
  });
  CaDiCaL::Solver solver;
  Deadline deadline(started + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(seconds)));
  solver.connect_terminator(&deadline);
  const int n = problem.length;
  int next = n + 1;
  atMost(solver, n, k - 1, next);
  std::vector<char> added(problem.pairCount(), 0);
  const auto addPair = [&](const tagsnp::PairRef& pair) {
    added[pair.index] = 1;
    for (int c = 0; c < n; ++c)
      if (tagsnp::tellsApart(problem.consensus[pair.a][c], problem.consensus[pair.b][c]))
        solver.add(c + 1);
    solver.add(0);
  };
  std::size_t first = 0;
  for (; first < std::min<std::size_t>(2000, pairs.size()); ++first) addPair(pairs[first]);
  for (;;) {
    const int result = solver.solve();
    const double spent = std::chrono::duration<double>(Clock::now() - started).count();
    if (result == 20) return {"proved", spent};
    if (result != 10) return {"unknown", spent};
    tagsnp::CoverState state = start;
    for (int c = 0; c < n; ++c)
      if (solver.val(c + 1) > 0) state.take(problem, c);
    if (state.openPairs() == 0) return {"found smaller", spent};
    std::size_t count = 0;
    for (const tagsnp::PairRef& pair : state.openPairList())
      if (added[pair.index] == 0 && count++ < 1000) addPair(pair);
  }
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 60;
  bool quick = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (argument == "--quick") {
      quick = true;
    } else {
      std::fprintf(stderr, "tagsnp-sat-probe: error: unknown argument %s\n", argument.c_str());
      return 2;
    }
  }
  std::vector<bench::BenchCase> cases = {{20, 100, 4},    {50, 300, 6},     {100, 1000, 8},
                                         {200, 3000, 10}, {400, 10000, 12}, {1000, 10000, 16}};
  if (quick) cases.resize(2);
  std::printf("| set | k (minimal %.0f s) | CBC proves k | SAT: no cover of k - 1 | SAT s |\n",
              seconds);
  std::printf("|---|---:|:---:|---|---:|\n");
  for (const bench::BenchCase& set : cases) {
    const std::vector<std::string> owned =
        bench::generateConsensus(set, 1000u + static_cast<unsigned>(set.types));
    tagsnp::SelectionProblem problem;
    problem.consensus.assign(owned.begin(), owned.end());
    problem.ranking = bench::pairCountRanking(problem.consensus, set.snps);
    const tagsnp::Selection minimal = tagsnp::minimalCover(problem, seconds);
    const int k = static_cast<int>(minimal.columns.size());
    const Probe sat = probe(problem, k, seconds);
    std::printf("| %d × %d | %d | %s | %s | %.1f |\n", set.types, set.snps, k,
                minimal.optimal ? "yes" : "no", sat.outcome, sat.seconds);
    std::fflush(stdout);
  }
  return 0;
}
