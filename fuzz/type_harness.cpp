#include "type_harness.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <string_view>
#include <vector>

#include "shared/text_fields.h"
#include "type/options.h"
#include "type/run.h"

namespace tagsnp::fuzz {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSeparator = "@@\n";
constexpr std::size_t kMostOptions = 16;
const std::string kOldTable = "an earlier table\n";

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

// The options of the input, '/' made harmless, the output and the time
// limit replaced.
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
    if (option == "-o" || option == "--output" || option == "--time-limit") {
      skipValue = true;
      continue;
    }
    if (option.starts_with("--output=") || option.starts_with("--time-limit=") ||
        (option.starts_with("-o") && option.size() > 2))
      continue;
    options.push_back(std::move(option));
  }
  options.insert(options.end(), {"-o", "out.tsv"});
  if (std::find(options.begin(), options.end(), "--cv") != options.end())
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

const fs::path& scratchDirectory() {
  static const fs::path directory = [] {
    std::string pattern =
        (fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path())
            .append("tagsnp_fuzz_type.XXXXXX")
            .string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no scratch directory");
    return fs::path(pattern);
  }();
  return directory;
}

int runProgram(const std::vector<std::string>& options, std::optional<type::TypeOptions>& used) {
  std::vector<const char*> argv{type::kProgram};
  for (const auto& option : options) argv.push_back(option.c_str());
  auto parsed = type::parseTypeOptions(static_cast<int>(argv.size()), argv.data());
  if (const auto* status = std::get_if<ExitStatus>(&parsed)) return exitCode(*status);
  used = std::get<type::TypeOptions>(parsed);
  try {
    return exitCode(type::runTyper(*used));
  } catch (const Error&) {
  } catch (const std::bad_alloc&) {
  }
  return exitCode(ExitStatus::kFailure);
}

// A typing table: the header, then rows of five fields.
std::string checkTypingTable(const std::string& table) {
  std::size_t start = 0;
  bool header = true;
  while (start < table.size()) {
    const std::size_t end = table.find('\n', start);
    if (end == std::string::npos) return "the table does not end with a newline";
    const auto fields = splitTabs(std::string_view(table).substr(start, end - start));
    start = end + 1;
    if (fields.size() != 5) return "a table row without five fields";
    if (header) {
      if (fields[0] != "sample" || fields[2] != "status") return "the table's header is wrong";
      header = false;
      continue;
    }
    const bool several = fields[3].find(',') != std::string_view::npos;
    if (fields[2] == "unique" ? several : fields[2] == "ambiguous" ? !several : fields[2] != "none")
      return "a row whose status does not fit its candidates";
  }
  return {};
}

}  // namespace

TypeResult runTypeChecked(std::span<const std::uint8_t> input) {
  const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
  const auto parts = split(text);
  const auto part = [&](std::size_t i) { return i < parts.size() ? parts[i] : std::string_view(); };
  const fs::path& directory = scratchDirectory();
  for (const auto& entry : fs::directory_iterator(directory)) fs::remove_all(entry.path());
  const std::map<std::string, std::string> files{{"people.txt", std::string(part(1))},
                                                 {"names.txt", std::string(part(2))},
                                                 {"tags.txt", std::string(part(3))},
                                                 {"haplotypes.txt", std::string(part(4))},
                                                 {"in.vcf", std::string(part(5))},
                                                 {"list.txt", std::string(part(6))},
                                                 {"out.tsv", kOldTable}};
  for (const auto& [name, content] : files) write(directory / name, content);

  static const bool noInput = std::freopen("/dev/null", "r", stdin) != nullptr;
  (void)noInput;
  const fs::path before = fs::current_path();
  fs::current_path(directory);
  TypeResult result;
  std::optional<type::TypeOptions> used;
  result.status = runProgram(optionsOf(part(0)), used);
  fs::current_path(before);

  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".")) result.brokenInvariant = "a temporary was left: " + name;
  }
  if (!result.brokenInvariant.empty()) return result;
  if (result.status != 0 || !used) {
    for (const auto& [name, content] : files)
      if (read(directory / name) != content)
        result.brokenInvariant = "a run that wrote no table changed " + name;
    return result;
  }
  for (const auto& [name, content] : files)
    if (name != "out.tsv" && read(directory / name) != content)
      result.brokenInvariant = "a run changed its input " + name;
  if (result.brokenInvariant.empty() && used->folds == 0)
    result.brokenInvariant = checkTypingTable(read(directory / "out.tsv"));
  return result;
}

}  // namespace tagsnp::fuzz
