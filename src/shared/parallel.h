// Running the parts of one job on several threads.
//
// A job is cut into parts that write disjoint outputs; forEachPart runs them
// on up to `threads` threads, the caller's among them, and rethrows the
// exception of the lowest-numbered part that failed, so that an error is
// the one a run on a single thread would meet first.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tagsnp {

// The CPUs this process may run on: its affinity mask (as `taskset` sets
// it), capped by the cgroup CPU quota (as a container limit sets it).
std::size_t availableCpus();

// The threads to use for a request: 0 means every CPU the process may use.
std::size_t threadsFor(std::size_t requested);

// Runs part(i) for every i in [0, parts).
void forEachPart(std::size_t threads, std::size_t parts,
                 const std::function<void(std::size_t)>& part);

// Runs each(i) for every i in [0, count) on up to `threads` threads, in
// chunks of consecutive indices, a few a thread, to balance the load.
void forEachIndex(std::size_t threads, std::size_t count,
                  const std::function<void(std::size_t)>& each);

// Threads kept for a loop that runs many small jobs one after another,
// where starting threads for each would cost more than the job.
class ThreadTeam {
 public:
  explicit ThreadTeam(std::size_t threads);
  ~ThreadTeam();
  ThreadTeam(const ThreadTeam&) = delete;
  ThreadTeam& operator=(const ThreadTeam&) = delete;

  // As the free forEachPart, on the team's threads and the caller's.
  void forEachPart(std::size_t parts, const std::function<void(std::size_t)>& part);

 private:
  void work();
  void runParts();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::vector<std::thread> helpers_;
  const std::function<void(std::size_t)>* job_ = nullptr;
  std::size_t parts_ = 0;
  std::atomic<std::size_t> next_{0};
  std::size_t busy_ = 0;        // helpers still in the current job
  std::size_t generation_ = 0;  // counts jobs, so that a helper runs each once
  bool stopping_ = false;
  std::vector<std::exception_ptr> failures_;
};

// The i-th of `parts` nearly equal ranges of [0, size): [begin, end).
struct Range {
  std::size_t begin = 0;
  std::size_t end = 0;
};
inline Range partOf(std::size_t size, std::size_t parts, std::size_t i) {
  return {size * i / parts, size * (i + 1) / parts};
}

}  // namespace tagsnp
