// Finding the newlines of a text 64 bytes at a time, as a bare memchr scan
// does, with an AVX2 path chosen at run time like the kernels' (kernels.h).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace tagsnp {

// Bytes a call of newlineMasks covers at most, so that its masks fit a
// small buffer on the caller's stack.
inline constexpr std::size_t kLineScanBlock = 4096;

// For each 64 bytes of bytes[0, size), size at most kLineScanBlock, one
// mask with bit k set where byte k is a newline (the last mask holds the
// tail); returns whether a NUL byte is among them.
bool newlineMasks(const char* bytes, std::size_t size, std::uint64_t* masks);

// Calls visit(i) for each newline bytes[i], in order; returns whether a
// NUL byte is among bytes[0, size).
template <typename Visit>
bool forEachNewline(const char* bytes, std::size_t size, Visit visit) {
  bool nul = false;
  std::uint64_t masks[kLineScanBlock / 64];
  for (std::size_t block = 0; block < size; block += kLineScanBlock) {
    const std::size_t length = size - block < kLineScanBlock ? size - block : kLineScanBlock;
    nul |= newlineMasks(bytes + block, length, masks);
    for (std::size_t m = 0; m * 64 < length; ++m)
      for (std::uint64_t mask = masks[m]; mask != 0; mask &= mask - 1)
        visit(block + m * 64 + static_cast<std::size_t>(std::countr_zero(mask)));
  }
  return nul;
}

// The newlines of bytes[0, size), and whether a NUL byte is among them.
struct LineCount {
  std::size_t newlines = 0;
  bool hasNul = false;
};
LineCount countNewlines(const char* bytes, std::size_t size);

}  // namespace tagsnp
