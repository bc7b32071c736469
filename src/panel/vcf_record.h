// Turning a record htslib has parsed into a Variant: its CHROM, POS, ID and
// alleles, and every sample's call from GT, read where htslib keeps it
// unpacked (no copy into an int32 array).
#pragma once

#include <htslib/vcf.h>

#include <string>
#include <vector>

#include "panel/region.h"
#include "panel/variant.h"

namespace tagsnp::panel {

// What decoding a record needs: a header and a record of it (the reader's
// own, or a parse worker's copies: htslib may add to a header a contig or
// field that a record uses undeclared, so no two threads share one) and,
// for a stream read only in some regions, those of its last chromosome.
struct ParseState {
  bcf_hdr_t* header = nullptr;
  bcf1_t* record = nullptr;
  int gtId = -1;            // the header's number for GT
  bool gtDeclared = false;  // as a FORMAT string field, as bcf_get_genotypes requires
  int keptRid = -1;         // chromosome of `keptOnRid`
  const std::vector<Region>* keptOnRid = nullptr;  // its kept regions, or none
};

// The state of `record`, read with `header`.
ParseState parseStateOf(bcf_hdr_t* header, bcf1_t* record);

// Fills the CHROM, POS, ID and alleles of `variant` from `record`, parsed,
// leaving its calls as they are; false when htslib cannot unpack it.
bool fillSite(const bcf_hdr_t* header, bcf1_t* record, Variant& variant);

// Fills `variant` from the state's record, parsed; false when htslib cannot
// unpack it. Throws Error, naming `path` and the variant, for a record
// without an integer GT field. `variant.calls` keeps its room from record
// to record.
bool fillVariant(const ParseState& state, const std::string& path, Variant& variant);

}  // namespace tagsnp::panel
