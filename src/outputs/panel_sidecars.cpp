/*
 * Derives the samples sidecar's path from the people file's name and refuses a sidecar whose
 * number of rows differs from the number of haplotypes; the rows' contents are not compared.
 */
#include "outputs/panel_sidecars.h"

#include <algorithm>

#include "shared/diagnostics.h"

namespace tagsnp {

std::optional<std::string> siblingSamplesPath(std::string_view peoplePath) {
  constexpr std::string_view kPeopleSuffix = ".people.txt";
  // A path that is nothing but the suffix has no stem to build a sibling name from.
  if (!peoplePath.ends_with(kPeopleSuffix) || peoplePath.size() == kPeopleSuffix.size())
    return std::nullopt;
  peoplePath.remove_suffix(kPeopleSuffix.size());
  return std::string(peoplePath) + ".samples.tsv";
}

void requireSamplesFit(const InputFile& sidecar, std::size_t haplotypes,
                       std::string_view peoplePath) {
  const std::string_view text = sidecar.text();
  std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  // A last line without a newline counts too: "h\na\nb" has 2 newlines, 3 lines and 2 rows. An
  // empty file gives 0 rows.
  if (!text.empty() && text.back() != '\n') ++lines;
  const std::size_t rows = lines > 0 ? lines - 1 : 0;  // the header aside
  if (rows == haplotypes) return;
  throw Error({sidecar.path,
               {},
               "describes " + std::to_string(rows) + " haplotypes, but " + std::string(peoplePath) +
                   " holds " + std::to_string(haplotypes) +
                   ": the panel's files are not from one tagsnp-panel run (make the panel again, "
                   "or remove the stale " +
                   sidecar.path + ")"});
}

}  // namespace tagsnp
