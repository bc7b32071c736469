/*
 * Builds the paths of a panel's files from a shared prefix and a suffix per kind, and checks two
 * of those files against what the panel should hold. Content that does not fit ends in an Error
 * naming the file.
 */
#include "shared/panel_files.h"

#include <algorithm>
#include <charconv>

#include "shared/diagnostics.h"
#include "shared/text_fields.h"

namespace tagsnp {

// The legend's case leaves the switch for the final return, so every path returns a suffix.
std::string_view suffixOf(PanelFile file) {
  switch (file) {
    case PanelFile::kPeople:
      return ".people.txt";
    case PanelFile::kNames:
      return ".names.txt";
    case PanelFile::kVariants:
      return ".variants.tsv";
    case PanelFile::kSamples:
      return ".samples.tsv";
    case PanelFile::kLegend:
      break;
  }
  return ".legend.tsv";
}

std::string panelPath(std::string_view prefix, PanelFile file) {
  return std::string(prefix) + std::string(suffixOf(file));
}

// With of = kPeople and wanted = kNames, "run.people.txt" gives "run.names.txt". A path that is
// nothing but the suffix has no prefix and gives nullopt.
std::optional<std::string> panelSibling(std::string_view path, PanelFile of, PanelFile wanted) {
  const std::string_view suffix = suffixOf(of);
  if (!path.ends_with(suffix) || path.size() == suffix.size()) return std::nullopt;
  path.remove_suffix(suffix.size());
  return panelPath(path, wanted);
}

void requireSamplesFit(const InputFile& samples, std::size_t haplotypes,
                       std::string_view peoplePath) {
  const std::string_view text = samples.text();
  std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  // A last line without a newline still counts: "h\na\nb" has two newlines but three lines, so two
  // rows.
  if (!text.empty() && text.back() != '\n') ++lines;
  const std::size_t rows = lines > 0 ? lines - 1 : 0;  // the header aside
  if (rows == haplotypes) return;
  throw Error({samples.path,
               {},
               "describes " + std::to_string(rows) + " haplotypes, but " + std::string(peoplePath) +
                   " holds " + std::to_string(haplotypes) +
                   ": the panel's files are not from one tagsnp-panel run (make the panel again, "
                   "or remove the stale " +
                   samples.path + ")"});
}

std::vector<std::string> readLegend(const InputFile& legend) {
  std::string_view text = legend.text();
  std::vector<std::string> labels;
  bool header = false;
  for (std::size_t lineNumber = 1; !text.empty(); ++lineNumber) {
    const std::size_t end = text.find('\n');
    const std::string_view line = withoutCarriageReturn(text.substr(0, end));
    // Without a final newline `end` is npos, and npos + 1 would wrap to 0 and loop forever, so the
    // rest is dropped explicitly.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Comment lines are skipped anywhere but still counted, so messages give the file's own line
    // numbers.
    if (line.starts_with('#')) continue;
    if (!header) {
      if (line != kLegendHeader)
        throw Error(atLine(legend.path, lineNumber, "expected the header 'number<TAB>label'"));
      header = true;
      continue;
    }
    const std::size_t tab = line.find('\t');
    const std::string_view digits = line.substr(0, tab);
    std::size_t number = 0;
    const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // Numbers must run 1, 2, 3 without gaps or repeats, which lets label n sit at index n - 1:
    // after two labels only 3 is accepted. "3x" fails because parsing stops before the tab.
    if (tab == std::string_view::npos || error != std::errc{} ||
        stop != digits.data() + digits.size() || number != labels.size() + 1)
      throw Error(atLine(legend.path, lineNumber,
                         "expected the number " + std::to_string(labels.size() + 1) +
                             ", a tab and its label"));
    labels.emplace_back(line.substr(tab + 1));
  }
  return labels;
}

}  // namespace tagsnp
