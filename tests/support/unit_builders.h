// Small builders and direct restatements shared by the unit tests and the
// fuzz harness.
#pragma once

#include <string>
#include <vector>

#include "io.h"
#include "records.h"
#include "shared/alleles.h"

namespace tagsnp::testing {

inline InputFile textFile(const std::string& text, std::string path = "people.txt") {
  return {std::move(path), std::vector<char>(text.begin(), text.end()), {}};
}

// A people file of "LABEL\tHAPLOTYPE" lines.
inline InputFile peopleFile(const std::vector<std::pair<std::string, std::string>>& records) {
  std::string text;
  for (const auto& [label, haplotype] : records) text += label + "\t" + haplotype + "\n";
  return textFile(text);
}

// A castTable whose type t has the consensus haplotype consensus[t].
inline CastTable castOf(const std::vector<std::string>& consensus) {
  CastTable cast;
  for (const std::string& haplotype : consensus)
    cast.consensusStore.insert(cast.consensusStore.end(), haplotype.begin(), haplotype.end());
  std::size_t offset = 0;
  for (const std::string& haplotype : consensus) {
    PersonRecord row;
    row.haplotype = {cast.consensusStore.data() + offset, haplotype.size()};
    row.memberCount = 2;
    cast.rows.push_back(row);
    offset += haplotype.size();
  }
  return cast;
}

// The columns that tell the consensus haplotypes of types a and b apart,
// by direct comparison.
inline IndexList consensusColumns(const CastTable& castTable, std::size_t a, std::size_t b) {
  IndexList columns;
  std::string_view x = castTable.rows[a].haplotype;
  std::string_view y = castTable.rows[b].haplotype;
  for (std::size_t c = 0; c < x.size(); ++c)
    if (tellsApart(x[c], y[c])) insert(columns, static_cast<int>(c));
  return columns;
}

}  // namespace tagsnp::testing
