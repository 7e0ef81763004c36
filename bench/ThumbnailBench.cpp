// The thumbnail of a file of many pages: a folder holding one TIFF of
// 2,000 uncompressed 24-bit pages of 512 x 512 (what a document scanner
// makes; 1.5 GB), visited in a fresh process each time (bench/fresh/
// ThumbnailVisit.cpp), first with an empty cache and then again.
//
// The iteration time is the first visit's making of the thumbnail (and the
// writing of the cache); counters: ms_per_page, peak_MB (the first visit's
// peak resident memory, the process's own 10 MB or so included),
// resident_after_MB (what it holds once the thumbnail is made), frames_held
// (the thumbnail's frames) and remade_next_visit (1 when the second visit
// had to make the thumbnail again: the cache did not take it).
// Arguments: pages, cell (pixels). The file is made once in a temporary
// folder, or kept below PICTORAVELL_BENCH_MANY_PAGES_DIR when that is set.

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/FreshProcess.h"
#include "bench/KeptBenchFolder.h"
#include "tests/support/ManyPageTiff.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// A folder holding one TIFF of `pages` pages of 512 x 512.
class ManyPageFolder : public bench_support::CKeptBenchFolder {
 public:
  explicit ManyPageFolder(int pages) : CKeptBenchFolder("PICTORAVELL_BENCH_MANY_PAGES_DIR", pages, "scans") {
    if (IsReady()) return;
    SetMade(testing_support::WriteManyPageTiff((fs::path(Folder()) / "scan.tif").string(), pages, 512, 512,
                                               COMPRESSION_NONE));
  }
};

struct VISIT {
  double seconds = 0, residentMB = 0, peakMB = 0;
  int made = 0, count = 0;
  size_t frames = 0;
};

bool Visit(const ManyPageFolder& folder, int cell, VISIT& visit, std::string& failure) {
  const bench_support::FRESH_RUN run =
      bench_support::RunFreshProgram("pictoravell_thumbnail_visit", {folder.Folder(), folder.CacheRoot(), std::to_string(cell)});
  if (!run.ok) {
    failure = "the visiting program " + run.failure;
    return false;
  }
  if (std::sscanf(run.output.c_str(), "%lf %d %zu %d %lf", &visit.seconds, &visit.made, &visit.frames, &visit.count,
                  &visit.residentMB) != 5) {
    failure = "the visiting program printed \"" + run.output + "\"";
    return false;
  }
  visit.peakMB = run.peakMB;
  return true;
}

void BM_ThumbnailOfManyPages(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  const int cell = static_cast<int>(state.range(1));
  static std::map<int, std::unique_ptr<ManyPageFolder>> folders;  // made once per page count
  auto& folder = folders[pages];
  if (!folder) folder = std::make_unique<ManyPageFolder>(pages);
  if (!folder->IsReady()) {
    state.SkipWithError("the TIFF of many pages could not be written");
    return;
  }
  VISIT first, again;
  double peak = 0;
  for (auto _ : state) {
    fs::remove_all(folder->CacheRoot());
    std::string failure;
    if (!Visit(*folder, cell, first, failure) || !Visit(*folder, cell, again, failure)) {
      state.SkipWithError(failure.c_str());
      return;
    }
    if (first.made != 1 || first.count != pages) {
      state.SkipWithError("the first visit did not make the thumbnail of every page");
      return;
    }
    state.SetIterationTime(first.seconds);
    peak = std::max(peak, first.peakMB);
  }
  state.counters["pages"] = pages;
  state.counters["ms_per_page"] = first.seconds * 1000.0 / pages;
  state.counters["peak_MB"] = peak;
  state.counters["resident_after_MB"] = first.residentMB;
  state.counters["frames_held"] = static_cast<double>(first.frames);
  state.counters["remade_next_visit"] = again.made;
}
BENCHMARK(BM_ThumbnailOfManyPages)
    ->Args({2000, 100})
    ->Args({2000, 160})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace
