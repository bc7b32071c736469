// One fuzz input through tagsnp's whole command line: options, the people
// file, the names file and a SNP list, written to a scratch directory, then
// parsed and run as the program runs them. Shared by the libFuzzer entry
// point and the replay test.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tagsnp::fuzz {

// The input is split at each "@@\n": the options (one a line), the people
// file, the names file, and the file "list.txt" for --include/--exclude.
// Missing parts are empty files. A '/' in an option becomes '_', so every
// path stays inside the scratch directory; --time-limit is always 0.2 s.
struct CommandLineResult {
  int status = -1;              // the exit status the program would end with
  std::string brokenInvariant;  // empty when every check holds
};

// Runs the input in the scratch directory (the working directory while it
// runs) and checks: a failure leaves every file as it was, a success writes
// a whole report, and no temporary is ever left.
CommandLineResult runCommandLineChecked(std::span<const std::uint8_t> input);

}  // namespace tagsnp::fuzz
