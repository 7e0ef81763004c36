#pragma once
// A person at the real program: the program started on a screen of its own
// with a window manager, in a home folder of its own, and driven with typed
// keys and clicks (xdotool); what it shows is read from screenshots of the
// whole screen.
//
// Screenshots go to PICTORAVELL_SCREENSHOT_DIR as well when it is set.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/ProgramUnderTest.h"
#include "tests/support/TestSupport.h"

namespace program_testing {

namespace fs = std::filesystem;
using Environment = std::vector<std::pair<std::string, std::string>>;

// The whole text of a file; empty when it cannot be read.
inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The program's error output holds no assertion, critical error or warning
// of the toolkit.
inline void ExpectQuietToolkit(const std::string& err) {
  EXPECT_EQ(err.find("ssert"), std::string::npos) << err;
  EXPECT_EQ(err.find("CRITICAL"), std::string::npos) << err;
  EXPECT_EQ(err.find("Gtk-WARNING"), std::string::npos) << err;
}

// Looks at the condition every 100 ms until it holds, for a condition
// expected within `seconds` on a quiet machine: whether it held within
// testing_support::WaitLimitMs of that (the program under test runs slower
// on a loaded machine and under the sanitizers).
// A wait that gives up says where it was.
inline bool WaitUntil(const std::function<bool()>& holds, int seconds, const char* file = __builtin_FILE(),
                      int line = __builtin_LINE()) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(testing_support::WaitLimitMs(seconds * 1000L));
  while (!holds()) {
    if (std::chrono::steady_clock::now() > deadline) {
      std::fprintf(stderr, "WaitUntil: gave up after %ld ms at %s:%d\n", testing_support::WaitLimitMs(seconds * 1000L),
                   file, line);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

// The first pixel of a colour on a screenshot, top to bottom, or (-1, -1).
inline std::pair<int, int> FindColour(const fs::path& png, int r, int g, int b) {
  using testing_support::ShellQuote;
  std::string out;
  testing_support::RunCommand(testing_support::Python() +
                                  " -c \"import sys; from PIL import Image; im=Image.open(sys.argv[1]).convert('RGB');"
                                  " w,h=im.size; d=im.load(); c=(" +
                                  std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) +
                                  "); print(next(('%d %d'%(x,y) for y in range(h) for x in range(w) if d[x,y]==c),"
                                  " '-1 -1'))\" " +
                                  ShellQuote(png.string()),
                              &out);
  std::istringstream in(out);
  int x = -1, y = -1;
  in >> x >> y;
  return {x, y};
}

// The mean grey level of a box of a screenshot; -1 when it cannot be read.
inline double MeanLevel(const fs::path& png, int x, int y, int w, int h) {
  using testing_support::ShellQuote;
  std::string out;
  testing_support::RunCommand(testing_support::Python() +
                                  " -c \"import sys; from PIL import Image, ImageStat; im=Image.open(sys.argv[1])"
                                  ".convert('L').crop((" +
                                  std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(x + w) + "," +
                                  std::to_string(y + h) + ")); print(ImageStat.Stat(im).mean[0])\" " +
                                  ShellQuote(png.string()),
                              &out);
  return out.empty() ? -1 : std::stod(out);
}

// How many pixels of a box differ between two screenshots; -1 when they
// cannot be compared.
inline long DifferingPixels(const fs::path& a, const fs::path& b, int x, int y, int w, int h) {
  using testing_support::ShellQuote;
  std::string out;
  testing_support::RunCommand("compare -metric AE -extract " + std::to_string(w) + "x" + std::to_string(h) + "+" +
                                  std::to_string(x) + "+" + std::to_string(y) + " " + ShellQuote(a.string()) + " " +
                                  ShellQuote(b.string()) + " null: 2>&1",
                              &out);
  try {
    return std::stol(out);
  } catch (...) {
    return -1;
  }
}

// The screen with a window manager, a home folder (home, with an empty
// Pictures folder) and a runtime folder in the test folder, and the program
// started there with its settings in settings.conf of the test folder. One
// program runs at a time; it is ended when the session goes.
class DesktopSession {
 public:
  // `name` names the program's instance and prefixes the screenshots copied
  // to PICTORAVELL_SCREENSHOT_DIR.
  DesktopSession(const testing_support::TempDir& dir, std::string name)
      : m_dir(dir), m_screen(dir), m_home(dir.path() / "home"), m_name(std::move(name)) {
    fs::create_directories(m_home / "Pictures");
    fs::create_directories(Runtime());
    fs::permissions(Runtime(), fs::perms::owner_all, fs::perm_options::replace);
    if (const char* shots = std::getenv("PICTORAVELL_SCREENSHOT_DIR")) m_shots = shots;
  }
  ~DesktopSession() { EndProgram(); }
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;

  bool Ready() const { return m_screen.Ready(); }
  const fs::path& Home() const { return m_home; }
  fs::path Settings() const { return m_dir.path() / "settings.conf"; }

  // What every process on this desktop sees: the screen, the home and
  // runtime folders, no accessibility bus.
  Environment DesktopEnvironment() const {
    return {{"DISPLAY", m_screen.Display()},
            {"HOME", m_home.string()},
            {"XDG_RUNTIME_DIR", Runtime().string()},
            {"NO_AT_BRIDGE", "1"},
            {"GTK_A11Y", "none"}};
  }

  // Starts the program (PICTORAVELL_PROGRAM) in the home folder (or the one
  // given to StartIn), as from a desktop's menu, with the desktop's
  // environment and `more`, given `args`; its error output goes to a file of
  // this start (see Errors). Returns its id.
  pid_t Start(const Environment& more = {}, const std::vector<std::string>& args = {}) {
    m_environment = DesktopEnvironment();
    m_environment.emplace_back("PICTORAVELL_INSTANCE", m_name + "-" + std::to_string(getpid()));
    m_environment.emplace_back("PICTORAVELL_CONFIG", Settings().string());
    m_environment.insert(m_environment.end(), more.begin(), more.end());
    m_openLog = m_dir.path() / ("open" + std::to_string(m_starts + 1) + ".log");
    m_openLogSeen = 0;
    const auto given = std::find_if(m_environment.begin(), m_environment.end(),
                                    [](const auto& entry) { return entry.first == "PICTORAVELL_OPEN_LOG"; });
    if (given == m_environment.end())
      m_environment.emplace_back("PICTORAVELL_OPEN_LOG", m_openLog.string());
    else
      m_openLog = given->second;
    m_errFile = m_dir.path() / ("program" + std::to_string(++m_starts) + ".err");
    m_program = SpawnProgram(args, m_errFile);
    return m_program;
  }
  // A second start of the program with `args`, as from a terminal or a file
  // manager while it runs (the environment of the latest Start): it hands
  // them to the running program and ends. Its exit status (-1 when it did
  // not end within `seconds` and was killed).
  int HandOver(const std::vector<std::string>& args, int seconds = 60) {
    m_laterErrFile = m_dir.path() / ("later" + std::to_string(++m_starts) + ".err");
    return Wait(SpawnProgram(args, m_laterErrFile),
                static_cast<int>(testing_support::WaitLimitMs(seconds * 1000L) / 1000));
  }
  // The error output of the latest HandOver (what the later start said while
  // it waited).
  std::string HandOverErrors() const { return ReadFile(m_laterErrFile); }
  // The folder the next starts run in, as from a terminal there (empty: the
  // home folder).
  void StartIn(fs::path folder) { m_workingFolder = std::move(folder); }
  // Whether the program has read the picture at `path` into a document (its
  // open log says so) since the latest start or the latest such wait that
  // held, within WaitLimitMs of the seconds given. Its window is named after
  // the file as soon as the reading starts: keys sent meanwhile reach the
  // reading's own event pump (Ctrl+Q ends the reading unfinished).
  bool WaitForOpened(const fs::path& path, int seconds = 30, const char* file = __builtin_FILE(),
                     int line = __builtin_LINE()) {
    const std::string opened = "opened ";
    return WaitUntil(
        [&] {
          std::ifstream in(m_openLog);
          size_t index = 0;
          for (std::string logged; std::getline(in, logged); ++index) {
            if (index < m_openLogSeen || logged.rfind(opened, 0) != 0) continue;
            std::error_code error;
            if (fs::equivalent(logged.substr(opened.size()), path, error)) {
              m_openLogSeen = index + 1;
              return true;
            }
          }
          return false;
        },
        seconds, file, line);
  }
  // Ctrl+Q, and the program's exit status (-1 when it did not end within
  // WaitLimitMs and was killed).
  int Quit() {
    Keys("ctrl+q");
    const int status = Wait(m_program, static_cast<int>(testing_support::WaitLimitMs(30000) / 1000));
    m_program = -1;
    return status;
  }
  // Kills the program when it still runs (a failed step leaves none behind).
  void EndProgram() {
    if (m_program > 0 && kill(m_program, 0) == 0) {
      kill(m_program, SIGKILL);
      Wait(m_program, 10);
    }
    m_program = -1;
  }
  // The error output of the latest start.
  std::string Errors() const { return ReadFile(m_errFile); }
  // What the program is doing (its threads' stacks), for a step that did
  // not come: gdb when it is there.
  std::string Stacks() const {
    std::string out;
    testing_support::RunCommand("timeout 60 gdb -p " + std::to_string(m_program) +
                                    " -batch -ex 'thread apply all bt 30' 2>/dev/null | grep '^#\\|^Thread'",
                                &out);
    return out;
  }

  // The first visible window whose name matches, now; empty when there is
  // none.
  std::string ShownWindow(const std::string& pattern) const {
    std::string out;
    m_screen.Run("xdotool search --onlyvisible --name " + testing_support::ShellQuote(pattern) + " 2>/dev/null", &out);
    return out.substr(0, out.find('\n'));
  }
  // The first visible window whose name matches, within WaitLimitMs of the
  // seconds given (at least testing_support::kLeastWaitMs: a window of a
  // program on a loaded machine can take that long); empty when none came.
  // (One search can fail on its own when a window goes while it looks, as a
  // closing dialog does: it is asked again.) The program under test is built
  // as the tests are, so a sanitizer's slowdown stretches the wait as it
  // does the tests' own.
  std::string WaitForWindow(const std::string& pattern, int seconds = 15) const {
    std::string found;
    WaitUntil([&] { return !(found = ShownWindow(pattern)).empty(); }, seconds);
    return found;
  }
  // Types the keys, and again every few seconds while no visible window of
  // that name shows: for a key the program answers only once it is ready
  // (Browse's Slide Show once the folder is read, a menu's item once the
  // menu is up). The window, or empty when none showed within WaitLimitMs
  // of `seconds`.
  std::string KeysUntilWindow(const std::string& keys, const std::string& pattern, int seconds = 30) const {
    std::string found;
    int looks = 0;
    WaitUntil(
        [&] {
          if (!(found = ShownWindow(pattern)).empty()) return true;
          if (looks++ % 30 == 0) Keys(keys);
          return false;
        },
        seconds);
    return found;
  }
  // How many windows of the screen are visible (a menu that opens is one
  // more).
  size_t VisibleWindowCount() const {
    std::string out;
    m_screen.Run("xdotool search --onlyvisible --name '' 2>/dev/null", &out);
    return static_cast<size_t>(std::count(out.begin(), out.end(), '\n'));
  }
  // The name of the window that has the keyboard focus (empty when none).
  std::string FocusedWindowName() const {
    std::string out;
    m_screen.Run("xdotool getwindowfocus getwindowname 2>/dev/null", &out);
    return out.substr(0, out.find('\n'));
  }
  // Whether a visible window of that name covers the whole screen.
  bool FullScreenWindow(const std::string& pattern) const {
    std::string ids;
    m_screen.Run("xdotool search --onlyvisible --name " + testing_support::ShellQuote(pattern) + " 2>/dev/null", &ids);
    std::istringstream in(ids);
    for (std::string id; std::getline(in, id);)
      if (!id.empty() && Geometry(id).find("1280x1024") != std::string::npos) return true;
    return false;
  }
  // The window's outer position and size as xdotool reports them.
  std::string Geometry(const std::string& window) const {
    std::string out;
    m_screen.Run("xdotool getwindowgeometry " + window, &out);
    return out.substr(out.find('\n') + 1);
  }
  // The window's top left corner on the screen.
  std::pair<int, int> Origin(const std::string& window) const {
    std::string out;
    m_screen.Run("xdotool getwindowgeometry --shell " + window, &out);
    int x = 0, y = 0;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("X=", 0) == 0) x = std::stoi(line.substr(2));
      if (line.rfind("Y=", 0) == 0) y = std::stoi(line.substr(2));
    }
    return {x, y};
  }

  // xdotool with these arguments on the screen; its exit status.
  int Xdo(const std::string& args) const { return m_screen.Run("xdotool " + args); }
  // Key presses (xdotool's names, separated by spaces), then a settle.
  void Keys(const std::string& keys) const {
    Xdo("key --delay 80 " + keys);
    Settle();
  }
  // Text typed as it is, then a settle.
  void Type(const std::string& text) const {
    Xdo("type --delay 8 " + testing_support::ShellQuote(text));
    Settle();
  }
  // A left click at a point of the screen, then a settle.
  void ClickAt(int x, int y) const {
    Xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.2 click 1");
    Settle();
  }
  // Browse's address bar (600, 56 from the main window's corner) given a
  // folder: its text selected by a triple click, the folder typed, Enter,
  // and time for the folder to be read.
  void TypeInAddressBar(std::pair<int, int> windowOrigin, const fs::path& folder) const {
    Xdo("mousemove " + std::to_string(windowOrigin.first + 600) + " " + std::to_string(windowOrigin.second + 56) +
        " click --repeat 3 1");
    Type(folder.string());
    Keys("Return");
    Settle(1500);
  }
  // Time for the program to take in what it was given.
  static void Settle(int ms = 400) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

  // The screen as a PNG in the test folder (and a copy to look at).
  fs::path Shot(const std::string& name) const {
    const fs::path png = m_dir.path() / (name + ".png");
    m_screen.Run("import -window root " + testing_support::ShellQuote(png.string()));
    if (!m_shots.empty()) {
      fs::create_directories(m_shots);
      fs::copy_file(png, fs::path(m_shots) / (m_name + "-" + name + ".png"), fs::copy_options::overwrite_existing);
    }
    return png;
  }

 protected:
  const testing_support::TempDir& m_dir;

 private:
  fs::path Runtime() const { return m_dir.path() / "run"; }
  pid_t SpawnProgram(const std::vector<std::string>& args, const fs::path& errFile) {
    std::vector<std::string> argv = {std::getenv("PICTORAVELL_PROGRAM")};
    argv.insert(argv.end(), args.begin(), args.end());
    const fs::path previous = fs::current_path();
    fs::current_path(m_workingFolder.empty() ? m_home : m_workingFolder);
    const pid_t pid = Spawn(argv, m_environment, errFile.string());
    fs::current_path(previous);
    return pid;
  }

  ScreenWithWindowManager m_screen;
  fs::path m_home;
  std::string m_name;
  std::string m_shots;
  fs::path m_errFile;
  fs::path m_laterErrFile;
  fs::path m_workingFolder;
  Environment m_environment;
  fs::path m_openLog;
  size_t m_openLogSeen = 0;  // lines of the open log a WaitForOpened went past
  int m_starts = 0;
  pid_t m_program = -1;
};

}  // namespace program_testing
