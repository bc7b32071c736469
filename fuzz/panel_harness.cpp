/*
 * Feeds one fuzz input to the panel program and checks the files it leaves behind. The input's
 * parts become options and input files, laid out beside three old output files in a scratch
 * directory that runAmong prepares. runProgram parses and runs in-process and tells the caller
 * whether parsing got as far as a run. Without a successful run the seeded files must be
 * unchanged; after one, the inputs are compared and each newly written people file is checked
 * against the names file sharing its prefix.
 */
#include "panel_harness.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <new>
#include <sstream>
#include <string_view>
#include <vector>

#include "panel/options.h"
#include "panel/run_panel.h"
#include "scratch_run.h"

namespace tagsnp::fuzz {
namespace {

namespace fs = std::filesystem;

// The options of the input, with the output prefix "out" of its own.
std::vector<std::string> optionsOf(std::string_view text) {
  std::vector<std::string> options = optionLines(text, {"-o", "--output"});
  // Fixing the prefix makes the outputs land on the seeded old files, which is what lets a later
  // comparison tell whether they were touched.
  options.insert(options.end(), {"-o", "out"});
  return options;
}

int runProgram(const std::vector<std::string>& options, bool& parsedAndRun) {
  std::vector<const char*> argv{panel::kProgram};
  for (const auto& option : options) argv.push_back(option.c_str());
  // Parser messages are collected here and dropped.
  std::ostringstream out;
  std::ostringstream err;
  auto parsed = panel::parseOptions(static_cast<int>(argv.size()), argv.data(), out, err);
  if (const auto* status = std::get_if<ExitStatus>(&parsed)) return exitCode(*status);
  // Tells a real run from a parse that ended with a status, which may be 0 without any panel being
  // written.
  parsedAndRun = true;
  try {
    return exitCode(panel::runPanel(std::get<panel::PanelOptions>(parsed)));
  } catch (const Error&) {
  } catch (const std::bad_alloc&) {
  }
  return exitCode(ExitStatus::kFailure);
}

// Accepts ASCII digits only, so an empty label, a sign or a space fails.
bool isNumber(std::string_view label) {
  return !label.empty() &&
         std::all_of(label.begin(), label.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A written panel: labels all digits, one haplotype character per name.
std::string checkPanel(const std::string& people, const std::string& names) {
  // Each name counts by its newline, so an unterminated last name would not be counted.
  const auto nameCount = static_cast<std::size_t>(std::count(names.begin(), names.end(), '\n'));
  std::size_t start = 0;
  while (start < people.size()) {
    const std::size_t end = people.find('\n', start);
    if (end == std::string::npos) return "the people file does not end with a newline";
    const std::string_view line(people.data() + start, end - start);
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return "a people line without a tab";
    if (!isNumber(line.substr(0, tab))) return "a label that is not a number";
    // The tab and everything before it are subtracted: "12\tACG" has 6 characters with the tab at
    // 2, leaving 6 - 2 - 1 = 3, which needs 3 names.
    if (line.size() - tab - 1 != nameCount) return "a haplotype whose length is not the name count";
    start = end + 1;
  }
  return {};
}

}  // namespace

PanelResult runPanelChecked(std::span<const std::uint8_t> input) {
  const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
  const InputParts part(text);
  static const fs::path directory = makeScratchDirectory("tagsnp_fuzz_panel");
  // The fourth part is written under two names, so options can refer to the same bytes as .txt or
  // .bed.
  const std::map<std::string, std::string> files{
      {"in.vcf", std::string(part[1])},      {"types.tsv", std::string(part[2])},
      {"regions.txt", std::string(part[3])}, {"regions.bed", std::string(part[3])},
      {"samples.txt", std::string(part[4])}, {"out.people.txt", "old people\n"},
      {"out.names.txt", "old names\n"},      {"out.legend.tsv", "old legend\n"}};
  PanelResult result;
  bool parsedAndRun = false;
  result.status =
      runAmong(directory, files, [&] { return runProgram(optionsOf(part[0]), parsedAndRun); });
  if (const std::string left = leftTemporary(directory); !left.empty())
    result.brokenInvariant = "a temporary was left: " + left;
  if (!result.brokenInvariant.empty()) return result;
  // Both conditions are needed: a run that threw has parsedAndRun set but a failure status, while
  // a parse that ended with status 0 leaves it false.
  if (result.status != 0 || !parsedAndRun) {
    if (const std::string changed = firstChanged(directory, files); !changed.empty())
      result.brokenInvariant = "a run that wrote no panel changed " + changed;
    return result;
  }
  for (const char* input : {"in.vcf", "types.tsv", "regions.txt", "samples.txt"})
    if (readFile(directory / input) != files.at(input))
      result.brokenInvariant = std::string("a run changed its input ") + input;
  // Every panel written (one, or one per locus of --cores-file).
  constexpr std::string_view kPeople = ".people.txt";
  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (!result.brokenInvariant.empty() || !name.ends_with(kPeople)) continue;
    const std::string people = readFile(entry.path());
    // The seeded text has no tab, so checkPanel would report a leftover old file as broken.
    if (people == files.at("out.people.txt")) continue;  // not written by this run
    // Pairs the two files by prefix: "out.people.txt" gives "out", so its names are read from
    // "out.names.txt".
    const std::string prefix = name.substr(0, name.size() - kPeople.size());
    result.brokenInvariant = checkPanel(people, readFile(directory / (prefix + ".names.txt")));
  }
  return result;
}

}  // namespace tagsnp::fuzz
