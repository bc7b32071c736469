// One run of tagsnp from its command line: load the inputs, run the stages,
// choose the tags, report warnings and the summary, write the outputs.
#pragma once

#include "command_line.h"
#include "shared/diagnostics.h"

namespace tagsnp {

// Throws Error; returns kFailure after reporting an input that could not be
// opened (no output is written then).
ExitStatus runTagsnp(CommandLine& options);

// Whether an output of the run goes to standard output: "-", or a path
// naming the file standard output writes to (/dev/stdout and the like).
// The notices scripts look for on standard output go to standard error then.
bool outputsToStandardOutput(const CommandLine& options);

}  // namespace tagsnp
