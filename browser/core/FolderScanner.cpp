#include "browser/core/FolderScanner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <future>
#include <map>
#include <system_error>
#include <unordered_map>

#include "base/ResultCodes.h"
#include "browser/core/ThumbnailMaker.h"
#include "formats/BufferedFile.h"
#include "formats/ImageFormats.h"
#include "base/StatusStack.h"

namespace fs = std::filesystem;

namespace {

// Cache files held open by the items read from them (see LoadCache).
constexpr int kMaxIndexedCacheFiles = 256;
// A cache file of this size or more (about twenty thumbnails at the largest
// cell) is read on a thread of its own while its folder is listed.
constexpr int64_t kCacheBytesReadBesideListing = int64_t{1} << 20;
std::atomic<int> g_nIndexedCacheFiles{0};

std::string WithSlash(const std::string& folder) {
  return (folder.empty() || folder.back() != '/') ? folder + '/' : folder;
}

std::string NormalFolder(const std::string& folder) {
  std::string s = fs::path(folder).lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// The facts of an entry of an open folder, following links.
bool StatAt(int dirFd, const char* name, const std::string& folder, FOUND_FILE& found) {
  struct statx sx {};
  if (statx(dirFd, name, 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  found.strPath = folder + name;
  found.nSize = sx.stx_size;
  found.ftLastWrite = FileTimeFromUnix(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
  found.ftCreation = (sx.stx_mask & STATX_BTIME) ? FileTimeFromUnix(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec)
                                                  : found.ftLastWrite;
  found.bReadOnly = (sx.stx_mode & S_IWUSR) == 0;
  found.bHidden = name[0] == '.';
  found.bDirectory = S_ISDIR(sx.stx_mode);
  return true;
}

}  // namespace

CFolderScanner::CFolderScanner(const std::string& cacheRoot)
    : m_strCacheRoot(NormalFolder(cacheRoot)), m_cacheFolder(m_strCacheRoot) {}

void CFolderScanner::SetCellSize(int32_t width, int32_t height) {
  m_nCellWidth = std::max(1, width);
  m_nCellHeight = std::max(1, height);
}

bool CFolderScanner::IsInCacheTree(const std::string& folder) const {
  const std::string f = NormalFolder(folder);
  if (f == m_strCacheRoot) return true;
  if (f.size() > m_strCacheRoot.size() && f.compare(0, m_strCacheRoot.size(), m_strCacheRoot) == 0 &&
      f[m_strCacheRoot.size()] == '/')
    return true;
  // Reached under another name (a link to it)?
  struct stat a {}, b {};
  return stat(f.c_str(), &a) == 0 && stat(m_strCacheRoot.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

bool CFolderScanner::Visit(const std::string& folder) {
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) return false;
  return m_visited.insert({static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)}).second;
}

void CFolderScanner::ScanFolder(const std::string& folder, CBrowserItemList& out) {
  m_visited.clear();
  ScanTree(folder, out);
  m_visited.clear();
}

void CFolderScanner::ScanTree(const std::string& folderGiven, CBrowserItemList& out) {
  const std::string folder = WithSlash(folderGiven);
  if (IsInCacheTree(folder) || !Visit(folder)) return;
  CStatusScope status("Scanning " + folderGiven);

  CBrowserItemList cached;
  // Records by name: the last record of each name, and for each record the
  // one of the same name before it, so a name met twice takes the last
  // record first.
  constexpr size_t kNone = static_cast<size_t>(-1);
  std::unordered_map<std::string, size_t> lastByName;
  std::vector<size_t> earlierOfName;
  auto indexRecords = [&] {
    lastByName.reserve(cached.size());
    earlierOfName.assign(cached.size(), kNone);
    for (size_t i = 0; i < cached.size(); ++i) {
      auto [it, added] = lastByName.try_emplace(cached[i].m_strName, i);
      if (!added) {
        earlierOfName[i] = it->second;
        it->second = i;
      }
    }
  };
  // The cache file is read at the first file that the held items of a
  // Refresh do not cover. A folder entered anew (no items held) needs it at
  // once: a large one is then read on a thread of its own while the folder
  // is listed, and waited for before the first file is looked up in it.
  bool cacheRead = false;
  std::future<void> reading;  // declared after what it fills: destroyed (joined) first
  if (m_held.empty()) {
    cacheRead = true;
    // Opened where it is, if it is: a folder without pictures gets no
    // mirror folder in the cache tree.
    auto file = std::make_unique<CBufferedFile>();
    if (!file->Open((m_cacheFolder.MirrorFolderOf(folder) + kCacheFileName).c_str(), CBufferedFile::kRead))
      file.reset();
    if (file && file->GetSize() >= kCacheBytesReadBesideListing) {
      try {
        reading = std::async(std::launch::async, [&, open = std::move(file)]() mutable {
          ReadCache(folder, std::move(open), cached);
          indexRecords();
        });
      } catch (const std::system_error&) {
        file = OpenCache(folder);  // no thread to be had: read it here
      }
    }
    if (file) {
      ReadCache(folder, std::move(file), cached);
      indexRecords();
    }
  }
  auto readCache = [&] {
    if (reading.valid()) reading.get();
    if (cacheRead) return;
    cacheRead = true;
    LoadCache(folder, cached);
    indexRecords();
  };
  // The record to try for a name, taken out of the index; kNone when none.
  auto takeRecord = [&](const std::string& name) {
    auto it = lastByName.find(name);
    if (it == lastByName.end()) return kNone;
    const size_t index = it->second;
    if (earlierOfName[index] == kNone) lastByName.erase(it);
    else it->second = earlierOfName[index];
    return index;
  };

  // The folder's pictures and subfolders, as the disk has them.
  std::vector<FOUND_FILE> files;
  std::vector<std::string> subfolders;
  if (DIR* dir = opendir(folder.c_str())) {
    const int dirFd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      const bool maybeFolder = entry->d_type == DT_DIR || entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN;
      const bool image = GetImageFormat(name) != IMAGE_FORMAT_UNKNOWN;
      if (!image && !maybeFolder) continue;
      FOUND_FILE facts;
      if (!StatAt(dirFd, name, folder, facts)) continue;
      if (facts.bDirectory) {
        if (m_bRecursive) subfolders.push_back(facts.strPath);
        continue;
      }
      if (!image) continue;
      files.push_back(std::move(facts));
      if (Cancelled()) break;
    }
    closedir(dir);
  }

  // Each file takes the item held for it or its cache record when either
  // is current, else the facts its header gives. Items are made in place:
  // moving 50,000 of them into fresh memory once more cost a tenth of a
  // second.
  CBrowserItemList found;
  found.reserve(files.size());
  for (const FOUND_FILE& facts : files) {
    CBrowserItem& item = found.emplace_back(facts);
    bool trusted = TakeHeld(item);
    if (!trusted) readCache();
    if (const size_t index = trusted ? kNone : takeRecord(item.m_strName); index != kNone) {
      CBrowserItem& record = cached[index];
      // Same time and same size: a copy that kept an old time is not
      // mistaken for the file the record was made from.
      if (record.m_ftLastWrite == item.m_ftLastWrite && record.m_nFileSize == item.m_nFileSize) {
        record.SetFolder(folder);
        item = std::move(record);
        trusted = true;
      } else {
        record.DropThumbnail();
      }
    }
    if (trusted) {
      // A record keeps the picture's facts; the file's mode is the disk's
      // (a chmod changes neither its time nor its size).
      item.m_bReadOnly = facts.bReadOnly ? 1 : 0;
      item.m_bHidden = facts.bHidden ? 1 : 0;
    } else {
      item.ReadFileInfo(m_nCellWidth, m_nCellHeight);
    }
    if (Cancelled()) break;
  }
  if (reading.valid()) reading.get();  // a folder without pictures, or a cancelled walk
  if (out.empty()) {
    out.swap(found);  // the first folder's items become the list as they are
  } else {
    // Many folders of a recursive walk each add a few: the list grows by
    // doubling, never to each folder's exact need.
    if (out.capacity() < out.size() + found.size())
      out.reserve(std::max(out.size() + found.size(), 2 * out.capacity()));
    for (CBrowserItem& item : found) out.push_back(std::move(item));
  }
  cached.clear();  // records of files gone or changed

  if (m_bRecursive) {
    for (const std::string& sub : subfolders) {
      if (Cancelled()) break;
      ScanTree(sub, out);
    }
  }
}

bool CFolderScanner::TakeHeld(CBrowserItem& item) {
  if (m_held.empty()) return false;
  auto it = m_held.find(item.GetFullPath());
  if (it == m_held.end()) return false;
  CBrowserItem& held = it->second;
  // The trust of a cache record: same time and same size.
  if (held.m_ftLastWrite != item.m_ftLastWrite || held.m_nFileSize != item.m_nFileSize) return false;
  item = std::move(held);
  m_held.erase(it);
  // Only the file's facts and thumbnail carry over, as from a record; the
  // display state starts afresh (Refresh restores selection and order).
  const CBrowserItem fresh;
  item.m_nShownFrame = fresh.m_nShownFrame;
  item.m_bSelected = fresh.m_bSelected;
  item.m_nZoomTarget = fresh.m_nZoomTarget;
  item.m_nZoomStep = fresh.m_nZoomStep;
  item.m_bCut = fresh.m_bCut;
  item.m_nPrevIndex = fresh.m_nPrevIndex;
  return true;
}

std::vector<std::string> CFolderScanner::ListSubfolders(const std::string& folder) {
  std::vector<std::string> subfolders;
  if (DIR* dir = opendir(folder.c_str())) {
    const int dirFd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      if (entry->d_type != DT_DIR && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
      FOUND_FILE facts;
      if (StatAt(dirFd, name, folder, facts) && facts.bDirectory) subfolders.push_back(facts.strPath);
    }
    closedir(dir);
  }
  return subfolders;
}

int CFolderScanner::MakeThumbnails(const std::string& folderGiven, CBrowserItemList& items,
                                   const MADE_CALLBACK& made) {
  if (Cancelled()) return 0;
  const std::string folder = WithSlash(folderGiven);
  std::vector<THUMBNAIL_JOB> jobs;
  std::vector<int> where;  // the index of each job's item when the run began
  for (int i = 0; i < items.GetCount(); ++i) {
    const CBrowserItem& item = items[static_cast<size_t>(i)];
    if (item.m_strFolder != folder || item.HasThumbnail()) continue;
    jobs.push_back({item.GetFullPath(), item.m_nRotation});
    where.push_back(i);
  }
  int count = 0;
  MakeThumbnailsInOrder(jobs, m_nCellWidth, m_nCellHeight, m_pfnCancel, m_pfnProgress,
                        [&](size_t job, int result, THUMBNAIL_DATA&& data) {
                          // The list may have changed while events were pumped.
                          int index = where[job];
                          if (index >= items.GetCount() ||
                              items[static_cast<size_t>(index)].GetFullPath() != jobs[job].strPath) {
                            index = -1;
                            for (int i = 0; i < items.GetCount(); ++i)
                              if (items[static_cast<size_t>(i)].GetFullPath() == jobs[job].strPath) {
                                index = i;
                                break;
                              }
                          }
                          if (index < 0) return;
                          CBrowserItem& item = items[static_cast<size_t>(index)];
                          // Turned or given a thumbnail meanwhile: the next pass decides.
                          if (item.HasThumbnail() || item.m_nRotation != jobs[job].nRotation) return;
                          if (result != IMAGEIO_OK) data.frames.reset();
                          if (item.TakeThumbnail(std::move(data), m_nCellWidth, m_nCellHeight)) {
                            ++count;
                            if (made) made(index);
                          } else if (result != IMAGEIO_CANCELLED) {
                            item.m_bUnreadable = 1;
                            if (made) made(index);
                          }
                        });
  if (count > 0) SaveCache(folder, items);
  return count;
}

void CFolderScanner::LoadPreviews(const std::string& folder, CBrowserItemList& items, const MADE_CALLBACK& made) {
  m_visited.clear();
  PreviewTree(folder, items, made);
  m_visited.clear();
}

void CFolderScanner::PreviewTree(const std::string& folderGiven, CBrowserItemList& items,
                                 const MADE_CALLBACK& made) {
  const std::string folder = WithSlash(folderGiven);
  if (IsInCacheTree(folder) || !Visit(folder)) return;
  CStatusScope status("Loading preview images in " + folderGiven);
  MakeThumbnails(folder, items, made);
  if (!m_bRecursive) return;
  for (const std::string& sub : ListSubfolders(folder)) {
    if (Cancelled()) break;
    PreviewTree(sub, items, made);
  }
}

void CFolderScanner::Refresh(const std::string& folder, CBrowserItemList& items, bool keepThumbnails) {
  struct Kept {
    int32_t selected;
    int32_t position;
    int32_t rotation;
  };
  std::unordered_map<std::string, Kept> kept;
  for (int i = 0; i < items.GetCount(); ++i) {
    const CBrowserItem& item = items[static_cast<size_t>(i)];
    kept[item.GetFullPath()] = Kept{item.m_bSelected, i, item.m_nRotation};
  }
  m_held.clear();
  if (keepThumbnails)
    for (const CBrowserItem& item : items)
      if (item.HasThumbnail()) m_held.emplace(item.GetFullPath(), item);
  CBrowserItemList fresh;
  ScanFolder(folder, fresh);
  m_held.clear();
  std::set<std::string> toSave;
  for (CBrowserItem& item : fresh) {
    auto it = kept.find(item.GetFullPath());
    if (it == kept.end()) continue;
    item.m_bSelected = it->second.selected;
    item.m_nPrevIndex = it->second.position;
    if (item.SetRotation(it->second.rotation)) toSave.insert(item.m_strFolder);
    kept.erase(it);
  }
  // A folder shown anew (nothing kept) stays in directory order.
  if (!items.empty()) fresh.Sort(SORT_BY_PREVIOUS_INDEX, false);
  items = std::move(fresh);
  for (const std::string& f : toSave) SaveCache(f, items);
}

void CFolderScanner::RotateSelected(CBrowserItemList& items, int degrees) {
  const int turn = static_cast<int>(((int64_t{degrees} % 360) + 360) % 360);
  for (CBrowserItem& item : items)
    if (item.m_bSelected == 1)
      item.SetRotation(static_cast<int>(static_cast<uint32_t>(item.m_nRotation) + static_cast<uint32_t>(turn)));
  SaveSelectedCaches(items);
}

void CFolderScanner::SaveSelectedCaches(const CBrowserItemList& items) {
  std::set<std::string> folders;
  for (const CBrowserItem& item : items)
    if (item.m_bSelected == 1) folders.insert(item.m_strFolder);
  for (const std::string& folder : folders) SaveCache(folder, items);
}

bool CFolderScanner::SaveCache(const std::string& folderGiven, const CBrowserItemList& items) {
  const std::string folder = WithSlash(folderGiven);
  if (IsInCacheTree(folder)) return false;
  m_cacheFolder.SetFolder(folder);
  return m_cacheFolder.ReplaceFile(kCacheFileName,
                                   [&](CBufferedFile& file) { return items.WriteCacheFile(folder, file); });
}

void CFolderScanner::LoadCache(const std::string& folderGiven, CBrowserItemList& list) {
  const std::string folder = WithSlash(folderGiven);
  ReadCache(folder, OpenCache(folder), list);
}

std::unique_ptr<CBufferedFile> CFolderScanner::OpenCache(const std::string& folder) {
  m_cacheFolder.SetFolder(folder);
  return m_cacheFolder.OpenForRead(kCacheFileName);
}

void CFolderScanner::ReadCache(const std::string& folder, std::unique_ptr<CBufferedFile> file,
                               CBrowserItemList& list) {
  // An index: the thumbnails stay in the file, kept open by the items,
  // until a cell shows them. A recursive walk can reach thousands of
  // folders: past kMaxIndexedCacheFiles open at once, a folder's cache is
  // read into memory instead, so the walk never runs out of descriptors.
  if (!file) return;
  if (g_nIndexedCacheFiles.fetch_add(1) >= kMaxIndexedCacheFiles) {
    --g_nIndexedCacheFiles;
    list.ReadCacheFile(folder, *file);
    return;
  }
  list.ReadCacheFile(folder, std::shared_ptr<CBufferedFile>(file.release(), [](CBufferedFile* open) {
                       delete open;
                       --g_nIndexedCacheFiles;
                     }));
}

void CFolderScanner::PurgeFolderCache(const std::string& folder, int& files, int& folders) {
  m_cacheFolder.SetFolder(folder);
  PurgeCacheFolder(m_strCacheRoot, m_cacheFolder.GetFolder(), m_bRecursive, files, folders, m_pfnCancel);
}

void CFolderScanner::PurgeAll(int& files, int& folders) {
  PurgeCacheFolder(m_strCacheRoot, m_strCacheRoot, true, files, folders, m_pfnCancel);
}
