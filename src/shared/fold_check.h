// Folding a member into a consensus (kernels.h) and, in the same pass over
// its bytes, checking that they are printable ASCII, so that reading a
// haplotype costs one pass. Built for the baseline and for AVX2 like the
// kernels, on the path activeCodePath() names.
#pragma once

#include <cstddef>

namespace tagsnp {

// foldMember(consensus, member, size); returns whether member[0, checked)
// is all printable ASCII (checked <= size).
bool foldMemberChecked(char* consensus, const char* member, std::size_t size, std::size_t checked);

// foldPair(out, x, y, size); returns whether y[0, checked) is all
// printable ASCII (checked <= size).
bool foldPairChecked(char* out, const char* x, const char* y, std::size_t size,
                     std::size_t checked);

}  // namespace tagsnp
