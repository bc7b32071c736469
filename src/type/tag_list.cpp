/*
 * Turns listed SNP names into panel column indexes by looking each line up in a map built from the
 * panel's names. If the first line is a report's total, reading starts after the line of dashes
 * and the names found are counted against that total at the end; otherwise each line that is not
 * blank is taken as a name.
 */
#include "type/tag_list.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <unordered_map>

#include "io.h"
#include "shared/text_fields.h"
#include "shared/diagnostics.h"

namespace tagsnp::type {
namespace {

bool isBlank(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

// N of a report's first line "total N tag SNP", or -1 when it is none.
long long reportedCount(std::string_view line) {
  constexpr std::string_view kStart = "total ";
  constexpr std::string_view kEnd = " tag SNP";
  // In "total tag SNP" one space serves both ends, so the length below wraps to a huge value;
  // substr cuts it to the rest of the line, "tag SNP", which is no number and gives -1.
  if (!line.starts_with(kStart) || !line.ends_with(kEnd)) return -1;
  std::string_view digits = line.substr(kStart.size(), line.size() - kStart.size() - kEnd.size());
  long long count = -1;
  auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  // The number must fill the whole field: "12x" stops at the x and gives -1.
  return error == std::errc{} && stop == digits.data() + digits.size() ? count : -1;
}

}  // namespace

std::vector<int> readTags(const InputFile& file, const std::vector<std::string_view>& names) {
  std::unordered_map<std::string_view, int> columnOf;
  // Filled from last column to first, so a repeated name keeps its lowest column: for A, B, A the
  // entry for A ends as 0.
  for (std::size_t c = names.size(); c-- > 0;)
    columnOf[withoutCarriageReturn(names[c])] = static_cast<int>(c);
  const std::vector<std::string_view> lines = readFile1(file);
  std::size_t first = 0;
  const long long reported =
      lines.empty() ? -1 : reportedCount(withoutCarriageReturn(lines.front()));
  if (reported >= 0) {
    const auto dashes = std::find_if(lines.begin(), lines.end(), [](std::string_view line) {
      line = withoutCarriageReturn(line);
      return !line.empty() && line.find_first_not_of('-') == std::string_view::npos;
    });
    if (dashes == lines.end())
      throw Error(atLine(file.path, lines.size(),
                         "the report ends before its line of dashes and its SNP names"));
    first = static_cast<std::size_t>(dashes - lines.begin()) + 1;
  }
  std::vector<int> tags;
  long long listed = 0;
  for (std::size_t i = first; i < lines.size(); ++i) {
    const std::string_view name = withoutCarriageReturn(lines[i]);
    if (isBlank(name)) continue;
    // Counted before repeats are dropped, so N is compared with the lines that name a SNP, not
    // with the columns returned.
    ++listed;
    const auto found = columnOf.find(name);
    if (found == columnOf.end())
      throw Error(atLine(file.path, i + 1,
                         "tag SNP '" + std::string(name.substr(0, 80)) +
                             "' is not the name of any SNP column in the panel's names file"));
    if (std::find(tags.begin(), tags.end(), found->second) == tags.end())
      tags.push_back(found->second);
  }
  if (reported >= 0 && listed != reported)
    throw Error(atLine(file.path, 1,
                       "the report says " + std::to_string(reported) + " tag SNPs but names " +
                           std::to_string(listed)));
  return tags;
}

}  // namespace tagsnp::type
