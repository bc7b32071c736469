// Reads variants from a VCF or BCF file (plain, gzip or bgzip) with
// htslib, as a stream or, with regions, through the file's index.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "panel/hts_handles.h"
#include "panel/region.h"
#include "panel/variant.h"

namespace tagsnp::panel {

class ParallelParse;
class ReadAhead;

// Throws Error unless `file` (opened from `path`) is VCF or BCF and, when
// BGZF-compressed, ends with its end-of-file block: a file cut after whole
// blocks reads cleanly but lacks variants.
void requireWholeVcf(htsFile* file, const std::string& path);

// After reading `file` to its end: throws Error when it is BGZF-compressed
// and its last block was not the end-of-file block. A stream (a pipe,
// standard input) cannot be checked when opened, so this is its check.
void requireEndOfFileBlockRead(htsFile* file, const std::string& path);

class VcfSource {
 public:
  // Opens the file ("-" is standard input; a FIFO nothing writes to is an
  // error) and reads its header. With
  // regions, loads the index (.tbi or .csi for VCF, .csi for BCF) and
  // throws Error when there is none or a region's chromosome has no
  // variant in the file; `regionOption` names the option for messages.
  // Reads with `threads` threads in all: 0 and 1, the caller's alone;
  // from 2, a stream (no index in use) is parsed and decoded on threads - 1
  // workers (ParallelParse), less those that decompress BGZF blocks for
  // htslib from 3 threads on: one per eight threads for VCF text, one per
  // four for BCF. Reads through an index go on one thread ahead of the
  // caller (ReadAhead), with threads - 2 of htslib's decompressing. What
  // is read is the same for any number.
  VcfSource(std::string path, const std::vector<Region>& regions = {},
            const std::string& regionOption = "--regions", std::size_t threads = 1);
  ~VcfSource();
  VcfSource(const VcfSource&) = delete;
  VcfSource& operator=(const VcfSource&) = delete;

  const std::vector<std::string>& samples() const;

  // Before the first next(): `coder` is called on every variant read, on
  // the thread that read it (reader or parse worker), before next() hands
  // it over; so work on a variant's calls can run beside the caller's.
  using Coder = std::function<void(Variant& variant)>;
  void codeWith(Coder coder);

  // Before the first next(): from now on only the records whose POS lies in
  // one of `regions`. When the file has an index they are read through it,
  // leaving out regions on chromosomes the file lacks, and this returns
  // true; else the stream skips the others. Throws Error, naming `option`,
  // when an index file is there but cannot be loaded.
  bool readOnly(const std::vector<Region>& regions, const std::string& option);

  // The chromosomes of the file: of its index, in the index's order, when
  // read through one; else, once next() has returned false, those of every
  // record of the stream (kept or skipped), in file order.
  std::vector<std::string> chromosomes() const;

  // Fills `variant` with the next record; false at the end. With regions,
  // the records whose POS lies in one of them, in file order, each once
  // however the regions overlap. Throws Error for unreadable data, a
  // record without genotypes, or a BGZF stream that ends without its
  // end-of-file block. A contig or key the header does not declare is
  // read all the same, with a warning (UndeclaredKeys).
  bool next(Variant& variant);

 private:
  bool nextParsedInParallel(Variant& variant);

  struct Reader;
  std::unique_ptr<Reader> reader_;
  // After reader_, so that they stop first.
  std::unique_ptr<ReadAhead> readAhead_;
  std::unique_ptr<ParallelParse> parallel_;
};

}  // namespace tagsnp::panel
