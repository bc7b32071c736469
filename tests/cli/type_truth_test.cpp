// End-to-end tests of tagsnp-type --truth: the truth and correct columns
// of the table, the concordance report, truth from a panel's samples file
// or from labels, and the errors of a bad truth file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/type_fixtures.h"
#include "support/scratch_dir.h"

namespace {

using cli_test::readFile;
using cli_test::RunResult;
using cli_test::writeFile;
using namespace cli_test::type_fixtures;

using TypeTruthCli = TypeCli;

// P1 and P2 right (P2's labels unsorted, one with a leading zero), P3
// wrong, P4 uncalled with a type the panel lacks; P9 is not in the VCF.
const std::string kTruth = "# truth\nP1\t1/1\nP2\t3/01\n\nP3\t2/9\r\nP4\t7/1\nP9\t1/1\n";

// Follows one truth file into the three places it shows: two columns added to the table, the
// concordance report and the summary on standard error. P1 and P2 are right, P3 is wrong and P4 is
// uncertain, so the three outcomes of a scored sample all occur.
TEST_F(TypeTruthCli, ScoresCallsPerSampleCopyAndTypeWithUncalledApart) {
  writeFile(dir_ / "truth.txt", kTruth);
  const RunResult result = type({"--tags", "tagSNP.out", "--vcf", "samples.vcf", "--truth",
                                 "truth.txt", "--concordance", "concordance.tsv", "-o",
                                 "calls.tsv"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The truth is printed in the call's form, smaller number first and without leading zeros: 3/01
  // becomes 1/3 and 7/1 becomes 1/7. P4 shows its best pair as the call, but as uncertain it gets
  // a dash instead of yes or no.
  EXPECT_EQ(readFile(dir_ / "calls.tsv"),
            "sample\tcall\tstatus\tposterior\tcandidates\tposteriors\ttruth\tcorrect\n"
            "P1\t1/1\tcalled\t0.9912\t1/1,1/2,1/3,2/2\t0.9912,0.0084,0.0003,0.0000\t1/1\tyes\n"
            "P2\t1/3\tcalled\t0.9833\t1/3,1/9,2/3,1/1\t0.9833,0.0100,0.0042,0.0020\t1/3\tyes\n"
            "P3\t1/2\tcalled\t0.9067\t1/2,1/1,2/2,1/9\t0.9067,0.0889,0.0039,0.0004\t2/9\tno\n"
            "P4\t1/1\tuncertain\t0.4985\t1/1,1/3,3/3,1/2\t0.4985,0.3988,0.0798,0.0122\t1/7\t-\n");
  // Copies are matched one by one: P3's call 1/2 against 2/9 has the 2 right and one copy wrong,
  // so 5 of 6 called copies are right (83.3) and 5 of 8 scored (62.5). Type 1 has three true
  // copies among called samples, two of P1 and one of P2, and is called four times, P3's wrong one
  // included, hence 100.0 and 75.0. P4's copies count only as uncalled, which leaves type 7 with
  // nothing to divide by and a dash in both rates.
  EXPECT_EQ(
      readFile(dir_ / "concordance.tsv"),
      "# concordance with truth.txt: 4 samples typed, 4 with a truth, 0 without (not scored); "
      "1 of the truth's samples not typed\n"
      "# uncalled (no call made) is counted apart, never as wrong; rates are of the called\n"
      "level\tscored\tcalled\tuncalled\tright\twrong\tcall_rate_%\tconcordance_%\t"
      "right_of_scored_%\n"
      "sample\t4\t3\t1\t2\t1\t75.0\t66.7\t50.0\n"
      "allele_copy\t8\t6\t2\t5\t1\t75.0\t83.3\t62.5\n"
      "\n"
      "type\tlabel\tin_panel\ttrue_copies\tcalled_copies\tright_copies\tuncalled_copies\t"
      "sensitivity_%\tppv_%\n"
      "1\t1\tyes\t3\t4\t3\t1\t100.0\t75.0\n"
      "2\t2\tyes\t1\t1\t1\t0\t100.0\t100.0\n"
      "3\t3\tyes\t1\t1\t1\t0\t100.0\t100.0\n"
      "7\t7\tno\t0\t0\t0\t1\t-\t-\n"
      "9\t9\tyes\t1\t0\t0\t0\t0.0\t-\n");
  // The percentages repeat the report's rates of the called: 2 of 3 samples and 5 of 6 copies.
  EXPECT_EQ(result.err,
            "tagsnp-type: 4 diploid samples typed at 3 tag SNPs: 3 called, 1 uncertain, 0 novel\n"
            "tagsnp-type: concordance with truth.txt: 4 samples with a truth, 3 called, 2 right "
            "(66.7 %), 1 uncalled; allele copies right 83.3 %\n");
  // The consensus model's ambiguous call is uncalled too; a sample
  // without a truth is not scored.
  writeFile(dir_ / "truth.txt", "P1\t1/1\nP4\t1/1\n");
  // With only c4 = G left for P4, types 1 and 3 both fit, so three pairs tie at no mismatch. The
  // first is shown as the call but not scored, although it equals the truth. P2 and P3, absent
  // from this truth file, have a dash in both columns.
  const RunResult consensus = type({"--tags", "tagSNP.out", "--vcf", "samples.vcf", "--truth",
                                    "truth.txt", "--model", "consensus", "-q"});
  ASSERT_EQ(consensus.status, 0) << consensus.err;
  EXPECT_EQ(consensus.out,
            "sample\tcall\tstatus\tcandidates\tmismatches\ttruth\tcorrect\n"
            "P1\t1/1\tunique\t1/1\t0\t1/1\tyes\n"
            "P2\t1/3\tunique\t1/3\t0\t-\t-\n"
            "P3\t1/2\tunique\t1/2\t0\t-\t-\n"
            "P4\t1/1\tambiguous\t1/1,1/3,3/3\t0,0,0\t1/1\t-\n");
}

TEST_F(TypeTruthCli, BadTruthNamesTheFileAndLineAndKeepsTheOutputs) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"P1 1/1\n", "truth.txt:1: expected a sample name, a tab and its two types as A/B"},
      {"P1\t1/1\nP2\t3\n", "truth.txt:2: expected a sample name, a tab and its two types as A/B"},
      {"P1\t1/1\t2\n", "truth.txt:1: expected a sample name, a tab and its two types as A/B"},
      {"P1\t1/A*01\n", "truth.txt:1: type 'A*01' is not a type number"},
      {"P1\t1/2x\n", "truth.txt:1: type '2x' is not a type number"},
      {"P1\t1/1\n\nP1\t1/2\n", "truth.txt:3: sample P1 is given again (first at line 1)"},
      {"sample\thaplotype\nP1\t1\n",
       "truth.txt: describes 1 haplotypes, but people.txt has 11; a samples file describes its "
       "people file line for line"},
  };
  for (const auto& [text, error] : cases) {
    SCOPED_TRACE(text);
    writeFile(dir_ / "truth.txt", text);
    // Both outputs exist before the run, so finding them unchanged afterwards shows that a bad
    // truth file stops the program before it replaces either.
    writeFile(dir_ / "calls.tsv", "earlier\n");
    writeFile(dir_ / "concordance.tsv", "earlier\n");
    const RunResult result = type({"--tags", "tagSNP.out", "--vcf", "samples.vcf", "--truth",
                                   "truth.txt", "--concordance", "concordance.tsv", "-o",
                                   "calls.tsv"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("tagsnp-type: error: " + error), std::string::npos) << result.err;
    EXPECT_EQ(readFile(dir_ / "calls.tsv"), "earlier\n");
    EXPECT_EQ(readFile(dir_ / "concordance.tsv"), "earlier\n");
  }
  // Options that do not fit together end with status 2, unlike the status 1 of a bad file. No
  // v.tsv is ever written here, so its case also shows that the options are checked before that
  // file is opened.
  const std::vector<std::pair<std::vector<std::string>, std::string>> usage = {
      {{"--haplotypes", "haplotypes.txt", "--truth", "truth.txt"},
       "--truth: needs --vcf (a haplotype's label is its truth)"},
      {{"--vcf", "samples.vcf", "--concordance", "c.tsv"}, "--concordance: needs --truth FILE"},
      {{"--haplotypes", "haplotypes.txt", "--variants", "v.tsv"}, "--variants: needs --vcf"},
  };
  for (const auto& [arguments, error] : usage) {
    SCOPED_TRACE(error);
    std::vector<std::string> all = {"--tags", "tagSNP.out"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const RunResult result = type(all);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find(error), std::string::npos) << result.err;
  }
}

using SplitSiteTruth = SplitSitePanel;

// The panel's own people scored with its samples file: their types come
// from the people file beside it, which may be another panel's than PEOPLE.
TEST_F(SplitSiteTruth, ASamplesFileGivesEachSampleTheTypesOfItsHaplotypes) {
  const RunResult own = type({"--vcf", "tags.vcf.gz", "--truth", "panel.samples.tsv", "-q"});
  ASSERT_EQ(own.status, 0) << own.err;
  EXPECT_NE(own.out.find("S1\t1/1\tcalled\t0.9231\t1/1,1/2,1/3,2/3\t"
                         "0.9231,0.0377,0.0377,0.0008\t1/1\tyes\n"),
            std::string::npos)
      << own.out;
  // The last column is no only for a wrong call, so this covers all six samples at once.
  EXPECT_EQ(own.out.find("\tno\n"), std::string::npos) << own.out;
  // Another panel's files, where S1's haplotypes are of types 2 and 3.
  std::string people = *readFile(dir_ / "panel.people.txt");
  // The inner find ends the first line and the outer one the second, so exactly S1's two
  // haplotypes are replaced and the second newline stays. The number of lines is unchanged, and
  // the samples file still describes the people file line for line.
  people.replace(0, people.find('\n', people.find('\n') + 1), "2\tGTCG\n3\tACGA");
  writeFile(dir_ / "other.people.txt", people);
  // The copy needs the prefix of other.people.txt, because the types are looked up in the people
  // file that shares the samples file's prefix.
  std::filesystem::copy_file(dir_ / "panel.samples.tsv", dir_ / "other.samples.tsv");
  // The typer still works on panel.people.txt, so S1 is called as before and only its truth moves
  // to 2/3. The other five samples keep their lines and stay right.
  const RunResult other = type({"--vcf", "tags.vcf.gz", "--truth", "other.samples.tsv"});
  ASSERT_EQ(other.status, 0) << other.err;
  EXPECT_NE(other.out.find("\t2/3\tno\n"), std::string::npos) << other.out;
  EXPECT_NE(other.err.find("6 samples with a truth, 6 called, 5 right"), std::string::npos)
      << other.err;
  // One haplotype of a sample given twice.
  std::string samples = *readFile(dir_ / "panel.samples.tsv");
  samples.replace(samples.find("S1\t2"), 4, "S1\t1");
  writeFile(dir_ / "panel.samples.tsv", samples);
  const RunResult twice = type({"--vcf", "tags.vcf.gz", "--truth", "panel.samples.tsv"});
  EXPECT_EQ(twice.status, 1);
  EXPECT_NE(twice.err.find("panel.samples.tsv:3: sample S1 has haplotype 1 twice (first at "
                           "line 2)"),
            std::string::npos)
      << twice.err;
}

}  // namespace
