// The outputs of a run besides the report and --pairs: the tag table, the
// name list, BED and the HTML page, and the variants table they place the
// tags with.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "outputs/html_page.h"
#include "outputs/variants_file.h"
#include "pipeline.h"
#include "shared/input_file.h"
#include "shared/output_file.h"

namespace tagsnp {

struct TagOutputPaths {
  std::string tags;      // --tags
  std::string list;      // --list
  std::string bed;       // --bed
  std::string html;      // --html
  std::string variants;  // --variants; else the names file's sibling, when it exists
};

// The variants table to load: --variants, or the names file's sibling
// X.variants.tsv when it exists (read even when no output uses it, so that
// a table from another run is refused).
std::optional<std::string> variantsPathFor(const TagOutputPaths& paths,
                                           const std::string& namesPath);

// The variants table read and checked against the names file (one place
// per column), or nothing when no table is loaded. Throws Error when the
// table does not fit the names file, or when --bed asks for places and
// there is no table.
std::optional<std::vector<VariantPlace>> placesFor(const TagOutputPaths& paths,
                                                   const InputFile* variants,
                                                   const RunTables& tables,
                                                   const std::string& namesPath);

// Starts the output at a path; `what` names the option for messages.
using StartOutput = std::function<OutputFile&(const std::string& path, const std::string& what)>;

// Writes each output asked for through `start`; `places` from placesFor.
void writeTagOutputs(const TagOutputPaths& paths, const RunTables& tables,
                     const std::optional<std::vector<VariantPlace>>& places,
                     const PageSources& sources, const StartOutput& start);

}  // namespace tagsnp
