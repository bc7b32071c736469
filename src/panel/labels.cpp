/*
 * Decides whether type labels can go to the people file as they stand, and replaces them with
 * numbers from 1 up when they cannot. Table labels are checked first, and the first label that
 * fails supplies the reason for numbering. Core haplotypes skip that check and are numbered
 * regardless. Both routes collect the distinct labels with their counts, settle an order, and let
 * one shared step number them by position in it.
 */
#include "panel/labels.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string_view>
#include <unordered_map>

namespace tagsnp::panel {

namespace {

bool isAllDigits(const std::string& label) {
  return !label.empty() && std::all_of(label.begin(), label.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
}

// The largest number tagsnp reads, a signed 64-bit integer, in digits.
constexpr std::string_view kLargestNumber = "9223372036854775807";

// Why an all-digit `label` cannot be written as it is, or "".
std::string numberProblem(const std::string& label,
                          std::unordered_map<std::string, std::string>& textOfNumber) {
  std::string_view digits(label);
  // Leading zeros go but the last digit stays, so 0 and 00 both become 0 rather than empty text.
  // The label must not be empty, or size() - 1 would wrap.
  digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size() - 1));
  // Between digit strings of equal length, text order is number order, so no conversion that could
  // overflow is needed.
  if (digits.size() > kLargestNumber.size() ||
      (digits.size() == kLargestNumber.size() && digits > kLargestNumber))
    return "label " + label + " does not fit in 64 bits";
  // The key is the number without leading zeros, the value the first text seen for it: 7 then 07
  // collide, while a second 7 passes.
  const auto [it, inserted] = textOfNumber.try_emplace(std::string(digits), label);
  if (!inserted && it->second != label)
    return "labels " + it->second + " and " + label + " read as the same number";
  return {};
}

// Why the labels must be numbered, or "" when they can be written as they are.
std::string numberingReason(const std::vector<std::string>& labels) {
  std::unordered_map<std::string, std::string> textOfNumber;
  for (const auto& label : labels) {
    if (!isAllDigits(label)) return "label " + label + " is not a number";
    if (auto problem = numberProblem(label, textOfNumber); !problem.empty()) return problem;
  }
  return {};
}

struct DistinctLabel {
  std::string text;
  std::size_t count = 0;
};

// Distinct labels in order of first appearance, with their counts.
std::vector<DistinctLabel> distinctLabels(const std::vector<std::string>& labels) {
  std::vector<DistinctLabel> distinct;
  std::unordered_map<std::string, std::size_t> position;
  for (const auto& label : labels) {
    // The size is read before the push, so it is the index a new entry will get.
    const auto [it, inserted] = position.try_emplace(label, distinct.size());
    if (inserted) distinct.push_back({label, 0});
    ++distinct[it->second].count;
  }
  return distinct;
}

NumberedLabels numberInOrder(const std::vector<std::string>& labels,
                             const std::vector<DistinctLabel>& order) {
  NumberedLabels result;
  std::unordered_map<std::string, std::string> numberOf;
  for (const auto& label : order) {
    result.legend.push_back(label.text);
    // Taken after the push, so the first label gets 1, not 0.
    numberOf.emplace(label.text, std::to_string(result.legend.size()));
  }
  result.written.reserve(labels.size());
  // at() throws for a label that `order` lacks, so `order` must cover every distinct label.
  for (const auto& label : labels) result.written.push_back(numberOf.at(label));
  return result;
}

}  // namespace

NumberedLabels numberTableLabels(const std::vector<std::string>& labels) {
  auto reason = numberingReason(labels);
  if (reason.empty()) return {labels, {}, {}};
  auto numbered = numberInOrder(labels, distinctLabels(labels));
  numbered.reason = std::move(reason);
  return numbered;
}

NumberedLabels numberCoreHaplotypes(const std::vector<std::string>& coreHaplotypes) {
  auto order = distinctLabels(coreHaplotypes);
  // The sort must be stable: ties keep the order of first appearance that distinctLabels gave.
  std::stable_sort(order.begin(), order.end(), [](const DistinctLabel& a, const DistinctLabel& b) {
    return a.count > b.count;
  });
  auto numbered = numberInOrder(coreHaplotypes, order);
  numbered.reason = "core haplotypes are numbered by falling frequency";
  return numbered;
}

}  // namespace tagsnp::panel
