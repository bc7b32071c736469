// Writes the panel as PREFIX.people.txt, PREFIX.names.txt,
// PREFIX.variants.tsv, PREFIX.samples.tsv (the sample and haplotype, 1 or 2,
// of each people-file line) and, where labels were numbered,
// PREFIX.legend.tsv, all or nothing. A core panel's legend
// starts with '#' lines naming the core variants its labels spell.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "panel/panel_builder.h"
#include "shared/output_file.h"

namespace tagsnp::panel {

// Each file is written through an OutputFile and renamed into place
// only after all of them were written, so a failure leaves the earlier
// files untouched. Without a legend, an older PREFIX.legend.tsv is removed
// in the same commit so it cannot be mistaken for this panel's. With two
// `threads` or more, the people file is written beside the others. Throws
// Error.
void writePanelFiles(const std::string& prefix, const HaplotypePanel& panel,
                     std::size_t threads = 1);

// Adds the panel's files to `files`, written and finished, to be committed
// with the others of a run. Throws Error.
void addPanelFiles(OutputSet& files, const std::string& prefix, const HaplotypePanel& panel,
                   std::size_t threads = 1);

// The files a panel of `prefix` may have that `panel` does not write: the
// sidecars it lacks, or with no panel (a locus skipped) all of them. An
// older run's copies are removed with the commit, so they cannot pass for
// this run's.
std::vector<std::string> unwrittenPanelFiles(const std::string& prefix,
                                             const HaplotypePanel* panel);

}  // namespace tagsnp::panel
