/*
 * Takes the number of processors the scheduler lets this process use, then on Linux lowers it to
 * the control group's CPU quota if that is smaller. The quota path reads small kernel text files,
 * parses them and rounds up to whole cores. Throughout, 0 means "no answer", so a file that can't
 * be read or parsed simply imposes no limit.
 */
#include "base/cpu_count.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace {

std::string ReadFile(const std::string &path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Rounds up: 150000 over 100000 gives 249999 / 100000 = 2. A quota of -1, cgroup v1's "unlimited",
// gives 0. The cap keeps the cast within int.
int WholeCores(long long quota, long long period) {
  if (quota <= 0 || period <= 0) return 0;
  return static_cast<int>(std::min<long long>((quota + period - 1) / period, 1 << 20));
}

int AffinityCount() {
#if defined(__linux__)
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return CPU_COUNT(&allowed);
#endif
  return 0;
}

}  // namespace

int QuotaCpus(const std::string &cpu_max) {
  std::istringstream in(cpu_max);
  std::string quota;
  long long period = 0;
  if (!(in >> quota >> period) || quota == "max") return 0;
  try {
    return WholeCores(std::stoll(quota), period);
  } catch (const std::exception &) {
    return 0;
  }
}

int QuotaCpus(const std::string &cfs_quota_us, const std::string &cfs_period_us) {
  long long quota = 0, period = 0;
  if (!(std::istringstream(cfs_quota_us) >> quota) || !(std::istringstream(cfs_period_us) >> period)) return 0;
  return WholeCores(quota, period);
}

int CgroupQuotaCpus(const std::string &proc_self_cgroup, const std::string &root) {
  int cores = 0;
  // Keeps the smallest quota found; 0 must be skipped, or "no quota" would win the minimum.
  auto take = [&](int quota) {
    if (quota > 0) cores = cores == 0 ? quota : std::min(cores, quota);
  };
  std::istringstream lines(proc_self_cgroup);
  for (std::string line; std::getline(lines, line);) {
    // id:controllers:path
    const size_t first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    // A v2 line such as "0::/user.slice" names no controllers.
    if (controllers.empty()) {
      // cgroup v2: mounted at the root itself, or beside v1 as "unified".
      for (const char *under : {"", "/unified"}) take(QuotaCpus(ReadFile(root + under + path + "/cpu.max")));
      continue;
    }
    std::istringstream names(controllers);
    for (std::string name; std::getline(names, name, ',');) {
      if (name != "cpu") continue;
      // The hierarchy may be mounted under the joint name, such as "cpu,cpuacct", so both
      // directories are tried.
      for (const std::string &mount : {root + "/cpu", root + "/" + controllers}) {
        const std::string dir = mount + path;
        take(QuotaCpus(ReadFile(dir + "/cpu.cfs_quota_us"), ReadFile(dir + "/cpu.cfs_period_us")));
      }
    }
  }
  return cores;
}

int UsableCpuCount() {
  int count = AffinityCount();
  // hardware_concurrency may return 0 when unknown; the result stays at least 1.
  if (count <= 0) count = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
#if defined(__linux__)
  const int quota = CgroupQuotaCpus(ReadFile("/proc/self/cgroup"), "/sys/fs/cgroup");
  if (quota > 0) count = std::min(count, quota);
#endif
  return count;
}
