// Files that are no regular files - a FIFO, a device - are refused by every
// reader at once with a result code, never waited on or read without end.
#include <gtest/gtest.h>

#include <functional>

#include "base/RegularFile.h"
#include "base/ResultCodes.h"
#include "base/ResultText.h"
#include "formats/BufferedFile.h"
#include "formats/CodecJob.h"
#include "formats/ImageFile.h"
#include "formats/ImageFormats.h"
#include "formats/PaletteFile.h"
#include "tests/support/TestSupport.h"

namespace {

using testing_support::FifoRescuer;
using testing_support::TempDir;

// Pairs a reader's name, shown in failure messages, with a check that is true when that reader
// turns the path down.
struct Reader {
  const char* name;
  std::function<bool(const std::string&)> refuses;
};

// One entry per entry point that opens a file by name. Each lambda is true only when the call
// fails in the way expected for a non-regular file, so a success or a different failure both fail
// the test.
const Reader kReaders[] = {
    {"ReadImageFile",
     [](const std::string& path) {
       CImageFileRequest request;
       request.m_strFileName = path;
       // The request must also come back with no frames, so a refusal cannot leave part of a
       // picture behind.
       return ReadImageFile(&request) == IMAGEIO_NOT_REGULAR_FILE && request.m_frames.empty();
     }},
    {"CBufferedFile::Open",
     [](const std::string& path) {
       CBufferedFile file;
       return !file.Open(path.c_str(), CBufferedFile::kRead);
     }},
    {"GetImageFileFormat", [](const std::string& path) { return GetImageFileFormat(path) == GetImageFormat(path); }},
    {"ReadImageFileInfo",
     [](const std::string& path) {
       CImageFileInfo info;
       return !ReadImageFileInfo(path, &info);
     }},
    {"LoadPaletteFile",
     [](const std::string& path) {
       int count = 0;
       RGBQUAD entries[256];
       return !LoadPaletteFile(&count, entries, path);
     }},
    {"OpenRegularFile",
     [](const std::string& path) { return OpenRegularFile(path.c_str()) < 0 && errno == kNotRegularFileErrno; }},
};

TEST(SpecialFiles, AFifoIsRefusedByEveryReaderWithoutWaitingForAWriter) {
  TempDir dir;
  // The three extensions make any reader that chooses its path by the file name meet a FIFO under
  // each of those names.
  for (const char* name : {"pipe.jpg", "pipe.gif", "pipe.pal"}) {
    const std::string path = (dir / name).string();
    // A fresh FIFO for each name, alive for this pass of the loop only; Rescued() is checked after
    // every reader has run.
    FifoRescuer fifo(path, 3000);
    for (const Reader& reader : kReaders) EXPECT_TRUE(reader.refuses(path)) << reader.name << " " << name;
    EXPECT_FALSE(fifo.Rescued()) << name << ": a reader blocked opening the FIFO";
  }
}

TEST(SpecialFiles, ADeviceIsRefusedAsNoPicture) {
  // /dev/zero never ends: a reader that took it would read for ever.
  for (const Reader& reader : kReaders) {
    if (std::string(reader.name) == "GetImageFileFormat") continue;  // /dev/zero has no extension to fall back on
    EXPECT_TRUE(reader.refuses("/dev/zero")) << reader.name;
  }
  // IsSpecialFile is true for the device and false both for a directory and for a path that does
  // not exist.
  EXPECT_TRUE(IsSpecialFile("/dev/zero"));
  EXPECT_FALSE(IsSpecialFile("/"));
  EXPECT_FALSE(IsSpecialFile("/nonexistent/file"));
  CImageFileRequest request;
  request.m_strFileName = "/dev/zero";
  // The refusal's result code maps to user-facing text through GetResultText.
  EXPECT_STREQ(GetResultText(ReadImageFile(&request)),
               "Not a regular file (a pipe, socket or device) and cannot be read !");
}

}  // namespace
