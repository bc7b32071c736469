// The end of a CLI11 parse as the tools share it, and the checks every
// tool makes of its path options. Header only, for tools that parse with
// CLI11.
#pragma once

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/diagnostics.h"

namespace tagsnp {

// The help's usage block is the tool's own usage text (the one a usage
// error prints), so that --help, the manual page and the errors show one
// usage, written one way: "Usage: TOOL ...", further forms "  or:  TOOL ...".
// The usage comes first, then the description, as manual page makers read it.
class UsageFormatter : public CLI::Formatter {
 public:
  explicit UsageFormatter(std::string usage) : usage_(std::move(usage)) { column_width(36); }
  std::string make_description(const CLI::App*) const override { return usage_ + "\n\n"; }
  std::string make_usage(const CLI::App* app, std::string) const override {
    return app->get_description() + "\n";
  }

 private:
  std::string usage_;
};

// Installs the tool's usage text as the help's usage block.
inline void useUsage(CLI::App& app, std::string usage) {
  app.formatter(std::make_shared<UsageFormatter>(std::move(usage)));
}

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

// The check of every path option, input or output: an empty path (an
// unset variable in a script) names no file, so it is a usage error, not a
// run that writes nothing or a hidden ".NAME" file beside the inputs.
inline CLI::Validator nonEmptyPath() {
  return CLI::Validator(
      [](const std::string& text) { return text.empty() ? "the path is empty" : std::string(); },
      "");
}

// A path option as given: its name for messages ("PEOPLE", "--tags") and
// its path.
using PathOption = std::pair<std::string, std::string>;

enum class StandardStream { kInput, kOutput };

// Throws CLI11's ValidationError naming the options of `paths` that are
// "-" when more than one is: standard input can be read, and standard
// output written, for one of them only.
inline void requireOneStandardStream(const std::vector<PathOption>& paths, StandardStream stream) {
  std::vector<std::string> named;
  for (const auto& [name, path] : paths)
    if (path == "-") named.push_back(name);
  if (named.size() < 2) return;
  std::string names = named.front();
  for (std::size_t i = 1; i < named.size(); ++i)
    names += (i + 1 == named.size() ? " and " : ", ") + named[i];
  const char* const quantity = named.size() == 2 ? "both" : "all";
  throw CLI::ValidationError(
      names, stream == StandardStream::kInput
                 ? std::string("cannot ") + quantity + " be read from standard input ('-')"
                 : std::string("cannot ") + quantity + " write to standard output ('-')");
}

}  // namespace tagsnp
