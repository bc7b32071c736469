// The end of every tool's main, written once: run the tool, turn what it
// throws into one escaped line on standard error and an exit status, and
// count standard output only once it is written.
#pragma once

#include <functional>
#include <string_view>

#include "shared/diagnostics.h"

namespace tagsnp {

// Runs `run`, which parses the command line and runs the tool. An Error is
// printed as the tool's error; running out of memory, or of room for a
// thread, calls `onOutOfMemory` (if any) and prints `outOfMemory`; any other
// exception prints its text with control characters escaped. SIGXFSZ is
// ignored, so that a file grown past the size limit is a write error.
// Returns the exit code for main.
int toolMain(std::string_view program, const std::function<ExitStatus()>& run,
             std::string_view outOfMemory = "out of memory",
             const std::function<void()>& onOutOfMemory = {});

}  // namespace tagsnp
