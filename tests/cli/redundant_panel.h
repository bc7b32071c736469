// The small panel of redundant columns the option tests run on, and the
// report that names a given list of SNPs.
#pragma once

#include <string>
#include <vector>

#include "cli/tagsnp_run.h"

namespace cli_test {

inline const std::string kRedundantPeople =
    "1\tAAAAAA\n1\tAAAAAA\n2\tAAAAAC\n2\tAAAGAC\n3\tACCCCA\n3\tACCCCG\n";
inline const std::string kRedundantNames = "c0\nc1\nc2\nc3\nc4\nc5\n";

inline std::string reportOf(const std::vector<std::string>& names) {
  std::string report = "total " + std::to_string(names.size()) + " tag SNP\n" + kSeparator;
  for (const std::string& name : names) report += name + "\n";
  return report;
}

}  // namespace cli_test
