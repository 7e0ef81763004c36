// Opening many small documents from the command line, with the real program
// on an X display (run it under xvfb-run -a -s "-screen 0 1280x1024x24"):
//   first start   the program started with N files, until it is ready
//                 (every document open);
//   handed over   a later start with N files handed to the running copy,
//                 until the later start ends (the running copy has opened
//                 them all).
//   exit          after each run the window is asked to close, as the
//                 window manager's close button or File > Exit does, until
//                 the program has ended (every document closed).
// N is 500, 2,000 and 5,000 one-pixel BMP files. Prints the time of each run
// and the time per document, opening and closing; the time per document
// should not grow with N.
// Usage: pictoravell_open_many_bench [program] [N...]
//   program: default $PICTORAVELL_PROGRAM, else the one built beside this.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using child_process::Environment;

void End(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Whether the window belongs to the process and takes the window manager's
// close request.
bool IsClosableWindowOf(Display* display, Window window, pid_t pid) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool ours = false;
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                         &type, &format, &count, &after, &data) == Success &&
      data) {
    ours = format == 32 && count == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
    XFree(data);
  }
  if (!ours) return false;
  Atom* protocols = nullptr;
  int protocolCount = 0;
  bool closable = false;
  if (XGetWMProtocols(display, window, &protocols, &protocolCount)) {
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    for (int i = 0; i < protocolCount; ++i) closable = closable || protocols[i] == deleteWindow;
    XFree(protocols);
  }
  return closable;
}

// Asks the process's top-level windows to close, as a window manager's close
// button does (the program closes every document and ends). Whether a window
// was found.
bool AskToClose(pid_t pid) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  const Window root = DefaultRootWindow(display);
  Window rootReturn = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  bool asked = false;
  if (XQueryTree(display, root, &rootReturn, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) {
      if (!IsClosableWindowOf(display, children[i], pid)) continue;
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = children[i];
      event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
      event.xclient.format = 32;
      event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
      event.xclient.data.l[1] = CurrentTime;
      XSendEvent(display, children[i], False, NoEventMask, &event);
      asked = true;
    }
    if (children) XFree(children);
  }
  XCloseDisplay(display);
  return asked;
}

// Closes the program's window and waits for it to end: the seconds it took,
// or a negative number when it did not end by itself in time (it is killed).
double Exit(pid_t pid, int limit) {
  const auto start = Clock::now();
  if (!AskToClose(pid)) {
    End(pid);
    return -1;
  }
  if (child_process::Wait(pid, limit) != 0) return -1;
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Times {
  double open = -1;   // seconds
  double close = -1;  // seconds
};

// One run; the seconds it took to open and to close, negative where that failed.
Times Run(const std::string& program, const std::vector<std::string>& files, bool handedOver, const fs::path& work,
           int index) {
  const fs::path dir = work / ("run" + std::to_string(index));
  fs::create_directories(dir / "runtime");
  fs::permissions(dir / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  const fs::path log = dir / "open.log";
  const Environment env = {
      {"PICTORAVELL_INSTANCE", "open-many-" + std::to_string(getpid()) + "-" + std::to_string(index)},
      {"PICTORAVELL_CONFIG", (dir / "settings.conf").string()},
      {"PICTORAVELL_OPEN_LOG", log.string()},
      {"XDG_RUNTIME_DIR", (dir / "runtime").string()},
      {"NO_AT_BRIDGE", "1"},
  };
  const int limit = 60 + static_cast<int>(files.size());  // seconds, generous
  std::vector<std::string> argv = {program};
  Times times;
  double& seconds = times.open;
  if (!handedOver) {
    argv.insert(argv.end(), files.begin(), files.end());
    const auto start = Clock::now();
    const pid_t first = child_process::Spawn(argv, env, (dir / "first.err").string());
    if (child_process::WaitForLogLine(log, "ready", 1000 * limit, first)) {
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
      times.close = Exit(first, limit);
    } else {
      End(first);
    }
  } else {
    const pid_t first = child_process::Spawn(argv, env, (dir / "first.err").string());
    if (child_process::WaitForLogLine(log, "ready", 60000, first)) {
      argv.insert(argv.end(), files.begin(), files.end());
      const auto start = Clock::now();
      // The later start has ended (and been waited for) once Wait answers.
      const pid_t later = child_process::Spawn(argv, env, (dir / "later.err").string());
      if (child_process::Wait(later, limit) == 0 && child_process::LogHolds(log, "open " + files.back())) {
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        times.close = Exit(first, limit);
        return times;
      }
    }
    End(first);
  }
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  std::string program;
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) {
    if (const int n = std::atoi(argv[i]); n > 0)
      counts.push_back(n);
    else
      program = argv[i];
  }
  if (program.empty()) program = std::getenv("PICTORAVELL_PROGRAM") ? std::getenv("PICTORAVELL_PROGRAM") : "";
#ifdef PICTORAVELL_PROGRAM_PATH
  if (program.empty()) program = PICTORAVELL_PROGRAM_PATH;
#endif
  if (program.empty() || !fs::exists(program)) {
    std::fprintf(stderr, "usage: %s [program] [N...]\n", argv[0]);
    return 2;
  }
  if (counts.empty()) counts = {500, 2000, 5000};
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "%s: no X display (run it under xvfb-run)\n", argv[0]);
    return 2;
  }
  char pattern[] = "/tmp/pictoravell-open-many-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path work = pattern;
  int largest = 0;
  for (int n : counts) largest = std::max(largest, n);
  std::vector<std::string> all;
  fs::create_directories(work / "files");
  for (int i = 0; i < largest; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "p%05d.bmp", i);
    child_process::WriteTinyBmp(work / "files" / name);
    all.push_back((work / "files" / name).string());
  }
  std::printf("%-14s %7s %10s %14s %10s %14s\n", "opened as", "files", "open s", "ms per file", "exit s",
              "ms per file");
  int index = 0;
  int failed = 0;
  for (const bool handedOver : {false, true}) {
    for (int n : counts) {
      const std::vector<std::string> files(all.begin(), all.begin() + n);
      const Times times = Run(program, files, handedOver, work, index++);
      std::printf("%-14s %7d", handedOver ? "handed over" : "first start", n);
      for (const double seconds : {times.open, times.close}) {
        if (seconds < 0)
          std::printf(" %10s %14s", "failed", "-");
        else
          std::printf(" %10.2f %14.2f", seconds, 1000 * seconds / n);
      }
      std::printf("\n");
      if (times.open < 0 || times.close < 0) ++failed;
      std::fflush(stdout);
    }
  }
  std::error_code ec;
  fs::remove_all(work, ec);
  return failed ? 1 : 0;
}
