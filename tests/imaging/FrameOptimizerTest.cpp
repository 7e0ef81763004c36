#include "imaging/FrameOptimizer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "imaging/ColorConversion.h"
#include "imaging/GifBitCounter.h"
#include "imaging/PixelAccess.h"
#include "imaging/PixelRect.h"
#include "imaging/StandardPalettes.h"
#include "tests/formats/GifTestFiles.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace testing_support;

constexpr int kDisposeNone = 0, kDisposeKeep = 4, kDisposeBackground = 8, kDisposePrevious = 12;

CRasterImage Solid24(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  CRasterImage image;
  image.Create(w, h, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = image.GetWritableBits() + y * image.GetStride() + 3 * x;
      p[0] = r, p[1] = g, p[2] = b;
    }
  return image;
}

CAnimFrame Frame(CRasterImage image, int x, int y, int flags = 0, int delay = 10) {
  CAnimFrame f;
  f.m_image = std::move(image);
  f.m_nLeft = static_cast<int16_t>(x);
  f.m_nTop = static_cast<int16_t>(y);
  f.m_nFlags = static_cast<uint8_t>(flags);
  f.m_nDelay = static_cast<uint16_t>(delay);
  return f;
}

// Equal frames: both empty, or same position, same pixels, same flags.
void ExpectSameFrames(const CAnimFrame* a, const CAnimFrame* b, int count, const std::string& what) {
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(what + " frame " + std::to_string(i));
    ASSERT_EQ(a[i].m_image.IsEmpty(), b[i].m_image.IsEmpty());
    EXPECT_EQ(a[i].m_nFlags, b[i].m_nFlags);
    EXPECT_EQ(a[i].m_nDelay, b[i].m_nDelay);
    if (a[i].m_image.IsEmpty()) continue;
    EXPECT_EQ(a[i].m_nLeft, b[i].m_nLeft);
    EXPECT_EQ(a[i].m_nTop, b[i].m_nTop);
    EXPECT_EQ(CompareRgb(a[i].m_image, b[i].m_image), "");
  }
}

// Random animations mixing depths, masks (binary and partial alpha),
// disposals, offsets beyond the canvas, empty and repeated frames, and
// floating selections. Colours come from a small set so that frames often
// repeat what is on screen.
std::vector<CAnimFrame> RandomAnimation(unsigned seed, int w, int h) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  static const uint8_t levels[] = {0, 128, 255};
  std::vector<CAnimFrame> frames;
  const int count = 3 + pick(6);
  for (int i = 0; i < count; ++i) {
    const int kind = pick(10);
    if (kind == 0) {  // empty frame
      frames.push_back(Frame({}, 0, 0, pick(4) << 2));
      continue;
    }
    if (kind == 1 && !frames.empty()) {  // a repeat of the previous frame
      frames.push_back(frames.back());
      continue;
    }
    const int fw = 1 + pick(w), fh = 1 + pick(h);
    const int x = pick(w + 4) - 3, y = pick(h + 4) - 3;
    const bool indexed = pick(2) == 0;
    CRasterImage image;
    if (indexed) {
      image.Create(fw, fh, 8);
      for (int c = 0; c < 256; ++c)
        image.GetWritablePalette()[c] = MakeRGBQuad(levels[c % 3], levels[c / 3 % 3], levels[c / 9 % 3]);
      for (int yy = 0; yy < fh; ++yy)
        for (int xx = 0; xx < fw; ++xx) image.GetWritableBits()[yy * image.GetStride() + xx] = uint8_t(pick(4));
      if (pick(2)) {
        image.CreateMask();
        for (int yy = 0; yy < fh; ++yy)
          for (int xx = 0; xx < fw; ++xx)
            SetPixel1(image.GetWritableMaskBits() + yy * image.GetMaskStride(), int16_t(xx), pick(3) != 0);
      }
    } else {
      image.Create(fw, fh, 24);
      for (int yy = 0; yy < fh; ++yy)
        for (int xx = 0; xx < fw * 3; ++xx) image.GetWritableBits()[yy * image.GetStride() + xx] = levels[pick(2)];
      const int maskKind = pick(3);
      if (maskKind) {
        image.CreateMask();
        for (int yy = 0; yy < fh; ++yy)
          for (int xx = 0; xx < fw; ++xx)
            image.GetWritableMaskBits()[yy * image.GetMaskStride() + xx] =
                maskKind == 1 ? (pick(3) ? 255 : 0) : levels[pick(3)];
      }
    }
    CAnimFrame frame = Frame(image, x, y, pick(4) << 2, 5 + i);
    frame.m_bSelected = pick(2);
    if (pick(4) == 0) {
      // An opaque floating selection of the image's own depth and palette.
      CRasterImage sel = image;
      sel.RemoveMask();
      frame.m_selection = CropImage(sel, Rect{0, 0, std::max(1, fw / 2), std::max(1, fh / 2)});
      const int sx = pick(5) - 2, sy = pick(5) - 2;
      frame.m_rcSelection = Rect{sx, sy, sx + frame.m_selection.GetWidth(), sy + frame.m_selection.GetHeight()};
    }
    frames.push_back(frame);
  }
  return frames;
}

TEST(MergeFrameSelection, EmptyInputsAndOffsets) {
  const CRasterImage base = Solid24(4, 3, 10, 20, 30), overlay = Solid24(2, 2, 200, 0, 0);
  struct Case {
    const char* name;
    CRasterImage overlay, base;
    int x, y;
    int wantW, wantH, wantX, wantY;
  } cases[] = {
      {"both empty", {}, {}, 5, 6, 0, 0, 5, 6},
      {"empty base keeps the offset", overlay, {}, 5, -6, 2, 2, 5, -6},
      {"empty overlay resets the offset", {}, base, 5, 6, 4, 3, 0, 0},
      {"inside", overlay, base, 1, 1, 4, 3, 0, 0},
      {"above and left", overlay, base, -1, -2, 5, 5, -1, -2},
      {"below and right", overlay, base, 3, 2, 5, 4, 0, 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t x = c.x, y = c.y;
    const CRasterImage merged = MergeFrameSelection(x, c.overlay, c.base, y);
    EXPECT_EQ(merged.GetWidth(), c.wantW);
    EXPECT_EQ(merged.GetHeight(), c.wantH);
    EXPECT_EQ(x, c.wantX);
    EXPECT_EQ(y, c.wantY);
  }
}

TEST(MergeFrameSelection, OverlayOfAnotherDepthIsComposedIn24Bits) {
  CRasterImage base;
  base.Create(3, 3, 8);
  base.GetWritablePalette()[0] = MakeRGBQuad(0, 0, 255);
  int32_t x = 1, y = 1;
  const CRasterImage merged = MergeFrameSelection(x, Solid24(1, 1, 255, 0, 0), base, y);
  ASSERT_EQ(merged.GetBitsPerPixel(), 24);
  const CRasterImage rgb = ToRgb(merged);
  EXPECT_EQ(rgb.GetRow(1)[3], 255);
  EXPECT_EQ(rgb.GetRow(0)[2], 255);
}

TEST(OptimizeFrameDifferences, IdenticalFullFramesLeaveTheSecondEmpty) {
  const CRasterImage picture = MakeTestPicture(20, 10);
  const CAnimFrame frames[] = {Frame(picture, 0, 0, 1), Frame(picture, 0, 0, 1, 30)};
  for (int mode : {OPTIMIZE_TRANSPARENT, OPTIMIZE_CROP}) {
    auto out = OptimizeFrameDifferences(10, frames, 2, 20, mode);
    ASSERT_TRUE(out);
    EXPECT_EQ(CompareRgb(out[0].m_image, picture), "");
    EXPECT_EQ(out[0].m_nFlags, 0) << "the first frame goes whole, bit 0 cleared";
    EXPECT_TRUE(out[1].IsEmpty());
    EXPECT_EQ(out[1].m_nDelay, 30);
  }
}

TEST(OptimizeFrameDifferences, SmallChangeGivesACroppedFrameWithUnchangedPixelsTransparent) {
  const CRasterImage first = Solid24(16, 12, 50, 60, 70);
  CRasterImage second = first;
  // Change a 3 x 2 area at (5, 4) except its top-left pixel.
  for (int y = 4; y < 6; ++y)
    for (int x = 5; x < 8; ++x)
      if (x != 5 || y != 4) second.GetWritableBits()[y * second.GetStride() + 3 * x] = 255;
  // Changing the corner too makes every pixel of the area changed.
  CRasterImage third = second;
  third.GetWritableBits()[4 * third.GetStride() + 15] = 1;
  const CAnimFrame frames[] = {Frame(first, 0, 0), Frame(second, 0, 0), Frame(third, 0, 0)};
  auto out = OptimizeFrameDifferences(12, frames, 3, 16, OPTIMIZE_TRANSPARENT);
  ASSERT_TRUE(out);
  const CAnimFrame& f = out[1];
  ASSERT_EQ(f.m_image.GetWidth(), 3);
  ASSERT_EQ(f.m_image.GetHeight(), 2);
  EXPECT_EQ(f.m_nLeft, 5);
  EXPECT_EQ(f.m_nTop, 4);
  EXPECT_EQ(f.m_nFlags & 1, 1);
  ASSERT_TRUE(f.m_image.HasValidMask());
  EXPECT_EQ(f.m_image.GetMaskRow(0)[0], 0);
  EXPECT_EQ(f.m_image.GetMaskRow(0)[1], 255);
  // Frame 3 differs from frame 2 only in one pixel, which is opaque: no mask.
  ASSERT_EQ(out[2].m_image.GetWidth(), 1);
  EXPECT_EQ(out[2].m_nLeft, 5);
  EXPECT_FALSE(out[2].m_image.HasMask());
  EXPECT_EQ(out[2].m_nFlags & 1, 0);

  // Crop only: the same rectangle, the unchanged pixel kept as it was.
  auto cropped = OptimizeFrameDifferences(12, frames, 3, 16, OPTIMIZE_CROP);
  ASSERT_TRUE(cropped);
  EXPECT_EQ(cropped[1].m_image.GetWidth(), 3);
  EXPECT_FALSE(cropped[1].m_image.HasMask());
  EXPECT_EQ(cropped[1].m_image.GetRow(0)[0], 50);
}

TEST(OptimizeFrameDifferences, IndexedFrameChangedEverywhereStaysOpaque) {
  // Two grey checkerboards, each the other's inverse: every pixel of the
  // second frame changes, so transparency has nothing to save.
  CRasterImage first, second;
  for (CRasterImage* image : {&first, &second}) {
    image->Create(8, 6, 8);
    SetGrayPalette(*image);
  }
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool even = (x + y) % 2 == 0;
      first.GetWritableBits()[y * first.GetStride() + x] = even ? 10 : 200;
      second.GetWritableBits()[y * second.GetStride() + x] = even ? 200 : 10;
    }
  const CAnimFrame frames[] = {Frame(first, 0, 0), Frame(second, 0, 0)};
  auto out = OptimizeFrameDifferences(6, frames, 2, 8, OPTIMIZE_TRANSPARENT);
  ASSERT_TRUE(out);
  EXPECT_EQ(out[1].m_nLeft, 0);
  EXPECT_EQ(out[1].m_nTop, 0);
  EXPECT_FALSE(out[1].m_image.HasMask());
  EXPECT_EQ(out[1].m_nFlags & 1, 0);
  EXPECT_EQ(CompareRgb(out[1].m_image, second), "");
}

TEST(OptimizeFrameDifferences, PartlyTransparentPixelsOverTheirOwnValueStillCount) {
  // A half-transparent pixel drawn over the same half-transparent pixel
  // changes what is seen (it becomes more opaque), so it is kept.
  CRasterImage half = Solid24(2, 1, 100, 100, 100);
  half.CreateMask();
  std::memset(half.GetWritableMaskBits(), 128, 2);
  const CAnimFrame frames[] = {Frame(half, 0, 0), Frame(half, 0, 0)};
  auto out = OptimizeFrameDifferences(1, frames, 2, 2, OPTIMIZE_TRANSPARENT);
  ASSERT_TRUE(out);
  EXPECT_FALSE(out[1].IsEmpty());
}

TEST(OptimizeFrameDifferences, AllEmptyFramesGiveEmptyFramesWithTheirMetadata) {
  const CAnimFrame frames[] = {Frame({}, 3, 4, kDisposePrevious | 1, 7), Frame({}, 0, 0, 0, 9)};
  auto out = OptimizeFrameDifferences(10, frames, 2, 10, OPTIMIZE_TRANSPARENT);
  ASSERT_TRUE(out);
  EXPECT_TRUE(out[0].IsEmpty());
  EXPECT_EQ(out[0].m_nFlags, kDisposePrevious);
  EXPECT_EQ(out[0].m_nDelay, 7);
  EXPECT_EQ(out[1].m_nDelay, 9);
}

int g_cancelCalls = 0;
std::vector<std::pair<int, int>> g_progress;
bool CancelOnSecond() { return ++g_cancelCalls >= 2; }
void RecordProgress(int done, int total) { g_progress.emplace_back(done, total); }

TEST(FrameOperations, CancelGivesNullAndProgressCountsFrames) {
  const CAnimFrame frames[] = {Frame(Solid24(4, 4, 1, 2, 3), 0, 0), Frame(Solid24(4, 4, 9, 2, 3), 0, 0),
                               Frame(Solid24(4, 4, 1, 9, 3), 0, 0)};
  g_progress.clear();
  ASSERT_TRUE(ExpandFrames(frames, 3, 4, 4, nullptr, &RecordProgress));
  EXPECT_EQ(g_progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
  g_cancelCalls = 0;
  EXPECT_FALSE(ExpandFrames(frames, 3, 4, 4, &CancelOnSecond));
  EXPECT_EQ(g_cancelCalls, 2);
  g_cancelCalls = 0;
  EXPECT_FALSE(OptimizeFrameDifferences(4, frames, 3, 4, OPTIMIZE_TRANSPARENT, &CancelOnSecond));
  EXPECT_EQ(g_cancelCalls, 2);
}

TEST(ExpandFrames, AFrameThatDoesNotStayIsNotUnderTheNext) {
  for (int disposal : {kDisposeBackground, kDisposePrevious}) {
    const CAnimFrame frames[] = {Frame(Solid24(4, 4, 255, 0, 0), 0, 0, disposal),
                                 Frame(Solid24(2, 2, 0, 255, 0), 6, 6)};
    auto out = ExpandFrames(frames, 2, 8, 8);
    ASSERT_TRUE(out);
    EXPECT_EQ(out[1].m_image.GetWidth(), 2);
    EXPECT_EQ(out[1].m_nLeft, 6);
  }
  // Disposal none or keep: the first frame is under the second.
  for (int disposal : {kDisposeNone, kDisposeKeep}) {
    const CAnimFrame frames[] = {Frame(Solid24(4, 4, 255, 0, 0), 0, 0, disposal),
                                 Frame(Solid24(2, 2, 0, 255, 0), 6, 6)};
    auto out = ExpandFrames(frames, 2, 8, 8);
    ASSERT_TRUE(out);
    EXPECT_EQ(out[1].m_image.GetWidth(), 8);
    EXPECT_EQ(out[1].m_nFlags & 1, 1) << "the gap between them is transparent";
    EXPECT_EQ(out[1].m_image.GetMaskState(), 1);
  }
}

TEST(ExpandFrames, SingleOpaqueFullFrameGivesThePictureWithoutMask) {
  CRasterImage picture;
  picture.Create(9, 5, 4);
  for (int c = 0; c < 16; ++c) picture.GetWritablePalette()[c] = MakeRGBQuad(uint8_t(c * 16), 3, 200);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 9; ++x) SetPixel4(picture.GetWritableBits() + y * picture.GetStride(), int16_t(x), (x + y) & 15);
  picture.CreateMask();
  std::memset(picture.GetWritableMaskBits(), 0xFF, picture.GetMaskStride() * 5);
  const CAnimFrame frames[] = {Frame(picture, 0, 0, 1 | kDisposeKeep)};
  auto out = ExpandFrames(frames, 1, 9, 5);
  ASSERT_TRUE(out);
  EXPECT_EQ(out[0].m_image.GetBitsPerPixel(), 24);
  EXPECT_FALSE(out[0].m_image.HasMask());
  EXPECT_EQ(out[0].m_nLeft, 0);
  EXPECT_EQ(out[0].m_nTop, 0);
  EXPECT_EQ(out[0].m_nFlags, kDisposeKeep);
  CRasterImage expected = ToRgb(picture);
  expected.RemoveMask();
  EXPECT_EQ(CompareRgb(out[0].m_image, expected), "");
}

TEST(ExpandFrames, FullyTransparentPictureGivesAnEmptyFrameAtTheOrigin) {
  CRasterImage clear = Solid24(3, 3, 1, 1, 1);
  clear.CreateMask();
  const CAnimFrame frames[] = {Frame(clear, 5, 5, 1)};
  auto out = ExpandFrames(frames, 1, 10, 10);
  ASSERT_TRUE(out);
  EXPECT_TRUE(out[0].IsEmpty());
  EXPECT_EQ(out[0].m_nLeft, 0);
}

TEST(ExpandFrames, PicturesMayReachBeyondTheCanvas) {
  const CAnimFrame frames[] = {Frame(Solid24(4, 4, 9, 9, 9), -2, -1), Frame(Solid24(4, 4, 9, 9, 9), 8, 8)};
  auto out = ExpandFrames(frames, 2, 10, 10);
  ASSERT_TRUE(out);
  EXPECT_EQ(out[1].m_nLeft, -2);
  EXPECT_EQ(out[1].m_nTop, -1);
  EXPECT_EQ(out[1].m_image.GetWidth(), 14);
  EXPECT_EQ(out[1].m_image.GetHeight(), 13);
}

TEST(ExpandFrames, PicturesBeyondTheSizeLimitFail) {
  // Two frames at the ends of the 16-bit range: the picture would be 64000
  // pixels wide.
  const CAnimFrame frames[] = {Frame(Solid24(2, 2, 9, 9, 9), -32000, 0), Frame(Solid24(2, 2, 9, 9, 9), 32000, 0)};
  EXPECT_FALSE(ExpandFrames(frames, 2, 10, 10));
}

TEST(OptimizeFrameDifferences, AMaskOfAnotherSizeCountsAsNone) {
  CRasterImage image = Solid24(4, 4, 1, 2, 3);
  CRasterImage other = Solid24(5, 4, 0, 0, 0);
  other.CreateMask();  // all transparent, and of another size
  image.m_mask = other.m_mask;
  const CAnimFrame frames[] = {Frame(image, 0, 0), Frame(Solid24(4, 4, 7, 7, 7), 0, 0)};
  for (int mode : {OPTIMIZE_TRANSPARENT, OPTIMIZE_CROP}) {
    auto out = OptimizeFrameDifferences(4, frames, 2, 4, mode);
    ASSERT_TRUE(out);
    EXPECT_FALSE(out[0].IsEmpty());
    EXPECT_FALSE(out[0].m_image.HasMask());
    EXPECT_EQ(out[1].m_image.GetWidth(), 4);
  }
}

// The round trip the frame commands rely on: optimising in either mode and
// expanding again gives every frame as composed.
TEST(FrameOperations, OptimiseThenExpandGivesEveryFrameBack) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    const std::vector<CAnimFrame> frames = RandomAnimation(seed, 12, 9);
    const int n = static_cast<int>(frames.size());
    auto expanded = ExpandFrames(frames.data(), n, 12, 9);
    ASSERT_TRUE(expanded);
    for (int mode : {OPTIMIZE_TRANSPARENT, OPTIMIZE_CROP}) {
      auto optimized = OptimizeFrameDifferences(9, frames.data(), n, 12, mode);
      ASSERT_TRUE(optimized);
      auto again = ExpandFrames(optimized.get(), n, 12, 9);
      ASSERT_TRUE(again);
      ExpectSameFrames(expanded.get(), again.get(), n,
                       "seed " + std::to_string(seed) + " mode " + std::to_string(mode));
      if (HasFailure()) return;
    }
  }
}

// Opaque indexed frames are compared with the screen by their palette
// colours straight from their rows; the same frames with an all-opaque mask
// go through the layer. Both must find the same changes: the same
// rectangles, and the same pictures once expanded. Frames of 4 and 8 bits,
// with palette entries of equal colours, partly off the canvas.
TEST(OptimizeFrameDifferences, OpaqueIndexedFramesFindTheSameChangesAsMaskedOnes) {
  for (int bpp : {4, 8}) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
      SCOPED_TRACE("bpp " + std::to_string(bpp) + " seed " + std::to_string(seed));
      std::mt19937 rng(seed);
      auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
      std::vector<CAnimFrame> plain, masked;
      const int count = 3 + pick(4);
      for (int i = 0; i < count; ++i) {
        const int fw = 1 + pick(14), fh = 1 + pick(10);
        const int x = i == 0 ? 0 : pick(16) - 3, y = i == 0 ? 0 : pick(12) - 3;
        CRasterImage image;
        ASSERT_TRUE(image.Create(fw, fh, bpp));
        for (int c = 0; c < (1 << bpp); ++c)  // entries 0 and 3 show the same colour
          image.GetWritablePalette()[c] = MakeRGBQuad(uint8_t(c % 3 * 90), uint8_t(c / 3 % 2 * 200), 40);
        for (int yy = 0; yy < fh; ++yy)
          for (int xx = 0; xx < fw; ++xx) {
            uint8_t* row = image.GetWritableBits() + yy * image.GetStride();
            const int v = pick(3) ? (xx + yy) % 4 : pick(6);
            if (bpp == 4)
              SetPixel4(row, int16_t(xx), v);
            else
              row[xx] = uint8_t(v);
          }
        plain.push_back(Frame(image, x, y, kDisposeNone, 5 + i));
        CRasterImage withMask = image;
        ASSERT_TRUE(withMask.CreateMask());
        for (int yy = 0; yy < fh; ++yy)
          for (int xx = 0; xx < fw; ++xx)
            SetPixel1(withMask.GetWritableMaskBits() + yy * withMask.GetMaskStride(), int16_t(xx), 1);
        masked.push_back(Frame(withMask, x, y, kDisposeNone, 5 + i));
      }
      for (int mode : {OPTIMIZE_TRANSPARENT, OPTIMIZE_CROP}) {
        auto a = OptimizeFrameDifferences(9, plain.data(), count, 12, mode);
        auto b = OptimizeFrameDifferences(9, masked.data(), count, 12, mode);
        ASSERT_TRUE(a && b);
        for (int i = 1; i < count; ++i) {
          SCOPED_TRACE("mode " + std::to_string(mode) + " frame " + std::to_string(i));
          ASSERT_EQ(a[i].m_image.IsEmpty(), b[i].m_image.IsEmpty());
          if (a[i].m_image.IsEmpty()) continue;
          EXPECT_EQ(a[i].m_nLeft, b[i].m_nLeft);
          EXPECT_EQ(a[i].m_nTop, b[i].m_nTop);
          EXPECT_EQ(a[i].m_image.GetWidth(), b[i].m_image.GetWidth());
          EXPECT_EQ(a[i].m_image.GetHeight(), b[i].m_image.GetHeight());
        }
        auto ea = ExpandFrames(a.get(), count, 12, 9), eb = ExpandFrames(b.get(), count, 12, 9);
        ASSERT_TRUE(ea && eb);
        ExpectSameFrames(ea.get(), eb.get(), count, "expanded");
        if (HasFailure()) return;
      }
    }
  }
}

TEST(ReduceFramesToPalette, EmptyFramesStayEmptyAndOthersShareThePalette) {
  RGBQUAD palette[4] = {MakeRGBQuad(0, 0, 0), MakeRGBQuad(255, 0, 0), MakeRGBQuad(0, 255, 0),
                        MakeRGBQuad(255, 255, 255)};
  CAnimFrame withSelection = Frame(Solid24(4, 4, 250, 10, 10), 2, 3, kDisposeKeep);
  withSelection.m_selection = Solid24(2, 2, 10, 250, 10);
  withSelection.m_rcSelection = Rect{-1, 3, 1, 5};
  withSelection.m_bBusy = 1;
  const CAnimFrame frames[] = {Frame(Solid24(5, 5, 240, 240, 240), 0, 0), Frame({}, 0, 0, 0, 44), withSelection};
  // An optimised animation holds empty frames; reducing it must work.
  auto out = ReduceFramesToPalette(frames, 3, palette, 4, DITHER_NONE);
  ASSERT_TRUE(out);
  EXPECT_TRUE(out[1].IsEmpty());
  EXPECT_EQ(out[1].m_nDelay, 44);
  for (int i : {0, 2}) {
    SCOPED_TRACE(i);
    ASSERT_EQ(out[i].m_image.GetBitsPerPixel(), 4);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(out[i].m_image.GetPalette()[c], palette[c]);
    EXPECT_FALSE(out[i].m_selection.HasPixels());
    EXPECT_EQ(out[i].m_bBusy, 0);
  }
  EXPECT_EQ(GetPixel4(out[0].m_image.GetRow(0), 0), 3);
  // Image and selection composed: 5 x 5 from (1, 3), base red, selection green.
  const CAnimFrame& merged = out[2];
  EXPECT_EQ(merged.m_nLeft, 1);
  EXPECT_EQ(merged.m_nTop, 3);
  ASSERT_EQ(merged.m_image.GetWidth(), 5);
  ASSERT_EQ(merged.m_image.GetHeight(), 5);
  EXPECT_EQ(GetPixel4(merged.m_image.GetRow(0), 1), 1);
  EXPECT_EQ(GetPixel4(merged.m_image.GetRow(3), 0), 2);
  EXPECT_EQ(merged.m_rcSelection, Rect{});
  EXPECT_EQ(merged.m_nFlags, kDisposeKeep);
}

TEST(ReduceFramesToPalette, CancelGivesNull) {
  RGBQUAD palette[2] = {MakeRGBQuad(0, 0, 0), MakeRGBQuad(255, 255, 255)};
  const CAnimFrame frames[] = {Frame(MakeTestPicture(8, 8), 0, 0)};
  g_cancelCalls = 0;
  EXPECT_FALSE(ReduceFramesToPalette(frames, 1, palette, 2, DITHER_DIFFUSION, [] { return true; }));
}

}  // namespace

// The transparent mode against counts of the two plainest ways of coding a
// frame: as cropped, and with every unchanged pixel transparent. Each frame
// it writes (its transparent pixels as the index the choice takes: the
// colour most unchanged pixels have among those no changed pixel has) codes
// in no more bits than either, and it differs from the cropped frame only
// where it codes in fewer bits: a way that ties the cropped frame loses to
// it (a tie goes to the first way in order).
// The ways after the first one counted are given up once they cannot be
// cheaper, and the first counted is the previous frame's winner, which
// changes along the animations.
TEST(OptimizeFrameDifferences, TransparencyChoiceIsNeverDearerThanThePlainWaysAndKeepsTheCropOnATie) {
  struct Case {
    const char* name;
    int width, height;
    int (*index)(int x, int y, int frame);  // 0..63
  };
  const Case cases[] = {
      {"scrolling band", 640, 240, [](int x, int y, int k) { return (x + 8 * k) / 16 % 8 + 8 * (y / 16 % 8); }},
      {"text rolling up", 300, 100,
       [](int x, int y, int k) {
         const int line = (y + 2 * k) / 12, in = (y + 2 * k) % 12;
         return in >= 3 && in < 9 && (x + 5 * line) % 7 < 4 && (x / 40 + line) % 3 != 0 ? 1 + line % 5 : 0;
       }},
      {"sprite over a grid", 320, 120,
       [](int x, int y, int k) {
         const int dx = x - 20 - 6 * k, dy = y - 60;
         return dx * dx + dy * dy < 300 ? 63 : x / 40 + 8 * (y / 30);
       }},
      {"noise under a moving bar", 96, 64,
       [](int x, int y, int k) {
         const unsigned h = (static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u) % 7u;
         return y / 8 == k + 2 ? 40 : static_cast<int>(h);
       }},
      // Noise that changes everywhere but at a few scattered pixels (one in
      // 211, one in 401): showing those or making them transparent often
      // comes to the same bits, and the cropped frame must stay.
      {"noise with one pixel in 211 kept", 120, 40,
       [](int x, int y, int k) {
         const unsigned keep = static_cast<unsigned>(x * 131 + y * 71) % 211u == 0 ? 0u : static_cast<unsigned>(k);
         return static_cast<int>((static_cast<unsigned>(x * 2654435761u) ^ (y * 40503u) ^ (keep * 97531u)) % 16u);
       }},
      {"noise with one pixel in 401 kept", 80, 60,
       [](int x, int y, int k) {
         const unsigned keep = static_cast<unsigned>(x * 131 + y * 71) % 401u == 0 ? 0u : static_cast<unsigned>(k);
         return static_cast<int>((static_cast<unsigned>(x * 2654435761u) ^ (y * 40503u) ^ (keep * 97531u)) % 16u);
       }},
      {"a few pixels blinking", 64, 48,
       [](int x, int y, int k) { return (x * 7 + y * 3) % 11 == 0 && (x + k) % 3 == 0 ? 9 : (x / 8 + y / 8) % 4; }},
  };
  constexpr int kFrames = 5;
  int masked = 0, unmasked = 0, ties = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CAnimFrame frames[kFrames];
    for (int k = 0; k < kFrames; ++k) {
      CRasterImage image;
      ASSERT_TRUE(image.Create(c.width, c.height, 8));
      RGBQUAD* palette = image.GetWritablePalette();
      for (int i = 0; i < 256; ++i)
        palette[i] =
            RGBQUAD{static_cast<uint8_t>(i * 4), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7), 0};
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
          image.GetWritableBits()[y * image.GetStride() + x] = static_cast<uint8_t>(c.index(x, y, k));
      frames[k] = Frame(std::move(image), 0, 0);
    }
    auto cropped = OptimizeFrameDifferences(c.height, frames, kFrames, c.width, OPTIMIZE_CROP);
    auto chosen = OptimizeFrameDifferences(c.height, frames, kFrames, c.width, OPTIMIZE_TRANSPARENT);
    ASSERT_TRUE(cropped && chosen);
    for (int k = 1; k < kFrames; ++k) {
      SCOPED_TRACE("frame " + std::to_string(k));
      const CRasterImage& crop = cropped[k].m_image;
      const CRasterImage& out = chosen[k].m_image;
      if (crop.IsEmpty()) continue;
      ASSERT_EQ(out.GetWidth(), crop.GetWidth());
      ASSERT_EQ(out.GetHeight(), crop.GetHeight());
      const int w = crop.GetWidth(), h = crop.GetHeight(), left = cropped[k].m_nLeft, top = cropped[k].m_nTop;
      // The streams: as cropped, all unchanged transparent, and as written.
      const size_t n = static_cast<size_t>(w) * h;
      std::vector<uint8_t> own(n), unchanged(n);
      int64_t changedUse[256] = {}, unchangedUse[256] = {};
      int highest = 1;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const size_t i = static_cast<size_t>(y) * w + x;
          own[i] = crop.GetRow(y)[x];
          unchanged[i] = own[i] == frames[k - 1].m_image.GetRow(top + y)[left + x];
          ++(unchanged[i] ? unchangedUse : changedUse)[own[i]];
          highest = std::max<int>(highest, own[i]);
        }
      int t = -1;
      for (int i = 0; i < 256; ++i)
        if (changedUse[i] == 0 && (t < 0 || unchangedUse[i] > unchangedUse[t])) t = i;
      ASSERT_GE(t, 0);
      int codeSize = 2;
      while ((1 << codeSize) <= std::min(highest + 1, 255) && codeSize < 8) ++codeSize;
      while ((1 << codeSize) <= t) ++codeSize;
      std::vector<uint8_t> allClear(n), written(n);
      for (size_t i = 0; i < n; ++i) allClear[i] = unchanged[i] ? static_cast<uint8_t>(t) : own[i];
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const size_t i = static_cast<size_t>(y) * w + x;
          const bool clear = out.HasValidMask() && !GetPixel1(out.GetMaskRow(y), static_cast<int16_t>(x));
          if (clear) {
            EXPECT_TRUE(unchanged[i]) << "a changed pixel made transparent at " << x << "," << y;
          }
          written[i] = clear ? static_cast<uint8_t>(t) : own[i];
        }
      auto bits = [&](const std::vector<uint8_t>& stream) {
        std::vector<uint32_t> table;
        GifBitCounter counter(codeSize, table, 256);
        return counter.Count(stream.data(), stream.size(), INT64_MAX);
      };
      const int64_t asCropped = bits(own), asAllClear = bits(allClear), asWritten = bits(written);
      EXPECT_LE(asWritten, asCropped);
      EXPECT_LE(asWritten, asAllClear);
      if (written == own) {
        ++unmasked;
        if (asAllClear == asCropped) ++ties;
      } else {
        ++masked;
        EXPECT_LT(asWritten, asCropped);  // on a tie the cropped frame stays
      }
    }
  }
  // The table holds both outcomes, and ties of the two plain ways.
  EXPECT_GT(masked, 0);
  EXPECT_GT(unmasked, 0);
  EXPECT_GT(ties, 0);
}

// The same frame, bit for bit: position, flags, depth, pixels, palette and mask.
void ExpectIdenticalFrames(const CAnimFrame* a, const CAnimFrame* b, int count, const std::string& what) {
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(what + " frame " + std::to_string(i));
    const CRasterImage &x = a[i].m_image, &y = b[i].m_image;
    ASSERT_EQ(x.IsEmpty(), y.IsEmpty());
    EXPECT_EQ(a[i].m_nFlags, b[i].m_nFlags);
    EXPECT_EQ(a[i].m_nLeft, b[i].m_nLeft);
    EXPECT_EQ(a[i].m_nTop, b[i].m_nTop);
    if (x.IsEmpty()) continue;
    ASSERT_EQ(x.GetWidth(), y.GetWidth());
    ASSERT_EQ(x.GetHeight(), y.GetHeight());
    ASSERT_EQ(x.GetBitsPerPixel(), y.GetBitsPerPixel());
    ASSERT_EQ(x.HasValidMask(), y.HasValidMask());
    ASSERT_EQ(x.GetPaletteSize(), y.GetPaletteSize());
    if (x.GetPaletteSize() > 0) {
      EXPECT_EQ(std::memcmp(x.GetPalette(), y.GetPalette(), sizeof(RGBQUAD) * x.GetPaletteSize()), 0);
    }
    const size_t rowBytes = (static_cast<size_t>(x.GetWidth()) * x.GetBitsPerPixel() + 7) / 8;
    for (int r = 0; r < x.GetHeight(); ++r) {
      ASSERT_EQ(std::memcmp(x.GetRow(r), y.GetRow(r), rowBytes), 0) << "row " << r;
      if (!x.HasValidMask()) continue;
      // Bits past the width of a 1-bit mask are left as they were.
      const int maskBits = x.GetMaskBitsPerPixel();
      for (int c = 0; c < x.GetWidth(); ++c) {
        const int mx = maskBits == 8 ? x.GetMaskRow(r)[c] : GetPixel1(x.GetMaskRow(r), static_cast<int16_t>(c));
        const int my = maskBits == 8 ? y.GetMaskRow(r)[c] : GetPixel1(y.GetMaskRow(r), static_cast<int16_t>(c));
        ASSERT_EQ(mx, my) << "mask at " << c << "," << r;
      }
    }
  }
}

// Frames whose transparent pixels are chosen on several threads come out as
// on one, and progress still counts the frames in order: random animations
// of every kind, and long indexed ones (more frames than a batch of every
// thread count here) whose frames choose differently from one another.
TEST(OptimizeFrameDifferences, AnyNumberOfThreadsGivesTheSameFramesAndProgressInOrder) {
  std::vector<std::vector<CAnimFrame>> animations;
  for (unsigned seed = 1; seed <= 120; ++seed) animations.push_back(RandomAnimation(seed, 12, 9));
  for (int kind = 0; kind < 3; ++kind) {
    std::vector<CAnimFrame> frames;
    for (int k = 0; k < 41; ++k) {
      CRasterImage image;
      ASSERT_TRUE(image.Create(kind == 2 ? 61 : 96, 40, kind == 1 ? 4 : 8));
      for (int i = 0; i < image.GetPaletteSize(); ++i)
        image.GetWritablePalette()[i] = MakeRGBQuad(static_cast<uint8_t>(i * 16), static_cast<uint8_t>(255 - i), 9);
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
          // A bar moving down over noise that changes in a few places
          // (kind 0), text-like runs rolling up (kind 1), a band scrolling
          // sideways (kind 2).
          const unsigned h = (static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u) % 7u;
          const int v = kind == 0   ? (y / 4 == k % 10 ? 12 : (x * 7 + y * 3 + k / 3) % 11 == 0 ? 9 : static_cast<int>(h))
                  : kind == 1 ? ((y + 2 * k) % 12 >= 3 && (y + 2 * k) % 12 < 9 && (x + 5 * ((y + 2 * k) / 12)) % 7 < 4
                                     ? 1 + (y + 2 * k) / 12 % 5
                                     : 0)
                              : (x + 8 * k) / 16 % 8 + 8 * (y / 16 % 8);
          GetPixelSetter(image.GetBitsPerPixel())(image.GetWritableBits() + y * image.GetStride(),
                                                  static_cast<int16_t>(x), v);
        }
      frames.push_back(Frame(std::move(image), 0, 0, k % 5 == 4 ? kDisposeBackground : kDisposeNone));
    }
    animations.push_back(std::move(frames));
  }
  for (size_t a = 0; a < animations.size(); ++a) {
    const std::vector<CAnimFrame>& frames = animations[a];
    const int n = static_cast<int>(frames.size());
    const int w = a < 120 ? 12 : 96, h = a < 120 ? 9 : 40;
    auto one = OptimizeFrameDifferences(h, frames.data(), n, w, OPTIMIZE_TRANSPARENT);
    ASSERT_TRUE(one);
    for (int threads : {2, 3, 8}) {
      g_progress.clear();
      auto many = OptimizeFrameDifferences(h, frames.data(), n, w, OPTIMIZE_TRANSPARENT, nullptr, &RecordProgress,
                                           threads);
      ASSERT_TRUE(many);
      ExpectIdenticalFrames(one.get(), many.get(), n,
                            "animation " + std::to_string(a) + " on " + std::to_string(threads) + " threads");
      ASSERT_EQ(g_progress.size(), static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) EXPECT_EQ(g_progress[static_cast<size_t>(i)], std::make_pair(i + 1, n));
      if (HasFailure()) return;
    }
  }
  // Cancelled on several threads: nothing is returned, whatever was waiting.
  g_cancelCalls = 0;
  EXPECT_FALSE(OptimizeFrameDifferences(40, animations.back().data(), 41, 61, OPTIMIZE_TRANSPARENT, &CancelOnSecond,
                                        nullptr, 4));
  EXPECT_EQ(g_cancelCalls, 2);
}

namespace {

// Three pages of a scan, each of its own size and colour, as a document
// holds them (each at the origin, or left elsewhere by an edit); the second
// carries a floating selection that reaches past its image.
std::vector<CAnimFrame> ScanPages() {
  std::vector<CAnimFrame> pages;
  pages.push_back(Frame(Solid24(32, 24, 220, 20, 20), 0, 0, 0, 100));
  pages.push_back(Frame(Solid24(20, 35, 20, 200, 20), 0, 0, 0, 100));
  pages.back().m_selection = Solid24(6, 4, 20, 200, 200);
  pages.back().m_rcSelection = Rect{17, 33, 23, 37};
  pages.push_back(Frame(Solid24(40, 15, 20, 20, 220), 7, -3, 0, 100));
  for (CAnimFrame& page : pages) page.m_bPage = true;
  return pages;
}

}  // namespace

// Pages are pictures of their own, not moments of one animation: whatever
// canvas the frame operations are given (the first page's, the current
// one's, a tiny or a huge one), each page comes out a page, where it was,
// at its own size and with its own pixels, nothing of another page under
// or over it.
TEST(FrameOperations, PagesComeOutWholeAtTheirOwnSizeWhateverTheCanvas) {
  const std::vector<CAnimFrame> pages = ScanPages();
  const int count = static_cast<int>(pages.size());
  RGBQUAD palette[256] = {};
  palette[1] = MakeRGBQuad(220, 20, 20);
  palette[2] = MakeRGBQuad(20, 200, 20);
  palette[3] = MakeRGBQuad(20, 20, 220);
  palette[4] = MakeRGBQuad(20, 200, 200);
  const struct {
    const char* name;
    std::function<std::unique_ptr<CAnimFrame[]>(int, int)> run;
  } operations[] = {
      {"expand", [&](int w, int h) { return ExpandFrames(pages.data(), count, w, h); }},
      {"differences", [&](int w, int h) { return OptimizeFrameDifferences(h, pages.data(), count, w, 1); }},
      {"differences on 4 threads",
       [&](int w, int h) { return OptimizeFrameDifferences(h, pages.data(), count, w, 1, nullptr, nullptr, 4); }},
      {"crop", [&](int w, int h) { return OptimizeFrameDifferences(h, pages.data(), count, w, 2); }},
      {"palette", [&](int, int) { return ReduceFramesToPalette(pages.data(), count, palette, 5, 0); }},
  };
  const struct {
    int width, height;
  } canvases[] = {{32, 24}, {20, 38}, {3, 2}, {2000, 1500}};
  for (const auto& op : operations)
    for (const auto& canvas : canvases) {
      SCOPED_TRACE(std::string(op.name) + " on a canvas of " + std::to_string(canvas.width) + " x " +
                   std::to_string(canvas.height));
      const auto result = op.run(canvas.width, canvas.height);
      ASSERT_TRUE(result);
      for (int i = 0; i < count; ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        const CAnimFrame& before = pages[static_cast<size_t>(i)];
        const CAnimFrame& after = result[i];
        EXPECT_TRUE(after.m_bPage);
        EXPECT_EQ(after.m_nDelay, before.m_nDelay);
        const Rect was = before.GetContentRect(), is = after.GetContentRect();
        EXPECT_EQ(is.left, was.left);
        EXPECT_EQ(is.top, was.top);
        EXPECT_EQ(is.Width(), was.Width());
        EXPECT_EQ(is.Height(), was.Height());
        EXPECT_EQ(CompareRgb(after.FlattenPage(true, RGBQUAD{}), before.FlattenPage(true, RGBQUAD{})), "");
      }
    }
}

// An animation frame after a page is composed over (or compared with) what
// the frames before the page left, never over the page.
TEST(FrameOperations, APageIsLeftUnderNoLaterFrame) {
  std::vector<CAnimFrame> frames;
  frames.push_back(Frame(Solid24(8, 8, 200, 0, 0), 0, 0, kDisposeKeep));
  frames.push_back(Frame(Solid24(8, 8, 0, 200, 0), 0, 0, kDisposeKeep));
  frames.back().m_bPage = true;
  CRasterImage dot = Solid24(8, 8, 0, 0, 200);
  dot.CreateMask();  // transparent but for its centre
  dot.GetWritableMaskBits()[4 * dot.GetMaskStride() + 4] = 255;
  frames.push_back(Frame(dot, 0, 0, kDisposeKeep));

  const auto expanded = ExpandFrames(frames.data(), 3, 8, 8);
  ASSERT_TRUE(expanded);
  CRasterImage want = Solid24(8, 8, 200, 0, 0);
  want.GetWritableBits()[4 * want.GetStride() + 12] = 0;
  want.GetWritableBits()[4 * want.GetStride() + 14] = 200;
  EXPECT_EQ(CompareRgb(expanded[2].m_image, want), "");

  // A frame after the page like the first one but for its centre changes
  // only its centre.
  frames[2] = Frame(want, 0, 0, kDisposeKeep);
  const auto optimized = OptimizeFrameDifferences(8, frames.data(), 3, 8, 1);
  ASSERT_TRUE(optimized);
  ASSERT_FALSE(optimized[2].m_image.IsEmpty());
  EXPECT_EQ(optimized[2].m_image.GetWidth(), 1);
  EXPECT_EQ(optimized[2].m_image.GetHeight(), 1);
  EXPECT_EQ(optimized[2].m_nLeft, 4);
  EXPECT_EQ(optimized[2].m_nTop, 4);
}
