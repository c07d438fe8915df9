#include "base/cpu_count.h"

#include <algorithm>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>

namespace {

// A thread pinned to some of the cores counts those alone, as a run
// started under `taskset` does.
TEST(UsableCpuCount, CountsTheCoresTheThreadMayRunOn) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  std::vector<int> cores;
  for (int cpu = 0; cpu < CPU_SETSIZE; cpu++)
    if (CPU_ISSET(cpu, &allowed)) cores.push_back(cpu);
  ASSERT_FALSE(cores.empty());
  EXPECT_EQ(UsableCpuCount(), static_cast<int>(cores.size()));

  for (size_t pinned = 1; pinned <= std::min<size_t>(2, cores.size()); pinned++) {
    int counted = 0;
    std::thread([&] {
      cpu_set_t some;
      CPU_ZERO(&some);
      for (size_t k = 0; k < pinned; k++) CPU_SET(cores[k], &some);
      if (sched_setaffinity(0, sizeof some, &some) == 0) counted = UsableCpuCount();
    }).join();
    EXPECT_EQ(counted, static_cast<int>(pinned));
  }
}

}  // namespace
#endif
