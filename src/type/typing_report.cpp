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

std::string typingTable(const TypeModel& model, std::span<const std::string> samples,
                        std::span<const TypingCall> calls) {
  std::string text = "sample\tcall\tstatus\tcandidates\tmismatches\n";
  for (std::size_t s = 0; s < samples.size(); ++s) {
    const TypingCall& call = calls[s];
    std::string candidates;
    std::string mismatches;
    for (const Candidate& candidate : call.candidates) {
      const char* comma = candidates.empty() ? "" : ",";
      candidates += comma + candidateText(model, candidate);
      mismatches += comma + std::to_string(candidate.mismatches);
    }
    const std::string best =
        call.candidates.empty() ? "-" : candidateText(model, call.candidates[0]);
    text += samples[s] + "\t" + best + "\t" + statusName(call.status()) + "\t" +
            (candidates.empty() ? "-" : candidates) + "\t" +
            (mismatches.empty() ? "-" : mismatches) + "\n";
  }
  return text;
}

std::string typingSummary(const TypeModel& model, std::size_t tagCount,
                          const std::string& samplesWord, std::span<const TypingCall> calls,
                          std::span<const std::vector<std::int64_t>> truths) {
  std::size_t byStatus[3] = {0, 0, 0};
  Tally known;
  for (std::size_t s = 0; s < calls.size(); ++s) {
    ++byStatus[static_cast<int>(calls[s].status())];
    if (!truths[s].empty()) known.add(model, calls[s], truths[s], false);
  }
  std::string text = std::to_string(calls.size()) + " " + samplesWord + " typed at " +
                     std::to_string(tagCount) + " tag SNPs: " + counted(byStatus[0], "unique") +
                     ", " + counted(byStatus[1], "ambiguous") + ", " +
                     counted(byStatus[2], "none") + "\n";
  if (known.typed > 0)
    text += std::to_string(known.typed) +
            " of a type the panel holds: " + counted(known.correct, "correct") + ", " +
            counted(known.ambiguousWithTruth, "ambiguous with the truth") + ", " +
            counted(known.none, "none") + ", " + counted(known.wrong, "wrong") + "\n";
  return text;
}

}  // namespace tagsnp::type
