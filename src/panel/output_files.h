// Writes the panel as PREFIX.people.txt, PREFIX.names.txt,
// PREFIX.variants.tsv, PREFIX.samples.tsv (the sample and haplotype, 1 or 2,
// of each people-file line) and, where labels were numbered,
// PREFIX.legend.tsv, all or nothing. A core panel's legend
// starts with '#' lines naming the core variants its labels spell.
#pragma once

#include <string>

#include "panel/panel_builder.h"

namespace tagsnp::panel {

// Each file is written through an OutputFile and renamed into place
// only after all of them were written, so a failure leaves the earlier
// files untouched. Without a legend, an older PREFIX.legend.tsv is removed
// so it cannot be mistaken for this panel's. Throws Error.
void writePanelFiles(const std::string& prefix, const HaplotypePanel& panel);

}  // namespace tagsnp::panel
