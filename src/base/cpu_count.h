// How many threads a run given no thread count uses: the hardware threads
// this process may run on. A build pinned to some cores (taskset, a
// container's cpuset, a CI runner) or held to a share of them (a
// container's CPU quota) must not start one thread per core of the whole
// machine: those threads would take turns on the cores it has.
#ifndef TARVIK_BASE_CPU_COUNT_H
#define TARVIK_BASE_CPU_COUNT_H

#include <string>

int UsableCpuCount();

// The whole cores a control group's CPU quota allows, rounded up; 0 for no
// quota. From cgroup v2's cpu.max ("max 100000", "150000 100000"), or
// from cgroup v1's cpu.cfs_quota_us and cpu.cfs_period_us.
int QuotaCpus(const std::string &cpu_max);
int QuotaCpus(const std::string &cfs_quota_us, const std::string &cfs_period_us);

// The quota of the process's own control group, read below `root` (the
// cgroup file system's mount point) for the groups `proc_self_cgroup`
// names; 0 when none is set or none can be read.
int CgroupQuotaCpus(const std::string &proc_self_cgroup, const std::string &root);

#endif
