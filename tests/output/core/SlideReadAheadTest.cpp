/*
 * Tests of reading slide-show pictures ahead of display. PrepareSlide reads one file, turns it by
 * a rotation and composes its first frame fitted to a given client size, and it reports failures
 * and partial reads as leveled messages. CSlideReadAhead serves a list of items through Take and
 * reads an item early after Prefetch; GetReadCount and GetLastWaitMs show whether a Take had to
 * read or wait. Every test first writes real picture files into a TempDir, so each read goes
 * through the image file layer.
 */
#include "output/core/SlideReadAhead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "formats/ImageFile.h"
#include "tests/output/core/SlideShowTestUtil.h"
#include "base/MessageReport.h"
#include "base/ResultText.h"
#include "tests/support/DamagedPictureFiles.h"
#include "tests/support/TestSupport.h"

namespace {

using testing_support::TempDir;

// Writes the picture as a one-frame image file called name in dir and returns the full path. The
// canvas size is stored as int16_t, so test pictures stay far below 32767 pixels a side. A failed
// write is only recorded with EXPECT, so the path is returned even then.
std::string WritePicture(const TempDir& dir, const std::string& name, const CRasterImage& image) {
  CImageFileRequest request;
  request.m_strFileName = (dir / name).string();
  CAnimFrame frame;
  frame.m_image = image;
  request.m_frames.push_back(frame);
  request.m_nWidth = static_cast<int16_t>(image.GetWidth());
  request.m_nHeight = static_cast<int16_t>(image.GetHeight());
  EXPECT_EQ(WriteImageFile(&request, OVERWRITE_REPLACE, nullptr, nullptr), IMAGEIO_OK);
  return request.m_strFileName;
}

// A 400 x 100 picture in a 200 x 150 client is limited by its width: the scale is 0.5, which gives
// 200 x 50. The composed pixels are scaled as well, not only the display size.
TEST(SlideReadAhead, PreparesTheFirstFrameAtScreenSize) {
  TempDir dir;
  const std::string path = WritePicture(dir, "wide.png", testing_support::MakeTestPicture(400, 100, 1));
  const PREPARED_SLIDE slide = PrepareSlide(path, 200, 150);
  ASSERT_EQ(slide.result, IMAGEIO_OK);
  EXPECT_TRUE(slide.messages.empty());
  EXPECT_EQ(slide.image.GetFrameCount(), 1);
  EXPECT_EQ(slide.first.displayWidth, 200);
  EXPECT_EQ(slide.first.displayHeight, 50);
  EXPECT_EQ(slide.first.picture.GetWidth(), 200);
}

TEST(SlideReadAhead, ItemsAreTurnedAsTheBrowserTurnedThem) {
  TempDir dir;
  const std::string path = WritePicture(dir, "wide.png", testing_support::MakeTestPicture(400, 100, 1));
  struct Case {
    int rotation, width, height;
  };
  // A rotation of 90 or -90 swaps the stored width and height, and 0, 180 and 360 keep them. The
  // 1000 x 1000 client is large enough that no scaling hides the turn.
  for (const Case c : {Case{0, 400, 100}, Case{90, 100, 400}, Case{180, 400, 100}, Case{-90, 100, 400}, Case{360, 400, 100}}) {
    const PREPARED_SLIDE slide = PrepareSlide(path, 1000, 1000, nullptr, c.rotation);
    ASSERT_EQ(slide.result, IMAGEIO_OK) << c.rotation;
    EXPECT_EQ(slide.image.m_nWidth, c.width) << c.rotation;
    EXPECT_EQ(slide.image.m_nHeight, c.height) << c.rotation;
    EXPECT_EQ(slide.first.picture.GetWidth(), c.width) << c.rotation;
  }
}

// One unreadable file: an empty bytes value marks a file that is never written. message is a
// prefix that the error text must start with.
struct BadFile {
  const char* name;
  std::string bytes;  // empty: the file does not exist
  const char* message;
};

TEST(SlideReadAhead, DamagedAndVanishedFilesGiveAMessage) {
  TempDir dir;
  const std::string png = WritePicture(dir, "good.png", testing_support::MakeTestPicture(64, 64, 2));
  std::vector<uint8_t> bytes = testing_support::ReadFileBytes(png);
  // Keeping the first half of a valid PNG gives a file that ends in the middle of its data.
  bytes.resize(bytes.size() / 2);
  testing_support::WriteFileBytes(dir / "cut.png", bytes);
  // 500 bytes of one repeated value carry no valid JPEG header.
  testing_support::WriteFileBytes(dir / "noise.jpg", std::vector<uint8_t>(500, 0x5A));
  const BadFile cases[] = {
      {"gone.jpg", "", "Failed to open gone.jpg: the file or its folder does not exist."},
      {"cut.png", "-", "Failed to open cut.png: "},
      {"noise.jpg", "-", "Failed to open noise.jpg: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PREPARED_SLIDE slide = PrepareSlide((dir / c.name).string(), 100, 100);
    EXPECT_NE(slide.result, IMAGEIO_OK);
    EXPECT_TRUE(slide.first.picture.IsEmpty());
    bool found = false;
    // The match is by prefix (rfind at position 0) and by level, because the decoder's reason
    // after the colon can vary.
    for (const auto& [level, text] : slide.messages)
      if (text.rfind(c.message, 0) == 0 && level == MESSAGE_ERROR) found = true;
    // Joins every message so that a failed check prints what was actually reported.
    std::string all;
    for (const auto& m : slide.messages) all += m.second + "|";
    EXPECT_TRUE(found) << all << " result " << slide.result;
  }
}

// A picture read only in part is shown as far as it was read, and said so
// once, naming it.
TEST(SlideReadAhead, APictureReadInPartIsShownAndSaidSo) {
  // scratch receives the files that MakeDamagedPictureFiles builds; dir receives only the damaged
  // copies that are read.
  TempDir dir, scratch;
  const CRasterImage picture = testing_support::MakeTestPicture(96, 64, 4);
  for (const auto& file : testing_support::MakeDamagedPictureFiles(scratch.path(), picture)) {
    // Only the files flagged readInPart are expected to load with a warning.
    if (!file.readInPart) continue;
    SCOPED_TRACE(file.name);
    testing_support::WriteFileBytes(dir / file.name, file.damaged);
    const PREPARED_SLIDE slide = PrepareSlide((dir / file.name).string(), 100, 100);
    EXPECT_EQ(slide.result, IMAGEIO_OK);
    EXPECT_FALSE(slide.first.picture.IsEmpty());
    // Every message above info level counts. Exactly one must appear, and it must name the file.
    int warnings = 0;
    for (const auto& [level, text] : slide.messages)
      if (level != MESSAGE_INFO) {
        ++warnings;
        EXPECT_NE(text.find(file.name), std::string::npos) << text;
      }
    EXPECT_EQ(warnings, 1);
  }
}

TEST(SlideReadAhead, TheNextPictureIsReadWhileTheCurrentOneShows) {
  TempDir dir;
  std::vector<std::string> paths;
  for (int i = 0; i < 3; ++i)
    paths.push_back(WritePicture(dir, "p" + std::to_string(i) + ".png", testing_support::MakeTestPicture(300, 200, i)));
  std::vector<SLIDE_SHOW_ITEM> items;
  for (const auto& p : paths) items.push_back({p, 0});
  // Three 300 x 200 pictures shown in 150 x 100 each scale by 0.5 to 150 x 100.
  CSlideReadAhead ahead(items, 150, 100);
  // Item 0 is not ready, so Take reads it itself and the read count becomes 1.
  PREPARED_SLIDE first = ahead.Take(0);
  EXPECT_EQ(first.result, IMAGEIO_OK);
  ahead.Prefetch(1);
  // Polls for up to ten seconds until the prefetched read brings the count to 2.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ahead.GetReadCount() < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(ahead.GetReadCount(), 2);
  PREPARED_SLIDE second = ahead.Take(1);
  EXPECT_EQ(second.result, IMAGEIO_OK);
  EXPECT_EQ(second.path, paths[1]);
  EXPECT_EQ(ahead.GetLastWaitMs(), 0);  // it was ready
  // Take(1) was served from the read done ahead, so the count stays at 2.
  EXPECT_EQ(ahead.GetReadCount(), 2);
  EXPECT_EQ(second.first.picture.GetWidth(), 150);
}

TEST(SlideReadAhead, AStopWhileWaitingGivesUp) {
  TempDir dir;
  const std::string path = WritePicture(dir, "a.png", testing_support::MakeTestPicture(32, 32, 1));
  int pumps = 0;
  // The pump callback returns true on its first call, and Stop comes before any Take.
  CSlideReadAhead ahead({{path, 0}, {path, 0}}, 100, 100, [&] { return ++pumps >= 1; });
  ahead.Stop();
  // Stop is seen through the free function IsSlideShowClosing, and a Take after it returns
  // IMAGEIO_CANCELLED.
  EXPECT_TRUE(IsSlideShowClosing());
  EXPECT_EQ(ahead.Take(1).result, IMAGEIO_CANCELLED);
}

}  // namespace
