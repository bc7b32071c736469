#include "shared/parallel.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <stdexcept>

namespace tagsnp {
namespace {

// The default thread count follows the CPUs the process may run on, as
// `taskset` narrows them, not the machine's core count.
TEST(AvailableCpus, FollowsTheAffinityMask) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  int first = 0;
  while (!CPU_ISSET(first, &saved)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const std::size_t narrowed = availableCpus();
  const std::size_t chosen = threadsFor(0);
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(narrowed, 1u);
  EXPECT_EQ(chosen, 1u);
  EXPECT_EQ(threadsFor(3), 3u);
  EXPECT_LE(availableCpus(), static_cast<std::size_t>(CPU_COUNT(&saved)));
}

TEST(ForEachPart, RunsEveryPartAndRethrowsTheFirstFailure) {
  std::atomic<int> sum{0};
  forEachPart(4, 100, [&](std::size_t i) { sum += static_cast<int>(i); });
  EXPECT_EQ(sum.load(), 4950);
  try {
    forEachPart(4, 50, [](std::size_t i) {
      if (i == 7 || i == 30) throw std::runtime_error(std::to_string(i));
    });
    FAIL();
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "7");
  }
}

}  // namespace
}  // namespace tagsnp
