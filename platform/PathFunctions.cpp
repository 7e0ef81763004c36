/*
 * Splits paths at their last '/' and names at their last '.', answers existence questions with
 * stat or lstat, and changes the file system: it makes folder chains, moves entries to the Trash
 * through GIO, clears a folder tree by descriptors and renames without replacing. The name helpers
 * all build on GetFolderPart, so a path without '/' is all name. EmptyFolder vets its target,
 * opens it and hands the descriptor to ClearFolderAt, which recurses into each subfolder through
 * openat. RenameFile reports through ReportMessage only when asked to.
 */
#include "platform/PathFunctions.h"

#include <dirent.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "base/MessageReport.h"
#include "base/ResultText.h"
#include "base/ShownName.h"

namespace fs = std::filesystem;

std::string GetFolderPart(const std::string& path) {
  const auto slash = path.rfind('/');
  // slash + 1 keeps the '/': "/a/b.txt" gives "/a/", and "b.txt" gives an empty folder part.
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string GetFileNamePart(const std::string& path) { return path.substr(GetFolderPart(path).size()); }

std::string GetFileTitlePart(const std::string& path) {
  const std::string name = GetFileNamePart(path);
  // The dot is looked for in the name only, so a dot in a folder never counts: "/x.d/a.tar.gz"
  // gives the title "a.tar", and ".bashrc" gives an empty title.
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string GetFileExtension(const std::string& path) {
  const std::string name = GetFileNamePart(path);
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string GetProgramFolder() {
  char buffer[PATH_MAX + 1];
  // readlink writes no NUL, so the string is built from the count n; a failure gives an empty
  // folder.
  const ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
  if (n <= 0) return {};
  return GetFolderPart(std::string(buffer, static_cast<std::size_t>(n)));
}

bool FolderExists(const std::string& path) {
  std::string p = path;
  // One trailing '/' goes, so lstat looks at the entry itself, a dangling link included; "/" keeps
  // its single character.
  if (p.size() > 1 && p.back() == '/') p.pop_back();
  if (p.empty()) return false;
  struct stat st{};
  return lstat(p.c_str(), &st) == 0;
}

bool PathExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int MakeFolderWithParents(const std::string& folder) {
  size_t end = folder.size();
  while (end > 1 && folder[end - 1] == '/') --end;
  const std::string whole = folder.substr(0, end);
  if (whole.empty()) return ENOENT;
  // The search starts at index 1 so a leading '/' is never a part of its own: "/a/b" tries "/a"
  // then "/a/b", and "a/b" tries "a" then "a/b".
  for (size_t slash = whole.find('/', 1);; slash = whole.find('/', slash + 1)) {
    const std::string part = whole.substr(0, slash);  // the whole path at the end
    if (!IsFolder(part) && ::mkdir(part.c_str(), 0777) != 0) {
      const int error = errno;
      // EEXIST is accepted when the entry is a folder, for instance one made by another process
      // meanwhile.
      if (error != EEXIST) return error;
      if (!IsFolder(part)) return ENOTDIR;  // a file, or a link to nothing, in its place
    }
    if (slash == std::string::npos) break;
  }
  return IsFolder(whole) ? 0 : ENOTDIR;
}

bool DeleteToRecycleBin(const std::string& path, std::string* why) {
  if (path.empty()) {
    if (why) *why = "no file was named";
    return false;
  }
  GFile* file = g_file_new_for_path(path.c_str());
  GError* error = nullptr;
  const gboolean ok = g_file_trash(file, nullptr, &error);
  if (!ok && why) {
    if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND))
      *why = "the file no longer exists";
    else if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED))
      *why = "this disk has no Trash";
    else
      *why = error && error->message ? error->message : "the desktop refused it";
  }
  // The GError and the GFile reference are released on both the success and the failure path.
  if (error) g_error_free(error);
  g_object_unref(file);
  return ok != FALSE;
}

namespace {

// Removes everything inside the open folder, walking by descriptors: a
// subfolder is opened with O_NOFOLLOW relative to its parent, so a link met
// at any depth (or put in a folder's place during the walk) is removed as a
// link and what it points to is never touched.
bool ClearFolderAt(int folderFd) {
  // fdopendir takes over the descriptor it is given and closedir closes it, so a duplicate is
  // handed over and folderFd stays open for the caller.
  const int listFd = ::dup(folderFd);
  if (listFd < 0) return false;
  DIR* dir = ::fdopendir(listFd);
  if (!dir) {
    ::close(listFd);
    return false;
  }
  std::vector<std::string> names;
  // The names are gathered, and the stream closed, before anything is removed, so removals never
  // disturb readdir.
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  bool ok = true;
  for (const std::string& name : names) {
    // Flags 0 remove files and links; ENOENT means the entry is already gone and counts as done. A
    // folder fails with EISDIR, or with EPERM where the system reports that instead, and is then
    // cleared and removed below.
    if (::unlinkat(folderFd, name.c_str(), 0) == 0 || errno == ENOENT) continue;
    if (errno != EISDIR && errno != EPERM) {
      ok = false;
      continue;
    }
    // O_NOFOLLOW makes this fail when the name has meanwhile become a link, so the entry counts as
    // a failure rather than being followed.
    const int sub = ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) {
      ok = false;
      continue;
    }
    // The walk goes on after a failure so that as much as possible is removed; ok stays false once
    // anything fails.
    ok = ClearFolderAt(sub) && ok;
    ::close(sub);
    if (::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR) != 0) ok = false;
  }
  return ok;
}

}  // namespace

bool EmptyFolder(const std::string& folder, bool removeFolder) {
  if (folder.empty()) return false;
  std::error_code ec;
  // "/tmp/x/.." normalises to "/tmp/"; a path that reduces to its root, such as "/" or "/a/..", is
  // refused.
  const fs::path target = fs::absolute(folder, ec).lexically_normal();
  if (ec || target == target.root_path()) return false;
  // Without its trailing '/', the folder's own name is looked at as itself:
  // "link/" would name what the link points to.
  std::string path = target.string();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // HOME is compared as text, after the same normalising and trailing '/' trimming.
  if (const char* home = std::getenv("HOME"); home && *home) {
    std::string homePath = fs::path(home).lexically_normal().string();
    while (homePath.size() > 1 && homePath.back() == '/') homePath.pop_back();
    if (path == homePath) return false;
  }
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  if (S_ISLNK(st.st_mode)) {
    // A link in the folder's place: only the link itself may go.
    return removeFolder && ::unlink(path.c_str()) == 0;
  }
  if (!S_ISDIR(st.st_mode)) return false;
  // O_NOFOLLOW makes the open fail when the folder was swapped for a link after the lstat above.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ClearFolderAt(fd);
  ::close(fd);
  if (removeFolder && ::rmdir(path.c_str()) != 0) ok = false;
  return ok;
}

bool RenameFile(const std::string& oldPath, const std::string& newPath, bool report) {
  bool ok = false;
  int error = EINVAL;
  if (!oldPath.empty() && !newPath.empty()) {
    // RENAME_NOREPLACE fails with EEXIST on an existing target; EINVAL (a file system without the
    // flag) or ENOSYS (no such call) falls back to link and unlink.
    ok = renameat2(AT_FDCWD, oldPath.c_str(), AT_FDCWD, newPath.c_str(), RENAME_NOREPLACE) == 0;
    error = ok ? 0 : errno;
    if (!ok && (error == EINVAL || error == ENOSYS)) {
      // A file system without no-replace renames: a hard link fails on an
      // existing target, and the old name is dropped only once it exists.
      if (link(oldPath.c_str(), newPath.c_str()) == 0) {
        ok = unlink(oldPath.c_str()) == 0;
        error = ok ? 0 : errno;
      } else {
        error = errno;
      }
    }
  }
  if (!ok && report) {
    std::string cause;
    // EEXIST comes from renameat2 or link, and ENOTEMPTY is given the same words.
    switch (error) {
      case EEXIST:
      case ENOTEMPTY: cause = "A file with that name already exists."; break;
      case EROFS: cause = "This file may be on a read-only media."; break;
      case ENOENT: cause = "The file no longer exists."; break;
      default: cause = GetSystemErrorSentence(error) + "."; break;
    }
    // Only the name parts are shown, shortened through ShortShownName.
    ReportMessage(MESSAGE_ERROR, "Cannot rename " + ShortShownName(GetFileNamePart(oldPath)) + " to " +
                                     ShortShownName(GetFileNamePart(newPath)) +
                                     ". " + cause);
  }
  return ok;
}
