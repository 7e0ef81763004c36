#pragma once
// CBrowserItem: one image file as the thumbnail browser knows it: the file's
// facts (folder, name, size, times, attributes), the image's facts (size,
// depth, comment, metadata), its thumbnail (every frame of the file, scaled
// down) and its display state (selected, cut, hover zoom, rotation).
//
// Window-free: the browser view, the cache file and the output features all
// use it, and its tests run without a display.
//
// Thumbnails are shared, immutable frame arrays (CThumbFrames). Copies of an
// item share the array; operations that change a thumbnail (fit, turn) build
// a new array and replace the item's pointer, so a list handed to another
// feature never sees its frames change or vanish underneath it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/JobCallbacks.h"
#include "browser/core/ThumbnailData.h"
#include "formats/PropertyList.h"
#include "imaging/AnimFrame.h"

// A thumbnail kept in a file (the folder's cache file) rather than in
// memory: an item read from the cache holds one of these, and its frames are
// read when a cell shows them. width x height is the canvas as stored.
class CStoredThumbnail {
 public:
  CStoredThumbnail(int32_t width, int32_t height) : m_nWidth(width), m_nHeight(height) {}
  virtual ~CStoredThumbnail() = default;
  // The frames as stored; null when they cannot be read any more.
  virtual CThumbFrames Read() const = 0;
  // The frames fitted to width x height, no larger than stored: shrunk as
  // CBrowserItem::FitThumbnail shrinks frames in memory. Null when they
  // cannot be read or shrunk.
  virtual CThumbFrames ReadFitted(int32_t width, int32_t height) const;
  int32_t GetWidth() const { return m_nWidth; }
  int32_t GetHeight() const { return m_nHeight; }
  // Set when the frames could not be read when asked for: an item holding
  // it then has no thumbnail, so the next run of the thumbnail maker makes
  // its one again and no cache file keeps the record. A kind of stored
  // thumbnail that can fail keeps the mark; by default nothing is kept.
  virtual void MarkUnreadable() const {}
  virtual bool IsUnreadable() const { return false; }

 private:
  int32_t m_nWidth;
  int32_t m_nHeight;
};
using CStoredThumb = std::shared_ptr<const CStoredThumbnail>;

// Stored thumbnails read for the screen are kept among the recent ones, a
// set shared by every item and bounded in bytes (pixels, palettes, masks
// and the frames themselves): the oldest go first when it is full. The
// budget (64 MiB by default) holds several screens of the largest cells.
void SetRecentThumbnailBudget(size_t bytes);
size_t GetRecentThumbnailBytes();
// The bytes a thumbnail's frames take in memory.
size_t GetThumbFramesBytes(const std::vector<CAnimFrame>& frames);

// File times are FILETIME values: 100-nanosecond ticks since 1601-01-01 UTC.
using FILETIME64 = uint64_t;
FILETIME64 FileTimeFromUnix(int64_t seconds, uint32_t nanoseconds);

// What a directory search tells of one file (the stand-in for a search
// result positioned on a file).
struct FOUND_FILE {
  std::string strPath;      // full path
  uint64_t nSize = 0;
  FILETIME64 ftLastWrite = 0;
  FILETIME64 ftCreation = 0;  // birth time where the file system keeps it, else the last write
  bool bReadOnly = false;     // no write permission for the owner
  bool bHidden = false;       // the name starts with '.'
  bool bDirectory = false;
};

// Facts of the file or folder at the path, following symbolic links; false
// when it cannot be examined.
bool GetFoundFile(const std::string& path, FOUND_FILE& found);

class CBrowserItem {
 public:
  // Empty strings, every number and flag 0, no thumbnail, previous index -1.
  CBrowserItem() = default;
  // Filled from a directory search result: folder, name, low 32 bits of the
  // size, attributes and times; everything else as the default.
  explicit CBrowserItem(const FOUND_FILE& found);
  CBrowserItem(const CBrowserItem& other) { *this = other; }
  // Moves keep every field (reordering a list moves its items).
  CBrowserItem(CBrowserItem&&) noexcept = default;
  CBrowserItem& operator=(CBrowserItem&&) noexcept = default;
  // Copies every field except the two hover-zoom fields; the thumbnail is
  // shared.
  CBrowserItem& operator=(const CBrowserItem& other);
  virtual ~CBrowserItem() = default;

  // Sets the folder, appending '/' when the text does not end in one.
  void SetFolder(const std::string& folder);
  std::string GetFolder() const { return m_strFolder; }
  std::string GetFullPath() const { return m_strFolder + m_strName; }
  bool HasThumbnail() const {
    return m_pThumbFrames != nullptr || (m_pStoredThumb != nullptr && !m_pStoredThumb->IsUnreadable());
  }
  // The thumbnail's frames: those in memory, else the stored ones read (and
  // brought to the thumbnail size) and, with keepRecent, kept among the
  // recent thumbnails. Null without a thumbnail or when it cannot be read
  // (the stored thumbnail is then marked unreadable: see HasThumbnail).
  // Callers hold the result while they use it.
  CThumbFrames GetThumbFrames(bool keepRecent = true) const;

  // The thumbnail size wanted for a cell: the image size when it is unknown
  // (<= 0); the present thumbnail fitted into the cell when it reaches the
  // cell in one direction; the image fitted into the cell when it is larger
  // than the cell; else the image size itself.
  void GetThumbnailSize(int32_t cellWidth, int32_t cellHeight, int32_t& width, int32_t& height) const;
  // Brings the thumbnail to the wanted size: shrinks a larger one (drops it
  // when shrinking fails), drops a smaller one (to be made again), keeps one
  // of exactly the wanted size. Nothing without a thumbnail or image size.
  void FitThumbnail(int32_t cellWidth, int32_t cellHeight);
  // Turns the thumbnail by a relative angle; returns the angle turned, 0
  // when nothing turned. Without a thumbnail the reduced right angle is
  // answered (so a later thumbnail comes out turned). The image size and
  // m_nRotation are not changed.
  int RotateThumbnail(int degrees);
  // Turns the thumbnail to an absolute angle and adds the turn to
  // m_nRotation (a running sum, never reduced). True when it turned.
  bool SetRotation(int degrees);
  // Drops the thumbnail: size and pointers 0.
  void DropThumbnail();

  // Reads every frame of the file into out (turned by m_nRotation), with
  // "Reading <file title>" on the status stack meanwhile. Returns the
  // reader's result code; out owns the frames.
  int ReadFrames(CMultiFrameImage& out, PROGRESSPROC progress, CANCELPROC cancel) const;
  // Loads the file and keeps it, scaled down to the cell, as the thumbnail;
  // image size, frame count and comment come from the file. True when a
  // thumbnail remains. On failure the thumbnail, frame count and comment are
  // cleared. JPEG files are decoded at a reduced scale when the thumbnail is
  // smaller than the picture.
  bool MakeThumbnail(int32_t cellWidth, int32_t cellHeight, PROGRESSPROC progress, CANCELPROC cancel);
  // Header facts of a file new to the browser (size, depth, properties) and
  // its embedded thumbnail (a JPEG's EXIF picture) when that reaches the
  // wanted size. A file whose header cannot be read leaves the item as it is.
  void ReadFileInfo(int32_t cellWidth, int32_t cellHeight);
  // Changes the file's attributes on disk. Read-only is the owner's write
  // permission; hidden (a leading '.') and archive cannot be set here and
  // keep their values. True when nothing needed changing or the change
  // worked; a failed change is reported ("Failed to change attributes of %s").
  bool SetAttributes(bool readOnly, bool hidden, bool archive);
  // Renames the file on disk within its folder, never over an existing file.
  bool Rename(const std::string& newName);

  // Takes a thumbnail made elsewhere (DecodeThumbnail): image size, frame
  // count, comment and frames, then FitThumbnail. True when one remains.
  bool TakeThumbnail(THUMBNAIL_DATA&& data, int32_t cellWidth, int32_t cellHeight);

  std::string m_strFolder;  // always ends in '/'
  std::string m_strName;
  uint32_t m_nFileSize = 0;  // low 32 bits
  FILETIME64 m_ftLastWrite = 0;
  FILETIME64 m_ftCreation = 0;
  int32_t m_bReadOnly = 0;
  int32_t m_bHidden = 0;
  int32_t m_bArchive = 0;
  int32_t m_nWidth = 0;   // image in the file (turned by the rotation); 0 unknown
  int32_t m_nHeight = 0;
  std::string m_strComment;
  int32_t m_nFrames = 0;  // 1 after the header was read, the real count once the file was read
  CPropertyList m_properties;
  int32_t m_nThumbWidth = 0;  // thumbnail canvas; 0 means no thumbnail
  int32_t m_nThumbHeight = 0;
  CThumbFrames m_pThumbFrames;
  // Without frames in memory, the thumbnail as stored in the cache file; the
  // thumbnail size above may be smaller (shrunk when read).
  CStoredThumb m_pStoredThumb;
  int32_t m_nShownFrame = 0;
  int32_t m_bSelected = 0;
  int32_t m_nZoomTarget = 0;
  int32_t m_nZoomStep = 0;
  int32_t m_bCut = 0;
  int32_t m_nPrevIndex = -1;
  int32_t m_nRotation = 0;  // running sum of the turns, in degrees
  int32_t m_nBitsPerPixel = 0;
  // The last try to make its thumbnail failed (a damaged or unreadable
  // file): drawn with a mark, unlike a thumbnail not made yet. Not cached;
  // copies keep it, so a refresh does not try an unchanged file again.
  int32_t m_bUnreadable = 0;
  // The thumbnail shows a picture read only in part (the file ends early or
  // its data is damaged, or for a cause the reader names): drawn with a
  // mark and said in the cell's tip. Kept with the thumbnail: cached with
  // it (the cause too), copied with it, cleared when it is dropped or
  // another is taken.
  CReadInPart m_bReadInPart;
};
