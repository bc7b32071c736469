// One run of tagsnp-panel from its parsed options: a panel, a panel per
// locus of --cores-file, or the tag VCF of --extract, with the summary on
// standard error.
#pragma once

#include "panel/options.h"
#include "shared/diagnostics.h"

namespace tagsnp::panel {

// Throws Error; returns kUsage when the regions file and --core disagree.
ExitStatus runPanel(const PanelOptions& options);

}  // namespace tagsnp::panel
