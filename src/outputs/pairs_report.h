// The --pairs table: every pair of kept types and the SNPs that tell it
// apart, so that users can check a tag set.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline.h"

namespace tagsnp {

class OutputFile;

// Tab-separated table, one row per pair of kept types in pair order, handed
// to `sink` piece by piece in that order; the rows of a batch of types are
// made on up to `threads` threads, so memory does not grow with the table.
void pairsTableInPieces(const RunTables& tables, const std::vector<int>& exclude,
                        std::size_t threads, const std::function<void(std::string_view)>& sink);

// The whole table as one text.
std::string pairsTable(const RunTables& tables, const std::vector<int>& exclude);

// The table written to `output` as it is made.
void writePairsTable(const RunTables& tables, const std::vector<int>& exclude, std::size_t threads,
                     OutputFile& output);

}  // namespace tagsnp
