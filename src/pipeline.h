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
  // The records in stable key order, one table of them: never masked (a
  // row's masked haplotype is its type's row of castTable), so it serves
  // both as the table the grouping reads and as the unmasked copy the
  // member comparison reads.
  PeopleTable people;
  CastTable castTable;
  RunCounts counts;
  ConsensusColumns consensusColumns;
  PairTable pairTable;
  std::vector<SnpCover> snpTable;  // the ranking; its first tagNum cover every pair
  int tagNum = 0;
  std::vector<int> tags;  // set by the selection (chooseTags): the chosen columns, report order
  NameIndex snpNames;     // the names file, indexed; name c names column c
  std::vector<Diagnostic> warnings;  // about input read nonetheless
  double minAgreement = 1.0;         // set before the run: the consensus' fraction (Entropy)
  std::size_t threads = 1;           // set before the run: threads for every stage
  FoldedConsensus folded;            // readFile's consensus; castTable's rows view it
  // Set before the run: keep every record, single-member types' too, in
  // everyRow (unmasked, by type key), for the typing method.
  bool keepEveryRow = false;
  PeopleTable everyRow;
};

// Reads the two files, groups, compares and ranks. Throws Error.
void runStages(const InputFile& peopleFile, const InputFile& namesFile, RunTables& tables);

// The same from rows already read (views into text that outlives the
// tables, in any order) and the names of the columns, one per column: a
// caller holding a panel's rows, such as a fold of a cross-validation, runs
// the stages without writing them back to text. The input checks and their
// warnings are the readers', so they are not repeated here.
void runStagesOnRows(PeopleTable rows, std::vector<std::string_view> names, RunTables& tables);

// The report of the chosen tags (tables.tags): writeFile's text.
std::string reportOf(const RunTables& tables);

}  // namespace tagsnp
