// Replays the seed corpus and every saved fuzz finding through the fuzz
// harness's checks, without libFuzzer, so fixed findings stay fixed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "command_line_harness.h"
#include "harness.h"
#include "panel_harness.h"
#include "type_harness.h"

namespace {

namespace fs = std::filesystem;
using tagsnp::fuzz::CheckResult;
using tagsnp::fuzz::Outcome;
using tagsnp::fuzz::runPipelineChecked;

CheckResult runText(std::string_view text) {
  return runPipelineChecked({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// The inputs of a directory, in name order; notes such as README are skipped.
std::vector<fs::path> inputsIn(const fs::path& directory) {
  std::vector<fs::path> inputs;
  for (const auto& entry : fs::directory_iterator(directory))
    if (entry.is_regular_file() && entry.path().filename() != "README.md")
      inputs.push_back(entry.path());
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

// Runs every input of a directory; returns how many ended in each outcome.
std::array<int, 3> replayDirectory(const fs::path& directory) {
  std::array<int, 3> outcomes{};
  for (const fs::path& path : inputsIn(directory)) {
    SCOPED_TRACE(path.string());
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    CheckResult result = runText({bytes.data(), bytes.size()});
    EXPECT_EQ(result.brokenInvariant, "");
    ++outcomes[static_cast<std::size_t>(result.outcome)];
  }
  return outcomes;
}

TEST(FuzzReplay, SavedFindingsHoldEveryCheck) { replayDirectory(FUZZ_REGRESSIONS_DIR); }

// The seeds must reach both the accepted path and the input errors, or the
// fuzzer starts from a corpus that misses half the pipeline.
TEST(FuzzReplay, SeedCorpusHoldsEveryCheckAndReachesBothPaths) {
  std::array<int, 3> outcomes = replayDirectory(FUZZ_CORPUS_DIR);
  EXPECT_GT(outcomes[static_cast<std::size_t>(Outcome::kAccepted)], 0);
  EXPECT_GT(outcomes[static_cast<std::size_t>(Outcome::kInputError)], 0);
}

// The split at the separator: people file before it, names file after it.
TEST(FuzzHarness, SplitsPeopleAndNamesAtTheSeparator) {
  CheckResult result = runText(
      "3\tACGTAC\n1\tACGTTC\n2\tTCGAAC\n1\tACGATC\n3\tACCTAC\n2\tTCGAAG\n5\tGGGTAC\n3\tACGTAC\n"
      "@@\nrs11\nrs12\nrs13\nrs14\nrs15\nrs16\n");
  EXPECT_EQ(result.outcome, Outcome::kAccepted);
  EXPECT_EQ(result.brokenInvariant, "");
  EXPECT_EQ(result.report, "total 2 tag SNP\n\n\n" + std::string(41, '-') + "\n\nrs11\nrs15\n");
}

// Without a separator the names file is missing: the report has empty names.
TEST(FuzzHarness, InputWithoutSeparatorHasAnEmptyNamesFile) {
  CheckResult result = runText("1\tAC\n1\tAC\n2\tGC\n2\tGC\n");
  EXPECT_EQ(result.outcome, Outcome::kAccepted);
  EXPECT_EQ(result.report, "total 1 tag SNP\n\n\n" + std::string(41, '-') + "\n\n\n");
}

TEST(FuzzHarness, MalformedLineIsAnExpectedInputError) {
  CheckResult result = runText("1\tAC\n1\tACG\n@@\nrs1\n");
  EXPECT_EQ(result.outcome, Outcome::kInputError);
  EXPECT_EQ(result.brokenInvariant, "");
}

// Runs every input of `directories` through a command-line harness's
// checks; returns how many ended with status 0, 1 and 2.
template <typename Checked>
std::array<int, 3> replayStatuses(std::initializer_list<const char*> directories, Checked check) {
  std::array<int, 3> statuses{};
  for (const char* directory : directories) {
    for (const fs::path& path : inputsIn(directory)) {
      SCOPED_TRACE(path.string());
      std::ifstream in(path, std::ios::binary);
      const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
      const auto result =
          check({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
      EXPECT_EQ(result.brokenInvariant, "");
      if (result.status >= 0 && result.status <= 2)
        ++statuses[static_cast<std::size_t>(result.status)];
    }
  }
  return statuses;
}

// The command-line seeds reach success, input errors and usage errors.
TEST(FuzzReplay, CommandLineSeedsAndFindingsHoldEveryCheck) {
  const auto statuses =
      replayStatuses({FUZZ_COMMAND_LINE_CORPUS_DIR, FUZZ_COMMAND_LINE_REGRESSIONS_DIR},
                     tagsnp::fuzz::runCommandLineChecked);
  EXPECT_GT(statuses[0], 0);
  EXPECT_GT(statuses[1], 0);
  EXPECT_GT(statuses[2], 0);
}

// The panel seeds reach a written panel and input errors.
TEST(FuzzReplay, PanelSeedsAndFindingsHoldEveryCheck) {
  const auto statuses = replayStatuses({FUZZ_PANEL_CORPUS_DIR, FUZZ_PANEL_REGRESSIONS_DIR},
                                       tagsnp::fuzz::runPanelChecked);
  EXPECT_GT(statuses[0], 0);
  EXPECT_GT(statuses[1], 0);
}

// The typer seeds reach typing, cross-validation and input errors.
TEST(FuzzReplay, TypeSeedsAndFindingsHoldEveryCheck) {
  const auto statuses = replayStatuses({FUZZ_TYPE_CORPUS_DIR, FUZZ_TYPE_REGRESSIONS_DIR},
                                       tagsnp::fuzz::runTypeChecked);
  EXPECT_GT(statuses[0], 0);
  EXPECT_GT(statuses[1], 0);
}

}  // namespace
