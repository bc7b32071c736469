// The selection methods offered besides the ranked prefix cover, and the
// per-pair table that lets users check a tag set.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "methods.h"
#include "pipeline.h"

namespace tagsnp {

enum class Method { Prefix, Greedy, Minimal };

struct SelectionOptions {
  Method method = Method::Prefix;
  int minSeparation = 1;
  double timeLimitSeconds = 60;
  std::vector<int> include;  // columns
  std::vector<int> exclude;  // columns
};

// Columns of the names named in a file of SNP names, one a line (blank lines
// skipped, a trailing CR ignored). Throws InputError naming an unknown name.
std::vector<int> columnsNamed(const InputFile& file, const RunTables& tables);

// Replaces the ranked prefix cover in tables.snpTable / tables.tagNum with
// the chosen method's tag set (the prefix method leaves them as they are).
// Returns the selection's figures (for the prefix cover too).
Selection applySelection(const SelectionOptions& options, RunTables& tables);

// The chosen columns, in report order.
std::vector<int> chosenColumns(const RunTables& tables);

// Tab-separated table, one row per pair of kept types in pair order.
std::string pairsTable(const RunTables& tables, const std::vector<int>& exclude);

}  // namespace tagsnp
