/*
 * Reads the table into rows plus a map from sample to row index, and checks its samples against
 * those of a VCF. The file is loaded whole and cut into views line by line; strings are made for
 * accepted rows. Each row keeps its line number, so that the later check can still point at it.
 */
#include "panel/types_table.h"

#include <string_view>
#include <unordered_set>

#include "shared/diagnostics.h"
#include "shared/input_file.h"
#include "shared/text_fields.h"

namespace tagsnp::panel {

TypesTable readTypesTable(const std::string& path) {
  std::string reason;
  const auto file = loadFile(path, reason, false);
  if (!file) throw Error({path, "", "cannot open the types table: " + reason});
  TypesTable table{path, {}, {}};
  std::string_view text = file->text();
  for (std::size_t lineNumber = 1; !text.empty(); ++lineNumber) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline takes the rest of the text, which ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // Skipped lines still count, so the numbers in messages match the file.
    if (line.empty() || line.front() == '#') continue;
    const auto where = std::to_string(lineNumber);
    // A label is written to the legend and the people file as it is.
    if (line.find('\0') != std::string_view::npos)
      throw Error({path, where, "the line holds a NUL byte"});
    const auto fields = splitTabs(line);
    if (fields.size() != 3) {
      throw Error(
          {path, where,
           "expected 3 tab-separated fields (sample, type of the first haplotype, type of the "
           "second haplotype), found " +
               std::to_string(fields.size())});
    }
    for (const auto field : fields)
      if (field.empty()) throw Error({path, where, "empty field"});
    SampleTypes row{std::string(fields[0]), std::string(fields[1]), std::string(fields[2]),
                    lineNumber};
    // The index is that of the row about to be appended. For a repeated sample the map keeps the
    // earlier row, whose line the message gives.
    const auto [it, inserted] = table.rowOf.try_emplace(row.sample, table.rows.size());
    if (!inserted) {
      throw Error({path, where,
                   "sample " + row.sample + " is listed twice (first on line " +
                       std::to_string(table.rows[it->second].line) + ")"});
    }
    table.rows.push_back(std::move(row));
  }
  return table;
}

void requireSamplesPresent(const TypesTable& table, const std::vector<std::string>& vcfSamples,
                           const std::string& vcfPath) {
  // The set holds views into vcfSamples, which outlives it.
  const std::unordered_set<std::string_view> present(vcfSamples.begin(), vcfSamples.end());
  for (const auto& row : table.rows) {
    if (!present.contains(row.sample)) {
      throw Error(
          {table.path, std::to_string(row.line), "sample " + row.sample + " is not in " + vcfPath});
    }
  }
}

}  // namespace tagsnp::panel
