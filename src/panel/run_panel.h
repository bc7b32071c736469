// One run of tagsnp-panel from its parsed options: a panel, a panel per
// locus of --cores-file, or the tag VCF of --extract, with the summary on
// standard error.
#pragma once

#include <cstddef>

#include "panel/options.h"
#include "shared/diagnostics.h"

namespace tagsnp::panel {

// Throws Error; returns kUsage when the regions file and --core disagree.
ExitStatus runPanel(const PanelOptions& options);

// Of `threads` to read with, those that an address-space limit (ulimit -v)
// leaves room for, at least one: each thread started takes a stack, and
// htslib does not tell when its reader thread failed to start, but waits
// for it forever; so a run starts no more threads than fit in half the
// room left, the other half kept for its data.
std::size_t threadsWithRoom(std::size_t threads);

}  // namespace tagsnp::panel
