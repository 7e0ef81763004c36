// Reduced-scale JPEG decoding for thumbnails: the scale chosen for a box,
// and the pixels against libjpeg-turbo's own scaled decoder (djpeg -scale).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "formats/BufferedFile.h"
#include "formats/JpegCodec.h"
#include "base/ImageGeometry.h"
#include "base/ResultText.h"
#include "tests/support/DamagedPictures.h"
#include "tests/support/TestSupport.h"

namespace {

using testing_support::RunCommand;
using testing_support::TempDir;

struct ScaleCase {
  int box;
  int wantW, wantH;  // the decoded size: the smallest n/8 that keeps the fitted size
};

TEST(JpegScaled, PicksTheSmallestScaleThatKeepsTheFittedSize) {
  REQUIRE_TOOL("convert");
  TempDir dir;
  const std::string path = (dir / "p.jpg").string();
  ASSERT_EQ(RunCommand("convert -size 803x601 gradient:red-blue " + path), 0);
  const ScaleCase cases[] = {
      {100, 101, 76},   // 1/8: 100.4 x 75.2 wanted, sides round up
      {160, 201, 151},  // 2/8
      {300, 302, 226},  // 3/8
      {700, 703, 526},  // 7/8
      {800, 803, 601},  // 8/8: nothing smaller keeps 800 x 599
      {5000, 803, 601}, // a box larger than the picture: full size
      {0, 803, 601},    // no box: full size
  };
  for (const ScaleCase& c : cases) {
    CBufferedFile stream;
    ASSERT_TRUE(stream.Open(path.c_str(), CBufferedFile::kRead));
    CCodecJob job;
    job.m_pStream = &stream;
    int32_t fullW = 0, fullH = 0;
    ASSERT_EQ(ReadJpegScaled(&job, kMaxImageSide, c.box, c.box, &fullW, &fullH), IMAGEIO_OK) << c.box;
    EXPECT_EQ(fullW, 803);
    EXPECT_EQ(fullH, 601);
    EXPECT_EQ(job.m_image.GetWidth(), c.wantW) << c.box;
    EXPECT_EQ(job.m_image.GetHeight(), c.wantH) << c.box;
  }
}

TEST(JpegScaled, MatchesDjpegScaled) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("djpeg");
  TempDir dir;
  const std::string path = (dir / "p.jpg").string();
  ASSERT_EQ(RunCommand("convert -seed 5 -size 640x480 plasma:fractal -quality 90 " + path), 0);
  ASSERT_EQ(RunCommand("djpeg -scale 1/4 -nosmooth -outfile " + (dir / "ref.ppm").string() + " " + path), 0);
  CBufferedFile stream;
  ASSERT_TRUE(stream.Open(path.c_str(), CBufferedFile::kRead));
  CCodecJob job;
  job.m_pStream = &stream;
  ASSERT_EQ(ReadJpegScaled(&job, kMaxImageSide, 160, 160, nullptr, nullptr), IMAGEIO_OK);
  const CRasterImage ref = testing_support::ReadPnm(dir / "ref.ppm");
  ASSERT_EQ(job.m_image.GetWidth(), 160);
  EXPECT_EQ(testing_support::CompareRgb(job.m_image, ref, 2), "");
}

TEST(JpegScaled, RefusesBadInputWithAResultCode) {
  TempDir dir;
  testing_support::WriteFileBytes(dir / "bad.jpg", {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0, 0, 0, 0, 3});
  CBufferedFile stream;
  ASSERT_TRUE(stream.Open((dir / "bad.jpg").c_str(), CBufferedFile::kRead));
  CCodecJob job;
  job.m_pStream = &stream;
  EXPECT_NE(ReadJpegScaled(&job, kMaxImageSide, 100, 100, nullptr, nullptr), IMAGEIO_OK);
  EXPECT_TRUE(job.m_image.IsEmpty());
}

// A scan damaged or cut short is read as far as it goes and flagged as read
// only in part at every scale (libjpeg's corrupt-data warnings do not depend
// on it); the whole file is not.
TEST(JpegScaled, DamagedScanDataIsFlaggedAtEveryScale) {
  REQUIRE_TOOL("convert");
  TempDir dir;
  const std::string path = (dir / "whole.jpg").string();
  ASSERT_EQ(RunCommand("convert -seed 5 -size 640x480 plasma:fractal -quality 90 " + path), 0);
  const std::vector<uint8_t> whole = testing_support::ReadFileBytes(path);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    bool incomplete;
  } files[] = {
      {"whole", whole, false},
      {"zeros in the scan", testing_support::WithZerosInJpegScan(whole), true},
      {"scan cut", testing_support::CutTo(whole, 70), true},
  };
  for (const auto& file : files) {
    testing_support::WriteFileBytes(dir / "p.jpg", file.bytes);
    for (int box : {80, 160, 240, 400, 0}) {  // 1/8, 2/8, 3/8, 5/8 and full size
      CBufferedFile stream;
      ASSERT_TRUE(stream.Open((dir / "p.jpg").c_str(), CBufferedFile::kRead));
      CCodecJob job;
      job.m_pStream = &stream;
      ASSERT_EQ(ReadJpegScaled(&job, kMaxImageSide, box, box, nullptr, nullptr), IMAGEIO_OK) << file.name << " " << box;
      EXPECT_EQ(job.m_bIncomplete, file.incomplete) << file.name << " " << box;
    }
  }
}


// A smooth photo-like picture (two gradients and a chequer) written by libjpeg
// a row at a time, so that even a very large one costs the test no picture in
// memory; quality 50, chroma halved both ways as cameras store it.
void WriteProgressiveJpeg(const std::string& path, int width, int height, bool progressive) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 50, TRUE);
  cinfo.dct_method = JDCT_IFAST;
  // A progressive file in the fewest scans (the DC of every component, then
  // the AC of each): as much as any progressive file to hold while read,
  // quicker to write than libjpeg's usual ten scans.
  static const jpeg_scan_info kScans[] = {
      {3, {0, 1, 2, 0}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, 0}, {1, {1}, 1, 63, 0, 0}, {1, {2}, 1, 63, 0, 0}};
  if (progressive) {
    cinfo.scan_info = kScans;
    cinfo.num_scans = 4;
  }
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(width) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = static_cast<int>(cinfo.next_scanline);
    for (int x = 0; x < width; ++x) {
      row[3 * x] = static_cast<JSAMPLE>(255 * static_cast<int64_t>(x) / width);
      row[3 * x + 1] = static_cast<JSAMPLE>(255 * static_cast<int64_t>(y) / height);
      row[3 * x + 2] = static_cast<JSAMPLE>(128 + ((x / 64 + y / 64) % 2 ? 40 : -40));
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  ASSERT_EQ(std::fclose(file), 0);
}

// A good photo of several scans is read at every scale, however large: the
// decoder keeps the coefficients of the whole picture until its last scan,
// even for a thumbnail of a few dozen pixels. Each picture is told whole
// (not "damaged"), at the size and colour it has.
TEST(JpegScaled, LargeProgressivePhotosReadAsThumbnailsAndWhole) {
  const struct {
    int width, height;
    bool progressive;
    std::vector<int> boxes;  // 0: the whole picture, as opened
  } cases[] = {
      {6000, 4000, true, {100, 160, 0}},
      {6000, 4000, false, {100}},
      {15000, 15000, true, {160}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const std::string path = (dir / "photo.jpg").string();
    WriteProgressiveJpeg(path, c.width, c.height, c.progressive);
    for (int box : c.boxes) {
      SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.progressive ? " progressive" : "") +
                   " in a box of " + std::to_string(box));
      CBufferedFile stream;
      ASSERT_TRUE(stream.Open(path.c_str(), CBufferedFile::kRead));
      CCodecJob job;
      job.m_pStream = &stream;
      int32_t fullW = 0, fullH = 0;
      const int result = ReadJpegScaled(&job, kMaxImageSide, box, box, &fullW, &fullH);
      EXPECT_EQ(result, IMAGEIO_OK) << GetResultText(result);
      if (result != IMAGEIO_OK) continue;
      EXPECT_FALSE(job.m_bIncomplete);
      EXPECT_EQ(fullW, c.width);
      EXPECT_EQ(fullH, c.height);
      const int32_t w = job.m_image.GetWidth(), h = job.m_image.GetHeight();
      if (box == 0) {
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
      } else {  // every box here takes the smallest scale, 1/8
        EXPECT_EQ(w, (c.width + 7) / 8);
        EXPECT_EQ(h, (c.height + 7) / 8);
      }
      // The gradients survive: red grows to the right, green downwards.
      const uint8_t* first = job.m_image.GetBits();
      const uint8_t* last = first + (h - 1) * job.m_image.GetStride() + 3 * (w - 1);
      EXPECT_LT(first[0], 40);
      EXPECT_GT(last[0], 215);
      EXPECT_LT(first[1], 40);
      EXPECT_GT(last[1], 215);
    }
  }
}

}  // namespace
