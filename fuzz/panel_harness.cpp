#include "panel_harness.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <sstream>
#include <string_view>
#include <vector>

#include "panel/options.h"
#include "panel/run_panel.h"

namespace tagsnp::fuzz {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSeparator = "@@\n";
constexpr std::size_t kMostOptions = 16;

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

// The options of the input, '/' made harmless, any output prefix dropped
// for "out".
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
    if (option == "-o" || option == "--output") {
      skipValue = true;
      continue;
    }
    if (option.starts_with("--output=") || (option.starts_with("-o") && option.size() > 2))
      continue;
    options.push_back(std::move(option));
  }
  options.insert(options.end(), {"-o", "out"});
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
            .append("tagsnp_fuzz_panel.XXXXXX")
            .string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no scratch directory");
    return fs::path(pattern);
  }();
  return directory;
}

int runProgram(const std::vector<std::string>& options, bool& parsedAndRun) {
  std::vector<const char*> argv{panel::kProgram};
  for (const auto& option : options) argv.push_back(option.c_str());
  std::ostringstream out;
  std::ostringstream err;
  auto parsed = panel::parseOptions(static_cast<int>(argv.size()), argv.data(), out, err);
  if (const auto* status = std::get_if<ExitStatus>(&parsed)) return exitCode(*status);
  parsedAndRun = true;
  try {
    return exitCode(panel::runPanel(std::get<panel::PanelOptions>(parsed)));
  } catch (const Error&) {
  } catch (const std::bad_alloc&) {
  }
  return exitCode(ExitStatus::kFailure);
}

bool isNumber(std::string_view label) {
  return !label.empty() &&
         std::all_of(label.begin(), label.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A written panel: labels all digits, one haplotype character per name.
std::string checkPanel(const std::string& people, const std::string& names) {
  const auto nameCount = static_cast<std::size_t>(std::count(names.begin(), names.end(), '\n'));
  std::size_t start = 0;
  while (start < people.size()) {
    const std::size_t end = people.find('\n', start);
    if (end == std::string::npos) return "the people file does not end with a newline";
    const std::string_view line(people.data() + start, end - start);
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return "a people line without a tab";
    if (!isNumber(line.substr(0, tab))) return "a label that is not a number";
    if (line.size() - tab - 1 != nameCount) return "a haplotype whose length is not the name count";
    start = end + 1;
  }
  return {};
}

}  // namespace

PanelResult runPanelChecked(std::span<const std::uint8_t> input) {
  const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
  const auto parts = split(text);
  const auto part = [&](std::size_t i) { return i < parts.size() ? parts[i] : std::string_view(); };
  const fs::path& directory = scratchDirectory();
  for (const auto& entry : fs::directory_iterator(directory)) fs::remove_all(entry.path());
  const std::map<std::string, std::string> files{
      {"in.vcf", std::string(part(1))},      {"types.tsv", std::string(part(2))},
      {"regions.txt", std::string(part(3))}, {"regions.bed", std::string(part(3))},
      {"samples.txt", std::string(part(4))}, {"out.people.txt", "old people\n"},
      {"out.names.txt", "old names\n"},      {"out.legend.tsv", "old legend\n"}};
  for (const auto& [name, content] : files) write(directory / name, content);

  static const bool noInput = std::freopen("/dev/null", "r", stdin) != nullptr;
  (void)noInput;
  const fs::path before = fs::current_path();
  fs::current_path(directory);
  PanelResult result;
  bool parsedAndRun = false;
  result.status = runProgram(optionsOf(part(0)), parsedAndRun);
  fs::current_path(before);

  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".")) result.brokenInvariant = "a temporary was left: " + name;
  }
  if (!result.brokenInvariant.empty()) return result;
  if (result.status != 0 || !parsedAndRun) {
    for (const auto& [name, content] : files)
      if (read(directory / name) != content)
        result.brokenInvariant = "a run that wrote no panel changed " + name;
    return result;
  }
  for (const char* input : {"in.vcf", "types.tsv", "regions.txt", "samples.txt"})
    if (read(directory / input) != files.at(input))
      result.brokenInvariant = std::string("a run changed its input ") + input;
  // Every panel written (one, or one per locus of --cores-file).
  constexpr std::string_view kPeople = ".people.txt";
  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (!result.brokenInvariant.empty() || !name.ends_with(kPeople)) continue;
    const std::string people = read(entry.path());
    if (people == files.at("out.people.txt")) continue;  // not written by this run
    const std::string prefix = name.substr(0, name.size() - kPeople.size());
    result.brokenInvariant = checkPanel(people, read(directory / (prefix + ".names.txt")));
  }
  return result;
}

}  // namespace tagsnp::fuzz
