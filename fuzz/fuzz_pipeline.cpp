// libFuzzer entry point: the input is a people file and a names file split
// at the first "@@\n" (see harness.h); a broken check traps so libFuzzer
// saves the input.
#include <cstdio>

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tagsnp::fuzz::CheckResult result = tagsnp::fuzz::runPipelineChecked({data, size});
  if (!result.brokenInvariant.empty()) {
    std::fprintf(stderr, "tagsnp_fuzz: broken invariant: %s\n", result.brokenInvariant.c_str());
    __builtin_trap();
  }
  return 0;
}
