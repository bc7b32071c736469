// What the typer writes: the table of calls, one row per sample, and the
// summary it prints on standard error.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "type/typing.h"

namespace tagsnp::type {

// The table's header "sample call status candidates mismatches",
// tab-separated, and the row of one sample (neither ends in a newline):
// the best candidate as the call, the status, every candidate best first
// and their mismatches, comma-separated ('-' for call, candidates and
// mismatches when there is none).
std::string typingHeader();
std::string typingRow(const TypeModel& model, const std::string& sample, const TypingCall& call);

// The header and every sample's row, each line ending in a newline.
std::string typingTable(const TypeModel& model, std::span<const std::string> samples,
                        std::span<const TypingCall> calls);

// The summary, sample by sample: "N SAMPLES typed at T tag SNPs: U unique,
// A ambiguous, X none", and when some samples have a truth (one key, or a
// sorted pair; empty where unknown), how those fared.
class TypingSummary {
 public:
  void add(const TypeModel& model, const TypingCall& call, const std::vector<std::int64_t>& truth);
  std::string text(std::size_t tagCount, const std::string& samplesWord) const;

 private:
  std::size_t typed_ = 0;
  std::size_t byStatus_[3] = {0, 0, 0};
  Tally known_;
};

}  // namespace tagsnp::type
