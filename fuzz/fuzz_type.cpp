// libFuzzer entry point over tagsnp-type's whole command line (see
// type_harness.h); a broken check traps so libFuzzer saves the input.
#include <cstdio>

#include "type_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto result = tagsnp::fuzz::runTypeChecked({data, size});
  if (!result.brokenInvariant.empty()) {
    std::fprintf(stderr, "tagsnp_fuzz_type: broken invariant: %s\n",
                 result.brokenInvariant.c_str());
    __builtin_trap();
  }
  return 0;
}
