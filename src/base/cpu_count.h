// How many threads a run given no thread count uses: the hardware threads
// this process may run on. A build pinned to some cores (taskset, a
// container's cpuset, a CI runner) must not start one thread per core of
// the whole machine: those threads would take turns on the cores it has.
#ifndef TARVIK_BASE_CPU_COUNT_H
#define TARVIK_BASE_CPU_COUNT_H

int UsableCpuCount();

#endif
