#include "panel/region.h"

#include <charconv>

namespace tagsnp::panel {

namespace {

std::optional<std::int64_t> parsePosition(std::string_view digits) {
  std::int64_t value = 0;
  const auto* last = digits.data() + digits.size();
  const auto [end, error] = std::from_chars(digits.data(), last, value);
  if (digits.empty() || error != std::errc{} || end != last || value < 1) return std::nullopt;
  return value;
}

}  // namespace

std::string Region::text() const {
  return chrom + ":" + std::to_string(start) + "-" + std::to_string(end);
}

std::optional<Region> parseRegion(std::string_view text) {
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  const auto range = text.substr(colon + 1);
  const auto dash = range.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto start = parsePosition(range.substr(0, dash));
  const auto end = parsePosition(range.substr(dash + 1));
  if (!start || !end || *start > *end) return std::nullopt;
  return Region{std::string(text.substr(0, colon)), *start, *end};
}

}  // namespace tagsnp::panel
