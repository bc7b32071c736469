/*
 * Compares two rows byte by byte, keeping a byte where they agree and writing kMaskCharacter where
 * they differ, and notes on the way whether the checked prefix held a byte outside printable
 * ASCII. Such a byte does not stop the fold: the output is complete even when the result is false.
 * Each shared body is compiled into a baseline and, where possible, an AVX2 wrapper, and the
 * public functions choose between them on each call.
 */
#include "shared/fold_check.h"

#include "shared/alleles.h"
#include "shared/kernels.h"

namespace tagsnp {
namespace {

#if defined(__GNUC__)
// The body must be inlined to be compiled with its wrapper's target; called as a separate function
// it would stay baseline code, even from the AVX2 wrappers.
#define TAGSNP_FOLD_INLINE inline __attribute__((always_inline))
#else
#define TAGSNP_FOLD_INLINE inline
#endif

// Bytes outside 0x20 … 0x7e wrap above 0x5e once 0x20 is taken away.
TAGSNP_FOLD_INLINE unsigned char outsidePrintable(char byte) {
  // 0x1f wraps to 0xff and 0x7f gives 0x5f, both outside; '~', 0x7e, gives 0x5e and passes.
  // Without the outer cast 0x1f would give the int -1 and pass too.
  return static_cast<unsigned char>(static_cast<unsigned char>(byte) - 0x20) > 0x5e;
}

// The checked prefix in blocks that vectorise, then the unchecked rest
// (at most the CR that ends a CR LF line).
TAGSNP_FOLD_INLINE bool foldMemberCheckedBody(char* __restrict consensus,
                                              const char* __restrict member, std::size_t size,
                                              std::size_t checked) {
  // Gathered with OR and tested once after the loop, as an early exit would hinder vectorising.
  unsigned char outside = 0;
  for (std::size_t c = 0; c < checked; ++c) {
    outside |= outsidePrintable(member[c]);
    // A masked position stays masked: whether or not the member's byte equals the mask, the result
    // is the mask.
    consensus[c] = consensus[c] == member[c] ? consensus[c] : kMaskCharacter;
  }
  for (std::size_t c = checked; c < size; ++c)
    consensus[c] = consensus[c] == member[c] ? consensus[c] : kMaskCharacter;
  return outside == 0;
}

// __restrict promises that out overlaps neither x nor y; folding in place is the member body's
// job.
TAGSNP_FOLD_INLINE bool foldPairCheckedBody(char* __restrict out, const char* __restrict x,
                                            const char* __restrict y, std::size_t size,
                                            std::size_t checked) {
  unsigned char outside = 0;
  for (std::size_t c = 0; c < checked; ++c) {
    // Only y is checked, so the result says nothing about x.
    outside |= outsidePrintable(y[c]);
    out[c] = x[c] == y[c] ? x[c] : kMaskCharacter;
  }
  for (std::size_t c = checked; c < size; ++c) out[c] = x[c] == y[c] ? x[c] : kMaskCharacter;
  return outside == 0;
}

bool foldMemberBaseline(char* consensus, const char* member, std::size_t size,
                        std::size_t checked) {
  return foldMemberCheckedBody(consensus, member, size, checked);
}
bool foldPairBaseline(char* out, const char* x, const char* y, std::size_t size,
                      std::size_t checked) {
  return foldPairCheckedBody(out, x, y, size, checked);
}

#if defined(__x86_64__) && defined(__GNUC__)
// Also tells the public functions below that the AVX2 wrappers exist; elsewhere their test is
// compiled out.
#define TAGSNP_FOLD_AVX2 1
__attribute__((target("avx2"))) bool foldMemberAvx2(char* consensus, const char* member,
                                                    std::size_t size, std::size_t checked) {
  return foldMemberCheckedBody(consensus, member, size, checked);
}
__attribute__((target("avx2"))) bool foldPairAvx2(char* out, const char* x, const char* y,
                                                  std::size_t size, std::size_t checked) {
  return foldPairCheckedBody(out, x, y, size, checked);
}
#endif

}  // namespace

bool foldMemberChecked(char* consensus, const char* member, std::size_t size, std::size_t checked) {
#ifdef TAGSNP_FOLD_AVX2
  // AVX2 code would stop a processor that lacks it with an illegal instruction, so it runs only on
  // this path.
  if (activeCodePath() == CodePath::kAvx2) return foldMemberAvx2(consensus, member, size, checked);
#endif
  return foldMemberBaseline(consensus, member, size, checked);
}

bool foldPairChecked(char* out, const char* x, const char* y, std::size_t size,
                     std::size_t checked) {
#ifdef TAGSNP_FOLD_AVX2
  if (activeCodePath() == CodePath::kAvx2) return foldPairAvx2(out, x, y, size, checked);
#endif
  return foldPairBaseline(out, x, y, size, checked);
}

}  // namespace tagsnp
