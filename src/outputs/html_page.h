// tagsnp --html: one self-contained page (inline SVG and CSS, no scripts)
// that shows a run's answer: how it was made, the type-by-tag allele matrix
// with the tags in position order along the panel's window and core, each
// tag's alleles, MAF and pairs, and the pairs of types that rest on a
// single tag or that no tag tells apart.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "outputs/page_columns.h"
#include "outputs/tag_tables.h"
#include "outputs/variants_file.h"
#include "pipeline.h"

namespace tagsnp {

struct PageSources {
  std::string people;  // the input paths, for the caption
  std::string names;
  // The panel's legend, where there is one: legend[n - 1] names type key n,
  // shown in place of the number.
  std::vector<std::string> legend;
  std::optional<Stretch> core;  // a --core panel's core, from its legend's notes
  std::string commandLine;      // as the shell would take it again
  std::string settings;         // the method and the options in effect
};

std::string htmlPage(const RunTables& tables, const TagCensus& census,
                     const std::optional<std::vector<VariantPlace>>& places,
                     const PageSources& sources);

}  // namespace tagsnp
