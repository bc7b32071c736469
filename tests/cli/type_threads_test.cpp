// tagsnp-type --cv on any number of threads writes the same bytes: the
// report, the curve and the page, for the panel's own people and for random
// pairs, under the posterior and the consensus typers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cli/type_fixtures.h"
#include "support/scratch_dir.h"

namespace {

using cli_test::readFile;
using cli_test::RunResult;
using cli_test::ScratchDirectory;
using cli_test::writeFile;
using cli_test::type_fixtures::kType;

// 240 haplotypes of 120 people over 40 columns: 12 founders, members with
// an allele changed or missing now and then, so that a fold's model holds
// many patterns and identical haplotypes are common.
void writePanel(const ScratchDirectory& dir) {
  // A fixed start and unsigned arithmetic, which wraps at 64 bits, give the same panel on every
  // run and platform. The result takes the high 31 bits because the low bits of a power-of-two
  // congruential generator repeat with short periods.
  std::uint64_t state = 3;
  const auto next = [&](std::uint64_t bound) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (state >> 33) % bound;
  };
  std::vector<std::string> founders(12);
  // Every fifth column draws from A, C and G, the others from A and C only, so 8 of the 40 columns
  // can hold three alleles among the founders. T enters only through the changes made below.
  for (std::string& founder : founders)
    for (int c = 0; c < 40; ++c) founder += "ACGT"[next(c % 5 == 0 ? 3 : 2)];
  std::string people;
  std::string samples = "sample\thaplotype\n";
  std::string names;
  for (int c = 0; c < 40; ++c) names += "s" + std::to_string(c) + "\n";
  // The draws come from one stream, so adding, dropping or reordering a call of next changes every
  // haplotype after it.
  for (int h = 0; h < 240; ++h) {
    const std::size_t type = next(founders.size());
    std::string haplotype = founders[type];
    for (char& allele : haplotype) {
      const auto roll = next(200);
      // Rolls 0 to 4 of 200 redraw the allele, which may give the same letter again, and roll 199
      // makes it missing. The label stays the founder's either way.
      if (roll < 5) allele = "ACGT"[next(4)];
      if (roll == 199) allele = '-';
    }
    people += std::to_string(type + 1) + "\t" + haplotype + "\n";
    // Consecutive haplotypes make one person: 0 and 1 are P0's copies 1 and 2, and 238 and 239 are
    // P119's.
    samples += "P" + std::to_string(h / 2) + "\t" + std::to_string(h % 2 + 1) + "\n";
  }
  writeFile(dir / "p.people.txt", people);
  writeFile(dir / "p.names.txt", names);
  writeFile(dir / "p.samples.tsv", samples);
  // The same people under a second prefix but with no samples file beside them, so diploids are
  // drawn as random pairs.
  writeFile(dir / "pairs.people.txt", people);
  writeFile(dir / "pairs.names.txt", names);
}

TEST(TypeCrossValidationThreads, EveryThreadCountWritesTheSameBytes) {
  ScratchDirectory dir;
  writePanel(dir);
  struct Case {
    const char* panel;
    std::vector<std::string> options;
  };
  const std::vector<Case> cases = {
      {"p", {"--method", "greedy", "--sizes", "2,4,6", "--curve", "curve.tsv", "--html",
             "curve.html"}},
      {"pairs", {"--method", "typing", "--max-tags", "8", "--sizes", "3,8", "--curve",
                 "curve.tsv"}},
      {"p", {"--method", "prefix", "--model", "consensus"}},
      {"pairs", {"--method", "greedy", "--model", "consensus", "--max-mismatch", "1"}},
  };
  for (const Case& c : cases) {
    std::string reference[3];
    // One thread has to come first, since its outputs are the reference for the other counts.
    for (const char* threads : {"1", "2", "3", "8"}) {
      std::vector<std::string> arguments = {std::string(c.panel) + ".people.txt",
                                            std::string(c.panel) + ".names.txt",
                                            "--cv",
                                            "5",
                                            "--seed",
                                            "4",
                                            "-q",
                                            "-o",
                                            "cv.tsv",
                                            "--threads",
                                            threads};
      arguments.insert(arguments.end(), c.options.begin(), c.options.end());
      const RunResult result = dir.run(kType, arguments);
      ASSERT_EQ(result.status, 0) << result.err;
      // A report that was not written becomes a word the check after the loop rejects, while a
      // curve or page may be absent because not every case asks for one.
      const std::string outputs[3] = {readFile(dir / "cv.tsv").value_or("missing"),
                                      readFile(dir / "curve.tsv").value_or(""),
                                      readFile(dir / "curve.html").value_or("")};
      for (int i = 0; i < 3; ++i) {
        if (std::string(threads) == "1") reference[i] = outputs[i];
        // Every case's options start with --method, so the second one is the method's name.
        EXPECT_EQ(outputs[i], reference[i]) << c.options[1] << " on " << threads << " threads";
      }
    }
    // Equal outputs would also pass if each were empty or missing; the fold table's header shows
    // that a real report was compared.
    ASSERT_NE(reference[0].find("\nfold\t"), std::string::npos) << reference[0];
  }
}

}  // namespace
