// End-to-end: --diploid, --diplotypes-from and --diplotype-pairs of the
// built tagsnp on hand-worked panels, whole outputs compared, and on a
// generated panel for every thread count.
#include <gtest/gtest.h>

#include <random>

#include "cli/tagsnp_run.h"

namespace {

using namespace cli_test;

// Types 1 AAA, 2 CCA, 3 ACC, 4 CAA: s0 and s1 tell every pair of types apart,
// but people 1/2 and 3/4 both read A/C, A/C there; s2 reads A/A against A/C.
const std::string kPhasePeople = "1\tAAA\n1\tAAA\n2\tCCA\n2\tCCA\n3\tACC\n3\tACC\n4\tCAA\n4\tCAA\n";
// Type 3 is masked at s1 (its members read A and C there).
const std::string kMaskedPeople = "1\tAAA\n1\tAAA\n2\tCCA\n2\tCCA\n3\tAAA\n3\tACA\n";
// One name per column, so each haplotype string above must stay three letters long.
const std::string kNames = "s0\ns1\ns2\n";

// Names are written in the order given, so comparing with this text also fixes the order in which
// tags are reported. {"s0", "s1"} gives "total 2 tag SNP", the separator and two name lines.
std::string reportOf(const std::vector<std::string>& names) {
  std::string report = "total " + std::to_string(names.size()) + " tag SNP\n" + kSeparator;
  for (const std::string& name : names) report += name + "\n";
  return report;
}

void writePanel(const Workdir& dir, const std::string& people) {
  spit(dir.path() / "people.txt", people);
  spit(dir.path() / "names.txt", kNames);
}

// The first run picks tags for haplotypes and merely reports how they do on diplotypes. The loop
// then lets --diploid pick the tags, which must close the one gap found.
TEST(Diploid, AddsTheSnpThatPhaseHidesAndSaysWhichPairsHangOnOneTag) {
  const Workdir dir;
  writePanel(dir, kPhasePeople);
  // The haplotype tags, as diploid people see them.
  const Outcome haplotype = dir.run(
      {"--method", "greedy", "--diplotype-pairs", "pairs.tsv", "-v", "people.txt", "names.txt"});
  ASSERT_EQ(haplotype.status, 0);
  EXPECT_EQ(slurp(dir.path() / "tagSNP.out"), reportOf({"s0", "s1"}));
  // Four types make 4*5/2 = 10 diplotypes, homozygous ones included, and those make 10*9/2 = 45
  // pairs.
  EXPECT_NE(haplotype.err.find("tagsnp: as diploid people: 10 diplotypes, 45 pairs of diplotypes "
                               "to tell apart, 45 separable, 44 separated\n"),
            std::string::npos)
      << haplotype.err;
  EXPECT_NE(haplotype.err.find("tagsnp: 1 pair of diplotypes is not told apart by the tags "
                               "although a usable SNP would: 1/2 vs 3/4\n"),
            std::string::npos)
      << haplotype.err;
  // The newline in front and the tab and newline at the end pin the complete row, including its
  // empty last column.
  EXPECT_NE(slurp(dir.path() / "pairs.tsv").find("\n1/2\t3/4\tnot_separated\t\n"),
            std::string::npos);
  // Both methods must reach the same three tags because each SNP is forced: 1/1 and 1/4 differ at
  // s0 only, 1/2 and 1/4 at s1 only, 1/2 and 3/4 at s2 only.
  for (const char* method : {"greedy", "minimal"}) {
    SCOPED_TRACE(method);
    const Outcome outcome = dir.run({"--method", method, "--diploid", "-v", "--diplotype-pairs",
                                     "pairs.tsv", "people.txt", "names.txt"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(slurp(dir.path() / "tagSNP.out"), reportOf({"s0", "s1", "s2"}));
    // The message names ten of the eleven pairs and ends in "..."; the eleventh, 2/4 vs 4/4,
    // appears only in the table below.
    EXPECT_EQ(outcome.err,
              std::string("tagsnp: 4 types kept, 10 diplotypes, 45 pairs of diplotypes to tell "
                          "apart, 45 separable, 45 separated by 3 tag SNPs") +
                  (method == std::string("minimal") ? ", minimum proven" : "") +
                  "\ntagsnp: 11 pairs of diplotypes are told apart by one tag only: "
                  "1/1 vs 1/4 (s0), 1/1 vs 4/4 (s0), 1/2 vs 1/4 (s1), 1/2 vs 2/4 (s0), "
                  "1/2 vs 3/4 (s2), 1/3 vs 3/4 (s0), 1/4 vs 4/4 (s0), 2/2 vs 2/4 (s1), "
                  "2/2 vs 4/4 (s1), 2/3 vs 3/4 (s1), ...\n");
    // A pair with two or more separating tags gets no row: 1/1 and 1/2 differ at both s0 and s1,
    // so they are absent.
    EXPECT_EQ(slurp(dir.path() / "pairs.tsv"),
              "diplotype_a\tdiplotype_b\tkind\tseparated_by\n"
              "1/1\t1/4\tone_tag\ts0\n"
              "1/1\t4/4\tone_tag\ts0\n"
              "1/2\t1/4\tone_tag\ts1\n"
              "1/2\t2/4\tone_tag\ts0\n"
              "1/2\t3/4\tone_tag\ts2\n"
              "1/3\t3/4\tone_tag\ts0\n"
              "1/4\t4/4\tone_tag\ts0\n"
              "2/2\t2/4\tone_tag\ts1\n"
              "2/2\t4/4\tone_tag\ts1\n"
              "2/3\t3/4\tone_tag\ts1\n"
              "2/4\t4/4\tone_tag\ts1\n");
  }
}

// Three types give 6 diplotypes and 15 pairs. s0 reads A/A for 1/1, 1/3 and 3/3, A/C for 1/2 and
// 2/3, and C/C for 2/2, so 3 + 1 = 4 pairs stay together and 11 are split. s1 is definite just for
// 1/1, 1/2 and 2/2, which s0 already splits, so it adds nothing.
TEST(Diploid, MaskedAllelesTellNoDiplotypeApart) {
  const Workdir dir;
  writePanel(dir, kMaskedPeople);
  // With "-" the table goes to standard output while the report still goes to tagSNP.out and the
  // notices to standard error, so the three are checked separately.
  const Outcome outcome = dir.run({"--method", "greedy", "--diploid", "-v", "--diplotype-pairs",
                                   "-", "people.txt", "names.txt"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(slurp(dir.path() / "tagSNP.out"), reportOf({"s0"}));
  // 1/3 reads A/A, A/-, A/A: nothing tells it from 1/1; 2/3 reads A/C, C/-,
  // A/A and so matches 1/2 (A/C, A/C, A/A) wherever both are definite.
  EXPECT_EQ(outcome.out,
            "diplotype_a\tdiplotype_b\tkind\tseparated_by\n"
            "1/1\t1/2\tone_tag\ts0\n"
            "1/1\t2/2\tone_tag\ts0\n"
            "1/1\t2/3\tone_tag\ts0\n"
            "1/2\t1/3\tone_tag\ts0\n"
            "1/2\t2/2\tone_tag\ts0\n"
            "1/2\t3/3\tone_tag\ts0\n"
            "1/3\t2/2\tone_tag\ts0\n"
            "1/3\t2/3\tone_tag\ts0\n"
            "2/2\t2/3\tone_tag\ts0\n"
            "2/2\t3/3\tone_tag\ts0\n"
            "2/3\t3/3\tone_tag\ts0\n"
            "1/1\t1/3\tno_usable_snp\t\n"
            "1/1\t3/3\tno_usable_snp\t\n"
            "1/2\t2/3\tno_usable_snp\t\n"
            "1/3\t3/3\tno_usable_snp\t\n");
  EXPECT_NE(outcome.err.find("tagsnp: 4 pairs of diplotypes cannot be told apart by any usable "
                             "SNP: 1/1 vs 1/3, 1/1 vs 3/3, 1/2 vs 2/3, 1/3 vs 3/3\n"),
            std::string::npos)
      << outcome.err;
}

TEST(Diploid, OnlyTheListedDiplotypes) {
  struct Case {
    std::string name;
    std::string list;
    int status;
    std::string report;  // empty: the old report stays
    std::string err;
  };
  // The first list also holds a CRLF ending, a blank line and spaces around the labels, which must
  // be accepted. In TypeNotKept, 1/1 and 3/3 remain and differ at s1 and s2 alike; the expected
  // tag is the earlier column. Sidecar rows line up with the people rows by position: P1 stands on
  // rows 1 and 3, of types 1 and 2, which makes it 1/2.
  const std::vector<Case> cases{
      // 1/1, 1/2 and 3/3 are all told apart by s1; 2/1 is 1/2 again.
      {"SubsetNeedsOneTag", "1/1\n2/1\r\n\n 3 / 3 \n", 0, reportOf({"s1"}), ""},
      {"TypeNotKept", "1/1\n9/1\n3/3\n1/7\n", 0, reportOf({"s1"}),
       "tagsnp: warning: d.txt:2: 2 diplotypes name a type that is not kept (a single member, or "
       "not in the people file) and are left out, the first '9/1'\n"},
      {"NoSlash", "1/1\n1-2\n", 1, "",
       "tagsnp: error: d.txt:2: expected a diplotype as two type labels with one '/' between "
       "them, as in 1/2\n"},
      // A panel's samples sidecar: P1 and P3 carry 1/2, P2 and P4 carry 3/4,
      // which only s2 tells apart.
      {"SamplesSidecar",
       "sample\thaplotype\nP1\t1\nP3\t1\nP1\t2\nP3\t2\nP2\t1\nP4\t1\nP2\t2\nP4\t2\n", 0,
       reportOf({"s2"}), ""},
      {"SamplesSidecarOfAnotherPanel", "sample\thaplotype\nP1\t1\nP1\t2\n", 1, "",
       "tagsnp: error: d.txt: describes 2 haplotypes, but people.txt holds 8: the panel's files "
       "are "
       "not from one tagsnp-panel run (make the panel again, or remove the stale d.txt)\n"},
      {"EmptySide", "1/\n", 1, "",
       "tagsnp: error: d.txt:1: a type label is missing on one side of the '/'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Workdir dir;
    writePanel(dir, kPhasePeople);
    spit(dir.path() / "d.txt", c.list);
    // An earlier report is planted so that a failing run can be seen to leave it alone and a good
    // run to replace it.
    spit(dir.path() / "tagSNP.out", kOldReport);
    const Outcome outcome = dir.run({"--method", "greedy", "--diploid", "--diplotypes-from",
                                     "d.txt", "people.txt", "names.txt"});
    EXPECT_EQ(outcome.status, c.status);
    // Without -v a successful run must print nothing here, so the whole text is compared, not
    // searched.
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(slurp(dir.path() / "tagSNP.out"), c.report.empty() ? kOldReport : c.report);
  }
  // This directory has no planted report, so the last check shows that a failed run does not
  // create one.
  const Workdir dir;
  writePanel(dir, kPhasePeople);
  const Outcome missing = dir.run({"--method", "greedy", "--diploid", "--diplotypes-from",
                                   "none.txt", "people.txt", "names.txt"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "File could not be opened\n");
  EXPECT_FALSE(fs::exists(dir.path() / "tagSNP.out"));
}

// 12 types of two members from three founders, 24 SNPs; the second member
// of a type differs now and then, which masks the type there.
std::string mosaicPeople() {
  // The seed is fixed and the engine's raw values are reduced with %, whose results the C++
  // standard determines; library distributions could give another panel on another platform.
  std::mt19937 random(3);
  std::vector<std::string> founders(3);
  for (std::string& founder : founders)
    for (int c = 0; c < 24; ++c) founder += "AC"[random() % 2];
  std::string people;
  for (int t = 1; t <= 12; ++t) {
    std::string haplotype = founders[random() % 3];
    for (char& allele : haplotype)
      if (random() % 6 == 0) allele = allele == 'A' ? 'C' : 'A';
    // Copied after the flips above, so the members differ only where the next loop changes a
    // letter. A becomes G and C becomes T, letters the first member never has, so every change is
    // a real mismatch.
    std::string second = haplotype;
    for (char& allele : second)
      if (random() % 20 == 0) allele = allele == 'A' ? 'G' : 'T';
    // Each type needs both rows, since a type with a single member is not kept.
    people +=
        std::to_string(t) + "\t" + haplotype + "\n" + std::to_string(t) + "\t" + second + "\n";
  }
  return people;
}

// The gains run on several threads: every output is the same for any number.
TEST(Diploid, EveryOutputIsTheSameOnAnyNumberOfThreads) {
  const Workdir dir;
  spit(dir.path() / "people.txt", mosaicPeople());
  std::string names;
  // The count must match the 24 letters of each founder.
  for (int c = 0; c < 24; ++c) names += "s" + std::to_string(c) + "\n";
  spit(dir.path() / "names.txt", names);
  // s7 is not on the exclude list, so the run using both files does not force and forbid the same
  // SNP.
  spit(dir.path() / "include.txt", "s7\n");
  spit(dir.path() / "exclude.txt", "s0\ns3\ns11\n");
  const std::vector<std::vector<std::string>> runs = {
      {"--method", "greedy"},
      {"--method", "greedy", "--min-separation", "2", "--include", "include.txt"},
      {"--method", "greedy", "--min-separation", "3", "--exclude", "exclude.txt"},
      {"--method", "minimal", "--include", "include.txt", "--exclude", "exclude.txt"},
  };
  for (const std::vector<std::string>& run : runs) {
    // One slot per thread count, with the single-thread run in slot 0 as the baseline; a longer
    // list of counts needs a larger array.
    std::string outputs[3];
    int i = 0;
    for (const char* threads : {"1", "2", "7"}) {
      std::vector<std::string> args = run;
      args.insert(args.end(), {"--diploid", "-v", "--threads", threads, "--diplotype-pairs",
                               "pairs.tsv", "people.txt", "names.txt"});
      SCOPED_TRACE(testing::PrintToString(args));
      const Outcome outcome = dir.run(args);
      ASSERT_EQ(outcome.status, 0) << outcome.err;
      // Read before the next run, which writes to the same two files.
      outputs[i] = slurp(dir.path() / "tagSNP.out") + outcome.err + slurp(dir.path() / "pairs.tsv");
      if (i > 0) {
        EXPECT_EQ(outputs[i], outputs[0]);
      }
      ++i;
    }
    // Three outputs could also agree by lacking the diploid summary, so its presence is checked
    // once.
    EXPECT_NE(outputs[0].find("pairs of diplotypes to tell apart"), std::string::npos);
  }
}

// Usage errors exit with 2, where the bad inputs above exit with 1. The files a, b and d.txt are
// never written, so the options must be rejected before a missing input is reported.
TEST(Diploid, UsageErrors) {
  const std::string usage = "Usage: tagsnp [OPTIONS] PEOPLE NAMES   (tagsnp --help for more)\n";
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--diploid", "a", "b"},
       "tagsnp: error: --diploid: needs --method greedy or --method minimal\n"},
      {{"--method", "greedy", "--diplotypes-from", "d.txt", "a", "b"},
       "tagsnp: error: --diplotypes-from: needs --diploid or --diplotype-pairs\n"},
      {{"--method", "greedy", "--diploid", "--diplotype-pairs", "-", "-o", "-", "a", "b"},
       "tagsnp: error: --output and --diplotype-pairs: cannot both write to standard output "
       "('-')\n"},
  };
  // The cases share one directory, so the final check covers files left behind by any of them.
  Workdir dir;
  for (const auto& [args, message] : cases) {
    const Outcome outcome = dir.run(args);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, message + usage);
  }
  EXPECT_TRUE(dir.files().empty());
}

}  // namespace
