#include "browser/core/FolderScanner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <future>
#include <limits>
#include <map>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "base/LargeFill.h"
#include "base/ResultCodes.h"
#include "base/ResultText.h"
#include "base/ShownName.h"
#include "browser/core/ThumbnailMaker.h"
#include "formats/BufferedFile.h"
#include "formats/ImageFormats.h"
#include "platform/UsableCpus.h"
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

// The entries of an open folder as the listing keeps them: the names one
// after another (each ended by a zero byte), and for each entry where its
// name starts and the facts of the file or folder it names (following
// links) once looked up. 50,000 entries take 2 MB this way, and no
// allocation each.
struct LISTED_ENTRY {
  uint32_t nNameAt = 0;
  bool bImage = false;  // a name of a picture format
  bool bFound = false;  // the facts could be read
  bool bDirectory = false;
  bool bReadOnly = false;  // no write permission for the owner
  uint64_t nSize = 0;
  FILETIME64 ftLastWrite = 0;
  FILETIME64 ftCreation = 0;  // birth time where the file system keeps it, else the last write
};

void StatAt(int dirFd, const char* name, LISTED_ENTRY& entry) {
  struct statx sx {};
  if (statx(dirFd, name, 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return;
  entry.bFound = true;
  entry.nSize = sx.stx_size;
  entry.ftLastWrite = FileTimeFromUnix(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
  entry.ftCreation = (sx.stx_mask & STATX_BTIME) ? FileTimeFromUnix(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec)
                                                  : entry.ftLastWrite;
  entry.bReadOnly = (sx.stx_mode & S_IWUSR) == 0;
  entry.bDirectory = S_ISDIR(sx.stx_mode);
}

// Looks up the facts of the entries of an open folder: on this thread and,
// for a large folder, on as many more as the process has CPUs to use (each
// takes the next slice of entries; the kernel answers them side by side).
void StatEntries(int dirFd, const std::string& names, std::vector<LISTED_ENTRY>& entries) {
  constexpr size_t kSlice = 1024;
  constexpr int kMostThreads = 8;
  const size_t slices = (entries.size() + kSlice - 1) / kSlice;
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t slice; (slice = next.fetch_add(1)) < slices;)
      for (size_t i = slice * kSlice; i < std::min(entries.size(), (slice + 1) * kSlice); ++i)
        StatAt(dirFd, names.data() + entries[i].nNameAt, entries[i]);
  };
  const size_t threads = std::min({slices, static_cast<size_t>(GetUsableCpuCount()), size_t{kMostThreads}});
  std::vector<std::thread> helpers;
  helpers.reserve(threads);
  for (size_t t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(work);
    } catch (const std::exception&) {
      break;  // no thread to be had: the others do its share
    }
  }
  work();
  for (std::thread& helper : helpers) helper.join();
}

// A folder's cache file read as an index: its records and, by name, the
// record to try for a file.
class CFolderCacheIndex {
 public:
  // Reads the records of an open cache file (none without one), makes
  // their stored thumbnails (MakeStoredBlock) and indexes them by name
  // (IndexNames): the three steps of Read; a reader beside the listing
  // leaves the last to the listing's thread, which has nothing else to do
  // then. With takingMost (a folder entered anew: its files take most
  // records) the stored thumbnails of all records are made at once, in one
  // block, else each as its record is taken (a block kept by the few items
  // of a reload would keep every record's).
  void Read(std::unique_ptr<CBufferedFile> file, bool takingMost) {
    ReadRecords(std::move(file));
    if (takingMost) MakeStoredBlock();
    IndexNames();
  }
  void ReadRecords(std::unique_ptr<CBufferedFile> file) {
    if (!file) return;
    ReadCacheIndex(*file, m_records);
    // The items made of the records keep the file open, to read their
    // thumbnails when shown. A recursive walk can reach thousands of
    // folders: past kMaxIndexedCacheFiles open at once, the items take
    // their frames into memory instead, so the walk never runs out of
    // descriptors.
    if (g_nIndexedCacheFiles.fetch_add(1) >= kMaxIndexedCacheFiles) {
      --g_nIndexedCacheFiles;
      m_source = std::move(file);
      m_bFramesNow = true;
    } else {
      m_source = std::shared_ptr<CBufferedFile>(file.release(), [](CBufferedFile* open) {
        delete open;
        --g_nIndexedCacheFiles;
      });
    }
  }
  void MakeStoredBlock() {
    if (m_source && !m_bFramesNow) m_stored = MakeStoredThumbnails(m_records, m_source);
  }
  // The last record of each name, and for each record the one of the same
  // name before it: a name met twice takes the last record first. The table
  // holds record numbers (open addressing, at most half full): no
  // allocation per record.
  void IndexNames() {
    if (!m_source) return;
    size_t slots = 16;
    while (slots < 2 * m_records.size()) slots *= 2;
    m_slots.assign(slots, SLOT{});
    m_earlierOfName.assign(m_records.size(), kNone);
    for (size_t i = 0; i < m_records.size(); ++i) {
      SLOT& slot = m_slots[Find(m_records[i].strName)];
      if (slot.nNamedBy == kNone) slot.nNamedBy = i;
      m_earlierOfName[i] = slot.nNext;
      slot.nNext = i;
    }
  }
  // The record to try for a name, taken out of the index; kNone when none.
  // The next call for the name gives the record of that name before it.
  size_t Take(std::string_view name) {
    if (m_slots.empty()) return kNone;
    SLOT& slot = m_slots[Find(name)];
    const size_t index = slot.nNext;
    if (index != kNone) slot.nNext = m_earlierOfName[index];
    return index;
  }
  const CACHE_INDEX_RECORD& GetRecord(size_t index) const { return m_records[index]; }
  // The item of a record, in a folder.
  void MakeItem(size_t index, const std::string& folder, CBrowserItem& item) const {
    MakeItemOfRecord(m_records[index], folder,
                     m_stored.empty() ? MakeStoredThumbnail(m_records[index], m_source) : m_stored[index],
                     m_bFramesNow, item);
  }

  static constexpr size_t kNone = static_cast<size_t>(-1);

 private:
  std::vector<CACHE_INDEX_RECORD> m_records;
  std::shared_ptr<CBufferedFile> m_source;
  std::vector<CStoredThumb> m_stored;  // each record's, or none: made when taken
  bool m_bFramesNow = false;
  // A slot of the table: the record that gave it its name (kNone: empty),
  // and the record of that name to take next (kNone: every one taken).
  struct SLOT {
    size_t nNamedBy = kNone;
    size_t nNext = kNone;
  };
  // The slot of a name: the one named so, else the empty one where it
  // would go.
  size_t Find(std::string_view name) const {
    const size_t mask = m_slots.size() - 1;
    size_t at = std::hash<std::string_view>{}(name) & mask;
    while (m_slots[at].nNamedBy != kNone && m_records[m_slots[at].nNamedBy].strName != name) at = (at + 1) & mask;
    return at;
  }
  std::vector<SLOT> m_slots;
  std::vector<size_t> m_earlierOfName;
};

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

std::string FolderPathErrorCause(int error) {
  switch (error) {
    case ENOENT: return "it does not exist";
    case ENOTDIR: return "a part of it is a file, not a folder";
    case EACCES: return "no permission to reach it";
    case ENAMETOOLONG: return "the name is too long";
    case ELOOP: return "too many links lead round in it";
    default: return GetSystemErrorText(error);
  }
}

std::string UnlistedSubfoldersText(const std::vector<UNLISTED_FOLDER>& folders) {
  if (folders.empty()) return {};
  constexpr size_t kFoldersNamed = 10;
  std::string text = folders.size() == 1 ? std::string("A subfolder cannot be read, its pictures are not shown: ")
                                         : std::to_string(folders.size()) +
                                               " subfolders cannot be read, their pictures are not shown: ";
  for (size_t i = 0; i < folders.size() && i < kFoldersNamed; ++i)
    text += (i ? ", " : "") + ShortShownName(folders[i].folder, kShortPathCharacters) + " (" + folders[i].why + ")";
  if (folders.size() > kFoldersNamed) text += " and " + std::to_string(folders.size() - kFoldersNamed) + " more";
  return text + ".";
}

std::string WhyFolderCannotBeListed(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return FolderPathErrorCause(errno);
  if (!S_ISDIR(st.st_mode)) return "it is a file, not a folder";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno == EACCES ? "no permission to read it" : GetSystemErrorText(errno);
  // The names of a folder without search permission can be read, but not
  // the facts of a single file in it: its pictures would all go missing.
  struct stat inside {};
  const int error = ::fstatat(fd, ".", &inside, 0) == 0 ? 0 : errno;
  ::close(fd);
  if (error == 0) return {};
  return error == EACCES ? "no permission to search it" : GetSystemErrorText(error);
}

void CFolderScanner::ScanFolder(const std::string& folder, CBrowserItemList& out) {
  m_visited.clear();
  m_strFolderProblem = WhyFolderCannotBeListed(folder);
  m_unlistedSubfolders.clear();
  ScanTree(folder, out, true);
  m_visited.clear();
}

void CFolderScanner::ScanTree(const std::string& folderGiven, CBrowserItemList& out, bool top) {
  const std::string folder = WithSlash(folderGiven);
  if (IsInCacheTree(folder)) return;
  if (!top) {
    // A subfolder whose pictures cannot be listed is said, not passed over.
    if (std::string why = WhyFolderCannotBeListed(folder); !why.empty()) {
      m_unlistedSubfolders.push_back({folder, std::move(why)});
      return;
    }
  }
  if (!Visit(folder)) return;
  CStatusScope status("Scanning " + folderGiven);

  // The cache file is read at the first file that the held items of a
  // Refresh do not cover. A folder entered anew (no items held) needs it at
  // once: a large one is then read on a thread of its own while the folder
  // is listed, and waited for before the first file is looked up in it.
  CFolderCacheIndex index;
  bool cacheRead = false;
  // Declared after what they fill: destroyed (the thread joined) first.
  std::promise<void> recordsRead;
  std::future<void> recordsReady;  // the records read beside, not yet indexed by name
  std::future<void> reading;
  if (m_held.empty()) {
    cacheRead = true;
    // Opened where it is, if it is: a folder without pictures gets no
    // mirror folder in the cache tree.
    auto file = std::make_unique<CBufferedFile>();
    if (!file->Open((m_cacheFolder.MirrorFolderOf(folder) + kCacheFileName).c_str(), CBufferedFile::kRead))
      file.reset();
    if (file && file->GetSize() >= kCacheBytesReadBesideListing) {
      try {
        std::future<void> ready = recordsRead.get_future();
        reading = std::async(std::launch::async, [&index, &recordsRead, open = std::move(file)]() mutable {
          try {
            index.ReadRecords(std::move(open));
          } catch (...) {
            recordsRead.set_exception(std::current_exception());
            throw;
          }
          recordsRead.set_value();
          index.MakeStoredBlock();
        });
        recordsReady = std::move(ready);
      } catch (const std::system_error&) {
        file = OpenCache(folder);  // no thread to be had: read it here
      }
    }
    if (file) index.Read(std::move(file), true);
  }
  auto readCache = [&] {
    if (recordsReady.valid()) {
      recordsReady.get();
      index.IndexNames();  // while the reader makes the stored thumbnails
    }
    if (reading.valid()) reading.get();
    if (cacheRead) return;
    cacheRead = true;
    index.Read(OpenCache(folder), false);
  };

  // The folder's pictures and subfolders, as the disk has them: the names
  // first, then their facts (many at once).
  std::string names;
  std::vector<LISTED_ENTRY> entries;
  size_t images = 0;
  if (DIR* dir = opendir(folder.c_str())) {
    // Room for as many entries as the directory's size allows for (one per
    // 16 bytes; ext4 takes about 24 for a short name), within bounds: the
    // lists then never move to larger memory while they are filled. Room
    // never used is never touched, so it costs no memory.
    struct stat st {};
    if (fstat(dirfd(dir), &st) == 0 && st.st_size > 0) {
      const size_t hint = std::min<size_t>(static_cast<size_t>(st.st_size) / 16, size_t{1} << 20);
      entries.reserve(hint);
      names.reserve(hint * 16);
    }
    while (const dirent* entry = readdir(dir)) {
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      const bool maybeFolder = entry->d_type == DT_DIR || entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN;
      const bool image = GetImageFormat(name) != IMAGE_FORMAT_UNKNOWN;
      if (!image && !maybeFolder) continue;
      LISTED_ENTRY& listed = entries.emplace_back();
      listed.nNameAt = static_cast<uint32_t>(names.size());
      listed.bImage = image;
      names.append(name, std::strlen(name) + 1);
      if (image && (++images, Cancelled())) break;
    }
    StatEntries(dirfd(dir), names, entries);
    closedir(dir);
  }

  // The subfolders, and an item of the directory's facts for each picture,
  // in directory order (made while a large cache file is still being read).
  std::vector<std::string> subfolders;
  CBrowserItemList found;
  found.reserve(images);
  AdviseLargeFill(found.data(), found.capacity() * sizeof(CBrowserItem));
  for (const LISTED_ENTRY& entry : entries) {
    const char* name = names.data() + entry.nNameAt;
    if (!entry.bFound) continue;
    if (entry.bDirectory) {
      if (m_bRecursive) subfolders.push_back(folder + name);
      continue;
    }
    if (!entry.bImage) continue;
    // As CBrowserItem(FOUND_FILE) makes it of the file's path.
    CBrowserItem& item = found.emplace_back();
    item.m_strFolder = folder;
    item.m_strName = name;
    item.m_nFileSize = static_cast<uint32_t>(entry.nSize);
    item.m_ftLastWrite = entry.ftLastWrite;
    item.m_ftCreation = entry.ftCreation;
    item.m_bReadOnly = entry.bReadOnly ? 1 : 0;
    item.m_bHidden = name[0] == '.' ? 1 : 0;
  }
  std::vector<LISTED_ENTRY>().swap(entries);
  std::string().swap(names);

  // Each file takes the item held for it or its cache record when either
  // is current, else the facts its header gives. Items are made in place:
  // moving 50,000 of them into fresh memory once more cost a tenth of a
  // second.
  for (size_t i = 0; i < found.size(); ++i) {
    CBrowserItem& item = found[i];
    const int32_t readOnly = item.m_bReadOnly, hidden = item.m_bHidden;
    bool trusted = !m_held.empty() && TakeHeld(item.GetFullPath(), item.m_ftLastWrite, item.m_nFileSize, item);
    if (!trusted) {
      readCache();
      // Same time and same size: a copy that kept an old time is not
      // mistaken for the file the record was made from.
      const size_t taken = index.Take(item.m_strName);
      if (taken != CFolderCacheIndex::kNone && index.GetRecord(taken).ftLastWrite == item.m_ftLastWrite &&
          index.GetRecord(taken).nFileSize == item.m_nFileSize) {
        index.MakeItem(taken, folder, item);
        trusted = true;
      }
    }
    if (trusted) {
      // A record keeps the picture's facts; the file's mode is the disk's
      // (a chmod changes neither its time nor its size).
      item.m_bReadOnly = readOnly;
      item.m_bHidden = hidden;
    } else {
      item.ReadFileInfo(m_nCellWidth, m_nCellHeight);
    }
    if (Cancelled()) {
      found.erase(found.begin() + static_cast<std::ptrdiff_t>(i) + 1, found.end());
      break;
    }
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

  if (m_bRecursive) {
    for (const std::string& sub : subfolders) {
      if (Cancelled()) break;
      ScanTree(sub, out, false);
    }
  }
}

bool CFolderScanner::TakeHeld(const std::string& path, FILETIME64 lastWrite, uint32_t size, CBrowserItem& item) {
  if (m_held.empty()) return false;
  auto it = m_held.find(path);
  if (it == m_held.end()) return false;
  CBrowserItem& held = it->second;
  // The trust of a cache record: same time and same size.
  if (held.m_ftLastWrite != lastWrite || held.m_nFileSize != size) return false;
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
      LISTED_ENTRY listed;
      StatAt(dirFd, name, listed);
      if (listed.bFound && listed.bDirectory) subfolders.push_back(folder + name);
    }
    closedir(dir);
  }
  return subfolders;
}

int CFolderScanner::MakeThumbnails(const std::string& folderGiven, CBrowserItemList& items,
                                   const MADE_CALLBACK& made) {
  const std::string folder = WithSlash(folderGiven);
  // The files of the folder as the run began, in list order: the ones
  // whose cells show a state already (a thumbnail from the cache or kept
  // from the list in hand, a file found unreadable before), told as the
  // run passes them, as if they were made; the others to be made.
  struct LISTED_FILE {
    int index;  // of the item when the run began
    std::string path;
    FILETIME64 ftLastWrite;
    uint32_t nSize;
    PICTURE_STATE state;
    CReadInPart readInPart;  // what the cell shows of it, with its reader's cause
  };
  std::vector<LISTED_FILE> shown, files;
  std::vector<THUMBNAIL_JOB> jobs;
  for (int i = 0; i < items.GetCount(); ++i) {
    const CBrowserItem& item = items[static_cast<size_t>(i)];
    if (item.m_strFolder != folder) continue;
    PICTURE_STATE state = PICTURE_STATE::Whole;
    const bool judged = GetShownState(item, state);
    if (judged && !m_told.IsWorthTelling(state, folder)) continue;
    (judged ? shown : files)
        .push_back({i, item.GetFullPath(), item.m_ftLastWrite, item.m_nFileSize, state, item.m_bReadInPart});
    if (!judged) jobs.push_back({files.back().path, item.m_nRotation});
  }
  size_t nextShown = 0;
  auto tellShownBefore = [&](int index) {
    for (; nextShown < shown.size() && shown[nextShown].index < index; ++nextShown) {
      const LISTED_FILE& file = shown[nextShown];
      m_told.TellPicture(file.path, file.ftLastWrite, file.nSize, file.state, {}, file.readInPart);
    }
  };
  constexpr int kEveryFile = std::numeric_limits<int>::max();
  if (Cancelled()) {
    tellShownBefore(kEveryFile);
    return 0;
  }
  int count = 0;
  MakeThumbnailsInOrder(
      jobs, m_nCellWidth, m_nCellHeight, m_pfnCancel, m_pfnProgress,
      [&](size_t job, int result, THUMBNAIL_DATA&& data) {
        tellShownBefore(files[job].index);
        const std::string& path = jobs[job].strPath;
        const SAID_LINES said = std::move(data.said);
        // What the read found of the file: a file still being written, or
        // a stop, is no judgement of it; memory that ran out is no fault of
        // the file either.
        const bool judged = !data.bChanging && result != IMAGEIO_CANCELLED;
        const PICTURE_STATE state = result == IMAGEIO_NO_MEMORY            ? PICTURE_STATE::NoMemory
                                    : result != IMAGEIO_OK || !data.frames ? PICTURE_STATE::Unreadable
                                    : data.bReadInPart                     ? PICTURE_STATE::ReadInPart
                                                                           : PICTURE_STATE::Whole;
        auto tell = [&](PICTURE_STATE told) {
          m_told.TellPicture(path, files[job].ftLastWrite, files[job].nSize, told, said);
        };
        // The list may have changed while events were pumped.
        int index = files[job].index;
        if (index >= items.GetCount() || items[static_cast<size_t>(index)].GetFullPath() != path) {
          index = -1;
          for (int i = 0; i < items.GetCount(); ++i)
            if (items[static_cast<size_t>(i)].GetFullPath() == path) {
              index = i;
              break;
            }
        }
        CBrowserItem* item = index < 0 ? nullptr : &items[static_cast<size_t>(index)];
        // Gone, turned or given a thumbnail meanwhile: the next pass makes
        // its thumbnail; what the read found of the file is told now.
        if (!item || item->HasThumbnail() || item->m_nRotation != jobs[job].nRotation) {
          if (judged) tell(state);
          return;
        }
        // The item stays as not made yet, to be tried again: a file left
        // alone by its writer at the next reload, one short of memory at a
        // later one.
        if (data.bChanging) {
          ++m_nChanging;
          return;
        }
        if (!judged) return;
        if (state == PICTURE_STATE::NoMemory) {
          tell(state);
          return;
        }
        if (result != IMAGEIO_OK) data.frames.reset();
        if (item->TakeThumbnail(std::move(data), m_nCellWidth, m_nCellHeight)) {
          ++count;
          tell(state);
        } else {
          item->m_bUnreadable = 1;
          tell(PICTURE_STATE::Unreadable);
        }
        if (made) made(index);
      },
      THUMBNAIL_WORDS::HandedOver);
  tellShownBefore(kEveryFile);
  if (count > 0) SaveCache(folder, items);
  return count;
}

void CFolderScanner::LoadPreviews(const std::string& folder, CBrowserItemList& items, const MADE_CALLBACK& made) {
  m_nChanging = 0;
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
  // A file found unreadable stays so while unchanged: it is neither read
  // nor reported again until it changes or the cache is purged.
  if (keepThumbnails)
    for (const CBrowserItem& item : items)
      if (item.HasThumbnail() || item.m_bUnreadable) m_held.emplace(item.GetFullPath(), item);
  CBrowserItemList fresh;
  ScanFolder(folder, fresh);
  m_held.clear();
  m_told.TellUnlistedSubfolders(UnlistedSubfoldersText(m_unlistedSubfolders));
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
