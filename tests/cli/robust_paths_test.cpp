// The paths the tools are given: an empty one and a second '-' are usage
// errors for every path option; an interrupted --extract leaves no scratch
// file; an --extract index linked to the input's own is refused; names
// holding a tab do not split the rows of a tab-separated table.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli/panel_fixtures.h"
#include "support/scratch_dir.h"

extern char** environ;

namespace {

using cli_test::exampleVcf;
using cli_test::readFile;
using cli_test::ScratchDirectory;
using cli_test::writeFile;
using Strings = std::vector<std::string>;

const std::string kTagsnp = TAGSNP_PROGRAM;
const std::string kType = TYPE_PROGRAM;
const std::string kPanel = PANEL_PROGRAM;

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

struct PathCase {
  std::string program;
  std::string option;        // as the message names it
  Strings args;              // "@" is the path under test
  bool output = false;       // an output, beside another written to standard output
  bool dashIsStream = true;  // false: '-' names a file of that name
};

// Every path option of the three tools, beside another '-' of its kind (an
// input beside an input read from standard input, an output beside one
// written to standard output; tagsnp-type writes -o to it by default).
// tagsnp-panel's --types and -S read '-' as a file of that name.
std::vector<PathCase> pathCases() {
  const std::string vcf = exampleVcf();
  return {
      {kTagsnp, "PEOPLE", {"@", "-"}},
      {kTagsnp, "NAMES", {"-", "@"}},
      {kTagsnp, "--include", {"-", "names.txt", "--method", "greedy", "--include", "@"}},
      {kTagsnp, "--exclude", {"-", "names.txt", "--method", "greedy", "--exclude", "@"}},
      {kTagsnp,
       "--diplotypes-from",
       {"-", "names.txt", "--method", "greedy", "--diploid", "--diplotypes-from", "@"}},
      {kTagsnp, "--variants", {"-", "names.txt", "--variants", "@"}},
      {kTagsnp, "--output", {"people.txt", "names.txt", "--pairs", "-", "-o", "@"}, true},
      {kTagsnp, "--pairs", {"people.txt", "names.txt", "-o", "-", "--pairs", "@"}, true},
      {kTagsnp,
       "--diplotype-pairs",
       {"people.txt", "names.txt", "-o", "-", "--method", "greedy", "--diplotype-pairs", "@"},
       true},
      {kTagsnp, "--tags", {"people.txt", "names.txt", "-o", "-", "--tags", "@"}, true},
      {kTagsnp, "--list", {"people.txt", "names.txt", "-o", "-", "--list", "@"}, true},
      {kTagsnp, "--bed", {"people.txt", "names.txt", "-o", "-", "--bed", "@"}, true},
      {kTagsnp, "--html", {"people.txt", "names.txt", "-o", "-", "--html", "@"}, true},
      {kType, "PEOPLE", {"@", "-", "--tags", "tags.txt", "--haplotypes", "haplotypes.txt"}},
      {kType, "NAMES", {"-", "@", "--tags", "tags.txt", "--haplotypes", "haplotypes.txt"}},
      {kType, "--tags", {"-", "names.txt", "--tags", "@", "--haplotypes", "haplotypes.txt"}},
      {kType, "--haplotypes", {"-", "names.txt", "--tags", "tags.txt", "--haplotypes", "@"}},
      {kType, "--vcf", {"-", "names.txt", "--tags", "tags.txt", "--vcf", "@"}},
      {kType, "--include", {"-", "names.txt", "--cv", "2", "--method", "greedy", "--include", "@"}},
      {kType, "--exclude", {"-", "names.txt", "--cv", "2", "--method", "greedy", "--exclude", "@"}},
      {kType,
       "--output",
       {"people.txt", "names.txt", "--cv", "2", "--curve", "-", "-o", "@"},
       true},
      {kType, "--curve", {"people.txt", "names.txt", "--cv", "2", "--curve", "@"}, true},
      {kType, "--html", {"people.txt", "names.txt", "--cv", "2", "--html", "@"}, true},
      {kPanel, "INPUT", {"@", "--extract", "-", "-o", "t.vcf.gz"}},
      {kPanel, "--types", {"-", "--types", "@", "-o", "p"}, false, false},
      {kPanel, "--cores-file", {"-", "--cores-file", "@", "-o", "p"}},
      {kPanel, "--regions-file", {"-", "--types", "types.tsv", "-R", "@", "-o", "p"}},
      {kPanel,
       "--samples-file",
       {"-", "--types", "types.tsv", "-S", "^@", "-o", "p"},
       false,
       false},
      {kPanel, "--extract", {"-", "--extract", "@", "-o", "t.vcf.gz"}},
      {kPanel, "--variants", {"-", "--extract", "tags.txt", "--variants", "@", "-o", "t.vcf.gz"}},
      // -o cannot be '-' at all; that message names it "-o -".
      {kPanel, "--output", {vcf, "--types", "types.tsv", "-o", "@"}, true},
      {kPanel, "--output", {vcf, "--extract", "tags.txt", "-o", "@"}, true, false},  // - is stdout
  };
}

TEST(RobustPaths, AnEmptyPathOrASecondDashIsAUsageErrorNamingTheOption) {
  ScratchDirectory dir;
  writeFile(dir / "people.txt", "1\tAC\n1\tAC\n2\tGC\n2\tGC\n");
  writeFile(dir / "names.txt", "rs1\nrs2\n");
  writeFile(dir / "tags.txt", "rs1\n");
  writeFile(dir / "haplotypes.txt", "1\tAC\n");
  writeFile(dir / "types.tsv", "S1\t1\t2\n");
  const Strings before = dir.files();
  for (const PathCase& c : pathCases()) {
    for (const std::string path : {"", "-"}) {
      if (path == "-" && !c.dashIsStream) continue;
      Strings args = c.args;
      for (auto& arg : args)
        if (const auto at = arg.find('@'); at != std::string::npos) arg.replace(at, 1, path);
      SCOPED_TRACE(std::filesystem::path(c.program).filename().string() + " " + c.option + " '" +
                   path + "'");
      const auto result = dir.run(c.program, args);
      EXPECT_EQ(result.status, 2) << result.err;
      const std::string message = firstLine(result.err);
      // tagsnp-panel's -o may not be '-' at all, which it says as "-o -".
      const bool panelDash = c.program == kPanel && c.option == "--output" && !path.empty();
      const std::string expected = path.empty() ? c.option + ": the path is empty"
                                   : panelDash  ? "error: -o -: "
                                   : c.output   ? "write to standard output ('-')"
                                                : "be read from standard input ('-')";
      EXPECT_NE(message.find(expected), std::string::npos) << result.err;
      EXPECT_NE(message.find(panelDash ? "-o" : c.option), std::string::npos) << result.err;
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(dir.files(), before);
    }
  }
}

// A VCF of `records` SNPs r1, r2, ... with two samples, and the list of
// all their names.
void writeLargeVcf(const ScratchDirectory& dir, int records) {
  std::string vcf =
      "##fileformat=VCFv4.2\n##contig=<ID=1>\n"
      "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
      "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS1\tS2\n";
  std::string tags;
  for (int i = 1; i <= records; ++i) {
    const std::string name = "r" + std::to_string(i);
    vcf += "1\t" + std::to_string(i) + "\t" + name + "\tA\tG\t.\t.\t.\tGT\t0|1\t1|1\n";
    tags += name + "\n";
  }
  writeFile(dir / "in.vcf", vcf);
  writeFile(dir / "tags.txt", tags);
}

// Starts tagsnp-panel --extract with TMPDIR set to `temporary`, its
// standard streams on /dev/null and SIGINT in its default disposition.
pid_t startExtract(const ScratchDirectory& dir, const std::string& temporary) {
  Strings args{kPanel, dir / "in.vcf",     "--extract", dir / "tags.txt",
               "-o",   dir / "out.vcf.gz", "-q"};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment{"TMPDIR=" + temporary};
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (!std::string_view(*entry).starts_with("TMPDIR=")) environment.emplace_back(*entry);
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {0, 1, 2})
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  const int error =
      posix_spawn(&pid, kPanel.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return error == 0 ? pid : -1;
}

TEST(RobustPaths, AnInterruptedExtractLeavesNoScratchFiles) {
  ScratchDirectory dir;
  ScratchDirectory temporary;
  writeLargeVcf(dir, 20000);
  // How long a whole run takes, for interrupting runs at points through it.
  const auto start = std::chrono::steady_clock::now();
  const pid_t whole = startExtract(dir, temporary.path().string());
  ASSERT_GT(whole, 0);
  int status = 0;
  ASSERT_EQ(waitpid(whole, &status, 0), whole);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const auto duration = std::chrono::steady_clock::now() - start;
  const Strings written{"in.vcf", "out.vcf.gz", "out.vcf.gz.csi", "tags.txt"};
  ASSERT_EQ(dir.files(), written);
  constexpr int kRuns = 8;
  for (int run = 1; run <= kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    std::filesystem::remove(dir / "out.vcf.gz");
    std::filesystem::remove(dir / "out.vcf.gz.csi");
    const auto begun = std::chrono::steady_clock::now();
    const pid_t pid = startExtract(dir, temporary.path().string());
    ASSERT_GT(pid, 0);
    // Interrupted a fraction of the way through, or as soon as anything
    // appears in TMPDIR, whichever comes first.
    const auto at = begun + duration * run / (kRuns + 1);
    bool ended = false;
    while (std::chrono::steady_clock::now() < at && temporary.files().empty() &&
           !(ended = waitpid(pid, &status, WNOHANG) == pid))
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (!ended) {
      kill(pid, SIGINT);
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
    }
    // Ended by the signal, as it would end a program without handlers, or
    // done before it came.
    EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) ||
                (WIFEXITED(status) && WEXITSTATUS(status) == 0))
        << status;
    EXPECT_EQ(temporary.files(), Strings{});
    // Beside the inputs: nothing, or the whole output of a run that ended
    // before the signal came.
    const Strings files = dir.files();
    EXPECT_TRUE(files == (Strings{"in.vcf", "tags.txt"}) || files == written)
        << testing::PrintToString(files);
  }
}

TEST(RobustPaths, AnExtractOutputOntoTheInputsIndexIsRefused) {
  if (!cli_test::haveBgzipAndTabix()) GTEST_SKIP() << "bgzip and tabix are not installed";
  ScratchDirectory dir;
  const std::string input = cli_test::bgzipCopy(dir, exampleVcf(), "in.vcf.gz", true);
  writeFile(dir / "tags.txt", "rs9917479\n");
  std::filesystem::create_symlink("in.vcf.gz.tbi", dir / "out.vcf.gz.tbi");
  const auto index = readFile(input + ".tbi");
  ASSERT_TRUE(index);
  const Strings before = dir.files();
  struct Case {
    Strings args;
    std::string message;
  };
  const std::vector<Case> cases{
      // The index, through a link.
      {{"-o", "out.vcf.gz", "--tbi"}, "the index out.vcf.gz.tbi is the input " + input + ".tbi"},
      {{"-o", "in.vcf.gz.tbi"}, "-o in.vcf.gz.tbi is the input " + input + ".tbi"},
  };
  for (const auto& [options, message] : cases) {
    SCOPED_TRACE(message);
    Strings args{input, "--extract", "tags.txt"};
    args.insert(args.end(), options.begin(), options.end());
    const auto result = dir.run(kPanel, args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tagsnp-panel: error: " + message + "; refusing to replace it\n");
    EXPECT_EQ(readFile(input + ".tbi"), index);
    EXPECT_EQ(dir.files(), before);
  }
}

TEST(RobustPaths, ANameHoldingATabDoesNotSplitATableRow) {
  ScratchDirectory dir;
  // tagsnp: the names file holds one name a line, which may hold a tab.
  writeFile(dir / "people.txt", "1\tAC\n1\tAC\n2\tGC\n2\tGC\n");
  writeFile(dir / "names.txt", "rs1\tx\nrs2\n");
  const auto tags = dir.run(kTagsnp, {"people.txt", "names.txt", "--tags", "tags.tsv"});
  EXPECT_EQ(tags.status, 1);
  EXPECT_EQ(firstLine(tags.err),
            "tagsnp: error: line 1 of the names file: the SNP name 'rs1\\tx' holds a tab, which "
            "would split its row of the --tags table");
  EXPECT_EQ(dir.files(), (Strings{"names.txt", "people.txt"}));
  // tagsnp-type: a legend's label is written as its number, as one holding
  // ',' or '/' is; a VCF sample name that holds a tab is refused.
  writeFile(dir / "p.people.txt", "1\tAC\n1\tAC\n2\tGC\n2\tGC\n");
  writeFile(dir / "p.names.txt", "rs1\nrs2\n");
  writeFile(dir / "p.legend.tsv", "number\tlabel\n1\tA\tx\n2\tB\n");
  writeFile(dir / "tags.txt", "rs1\n");
  writeFile(dir / "haplotypes.txt", "1\tAC\n");
  const auto typed = dir.run(kType, {"p.people.txt", "p.names.txt", "--tags", "tags.txt",
                                     "--haplotypes", "haplotypes.txt", "-q"});
  ASSERT_EQ(typed.status, 0) << typed.err;
  EXPECT_EQ(typed.out,
            "sample\tcall\tstatus\tposterior\tcandidates\tposteriors\n"
            "1\t1\tcalled\t0.9800\t1,B\t0.9800,0.0200\n");
  writeFile(dir / "samples.vcf",
            "##fileformat=VCFv4.2\n##contig=<ID=1>\n"
            "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
            "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tP1\t\tP2\n"
            "1\t100\trs1\tA\tG\t.\t.\t.\tGT\t0/0\t0/1\n");
  const auto vcf = dir.run(kType, {"p.people.txt", "p.names.txt", "--tags", "tags.txt", "--vcf",
                                   "samples.vcf", "-o", "calls.tsv"});
  EXPECT_EQ(vcf.status, 1);
  EXPECT_NE(vcf.err.find("samples.vcf: sample 2 of the #CHROM header line"), std::string::npos)
      << vcf.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "calls.tsv"));
}

}  // namespace
