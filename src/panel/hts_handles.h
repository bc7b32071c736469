// Owning handles of htslib's file, header and record objects, and opening
// a file to read without waiting on a FIFO that nothing writes to.
#pragma once

#include <htslib/hfile.h>
#include <htslib/hts.h>
#include <htslib/hts_log.h>
#include <htslib/tbx.h>
#include <htslib/vcf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "shared/input_file.h"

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
struct IndexDestroyer {
  void operator()(hts_idx_t* index) const { hts_idx_destroy(index); }
};
struct TabixDestroyer {
  void operator()(tbx_t* index) const { tbx_destroy(index); }
};
struct IteratorDestroyer {
  void operator()(hts_itr_t* iterator) const { hts_itr_destroy(iterator); }
};

// htslib prints its own message when a file or an index is missing; the
// error raised then says the same thing in this tool's words, so silence it
// meanwhile. Elsewhere its messages stay on, as detail before this tool's.
class QuietHtsLog {
 public:
  QuietHtsLog() : saved_(hts_get_log_level()) { hts_set_log_level(HTS_LOG_OFF); }
  ~QuietHtsLog() { hts_set_log_level(saved_); }
  QuietHtsLog(const QuietHtsLog&) = delete;
  QuietHtsLog& operator=(const QuietHtsLog&) = delete;

 private:
  htsLogLevel saved_;
};

using HtsFile = std::unique_ptr<htsFile, HtsFileCloser>;
using VcfHeader = std::unique_ptr<bcf_hdr_t, HeaderDestroyer>;
using VcfRecord = std::unique_ptr<bcf1_t, RecordDestroyer>;

// Opens `path` to read as hts_open does ("-" is standard input); a FIFO or
// pipe goes through openInput first, since hts_open would wait forever on
// one that nothing writes to. Returns nothing, with `reason` set, when the
// file cannot be opened.
inline HtsFile openHtsFile(const std::string& path, std::string& reason) {
  struct stat info {};
  if (path == "-" || ::stat(path.c_str(), &info) != 0 || !S_ISFIFO(info.st_mode)) {
    HtsFile file(hts_open(path.c_str(), "r"));
    if (!file) reason = std::strerror(errno);
    return file;
  }
  const int descriptor = openInput(path, reason);
  if (descriptor < 0) return nullptr;
  hFILE* stream = hdopen(descriptor, "r");
  if (stream == nullptr) {
    reason = std::strerror(errno);
    ::close(descriptor);
    return nullptr;
  }
  HtsFile file(hts_hopen(stream, path.c_str(), "r"));
  if (!file) {
    reason = std::strerror(errno);
    hclose_abruptly(stream);
  }
  return file;
}

}  // namespace tagsnp::panel
