// The stages of one run, in their fixed order, over files already loaded.
#pragma once

#include <string>
#include <vector>

#include "cover.h"
#include "io.h"
#include "pairs.h"
#include "people_pass.h"
#include "records.h"

namespace tagsnp {

// Every table of a run; records and names view the input files' bytes, so
// the files must outlive it.
struct RunTables {
  PeopleTable peopleTable;
  PeopleTable peopleCopy;
  CastTable castTable;
  RunCounts counts;
  ConsensusColumns consensusColumns;
  PairTable pairTable;
  std::vector<SnpCover> snpTable;
  int tagNum = 0;
  std::vector<std::string_view> snpNames;
  std::vector<Diagnostic> warnings;  // about input read nonetheless
  double minAgreement = 1.0;         // set before the run: the consensus' fraction (Entropy)
  std::size_t threads = 1;           // set before the run: threads for every stage
  FoldedConsensus folded;            // readFile's consensus; castTable's rows view it
  // Set before the run: keep every record, single-member types' too, in
  // everyRow (unmasked, by type key), for the typing method.
  bool keepEveryRow = false;
  PeopleTable everyRow;
};

// Reads the two files, groups, compares and selects. Throws Error.
void runStages(const InputFile& peopleFile, const InputFile& namesFile, RunTables& tables);

}  // namespace tagsnp
