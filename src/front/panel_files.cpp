/*
 * Derives the paths of a panel's companion files from its people path, and reads the legend into a
 * vector whose positions stand for the numbers in the file.
 */
#include "front/panel_files.h"

#include <charconv>

#include "io.h"
#include "select/snp_lists.h"
#include "shared/diagnostics.h"

namespace tagsnp {

std::optional<std::string> panelSibling(std::string_view peoplePath, std::string_view suffix) {
  // This test also keeps the length subtraction below from wrapping; "a.people.txt" with
  // ".legend.tsv" gives "a.legend.tsv".
  if (!peoplePath.ends_with(kPeopleSuffix)) return std::nullopt;
  return std::string(peoplePath.substr(0, peoplePath.size() - kPeopleSuffix.size())) +
         std::string(suffix);
}

std::vector<std::string> readLegend(const InputFile& legend) {
  const std::vector<std::string_view> lines = readFile1(legend);
  std::vector<std::string> labels;
  bool header = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = withoutCarriageReturn(lines[i]);
    // An empty line is passed over only at the very end; elsewhere it fails as a malformed header
    // or row.
    if (line.starts_with('#') || (line.empty() && i + 1 == lines.size())) continue;
    if (!header) {
      if (line != "number\tlabel")
        throw Error(atLine(legend.path, i + 1, "expected the header 'number<TAB>label'"));
      header = true;
      continue;
    }
    const std::size_t tab = line.find('\t');
    std::size_t number = 0;
    const std::string_view digits = line.substr(0, tab);
    const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // Rows must count 1, 2, 3 without gap or repeat, so that position gives the number. The digits
    // must be used up, so "2x" is refused.
    if (tab == std::string_view::npos || error != std::errc{} ||
        stop != digits.data() + digits.size() || number != labels.size() + 1)
      throw Error(atLine(legend.path, i + 1,
                         "expected the number " + std::to_string(labels.size() + 1) +
                             ", a tab and its label"));
    labels.emplace_back(line.substr(tab + 1));
  }
  return labels;
}

}  // namespace tagsnp
