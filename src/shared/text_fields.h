// Text helpers the readers and writers share: a line without its CR, and the
// fields of a line of a tab-separated table.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace tagsnp {

// A line as a report or a list shows it: without a trailing CR.
inline std::string_view withoutCarriageReturn(std::string_view text) {
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return text;
}

// The fields between tabs, empty ones included; a line without a tab is
// one field.
inline std::vector<std::string_view> splitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const auto tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

// The index of the field `name` among `fields` (a header line's), or
// fields.size() when there is none.
inline std::size_t fieldIndex(const std::vector<std::string_view>& fields, std::string_view name) {
  std::size_t at = 0;
  while (at < fields.size() && fields[at] != name) ++at;
  return at;
}

}  // namespace tagsnp
