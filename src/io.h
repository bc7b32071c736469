// Parsing the two input files, once loaded, and laying out the report text.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "name_index.h"
#include "records.h"
#include "shared/diagnostics.h"
#include "shared/input_file.h"

namespace tagsnp {

// The number a type label stands for, as C's decimal conversion reads it:
// leading white space, an optional sign, then digits; 0 when no digit
// follows. Returns nothing when the number does not fit 64 bits.
struct TypeKey {
  std::int64_t value = 0;
  bool hasDigits = false;
};
std::optional<TypeKey> parseTypeKey(std::string_view label);

struct FoldedConsensus;

// Parses the people file into `table` and `copy` (the same rows, in stable
// order of their type keys) and sets counts.peopleNum. Blank lines are
// skipped. Throws Error on a malformed line; returns warnings about lines
// it read nonetheless. Reads on `threads` threads; with `folded`, also
// folds each type's unanimous consensus in the same pass (people_pass.h).
std::vector<Diagnostic> readFile(const InputFile& file, PeopleTable& table, PeopleTable& copy,
                                 RunCounts& counts, std::size_t threads = 1,
                                 FoldedConsensus* folded = nullptr);
// The same into one table, for callers that keep no second copy of the rows.
std::vector<Diagnostic> readFile(const InputFile& file, PeopleTable& table, RunCounts& counts,
                                 std::size_t threads = 1, FoldedConsensus* folded = nullptr);

// Splits a file into one name per line; name i names column i. Throws
// Error on a NUL byte. The names file of a run is indexed instead
// (indexNames, name_index.h), which costs next to nothing beyond the file.
std::vector<std::string_view> readFile1(const InputFile& file);

// Warnings about a names file read next to a people file: a count of
// names other than the number of SNP columns (a CR ending the haplotypes
// is not counted as a column), and names that end in a carriage return,
// which the report carries as they are.
std::vector<Diagnostic> namesFileWarnings(const InputFile& peopleFile, const PeopleTable& people,
                                          const InputFile& namesFile, const NameIndex& names);

// The report text: header, separator block, one name per chosen column.
std::string writeFile(std::span<const std::string_view> names, int tagNum,
                      std::span<const SnpCover> snpTable);
std::string writeFile(const NameIndex& names, int tagNum, std::span<const SnpCover> snpTable);

}  // namespace tagsnp
