// tagsnp's command line.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "outputs/tag_outputs.h"
#include "select/tag_choice.h"
#include "shared/diagnostics.h"

namespace tagsnp {

inline constexpr const char* kProgram = "tagsnp";
// "-" as a path: standard input for an input, standard output for an output.
inline constexpr const char* kStandardStream = "-";

struct CommandLine {
  std::string peoplePath;
  std::string namesPath;
  std::string outputPath = "tagSNP.out";
  std::string includePath;
  std::string excludePath;
  std::string pairsPath;
  TagOutputPaths tagOutputs;       // --tags, --list, --bed, --html, --variants
  std::string diplotypesPath;      // --diplotypes-from
  std::string diplotypePairsPath;  // --diplotype-pairs
  bool verbose = false;
  bool quiet = false;  // no warnings
  MethodOptions selection;
  double minAgreement = 1.0;           // the consensus' fraction (Entropy)
  std::size_t threads = 0;             // 0: every core
  std::vector<std::string> arguments;  // as given, after the program's name
};

// The options, or the exit status to stop with: kOk after --help or
// --version (printed on standard output), kUsage after a usage error
// (explained on standard error, with the usage line).
std::variant<CommandLine, ExitStatus> parseCommandLine(int argc, const char* const* argv);

// "tagsnp ARGUMENTS", each argument quoted where the shell would split or
// expand it, control characters escaped: a line to run again.
std::string commandLineText(const CommandLine& options);

// The method and the options that shape its tags, defaults included:
// "method greedy, min separation 2, min agreement 1, ...". The include and
// exclude lists are counted as loaded into options.selection.
std::string settingsText(const CommandLine& options);

}  // namespace tagsnp
