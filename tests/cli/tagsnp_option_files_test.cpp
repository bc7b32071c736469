// End-to-end: tagsnp's options about where it reads and writes (files,
// standard streams, the pairs table) and its help and version texts.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/redundant_panel.h"
#include "cli/tagsnp_run.h"
#include "tagsnp/version.h"

namespace {

using namespace cli_test;

TEST(OptionsFiles, OutputElsewhereAndToStandardOutput) {
  Workdir dir;
  spit(dir.path() / "people.txt", kRedundantPeople);
  spit(dir.path() / "names.txt", kRedundantNames);
  ASSERT_EQ(dir.run({"-o", "mine.out", "people.txt", "names.txt"}).status, 0);
  EXPECT_EQ(slurp(dir.path() / "mine.out"), reportOf({"c1", "c2", "c4", "c3", "c5"}));
  EXPECT_FALSE(fs::exists(dir.path() / "tagSNP.out"));
  Outcome outcome = dir.run({"--output", "/dev/stdout", "people.txt", "names.txt"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, reportOf({"c1", "c2", "c4", "c3", "c5"}));
  EXPECT_EQ(dir.strayFiles({"people.txt", "names.txt", "mine.out"}), std::vector<std::string>{});
}

TEST(OptionsFiles, StandardInputAndOutput) {
  Workdir dir;
  spit(dir.path() / "people.txt", kRedundantPeople);
  spit(dir.path() / "names.txt", kRedundantNames);
  const std::string report = reportOf({"c1", "c2", "c4", "c3", "c5"});
  // cat people.txt | tagsnp - names.txt -o - | head
  Outcome piped = dir.run({"-", "names.txt", "-o", "-"}, "", "people.txt");
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, report);
  // Has to come before the --pairs run further down, which gives no -o and so writes tagSNP.out by
  // default.
  EXPECT_FALSE(fs::exists(dir.path() / "tagSNP.out"));
  Outcome names = dir.run({"people.txt", "-", "-o", "-"}, "", "names.txt");
  EXPECT_EQ(names.out, report);
  // gzip -c keeps people.txt, which the --pairs run below still reads. The assertion ends the test
  // if the shell command fails, since the next run would then have no input worth judging.
  ASSERT_EQ(
      std::system(("cd '" + dir.path().string() + "' && gzip -c people.txt > people.gz").c_str()),
      0);
  // The name people.gz is not among the arguments, so the compression has to be recognised from
  // the bytes themselves.
  Outcome gzipped = dir.run({"-", "names.txt", "-o", "-"}, "", "people.gz");
  EXPECT_EQ(gzipped.out, report);
  // The pairs table to standard output, the report to its file.
  Outcome pairs = dir.run({"--pairs", "-", "people.txt", "names.txt"});
  EXPECT_EQ(pairs.status, 0);
  EXPECT_TRUE(pairs.out.starts_with("label_a\tlabel_b\t")) << pairs.out;
  EXPECT_EQ(slurp(dir.path() / "tagSNP.out"), report);
  // A line in a message about standard input says so.
  Outcome bad = dir.run({"-", "names.txt"}, "", "names.txt");
  EXPECT_EQ(bad.status, 1);
  // The names file is fed in as the people file, so its first line already fails to parse. With no
  // path to show, the message puts "standard input" where a file name would stand.
  EXPECT_TRUE(bad.err.starts_with("tagsnp: error: standard input:1: ")) << bad.err;
}

TEST(OptionsFiles, UsageErrorsSayWhatIsWrong) {
  Workdir dir;
  const std::string usage = "Usage: tagsnp [OPTIONS] PEOPLE NAMES   (tagsnp --help for more)\n";
  // Each message is the whole text before the usage line. The files a and b do not exist, yet the
  // last case expects the conflict of outputs, so options are checked before an input is opened.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "tagsnp: error: PEOPLE and NAMES are required\n"},
      {{"people.txt"}, "tagsnp: error: NAMES is required\n"},
      {{"-", "-"},
       "tagsnp: error: PEOPLE and NAMES: cannot both be read from standard input ('-')\n"},
      {{"-o", "-", "--pairs", "-", "a", "b"},
       "tagsnp: error: --output and --pairs: cannot both write to standard output ('-')\n"},
  };
  for (const auto& [args, message] : cases) {
    Outcome outcome = dir.run(args);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, message + usage);
    EXPECT_EQ(outcome.out, "");
  }
  EXPECT_TRUE(dir.files().empty());
}

TEST(OptionsFiles, PairsTableShowsWhatTellsEachPairApart) {
  Workdir dir;
  // Type 4 copies the consensus of type 1, which gives a pair that no SNP can separate. It gets
  // two rows because a type with one member is not kept, as the last test in this file shows.
  spit(dir.path() / "people.txt", kRedundantPeople + "4\tAAAAAA\n4\tAAAAAA\n");
  spit(dir.path() / "names.txt", kRedundantNames);
  Outcome outcome =
      dir.run({"--pairs", "pairs.tsv", "--method", "greedy", "people.txt", "names.txt"});
  ASSERT_EQ(outcome.status, 0);
  // Four types give 4 * 3 / 2 = 6 rows. Row 1/4 is all zeros with an empty last field, but it is
  // still listed. Greedy's tags are c1 and c5, so row 1/3 names one tag although four SNPs
  // separate it.
  EXPECT_EQ(slurp(dir.path() / "pairs.tsv"),
            "label_a\tlabel_b\tconsensus_differs\tmembers_differ\tseparating_snps\tseparated\t"
            "separated_by\n"
            "1\t2\t1\t0\t1\t1\tc5\n"
            "1\t3\t1\t0\t4\t1\tc1\n"
            "1\t4\t0\t0\t0\t0\t\n"
            "2\t3\t1\t0\t3\t1\tc1\n"
            "2\t4\t1\t0\t1\t1\tc5\n"
            "3\t4\t1\t0\t4\t1\tc1\n");
  // The identical pair 1/4 is in the table but not in this count: 6 - 1 = 5.
  EXPECT_NE(outcome.err.find("4 types kept, 5 pairs to tell apart"), std::string::npos)
      << outcome.err;
}

TEST(OptionsFiles, HelpAndVersionGoToStandardOutput) {
  Workdir dir;
  Outcome help = dir.run({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* option :
       {"--output", "--method", "--time-limit", "--min-separation", "--include", "--exclude",
        "--pairs", "--verbose", "--version", "--min-agreement"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  // Name and version, the libraries linked, the licence: one line each.
  for (const char* flag : {"-V", "--version"}) {
    Outcome version = dir.run({flag});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.starts_with("tagsnp " TAGSNP_VERSION "\nzlib ")) << version.out;
    EXPECT_NE(version.out.find("\nCBC "), std::string::npos) << version.out;
    EXPECT_TRUE(
        version.out.ends_with("\nLicence: MIT (see LICENSE, or COPYRIGHT in the manual page)\n"))
        << version.out;
    // Name, zlib, CBC and licence make four lines, each ended by a newline; the count catches an
    // extra line that the checks above would let through.
    EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 4);
  }
}

TEST(OptionsFiles, NoKeptTypeWithMethodListsAndPairs) {
  Workdir dir;
  // Each type has a single member, so none is kept and there is no pair to separate, with or
  // without the excluded rs2.
  spit(dir.path() / "people.txt", "1\tAC\n2\tAG\n");
  spit(dir.path() / "names.txt", "rs1\nrs2\n");
  spit(dir.path() / "ex.txt", "rs2\n");
  for (const char* method : {"greedy", "minimal"}) {
    Outcome outcome = dir.run(
        {"--method", method, "--exclude", "ex.txt", "--pairs", "p.tsv", "people.txt", "names.txt"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // An empty problem is solved by zero tags, so the minimal search must not report an unproven
    // minimum.
    EXPECT_EQ(outcome.err.find("not proven"), std::string::npos) << outcome.err;
    EXPECT_EQ(slurp(dir.path() / "tagSNP.out"), "total 0 tag SNP\n" + kSeparator);
    std::string pairs = slurp(dir.path() / "p.tsv");
    EXPECT_EQ(std::count(pairs.begin(), pairs.end(), '\n'), 1) << pairs;
  }
}

}  // namespace
