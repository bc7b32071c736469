// The files tagsnp-panel writes beside a panel's people file PREFIX.people.txt,
// as its readers find them: the sibling paths and the legend of numbered labels.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/input_file.h"

namespace tagsnp {

inline constexpr std::string_view kPeopleSuffix = ".people.txt";
inline constexpr std::string_view kSamplesSuffix = ".samples.tsv";
inline constexpr std::string_view kLegendSuffix = ".legend.tsv";

// PREFIX + suffix for a people file PREFIX.people.txt; nothing for another
// name or standard input.
std::optional<std::string> panelSibling(std::string_view peoplePath, std::string_view suffix);

// The legend's labels by number: labels[n - 1] is the label numbered n.
// '#' lines are notes; the header is "number<TAB>label". Throws Error
// naming the line of a malformed row.
std::vector<std::string> readLegend(const InputFile& legend);

}  // namespace tagsnp
