// Literal, deliberately slow reference of the whole tag SNP pipeline.
//
// It follows the pipeline step by step (bubble-pass sorts, two grouping
// passes, census, singleton exclusion, masking, pair comparison, member-level
// comparison, bubble ranking, fixed-order prefix cover) with growable tables
// in place of fixed capacities. It shares no code with the tool and exists
// only to check it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace literal {

// One unordered pair of kept types, as left by both comparison stages.
struct PairMarks {
  int typeA, typeB;
  bool consensusDiffers, membersDiffer;
  std::vector<int> columns;  // consensus columns, or member-level columns in discovery order
};

struct Result {
  std::string report;  // the exact bytes of tagSNP.out
  int tagNum;
  std::vector<PairMarks> pairs;        // in pair order
  std::vector<std::string> consensus;  // consensus haplotype per kept type
};

// people and names are whole file contents; the input is assumed valid.
Result run(std::string_view people, std::string_view names);

}  // namespace literal
