/*
 * Renders typing results as text: a tab-separated table with one row per sample, and a running
 * tally that becomes a short summary. typingTable is built from typingHeader and typingRow, while
 * a TypingSummary takes one call at a time through add and is read out through text. The table and
 * the summary share no state, so either can be produced without the other.
 */
#include "type/typing_report.h"

namespace tagsnp::type {
namespace {

const char* statusName(CallStatus status) {
  switch (status) {
    case CallStatus::kUnique:
      return "unique";
    case CallStatus::kAmbiguous:
      return "ambiguous";
    case CallStatus::kNone:
      break;
  }
  return "none";
}

std::string counted(std::size_t count, const char* what) {
  return std::to_string(count) + " " + what;
}

}  // namespace

std::string typingHeader() { return "sample\tcall\tstatus\tcandidates\tmismatches"; }

std::string typingRow(const TypeModel& model, const std::string& sample, const TypingCall& call) {
  std::string candidates;
  std::string mismatches;
  for (const Candidate& candidate : call.candidates) {
    // Decides the comma for both lists, so it must be taken before candidates grows.
    const char* comma = candidates.empty() ? "" : ",";
    candidates += comma + candidateText(model, candidate);
    mismatches += comma + std::to_string(candidate.mismatches);
  }
  const std::string best = call.candidates.empty() ? "-" : candidateText(model, call.candidates[0]);
  return sample + "\t" + best + "\t" + statusName(call.status()) + "\t" +
         (candidates.empty() ? "-" : candidates) + "\t" + (mismatches.empty() ? "-" : mismatches);
}

std::string typingTable(const TypeModel& model, std::span<const std::string> samples,
                        std::span<const TypingCall> calls) {
  std::string text = typingHeader() + "\n";
  // Pairs the two spans by position: calls needs at least as many entries as samples, in the same
  // order.
  for (std::size_t s = 0; s < samples.size(); ++s) text += typingRow(model, samples[s], calls[s]) + "\n";
  return text;
}

void TypingSummary::add(const TypeModel& model, const TypingCall& call,
                        const std::vector<std::int64_t>& truth) {
  ++typed_;
  // The enum's value is the slot, and text() reads slots 0, 1 and 2 as unique, ambiguous and none.
  ++byStatus_[static_cast<int>(call.status())];
  // A sample of unknown truth still counts as typed, so the second line of the summary may cover
  // fewer samples than the first.
  if (!truth.empty()) known_.add(model, call, truth, false);
}

std::string TypingSummary::text(std::size_t tagCount, const std::string& samplesWord) const {
  std::string text = std::to_string(typed_) + " " + samplesWord + " typed at " +
                     std::to_string(tagCount) + " tag SNPs: " + counted(byStatus_[0], "unique") +
                     ", " + counted(byStatus_[1], "ambiguous") + ", " +
                     counted(byStatus_[2], "none") + "\n";
  if (known_.typed > 0)
    text += std::to_string(known_.typed) +
            " of a type the panel holds: " + counted(known_.correct, "correct") + ", " +
            counted(known_.ambiguousWithTruth, "ambiguous with the truth") + ", " +
            counted(known_.none, "none") + ", " + counted(known_.wrong, "wrong") + "\n";
  return text;
}

}  // namespace tagsnp::type
