// tagsnp-panel --extract: the tag variants of the original VCF, as a bgzip
// VCF with a .csi index, for an assay vendor.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "panel/variant_table.h"

namespace tagsnp::panel {

// The names of a tag file: a tagSNP.out report (the names after its
// header and separator) or a list of one name a line; blank lines and
// repeats are skipped, a trailing CR ignored.
std::vector<std::string> tagNamesIn(std::string_view text);

struct ExtractRequest {
  std::string tagsPath;  // "-" is standard input
  std::string vcfPath;
  std::string outputPath;   // OUT.vcf.gz; the index is OUT.vcf.gz.csi or .tbi
  VariantFilters filters;   // the panel's, so that names mean the same variants
  bool tabixIndex = false;  // .tbi instead of .csi
  // --variants: the panel's PREFIX.variants.tsv, which places each name.
  std::optional<std::string> variantsPath;
};

// The index written beside the tag VCF.
std::string indexPath(const ExtractRequest& request);

// Writes the records the tag names name, in file order. With a variants
// table, a name is the record at its row's CHROM, POS, ID, REF and ALT
// (the K-th such record for the K-th such row). Without one, a record is
// named by its ID, or by CHROM:POS:REF:ALT (with "_K" for its K-th
// repeat), as tagsnp-panel names the columns of a panel of the whole file
// under the same filters. Both files are written before either
// replaces its target. Throws Error when a name names no record or more
// than one, or the VCF cannot be read or indexed. Returns the number of
// records written.
std::size_t extractTags(const ExtractRequest& request);

}  // namespace tagsnp::panel
