#pragma once
// Opening files for reading that can never hang the program: only regular
// files are opened. A FIFO, socket or device named like a picture, palette
// or cache file is refused without waiting for a writer or a device.

#include <cerrno>
#include <string>

// errno after a refusal of a file that exists but is no regular file
// (a FIFO, socket or device); a folder gives EISDIR.
constexpr int kNotRegularFileErrno = EINVAL;

// Opens `path` read-only (close-on-exec, blocking reads) when it is a
// regular file, following symbolic links; -1 with errno set otherwise.
int OpenRegularFile(const char* path);

// True when `path` exists and is something else than a regular file or a
// folder (a FIFO, socket or device); looks without opening it.
bool IsSpecialFile(const std::string& path);
