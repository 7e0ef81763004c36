#pragma once
// Runs one of the programs of bench/fresh/ (built next to the benchmarks) in a
// process of its own, as after a start of the program, and hands back what
// it printed and its peak resident memory.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace bench_support {

struct FRESH_RUN {
  bool ok = false;      // started, waited for, and ended with status 0
  std::string output;   // what it printed
  std::string failure;  // why not ok: how the program ended, with what it printed
  double peakMB = 0;    // its peak resident memory
};

// Runs `program` (a name next to this executable) with the arguments.
inline FRESH_RUN RunFreshProgram(const std::string& program, const std::vector<std::string>& arguments) {
  FRESH_RUN run;
  const std::string path = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / program).string();
  std::vector<std::string> words{path};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> args;
  for (std::string& word : words) args.push_back(word.data());
  args.push_back(nullptr);
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    run.failure = "could not be given a pipe";
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  pid_t child = -1;
  const int spawned = posix_spawn(&child, path.c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  char buffer[256];
  ssize_t got;
  while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) run.output.append(buffer, static_cast<size_t>(got));
  close(pipeFds[0]);
  if (spawned != 0) {
    run.failure = "could not be started: " + std::string(std::strerror(spawned));
    return run;
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) {
    run.failure = "could not be waited for";
    return run;
  }
  if (WIFSIGNALED(status)) {
    run.failure = "was ended by signal " + std::to_string(WTERMSIG(status)) +
                  (WCOREDUMP(status) ? " (core dumped)" : "") + " after printing \"" + run.output + "\"";
    return run;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    run.failure = "exited with status " + std::to_string(WEXITSTATUS(status)) + " after printing \"" + run.output + "\"";
    return run;
  }
  run.ok = true;
  run.peakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return run;
}

}  // namespace bench_support
