#pragma once
// The thumbnail cache: one file "PtBrowserCache.bcf" per browsed folder,
// kept in a tree below the cache root that mirrors the browsed folders'
// paths ($XDG_CACHE_HOME/pictoravell/Cache/home/me/Photos/ for
// /home/me/Photos/).
//
// The file, all numbers little-endian (u4, u2, s2, u1):
//   string "Pictoravell Browser Cache File v4.0"
//   { string "CELL", item record } ...
//   string "End Of File"
// A string is its length and that many bytes without terminator; the length
// is one byte below 255, else 0xFF and a u2 below 0xFFFE, else 0xFF, 0xFFFF
// and a u4. Readers also accept 0xFF 0xFFFE followed by a length (coded the
// same way) in 2-byte characters (UTF-16LE, converted to UTF-8); the writer
// never produces it.
// Item record: name, u4 size, u4+u4 last write, u4+u4 creation (FILETIME
// low, high), u4 read-only, hidden, archive, width, height, string comment,
// [string cause,] u4 frame count N, u4 thumbnail width, height, u4 rotation,
// N frame blocks.
// The archive field holds flags: bit 0 the archive attribute, bit 1 set when
// the thumbnail shows a picture read only in part because its file ends
// early or is damaged (kRecordReadInPart), bit 2 set when it shows one read
// only in part for a cause its reader named, the string that follows the
// comment (kRecordReadInPartCause); other bits are 0. Files written before
// bit 1 had a meaning read as whole thumbnails.
// Frame block: s2 left, s2 top, u2 delay, u1 flags, u4 W (0: no image, the
// block ends), u4 H, u4 bits per pixel B (1, 4, 8, 24), u4 stride
// (W * B + 7) / 8, the palette (4 << B bytes, blue green red 0) unless B is
// 24, stride * H pixel bytes, u4 has-mask (0 or 1) and with a mask u4 mask
// stride M and M * H mask bytes (8-bit alpha for 24-bit images, else 1 bit).
//
// Nothing in a cache file is trusted: a record whose counts, sizes or
// strides are impossible, or reach past the end of the file, ends the usable
// data like a cut file; the records before it stay. A well-formed record
// that holds more than a thumbnail can need (kMaxCachedThumbnailFrames
// frames, or frames taking more than kMaxCachedThumbnailBytes in memory,
// the frame objects themselves included, which an empty frame block of 11
// bytes would otherwise multiply) is refused: passed over without making a
// frame, so its file counts as new and its thumbnail is made again; the
// records after it are read on. The writer never writes such a record.
//
// A folder's cache is read as an index: every record's facts, and for its
// thumbnail only where its frame blocks lie (checked as above, the pixels
// skipped), one read of a small window per record. The frames are read when
// a cell shows them (CStoredThumbnail), from the file opened then, which
// stays valid when the cache file is replaced meanwhile. A folder scan reads
// the index as compact records (CACHE_INDEX_RECORD) and makes items only of
// those it takes. The file is read, not mapped: in a virtual machine the
// page faults of a mapping cost more than the reads, and the mapping would
// make the whole file resident.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/core/BrowserItem.h"
#include "base/JobCallbacks.h"

class CBufferedFile;
class CBrowserItemList;

extern const char* const kCacheFileName;    // "PtBrowserCache.bcf"
extern const char* const kCacheFileHeader;  // "Pictoravell Browser Cache File v4.0"

// The flags of a record's archive field (see above).
constexpr uint32_t kRecordArchive = 1;
constexpr uint32_t kRecordReadInPart = 2;
constexpr uint32_t kRecordReadInPartCause = 4;

// What one thumbnail may hold in a cache file (see above).
constexpr uint32_t kMaxCachedThumbnailFrames = 4096;
constexpr int64_t kMaxCachedThumbnailBytes = int64_t{64} << 20;
// The memory one thumbnail frame takes: the frame object, and for an image
// of width x height (0 x 0: none) its pixels, its palette (2^bits entries
// below 24 bits) and its mask plane.
int64_t ThumbnailFrameMemory(int32_t width, int32_t height, int bitsPerPixel, bool mask);
// True when a thumbnail's frames are within what a cache record may hold.
bool IsCacheableThumbnail(const std::vector<CAnimFrame>& frames);

// The default cache root: $XDG_CACHE_HOME/pictoravell/Cache, or
// ~/.cache/pictoravell/Cache (no trailing '/').
std::string GetDefaultCacheRoot();

// A sequential reader over a stream that knows how many bytes are left, so
// that no length read from the file makes it allocate or read past the end.
// Every failure is sticky. It reads the file at its own offset (ReadAt),
// through a small window for the fields and straight into the target for
// pixels, so passing over pixels costs no read at all.
class CCacheReader {
 public:
  explicit CCacheReader(CBufferedFile& file);
  // A reader over size bytes of the file from an offset (the frame blocks
  // of one record).
  CCacheReader(CBufferedFile& file, int64_t offset, int64_t size);
  ~CCacheReader();
  CCacheReader(const CCacheReader&) = delete;
  CCacheReader& operator=(const CCacheReader&) = delete;

  bool ReadU8(uint8_t& value);
  bool ReadU16(uint16_t& value);
  bool ReadU32(uint32_t& value);
  bool ReadBytes(void* target, int64_t count);
  bool ReadString(std::string& text);
  // Passes over count bytes without reading them.
  bool Skip(int64_t count);
  int64_t GetRemaining() const { return m_nRemaining; }
  // The position in the file.
  int64_t GetOffset() const { return m_nOffset; }
  bool Failed() const { return m_bFailed; }

 private:
  bool ReadLength(uint64_t& length, bool& wide, bool allowWide);
  bool Fail() {
    m_bFailed = true;
    return false;
  }

  static constexpr int64_t kWindowBytes = 512;
  CBufferedFile* m_pFile = nullptr;
  int64_t m_nRemaining = 0;
  int64_t m_nOffset = 0;
  std::unique_ptr<uint8_t[]> m_window;
  int64_t m_nWindowStart = 0;
  int64_t m_nWindowBytes = 0;
  bool m_bFailed = false;
};

// Writes a string in the cache file's coding.
void WriteCacheString(CBufferedFile& file, const std::string& text);
// Writes one item record (its thumbnail frames as frame blocks).
void WriteBrowserItem(CBufferedFile& file, const CBrowserItem& item);
// Reads one item record into a default-constructed item; false (item's
// thumbnail left empty) on damage, the end of the data or a refused record. With a source (the
// file the reader reads), the frames stay in it: the item gets a stored
// thumbnail that reads them from there when asked.
bool ReadBrowserItem(CCacheReader& reader, CBrowserItem& item,
                     const std::shared_ptr<CBufferedFile>& source = nullptr);

// One record of a cache file as an index holds it, without an item around
// it: the file's and the picture's facts, and where the record's frame
// blocks lie in the file. A folder scan looks its files up among these and
// makes items only of the records it takes (MakeItemOfRecord).
struct CACHE_INDEX_RECORD {
  std::string strName;
  std::string strComment;
  uint32_t nFileSize = 0;
  FILETIME64 ftLastWrite = 0;
  FILETIME64 ftCreation = 0;
  int32_t bReadOnly = 0;
  int32_t bHidden = 0;
  int32_t bArchive = 0;
  CReadInPart bReadInPart;  // the thumbnail shows a picture read only in part (and why)
  int32_t nWidth = 0;
  int32_t nHeight = 0;
  int32_t nFrames = 0;
  int32_t nThumbWidth = 0;
  int32_t nThumbHeight = 0;
  int32_t nRotation = 0;
  int64_t nFramesOffset = 0;  // the first frame block
  int64_t nFramesBytes = 0;   // every frame block of the record
};

// Appends the records of a cache file as index records, in file order: the
// records ReadCacheFile gives (the same checks; the frame blocks checked and
// their pixels passed over; a damaged or cut file gives the records before
// the damage, another header none). Returns the number appended.
int ReadCacheIndex(CBufferedFile& file, std::vector<CACHE_INDEX_RECORD>& records);
// The stored thumbnail of an index record read from source.
CStoredThumb MakeStoredThumbnail(const CACHE_INDEX_RECORD& record, const std::shared_ptr<CBufferedFile>& source);
// The stored thumbnails of index records read from source (element i is
// record i's), made in one block of memory that each of them keeps, with
// the file: one allocation however many records, for a reader that takes
// most of them (the block lives as long as any one of them).
std::vector<CStoredThumb> MakeStoredThumbnails(const std::vector<CACHE_INDEX_RECORD>& records,
                                               const std::shared_ptr<CBufferedFile>& source);
// Makes item the item of an index record in a folder (ending in '/'), with
// the record's stored thumbnail: what ReadCacheFile's index form gives for
// that record. With framesNow the frames are read at once into memory and
// the stored thumbnail is not kept (the item has no thumbnail when they
// cannot be read); else they are read when shown.
void MakeItemOfRecord(const CACHE_INDEX_RECORD& record, const std::string& folder, const CStoredThumb& stored,
                      bool framesNow, CBrowserItem& item);

// Locates the cache files: the mirror folder of a browsed folder below the
// root. Every folder on the way is created (private to the user).
class CCacheFolder {
 public:
  explicit CCacheFolder(const std::string& root = std::string()) { SetRoot(root); }
  virtual ~CCacheFolder() = default;

  // Sets the root (no trailing '/' needed) and makes it the current folder.
  virtual void SetRoot(const std::string& root);
  // Makes the mirror folder of an absolute source folder current, creating
  // it: root + the source's path. An empty source makes the root current.
  // "." and ".." are resolved first, so a mirror never leaves the root.
  virtual void SetFolder(const std::string& source);
  // The mirror folder SetFolder would make current for a source folder,
  // computed without creating anything (ends in '/').
  std::string MirrorFolderOf(const std::string& source) const;
  // Opens a file of the current folder for reading; null when it cannot.
  virtual std::unique_ptr<CBufferedFile> OpenForRead(const std::string& name);
  // Replaces a file of the current folder: write() fills a temporary file
  // in the same folder, which is flushed to disk and renamed over the file
  // only when write() returned true and nothing failed; the old file is
  // never rewritten in place. False (the old file untouched, the temporary
  // removed) on any failure.
  virtual bool ReplaceFile(const std::string& name, const std::function<bool(CBufferedFile&)>& write);

  std::string GetRoot() const { return m_strRoot; }
  std::string GetFolder() const { return m_strFolder; }

 private:
  std::string m_strRoot;
  std::string m_strFolder;  // always ends in '/'
};

// Deletes a folder of the cache tree: its files (and symbolic links, never
// what they point to), its subfolders too when withSubfolders is set, then
// the folder itself when it is empty. A folder that is not the root or
// inside it (compared exactly, after resolving "." and "..") is left alone:
// false. The counters grow by the files deleted and the folders removed (the
// folder itself included). "Removing <folder>" is on the status stack
// meanwhile; cancel is asked after each entry.
bool PurgeCacheFolder(const std::string& root, const std::string& folder, bool withSubfolders, int& files,
                      int& folders, CANCELPROC cancel);

// The report of a purge of the whole cache, as the "Purge Cache" box shows it.
std::string FormatPurgeMessage(int files, int folders, const std::string& appName);
