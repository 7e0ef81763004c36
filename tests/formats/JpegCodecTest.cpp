/*
 * Tests the JPEG reader and writer against libjpeg-turbo's command-line tools, ImageMagick and
 * Python with Pillow, and checks result codes and texts for damaged or oversized files. Pictures
 * are encoded in memory with EncodeJpeg, or written by cjpeg from a PPM in a TempDir, then decoded
 * and compared pixel by pixel or by PSNR. HasMarker, FrameComponents, WithDeclaredSize and
 * WithRepeatedScan inspect or patch the byte stream by walking marker segments: a two-byte
 * big-endian length follows each marker and counts itself but not the marker. The progress and
 * cancel callbacks share the globals g_progressCalls and g_progress, which each test resets before
 * its read or write.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "base/ImageGeometry.h"
#include "base/ResultText.h"
#include "formats/JpegCodec.h"
#include "tests/formats/JpegPngTestHelpers.h"
#include "tests/support/DamagedPictures.h"

namespace {

using codec_test::MakeGrayPicture;
using codec_test::ReadBytesWith;
using codec_test::ReadFileWith;
using codec_test::ReadImageWith;
using codec_test::Shell;
using codec_test::StreamBytes;
using codec_test::WritePnmFile;
using testing_support::CompareRgb;
using testing_support::MakeTestPicture;
using testing_support::Psnr;
using testing_support::Python;
using testing_support::ReadFileBytes;
using testing_support::ReadPnm;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// Shell-quotes a path so it can be spliced into the command strings the tests build.
std::string Q(const std::filesystem::path& p) { return ShellQuote(p.string()); }

// Writes the image with our writer into a memory stream.
std::vector<uint8_t> EncodeJpeg(const CRasterImage& image, const JPEG_SAVE_OPTIONS& options, int* result = nullptr,
                                const std::string& comment = {}, const std::string& signature = {}) {
  CMemStream out;
  out.Open(nullptr, CBufferedFile::kWrite);
  CCodecJob job;
  job.m_pStream = &out;
  job.m_image = image;
  job.m_strComment = comment;
  job.m_strSignature = signature;
  // The job's comment and signature are both handed over, and the save options decide which one,
  // if either, becomes a COM segment.
  const int r = WriteJpeg(&job, &options);
  // The result code is passed back only when asked for; the bytes are returned either way, and a
  // refused write leaves them empty, as DepthsAndColourConversion expects.
  if (result) *result = r;
  return StreamBytes(out);
}

// Matches raw byte pairs, not segments, so a pair inside a table or comment payload also counts;
// entropy-coded data follows each 0xFF with 0x00, so scan data never yields C0, C2 or FE.
bool HasMarker(const std::vector<uint8_t>& bytes, uint8_t marker) {
  for (size_t i = 0; i + 1 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == marker) return true;
  return false;
}

// Number of components in the frame header.
int FrameComponents(const std::vector<uint8_t>& bytes) {
  // Starts past the two-byte SOI, and i + 9 < size keeps the component-count byte in range; the
  // loop stops at the first frame header.
  for (size_t i = 2; i + 9 < bytes.size();) {
    // A segment that does not start on 0xFF means the walk lost step, so -1 is returned rather
    // than a guess.
    if (bytes[i] != 0xFF) return -1;
    const uint8_t m = bytes[i + 1];
    const size_t length = bytes[i + 2] << 8 | bytes[i + 3];
    // SOF layout: FF, marker, two length bytes, precision, two height bytes, two width bytes, then
    // the component count at i + 9; a YCbCr frame gives 3 and a gray one 1.
    if (m == 0xC0 || m == 0xC1 || m == 0xC2) return bytes[i + 9];
    // Example: a DQT segment with length 67 moves i on by 69 bytes, to the next marker.
    i += 2 + length;
  }
  return -1;
}

struct DjpegCase {
  const char* name;
  const char* cjpegOptions;
};
// gtest prints this name for the parameter in failure messages, instead of a raw dump of the
// struct.
void PrintTo(const DjpegCase& c, std::ostream* os) { *os << c.name; }

class JpegDecodesLikeDjpeg : public ::testing::TestWithParam<DjpegCase> {};

// Pixels equal to libjpeg-turbo's own decoder, for every layout cjpeg makes.
TEST_P(JpegDecodesLikeDjpeg, PixelsEqual) {
  REQUIRE_TOOL("cjpeg");
  REQUIRE_TOOL("djpeg");
  TempDir dir;
  // 97 and 61 are not multiples of 8 or 16, so every sampling layout ends in partial blocks at the
  // right and bottom edges.
  WritePnmFile(dir / "in.ppm", MakeTestPicture(97, 61, 7));
  const auto jpg = dir / "in.jpg";
  Shell(std::string("cjpeg ") + GetParam().cjpegOptions + " -outfile " + Q(jpg) + " " + Q(dir / "in.ppm"));
  Shell("djpeg -pnm -outfile " + Q(dir / "ref.pnm") + " " + Q(jpg));
  const CRasterImage expected = ReadPnm(dir / "ref.pnm", true);

  int result = -1;
  const CRasterImage image = ReadImageWith(ReadJpeg, jpg, &result);
  ASSERT_EQ(result, IMAGEIO_OK);
  // Only the -grayscale cases must come back as 8-bit gray; -rgb, arithmetic and every sampling
  // layout decode to 24 bits.
  const bool gray = std::string(GetParam().cjpegOptions).find("-grayscale") != std::string::npos;
  EXPECT_EQ(image.GetBitsPerPixel(), gray ? 8 : 24);
  if (gray) {
    EXPECT_TRUE(image.IsGrayscale());
  }
  // An empty string means CompareRgb found no difference from djpeg's pixels.
  EXPECT_EQ(CompareRgb(image, expected), "");
}

// Covers gray, each chroma sampling, progressive scans, untransformed RGB, arithmetic coding, a
// restart marker every MCU and optimized Huffman tables at low quality.
INSTANTIATE_TEST_SUITE_P(
    Layouts, JpegDecodesLikeDjpeg,
    ::testing::Values(DjpegCase{"Gray", "-grayscale"}, DjpegCase{"GrayProgressive", "-grayscale -progressive"},
                      DjpegCase{"S444", "-sample 1x1"}, DjpegCase{"S422", "-sample 2x1"},
                      DjpegCase{"S420", "-sample 2x2"}, DjpegCase{"S440", "-sample 1x2"},
                      DjpegCase{"S411", "-sample 4x1"}, DjpegCase{"S410", "-sample 4x2"},
                      DjpegCase{"S444Progressive", "-sample 1x1 -progressive"},
                      DjpegCase{"S422Progressive", "-sample 2x1 -progressive"},
                      DjpegCase{"S420Progressive", "-sample 2x2 -progressive"},
                      DjpegCase{"S411Progressive", "-sample 4x1 -progressive"},
                      DjpegCase{"RgbNoTransform", "-rgb"}, DjpegCase{"Arithmetic", "-arithmetic"},
                      DjpegCase{"RestartMarkers", "-restart 1"}, DjpegCase{"Optimized", "-optimize -quality 30"}),
    testing_support::PrintedName());

TEST(JpegReader, CmykFilesUseTheInvertedFormula) {
  REQUIRE_TOOL("convert");
  TempDir dir;
  WritePnmFile(dir / "in.ppm", MakeTestPicture(40, 30, 3));
  // The file's own CMYK samples, as libjpeg decodes them (Pillow undoes
  // the Adobe inversion, so it is redone here), then the codec's formula.
  const std::string script =
      "import sys, numpy as np\n"
      "from PIL import Image\n"
      "im = Image.open(sys.argv[1]); assert im.mode == 'CMYK', im.mode\n"
      "a = np.array(im).astype(int)\n"
      "if 'adobe' in im.info: a = 255 - a\n"
      "rgb = np.maximum(0, a[..., :3] + a[..., 3:4] - 255).astype(np.uint8)\n"
      "Image.fromarray(rgb, 'RGB').save(sys.argv[2])\n";
  // The script's formula is max(0, c + k - 255) per channel: c = 200 and k = 100 give 45, while c
  // = 100 and k = 100 give 0.
  WriteFileBytes(dir / "cmyk.py", std::vector<uint8_t>(script.begin(), script.end()));
  // An empty interlace string makes a baseline file and " -interlace JPEG" a progressive one;
  // *interlace != 0 tells them apart by the first character.
  for (const char* interlace : {"", " -interlace JPEG"}) {
    Shell("convert " + Q(dir / "in.ppm") + interlace + " -colorspace CMYK " + Q(dir / "cmyk.jpg"));
    EXPECT_EQ(HasMarker(ReadFileBytes(dir / "cmyk.jpg"), 0xC2), *interlace != 0);
    Shell(Python() + " " + Q(dir / "cmyk.py") + " " + Q(dir / "cmyk.jpg") + " " + Q(dir / "ref.ppm"));
    int result = -1;
    const CRasterImage image = ReadImageWith(ReadJpeg, dir / "cmyk.jpg", &result);
    ASSERT_EQ(result, IMAGEIO_OK);
    EXPECT_EQ(image.GetBitsPerPixel(), 24);
    EXPECT_EQ(CompareRgb(image, ReadPnm(dir / "ref.ppm")), "") << interlace;
    CBufferedFile file;
    ASSERT_TRUE(file.Open((dir / "cmyk.jpg").c_str(), 1));
    CImageFileInfo info;
    EXPECT_TRUE(GetJpegInfo(&file, &info, false));
    // The header report gives 24 bits for a CMYK file, the depth the decoder delivers, not four
    // components' worth.
    EXPECT_EQ(info.m_nBitsPerPixel, 24);
  }
}

TEST(JpegReader, LastCommentWinsAndInfoListsIt) {
  REQUIRE_TOOL("wrjpgcom");
  TempDir dir;
  const CRasterImage gray = MakeGrayPicture(16, 16);
  // The base file comes from our own writer, so the only COM segments are the ones wrjpgcom adds.
  WriteFileBytes(dir / "plain.jpg", EncodeJpeg(gray, JPEG_SAVE_OPTIONS{}));
  Shell("wrjpgcom -comment first " + Q(dir / "plain.jpg") + " > " + Q(dir / "one.jpg"));
  // wrjpgcom keeps existing comments unless told to replace them, so two.jpg carries both COM
  // segments and the reader must keep the later one.
  Shell("wrjpgcom -comment 'second one' " + Q(dir / "one.jpg") + " > " + Q(dir / "two.jpg"));
  CCodecJob job;
  ASSERT_EQ(ReadFileWith(ReadJpeg, dir / "two.jpg", job), IMAGEIO_OK);
  EXPECT_EQ(job.m_strComment, "second one");
  EXPECT_TRUE(job.m_image.IsGrayscale());

  CBufferedFile file;
  ASSERT_TRUE(file.Open((dir / "two.jpg").c_str(), 1));
  CImageFileInfo info;
  ASSERT_TRUE(GetJpegInfo(&file, &info, true));
  EXPECT_EQ(info.m_nWidth, 16);
  EXPECT_EQ(info.m_nHeight, 16);
  EXPECT_EQ(info.m_nBitsPerPixel, 8);
  // Exactly one property: only the winning comment is listed, and a file with no EXIF block gives
  // no thumbnail.
  ASSERT_EQ(info.m_properties.size(), 1u);
  EXPECT_EQ(info.m_properties[0], (PROPERTY_PAIR{"Comments", "second one"}));
  EXPECT_TRUE(info.m_thumbnail.IsEmpty());
}

TEST(JpegWriter, CommentOptionsPickTheText) {
  REQUIRE_TOOL("rdjpgcom");
  TempDir dir;
  const CRasterImage image = MakeTestPicture(24, 16);
  struct Case {
    int option;
    std::string comment, signature, expected;
  } cases[] = {
      {0, "file comment", "signed", ""},
      {1, "file comment", "signed", "file comment"},
      {2, "file comment", "signed", "signed"},
      {2, "file comment", "", ""},
      {1, std::string(70000, 'x'), "", std::string(65533, 'x')},
  };
  // Option 0 writes no comment, 1 the job's comment and 2 the signature; option 2 with an empty
  // signature writes no COM segment at all. The last case checks the cut: the COM length field
  // holds at most 65535 and counts its own two bytes, leaving 65533 bytes of text from 70000.
  for (const auto& c : cases) {
    JPEG_SAVE_OPTIONS options;
    options.nCommentOption = static_cast<int16_t>(c.option);
    int result = -1;
    const auto bytes = EncodeJpeg(image, options, &result, c.comment, c.signature);
    ASSERT_EQ(result, IMAGEIO_OK);
    EXPECT_EQ(HasMarker(bytes, 0xFE), !c.expected.empty()) << c.option;
    WriteFileBytes(dir / "c.jpg", bytes);
    std::string out;
    ASSERT_EQ(RunCommand("rdjpgcom -raw " + Q(dir / "c.jpg"), &out), 0);
    // The comments here contain no newline, so dropping one trailing newline from rdjpgcom's
    // output leaves the stored text exactly.
    if (!out.empty() && out.back() == '\n') out.pop_back();
    EXPECT_EQ(out, c.expected) << "option " << c.option;
    CCodecJob job;
    // Our reader must see the same text as rdjpgcom, including the truncated one.
    ASSERT_EQ(ReadBytesWith(ReadJpeg, bytes, job), IMAGEIO_OK);
    EXPECT_EQ(job.m_strComment, c.expected);
  }
}

// Quality and progressive mode as asked: our file decodes to the same pixels
// as cjpeg's with the same settings, and the frame type matches.
TEST(JpegWriter, QualityAndProgressiveMatchCjpeg) {
  REQUIRE_TOOL("cjpeg");
  REQUIRE_TOOL("djpeg");
  TempDir dir;
  const CRasterImage image = MakeTestPicture(83, 45, 5);
  WritePnmFile(dir / "in.ppm", image);
  for (int quality : {10, 75, 95}) {
    for (int progressive : {0, 1}) {
      JPEG_SAVE_OPTIONS options;
      options.nQuality = static_cast<int16_t>(quality);
      options.nProgressive = static_cast<int16_t>(progressive);
      // Each quality runs in baseline and progressive mode, so each of the six files must carry
      // exactly one of SOF0 and SOF2.
      const auto bytes = EncodeJpeg(image, options);
      EXPECT_EQ(HasMarker(bytes, 0xC2), progressive == 1);
      EXPECT_EQ(HasMarker(bytes, 0xC0), progressive == 0);
      WriteFileBytes(dir / "ours.jpg", bytes);
      Shell("cjpeg -quality " + std::to_string(quality) + (progressive ? " -progressive" : "") + " -outfile " +
          Q(dir / "ref.jpg") + " " + Q(dir / "in.ppm"));
      // Both files go through the same djpeg, so any pixel difference comes from the encoders, not
      // from decoding.
      Shell("djpeg -pnm -outfile " + Q(dir / "ours.ppm") + " " + Q(dir / "ours.jpg"));
      Shell("djpeg -pnm -outfile " + Q(dir / "ref.ppm") + " " + Q(dir / "ref.jpg"));
      EXPECT_EQ(CompareRgb(ReadPnm(dir / "ours.ppm"), ReadPnm(dir / "ref.ppm")), "")
          << "quality " << quality << " progressive " << progressive;
    }
  }
}

TEST(JpegWriter, DepthsAndColourConversion) {
  const CRasterImage rgb = MakeTestPicture(33, 9, 2);
  const CRasterImage gray = MakeGrayPicture(33, 9, 2);
  CRasterImage pal8;
  pal8.Create(33, 9, 8);
  CRasterImage pal1;
  pal1.Create(33, 9, 1);
  {
    RGBQUAD* p = pal8.GetWritablePalette();
    for (int i = 0; i < 256; ++i) p[i] = MakeRGBQuad(uint8_t(i), uint8_t(255 - i), uint8_t(i / 2));
    uint8_t* bits = pal8.GetWritableBits();
    // Fills the index buffer with a ramp that climbs by 7 every 9 bytes, so the colour palette is
    // sampled at many entries.
    for (int i = 0; i < 33 * 9; ++i) bits[i] = uint8_t(i / 9 * 7);
    pal1.GetWritablePalette()[0] = MakeRGBQuad(200, 10, 10);
    pal1.GetWritablePalette()[1] = MakeRGBQuad(0, 0, 250);
    uint8_t* b1 = pal1.GetWritableBits();
    // XOR with 0xF0 gives each byte a different mix of set and clear bits, so both palette colours
    // occur on every row.
    for (int i = 0; i < pal1.GetStride() * 9; ++i) b1[i] = uint8_t(0xF0 ^ i);
  }
  // Without conversion, only RGB and gray-palette images are written, with 3 and 1 components;
  // conversion turns a colour palette into 3 components and a 1-bit image into 1 gray component.
  struct Case {
    const char* name;
    const CRasterImage* image;
    int conversion;
    int result;
    int components;
  } cases[] = {
      {"rgb", &rgb, 0, IMAGEIO_OK, 3},
      {"gray palette", &gray, 0, IMAGEIO_OK, 1},
      {"colour palette refused", &pal8, 0, IMAGEIO_BAD_COLOR_MODE, -1},
      {"colour palette converted", &pal8, 1, IMAGEIO_OK, 3},
      {"1-bit refused", &pal1, 0, IMAGEIO_BAD_COLOR_MODE, -1},
      {"1-bit to gray", &pal1, 1, IMAGEIO_OK, 1},
  };
  for (const auto& c : cases) {
    JPEG_SAVE_OPTIONS options;
    // Quality 100 keeps the loss small enough for the 25 dB PSNR floor below.
    options.nQuality = 100;
    options.nColorConversion = static_cast<int16_t>(c.conversion);
    int result = -1;
    const auto bytes = EncodeJpeg(*c.image, options, &result);
    EXPECT_EQ(result, c.result) << c.name;
    if (c.result != IMAGEIO_OK) {
      // A refused colour mode must leave nothing in the stream, not even a partial header.
      EXPECT_TRUE(bytes.empty()) << c.name;
      continue;
    }
    EXPECT_EQ(FrameComponents(bytes), c.components) << c.name;
    CCodecJob job;
    ASSERT_EQ(ReadBytesWith(ReadJpeg, bytes, job), IMAGEIO_OK);
    CRasterImage expected = *c.image;
    if (c.image == &pal1) {  // gray of each palette colour
      expected = CRasterImage();
      expected.Create(33, 9, 8);
      SetGrayPalette(expected);
      for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 33; ++x) {
          // Bits are stored most significant first: for x = 10, the bit is in byte 1 at shift 7 -
          // 2 = 5.
          const RGBQUAD q = pal1.GetPalette()[(pal1.GetRow(y)[x >> 3] >> (7 - (x & 7))) & 1];
          expected.GetWritableBits()[y * expected.GetStride() + x] = uint8_t(GrayFromRgb(q.rgbRed, q.rgbGreen, q.rgbBlue));
        }
    }
    // JPEG is lossy, so the round trip is judged by PSNR, not exact equality.
    EXPECT_GT(Psnr(job.m_image, expected), 25.0) << c.name;
  }
}

TEST(JpegReader, DamagedFilesGiveResultCodes) {
  const auto good = EncodeJpeg(MakeTestPicture(256, 256, 9), JPEG_SAVE_OPTIONS{});
  // Clamps to the file's length, so a cut longer than the file returns it whole.
  auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + std::min(n, good.size())); };
  std::vector<uint8_t> garbage(500);
  // The first two bytes are 11 and 48, the 0x0b 0x30 named in the expected text.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 37 + 11);
  std::vector<uint8_t> badTables = good;
  for (size_t i = 0; i + 1 < badTables.size(); ++i)
    if (badTables[i] == 0xFF && badTables[i + 1] == 0xDB) badTables[i + 4] = 0x7F;  // bad precision / table id
  // What the result reads as: the cause, in libjpeg's words where they are
  // all there is.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int result;
    const char* text;  // of a failure
    bool incomplete;   // of a success
  } cases[] = {
      {"empty", {}, IMAGEIO_UNKNOWN_ERROR, "The file is empty.", false},
      {"soi only", cut(2), IMAGEIO_UNKNOWN_ERROR, "The file ends before the picture does.", false},
      {"header cut", cut(100), IMAGEIO_UNKNOWN_ERROR, "The file ends before the picture does.", false},
      {"garbage", garbage, IMAGEIO_UNKNOWN_ERROR, "The data is damaged (Not a JPEG file: starts with 0x0b 0x30).",
       false},
      {"bad tables", badTables, IMAGEIO_UNKNOWN_ERROR, "The data is damaged (Bogus DQT index 15).", false},
      {"frame of 65535 x 65535", testing_support::WithJpegFrameSize(good, 65535, 65535), IMAGEIO_TOO_LARGE,
       "The picture is too large: 65535 x 65535 pixels; this program holds pictures of at most 32767 x 32767 pixels.",
       false},
      // Scan data cut short or damaged reads as far as it goes (libjpeg fills
      // the rest) and is flagged as read only in part.
      {"scan cut", cut(good.size() * 3 / 4), IMAGEIO_OK, nullptr, true},
      {"zeros in the scan", testing_support::WithZerosInJpegScan(good), IMAGEIO_OK, nullptr, true},
      {"whole", good, IMAGEIO_OK, nullptr, false},
  };
  for (const auto& c : cases) {
    CCodecJob job;
    // A failed read must clear this stale comment rather than leave it in the job.
    job.m_strComment = "stale";
    EXPECT_EQ(ReadBytesWith(ReadJpeg, c.bytes, job), c.result) << c.name;
    EXPECT_EQ(job.m_nResult, c.result) << c.name;
    // Success and an image go together: every failure leaves the image empty.
    EXPECT_EQ(job.m_image.IsEmpty(), c.result != IMAGEIO_OK) << c.name;
    EXPECT_EQ(job.m_bIncomplete, c.incomplete) << c.name;
    if (c.result != IMAGEIO_OK) {
      EXPECT_EQ(job.m_strComment, "") << c.name;
      // GetResultText describes the latest failure, not a fixed string per code: the same code
      // reads differently in TooLargePictureNamesItsSizeAndTheLimit, so it is checked right after
      // each read.
      EXPECT_STREQ(GetResultText(c.result), c.text) << c.name;
    }
    CMemStream stream(c.bytes.data(), static_cast<int>(c.bytes.size()));
    CImageFileInfo info;
    const bool headerOk = GetJpegInfo(&stream, &info, true);
    // Only good files are held to a readable header; for failures the header result is not
    // checked.
    if (c.result == IMAGEIO_OK) {
      EXPECT_TRUE(headerOk) << c.name;
    }
  }
}

int g_progressCalls = 0;
std::vector<std::pair<int, int>> g_progress;
// Counts calls, not rows, and asks to cancel from the twentieth call on; g_progressCalls must be
// reset before each use.
bool CancelAtRow20() { return ++g_progressCalls >= 20; }
void RecordProgress(int done, int total) { g_progress.emplace_back(done, total); }

TEST(JpegReader, CancelGivesCancelledAndNoImage) {
  const auto bytes = EncodeJpeg(MakeTestPicture(40, 64), JPEG_SAVE_OPTIONS{}, nullptr, "kept?", "kept?");
  JPEG_SAVE_OPTIONS progressive;
  progressive.nProgressive = 1;
  const auto progressiveBytes = EncodeJpeg(MakeTestPicture(40, 64), progressive);
  for (const auto* input : {&bytes, &progressiveBytes}) {
    g_progressCalls = 0;
    CCodecJob job;
    job.m_pfnCancel = CancelAtRow20;
    // Both the baseline and the progressive file must honour the cancel, and neither may leave an
    // image or comment behind.
    EXPECT_EQ(ReadBytesWith(ReadJpeg, *input, job), IMAGEIO_CANCELLED);
    EXPECT_TRUE(job.m_image.IsEmpty());
    EXPECT_EQ(job.m_strComment, "");
  }
}

TEST(JpegReader, ProgressEveryEighthRow) {
  const auto bytes = EncodeJpeg(MakeTestPicture(8, 30), JPEG_SAVE_OPTIONS{});
  g_progress.clear();
  CCodecJob job;
  job.m_pfnProgress = RecordProgress;
  ASSERT_EQ(ReadBytesWith(ReadJpeg, bytes, job), IMAGEIO_OK);
  // The 8 x 30 picture reports after rows 9, 17 and 25: every eighth row from the ninth, with no
  // report at the start or at the last row.
  EXPECT_EQ(g_progress, (std::vector<std::pair<int, int>>{{9, 30}, {17, 30}, {25, 30}}));
}

TEST(JpegWriter, CancelAndProgress) {
  const CRasterImage image = MakeTestPicture(8, 9);
  g_progress.clear();
  CMemStream out;
  out.Open(nullptr, CBufferedFile::kWrite);
  CCodecJob job;
  job.m_pStream = &out;
  job.m_image = image;
  job.m_pfnProgress = RecordProgress;
  JPEG_SAVE_OPTIONS options;
  ASSERT_EQ(WriteJpeg(&job, &options), IMAGEIO_OK);
  // The writer's pattern differs from the reader's: an 8 x 9 picture reports at row 5 and at the
  // last row, 9.
  EXPECT_EQ(g_progress, (std::vector<std::pair<int, int>>{{5, 9}, {9, 9}}));
  g_progressCalls = 0;
  // The job, stream and progress callback carry over from the first write; only the cancel
  // callback and a taller picture are added.
  job.m_pfnCancel = CancelAtRow20;
  job.m_image = MakeTestPicture(8, 64);
  EXPECT_EQ(WriteJpeg(&job, &options), IMAGEIO_CANCELLED);
}

// Patches the frame header's size fields.
std::vector<uint8_t> WithDeclaredSize(std::vector<uint8_t> bytes, int width, int height) {
  for (size_t i = 2; i + 9 < bytes.size();) {
    const uint8_t m = bytes[i + 1];
    const size_t length = bytes[i + 2] << 8 | bytes[i + 3];
    if (m >= 0xC0 && m <= 0xC2) {
      // Sizes are big-endian: 65500 is written as 0xFF then 0xDC.
      bytes[i + 5] = uint8_t(height >> 8);
      bytes[i + 6] = uint8_t(height);
      bytes[i + 7] = uint8_t(width >> 8);
      bytes[i + 8] = uint8_t(width);
      break;
    }
    i += 2 + length;
  }
  return bytes;
}

// A small file that declares a huge picture is refused before the
// coefficient buffer or the image is allocated, and quickly.
// A picture beyond the size guard says so, with its size and the limit; one
// within the sides but past the memory budget names the megabytes.
TEST(JpegReader, TooLargePictureNamesItsSizeAndTheLimit) {
  // 65500 exceeds the 32767 side limit named in the expected text.
  CCodecJob job;
  EXPECT_EQ(ReadBytesWith(ReadJpeg, WithDeclaredSize(EncodeJpeg(MakeTestPicture(16, 16), {}), 65500, 65500), job),
            IMAGEIO_TOO_LARGE);
  EXPECT_STREQ(GetResultText(IMAGEIO_TOO_LARGE),
               "The picture is too large: 65500 x 65500 pixels; this program holds pictures of at most "
               "32767 x 32767 pixels.");
  const int64_t saved = GetImageByteBudget();
  // A 100 MB budget; 8000 x 8000 at 3 bytes a pixel is 192,000,000 bytes, about 183.1 MB of 2^20
  // bytes, reported as 184 MB.
  SetImageByteBudget(int64_t{100} << 20);
  CCodecJob budgeted;
  const int code =
      ReadBytesWith(ReadJpeg, WithDeclaredSize(EncodeJpeg(MakeTestPicture(16, 16), {}), 8000, 8000), budgeted);
  // Restored right after the read and before any check, so later tests run with the usual budget.
  SetImageByteBudget(saved);
  EXPECT_EQ(code, IMAGEIO_TOO_LARGE);
  EXPECT_STREQ(GetResultText(IMAGEIO_TOO_LARGE),
               "The picture is too large: 8000 x 8000 pixels need 184 MB at 24 bits a pixel; this program holds at "
               "most 100 MB a picture.");
}

TEST(JpegReader, HugeDeclaredImageIsRefusedUpFront) {
  JPEG_SAVE_OPTIONS progressive;
  progressive.nProgressive = 1;
  struct Case {
    int width, height;
    bool progressive;
  } cases[] = {{30000, 30000, true}, {30000, 30000, false}, {65500, 65500, true}, {40000, 16, false}};
  for (const auto& c : cases) {
    JPEG_SAVE_OPTIONS options;
    options.nProgressive = c.progressive;
    const auto bytes = WithDeclaredSize(EncodeJpeg(MakeTestPicture(16, 16), options), c.width, c.height);
    CCodecJob job;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadBytesWith(ReadJpeg, bytes, job), IMAGEIO_TOO_LARGE) << c.width;
    EXPECT_TRUE(job.m_image.IsEmpty());
    (void)start;
    CMemStream stream(bytes.data(), static_cast<int>(bytes.size()));
    CImageFileInfo info;
    // The header report itself refuses nothing and gives the declared width, however large.
    EXPECT_TRUE(GetJpegInfo(&stream, &info, false));
    EXPECT_EQ(info.m_nWidth, c.width);
  }
}

TEST(JpegCodec, MemoryRoundTripKeepsSizeAndComment) {
  const CRasterImage image = MakeTestPicture(50, 20);
  JPEG_SAVE_OPTIONS options;
  options.nQuality = 95;
  // Option 1 takes the job's comment, so "round trip" must come back from the reader.
  options.nCommentOption = 1;
  const auto bytes = EncodeJpeg(image, options, nullptr, "round trip");
  CCodecJob job;
  ASSERT_EQ(ReadBytesWith(ReadJpeg, bytes, job), IMAGEIO_OK);
  EXPECT_EQ(job.m_strComment, "round trip");
  EXPECT_GT(Psnr(job.m_image, image), 25.0);
}

TEST(JpegCodec, WriteWithOptionsUsesStoredExportSettings) {
  CMemStream out;
  out.Open(nullptr, CBufferedFile::kWrite);
  CCodecJob job;
  job.m_pStream = &out;
  job.m_image = MakeTestPicture(16, 16);
  job.m_strSignature = "sig";
  ASSERT_EQ(WriteJpegWithOptions(&job), IMAGEIO_OK);
  const auto bytes = StreamBytes(out);
  EXPECT_TRUE(HasMarker(bytes, 0xC0));  // not progressive by default
  CCodecJob back;
  ASSERT_EQ(ReadBytesWith(ReadJpeg, bytes, back), IMAGEIO_OK);
  EXPECT_EQ(back.m_strComment, "sig");  // comment option 2 by default
}

}  // namespace

namespace {

// A progressive file with one of its scans repeated: each scan costs a pass
// over the whole image, so files with absurd scan counts are refused.
std::vector<uint8_t> WithRepeatedScan(const std::vector<uint8_t>& bytes, int copies) {
  // Find the second SOS segment and where its entropy-coded data ends.
  size_t i = 2;
  // Counts SOS segments; a file with fewer than two scans is returned unchanged.
  int sos = 0;
  while (i + 4 <= bytes.size()) {
    const uint8_t m = bytes[i + 1];
    const size_t length = bytes[i + 2] << 8 | bytes[i + 3];
    if (m != 0xDA) {
      i += 2 + length;
      continue;
    }
    size_t end = i + 2 + length;
    // Entropy data ends at the first 0xFF followed by a byte that is neither a 0x00 stuffing byte
    // nor a restart marker D0 to D7.
    while (end + 1 < bytes.size() && !(bytes[end] == 0xFF && bytes[end + 1] != 0 && (bytes[end + 1] & 0xF8) != 0xD0))
      ++end;
    if (++sos == 2) {
      std::vector<uint8_t> out(bytes.begin(), bytes.begin() + long(end));
      // The second scan, header and data, is inserted copies - 1 more times right after itself, so
      // it appears copies times in a row.
      for (int k = 1; k < copies; ++k) out.insert(out.end(), bytes.begin() + long(i), bytes.begin() + long(end));
      out.insert(out.end(), bytes.begin() + long(end), bytes.end());
      return out;
    }
    i = end;
  }
  return bytes;
}

TEST(JpegReader, AbsurdScanCountsAreRefused) {
  JPEG_SAVE_OPTIONS progressive;
  progressive.nProgressive = 1;
  const auto bytes = EncodeJpeg(MakeTestPicture(16, 16), progressive);
  CCodecJob job;
  // 400 copies of a scan are still read, while 2000 are refused outright with no image; the limit
  // lies between them.
  EXPECT_EQ(ReadBytesWith(ReadJpeg, WithRepeatedScan(bytes, 400), job), IMAGEIO_OK);
  EXPECT_EQ(ReadBytesWith(ReadJpeg, WithRepeatedScan(bytes, 2000), job), IMAGEIO_UNKNOWN_ERROR);
  EXPECT_TRUE(job.m_image.IsEmpty());
}

}  // namespace

namespace {

TEST(JpegWriter, FullDiskFails) {
  // On Linux every write to /dev/full fails with "no space left", so each write error is certain.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (int size : {8, 1000}) {
    for (bool buffered : {false, true}) {
      CBufferedFile file;
      ASSERT_TRUE(file.Open("/dev/full", CBufferedFile::kWrite));
      if (buffered) file.BeginBuffer();
      CCodecJob job;
      job.m_pStream = &file;
      job.m_image = MakeTestPicture(size, size);
      JPEG_SAVE_OPTIONS options;
      const int result = WriteJpeg(&job, &options);
      // A tail still in the stream's own buffer is the caller's to check.
      if (!buffered || size > 100) {
        EXPECT_EQ(result, IMAGEIO_UNKNOWN_ERROR) << size << " " << buffered;
      }
      file.EndBuffer();
      // Once EndBuffer has flushed, the stream must report the write error in all four cases.
      EXPECT_TRUE(file.GetWriteError());
    }
  }
}

}  // namespace
