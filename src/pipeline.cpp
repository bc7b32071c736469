#include "pipeline.h"

#include "grouping.h"

namespace tagsnp {

void runStages(const InputFile& peopleFile, const InputFile& namesFile, RunTables& tables) {
  RunTables& t = tables;
  t.tagNum = 0;
  t.warnings = readFile(peopleFile, t.peopleTable, t.peopleCopy, t.counts);
  t.snpNames = readFile1(namesFile);
  for (auto& warning : namesFileWarnings(peopleFile, t.peopleTable, namesFile, t.snpNames))
    t.warnings.push_back(std::move(warning));
  sortData(t.peopleTable);
  sortData(t.peopleCopy);
  if (auto merged = labelsSharingANumber(t.peopleTable, peopleFile.path))
    t.warnings.push_back(*merged);
  castData1(t.peopleTable, t.castTable);
  typeNumber(t.peopleTable, t.castTable, t.counts);
  excludeTypeOne(t.peopleTable, t.peopleCopy, t.castTable, t.counts);
  castData2(t.peopleTable, t.castTable, t.minAgreement);
  typeNumber(t.peopleCopy, t.castTable, t.counts);
  const std::size_t n = t.counts.typeNum;
  t.consensusColumns = transposeConsensus(t.castTable.haplotypes(n));
  pairCompare(t.consensusColumns, t.pairTable, n);
  dataPropose(t.peopleCopy, t.castTable, t.pairTable, n);
  setCover(t.consensusColumns, t.pairTable, t.snpTable, t.tagNum);
}

}  // namespace tagsnp
