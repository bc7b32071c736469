// Compares the number of tag SNPs taken by the fixed-ranking prefix cover, the
// greedy cover and the minimal cover on generated consensus sets, and prints a
// markdown table.
//
// usage: tagsnp-quality-bench [--seconds S] [--reference-seconds R]
//                              [--threads N] [--panel PREFIX]... [--quick]
//   --seconds S            time limit of each minimal cover (default 60)
//   --reference-seconds R  also a reference minimal cover with this limit
//   --threads N            threads of the minimal cover (default: all cores)
//   --panel PREFIX         also PREFIX.people.txt / PREFIX.names.txt (tagsnp-panel output)
//   --only T               only the generated set of T types (0: only the panels)
//   --quick                only the two smallest generated sets

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench_sets.h"
#include "pipeline.h"
#include "select/cover_state.h"
#include "select/greedy.h"
#include "select/local_search.h"
#include "select/minimal.h"
#include "shared/input_file.h"

namespace {

using bench::BenchCase;
using bench::generateConsensus;
using bench::pairCountRanking;

// Builds a list of consensus sets, generated or loaded from panels, and runs every cover method on
// each in turn. A pair of types counts as separated by a column where both alleles are known and
// differ; a '-' on either side separates nothing. The prefix cover is worked out here from an
// explicit pair list, while the greedy, improved and minimal covers come from the library, all
// given the same SelectionProblem. Each set yields one table row on stdout and one line of bounds
// and reductions on stderr.
bool separates(std::string_view x, std::string_view y, int column) {
  return x[column] != y[column] && x[column] != '-' && y[column] != '-';
}

// Indices into the consensus, with a < b, so each pair occurs once.
struct Pair {
  int a;
  int b;
};

// Tests all n(n-1)/2 pairs, 1225 for 50 types, stopping at the first column that separates one.
// Pairs that no column separates are left out; otherwise prefixCover() could not empty its list
// and would take the whole ranking.
std::vector<Pair> pairsToSeparate(const std::vector<std::string_view>& consensus, int snps) {
  std::vector<Pair> pairs;
  const int n = static_cast<int>(consensus.size());
  for (int a = 0; a < n; ++a) {
    for (int b = a + 1; b < n; ++b) {
      for (int column = 0; column < snps; ++column) {
        if (separates(consensus[a], consensus[b], column)) {
          pairs.push_back({a, b});
          break;
        }
      }
    }
  }
  return pairs;
}

// The fixed-ranking prefix: columns from the top until every pair is separated.
std::size_t prefixCover(const std::vector<std::string_view>& consensus,
                        const std::vector<int>& ranking, std::vector<Pair> open) {
  std::size_t taken = 0;
  for (int column : ranking) {
    // Counted before looking at the pairs, because a prefix includes columns that separate nothing
    // new.
    ++taken;
    // open is the function's own copy, so erasing from it leaves the caller's list whole.
    std::erase_if(open,
                  [&](const Pair& p) { return separates(consensus[p.a], consensus[p.b], column); });
    if (open.empty()) break;
  }
  return taken;
}

// The steady clock does not jump when the system time is set.
double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One row of the table: a named consensus set with its ranking.
struct BenchSet {
  std::string name;
  // Holds the text that the views in main's SelectionProblem point into, so it must outlive them
  // unchanged.
  std::vector<std::string> owned;
  // Empty for generated sets until main ranks them by pair count; a panel brings its own.
  std::vector<int> ranking;
};

// A panel made by tagsnp-panel, through the tool's own stages.
BenchSet loadPanel(const std::string& prefix) {
  std::string reason;
  auto people = tagsnp::loadFile(prefix + ".people.txt", reason);
  auto names = tagsnp::loadFile(prefix + ".names.txt", reason);
  if (!people || !names) {
    std::fprintf(stderr, "tagsnp-quality-bench: error: %s: %s\n", prefix.c_str(), reason.c_str());
    std::exit(1);
  }
  tagsnp::RunTables tables;
  tagsnp::runStages(*people, *names, tables);
  BenchSet set;
  // Without a slash find_last_of returns npos, and npos + 1 wraps to 0, so the whole prefix is
  // kept. "out/panel" becomes "panel".
  set.name = prefix.substr(prefix.find_last_of('/') + 1);
  // Copied into strings because the set outlives tables and the loaded files, which are local to
  // this function.
  for (std::string_view haplotype : tables.castTable.haplotypes(tables.counts.typeNum))
    set.owned.emplace_back(haplotype);
  // The order of snpTable is the ranking, so the prefix cover follows the tool's own order.
  for (const tagsnp::SnpCover& entry : tables.snpTable) set.ranking.push_back(entry.column);
  return set;
}

// The greedy cover improved by the local search alone, with every core.
std::size_t improvedGreedy(const tagsnp::SelectionProblem& selection, std::uint64_t seed) {
  const tagsnp::CoverProblem problem = tagsnp::makeCoverProblem(selection);
  const tagsnp::PairCensus census = tagsnp::takeCensus(problem, problem.minSeparation);
  const tagsnp::CoverState start = tagsnp::startState(problem, census);
  const std::vector<char> usable = tagsnp::usableColumns(problem);
  // The greedy step works on a copy, since improveCover() below is given the starting state as
  // well as the finished cover.
  tagsnp::CoverState state = start;
  std::vector<int> cover = tagsnp::extendGreedily(problem, state, usable);
  tagsnp::LocalSearchSettings settings;
  settings.seed = seed;
  settings.threads = static_cast<int>(std::thread::hardware_concurrency());
  return tagsnp::improveCover(problem, start, usable, std::move(cover), settings).size();
}

std::string boundText(const tagsnp::Selection& selection) {
  char text[64];
  // A cover has a whole number of columns, so a lower bound of 11.2 means at least 12. Subtracting
  // 1e-6 first keeps a rounding error such as 12.0000003 from being lifted to 13.
  std::snprintf(text, sizeof text, "%lld%s",
                static_cast<long long>(std::ceil(selection.bound - 1e-6)),
                selection.optimal ? " (proven)" : "");
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  double minimalSeconds = 60;
  double referenceSeconds = 0;
  int threads = 0;
  bool quick = false;
  // -1 means not given, as 0 has a meaning of its own.
  int only = -1;
  std::vector<std::string> panels;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // An option that comes last without its value fails this test and ends up reported as an
    // unknown argument.
    if (argument == "--seconds" && i + 1 < argc) {
      minimalSeconds = std::atof(argv[++i]);
    } else if (argument == "--reference-seconds" && i + 1 < argc) {
      referenceSeconds = std::atof(argv[++i]);
    } else if (argument == "--threads" && i + 1 < argc) {
      threads = std::atoi(argv[++i]);
    } else if (argument == "--panel" && i + 1 < argc) {
      panels.emplace_back(argv[++i]);
    } else if (argument == "--only" && i + 1 < argc) {
      only = std::atoi(argv[++i]);
    } else if (argument == "--quick") {
      quick = true;
    } else {
      std::fprintf(stderr, "tagsnp-quality-bench: error: unknown argument %s\n", argument.c_str());
      return 2;
    }
  }
  // Ordered from small to large, because --quick keeps the first two.
  std::vector<BenchCase> cases = {{20, 100, 4},    {50, 300, 6},     {100, 1000, 8},
                                  {200, 3000, 10}, {400, 10000, 12}, {1000, 10000, 16}};
  if (quick) cases.resize(2);
  if (only >= 0) {
    // No generated set has 0 types, so --only 0 removes them all and leaves just the panels. This
    // filter runs after --quick and sees only what that kept.
    std::erase_if(cases, [&](const BenchCase& bench) { return bench.types != only; });
    if (only > 0) panels.clear();
  }
  std::vector<BenchSet> sets;
  for (const BenchCase& bench : cases) {
    BenchSet set;
    set.name = std::to_string(bench.types) + " × " + std::to_string(bench.snps);
    // The seed depends only on the number of types, 1050 for 50, so a set is the same in every
    // run. sat_probe.cpp uses the same formula and cases; changing one side alone would make the
    // two programs measure different sets.
    set.owned = generateConsensus(bench, 1000u + static_cast<unsigned>(bench.types));
    sets.push_back(std::move(set));
  }
  for (const std::string& prefix : panels) sets.push_back(loadPanel(prefix));

  std::printf(
      "| set | pairs | prefix | greedy | improved greedy | minimal %.0f s | bound | "
      "reference %.0f s | bound | greedy s | improved s | minimal s |\n",
      minimalSeconds, referenceSeconds);
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (BenchSet& set : sets) {
    tagsnp::SelectionProblem problem;
    // Stores views, not copies, so set.owned must not change while problem is in use.
    problem.consensus.assign(set.owned.begin(), set.owned.end());
    // The first haplotype gives the width for all; they must be equally long.
    const int snps = set.owned.empty() ? 0 : static_cast<int>(set.owned[0].size());
    auto start = std::chrono::steady_clock::now();
    if (set.ranking.empty()) set.ranking = pairCountRanking(problem.consensus, snps);
    problem.ranking = set.ranking;
    const std::vector<Pair> pairs = pairsToSeparate(problem.consensus, snps);
    // With no separable pair the prefix is reported as one column.
    const std::size_t prefix =
        pairs.empty() ? 1 : prefixCover(problem.consensus, problem.ranking, pairs);

    start = std::chrono::steady_clock::now();
    const tagsnp::Selection greedy = tagsnp::greedyCover(problem);
    const double greedyTime = secondsSince(start);

    start = std::chrono::steady_clock::now();
    // The fixed seed gives the local search the same starting point for its random choices in each
    // run. The time covers building the problem, the census and the greedy cover as well, not just
    // the improvement.
    const std::size_t improved = improvedGreedy(problem, 1);
    const double improvedTime = secondsSince(start);

    tagsnp::MinimalSettings settings;
    settings.threads = threads;
    settings.timeLimitSeconds = minimalSeconds;
    start = std::chrono::steady_clock::now();
    const tagsnp::Selection minimal = tagsnp::minimalCover(problem, settings);
    const double minimalTime = secondsSince(start);

    std::string reference = "–";
    std::string referenceBound = "–";
    if (referenceSeconds > 0) {
      // Reuses the settings, so the reference differs from the minimal run only in its time limit.
      // Its time is not reported.
      settings.timeLimitSeconds = referenceSeconds;
      const tagsnp::Selection best = tagsnp::minimalCover(problem, settings);
      reference = std::to_string(best.columns.size());
      referenceBound = boundText(best);
    }
    // The pair count shown is the library's own, not the size of the list built above.
    std::printf("| %s | %zu | %zu | %zu | %zu | %zu | %s | %s | %s | %.2f | %.2f | %.2f |\n",
                set.name.c_str(), greedy.pairsToSeparate, prefix, greedy.columns.size(), improved,
                minimal.columns.size(), boundText(minimal).c_str(), reference.c_str(),
                referenceBound.c_str(), greedyTime, improvedTime, minimalTime);
    // Goes to stderr so that redirected stdout holds nothing but the table.
    std::fprintf(stderr,
                 "%s: bounds: separable types %.0f, LP %.2f, solver %.2f; reductions: %zu implied "
                 "pairs, %zu duplicate columns, %zu dominated columns\n",
                 set.name.c_str(), minimal.search.combinatorialBound, minimal.search.lpBound,
                 minimal.search.solverBound, minimal.search.impliedPairs,
                 minimal.search.duplicateColumns, minimal.search.dominatedColumns);
    // Redirected output is usually block buffered; flushing shows each row as soon as its set is
    // done, which matters when one set can take minutes.
    std::fflush(stdout);
  }
  return 0;
}
