/*
 * Builds new images from existing ones: two images composed at an offset into one that spans both,
 * a selected region lifted out into a cropped copy (optionally cleared from its source), and an
 * image cropped to its mask. 24-bit bases are composed through a layer stack. Indexed bases copy
 * raw indices pixel by pixel. Out of memory is reported through NoMemoryResult and yields an empty
 * image, as do empty or mismatched inputs.
 */
#include "imaging/ImageCompose.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/ImageGeometry.h"
#include "base/WorkFailure.h"
#include "imaging/LayerStack.h"
#include "imaging/PixelAccess.h"
#include "imaging/PixelRect.h"
#include "imaging/SelectionMask.h"

namespace {

struct Span {
  int32_t baseX, baseY, overlayX, overlayY, width, height;
};

// Places both images in one canvas: whichever side the offset points away from sits at 0. Example:
// x = -3, overlay 10 wide, base 5 wide gives baseX 3, overlayX 0 and width max(10, 8) = 10. The
// sums are taken in 64 bits so they cannot overflow before the kMaxImageSide check, which turns a
// too-large result into failure.
bool SpanOf(const CRasterImage& base, const CRasterImage& overlay, int32_t x, int32_t y, Span& s) {
  s.baseX = std::max(-x, 0);
  s.baseY = std::max(-y, 0);
  s.overlayX = std::max(x, 0);
  s.overlayY = std::max(y, 0);
  const int64_t w = std::max<int64_t>(int64_t{s.overlayX} + overlay.GetWidth(), int64_t{s.baseX} + base.GetWidth());
  const int64_t h =
      std::max<int64_t>(int64_t{s.overlayY} + overlay.GetHeight(), int64_t{s.baseY} + base.GetHeight());
  if (w > kMaxImageSide || h > kMaxImageSide) return false;
  s.width = static_cast<int32_t>(w);
  s.height = static_cast<int32_t>(h);
  return true;
}

// Fills a freshly created mask with "opaque".
void FillMaskOpaque(CRasterImage& image) {
  uint8_t* m = image.GetWritableMaskBits();
  // Sets every byte of every row, padding included, so any mask depth reads as opaque.
  std::memset(m, 0xFF, static_cast<size_t>(image.GetMaskStride()) * static_cast<size_t>(image.GetHeight()));
}

// An existing mask is kept as it is. Only a new one is filled opaque, so later clearing of single
// bits can mark pixels transparent.
bool EnsureOpaqueMask(CRasterImage& image) {
  if (image.HasValidMask()) return true;
  if (!image.CreateMask()) return false;
  FillMaskOpaque(image);
  return true;
}

// Copies the opaque pixels of an indexed image into the target at (ox, oy),
// setting the target's mask bits.
void CopyOpaqueIndexed(const CRasterImage& src, CRasterImage& dst, int32_t ox, int32_t oy) {
  // The target must already have a mask and room for the source at (ox, oy). Indices are copied
  // unchanged, without any palette lookup, and a source without a valid mask counts as wholly
  // opaque.
  const int32_t bpp = src.GetBitsPerPixel();
  const PIXELGETPROC get = GetPixelGetter(bpp);
  const PIXELSETPROC set = GetPixelSetter(bpp);
  const bool hasMask = src.HasValidMask();
  uint8_t* dbits = dst.GetWritableBits();
  uint8_t* dmask = dst.GetWritableMaskBits();
  for (int32_t y = 0; y < src.GetHeight(); ++y) {
    const uint8_t* srow = src.GetRow(y);
    const uint8_t* smask = hasMask ? src.GetMaskRow(y) : nullptr;
    uint8_t* drow = dbits + static_cast<int64_t>(y + oy) * dst.GetStride();
    uint8_t* mrow = dmask + static_cast<int64_t>(y + oy) * dst.GetMaskStride();
    for (int32_t x = 0; x < src.GetWidth(); ++x) {
      if (smask && !GetPixel1(smask, static_cast<int16_t>(x))) continue;
      set(drow, static_cast<int16_t>(x + ox), get(srow, static_cast<int16_t>(x)));
      SetPixel1(mrow, static_cast<int16_t>(x + ox), 1);
    }
  }
}

// Value 0 for pixel x of a row at any depth.
void ClearPixel(uint8_t* row, int32_t x, int32_t bpp) {
  // Any depth other than 1, 4 or 8 is treated as three bytes a pixel.
  switch (bpp) {
    case 1: SetPixel1(row, static_cast<int16_t>(x), 0); break;
    case 4: SetPixel4(row, static_cast<int16_t>(x), 0); break;
    case 8: row[x] = 0; break;
    default: std::memset(row + 3 * static_cast<int64_t>(x), 0, 3); break;
  }
}

void ClearMaskAt(uint8_t* row, int32_t x, int32_t maskBpp) {
  // An 8-bit mask holds a byte per pixel; any other depth is handled as one bit per pixel.
  if (maskBpp == 8)
    row[x] = 0;
  else
    SetPixel1(row, static_cast<int16_t>(x), 0);
}

}  // namespace

CRasterImage PasteRgbImage(const CRasterImage& base, const CRasterImage& overlay, int32_t x, int32_t y) {
  Span s;
  CRasterImage result;
  // Empty input or a span past kMaxImageSide gives an empty image.
  if (base.IsEmpty() || overlay.IsEmpty() || !SpanOf(base, overlay, x, y, s)) return result;
  try {
    if (!result.Create(s.width, s.height, 24) || !result.CreateMask()) return CRasterImage();
    CLayerStack stack(s.width, s.height);
    // The base goes onto the stack first so that the overlay is layered above it.
    stack.AddImage(base, s.baseX, s.baseY);
    stack.AddImage(overlay, s.overlayX, s.overlayY);
    stack.Render(LayerRect{0, 0, s.width - 1, s.height - 1}, result.GetWritableBits(), result.GetStride(),
                 result.GetWritableMaskBits(), result.GetMaskStride());
    if (result.GetMaskState() == 2) result.RemoveMask();
  } catch (const std::bad_alloc&) {
    NoMemoryResult();
    return CRasterImage();
  }
  return result;
}

CRasterImage PasteIndexedImage(const CRasterImage& base, const CRasterImage& overlay, int32_t x, int32_t y) {
  Span s;
  CRasterImage result;
  const int32_t bpp = base.GetBitsPerPixel();
  // Both images must share one indexed depth; otherwise the result is empty.
  if (base.IsEmpty() || overlay.IsEmpty() || bpp == 24 || overlay.GetBitsPerPixel() != bpp ||
      !SpanOf(base, overlay, x, y, s))
    return result;
  try {
    if (!result.Create(s.width, s.height, bpp) || !result.CreateMask()) return CRasterImage();
    // The result takes the base's palette, so the overlay's indices are read against it.
    result.m_palette.CopyFrom(base.GetPalette(), base.m_palette.GetSize());
    CopyOpaqueIndexed(base, result, s.baseX, s.baseY);
    // Copied after the base, so the overlay's opaque pixels replace the base's where they overlap.
    CopyOpaqueIndexed(overlay, result, s.overlayX, s.overlayY);
    if (result.GetMaskState() == 2) result.RemoveMask();
  } catch (const std::bad_alloc&) {
    NoMemoryResult();
    return CRasterImage();
  }
  return result;
}

CRasterImage ComposeImages(const CRasterImage& base, const CRasterImage& overlay, int32_t x, int32_t y) {
  // When one side is empty, the other is returned as it stands and (x, y) plays no part.
  if (base.IsEmpty()) return overlay;
  if (overlay.IsEmpty()) return base;
  if (base.GetBitsPerPixel() == 24) return PasteRgbImage(base, overlay, x, y);
  return PasteIndexedImage(base, overlay, x, y);
}

CRasterImage ExtractSelection(CRasterImage& image, const CRasterImage& selection, bool cut, Rect* bounds) {
  CRasterImage result;
  // The selection must be a mask sized for the image and must select something, else the result is
  // empty.
  if (image.IsEmpty() || !IsSelectionMaskFor(selection, image.GetWidth(), image.GetHeight())) return result;
  Rect b;
  if (!GetMaskImageBounds(selection, &b)) return result;
  try {
    result = CropImage(image, b);
    if (result.IsEmpty()) return result;
    const int32_t bpp = image.GetBitsPerPixel();
    const uint8_t* sel = selection.GetBits();
    const int32_t selStride = selection.GetStride();
    // When this check fails, a pass follows over the crop. Each pixel the selection leaves out is
    // made transparent and given value 0.
    if (!IsRunSelected(b.Width(), sel + static_cast<int64_t>(b.top) * selStride, b.left, b.Height(), selStride)) {
      if (!EnsureOpaqueMask(result)) return CRasterImage();
      const int32_t mbpp = result.GetMaskBitsPerPixel();
      uint8_t* bits = result.GetWritableBits();
      uint8_t* mask = result.GetWritableMaskBits();
      for (int32_t y = 0; y < b.Height(); ++y) {
        const uint8_t* srow = sel + static_cast<int64_t>(y + b.top) * selStride;
        uint8_t* row = bits + static_cast<int64_t>(y) * result.GetStride();
        uint8_t* mrow = mask + static_cast<int64_t>(y) * result.GetMaskStride();
        for (int32_t x = 0; x < b.Width(); ++x) {
          // Selection bits are read at image coordinates, hence the b.left and b.top offsets,
          // while the crop is indexed from 0.
          if (GetPixel1(srow, static_cast<int16_t>(x + b.left))) continue;
          ClearMaskAt(mrow, x, mbpp);
          ClearPixel(row, x, bpp);
        }
      }
    }
    // Cutting clears the selected pixels in the source itself, giving it an opaque mask first if
    // it had none.
    if (cut) {
      if (!EnsureOpaqueMask(image)) return CRasterImage();
      const int32_t mbpp = image.GetMaskBitsPerPixel();
      uint8_t* bits = image.GetWritableBits();
      uint8_t* mask = image.GetWritableMaskBits();
      for (int32_t y = b.top; y < b.bottom; ++y) {
        const uint8_t* srow = sel + static_cast<int64_t>(y) * selStride;
        uint8_t* row = bits + static_cast<int64_t>(y) * image.GetStride();
        uint8_t* mrow = mask + static_cast<int64_t>(y) * image.GetMaskStride();
        for (int32_t x = b.left; x < b.right; ++x) {
          if (!GetPixel1(srow, static_cast<int16_t>(x))) continue;
          ClearMaskAt(mrow, x, mbpp);
          ClearPixel(row, x, bpp);
        }
      }
    }
  } catch (const std::bad_alloc&) {
    NoMemoryResult();
    return CRasterImage();
  }
  // Computed after any cut, so it bounds what stays visible in the image. An image without a valid
  // mask reports its full size.
  if (bounds) {
    if (!image.HasValidMask())
      *bounds = Rect{0, 0, image.GetWidth(), image.GetHeight()};
    else
      GetNonZeroBounds(image.GetMaskBits(), image.GetWidth(), image.GetHeight(), image.GetMaskStride(),
                       image.GetMaskBitsPerPixel(), bounds);
  }
  return result;
}

CRasterImage CropToMask(const CRasterImage& image) {
  if (image.IsEmpty()) return CRasterImage();
  // Without a valid mask the image is returned whole. A mask with no non-zero pixel gives an empty
  // image.
  if (!image.HasValidMask()) return image;
  Rect b;
  if (!GetNonZeroBounds(image.GetMaskBits(), image.GetWidth(), image.GetHeight(), image.GetMaskStride(),
                        image.GetMaskBitsPerPixel(), &b))
    return CRasterImage();
  try {
    return CropImage(image, b);
  } catch (const std::bad_alloc&) {
    NoMemoryResult();
    return CRasterImage();
  }
}
