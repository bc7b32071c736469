// End-to-end: runs the built tagsnp in a fresh directory per case and checks
// the exit status, standard output, standard error and the whole report.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <random>

#include "cli/tagsnp_run.h"

namespace {

using namespace cli_test;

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

std::vector<Case> cases() {
  return {
      {"worked_example", kExamplePeople, kExampleNames, kBoth, 0, kExampleReport, "", ""},
      // A path after the second is a mistake: refused by name, nothing read.
      {"extra_path_refused",
       kExamplePeople,
       kExampleNames,
       {"people.txt", "names.txt", "typo.txt"},
       2,
       std::nullopt,
       "",
       "tagsnp: error: unexpected argument 'typo.txt': tagsnp reads two paths, PEOPLE and "
       "NAMES\nUsage: tagsnp"},
      {"extra_paths_refused_in_order_after_double_dash",
       kExamplePeople,
       kExampleNames,
       {"--", "people.txt", "names.txt", "more", "-o"},
       2,
       std::nullopt,
       "",
       "tagsnp: error: unexpected arguments 'more', '-o': tagsnp reads"},
      {"blank_lines_skipped",
       "\n3\tACGTAC\n1\tACGTTC\n  \n2\tTCGAAC\n1\tACGATC\n3\tACCTAC\n"
       "\t\r\n2\tTCGAAG\n5\tGGGTAC\n3\tACGTAC\n\n",
       kExampleNames, kBoth, 0, kExampleReport, "", ""},
      // An input that cannot be opened ends the run: status 1, the old
      // report kept, the message scripts look for, the reason.
      {"names_missing", kExamplePeople, std::nullopt, kBoth, 1, std::nullopt,
       "File could not be opened\n", "tagsnp: error: names.txt: No such file or directory"},
      {"people_missing", std::nullopt, kExampleNames, kBoth, 1, std::nullopt,
       "File could not be opened\n", "tagsnp: error: people.txt: No such file or directory"},
      {"both_missing", std::nullopt, std::nullopt, kBoth, 1, std::nullopt,
       "File could not be opened\nFile could not be opened\n", "people.txt: No such file"},
      {"people_is_directory",
       std::nullopt,
       kExampleNames,
       {".", "names.txt"},
       1,
       std::nullopt,
       "File could not be opened\n",
       "tagsnp: error: .: Is a directory"},
      {"empty_people_file", "", kExampleNames, kBoth, 0, "total 0 tag SNP\n" + kSeparator, "",
       "no type has two or more members"},
      {"only_singletons", "1\tAC\n2\tAG\n", kExampleNames, kBoth, 0,
       "total 0 tag SNP\n" + kSeparator, "", "no type has two or more members"},
      {"one_kept_type_names_column_0", "4\tAC\n04\tAG\n9\tTT\n", "x\ny\n", kBoth, 0,
       "total 1 tag SNP\n" + kSeparator + "x\n", "",
       "tagsnp: warning: people.txt:2: type labels '4' (line 1) and '04' are both read as type 4 "
       "(2 label texts share a number with another)\n"},
      {"no_pair_to_tell_apart", "1\tA-\n1\tA-\n2\tAC\n2\tGC\n", "x\ny\n", kBoth, 0,
       "total 1 tag SNP\n" + kSeparator + "x\n", "", ""},
      // Names that do not fit the columns are used as they are, with a warning.
      {"column_without_name", "1\tAC\n1\tAC\n2\tAG\n2\tAG\n", "x\n", kBoth, 0,
       "total 1 tag SNP\n" + kSeparator + "\n", "",
       "tagsnp: warning: names.txt: 1 name for the 2 SNP columns of people.txt; columns without a "
       "name are reported as empty lines\n"},
      {"crlf_throughout", "1\tAC\r\n1\tAC\r\n2\tAG\r\n2\tAG\r\n", "x\r\ny\r\n", kBoth, 0,
       "total 1 tag SNP\n" + kSeparator + "y\r\n", "",
       "tagsnp: warning: names.txt:1: the name ends in a carriage return (CR LF line endings); the "
       "report carries it as it is (2 names do)\n"},
      {"unprintable_haplotype_byte", "1\tA\x01\n1\tA\x01\n2\tA\x02\n2\tA\x02\n", "x\ny\n", kBoth, 0,
       "total 1 tag SNP\n" + kSeparator + "y\n", "",
       "tagsnp: warning: people.txt:1: haplotype column 2 holds byte 0x01, which is not printable "
       "ASCII; it is read as an allele like any other (4 lines hold such bytes)\n"},
      {"same_file_twice",
       "1\tA\n1\tC\n",
       std::nullopt,
       {"people.txt", "people.txt"},
       0,
       "total 1 tag SNP\n" + kSeparator + "1\tA\n",
       "",
       "2 names for the 1 SNP column of people.txt; the names after the last column are not used"},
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
       "Usage: tagsnp"},
      {"no_paths", kExamplePeople, kExampleNames, {}, 2, std::nullopt, "", "Usage: tagsnp"},
      {"unknown_option",
       kExamplePeople,
       kExampleNames,
       {"--frobnicate", "people.txt", "names.txt"},
       2,
       std::nullopt,
       "",
       "Usage: tagsnp"},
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
  if (c.status == 1) {  // one line naming the problem, one per input that cannot be opened
    const auto unopened = std::count(c.out.begin(), c.out.end(), '\n');
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'),
              std::max<std::ptrdiff_t>(1, unopened))
        << outcome.err;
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

// The help opens with the usage and a one-sentence description (the
// manual page's DESCRIPTION), then the options, the two required paths
// first and marked so.
TEST(EndToEndFiles, HelpMarksThePathsRequiredAfterAOneSentenceDescription) {
  Workdir dir;
  const Outcome help = dir.run({"--help"});
  ASSERT_EQ(help.status, 0) << help.err;
  const std::string head = help.out.substr(0, help.out.find("\n  -h,--help"));
  const auto description =
      head.substr(head.find("\n\n") + 2, head.find("\n\nOptions:\n") - head.find("\n\n") - 2);
  EXPECT_TRUE(head.starts_with("Usage: tagsnp [OPTIONS] PEOPLE NAMES\n\n")) << head;
  EXPECT_EQ(description,
            "Chooses tag SNPs that tell the types of a haplotype panel apart and writes their "
            "names to a report (tagSNP.out).");
  EXPECT_NE(head.find("\n\nOptions:\n  PEOPLE FILE REQUIRED "), std::string::npos) << head;
  EXPECT_NE(head.find("\n  NAMES FILE REQUIRED "), std::string::npos) << head;
  EXPECT_EQ(help.out.find("Positionals"), std::string::npos) << help.out;
  EXPECT_EQ(help.out.find("EXTRA"), std::string::npos) << help.out;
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
  EXPECT_EQ(outcome.status, 1);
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
  // With the tag list on standard output, the notice goes to standard error
  // and standard output stays empty, as the list would be.
  std::vector<std::string> listed = kBoth;
  listed.insert(listed.end(), {"--list", "-"});
  outcome = dir.run(listed, "ulimit -v 150000 && ");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err,
            "Not inserted. Nomemory available.\ntagsnp: error: out of memory; no report was "
            "written\n");
  EXPECT_EQ(slurp(dir.path() / "tagSNP.out"), kOldReport);
}

// A panel of `types` random types of two identical members each over
// `columns` SNPs drawn from `alleles`, with names rs0, rs1, ...
void writeRandomTypes(const Workdir& dir, int types, int columns, std::string_view alleles,
                      unsigned seed) {
  std::string people;
  std::mt19937 random(seed);
  for (int t = 0; t < types; ++t) {
    std::string haplotype;
    for (int c = 0; c < columns; ++c) haplotype += alleles[random() % alleles.size()];
    for (int m = 0; m < 2; ++m) people += std::to_string(t) + "\t" + haplotype + "\n";
  }
  std::string names;
  for (int c = 0; c < columns; ++c) names += "rs" + std::to_string(c) + "\n";
  spit(dir.path() / "people.txt", people);
  spit(dir.path() / "names.txt", names);
}

// The solver aborts when an allocation fails; run in its own process, that
// ends the run as any other lack of memory does, at every limit a batch
// scheduler might set.
TEST(EndToEndFiles, MinimalMethodOutOfMemoryEndsWithoutAReport) {
#ifdef TAGSNP_SANITIZED
  GTEST_SKIP() << "sanitizer runtimes need more address space than the limit allows";
#endif
  Workdir dir;
  writeRandomTypes(dir, 150, 300, "AC", 7);
  for (const char* limit : {"31000", "38000", "45000"}) {
    SCOPED_TRACE(limit);
    spit(dir.path() / "tagSNP.out", kOldReport);
    const std::vector<std::string> args = {"--method", "minimal",    "--time-limit",
                                           "20",       "people.txt", "names.txt"};
    Outcome outcome = dir.run(args, std::string("ulimit -v ") + limit + " && ");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "Not inserted. Nomemory available.\n");
    EXPECT_EQ(outcome.err, "tagsnp: error: out of memory; no report was written\n");
    EXPECT_EQ(slurp(dir.path() / "tagSNP.out"), kOldReport);
    EXPECT_EQ(dir.strayFiles(kBoth), std::vector<std::string>{});
  }
}

// The diploid minimal method with K = 2 solves its programs with CBC, which
// aborts when an allocation fails: near the limits where that happens the
// run ends well or with the out-of-memory message, never by an abort.
TEST(EndToEndFiles, DiploidMinimalMethodOutOfMemoryNeverAborts) {
#ifdef TAGSNP_SANITIZED
  GTEST_SKIP() << "sanitizer runtimes need more address space than the limit allows";
#endif
  Workdir dir;
  writeRandomTypes(dir, 40, 200, "AC", 7);
  // The limits where the solver's allocations fail lie in a narrow band
  // that moves with the machine: a fine sweep across it.
  for (int kilobytes = 90000; kilobytes <= 125000; kilobytes += 2500) {
    const std::string limit = std::to_string(kilobytes);
    SCOPED_TRACE(limit);
    spit(dir.path() / "tagSNP.out", kOldReport);
    const std::vector<std::string> args = {
        "--diploid",    "--method", "minimal",    "--min-separation", "2",
        "--time-limit", "1",        "people.txt", "names.txt"};
    Outcome outcome = dir.run(args, "ulimit -v " + limit + " && ");
    if (outcome.status == 0) {
      EXPECT_EQ(slurp(dir.path() / "tagSNP.out").rfind("total ", 0), 0u);
      continue;
    }
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_EQ(outcome.out, "Not inserted. Nomemory available.\n");
    EXPECT_EQ(outcome.err, "tagsnp: error: out of memory; no report was written\n");
    EXPECT_EQ(slurp(dir.path() / "tagSNP.out"), kOldReport);
  }
}

// A panel the search cannot close in a second: the limit holds, model
// building and LP included (a generous margin, not a measurement).
TEST(EndToEndFiles, MinimalMethodStopsAtTheTimeLimit) {
  Workdir dir;
  writeRandomTypes(dir, 400, 3000, "ACG", 11);
  // The limit holds within 10 % + 1 s, reading and model building included;
  // sanitized builds run several times slower and get room for that.
  constexpr double kLimit = 2.0;
#ifdef TAGSNP_SANITIZED
  constexpr double kAllowed = 10 * kLimit;
#else
  constexpr double kAllowed = 1.1 * kLimit + 1.0;
#endif
  const auto started = std::chrono::steady_clock::now();
  Outcome outcome =
      dir.run({"-q", "--method", "minimal", "--time-limit", "2", "people.txt", "names.txt"});
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_LT(seconds, kAllowed);
  EXPECT_EQ(slurp(dir.path() / "tagSNP.out").rfind("total ", 0), 0u);
}

}  // namespace
