/*
 * Turns a file into distinct pairs of kept types, each type given as its row in the type table.
 * The first line decides how the file is read: the samples header leads to pairing each sample's
 * two rows, anything else to parsing `a/b` lines. Both ways look type keys up among the first
 * typeNum rows, put the smaller index first, and gather what they leave out into one diagnostic.
 * The tables must therefore be counted and rid of single-member types beforehand.
 */
#include "inputs/diplotype_list.h"

#include <algorithm>
#include <unordered_map>

#include "shared/panel_files.h"
#include "shared/text_fields.h"

namespace tagsnp {
namespace {

// Strips spaces and tabs only and returns a view into `text`. Once a first other character is
// found a last one exists too, so the second search cannot fail.
std::string_view trimmed(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}


// Sorting brings equal pairs together, which std::unique needs: {0,2}, {0,1}, {0,2} becomes {0,1},
// {0,2}.
std::vector<Diplotype> distinctInTypeOrder(std::vector<Diplotype> diplotypes) {
  const auto byTypes = [](Diplotype x, Diplotype y) {
    return std::pair(x.first, x.second) < std::pair(y.first, y.second);
  };
  std::sort(diplotypes.begin(), diplotypes.end(), byTypes);
  diplotypes.erase(std::unique(diplotypes.begin(), diplotypes.end()), diplotypes.end());
  return diplotypes;
}

// The diplotypes of the samples of a samples sidecar.
DiplotypeList diplotypesOfSamples(const InputFile& file, const std::vector<std::string_view>& lines,
                                  const RunTables& tables, std::string_view peoplePath) {
  requireSamplesFit(file, tables.counts.peopleNum, peoplePath);
  std::unordered_map<std::int64_t, int> keptType;
  for (std::size_t t = 0; t < tables.counts.typeNum; ++t)
    keptType.emplace(tables.castTable.rows[t].typeKey, static_cast<int>(t));
  std::unordered_map<std::size_t, int> typeOfLine;  // people-file line -> kept type
  // Each removed type had exactly one row, so subtracting their number gives the rows of kept
  // types: 7 read and 2 removed leave 5.
  const std::size_t active = tables.counts.peopleNum - tables.counts.alleleNumberOne;
  for (std::size_t r = 0; r < active && r < tables.people.size(); ++r) {
    const PersonRecord& record = tables.people[r];
    if (const auto found = keptType.find(record.typeKey); found != keptType.end())
      typeOfLine.emplace(record.line, found->second);
  }
  // The map has no useful order, so this list keeps the file's order and makes the sample named in
  // the warning the first one left out.
  std::vector<std::string_view> samples;                           // in order of first row
  std::unordered_map<std::string_view, std::vector<int>> typesOf;  // -1: not kept
  for (std::size_t row = 1; row < lines.size(); ++row) {
    const std::string_view line = withoutCarriageReturn(lines[row]);
    if (line.empty()) continue;
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos || tab == 0)
      throw Error(
          atLine(file.path, row + 1, "expected a sample, a tab and its haplotype (1 or 2)"));
    const std::string_view sample = line.substr(0, tab);
    auto [entry, added] = typesOf.try_emplace(sample);
    if (added) samples.push_back(sample);
    const auto found = typeOfLine.find(row);
    // A row of a type that is not kept still adds an entry, so the size counts all of the sample's
    // haplotypes.
    entry->second.push_back(found == typeOfLine.end() ? -1 : found->second);
  }
  DiplotypeList list;
  std::size_t leftOut = 0;
  for (std::string_view sample : samples) {
    const std::vector<int>& types = typesOf[sample];
    // The size is tested first, which makes types[1] valid to read. A sample with one row or three
    // is left out just like one with a type not kept.
    if (types.size() != 2 || types[0] < 0 || types[1] < 0) {
      // Only the quoted name is stored for now; the sentence around it needs the final count and
      // is built after the loop.
      if (leftOut++ == 0) list.leftOut = Diagnostic{file.path, {}, "'" + std::string(sample) + "'"};
      continue;
    }
    list.diplotypes.push_back({std::min(types[0], types[1]), std::max(types[0], types[1])});
  }
  if (list.leftOut)
    list.leftOut->message = std::to_string(leftOut) +
                            (leftOut == 1 ? " sample is" : " samples are") +
                            " left out: not two haplotypes of kept types (a type with a single "
                            "member is not kept), the first " +
                            list.leftOut->message;
  list.diplotypes = distinctInTypeOrder(std::move(list.diplotypes));
  return list;
}

}  // namespace

// Takes row indices, not type keys: with labels 1, 2, 07 in rows 0 to 2, the pair {0,2} gives
// "1/07".
std::string diplotypeName(const RunTables& tables, Diplotype diplotype) {
  return std::string(tables.castTable.rows[static_cast<std::size_t>(diplotype.first)].typeLabel) +
         "/" +
         std::string(tables.castTable.rows[static_cast<std::size_t>(diplotype.second)].typeLabel);
}

DiplotypeList diplotypesNamed(const InputFile& file, const RunTables& tables,
                              std::string_view peoplePath) {
  std::unordered_map<std::int64_t, int> keptType;
  for (std::size_t t = 0; t < tables.counts.typeNum; ++t)
    keptType.emplace(tables.castTable.rows[t].typeKey, static_cast<int>(t));
  DiplotypeList list;
  std::size_t leftOut = 0;
  const std::vector<std::string_view> lines = readFile1(file);
  if (!lines.empty() && withoutCarriageReturn(lines[0]) == kSamplesHeader)
    return diplotypesOfSamples(file, lines, tables, peoplePath);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = trimmed(withoutCarriageReturn(lines[i]));
    if (line.empty()) continue;
    const auto fail = [&](const std::string& what) { throw Error(atLine(file.path, i + 1, what)); };
    const std::size_t slash = line.find('/');
    // The missing slash is tested first, as slash + 1 would otherwise wrap round to 0. A second
    // slash, as in 1/2/3, is refused too.
    if (slash == std::string_view::npos || line.find('/', slash + 1) != std::string_view::npos)
      fail("expected a diplotype as two type labels with one '/' between them, as in 1/2");
    int types[2] = {-1, -1};
    bool kept = true;
    // An unknown type does not end the loop, so the second label is still checked: "99/" is an
    // error even when 99 is not kept.
    for (int side = 0; side < 2; ++side) {
      const std::string_view label =
          trimmed(side == 0 ? line.substr(0, slash) : line.substr(slash + 1));
      if (label.empty()) fail("a type label is missing on one side of the '/'");
      const std::optional<TypeKey> key = parseTypeKey(label);
      if (!key) fail("type label '" + std::string(label) + "' is a number too large for 64 bits");
      const auto found = keptType.find(key->value);
      if (found == keptType.end())
        kept = false;
      else
        types[side] = found->second;
    }
    if (!kept) {
      if (leftOut++ == 0)
        list.leftOut = atLine(file.path, i + 1, "'" + std::string(line.substr(0, 80)) + "'");
      continue;
    }
    // Smaller index first, so that 2/1 and 1/2 become equal and the final step merges them.
    list.diplotypes.push_back({std::min(types[0], types[1]), std::max(types[0], types[1])});
  }
  if (list.leftOut)
    list.leftOut->message =
        std::to_string(leftOut) + (leftOut == 1 ? " diplotype names" : " diplotypes name") +
        " a type that is not kept (a single member, or not in the people file) and " +
        (leftOut == 1 ? "is" : "are") + " left out, the first " + list.leftOut->message;
  list.diplotypes = distinctInTypeOrder(std::move(list.diplotypes));
  return list;
}

}  // namespace tagsnp
