// Fresh memory mapped on several threads at once.
//
// A new table's pages are mapped (and zeroed by the kernel) on the thread
// that first writes each; for tables of hundreds of megabytes that is a
// large part of a run. Asking for them in parts, one per thread, and in
// large pages where the kernel lets a program ask, spreads that cost.
#pragma once

#include <cstddef>
#include <vector>

namespace tagsnp {

// Maps the pages of [begin, begin + size) for writing, on up to `threads` threads.
void populateOnThreads(void* begin, std::size_t size, std::size_t threads);

// Resizes `table` to `size` elements, its fresh pages mapped on up to
// `threads` threads first.
template <typename T>
void resizeOnThreads(std::vector<T>& table, std::size_t size, std::size_t threads) {
  if (size > table.capacity()) {
    std::vector<T> fresh;
    fresh.reserve(size);
    populateOnThreads(fresh.data(), size * sizeof(T), threads);
    fresh.assign(table.begin(), table.end());
    table.swap(fresh);
  }
  table.resize(size);
}

}  // namespace tagsnp
