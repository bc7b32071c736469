/*
 * Runs loops over bytes and 64-bit words through a table of function pointers picked once per
 * process. Each loop is written once as an inline body, and a macro wraps all the bodies in a set
 * of functions compiled for one target, plus a table pointing at them. The public functions at the
 * end call through kernels(), which picks its table by activeCodePath(), which in turn keeps the
 * result of choosePath(). Since both tables share the same bodies, a change to a body reaches both
 * paths.
 */
#include "shared/kernels.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "shared/alleles.h"

namespace tagsnp {
namespace {

#if defined(__GNUC__)
// Inlining is forced because a body takes on the instruction set of the function it is inlined
// into; left as a separate call, it would be compiled for the baseline even when reached from the
// AVX2 wrapper.
#define TAGSNP_INLINE inline __attribute__((always_inline))
#else
#define TAGSNP_INLINE inline
#endif

// The bodies, written once; each path below compiles them for its target.
TAGSNP_INLINE bool onlyPrintableBody(const char* bytes, std::size_t size) {
  // The loop over one block has no exit, which lets it vectorise; the test between blocks still
  // stops early on bad input, at most 256 bytes late.
  constexpr std::size_t kBlock = 256;
  std::size_t i = 0;
  for (; i + kBlock <= size; i += kBlock) {
    // One unsigned compare checks both ends of the range: 0x20 to 0x7e become 0 to 0x5e, while
    // smaller bytes wrap round to large values. A newline, 0x0a, becomes 0xea and 0x7f becomes
    // 0x5f, so both are refused.
    unsigned char outside = 0;
    for (std::size_t k = 0; k < kBlock; ++k)
      outside |= static_cast<unsigned char>(static_cast<unsigned char>(bytes[i + k]) - 0x20) > 0x5e;
    if (outside) return false;
  }
  // Takes the fewer than 256 bytes left over; an empty input reaches the return with nothing set
  // and counts as printable.
  unsigned char outside = 0;
  for (; i < size; ++i)
    outside |= static_cast<unsigned char>(static_cast<unsigned char>(bytes[i]) - 0x20) > 0x5e;
  return outside == 0;
}

// A masked column stays masked: any other member byte differs from the mask and writes it again,
// and an equal one keeps it. The store happens in every column, without a branch, so that the loop
// can vectorise. The two buffers must not overlap, as __restrict promises the compiler.
TAGSNP_INLINE void foldMemberBody(char* __restrict consensus, const char* __restrict member,
                                  std::size_t size) {
  for (std::size_t c = 0; c < size; ++c)
    consensus[c] = consensus[c] == member[c] ? consensus[c] : kMaskCharacter;
}

// Folding ACG with ATG gives A, the mask character, G. Unlike foldMemberBody it leaves both inputs
// as they were, and out must overlap neither.
TAGSNP_INLINE void foldPairBody(char* __restrict out, const char* __restrict x,
                                const char* __restrict y, std::size_t size) {
  for (std::size_t c = 0; c < size; ++c) out[c] = x[c] == y[c] ? x[c] : kMaskCharacter;
}

// Adds to what counts already holds, so rows can be tallied one after another; the caller zeroes
// the counters before the first row.
TAGSNP_INLINE void countAlleleBody(std::uint32_t* __restrict counts, const char* __restrict row,
                                   char allele, std::size_t size) {
  for (std::size_t c = 0; c < size; ++c) counts[c] += row[c] == allele ? 1u : 0u;
}

// With row 0001, x 0110 and y 0011, the xor is 0101 and row becomes 0101: bits already set stay
// set.
TAGSNP_INLINE void orXorBody(std::uint64_t* __restrict row, const std::uint64_t* __restrict x,
                             const std::uint64_t* __restrict y, std::size_t words) {
  for (std::size_t w = 0; w < words; ++w) row[w] |= x[w] ^ y[w];
}

// With row 1110, x 1100 and y 1010, covered is 0110: two bits are counted and row becomes 1000.
// The count has to be taken before the bits are cleared, and a second call with the same x and y
// returns 0.
TAGSNP_INLINE std::size_t clearXorBody(std::uint64_t* __restrict row,
                                       const std::uint64_t* __restrict x,
                                       const std::uint64_t* __restrict y, std::size_t words) {
  std::size_t cleared = 0;
  for (std::size_t w = 0; w < words; ++w) {
    const std::uint64_t covered = x[w] ^ y[w];
    cleared += static_cast<std::size_t>(std::popcount(row[w] & covered));
    row[w] &= ~covered;
  }
  return cleared;
}

// Whole words are counted, so padding bits past the end of the data in the last word must be zero
// or they are counted too.
TAGSNP_INLINE std::size_t popcountWordsBody(const std::uint64_t* words, std::size_t count) {
  std::size_t bits = 0;
  for (std::size_t w = 0; w < count; ++w) bits += static_cast<std::size_t>(std::popcount(words[w]));
  return bits;
}

// With x 1100, y 1010 and z 0011, the xor is 0110, of which z keeps 0010, so the result is 1.
// Nothing is written, unlike in clearXorBody.
TAGSNP_INLINE std::size_t popcountXorAndBody(const std::uint64_t* x, const std::uint64_t* y,
                                             const std::uint64_t* z, std::size_t words) {
  std::size_t bits = 0;
  for (std::size_t w = 0; w < words; ++w)
    bits += static_cast<std::size_t>(std::popcount((x[w] ^ y[w]) & z[w]));
  return bits;
}

TAGSNP_INLINE std::size_t countTellingApartBody(const char* x, const char* y, std::size_t size) {
  // Byte-wide counters in lanes of 32 (one vector), summed before they can
  // overflow; branch-free so that it vectorises.
  constexpr std::size_t kLanes = 32;
  // A lane grows by at most 1 per round, so 255 rounds are the most an unsigned char can take
  // without wrapping.
  constexpr std::size_t kRounds = 255;
  std::size_t total = 0;
  std::size_t c = 0;
  // Each pass covers up to 255 * 32 = 8160 bytes and starts from zeroed lanes. For a size of
  // 10000, the first pass takes 8160 bytes, the second 57 rounds or 1824 bytes, and the loop below
  // the last 16.
  while (c + kLanes <= size) {
    unsigned char lanes[kLanes] = {};
    for (std::size_t round = 0; round < kRounds && c + kLanes <= size; ++round, c += kLanes)
      for (std::size_t k = 0; k < kLanes; ++k)
        lanes[k] +=
            static_cast<unsigned char>(int{x[c + k] != y[c + k]} & int{x[c + k] != kMaskCharacter} &
                                       int{y[c + k] != kMaskCharacter});
    for (unsigned char lane : lanes) total += lane;
  }
  for (; c < size; ++c)
    total += static_cast<std::size_t>(int{x[c] != y[c]} & int{x[c] != kMaskCharacter} &
                                      int{y[c] != kMaskCharacter});
  return total;
}

// The table for one target. The macro fills it by position, so a new field needs its wrapper and
// its place in the initialiser there; the field types all differ, so a swapped pair does not
// compile.
struct Kernels {
  bool (*onlyPrintable)(const char*, std::size_t);
  void (*foldMember)(char*, const char*, std::size_t);
  void (*foldPair)(char*, const char*, const char*, std::size_t);
  void (*countAllele)(std::uint32_t*, const char*, char, std::size_t);
  void (*orXor)(std::uint64_t*, const std::uint64_t*, const std::uint64_t*, std::size_t);
  std::size_t (*clearXor)(std::uint64_t*, const std::uint64_t*, const std::uint64_t*, std::size_t);
  std::size_t (*popcountWords)(const std::uint64_t*, std::size_t);
  std::size_t (*popcountXorAnd)(const std::uint64_t*, const std::uint64_t*, const std::uint64_t*,
                                std::size_t);
  std::size_t (*countTellingApart)(const char*, const char*, std::size_t);
};

// One set of entry points per target.
#define TAGSNP_KERNELS(SUFFIX, ATTRIBUTE)                                                        \
  ATTRIBUTE bool onlyPrintable##SUFFIX(const char* b, std::size_t n) {                           \
    return onlyPrintableBody(b, n);                                                              \
  }                                                                                              \
  ATTRIBUTE void foldMember##SUFFIX(char* c, const char* m, std::size_t n) {                     \
    foldMemberBody(c, m, n);                                                                     \
  }                                                                                              \
  ATTRIBUTE void foldPair##SUFFIX(char* o, const char* x, const char* y, std::size_t n) {        \
    foldPairBody(o, x, y, n);                                                                    \
  }                                                                                              \
  ATTRIBUTE void countAllele##SUFFIX(std::uint32_t* c, const char* r, char a, std::size_t n) {   \
    countAlleleBody(c, r, a, n);                                                                 \
  }                                                                                              \
  ATTRIBUTE void orXor##SUFFIX(std::uint64_t* r, const std::uint64_t* x, const std::uint64_t* y, \
                               std::size_t w) {                                                  \
    orXorBody(r, x, y, w);                                                                       \
  }                                                                                              \
  ATTRIBUTE std::size_t clearXor##SUFFIX(std::uint64_t* r, const std::uint64_t* x,               \
                                         const std::uint64_t* y, std::size_t w) {                \
    return clearXorBody(r, x, y, w);                                                             \
  }                                                                                              \
  ATTRIBUTE std::size_t popcountWords##SUFFIX(const std::uint64_t* w, std::size_t n) {           \
    return popcountWordsBody(w, n);                                                              \
  }                                                                                              \
  ATTRIBUTE std::size_t popcountXorAnd##SUFFIX(const std::uint64_t* x, const std::uint64_t* y,   \
                                               const std::uint64_t* z, std::size_t w) {          \
    return popcountXorAndBody(x, y, z, w);                                                       \
  }                                                                                              \
  ATTRIBUTE std::size_t countTellingApart##SUFFIX(const char* x, const char* y, std::size_t n) { \
    return countTellingApartBody(x, y, n);                                                       \
  }                                                                                              \
  constexpr Kernels kKernels##SUFFIX = {                                                         \
      onlyPrintable##SUFFIX, foldMember##SUFFIX,     foldPair##SUFFIX,                           \
      countAllele##SUFFIX,   orXor##SUFFIX,          clearXor##SUFFIX,                           \
      popcountWords##SUFFIX, popcountXorAnd##SUFFIX, countTellingApart##SUFFIX};

// The empty second argument adds no target attribute, so these functions are built with the flags
// of the whole file and run wherever the program does.
TAGSNP_KERNELS(Baseline, )

#if defined(__x86_64__) && defined(__GNUC__)
#define TAGSNP_HAS_AVX2_PATH 1
TAGSNP_KERNELS(Avx2, __attribute__((target("avx2,popcnt"))))
#endif

CodePath choosePath() {
  // Only the exact word "baseline" changes the outcome; any other value falls through to the CPU
  // check.
  const char* asked = std::getenv("TAGSNP_CODE_PATH");
  if (asked != nullptr && std::strcmp(asked, "baseline") == 0) return CodePath::kBaseline;
#ifdef TAGSNP_HAS_AVX2_PATH
  // Fills in the CPU data that the checks below read, which matters if the first call comes during
  // static initialisation, before the runtime has done it.
  __builtin_cpu_init();
  // Both features are required because the AVX2 wrappers are compiled for both; running them
  // without either could end in an illegal instruction.
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) return CodePath::kAvx2;
#endif
  return CodePath::kBaseline;
}

const Kernels& kernels() {
  // The lambda runs on the first call only, and the language makes that initialisation
  // thread-safe; later calls just read the pointer.
  static const Kernels* const chosen = [] {
#ifdef TAGSNP_HAS_AVX2_PATH
    if (activeCodePath() == CodePath::kAvx2) return &kKernelsAvx2;
#endif
    return &kKernelsBaseline;
  }();
  return *chosen;
}

}  // namespace

// The environment and the CPU are consulted once, on the first call, so changing TAGSNP_CODE_PATH
// later in the process has no effect. Code outside this table that branches on the path therefore
// agrees with it.
CodePath activeCodePath() {
  static const CodePath path = choosePath();
  return path;
}

const char* codePathName(CodePath path) { return path == CodePath::kAvx2 ? "avx2" : "baseline"; }

// Here and below, the choice of path costs one indirect call per buffer rather than per byte, so
// long buffers suit these functions better than many short ones.
bool onlyPrintable(const char* bytes, std::size_t size) {
  return kernels().onlyPrintable(bytes, size);
}
void foldMember(char* consensus, const char* member, std::size_t size) {
  kernels().foldMember(consensus, member, size);
}
void foldPair(char* out, const char* x, const char* y, std::size_t size) {
  kernels().foldPair(out, x, y, size);
}
void countAllele(std::uint32_t* counts, const char* row, char allele, std::size_t size) {
  kernels().countAllele(counts, row, allele, size);
}
void orXor(std::uint64_t* row, const std::uint64_t* x, const std::uint64_t* y, std::size_t words) {
  kernels().orXor(row, x, y, words);
}
std::size_t clearXor(std::uint64_t* row, const std::uint64_t* x, const std::uint64_t* y,
                     std::size_t words) {
  return kernels().clearXor(row, x, y, words);
}
std::size_t popcountWords(const std::uint64_t* words, std::size_t count) {
  return kernels().popcountWords(words, count);
}
std::size_t popcountXorAnd(const std::uint64_t* x, const std::uint64_t* y, const std::uint64_t* z,
                           std::size_t words) {
  return kernels().popcountXorAnd(x, y, z, words);
}

}  // namespace tagsnp

namespace tagsnp {

std::size_t countTellingApartBytes(const char* x, const char* y, std::size_t size) {
  return kernels().countTellingApart(x, y, size);
}

}  // namespace tagsnp
