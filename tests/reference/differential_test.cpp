// Runs the built tagsnp on a few hundred seeded random small panels and
// compares each tagSNP.out byte for byte with the literal reference.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "literal.h"
#include "panel_maker.h"

namespace {

namespace fs = std::filesystem;

// TAGSNP_UNDER_TEST, when set, replaces the built tool (used to try the
// harness against another executable).
std::string toolPath() {
  if (const char* override = std::getenv("TAGSNP_UNDER_TEST")) return override;
  return TAGSNP_BINARY;
}

std::string readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeWhole(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

struct ToolRun {
  int exitStatus;  // -1 when the tool did not exit normally
  std::string standardOutput;
  std::string standardError;
};

// Runs the tool with the working directory set to dir, its standard output
// and standard error captured in files there; `option` and `value`, when
// given, go before the two paths.
ToolRun runTool(const fs::path& dir, const char* option = nullptr, const char* value = nullptr) {
  const fs::path stdoutPath = dir / "stdout.txt";
  const fs::path stderrPath = dir / "stderr.txt";
  const std::string tool = toolPath();
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0 || !freopen(stdoutPath.c_str(), "w", stdout) ||
        !freopen(stderrPath.c_str(), "w", stderr))
      _exit(127);
    if (option != nullptr)
      execl(tool.c_str(), tool.c_str(), option, value, "people.txt", "names.txt",
            static_cast<char*>(nullptr));
    else
      execl(tool.c_str(), tool.c_str(), "people.txt", "names.txt", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return {-1, "", ""};
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readWhole(stdoutPath),
          readWhole(stderrPath)};
}

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "tagsnp-diff-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

constexpr int kPanelCount = 500;
constexpr std::uint64_t kSeed = 0x7a65'5e3d'1c0f'2b19;

TEST(Differential, ToolMatchesLiteralReferenceOnRandomPanels) {
  ASSERT_TRUE(fs::exists(toolPath())) << "tool not built: " << toolPath();
  ScratchDir scratch;
  panel_maker::Random random(kSeed);
  int failures = 0;
  for (int index = 0; index < kPanelCount && failures < 3; ++index) {
    const panel_maker::RandomPanelFiles panel = panel_maker::makeRandomPanel(random);
    writeWhole(scratch.path() / "people.txt", panel.people);
    writeWhole(scratch.path() / "names.txt", panel.names);
    fs::remove(scratch.path() / "tagSNP.out");

    const ToolRun run = runTool(scratch.path());
    const std::string expected = literal::run(panel.people, panel.names).report;
    const std::string actual = readWhole(scratch.path() / "tagSNP.out");
    const bool same = run.exitStatus == 0 && run.standardOutput.empty() && actual == expected;
    EXPECT_TRUE(same) << "panel " << index << " (" << panel.shape << ")\n"
                      << "exit status " << run.exitStatus << ", standard output "
                      << panel_maker::visible(run.standardOutput) << "\n"
                      << "standard error:\n"
                      << run.standardError << "\n"
                      << "people file:\n"
                      << panel_maker::visible(panel.people) << "\n"
                      << "names file:\n"
                      << panel_maker::visible(panel.names) << "\n"
                      << "expected report:\n"
                      << panel_maker::visible(expected) << "\n"
                      << "actual report:\n"
                      << panel_maker::visible(actual);
    if (!same) ++failures;
    // The unanimous consensus, asked for by name, is the default one.
    fs::remove(scratch.path() / "tagSNP.out");
    const ToolRun unanimous = runTool(scratch.path(), "--min-agreement", "1");
    EXPECT_EQ(unanimous.exitStatus, 0) << unanimous.standardError;
    EXPECT_EQ(readWhole(scratch.path() / "tagSNP.out"), expected) << "panel " << index;
  }
}

}  // namespace
