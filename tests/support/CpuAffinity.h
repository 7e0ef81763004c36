#pragma once
// Restricts the calling thread to the first `cpus` CPUs it may use now, and
// gives the old mask back at the end of the scope (as `taskset -c 0,1` would
// for a whole process). Available() is how many CPUs the old mask held.

#include <sched.h>

#include <algorithm>

namespace testing_support {

class ScopedCpuAffinity {
 public:
  explicit ScopedCpuAffinity(int cpus) {
    CPU_ZERO(&m_old);
    m_bSaved = sched_getaffinity(0, sizeof m_old, &m_old) == 0;
    if (!m_bSaved) return;
    cpu_set_t narrow;
    CPU_ZERO(&narrow);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cpus; ++cpu)
      if (CPU_ISSET(cpu, &m_old)) {
        CPU_SET(cpu, &narrow);
        ++taken;
      }
    m_bSet = sched_setaffinity(0, sizeof narrow, &narrow) == 0;
  }
  ~ScopedCpuAffinity() {
    if (m_bSaved) sched_setaffinity(0, sizeof m_old, &m_old);
  }
  ScopedCpuAffinity(const ScopedCpuAffinity&) = delete;
  ScopedCpuAffinity& operator=(const ScopedCpuAffinity&) = delete;

  bool IsSet() const { return m_bSet; }
  int Available() const { return m_bSaved ? CPU_COUNT(&m_old) : 0; }

 private:
  cpu_set_t m_old;
  bool m_bSaved = false;
  bool m_bSet = false;
};

}  // namespace testing_support
