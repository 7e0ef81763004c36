/*
 * Palette helpers for indexed raster images at 1, 4 or 8 bits per pixel. They look up colours,
 * find unused or least-used entries, and build a colour-key mask. They also reorder a palette by
 * how often its entries are used across several frames, and invert colours. Usage comes from
 * ForEachIndex, which picks a packed-pixel accessor for the image's depth. It then calls a visitor
 * with each pixel's index and whether its mask bit marks it opaque. Most counters keep only opaque
 * pixels; FindUnusedPaletteIndex counts every pixel.
 */
#include "imaging/PaletteFunctions.h"

#include <algorithm>
#include <array>

#include "imaging/PixelAccess.h"
#include "imaging/RasterImage.h"

namespace {

// Empty images and other depths such as 24 bits are not indexed, and every public function rejects
// them first.
bool IsIndexed(const CRasterImage& image) {
  const int bpp = image.GetBitsPerPixel();
  return !image.IsEmpty() && (bpp == 1 || bpp == 4 || bpp == 8);
}

// Calls visit(index, opaque) for every pixel of an indexed image, with the
// pixel accessor of the image's depth inlined (these loops run over whole
// animation frames when they are written).
template <typename Get, typename Visit>
void ForEachIndexOf(const CRasterImage& image, Get get, Visit& visit) {
  // Without a mask, every pixel is visited as opaque.
  const bool mask = image.HasValidMask();
  const int32_t width = image.GetWidth(), height = image.GetHeight();
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = image.GetRow(y);
    if (!mask) {
      for (int32_t x = 0; x < width; ++x) visit(get(row, static_cast<int16_t>(x)), true);
      continue;
    }
    const uint8_t* maskRow = image.GetMaskRow(y);
    for (int32_t x = 0; x < width; ++x) {
      const auto x16 = static_cast<int16_t>(x);
      visit(get(row, x16), GetPixel1(maskRow, x16) != 0);
    }
  }
}

template <typename Visit>
void ForEachIndex(const CRasterImage& image, Visit&& visit) {
  // Lambdas rather than a function pointer let each accessor be inlined into its loop.
  auto get8 = [](const uint8_t* row, int16_t x) { return GetPixel8(row, x); };
  auto get4 = [](const uint8_t* row, int16_t x) { return GetPixel4(row, x); };
  auto get1 = [](const uint8_t* row, int16_t x) { return GetPixel1(row, x); };
  switch (image.GetBitsPerPixel()) {
    case 8:
      ForEachIndexOf(image, get8, visit);
      break;
    case 4:
      ForEachIndexOf(image, get4, visit);
      break;
    // The default branch covers 1 bpp; callers have already checked the depth with IsIndexed.
    default:
      ForEachIndexOf(image, get1, visit);
      break;
  }
}

// Squared RGB distance with the reserved byte ignored: (10,0,0) against (13,4,0) gives 9 + 16 =
// 25.
int Distance(const RGBQUAD& a, const RGBQUAD& b) {
  const int dr = a.rgbRed - b.rgbRed, dg = a.rgbGreen - b.rgbGreen, db = a.rgbBlue - b.rgbBlue;
  return dr * dr + dg * dg + db * db;
}

}  // namespace

int FindPaletteIndex(const CRasterImage& image, RGBQUAD color) {
  if (!IsIndexed(image)) return -1;
  const RGBQUAD* pal = image.GetPalette();
  // Requires an exact red, green and blue match; the first matching entry wins, and -1 means none.
  for (int i = 0; i < image.GetPaletteSize(); ++i)
    if (pal[i].rgbRed == color.rgbRed && pal[i].rgbGreen == color.rgbGreen && pal[i].rgbBlue == color.rgbBlue)
      return i;
  return -1;
}

bool FindUnusedPaletteIndex(const CRasterImage& image, int* index) {
  if (!IsIndexed(image)) return false;
  std::array<bool, 256> used{};
  // Pixels that are masked out still count as used here.
  ForEachIndex(image, [&](int i, bool) { used[static_cast<size_t>(i)] = true; });
  const int entries = 1 << image.GetBitsPerPixel();
  // Only indices the depth can hold are considered, so at 1 bpp with both 0 and 1 in use, the
  // result is false.
  for (int i = 0; i < entries; ++i) {
    if (!used[static_cast<size_t>(i)]) {
      if (index) *index = i;
      return true;
    }
  }
  return false;
}

bool MakeColorKeyMask(CRasterImage& image, int index) {
  // Pixels holding the key index are left as created; every other pixel's mask bit is set to 1.
  if (!IsIndexed(image) || !image.CreateMask()) return false;
  uint8_t* mask = image.GetWritableMaskBits();
  if (!mask) return false;
  PIXELGETPROC get = GetPixelGetter(image.GetBitsPerPixel());
  const int32_t width = image.GetWidth(), height = image.GetHeight(), stride = image.GetMaskStride();
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = image.GetRow(y);
    uint8_t* out = mask + static_cast<int64_t>(y) * stride;
    for (int32_t x = 0; x < width; ++x) {
      const auto x16 = static_cast<int16_t>(x);
      if (get(row, x16) != index) SetPixel1(out, x16, 1);
    }
  }
  return true;
}

bool ChooseTransparentIndex(const CRasterImage& image, int* index, int* remap, int* replacement, int* highest) {
  if (!IsIndexed(image) || !image.HasValidMask()) return false;
  // The counts are 64-bit so that pixel totals of large images fit.
  std::array<int64_t, 256> counts{};
  ForEachIndex(image, [&](int i, bool opaque) {
    if (opaque) ++counts[static_cast<size_t>(i)];
  });
  if (highest) {
    *highest = -1;
    // The highest index used by an opaque pixel, or -1 when every pixel is masked.
    for (int i = 0; i < 256; ++i)
      if (counts[static_cast<size_t>(i)] > 0) *highest = i;
  }
  const int entries = 1 << image.GetBitsPerPixel();
  int chosen = 0;
  // The least-used entry wins, with the lowest index winning ties: counts {5,0,3,0} choose 1.
  for (int i = 1; i < entries; ++i)
    if (counts[static_cast<size_t>(i)] < counts[static_cast<size_t>(chosen)]) chosen = i;
  if (index) *index = chosen;
  // No opaque pixel uses the entry, so it can become the key directly; replacement is not written.
  if (counts[static_cast<size_t>(chosen)] == 0) {
    if (remap) *remap = 0;
    return true;
  }
  // Opaque pixels using the chosen entry must move, so the replacement is the nearest other
  // palette colour by Distance, the first such entry on ties.
  if (remap) *remap = 1;
  const RGBQUAD* pal = image.GetPalette();
  int best = -1, bestDistance = 0;
  for (int i = 0; i < entries; ++i) {
    if (i == chosen) continue;
    const int d = Distance(pal[i], pal[chosen]);
    if (best < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  if (replacement) *replacement = best;
  return true;
}

bool GetPaletteUsage(const CRasterImage& image, int* highest, int* count) {
  // A non-indexed image yields highest -1 and count 0, and still returns true.
  int high = -1, distinct = 0;
  if (IsIndexed(image)) {
    std::array<bool, 256> used{};
    ForEachIndex(image, [&](int i, bool opaque) {
      if (opaque) used[static_cast<size_t>(i)] = true;
    });
    for (int i = 0; i < 256; ++i) {
      if (used[static_cast<size_t>(i)]) {
        high = i;
        ++distinct;
      }
    }
  }
  if (highest) *highest = high;
  if (count) *count = distinct;
  return true;
}

std::vector<CRasterImage> SortPaletteByUsage(const CRasterImage* images, int count) {
  // Every frame must be non-empty and share the first frame's depth; otherwise the result is an
  // empty vector.
  if (!images || count <= 0 || !IsIndexed(images[0])) return {};
  const int bpp = images[0].GetBitsPerPixel();
  for (int k = 1; k < count; ++k)
    if (images[k].IsEmpty() || images[k].GetBitsPerPixel() != bpp) return {};
  const int entries = 1 << bpp;
  std::array<int64_t, 256> counts{};
  // The counts are summed over all frames and include opaque pixels only.
  for (int k = 0; k < count; ++k)
    ForEachIndex(images[k], [&](int i, bool opaque) {
      if (opaque) ++counts[static_cast<size_t>(i)];
    });
  std::array<int, 256> order{};     // new position -> old index
  std::array<int, 256> position{};  // old index -> new position
  std::array<bool, 256> placed{};
  // Selection sort by descending count, with the lower index winning ties. At 2 bpp with counts
  // {4,0,9,1}, order becomes {2,0,3,0} and positions become 2→0, 0→1, 3→2; unused slots take old
  // entry 0.
  for (int i = 0; i < entries; ++i) {
    int best = -1;
    for (int j = 0; j < entries; ++j)
      if (counts[static_cast<size_t>(j)] > 0 && (best < 0 || counts[static_cast<size_t>(j)] > counts[static_cast<size_t>(best)]))
        best = j;
    if (best < 0) {
      order[static_cast<size_t>(i)] = 0;
      continue;
    }
    order[static_cast<size_t>(i)] = best;
    // Zeroing the count keeps this entry out of later passes.
    counts[static_cast<size_t>(best)] = 0;
    placed[static_cast<size_t>(best)] = true;
    position[static_cast<size_t>(best)] = i;
  }
  // Every frame is given the first frame's palette colours in the new order.
  const RGBQUAD* oldPalette = images[0].GetPalette();
  std::vector<CRasterImage> result;
  result.reserve(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) {
    CRasterImage image = images[k];
    RGBQUAD* pal = image.GetWritablePalette();
    uint8_t* bits = image.GetWritableBits();
    // If any frame lacks a writable palette or bits, the whole result is empty.
    if (!pal || !bits) return {};
    for (int i = 0; i < entries && i < image.GetPaletteSize(); ++i) pal[i] = oldPalette[order[static_cast<size_t>(i)]];
    PIXELGETPROC get = GetPixelGetter(bpp);
    PIXELSETPROC set = GetPixelSetter(bpp);
    const bool mask = image.HasValidMask();
    for (int32_t y = 0; y < image.GetHeight(); ++y) {
      uint8_t* row = bits + static_cast<int64_t>(y) * image.GetStride();
      const uint8_t* maskRow = mask ? image.GetMaskRow(y) : nullptr;
      for (int32_t x = 0; x < image.GetWidth(); ++x) {
        const auto x16 = static_cast<int16_t>(x);
        // Masked-out pixels were not counted, so they keep their old index.
        if (maskRow && !GetPixel1(maskRow, x16)) continue;
        const int old = get(row, x16);
        // Only indices that were placed have a new position.
        if (placed[static_cast<size_t>(old)]) set(row, x16, position[static_cast<size_t>(old)]);
      }
    }
    result.push_back(std::move(image));
  }
  return result;
}

void InvertPalette(RGBQUAD* target, const RGBQUAD* source, int count) {
  if (!target) return;
  // A null source inverts the target in place.
  if (!source) source = target;
  for (int i = 0; i < count; ++i) {
    // Bitwise NOT equals 255 minus the value, so 48 becomes 207.
    target[i].rgbBlue = static_cast<uint8_t>(~source[i].rgbBlue);
    target[i].rgbGreen = static_cast<uint8_t>(~source[i].rgbGreen);
    target[i].rgbRed = static_cast<uint8_t>(~source[i].rgbRed);
    // The reserved byte is copied only between distinct arrays; in place it is already there.
    if (target != source) target[i].rgbReserved = source[i].rgbReserved;
  }
}
