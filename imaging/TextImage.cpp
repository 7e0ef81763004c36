/*
 * Turns glyph coverage into an image in the colour mode of a frame. A 24-bit image gets the colour
 * in every pixel and the coverage as its 8-bit mask. An indexed or gray image gets one palette
 * index and a 1-bit mask thresholded at half coverage. The result is then cropped to its opaque
 * part.
 */
#include "imaging/TextImage.h"

#include <new>

#include "base/WorkFailure.h"
#include "imaging/ColorConversion.h"
#include "imaging/ImageCompose.h"
#include "imaging/PaletteFunctions.h"
#include "imaging/PixelAccess.h"

bool IsTextSmoothed(const CRasterImage& frameImage) {
  // An empty frame counts as smoothed because MakeTextImage then builds a 24-bit image.
  return frameImage.IsEmpty() || frameImage.GetBitsPerPixel() == 24;
}

CRasterImage MakeTextImage(const TEXT_COVERAGE& coverage, const CRasterImage& frameImage, RGBQUAD color,
                           bool* nearest) {
  // Cleared first so every early return leaves it false.
  if (nearest) *nearest = false;
  // Sides are capped at 32767 because x is passed to the pixel setters as int16_t. The values must
  // hold exactly width times height bytes.
  if (coverage.IsEmpty() || coverage.width > 32767 || coverage.height > 32767 ||
      coverage.values.size() != static_cast<size_t>(coverage.width) * static_cast<size_t>(coverage.height))
    return {};
  const int bpp = frameImage.IsEmpty() ? 24 : frameImage.GetBitsPerPixel();
  CRasterImage live;
  try {
    if (!live.Create(coverage.width, coverage.height, bpp) || !live.CreateMask()) return {};
    int index = 0;
    if (bpp != 24) {
      // Every entry the bit depth can address must exist in the frame's palette, e.g. 256 entries
      // at 8 bits.
      const int entries = 1 << bpp;
      if (frameImage.GetPaletteSize() < entries) return {};
      RGBQUAD* palette = live.GetWritablePalette();
      for (int i = 0; i < entries; ++i) palette[i] = frameImage.GetPalette()[i];
      index = FindPaletteIndex(live, color);
      if (index < 0) {
        if (nearest) *nearest = true;
        // With no exact entry, the closest palette colour is used and the caller is told through
        // nearest.
        index = FindNearestPaletteColor(entries, live.GetPalette(), color.rgbRed, color.rgbGreen, color.rgbBlue);
      }
    }
    const PIXELSETPROC setPixel = GetPixelSetter(bpp);
    uint8_t* bits = live.GetWritableBits();
    uint8_t* mask = live.GetWritableMaskBits();
    for (int32_t y = 0; y < coverage.height; ++y) {
      const uint8_t* in = coverage.values.data() + static_cast<size_t>(y) * static_cast<size_t>(coverage.width);
      // 64-bit offsets keep y times stride from overflowing on tall images.
      uint8_t* row = bits + static_cast<int64_t>(y) * live.GetStride();
      uint8_t* maskRow = mask + static_cast<int64_t>(y) * live.GetMaskStride();
      for (int32_t x = 0; x < coverage.width; ++x) {
        if (bpp == 24) {
          row[3 * x] = color.rgbRed;
          row[3 * x + 1] = color.rgbGreen;
          row[3 * x + 2] = color.rgbBlue;
          // The coverage is copied unchanged, so glyph edges stay partly transparent.
          maskRow[x] = in[x];
        } else {
          setPixel(row, static_cast<int16_t>(x), index);
          // Coverage of 128 or more counts as ink; anything less stays transparent.
          SetPixel1(maskRow, static_cast<int16_t>(x), in[x] >= 128 ? 1 : 0);
        }
      }
    }
  } catch (const std::bad_alloc&) {
    NoMemoryResult();
    return {};
  }
  // CropToMask gives an empty image when no pixel is opaque; the whole transparent image is
  // returned then.
  CRasterImage cropped = CropToMask(live);
  return cropped.IsEmpty() ? live : cropped;
}
