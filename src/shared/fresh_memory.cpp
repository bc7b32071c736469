#include "shared/fresh_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "shared/parallel.h"

namespace tagsnp {

void populateOnThreads(void* begin, std::size_t size, std::size_t threads) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(begin);
  const auto from = (start + page - 1) & ~(page - 1);
  const auto to = (start + size) & ~(page - 1);
  if (to <= from) return;
  // A fault then maps 2 MB at a time.
  ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  // Parts of at least 8 MB: many more threads asking for pages at once
  // contend in the kernel (measured).
  constexpr std::size_t kBytesPerPart = std::size_t{8} << 20;
  const std::size_t bytes = to - from;
  std::size_t parts = std::max<std::size_t>(1, std::min(threads, bytes / kBytesPerPart));
  forEachPart(parts, parts, [&](std::size_t i) {
    const Range range = partOf(bytes, parts, i);
    const auto partFrom = (from + range.begin) & ~(page - 1);
    const auto partTo = (from + range.end) & ~(page - 1);  // `to` for the last part
    if (partTo > partFrom)
      ::madvise(reinterpret_cast<void*>(partFrom), partTo - partFrom, MADV_POPULATE_WRITE);
  });
}

}  // namespace tagsnp
