// Running the parts of one job on several threads.
//
// A job is cut into parts that write disjoint outputs; forEachPart runs them
// on up to `threads` threads, the caller's among them, and rethrows the
// exception of the lowest-numbered part that failed, so that an error is
// the one a run on a single thread would meet first.
#pragma once

#include <cstddef>
#include <functional>

namespace tagsnp {

// The threads to use for a request: 0 means every core.
std::size_t threadsFor(std::size_t requested);

// Runs part(i) for every i in [0, parts).
void forEachPart(std::size_t threads, std::size_t parts,
                 const std::function<void(std::size_t)>& part);

// The i-th of `parts` nearly equal ranges of [0, size): [begin, end).
struct Range {
  std::size_t begin = 0;
  std::size_t end = 0;
};
inline Range partOf(std::size_t size, std::size_t parts, std::size_t i) {
  return {size * i / parts, size * (i + 1) / parts};
}

}  // namespace tagsnp
