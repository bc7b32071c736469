// One fuzz input through the whole pipeline, with the checks that must hold
// for every input. Shared by the libFuzzer entry point and the regression
// test, so a saved finding replays exactly as it was found.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tagsnp::fuzz {

// A fuzz input is the people file, then these bytes, then the names file;
// the first occurrence splits it. Without it the whole input is the people
// file and the names file is empty. A people file can therefore never hold
// these bytes itself.
inline constexpr std::string_view kFileSeparator = "@@\n";

enum class Outcome { kAccepted, kInputError, kRunError };

struct CheckResult {
  Outcome outcome = Outcome::kAccepted;
  std::string report;           // the report text of an accepted input
  std::string brokenInvariant;  // empty when every check holds
};

// Runs the input and checks the result. Error is an expected outcome;
// any other exception escapes to the caller.
CheckResult runPipelineChecked(std::span<const std::uint8_t> input);

}  // namespace tagsnp::fuzz
