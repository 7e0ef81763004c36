#include "formats/AtomicFileWriter.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

namespace {

bool HasNoWriteBits(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string ResolveTarget(const std::string& name) {
  struct stat st;
  if (::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(name.c_str(), nullptr)) {
      std::string resolved(real);
      std::free(real);
      return resolved;
    }
  }
  return name;
}

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

bool SyncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int rc;
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  const bool ok = rc == 0 || errno == EINVAL || errno == EROFS;
  ::close(fd);
  return ok;
}

constexpr char kTemporaryTag[] = ".pictoravell-";
constexpr size_t kNameMax = 255;

// ".NAME.pictoravell-PID-XXXXXX": hidden, saying whose it is and for what;
// the target's name is shortened (on a character boundary) to fit.
std::string TemporaryPattern(const std::string& folder, const std::string& target) {
  const size_t slash = target.find_last_of('/');
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  const std::string tail = kTemporaryTag + std::to_string(::getpid()) + "-XXXXXX";
  const size_t room = kNameMax - 1 - tail.size();
  if (name.size() > room) {
    name.resize(room);
    while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80) name.pop_back();
    if (!name.empty() && static_cast<unsigned char>(name.back()) >= 0xC0) name.pop_back();
  }
  return (folder == "/" ? "" : folder) + "/." + name + tail;
}

bool WriterIsAlive(pid_t pid) { return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM; }

// Removes the temporary files of writers that are gone (killed, crashed) from
// the folder: the writer's process no longer runs and nobody holds the file's
// lock. Links and anything but regular files are left alone.
void SweepDeadWriters(const std::string& folder) {
  // Once a minute per folder at most: a batch saving thousands of files into
  // one folder does not read it again for each.
  static std::mutex mutex;
  static std::map<std::string, std::chrono::steady_clock::time_point> swept;
  {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex);
    auto [it, fresh] = swept.try_emplace(folder, now);
    if (!fresh && now - it->second < std::chrono::minutes(1)) return;
    it->second = now;
  }
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const int dirFd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    pid_t pid = 0;
    if (!ParseWriterTemporaryName(entry->d_name, &pid) || WriterIsAlive(pid)) continue;
    const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) continue;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlinkat(dirFd, entry->d_name, 0);
    ::close(fd);
  }
  ::closedir(dir);
}

}  // namespace

bool ParseWriterTemporaryName(const std::string& name, pid_t* pid) {
  // "." NAME kTemporaryTag PID "-" six characters
  if (name.size() < 2 || name[0] != '.') return false;
  const size_t tag = name.rfind(kTemporaryTag);
  if (tag == std::string::npos || tag < 1) return false;
  const size_t digits = tag + sizeof kTemporaryTag - 1;
  const size_t dash = name.find('-', digits);
  if (dash == std::string::npos || dash == digits || dash - digits > 10 || name.size() - dash - 1 != 6) return false;
  long long value = 0;
  for (size_t i = digits; i < dash; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
    value = value * 10 + (name[i] - '0');
  }
  if (value <= 0 || value > INT32_MAX) return false;
  if (pid) *pid = static_cast<pid_t>(value);
  return true;
}

CAtomicFileWriter::CAtomicFileWriter(const std::string& path) : m_target(ResolveTarget(path)) {}

CAtomicFileWriter::~CAtomicFileWriter() { Abandon(); }

bool CAtomicFileWriter::TargetIsReadOnly() const {
  struct stat st;
  return ::stat(m_target.c_str(), &st) == 0 && HasNoWriteBits(st);
}

bool CAtomicFileWriter::Begin() {
  Abandon();
  m_bSynced = false;
  const std::string folder = FolderOf(m_target);
  struct stat st;
  // errno says why for the caller's message.
  if (::stat(folder.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  if (HasNoWriteBits(st)) {
    errno = EACCES;
    return false;
  }
  SweepDeadWriters(folder);
  const std::string pattern = TemporaryPattern(folder, m_target);
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // Held until the file is renamed or removed: a sweep of another process
  // never takes a file that is being written.
  ::flock(fd, LOCK_EX | LOCK_NB);
  m_nLockFd = fd;
  m_temp = buffer.data();
  return true;
}

void CAtomicFileWriter::ReleaseLock() {
  if (m_nLockFd >= 0) ::close(m_nLockFd);
  m_nLockFd = -1;
}

ATOMIC_WRITE_STATUS CAtomicFileWriter::Commit() {
  if (m_temp.empty()) return ATOMIC_NO_TEMPORARY;
  if (!SyncFile(m_temp)) {
    Abandon();
    return ATOMIC_SYNC_FAILED;
  }
  // The new file keeps the replaced file's permissions, else the usual ones.
  struct stat st;
  const mode_t mode = ::stat(m_target.c_str(), &st) == 0 ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
  ::chmod(m_temp.c_str(), mode);
  if (::rename(m_temp.c_str(), m_target.c_str()) != 0) {
    const int error = errno;
    Abandon();
    return error == EISDIR || error == ENOTEMPTY || error == EBUSY || error == ETXTBSY ? ATOMIC_TARGET_BUSY
                                                                                       : ATOMIC_RENAME_FAILED;
  }
  m_temp.clear();
  ReleaseLock();
  return ATOMIC_OK;
}

ATOMIC_WRITE_STATUS CAtomicFileWriter::SyncAsNew() {
  if (m_temp.empty()) return ATOMIC_NO_TEMPORARY;
  if (!m_bSynced) {
    if (!SyncFile(m_temp)) {
      Abandon();
      return ATOMIC_SYNC_FAILED;
    }
    ::chmod(m_temp.c_str(), 0666 & ~CurrentUmask());
    m_bSynced = true;
    // The content is final: the file is held closed until it is named, so
    // that a run holding thousands of finished files holds no descriptor for
    // them. Writers of this process are never swept (its id is alive).
    ReleaseLock();
  }
  return ATOMIC_OK;
}

ATOMIC_WRITE_STATUS CAtomicFileWriter::CommitAsNew(const std::string& path) {
  if (const ATOMIC_WRITE_STATUS synced = SyncAsNew(); synced != ATOMIC_OK) return synced;
  int error = 0;
  if (::renameat2(AT_FDCWD, m_temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
    error = errno;
    if (error == EINVAL || error == ENOSYS) {
      // File systems without the flag: a hard link refuses an existing name.
      error = ::link(m_temp.c_str(), path.c_str()) == 0 ? 0 : errno;
      if (error == 0) ::unlink(m_temp.c_str());
    }
  }
  if (error == EEXIST) return ATOMIC_TARGET_EXISTS;
  if (error != 0) {
    Abandon();
    return error == EISDIR || error == EBUSY ? ATOMIC_TARGET_BUSY : ATOMIC_RENAME_FAILED;
  }
  m_temp.clear();
  ReleaseLock();
  m_target = path;
  return ATOMIC_OK;
}

void CAtomicFileWriter::Abandon() {
  const int error = errno;  // the cause of the failure that abandons the file, for the caller's message
  if (!m_temp.empty()) ::unlink(m_temp.c_str());
  m_temp.clear();
  ReleaseLock();
  errno = error;
}
