// tagsnp-panel --extract: the tag variants of the original VCF, as a bgzip
// VCF with a .csi index (or VCF text on standard output), for an assay
// vendor.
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
  std::string outputPath;   // OUT.vcf.gz, the index OUT.vcf.gz.csi or .tbi; "-" VCF text to stdout
  VariantFilters filters;   // the panel's, so that names mean the same variants
  bool tabixIndex = false;  // .tbi instead of .csi
  // --variants: the panel's PREFIX.variants.tsv, which places each name.
  std::optional<std::string> variantsPath;
  std::string commandLine;  // recorded in the header as ##tagsnp-panelCommand=
};

// The index written beside the tag VCF.
std::string indexPath(const ExtractRequest& request);

// Writes the records the tag names name, in file order, as VariantMatcher
// finds them: with a variants table, the record at its row's CHROM, POS,
// REF and ALT (the K-th such record for the K-th such row), whatever its
// ID; without one, a name CHROM:POS:REF:ALT (with "_K" for the K-th
// repeat) by those fields, any other name by ID among the records the
// panel's filters keep. When every tag has a place and the VCF an index,
// only the records at those places are read (and the whole file after
// all, should a tag not be found so). Both files are written before either
// replaces its target. Throws Error when a name names no record or more
// than one, or the VCF cannot be read or indexed. Returns the number of
// records written.
std::size_t extractTags(const ExtractRequest& request);

}  // namespace tagsnp::panel
