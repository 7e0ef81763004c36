#include "editor/model/UndoSpill.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "base/Profile.h"

namespace {

int64_t g_budgetOverride = 0;
int64_t g_queueLimitOverride = 0;

constexpr size_t kChunk = size_t{1} << 20;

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

// The buffer's bytes, or none.
void AddSource(std::vector<std::pair<const uint8_t*, size_t>>& parts, const CSharedBuffer& buffer) {
  parts.emplace_back(buffer.GetData(), buffer.GetSize() > 0 ? static_cast<size_t>(buffer.GetSize()) : 0);
}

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
  std::vector<std::pair<const uint8_t*, size_t>> parts;
  AddSource(parts, image.m_pixels);
  AddSource(parts, image.m_palette);
  AddSource(parts, image.m_mask);
  uint8_t sizes[24];
  for (size_t i = 0; i < 3; ++i) {
    const uint64_t size = parts[i].second;
    std::memcpy(sizes + 8 * i, &size, 8);
  }
  parts.insert(parts.begin(), {sizes, sizeof(sizes)});

  z_stream stream{};
  if (deflateInit2(&stream, 1, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK) return false;
  std::vector<uint8_t> out(kChunk);
  const int64_t start = m_nEnd;
  int64_t at = start;
  bool ok = true;
  for (size_t i = 0; ok && i < parts.size(); ++i) {
    const uint8_t* data = parts[i].first;
    size_t left = parts[i].second;
    const bool last = i + 1 == parts.size();
    do {
      if (keepGoing && !keepGoing()) {
        ok = false;
        break;
      }
      const size_t take = std::min<size_t>(left, kChunk);
      stream.next_in = const_cast<uint8_t*>(data);
      stream.avail_in = static_cast<uInt>(take);
      data += take;
      left -= take;
      const int flush = last && left == 0 ? Z_FINISH : Z_NO_FLUSH;
      int result;
      do {
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        result = deflate(&stream, flush);
        const size_t produced = out.size() - stream.avail_out;
        if (result == Z_STREAM_ERROR || !WriteAll(m_fd, out.data(), produced, at)) {
          ok = false;
          break;
        }
        at += static_cast<int64_t>(produced);
      } while (stream.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    } while (ok && left > 0);
  }
  deflateEnd(&stream);
  if (!ok) {
    // Whatever was written is given back.
    Forget({start, at - start});
    return false;
  }
  record = {start, at - start};
  m_nEnd = at;
  return true;
}

bool CUndoSpillFile::Read(const RECORD& record, CRasterImage& image) const {
  if (m_fd < 0 || record.offset < 0 || record.length <= 0) return false;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  std::vector<uint8_t> in(kChunk);
  int64_t at = record.offset;
  const int64_t end = record.offset + record.length;
  int code = Z_OK;
  // Inflates exactly size bytes into the target.
  auto pull = [&](uint8_t* target, size_t size) {
    while (size > 0) {
      if (code == Z_STREAM_END) return false;
      if (stream.avail_in == 0) {
        if (at >= end) return false;
        const ssize_t got =
            ::pread(m_fd, in.data(), static_cast<size_t>(std::min<int64_t>(end - at, int64_t{kChunk})), at);
        if (got <= 0) return false;
        at += got;
        stream.next_in = in.data();
        stream.avail_in = static_cast<uInt>(got);
      }
      const size_t take = std::min<size_t>(size, kChunk);
      stream.next_out = target;
      stream.avail_out = static_cast<uInt>(take);
      code = inflate(&stream, Z_NO_FLUSH);
      if (code != Z_OK && code != Z_STREAM_END && code != Z_BUF_ERROR) return false;
      const size_t produced = take - stream.avail_out;
      target += produced;
      size -= produced;
    }
    return true;
  };
  CRasterImage result;
  CSharedBuffer* targets[3] = {&result.m_pixels, &result.m_palette, &result.m_mask};
  uint8_t sizes[24];
  bool ok = pull(sizes, sizeof(sizes));
  for (int i = 0; ok && i < 3; ++i) {
    uint64_t size;
    std::memcpy(&size, sizes + 8 * i, 8);
    if (size == 0) continue;
    uint8_t* target = size <= static_cast<uint64_t>(INT32_MAX) ? targets[i]->Allocate(static_cast<int32_t>(size), false)
                                                                : nullptr;
    ok = target && pull(target, static_cast<size_t>(size));
  }
  // The stream ends right after the last buffer.
  if (ok && code != Z_STREAM_END) {
    uint8_t spare;
    ok = pull(&spare, 1) == false && code == Z_STREAM_END && stream.avail_out == 1;
  }
  inflateEnd(&stream);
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
