// A panel run through tagsnp's own stages, and its kept types seen at the
// tag SNPs, for the typer and for each fold of a cross-validation.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "pipeline.h"
#include "type/typing.h"

namespace tagsnp::type {

// Groups and masks the panel (and compares and ranks, as tagsnp does) with
// the consensus fraction `minAgreement`. Throws Error on bad input.
void runTypeStages(const InputFile& people, const InputFile& names, double minAgreement,
              RunTables& tables);

// The kept types of a run at the columns `tags`.
TypeModel modelAt(const RunTables& tables, std::span<const int> tags);

}  // namespace tagsnp::type
