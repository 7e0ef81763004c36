#pragma once
// CFolderWatcher: tells whether the files of a folder changed on disk, for a
// browser that reloads the folder a moment after its files change.
//
// Built on inotify: a watch on the folder (and, when asked, on every folder
// below it) for files created, deleted, renamed, written or touched. The
// watcher is polled (IsSignalled), never waited on, and is not re-armed: a
// reload opens a new one. Folders at or below an ignored folder (the
// thumbnail cache, when it lies inside the browsed tree) are not watched, so
// writing the cache never looks like a change of the pictures.
//
// The watches follow the folders themselves, not their paths: the folder's
// own entry in its parent is watched as well, so the folder renamed away,
// replaced (by a link, or another folder moved to its name) or put back is
// a change of what the path shows, also while no folder stands there.

#include <string>

class CFolderWatcher {
 public:
  CFolderWatcher() = default;
  ~CFolderWatcher();
  CFolderWatcher(const CFolderWatcher&) = delete;
  CFolderWatcher& operator=(const CFolderWatcher&) = delete;

  // Starts watching (closing any earlier watch). False when the folder
  // could not be watched (a file in its place, nothing there): its entry
  // in the parent is still watched where it can be (IsOpen), so the folder
  // made or put back is signalled; where not even that can be watched,
  // nothing is ever signalled. Subfolders that cannot be watched (the
  // system's watch limit) are passed over.
  bool Open(const std::string& folder, bool withSubfolders, const std::string& ignoreBelow = std::string());
  void Close();
  // Whether anything is watched: the folder, or only its entry.
  bool IsOpen() const { return m_fd >= 0; }
  // True once a change was seen since Open; reads the pending events
  // without waiting.
  bool IsSignalled();
  // Folders watched (for tests).
  int GetWatchCount() const { return m_nWatches; }
  // The descriptor that becomes readable on a change (for an event loop).
  int GetDescriptor() const { return m_fd; }

 private:
  void AddTree(const std::string& folder, bool withSubfolders, const std::string& ignoreBelow, int depth);

  int m_fd = -1;
  int m_nWatches = 0;
  // The watch on the folder's parent, of which only events naming the
  // folder count; -1 when there is none (the folder is "/", or the parent
  // is watched as a folder of the tree anyway).
  int m_parentWatch = -1;
  std::string m_strEntryName;
  bool m_bSignalled = false;
};
