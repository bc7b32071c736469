#include "shared/alleles.h"

#include <algorithm>

namespace tagsnp {

std::size_t countTellingApart(std::string_view x, std::string_view y, std::size_t begin,
                              std::size_t end) {
  // Branch-free so that it vectorises, in blocks small enough for byte-wide
  // counters.
  std::size_t total = 0;
  for (std::size_t block = begin; block < end; block += 255) {
    const std::size_t blockEnd = std::min(end, block + 255);
    unsigned char count = 0;
    for (std::size_t c = block; c < blockEnd; ++c)
      count += static_cast<unsigned char>(int{x[c] != y[c]} & int{x[c] != kMaskCharacter} &
                                          int{y[c] != kMaskCharacter});
    total += count;
  }
  return total;
}

}  // namespace tagsnp
