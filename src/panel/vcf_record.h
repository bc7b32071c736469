// Turning a record htslib has parsed into a Variant: its CHROM, POS, ID and
// alleles, and every sample's call from GT, read where htslib keeps it
// unpacked (no copy into an int32 array).
#pragma once

#include <htslib/hts.h>
#include <htslib/hts_log.h>
#include <htslib/vcf.h>

#include <mutex>
#include <string>
#include <unordered_set>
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
  std::vector<std::string> chromosomes;  // of the stream's records parsed so, in the order met
};

// The state of `record`, read with `header`.
ParseState parseStateOf(bcf_hdr_t* header, bcf1_t* record);

// Fills the CHROM, POS, ID and alleles of `variant` from `record`, parsed,
// leaving its calls as they are; false when htslib cannot unpack it.
bool fillSite(const bcf_hdr_t* header, bcf1_t* record, Variant& variant);

// Fills `variant` from the state's record, parsed; false when htslib cannot
// unpack it. Throws Error, naming `path` and the variant, for a record
// whose POS is below 1, without an integer GT field, or whose GT calls an
// allele past its ALT alleles. `variant.calls` keeps its room from record
// to record.
bool fillVariant(const ParseState& state, const std::string& path, Variant& variant);

// A contig, or an INFO, FILTER or FORMAT key, that a record uses and the
// header does not declare: htslib reads it all the same (adding it to the
// header it reads with, a String when a field), as bcftools does, and marks
// the record's errcode. Those marks are warnings, not failures. While this
// lives, htslib's own warnings about such keys are off for a VCF text file,
// since they would repeat for every copy of the header; this warns once of
// each key, naming the file, on standard error.
class UndeclaredKeys {
 public:
  // `header` as read from `file`, before any record.
  UndeclaredKeys(htsFile* file, const bcf_hdr_t* header, std::string path);
  ~UndeclaredKeys();
  UndeclaredKeys(const UndeclaredKeys&) = delete;
  UndeclaredKeys& operator=(const UndeclaredKeys&) = delete;

  // Whether `record`, just read with `header` (the one given above or a
  // copy of it), can be used: its errcode is 0 once the marks of
  // undeclared keys are cleared. Safe to call from several threads.
  bool accept(const bcf_hdr_t* header, bcf1_t* record) {
    return record->errcode == 0 || acceptMarked(header, record);
  }
  // The same for the state's record, whose GT a header may learn so.
  bool accept(ParseState& state);

 private:
  bool acceptMarked(const bcf_hdr_t* header, bcf1_t* record);

  std::string path_;
  std::unordered_set<std::string> declared_;  // "contig 1", "INFO/DP", ...
  std::mutex mutex_;                          // guards warned_
  std::unordered_set<std::string> warned_;
  bool restoreLog_ = false;
  htsLogLevel savedLog_ = HTS_LOG_WARNING;
};

}  // namespace tagsnp::panel
