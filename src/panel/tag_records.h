// The records --extract looks at: every record of a VCF/BCF in file order,
// or, through the file's index, only those at the places the tags lie, so
// that a few tags of a large file cost a few block reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "panel/hts_handles.h"
#include "panel/variant.h"

namespace tagsnp::panel {

// A place a tag may lie: a record starts there when its CHROM and POS are these.
struct TagPosition {
  std::string chrom;
  std::int64_t position = 0;  // 1-based
};

class TagRecords {
 public:
  // Opens the file and reads its header; throws Error when it cannot be
  // read, is no whole VCF/BCF, or has an index file beside it that cannot
  // be loaded.
  explicit TagRecords(std::string path);
  ~TagRecords();
  TagRecords(const TagRecords&) = delete;
  TagRecords& operator=(const TagRecords&) = delete;

  bcf_hdr_t* header() const;

  // Whether the file has an index (a .tbi or .csi beside a bgzip VCF, a
  // .csi beside a BCF), so that visitAt() can be used.
  bool indexed() const;

  // Called with each record visited, its CHROM, POS, ID and alleles in
  // `site` (no calls), and its rank in the order visited.
  using Visitor = std::function<void(bcf1_t* record, const Variant& site, std::size_t order)>;

  // Every record, in file order. Throws Error for a record that cannot be
  // read. Once only, and not after visitAt().
  void visitAll(const Visitor& visit);

  // Through the index, the records that start at one of `positions`, in
  // file order, each once; positions on chromosomes the index lacks have
  // none. Throws Error for a record that cannot be read.
  void visitAt(std::vector<TagPosition> positions, const Visitor& visit);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tagsnp::panel
