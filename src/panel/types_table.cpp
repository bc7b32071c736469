#include "panel/types_table.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string_view>
#include <unordered_set>

#include "shared/diagnostics.h"
#include "shared/text_fields.h"

namespace tagsnp::panel {

TypesTable readTypesTable(const std::string& path) {
  std::ifstream in(path);
  if (!in)
    throw Error({path, "", std::string("cannot open the types table: ") + std::strerror(errno)});
  TypesTable table{path, {}, {}};
  std::string line;
  for (std::size_t lineNumber = 1; std::getline(in, line); ++lineNumber) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    const auto where = std::to_string(lineNumber);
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
    const auto [it, inserted] = table.rowOf.try_emplace(row.sample, table.rows.size());
    if (!inserted) {
      throw Error({path, where,
                   "sample " + row.sample + " is listed twice (first on line " +
                       std::to_string(table.rows[it->second].line) + ")"});
    }
    table.rows.push_back(std::move(row));
  }
  if (in.bad()) throw Error({path, "", "read error"});
  return table;
}

void requireSamplesPresent(const TypesTable& table, const std::vector<std::string>& vcfSamples,
                           const std::string& vcfPath) {
  const std::unordered_set<std::string_view> present(vcfSamples.begin(), vcfSamples.end());
  for (const auto& row : table.rows) {
    if (!present.contains(row.sample)) {
      throw Error(
          {table.path, std::to_string(row.line), "sample " + row.sample + " is not in " + vcfPath});
    }
  }
}

}  // namespace tagsnp::panel
