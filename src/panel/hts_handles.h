// Owning handles of htslib's file, header and record objects.
#pragma once

#include <htslib/hts.h>
#include <htslib/vcf.h>

#include <memory>

namespace tagsnp::panel {

struct HtsFileCloser {
  void operator()(htsFile* file) const { hts_close(file); }
};
struct HeaderDestroyer {
  void operator()(bcf_hdr_t* header) const { bcf_hdr_destroy(header); }
};
struct RecordDestroyer {
  void operator()(bcf1_t* record) const { bcf_destroy(record); }
};

using HtsFile = std::unique_ptr<htsFile, HtsFileCloser>;
using VcfHeader = std::unique_ptr<bcf_hdr_t, HeaderDestroyer>;
using VcfRecord = std::unique_ptr<bcf1_t, RecordDestroyer>;

}  // namespace tagsnp::panel
