/*
 * Opens a path for reading only when both a stat of the name and an fstat of the opened descriptor
 * show a regular file, so a name swapped for something else between the two looks is still
 * refused. A folder is refused with EISDIR, and any other non-regular file with
 * kNotRegularFileErrno.
 */
#include "base/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

int RefusalErrno(mode_t mode) { return S_ISDIR(mode) ? EISDIR : kNotRegularFileErrno; }

}  // namespace

int OpenRegularFile(const char* path) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  struct stat before;
  if (::stat(path, &before) != 0) return -1;
  if (!S_ISREG(before.st_mode)) {
    errno = RefusalErrno(before.st_mode);
    return -1;
  }
  // Non-blocking, in case the name was replaced by a FIFO since the look
  // above; the descriptor itself decides.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st;
  const bool looked = ::fstat(fd, &st) == 0;
  if (!looked || !S_ISREG(st.st_mode)) {
    // The fstat error is saved before close, which may change errno.
    const int error = looked ? RefusalErrno(st.st_mode) : errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  // Puts back blocking reads for the caller. If F_GETFL fails, the descriptor is returned still
  // non-blocking.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

bool IsSpecialFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}
