/*
 * Tests for the brightness/contrast, blur and sepia effects. Brightness/contrast lookup tables are
 * checked at edge cases worked out by hand. Whole images are checked byte for byte against numpy
 * scripts that run in a temporary directory over the raw pixel bytes; the tests that use them are
 * guarded by REQUIRE_TOOL(Python()). Indexed images must keep their pixels, and a cancel callback
 * that returns true must give an empty image with IMAGEIO_CANCELLED.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ResultCodes.h"
#include "imaging/Effects.h"
#include "imaging/Filters.h"
#include "tests/imaging/FiltersTestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

using imaging_test::MakeRandomImage;
using imaging_test::PixelBytes;
using namespace testing_support;

// Copies the 256-entry table for brightness b and contrast c into a vector, so tables can be
// compared with EXPECT_EQ and indexed by a source value.
std::vector<uint8_t> Table(int b, int c) {
  BRIGHTNESS_CONTRAST_PARAMS params{b, c};
  uint8_t table[256];
  BuildBrightnessContrastTable(params, table);
  return {table, table + 256};
}

// The edge cases of the two sliders, worked out by hand.
TEST(BrightnessContrast, TableEdgeCases) {
  const auto identity = Table(0, 0);
  // Zero sliders still scale by 255/256 and truncate: 255*255/256 = 254.0 gives 254, and
  // 128*255/256 = 127.5 gives 127.
  EXPECT_EQ(identity[255], 254);
  EXPECT_EQ(identity[128], 127);
  // Brightness -128 shifts value i to i-128, clipped at 0. So every i up to 128 is 0, 129 becomes
  // 1*255/256 = 0, and 255 becomes 127*255/256 = 126.
  const auto dark = Table(-128, 0);
  for (int i = 0; i <= 129; ++i) EXPECT_EQ(dark[i], 0) << i;
  EXPECT_EQ(dark[255], 126);
  // Brightness +128 clips every i of 127 or more to 255, which scales to 254; i = 0 becomes 128,
  // which scales to 127.
  const auto bright = Table(128, 0);
  EXPECT_EQ(bright[0], 127);
  for (int i = 127; i < 256; ++i) EXPECT_EQ(bright[i], 254) << i;
  // At contrast 128 the middle range is empty, so the table is a threshold: values up to 128 give
  // 0 and the rest give 255.
  const auto hard = Table(0, 128);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(hard[i], i > 128 ? 255 : 0) << i;
  // Contrast -128 gives (2*0*v)//255 + 128, so the table is flat at 128 whatever the brightness.
  for (const int b : {-128, 0, 77, 128}) {
    const auto flat = Table(b, -128);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(flat[i], 128) << b << " " << i;
  }
  // Sliders beyond ±128 give the same table as ±128.
  EXPECT_EQ(Table(999, -999), Table(128, -128));  // clamped
}

// Puts the numpy import in front of a script body.
std::string Script(const std::string& body) { return "import numpy as np\n" + body; }

// Every byte of 24-bit and gray images through a table computed by numpy from
// the same formulas; the mask stays.
TEST(BrightnessContrast, MatchesNumpyAtFullColorAndGray) {
  REQUIRE_TOOL(Python());
  TempDir dir;
  for (const bool gray : {false, true}) {
    const CRasterImage source = MakeRandomImage(17, 11, gray ? 8 : 24, 3, true, gray);
    WriteFileBytes(dir / "src.raw", PixelBytes(source));
    for (const auto& [b, c] : std::vector<std::pair<int, int>>{{0, 0}, {40, 30}, {-70, 100}, {15, -60}, {128, 128}}) {
      int result = -1;
      const CRasterImage out = BrightnessContrast(source, {b, c}, nullptr, &result);
      ASSERT_EQ(result, IMAGEIO_OK);
      // Brightness is added and clipped first, then contrast is applied: for c >= 0 a stretch
      // sends v <= c to 0 and v > 256-c to 255, and for c < 0 values are pulled toward 128. The
      // one table is applied to every byte, so each colour channel and each grey value goes
      // through it.
      const std::string script = Script("b, c = " + std::to_string(b) + ", " + std::to_string(c) + R"(
v = np.clip(np.arange(256) + b, 0, 255)
if c >= 0:
    mid = np.trunc((v - c) * 255 / (256 - 2 * c)) if c < 128 else v * 0
    t = np.where(v <= c, 0, np.where(v > 256 - c, 255, mid))
else:
    t = (2 * (128 + c) * v) // 255 - c
t = np.clip(t, 0, 255).astype(np.uint8)
src = np.fromfile('src.raw', np.uint8)
t[src].tofile('ref.raw')
)");
      std::string output;
      ASSERT_EQ(imaging_test::RunPython(dir, script, &output), 0) << output;
      EXPECT_EQ(PixelBytes(out), ReadFileBytes(dir / "ref.raw")) << gray << " " << b << " " << c;
      // The effect must leave the mask bytes as they were.
      EXPECT_EQ(imaging_test::MaskBytes(out), imaging_test::MaskBytes(source));
    }
  }
}

// Indexed images change only their palette.
TEST(BrightnessContrast, IndexedChangesOnlyThePalette) {
  for (const int bpp : {1, 4, 8}) {
    const CRasterImage source = MakeRandomImage(9, 5, bpp, 7, false);
    const CRasterImage out = BrightnessContrast(source, {30, 20});
    ASSERT_FALSE(out.IsEmpty());
    // Pixel indices stay the same; only the palette entries go through the table, and their red
    // and blue are checked here.
    EXPECT_EQ(PixelBytes(out), PixelBytes(source)) << bpp;
    const auto table = Table(30, 20);
    for (int i = 0; i < source.GetPaletteSize(); ++i) {
      EXPECT_EQ(out.GetPalette()[i].rgbRed, table[source.GetPalette()[i].rgbRed]);
      EXPECT_EQ(out.GetPalette()[i].rgbBlue, table[source.GetPalette()[i].rgbBlue]);
    }
  }
}

// Used as the cancel callback; it asks to stop at the first poll.
bool AlwaysStop() { return true; }

TEST(Effects, CancelledGivesNothing) {
  const CRasterImage source = MakeRandomImage(8, 8, 24, 1, false);
  for (int which = 0; which < 3; ++which) {
    int result = 0;
    CRasterImage out;
    if (which == 0) out = BrightnessContrast(source, {10, 10}, AlwaysStop, &result);
    if (which == 1) out = Blur(source, {5, 0, 3}, AlwaysStop, &result);
    if (which == 2) out = Sepia(source, {}, AlwaysStop, &result);
    EXPECT_TRUE(out.IsEmpty()) << which;
    EXPECT_EQ(result, IMAGEIO_CANCELLED) << which;
  }
}

// Blur: amount 0 and blend 100 give the untouched image; blend 50 is the
// average (numpy) of the box blur and the untouched image.
TEST(Blur, BlendMatchesNumpyAverage) {
  REQUIRE_TOOL(Python());
  TempDir dir;
  for (const bool gray : {false, true}) {
    const CRasterImage source = MakeRandomImage(23, 13, gray ? 8 : 24, 9, false, gray);
    // Amount 0 returns the source unchanged, and blend 100 returns it even when amount is 7.
    EXPECT_EQ(PixelBytes(Blur(source, {0, 0, 3})), PixelBytes(source));
    EXPECT_EQ(PixelBytes(Blur(source, {7, 100, 3})), PixelBytes(source));
    CRasterImage blurred = source;
    ASSERT_TRUE(BlurImage(blurred, 4, 3, true));
    // Blend 0 must equal BlurImage called directly with the same amount and 3.
    EXPECT_EQ(PixelBytes(Blur(source, {4, 0, 3})), PixelBytes(blurred));
    WriteFileBytes(dir / "a.raw", PixelBytes(source));
    WriteFileBytes(dir / "b.raw", PixelBytes(blurred));
    // Integer average for each byte: for example, bytes 10 and 13 give (500+650)//100 = 11.
    const std::string script = Script(R"(
a = np.fromfile('a.raw', np.uint8).astype(np.int64)
b = np.fromfile('b.raw', np.uint8).astype(np.int64)
((a * 50 + b * 50) // 100).astype(np.uint8).tofile('ref.raw')
)");
    std::string output;
    ASSERT_EQ(imaging_test::RunPython(dir, script, &output), 0) << output;
    EXPECT_EQ(PixelBytes(Blur(source, {4, 50, 3})), ReadFileBytes(dir / "ref.raw")) << gray;
  }
  // Indexed images are left as they are.
  const CRasterImage indexed = MakeRandomImage(10, 10, 8, 2, false);
  // An 8-bit indexed image comes back with its bytes unchanged.
  EXPECT_EQ(PixelBytes(Blur(indexed, {5, 0, 3})), PixelBytes(indexed));
}

// Sepia against the HSI colourisation computed by numpy in double precision.
TEST(Sepia, MatchesNumpyColorization) {
  REQUIRE_TOOL(Python());
  TempDir dir;
  const CRasterImage source = MakeRandomImage(19, 7, 24, 4, false);
  WriteFileBytes(dir / "src.raw", PixelBytes(source));
  for (const auto& [hue, sat, blend] :
       std::vector<std::tuple<double, double, int>>{{0.6981317007977318, 0.15, 0}, {0, 0, 0}, {3.0, 0.3, 0},
                                                     {5.5, 0.25, 30}, {1.0, 0.0, 0}}) {
    const CRasterImage out = Sepia(source, {hue, sat, blend});
    char head[160];
    std::snprintf(head, sizeof head, "H, S, p = %.17g, %.17g, %d\n", hue, sat, blend);
    // The hue in radians picks one of three sectors of 2π/3 and a rotation of the factors X, Y, Z.
    // Each channel is its factor times the mean intensity, truncated and clipped. Hue 0 with
    // saturation 0 uses factors of 1. With blend p, (src*p + col*(100-p))//100 is taken: for p =
    // 30, a source of 200 and a colour of 100 give 130.
    const std::string script = Script(std::string(head) + R"(
import math
src = np.fromfile('src.raw', np.uint8).reshape(-1, 3).astype(np.float64)
if H <= 2 * math.pi / 3: sec, h = 0, H
elif H <= 4 * math.pi / 3: sec, h = 1, H - 2 * math.pi / 3
else: sec, h = 2, H - 4 * math.pi / 3
X = 1 + S * math.cos(h) / math.cos(math.pi / 3 - h); Y = 1 - S; Z = 3 - (Y + X)
f = [1, 1, 1] if H == 0 and S == 0 else [[X, Z, Y], [Y, X, Z], [Z, Y, X]][sec]
I = (src[:, 0] / 255 + src[:, 1] / 255 + src[:, 2] / 255) / 3
col = np.stack([np.trunc(np.clip(f[k] * I * 255, 0, 255)) for k in range(3)], axis=1).astype(np.int64)
if p > 0:
    col = (src.astype(np.int64) * p + col * (100 - p)) // 100
col.astype(np.uint8).tofile('ref.raw')
)");
    std::string output;
    ASSERT_EQ(imaging_test::RunPython(dir, script, &output), 0) << output;
    EXPECT_EQ(PixelBytes(out), ReadFileBytes(dir / "ref.raw")) << hue << " " << sat << " " << blend;
  }
  // Blend 100 gives the source back unchanged.
  EXPECT_EQ(PixelBytes(Sepia(source, {1.0, 0.2, 100})), PixelBytes(source));
  // An 8-bit grey source gives an empty result.
  EXPECT_TRUE(Sepia(MakeRandomImage(4, 4, 8, 1, false, true), {}).IsEmpty());  // 24-bit only
}

}  // namespace
