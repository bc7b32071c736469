/*
 * Runs the numbered parts of a job on several threads, which claim indices from a shared atomic
 * counter, so that a slow part holds up one thread while the others go on. The free functions
 * start their threads for one job and join them; a team parks its helpers and starts a job by
 * raising a generation count under its mutex. The caller's thread works too, and a failure is kept
 * at its part's index until the helpers are done. A team takes one job at a time, since its
 * members hold that job's state.
 */
#include "shared/parallel.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace tagsnp {

namespace {

// CPUs the cgroup quota allows ("max" or absent: no limit), from cgroup v2's
// cpu.max or v1's cfs quota and period, rounded up.
std::size_t quotaCpus() {
  long long quota = -1;
  long long period = 0;
  if (std::ifstream max("/sys/fs/cgroup/cpu.max"); max) {
    std::string first;
    // "max" leaves the quota at -1, which returns 0 below: no limit.
    if (max >> first >> period && first != "max") quota = std::atoll(first.c_str());
  } else if (std::ifstream v1Quota("/sys/fs/cgroup/cpu/cpu.cfs_quota_us"); v1Quota) {
    std::ifstream v1Period("/sys/fs/cgroup/cpu/cpu.cfs_period_us");
    if (!(v1Quota >> quota) || !(v1Period >> period)) quota = -1;
  }
  if (quota <= 0 || period <= 0) return 0;
  // A quota of 150000 in a period of 100000 gives 249999 / 100000 = 2 CPUs.
  return static_cast<std::size_t>((quota + period - 1) / period);
}

}  // namespace

std::size_t availableCpus() {
  std::size_t cpus = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = static_cast<std::size_t>(CPU_COUNT(&set));
  if (cpus == 0) cpus = std::thread::hardware_concurrency();
  if (const std::size_t quota = quotaCpus(); quota > 0) cpus = std::min(cpus, quota);
  return std::max<std::size_t>(1, cpus);
}

std::size_t threadsFor(std::size_t requested) {
  if (requested > 0) return requested;
  return availableCpus();
}

void forEachIndex(std::size_t threads, std::size_t count,
                  const std::function<void(std::size_t)>& each) {
  // Four threads and 1000 indices make 32 parts of 31 or 32 each. The cap at count leaves no part
  // empty, and a count of 0 makes no parts, so partOf never divides by 0.
  const std::size_t parts = std::min(count, std::max<std::size_t>(threads, 1) * 8);
  forEachPart(threads, parts, [&](std::size_t part) {
    const Range range = partOf(count, parts, part);
    for (std::size_t i = range.begin; i < range.end; ++i) each(i);
  });
}

void forEachPart(std::size_t threads, std::size_t parts,
                 const std::function<void(std::size_t)>& part) {
  if (parts == 0) return;
  const std::size_t workers = std::min(std::max<std::size_t>(threads, 1), parts);
  if (workers == 1) {
    // An exception leaves at once here and later parts do not run; with helpers, the other parts
    // still run.
    for (std::size_t i = 0; i < parts; ++i) part(i);
    return;
  }
  // One slot a part: threads write different elements, so no lock is needed, and join makes them
  // visible to the caller.
  std::vector<std::exception_ptr> failures(parts);
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < parts;) {
      try {
        part(i);
      } catch (...) {
        failures[i] = std::current_exception();
      }
    }
  };
  std::vector<std::thread> helpers;
  helpers.reserve(workers - 1);
  try {
    for (std::size_t w = 1; w < workers; ++w) helpers.emplace_back(work);
  } catch (...) {
    // No thread to be had: the caller runs what is left.
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

ThreadTeam::ThreadTeam(std::size_t threads) {
  try {
    for (std::size_t w = 1; w < threads; ++w) helpers_.emplace_back([this] { work(); });
  } catch (...) {
    // Fewer threads: the caller does more.
  }
}

ThreadTeam::~ThreadTeam() {
  {
    // Set under the mutex: a helper between testing its condition and sleeping would otherwise
    // miss the wake-up, and join would wait forever.
    std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
}

void ThreadTeam::runParts() {
  for (std::size_t i; (i = next_.fetch_add(1)) < parts_;) {
    try {
      (*job_)(i);
    } catch (...) {
      failures_[i] = std::current_exception();
    }
  }
}

void ThreadTeam::work() {
  std::size_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> hold(mutex_);
      // Comparing generations keeps a helper that finishes early from taking the same job again,
      // and lets one that was not yet waiting at the notify still see the job.
      wake_.wait(hold, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
    }
    runParts();
    std::lock_guard<std::mutex> hold(mutex_);
    if (--busy_ == 0) finished_.notify_one();
  }
}

void ThreadTeam::forEachPart(std::size_t parts, const std::function<void(std::size_t)>& part) {
  if (parts == 0) return;
  if (helpers_.empty() || parts == 1) {
    for (std::size_t i = 0; i < parts; ++i) part(i);
    return;
  }
  {
    std::lock_guard<std::mutex> hold(mutex_);
    job_ = &part;
    parts_ = parts;
    next_ = 0;
    failures_.assign(parts, nullptr);
    // Counts every helper, even one that wakes after the last part is claimed: each must check out
    // before the next job resets the counter.
    busy_ = helpers_.size();
    ++generation_;
  }
  wake_.notify_all();
  runParts();
  std::unique_lock<std::mutex> hold(mutex_);
  // Returning sooner would leave job_ pointing at a function the caller may already have
  // destroyed.
  finished_.wait(hold, [&] { return busy_ == 0; });
  for (const std::exception_ptr& failure : failures_)
    if (failure) std::rethrow_exception(failure);
}

}  // namespace tagsnp
