// JPEG files with an EXIF Orientation tag read as they are shown: the whole
// picture, the reduced-scale decode, the header's sizes and the EXIF
// thumbnail, for every orientation 1 to 8; written files carry no tag.

#include <gtest/gtest.h>

#include "formats/ExifParser.h"
#include "formats/ImageFile.h"
#include "formats/JpegCodec.h"
#include "base/ImageGeometry.h"
#include "tests/formats/JpegPngTestHelpers.h"

namespace {

using codec_test::ReadImageWith;
using codec_test::Shell;
using codec_test::WritePnmFile;
using testing_support::CompareRgb;
using testing_support::MakeTestPicture;
using testing_support::ReadPnm;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;

std::string Q(const std::filesystem::path& p) { return ShellQuote(p.string()); }

struct OrientationCase {
  int orientation;
  const char* turn;  // the ImageMagick operation that shows the stored rows upright
};
void PrintTo(const OrientationCase& c, std::ostream* os) { *os << "Orientation" << c.orientation; }

const OrientationCase kOrientations[] = {
    {1, ""},           {2, "-flop"},       {3, "-rotate 180"}, {4, "-flip"},
    {5, "-transpose"}, {6, "-rotate 90"},  {7, "-transverse"}, {8, "-rotate 270"},
};

class JpegOrientation : public ::testing::TestWithParam<OrientationCase> {};

// The stored picture (97 x 61, with a 32 x 20 EXIF thumbnail) decoded by
// libjpeg's own djpeg and turned by ImageMagick is what the reader gives.
TEST_P(JpegOrientation, ReadsAsShown) {
  REQUIRE_TOOL("cjpeg");
  REQUIRE_TOOL("djpeg");
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("exiftool");
  const OrientationCase& c = GetParam();
  TempDir dir;
  WritePnmFile(dir / "in.ppm", MakeTestPicture(97, 61, 3));
  WritePnmFile(dir / "thumb.ppm", MakeTestPicture(32, 20, 4));
  const auto jpg = dir / "in.jpg";
  Shell("cjpeg -sample 1x1 -outfile " + Q(jpg) + " " + Q(dir / "in.ppm"));
  Shell("cjpeg -sample 1x1 -outfile " + Q(dir / "thumb.jpg") + " " + Q(dir / "thumb.ppm"));
  Shell("exiftool -q -overwrite_original -n -Orientation=" + std::to_string(c.orientation) +
        " \"-ThumbnailImage<=" + (dir / "thumb.jpg").string() + "\" " + Q(jpg));
  Shell("djpeg -pnm -outfile " + Q(dir / "stored.ppm") + " " + Q(jpg));
  Shell("convert " + Q(dir / "stored.ppm") + " " + c.turn + " " + Q(dir / "shown.ppm"));
  Shell("djpeg -pnm -outfile " + Q(dir / "thumbStored.ppm") + " " + Q(dir / "thumb.jpg"));
  Shell("convert " + Q(dir / "thumbStored.ppm") + " " + c.turn + " " + Q(dir / "thumbShown.ppm"));
  const CRasterImage shown = ReadPnm(dir / "shown.ppm");
  const bool sideways = c.orientation >= 5;

  int result = -1;
  const CRasterImage image = ReadImageWith(ReadJpeg, jpg, &result);
  ASSERT_EQ(result, IMAGEIO_OK);
  EXPECT_EQ(CompareRgb(image, shown), "");

  // Reduced scale: the box is meant for the shown picture (a 30 x 60 box
  // keeps a sideways 61 x 97 picture at 4/8, an upright 97 x 61 at 3/8).
  CBufferedFile stream;
  ASSERT_TRUE(stream.Open(jpg.c_str(), CBufferedFile::kRead));
  CCodecJob job;
  job.m_pStream = &stream;
  int32_t fullWidth = 0, fullHeight = 0;
  ASSERT_EQ(ReadJpegScaled(&job, kMaxImageSide, 30, 60, &fullWidth, &fullHeight), IMAGEIO_OK);
  EXPECT_EQ(fullWidth, sideways ? 61 : 97);
  EXPECT_EQ(fullHeight, sideways ? 97 : 61);
  EXPECT_EQ(job.m_image.GetWidth(), sideways ? 31 : 37);
  EXPECT_EQ(job.m_image.GetHeight(), sideways ? 49 : 23);

  // The header and the EXIF thumbnail through the file front end.
  CImageFileInfo info;
  ASSERT_TRUE(ReadImageFileInfo(jpg.string(), &info));
  EXPECT_EQ(info.m_nWidth, sideways ? 61 : 97);
  EXPECT_EQ(info.m_nHeight, sideways ? 97 : 61);
  ASSERT_FALSE(info.m_thumbnail.IsEmpty());
  EXPECT_EQ(CompareRgb(info.m_thumbnail, ReadPnm(dir / "thumbShown.ppm")), "");
}

INSTANTIATE_TEST_SUITE_P(EveryTag, JpegOrientation, ::testing::ValuesIn(kOrientations), testing_support::PrintedName());

// Blocks that are not a well-formed orientation read as "as stored".
TEST(ExifOrientation, MalformedBlocksReadAsStored) {
  // "Exif\0\0", little-endian TIFF header, IFD0 at 8 with one entry.
  std::vector<uint8_t> good = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,
                               1, 0, 0x12, 1, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(ReadExifOrientation(good.data(), static_cast<int>(good.size())), 6);
  auto with = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> bytes = good;
    bytes[at] = value;
    return ReadExifOrientation(bytes.data(), static_cast<int>(bytes.size()));
  };
  EXPECT_EQ(with(24, 9), 1);     // value beyond 8
  EXPECT_EQ(with(24, 0), 1);     // value 0
  EXPECT_EQ(with(18, 4), 1);     // a LONG, not a SHORT
  EXPECT_EQ(with(10, 200), 1);   // IFD0 beyond the block
  EXPECT_EQ(with(14, 0), 1);     // an IFD without entries
  EXPECT_EQ(with(0, 'X'), 1);    // not an EXIF block
  EXPECT_EQ(ReadExifOrientation(good.data(), 20), 1);  // cut short
  EXPECT_EQ(ReadExifOrientation(nullptr, 0), 1);
}

// What the program writes is upright and says nothing of a turn: a sideways
// photograph read and written again is read by ImageMagick, which applies
// any orientation tag, as the upright picture.
TEST(JpegOrientation, WrittenFilesCarryNoTag) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("identify");
  TempDir dir;
  const auto jpg = dir / "portrait.jpg";
  Shell("convert -size 320x240 gradient:red-blue " + Q(jpg));
  Shell("exiftool -q -overwrite_original -n -Orientation=6 " + Q(jpg));
  for (const char* name : {"out.jpg", "out.png"}) {
    CImageFileRequest request;
    request.m_strFileName = jpg.string();
    ASSERT_EQ(ReadImageFile(&request), IMAGEIO_OK);
    ASSERT_EQ(request.m_frames.size(), 1u);
    EXPECT_EQ(request.m_frames[0].m_image.GetWidth(), 240);
    EXPECT_EQ(request.m_frames[0].m_image.GetHeight(), 320);
    const auto out = dir / name;
    request.m_strFileName = out.string();
    const JPEG_SAVE_OPTIONS jpegOptions;
    ASSERT_EQ(WriteImageFile(&request, OVERWRITE_REPLACE, nullptr, &jpegOptions), IMAGEIO_OK) << name;
    std::string text;
    ASSERT_EQ(RunCommand("identify -format '%w %h %[orientation]' " + Q(out), &text), 0);
    EXPECT_EQ(text, "240 320 Undefined") << name;
    ASSERT_EQ(RunCommand("convert " + Q(out) + " -auto-orient -format '%w %h' info:", &text), 0);
    EXPECT_EQ(text, "240 320") << name;
  }
}

}  // namespace
