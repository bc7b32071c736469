// End-to-end tests of tagsnp-type's posterior model: typing haplotypes and
// VCF samples, a novel haplotype, legend labels, the accuracy curve of a
// cross-validation, and the panel's sidecars checked against the panel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/panel_fixtures.h"
#include "cli/type_fixtures.h"
#include "support/scratch_dir.h"

namespace {

using cli_test::readFile;
using cli_test::RunResult;
using cli_test::ScratchDirectory;
using cli_test::writeFile;
using namespace cli_test::type_fixtures;

using TypePosteriorCli = TypeCli;

// The hand-worked haplotypes and one more, CAA at the tags: an allele no
// member carries at every tag, so it is less likely than any panel
// haplotype left out, and its posteriors are the types' frequencies.
TEST_F(TypePosteriorCli, TypesHaplotypesWithPosteriorsAndCallsNoTypeForANovelOne) {
  writeFile(dir_ / "haplotypes.txt", kHaplotypes + "7\tTCAAA\n");
  const RunResult result = type({"--tags", "tagSNP.out", "--haplotypes", "haplotypes.txt",
                                 "--min-posterior", "0.95", "--error-rate", "0.05"});
  ASSERT_EQ(result.status, 0) << result.err;
  // Line 3 (AC-, type 2): AC fits five members of type 1 and one of type 2.
  EXPECT_EQ(result.out,
            "sample\tcall\tstatus\tposterior\tcandidates\tposteriors\n"
            "1\t3\tcalled\t0.9676\t3,9,1,2\t0.9676,0.0255,0.0067,0.0002\n"
            "2\t1\tcalled\t0.9874\t1,2,3,9\t0.9874,0.0115,0.0011,0.0000\n"
            "3\t1\tuncertain\t0.8179\t1,2,3,9\t0.8179,0.1808,0.0009,0.0005\n"
            "4\t9\tuncertain\t0.8974\t9,3,2,1\t0.8974,0.0945,0.0075,0.0007\n"
            "5\t9\tuncertain\t0.8974\t9,3,2,1\t0.8974,0.0945,0.0075,0.0007\n"
            "6\t-\tnovel\t0.4545\t1,2,3,9\t0.4545,0.2727,0.1818,0.0909\n");
  EXPECT_EQ(result.err,
            "tagsnp-type: 6 haplotypes typed at 3 tag SNPs: 2 called, 3 uncertain, 1 novel\n"
            "tagsnp-type: 4 of a type the panel holds: 2 called right, 0 called wrong, "
            "2 uncertain, 0 novel\n");
}

TEST_F(TypePosteriorCli, TypesUnphasedDiploidsFromAVcf) {
  const RunResult result = type({"--tags", "tagSNP.out", "--vcf", "samples.vcf", "--threads", "2"});
  ASSERT_EQ(result.status, 0) << result.err;
  // P4 has c1 and c2 not called: only c4 (G/G) is left.
  EXPECT_EQ(result.out,
            "sample\tcall\tstatus\tposterior\tcandidates\tposteriors\n"
            "P1\t1/1\tcalled\t0.9912\t1/1,1/2,1/3,2/2\t0.9912,0.0084,0.0003,0.0000\n"
            "P2\t1/3\tcalled\t0.9833\t1/3,1/9,2/3,1/1\t0.9833,0.0100,0.0042,0.0020\n"
            "P3\t1/2\tcalled\t0.9067\t1/2,1/1,2/2,1/9\t0.9067,0.0889,0.0039,0.0004\n"
            "P4\t1/1\tuncertain\t0.4985\t1/1,1/3,3/3,1/2\t0.4985,0.3988,0.0798,0.0122\n");
  EXPECT_EQ(result.err,
            "tagsnp-type: 4 diploid samples typed at 3 tag SNPs: 3 called, 1 uncertain, 0 novel\n");
}

// PREFIX.legend.tsv beside PREFIX.people.txt names the types; a label that
// holds the table's separators keeps its number, and the consensus model's
// table stays as it was.
TEST(TypePosteriorLegend, TheLegendsLabelsNameTheCalls) {
  ScratchDirectory dir;
  writeFile(dir / "p.people.txt", kPeople);
  writeFile(dir / "p.names.txt", kNames);
  writeFile(dir / "tagSNP.out", kReport);
  writeFile(dir / "h.txt", "3\tCGTAG\n1\tTACTG\n");
  writeFile(dir / "p.legend.tsv",
            "# a note\nnumber\tlabel\n1\tA*01:01\n2\tA*02:01\n3\tB/1\n4\tC\n5\tD\n6\tE\n7\tF\n8\tG\n"
            "9\tA*03:01\n");
  const std::vector<std::string> typing = {"p.people.txt", "p.names.txt", "--tags",
                                           "tagSNP.out",   "--haplotypes", "h.txt", "-q"};
  const RunResult result = dir.run(kType, typing);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "sample\tcall\tstatus\tposterior\tcandidates\tposteriors\n"
            "1\t3\tcalled\t0.9889\t3,A*03:01,A*01:01,A*02:01\t0.9889,0.0101,0.0010,0.0000\n"
            "2\tA*01:01\tcalled\t0.9956\tA*01:01,A*02:01,3,A*03:01\t0.9956,0.0042,0.0002,0.0000\n");
  std::vector<std::string> consensus = typing;
  consensus.insert(consensus.end(), {"--model", "consensus"});
  EXPECT_EQ(dir.run(kType, consensus).out,
            "sample\tcall\tstatus\tcandidates\tmismatches\n1\t3\tunique\t3\t0\n"
            "2\t1\tunique\t1\t0\n");
  // The cross-validation's type table too.
  const RunResult cv = dir.run(kType, {"p.people.txt", "p.names.txt", "--cv", "2", "-q"});
  ASSERT_EQ(cv.status, 0) << cv.err;
  EXPECT_NE(cv.out.find("\n1\tA*01:01\t5\t"), std::string::npos) << cv.out;
  EXPECT_NE(cv.out.find("\n3\tB/1\t2\t"), std::string::npos) << cv.out;
  // A malformed legend is an error naming its line.
  writeFile(dir / "p.legend.tsv", "number\tlabel\n1\tA*01:01\n3\tB\n");
  const RunResult bad = dir.run(kType, typing);
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err,
            "tagsnp-type: error: p.legend.tsv:3: expected the number 2, a tab and its label\n");
}

// Two types every column tells apart and a singleton (as in the consensus
// test): prefix takes one tag a fold, so the size 2 is each fold's 1; the
// singleton GGG, held out, is novel; every other call is right, with
// posteriors of 0.95 to 0.99 (a fold has two or three members of a type
// against three to five others at e = 0.02).
TEST(TypePosteriorCrossValidation, TheCurveOfAHandWorkedPanel) {
  ScratchDirectory dir;
  writeFile(dir / "people.txt",
            "1\tAAA\n1\tAAA\n1\tAAA\n1\tAAA\n2\tCCC\n2\tCCC\n2\tCCC\n2\tCCC\n3\tGGG\n");
  writeFile(dir / "names.txt", "c0\nc1\nc2\n");
  const RunResult result =
      dir.run(kType, {"people.txt", "names.txt", "--cv", "2", "--sizes", "2,1", "--curve",
                      "curve.tsv", "--html", "curve.html", "-o", "cv.tsv"});
  ASSERT_EQ(result.status, 0) << result.err;
  std::string rows;
  for (const char* tags : {"1.0", "1.0"}) {
    const std::string t = tags;
    rows += t + "\thaplotypes\t0\t88.9\t100.0\t88.9\n" + t +
            "\thaplotypes\t0.5\t88.9\t100.0\t88.9\n" + t +
            "\thaplotypes\t0.8\t88.9\t100.0\t88.9\n" + t +
            "\thaplotypes\t0.9\t88.9\t100.0\t88.9\n" + t +
            "\thaplotypes\t0.95\t88.9\t100.0\t88.9\n" + t + "\thaplotypes\t0.99\t0.0\t-\t0.0\n" +
            t + "\tpeople\t0\t75.0\t100.0\t75.0\n" + t + "\tpeople\t0.5\t75.0\t100.0\t75.0\n" + t +
            "\tpeople\t0.8\t75.0\t100.0\t75.0\n" + t + "\tpeople\t0.9\t75.0\t100.0\t75.0\n" + t +
            "\tpeople\t0.95\t25.0\t100.0\t25.0\n" + t + "\tpeople\t0.99\t0.0\t-\t0.0\n";
  }
  EXPECT_EQ(readFile(dir / "curve.tsv"),
            "tags\tkind\tmin_posterior\tcall_rate_%\taccuracy_%\tcorrect_of_all_%\n" + rows);
  const std::string report = readFile(dir / "cv.tsv").value_or("");
  EXPECT_TRUE(report.starts_with(
      "# tagsnp-type --cv 2 --seed 1 --method prefix --model posterior --error-rate 0.02 "
      "--min-posterior 0.8 --min-agreement 1 --sizes 1,2; diploids: random pairs of held-out "
      "haplotypes\n"))
      << report;
  EXPECT_NE(report.find("\ncalled_right\t8\t88.9\t3\t75.0\ncalled_wrong\t0\t0.0\t0\t0.0\n"), std::string::npos) << report;
  EXPECT_NE(report.find("\nnovel\t1\t11.1\t1\t25.0\n"), std::string::npos) << report;
  EXPECT_NE(report.find("\nhaplotypes\t0.95\t0.99\t8\t8\t100.0\n"), std::string::npos) << report;
  EXPECT_NE(report.find("\n0.9\t3\t75.0\t100.0\t100.0\n"), std::string::npos) << report;
  EXPECT_TRUE(readFile(dir / "curve.html").value_or("").starts_with("<!DOCTYPE html>"));
  EXPECT_EQ(result.err,
            "tagsnp-type: 2 folds, 1.0 tag SNPs a fold: haplotypes 88.9 % called right (88.9 % "
            "called; ceiling 88.9 %), diploids 75.0 % (75.0 % called; ceiling 75.0 %)\n");
}

// --method typing chooses each fold's tags for the posterior typer; with
// --sizes its forward run goes on to the largest size.
TEST(TypePosteriorCrossValidation, TypingTagsGrowToTheLargestSize) {
  ScratchDirectory dir;
  writeFile(dir / "people.txt",
            "1\tAAAC\n1\tAAAC\n1\tAACC\n2\tCCCA\n2\tCCCA\n2\tCACA\n3\tGGAC\n3\tGGAC\n");
  writeFile(dir / "names.txt", "c0\nc1\nc2\nc3\n");
  const RunResult result = dir.run(kType, {"people.txt", "names.txt", "--cv", "2", "--method",
                                           "typing", "--sizes", "1,3", "--curve", "-", "-o",
                                           "cv.tsv", "-q"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("\n1.0\thaplotypes\t0\t"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("\n3.0\thaplotypes\t0\t"), std::string::npos) << result.out;
  const std::string report = readFile(dir / "cv.tsv").value_or("");
  EXPECT_NE(report.find("--method typing --model posterior"), std::string::npos) << report;
}

// A samples sidecar must describe the people file line for line: one from
// an older, longer panel would pair the wrong haplotypes into people.
TEST(TypePosteriorCrossValidation, AStaleSamplesSidecarIsRefused) {
  ScratchDirectory dir;
  writeFile(dir / "p.people.txt", "1\tA\n1\tA\n2\tC\n2\tC\n");
  writeFile(dir / "p.names.txt", "c0\n");
  writeFile(dir / "p.samples.tsv",
            "sample\thaplotype\nS1\t1\nS1\t2\nS2\t1\nS2\t2\nS3\t1\nS3\t2\n");
  for (const char* model : {"posterior", "consensus"}) {
    const RunResult result =
        dir.run(kType, {"p.people.txt", "p.names.txt", "--cv", "2", "--model", model});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "tagsnp-type: error: p.samples.tsv: describes 6 haplotypes, but p.people.txt holds "
              "4: the panel's files are not from one tagsnp-panel run (make the panel again, or "
              "remove the stale p.samples.tsv)\n");
    EXPECT_EQ(result.out, "");
  }
}

}  // namespace
