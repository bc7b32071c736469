// Small builders shared by the unit tests.
#pragma once

#include <string>
#include <vector>

#include "io.h"
#include "records.h"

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

}  // namespace tagsnp::testing
