/*
 * Runs helper programs through PATH lookup and posix_spawn, without a shell, and follows them.
 * CHelperRun sends the child's stderr into a pipe, reads it without blocking into a capped buffer
 * on each Poll or Wait, and once the child has ended hands a pipe still open to a detached
 * draining thread; its destructor reaps a child still running on another detached thread.
 * WatchHelper wraps one run in a heap object polled by a GLib timeout every 100 ms.
 * OpenWithDesktop uses it for xdg-open and turns a non-zero exit code into a message through
 * HelperFailureCause.
 */
#include "platform/ProgramLauncher.h"

#include <fcntl.h>
#include <glib.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "base/MessageReport.h"

extern char** environ;

std::string FindProgramOnPath(const std::string& name) {
  if (name.empty()) return {};
  // A name holding '/' is used as given, relative to the working folder, and is checked only for
  // execute permission.
  if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
  const char* path = std::getenv("PATH");
  std::string list = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // The <= lets a trailing ':' yield a last empty element, and an empty element means the working
  // folder: "/bin::/usr/bin" tries "/bin", "." and "/usr/bin".
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    const std::string dir = end > start ? list.substr(start, end - start) : std::string(".");
    const std::string candidate = dir + "/" + name;
    struct stat st {};
    // S_ISREG rules out folders, which pass the X_OK check.
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return {};
}

namespace {

pid_t Spawn(const std::vector<std::string>& argv, const posix_spawn_file_actions_t* actions) {
  if (argv.empty()) return -1;
  const std::string program = FindProgramOnPath(argv[0]);
  if (program.empty()) return -1;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn returns its error number rather than setting errno; only -1 is passed on. The
  // child gets this process's environment.
  if (posix_spawn(&pid, program.c_str(), actions, nullptr, args.data(), environ) != 0) return -1;
  return pid;
}

// The most stderr text kept; older bytes are cut from the front.
constexpr size_t kKeptErrors = 4096;

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A signal gives 128 plus its number, as shells do: SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

// Reads the pipe to its end and closes it, on a thread of its own.
void DrainAndClose(int fd) {
  // The thread owns fd until end of file. The pipe is non-blocking (see Start), so EAGAIN waits in
  // poll without a timeout instead of spinning.
  std::thread([fd] {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0 || (n < 0 && errno == EINTR)) continue;
      if (n < 0 && errno == EAGAIN) {
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, -1);
        continue;
      }
      break;
    }
    ::close(fd);
  }).detach();
}

}  // namespace

pid_t SpawnProgram(const std::vector<std::string>& argv) { return Spawn(argv, nullptr); }

CHelperRun::~CHelperRun() {
  if (m_pid > 0) {
    const pid_t pid = m_pid;
    // The child is reaped on a detached thread so that the destructor never blocks.
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
    m_pid = -1;
  }
  if (m_errorPipe >= 0) DrainAndClose(m_errorPipe);
}

bool CHelperRun::Start(const std::vector<std::string>& argv) {
  if (m_pid > 0 || argv.empty()) return false;
  int pipeEnds[2];
  // Both ends are close-on-exec; the dup2 onto stderr gives the child a copy without that flag, so
  // fd 2 is the only pipe end it keeps.
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
  const pid_t pid = Spawn(argv, &actions);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  if (pid < 0) {
    ::close(pipeEnds[0]);
    return false;
  }
  ::fcntl(pipeEnds[0], F_SETFL, ::fcntl(pipeEnds[0], F_GETFL) | O_NONBLOCK);
  m_pid = pid;
  m_errorPipe = pipeEnds[0];
  m_errors.clear();
  return true;
}

void CHelperRun::ReadErrors() {
  if (m_errorPipe < 0) return;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(m_errorPipe, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // End of file closes the pipe; EAGAIN or another error returns and leaves it open for the next
    // read.
    if (n <= 0) {
      if (n == 0) {  // the end: nobody writes any more
        ::close(m_errorPipe);
        m_errorPipe = -1;
      }
      return;
    }
    m_errors.append(buffer, static_cast<size_t>(n));
    if (m_errors.size() > kKeptErrors) m_errors.erase(0, m_errors.size() - kKeptErrors);
  }
}

void CHelperRun::Finish() {
  m_pid = -1;
  ReadErrors();
  // What the helper left running may still write: read on, elsewhere.
  if (m_errorPipe >= 0) DrainAndClose(m_errorPipe);
  m_errorPipe = -1;
}

bool CHelperRun::Poll(int* exitCode) {
  if (m_pid <= 0) return false;
  ReadErrors();
  int status = 0;
  const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
  // 0 means still running; EINTR is retried at the next Poll.
  if (r == 0 || (r < 0 && errno == EINTR)) return false;
  // A waitpid failure other than EINTR is reported as exit code 1.
  if (exitCode) *exitCode = r < 0 ? 1 : ExitCodeOf(status);
  Finish();
  return true;
}

int CHelperRun::Wait() {
  if (m_pid <= 0) return -1;
  int status = 0;
  pid_t r;
  for (;;) {
    ReadErrors();
    r = ::waitpid(m_pid, &status, WNOHANG);
    // Each round reads what is waiting, checks for the end, then sleeps in poll for up to 50 ms.
    // Once the pipe has closed, waitpid blocks instead.
    if (r != 0 && !(r < 0 && errno == EINTR)) break;
    if (m_errorPipe >= 0) {
      pollfd p{m_errorPipe, POLLIN, 0};
      ::poll(&p, 1, 50);  // wakes for output; the end is looked for again
    } else {
      r = ::waitpid(m_pid, &status, 0);
      if (r != 0 && !(r < 0 && errno == EINTR)) break;
    }
  }
  Finish();
  return r < 0 ? 1 : ExitCodeOf(status);
}

std::string HelperFailureCause(int exitCode, const std::string& errors) {
  // The last line it wrote, without the helper's own name before it.
  std::string line;
  // Trailing blanks are skipped first: "x\nxdg-open: file not found.\n" gives "file not found".
  size_t end = errors.find_last_not_of(" \t\r\n");
  if (end != std::string::npos) {
    const size_t start = errors.find_last_of('\n', end);
    line = errors.substr(start == std::string::npos ? 0 : start + 1, end + 1 - (start == std::string::npos ? 0 : start + 1));
    for (const char* prefix : {"xdg-open: ", "xdg-email: "})
      if (line.rfind(prefix, 0) == 0) line.erase(0, std::strlen(prefix));
    while (!line.empty() && line.back() == '.') line.pop_back();
  }
  if (!line.empty()) return line;
  // The exit codes used by xdg-open and xdg-email: 1 for bad arguments, 2 for a missing file, 3
  // for a missing tool, 4 for a failed action.
  switch (exitCode) {
    case 1:
      return "the desktop's helper was not given what it understands";
    case 2:
      return "the file does not exist";
    case 3:
      return "no program for it was found";
    case 4:
      return "the program for it failed";
    default:
      return exitCode > 128 ? "the desktop's helper was stopped (signal " + std::to_string(exitCode - 128) + ")"
                            : "the desktop's helper ended with code " + std::to_string(exitCode);
  }
}

bool WatchHelper(const std::vector<std::string>& argv,
                 std::function<void(int exitCode, const std::string& errors)> ended) {
  // Owns the run and the callback together; it is released to GLib and deleted by the timeout
  // callback once the helper has ended.
  struct Watch {
    CHelperRun run;
    std::function<void(int, const std::string&)> ended;
  };
  auto watch = std::make_unique<Watch>();
  if (!watch->run.Start(argv)) return false;
  watch->ended = std::move(ended);
  g_timeout_add(
      100,
      [](gpointer data) -> gboolean {
        auto* w = static_cast<Watch*>(data);
        int code = 0;
        // Returning G_SOURCE_CONTINUE keeps the 100 ms timer polling.
        if (!w->run.Poll(&code)) return G_SOURCE_CONTINUE;
        // ended runs before the delete, so the errors it gets by reference stay valid for the
        // whole call.
        if (w->ended) w->ended(code, w->run.Errors());
        delete w;
        return G_SOURCE_REMOVE;
      },
      watch.release());
  return true;
}

bool OpenWithDesktop(const std::string& target, const std::string& shown) {
  const std::string name = shown.empty() ? target : shown;
  // name is captured by value because the callback runs later, from the main loop.
  const bool started = WatchHelper({"xdg-open", target}, [name](int code, const std::string& errors) {
    if (code != 0) ReportMessage(MESSAGE_ERROR, "Failed to open " + name + ": " + HelperFailureCause(code, errors) + ".");
  });
  if (!started)
    ReportMessage(MESSAGE_ERROR, "Failed to open " + name + ": the desktop's opener (xdg-open) cannot be started.");
  return started;
}
