// Progress of a long read on standard error, only when it is a terminal.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "panel/variant.h"

namespace tagsnp::panel {

class Progress {
 public:
  // Shows nothing unless `enabled` and standard error is a terminal.
  explicit Progress(bool enabled);
  ~Progress();  // clears the line it drew
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Counts a variant read; about once a second redraws "N variants read,
  // at CHR:POS" on one line.
  void variantRead(const Variant& variant) {
    ++variants_;
    if (shown_ && variants_ % kCheckEvery == 0) maybeDraw(variant);
  }

 private:
  // Reading the clock costs little, but not nothing: look every few variants.
  static constexpr std::size_t kCheckEvery = 256;

  void maybeDraw(const Variant& variant);

  bool shown_;
  bool drawn_ = false;
  std::size_t variants_ = 0;
  std::chrono::steady_clock::time_point next_;
};

}  // namespace tagsnp::panel
