// Every tool at an address-space or a file-size limit: status 1 and its
// message, or a whole run; never an abort, a hang, a changed output or a
// temporary left.
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "cli/panel_fixtures.h"
#include "support/scratch_dir.h"

namespace {

using cli_test::exampleVcf;
using cli_test::kPanel;
using cli_test::lastLine;
using cli_test::readFile;
using cli_test::ScratchDirectory;
using cli_test::writeFile;
using Strings = std::vector<std::string>;

const std::string kTagsnp = TAGSNP_PROGRAM;
const std::string kType = TYPE_PROGRAM;

// A run of each tool with outputs, in a directory of its inputs.
struct ToolCase {
  std::string name;
  std::string program;
  Strings arguments;
  Strings outputs;
  std::function<void(const ScratchDirectory&)> setUp;
};

// Types of distinct haplotypes over 10 SNPs, two members each: a pairs
// table and a typing table of some kilobytes.
void writeTypesPanel(const ScratchDirectory& dir) {
  std::string people, names;
  std::mt19937 random(3);
  for (int type = 0; type < 60; ++type) {
    std::string haplotype;
    for (int snp = 0; snp < 10; ++snp) haplotype += "AC"[random() % 2];
    for (int member = 0; member < 2; ++member)
      people += std::to_string(type) + "\t" + haplotype + "\n";
  }
  for (int snp = 0; snp < 10; ++snp) names += "rs" + std::to_string(snp) + "\n";
  writeFile(dir / "people.txt", people);
  writeFile(dir / "names.txt", names);
  writeFile(dir / "tags.txt", "rs0\nrs1\nrs2\nrs3\nrs4\nrs5\n");
}

std::vector<ToolCase> toolCases() {
  const Strings panelOutputs{"p.people.txt", "p.names.txt", "p.variants.tsv", "p.samples.tsv",
                             "p.legend.tsv"};
  const auto bgzip = [](const ScratchDirectory& dir) {
    ASSERT_TRUE(cli_test::haveBgzipAndTabix());
    cli_test::bgzipCopy(dir, exampleVcf(), "in.vcf.gz", true);
  };
  return {
      {"tagsnp",
       kTagsnp,
       {"people.txt", "names.txt", "--pairs", "x.pairs", "-o", "x.out"},
       {"x.pairs", "x.out"},
       writeTypesPanel},
      {"tagsnp-type",
       kType,
       {"people.txt", "names.txt", "--tags", "tags.txt", "--haplotypes", "people.txt", "-o",
        "t.out"},
       {"t.out"},
       writeTypesPanel},
      {"tagsnp-panel, a stream on four threads",
       kPanel,
       {exampleVcf(), "--core", "20:2000000-2001000", "--threads", "4", "-o", "p"},
       panelOutputs,
       [](const ScratchDirectory&) {}},
      {"tagsnp-panel, bgzip on six threads",
       kPanel,
       {"in.vcf.gz", "--core", "20:2000000-2001000", "--threads", "6", "-o", "p"},
       panelOutputs,
       bgzip},
      {"tagsnp-panel, through the index",
       kPanel,
       {"in.vcf.gz", "--core", "20:2000000-2001000", "--region", "20:1995000-2010000", "--threads",
        "4", "-o", "p"},
       panelOutputs,
       bgzip},
  };
}

// Runs `tool` under the shell limits `limits` ("ulimit -v 20000"), ended
// after 30 seconds.
cli_test::RunResult runLimited(const ScratchDirectory& dir, const ToolCase& tool,
                               const std::string& limits) {
  Strings arguments{"-s",        "KILL", "30", "sh", "-c", limits + " && exec \"$0\" \"$@\"",
                    tool.program};
  arguments.insert(arguments.end(), tool.arguments.begin(), tool.arguments.end());
  return dir.run("timeout", arguments);
}

TEST(RobustMemory, EveryToolEndsCleanlyAtEveryAddressSpaceLimit) {
#ifdef TAGSNP_SANITIZED
  GTEST_SKIP() << "sanitizer runtimes need more address space than the limit allows";
#endif
  // From limits too small to load the program to ones the run fits in:
  // status 1 and the message, or a whole run; never an abort, a hang or a
  // temporary left.
  Strings limits;
  for (int kilobytes = 8000; kilobytes < 24000; kilobytes += 500)
    limits.push_back(std::to_string(kilobytes));
  for (int kilobytes = 24000; kilobytes <= 72000; kilobytes += 2000)
    limits.push_back(std::to_string(kilobytes));
  for (const auto& tool : toolCases()) {
    SCOPED_TRACE(tool.name);
    ScratchDirectory dir;
    tool.setUp(dir);
    const auto inputs = dir.files();
    bool fitted = false;
    for (const auto& limit : limits) {
      SCOPED_TRACE("ulimit -v " + limit);
      for (const auto& output : tool.outputs) writeFile(dir / output, "old\n");
      const auto result = runLimited(dir, tool, "ulimit -v " + limit);
      // The loader's own failures, before the program runs.
      const bool notLoaded =
          result.status == 127 &&
          (result.err.find("error while loading shared libraries") != std::string::npos ||
           result.err.find("cannot allocate TLS data structures") != std::string::npos);
      EXPECT_TRUE(result.status == 0 || result.status == 1 || notLoaded)
          << "status " << result.status << ": " << result.err;
      if (result.status == 1) {
        const std::string program = std::filesystem::path(tool.program).filename().string();
        EXPECT_TRUE(lastLine(result.err).starts_with(program + ": error: ")) << result.err;
      }
      if (result.status != 0) {
        for (const auto& output : tool.outputs)
          EXPECT_EQ(readFile(dir / output), "old\n") << output;
      }
      fitted = fitted || result.status == 0;
      for (const auto& name : dir.files()) EXPECT_NE(name[0], '.') << name << " left";
      for (const auto& name : dir.files())
        if (name[0] == '.') std::filesystem::remove(dir / name);
    }
    EXPECT_TRUE(fitted) << "no limit was large enough to run in";
  }
}

TEST(RobustFileSize, EveryToolFailsCleanlyPastTheFileSizeLimit) {
  // 2 kB: every run's outputs are larger. The write fails, it is not the
  // signal's end of the run.
  for (const auto& tool : toolCases()) {
    SCOPED_TRACE(tool.name);
    ScratchDirectory dir;
    tool.setUp(dir);
    for (const auto& output : tool.outputs) writeFile(dir / output, "old\n");
    const auto result = runLimited(dir, tool, "ulimit -f 4");
    EXPECT_EQ(result.status, 1) << result.err;
    const std::string program = std::filesystem::path(tool.program).filename().string();
    const std::string line = lastLine(result.err);
    EXPECT_TRUE(line.starts_with(program + ": error: cannot write ")) << line;
    EXPECT_TRUE(line.ends_with(": File too large")) << line;
    for (const auto& output : tool.outputs) EXPECT_EQ(readFile(dir / output), "old\n") << output;
    for (const auto& name : dir.files()) EXPECT_NE(name[0], '.') << name << " left";
  }
}

}  // namespace
