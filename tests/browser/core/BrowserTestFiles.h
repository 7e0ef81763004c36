#pragma once
// Test files for the browser core: thumbnails made in memory, pictures
// written by the program's own writer, and JPEG photographs with EXIF
// thumbnails made with ImageMagick and exiftool; files left alone by their
// writer; the memory the process holds.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "browser/core/BrowserItem.h"
#include "formats/ImageFile.h"
#include "imaging/AnimFrame.h"
#include "tests/support/TestSupport.h"

namespace browser_test {

namespace fs = std::filesystem;

// While it lives, files may grow to a few bytes only: a disk that is full
// (writes fail with EFBIG instead of raising SIGXFSZ).
class FullDisk {
 public:
  explicit FullDisk(rlim_t bytes) : m_oldHandler(std::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &m_old);
    rlimit now = m_old;
    now.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &now);
  }
  ~FullDisk() {
    ::setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

 private:
  void (*m_oldHandler)(int);
  rlimit m_old{};
};

using testing_support::kAddressSanitizer;

// A field of /proc/self/status in bytes (VmRSS, VmHWM), -1 when missing.
inline int64_t StatusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, field.size() + 1, field + ":") == 0) return std::stoll(line.substr(field.size() + 1)) * 1024;
  return -1;
}

// The process's resident peak from now on, above what is resident now.
class PeakGrowth {
 public:
  PeakGrowth() {
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again at what is resident
    m_nStart = StatusBytes("VmRSS");
  }
  int64_t Bytes() const { return StatusBytes("VmHWM") - m_nStart; }

 private:
  int64_t m_nStart;
};

// Bytes the allocator hands out now (held, not peak).
inline int64_t HeldBytes() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<int64_t>(info.uordblks + info.hblkhd);
}

// A one-frame 24-bit thumbnail of w x h (a test picture).
inline CThumbFrames MakeThumbFrames(int w, int h, unsigned seed = 1) {
  std::vector<CAnimFrame> frames(1);
  frames[0].m_image = testing_support::MakeTestPicture(w, h, seed);
  return std::make_shared<const std::vector<CAnimFrame>>(std::move(frames));
}

inline CBrowserItem MakeItemWithThumb(int imageW, int imageH, int thumbW, int thumbH) {
  CBrowserItem item;
  item.SetFolder("/photos");
  item.m_strName = "a.jpg";
  item.m_nWidth = imageW;
  item.m_nHeight = imageH;
  item.m_nFrames = 1;
  if (thumbW > 0 && thumbH > 0) {
    item.m_nThumbWidth = thumbW;
    item.m_nThumbHeight = thumbH;
    item.m_pThumbFrames = MakeThumbFrames(thumbW, thumbH);
  }
  return item;
}

// A JPEG photograph of w x h; with thumbW > 0 it carries an EXIF thumbnail
// of thumbW x thumbH. Needs convert (and exiftool for the thumbnail).
inline void MakeJpeg(const fs::path& path, int w, int h, int thumbW = 0, int thumbH = 0, int quality = 85) {
  using testing_support::RunCommand;
  using testing_support::ShellQuote;
  const std::string size = std::to_string(w) + "x" + std::to_string(h);
  ASSERT_EQ(RunCommand("convert -size " + size + " gradient:red-blue -quality " + std::to_string(quality) + " " +
                       ShellQuote(path.string())),
            0);
  if (thumbW > 0) {
    const fs::path thumb = path.string() + ".thumb.jpg";
    ASSERT_EQ(RunCommand("convert -size " + std::to_string(thumbW) + "x" + std::to_string(thumbH) +
                         " gradient:yellow-green " + ShellQuote(thumb.string())),
              0);
    ASSERT_EQ(RunCommand("exiftool -q -overwrite_original '-ThumbnailImage<=" + thumb.string() + "' " +
                         ShellQuote(path.string())),
              0);
    fs::remove(thumb);
  }
}

// Writes a test picture with the program's own writer, in the format the
// name says, and gives the file's bytes.
inline std::vector<uint8_t> WritePicture(const fs::path& path, int width, int height, unsigned seed) {
  CImageFileRequest request;
  request.m_strFileName = path.string();
  request.m_frames.emplace_back();
  request.m_frames.back().m_image = testing_support::MakeTestPicture(width, height, seed);
  request.m_nWidth = width;
  request.m_nHeight = height;
  JPEG_SAVE_OPTIONS jpeg;
  GIF_SAVE_OPTIONS gif;
  EXPECT_EQ(WriteImageFile(&request, OVERWRITE_REPLACE, &gif, &jpeg), IMAGEIO_OK) << path;
  return testing_support::ReadFileBytes(path);
}

// The file last written an hour ago: whoever wrote it has long stopped, so
// what its read finds is judged.
inline void LeftAlone(const fs::path& path) {
  const time_t then = std::time(nullptr) - 3600;
  const timespec times[2] = {{then, 0}, {then, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// How many of the message lines (level, text) name a file.
inline int LinesNaming(const std::vector<std::pair<int, std::string>>& lines, const std::string& name) {
  int count = 0;
  for (const auto& line : lines) count += line.second.find(name) != std::string::npos;
  return count;
}

}  // namespace browser_test
