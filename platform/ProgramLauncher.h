#pragma once
// Starting the desktop's helper programs (xdg-open, xdg-email) from an
// argument list, never through a shell. A helper is looked up on PATH and
// nowhere else, so whatever comes first on PATH is what runs: the desktop's
// own helper, or a test's stand-in.

#include <sys/types.h>

#include <string>
#include <vector>

// The full path of a program found on PATH, empty when there is none.
std::string FindProgramOnPath(const std::string& name);

// Starts a program from an argument list (argv[0] is looked up on PATH) with
// no shell; returns the child's id, or -1 when it could not be started.
pid_t SpawnProgram(const std::vector<std::string>& argv);
// Starts a program and forgets it (a helper thread reaps it); false when it
// could not be started.
bool SpawnDetached(const std::vector<std::string>& argv);
// Opens a file, folder or web address with the desktop's opener (xdg-open),
// the target as its one argument.
bool OpenWithDesktop(const std::string& target);
