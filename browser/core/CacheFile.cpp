#include "browser/core/CacheFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>

#include "browser/core/BrowserItemList.h"
#include "formats/BufferedFile.h"
#include "base/ImageGeometry.h"
#include "base/ResultCodes.h"
#include "base/StatusStack.h"
#include "imaging/Resample.h"

namespace fs = std::filesystem;

const char* const kCacheFileName = "PtBrowserCache.bcf";
const char* const kCacheFileHeader = "Pictoravell Browser Cache File v4.0";

namespace {

const char* const kCellTag = "CELL";
const char* const kEndTag = "End Of File";
// The smallest frame block: left, top, delay, flags and a zero width.
constexpr int64_t kMinFrameBlock = 11;
constexpr mode_t kCacheFolderMode = 0700;
// The most records a read reserves room for before it meets them.
constexpr int64_t kMaxReservedRecords = 65536;

void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string Utf16ToUtf8(const std::vector<uint16_t>& units) {
  std::string out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;  // a lone surrogate
    }
    AppendUtf8(out, c);
  }
  return out;
}

void WriteU16(CBufferedFile& file, uint16_t v) { file.WriteWord(v); }
void WriteU32(CBufferedFile& file, uint32_t v) { file.WriteDword(v); }

void WriteLarge(CBufferedFile& file, const uint8_t* data, int64_t count) {
  while (count > 0) {
    const int chunk = static_cast<int>(std::min<int64_t>(count, int64_t{1} << 30));
    file.Write(data, chunk);
    data += chunk;
    count -= chunk;
  }
}

void WriteFrameBlock(CBufferedFile& file, const CAnimFrame& frame) {
  WriteU16(file, static_cast<uint16_t>(frame.m_nLeft));
  WriteU16(file, static_cast<uint16_t>(frame.m_nTop));
  WriteU16(file, frame.m_nDelay);
  file.WriteByte(frame.m_nFlags);
  const CRasterImage& image = frame.m_image;
  if (image.IsEmpty()) {
    WriteU32(file, 0);
    return;
  }
  const int32_t width = image.GetWidth(), height = image.GetHeight(), bpp = image.GetBitsPerPixel();
  const int32_t stride = static_cast<int32_t>(RowBytes(width, bpp));
  WriteU32(file, static_cast<uint32_t>(width));
  WriteU32(file, static_cast<uint32_t>(height));
  WriteU32(file, static_cast<uint32_t>(bpp));
  WriteU32(file, static_cast<uint32_t>(stride));
  if (bpp != 24) {
    // 2^B entries, whatever the image holds (missing ones as zeros).
    const int entries = 1 << bpp;
    const int held = std::min(entries, image.GetPaletteSize());
    if (held > 0) file.Write(image.GetPalette(), held * 4);
    for (int i = held; i < entries; ++i) WriteU32(file, 0);
  }
  if (image.GetStride() == stride) {
    WriteLarge(file, image.GetBits(), int64_t{stride} * height);
  } else {
    for (int32_t y = 0; y < height; ++y) file.Write(image.GetRow(y), stride);
  }
  if (!image.HasValidMask()) {
    WriteU32(file, 0);
    return;
  }
  const int32_t maskStride = image.GetMaskStride();
  WriteU32(file, 1);
  WriteU32(file, static_cast<uint32_t>(maskStride));
  WriteLarge(file, image.GetMaskBits(), int64_t{maskStride} * height);
}

// Reads one frame block into frame, or with skipPixels only checks it and
// passes over its palette, pixels and mask (frame then gets the position,
// delay and flags only). memory grows by what the frame takes in memory
// (ThumbnailFrameMemory).
bool ReadFrameBlock(CCacheReader& reader, CAnimFrame& frame, bool skipPixels, int64_t& memory) {
  uint16_t left, top, delay;
  uint8_t flags;
  uint32_t width;
  if (!reader.ReadU16(left) || !reader.ReadU16(top) || !reader.ReadU16(delay) || !reader.ReadU8(flags) ||
      !reader.ReadU32(width))
    return false;
  frame.m_nLeft = static_cast<int16_t>(left);
  frame.m_nTop = static_cast<int16_t>(top);
  frame.m_nDelay = delay;
  frame.m_nFlags = flags;
  if (width == 0) {
    memory += ThumbnailFrameMemory(0, 0, 24, false);
    return true;
  }
  uint32_t height, bpp, stride;
  if (!reader.ReadU32(height) || !reader.ReadU32(bpp) || !reader.ReadU32(stride)) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return false;
  if (width > static_cast<uint32_t>(kMaxImageSide) || height > static_cast<uint32_t>(kMaxImageSide) ||
      height == 0)
    return false;
  const int b = static_cast<int>(bpp);
  if (stride != RowBytes(width, b)) return false;
  const int64_t paletteBytes = b == 24 ? 0 : (int64_t{4} << b);
  const int64_t pixelBytes = int64_t{stride} * height;
  // Nothing is allocated for data the file cannot hold.
  if (paletteBytes + pixelBytes + 4 > reader.GetRemaining()) return false;
  if (CheckImageGeometry(width, height, b) != IMAGEIO_OK) return false;
  if (skipPixels) {
    uint32_t hasMask;
    if (!reader.Skip(paletteBytes + pixelBytes) || !reader.ReadU32(hasMask) || hasMask > 1) return false;
    memory += ThumbnailFrameMemory(static_cast<int32_t>(width), static_cast<int32_t>(height), b, hasMask == 1);
    if (hasMask == 0) return true;
    uint32_t maskStride;
    if (!reader.ReadU32(maskStride) || maskStride != RowBytes(width, b == 24 ? 8 : 1)) return false;
    return reader.Skip(int64_t{maskStride} * height);
  }
  CRasterImage image;
  // Every byte is read over at once: nothing to zero first.
  if (!image.Create(static_cast<int32_t>(width), static_cast<int32_t>(height), b, false)) return false;
  if (paletteBytes > 0 && !reader.ReadBytes(image.GetWritablePalette(), paletteBytes)) return false;
  if (!reader.ReadBytes(image.GetWritableBits(), pixelBytes)) return false;
  uint32_t hasMask;
  if (!reader.ReadU32(hasMask) || hasMask > 1) return false;
  if (hasMask == 1) {
    uint32_t maskStride;
    if (!reader.ReadU32(maskStride)) return false;
    if (maskStride != RowBytes(width, b == 24 ? 8 : 1)) return false;
    const int64_t maskBytes = int64_t{maskStride} * height;
    if (maskBytes > reader.GetRemaining()) return false;
    if (!image.CreateMask(false) || image.GetMaskStride() != static_cast<int32_t>(maskStride)) return false;
    if (!reader.ReadBytes(image.GetWritableMaskBits(), maskBytes)) return false;
  }
  memory += ThumbnailFrameMemory(static_cast<int32_t>(width), static_cast<int32_t>(height), b, hasMask == 1);
  frame.m_image = std::move(image);
  return true;
}

// Removes trailing '/' (but keeps "/").
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string Normalized(const std::string& path) {
  return WithoutTrailingSlash(fs::path(path).lexically_normal().string());
}

}  // namespace

int64_t ThumbnailFrameMemory(int32_t width, int32_t height, int bitsPerPixel, bool mask) {
  int64_t bytes = static_cast<int64_t>(sizeof(CAnimFrame));
  if (width <= 0 || height <= 0) return bytes;
  bytes += RowBytes(width, bitsPerPixel) * height;
  if (bitsPerPixel != 24) bytes += int64_t{4} << bitsPerPixel;
  if (mask) bytes += RowBytes(width, bitsPerPixel == 24 ? 8 : 1) * height;
  return bytes;
}

bool IsCacheableThumbnail(const std::vector<CAnimFrame>& frames) {
  if (frames.size() > kMaxCachedThumbnailFrames) return false;
  int64_t memory = 0;
  for (const CAnimFrame& frame : frames) {
    const CRasterImage& image = frame.m_image;
    memory += image.IsEmpty() ? ThumbnailFrameMemory(0, 0, 24, false)
                              : ThumbnailFrameMemory(image.GetWidth(), image.GetHeight(), image.GetBitsPerPixel(),
                                                     image.HasValidMask());
  }
  return memory <= kMaxCachedThumbnailBytes;
}

std::string GetDefaultCacheRoot() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.cache";
  } else {
    base = "/tmp";
  }
  return WithoutTrailingSlash(base) + "/pictoravell/Cache";
}

// ---------------------------------------------------------------------------

CCacheReader::CCacheReader(CBufferedFile& file) : m_pFile(&file) {
  const int64_t size = file.GetSize();
  const int64_t at = file.Seek(0, CBufferedFile::kCurrent);
  m_nRemaining = (size >= 0 && at >= 0 && at <= size) ? size - at : 0;
  m_nOffset = at >= 0 ? at : 0;
}

CCacheReader::CCacheReader(CBufferedFile& file, int64_t offset, int64_t size)
    : m_pFile(&file), m_nRemaining(offset >= 0 && size >= 0 ? size : 0), m_nOffset(std::max<int64_t>(offset, 0)) {}

CCacheReader::~CCacheReader() = default;

bool CCacheReader::ReadBytes(void* target, int64_t count) {
  if (m_bFailed || count < 0 || count > m_nRemaining) return Fail();
  auto* out = static_cast<uint8_t*>(target);
  while (count > 0) {
    int64_t chunk;
    if (m_nOffset >= m_nWindowStart && m_nOffset < m_nWindowStart + m_nWindowBytes) {
      chunk = std::min(count, m_nWindowStart + m_nWindowBytes - m_nOffset);
      std::memcpy(out, m_window.get() + (m_nOffset - m_nWindowStart), static_cast<size_t>(chunk));
    } else if (count >= kWindowBytes) {
      chunk = count;  // pixels: straight into the target
      if (m_pFile->ReadAt(m_nOffset, out, chunk) != chunk) return Fail();
    } else {
      if (!m_window) m_window.reset(new uint8_t[kWindowBytes]);
      const int64_t want = std::min(kWindowBytes, m_nRemaining);
      if (m_pFile->ReadAt(m_nOffset, m_window.get(), want) != want) return Fail();
      m_nWindowStart = m_nOffset;
      m_nWindowBytes = want;
      continue;
    }
    out += chunk;
    count -= chunk;
    m_nRemaining -= chunk;
    m_nOffset += chunk;
  }
  return true;
}

bool CCacheReader::Skip(int64_t count) {
  if (m_bFailed || count < 0 || count > m_nRemaining) return Fail();
  m_nOffset += count;
  m_nRemaining -= count;
  return true;
}

bool CCacheReader::ReadU8(uint8_t& value) { return ReadBytes(&value, 1); }

bool CCacheReader::ReadU16(uint16_t& value) {
  uint8_t b[2];
  if (!ReadBytes(b, 2)) return false;
  value = static_cast<uint16_t>(b[0] | (b[1] << 8));
  return true;
}

bool CCacheReader::ReadU32(uint32_t& value) {
  uint8_t b[4];
  if (!ReadBytes(b, 4)) return false;
  value = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
          (static_cast<uint32_t>(b[3]) << 24);
  return true;
}

bool CCacheReader::ReadLength(uint64_t& length, bool& wide, bool allowWide) {
  uint8_t first;
  if (!ReadU8(first)) return false;
  if (first < 0xFF) {
    length = first;
    return true;
  }
  uint16_t second;
  if (!ReadU16(second)) return false;
  if (second == 0xFFFE) {
    // The wide form: its own length follows, counting 2-byte characters.
    if (!allowWide) return Fail();
    wide = true;
    return ReadLength(length, wide, false);
  }
  if (second < 0xFFFF) {
    length = second;
    return true;
  }
  uint32_t third;
  if (!ReadU32(third)) return false;
  length = third;
  return true;
}

bool CCacheReader::ReadString(std::string& text) {
  text.clear();
  uint64_t length = 0;
  bool wide = false;
  if (!ReadLength(length, wide, true)) return false;
  const uint64_t bytes = wide ? length * 2 : length;
  if (bytes > static_cast<uint64_t>(m_nRemaining)) return Fail();
  if (!wide) {
    text.resize(length);
    return ReadBytes(text.data(), static_cast<int64_t>(length));
  }
  std::vector<uint8_t> raw(bytes);
  if (!ReadBytes(raw.data(), static_cast<int64_t>(bytes))) return false;
  std::vector<uint16_t> units(length);
  for (uint64_t i = 0; i < length; ++i) units[i] = static_cast<uint16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
  text = Utf16ToUtf8(units);
  return true;
}

// ---------------------------------------------------------------------------

void WriteCacheString(CBufferedFile& file, const std::string& text) {
  const uint64_t length = text.size();
  if (length < 0xFF) {
    file.WriteByte(static_cast<uint8_t>(length));
  } else if (length < 0xFFFE) {
    file.WriteByte(0xFF);
    WriteU16(file, static_cast<uint16_t>(length));
  } else {
    file.WriteByte(0xFF);
    WriteU16(file, 0xFFFF);
    WriteU32(file, static_cast<uint32_t>(length));
  }
  WriteLarge(file, reinterpret_cast<const uint8_t*>(text.data()), static_cast<int64_t>(length));
}

namespace {

void WriteItemRecord(CBufferedFile& file, const CBrowserItem& item, const CThumbFrames& thumb) {
  WriteCacheString(file, item.m_strName);
  WriteU32(file, item.m_nFileSize);
  WriteU32(file, static_cast<uint32_t>(item.m_ftLastWrite));
  WriteU32(file, static_cast<uint32_t>(item.m_ftLastWrite >> 32));
  WriteU32(file, static_cast<uint32_t>(item.m_ftCreation));
  WriteU32(file, static_cast<uint32_t>(item.m_ftCreation >> 32));
  WriteU32(file, static_cast<uint32_t>(item.m_bReadOnly));
  WriteU32(file, static_cast<uint32_t>(item.m_bHidden));
  const std::string& cause = item.m_bReadInPart.GetCause();
  WriteU32(file, (item.m_bArchive != 0 ? kRecordArchive : 0u) |
                     (item.m_bReadInPart.IsDamaged() ? kRecordReadInPart : 0u) |
                     (cause.empty() ? 0u : kRecordReadInPartCause));
  WriteU32(file, static_cast<uint32_t>(item.m_nWidth));
  WriteU32(file, static_cast<uint32_t>(item.m_nHeight));
  WriteCacheString(file, item.m_strComment);
  if (!cause.empty()) WriteCacheString(file, cause);
  // The count written is the count of frames held, so the record always
  // carries exactly the blocks it announces.
  const size_t frames = thumb ? thumb->size() : 0;
  WriteU32(file, static_cast<uint32_t>(frames));
  WriteU32(file, static_cast<uint32_t>(item.m_nThumbWidth));
  WriteU32(file, static_cast<uint32_t>(item.m_nThumbHeight));
  WriteU32(file, static_cast<uint32_t>(item.m_nRotation));
  for (size_t i = 0; i < frames; ++i) WriteFrameBlock(file, (*thumb)[i]);
}

}  // namespace

// Stored frames are read for the write without joining the recent thumbnails.
void WriteBrowserItem(CBufferedFile& file, const CBrowserItem& item) {
  WriteItemRecord(file, item, item.GetThumbFrames(false));
}

namespace {

// Frames of a record left in the cache file: read from the open file (never
// reopened by name, so a replaced cache file cannot mix records).
class CCacheFileThumbnail : public CStoredThumbnail {
 public:
  CCacheFileThumbnail(std::shared_ptr<CBufferedFile> file, int64_t offset, int64_t bytes, uint32_t frames,
                      int32_t width, int32_t height)
      : CStoredThumbnail(width, height), m_file(std::move(file)), m_nOffset(offset), m_nBytes(bytes),
        m_nFrames(frames) {}
  CCacheFileThumbnail(const CCacheFileThumbnail& other)
      : CStoredThumbnail(other), m_file(other.m_file), m_nOffset(other.m_nOffset), m_nBytes(other.m_nBytes),
        m_nFrames(other.m_nFrames), m_bUnreadable(other.IsUnreadable()) {}
  CCacheFileThumbnail& operator=(const CCacheFileThumbnail&) = delete;

  void MarkUnreadable() const override { m_bUnreadable.store(true, std::memory_order_relaxed); }
  bool IsUnreadable() const override { return m_bUnreadable.load(std::memory_order_relaxed); }

  CThumbFrames Read() const override {
    try {
      CCacheReader reader(*m_file, m_nOffset, m_nBytes);
      auto frames = std::make_shared<std::vector<CAnimFrame>>(m_nFrames);
      int64_t memory = 0;
      for (CAnimFrame& frame : *frames)
        if (!ReadFrameBlock(reader, frame, false, memory)) return nullptr;
      return frames;
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }

  // The usual record (one 24-bit frame covering the canvas, no mask) is
  // read by one system call, its pixels straight into the image; for a
  // smaller cell into an image this thread keeps for the purpose and
  // reduces from there. Any other record is read as Read does.
  CThumbFrames ReadFitted(int32_t width, int32_t height) const override {
    if (m_nFrames != 1) return CStoredThumbnail::ReadFitted(width, height);
    const int32_t storedWidth = GetWidth(), storedHeight = GetHeight();
    const bool shrink = width > 0 && height > 0 && (width < storedWidth || height < storedHeight);
    if (!shrink && (width != storedWidth || height != storedHeight))
      return CStoredThumbnail::ReadFitted(width, height);
    try {
      thread_local CRasterImage scratch;  // the stored pixels of the last thumbnail shrunk here
      CRasterImage fresh;
      CRasterImage& image = shrink ? scratch : fresh;
      CAnimFrame frame;
      if (!ReadPlainFrame(image, frame)) return CStoredThumbnail::ReadFitted(width, height);
      auto frames = std::make_shared<std::vector<CAnimFrame>>(1);
      (*frames)[0] = std::move(frame);
      (*frames)[0].m_image = image;
      if (!shrink) return frames;
      const int result = ShrinkFrames(frames->data(), 1, storedWidth, storedHeight, width, height);
      // The frames must not keep the scratch image, which the next read overwrites.
      if ((*frames)[0].m_image.m_pixels.SharesBlockWith(scratch.m_pixels)) scratch = CRasterImage();
      return result == IMAGEIO_OK ? frames : nullptr;
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }

 private:
  // Reads the record as one frame block of the canvas's size, 24-bit and
  // without a mask, into image (made anew unless it already is such an
  // image of its own) and frame's position, delay and flags; false when the
  // record is of another shape or cannot be read.
  bool ReadPlainFrame(CRasterImage& image, CAnimFrame& frame) const {
    constexpr int64_t kHeadBytes = 23;  // left, top, delay, flags, width, height, depth, stride
    const int32_t width = GetWidth(), height = GetHeight();
    if (width <= 0 || height <= 0 || CheckImageGeometry(width, height, 24) != IMAGEIO_OK) return false;
    const int64_t stride = RowBytes(width, 24);
    const int64_t pixelBytes = stride * height;
    if (m_nBytes != kHeadBytes + pixelBytes + 4) return false;
    if (image.GetWidth() != width || image.GetHeight() != height || image.GetBitsPerPixel() != 24 ||
        image.GetStride() != stride || image.HasMask() || image.m_pixels.GetRefCount() != 1) {
      image = CRasterImage();
      // Every byte is read over at once: nothing to zero first.
      if (!image.Create(width, height, 24, false)) return false;
    }
    uint8_t head[kHeadBytes], tail[4];
    const CBufferedFile::ReadSpan spans[] = {{head, kHeadBytes}, {image.GetWritableBits(), pixelBytes}, {tail, 4}};
    if (m_file->ReadAtSpans(m_nOffset, spans, 3) != m_nBytes) return false;
    auto u16 = [&](int at) { return static_cast<uint16_t>(head[at] | (head[at + 1] << 8)); };
    auto u32 = [&](const uint8_t* at) {
      return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
             (static_cast<uint32_t>(at[3]) << 24);
    };
    if (u32(head + 7) != static_cast<uint32_t>(width) || u32(head + 11) != static_cast<uint32_t>(height) ||
        u32(head + 15) != 24 || u32(head + 19) != static_cast<uint32_t>(stride) || u32(tail) != 0)
      return false;
    frame.m_nLeft = static_cast<int16_t>(u16(0));
    frame.m_nTop = static_cast<int16_t>(u16(2));
    frame.m_nDelay = u16(4);
    frame.m_nFlags = head[6];
    return true;
  }

  std::shared_ptr<CBufferedFile> m_file;
  int64_t m_nOffset;
  int64_t m_nBytes;
  uint32_t m_nFrames;
  mutable std::atomic<bool> m_bUnreadable{false};  // in the room after m_nFrames
};

}  // namespace

namespace {

// How reading one record went.
enum class RECORD_READ {
  Taken,    // read and checked
  Refused,  // well-formed, but more than a thumbnail can need: passed over
  Damaged,  // the end of the usable data
};

// The fields of a record up to its frame blocks, checked: the reader stands
// at the first frame block after it. frameCount is the count as stored.
bool ReadRecordHead(CCacheReader& reader, CACHE_INDEX_RECORD& record, uint32_t& frameCount) {
  uint32_t size, lwLow, lwHigh, crLow, crHigh, readOnly, hidden, archive, width, height;
  uint32_t thumbWidth, thumbHeight, rotation;
  if (!reader.ReadString(record.strName) || !reader.ReadU32(size) || !reader.ReadU32(lwLow) ||
      !reader.ReadU32(lwHigh) || !reader.ReadU32(crLow) || !reader.ReadU32(crHigh) || !reader.ReadU32(readOnly) ||
      !reader.ReadU32(hidden) || !reader.ReadU32(archive) || !reader.ReadU32(width) || !reader.ReadU32(height) ||
      !reader.ReadString(record.strComment))
    return false;
  std::string cause;
  if ((archive & kRecordReadInPartCause) != 0 && !reader.ReadString(cause)) return false;
  if (!reader.ReadU32(frameCount) || !reader.ReadU32(thumbWidth) || !reader.ReadU32(thumbHeight) ||
      !reader.ReadU32(rotation))
    return false;
  // A thumbnail canvas is a canvas like any other; the frame count cannot
  // exceed the blocks the rest of the file could hold.
  if (thumbWidth > static_cast<uint32_t>(kMaxImageSide) || thumbHeight > static_cast<uint32_t>(kMaxImageSide))
    return false;
  if (frameCount > static_cast<uint64_t>(reader.GetRemaining() / kMinFrameBlock)) return false;
  record.nFileSize = size;
  record.ftLastWrite = (static_cast<uint64_t>(lwHigh) << 32) | lwLow;
  record.ftCreation = (static_cast<uint64_t>(crHigh) << 32) | crLow;
  record.bReadOnly = static_cast<int32_t>(readOnly);
  record.bHidden = static_cast<int32_t>(hidden);
  record.bArchive = (archive & kRecordArchive) != 0 ? 1 : 0;
  record.bReadInPart = (archive & kRecordReadInPart) != 0;
  if (!cause.empty()) record.bReadInPart.AddCause(std::move(cause));
  record.nWidth = static_cast<int32_t>(width);
  record.nHeight = static_cast<int32_t>(height);
  record.nFrames = static_cast<int32_t>(std::min(frameCount, kMaxCachedThumbnailFrames));
  record.nThumbWidth = static_cast<int32_t>(thumbWidth);
  record.nThumbHeight = static_cast<int32_t>(thumbHeight);
  record.nRotation = static_cast<int32_t>(rotation);
  return true;
}

// Passes over the frame blocks of a record, checking them: Refused when
// they are whole and what they hold in memory is over the bound (or refused
// already), Damaged when they are not whole, else Taken.
RECORD_READ PassOverFrames(CCacheReader& reader, uint32_t frameCount, bool refused) {
  CAnimFrame scratch;
  int64_t memory = 0;
  for (uint32_t i = 0; i < frameCount; ++i)
    if (!ReadFrameBlock(reader, scratch, true, memory)) return RECORD_READ::Damaged;
  return refused || frameCount > kMaxCachedThumbnailFrames || memory > kMaxCachedThumbnailBytes
             ? RECORD_READ::Refused
             : RECORD_READ::Taken;
}

// A whole record as an index holds it: the head, then the frame blocks
// checked and passed over.
RECORD_READ ReadIndexRecord(CCacheReader& reader, CACHE_INDEX_RECORD& record) {
  uint32_t frameCount;
  if (!ReadRecordHead(reader, record, frameCount)) return RECORD_READ::Damaged;
  record.nFramesOffset = reader.GetOffset();
  const RECORD_READ result = PassOverFrames(reader, frameCount, false);
  record.nFramesBytes = reader.GetOffset() - record.nFramesOffset;
  return result;
}

// The item's facts of a record (the thumbnail left to the caller).
void TakeRecordFacts(const CACHE_INDEX_RECORD& record, CBrowserItem& item) {
  item.m_strName = record.strName;
  item.m_strComment = record.strComment;
  item.m_nFileSize = record.nFileSize;
  item.m_ftLastWrite = record.ftLastWrite;
  item.m_ftCreation = record.ftCreation;
  item.m_bReadOnly = record.bReadOnly;
  item.m_bHidden = record.bHidden;
  item.m_bArchive = record.bArchive;
  item.m_bReadInPart = record.bReadInPart;
  item.m_nWidth = record.nWidth;
  item.m_nHeight = record.nHeight;
  item.m_nFrames = record.nFrames;
  item.m_nThumbWidth = record.nThumbWidth;
  item.m_nThumbHeight = record.nThumbHeight;
  item.m_nRotation = record.nRotation;
}

}  // namespace

namespace {

// ReadBrowserItem, telling a refused record from a damaged one. A refused
// record leaves item as it was.
RECORD_READ ReadRecord(CCacheReader& reader, CBrowserItem& item, const std::shared_ptr<CBufferedFile>& source) {
  CACHE_INDEX_RECORD record;
  if (source) {
    const RECORD_READ result = ReadIndexRecord(reader, record);
    if (result == RECORD_READ::Taken)
      MakeItemOfRecord(record, item.m_strFolder, MakeStoredThumbnail(record, source), false, item);
    return result;
  }
  uint32_t frameCount;
  if (!ReadRecordHead(reader, record, frameCount)) return RECORD_READ::Damaged;
  // No frame object is made for more frames than a thumbnail can need.
  if (frameCount > kMaxCachedThumbnailFrames) return PassOverFrames(reader, frameCount, true);
  try {
    auto frames = std::make_shared<std::vector<CAnimFrame>>(static_cast<size_t>(frameCount));
    int64_t memory = 0;
    for (uint32_t i = 0; i < frameCount; ++i) {
      if (!ReadFrameBlock(reader, (*frames)[i], false, memory)) return RECORD_READ::Damaged;
      if (memory > kMaxCachedThumbnailBytes) {
        frames.reset();
        return PassOverFrames(reader, frameCount - i - 1, true);
      }
    }
    TakeRecordFacts(record, item);
    item.m_pThumbFrames = std::move(frames);
  } catch (const std::bad_alloc&) {
    return RECORD_READ::Damaged;
  }
  return RECORD_READ::Taken;
}

}  // namespace

bool ReadBrowserItem(CCacheReader& reader, CBrowserItem& item, const std::shared_ptr<CBufferedFile>& source) {
  return ReadRecord(reader, item, source) == RECORD_READ::Taken;
}

CStoredThumb MakeStoredThumbnail(const CACHE_INDEX_RECORD& record, const std::shared_ptr<CBufferedFile>& source) {
  return std::make_shared<CCacheFileThumbnail>(source, record.nFramesOffset, record.nFramesBytes,
                                               static_cast<uint32_t>(record.nFrames), record.nThumbWidth,
                                               record.nThumbHeight);
}

std::vector<CStoredThumb> MakeStoredThumbnails(const std::vector<CACHE_INDEX_RECORD>& records,
                                               const std::shared_ptr<CBufferedFile>& source) {
  auto block = std::make_shared<std::vector<CCacheFileThumbnail>>();
  block->reserve(records.size());
  for (const CACHE_INDEX_RECORD& record : records)
    block->emplace_back(source, record.nFramesOffset, record.nFramesBytes, static_cast<uint32_t>(record.nFrames),
                        record.nThumbWidth, record.nThumbHeight);
  std::vector<CStoredThumb> stored;
  stored.reserve(block->size());
  for (const CCacheFileThumbnail& thumbnail : *block) stored.emplace_back(block, &thumbnail);  // sharing the block
  return stored;
}

void MakeItemOfRecord(const CACHE_INDEX_RECORD& record, const std::string& folder, const CStoredThumb& stored,
                      bool framesNow, CBrowserItem& item) {
  item.m_strFolder = folder;
  TakeRecordFacts(record, item);
  if (!stored) return;
  if (framesNow) {
    item.m_pThumbFrames = stored->Read();
    if (!item.m_pThumbFrames) item.DropThumbnail();
  } else {
    item.m_pStoredThumb = stored;
  }
}

namespace {

// Room for as many records as the file holds if the rest are like the first
// (a folder's thumbnails mostly are), read from recordStart to the reader's
// offset, within bounds that no damaged file can raise: the room reserved,
// at itemSize bytes a record, never takes more than a 128th of the file's
// bytes.
size_t ExpectedRecordCount(const CCacheReader& reader, int64_t recordStart, size_t itemSize) {
  const int64_t recordBytes = std::max<int64_t>(reader.GetOffset() - recordStart + 4, 64);
  return static_cast<size_t>(std::min({reader.GetRemaining() / recordBytes + 1,
                                       reader.GetRemaining() / (128 * static_cast<int64_t>(itemSize)) + 1,
                                       kMaxReservedRecords}));
}

}  // namespace

int ReadCacheIndex(CBufferedFile& file, std::vector<CACHE_INDEX_RECORD>& records) {
  CCacheReader reader(file);
  std::string tag;
  if (!reader.ReadString(tag) || tag != kCacheFileHeader) return 0;
  int count = 0;
  while (reader.ReadString(tag) && tag == kCellTag) {
    const int64_t recordStart = reader.GetOffset();
    CACHE_INDEX_RECORD record;
    const RECORD_READ result = ReadIndexRecord(reader, record);
    if (result == RECORD_READ::Damaged) break;
    if (result == RECORD_READ::Refused) continue;
    if (count == 0)
      records.reserve(records.size() + ExpectedRecordCount(reader, recordStart, sizeof(CACHE_INDEX_RECORD)));
    records.push_back(std::move(record));
    ++count;
  }
  return count;
}

bool CBrowserItemList::WriteCacheFile(const std::string& folder, CBufferedFile& file) const {
  file.BeginBuffer();
  WriteCacheString(file, kCacheFileHeader);
  for (const CBrowserItem& item : *this) {
    if (item.m_strFolder != folder || !item.HasThumbnail()) continue;
    const CThumbFrames thumb = item.GetThumbFrames(false);
    if (!thumb) continue;  // a stored thumbnail that cannot be read any more
    if (!IsCacheableThumbnail(*thumb)) continue;  // the readers would refuse it
    WriteCacheString(file, kCellTag);
    WriteItemRecord(file, item, thumb);
  }
  WriteCacheString(file, kEndTag);
  file.EndBuffer();
  return !file.GetWriteError();
}

namespace {

int ReadCacheRecords(CBrowserItemList& list, const std::string& folder, CBufferedFile& file,
                     const std::shared_ptr<CBufferedFile>& source) {
  CCacheReader reader(file);
  std::string tag;
  if (!reader.ReadString(tag) || tag != kCacheFileHeader) return 0;
  int count = 0;
  while (reader.ReadString(tag) && tag == kCellTag) {
    const int64_t recordStart = reader.GetOffset();
    CBrowserItem item;
    const RECORD_READ result = ReadRecord(reader, item, source);
    if (result == RECORD_READ::Damaged) break;
    if (result == RECORD_READ::Refused) continue;
    item.SetFolder(folder);
    if (count == 0) list.reserve(list.size() + ExpectedRecordCount(reader, recordStart, sizeof(CBrowserItem)));
    list.push_back(std::move(item));
    ++count;
  }
  return count;
}

}  // namespace

int CBrowserItemList::ReadCacheFile(const std::string& folder, CBufferedFile& file) {
  return ReadCacheRecords(*this, folder, file, nullptr);
}

int CBrowserItemList::ReadCacheFile(const std::string& folder, const std::shared_ptr<CBufferedFile>& file) {
  return file ? ReadCacheRecords(*this, folder, *file, file) : 0;
}

// ---------------------------------------------------------------------------

void CCacheFolder::SetRoot(const std::string& root) {
  m_strRoot = root;
  SetFolder(std::string());
}

namespace {

// The levels of a source folder below the cache root: "." and ".." resolved
// first, so a mirror never leaves the root. create(path) is called at each.
template <typename AtLevel>
std::string MirrorFolder(const std::string& root, const std::string& source, AtLevel atLevel) {
  std::string folder = root;
  if (folder.empty() || folder.back() != '/') folder += '/';
  if (source.empty()) return folder;
  const fs::path normal = fs::path(source).lexically_normal();
  for (const fs::path& part : normal) {
    const std::string level = part.string();
    if (level.empty() || level == "/" || level == "." || level == "..") continue;
    folder += level;
    atLevel(folder);
    folder += '/';
  }
  return folder;
}

}  // namespace

void CCacheFolder::SetFolder(const std::string& source) {
  std::error_code ec;
  if (!m_strRoot.empty()) fs::create_directories(m_strRoot, ec);  // errors show later, when a file cannot open
  m_strFolder = MirrorFolder(m_strRoot, source, [](const std::string& level) { mkdir(level.c_str(), kCacheFolderMode); });
}

std::string CCacheFolder::MirrorFolderOf(const std::string& source) const {
  return MirrorFolder(m_strRoot, source, [](const std::string&) {});
}

std::unique_ptr<CBufferedFile> CCacheFolder::OpenForRead(const std::string& name) {
  auto file = std::make_unique<CBufferedFile>();
  if (!file->Open((m_strFolder + name).c_str(), CBufferedFile::kRead)) return nullptr;
  return file;
}

bool CCacheFolder::ReplaceFile(const std::string& name, const std::function<bool(CBufferedFile&)>& write) {
  static std::atomic<unsigned> counter{0};
  const std::string target = m_strFolder + name;
  const std::string temporary =
      m_strFolder + "~" + name + "." + std::to_string(getpid()) + "." + std::to_string(counter++);
  bool ok;
  {
    CBufferedFile file;
    if (!file.Open(temporary.c_str(), CBufferedFile::kWrite)) return false;
    ok = write(file);
    file.Close();
    ok = ok && !file.GetWriteError();
  }
  if (ok) {
    // The data reaches the disk before the name does.
    const int fd = open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    ok = fd >= 0 && fdatasync(fd) == 0;
    if (fd >= 0) close(fd);
  }
  if (ok) ok = std::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) unlink(temporary.c_str());
  return ok;
}

// ---------------------------------------------------------------------------

namespace {

void PurgeTree(const std::string& folder, bool withSubfolders, int& files, int& folders, CANCELPROC cancel) {
  CStatusScope status("Removing " + folder);
  if (DIR* dir = opendir(folder.c_str())) {
    const int dirFd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") {
        struct stat st {};
        if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
          if (S_ISDIR(st.st_mode)) {
            if (withSubfolders) PurgeTree(folder + "/" + name, true, files, folders, cancel);
          } else if (unlinkat(dirFd, name.c_str(), 0) == 0) {
            ++files;  // a symbolic link goes, never what it points to
          }
        }
      }
      if (cancel && cancel()) break;
    }
    closedir(dir);
  }
  if (rmdir(folder.c_str()) == 0) ++folders;
}

}  // namespace

bool PurgeCacheFolder(const std::string& root, const std::string& folder, bool withSubfolders, int& files,
                      int& folders, CANCELPROC cancel) {
  if (root.empty() || folder.empty()) return false;
  const std::string normalRoot = Normalized(root);
  const std::string normalFolder = Normalized(folder);
  if (normalRoot == "/" || normalRoot == ".") return false;
  const bool inside = normalFolder == normalRoot ||
                      (normalFolder.size() > normalRoot.size() &&
                       normalFolder.compare(0, normalRoot.size(), normalRoot) == 0 &&
                       normalFolder[normalRoot.size()] == '/');
  if (!inside) return false;
  // A folder that is itself a link is removed as a link, never followed.
  struct stat st {};
  if (lstat(normalFolder.c_str(), &st) != 0) return true;
  if (!S_ISDIR(st.st_mode)) {
    if (S_ISLNK(st.st_mode) && unlink(normalFolder.c_str()) == 0) ++files;
    return true;
  }
  PurgeTree(normalFolder, withSubfolders, files, folders, cancel);
  return true;
}

std::string FormatPurgeMessage(int files, int folders, const std::string& appName) {
  char text[512];
  std::snprintf(text, sizeof text, "%d file%s and %d folder%s %s been deleted in\n%s's browser cache folder.\n", files,
                files > 1 ? "s" : "", folders, folders > 1 ? "s" : "", files + folders > 1 ? "have" : "has",
                appName.c_str());
  return text;
}
