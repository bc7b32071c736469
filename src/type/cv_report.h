// The figures of a cross-validation, as tab-separated sections.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "type/cross_validation.h"

namespace tagsnp::type {

// What the report's first line says about the run.
struct CvDescription {
  std::string settings;  // "--cv 5 --seed 1 --method greedy ..."
  std::string people;    // where the diploid people came from
  bool posterior = false;  // the posterior typer's outcomes and reliability
};

// The panel's types by key: the label text of the first member, members.
struct PanelType {
  std::string label;
  std::size_t members = 0;
};

// Four sections, separated by an empty line: one row per fold; the
// outcomes for haplotypes and diploids, counts and percentages, with the
// ceiling; for the posterior typer, the reliability by posterior and the
// people's per-copy accuracy; one row per type of the panel. Percentages have one decimal,
// '-' where nothing was counted.
std::string cvReport(const CvResult& result, const CvDescription& description,
                     const std::map<std::int64_t, PanelType>& types);

// One line for standard error: mean tags, correct unique calls and ceiling.
std::string cvSummary(const CvResult& result, bool posterior);

}  // namespace tagsnp::type
