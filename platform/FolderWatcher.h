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

#include <map>
#include <set>
#include <string>
#include <vector>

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

// CFolderEntriesWatcher: tells which of a set of folders had a folder made,
// deleted or renamed in them (a folder tree keeps the folders it lists
// true to the disk with it). Files coming and going are not its concern.
// Built on inotify, polled (TakeChanged) without waiting.
class CFolderEntriesWatcher {
 public:
  CFolderEntriesWatcher() = default;
  ~CFolderEntriesWatcher();
  CFolderEntriesWatcher(const CFolderEntriesWatcher&) = delete;
  CFolderEntriesWatcher& operator=(const CFolderEntriesWatcher&) = delete;

  // Watches exactly these folders from now on: new ones are added, those no
  // longer named are let go, those still named keep what they have seen.
  // A folder that cannot be watched (gone, the system's watch limit) is
  // passed over.
  void Watch(const std::set<std::string>& folders);
  // The watched folders whose folder entries changed since the last call
  // (all of them when the system dropped events); reads the pending events
  // without waiting.
  std::set<std::string> TakeChanged();
  // Folders watched (for tests).
  size_t GetWatchCount() const { return m_byFolder.size(); }

 private:
  int m_fd = -1;
  std::map<std::string, int> m_byFolder;
  std::set<std::string> m_changed;
};
