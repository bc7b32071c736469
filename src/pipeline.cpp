#include "pipeline.h"

#include <algorithm>

#include "grouping.h"

namespace tagsnp {

namespace {

// From the rows on: order, groups, singletons, consensus, pairs, ranking.
void runStagesAfterReading(RunTables& t) {
  // Stable order by type key (the readers laid the rows out so: a check only).
  sortData(t.people, t.threads);
  // One representative per type, and the number of members of each.
  castData1(t.people, t.castTable, t.threads);
  typeNumber(t.people, t.castTable, t.counts, t.threads);
  if (t.keepEveryRow) t.everyRow = t.people;
  // Drop the types with a single member.
  excludeTypeOne(t.people, t.castTable, t.counts);
  // Each type's consensus (Entropy; the folded one where readFile made it),
  // the rows left unmasked for the member comparison.
  castConsensus(t.people, t.castTable, t.minAgreement, &t.folded, t.threads);
  typeNumber(t.people, t.castTable, t.counts, t.threads);
  const std::size_t n = t.counts.typeNum;
  // The consensus by column, transposed only where a stage visits a column.
  t.consensusColumns = consensusByRow(t.castTable.haplotypes(n));
  // Pairs of types told apart by their consensus.
  pairCompare(t.consensusColumns, t.pairTable, n, t.threads);
  // Pairs whose consensus agree, compared member by member.
  dataPropose(t.people, t.castTable, t.pairTable, n, t.threads);
  // Rank the columns by pairs told apart and take the prefix that covers.
  setCover(t.castTable.haplotypes(n), t.consensusColumns, t.pairTable, t.snpTable, t.tagNum,
           t.threads);
}

}  // namespace

void runStages(const InputFile& peopleFile, const InputFile& namesFile, RunTables& tables) {
  RunTables& t = tables;
  t.tagNum = 0;
  const bool unanimous = t.minAgreement >= kUnanimous;
  // Parse and check the people file; on the way, fold each type's unanimous consensus.
  t.warnings = readFile(peopleFile, t.people, t.counts, t.threads, unanimous ? &t.folded : nullptr);
  // The names, one a line, and what does not fit the people file.
  t.snpNames = indexNames(namesFile, t.threads);
  for (auto& warning : namesFileWarnings(peopleFile, t.people, namesFile, t.snpNames))
    t.warnings.push_back(std::move(warning));
  if (auto merged = labelsSharingANumber(t.people, peopleFile.path, t.threads))
    t.warnings.push_back(*merged);
  runStagesAfterReading(t);
}

void runStagesOnRows(PeopleTable rows, std::vector<std::string_view> names, RunTables& tables) {
  RunTables& t = tables;
  t.tagNum = 0;
  std::stable_sort(rows.begin(), rows.end(), [](const PersonRecord& x, const PersonRecord& y) {
    return x.typeKey < y.typeKey;
  });
  t.counts = RunCounts{};
  t.counts.peopleNum = rows.size();
  t.people = std::move(rows);
  t.snpNames = NameIndex(std::move(names));
  t.folded = FoldedConsensus{};
  runStagesAfterReading(t);
}

std::string reportOf(const RunTables& tables) {
  std::vector<SnpCover> chosen;
  for (int column : tables.tags) chosen.push_back({column, 0});
  return writeFile(tables.snpNames, static_cast<int>(chosen.size()), chosen);
}

}  // namespace tagsnp
