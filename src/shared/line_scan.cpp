/*
 * Turns text into bit masks of its newlines, one 64-bit word per 64 bytes, and notes on the way
 * whether it holds a NUL. newlineMasks picks the AVX2 or the portable loop by activeCodePath(),
 * and the AVX2 loop hands its tail to the portable one. countNewlines goes through the text block
 * by block and adds up the bits of the masks.
 */
#include "shared/line_scan.h"

#include "shared/kernels.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TAGSNP_LINE_SCAN_AVX2 1
#endif

namespace tagsnp {
namespace {

// The portable path: a byte at a time, which compilers turn into vector
// compares where the baseline target has them.
bool newlineMasksBaseline(const char* bytes, std::size_t size, std::uint64_t* masks) {
  unsigned char nul = 0;
  for (std::size_t start = 0; start < size; start += 64) {
    const std::size_t end = size - start < 64 ? size - start : 64;
    std::uint64_t mask = 0;
    for (std::size_t k = 0; k < end; ++k) {
      // Bit k stands for byte start + k, so "a\nb\n" gives binary 1010. The cast comes before the
      // shift because k reaches 63.
      mask |= static_cast<std::uint64_t>(bytes[start + k] == '\n') << k;
      nul |= static_cast<unsigned char>(bytes[start + k] == '\0');
    }
    masks[start / 64] = mask;
  }
  return nul != 0;
}

#ifdef TAGSNP_LINE_SCAN_AVX2
__attribute__((target("avx2"))) bool newlineMasksAvx2(const char* bytes, std::size_t size,
                                                      std::uint64_t* masks) {
  const __m256i newline = _mm256_set1_epi8('\n');
  const __m256i zero = _mm256_setzero_si256();
  __m256i nul = zero;
  std::size_t start = 0;
  for (; start + 64 <= size; start += 64) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + start));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + start + 32));
    const auto lowBits =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, newline)));
    const auto highBits =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, newline)));
    // The upper half is widened before the shift, since shifting a 32-bit value by 32 is
    // undefined.
    masks[start / 64] = lowBits | static_cast<std::uint64_t>(highBits) << 32;
    nul = _mm256_or_si256(
        nul, _mm256_or_si256(_mm256_cmpeq_epi8(low, zero), _mm256_cmpeq_epi8(high, zero)));
  }
  bool hasNul = _mm256_movemask_epi8(nul) != 0;
  // Here start is a multiple of 64, so masks + start / 64 is the next unwritten word, and no load
  // reads past size.
  if (start < size) hasNul |= newlineMasksBaseline(bytes + start, size - start, masks + start / 64);
  return hasNul;
}
#endif

}  // namespace

// The caller provides one mask word per started 64 bytes; bits beyond the end of the text are
// zero.
bool newlineMasks(const char* bytes, std::size_t size, std::uint64_t* masks) {
#ifdef TAGSNP_LINE_SCAN_AVX2
  if (activeCodePath() == CodePath::kAvx2) return newlineMasksAvx2(bytes, size, masks);
#endif
  return newlineMasksBaseline(bytes, size, masks);
}

LineCount countNewlines(const char* bytes, std::size_t size) {
  LineCount count;
  std::uint64_t masks[kLineScanBlock / 64];
  for (std::size_t block = 0; block < size; block += kLineScanBlock) {
    const std::size_t length = size - block < kLineScanBlock ? size - block : kLineScanBlock;
    count.hasNul |= newlineMasks(bytes + block, length, masks);
    // Visits only the words just written: a length of 130 gives three, and words left from a
    // longer block before it are not counted.
    for (std::size_t m = 0; m * 64 < length; ++m)
      count.newlines += static_cast<std::size_t>(std::popcount(masks[m]));
  }
  return count;
}

}  // namespace tagsnp
