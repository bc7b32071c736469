// End-to-end: the options of the built tagsnp (methods, lists, outputs,
// help and version), each case checked by status, output and whole report.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "cli/tagsnp_run.h"
#include "tagsnp/version.h"

namespace {

using namespace cli_test;

const std::string kRedundantPeople =
    "1\tAAAAAA\n1\tAAAAAA\n2\tAAAAAC\n2\tAAAGAC\n3\tACCCCA\n3\tACCCCG\n";
const std::string kRedundantNames = "c0\nc1\nc2\nc3\nc4\nc5\n";
// Type 1: nine members AACAAA and one stray AAGAAA; type 2: two AAGAAA.
const std::string kStrayPeople = [] {
  std::string people;
  for (int i = 0; i < 9; ++i) people += "1\tAACAAA\n";
  return people + "1\tAAGAAA\n2\tAAGAAA\n2\tAAGAAA\n";
}();

std::string reportOf(const std::vector<std::string>& names) {
  std::string report = "total " + std::to_string(names.size()) + " tag SNP\n" + kSeparator;
  for (const std::string& name : names) report += name + "\n";
  return report;
}

struct OptionCase {
  std::string name;
  std::vector<std::string> args;  // before the two input paths
  std::vector<std::pair<std::string, std::string>> files;
  int status;
  std::optional<std::string> report;
  std::string errHas;
  std::string out;  // standard output
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

std::vector<OptionCase> optionCases() {
  return {
      {"prefix_by_default", {}, {}, 0, reportOf({"c1", "c2", "c4", "c3", "c5"}), "", ""},
      {"method_prefix",
       {"--method", "prefix"},
       {},
       0,
       reportOf({"c1", "c2", "c4", "c3", "c5"}),
       "",
       ""},
      {"method_greedy", {"--method", "greedy"}, {}, 0, reportOf({"c1", "c5"}), "", ""},
      {"method_minimal", {"--method=minimal"}, {}, 0, reportOf({"c1", "c5"}), "", ""},
      {"greedy_two_apart",
       {"--method", "greedy", "--min-separation", "2"},
       {},
       0,
       reportOf({"c1", "c2", "c5"}),
       "",
       ""},
      {"minimal_two_apart",
       {"--method", "minimal", "--min-separation", "2"},
       {},
       0,
       reportOf({"c1", "c2", "c5"}),
       "",
       ""},
      {"include_first",
       {"--method", "greedy", "--include", "in.txt"},
       {{"in.txt", "c3\n"}},
       0,
       reportOf({"c3", "c1", "c5"}),
       "",
       ""},
      {"exclude_leaves_pair_unseparable",
       {"--method", "greedy", "--exclude", "out.txt"},
       {{"out.txt", "\nc5\r\n"}},
       0,
       reportOf({"c1"}),
       "tagsnp: warning: 1 pairs of types can be told apart only by excluded SNPs",
       ""},
      {"unknown_name",
       {"--method", "minimal", "--include", "in.txt"},
       {{"in.txt", "c1\nzz\n"}},
       1,
       std::nullopt,
       "tagsnp: error: in.txt:2: SNP name 'zz' is not the name of any SNP column",
       ""},
      {"included_and_excluded",
       {"--method", "greedy", "--include", "a.txt", "--exclude", "a.txt"},
       {{"a.txt", "c2\n"}},
       1,
       std::nullopt,
       "'c2' is both included and excluded",
       ""},
      {"separation_needs_a_method",
       {"--min-separation", "2"},
       {},
       2,
       std::nullopt,
       "need --method greedy or --method minimal",
       ""},
      {"bad_method", {"--method", "best"}, {}, 2, std::nullopt, "usage: tagsnp", ""},
      {"bad_separation",
       {"--method", "greedy", "--min-separation", "0"},
       {},
       2,
       std::nullopt,
       "usage: tagsnp",
       ""},
      // Proven by the separable-types bound alone: three types, two-allele SNPs.
      {"verbose_search_figures",
       {"-v", "--method", "minimal"},
       {},
       0,
       reportOf({"c1", "c5"}),
       "tagsnp: minimal search: greedy 2, improved 2; lower bounds: separable types 2, LP 0, "
       "solver 0; reductions of the last program: 0 implied pairs, 0 duplicate columns, 0 "
       "dominated columns\n",
       ""},
      {"verbose_summary",
       {"-v", "--method", "minimal"},
       {},
       0,
       reportOf({"c1", "c5"}),
       "tagsnp: 3 types kept, 3 pairs to tell apart, 3 separable, 3 separated by 2 tag SNPs, "
       "minimum proven",
       ""},
      {"options_after_paths_and_double_dash",
       {"--method", "greedy", "--"},
       {},
       0,
       reportOf({"c1", "c5"}),
       "",
       ""},
      // A list that cannot be opened ends the run like an input does.
      {"include_list_missing",
       {"--method", "greedy", "--include", "absent.txt"},
       {},
       1,
       std::nullopt,
       "tagsnp: error: absent.txt: cannot read the SNP name list: No such file or directory",
       "File could not be opened\n"},
      {"exclude_list_missing",
       {"--method", "minimal", "--exclude", "absent.txt"},
       {},
       1,
       std::nullopt,
       "tagsnp: error: absent.txt: cannot read the SNP name list: No such file or directory",
       "File could not be opened\n"},
      // Numbers: what is wrong with the value, said plainly.
      {"time_limit_not_a_number",
       {"--method", "minimal", "--time-limit", "abc"},
       {},
       2,
       std::nullopt,
       "--time-limit: 'abc' is not a number",
       ""},
      {"time_limit_nan",
       {"--method", "minimal", "--time-limit", "nan"},
       {},
       2,
       std::nullopt,
       "--time-limit: 'nan' is not a finite number",
       ""},
      {"time_limit_infinite",
       {"--method", "minimal", "--time-limit", "inf"},
       {},
       2,
       std::nullopt,
       "--time-limit: 'inf' is not a finite number",
       ""},
      // A limit beyond any run is cut, not overflowed into no time at all.
      {"time_limit_huge",
       {"--method", "minimal", "--time-limit", "1e300"},
       {},
       0,
       reportOf({"c1", "c5"}),
       "",
       ""},
      {"threads_and_seed",
       {"--method", "minimal", "--threads", "3", "--seed", "12345"},
       {},
       0,
       reportOf({"c1", "c5"}),
       "",
       ""},
      {"threads_out_of_range",
       {"--method", "minimal", "--threads", "-1"},
       {},
       2,
       std::nullopt,
       "--threads: '-1' is out of range (0 to 4096)",
       ""},
      {"separation_not_a_number",
       {"--method", "greedy", "--min-separation", "5%"},
       {},
       2,
       std::nullopt,
       "--min-separation: '5%' is not a number",
       ""},
      {"separation_out_of_range",
       {"--method", "greedy", "--min-separation", "0"},
       {},
       2,
       std::nullopt,
       "--min-separation: '0' is out of range (1 to 1048576)",
       ""},
      // --min-agreement: one stray member of type 1 (9 C, 1 G at c2) masks
      // the one SNP that tells it from type 2 unless 9 of 10 suffice; with
      // no pair to tell apart the prefix cover still names c0.
      {"stray_member_masks_its_type",
       {"-v"},
       {{"people.txt", kStrayPeople}},
       0,
       reportOf({"c0"}),
       "tagsnp: 1 pair of kept types cannot be told apart by any SNP: 1/2\n",
       ""},
      {"min_agreement_rescues_the_type",
       {"--min-agreement", "0.9"},
       {{"people.txt", kStrayPeople}},
       0,
       reportOf({"c2"}),
       "",
       ""},
      {"min_agreement_rescues_greedy",
       {"--min-agreement=0.9", "--method", "greedy"},
       {{"people.txt", kStrayPeople}},
       0,
       reportOf({"c2"}),
       "",
       ""},
      {"min_agreement_rescues_minimal",
       {"--min-agreement", "0.85", "--method", "minimal"},
       {{"people.txt", kStrayPeople}},
       0,
       reportOf({"c2"}),
       "",
       ""},
      {"min_agreement_pairs_table",
       {"--min-agreement", "0.9", "--pairs", "-"},
       {{"people.txt", kStrayPeople}},
       0,
       reportOf({"c2"}),
       "tagsnp: 2 types kept, 1 pairs to tell apart, 1 separable, 1 separated by 1 tag SNPs\n",
       "label_a\tlabel_b\tconsensus_differs\tmembers_differ\tseparating_snps\tseparated\t"
       "separated_by\n1\t2\t1\t0\t1\t1\tc2\n"},
      {"min_agreement_above_the_stray_share",
       {"--min-agreement", "0.95", "-v"},
       {{"people.txt", kStrayPeople}},
       0,
       reportOf({"c0"}),
       "tagsnp: 1 pair of kept types cannot be told apart by any SNP: 1/2\n",
       ""},
      {"min_agreement_one_is_the_default",
       {"--min-agreement", "1"},
       {},
       0,
       reportOf({"c1", "c2", "c4", "c3", "c5"}),
       "",
       ""},
      {"min_agreement_half",
       {"--min-agreement", "0.5"},
       {},
       2,
       std::nullopt,
       "tagsnp: error: --min-agreement: '0.5' is out of range (above 0.5, at most 1)",
       ""},
      {"min_agreement_above_one",
       {"--min-agreement", "1.01"},
       {},
       2,
       std::nullopt,
       "--min-agreement: '1.01' is out of range (above 0.5, at most 1)",
       ""},
      // --threads: any count gives the report of one thread.
      {"threads_one", {"--threads", "1"}, {}, 0, reportOf({"c1", "c2", "c4", "c3", "c5"}), "", ""},
      {"threads_many",
       {"--threads", "64"},
       {},
       0,
       reportOf({"c1", "c2", "c4", "c3", "c5"}),
       "",
       ""},
      {"threads_not_a_number",
       {"--threads", "x"},
       {},
       2,
       std::nullopt,
       "--threads: 'x' is not a number",
       ""},
      {"threads_above_range",
       {"--threads", "4097"},
       {},
       2,
       std::nullopt,
       "--threads: '4097' is out of range (0 to 4096)",
       ""},
      {"min_agreement_not_a_number",
       {"--min-agreement", "90%"},
       {},
       2,
       std::nullopt,
       "--min-agreement: '90%' is not a number",
       ""},
      // Warnings: -q silences them; -v names the pairs no SNP tells apart.
      {"quiet_silences_warnings",
       {"-q"},
       {{"people.txt", "1\tAC\n1\tAC\n2\tAG\n02\tAG\n"}},
       0,
       reportOf({"c1"}),
       "",
       ""},
      {"verbose_names_a_pair_no_snp_tells_apart",
       {"-v"},
       {{"people.txt", "1\tA-\n1\tA-\n2\tAC\n2\tGC\n"}},
       0,
       reportOf({"c0"}),
       "tagsnp: 1 pair of kept types cannot be told apart by any SNP: 1/2\n",
       ""},
      {"verbose_names_ten_pairs_and_counts_all",
       {"-v"},
       {{"people.txt",
         [] {
           std::string people;
           for (int type = 1; type <= 12; ++type)
             people += std::to_string(type) + "\tAA\n" + std::to_string(type) + "\tAA\n";
           return people;
         }()}},
       0,
       reportOf({"c0"}),
       "tagsnp: 66 pairs of kept types cannot be told apart by any SNP: 1/2, 1/3, 1/4, 1/5, 1/6, "
       "1/7, 1/8, 1/9, 1/10, 1/11, ... (--pairs lists them all)\n",
       ""},
  };
}

class Options : public ::testing::TestWithParam<OptionCase> {};

TEST_P(Options, StatusAndReport) {
  const OptionCase& c = GetParam();
  Workdir dir;
  spit(dir.path() / "people.txt", kRedundantPeople);
  spit(dir.path() / "names.txt", kRedundantNames);
  for (const auto& [name, text] : c.files) spit(dir.path() / name, text);
  spit(dir.path() / "tagSNP.out", kOldReport);
  std::vector<std::string> args = c.args;
  args.push_back("people.txt");
  args.push_back("names.txt");
  Outcome outcome = dir.run(args);
  EXPECT_EQ(outcome.status, c.status) << outcome.err;
  EXPECT_EQ(outcome.out, c.out);
  if (c.errHas.empty()) {
    EXPECT_EQ(outcome.err, "");
  } else {
    EXPECT_NE(outcome.err.find(c.errHas), std::string::npos) << outcome.err;
  }
  EXPECT_EQ(slurp(dir.path() / "tagSNP.out"), c.report.value_or(kOldReport));
}

INSTANTIATE_TEST_SUITE_P(Cases, Options, ::testing::ValuesIn(optionCases()),
                         [](const auto& info) { return info.param.name; });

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
  EXPECT_FALSE(fs::exists(dir.path() / "tagSNP.out"));
  Outcome names = dir.run({"people.txt", "-", "-o", "-"}, "", "names.txt");
  EXPECT_EQ(names.out, report);
  ASSERT_EQ(
      std::system(("cd '" + dir.path().string() + "' && gzip -c people.txt > people.gz").c_str()),
      0);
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
  EXPECT_TRUE(bad.err.starts_with("tagsnp: error: standard input:1: ")) << bad.err;
}

TEST(OptionsFiles, UsageErrorsSayWhatIsWrong) {
  Workdir dir;
  const std::string usage = "usage: tagsnp [OPTIONS] PEOPLE NAMES   (tagsnp --help for more)\n";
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
  spit(dir.path() / "people.txt", kRedundantPeople + "4\tAAAAAA\n4\tAAAAAA\n");
  spit(dir.path() / "names.txt", kRedundantNames);
  Outcome outcome =
      dir.run({"--pairs", "pairs.tsv", "--method", "greedy", "people.txt", "names.txt"});
  ASSERT_EQ(outcome.status, 0);
  EXPECT_EQ(slurp(dir.path() / "pairs.tsv"),
            "label_a\tlabel_b\tconsensus_differs\tmembers_differ\tseparating_snps\tseparated\t"
            "separated_by\n"
            "1\t2\t1\t0\t1\t1\tc5\n"
            "1\t3\t1\t0\t4\t1\tc1\n"
            "1\t4\t0\t0\t0\t0\t\n"
            "2\t3\t1\t0\t3\t1\tc1\n"
            "2\t4\t1\t0\t1\t1\tc5\n"
            "3\t4\t1\t0\t4\t1\tc1\n");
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
    EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 4);
  }
}

}  // namespace

namespace {}  // namespace

namespace {

TEST(OptionsFiles, NoKeptTypeWithMethodListsAndPairs) {
  Workdir dir;
  spit(dir.path() / "people.txt", "1\tAC\n2\tAG\n");
  spit(dir.path() / "names.txt", "rs1\nrs2\n");
  spit(dir.path() / "ex.txt", "rs2\n");
  for (const char* method : {"greedy", "minimal"}) {
    Outcome outcome = dir.run(
        {"--method", method, "--exclude", "ex.txt", "--pairs", "p.tsv", "people.txt", "names.txt"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err.find("not proven"), std::string::npos) << outcome.err;
    EXPECT_EQ(slurp(dir.path() / "tagSNP.out"), "total 0 tag SNP\n" + kSeparator);
    std::string pairs = slurp(dir.path() / "p.tsv");
    EXPECT_EQ(std::count(pairs.begin(), pairs.end(), '\n'), 1) << pairs;
  }
}

}  // namespace
