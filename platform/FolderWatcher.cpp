#include "platform/FolderWatcher.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

namespace {

constexpr uint32_t kChangeEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_MODIFY |
                                   IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// The folder's entry in its parent: made, deleted, or renamed to or away.
constexpr uint32_t kEntryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// Deep trees end somewhere: a link loop is also caught by the inode set.
constexpr int kMaxDepth = 64;

std::string Normal(const std::string& path) {
  std::string s = std::filesystem::path(path).lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

bool IsAtOrBelow(const std::string& path, const std::string& top) {
  if (top.empty()) return false;
  return path == top || (path.size() > top.size() && path.compare(0, top.size(), top) == 0 && path[top.size()] == '/');
}

// Hands every event waiting on the inotify descriptor (non-blocking) to
// onEvent, until none is left.
template <typename OnEvent>
void TakeInotifyEvents(int fd, OnEvent&& onEvent) {
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      onEvent(*event);
    }
  }
}

}  // namespace

CFolderWatcher::~CFolderWatcher() { Close(); }

void CFolderWatcher::Close() {
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
  m_nWatches = 0;
  m_parentWatch = -1;
  m_strEntryName.clear();
  m_bSignalled = false;
}

bool CFolderWatcher::Open(const std::string& folder, bool withSubfolders, const std::string& ignoreBelow) {
  Close();
  m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (m_fd < 0) return false;
  const std::string top = Normal(folder);
  const std::string ignore = ignoreBelow.empty() ? std::string() : Normal(ignoreBelow);
  if (IsAtOrBelow(top, ignore)) {
    Close();
    return false;
  }
  const size_t slash = top.rfind('/');
  if (slash != std::string::npos && slash + 1 < top.size()) {
    const std::string parent = slash == 0 ? std::string("/") : top.substr(0, slash);
    m_parentWatch = inotify_add_watch(m_fd, parent.c_str(), kEntryEvents | IN_ONLYDIR);
    m_strEntryName = top.substr(slash + 1);
  }
  const int watch = inotify_add_watch(m_fd, top.c_str(), kChangeEvents | IN_ONLYDIR);
  if (watch < 0) {
    // No folder there (a file in its place, or nothing): its entry alone is
    // watched, so the folder made or put back is a change.
    if (m_parentWatch < 0) Close();
    return false;
  }
  // A link to its own parent: the parent is watched whole.
  if (watch == m_parentWatch) m_parentWatch = -1;
  m_nWatches = 1;
  if (withSubfolders) AddTree(top, true, ignore, 0);
  return true;
}

void CFolderWatcher::AddTree(const std::string& folder, bool withSubfolders, const std::string& ignoreBelow,
                             int depth) {
  // Folders already watched (by device and inode), so link loops end.
  static thread_local std::set<std::pair<dev_t, ino_t>>* seen = nullptr;
  std::set<std::pair<dev_t, ino_t>> local;
  const bool outermost = seen == nullptr;
  if (outermost) {
    seen = &local;
    struct stat st {};
    if (stat(folder.c_str(), &st) == 0) seen->insert({st.st_dev, st.st_ino});
  }
  if (depth < kMaxDepth) {
    if (DIR* dir = opendir(folder.c_str())) {
      while (const dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        if (entry->d_type != DT_DIR && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
        const std::string sub = folder + "/" + entry->d_name;
        struct stat st {};
        if (stat(sub.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        if (IsAtOrBelow(Normal(sub), ignoreBelow)) continue;
        if (!seen->insert({st.st_dev, st.st_ino}).second) continue;
        const int watch = inotify_add_watch(m_fd, sub.c_str(), kChangeEvents | IN_ONLYDIR);
        if (watch >= 0) ++m_nWatches;
        // The parent reached again through a link: it is now watched whole.
        if (watch >= 0 && watch == m_parentWatch) m_parentWatch = -1;
        AddTree(sub, withSubfolders, ignoreBelow, depth + 1);
      }
      closedir(dir);
    }
  }
  if (outermost) seen = nullptr;
}

bool CFolderWatcher::IsSignalled() {
  if (m_fd < 0) return false;
  TakeInotifyEvents(m_fd, [this](const inotify_event& event) {
    if (event.wd == m_parentWatch) {
      if ((event.mask & kEntryEvents) && event.len > 0 && m_strEntryName == event.name) m_bSignalled = true;
    } else if (event.mask & kChangeEvents) {
      m_bSignalled = true;
    }
  });
  return m_bSignalled;
}

// --- the folder entries of a set of folders ---------------------------------

namespace {

// A folder made, deleted or renamed in the folder, or the folder itself
// deleted or moved away.
constexpr uint32_t kFolderEntryEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

}  // namespace

CFolderEntriesWatcher::~CFolderEntriesWatcher() {
  if (m_fd >= 0) close(m_fd);
}

void CFolderEntriesWatcher::Watch(const std::set<std::string>& folders) {
  for (auto it = m_byFolder.begin(); it != m_byFolder.end();) {
    if (folders.count(it->first)) {
      ++it;
      continue;
    }
    // The same folder under another name keeps its watch (inotify hands
    // out one per folder).
    const int watch = it->second;
    it = m_byFolder.erase(it);
    const bool shared = std::any_of(m_byFolder.begin(), m_byFolder.end(), [&](const auto& w) { return w.second == watch; });
    if (!shared && m_fd >= 0) inotify_rm_watch(m_fd, watch);
  }
  if (m_fd < 0 && !folders.empty()) m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (m_fd < 0) return;
  for (const std::string& folder : folders) {
    if (m_byFolder.count(folder)) continue;
    const int watch = inotify_add_watch(m_fd, folder.c_str(), kFolderEntryEvents | IN_ONLYDIR);
    if (watch >= 0) m_byFolder[folder] = watch;
  }
}

std::set<std::string> CFolderEntriesWatcher::TakeChanged() {
  if (m_fd >= 0) {
    TakeInotifyEvents(m_fd, [this](const inotify_event& event) {
      if (event.mask & IN_Q_OVERFLOW) {
        for (const auto& [folder, watch] : m_byFolder) m_changed.insert(folder);
        return;
      }
      // Files are not folders; a link may lead to one.
      const bool self = event.mask & (IN_DELETE_SELF | IN_MOVE_SELF);
      if (!self && !(event.mask & IN_ISDIR)) {
        if (!(event.mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)) || event.len == 0) return;
        struct stat st {};
        bool link = false;
        for (const auto& [folder, watch] : m_byFolder)
          if (watch == event.wd) {
            const std::string entry = folder + "/" + event.name;
            link = lstat(entry.c_str(), &st) != 0 || S_ISLNK(st.st_mode);
            break;
          }
        if (!link) return;
      }
      for (const auto& [folder, watch] : m_byFolder)
        if (watch == event.wd) m_changed.insert(folder);
    });
  }
  std::set<std::string> changed;
  changed.swap(m_changed);
  return changed;
}
