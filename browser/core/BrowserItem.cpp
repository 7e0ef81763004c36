/*
 * Turns directory entries into CBrowserItem records and manages each item's thumbnail. A thumbnail
 * is either a shared in-memory frame array or a CStoredThumbnail read on demand. Reads of stored
 * thumbnails go through a process-wide, byte-bounded, most-recently-used set keyed by the stored
 * object and the wanted size. FitThumbnail, RotateThumbnail, TakeThumbnail and ReadFileInfo keep
 * the thumbnail size consistent with the image size and the rotation. They do this by replacing
 * the frame array, never by changing it in place. File-level operations (attributes, rename, full
 * read) act on the disk and update the item only after the operation succeeds.
 */
#include "browser/core/BrowserItem.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <list>
#include <mutex>
#include <unordered_map>

#include "browser/core/ThumbnailMaker.h"
#include "formats/ImageFile.h"
#include "formats/CodecJob.h"
#include "base/MessageReport.h"
#include "base/ShownName.h"
#include "base/MessageSubject.h"
#include "imaging/Resample.h"
#include "base/StatusStack.h"
#include "platform/PathFunctions.h"

namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kUnixEpochInFileTime = 11644473600;
// The longest status text of a read ("Reading " and the title).
constexpr size_t kMaxStatusText = 259;

// Cuts UTF-8 text to at most n bytes without splitting a character.
std::string CutUtf8(std::string text, size_t n) {
  if (text.size() <= n) return text;
  size_t end = n;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

}  // namespace

FILETIME64 FileTimeFromUnix(int64_t seconds, uint32_t nanoseconds) {
  const int64_t shifted = seconds + kUnixEpochInFileTime;
  // Times before 1601 cannot be held in the unsigned tick count, so they become 0.
  if (shifted < 0) return 0;
  // Seconds become 100 ns ticks (x 10,000,000), plus the nanoseconds / 100; Unix time 0 gives
  // 116444736000000000.
  return static_cast<FILETIME64>(shifted) * 10000000u + nanoseconds / 100u;
}

bool GetFoundFile(const std::string& path, FOUND_FILE& found) {
  struct statx sx {};
  // Flags of 0 make statx follow a symbolic link to its target.
  if (path.empty() || statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  found.strPath = path;
  found.nSize = sx.stx_size;
  found.ftLastWrite = FileTimeFromUnix(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
  // The birth time is used only when the file system reported it in stx_mask.
  found.ftCreation = (sx.stx_mask & STATX_BTIME) ? FileTimeFromUnix(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec)
                                                  : found.ftLastWrite;
  found.bReadOnly = (sx.stx_mode & S_IWUSR) == 0;
  const std::string name = GetFileNamePart(path);
  found.bHidden = !name.empty() && name[0] == '.';
  found.bDirectory = S_ISDIR(sx.stx_mode);
  return true;
}

CBrowserItem::CBrowserItem(const FOUND_FILE& found) {
  SetFolder(GetFolderPart(found.strPath));
  m_strName = GetFileNamePart(found.strPath);
  // Sizes of 4 GiB or more keep only their low 32 bits.
  m_nFileSize = static_cast<uint32_t>(found.nSize);
  m_ftLastWrite = found.ftLastWrite;
  m_ftCreation = found.ftCreation;
  m_bReadOnly = found.bReadOnly ? 1 : 0;
  m_bHidden = found.bHidden ? 1 : 0;
  // Nothing on this platform maps to the archive flag, so it always starts at 0.
  m_bArchive = 0;
}

CBrowserItem& CBrowserItem::operator=(const CBrowserItem& other) {
  // SetFolder re-applies the trailing '/' rule. The hover-zoom fields are left as they are, and
  // the thumbnail arrays are shared, not rebuilt.
  if (this == &other) return *this;
  SetFolder(other.m_strFolder);
  m_strName = other.m_strName;
  m_nFileSize = other.m_nFileSize;
  m_ftLastWrite = other.m_ftLastWrite;
  m_ftCreation = other.m_ftCreation;
  m_bReadOnly = other.m_bReadOnly;
  m_bHidden = other.m_bHidden;
  m_bArchive = other.m_bArchive;
  m_nWidth = other.m_nWidth;
  m_nHeight = other.m_nHeight;
  m_strComment = other.m_strComment;
  m_nFrames = other.m_nFrames;
  m_properties = other.m_properties;
  m_nThumbWidth = other.m_nThumbWidth;
  m_nThumbHeight = other.m_nThumbHeight;
  m_pThumbFrames = other.m_pThumbFrames;
  m_pStoredThumb = other.m_pStoredThumb;
  m_nShownFrame = other.m_nShownFrame;
  m_bSelected = other.m_bSelected;
  m_bCut = other.m_bCut;
  m_nPrevIndex = other.m_nPrevIndex;
  m_nRotation = other.m_nRotation;
  m_nBitsPerPixel = other.m_nBitsPerPixel;
  m_bUnreadable = other.m_bUnreadable;
  m_bReadInPart = other.m_bReadInPart;
  return *this;
}

namespace {

// The recent stored thumbnails, newest first. An entry holds its stored
// thumbnail, so no other can take its address while the entry lives.
class CRecentThumbnails {
 public:
  // A hit is moved to the front, so Trim evicts the entries that were least recently found or
  // kept.
  CThumbFrames Find(const CStoredThumb& stored, int32_t width, int32_t height) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The key compares the stored object's address, not its contents. Each entry holds that
    // object, so its address cannot be reused by a new one while the entry exists.
    auto found = m_index.find(Key{stored.get(), width, height});
    if (found == m_index.end()) return nullptr;
    m_entries.splice(m_entries.begin(), m_entries, found->second);
    return found->second->frames;
  }
  void Keep(const CStoredThumb& stored, int32_t width, int32_t height, const CThumbFrames& frames) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Key key{stored.get(), width, height};
    // If the key is already present, the existing entry stays as it is and is not moved to the
    // front.
    const auto [place, added] = m_index.try_emplace(key);
    if (!added) return;
    const size_t bytes = GetThumbFramesBytes(*frames);
    try {
      m_entries.push_front(Entry{stored, width, height, frames, bytes});
    } catch (...) {
      // Without this erase, the index would keep a key whose iterator was never set.
      m_index.erase(place);
      throw;
    }
    place->second = m_entries.begin();
    m_nBytes += bytes;
    // If one entry alone exceeds the budget, Trim evicts it too; the caller still has the frames
    // it passed in.
    Trim();
  }
  void SetBudget(size_t bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nBudget = bytes;
    Trim();
  }
  size_t GetBytes() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nBytes;
  }

 private:
  struct Key {
    const CStoredThumbnail* stored;
    int32_t width, height;
    bool operator==(const Key& other) const {
      return stored == other.stored && width == other.width && height == other.height;
    }
  };
  struct KeyHash {
    size_t operator()(const Key& key) const {
      // Width and height are packed into one 64-bit value, multiplied to spread their bits, and
      // combined by xor with the pointer's hash.
      const uint64_t sizes = (static_cast<uint64_t>(static_cast<uint32_t>(key.width)) << 32) |
                             static_cast<uint32_t>(key.height);
      return std::hash<const void*>()(key.stored) ^ (std::hash<uint64_t>()(sizes) * 0x9E3779B97F4A7C15ull);
    }
  };
  struct Entry {
    CStoredThumb stored;
    int32_t width, height;
    CThumbFrames frames;
    size_t bytes;
  };
  void Trim() {
    while (m_nBytes > m_nBudget && !m_entries.empty()) {
      const Entry& oldest = m_entries.back();
      m_index.erase(Key{oldest.stored.get(), oldest.width, oldest.height});
      m_nBytes -= oldest.bytes;
      m_entries.pop_back();
    }
  }

  std::mutex m_mutex;
  std::list<Entry> m_entries;
  std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> m_index;
  size_t m_nBytes = 0;
  // The default budget is 64 MiB.
  size_t m_nBudget = size_t{64} << 20;
};

CRecentThumbnails& RecentThumbnails() {
  // A function-local static, built on first use; C++ makes that construction thread-safe.
  static CRecentThumbnails recent;
  return recent;
}

}  // namespace

void SetRecentThumbnailBudget(size_t bytes) { RecentThumbnails().SetBudget(bytes); }
size_t GetRecentThumbnailBytes() { return RecentThumbnails().GetBytes(); }

size_t GetThumbFramesBytes(const std::vector<CAnimFrame>& frames) {
  // Counts the vector object, each CAnimFrame, and the sizes of each frame's pixel, palette and
  // mask buffers.
  size_t bytes = sizeof(frames) + frames.size() * sizeof(CAnimFrame);
  for (const CAnimFrame& frame : frames)
    bytes += static_cast<size_t>(frame.m_image.m_pixels.GetSize()) + static_cast<size_t>(frame.m_image.m_palette.GetSize()) +
             static_cast<size_t>(frame.m_image.m_mask.GetSize());
  return bytes;
}

CThumbFrames CStoredThumbnail::ReadFitted(int32_t width, int32_t height) const {
  CThumbFrames frames = Read();
  // At the stored size, the frames come back as read, with no new array.
  if (!frames || (width == m_nWidth && height == m_nHeight)) return frames;
  // A cell smaller than the stored thumbnail: shrunk as FitThumbnail would.
  try {
    // ShrinkFrames works on a new array built from the read one, so the array answered by Read is
    // left as it was.
    auto shrunk = std::make_shared<std::vector<CAnimFrame>>(*frames);
    if (shrunk->empty() ||
        ShrinkFrames(shrunk->data(), static_cast<int>(shrunk->size()), m_nWidth, m_nHeight, width, height) != IMAGEIO_OK)
      return nullptr;
    return shrunk;
  } catch (const std::bad_alloc&) {
    // An allocation failure is answered like an unreadable thumbnail, so GetThumbFrames marks the
    // stored thumbnail.
    return nullptr;
  }
}

CThumbFrames CBrowserItem::GetThumbFrames(bool keepRecent) const {
  // Frames in memory come first. A stored thumbnail already marked unreadable answers the null
  // m_pThumbFrames without trying the file again.
  if (m_pThumbFrames || !m_pStoredThumb || m_pStoredThumb->IsUnreadable()) return m_pThumbFrames;
  const int32_t w = m_nThumbWidth, h = m_nThumbHeight;
  // The wanted size is part of the key, so the same stored thumbnail fitted to two cell sizes
  // makes two entries.
  if (CThumbFrames recent = RecentThumbnails().Find(m_pStoredThumb, w, h)) return recent;
  CThumbFrames frames = m_pStoredThumb->ReadFitted(w, h);
  if (!frames) {
    // After this mark, HasThumbnail is false, so the item counts as having no thumbnail.
    m_pStoredThumb->MarkUnreadable();
    return nullptr;
  }
  if (keepRecent) RecentThumbnails().Keep(m_pStoredThumb, w, h, frames);
  return frames;
}

void CBrowserItem::SetFolder(const std::string& folder) {
  m_strFolder = folder;
  // An empty folder becomes "/".
  if (m_strFolder.empty() || m_strFolder.back() != '/') m_strFolder += '/';
}

void CBrowserItem::GetThumbnailSize(int32_t cellWidth, int32_t cellHeight, int32_t& width, int32_t& height) const {
  width = m_nWidth;
  height = m_nHeight;
  if (width <= 0 || height <= 0) return;
  // For example, a 4000x3000 image with a 160x120 thumbnail in a 120x120 cell takes this branch,
  // because 160 >= 120. A 50x40 image in a 100x100 cell with no thumbnail takes neither branch and
  // answers 50x40.
  if (m_nThumbWidth >= cellWidth || m_nThumbHeight >= cellHeight) {
    width = m_nThumbWidth;
    height = m_nThumbHeight;
    FitSizeInBox(width, height, cellWidth, cellHeight);
  } else if (cellWidth < width || cellHeight < height) {
    FitSizeInBox(width, height, cellWidth, cellHeight);
  }
}

void CBrowserItem::DropThumbnail() {
  m_pThumbFrames.reset();
  m_pStoredThumb.reset();
  m_nThumbWidth = 0;
  m_nThumbHeight = 0;
  m_bReadInPart = false;
}

void CBrowserItem::FitThumbnail(int32_t cellWidth, int32_t cellHeight) {
  if (!HasThumbnail() || m_nThumbWidth <= 0 || m_nThumbHeight <= 0) return;
  if (cellWidth <= 0 || cellHeight <= 0 || m_nWidth <= 0 || m_nHeight <= 0) return;
  int32_t w, h;
  GetThumbnailSize(cellWidth, cellHeight, w, h);
  // HasThumbnail without frames in memory means m_pStoredThumb is set. The new size is only
  // recorded, and ReadFitted shrinks the frames when they are read.
  if (!m_pThumbFrames && (m_nThumbWidth != w || m_nThumbHeight != h) && w <= m_pStoredThumb->GetWidth() &&
      h <= m_pStoredThumb->GetHeight()) {
    // Still in the cache file: shrunk from the stored frames when read.
    m_nThumbWidth = w;
    m_nThumbHeight = h;
  } else if (m_nThumbWidth > w || m_nThumbHeight > h) {
    // Items and lists sharing the old array keep it unchanged; only this item's pointer moves to
    // the new array.
    auto frames = std::make_shared<std::vector<CAnimFrame>>(*m_pThumbFrames);
    const int result = frames->empty() ? IMAGEIO_INTERNAL_ERROR
                                       : ShrinkFrames(frames->data(), static_cast<int>(frames->size()),
                                                      m_nThumbWidth, m_nThumbHeight, w, h);
    if (result == IMAGEIO_OK) {
      m_pThumbFrames = std::move(frames);
      m_nThumbWidth = w;
      m_nThumbHeight = h;
    } else {
      DropThumbnail();
    }
  } else if (m_nThumbWidth < w || m_nThumbHeight < h) {
    // A thumbnail smaller than wanted cannot be enlarged, so it is dropped and made again from the
    // file.
    DropThumbnail();
  }
}

int CBrowserItem::RotateThumbnail(int degrees) {
  if (!m_pThumbFrames && m_pStoredThumb) {
    // A turned thumbnail lives in memory until the cache is written.
    m_pThumbFrames = GetThumbFrames(false);
    // Dropping the stored reference makes the turned in-memory frames the only thumbnail.
    if (m_pThumbFrames) m_pStoredThumb.reset();
    else DropThumbnail();
  }
  if (!m_pThumbFrames || m_pThumbFrames->empty()) return ReduceRightAngle(degrees);
  CMultiFrameImage image(m_nThumbWidth, m_nThumbHeight, *m_pThumbFrames);
  const int turned = image.Rotate(degrees);
  if (turned != 0) {
    m_nThumbWidth = image.m_nWidth;
    m_nThumbHeight = image.m_nHeight;
    // The turned frames go into a new array, so other holders of the old one still see the
    // unturned frames.
    m_pThumbFrames = std::make_shared<const std::vector<CAnimFrame>>(std::move(image.m_frames));
  }
  return turned;
}

bool CBrowserItem::SetRotation(int degrees) {
  // The difference is reduced first so that no sum of turns can overflow.
  int64_t difference = (int64_t{degrees} - m_nRotation) % 360;
  if (difference < 0) difference += 360;
  const int turned = RotateThumbnail(static_cast<int>(difference));
  // Unsigned addition wraps around instead of overflowing a signed int.
  m_nRotation = static_cast<int32_t>(static_cast<uint32_t>(m_nRotation) + static_cast<uint32_t>(turned));
  return turned > 0;
}

int CBrowserItem::ReadFrames(CMultiFrameImage& out, PROGRESSPROC progress, CANCELPROC cancel) const {
  if (m_strName.empty()) return IMAGEIO_INTERNAL_ERROR;  // an empty path would open the file dialog
  CImageFileRequest request;
  request.m_strFileName = GetFullPath();
  request.m_pfnProgress = progress;
  request.m_pfnCancel = cancel;
  int result;
  {
    // The status entry exists only for the length of the read, and its text is cut on a character
    // boundary.
    CStatusScope status(CutUtf8("Reading " + m_strName, kMaxStatusText));
    result = ReadImageFile(&request);
  }
  // On failure, or on success with no frames, out is left as it was and the code is still
  // returned.
  if (result == IMAGEIO_OK && !request.m_frames.empty()) {
    out.m_nWidth = request.m_nWidth;
    out.m_nHeight = request.m_nHeight;
    out.m_frames = std::move(request.m_frames);
    out.m_nLoopCount = static_cast<uint16_t>(request.m_nLoopCount);
    out.m_strComment = std::move(request.m_strComment);
    out.Rotate(m_nRotation);
  }
  return result;
}

bool CBrowserItem::TakeThumbnail(THUMBNAIL_DATA&& data, int32_t cellWidth, int32_t cellHeight) {
  if (!data.frames) {
    DropThumbnail();
    m_nFrames = 0;
    m_nShownFrame = 0;
    m_strComment.clear();
    return false;
  }
  m_pThumbFrames = std::move(data.frames);
  m_pStoredThumb.reset();
  // A successful thumbnail clears the mark of an earlier failure.
  m_bUnreadable = 0;
  m_bReadInPart = data.bReadInPart;
  m_nWidth = data.nWidth;
  m_nHeight = data.nHeight;
  m_nThumbWidth = data.nThumbWidth;
  m_nThumbHeight = data.nThumbHeight;
  m_nFrames = data.nFrames;
  m_nShownFrame = 0;
  m_strComment = std::move(data.strComment);
  // Fitting may shrink or drop the new thumbnail, so the return value checks what is left.
  FitThumbnail(cellWidth, cellHeight);
  return m_pThumbFrames && m_nThumbWidth != 0 && m_nThumbHeight != 0;
}

bool CBrowserItem::MakeThumbnail(int32_t cellWidth, int32_t cellHeight, PROGRESSPROC progress, CANCELPROC cancel) {
  THUMBNAIL_DATA data;
  int result = IMAGEIO_INTERNAL_ERROR;
  if (!m_strName.empty()) {
    CStatusScope status(CutUtf8("Reading " + m_strName, kMaxStatusText));
    // The rotation is passed to the decoder so the thumbnail comes out already turned.
    result = DecodeThumbnail(GetFullPath(), m_nRotation, cellWidth, cellHeight, cancel, progress, data);
  }
  // A failed decode leaves no frames for TakeThumbnail, so it takes the clearing path.
  if (result != IMAGEIO_OK) data.frames.reset();
  return TakeThumbnail(std::move(data), cellWidth, cellHeight);
}

void CBrowserItem::ReadFileInfo(int32_t cellWidth, int32_t cellHeight) {
  if (m_strName.empty()) return;
  CImageFileInfo info;
  bool read = false;
  std::vector<std::pair<int, std::string>> said;
  {
    // A header that cannot be read is not reported here: the thumbnail is
    // made from the file later in the same load, and that reports it, so
    // the user is told once.
    CMessageCapture capture;
    {
      CMessageSubject subject(m_strName);
      read = ReadImageFileInfo(GetFullPath(), &info);
    }
    said = std::move(capture.messages);
  }
  if (!read) return;
  // The captured messages are reported only now, after the header read succeeded.
  for (const auto& [level, text] : said) ReportMessage(level, text);
  m_nWidth = info.m_nWidth;
  m_nHeight = info.m_nHeight;
  m_nBitsPerPixel = info.m_nBitsPerPixel;
  m_nFrames = 1;
  m_nShownFrame = 0;
  m_properties = std::move(info.m_properties);
  // Fitting against the new image size may shrink the present thumbnail, or drop it when it is too
  // small.
  FitThumbnail(cellWidth, cellHeight);
  if (!HasThumbnail() && !info.m_thumbnail.IsEmpty()) {
    std::vector<CAnimFrame> frames(1);
    frames[0].m_image = info.m_thumbnail;
    m_nThumbWidth = info.m_thumbnail.GetWidth();
    m_nThumbHeight = info.m_thumbnail.GetHeight();
    m_pThumbFrames = std::make_shared<const std::vector<CAnimFrame>>(std::move(frames));
    // An embedded picture smaller than the wanted size is dropped here, leaving the item without a
    // thumbnail.
    FitThumbnail(cellWidth, cellHeight);
    // The embedded picture has not been turned, so it is turned by the item's rotation like the
    // thumbnails made from the file.
    RotateThumbnail(m_nRotation);
  }
}

bool CBrowserItem::SetAttributes(bool readOnly, bool hidden, bool archive) {
  // When every flag already matches, there is no disk access.
  if (readOnly == (m_bReadOnly != 0) && hidden == (m_bHidden != 0) && archive == (m_bArchive != 0)) return true;
  const std::string path = GetFullPath();
  struct stat st {};
  if (m_strName.empty() || stat(path.c_str(), &st) != 0) return false;
  // Only hidden or archive differs, and neither can be set here, so the answer is success without
  // changing anything.
  if (readOnly == (m_bReadOnly != 0)) return true;  // hidden and archive are not ours to set
  mode_t mode = st.st_mode & 07777;
  // Setting read-only clears every write bit (0664 becomes 0444); clearing it adds only the
  // owner's (0444 becomes 0644).
  mode = readOnly ? (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
  if (chmod(path.c_str(), mode) != 0) {
    ReportMessage(MESSAGE_ERROR, "Failed to change attributes of " + ShortShownName(m_strName));
    return false;
  }
  m_bReadOnly = readOnly ? 1 : 0;
  return true;
}

bool CBrowserItem::Rename(const std::string& newName) {
  if (newName == m_strName) return true;
  // A name never leaves the folder.
  if (newName.empty() || newName == "." || newName == ".." || newName.find('/') != std::string::npos ||
      newName.find('\0') != std::string::npos)
    return false;
  if (!RenameFile(GetFullPath(), m_strFolder + newName, true)) return false;
  // The name changes only after the rename on disk succeeded.
  m_strName = newName;
  return true;
}
