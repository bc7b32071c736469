// Numeric command-line options as every tool checks them: a message that
// says whether the text is "not a number" or "out of range". Header only,
// for tools that parse with CLI11.
#pragma once

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <string>
#include <type_traits>

namespace tagsnp {

// A whole number (for an integer Number) or a finite decimal number from
// low to high, both included (NaN and infinity are refused).
template <typename Number>
CLI::Validator numberFrom(Number low, Number high) {
  return CLI::Validator(
      [low, high](std::string& text) -> std::string {
        Number value{};
        const char* end = text.data() + text.size();
        auto [stop, error] = std::from_chars(text.data(), end, value);
        if (text.empty() || error == std::errc::invalid_argument || stop != end)
          return "'" + text + "' is not a number";
        if constexpr (std::is_floating_point_v<Number>)
          if (error == std::errc{} && !std::isfinite(value))
            return "'" + text + "' is not a finite number";
        if (error == std::errc::result_out_of_range || value < low || value > high)
          return "'" + text + "' is out of range (" + CLI::detail::to_string(low) + " to " +
                 CLI::detail::to_string(high) + ")";
        return {};
      },
      "NUMBER");
}

// Why an option's text is no agreement fraction F with 0.5 < F <= 1, or
// empty when it is one (--min-agreement).
inline std::string minAgreementProblem(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error == std::errc::invalid_argument || stop != end)
    return "'" + text + "' is not a number";
  if (error == std::errc::result_out_of_range || !(value > 0.5 && value <= 1))
    return "'" + text + "' is out of range (above 0.5, at most 1)";
  return {};
}

// --threads N into `text`: 0 (automatic, the default) to 4096.
inline CLI::Option* addThreadsOption(CLI::App& app, std::string& text, const std::string& help) {
  return app.add_option("--threads", text, help)->check(numberFrom(0, 4096))->type_name("N");
}

}  // namespace tagsnp
