// tagsnp-panel --cores-file: a core panel for every locus of a loci file,
// from one read of the VCF.
#pragma once

#include "panel/options.h"

namespace tagsnp::panel {

// Reads the loci and the VCF (through its index when it has one, only the
// loci's windows), writes every locus's files and PREFIX.loci.tsv, and
// reports skipped loci as warnings. Returns the exit code; throws Error.
int runLoci(const PanelOptions& options);

}  // namespace tagsnp::panel
