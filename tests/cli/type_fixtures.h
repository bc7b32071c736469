// The hand-worked panel of the tagsnp-type tests: a people file, its names,
// a report of three tags, haplotypes and a VCF to type, and a fixture that
// writes them into a scratch directory.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace cli_test::type_fixtures {

inline const std::string kType = TYPE_PROGRAM;

// At the tags c1, c2, c4 the kept types' consensus is 1: ACG (5 members),
// 2: A-T (3 members, c2 differs), 3: GTG (2 members); 9 is a singleton.
inline const std::string kPeople =
    "1\tTACAG\n1\tTACAG\n1\tCACAG\n1\tTACCG\n1\tTACAG\n"
    "2\tTAGAT\n2\tTACAT\n2\tTAGAT\n"
    "3\tCGTAG\n3\tCGTAG\n"
    "9\tCGTAT\n";
inline const std::string kNames = "c0\nc1\nc2\nc3\nc4\n";
inline const std::string kReport = "total 3 tag SNP\n\n\n" + std::string(41, '-') + "\n\nc1\nc2\nc4\n";
// At c1 c2 c4: GTG, ACG, AC-, GTT (type 7 is not in the panel), GTT.
inline const std::string kHaplotypes = "3\tCGTAG\n1\tTACTG\n2\tTACA-\n7\tTGTAT\n9\tCGTAT\n";
// kHaplotypes typed at the tags of kReport.
inline const std::string kHaplotypeCalls =
    "sample\tcall\tstatus\tcandidates\tmismatches\n"
    "1\t3\tunique\t3\t0\n"
    "2\t1\tunique\t1\t0\n"
    "3\t1\tambiguous\t1,2\t0,0\n"
    "4\t-\tnone\t-\t-\n"
    "5\t-\tnone\t-\t-\n";
inline const std::string kVcf =
    "##fileformat=VCFv4.2\n"
    "##contig=<ID=1>\n"
    "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
    "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tP1\tP2\tP3\tP4\n"
    "1\t100\tc1\tA\tG\t.\t.\t.\tGT\t0/0\t0|1\t0/0\t./.\n"
    "1\t150\tc3\tA\tC\t.\t.\t.\tGT\t0/0\t0/0\t1/1\t0/1\n"
    "1\t200\tc2\tC\tT\t.\t.\t.\tGT\t0/0\t1/0\t0|0\t1/.\n"
    "1\t400\tc4\tG\tT\t.\t.\t.\tGT\t0/0\t0/0\t0/1\t0/0\n";

// Writes the panel's files and runs the typer on people.txt and names.txt.
class TypeCli : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile(dir_ / "people.txt", kPeople);
    writeFile(dir_ / "names.txt", kNames);
    writeFile(dir_ / "tagSNP.out", kReport);
    writeFile(dir_ / "haplotypes.txt", kHaplotypes);
    writeFile(dir_ / "samples.vcf", kVcf);
  }
  RunResult type(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"people.txt", "names.txt"});
    return dir_.run(kType, arguments);
  }
  ScratchDirectory dir_;
};

// A split multi-allelic site: two records rs2 at 1:200, C>T and C>G, which
// tagsnp-panel names 1:200:C:T and 1:200:C:G. Type 1 is ACCG at the four
// records, 2 GTCG, 3 ACGA; six people of every pair of types, phased.
inline const std::string kSplitVcf =
    "##fileformat=VCFv4.2\n"
    "##contig=<ID=1,length=1000>\n"
    "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
    "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS1\tS2\tS3\tS4\tS5\tS6\n"
    "1\t100\trs1\tA\tG\t.\t.\t.\tGT\t0|0\t1|1\t0|0\t0|1\t0|0\t1|0\n"
    "1\t200\trs2\tC\tT\t.\t.\t.\tGT\t0|0\t1|1\t0|0\t0|1\t0|0\t1|0\n"
    "1\t200\trs2\tC\tG\t.\t.\t.\tGT\t0|0\t0|0\t1|1\t0|0\t0|1\t0|1\n"
    "1\t300\trs3\tG\tA\t.\t.\t.\tGT\t0|0\t0|0\t1|1\t0|0\t0|1\t0|1\n";
inline const std::string kSplitTypes =
    "S1\t1\t1\nS2\t2\t2\nS3\t3\t3\nS4\t1\t2\nS5\t1\t3\nS6\t2\t3\n";

// Builds the split site's panel in a scratch directory: panel.* from
// tagsnp-panel --types, tagSNP.out from tagsnp --method greedy (rs1 and
// 1:200:C:G), and tags.vcf.gz from tagsnp-panel --extract --variants.
class SplitSitePanel : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile(dir_ / "split.vcf", kSplitVcf);
    writeFile(dir_ / "types.tsv", kSplitTypes);
    for (const auto& [program, arguments] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {PANEL_PROGRAM, {"-q", "split.vcf", "--types", "types.tsv", "-o", "panel"}},
             {TAGSNP_PROGRAM, {"-q", "panel.people.txt", "panel.names.txt", "--method", "greedy"}},
             {PANEL_PROGRAM,
              {"-q", "split.vcf", "--extract", "tagSNP.out", "--variants", "panel.variants.tsv",
               "-o", "tags.vcf.gz"}}}) {
      const RunResult result = dir_.run(program, arguments);
      ASSERT_EQ(result.status, 0) << result.err;
    }
  }
  RunResult type(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"panel.people.txt", "panel.names.txt", "--tags",
                                         "tagSNP.out"});
    return dir_.run(kType, arguments);
  }
  ScratchDirectory dir_;
};

}  // namespace cli_test::type_fixtures
