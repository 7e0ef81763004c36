#pragma once
// How many CPUs this process may run on: the CPUs of its affinity mask
// (taskset, cgroup cpusets), which can be fewer than the machine has. Every
// pool of worker threads sizes itself by this count.

// The CPUs of the calling thread's affinity mask; the machine's count when
// the mask cannot be read; never below 1.
int GetUsableCpuCount();
