// Turning type labels into the numeric labels the people file needs.
#pragma once

#include <string>
#include <vector>

namespace tagsnp::panel {

struct NumberedLabels {
  std::vector<std::string> written;  // one per haplotype, as written to the people file
  std::vector<std::string>
      legend;          // legend[n - 1] is the label numbered n; empty when none was numbered
  std::string reason;  // why the labels were numbered; empty when written as they are
};

// Labels from a types table, one per haplotype in people-file order. tagsnp
// reads a label by its number, so labels are written as they are only when
// each is all digits, fits 64 bits, and no two different texts are one
// number (7 and 07). Otherwise every distinct label is numbered 1, 2, 3,
// ... in order of first appearance (all of them, so a number given can
// never clash with a label kept as it is).
NumberedLabels numberTableLabels(const std::vector<std::string>& labels);

// Core haplotypes, one per haplotype in people-file order, numbered 1, 2,
// 3, ... in order of falling frequency, ties in order of first appearance.
NumberedLabels numberCoreHaplotypes(const std::vector<std::string>& coreHaplotypes);

}  // namespace tagsnp::panel
