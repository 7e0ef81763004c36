// Opening many small documents from the command line, with the real program
// on an X display (run it under xvfb-run -a -s "-screen 0 1280x1024x24"):
//   first start   the program started with N files, until it is ready
//                 (every document open);
//   handed over   a later start with N files handed to the running copy,
//                 until the later start ends (the running copy has opened
//                 them all).
// N is 500 and 2,000 one-pixel BMP files. Prints the time of each run and
// the time per document; the time per document should not grow with N.
// The program is killed after each run (closing is not timed).
// Usage: pictoravell_open_many_bench [program] [N...]
//   program: default $PICTORAVELL_PROGRAM, else the one built beside this.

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

// One run; the seconds it took, or a negative number when it failed.
double Run(const std::string& program, const std::vector<std::string>& files, bool handedOver, const fs::path& work,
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
  double seconds = -1;
  if (!handedOver) {
    argv.insert(argv.end(), files.begin(), files.end());
    const auto start = Clock::now();
    const pid_t first = child_process::Spawn(argv, env, (dir / "first.err").string());
    if (child_process::WaitForLogLine(log, "ready", 1000 * limit, first)) seconds = std::chrono::duration<double>(Clock::now() - start).count();
    End(first);
  } else {
    const pid_t first = child_process::Spawn(argv, env, (dir / "first.err").string());
    if (child_process::WaitForLogLine(log, "ready", 60000, first)) {
      argv.insert(argv.end(), files.begin(), files.end());
      const auto start = Clock::now();
      // The later start has ended (and been waited for) once Wait answers.
      const pid_t later = child_process::Spawn(argv, env, (dir / "later.err").string());
      if (child_process::Wait(later, limit) == 0 && child_process::LogHolds(log, "open " + files.back()))
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    End(first);
  }
  return seconds;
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
  if (counts.empty()) counts = {500, 2000};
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
  std::printf("%-14s %7s %10s %14s\n", "opened as", "files", "seconds", "ms per file");
  int index = 0;
  int failed = 0;
  for (const bool handedOver : {false, true}) {
    for (int n : counts) {
      const std::vector<std::string> files(all.begin(), all.begin() + n);
      const double seconds = Run(program, files, handedOver, work, index++);
      if (seconds < 0) {
        std::printf("%-14s %7d %10s %14s\n", handedOver ? "handed over" : "first start", n, "failed", "-");
        ++failed;
      } else {
        std::printf("%-14s %7d %10.2f %14.2f\n", handedOver ? "handed over" : "first start", n, seconds,
                    1000 * seconds / n);
      }
      std::fflush(stdout);
    }
  }
  std::error_code ec;
  fs::remove_all(work, ec);
  return failed ? 1 : 0;
}
