// A share as the typer's tables print it: a percentage with one decimal,
// or "-" where nothing was counted.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace tagsnp::type {

inline std::string percentText(std::size_t part, std::size_t whole) {
  if (whole == 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f",
                100.0 * static_cast<double>(part) / static_cast<double>(whole));
  return text;
}

}  // namespace tagsnp::type
