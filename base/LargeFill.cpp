#include "base/LargeFill.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Free memory in blocks of 2 MB or more (orders 9 and up of the buddy
// allocator, all zones), in bytes; -1 when that cannot be read.
int64_t FreeHugeBytes() {
  std::FILE* f = std::fopen("/proc/buddyinfo", "r");
  if (!f) return -1;
  int64_t total = 0;
  char line[512];
  while (std::fgets(line, sizeof line, f)) {
    // "Node 0, zone   Normal  c0 c1 ... c10": the counts follow the zone name.
    const char* p = std::strstr(line, "zone");
    if (!p) continue;
    p += 4;
    while (*p == ' ') ++p;
    while (*p && *p != ' ') ++p;  // the zone name
    for (int order = 0; *p; ++order) {
      char* next = nullptr;
      const long long count = std::strtoll(p, &next, 10);
      if (next == p) break;
      if (order >= 9) total += count * (int64_t{4096} << order);
      p = next;
    }
  }
  std::fclose(f);
  return total;
}

}  // namespace

// On a 162 MB resampled picture, 4 KB pages made the first touch cost twice
// the resampling itself.
void AdviseLargeFill(void* data, size_t bytes) {
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  if (bytes < 4 * kHuge) return;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHuge - 1);
  if (end <= begin) return;
  const int64_t free = FreeHugeBytes();
  // Half of what is free at most, leaving room for others asking too.
  if (free >= 0 && static_cast<int64_t>(end - begin) > free / 2) return;
  madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}
