// The thumbnail browser's folder passes, on folders that bench/compare_browser.sh
// makes (the benchmarks are skipped without them):
//   PICTORAVELL_BENCH_COLD_FOLDER  camera photographs: a first visit (no cache)
//                                  scans the folder and makes every thumbnail
//   PICTORAVELL_BENCH_WARM_FOLDER  thousands of files: a reload of a folder
//                                  whose cache is current
// Arguments: the thumbnail cell (pixels) and the worker threads (0 = cores).
// Counters: files per second, and the process's peak resident memory.
//
// BM_BrowserCachedFolderFreshProcess needs no folder: it builds its own
// (thousands of files and their complete cache, the thumbnails made at
// 160 pixels) and opens it in a fresh process each time. The folders are
// temporary, or kept and used again below PICTORAVELL_BENCH_CACHED_DIR
// when that is set (the 50,000-file cache takes 2.9 GB and a while to make).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/FreshProcess.h"
#include "browser/core/FolderScanner.h"
#include "browser/core/ThumbnailMaker.h"
#include "bench/KeptBenchFolder.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

const char* Folder(const char* variable) {
  const char* folder = std::getenv(variable);
  return folder && *folder ? folder : nullptr;
}

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A first visit: scan (headers and embedded thumbnails), then the missing
// thumbnails, then the cache written; the cache root starts empty each time.
void BM_BrowserColdFolder(benchmark::State& state) {
  const char* folder = Folder("PICTORAVELL_BENCH_COLD_FOLDER");
  if (!folder) {
    state.SkipWithError("PICTORAVELL_BENCH_COLD_FOLDER not set (bench/compare_browser.sh sets it)");
    return;
  }
  const int cell = static_cast<int>(state.range(0));
  SetThumbnailThreads(static_cast<int>(state.range(1)));
  testing_support::TempDir cache;
  size_t files = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(cache / "Cache");
    state.ResumeTiming();
    CFolderScanner scanner((cache / "Cache").string());
    scanner.SetCellSize(cell, cell);
    CBrowserItemList items;
    scanner.Refresh(folder, items);
    scanner.LoadPreviews(folder, items);
    files = items.size();
    benchmark::DoNotOptimize(items.data());
  }
  SetThumbnailThreads(0);
  state.counters["files"] = static_cast<double>(files);
  state.counters["files/s"] = benchmark::Counter(static_cast<double>(files) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_BrowserColdFolder)
    ->Args({160, 1})
    ->Args({160, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// Where the time of one pass goes: user and system CPU and page faults per
// iteration (in a virtual machine, the first touch of memory new to the
// process can cost tens of microseconds per 4 KB page).
class CpuCounters {
 public:
  CpuCounters() { getrusage(RUSAGE_SELF, &m_before); }
  void Report(benchmark::State& state) const {
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const double runs = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    state.counters["user_ms"] = (ms(after.ru_utime) - ms(m_before.ru_utime)) / runs;
    state.counters["sys_ms"] = (ms(after.ru_stime) - ms(m_before.ru_stime)) / runs;
    state.counters["faults"] = static_cast<double>(after.ru_minflt - m_before.ru_minflt) / runs;
  }

 private:
  rusage m_before{};
};

// A folder whose cache is current, entered anew (the view's list starts
// empty, as when another folder is browsed): the view's Refresh and
// LoadPreviews, which open no image and read every thumbnail from the cache.
void BM_BrowserWarmRescan(benchmark::State& state) {
  const char* folder = Folder("PICTORAVELL_BENCH_WARM_FOLDER");
  if (!folder) {
    state.SkipWithError("PICTORAVELL_BENCH_WARM_FOLDER not set (bench/compare_browser.sh sets it)");
    return;
  }
  const int cell = static_cast<int>(state.range(0));
  testing_support::TempDir cache;
  CFolderScanner scanner((cache / "Cache").string());
  scanner.SetCellSize(cell, cell);
  CBrowserItemList items;
  scanner.Refresh(folder, items);
  scanner.LoadPreviews(folder, items);  // the cold visit that fills the cache
  CpuCounters cpu;
  for (auto _ : state) {
    CBrowserItemList again;
    scanner.Refresh(folder, again);
    scanner.LoadPreviews(folder, again);
    if (again.size() != items.size()) state.SkipWithError("the warm scan lost files");
    benchmark::DoNotOptimize(again.data());
  }
  cpu.Report(state);
  state.counters["files"] = static_cast<double>(items.size());
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_BrowserWarmRescan)->Arg(100)->Arg(160)->Unit(benchmark::kMillisecond)->UseRealTime();

// A reload of the folder on screen (F5, or a file changed in it): Refresh
// and LoadPreviews of the list in hand, whose items hold their thumbnails.
void BM_BrowserReloadShownFolder(benchmark::State& state) {
  const char* folder = Folder("PICTORAVELL_BENCH_WARM_FOLDER");
  if (!folder) {
    state.SkipWithError("PICTORAVELL_BENCH_WARM_FOLDER not set (bench/compare_browser.sh sets it)");
    return;
  }
  const int cell = static_cast<int>(state.range(0));
  testing_support::TempDir cache;
  CFolderScanner scanner((cache / "Cache").string());
  scanner.SetCellSize(cell, cell);
  CBrowserItemList items;
  scanner.Refresh(folder, items);
  scanner.LoadPreviews(folder, items);  // the cold visit that fills the cache
  const size_t files = items.size();
  CpuCounters cpu;
  for (auto _ : state) {
    scanner.Refresh(folder, items);
    scanner.LoadPreviews(folder, items);
    if (items.size() != files) state.SkipWithError("the reload lost files");
    benchmark::DoNotOptimize(items.data());
  }
  cpu.Report(state);
  state.counters["files"] = static_cast<double>(files);
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_BrowserReloadShownFolder)->Arg(100)->Arg(160)->Unit(benchmark::kMillisecond)->UseRealTime();

// A folder of `files` pictures with a complete cache below cacheRoot: hard
// links to one small file (the scan trusts a record of the same time and
// size and opens nothing), each with a 160 x 120 thumbnail of a 1600 x 1200
// picture (eight different ones) in the cache file.
class CachedFolder : public bench_support::CKeptBenchFolder {
 public:
  explicit CachedFolder(int files) : CKeptBenchFolder("PICTORAVELL_BENCH_CACHED_DIR", files, "pictures") {
    if (IsReady()) return;
    const fs::path first = fs::path(Folder()) / "IMG_000000.jpg";
    FILE* out = std::fopen(first.c_str(), "wb");
    if (out) {
      std::fputs("\xFF\xD8 not decoded: the cache record is trusted", out);
      std::fclose(out);
    }
    std::vector<CThumbFrames> thumbs;
    for (int k = 0; k < 8; ++k) {
      std::vector<CAnimFrame> frames(1);
      frames[0].m_image = testing_support::MakeTestPicture(160, 120, 100 + k);
      thumbs.push_back(std::make_shared<const std::vector<CAnimFrame>>(std::move(frames)));
    }
    CBrowserItemList items;
    char name[32];
    for (int i = 0; i < files; ++i) {
      std::snprintf(name, sizeof name, "IMG_%06d.jpg", i);
      const fs::path path = fs::path(Folder()) / name;
      if (i > 0) fs::create_hard_link(first, path);
      FOUND_FILE found;
      if (!GetFoundFile(path.string(), found)) continue;
      CBrowserItem item(found);
      item.m_nWidth = 1600;
      item.m_nHeight = 1200;
      item.m_nFrames = 1;
      item.m_nThumbWidth = 160;
      item.m_nThumbHeight = 120;
      item.m_pThumbFrames = thumbs[static_cast<size_t>(i % 8)];
      items.push_back(std::move(item));
    }
    CFolderScanner scanner(CacheRoot());
    SetMade(scanner.SaveCache(Folder(), items));
  }
};

struct FreshVisit {
  double listed = 0, first = 0, all = 0, peakMB = 0;
  size_t items = 0;
  bool ok = false;
  std::string failure;  // why not ok: how the program ended, or the line it printed
};

// Runs the visiting program (next to this one) and reads its line and its
// peak resident memory; a visit that fails says how the program ended (a
// signal, with or without a core dump, or a status) and what it printed.
FreshVisit VisitInFreshProcess(const CachedFolder& folder, int cell, int cellsOnScreen) {
  FreshVisit visit;
  const bench_support::FRESH_RUN run =
      bench_support::RunFreshProgram("pictoravell_open_cached_folder", {folder.Folder(), folder.CacheRoot(),
                                                                        std::to_string(cell), std::to_string(cellsOnScreen)});
  if (!run.ok) {
    visit.failure = run.failure;
    return visit;
  }
  int read = 0;
  visit.ok = std::sscanf(run.output.c_str(), "%lf %lf %lf %zu %d", &visit.listed, &visit.first, &visit.all,
                         &visit.items, &read) == 5 &&
             read == static_cast<int>(visit.items);
  if (!visit.ok) visit.failure = "printed \"" + run.output + "\"";
  visit.peakMB = run.peakMB;
  return visit;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A folder whose cache is complete, opened in a fresh process (as after a
// start of the program): the time to the first screen (list complete, the
// first screenful of thumbnails read) is the iteration time; counters give
// the medians of list_s (browsable), first_screen_s, all_thumbnails_s
// (every thumbnail read once, screen by screen) and the largest peak_MB.
// Arguments: files, cell (pixels); a screen holds 1280 x 1024 worth of cells.
void BM_BrowserCachedFolderFreshProcess(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  const int cell = static_cast<int>(state.range(1));
  static std::map<int, std::unique_ptr<CachedFolder>> folders;  // made once per size, kept for every cell
  auto& folder = folders[files];
  if (!folder) folder = std::make_unique<CachedFolder>(files);
  if (!folder->IsReady()) {
    state.SkipWithError("the cached folder could not be made");
    return;
  }
  const int cellsOnScreen = (1280 / (cell + 12)) * (1024 / (cell + 12) + 1);
  std::vector<double> listed, first, all;
  double peak = 0;
  size_t items = 0;
  for (auto _ : state) {
    const FreshVisit visit = VisitInFreshProcess(*folder, cell, cellsOnScreen);
    if (!visit.ok) {
      state.SkipWithError(("the visiting program " + visit.failure).c_str());
      return;
    }
    state.SetIterationTime(visit.first);
    listed.push_back(visit.listed);
    first.push_back(visit.first);
    all.push_back(visit.all);
    peak = std::max(peak, visit.peakMB);
    items = visit.items;
  }
  state.counters["files"] = static_cast<double>(items);
  state.counters["list_s"] = Median(listed);
  state.counters["first_screen_s"] = Median(first);
  state.counters["all_thumbnails_s"] = Median(all);
  state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_BrowserCachedFolderFreshProcess)
    ->ArgsProduct({{5000, 15000, 50000}, {80, 100, 120, 160}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

}  // namespace
