// Lists of SNP names given on the command line (--include, --exclude).
#pragma once

#include <vector>

#include "pipeline.h"
#include "shared/text_fields.h"

namespace tagsnp {

// Columns of the names named in a file of SNP names, one a line (blank lines
// skipped, a trailing CR ignored). Throws Error naming an unknown name.
std::vector<int> columnsNamed(const InputFile& file, const RunTables& tables);

// Throws Error, as about the --exclude file, naming the first include
// column that `exclude` (sorted) also holds.
void requireIncludedNotExcluded(const std::vector<int>& include, const std::vector<int>& exclude,
                                const RunTables& tables, const std::string& excludePath);

}  // namespace tagsnp
