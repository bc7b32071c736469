// The index of a BCF or bgzip VCF file (.csi, or .tbi beside a VCF):
// loading it, saying why a read that needs one cannot have it, and turning
// regions into the queries a read goes through, in file order.
#pragma once

#include <htslib/hts.h>
#include <htslib/kstring.h>
#include <htslib/tbx.h>
#include <htslib/vcf.h>

#include <memory>
#include <string>
#include <vector>

#include "panel/hts_handles.h"
#include "panel/region.h"

namespace tagsnp::panel {

// One merged region as the index numbers it: 0-based start, 1-based end.
struct IndexQuery {
  int tid;
  hts_pos_t begin;
  hts_pos_t end;
};

class VcfIndex {
 public:
  // Loads the index beside `path`; false when it has none (standard input never has).
  bool load(htsFile* file, const std::string& path);
  // Loads it, or throws the error that says why `regionOption` cannot read
  // through one.
  void open(htsFile* file, const std::string& path, const std::string& regionOption);
  // Throws, naming it as unreadable (not as missing), when an index file
  // lies beside the data but could not be loaded; `needsIndex` begins the message.
  static void checkNoUnreadableIndex(htsFile* file, const std::string& path,
                                     const std::string& needsIndex);

  // The chromosomes that have variants in the index, in its order.
  std::vector<std::string> chromosomes(bcf_hdr_t* header) const;
  // The merged regions looked up in the index, in file order. With
  // `skipAbsent`, regions on chromosomes the index lacks are dropped; else
  // they are an error.
  std::vector<IndexQuery> plan(bcf_hdr_t* header, const std::string& path,
                               const std::vector<Region>& regions,
                               const std::string& regionOption, bool skipAbsent) const;
  // An iterator over one query; null when the index cannot look it up.
  hts_itr_t* query(const IndexQuery& query) const;
  // The next record of `iterator` into `record`: status as bcf_read gives
  // it (below -1 also when a VCF line, read into `line`, does not parse).
  int next(htsFile* file, bcf_hdr_t* header, hts_itr_t* iterator, bcf1_t* record,
           kstring_t* line) const;

 private:
  std::unique_ptr<hts_idx_t, IndexDestroyer> bcfIndex_;
  std::unique_ptr<tbx_t, TabixDestroyer> tabixIndex_;
};

}  // namespace tagsnp::panel
