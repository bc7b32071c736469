// The diplotypes a designer wants told apart (--diplotypes-from): a file
// of `a/b` type labels, one diplotype a line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pipeline.h"
#include "select/diplotypes.h"

namespace tagsnp {

struct DiplotypeList {
  std::vector<Diplotype> diplotypes;  // distinct, in type order
  // Lines naming a type that is not kept, said once; they are left out.
  std::optional<Diagnostic> leftOut;
};

// Labels are read as the people file reads them (07 is 7); a/b and b/a are
// one diplotype; blank lines are skipped and a trailing CR is ignored.
// Throws Error naming the line of a line without one '/' between two labels.
// A file that starts with the header "sample<TAB>haplotype" is a panel's
// samples sidecar instead (row k names the sample of line k of the people
// file `peoplePath`): each sample with two haplotypes of kept types gives
// its diplotype.
DiplotypeList diplotypesNamed(const InputFile& file, const RunTables& tables,
                              std::string_view peoplePath);

// "a/b" in the labels of the kept types.
std::string diplotypeName(const RunTables& tables, Diplotype diplotype);

}  // namespace tagsnp
