/*
 * Writes the typing table one row at a time and, when there is a truth, scores each row as it
 * goes. The header is to be written first, then one add per sample; the concordance and truthOnly
 * are complete only after the last add. Without a truth, rows pass through unchanged and nothing
 * is scored.
 */
#include "type/truth_rows.h"

#include <algorithm>

namespace tagsnp::type {

LabelOf labelsFor(std::vector<std::int64_t> keys, std::vector<std::string> labels,
                  const std::vector<std::string>& legend) {
  return [keys = std::move(keys), labels = std::move(labels), &legend](std::int64_t key) {
    std::string label = std::to_string(key);
    const auto found = std::ranges::find(keys, key);
    // Legend positions start at 1, so key 3 reads legend[2]; a key of 0 or below fails the first
    // test before the cast could turn it into a huge index.
    if (found != keys.end())
      label = labels[static_cast<std::size_t>(found - keys.begin())];
    else if (key >= 1 && static_cast<std::size_t>(key) <= legend.size())
      label = legend[static_cast<std::size_t>(key - 1)];
    return label.find('\t') == std::string::npos ? label : std::to_string(key);
  };
}

void TypedRows::header(const std::string& fields) {
  out_.write(fields + (truth_ ? "\ttruth\tcorrect\n" : "\n"));
}

void TypedRows::add(const std::string& sample, const std::string& row, bool called,
                    const std::vector<std::int64_t>& call) {
  line_ = row;
  if (truth_) {
    const auto found = truth_->pairOf.find(sample);
    const std::span<const std::int64_t> truth =
        found == truth_->pairOf.end() ? std::span<const std::int64_t>() : found->second;
    typedWithTruth_ += !truth.empty();
    concordance_.add(truth, called, call);
    line_ += '\t';
    line_ += truthFields(truth, called, call, labelOf_);
  }
  line_ += '\n';
  out_.write(line_);
}

std::size_t TypedRows::truthOnly() const {
  // Needs each sample to be added at most once, as a repeat would be subtracted twice: 5 in the
  // truth with 3 of them typed leaves 2.
  return truth_ ? truth_->pairOf.size() - typedWithTruth_ : 0;
}

}  // namespace tagsnp::type
