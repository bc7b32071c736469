#include "panel/labels.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <unordered_map>

namespace tagsnp::panel {

namespace {

bool isAllDigits(const std::string& label) {
  return !label.empty() &&
         std::all_of(
             label.begin(), label.end(),
             [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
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
    numberOf.emplace(label.text, std::to_string(result.legend.size()));
  }
  result.written.reserve(labels.size());
  for (const auto& label : labels) result.written.push_back(numberOf.at(label));
  return result;
}

}  // namespace

NumberedLabels numberTableLabels(const std::vector<std::string>& labels) {
  if (std::all_of(labels.begin(), labels.end(), isAllDigits)) return {labels, {}};
  return numberInOrder(labels, distinctLabels(labels));
}

NumberedLabels numberCoreHaplotypes(const std::vector<std::string>& coreHaplotypes) {
  auto order = distinctLabels(coreHaplotypes);
  std::stable_sort(order.begin(), order.end(), [](const DistinctLabel& a, const DistinctLabel& b) {
    return a.count > b.count;
  });
  return numberInOrder(coreHaplotypes, order);
}

}  // namespace tagsnp::panel
