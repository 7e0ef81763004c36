// One visit of a folder, in a process of its own: the browser view's steps
// without the window, the missing thumbnails made and the cache written.
// BM_ThumbnailOfManyPages (bench/ThumbnailBench.cpp) starts it and reads its
// one line of output:
//   <make s> <thumbnails made> <frames held> <frame count> <resident MB>
// make: the missing thumbnails made and the cache saved; frames held: the
// first item's thumbnail frames; frame count: the first item's count of
// frames; resident: what the process holds once they are made.
// Usage: pictoravell_thumbnail_visit <folder> <cache root> <cell>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "browser/core/FolderScanner.h"

namespace {

double ResidentMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, 6, "VmRSS:") == 0) return std::stod(line.substr(6)) / 1024.0;
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s folder cache-root cell\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const int cell = std::atoi(argv[3]);
  CFolderScanner scanner(argv[2]);
  scanner.SetCellSize(cell, cell);
  CBrowserItemList items;
  scanner.Refresh(folder, items);
  const auto start = std::chrono::steady_clock::now();
  const int made = scanner.MakeThumbnails(folder, items);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  size_t frames = 0;
  int count = 0;
  if (!items.empty()) {
    if (const CThumbFrames thumb = items[0].GetThumbFrames()) frames = thumb->size();
    count = items[0].m_nFrames;
  }
  std::printf("%.4f %d %zu %d %.1f\n", seconds, made, frames, count, ResidentMegabytes());
  return 0;
}
