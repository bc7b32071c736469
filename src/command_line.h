// tagsnp's command line.
#pragma once

#include <string>
#include <variant>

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
  double minAgreement = 1.0;  // the consensus' fraction (Entropy)
  std::size_t threads = 0;    // 0: every core
};

// The options, or the exit status to stop with: kOk after --help or
// --version (printed on standard output), kUsage after a usage error
// (explained on standard error, with the usage line).
std::variant<CommandLine, ExitStatus> parseCommandLine(int argc, const char* const* argv);

}  // namespace tagsnp
