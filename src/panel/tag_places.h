// Where a panel's columns lie, from its PREFIX.variants.tsv, so that
// --extract finds each tag's record by what the panel wrote about it
// (CHROM, POS, REF and ALT) rather than by naming the whole VCF again: a
// panel built from a region, a core, a sample subset or a MAF filter names
// its columns among those columns only, the same name can mean another
// record of the file, and IDs may have been removed or renamed since.
#pragma once

#include <string>
#include <unordered_map>

#include "panel/variant_match.h"

namespace tagsnp::panel {

// name -> site for every row of a variants table (a header naming at least
// name, chrom, pos, ref and alt), the copies of a site numbered over all
// rows. Throws Error naming the file and line of a bad row or a repeated
// name.
std::unordered_map<std::string, VariantSite> readTagSites(const std::string& path);

}  // namespace tagsnp::panel
