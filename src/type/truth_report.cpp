/*
 * Scores calls against true type pairs and writes the figures as tab-separated text.
 * Concordance::add takes one sample at a time and builds up running totals and a map of counts per
 * type, which report and summary then read without changing. Both key lists must be sorted, since
 * they are compared by equality and by sorted intersection. Copy totals are taken as twice the
 * sample totals, so a scored truth and its call must hold two keys each. truthFields makes one
 * row's text and uses none of this state.
 */
#include "type/truth_report.h"

#include <algorithm>
#include <cstdio>

#include "type/percent_text.h"

namespace tagsnp::type {
namespace {

std::string percent(std::size_t part, std::size_t whole) { return percentText(part, whole); }

// How many of `call`'s keys `truth` holds, each key of the truth used once
// (both sorted).
std::size_t sharedCopies(std::span<const std::int64_t> truth, std::span<const std::int64_t> call) {
  std::vector<std::int64_t> shared;
  // Repeats are matched one for one: truth {3, 3} with call {3, 7} shares a single 3, and with
  // call {3, 3} it shares two.
  std::ranges::set_intersection(truth, call, std::back_inserter(shared));
  return shared.size();
}

// The tab is added once there is text before it, so the first field must not be empty or its
// column would vanish; the callers pass a word or a number there.
std::string row(std::initializer_list<std::string> fields) {
  std::string text;
  for (const std::string& field : fields) text += (text.empty() ? "" : "\t") + field;
  return text + "\n";
}

}  // namespace

std::string truthFields(std::span<const std::int64_t> truth, bool called,
                        std::span<const std::int64_t> call, const LabelOf& labelOf) {
  // Tested before `called`, so a sample without a truth shows '-' in both fields even when a call
  // was made.
  if (truth.empty()) return "-\t-";
  std::string text;
  for (const std::int64_t key : truth) text += (text.empty() ? "" : "/") + labelOf(key);
  if (!called) return text + "\t-";
  return text + (std::ranges::equal(truth, call) ? "\tyes" : "\tno");
}

void Concordance::add(std::span<const std::int64_t> truth, bool called,
                      std::span<const std::int64_t> call) {
  ++samples_;
  if (truth.empty()) return;
  ++scored_;
  if (!called) {
    // Kept out of trueCopies, so a missing call does not lower a type's sensitivity. A truth of
    // {3, 3} adds 2 to type 3.
    for (const std::int64_t key : truth) ++types_[key].uncalledCopies;
    return;
  }
  ++called_;
  right_ += std::ranges::equal(truth, call);
  const std::size_t shared = sharedCopies(truth, call);
  copiesRight_ += shared;
  for (const std::int64_t key : truth) ++types_[key].trueCopies;
  for (const std::int64_t key : call) ++types_[key].calledCopies;
  // Per type, the copies in both: the smaller of its counts in each.
  for (auto key = call.begin(); key != call.end();) {
    const auto last = std::upper_bound(key, call.end(), *key);
    const auto inCall = static_cast<std::size_t>(last - key);
    const auto inTruth = static_cast<std::size_t>(std::ranges::count(truth, *key));
    types_[*key].rightCopies += std::min(inCall, inTruth);
    key = last;
  }
}

std::string Concordance::report(const std::string& truthPath, const LabelOf& labelOf,
                                const std::function<bool(std::int64_t)>& inPanel,
                                std::size_t truthOnly) const {
  const std::size_t uncalled = scored_ - called_;
  std::string text = "# concordance with " + truthPath + ": " + std::to_string(samples_) +
                     " samples typed, " + std::to_string(scored_) + " with a truth, " +
                     std::to_string(samples_ - scored_) + " without (not scored); " +
                     std::to_string(truthOnly) + " of the truth's samples not typed\n";
  text += "# uncalled (no call made) is counted apart, never as wrong; rates are of the "
          "called\n";
  text += row({"level", "scored", "called", "uncalled", "right", "wrong", "call_rate_%",
               "concordance_%", "right_of_scored_%"});
  // With 10 scored, 8 called and 6 right, the call rate is 6 + 2 of 10, or 80 %, the concordance 6
  // of 8, or 75 %, and right of scored 60 %.
  text += row({"sample", std::to_string(scored_), std::to_string(called_),
               std::to_string(uncalled), std::to_string(right_), std::to_string(called_ - right_),
               percent(called_, scored_), percent(right_, called_), percent(right_, scored_)});
  // The same 8 called samples give 16 copies, so 14 right copies leave 2 wrong; a call with one of
  // its two types right still earns one copy here.
  text += row({"allele_copy", std::to_string(2 * scored_), std::to_string(2 * called_),
               std::to_string(2 * uncalled), std::to_string(copiesRight_),
               std::to_string(2 * called_ - copiesRight_), percent(called_, scored_),
               percent(copiesRight_, 2 * called_), percent(copiesRight_, 2 * scored_)});
  text += "\n";
  text += row({"type", "label", "in_panel", "true_copies", "called_copies", "right_copies",
               "uncalled_copies", "sensitivity_%", "ppv_%"});
  // The map holds each type met in a scored truth or its call, in ascending key order, so a type
  // that was only ever called wrongly has a row too.
  for (const auto& [key, counts] : types_)
    text += row({std::to_string(key), labelOf(key), inPanel(key) ? "yes" : "no",
                 std::to_string(counts.trueCopies), std::to_string(counts.calledCopies),
                 std::to_string(counts.rightCopies), std::to_string(counts.uncalledCopies),
                 percent(counts.rightCopies, counts.trueCopies),
                 percent(counts.rightCopies, counts.calledCopies)});
  return text;
}

std::string Concordance::summary(const std::string& truthPath) const {
  return "concordance with " + truthPath + ": " + std::to_string(scored_) +
         " samples with a truth, " + std::to_string(called_) + " called, " +
         std::to_string(right_) + " right (" + percent(right_, called_) + " %), " +
         std::to_string(scored_ - called_) + " uncalled; allele copies right " +
         percent(copiesRight_, 2 * called_) + " %\n";
}

}  // namespace tagsnp::type
