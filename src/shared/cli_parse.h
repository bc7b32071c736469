// The end of a CLI11 parse as the tools share it. Header only, for tools
// that parse with CLI11.
#pragma once

#include <CLI/CLI.hpp>
#include <iostream>
#include <optional>
#include <string_view>

#include "shared/diagnostics.h"

namespace tagsnp {

// Runs `parse` (app.parse and the tool's own checks of what it read).
// --help and --version are printed to standard output and give kOk; a
// usage error is printed with the usage line to standard error and gives
// kUsage; nothing when the command line is good.
template <typename Parse>
std::optional<ExitStatus> parseOrStop(CLI::App& app, std::string_view program,
                                      std::string_view usage, Parse parse) {
  try {
    parse();
  } catch (const CLI::CallForHelp& e) {
    app.exit(e);
    return ExitStatus::kOk;
  } catch (const CLI::CallForVersion& e) {
    app.exit(e);
    return ExitStatus::kOk;
  } catch (const CLI::ParseError& e) {
    std::cerr << program << ": error: " << e.what() << "\n" << usage << "\n";
    return ExitStatus::kUsage;
  }
  return std::nullopt;
}

}  // namespace tagsnp
