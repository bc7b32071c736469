// End-to-end: runs the built tagsnp in a fresh directory per case and checks
// the exit status, standard output, standard error and the whole report.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "tagsnp/version.h"

namespace {

namespace fs = std::filesystem;

const std::string kSeparator = "\n\n" + std::string(41, '-') + "\n\n";
const std::string kExamplePeople =
    "3\tACGTAC\n1\tACGTTC\n2\tTCGAAC\n1\tACGATC\n3\tACCTAC\n2\tTCGAAG\n5\tGGGTAC\n3\tACGTAC\n";
const std::string kExampleNames = "rs11\nrs12\nrs13\nrs14\nrs15\nrs16\n";
const std::string kExampleReport = "total 2 tag SNP\n" + kSeparator + "rs11\nrs15\n";
const std::string kOldReport = "an earlier report\n";

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void spit(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

struct Outcome {
  int status;
  std::string out, err;
};

class Workdir {
 public:
  Workdir() {
    path_ = fs::temp_directory_path() /
            ("tagsnp-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~Workdir() {
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(path_);
  }
  const fs::path& path() const { return path_; }

  // Runs tagsnp here; `wrapper` goes before it, `pipeFrom` is piped into it.
  Outcome run(const std::vector<std::string>& args, const std::string& wrapper = "",
              const std::string& pipeFrom = "") const {
    std::string command = "cd '" + path_.string() + "' && ";
    if (!pipeFrom.empty()) command += "cat '" + pipeFrom + "' | ";
    command += wrapper + TAGSNP_BINARY;
    for (const std::string& arg : args) command += " '" + arg + "'";
    command += " >stdout.log 2>stderr.log";
    int raw = std::system(command.c_str());
    Outcome outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(path_ / "stdout.log"),
                    slurp(path_ / "stderr.log")};
    fs::remove(path_ / "stdout.log");
    fs::remove(path_ / "stderr.log");
    return outcome;
  }

  // Files left beside the inputs, other than the report.
  std::vector<std::string> strayFiles(const std::vector<std::string>& inputs) const {
    std::vector<std::string> stray;
    for (const auto& entry : fs::directory_iterator(path_)) {
      std::string name = entry.path().filename().string();
      if (name != "tagSNP.out" && std::find(inputs.begin(), inputs.end(), name) == inputs.end())
        stray.push_back(name);
    }
    return stray;
  }

 private:
  fs::path path_;
  static inline int counter_ = 0;
};

struct Case {
  std::string name;
  std::optional<std::string> people;  // written as people.txt
  std::optional<std::string> names;   // written as names.txt
  std::vector<std::string> args;
  int status;
  std::optional<std::string> report;  // nullopt: an earlier report stays as it was
  std::string out;
  std::string errHas;  // a part of standard error ("" : nothing at all)
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::vector<std::string> kBoth = {"people.txt", "names.txt"};

std::vector<Case> cases() {
  return {
      {"worked_example", kExamplePeople, kExampleNames, kBoth, 0, kExampleReport, "", ""},
      {"extra_paths_ignored",
       kExamplePeople,
       kExampleNames,
       {"people.txt", "names.txt", "more", "and-more"},
       0,
       kExampleReport,
       "",
       ""},
      {"blank_lines_skipped",
       "\n3\tACGTAC\n1\tACGTTC\n  \n2\tTCGAAC\n1\tACGATC\n3\tACCTAC\n"
       "\t\r\n2\tTCGAAG\n5\tGGGTAC\n3\tACGTAC\n\n",
       kExampleNames, kBoth, 0, kExampleReport, "", ""},
      {"names_missing", kExamplePeople, std::nullopt, kBoth, 0,
       "total 2 tag SNP\n" + kSeparator + "\n\n", "File could not be opened\n",
       "tagsnp: warning: names.txt: No such file or directory"},
      {"people_missing", std::nullopt, kExampleNames, kBoth, 0, "total 0 tag SNP\n" + kSeparator,
       "File could not be opened\n", "no type has two or more members"},
      {"both_missing", std::nullopt, std::nullopt, kBoth, 0, "total 0 tag SNP\n" + kSeparator,
       "File could not be opened\nFile could not be opened\n", "people.txt: No such file"},
      {"people_is_directory",
       std::nullopt,
       kExampleNames,
       {".", "names.txt"},
       0,
       "total 0 tag SNP\n" + kSeparator,
       "File could not be opened\n",
       ".: Is a directory"},
      {"empty_people_file", "", kExampleNames, kBoth, 0, "total 0 tag SNP\n" + kSeparator, "",
       "no type has two or more members"},
      {"only_singletons", "1\tAC\n2\tAG\n", kExampleNames, kBoth, 0,
       "total 0 tag SNP\n" + kSeparator, "", "no type has two or more members"},
      {"one_kept_type_names_column_0", "4\tAC\n04\tAG\n9\tTT\n", "x\ny\n", kBoth, 0,
       "total 1 tag SNP\n" + kSeparator + "x\n", "", ""},
      {"no_pair_to_tell_apart", "1\tA-\n1\tA-\n2\tAC\n2\tGC\n", "x\ny\n", kBoth, 0,
       "total 1 tag SNP\n" + kSeparator + "x\n", "", ""},
      {"column_without_name", "1\tAC\n1\tAC\n2\tAG\n2\tAG\n", "x\n", kBoth, 0,
       "total 1 tag SNP\n" + kSeparator + "\n", "", ""},
      {"crlf_throughout", "1\tAC\r\n1\tAC\r\n2\tAG\r\n2\tAG\r\n", "x\r\ny\r\n", kBoth, 0,
       "total 1 tag SNP\n" + kSeparator + "y\r\n", "", ""},
      {"same_file_twice",
       "1\tA\n1\tC\n",
       std::nullopt,
       {"people.txt", "people.txt"},
       0,
       "total 1 tag SNP\n" + kSeparator + "1\tA\n",
       "",
       ""},
      {"label_without_number_warns", "x\tAC\n0\tAC\n7\tAG\n7\tAG\n", "a\nb\n", kBoth, 0,
       "total 1 tag SNP\n" + kSeparator + "b\n", "",
       "tagsnp: warning: people.txt:1: type label 'x' has no leading number and is read as "
       "type 0 (1 label was read this way)"},
      {"too_few_paths",
       kExamplePeople,
       kExampleNames,
       {"people.txt"},
       2,
       std::nullopt,
       "",
       "usage: tagsnp"},
      {"no_paths", kExamplePeople, kExampleNames, {}, 2, std::nullopt, "", "usage: tagsnp"},
      {"unknown_option",
       kExamplePeople,
       kExampleNames,
       {"--frobnicate", "people.txt", "names.txt"},
       2,
       std::nullopt,
       "",
       "usage: tagsnp"},
      {"no_tab", "1\tAC\n1 AC\n", "", kBoth, 1, std::nullopt, "",
       "tagsnp: error: people.txt:2: expected a type label, a tab and a haplotype, but the line "
       "has no tab"},
      {"empty_haplotype", "1\tAC\n\n1\t\n", "", kBoth, 1, std::nullopt, "",
       "tagsnp: error: people.txt:3: the haplotype after the tab is empty"},
      {"length_differs", "1\tAC\n1\tACG\n", "", kBoth, 1, std::nullopt, "",
       "tagsnp: error: people.txt:2: haplotype has 3 characters, but the first record's (line 1) "
       "has 2"},
      {"mixed_line_endings", "1\tAC\r\n1\tAC\r\n2\tAC\n", "", kBoth, 1, std::nullopt, "",
       "people.txt:3: haplotype has 2 characters, but the first record's (line 1) has 3; the "
       "file mixes CR LF and LF line endings"},
      {"label_overflows", "1\tAC\n18446744073709551616\tAC\n", "", kBoth, 1, std::nullopt, "",
       "tagsnp: error: people.txt:2: type label '18446744073709551616' is a number too large for "
       "64 bits"},
      {"nul_in_people", std::string("1\tAC\n1\tA\0\n", 10), "", kBoth, 1, std::nullopt, "",
       "tagsnp: error: people.txt:2: the line holds a NUL byte"},
      {"nul_in_names", kExamplePeople, std::string("rs1\nrs\0\n", 8), kBoth, 1, std::nullopt, "",
       "tagsnp: error: names.txt:2: the line holds a NUL byte"},
  };
}

class EndToEnd : public ::testing::TestWithParam<Case> {};

TEST_P(EndToEnd, StatusOutputAndReport) {
  const Case& c = GetParam();
  Workdir dir;
  std::vector<std::string> inputs;
  if (c.people) spit(dir.path() / "people.txt", *c.people), inputs.push_back("people.txt");
  if (c.names) spit(dir.path() / "names.txt", *c.names), inputs.push_back("names.txt");
  spit(dir.path() / "tagSNP.out", kOldReport);
  Outcome outcome = dir.run(c.args);
  EXPECT_EQ(outcome.status, c.status);
  EXPECT_EQ(outcome.out, c.out);
  if (c.errHas.empty()) {
    EXPECT_EQ(outcome.err, "");
  } else {
    EXPECT_NE(outcome.err.find(c.errHas), std::string::npos) << outcome.err;
  }
  if (c.status == 1) {  // one line naming the problem
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
  }
  EXPECT_EQ(slurp(dir.path() / "tagSNP.out"), c.report.value_or(kOldReport));
  EXPECT_EQ(dir.strayFiles(inputs), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEnd, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

TEST(EndToEndFiles, ShippedExampleGivesItsReport) {
  Workdir dir;
  fs::copy(fs::path(TAGSNP_EXAMPLES) / "people.txt", dir.path() / "people.txt");
  fs::copy(fs::path(TAGSNP_EXAMPLES) / "names.txt", dir.path() / "names.txt");
  ASSERT_EQ(dir.run(kBoth).status, 0);
  std::string report = slurp(dir.path() / "tagSNP.out");
  EXPECT_EQ(report, slurp(fs::path(TAGSNP_EXAMPLES) / "expected-tagSNP.out"));
  EXPECT_EQ(report.size(), 71u);
  ASSERT_EQ(dir.run(kBoth).status, 0);  // a second run gives the same file
  EXPECT_EQ(slurp(dir.path() / "tagSNP.out"), report);
}

TEST(EndToEndFiles, ReportThatIsADirectoryIsAnError) {
  Workdir dir;
  spit(dir.path() / "people.txt", kExamplePeople);
  spit(dir.path() / "names.txt", kExampleNames);
  fs::create_directory(dir.path() / "tagSNP.out");
  Outcome outcome = dir.run(kBoth);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "tagsnp: error: cannot write tagSNP.out: Is a directory\n");
  EXPECT_TRUE(fs::is_directory(dir.path() / "tagSNP.out"));
  EXPECT_EQ(dir.strayFiles(kBoth), std::vector<std::string>{});
}

TEST(EndToEndFiles, ReadOnlyDirectoryIsAnError) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
  Workdir dir;
  spit(dir.path() / "people.txt", kExamplePeople);
  spit(dir.path() / "names.txt", kExampleNames);
  fs::permissions(dir.path(), fs::perms::owner_write, fs::perm_options::remove);
  Outcome outcome = dir.run(kBoth);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("cannot write tagSNP.out: Permission denied"), std::string::npos);
}

TEST(EndToEndFiles, FifoWithoutWriterIsUnreadableNotAHang) {
  Workdir dir;
  ASSERT_EQ(::mkfifo((dir.path() / "people.txt").c_str(), 0600), 0);
  spit(dir.path() / "names.txt", kExampleNames);
  Outcome outcome = dir.run(kBoth, "timeout 10 ");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "File could not be opened\n");
  EXPECT_NE(outcome.err.find("people.txt: nothing is writing to this FIFO"), std::string::npos);
}

TEST(EndToEndFiles, PipeWithAWriterIsRead) {
  Workdir dir;
  spit(dir.path() / "example.txt", kExamplePeople);
  spit(dir.path() / "names.txt", kExampleNames);
  Outcome outcome = dir.run({"/dev/stdin", "names.txt"}, "", "example.txt");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(slurp(dir.path() / "tagSNP.out"), kExampleReport);
}

}  // namespace

namespace {

// Three types told apart as (0,1) by c5 only, (0,2) by c1-c4, (1,2) by c1, c2, c4:
// the ranked prefix takes c1 c2 c4 c3 c5, while two SNPs are enough.
const std::string kRedundantPeople =
    "1\tAAAAAA\n1\tAAAAAA\n2\tAAAAAC\n2\tAAAGAC\n3\tACCCCA\n3\tACCCCG\n";
const std::string kRedundantNames = "c0\nc1\nc2\nc3\nc4\nc5\n";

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
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

std::vector<OptionCase> optionCases() {
  return {
      {"prefix_by_default", {}, {}, 0, reportOf({"c1", "c2", "c4", "c3", "c5"}), ""},
      {"method_prefix",
       {"--method", "prefix"},
       {},
       0,
       reportOf({"c1", "c2", "c4", "c3", "c5"}),
       ""},
      {"method_greedy", {"--method", "greedy"}, {}, 0, reportOf({"c1", "c5"}), ""},
      {"method_minimal", {"--method=minimal"}, {}, 0, reportOf({"c1", "c5"}), ""},
      {"greedy_two_apart",
       {"--method", "greedy", "--min-separation", "2"},
       {},
       0,
       reportOf({"c1", "c2", "c5"}),
       ""},
      {"minimal_two_apart",
       {"--method", "minimal", "--min-separation", "2"},
       {},
       0,
       reportOf({"c1", "c2", "c5"}),
       ""},
      {"include_first",
       {"--method", "greedy", "--include", "in.txt"},
       {{"in.txt", "c3\n"}},
       0,
       reportOf({"c3", "c1", "c5"}),
       ""},
      {"exclude_leaves_pair_unseparable",
       {"--method", "greedy", "--exclude", "out.txt"},
       {{"out.txt", "\nc5\r\n"}},
       0,
       reportOf({"c1"}),
       "tagsnp: warning: 1 pairs of types can be told apart only by excluded SNPs"},
      {"unknown_name",
       {"--method", "minimal", "--include", "in.txt"},
       {{"in.txt", "c1\nzz\n"}},
       1,
       std::nullopt,
       "tagsnp: error: in.txt:2: SNP name 'zz' is not the name of any SNP column"},
      {"included_and_excluded",
       {"--method", "greedy", "--include", "a.txt", "--exclude", "a.txt"},
       {{"a.txt", "c2\n"}},
       1,
       std::nullopt,
       "'c2' is both included and excluded"},
      {"separation_needs_a_method",
       {"--min-separation", "2"},
       {},
       2,
       std::nullopt,
       "need --method greedy or --method minimal"},
      {"bad_method", {"--method", "best"}, {}, 2, std::nullopt, "usage: tagsnp"},
      {"bad_separation",
       {"--method", "greedy", "--min-separation", "0"},
       {},
       2,
       std::nullopt,
       "usage: tagsnp"},
      {"verbose_summary",
       {"-v", "--method", "minimal"},
       {},
       0,
       reportOf({"c1", "c5"}),
       "tagsnp: 3 types kept, 3 pairs to tell apart, 3 separable, 3 separated by 2 tag SNPs, "
       "minimum proven"},
      {"options_after_paths_and_double_dash",
       {"--method", "greedy", "--"},
       {},
       0,
       reportOf({"c1", "c5"}),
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
  EXPECT_EQ(outcome.out, "");
  if (c.errHas.empty())
    EXPECT_EQ(outcome.err, "");
  else
    EXPECT_NE(outcome.err.find(c.errHas), std::string::npos) << outcome.err;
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
  for (const char* option : {"--output", "--method", "--time-limit", "--min-separation",
                             "--include", "--exclude", "--pairs", "--verbose", "--version"})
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

TEST(EndToEndFiles, CompressedInputGivesTheSameReport) {
  Workdir dir;
  spit(dir.path() / "people.txt", kExamplePeople);
  spit(dir.path() / "names.txt", kExampleNames);
  std::string gzip =
      "cd '" + dir.path().string() + "' && gzip people.txt && gzip -c names.txt > names.gz";
  ASSERT_EQ(std::system(gzip.c_str()), 0);
  Outcome outcome = dir.run({"people.txt.gz", "names.gz"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(slurp(dir.path() / "tagSNP.out"), kExampleReport);
  spit(dir.path() / "broken.gz", slurp(dir.path() / "people.txt.gz").substr(0, 20));
  Outcome broken = dir.run({"broken.gz", "names.gz"});
  EXPECT_EQ(broken.status, 1);
  EXPECT_EQ(broken.err.rfind("tagsnp: error: broken.gz: ", 0), 0u) << broken.err;
}

}  // namespace

namespace {

TEST(EndToEndFiles, RunningOutOfMemoryEndsWithoutAReport) {
#ifdef TAGSNP_SANITIZED
  GTEST_SKIP() << "sanitizer runtimes need more address space than the limit allows";
#endif
  Workdir dir;
  // 30,000 types of two members: the pair marks alone need over 100 MB.
  std::string people;
  for (int t = 0; t < 30000; ++t)
    for (int m = 0; m < 2; ++m) people += std::to_string(t) + "\t" + "ACGT"[t % 4] + "\n";
  spit(dir.path() / "people.txt", people);
  spit(dir.path() / "names.txt", "rs1\n");
  spit(dir.path() / "tagSNP.out", kOldReport);
  Outcome outcome = dir.run(kBoth, "ulimit -v 150000 && ");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "Not inserted. Nomemory available.\n");
  EXPECT_EQ(outcome.err, "tagsnp: error: out of memory; no report was written\n");
  EXPECT_EQ(slurp(dir.path() / "tagSNP.out"), kOldReport);
  EXPECT_EQ(dir.strayFiles(kBoth), std::vector<std::string>{});
}

}  // namespace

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
