// The end of a CLI11 parse as the tools share it. Header only, for tools
// that parse with CLI11.
#pragma once

#include <CLI/CLI.hpp>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Throws CLI11's RequiredError naming the panel's positional PEOPLE and
// NAMES arguments that were not given.
inline void requirePeopleAndNames(const CLI::Option& people, const CLI::Option& names) {
  std::vector<std::string> missing;
  if (people.count() == 0) missing.push_back("PEOPLE");
  if (names.count() == 0) missing.push_back("NAMES");
  if (!missing.empty())
    throw CLI::RequiredError(
        missing.size() == 1 ? missing[0] + " is required" : "PEOPLE and NAMES are required",
        CLI::ExitCodes::RequiredError);
}

}  // namespace tagsnp
