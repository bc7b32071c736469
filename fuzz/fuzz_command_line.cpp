// libFuzzer entry point over tagsnp's whole command line (see
// command_line_harness.h); a broken check traps so libFuzzer saves the input.
#include <cstdio>

#include "command_line_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto result = tagsnp::fuzz::runCommandLineChecked({data, size});
  if (!result.brokenInvariant.empty()) {
    std::fprintf(stderr, "tagsnp_fuzz_command_line: broken invariant: %s\n",
                 result.brokenInvariant.c_str());
    __builtin_trap();
  }
  return 0;
}
