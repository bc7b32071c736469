/*
 * Rewrites one status line on standard error, at most once per kInterval, and wipes it on
 * destruction if it was ever drawn.
 */
#include "panel/progress.h"

#include <unistd.h>

#include <iostream>

namespace tagsnp::panel {

namespace {

constexpr std::chrono::seconds kInterval{1};

}  // namespace

Progress::Progress(bool enabled)
    : shown_(enabled && isatty(STDERR_FILENO) == 1),
      next_(std::chrono::steady_clock::now() + kInterval) {}

Progress::~Progress() {
  // Carriage return, then erase to the end of the line.
  if (drawn_) std::cerr << "\r\033[K" << std::flush;
}

void Progress::maybeDraw(const Variant& variant) {
  const auto now = std::chrono::steady_clock::now();
  if (now < next_) return;
  // Counted from now, not from the old deadline, so a long stall is followed by one redraw.
  next_ = now + kInterval;
  drawn_ = true;
  std::cerr << "\rtagsnp-panel: " << variants_ << " variants read, at " << variant.chrom << ':'
            << variant.position << "\033[K" << std::flush;
}

}  // namespace tagsnp::panel
