/*
 * Turns -s or -S into one keep flag per VCF sample. chooseSamples picks the parser for the option
 * given, both parsers fill the same SampleChoice, and selectSamples looks its names up among the
 * VCF's samples. An empty result means that neither option was given; selectSamples throws rather
 * than return flags that keep no sample.
 */
#include "panel/samples.h"

#include <algorithm>
#include <unordered_map>

#include "shared/diagnostics.h"
#include "shared/input_file.h"

namespace tagsnp::panel {

namespace {

// Messages name this many unknown samples, then say how many more.
constexpr std::size_t kNamesShown = 10;

}  // namespace

// "^A,,B" gives exclude with the names A and B: the caret counts only at the very start, and empty
// pieces are skipped.
SampleChoice parseSampleList(std::string_view text) {
  SampleChoice choice;
  if (text.starts_with('^')) {
    choice.exclude = true;
    text.remove_prefix(1);
  }
  for (;;) {
    const auto comma = text.find(',');
    if (const auto name = text.substr(0, comma); !name.empty()) choice.names.emplace_back(name);
    if (comma == std::string_view::npos) return choice;
    text.remove_prefix(comma + 1);
  }
}

SampleChoice readSampleFile(const std::string& pathOrCaretPath) {
  SampleChoice choice;
  choice.exclude = pathOrCaretPath.starts_with('^');
  choice.source = pathOrCaretPath.substr(choice.exclude ? 1 : 0);
  std::string reason;
  const auto file = loadFile(choice.source, reason, false);
  if (!file) throw Error({choice.source, "", "cannot open the samples file: " + reason});
  std::string_view text = file->text();
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a final newline end is npos, and end + 1 would wrap to 0, so text would never shrink
    // and the loop never end.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) choice.names.emplace_back(line);
  }
  return choice;
}

std::vector<bool> selectSamples(const SampleChoice& choice,
                                const std::vector<std::string>& vcfSamples,
                                const std::string& vcfPath) {
  // The keys are views into vcfSamples, which must stay unchanged while the map is used.
  std::unordered_map<std::string_view, std::size_t> indexOf;
  for (std::size_t index = 0; index < vcfSamples.size(); ++index)
    indexOf.emplace(vcfSamples[index], index);
  // Flags start as what an unnamed sample gets, and each name found sets the opposite. With
  // samples A, B and C, "B" gives 0, 1, 0 and "^B" gives 1, 0, 1.
  std::vector<bool> selected(vcfSamples.size(), choice.exclude);
  std::vector<std::string> unknown;
  for (const auto& name : choice.names) {
    const auto it = indexOf.find(name);
    if (it == indexOf.end()) {
      if (std::find(unknown.begin(), unknown.end(), name) == unknown.end()) unknown.push_back(name);
      continue;
    }
    selected[it->second] = !choice.exclude;
  }
  const std::string option = choice.source.empty() ? "-s" : "-S";
  if (!unknown.empty()) {
    std::string named;
    for (std::size_t index = 0; index < std::min(unknown.size(), kNamesShown); ++index)
      named += (index == 0 ? "" : ", ") + unknown[index];
    // With 12 unknown names, 10 are listed and then " and 2 more".
    if (unknown.size() > kNamesShown)
      named += " and " + std::to_string(unknown.size() - kNamesShown) + " more";
    const bool one = unknown.size() == 1;
    throw Error({choice.source, "",
                 (one ? "sample " : "samples ") + named + " of " + option + (one ? " is" : " are") +
                     " not in " + vcfPath});
  }
  // Also true for a VCF without samples, where there is no flag to test.
  if (std::none_of(selected.begin(), selected.end(), [](bool kept) { return kept; }))
    throw Error({choice.source, "", option + " leaves no sample of " + vcfPath});
  return selected;
}

std::vector<bool> chooseSamples(const std::optional<std::string>& list,
                                const std::optional<std::string>& file,
                                const std::vector<std::string>& vcfSamples,
                                const std::string& vcfPath) {
  if (!list && !file) return {};
  const auto choice = list ? parseSampleList(*list) : readSampleFile(*file);
  return selectSamples(choice, vcfSamples, vcfPath);
}

}  // namespace tagsnp::panel
