// The command line of tagsnp-panel.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <variant>

#include "panel/region.h"
#include "shared/diagnostics.h"

namespace tagsnp::panel {

struct PanelOptions {
  std::string vcfPath;
  std::string outputPrefix;
  std::optional<std::string> typesPath;
  std::optional<Region> core;
  std::optional<Region> region;
  double minMaf = 0.0;
};

inline constexpr const char* kProgram = "tagsnp-panel";

// The options, or the exit status to stop with: kOk after --help or
// --version (printed to `out`), kUsage after a usage error (explained on
// `err`).
std::variant<PanelOptions, ExitStatus> parseOptions(int argc, const char* const* argv,
                                                    std::ostream& out, std::ostream& err);

}  // namespace tagsnp::panel
