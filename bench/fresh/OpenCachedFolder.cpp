// One visit of a folder whose cache is complete, in a process of its own (as
// after a start of the program): the browser view's steps without the
// window. BM_BrowserCachedFolderFreshProcess (bench/BrowserBench.cpp) starts
// it and reads its one line of output:
//   <list s> <first screen s> <every thumbnail s> <items> <thumbnails read>
// list: the folder scanned and merged with its cache, thumbnails fitted to
// the cell, missing ones made (none); first screen: the thumbnails of the
// first screenful read as the view draws them; every thumbnail: the rest
// read screen by screen, as scrolling to the end draws them.
// Usage: pictoravell_open_cached_folder <folder> <cache root> <cell> <cells on screen>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "browser/core/FolderScanner.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s folder cache-root cell cells-on-screen\n", argv[0]);
    return 2;
  }
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  const std::string folder = argv[1];
  const int cell = std::atoi(argv[3]);
  const int screen = std::max(1, std::atoi(argv[4]));

  CFolderScanner scanner(argv[2]);
  scanner.SetCellSize(cell, cell);
  CBrowserItemList items;
  scanner.Refresh(folder, items);
  for (CBrowserItem& item : items) item.FitThumbnail(cell, cell);
  scanner.LoadPreviews(folder, items);
  const double listed = seconds();

  int read = 0;
  auto show = [&](size_t from) {
    for (size_t i = from; i < items.size() && i < from + static_cast<size_t>(screen); ++i)
      if (items[i].GetThumbFrames()) ++read;
  };
  show(0);
  const double first = seconds();
  for (size_t from = static_cast<size_t>(screen); from < items.size(); from += static_cast<size_t>(screen)) show(from);
  const double all = seconds();
  std::printf("%.4f %.4f %.4f %zu %d\n", listed, first, all, items.size(), read);
  return 0;
}
