/*
 * Turns the selection options into a tag set and reports how well it separates the types.
 * applySelection either sums up the ranked cover already in the tables or hands a SelectionProblem
 * to greedyCover or minimalCover and writes the answer back into tables.snpTable and
 * tables.tagNum. chosenColumns and pairsTable read the set from those two fields, so they describe
 * the new set only once applySelection has run. columnsNamed maps a list of SNP names to column
 * indices.
 */
#include "selection.h"

#include <algorithm>
#include <unordered_map>

namespace tagsnp {
namespace {

// Drops at most one trailing CR; the result views the same storage as the argument.
std::string_view withoutCarriageReturn(std::string_view text) {
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return text;
}

// A column past the end of the names gives an empty name rather than an out-of-range read.
std::string_view nameOf(const RunTables& tables, int column) {
  auto c = static_cast<std::size_t>(column);
  return c < tables.snpNames.size() ? tables.snpNames[c] : std::string_view{};
}

// Usable columns where both alleles are definite and differ; branch-free so
// that it vectorises, in blocks small enough for byte-wide counters.
std::size_t separatingColumns(std::string_view x, std::string_view y,
                              const std::vector<unsigned char>& usable) {
  std::size_t total = 0;
  for (std::size_t block = 0; block < x.size(); block += 255) {
    const std::size_t end = std::min(x.size(), block + 255);
    // A block has at most 255 columns and each adds 0 or 1, so the byte cannot wrap: 600 columns
    // are counted as 255, 255 and 90. This needs usable to hold only 0 or 1, and y and usable to
    // be at least as long as x.
    unsigned char count = 0;
    for (std::size_t c = block; c < end; ++c)
      count += static_cast<unsigned char>(int{x[c] != y[c]} & int{x[c] != kMaskCharacter} &
                                          int{y[c] != kMaskCharacter} & int{usable[c]});
    total += count;
  }
  return total;
}

}  // namespace

std::vector<int> columnsNamed(const InputFile& file, const RunTables& tables) {
  std::size_t columnCount = tables.consensusColumns.columnCount;
  // With no consensus columns, the names alone bound the indices.
  if (columnCount == 0) columnCount = tables.snpNames.size();
  std::unordered_map<std::string_view, std::vector<int>> columnsOf;
  for (std::size_t c = 0; c < std::min(columnCount, tables.snpNames.size()); ++c)
    columnsOf[withoutCarriageReturn(tables.snpNames[c])].push_back(static_cast<int>(c));
  std::vector<int> columns;
  // The list has the names file's shape: one name a line.
  std::vector<std::string_view> lines = readFile1(file);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view name = withoutCarriageReturn(lines[i]);
    // Blank lines are skipped but still counted, so an error points at the true line of the file.
    const std::size_t lineNumber = i + 1;
    if (name.find_first_not_of(" \t") == std::string_view::npos) continue;
    auto found = columnsOf.find(name);
    if (found == columnsOf.end())
      throw InputError({file.path, lineNumber,
                        "SNP name '" + std::string(name.substr(0, 80)) +
                            "' is not the name of any SNP column in the names file"});
    // A name borne by several columns selects them all: if columns 3 and 7 share it, both are
    // added. A name listed twice adds its columns twice, which the sort and unique below undo, so
    // the result is ascending and not in list order.
    columns.insert(columns.end(), found->second.begin(), found->second.end());
  }
  std::sort(columns.begin(), columns.end());
  columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
  return columns;
}

// Only the first tagNum entries of snpTable are chosen, so tagNum must not exceed its size.
std::vector<int> chosenColumns(const RunTables& tables) {
  std::vector<int> columns;
  for (int i = 0; i < tables.tagNum; ++i)
    columns.push_back(tables.snpTable[static_cast<std::size_t>(i)].column);
  return columns;
}

Selection applySelection(const SelectionOptions& options, RunTables& tables) {
  const std::size_t n = tables.counts.typeNum;
  // This path leaves the tables untouched and only fills in the figures.
  if (options.method == Method::Prefix || n == 0) {
    Selection selection;
    selection.columns = chosenColumns(tables);
    for (std::size_t a = 0; a < n; ++a)
      selection.pairsToSeparate += tables.pairTable.consensusDiffers.rowCount(a);
    // Each differing pair is counted in the rows of both its types: three types that all differ
    // sum to 2 + 2 + 2 = 6, which is 3 pairs.
    selection.pairsToSeparate /= 2;
    selection.pairsSeparable = selection.pairsSeparated = selection.pairsToSeparate;
    // The ranked prefix claims no minimum; with no kept type the empty set is one.
    selection.optimal = options.method != Method::Minimal || n == 0;
    return selection;
  }
  SelectionProblem problem;
  for (std::size_t t = 0; t < n; ++t)
    problem.consensus.push_back(tables.castTable.rows[t].haplotype);
  // The whole ranked table goes in, not just its first tagNum entries, and it must be read before
  // the table is replaced below.
  for (const SnpCover& entry : tables.snpTable) problem.ranking.push_back(entry.column);
  problem.minSeparation = options.minSeparation;
  problem.include = options.include;
  problem.exclude = options.exclude;
  Selection selection = options.method == Method::Greedy
                            ? greedyCover(problem)
                            : minimalCover(problem, options.timeLimitSeconds);
  // Report the chosen set through the ranked table's first tagNum entries.
  std::vector<SnpCover> chosen;
  for (int column : selection.columns) chosen.push_back({column, 0});
  // The size has to be taken before chosen is moved from.
  tables.tagNum = static_cast<int>(chosen.size());
  tables.snpTable = std::move(chosen);
  return selection;
}

// Excluded columns are left out of the separating_snps count only; separated and separated_by
// depend on the chosen columns alone.
std::string pairsTable(const RunTables& tables, const std::vector<int>& exclude) {
  const std::size_t n = tables.counts.typeNum;
  const std::size_t length = tables.consensusColumns.columnCount;
  std::vector<unsigned char> usable(length, 1);
  for (int column : exclude)
    if (static_cast<std::size_t>(column) < length) usable[static_cast<std::size_t>(column)] = 0;
  std::vector<int> chosenInOrder = chosenColumns(tables);
  std::string text =
      "label_a\tlabel_b\tconsensus_differs\tmembers_differ\tseparating_snps\tseparated\t"
      "separated_by\n";
  // Visits each unordered pair once, with a < b: 4 types give 6 rows.
  for (std::size_t a = 0; a < n; ++a) {
    std::string_view x = tables.castTable.rows[a].haplotype;
    for (std::size_t b = a + 1; b < n; ++b) {
      std::string_view y = tables.castTable.rows[b].haplotype;
      std::size_t separating = 0;
      separating += separatingColumns(x, y, usable);
      std::string separatedBy;
      bool separated = false;
      for (int column : chosenInOrder) {
        auto c = static_cast<std::size_t>(column);
        // A masked allele on either side separates nothing, so 'A' against '-' is passed over.
        if (!tellsApart(x[c], y[c])) continue;
        // The flag also marks that a name has been written, so commas fall only between names.
        if (separated) separatedBy += ',';
        separatedBy += withoutCarriageReturn(nameOf(tables, column));
        separated = true;
      }
      TypePair pair = tables.pairTable.pair(a, b);
      text += std::string(tables.castTable.rows[a].typeLabel) + '\t';
      text += std::string(tables.castTable.rows[b].typeLabel) + '\t';
      text += pair.consensusDiffers ? "1\t" : "0\t";
      text += pair.membersDiffer ? "1\t" : "0\t";
      text += std::to_string(separating) + '\t';
      text += separated ? "1\t" : "0\t";
      text += separatedBy + '\n';
    }
  }
  return text;
}

}  // namespace tagsnp
