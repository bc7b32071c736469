/*
 * Turns a list of SNP names into column numbers and checks two such lists against each other.
 * columnsNamed maps each name to all columns that bear it, then looks the listed names up. Its
 * result is sorted and distinct, which the binary search in requireIncludedNotExcluded relies on.
 */
#include "inputs/snp_lists.h"

#include <algorithm>
#include <unordered_map>

namespace tagsnp {

std::vector<int> columnsNamed(const InputFile& file, const RunTables& tables) {
  std::size_t columnCount = tables.consensusColumns.columnCount;
  // With no column count recorded in the consensus, the number of names stands in for it.
  if (columnCount == 0) columnCount = tables.snpNames.size();
  std::unordered_map<std::string_view, std::vector<int>> columnsOf;
  // The names walked in order (the index finds a name by walking to it).
  auto name = tables.snpNames.begin();
  // Stops at the shorter of the two, so a name beyond the last column counts as unknown.
  for (std::size_t c = 0; c < std::min(columnCount, tables.snpNames.size()); ++c, ++name)
    columnsOf[withoutCarriageReturn(*name)].push_back(static_cast<int>(c));
  std::vector<int> columns;
  // The list has the names file's shape: one name a line.
  std::vector<std::string_view> lines = readFile1(file);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view name = withoutCarriageReturn(lines[i]);
    const std::size_t lineNumber = i + 1;
    // Only tests for a blank line. The name is not trimmed, so spaces around it must match the
    // names file.
    if (name.find_first_not_of(" \t") == std::string_view::npos) continue;
    auto found = columnsOf.find(name);
    if (found == columnsOf.end())
      throw Error(atLine(file.path, lineNumber,
                         "SNP name '" + std::string(name.substr(0, 80)) +
                             "' is not the name of any SNP column in the names file"));
    // A name borne by several columns selects them all.
    columns.insert(columns.end(), found->second.begin(), found->second.end());
  }
  std::sort(columns.begin(), columns.end());
  columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
  return columns;
}

void requireIncludedNotExcluded(const std::vector<int>& include, const std::vector<int>& exclude,
                                const RunTables& tables, const std::string& excludePath) {
  for (int column : include)
    if (std::binary_search(exclude.begin(), exclude.end(), column))
      throw Error({excludePath,
                   {},
                   "SNP '" + std::string(tables.snpNames[static_cast<std::size_t>(column)]) +
                       "' is both included and excluded"});
}

}  // namespace tagsnp
