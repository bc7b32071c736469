// The one pass over the people file: parse, check and fold each haplotype
// into its type's consensus at once, on every core.
//
// Design: the text is cut at line boundaries into one part per thread
// (after the first record, which fixes the haplotype length); each thread
// faults in its own pages as it reads them (faster than asking the kernel to
// populate them part by part, measured), checks its lines and folds every haplotype into
// its type's consensus. Folding (a column becomes the mask where two
// haplotypes differ) is commutative and idempotent, so the consensus does
// not depend on how the members are cut into parts or in which order the
// threads fold them: the result is the unanimous consensus readFile,
// sortData and Entropy give one after the other, byte for byte. A thread
// folds into rows of its own while they fit a small budget (a thirty-second
// of the file over all threads), then into the types' shared rows, each
// under a flag; its own rows join the shared ones at the end. Types are found by
// key and ordered by key afterwards; the records are then placed by type
// (a counting sort by key, stable: parts in file order, lines in order), so
// no sort of the records is needed. Errors and warnings are those of the
// first line in file order, as a run on one thread meets them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "records.h"
#include "shared/diagnostics.h"
#include "shared/input_file.h"

namespace tagsnp {

// The unanimous consensus of every type with two or more members, in key
// order, as the pass folded it.
struct FoldedConsensus {
  bool valid = false;
  std::size_t length = 0;
  std::vector<const char*> rows;                // one per type, `length` bytes each
  std::vector<std::unique_ptr<char[]>> blocks;  // where the rows live
};

// readFile's work: parses the people file into `table` (and `copy`, when
// given) in stable key order and sets counts.peopleNum; with `folded`, also
// folds the consensus. Throws Error at the first malformed line.
std::vector<Diagnostic> readPeople(const InputFile& file, PeopleTable& table, PeopleTable* copy,
                                   RunCounts& counts, std::size_t threads, FoldedConsensus* folded);

// Throws Error naming the line when `line` holds a NUL byte.
void rejectNul(const std::string& path, std::size_t lineNumber, std::string_view line);

}  // namespace tagsnp
