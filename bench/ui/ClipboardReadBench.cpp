// Another program (xclip, a process of its own) reading a copied
// 24-megapixel picture (6000 x 4000) from the clipboard as PNG, while the
// window's event loop runs as the program's does (blocking until an event
// comes) and keys are typed at it.
// Run under Xvfb, on two cores:
//   taskset -c 0,1 tests/support/with_display.sh
//     build/pictoravell_ui_bench --benchmark_filter=BM_ClipboardRead
// Steps:
//   BM_ClipboardRead/0   the copy, and the read started at once: from the
//                        copy until xclip has the whole PNG (while the
//                        worker still encodes the PNG, the stored PNG is
//                        handed over)
//   BM_ClipboardRead/1   the read of a copy whose PNG is made: from starting
//                        xclip until it has the whole PNG
//   BM_ClipboardRead/2   as /1, the copy read as BMP (made when asked)
// Counters: key_ms_max and key_ms_mean, the time from typing a key (XTest,
// every 20 ms during the read, from a thread of the benchmark's own) to the
// window's handling of it, keys the keys answered, and png_bytes the size
// read.

#include <benchmark/benchmark.h>
#include <wx/evtloop.h>
#include <wx/wx.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/ui/UiBench.h"
#include "shell/ImageClipboard.h"
#include "tests/support/TestSupport.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <X11/keysym.h>

namespace {

using Clock = std::chrono::steady_clock;

struct ClipScene {
  wxFrame* frame = nullptr;
  wxPanel* panel = nullptr;
  CRasterImage picture;
  // Keys sent (the time xdotool was started) and answered, in order.
  std::mutex lock;
  std::deque<Clock::time_point> sent;
  std::vector<double> latencies;
};

ClipScene& TheClipScene() {
  static ClipScene* scene = [] {
    auto* s = new ClipScene;
    s->picture = testing_support::MakeTestPicture(6000, 4000);
    s->frame = new wxFrame(nullptr, wxID_ANY, "clipboard", wxPoint(0, 0), wxSize(300, 200));
    s->panel = new wxPanel(s->frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
    s->panel->Bind(wxEVT_KEY_DOWN, [s](wxKeyEvent&) {
      const auto now = Clock::now();
      const std::lock_guard<std::mutex> hold(s->lock);
      if (s->sent.empty()) return;
      s->latencies.push_back(std::chrono::duration<double, std::milli>(now - s->sent.front()).count());
      s->sent.pop_front();
    });
    s->frame->Show();
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    for (int i = 0; i < 200 && !s->frame->IsShownOnScreen(); ++i) {
      while (loop->Pending()) loop->Dispatch();
      wxMilliSleep(5);
    }
    s->panel->SetFocus();
    StartClipboardWatch();
    AddUiBenchCleanup([s] {
      StopClipboardWatch();
      EmptyOwnClipboard();
      s->frame->Destroy();
    });
    return s;
  }();
  return *scene;
}

// Runs the event loop as the program does, blocking until an event comes,
// until done() holds (a thread that changes it wakes the loop).
template <class Pred>
void RunLoopUntil(Pred done) {
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  while (!done()) loop->Dispatch();
}

void BM_ClipboardRead(benchmark::State& state) {
  ClipScene& s = TheClipScene();
  const bool made = state.range(0) >= 1;
  const char* type = state.range(0) == 2 ? "image/bmp" : "image/png";
  const std::string out = "/tmp/pictoravell-clipboard-bench-" + std::to_string(getpid()) + ".png";
  double bytes = 0;
  for (auto _ : state) {
    {
      const std::lock_guard<std::mutex> hold(s.lock);
      s.sent.clear();
    }
    Clock::time_point start = Clock::now();
    if (!PutImageOnClipboard(s.picture)) {
      state.SkipWithError("the clipboard could not be opened");
      break;
    }
    if (made) {
      RunLoopUntil([] {
        wxWakeUpIdle();  // the worker does not wake the loop: look again soon
        wxMilliSleep(2);
        return IsOwnClipboardPngReady();
      });
      start = Clock::now();
    }
    std::atomic<bool> done{false};
    int code = -1;
    std::thread reader([&] {
      code = std::system(("xclip -selection clipboard -t " + std::string(type) + " -o > " + out).c_str());
      done = true;
      wxWakeUpIdle();
    });
    std::thread typist([&] {
      // Keys typed on a connection of this thread's own through the XTest
      // extension (its library is opened here: its headers are not needed).
      using FakeKey = int (*)(Display*, unsigned, int, unsigned long);
      static void* xtest = dlopen("libXtst.so.6", RTLD_NOW);
      const auto fake = xtest ? reinterpret_cast<FakeKey>(dlsym(xtest, "XTestFakeKeyEvent")) : nullptr;
      Display* display = fake ? XOpenDisplay(nullptr) : nullptr;
      if (!display) return;
      const unsigned code = XKeysymToKeycode(display, XK_F5);
      while (!done.load()) {
        {
          const std::lock_guard<std::mutex> hold(s.lock);
          s.sent.push_back(Clock::now());
        }
        fake(display, code, True, CurrentTime);
        fake(display, code, False, CurrentTime);
        XFlush(display);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      XCloseDisplay(display);
    });
    RunLoopUntil([&] { return done.load(); });
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    reader.join();
    typist.join();
    state.SetIterationTime(seconds);
    if (code != 0) {
      state.SkipWithError("xclip failed");
      break;
    }
    bytes = static_cast<double>(testing_support::ReadFileBytes(out).size());
    // The last keys are answered and the worker is done before the next copy.
    const auto settle = Clock::now() + std::chrono::seconds(2);
    RunLoopUntil([&] {
      wxWakeUpIdle();
      wxMilliSleep(2);
      const std::lock_guard<std::mutex> hold(s.lock);
      return (s.sent.empty() && IsOwnClipboardPngReady()) || Clock::now() > settle;
    });
  }
  std::remove(out.c_str());
  const std::lock_guard<std::mutex> hold(s.lock);
  if (!s.latencies.empty()) {
    double sum = 0;
    for (const double l : s.latencies) sum += l;
    state.counters["key_ms_max"] = *std::max_element(s.latencies.begin(), s.latencies.end());
    state.counters["key_ms_mean"] = sum / static_cast<double>(s.latencies.size());
  }
  state.counters["keys"] = static_cast<double>(s.latencies.size());
  state.counters["bytes"] = bytes;
  s.latencies.clear();
}
BENCHMARK(BM_ClipboardRead)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
