// Compares the number of tag SNPs taken by the fixed-ranking prefix cover, the
// greedy cover and the minimal cover on generated consensus sets, and prints a
// markdown table.
//
// usage: tagsnp_quality_bench [--seconds S] [--quick]
//   --seconds S  time limit of each minimal cover (default 60)
//   --quick      only the two smallest sets

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "select/greedy.h"
#include "select/minimal.h"

namespace {

struct BenchCase {
  int types;
  int snps;
  int founders;
};

// Each type is a mosaic of two founders (one crossover), with a few point
// changes and masked columns; every SNP has two alleles drawn from ACGT.
std::vector<std::string> generateConsensus(const BenchCase& bench, unsigned seed) {
  std::mt19937 random(seed);
  constexpr std::string_view kBases = "ACGT";
  std::vector<std::array<char, 2>> alleles(static_cast<std::size_t>(bench.snps));
  for (auto& pair : alleles) {
    pair[0] = kBases[random() % 4];
    do {
      pair[1] = kBases[random() % 4];
    } while (pair[1] == pair[0]);
  }
  std::vector<std::vector<int>> founders(static_cast<std::size_t>(bench.founders));
  for (auto& founder : founders)
    for (int snp = 0; snp < bench.snps; ++snp) founder.push_back(random() % 3 == 0 ? 1 : 0);
  std::vector<std::string> consensus;
  for (int type = 0; type < bench.types; ++type) {
    const auto& left = founders[random() % founders.size()];
    const auto& right = founders[random() % founders.size()];
    const int crossover = static_cast<int>(random() % static_cast<unsigned>(bench.snps));
    std::string haplotype;
    for (int snp = 0; snp < bench.snps; ++snp) {
      int allele = snp < crossover ? left[snp] : right[snp];
      const unsigned roll = random() % 1000;
      if (roll < 10) allele = 1 - allele;
      haplotype += roll >= 10 && roll < 30 ? '-' : alleles[snp][allele];
    }
    consensus.push_back(haplotype);
  }
  return consensus;
}

bool separates(std::string_view x, std::string_view y, int column) {
  return x[column] != y[column] && x[column] != '-' && y[column] != '-';
}

// Columns by the number of pairs each separates, descending, ties in column order.
std::vector<int> pairCountRanking(const std::vector<std::string_view>& consensus, int snps) {
  std::vector<long long> count(static_cast<std::size_t>(snps), 0);
  for (int column = 0; column < snps; ++column) {
    std::array<long long, 256> perAllele{};
    long long definite = 0;
    for (std::string_view haplotype : consensus) {
      if (haplotype[column] == '-') continue;
      ++perAllele[static_cast<unsigned char>(haplotype[column])];
      ++definite;
    }
    long long same = 0;
    for (long long members : perAllele) same += members * members;
    count[column] = (definite * definite - same) / 2;
  }
  std::vector<int> ranking(static_cast<std::size_t>(snps));
  for (int column = 0; column < snps; ++column) ranking[column] = column;
  std::stable_sort(ranking.begin(), ranking.end(),
                   [&](int x, int y) { return count[x] > count[y]; });
  return ranking;
}

struct Pair {
  int a;
  int b;
};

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
    ++taken;
    std::erase_if(open,
                  [&](const Pair& p) { return separates(consensus[p.a], consensus[p.b], column); });
    if (open.empty()) break;
  }
  return taken;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  double minimalSeconds = 60;
  bool quick = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--seconds" && i + 1 < argc) {
      minimalSeconds = std::atof(argv[++i]);
    } else if (argument == "--quick") {
      quick = true;
    } else {
      std::fprintf(stderr, "tagsnp_quality_bench: error: unknown argument %s\n", argument.c_str());
      return 2;
    }
  }
  std::vector<BenchCase> cases = {
      {20, 100, 4}, {50, 300, 6}, {100, 1000, 8}, {200, 3000, 10}, {400, 10000, 12}};
  if (quick) cases.resize(2);

  std::printf(
      "| types | SNPs | pairs | prefix | greedy | minimal | proven | bound | prefix s | greedy s | "
      "minimal s |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|:---:|---:|---:|---:|---:|\n");
  for (const BenchCase& bench : cases) {
    const std::vector<std::string> owned =
        generateConsensus(bench, 1000u + static_cast<unsigned>(bench.types));
    tagsnp::SelectionProblem problem;
    problem.consensus.assign(owned.begin(), owned.end());

    auto start = std::chrono::steady_clock::now();
    problem.ranking = pairCountRanking(problem.consensus, bench.snps);
    const std::vector<Pair> pairs = pairsToSeparate(problem.consensus, bench.snps);
    const std::size_t prefix =
        pairs.empty() ? 1 : prefixCover(problem.consensus, problem.ranking, pairs);
    const double prefixTime = secondsSince(start);

    start = std::chrono::steady_clock::now();
    const tagsnp::Selection greedy = tagsnp::greedyCover(problem);
    const double greedyTime = secondsSince(start);

    start = std::chrono::steady_clock::now();
    const tagsnp::Selection minimal = tagsnp::minimalCover(problem, minimalSeconds);
    const double minimalTime = secondsSince(start);

    std::printf("| %d | %d | %zu | %zu | %zu | %zu | %s | %.1f | %.2f | %.2f | %.2f |\n",
                bench.types, bench.snps, greedy.pairsToSeparate, prefix, greedy.columns.size(),
                minimal.columns.size(), minimal.optimal ? "yes" : "no", minimal.bound, prefixTime,
                greedyTime, minimalTime);
    std::fflush(stdout);
  }
  return 0;
}
