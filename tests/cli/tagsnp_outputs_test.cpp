// tagsnp's outputs as one set: a failing run replaces none of them, and no
// output may replace an input.
#include <sys/stat.h>

#include <csignal>

#include "cli/tagsnp_run.h"

namespace {

using namespace cli_test;

const std::string kOldPairs = "an earlier pairs table\n";

TEST(Outputs, AFailingRunReplacesNoneOfThem) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string message;  // part of standard error
  };
  // Except in BothToOneFile, each row breaks one output while the other could be written, and the
  // good one must be held back as well. /dev/full can be opened but fails on writing for lack of
  // space. link.txt and ./p.tsv are other spellings of files already in use, so comparing path
  // strings would not find the clash.
  const std::vector<Case> cases{
      {"ReportToAFullDevice",
       {"people.txt", "names.txt", "--pairs", "p.tsv", "-o", "/dev/full"},
       "cannot write /dev/full: No space left on device"},
      {"ReportOverTheNamesFile",
       {"people.txt", "names.txt", "--pairs", "p.tsv", "-o", "names.txt"},
       "the report names.txt is the input names.txt; refusing to replace it"},
      {"PairsThroughALinkToThePeopleFile",
       {"people.txt", "names.txt", "--pairs", "link.txt"},
       "--pairs link.txt is the input people.txt; refusing to replace it"},
      {"ReportOverAnIncludeList",
       {"people.txt", "names.txt", "--method", "greedy", "--include", "keep.txt", "--pairs",
        "p.tsv", "-o", "keep.txt"},
       "is the input keep.txt"},
      {"BothToOneFile",
       {"people.txt", "names.txt", "--pairs", "p.tsv", "-o", "./p.tsv"},
       "the report and --pairs both write ./p.tsv"},
      {"FifoThatNobodyReads",
       {"people.txt", "names.txt", "--pairs", "p.tsv", "-o", "fifo"},
       "cannot write fifo: nobody is reading from this FIFO"},
  };
  for (const auto& [name, args, message] : cases) {
    SCOPED_TRACE(name);
    Workdir dir;
    spit(dir.path() / "people.txt", kExamplePeople);
    spit(dir.path() / "names.txt", kExampleNames);
    spit(dir.path() / "keep.txt", "rs12\n");
    spit(dir.path() / "tagSNP.out", kOldReport);
    spit(dir.path() / "p.tsv", kOldPairs);
    fs::create_symlink("people.txt", dir.path() / "link.txt");
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    // Opening a FIFO for writing normally blocks until a reader comes. timeout turns such a hang
    // into status 124, which fails the next check instead of stalling the suite.
    const Outcome outcome = dir.run(args, "timeout 10 ");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find(message), std::string::npos) << outcome.err;
    EXPECT_EQ(slurp(dir.path() / "tagSNP.out"), kOldReport);
    EXPECT_EQ(slurp(dir.path() / "p.tsv"), kOldPairs);
    EXPECT_EQ(slurp(dir.path() / "people.txt"), kExamplePeople);
    EXPECT_EQ(slurp(dir.path() / "names.txt"), kExampleNames);
    EXPECT_EQ(slurp(dir.path() / "keep.txt"), "rs12\n");
    EXPECT_EQ(dir.strayFiles({"people.txt", "names.txt", "keep.txt", "p.tsv", "link.txt", "fifo"}),
              std::vector<std::string>{});
  }
}

TEST(Outputs, AFifoWithAReaderGetsTheReport) {
  Workdir dir;
  spit(dir.path() / "people.txt", kExamplePeople);
  spit(dir.path() / "names.txt", kExampleNames);
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  // The reader runs in the background and the pause gives it time to open the FIFO; without a
  // reader tagsnp would refuse, as in the test above.
  const Outcome outcome =
      dir.run({"people.txt", "names.txt", "-o", "fifo"}, "(cat fifo > got.txt &) && sleep 0.2 && ");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // cat is not waited for, so got.txt may still be filling when tagsnp has ended. The loop polls
  // for about 50 * 0.1 s = 5 s at most and leaves the verdict to the check after it.
  for (int wait = 0; wait < 50 && slurp(dir.path() / "got.txt") != kExampleReport; ++wait)
    ::usleep(100000);
  EXPECT_EQ(slurp(dir.path() / "got.txt"), kExampleReport);
}

}  // namespace

namespace {

using namespace cli_test;

TEST(Outputs, HelpOrVersionThatCannotBeWrittenIsAFailure) {
  for (const char* flag : {"--help", "--version"}) {
    SCOPED_TRACE(flag);
    Workdir dir;
    // The command follows the wrapper, so the shell sees the program as $0 and the flag as $1. The
    // redirection is inside the script and thus applies to tagsnp's own standard output.
    const Outcome outcome = dir.run({flag}, "sh -c '\"$0\" \"$1\" >/dev/full' ");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err.rfind("tagsnp: error: cannot write standard output", 0), 0u)
        << outcome.err;
  }
}

TEST(Outputs, ControlCharactersInAPathAreEscaped) {
  Workdir dir;
  spit(dir.path() / "names.txt", kExampleNames);
  // The hex escape ends at "[", which is no hex digit, so the path holds one ESC byte followed by
  // [2J. Newline and ESC must both come out as visible text, keeping the message on one line.
  const Outcome outcome = dir.run({"no\nsuch\x1b[2J", "names.txt"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "tagsnp: error: no\\nsuch\\x1b[2J: No such file or directory\n");
}

}  // namespace

namespace {

using namespace cli_test;

// 2,000 types of two members over 12 columns: a pairs table of 1,999,000
// rows, long enough to be stopped while it is being written.
std::string manyTypesPeople() {
  std::string people;
  for (int type = 1; type <= 2000; ++type)
    for (int member = 0; member < 2; ++member) {
      people += std::to_string(type) + '\t';
      // Each column shows two neighbouring bits of the type number as a letter. Type 5 is binary
      // 101, so its columns begin C, G, C, A. As 2000 is below 2^11 = 2048, columns 0 to 10 hold
      // every bit and no two types are alike; column 11 repeats column 0.
      for (int column = 0; column < 12; ++column) people += "ACGT"[(type >> (column % 11)) & 3];
      people += '\n';
    }
  return people;
}

// The many-types panel with no names, beside an earlier report.
void writeManyTypesAndAnOldReport(const Workdir& dir) {
  spit(dir.path() / "people.txt", manyTypesPeople());
  spit(dir.path() / "names.txt", "");
  spit(dir.path() / "tagSNP.out", kOldReport);
}

TEST(Outputs, ASignalLeavesTheOldFilesAndNoTemporary) {
  for (const char* signal : {"INT", "TERM", "HUP"}) {
    SCOPED_TRACE(signal);
    Workdir dir;
    writeManyTypesAndAnOldReport(dir);
    spit(dir.path() / "p.tsv", kOldPairs);
    // Job control, or the shell starts the background run ignoring SIGINT.
    const std::string wrapper =
        std::string("bash -c 'set -m; \"$0\" \"$@\" & pid=$!; sleep 0.1; kill -") + signal +
        " $pid; wait $pid' ";
    const Outcome outcome = dir.run({"people.txt", "names.txt", "--pairs", "p.tsv", "-q"}, wrapper);
    // Stopped (128 + the signal), or done before the signal came. Either
    // way the two outputs are both old or both new and whole.
    const bool stopped = outcome.status > 128;
    // Recorded in the test results, as a pass alone does not tell whether the signal came in time.
    RecordProperty(std::string("stopped_by_") + signal, stopped ? "yes" : "no");
    if (!stopped) {
      EXPECT_EQ(outcome.status, 0) << outcome.err;
    }
    const std::string report = slurp(dir.path() / "tagSNP.out");
    const std::string pairs = slurp(dir.path() / "p.tsv");
    // The report decides which pairs table to expect. An old report is allowed only for a stopped
    // run; a new one may also go with a stopped run, if the signal came after the files were in
    // place.
    if (report == kOldReport) {
      EXPECT_TRUE(stopped);
      EXPECT_EQ(pairs, kOldPairs);
    } else {
      EXPECT_TRUE(report.starts_with("total 11 tag SNP\n")) << report.substr(0, 40);
      // 2000 * 1999 / 2 = 1,999,000 pairs and one header line.
      EXPECT_EQ(std::count(pairs.begin(), pairs.end(), '\n'), 1999001);
    }
    EXPECT_EQ(dir.strayFiles({"people.txt", "names.txt", "p.tsv"}), std::vector<std::string>{});
  }
}

TEST(Outputs, ASignalWhileAStreamWaitsRemovesTheReportsTemporary) {
  // --pairs goes to a FIFO whose reader holds it open and reads nothing, so
  // the run waits in the middle of its outputs with the report's temporary
  // made: the signal comes then, every time.
  for (const char* signal : {"INT", "TERM", "HUP"}) {
    SCOPED_TRACE(signal);
    Workdir dir;
    writeManyTypesAndAnOldReport(dir);
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    // The reader holds the FIFO on descriptor 3. The loop looks for a hidden .tagSNP file up to
    // 200 times, 0.05 s apart, so for about 10 s, and grep -c then prints the count that the test
    // reads from standard output. The status is saved before the reader is killed, because that
    // kill would overwrite $?.
    const std::string wrapper =
        std::string(
            "bash -c 'set -m; (exec 3<fifo; sleep 20) & reader=$!; \"$0\" \"$@\" & "
            "pid=$!; for i in $(seq 200); do ls -a | grep -q \"^\\.tagSNP\" && break; "
            "sleep 0.05; done; ls -a | grep -c \"^\\.tagSNP\"; kill -") +
        signal + " $pid; wait $pid; status=$?; kill $reader; exit $status' ";
    const Outcome outcome = dir.run({"people.txt", "names.txt", "--pairs", "fifo", "-q"}, wrapper);
    EXPECT_EQ(outcome.out, "1\n") << "the report's temporary, before the signal";
    const int number = std::string(signal) == "INT"    ? SIGINT
                       : std::string(signal) == "TERM" ? SIGTERM
                                                       : SIGHUP;
    // Unlike in the test above, the run cannot have finished: the table is far larger than a
    // pipe's buffer. So the exact status is known: 130 for INT, 143 for TERM, 129 for HUP.
    EXPECT_EQ(outcome.status, 128 + number) << outcome.err;
    EXPECT_EQ(slurp(dir.path() / "tagSNP.out"), kOldReport);
    EXPECT_EQ(dir.strayFiles({"people.txt", "names.txt", "fifo"}), std::vector<std::string>{});
  }
}

TEST(Outputs, AReaderThatGoesAwayLeavesTheOtherOutputsAsTheyWere) {
  Workdir dir;
  spit(dir.path() / "people.txt", manyTypesPeople());
  spit(dir.path() / "names.txt", "");
  spit(dir.path() / "p.tsv", kOldPairs);
  // head leaves after ten bytes, and a later write to the closed pipe raises SIGPIPE. pipefail
  // makes the pipeline return tagsnp's 128 + 13 = 141 instead of head's 0.
  const Outcome outcome = dir.run({"people.txt", "names.txt", "--pairs", "-", "-o", "report.txt"},
                                  "bash -o pipefail -c '\"$0\" \"$@\" | head -c 10 >/dev/null' ");
  // Ended by SIGPIPE, as a tool in a pipeline is.
  EXPECT_EQ(outcome.status, 128 + SIGPIPE);
  // The report itself could be written, but it may not appear when the pairs table was cut short.
  EXPECT_FALSE(fs::exists(dir.path() / "report.txt"));
  EXPECT_EQ(slurp(dir.path() / "p.tsv"), kOldPairs);
  EXPECT_EQ(dir.strayFiles({"people.txt", "names.txt", "p.tsv"}), std::vector<std::string>{});
}

TEST(Outputs, AReportNameOfTheLongestLengthWorks) {
  Workdir dir;
  spit(dir.path() / "people.txt", kExamplePeople);
  spit(dir.path() / "names.txt", kExampleNames);
  // 255 bytes is the usual limit for one file name on Linux. A temporary named by adding to the
  // report's full name would go over it and could not be created.
  const std::string name(255, 'r');
  const Outcome outcome = dir.run({"people.txt", "names.txt", "-o", name});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(slurp(dir.path() / name), kExampleReport);
}

}  // namespace

namespace {

using namespace cli_test;

// The files tagsnp-panel writes beside a panel must fit it, or the panel's
// files may be from different runs.
TEST(Outputs, SidecarsFromAnotherRunAreRefused) {
  // Four haplotypes over columns a and b. Column a is A throughout, while b is C for type 1 and G
  // for type 2, so a good run reports b alone.
  const std::string people = "1\tAC\n1\tAC\n2\tAG\n2\tAG\n";
  const std::string header = "name\tid\tchrom\tpos\tref\talt\tmaf\tclass\n";
  const std::string fitting = header + "a\ta\t1\t10\tA\tC\t0.5\tSNP\nb\tb\t1\t20\tC\tG\t0.5\tSNP\n";
  const std::string samples = "sample\thaplotype\nS1\t1\nS1\t2\nS2\t1\nS2\t2\n";
  struct Case {
    std::string name;
    std::string variants;
    std::string samples;
    std::string message;  // "" when the run succeeds
    std::vector<std::string> options = {};
  };
  const std::vector<Case> cases{
      {"BothFit", fitting, samples, ""},
      // Read, so never replaced.
      {"ReportOverTheVariantsTable",
       fitting,
       samples,
       "tagsnp: error: the report x.variants.tsv is the input x.variants.tsv",
       {"-o", "x.variants.tsv"}},
      {"ReportOverTheSamplesSidecar",
       fitting,
       samples,
       "tagsnp: error: the report x.samples.tsv is the input x.samples.tsv",
       {"-o", "x.samples.tsv"}},
      {"VariantsOfOtherColumns",
       header + "a\ta\t1\t10\tA\tC\t0.5\tSNP\nc\tc\t1\t20\tC\tG\t0.5\tSNP\n", samples,
       "tagsnp: error: x.variants.tsv:3: variant 'c' does not describe column 2 of x.names.txt"},
      {"SamplesOfAnotherPanel", fitting, "sample\thaplotype\nS1\t1\nS1\t2\nS2\t1\n",
       "tagsnp: error: x.samples.tsv: describes 3 haplotypes, but x.people.txt holds 4"},
  };
  for (const auto& [name, variants, sidecar, message, options] : cases) {
    SCOPED_TRACE(name);
    Workdir dir;
    spit(dir.path() / "x.people.txt", people);
    spit(dir.path() / "x.names.txt", "a\nb\n");
    spit(dir.path() / "x.variants.tsv", variants);
    spit(dir.path() / "x.samples.tsv", sidecar);
    spit(dir.path() / "tagSNP.out", kOldReport);
    // The sidecars are not on the command line: tagsnp finds them by the name x that they share
    // with the panel.
    std::vector<std::string> args{"x.people.txt", "x.names.txt"};
    args.insert(args.end(), options.begin(), options.end());
    const Outcome outcome = dir.run(args);
    EXPECT_EQ(slurp(dir.path() / "x.variants.tsv"), variants);
    EXPECT_EQ(slurp(dir.path() / "x.samples.tsv"), sidecar);
    if (message.empty()) {
      EXPECT_EQ(outcome.status, 0) << outcome.err;
      EXPECT_EQ(slurp(dir.path() / "tagSNP.out"), "total 1 tag SNP\n" + kSeparator + "b\n");
    } else {
      EXPECT_EQ(outcome.status, 1);
      EXPECT_EQ(outcome.err.rfind(message, 0), 0u) << outcome.err;
      EXPECT_EQ(slurp(dir.path() / "tagSNP.out"), kOldReport);
    }
  }
}

}  // namespace
