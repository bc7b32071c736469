// Typing VCF samples whose records list a tag's alleles otherwise than the
// panel does, and the minimal method's time limit under an address-space
// limit.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/panel_fixtures.h"
#include "cli/type_fixtures.h"
#include "support/scratch_dir.h"

namespace {

using cli_test::kPanel;
using cli_test::readFile;
using cli_test::RunResult;
using cli_test::ScratchDirectory;
using cli_test::writeFile;
using cli_test::type_fixtures::kType;

const std::string kVcfHeader =
    "##fileformat=VCFv4.2\n"
    "##contig=<ID=1,length=10000>\n"
    "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
    "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS1\tS2\tS3\tS4\tS5\tS6\tS7\tS8\n";
// Four types told apart by the indel rsI (A, AT, ATT) and the SNP rsS:
// T1 A C, T2 AT C, T3 ATT G, T4 A G; S1-S4 carry two of one type, S5-S8
// two of two (the types table).
const std::string kIndelLine =
    "1\t100\trsI\tA\tAT,ATT\t.\t.\t.\tGT\t0|0\t1|1\t2|2\t0|0\t0|1\t1|2\t2|0\t0|0\n";
const std::string kSnpLine =
    "1\t200\trsS\tC\tG\t.\t.\t.\tGT\t0|0\t0|0\t1|1\t1|1\t0|0\t0|1\t1|1\t0|1\n";
const std::string kTypes =
    "S1\tT1\tT1\nS2\tT2\tT2\nS3\tT3\tT3\nS4\tT4\tT4\n"
    "S5\tT1\tT2\nS6\tT2\tT3\nS7\tT3\tT4\nS8\tT1\tT4\n";
// The same records as a merge may write them: the indel's ALTs the other
// way round (its calls renumbered) and, at the SNP, an ALT no sample
// carries, which leaves its alleles no longer all single bases.
const std::string kReorderedIndelLine =
    "1\t100\trsI\tA\tATT,AT\t.\t.\t.\tGT\t0/0\t2/2\t1/1\t0/0\t0/2\t2/1\t1/0\t0/0\n";
const std::string kWidenedSnpLine =
    "1\t200\trsS\tC\tG,CG\t.\t.\t.\tGT\t0/0\t0/0\t1/1\t1/1\t0/0\t0/1\t1/1\t0/1\n";

// The call column of a typing table, one per sample.
std::vector<std::string> callsOf(const std::string& table) {
  std::vector<std::string> calls;
  std::istringstream in(table);
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    const auto tab = line.find('\t');
    calls.push_back(line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1));
  }
  return calls;
}

// The panel p.* made by tagsnp-panel from the records above and the tags
// tagsnp chooses on it.
class RobustTypingAlleles : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile(dir_ / "panel.vcf", kVcfHeader + kIndelLine + kSnpLine);
    writeFile(dir_ / "types.tsv", kTypes);
    const RunResult made = dir_.run(kPanel, {"panel.vcf", "--types", "types.tsv", "-o", "p", "-q"});
    ASSERT_EQ(made.status, 0) << made.err;
    const RunResult chosen = dir_.run(TAGSNP_PROGRAM, {"p.people.txt", "p.names.txt"});
    ASSERT_EQ(chosen.status, 0) << chosen.err;
    ASSERT_NE(readFile(dir_ / "tagSNP.out").value_or("").find("\nrsI\n"), std::string::npos);
  }
  RunResult type(const std::string& vcf, const std::string& model) const {
    return dir_.run(kType, {"p.people.txt", "p.names.txt", "--tags", "tagSNP.out", "--vcf", vcf,
                            "--model", model});
  }
  ScratchDirectory dir_;
};

// Each sample's types, as each model writes them.
const std::vector<std::pair<std::string, std::vector<std::string>>> kTruth = {
    {"posterior", {"T1/T1", "T2/T2", "T3/T3", "T4/T4", "T1/T2", "T2/T3", "T3/T4", "T1/T4"}},
    {"consensus", {"1/1", "2/2", "3/3", "4/4", "1/2", "2/3", "3/4", "1/4"}},
};

TEST_F(RobustTypingAlleles, RecordsWithReorderedOrAddedAltsGiveTheSameCalls) {
  const std::vector<std::pair<std::string, std::string>> merges = {
      {"reordered indel ALTs", kReorderedIndelLine + kSnpLine},
      {"an ALT added at the SNP", kIndelLine + kWidenedSnpLine},
      {"both", kReorderedIndelLine + kWidenedSnpLine},
  };
  for (const auto& [model, truth] : kTruth) {
    SCOPED_TRACE(model);
    const RunResult original = type("panel.vcf", model);
    ASSERT_EQ(original.status, 0) << original.err;
    EXPECT_EQ(callsOf(original.out), truth);
    for (const auto& [merge, records] : merges) {
      SCOPED_TRACE(merge);
      writeFile(dir_ / "merged.vcf", kVcfHeader + records);
      const RunResult merged = type("merged.vcf", model);
      ASSERT_EQ(merged.status, 0) << merged.err;
      EXPECT_EQ(merged.out, original.out);
      EXPECT_EQ(merged.err, original.err);
    }
  }
}

TEST_F(RobustTypingAlleles, ACalledAlleleThePanelLacksIsRefused) {
  // S3, S6 and S7 carry ATTT; the panel's rsI has A, AT and ATT.
  std::string novel = kIndelLine;
  novel.replace(novel.find("AT,ATT"), 6, "AT,ATTT");
  writeFile(dir_ / "novel.vcf", kVcfHeader + novel + kSnpLine);
  for (const std::string model : {"posterior", "consensus"}) {
    SCOPED_TRACE(model);
    writeFile(dir_ / "calls.tsv", "earlier calls\n");
    const RunResult result =
        dir_.run(kType, {"p.people.txt", "p.names.txt", "--tags", "tagSNP.out", "--vcf",
                         "novel.vcf", "--model", model, "-o", "calls.tsv"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "tagsnp-type: error: novel.vcf:1:100: sample S3 carries allele 'ATTT' of tag SNP "
              "rsI, which the panel does not have there (it has A, AT, ATT)\n");
    EXPECT_EQ(readFile(dir_ / "calls.tsv"), "earlier calls\n");
  }
}

TEST_F(RobustTypingAlleles, WithoutTheVariantsTableIndelTagsAreReadByIndexWithAWarning) {
  std::filesystem::remove(dir_ / "p.variants.tsv");
  const std::string warning =
      "tagsnp-type: warning: panel.vcf: the panel's variants table (p.variants.tsv) is missing, "
      "so the alleles of 1 tag SNPs with alleles of more than one base are read by their index, "
      "which is right only where the VCF lists them in the panel's order: rsI\n";
  for (const auto& [model, truth] : kTruth) {
    SCOPED_TRACE(model);
    const RunResult result = type("panel.vcf", model);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(callsOf(result.out), truth);
    EXPECT_EQ(result.err.find(warning), 0u) << result.err;
    EXPECT_EQ(result.err.find("warning", warning.size()), std::string::npos) << result.err;
  }
  // SNP tags are read by their bases, as always: no warning.
  writeFile(dir_ / "snps.txt", "rsS\n");
  const RunResult snpsOnly = dir_.run(kType, {"p.people.txt", "p.names.txt", "--tags", "snps.txt",
                                              "--vcf", "panel.vcf", "--model", "consensus"});
  ASSERT_EQ(snpsOnly.status, 0) << snpsOnly.err;
  EXPECT_EQ(snpsOnly.err.find("warning"), std::string::npos) << snpsOnly.err;
}

// A panel of `types` random types of two identical members each over
// `columns` SNPs of A, C and G, with names rs0, rs1, ...
void writeRandomPanel(const ScratchDirectory& dir, int types, int columns, unsigned seed) {
  std::mt19937 random(seed);
  std::string people;
  for (int t = 0; t < types; ++t) {
    std::string haplotype;
    for (int c = 0; c < columns; ++c) haplotype += "ACG"[random() % 3];
    for (int m = 0; m < 2; ++m) people += std::to_string(t) + "\t" + haplotype + "\n";
  }
  std::string names;
  for (int c = 0; c < columns; ++c) names += "rs" + std::to_string(c) + "\n";
  writeFile(dir / "people.txt", people);
  writeFile(dir / "names.txt", names);
}

// With the address space nearly used up, memory comes slowly (the heap
// cannot grow, so allocations map and unmap pages) and a restart's greedy
// cover beside the solver process takes many times as long: the search
// still ends at the time limit, with a report or, where the solver runs
// out of memory, the out-of-memory error.
TEST(RobustMinimalTimeLimit, HoldsUnderAnAddressSpaceLimit) {
#ifdef TAGSNP_SANITIZED
  GTEST_SKIP() << "sanitizer runtimes need more address space than the limit allows";
#endif
  ScratchDirectory dir;
  writeRandomPanel(dir, 400, 3000, 11);
  // Limit 2 s; a generous margin, not a measurement.
  constexpr double kAllowed = 6.0;
  int reports = 0;
  for (const char* kilobytes : {"110000", "150000"}) {
    SCOPED_TRACE(kilobytes);
    std::filesystem::remove(dir / "tagSNP.out");
    const auto started = std::chrono::steady_clock::now();
    const RunResult result =
        dir.run("sh", {"-c", std::string("ulimit -v ") + kilobytes + "; exec \"$0\" \"$@\"",
                       TAGSNP_PROGRAM, "-q", "--method", "minimal", "--time-limit", "2",
                       "--threads", "4", "people.txt", "names.txt"});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(seconds, kAllowed);
    if (result.status == 0) {
      ++reports;
      EXPECT_EQ(readFile(dir / "tagSNP.out").value_or("").rfind("total ", 0), 0u);
    } else {
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, "tagsnp: error: out of memory; no report was written\n");
    }
  }
  EXPECT_GT(reports, 0) << "every run ran out of memory: the limits no longer test the search";
}

}  // namespace
