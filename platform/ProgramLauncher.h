#pragma once
// Starting the desktop's helper programs (xdg-open, xdg-email) from an
// argument list, never through a shell. A helper is looked up on PATH and
// nowhere else, so whatever comes first on PATH is what runs: the desktop's
// own helper, or a test's stand-in.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// The full path of a program found on PATH, empty when there is none.
std::string FindProgramOnPath(const std::string& name);

// Starts a program from an argument list (argv[0] is looked up on PATH) with
// no shell; returns the child's id, or -1 when it could not be started.
pid_t SpawnProgram(const std::vector<std::string>& argv);

// A helper started with its standard error read by the program (kept off
// the program's own): its last lines give the cause when it fails. When the
// run is dropped before the helper has ended, a helper thread reaps it; the
// pipe is read to its end whatever the helper leaves running (a browser the
// opener started keeps writing to it).
class CHelperRun {
 public:
  CHelperRun() = default;
  ~CHelperRun();
  CHelperRun(const CHelperRun&) = delete;
  CHelperRun& operator=(const CHelperRun&) = delete;
  // False (nothing started) when the program is not on PATH or cannot be started.
  bool Start(const std::vector<std::string>& argv);
  bool Running() const { return m_pid > 0; }
  // True once the helper has ended; exitCode gets its exit code (a signal n gives 128+n).
  bool Poll(int* exitCode);
  // Blocks until the end; the exit code, -1 when nothing ran.
  int Wait();
  // What it wrote on stderr so far (its last 4 KB), all of it once it has ended.
  const std::string& Errors() const { return m_errors; }

 private:
  void ReadErrors();
  void Finish();
  pid_t m_pid = -1;
  int m_errorPipe = -1;
  std::string m_errors;
};

// The cause of a helper's failure, to follow a colon: its last line on
// stderr, else what the exit code means to the desktop's helpers
// ("no program for it was found" for 3, ...).
std::string HelperFailureCause(int exitCode, const std::string& errors);

// Starts a helper and follows it from the main loop (GLib's default
// context, which the windows run) without blocking: `ended` runs there once
// it has ended, with its exit code and what it wrote on stderr. False
// (`ended` never runs) when it could not be started.
bool WatchHelper(const std::vector<std::string>& argv,
                 std::function<void(int exitCode, const std::string& errors)> ended);

// Opens a file, folder or web address with the desktop's opener (xdg-open),
// the target as its one argument. A failure is said in the message pane,
// "Failed to open <shown>: <cause>." (shown: the target's name for the
// user, the target when empty): at once when the opener cannot be started
// (then false), or when it ends having failed.
bool OpenWithDesktop(const std::string& target, const std::string& shown = {});
