// tagsnp-diploid-genpanel: writes a generated panel for bench/diploid.sh.
//
//   tagsnp-diploid-genpanel TYPES SNPS SEED OUT_PREFIX
//
// Each type is a mosaic of two of 8 founder haplotypes (one crossover) with
// 1 % point changes; each SNP has two alleles. Every type has two members,
// and the second differs from its type at 1 % of the columns, so about 1 %
// of the consensus is masked. Writes OUT_PREFIX.people.txt and
// OUT_PREFIX.names.txt.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: tagsnp-diploid-genpanel TYPES SNPS SEED OUT_PREFIX\n");
    return 2;
  }
  const int types = std::atoi(argv[1]);
  const int snps = std::atoi(argv[2]);
  std::mt19937_64 random(std::strtoull(argv[3], nullptr, 10));
  const std::string prefix = argv[4];
  if (types < 1 || snps < 1) {
    std::fprintf(stderr, "tagsnp-diploid-genpanel: error: TYPES and SNPS must be positive\n");
    return 2;
  }
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const std::string bases = "ACGT";
  std::vector<std::string> alleles(static_cast<std::size_t>(snps));
  for (std::string& pair : alleles) {
    pair = {bases[random() % 4], 0};
    do pair[1] = bases[random() % 4];
    while (pair[1] == pair[0]);
  }
  std::vector<std::vector<int>> founders(8);
  for (auto& founder : founders)
    for (int c = 0; c < snps; ++c) founder.push_back(unit(random) < 0.3 ? 1 : 0);
  std::ofstream people(prefix + ".people.txt");
  for (int t = 0; t < types; ++t) {
    const auto& left = founders[random() % founders.size()];
    const auto& right = founders[random() % founders.size()];
    const int crossover = static_cast<int>(random() % static_cast<unsigned>(snps));
    std::vector<int> bits(static_cast<std::size_t>(snps));
    for (int c = 0; c < snps; ++c)
      bits[c] = (c < crossover ? left[c] : right[c]) ^ (unit(random) < 0.01 ? 1 : 0);
    for (int member = 0; member < 2; ++member) {
      std::string haplotype;
      for (int c = 0; c < snps; ++c)
        haplotype += alleles[c][bits[c] ^ (member == 1 && unit(random) < 0.01 ? 1 : 0)];
      people << t + 1 << '\t' << haplotype << '\n';
    }
  }
  std::ofstream names(prefix + ".names.txt");
  for (int c = 0; c < snps; ++c) names << "snp" << c + 1 << '\n';
  people.close();
  names.close();
  if (!people || !names) {
    std::fprintf(stderr, "tagsnp-diploid-genpanel: error: cannot write %s.*\n", prefix.c_str());
    return 1;
  }
  return 0;
}
