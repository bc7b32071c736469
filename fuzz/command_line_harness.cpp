/*
 * Feeds one fuzz input to the command-line program and judges what it leaves on disk. The input is
 * split into parts; the first becomes the options, the next three become files that are laid out
 * beside an old report and an old pairs table. runAmong clears the scratch directory, writes those
 * files and calls runProgram, which reports the parsed command line back through `used`. The
 * checks then depend on the status and on `used`: either the seeded files must be untouched, or
 * the inputs must be unchanged and the report well formed.
 */
#include "command_line_harness.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "run.h"
#include "scratch_run.h"

namespace tagsnp::fuzz {
namespace {

namespace fs = std::filesystem;

// These stand in the scratch directory before every run, so a failing run that truncates or
// replaces an output shows up as changed text.
const std::string kOldReport = "an earlier report\n";
const std::string kOldPairs = "an earlier pairs table\n";

// The options of the input, with a short --time-limit of its own.
std::vector<std::string> optionsOf(std::string_view text) {
  std::vector<std::string> options = optionLines(text, {"--time-limit"});
  // Appended after optionLines has applied its cap, so the limit is present however many options
  // the input holds.
  options.insert(options.end(), {"--time-limit", "0.2"});
  return options;
}

// What a run of the program returns: parse, run, and the errors main turns
// into statuses. `used` receives the parsed command line.
int runProgram(const std::vector<std::string>& options, std::optional<CommandLine>& used) {
  // The pointers borrow from `options`, which must stay unmodified until parsing is done.
  std::vector<const char*> argv{kProgram};
  for (const auto& option : options) argv.push_back(option.c_str());
  auto parsed = parseCommandLine(static_cast<int>(argv.size()), argv.data());
  if (const auto* status = std::get_if<ExitStatus>(&parsed)) return exitCode(*status);
  auto& commandLine = std::get<CommandLine>(parsed);
  // Stored before the run, so the caller knows the output paths even when runTagsnp throws; a
  // status from the parser leaves it empty.
  used = commandLine;
  try {
    return exitCode(runTagsnp(commandLine));
  } catch (const Error&) {
  } catch (const std::bad_alloc&) {
  }
  return exitCode(ExitStatus::kFailure);
}

std::string checkReport(const std::string& report) {
  if (!report.starts_with("total ")) return "the report does not start with its header";
  const std::size_t count = std::strtoull(report.c_str() + 6, nullptr, 10);
  // Rebuilding the header from the parsed number also rejects odd spellings: "total 02 tag SNP"
  // parses as 2 but does not match "total 2 tag SNP".
  const std::string header =
      "total " + std::to_string(count) + " tag SNP\n\n\n" + std::string(41, '-') + "\n\n";
  if (!report.starts_with(header)) return "the report header is malformed";
  // The header holds five newlines, three after its first line's text and two after the dashes, so
  // a report of 2 tags must hold 7.
  if (static_cast<std::size_t>(std::count(report.begin(), report.end(), '\n')) != 5 + count)
    return "the report does not hold one line per tag SNP";
  return {};
}

}  // namespace

CommandLineResult runCommandLineChecked(std::span<const std::uint8_t> input) {
  const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
  const InputParts part(text);
  static const fs::path directory = makeScratchDirectory("tagsnp_fuzz_cli");
  const std::map<std::string, std::string> inputs{{"people.txt", std::string(part[1])},
                                                  {"names.txt", std::string(part[2])},
                                                  {"list.txt", std::string(part[3])},
                                                  {"tagSNP.out", kOldReport},
                                                  {"p.tsv", kOldPairs}};
  CommandLineResult result;
  std::optional<CommandLine> used;
  result.status = runAmong(directory, inputs, [&] { return runProgram(optionsOf(part[0]), used); });
  // An option may name an output with a leading dot, which leftTemporary would otherwise take for
  // a temporary.
  const auto isOutput = [&](const std::string& name) {
    const auto& tagOutputs = used ? used->tagOutputs : TagOutputPaths{};
    return used && (name == used->outputPath || name == used->pairsPath ||
                    name == tagOutputs.tags || name == tagOutputs.list || name == tagOutputs.bed ||
                    name == tagOutputs.html || name == used->diplotypePairsPath);
  };
  if (const std::string left = leftTemporary(directory, isOutput); !left.empty())
    result.brokenInvariant = "a temporary was left: " + left;
  if (!result.brokenInvariant.empty()) return result;
  if (result.status != 0 || !used) {  // a failure, or --help or --version
    if (const std::string changed = firstChanged(directory, inputs); !changed.empty())
      result.brokenInvariant = "a run that wrote no report changed " + changed;
    return result;
  }
  for (const std::string* path : {&used->peoplePath, &used->namesPath, &used->includePath,
                                  &used->excludePath, &used->tagOutputs.variants}) {
    // Only paths spelled exactly like a seeded file are compared; an unset or unknown path has no
    // expected content.
    const auto known = inputs.find(*path);
    if (known != inputs.end() && readFile(directory / *path) != known->second)
      result.brokenInvariant = "a successful run changed its input " + *path;
  }
  const fs::path report = directory / used->outputPath;
  if (result.brokenInvariant.empty() && used->outputPath != "-" && fs::is_regular_file(report))
    result.brokenInvariant = checkReport(readFile(report));
  return result;
}

}  // namespace tagsnp::fuzz
