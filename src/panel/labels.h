// Turning type labels into the numeric labels the people file needs.
#pragma once

#include <string>
#include <vector>

namespace tagsnp::panel {

struct NumberedLabels {
  std::vector<std::string> written;  // one per haplotype, as written to the people file
  std::vector<std::string>
      legend;  // legend[n - 1] is the label numbered n; empty when none was numbered
};

// Labels from a types table, one per haplotype in people-file order. When
// every label is all digits they are written as they are; otherwise every
// distinct label is numbered 1, 2, 3, ... in order of first appearance (all
// of them, so a number given can never clash with a label kept as it is).
NumberedLabels numberTableLabels(const std::vector<std::string>& labels);

// Core haplotypes, one per haplotype in people-file order, numbered 1, 2,
// 3, ... in order of falling frequency, ties in order of first appearance.
NumberedLabels numberCoreHaplotypes(const std::vector<std::string>& coreHaplotypes);

}  // namespace tagsnp::panel
