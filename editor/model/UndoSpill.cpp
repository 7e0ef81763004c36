#include "editor/model/UndoSpill.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <system_error>
#include <thread>
#include <vector>
#include <libdeflate.h>

#include "base/Profile.h"
#include "platform/UsableCpus.h"

namespace {

int64_t g_budgetOverride = 0;
int64_t g_queueLimitOverride = 0;

// A record: the header, the table of pieces, then the pieces in the order
// they were finished (each its own raw deflate stream).
//   header: the pixel, palette and mask buffers' sizes; the distance of each
//           one's filter (0: stored as it is, else each byte minus the one
//           that many bytes before, within the piece); the piece size.
//   table:  for each piece, its offset in the record and its length.
constexpr size_t kHeaderWords = 7;

bool WriteAll(int fd, const uint8_t* data, size_t size, int64_t offset) {
  while (size > 0) {
    const ssize_t written = ::pwrite(fd, data, size, offset);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
    offset += written;
  }
  return true;
}

bool ReadAll(int fd, uint8_t* data, size_t size, int64_t offset) {
  while (size > 0) {
    const ssize_t got = ::pread(fd, data, size, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    data += got;
    size -= static_cast<size_t>(got);
    offset += got;
  }
  return true;
}

bool MakeFolder(const std::string& folder) {
  std::string path;
  for (size_t at = 1; at <= folder.size(); ++at)
    if (at == folder.size() || folder[at] == '/') {
      path = folder.substr(0, at);
      if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// One piece of an image: which buffer, where in it and how many bytes.
struct PIECE {
  int buffer = 0;
  size_t at = 0;
  size_t bytes = 0;
};

std::vector<PIECE> CutIntoPieces(const uint64_t (&sizes)[3], size_t pieceBytes) {
  std::vector<PIECE> pieces;
  for (int i = 0; i < 3; ++i)
    for (size_t at = 0; at < sizes[i]; at += pieceBytes)
      pieces.push_back({i, at, std::min<size_t>(pieceBytes, static_cast<size_t>(sizes[i]) - at)});
  return pieces;
}

// Runs body on the calling thread and on as many more as there are CPUs
// the process may use (at most threads in all), and returns once every one
// has returned. A system that refuses more threads runs with the ones it
// gave; any failure to start one (a refused thread, or no memory for it)
// leaves its share to the others, and no started thread is left unjoined.
void RunSideBySide(size_t threads, const std::function<void()>& body) {
  threads = std::min(threads, static_cast<size_t>(GetUsableCpuCount()));
  std::vector<std::thread> helpers;
  try {
    helpers.reserve(threads);
    for (size_t i = 1; i < threads; ++i) helpers.emplace_back(body);
  } catch (const std::exception&) {
  }
  body();
  for (std::thread& helper : helpers) helper.join();
}

// A true-colour image's bytes are stored as differences from the row above
// (on the benchmark's picture half the size of the bytes as they are, and
// quicker to inflate; undoing it costs little); palette indexes and masks
// as they are.
size_t FilterDistance(const CRasterImage& image) {
  return image.HasPixels() && image.GetBitsPerPixel() == 24 ? static_cast<size_t>(image.GetStride()) : 0;
}

// An image read back goes into new memory, whose every 4 KB page costs a
// fault when first written: on the benchmark's 24-megapixel picture the
// faults took twice as long as inflating the pieces. Asked for 2 MB pages
// (where transparent huge pages are "madvise" or "always"), the buffer
// faults once per 2 MB. Only buffers of 32 MB and more are asked for:
// malloc maps each of these on its own (its threshold for that never passes
// 32 MB), so the advice ends with the buffer and never lies on memory the
// heap hands out again. Only the whole pages inside the buffer are asked
// for, so no memory past it comes in; where the system has none, or says
// no, the buffer simply stays in small pages.
void AskForLargePages(uint8_t* data, size_t size) {
  if (size < (size_t{32} << 20)) return;
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pageSize <= 0) return;
  const uintptr_t page = static_cast<uintptr_t>(pageSize);
  const uintptr_t from = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(data) + size) & ~(page - 1);
  if (to > from) (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

// One thread's compressor and buffers, kept from piece to piece.
class CPiecePacker {
 public:
  // libdeflate at level 1 compresses a piece whole (no stream to feed): on
  // the benchmark's picture, rows stored as differences, it takes half the
  // time of zlib's level 1 and leaves an eighth less, and its pieces inflate
  // in a third of the time.
  CPiecePacker() : m_compressor(libdeflate_alloc_compressor(1)) {}
  ~CPiecePacker() {
    if (m_compressor) libdeflate_free_compressor(m_compressor);
  }
  CPiecePacker(const CPiecePacker&) = delete;
  CPiecePacker& operator=(const CPiecePacker&) = delete;

  // The piece compressed as a raw deflate stream (valid until the next
  // call), or null.
  const uint8_t* Pack(const uint8_t* data, size_t size, size_t distance, size_t& packed) {
    if (!m_compressor) return nullptr;
    if (distance > 0 && size > distance) {
      if (!m_filtered) m_filtered = std::make_unique_for_overwrite<uint8_t[]>(CUndoSpillFile::kPieceBytes);
      uint8_t* out = m_filtered.get();
      std::memcpy(out, data, distance);
      for (size_t i = distance; i < size; ++i) out[i] = static_cast<uint8_t>(data[i] - data[i - distance]);
      data = out;
    }
    const size_t bound = libdeflate_deflate_compress_bound(m_compressor, size);
    if (m_nOut < bound) {
      m_out = std::make_unique_for_overwrite<uint8_t[]>(bound);
      m_nOut = bound;
    }
    packed = libdeflate_deflate_compress(m_compressor, data, size, m_out.get(), m_nOut);
    return packed > 0 ? m_out.get() : nullptr;
  }

 private:
  libdeflate_compressor* m_compressor;
  std::unique_ptr<uint8_t[]> m_filtered;
  std::unique_ptr<uint8_t[]> m_out;
  size_t m_nOut = 0;
};

// One thread's decompressor and input buffer, kept from piece to piece.
class CPieceUnpacker {
 public:
  CPieceUnpacker() : m_decompressor(libdeflate_alloc_decompressor()) {}
  ~CPieceUnpacker() {
    if (m_decompressor) libdeflate_free_decompressor(m_decompressor);
  }
  CPieceUnpacker(const CPieceUnpacker&) = delete;
  CPieceUnpacker& operator=(const CPieceUnpacker&) = delete;

  // Reads the piece's stream (length bytes at offset) in one go and inflates
  // it into exactly size bytes at target, undoing the filter; false unless
  // the stream ends right there.
  bool Unpack(int fd, int64_t offset, size_t length, uint8_t* target, size_t size, size_t distance) {
    if (!m_decompressor) return false;
    if (m_nIn < length) {
      m_in = std::make_unique_for_overwrite<uint8_t[]>(length);
      m_nIn = length;
    }
    if (!ReadAll(fd, m_in.get(), length, offset)) return false;
    // Without a place for the count of bytes made, anything but exactly
    // size bytes is an error.
    size_t used = 0;
    if (libdeflate_deflate_decompress_ex(m_decompressor, m_in.get(), length, target, size, &used, nullptr) !=
            LIBDEFLATE_SUCCESS ||
        used != length)
      return false;
    // Row by row (a row is distance bytes): each adds the one above it.
    for (size_t at = distance; distance > 0 && at < size; at += distance) {
      uint8_t* row = target + at;
      const uint8_t* above = row - distance;
      const size_t n = std::min(distance, size - at);
      for (size_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + above[i]);
    }
    return true;
  }

 private:
  libdeflate_decompressor* m_decompressor;
  std::unique_ptr<uint8_t[]> m_in;
  size_t m_nIn = 0;
};

}  // namespace

std::string CUndoSpillFile::GetCacheFolder() {
  std::string root;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/')
    root = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home == '/')
    root = std::string(home) + "/.cache";
  else
    root = "/tmp";
  if (root.back() != '/') root += '/';
  return root + "pictoravell/";
}

CUndoSpillFile::CUndoSpillFile(const std::string& folder) {
  std::string where = folder.empty() ? GetCacheFolder() : folder;
  while (where.size() > 1 && where.back() == '/') where.pop_back();
  if (!MakeFolder(where)) return;
  // A file without a name where the file system allows it; else a named one
  // removed at once. Either way nothing is left behind by a killed process.
  m_fd = ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (m_fd >= 0) return;
  std::string name = where + "/undo-XXXXXX";
  m_fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (m_fd >= 0) ::unlink(name.c_str());
}

CUndoSpillFile::~CUndoSpillFile() {
  if (m_fd >= 0) ::close(m_fd);
}

bool CUndoSpillFile::Write(const CRasterImage& image, RECORD& record, const std::function<bool()>& keepGoing) {
  if (m_fd < 0) return false;
  const CSharedBuffer* buffers[3] = {&image.m_pixels, &image.m_palette, &image.m_mask};
  uint64_t header[kHeaderWords] = {};
  uint64_t sizes[3];
  for (int i = 0; i < 3; ++i) sizes[i] = header[i] = buffers[i]->GetSize() > 0 ? uint64_t(buffers[i]->GetSize()) : 0;
  header[3] = FilterDistance(image);
  header[6] = kPieceBytes;
  const std::vector<PIECE> pieces = CutIntoPieces(sizes, kPieceBytes);
  // The header and the table go in front once every piece is written.
  std::vector<uint64_t> table(kHeaderWords + 2 * pieces.size());
  std::copy(std::begin(header), std::end(header), table.begin());
  const int64_t start = m_nEnd;
  std::mutex mutex;  // guards what follows, and keepGoing's calls
  int64_t end = start + static_cast<int64_t>(table.size() * sizeof(uint64_t));
  size_t next = 0;
  bool ok = true;
  RunSideBySide(pieces.size(), [&] {
    CPiecePacker packer;
    for (;;) {
      {
        std::unique_lock lock(m_readMutex);
        m_readsEnded.wait(lock, [this] { return m_nReads == 0; });
      }
      size_t index;
      {
        std::lock_guard lock(mutex);
        if (!ok || next == pieces.size()) return;
        if (keepGoing && !keepGoing()) {
          ok = false;
          return;
        }
        index = next++;
      }
      const PIECE& piece = pieces[index];
      size_t packed = 0;
      const uint8_t* data =
          packer.Pack(buffers[piece.buffer]->GetData() + piece.at, piece.bytes, header[3 + piece.buffer], packed);
      int64_t at;
      {
        std::lock_guard lock(mutex);
        if (!data) ok = false;
        if (!ok) return;
        at = end;
        end += static_cast<int64_t>(packed);
      }
      if (!WriteAll(m_fd, data, packed, at)) {
        std::lock_guard lock(mutex);
        ok = false;
        return;
      }
      table[kHeaderWords + 2 * index] = static_cast<uint64_t>(at - start);
      table[kHeaderWords + 2 * index + 1] = packed;
    }
  });
  if (ok)
    ok = WriteAll(m_fd, reinterpret_cast<const uint8_t*>(table.data()), table.size() * sizeof(uint64_t), start);
  if (!ok) {
    // Whatever was written is given back.
    Forget({start, end - start});
    return false;
  }
  record = {start, end - start};
  m_nEnd = end;
  return true;
}

bool CUndoSpillFile::Read(const RECORD& record, CRasterImage& image, bool aheadOfWrites) const {
  if (m_fd < 0 || record.offset < 0 || record.length <= 0) return false;
  // Ahead of writes: they take no new piece until the read has ended.
  struct READ_AHEAD {
    const CUndoSpillFile& file;
    const bool ahead;
    READ_AHEAD(const CUndoSpillFile& of, bool aheadOfWrites) : file(of), ahead(aheadOfWrites) {
      if (!ahead) return;
      std::lock_guard lock(file.m_readMutex);
      ++file.m_nReads;
    }
    ~READ_AHEAD() {
      if (!ahead) return;
      {
        std::lock_guard lock(file.m_readMutex);
        --file.m_nReads;
      }
      file.m_readsEnded.notify_all();
    }
  } readAhead(*this, aheadOfWrites);
  const uint64_t length = static_cast<uint64_t>(record.length);
  uint64_t header[kHeaderWords];
  if (length < sizeof(header) || !ReadAll(m_fd, reinterpret_cast<uint8_t*>(header), sizeof(header), record.offset))
    return false;
  const uint64_t sizes[3] = {header[0], header[1], header[2]};
  const uint64_t pieceBytes = header[6];
  for (int i = 0; i < 6; ++i)
    if (header[i] > static_cast<uint64_t>(INT32_MAX)) return false;
  if (pieceBytes != kPieceBytes) return false;
  const std::vector<PIECE> pieces = CutIntoPieces(sizes, static_cast<size_t>(pieceBytes));
  const uint64_t tableBytes = (kHeaderWords + 2 * pieces.size()) * sizeof(uint64_t);
  if (tableBytes > length) return false;
  std::vector<uint64_t> table(2 * pieces.size());
  if (!table.empty() && !ReadAll(m_fd, reinterpret_cast<uint8_t*>(table.data()), table.size() * sizeof(uint64_t),
                                 record.offset + static_cast<int64_t>(sizeof(header))))
    return false;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const uint64_t at = table[2 * i], packed = table[2 * i + 1];
    if (at < tableBytes || at > length || packed == 0 || packed > length - at) return false;
  }
  CRasterImage result;
  CSharedBuffer* targets[3] = {&result.m_pixels, &result.m_palette, &result.m_mask};
  uint8_t* data[3] = {};
  for (int i = 0; i < 3; ++i) {
    if (sizes[i] > 0 && !(data[i] = targets[i]->Allocate(static_cast<int32_t>(sizes[i]), false))) return false;
    if (data[i]) AskForLargePages(data[i], static_cast<size_t>(sizes[i]));
  }
  std::atomic<size_t> next{0};
  std::atomic<bool> ok{true};
  RunSideBySide(pieces.size(), [&] {
    CPieceUnpacker unpacker;
    for (size_t index; ok && (index = next++) < pieces.size();) {
      const PIECE& piece = pieces[index];
      if (!unpacker.Unpack(m_fd, record.offset + static_cast<int64_t>(table[2 * index]),
                           static_cast<size_t>(table[2 * index + 1]), data[piece.buffer] + piece.at, piece.bytes,
                           static_cast<size_t>(header[3 + piece.buffer])))
        ok = false;
    }
  });
  if (!ok) return false;
  image = std::move(result);
  return true;
}

void CUndoSpillFile::Forget(const RECORD& record) {
  if (m_fd < 0 || record.length <= 0) return;
  // Not every file system punches holes: the space is then kept until the
  // file is closed.
  (void)::fallocate(m_fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, record.offset, record.length);
}

int64_t GetImageBytes(const CRasterImage& image) {
  if (image.IsEmpty()) return 0;
  int64_t bytes = int64_t{image.GetStride()} * image.GetHeight() + int64_t{image.GetPaletteSize()} * 4;
  if (image.HasMask()) bytes += int64_t{image.GetMaskStride()} * image.GetHeight();
  return bytes;
}

int64_t GetUndoMemoryBudget() {
  if (g_budgetOverride > 0) return g_budgetOverride;
  const int percent = std::clamp(GetProfileInt("Image Document", "Undo Memory Percent", 25), 1, 90);
  const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
  const int64_t physical = pages > 0 && pageSize > 0 ? int64_t{pages} * pageSize : int64_t{4} << 30;
  return physical / 100 * percent;
}

void SetUndoMemoryBudget(int64_t bytes) { g_budgetOverride = bytes > 0 ? bytes : 0; }

int64_t GetUndoQueueLimit() { return g_queueLimitOverride > 0 ? g_queueLimitOverride : GetUndoMemoryBudget() / 4; }

void SetUndoQueueLimit(int64_t bytes) { g_queueLimitOverride = bytes > 0 ? bytes : 0; }
