/*
 * Wraps a POSIX file descriptor opened for reading or writing, with an optional heap block
 * switched on by BeginBuffer and off by EndBuffer. While the block exists, reads are served from
 * what FillBuffer last read, and writes gather in it until it is full or Seek, EndBuffer or Close
 * flushes it; without it every call goes straight to read or write. m_nCount holds the unread
 * bytes in read mode and the pending bytes in write mode, and m_pCursor points at the next unread
 * byte. Short or failed reads set m_bError, failed writes go through SetWriteError, and ReadAt,
 * ReadAtSpans and MapView work by offset without touching the block.
 */
#include "formats/BufferedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <algorithm>

#include "base/RegularFile.h"

// EndBuffer runs first so pending write bytes reach the descriptor, or unread read bytes are given
// back, before the block is freed and the descriptor closed.
CBufferedFile::~CBufferedFile() {
  if (m_pBuffer) EndBuffer();
  UnmapView();
  if (m_hFile >= 0) Close();
}

bool CBufferedFile::Open(const char* path, int mode) {
  if (m_hFile >= 0 || !path) return false;
  int fd = -1;
  if (mode == kRead) {
    fd = OpenRegularFile(path);  // never a FIFO, socket, device or folder
    if (fd >= 0) {
      struct stat st;
      // A descriptor that is not a regular file is closed here, so a failed open leaves no
      // descriptor behind and m_hFile stays negative.
      if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
      }
    }
  } else if (mode == kWrite) {
    // Write mode always truncates an existing file; the 0666 permissions are reduced by the
    // process umask.
    fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } else {
    return false;
  }
  if (fd < 0) return false;
  m_hFile = fd;
  m_nMode = mode;
  m_nCount = 0;
  // Without a buffer m_pBuffer is null, so the cursor is null too until BeginBuffer sets it.
  m_pCursor = m_pBuffer;
  return true;
}

void CBufferedFile::Close() {
  if (m_nMode == kWrite && m_pBuffer) FlushBuffer();
  UnmapView();
  // A failing close is recorded only for a written file, where it can mean data did not reach the
  // disk.
  if (m_hFile >= 0 && ::close(m_hFile) != 0 && m_nMode == kWrite) SetWriteError(errno);
  m_hFile = -1;
  m_nCount = 0;
  m_nMode = kClosed;
}

int64_t CBufferedFile::Seek(int64_t offset, int origin) {
  // Buffered state is dropped before moving. In read mode the file position is moved back by the
  // unread count: after a fill of 8192 bytes of which 100 were consumed, m_nCount is 8092 and
  // lseek(-8092) leaves the position 100 bytes past the fill's start. This makes Seek(0, kCurrent)
  // return the logical read position.
  if (m_pBuffer) {
    if (m_nMode == kWrite) {
      FlushBuffer();
    } else if (m_nCount > 0 && m_hFile >= 0) {
      // Give back the unread buffered bytes so the file position is logical.
      ::lseek(m_hFile, -static_cast<off_t>(m_nCount), SEEK_CUR);
    }
    m_nCount = 0;
    m_pCursor = m_pBuffer;
  }
  if (m_hFile < 0) return -1;
  int whence = origin == kBegin ? SEEK_SET : origin == kCurrent ? SEEK_CUR : origin == kEnd ? SEEK_END : -1;
  // An unknown origin returns -1, but the buffer has already been flushed or given back.
  if (whence < 0) return -1;
  const off_t pos = ::lseek(m_hFile, static_cast<off_t>(offset), whence);
  return pos < 0 ? -1 : static_cast<int64_t>(pos);
}

void CBufferedFile::BeginBuffer() {
  if (m_pBuffer) return;
  // Tries kBufferSize first, then sizes 512 bytes smaller each time; if every calloc fails, the
  // stream simply stays unbuffered.
  for (int size = kBufferSize; size >= 512; size -= 512) {
    auto* block = static_cast<uint8_t*>(std::calloc(1, static_cast<size_t>(size)));
    if (block) {
      m_pBuffer = block;
      m_nBufferSize = size;
      m_nCount = 0;
      m_pCursor = block;
      return;
    }
  }
}

void CBufferedFile::EndBuffer() {
  if (!m_pBuffer) return;
  if (m_nMode == kWrite && m_nCount > 0) {
    FlushBuffer();
  } else if (m_nMode == kRead && m_nCount > 0 && m_hFile >= 0) {
    ::lseek(m_hFile, -static_cast<off_t>(m_nCount), SEEK_CUR);
  }
  std::free(m_pBuffer);
  m_pBuffer = nullptr;
  m_pCursor = nullptr;
  m_nBufferSize = 0;
  m_nCount = 0;
}

const uint8_t* CBufferedFile::MapView(int64_t* pSize) {
  if (m_nMode != kRead || m_hFile < 0) return nullptr;
  UnmapView();
  const int64_t size = GetSize();
  // An empty file gives no view, since mmap cannot map zero bytes; any earlier view is already
  // unmapped, and pSize is set only on success.
  if (size <= 0 || static_cast<uint64_t>(size) > SIZE_MAX) return nullptr;
  void* view = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, m_hFile, 0);
  if (view == MAP_FAILED) return nullptr;
  m_pView = static_cast<uint8_t*>(view);
  m_nViewSize = static_cast<size_t>(size);
  if (pSize) *pSize = size;
  return m_pView;
}

void CBufferedFile::UnmapView() {
  if (m_pView) ::munmap(m_pView, m_nViewSize);
  m_pView = nullptr;
  m_nViewSize = 0;
}

int64_t CBufferedFile::GetSize() {
  if (m_hFile < 0) return -1;
  struct stat st;
  if (fstat(m_hFile, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

int CBufferedFile::RawRead(void* buffer, int n) {
  if (m_hFile < 0 || m_nMode != kRead) {
    m_bError = true;
    return 0;
  }
  int total = 0;
  auto* out = static_cast<uint8_t*>(buffer);
  // Loops until n bytes arrive or the file ends, retrying on EINTR; only a read that gets nothing
  // sets m_bError here, and Read flags a short one.
  while (total < n) {
    const ssize_t got = ::read(m_hFile, out + total, static_cast<size_t>(n - total));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    total += static_cast<int>(got);
  }
  if (total == 0) m_bError = true;
  return total;
}

int64_t CBufferedFile::ReadAt(int64_t offset, void* buffer, int64_t n) {
  if (m_hFile < 0 || m_nMode != kRead || offset < 0 || n < 0) return -1;
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t total = 0;
  while (total < n) {
    // pread leaves the descriptor's position and the buffer as they are; reaching the end of the
    // file returns fewer than n bytes, not -1.
    const ssize_t got = ::pread(m_hFile, out + total, static_cast<size_t>(n - total), static_cast<off_t>(offset + total));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    total += got;
  }
  return total;
}

int64_t CBufferedFile::ReadAtSpans(int64_t offset, const ReadSpan* spans, int count) {
  if (offset < 0 || count < 0) return -1;
  int64_t total = 0, wanted = 0;
  for (int i = 0; i < count; ++i) {
    if (spans[i].n < 0) return -1;
    wanted += spans[i].n;
  }
  constexpr int kMostSpans = 8;
  if (m_hFile < 0 || m_nMode != kRead || count > kMostSpans) {
    // Another kind of stream (ReadAt overridden), or many pieces: one at a time.
    for (int i = 0; i < count; ++i) {
      const int64_t got = ReadAt(offset + total, spans[i].buffer, spans[i].n);
      if (got < 0) return -1;
      total += got;
      // The fallback stops at the first short span, so the total counts bytes only up to the end
      // of the file.
      if (got < spans[i].n) break;
    }
    return total;
  }
  iovec pieces[kMostSpans];
  for (int i = 0; i < count; ++i) pieces[i] = iovec{spans[i].buffer, static_cast<size_t>(spans[i].n)};
  int first = 0;
  while (total < wanted) {
    while (first < count && pieces[first].iov_len == 0) ++first;
    const ssize_t got = ::preadv(m_hFile, pieces + first, count - first, static_cast<off_t>(offset + total));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    total += got;
    // A short read: step past what arrived.
    for (size_t left = static_cast<size_t>(got); left > 0 && first < count;) {
      const size_t step = std::min(left, pieces[first].iov_len);
      pieces[first].iov_base = static_cast<uint8_t*>(pieces[first].iov_base) + step;
      pieces[first].iov_len -= step;
      left -= step;
      if (pieces[first].iov_len == 0) ++first;
    }
  }
  return total;
}

void CBufferedFile::RawWrite(const void* buffer, int n) {
  if (m_hFile < 0 || m_nMode != kWrite) {
    SetWriteError(EBADF);
    return;
  }
  const auto* in = static_cast<const uint8_t*>(buffer);
  int done = 0;
  while (done < n) {
    const ssize_t put = ::write(m_hFile, in + done, static_cast<size_t>(n - done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      SetWriteError(put < 0 ? errno : ENOSPC);  // a write that takes nothing: no room
      return;
    }
    done += static_cast<int>(put);
  }
}

void CBufferedFile::FillBuffer() {
  m_pCursor = m_pBuffer;
  m_nCount = 0;
  if (m_hFile < 0 || m_nMode != kRead) {
    m_bError = true;
    return;
  }
  for (;;) {
    // A single read call, which may return fewer bytes than the block holds; the end of the file
    // sets m_bError even when the data simply ended.
    const ssize_t got = ::read(m_hFile, m_pBuffer, static_cast<size_t>(m_nBufferSize));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      m_bError = true;
      return;
    }
    m_nCount = static_cast<int>(got);
    return;
  }
}

void CBufferedFile::FlushBuffer() {
  if (m_nMode == kWrite && m_nCount > 0) RawWrite(m_pBuffer, m_nCount);
  m_nCount = 0;
}

uint8_t CBufferedFile::ReadByte() {
  if (m_pBuffer && m_nMode == kRead) {
    // At the end of the data this returns 0, which cannot be told apart from a zero byte; only the
    // error flag shows it.
    if (m_nCount == 0) {
      FillBuffer();
      if (m_nCount == 0) return 0;
    }
    --m_nCount;
    return *m_pCursor++;
  }
  uint8_t b = 0;
  if (RawRead(&b, 1) != 1) return 0;
  return b;
}

uint16_t CBufferedFile::ReadWord() {
  uint8_t b[2] = {0, 0};
  // Read has already set the flag on a short read; on failure the value is 0, not a partial word.
  if (Read(b, 2) != 2) {
    m_bError = true;
    return 0;
  }
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t CBufferedFile::ReadDword() {
  uint8_t b[4] = {0, 0, 0, 0};
  if (Read(b, 4) != 4) {
    m_bError = true;
    return 0;
  }
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
         (static_cast<uint32_t>(b[3]) << 24);
}

int CBufferedFile::Read(void* buffer, int n) {
  if (n <= 0) return 0;
  if (!m_pBuffer || m_nMode != kRead) {
    const int got = RawRead(buffer, n);
    if (got < n) m_bError = true;
    return got;
  }
  auto* out = static_cast<uint8_t*>(buffer);
  int total = 0;
  while (total < n) {
    if (m_nCount == 0) {
      // A large remainder bypasses the drained buffer; RawRead reads until
      // it has everything or the file ends.
      const int want = n - total;
      // Example: with an 8192-byte block, an empty buffer and 10000 bytes still wanted, all of
      // them are read straight into the caller's memory.
      if (want >= m_nBufferSize) {
        total += RawRead(out + total, want);
        break;
      }
      FillBuffer();
      if (m_nCount == 0) break;
    }
    const int chunk = std::min(m_nCount, n - total);
    std::memcpy(out + total, m_pCursor, static_cast<size_t>(chunk));
    m_pCursor += chunk;
    m_nCount -= chunk;
    total += chunk;
  }
  if (total < n) m_bError = true;
  return total;
}

void CBufferedFile::WriteByte(uint8_t value) {
  if (m_pBuffer && m_nMode == kWrite) {
    // A full block is flushed before the byte is stored, so m_nCount never exceeds m_nBufferSize.
    if (m_nCount == m_nBufferSize) FlushBuffer();
    m_pBuffer[m_nCount++] = value;
    return;
  }
  RawWrite(&value, 1);
}

void CBufferedFile::WriteWord(uint16_t value) {
  const uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  Write(b, 2);
}

void CBufferedFile::WriteDword(uint32_t value) {
  const uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                        static_cast<uint8_t>(value >> 24)};
  Write(b, 4);
}

void CBufferedFile::Write(const void* buffer, int n) {
  if (n <= 0) return;
  if (!m_pBuffer || m_nMode != kWrite) {
    RawWrite(buffer, n);
    return;
  }
  const auto* in = static_cast<const uint8_t*>(buffer);
  while (n > 0) {
    // Example: with an 8192-byte block holding 8000 bytes, writing 500 copies 192, flushes, then
    // copies the other 308.
    if (m_nCount == m_nBufferSize) FlushBuffer();
    const int chunk = std::min(m_nBufferSize - m_nCount, n);
    std::memcpy(m_pBuffer + m_nCount, in, static_cast<size_t>(chunk));
    m_nCount += chunk;
    in += chunk;
    n -= chunk;
  }
}
