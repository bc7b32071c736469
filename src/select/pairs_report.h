// The --pairs table: every pair of kept types and the SNPs that tell it
// apart, so that users can check a tag set.
#pragma once

#include <string>
#include <vector>

#include "pipeline.h"

namespace tagsnp {

// Tab-separated table, one row per pair of kept types in pair order.
std::string pairsTable(const RunTables& tables, const std::vector<int>& exclude);

}  // namespace tagsnp
