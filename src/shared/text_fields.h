// Splitting a line of a tab-separated table.
#pragma once

#include <string_view>
#include <vector>

namespace tagsnp {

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

}  // namespace tagsnp
