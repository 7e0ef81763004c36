// The conversion job: output names, sizes, turns, colour modes, what is
// written where, and that no picture is ever lost or overwritten.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "formats/PaletteFile.h"
#include "formats/PersonalSignature.h"
#include "base/Profile.h"
#include "imaging/StandardPalettes.h"
#include "formats/ToldImageRead.h"
#include "output/core/ImageConverter.h"
#include "output/core/SlideReadAhead.h"
#include "tests/support/DamagedPictureFiles.h"
#include "tests/support/ManyPageTiff.h"
#include "tests/output/core/OutputJobTestSupport.h"

namespace {

using namespace output_test;
using testing_support::RecordingMessageSink;

struct NameCase {
  const char* title;
  int digits;
  int serial;
  const char* folder;
  int format;
  const char* source;
  const char* expected;
};

// MakeOutputPath's naming rules. A serial is zero-padded to the digit count (7 with 4 digits gives
// 0007) but never cut (12345 stays whole). A negative serial or 0 digits drops the number. An
// empty title keeps the source's stem. A folder replaces the source's directory, with or without
// its trailing slash. Format 0 keeps the source's extension, except that .dib becomes .bmp. A
// source with no codec gets a bare dot.
TEST(ImageConverterNames, OutputPathTable) {
  const NameCase cases[] = {
      {"Picture", 4, 7, "", 0, "/p/a.png", "/p/Picture0007.png"},
      {"Picture", 4, 12345, "", 0, "/p/a.png", "/p/Picture12345.png"},
      {"Picture", 4, -1, "", 0, "/p/a.png", "/p/Picture.png"},
      {"Picture", 0, 7, "", 0, "/p/a.png", "/p/Picture.png"},
      {"", 4, 7, "", 0, "/p/a.png", "/p/a.png"},                    // empty title keeps the source's
      {"", 1, 1, "/out", 7, "/p/a.png", "/out/a.jpg"},              // folder without its slash...
      {"", 1, 1, "/out/", 7, "/p/a.png", "/out/a.jpg"},             // ...and with it
      {"", 1, 1, "", 0, "/p/a.dib", "/p/a.bmp"},                    // a DIB is a BMP
      {"", 1, 1, "", 2, "/p/a.png", "/p/a.dib"},
      {"", 1, 1, "", 0, "/p/a.pcd", "/p/a."},                       // no codec: no extension
      {"", 1, 1, "", 0, "/p/a.xyz", "/p/a."},
      {"x", 2, 3, "", 9, "a.png", "x03.tga"},                       // no folder: no leading '/'
      {"", 1, 1, "", 8, "/p/my.photo.jpg", "/p/my.photo.png"},
  };
  // A fresh job for each row, so no title, folder or format carries over from the row before.
  for (const NameCase& c : cases) {
    CImageConverter job;
    job.SetFileTitle(c.title, c.digits);
    job.SetOutputFolder(c.folder);
    job.SetOutputFormat(c.format);
    // The streamed title, serial and source name the failing row.
    EXPECT_EQ(job.MakeOutputPath(c.source, c.serial), c.expected) << c.title << " " << c.serial << " " << c.source;
  }
}

// Carried names: the job's title or the source's own in the form every
// sharing route carries (CarriedFileTitle), the serial after it and kept
// whole when the title is cut.
TEST(ImageConverterNames, CarriedNamesTable) {
  // A 250-character title or stem shows the cut. With serial 7 at 2 digits the stem is 238 L plus
  // "07", 240 characters. With no serial the source's stem is cut to 240 L.
  const std::string wide(250, 'L');
  // Short aliases keep the table rows within reach of each other.
  constexpr CarriedRoute kMail = CarriedRoute::Mail, kWeb = CarriedRoute::Web;
  // A local struct with std::string fields, so that rows can use the run-time 250-character
  // string.
  const struct {
    CarriedRoute route;
    std::string title;
    int digits, serial;
    std::string source, expected;
  } cases[] = {
      {kMail, "", 1, 3, "/p/caf\xe9.png", "/out/caf\uFFFD.jpg"},
      {kMail, "", 1, -1, "/p/two\nlines, it's.png", "/out/two_lines_ it_s.jpg"},
      {kMail, "Mom's", 3, 2, "/p/a.png", "/out/Mom_s002.jpg"},
      {kMail, "Mom's", 3, -1, "/p/a.png", "/out/Mom_s.jpg"},
      {kMail, "a\\b/c", 0, 2, "/p/a.png", "/out/a_b_c.jpg"},
      {kMail, wide, 2, 7, "/p/a.png", "/out/" + std::string(238, 'L') + "07.jpg"},
      {kMail, "", 1, 1, "/p/" + wide + ".png", "/out/" + std::string(240, 'L') + ".jpg"},
      // A web server and its page take commas and apostrophes as they are.
      {kWeb, "", 1, 3, "/p/caf\xe9.png", "/out/caf\uFFFD.jpg"},
      {kWeb, "", 1, -1, "/p/two\nlines, it's.png", "/out/two_lines, it's.jpg"},
      {kWeb, "Mom's", 3, 2, "/p/a.png", "/out/Mom's002.jpg"},
      {kWeb, "a\\b/c", 0, 2, "/p/a.png", "/out/a_b_c.jpg"},
  };
  // The Mail rows turn apostrophes, commas, newlines and both slashes into '_'. The Web rows keep
  // the comma and apostrophe but still replace the newline and slashes. The lone high byte comes
  // out as U+FFFD under both routes.
  for (const auto& c : cases) {
    CImageConverter job;
    job.SetCarriedNames(c.route);
    job.SetFileTitle(c.title.c_str(), c.digits);
    job.SetOutputFolder("/out");
    // The JPEG index is looked up by OutputFormatIndex rather than written as a number, and every
    // expected path ends in .jpg.
    job.SetOutputFormat(OutputFormatIndex(IMAGE_FORMAT_JPEG));
    // Under a carried route even "a\\b/c" and the 250-character title pass CheckFileTitle: they
    // are cleaned or cut, where IsValidFileTitle below refuses a slash.
    EXPECT_TRUE(job.CheckFileTitle()) << c.title;
    EXPECT_EQ(job.MakeOutputPath(c.source, c.serial), c.expected) << c.title << " " << c.serial << " " << c.source;
  }
}

TEST(ImageConverterNames, SettersKeepTheirRules) {
  CImageConverter job;
  job.SetFileTitle("a", 5);
  // The expectations show a null title empties the title but leaves the earlier digit count of 5
  // in place.
  job.SetFileTitle(nullptr, 9);  // a null title keeps the digits
  EXPECT_EQ(job.m_strFileTitle, "");
  EXPECT_EQ(job.m_nDigits, 5);
  // The comment option is clamped to 0..2: -3 gives 0 and 7 gives 2.
  job.SetCommentOption(-3);
  EXPECT_EQ(job.m_nCommentOption, 0);
  job.SetCommentOption(7);
  EXPECT_EQ(job.m_nCommentOption, 2);
  // Options 1 to 3 map to 90, 180 and 270 degrees. Option 0 and anything outside the range, such
  // as 4 or -1, give no turn.
  const int rotations[][2] = {{1, 90}, {2, 180}, {3, 270}, {0, 0}, {4, 0}, {-1, 0}};
  for (auto [option, degrees] : rotations) {
    job.SetRotation(option);
    EXPECT_EQ(job.m_nRotation, degrees) << option;
  }
  EXPECT_TRUE(IsValidFileTitle("Holiday 2026"));
  // Refused: an empty title, the dot names, any slash and a control character such as a tab.
  // Spaces and digits pass.
  for (const char* bad : {"", ".", "..", "a/b", "../x", "tab\there"}) EXPECT_FALSE(IsValidFileTitle(bad)) << bad;
}

// One row for ComputeTargetSize. The fields are the resize mode, the requested width and height
// (-1 leaves a side unset), the percent, the source size, the expected return value and the
// expected output size.
struct SizeCase {
  int mode, width, height, percent, w, h;
  bool ok;
  int W, H;
};

// RESIZE_LIMIT fits the picture into the box and keeps its shape. For 1200x1600 into 640x480 the
// scale is 480/1600 = 0.3, giving 360x480. It never enlarges (320x240 stays), and with width only,
// 400x50 at width 100 gives 50*100/400 = 12.5, reported as 12. RESIZE_FIXED derives a missing side
// (600x400 at width 300 gives height 200), and a 0 side there means keep the source size. A
// failing row still reports what was computed: 1x0, or 30000000x20000000 for the huge percent.
TEST(ImageConverterSizes, TargetSizeTable) {
  const SizeCase cases[] = {
      {RESIZE_LIMIT, 640, 480, 100, 1600, 1200, true, 640, 480},
      {RESIZE_LIMIT, 640, 480, 100, 1200, 1600, true, 360, 480},
      {RESIZE_LIMIT, 640, 480, 100, 320, 240, true, 320, 240},
      {RESIZE_LIMIT, 100, -1, 100, 400, 50, true, 100, 12},
      {RESIZE_LIMIT, -1, -1, 100, 400, 50, true, 400, 50},
      {RESIZE_LIMIT, 0, -1, 100, 400, 50, false, 0, 0},
      {RESIZE_FIXED, 300, -1, 100, 600, 400, true, 300, 200},
      {RESIZE_FIXED, -1, 300, 100, 600, 400, true, 450, 300},
      {RESIZE_FIXED, 300, 300, 100, 600, 400, true, 300, 300},
      {RESIZE_FIXED, 0, 0, 100, 600, 400, true, 600, 400},
      {RESIZE_FIXED, 1, -1, 100, 1000, 10, false, 1, 0},  // the height rounds to 0
      {RESIZE_PERCENT, -1, -1, 50, 101, 51, true, 50, 25},
      {RESIZE_PERCENT, -1, -1, 0, 101, 51, false, 0, 0},
      {RESIZE_PERCENT, -1, -1, 1000000, 3000, 2000, false, 30000000, 20000000},  // beyond the side limit
      {RESIZE_NONE, -1, -1, 100, 7, 9, true, 7, 9},
  };
  for (const SizeCase& c : cases) {
    // Both outputs start at -9, so each row also proves that both sides are written, even when the
    // call fails.
    int W = -9, H = -9;
    EXPECT_EQ(ComputeTargetSize(c.mode, c.width, c.height, c.percent, c.w, c.h, &W, &H), c.ok)
        << c.mode << " " << c.w << "x" << c.h;
    EXPECT_EQ(W, c.W) << c.mode << " " << c.w << "x" << c.h;
    EXPECT_EQ(H, c.H) << c.mode << " " << c.w << "x" << c.h;
  }
}

// Converts one file with the job; returns the output path ("" on failure).
std::string Convert(CImageConverter& job, const fs::path& source, int serial = -1, int* w = nullptr, int* h = nullptr) {
  std::string out;
  // The path filled in by ProcessFile is returned only on success, so callers detect failure by
  // comparing with "".
  return job.ProcessFile(source.c_str(), out, serial, w, h) ? out : std::string();
}

TEST(ImageConverterFiles, LimitWritesTheScaledPictureWhereItSays) {
  TempDir dir;
  struct {
    int w, h, W, H;
  } cases[] = {{1600, 1200, 640, 480}, {1200, 1600, 360, 480}, {320, 240, 320, 240}};
  // The output folder is made before any job runs; the job is only asked to write into it.
  fs::create_directories(dir / "out");
  // Serials run 1 to 3. Building the expected name from "Picture000" plus the serial fits
  // four-digit padding only while the serial stays below 10, which these three cases keep.
  int serial = 1;
  for (auto c : cases) {
    const fs::path source = dir / ("src" + std::to_string(c.w) + ".png");
    WritePicture(source, c.w, c.h);
    CImageConverter job;
    job.SetMaxSize(640, 480);
    // By the name table, format 7 writes .jpg.
    job.SetOutputFormat(7);
    job.SetFileTitle("Picture", 4);
    job.SetOutputFolder((dir / "out").c_str());
    int W = 0, H = 0;
    const std::string out = Convert(job, source, serial, &W, &H);
    const std::string expected = (dir / "out" / ("Picture000" + std::to_string(serial) + ".jpg")).string();
    EXPECT_EQ(out, expected);
    EXPECT_EQ(W, c.W);
    EXPECT_EQ(H, c.H);
    // Reading the file back checks the size on disk, not just the size the job reported.
    const CImageFileRequest back = ReadBack(expected);
    EXPECT_EQ(back.m_nWidth, c.W);
    EXPECT_EQ(back.m_nHeight, c.H);
    // Recycling is off, so the source must still be there.
    EXPECT_TRUE(fs::exists(source));
    ++serial;
  }
  // Another program agrees on the size written.
  REQUIRE_TOOL("identify");
  std::string text;
  // Picture0002 is the 1200x1600 case, which the box cut to 360x480. identify prints its width and
  // height with a space between.
  ASSERT_EQ(testing_support::RunCommand("identify -format '%w %h' " + testing_support::ShellQuote((dir / "out/Picture0002.jpg").string()), &text), 0);
  EXPECT_EQ(text, "360 480");
}

TEST(ImageConverterFiles, PercentAndZeroSides) {
  TempDir dir;
  WritePicture(dir / "a.png", 101, 51);
  CImageConverter job;
  job.SetScale(50);
  job.SetFileTitle("half", 1);
  int W = 0, H = 0;
  // With no folder the result lands beside the source. Format 0 keeps .png, and serial -1 drops
  // the number, giving half.png.
  EXPECT_EQ(Convert(job, dir / "a.png", -1, &W, &H), (dir / "half.png").string());
  EXPECT_EQ(W, 50);
  EXPECT_EQ(H, 25);

  // A side of 0 fails the file and writes nothing.
  for (int option = 0; option < 3; ++option) {
    // Each option zeroes a side a different way: 0 percent, a box 0 wide, or a fixed width of 1
    // that rounds 51*1/101 to height 0.
    CImageConverter zero;
    zero.SetFileTitle("zero", 1);
    if (option == 0) zero.SetScale(0);
    if (option == 1) zero.SetMaxSize(0, -1);
    if (option == 2) zero.SetFixedSize(1, -1);  // 101 x 51 at width 1: height 0
    // Every way fails the file, and no zero.png is left behind.
    EXPECT_EQ(Convert(zero, dir / "a.png"), "") << option;
    EXPECT_FALSE(fs::exists(dir / "zero.png")) << option;
  }
}

TEST(ImageConverterFiles, RotationTurnsCanvasAndPixels) {
  TempDir dir;
  const CRasterImage picture = testing_support::MakeTestPicture(200, 100, 3);
  WritePicture(dir / "a.png", picture);
  CImageConverter job;
  // Option 1 is the 90-degree turn, as SetRotation's table shows.
  job.SetRotation(1);
  job.SetFileTitle("turned", 1);
  int W = 0, H = 0;
  const std::string out = Convert(job, dir / "a.png", -1, &W, &H);
  ASSERT_EQ(out, (dir / "turned.png").string());
  // The 200x100 source comes out 100x200: width and height swap.
  EXPECT_EQ(W, 100);
  EXPECT_EQ(H, 200);
  // The turned result is still one frame, placed at the origin.
  ASSERT_EQ(job.GetRequest().GetFrameCount(), 1);
  EXPECT_EQ(job.GetRequest().m_frames[0].m_nLeft, 0);
  EXPECT_EQ(job.GetRequest().m_frames[0].m_nTop, 0);
  // Clockwise: the turned picture's top row is the source's left column, bottom up.
  const CImageFileRequest back = ReadBack(out);
  ASSERT_EQ(back.GetFrameCount(), 1);
  const CRasterImage& t = back.m_frames[0].m_image;
  ASSERT_EQ(t.GetBitsPerPixel(), 24);
  for (int x : {0, 37, 99})
    for (int y : {0, 101, 199}) {
      // Pixel (x, y) of the turned picture must equal source row 99 - x, column y. For x = 0, y =
      // 0 that is the source's bottom-left pixel, as a clockwise turn requires. The factor 3 is
      // the 24-bit pixel size.
      const uint8_t* got = t.GetRow(y) + 3 * x;
      const uint8_t* want = picture.GetRow(99 - x) + 3 * y;
      ASSERT_EQ(std::vector<uint8_t>(got, got + 3), std::vector<uint8_t>(want, want + 3)) << x << "," << y;
    }
}

// An 8-bit palette image of `colors` distinct colours from a palette.
CRasterImage ColourBars(int width, int height, const RGBQUAD* palette, int colors) {
  CRasterImage image;
  // 8 bits a pixel, so a pixel byte is a palette index.
  image.Create(width, height, 8);
  // Only the first `colors` palette entries are filled; the rest stay as Create left them.
  for (int i = 0; i < colors; ++i) image.GetWritablePalette()[i] = palette[i];
  uint8_t* bits = image.GetWritableBits();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bits[y * image.GetStride() + x] = static_cast<uint8_t>(x * colors / width);
  return image;
}

TEST(ImageConverterColors, ModesGiveTheirDepths) {
  TempDir dir;
  WritePicture(dir / "a.png", 64, 48);
  struct {
    int mode, palette, bpp;
    bool gray;
  } cases[] = {
      {CM_BITMAP, 3, 1, false},    {CM_INDEXED, PAL_WINDOWS16, 4, false}, {CM_INDEXED, PAL_WINDOWS256, 8, false},
      {CM_INDEXED, PAL_WEB, 8, false}, {CM_INDEXED, PAL_ADAPTIVE, 8, false}, {CM_GRAYSCALE, 3, 8, true},
      {CM_RGB, 3, 24, false},
  };
  int serial = 0;
  for (auto c : cases) {
    CImageConverter job;
    job.SetColorMode(c.mode);
    // The colour count of 256 asked for here is what the fixed palettes replace below.
    job.SetPalette(c.palette, 256, nullptr);
    job.SetOutputFormat(1);  // BMP keeps every depth
    job.SetFileTitle("m", 1);
    // The serial rises each round, so each case writes a file of its own name.
    const std::string out = Convert(job, dir / "a.png", serial++);
    ASSERT_FALSE(out.empty()) << c.mode << " " << c.palette;
    // GetRequest exposes the converted frames held in memory after ProcessFile. The depth is
    // checked there and again in the file read back.
    const CRasterImage& image = job.GetRequest().m_frames[0].m_image;
    EXPECT_EQ(image.GetBitsPerPixel(), c.bpp) << c.mode << " " << c.palette;
    EXPECT_EQ(image.IsGrayscale(), c.gray) << c.mode;
    const CImageFileRequest back = ReadBack(out);
    ASSERT_EQ(back.GetFrameCount(), 1);
    EXPECT_EQ(back.m_frames[0].m_image.GetBitsPerPixel(), c.bpp) << out;
    // Fixed palettes set m_nColors to their own size: 16, 216 or 256.
    if (c.mode == CM_INDEXED && c.palette != PAL_ADAPTIVE) {
      // The loaded palette's size replaces the job's colour count.
      EXPECT_EQ(job.m_nColors, c.palette == PAL_WINDOWS16 ? 16 : c.palette == PAL_WEB ? 216 : 256);
    }
  }
}

TEST(ImageConverterColors, PaletteFileColoursOnly) {
  TempDir dir;
  WritePicture(dir / "a.png", 40, 30);
  RGBQUAD five[5] = {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {0, 0, 0, 0}, {255, 255, 255, 0}};
  // A palette file of exactly five colours.
  ASSERT_TRUE(SavePaletteFile(five, 5, (dir / "five.pal").string()));
  CImageConverter job;
  job.SetColorMode(CM_INDEXED);
  job.SetPalette(PAL_FILE, 256, (dir / "five.pal").c_str());
  job.SetFileTitle("p", 1);
  ASSERT_FALSE(Convert(job, dir / "a.png").empty());
  // The file's five colours replace the 256 asked for.
  EXPECT_EQ(job.m_nColors, 5);
  const CRasterImage& image = job.GetRequest().m_frames[0].m_image;
  // Five colours fit in 4 bits a pixel.
  ASSERT_EQ(image.GetBitsPerPixel(), 4);
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x) {
      // Two pixels a byte, the even x in the high nibble. Every index must be below 5, so only the
      // file's colours are used.
      const int index = (image.GetRow(y)[x / 2] >> (x % 2 ? 0 : 4)) & 15;
      ASSERT_LT(index, 5) << x << "," << y;
    }
}

TEST(ImageConverterColors, MissingOrEmptyPaletteFileFailsWithAMessage) {
  TempDir dir;
  WritePicture(dir / "a.png", 20, 20);
  testing_support::WriteFileBytes(dir / "empty.pal", {});
  testing_support::WriteFileBytes(dir / "text.pal", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'a', 'l'});
  // A FIFO is no palette: the job goes on at once instead of waiting for a writer.
  testing_support::FifoRescuer fifo(dir / "pipe.pal", 3000);
  // A missing file, an empty one, a text file and a FIFO each fail the same way.
  for (const char* name : {"none.pal", "empty.pal", "text.pal", "pipe.pal"}) {
    RecordingMessageSink sink;
    CImageConverter job;
    job.SetColorMode(CM_INDEXED);
    job.SetPalette(PAL_FILE, 256, (dir / name).c_str());
    job.SetFileTitle("p", 1);
    EXPECT_EQ(Convert(job, dir / "a.png"), "") << name;
    EXPECT_FALSE(fs::exists(dir / "p.png")) << name;
    // Exactly one message, an error, and it names the palette file's path.
    ASSERT_EQ(sink.messages.size(), 1u) << name;
    EXPECT_EQ(sink.messages[0].first, MESSAGE_ERROR);
    EXPECT_NE(sink.messages[0].second.find((dir / name).string()), std::string::npos) << sink.messages[0].second;
    // A failed load leaves the colour count at 0.
    EXPECT_EQ(job.m_nColors, 0) << name;
  }
  // FifoRescuer reports whether it had to step in for the FIFO. False means the job never blocked
  // on it.
  EXPECT_FALSE(fifo.Rescued()) << "the palette FIFO was waited on";
}

TEST(ImageConverterColors, AdaptivePaletteIsBuiltPerFrame) {
  TempDir dir;
  RGBQUAD reds[4], blues[4];
  for (int i = 0; i < 4; ++i) {
    // RGBQUAD's order is blue, green, red, reserved. The reds set only the red channel (60, 120,
    // 180, 240) and the blues set only the blue channel.
    reds[i] = RGBQUAD{0, 0, static_cast<uint8_t>(60 + 60 * i), 0};
    blues[i] = RGBQUAD{static_cast<uint8_t>(60 + 60 * i), 0, 0, 0};
  }
  CAnimFrame first, second;
  first.m_image = ColourBars(32, 16, reds, 4);
  second.m_image = ColourBars(32, 16, blues, 4);
  second.m_nDelay = 10;
  // A two-frame GIF, each frame 32x16.
  WriteFrames(dir / "anim.gif", {first, second}, 32, 16);
  CImageConverter job;
  job.SetColorMode(CM_INDEXED);
  job.SetPalette(PAL_ADAPTIVE, 256, nullptr);
  job.SetFileTitle("anim2", 1);
  ASSERT_FALSE(Convert(job, dir / "anim.gif").empty());
  const auto& frames = job.GetRequest().m_frames;
  ASSERT_EQ(frames.size(), 2u);
  // Entries with neither red nor blue are skipped as unused. A red frame's palette fails if any
  // entry has blue, and a blue frame's if any has red.
  auto hasOnly = [](const CRasterImage& image, bool red) {
    for (int i = 0; i < image.GetPaletteSize(); ++i) {
      const RGBQUAD c = image.GetPalette()[i];
      if (c.rgbRed == 0 && c.rgbBlue == 0) continue;  // unused entries
      if (red ? c.rgbBlue != 0 : c.rgbRed != 0) return false;
    }
    return true;
  };
  // Each frame's palette holds only its own hue, so the palette is not shared between the frames.
  EXPECT_TRUE(hasOnly(frames[0].m_image, true));
  EXPECT_TRUE(hasOnly(frames[1].m_image, false));
}

TEST(ImageConverterFiles, AnExistingFileIsNeverOverwritten) {
  TempDir dir;
  fs::create_directories(dir / "out");
  WritePicture(dir / "a.gif", 30, 20);
  // The existing a.gif holds four marker bytes that must survive.
  testing_support::WriteFileBytes(dir / "out/a.gif", {'m', 'i', 'n', 'e'});
  // The link's target does not exist, yet a-1.gif still counts as taken, so the result must be
  // a-2.gif.
  fs::create_symlink(dir / "nowhere.gif", dir / "out/a-1.gif");  // a dangling link takes its name too
  CImageConverter job;
  job.SetOutputFolder((dir / "out").c_str());
  EXPECT_EQ(Convert(job, dir / "a.gif"), (dir / "out/a-2.gif").string());
  EXPECT_EQ(testing_support::ReadFileBytes(dir / "out/a.gif"), (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
  EXPECT_TRUE(fs::is_symlink(dir / "out/a-1.gif"));
  // Writing never went through the link to create its target.
  EXPECT_FALSE(fs::exists(dir / "nowhere.gif"));
  // A width of 30 shows a-2.gif holds the converted picture.
  EXPECT_EQ(ReadBack(dir / "out/a-2.gif").m_nWidth, 30);
}

TEST(ImageConverterFiles, KeptGifFormatUsesTheStoredGifDefaults) {
  TempDir dir;
  WritePicture(dir / "a.gif", 16, 16);
  InstallProfileStore(nullptr);
  WriteProfileInt("GIF export", "Sub type", 0);
  // The first six bytes of a GIF are its version header; the file must be at least that long.
  auto signatureOf = [](const fs::path& path) {
    const auto bytes = testing_support::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.begin() + 6);
  };
  CImageConverter keep;  // format 0: the stored defaults, not the job's GIF89a
  keep.SetFileTitle("keep", 1);
  ASSERT_FALSE(Convert(keep, dir / "a.gif").empty());
  EXPECT_EQ(signatureOf(dir / "keep.gif"), "GIF87a");

  // The stored sub type now differs from the job's own options. Because format 3 is set
  // explicitly, GIF87a shows the job's options win over the stored ones.
  WriteProfileInt("GIF export", "Sub type", 1);
  CImageConverter old;
  old.SetOutputFormat(3);
  old.SetGifOptions(GIF_SAVE_OPTIONS{.nSubType = 0});
  old.SetFileTitle("old", 1);
  ASSERT_FALSE(Convert(old, dir / "a.gif").empty());
  EXPECT_EQ(signatureOf(dir / "old.gif"), "GIF87a");
  InstallProfileStore(nullptr);
}

TEST(ImageConverterFiles, JpegCarriesTheExpandedSignature) {
  TempDir dir;
  WritePicture(dir / "a.png", 32, 32);
  InstallProfileStore(nullptr);
  // Both tokens are set, <FILENAME> and <Date>, in the case written here.
  SetPersonalSignature("Made from <FILENAME> on <Date>");
  CImageConverter job;
  job.SetOutputFormat(7);
  job.SetJpegOptions(JPEG_SAVE_OPTIONS{.nQuality = 90});
  // Option 2 is the highest the setter allows.
  job.SetCommentOption(2);
  job.SetFileTitle("signed", 1);
  ASSERT_FALSE(Convert(job, dir / "a.png").empty());
  const CImageFileRequest back = ReadBack(dir / "signed.jpg");
  // The comment starts with the expanded text and names the written file, signed.jpg, not the
  // source a.png.
  EXPECT_EQ(back.m_strComment.rfind("Made from signed.jpg on ", 0), 0u) << back.m_strComment;
  // No '<' remains, so every token was expanded.
  EXPECT_EQ(back.m_strComment.find('<'), std::string::npos) << back.m_strComment;
  InstallProfileStore(nullptr);
}

TEST(ImageConverterFiles, AnUnreadableSourceWritesNothingAndStaysPut) {
  TrashHome();
  TempDir dir;
  testing_support::WriteFileBytes(dir / "bad.png", {'n', 'o', 't', ' ', 'p', 'n', 'g'});
  RecordingMessageSink sink;
  CImageConverter job;
  // Recycling is on, yet a source that cannot be read must not reach the Trash.
  job.SetRecycleSource(true);
  job.SetFileTitle("out", 1);
  EXPECT_EQ(Convert(job, dir / "bad.png"), "");
  EXPECT_TRUE(fs::exists(dir / "bad.png"));
  EXPECT_FALSE(fs::exists(dir / "out.png"));
  EXPECT_FALSE(sink.messages.empty());
}

// A sound TIFF of a layout the reader cannot render fails as a file that
// cannot be read, naming the layout, and stays: nothing is written beside it
// as beside a picture read in part.
TEST(ImageConverterFiles, ATiffOfALayoutThatCannotBeReadFailsAndStaysPut) {
  TrashHome();
  TempDir dir;
  // 20x10, 16 bits, 4 samples, separated photometric: the layout the message calls 16-bit CMYK.
  ASSERT_TRUE(testing_support::WriteTiffOfLayout((dir / "cmyk16.tif").string(), 20, 10, 16, 4, PHOTOMETRIC_SEPARATED));
  RecordingMessageSink sink;
  CImageConverter job;
  job.SetRecycleSource(true);
  EXPECT_EQ(Convert(job, dir / "cmyk16.tif"), "");
  EXPECT_TRUE(fs::exists(dir / "cmyk16.tif"));
  // Nothing is written beside the source under a -1 name either.
  EXPECT_FALSE(fs::exists(dir / "cmyk16-1.tif"));
  EXPECT_FALSE(fs::exists(TrashedFile("cmyk16.tif")));
  ASSERT_EQ(sink.messages.size(), 1u);
  // One message with the exact wording, naming the file and the layout.
  EXPECT_EQ(sink.messages[0].second, "Failed to open cmyk16.tif: This kind of TIFF cannot be read (16-bit CMYK).");
}

TEST(ImageConverterRecycle, SourceGoesToTheTrashOnlyAfterTheNewFileIsWritten) {
  TrashHome();
  TempDir dir;
  WritePicture(dir / "a.png", 50, 40);
  CImageConverter job;
  job.SetRecycleSource(true);
  job.SetOutputFormat(7);
  // The result takes the source's stem with .jpg.
  EXPECT_EQ(Convert(job, dir / "a.png"), (dir / "a.jpg").string());
  // The source is gone from its folder and found in the Trash, and the new file reads back 50
  // wide.
  EXPECT_FALSE(fs::exists(dir / "a.png"));
  EXPECT_TRUE(fs::exists(TrashedFile("a.png")));
  EXPECT_EQ(ReadBack(dir / "a.jpg").m_nWidth, 50);
}

TEST(ImageConverterRecycle, AResultForTheSourcesOwnNameTakesItOnceTheSourceIsInTheTrash) {
  TrashHome();
  TempDir dir;
  // A name no other test of the process sends to its Trash.
  WritePicture(dir / "own-name.png", 80, 60);
  CImageConverter job;
  job.SetRecycleSource(true);
  // Halving makes the result distinguishable from the source: 80 wide against 40.
  job.SetScale(50);
  // The result takes own-name.png itself, not own-name-1.png, so the source is already in the
  // Trash when the name is chosen.
  EXPECT_EQ(Convert(job, dir / "own-name.png"), (dir / "own-name.png").string());
  EXPECT_EQ(ReadBack(dir / "own-name.png").m_nWidth, 40);
  EXPECT_FALSE(fs::exists(dir / "own-name-1.png"));
  // The Trash holds the 80-wide original.
  EXPECT_EQ(ReadBack(TrashedFile("own-name.png")).m_nWidth, 80);
}

// Where the Trash cannot take the original, the new file is still written,
// the original stays, and the user is told which file and why.
TEST(ImageConverterRecycle, NoTrashKeepsTheOriginalAndSaysSo) {
  const fs::path data = TrashHome() / "data";
  // The test cannot stand a file in for a Trash folder that already exists, so it skips.
  if (fs::exists(data / "Trash")) GTEST_SKIP() << "this process already has a Trash";
  // A plain file where the Trash folder belongs, so that the move to the Trash cannot succeed.
  std::ofstream(data / "Trash") << "a file where the Trash folder would be";
  TempDir dir;
  WritePicture(dir / "d.png", 30, 20);
  RecordingMessageSink sink;
  CImageConverter job;
  job.SetRecycleSource(true);
  job.SetOutputFormat(7);
  EXPECT_EQ(Convert(job, dir / "d.png"), (dir / "d.jpg").string());
  fs::remove(data / "Trash");
  EXPECT_TRUE(fs::exists(dir / "d.png"));
  EXPECT_TRUE(fs::exists(dir / "d.jpg"));
  // One warning only. It starts with the file name, then the reason, and ends saying the original
  // is kept.
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].first, MESSAGE_WARNING);
  const std::string& text = sink.messages[0].second;
  EXPECT_EQ(text.rfind("Cannot move d.png to the Trash: ", 0), 0u) << text;
  EXPECT_NE(text.find(". The original file is kept."), std::string::npos) << text;
}

// Sizes no picture can have fail each file with a message that names it.
TEST(ImageConverterFiles, ImpossibleSizesSayWhichFileAndWhy) {
  TempDir dir;
  WritePicture(dir / "e.png", 40, 30);
  RecordingMessageSink sink;
  CImageConverter job;
  // 100000 percent of 40x30 is 40000x30000, beyond the 32767-pixel side limit.
  job.SetScale(100000);
  EXPECT_EQ(Convert(job, dir / "e.png"), "");
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].second,
            "Cannot resize e.png (40x30): the new size 40000x30000 is outside 1 to 32767 pixels a side.");
  // Sides the program allows whose picture is over its size limit say so
  // (refused before anything is allocated), not that memory ran out.
  sink.messages.clear();
  // 75000 percent gives 30000x22500, within the side limit. 30000*22500*3 bytes is about 1931.2
  // MB, reported as 1932, over the 1024 MB limit.
  job.SetScale(75000);
  EXPECT_EQ(Convert(job, dir / "e.png"), "");
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].second,
            "Cannot resize e.png to 30000x22500: The picture is too large: 30000 x 22500 pixels need 1932 MB at 24 "
            "bits a pixel; this program holds at most 1024 MB a picture.");
}

TEST(ImageConverterFiles, AnUnreadableSourceNamesTheFile) {
  TempDir dir;
  testing_support::WriteFileBytes(dir / "f.png", {'n', 'o', 'p', 'e'});
  RecordingMessageSink sink;
  CImageConverter job;
  EXPECT_EQ(Convert(job, dir / "f.png"), "");
  ASSERT_FALSE(sink.messages.empty());
  // Every message, not only the first, names f.png.
  for (const auto& [level, text] : sink.messages) EXPECT_NE(text.find("f.png"), std::string::npos) << text;
}

// Every read that tells the user says the same of the same file: what the
// converter (batches, e-mail, the album, web publishing) and the slide show
// say of a picture they cannot read is what a document's open says, word for
// word; a picture read only in part is said once, naming it.
TEST(ImageConverterFiles, AFileThatCannotBeReadIsSaidAsEveryReadSaysIt) {
  TempDir dir, scratch;
  // Damaged copies of a 64x48 test picture, built in a separate scratch folder.
  std::vector<testing_support::DAMAGED_PICTURE_FILE> files =
      testing_support::MakeDamagedPictureFiles(scratch.path(), testing_support::MakeTestPicture(64, 48, 3));
  std::vector<uint8_t> noise(4096);
  // Deterministic filler bytes, so the noise file is the same on every run.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>((i * 7919 + 13) >> 3);
  // Neither the noise file nor the empty file counts as read in part.
  files.push_back({"noise.jpg", {}, noise, false});
  files.push_back({"empty.png", {}, {}, false});
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    const fs::path path = dir / file.name;
    testing_support::WriteFileBytes(path, file.damaged);
    std::vector<std::pair<int, std::string>> opened;
    {
      RecordingMessageSink sink;
      CImageFileRequest request;
      request.m_strFileName = path.string();
      // OK comes back only for files read in part.
      EXPECT_EQ(ReadImageFileTelling(&request, file.name) == IMAGEIO_OK, file.readInPart);
      opened = sink.messages;
    }
    ASSERT_FALSE(opened.empty());
    RecordingMessageSink sink;
    CImageConverter job;
    job.SetOutputFolder((dir / "out").c_str());
    // The output folder is made for each file and removed at the end of the round, so each round
    // starts with an empty folder.
    fs::create_directories(dir / "out");
    const std::string written = Convert(job, path);
    // The slide show's read of the same file, at 100x100.
    const PREPARED_SLIDE slide = PrepareSlide(path.string(), 100, 100);
    if (file.readInPart) {
      // A partly read file gives the converter exactly one warning, which begins with the file's
      // name.
      ASSERT_EQ(sink.messages.size(), 1u);
      EXPECT_EQ(sink.messages[0].first, MESSAGE_WARNING);
      EXPECT_EQ(sink.messages[0].second.rfind(file.name + " was read only in part", 0), 0u) << sink.messages[0].second;
    } else {
      EXPECT_EQ(written, "");
      // Otherwise the open's first message begins "Failed to open" with the name, and the
      // converter's messages equal the open's exactly.
      EXPECT_EQ(opened[0].second.rfind("Failed to open " + file.name + ": ", 0), 0u) << opened[0].second;
      EXPECT_EQ(sink.messages, opened);
    }
    // The slide show says exactly what the open said, in both cases.
    EXPECT_EQ(slide.messages, opened);
    fs::remove_all(dir / "out");
  }
}

TEST(ImageConverterRecycle, AFailedSaveKeepsTheSourceWhereItWas) {
  TrashHome();
  TempDir dir;
  WritePicture(dir / "c.png", 20, 20);
  fs::create_directories(dir / "locked");
  ::chmod((dir / "locked").c_str(), 0555);
  RecordingMessageSink sink;
  CImageConverter job;
  job.SetRecycleSource(true);
  job.SetOutputFolder((dir / "locked").c_str());
  EXPECT_EQ(Convert(job, dir / "c.png"), "");
  EXPECT_TRUE(fs::exists(dir / "c.png"));
  EXPECT_FALSE(fs::exists(TrashedFile("c.png")));
  // A failed save leaves no partial file in the folder.
  EXPECT_TRUE(fs::is_empty(dir / "locked"));
  ASSERT_FALSE(sink.messages.empty());
  // The last message names the full target path and the reason.
  EXPECT_EQ(sink.messages.back().second,
            "File save failed: Cannot write " + (dir / "locked/c.png").string() + ": no permission.");
}

TEST(ImageConverterFiles, ATitleThatLeavesItsFolderIsRefused) {
  TempDir dir;
  fs::create_directories(dir / "in");
  WritePicture(dir / "in/a.png", 8, 8);
  RecordingMessageSink sink;
  CImageConverter job;
  job.SetFileTitle("../escaped", 0);
  // "../escaped" is refused: no file appears in the parent folder, and one message is given.
  EXPECT_EQ(Convert(job, dir / "in/a.png"), "");
  EXPECT_FALSE(fs::exists(dir / "escaped.png"));
  ASSERT_EQ(sink.messages.size(), 1u);
}

}  // namespace

namespace {

// A portrait photograph stored lying down with EXIF Orientation 6 converts
// to an upright picture in every output format, and ImageMagick (which
// applies any orientation tag it finds) reads the written file upright too:
// 240 x 320 with the red part on top.
TEST(ImageConverterFiles, SidewaysStoredPhotographsConvertUpright) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("exiftool");
  TempDir dir;
  const fs::path source = dir / "portrait.jpg";
  // A 240x320 blue picture with red over rows 0 to 100, turned -90 degrees, so the file is stored
  // lying down at 320x240.
  ASSERT_EQ(testing_support::RunCommand("convert -size 240x320 xc:blue -fill red -draw 'rectangle 0,0 239,100' "
                                        "-rotate -90 " + testing_support::ShellQuote(source.string())),
            0);
  // -n writes Orientation as the number 6.
  ASSERT_EQ(testing_support::RunCommand("exiftool -q -overwrite_original -n -Orientation=6 " +
                                        testing_support::ShellQuote(source.string())),
            0);
  fs::create_directories(dir / "out");
  int serial = 1;
  // Format 0 keeps .jpg, 7 writes .jpg and 8 writes .png, as the name table shows. 1 is the BMP
  // the colour test uses.
  for (int format : {0, 7, 8, 1}) {
    SCOPED_TRACE(format);
    CImageConverter job;
    job.SetOutputFormat(format);
    job.SetFileTitle("Upright", 1);
    job.SetOutputFolder((dir / "out").c_str());
    int W = 0, H = 0;
    const std::string out = Convert(job, source, serial++, &W, &H);
    ASSERT_FALSE(out.empty());
    // The job reports the upright 240x320, not the stored 320x240.
    EXPECT_EQ(W, 240);
    EXPECT_EQ(H, 320);
    std::string text;
    // After -auto-orient, the point (120,10) lies in the red band and (120,300) in the blue. "1 1"
    // means both hold whatever orientation tag the written file carries.
    ASSERT_EQ(testing_support::RunCommand("convert " + testing_support::ShellQuote(out) +
                                              " -auto-orient -format '%w %h %[fx:p{120,10}.r>0.7] "
                                              "%[fx:p{120,300}.b>0.7]' info:",
                                          &text),
              0);
    EXPECT_EQ(text, "240 320 1 1");
  }
}

}  // namespace
