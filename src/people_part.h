// One part of the people file's pass, a range of whole lines read on one
// thread: its records, the types it met, and what it found wrong, folded
// into the shared consensus rows (consensus_slots.h) as it reads. Private
// to the pass (people_pass.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "consensus_slots.h"
#include "records.h"
#include "shared/input_file.h"

namespace tagsnp::pass_detail {

// A type as one part sees it.
struct LocalType {
  TypeSlot* slot = nullptr;
  Partial own;  // folded here while another thread held the shared row
  std::size_t members = 0;
  std::size_t cursor = 0;  // next row of the tables, while placing
};

// One record, as small as it can be until the tables are laid out.
struct PartRecord {
  std::size_t labelStart = 0;
  std::uint32_t labelSize = 0;
  std::uint32_t type = 0;  // local type
  std::size_t line = 0;    // local line
  std::uint64_t hash = 0;  // of the haplotype, when short
};

// The first of a kind of finding in a part, and how many there were.
struct Finding {
  std::size_t count = 0;
  std::size_t line = 0;
  std::string what;
};

// The shared facts every part checks against.
struct PassContext {
  PassContext(const InputFile& file, std::string_view text) : file(file), text(text) {}
  const InputFile& file;
  std::string_view text;
  bool fold = false;
  std::size_t privateRowsAllowed = 0;
  TypeDirectory directory;
  // Set by the first record.
  std::size_t length = 0;
  std::size_t firstLine = 0;
  std::string_view firstHaplotype;
  std::size_t lineBytes = 0;  // the first record's line, its newline included
};

class Part {
 public:
  Part(std::size_t begin, std::size_t end) : begin_(begin), end_(end) {}

  // Reads lines from begin_ up to end_, or only up to the first record
  // when `firstRecordOnly`; stops at the first error.
  void read(PassContext& pass, bool firstRecordOnly);
  std::size_t end() const { return end_; }
  std::size_t lines() const { return lines_; }
  const std::optional<Finding>& error() const { return error_; }
  const Finding& withoutNumber() const { return withoutNumber_; }
  const Finding& unprintable() const { return unprintable_; }
  std::size_t recordCount() const { return records_.size(); }
  std::vector<LocalType>& types() { return types_; }
  // Writes this part's records at their places in key order.
  void place(const PassContext& pass, std::size_t firstLine, PeopleTable& table, PeopleTable* copy);
  // Folds what this part kept to itself into the shared rows.
  void mergeOwnRows(const PassContext& pass);
  Arena& arena() { return arena_; }

 private:
  // `looked` when the line has had its full look (takeAnyLine); otherwise a
  // haplotype found holding a newline or NUL sets needsFullLook_ instead.
  bool take(PassContext& pass, std::size_t labelStart, std::size_t tab, std::size_t end,
            bool looked);
  bool takeAnyLine(PassContext& pass, std::size_t start, std::size_t end);
  bool fold(PassContext& pass, LocalType& type, const char* haplotype, std::size_t checked);
  void noteUnprintable(std::string_view haplotype);
  bool fail(std::string what) {
    error_ = Finding{1, lines_, std::move(what)};
    return false;
  }

  std::size_t begin_;
  std::size_t end_;
  std::size_t lines_ = 0;
  std::vector<PartRecord> records_;
  std::vector<LocalType> types_;
  std::unordered_map<std::int64_t, std::uint32_t> typeOf_;
  std::int64_t lastKey_ = 0;
  std::uint32_t lastType_ = std::numeric_limits<std::uint32_t>::max();
  std::size_t privateRows_ = 0;
  Arena arena_;
  bool needsFullLook_ = false;
  std::optional<Finding> error_;
  Finding withoutNumber_;
  Finding unprintable_;
};

}  // namespace tagsnp::pass_detail
