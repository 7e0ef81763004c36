#pragma once
// The address bar's lists without a window: the back/forward history of the
// folders visited in this run, and the remembered folders (newest first)
// kept in a profile section.
//
// Paths are compared byte for byte; a trailing '/' is dropped except on "/".

#include <string>
#include <vector>

class CAddressHistory {
 public:
  // Drops one trailing '/' unless the path is "/" itself.
  static std::string NormalizePath(const std::string& path);

  // The folder a typed path names, absolute: "~" and "~/..." are in the home
  // folder, any other relative path is in the folder shown (`current`,
  // when that is an absolute path); "." and ".." parts are taken out and a
  // trailing '/' dropped (except on "/"). Empty when a relative path has no
  // folder shown to be read in.
  static std::string ResolveTypedPath(const std::string& typed, const std::string& current, const std::string& home);

  // Goes to a folder: a path different from the current one cuts the forward
  // history, is appended and remembered. Answers the normalised path (the
  // caller reloads it in every case, also when it did not change). A
  // relative path is made absolute first (against the working folder: a
  // folder named on the command line), so no entry depends on it later.
  std::string Navigate(const std::string& path);

  // Goes to the camera view (Browse My Camera), a step of the history like
  // a folder: the forward history is cut and the step appended, unless it
  // is the current one already. It is never remembered, and while it is
  // current the path is empty. In the history it is an empty entry (no
  // folder's path is empty).
  void NavigateCameras();
  bool IsCameraEntry() const { return m_nHistoryPos > 0 && m_history[static_cast<size_t>(m_nHistoryPos - 1)].empty(); }

  bool CanGoBack() const { return m_nHistoryPos > 1; }
  bool CanGoForward() const { return m_nHistoryPos < static_cast<int>(m_history.size()); }
  // Step and answer the folder now current (empty for the camera view);
  // the lists do not change. Without a step possible, answer the current
  // folder.
  const std::string& GoBack();
  const std::string& GoForward();

  const std::string& GetPath() const { return m_strPath; }
  const std::vector<std::string>& GetHistory() const { return m_history; }
  int GetHistoryPos() const { return m_nHistoryPos; }
  const std::vector<std::string>& GetRemembered() const { return m_mru; }

  // Profile section of the remembered folders ("Browser History" in browse
  // mode); empty keeps no list.
  void SetProfileSection(const std::string& section) { m_strProfileSection = section; }
  // Values "Address-%d" from 0 until the first empty one; a value that is
  // not an absolute path names no folder for sure and is passed over.
  void LoadHistory();
  // Deletes the section and writes one value per remembered folder.
  void SaveHistory() const;
  // Forgets the remembered folders (the section too); back/forward stays.
  void ClearHistory();

 private:
  void Remember(const std::string& path);

  std::string m_strPath;
  std::vector<std::string> m_mru;
  std::string m_strProfileSection;
  std::vector<std::string> m_history;
  int m_nHistoryPos = 0;  // 1-based; 0 with an empty history
};
