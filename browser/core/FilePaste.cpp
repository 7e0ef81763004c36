#include "browser/core/FilePaste.h"


#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/RegularFile.h"
#include "base/ResultText.h"
#include "base/ShownName.h"

namespace {

std::string NamePart(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// The longest name the folder holds (255 where the system does not say).
size_t NameMax(const std::string& folder) {
  const long max = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return max > 0 ? static_cast<size_t>(max) : 255;
}

// The pattern of a temporary file for the name: ".name.XXXXXX", the name cut
// so that the whole fits in the folder's name length.
std::string TemporaryPattern(const std::string& folder, const std::string& name) {
  const size_t fixed = std::string(".").size() + std::string(".XXXXXX").size();
  const size_t max = NameMax(folder);
  const size_t keep = max > fixed ? std::min(name.size(), max - fixed) : 0;
  return folder + "." + name.substr(0, keep) + ".XXXXXX";
}

// Writes a copy of the source, with its permissions and its last-write and
// access times, into a new temporary file in the folder; returns its path, empty on failure with the cause in `error` (nothing
// left behind).
std::string CopyToTemporary(const std::string& source, const std::string& folder, const std::string& name,
                            int& error) {
  const int in = OpenRegularFile(source.c_str());
  if (in < 0) {
    error = errno;
    return std::string();
  }
  struct stat st {};
  if (::fstat(in, &st) != 0) {
    error = errno;
    ::close(in);
    return std::string();
  }
  std::string temp = TemporaryPattern(folder, name);
  std::vector<char> pattern(temp.begin(), temp.end());
  pattern.push_back('\0');
  const int out = ::mkstemp(pattern.data());
  if (out < 0) {
    error = errno;
    ::close(in);
    return std::string();
  }
  temp.assign(pattern.data());
  error = 0;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    for (ssize_t written = 0; written < n;) {
      const ssize_t w = ::write(out, buffer.data() + written, static_cast<size_t>(n - written));
      if (w < 0) {
        if (errno == EINTR) continue;
        error = errno;
        break;
      }
      written += w;
    }
    if (error != 0) break;
  }
  ::fchmod(out, st.st_mode & 07777);
  // The copy keeps the source's dates (as read before the copy touched its
  // access time): a copy sorts by date where the original did.
  const timespec times[2] = {st.st_atim, st.st_mtim};
  if (error == 0) ::futimens(out, times);
  if (::fsync(out) != 0 && error == 0) error = errno;
  if (::close(out) != 0 && error == 0) error = errno;
  ::close(in);
  if (error != 0) {
    ::unlink(temp.c_str());
    return std::string();
  }
  return temp;
}

// Puts a file at the target: over an existing one when replace, else only
// when the name is free.
bool PlaceFile(const std::string& from, const std::string& target, bool replace) {
  if (replace) return ::rename(from.c_str(), target.c_str()) == 0;
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0;
}

bool CopyFile(const std::string& source, const std::string& folder, const std::string& target, bool replace,
              int& error) {
  const std::string temp = CopyToTemporary(source, folder, NamePart(target), error);
  if (temp.empty()) return false;
  if (!PlaceFile(temp, target, replace)) {
    error = errno;
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

// The system's words for an error, as the user reads them.
std::string CauseOf(int error) {
  switch (error) {
    case EEXIST: return "A file with that name already exists";
    case EISDIR: return "It is a folder";
    case kNotRegularFileErrno: return "It is not a regular file";
    default: return GetSystemErrorSentence(error);
  }
}

}  // namespace

std::string MakeNumberedCopyPath(const std::string& folder, const std::string& name) {
  const std::string dir = WithSlash(folder);
  const size_t dot = name.find_last_of('.');
  const std::string title = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
  for (int n = 1;; ++n) {
    const std::string path = dir + title + "-" + std::to_string(n) + extension;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return path;
  }
}

PASTE_RESULT PasteFiles(const std::vector<std::string>& sources, const std::string& folder, bool move,
                        const PASTE_ASK_REPLACE& askReplace, PROGRESSPROC progress, CANCELPROC cancel) {
  PASTE_RESULT result;
  const std::string dir = WithSlash(folder);
  const int total = static_cast<int>(sources.size());
  for (int i = 0; i < total; ++i) {
    if (cancel && cancel()) {
      result.bCancelled = true;
      break;
    }
    const std::string& source = sources[static_cast<size_t>(i)];
    struct stat from {};
    const bool found = ::stat(source.c_str(), &from) == 0;
    if (!found || !S_ISREG(from.st_mode)) {
      const int error = !found ? errno : S_ISDIR(from.st_mode) ? EISDIR : kNotRegularFileErrno;
      ++result.nFailed;
      result.failures.push_back({source, CauseOf(error)});
      if (progress) progress(i + 1, total);
      continue;
    }
    std::string target = dir + NamePart(source);
    bool replace = false;
    struct stat to {};
    if (::stat(target.c_str(), &to) == 0) {
      if (to.st_dev == from.st_dev && to.st_ino == from.st_ino) {
        // The file itself: a move leaves it where it is; a copy gets a new name.
        if (move) {
          ++result.nDone;
          if (progress) progress(i + 1, total);
          continue;
        }
        target = MakeNumberedCopyPath(dir, NamePart(source));
      } else {
        const int answer = askReplace ? askReplace(target) : PASTE_SKIP;
        if (answer == PASTE_CANCEL) {
          result.bCancelled = true;
          break;
        }
        if (answer != PASTE_REPLACE) {
          ++result.nSkipped;
          if (progress) progress(i + 1, total);
          continue;
        }
        replace = true;
      }
    }
    bool ok = false;
    int error = 0;
    if (move) {
      ok = PlaceFile(source, target, replace);
      error = ok ? 0 : errno;
      if (!ok && error == EXDEV) {
        ok = CopyFile(source, dir, target, replace, error);
        if (ok && ::unlink(source.c_str()) != 0) {
          // The copy stays: a file is never lost, at worst it is in both places.
          error = errno;
          result.created.push_back(target);
          ok = false;
        }
      }
    } else {
      ok = CopyFile(source, dir, target, replace, error);
    }
    if (ok) {
      ++result.nDone;
      result.created.push_back(target);
    } else {
      ++result.nFailed;
      result.failures.push_back({source, CauseOf(error)});
    }
    if (progress) progress(i + 1, total);
  }
  return result;
}

std::vector<std::string> FormatPasteFailures(const PASTE_RESULT& result, const std::string& folder, bool move) {
  std::vector<std::string> lines;
  for (const PASTE_FAILURE& failure : result.failures)
    lines.push_back(std::string(move ? "Failed to move '" : "Failed to copy '") + ShortShownName(NamePart(failure.source)) +
                    "' into '" + ShortShownName(WithSlash(folder), kShortPathCharacters) + "': " + failure.cause + ".");
  return lines;
}
