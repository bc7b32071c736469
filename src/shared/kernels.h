// The hot loops of a run, built twice on x86-64: for the portable baseline
// and for AVX2 with POPCNT, chosen once at run time by what the CPU has.
// Both paths give the same results bit for bit; the tests run each of them.
//
// TAGSNP_CODE_PATH=baseline in the environment keeps a run on the baseline
// path (avx2 asks for AVX2, which a CPU without it does not get); only the
// tests set it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tagsnp {

enum class CodePath { kBaseline, kAvx2 };

// The path the loops below take in this process.
CodePath activeCodePath();
const char* codePathName(CodePath path);

// Whether bytes[0, size) are all printable ASCII (no control byte, NUL or newline).
bool onlyPrintable(const char* bytes, std::size_t size);

// Folds a member into a consensus: where they differ the consensus becomes
// the mask character. Folding is commutative and idempotent, so the members
// of a type may come in any order and in any grouping.
void foldMember(char* consensus, const char* member, std::size_t size);

// out = the fold of x and y (out may be neither).
void foldPair(char* out, const char* x, const char* y, std::size_t size);

// counts[c] += (row[c] == allele) for c in [0, size).
void countAllele(std::uint32_t* counts, const char* row, char allele, std::size_t size);

// row[w] |= x[w] ^ y[w].
void orXor(std::uint64_t* row, const std::uint64_t* x, const std::uint64_t* y, std::size_t words);

// covered = x ^ y; returns the bits of row in covered and clears them.
std::size_t clearXor(std::uint64_t* row, const std::uint64_t* x, const std::uint64_t* y,
                     std::size_t words);

// Bits set in words[0, count).
std::size_t popcountWords(const std::uint64_t* words, std::size_t count);

// Bits set in (x ^ y) & z.
std::size_t popcountXorAnd(const std::uint64_t* x, const std::uint64_t* y, const std::uint64_t* z,
                           std::size_t words);

// Columns at which x and y both hold a definite allele and differ.
std::size_t countTellingApartBytes(const char* x, const char* y, std::size_t size);

}  // namespace tagsnp
