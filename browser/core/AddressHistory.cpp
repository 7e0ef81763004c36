/*
 * Keeps two folder lists for the address bar. The first is a back/forward history: a vector with a
 * 1-based position whose entry at position-1 mirrors m_strPath, and an empty entry stands for the
 * camera view. The second is a newest-first list of remembered folders without duplicates.
 * Navigate and NavigateCameras cut the forward part and append, and GoBack and GoForward only move
 * the position. The remembered list is loaded from and saved to numbered values of one profile
 * section.
 */
#include "browser/core/AddressHistory.h"

#include <algorithm>
#include <filesystem>

#include "base/Profile.h"

namespace {
// LoadHistory stops at the first missing index, so the indices must run without gaps; SaveHistory
// writes them from 0 in order.
std::string AddressValueName(size_t index) { return "Address-" + std::to_string(index); }
}  // namespace

std::string CAddressHistory::NormalizePath(const std::string& path) {
  // Only one slash goes: "/a//" becomes "/a/", and "/" stays "/".
  if (path.size() > 1 && path.back() == '/') return path.substr(0, path.size() - 1);
  return path;
}

std::string CAddressHistory::ResolveTypedPath(const std::string& typed, const std::string& current,
                                              const std::string& home) {
  if (typed.empty()) return {};
  std::filesystem::path path;
  if (typed[0] == '/') {
    path = typed;
  } else if (typed == "~" || typed.compare(0, 2, "~/") == 0) {
    // "~" takes substr(1), which is empty, so the result is the home folder; "~/pics" takes
    // "pics". "~x" does not match here and is read relative to the folder shown.
    path = std::filesystem::path(home) / typed.substr(typed.size() > 1 ? 2 : 1);
  } else if (!current.empty() && current[0] == '/') {
    path = std::filesystem::path(current) / typed;
  } else {
    // For example the camera view, whose path is empty, gives no folder to resolve in.
    return {};
  }
  // lexically_normal works on the text alone, without touching the disk: "/a/b/../c/" becomes
  // "/a/c/", and the loop then strips it to "/a/c".
  std::string normal = path.lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

std::string CAddressHistory::Navigate(const std::string& given) {
  std::string path = given;
  if (!path.empty() && path[0] != '/') {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // If the working folder cannot be read, the path stays relative.
    if (!error) path = absolute.lexically_normal().string();
  }
  std::string normal = NormalizePath(path);
  // Navigating to the current folder leaves both lists untouched.
  if (normal != m_strPath) {
    m_strPath = normal;
    // With history [A,B,C] at position 2 (B), navigating to D gives [A,B,D] at position 3.
    m_history.resize(static_cast<size_t>(m_nHistoryPos));
    m_history.push_back(normal);
    m_nHistoryPos = static_cast<int>(m_history.size());
    Remember(normal);
  }
  return m_strPath;
}

void CAddressHistory::NavigateCameras() {
  if (IsCameraEntry()) return;
  m_strPath.clear();
  m_history.resize(static_cast<size_t>(m_nHistoryPos));
  m_history.emplace_back();
  m_nHistoryPos = static_cast<int>(m_history.size());
}

const std::string& CAddressHistory::GoBack() {
  if (CanGoBack()) {
    --m_nHistoryPos;
    m_strPath = m_history[static_cast<size_t>(m_nHistoryPos - 1)];
  }
  return m_strPath;
}

const std::string& CAddressHistory::GoForward() {
  if (CanGoForward()) {
    ++m_nHistoryPos;
    // CanGoForward guarantees position < size, so after the increment the index position-1 is
    // still in range.
    m_strPath = m_history[static_cast<size_t>(m_nHistoryPos - 1)];
  }
  return m_strPath;
}

void CAddressHistory::Remember(const std::string& path) {
  if (path.empty()) return;
  // A folder visited again moves to the front rather than appearing twice.
  auto it = std::find(m_mru.begin(), m_mru.end(), path);
  if (it != m_mru.end()) m_mru.erase(it);
  m_mru.insert(m_mru.begin(), path);
}

void CAddressHistory::LoadHistory() {
  if (m_strProfileSection.empty()) return;
  m_mru.clear();
  for (size_t i = 0;; ++i) {
    std::string value = GetProfileString(m_strProfileSection, AddressValueName(i));
    if (value.empty()) break;
    // The loop still continues past a skipped value, because only an empty value ends it.
    if (value[0] == '/') m_mru.push_back(value);
  }
}

void CAddressHistory::SaveHistory() const {
  if (m_strProfileSection.empty()) return;
  // Deleting first means a shorter list leaves no stale higher-numbered values for LoadHistory to
  // read back.
  Profile().DeleteSection(m_strProfileSection);
  for (size_t i = 0; i < m_mru.size(); ++i) WriteProfileString(m_strProfileSection, AddressValueName(i), m_mru[i]);
}

void CAddressHistory::ClearHistory() {
  if (!m_strProfileSection.empty()) Profile().DeleteSection(m_strProfileSection);
  m_mru.clear();
}
