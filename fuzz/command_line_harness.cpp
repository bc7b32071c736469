#include "command_line_harness.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "run.h"

namespace tagsnp::fuzz {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSeparator = "@@\n";
constexpr std::size_t kMostOptions = 16;
const std::string kOldReport = "an earlier report\n";
const std::string kOldPairs = "an earlier pairs table\n";

std::vector<std::string_view> split(std::string_view text) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(kSeparator);
    if (at == std::string_view::npos) break;
    parts.push_back(text.substr(0, at));
    text.remove_prefix(at + kSeparator.size());
  }
  parts.push_back(text);
  return parts;
}

// The options of the input: one a line, '/' made harmless, --time-limit
// replaced by a short one.
std::vector<std::string> optionsOf(std::string_view text) {
  std::vector<std::string> options;
  bool skipValue = false;
  std::size_t start = 0;
  while (start < text.size() && options.size() < kMostOptions) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string option(text.substr(start, end - start));
    start = end + 1;
    std::replace(option.begin(), option.end(), '/', '_');
    std::replace(option.begin(), option.end(), '\0', '_');
    if (skipValue) {
      skipValue = false;
      continue;
    }
    if (option == "--time-limit") {
      skipValue = true;
      continue;
    }
    if (option.starts_with("--time-limit=")) continue;
    options.push_back(std::move(option));
  }
  options.insert(options.end(), {"--time-limit", "0.2"});
  return options;
}

void write(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary)
      .write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The scratch directory, made once per process and emptied for each input.
const fs::path& scratchDirectory() {
  static const fs::path directory = [] {
    std::string pattern =
        (fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path())
            .append("tagsnp_fuzz_cli.XXXXXX")
            .string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no scratch directory");
    return fs::path(pattern);
  }();
  return directory;
}

// What a run of the program returns: parse, run, and the errors main turns
// into statuses. `used` receives the parsed command line.
int runProgram(const std::vector<std::string>& options, std::optional<CommandLine>& used) {
  std::vector<const char*> argv{kProgram};
  for (const auto& option : options) argv.push_back(option.c_str());
  auto parsed = parseCommandLine(static_cast<int>(argv.size()), argv.data());
  if (const auto* status = std::get_if<ExitStatus>(&parsed)) return exitCode(*status);
  auto& commandLine = std::get<CommandLine>(parsed);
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
  const std::string header =
      "total " + std::to_string(count) + " tag SNP\n\n\n" + std::string(41, '-') + "\n\n";
  if (!report.starts_with(header)) return "the report header is malformed";
  if (static_cast<std::size_t>(std::count(report.begin(), report.end(), '\n')) != 5 + count)
    return "the report does not hold one line per tag SNP";
  return {};
}

}  // namespace

CommandLineResult runCommandLineChecked(std::span<const std::uint8_t> input) {
  const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
  const auto parts = split(text);
  const auto part = [&](std::size_t i) { return i < parts.size() ? parts[i] : std::string_view(); };
  const fs::path& directory = scratchDirectory();
  for (const auto& entry : fs::directory_iterator(directory)) fs::remove_all(entry.path());
  const std::map<std::string, std::string> inputs{{"people.txt", std::string(part(1))},
                                                  {"names.txt", std::string(part(2))},
                                                  {"list.txt", std::string(part(3))},
                                                  {"tagSNP.out", kOldReport},
                                                  {"p.tsv", kOldPairs}};
  for (const auto& [name, content] : inputs) write(directory / name, content);

  // Standard input is empty, so that '-' as an input never waits.
  static const bool noInput = std::freopen("/dev/null", "r", stdin) != nullptr;
  (void)noInput;
  const fs::path before = fs::current_path();
  fs::current_path(directory);
  CommandLineResult result;
  std::optional<CommandLine> used;
  result.status = runProgram(optionsOf(part(0)), used);
  fs::current_path(before);

  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    const auto& tagOutputs = used ? used->tagOutputs : TagOutputPaths{};
    const bool named =
        used && (name == used->outputPath || name == used->pairsPath || name == tagOutputs.tags ||
                 name == tagOutputs.list || name == tagOutputs.bed || name == tagOutputs.html ||
                 name == used->diplotypePairsPath);
    if (name.starts_with(".") && !named) result.brokenInvariant = "a temporary was left: " + name;
  }
  if (!result.brokenInvariant.empty()) return result;
  if (result.status != 0 || !used) {  // a failure, or --help or --version
    for (const auto& [name, content] : inputs)
      if (read(directory / name) != content)
        result.brokenInvariant = "a run that wrote no report changed " + name;
    return result;
  }
  for (const std::string* path : {&used->peoplePath, &used->namesPath, &used->includePath,
                                  &used->excludePath, &used->tagOutputs.variants}) {
    const auto known = inputs.find(*path);
    if (known != inputs.end() && read(directory / *path) != known->second)
      result.brokenInvariant = "a successful run changed its input " + *path;
  }
  const fs::path report = directory / used->outputPath;
  if (result.brokenInvariant.empty() && used->outputPath != "-" && fs::is_regular_file(report))
    result.brokenInvariant = checkReport(read(report));
  return result;
}

}  // namespace tagsnp::fuzz
