// The generated consensus sets of the quality benchmarks.
#pragma once

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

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

}  // namespace bench
