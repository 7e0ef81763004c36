/*
 * Produces a vertically flipped and/or horizontally mirrored copy of a raster image, including its
 * palette and mask. FlipImage allocates a result of the same size and depth and copies the palette
 * for indexed depths. It then passes the pixel rows, and after them the mask rows, through
 * CopyRowsMirrored. That function puts each source row at its target row index and, when
 * mirroring, reverses the pixel order within the row. An allocation failure is reported through
 * NoMemoryResult and yields an empty image.
 */
#include "imaging/ImageFlip.h"

#include <cstring>
#include <new>

#include "base/WorkFailure.h"
#include "imaging/PixelAccess.h"

void CopyRowsMirrored(int32_t rows, const uint8_t* source, uint8_t* target, int32_t width, int32_t sourceStride,
                      int32_t bitsPerPixel, int32_t targetStride, int flags) {
  if (!source || !target || rows <= 0 || width <= 0) return;
  // Bit 0 of flags reverses the row order and bit 1 reverses each row; both may be set at once.
  const bool flip = flags & 1, mirror = flags & 2;
  // Bits are rounded up to whole bytes, so a width of 10 at 1 bpp copies (10 + 7) / 8 = 2 bytes;
  // the 64-bit product keeps width * bpp from overflowing.
  const int64_t rowBytes = (static_cast<int64_t>(width) * bitsPerPixel + 7) / 8;
  for (int32_t r = 0; r < rows; ++r) {
    const uint8_t* src = source + static_cast<int64_t>(r) * sourceStride;
    // With flip set and rows 4, source row 0 lands in target row 3 and row 3 lands in row 0.
    uint8_t* dst = target + static_cast<int64_t>(flip ? rows - 1 - r : r) * targetStride;
    if (!mirror) {
      std::memcpy(dst, src, static_cast<size_t>(rowBytes));
      continue;
    }
    switch (bitsPerPixel) {
      case 1:
        // Packed depths are mirrored pixel by pixel, since the bit order inside each byte must
        // reverse too.
        for (int32_t x = 0; x < width; ++x)
          SetPixel1(dst, static_cast<int16_t>(width - 1 - x), GetPixel1(src, static_cast<int16_t>(x)));
        break;
      case 4:
        for (int32_t x = 0; x < width; ++x)
          SetPixel4(dst, static_cast<int16_t>(width - 1 - x), GetPixel4(src, static_cast<int16_t>(x)));
        break;
      case 8:
        for (int32_t x = 0; x < width; ++x) dst[width - 1 - x] = src[x];
        break;
      case 24:
        for (int32_t x = 0; x < width; ++x) {
          const uint8_t* s = src + 3 * static_cast<int64_t>(x);
          uint8_t* d = dst + 3 * static_cast<int64_t>(width - 1 - x);
          d[0] = s[0];
          d[1] = s[1];
          d[2] = s[2];
        }
        break;
      default:
        break;
    }
  }
}

CRasterImage FlipImage(const CRasterImage& source, int flags) {
  // When neither flip bit is set, the result is an empty image and not a copy.
  if (source.IsEmpty() || (flags & 3) == 0) return CRasterImage();
  CRasterImage result;
  try {
    const int32_t w = source.GetWidth(), h = source.GetHeight(), bpp = source.GetBitsPerPixel();
    if (!result.Create(w, h, bpp)) return CRasterImage();
    // Only indexed depths carry a palette.
    if (bpp != 24) result.m_palette = source.m_palette;
    CopyRowsMirrored(h, source.GetBits(), result.GetWritableBits(), w, source.GetStride(), bpp, result.GetStride(),
                     flags);
    // The mask is copied with its own stride and depth but the same flags, so it stays aligned
    // with the pixels.
    if (source.HasValidMask()) {
      // If the mask cannot be created, the whole result is discarded.
      if (!result.CreateMask()) return CRasterImage();
      CopyRowsMirrored(h, source.GetMaskBits(), result.GetWritableMaskBits(), w, source.GetMaskStride(),
                       source.GetMaskBitsPerPixel(), result.GetMaskStride(), flags);
    }
  } catch (const std::bad_alloc&) {
    NoMemoryResult();
    return CRasterImage();
  }
  return result;
}
