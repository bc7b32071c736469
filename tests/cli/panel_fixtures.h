// The VCF and types-table fixtures of the tagsnp-panel tests, in data/.
#pragma once

#include <string>

namespace cli_test {

inline std::string fixture(const std::string& name) {
  return std::string(PANEL_FIXTURES) + "/" + name;
}

}  // namespace cli_test
