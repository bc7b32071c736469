/*
 * Applies the byte-counting kernel to a column range, which must lie within both haplotypes.
 */
#include "shared/alleles.h"

#include "shared/kernels.h"

namespace tagsnp {

std::size_t countTellingApart(std::string_view x, std::string_view y, std::size_t begin,
                              std::size_t end) {
  return countTellingApartBytes(x.data() + begin, y.data() + begin, end - begin);
}

}  // namespace tagsnp
