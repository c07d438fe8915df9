#include "base/cpu_count.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>

namespace {

// The machine's own CPU quota, if its control group has one.
int OwnQuota() {
  std::ifstream in("/proc/self/cgroup");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return CgroupQuotaCpus(text, "/sys/fs/cgroup");
}

int Limited(int cores) { return OwnQuota() > 0 ? std::min(cores, OwnQuota()) : cores; }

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
  EXPECT_EQ(UsableCpuCount(), Limited(static_cast<int>(cores.size())));

  for (size_t pinned = 1; pinned <= std::min<size_t>(2, cores.size()); pinned++) {
    int counted = 0;
    std::thread([&] {
      cpu_set_t some;
      CPU_ZERO(&some);
      for (size_t k = 0; k < pinned; k++) CPU_SET(cores[k], &some);
      if (sched_setaffinity(0, sizeof some, &some) == 0) counted = UsableCpuCount();
    }).join();
    EXPECT_EQ(counted, Limited(static_cast<int>(pinned)));
  }
}

}  // namespace
#endif

namespace {

TEST(QuotaCpus, WholeCoresOfTheQuotaRoundedUp) {
  struct Case {
    const char *cpu_max;
    int cores;
  } cases[] = {
      {"max 100000\n", 0}, {"200000 100000\n", 2}, {"150000 100000", 2},
      {"50000 100000", 1}, {"", 0},                 {"garbage", 0},
  };
  for (const Case &c : cases) EXPECT_EQ(QuotaCpus(c.cpu_max), c.cores) << c.cpu_max;
  EXPECT_EQ(QuotaCpus("-1\n", "100000\n"), 0);  // cgroup v1: no quota
  EXPECT_EQ(QuotaCpus("300000\n", "100000\n"), 3);
  EXPECT_EQ(QuotaCpus("", ""), 0);
}

// A control-group tree laid out below a folder of the test's own, as the
// kernel mounts it: cgroup v2 alone, or v1's cpu controller.
TEST(CgroupQuotaCpus, ReadsTheQuotaOfTheProcesssOwnGroup) {
  const std::string root = ::testing::TempDir() + "/cgroup_quota_test";
  auto write = [](const std::string &path, const std::string &text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
  };
  write(root + "/v2/ci/job/cpu.max", "200000 100000\n");
  EXPECT_EQ(CgroupQuotaCpus("0::/ci/job\n", root + "/v2"), 2);
  EXPECT_EQ(CgroupQuotaCpus("0::/elsewhere\n", root + "/v2"), 0);

  write(root + "/v1/cpu,cpuacct/pod/cpu.cfs_quota_us", "400000\n");
  write(root + "/v1/cpu,cpuacct/pod/cpu.cfs_period_us", "100000\n");
  EXPECT_EQ(CgroupQuotaCpus("4:memory:/pod\n2:cpu,cpuacct:/pod\n0::/\n", root + "/v1"), 4);
  write(root + "/v1/cpu,cpuacct/free/cpu.cfs_quota_us", "-1\n");
  write(root + "/v1/cpu,cpuacct/free/cpu.cfs_period_us", "100000\n");
  EXPECT_EQ(CgroupQuotaCpus("2:cpu,cpuacct:/free\n", root + "/v1"), 0);
  std::filesystem::remove_all(root);
}

}  // namespace

