#pragma once
// Another process run the way the tests and the benchmarks start the real
// program: started with an environment of its own and its errors in a file,
// waited for with a limit, and followed through the lines of a log it writes
// (the program's PICTORAVELL_OPEN_LOG); and the smallest picture it opens.
// No GoogleTest here, so the benchmarks include it too.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace child_process {

using Environment = std::vector<std::pair<std::string, std::string>>;

// Starts argv (the program looked up in PATH unless it has a '/') with the
// variables given set over this process's own; its standard error goes to
// errorFile. The process id.
inline pid_t Spawn(const std::vector<std::string>& argv, const Environment& env, const std::string& errorFile) {
  const pid_t pid = fork();
  if (pid == 0) {
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    if (FILE* err = std::fopen(errorFile.c_str(), "w")) dup2(fileno(err), 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

// Waits for the process to end: its exit code (128 + the signal that ended
// it), or -1 when it was still running after `seconds` (it is killed then).
inline int Wait(pid_t pid, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Whether the log holds the line, whole.
inline bool LogHolds(const std::filesystem::path& log, const std::string& line) {
  std::ifstream in(log);
  for (std::string l; std::getline(in, l);)
    if (l == line) return true;
  return false;
}

// Waits until the log holds the line: false after `ms`, or as soon as the
// process `writer` (when given) has ended without writing it.
inline bool WaitForLogLine(const std::filesystem::path& log, const std::string& line, int ms, pid_t writer = 0) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!LogHolds(log, line)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (writer > 0 && waitpid(writer, nullptr, WNOHANG) == writer) return LogHolds(log, line);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A 1 x 1 24-bit BMP file: the program opens it as a document.
inline void WriteTinyBmp(const std::filesystem::path& path) {
  const unsigned char bytes[58] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0,
                                   1, 0, 24, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0,
                                   0, 0, 0, 0, 0x20, 0x40, 0x80, 0};
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

}  // namespace child_process
