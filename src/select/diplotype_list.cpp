/*
 * Reads type pairs, one a line, into a sorted list of distinct diplotypes held as indices of kept
 * types, and turns such a pair back into its labels. Blank lines are passed over and a malformed
 * line throws with its file and line. Well-formed pairs naming a type that is not kept are only
 * counted, and one message in the result sums them up.
 */
#include "select/diplotype_list.h"

#include <algorithm>
#include <unordered_map>

#include "select/snp_lists.h"

namespace tagsnp {
namespace {

std::string_view trimmed(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(" \t");
  // For blank text begin is npos, and substr would throw on it.
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

}  // namespace

std::string diplotypeName(const RunTables& tables, Diplotype diplotype) {
  return std::string(tables.castTable.rows[static_cast<std::size_t>(diplotype.first)].typeLabel) +
         "/" +
         std::string(tables.castTable.rows[static_cast<std::size_t>(diplotype.second)].typeLabel);
}

DiplotypeList diplotypesNamed(const InputFile& file, const RunTables& tables) {
  std::unordered_map<std::int64_t, int> keptType;
  // If a key occurs twice, emplace keeps the index of the first row.
  for (std::size_t t = 0; t < tables.counts.typeNum; ++t)
    keptType.emplace(tables.castTable.rows[t].typeKey, static_cast<int>(t));
  DiplotypeList list;
  std::size_t leftOut = 0;
  const std::vector<std::string_view> lines = readFile1(file);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = trimmed(withoutCarriageReturn(lines[i]));
    if (line.empty()) continue;
    const auto fail = [&](const std::string& what) { throw Error(atLine(file.path, i + 1, what)); };
    const std::size_t slash = line.find('/');
    if (slash == std::string_view::npos || line.find('/', slash + 1) != std::string_view::npos)
      fail("expected a diplotype as two type labels with one '/' between them, as in 1/2");
    int types[2] = {-1, -1};
    bool kept = true;
    for (int side = 0; side < 2; ++side) {
      const std::string_view label =
          trimmed(side == 0 ? line.substr(0, slash) : line.substr(slash + 1));
      if (label.empty()) fail("a type label is missing on one side of the '/'");
      const std::optional<TypeKey> key = parseTypeKey(label);
      if (!key) fail("type label '" + std::string(label) + "' is a number too large for 64 bits");
      const auto found = keptType.find(key->value);
      // The loop goes on to the other label, so a malformed second label is still an error when
      // the first type is not kept.
      if (found == keptType.end())
        kept = false;
      else
        types[side] = found->second;
    }
    if (!kept) {
      // Only the first such line is stored, cut to 80 characters; its message is built into the
      // summary after the loop.
      if (leftOut++ == 0)
        list.leftOut = atLine(file.path, i + 1, "'" + std::string(line.substr(0, 80)) + "'");
      continue;
    }
    // The smaller index goes first, so 2/1 and 1/2 become the same diplotype.
    list.diplotypes.push_back({std::min(types[0], types[1]), std::max(types[0], types[1])});
  }
  if (list.leftOut)
    list.leftOut->message =
        std::to_string(leftOut) + (leftOut == 1 ? " diplotype names" : " diplotypes name") +
        " a type that is not kept (a single member, or not in the people file) and " +
        (leftOut == 1 ? "is" : "are") + " left out, the first " + list.leftOut->message;
  const auto byTypes = [](Diplotype x, Diplotype y) {
    return std::pair(x.first, x.second) < std::pair(y.first, y.second);
  };
  std::sort(list.diplotypes.begin(), list.diplotypes.end(), byTypes);
  // std::unique removes only neighbouring repeats, so it relies on the sort before it.
  list.diplotypes.erase(std::unique(list.diplotypes.begin(), list.diplotypes.end()),
                        list.diplotypes.end());
  return list;
}

}  // namespace tagsnp
