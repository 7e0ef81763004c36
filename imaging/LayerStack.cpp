/*
 * Composes a stack of rectangular layers into RGB rows with an optional alpha plane; the layers
 * are solid colour rectangles and raster images placed at an offset. Each layer reports its
 * inclusive bounds and yields pixels either one at a time (GetPixel) or as a horizontal span
 * (ReadSpan). Each span pixel is four bytes, in alpha, red, green, blue order. CLayerStack keeps
 * the layers in the order they were added, with the last one topmost. It composes from the top
 * layer down with BlendUnder and stops once coverage is opaque. Image layers read pixels only
 * between Begin and End, which BeginRender and EndRender call on every layer; outside that pair
 * they read as transparent.
 */
#include "imaging/LayerStack.h"

#include <algorithm>
#include <cstring>

#include "imaging/PixelAccess.h"

// An empty rectangle never widens the union, and two empties give a default LayerRect; {0,0,9,9}
// and {5,5,20,7} give {0,0,20,9}.
LayerRect UnionLayerRect(const LayerRect& a, const LayerRect& b) {
  if (a.IsEmpty()) return b.IsEmpty() ? LayerRect{} : b;
  if (b.IsEmpty()) return a;
  return LayerRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                   std::max(a.bottom, b.bottom)};
}

namespace {
// The inclusive rectangle of a width x height area at (left, top); sides
// that would pass the 32-bit range are cut short.
LayerRect SpanRect(int32_t left, int32_t top, int32_t width, int32_t height) {
  auto last = [](int32_t start, int32_t size) {
    // Start 10 with size 5 gives the inclusive end 14; the sum is formed in 64 bits so that a
    // start near INT32_MAX clamps instead of wrapping.
    const int64_t v = int64_t{start} + size - 1;
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  return LayerRect{left, top, last(left, width), last(top, height)};
}
}  // namespace

// --- CLayer -----------------------------------------------------------------

LayerRect* CLayer::GetBounds(LayerRect* out) const {
  // A null out pointer is tolerated and returned as is.
  if (out) *out = m_rect;
  return out;
}

void CLayer::ReadSpan(int32_t x, int32_t y, int32_t count, uint8_t* argb) {
  // The default span reader calls the virtual GetPixel for each pixel. Because GetPixel takes
  // alpha as its first output, argb[0] receives alpha.
  for (int32_t i = 0; i < count; ++i, argb += 4) GetPixel(x + i, y, argb[0], argb[1], argb[2], argb[3]);
}

// --- CColorLayer ------------------------------------------------------------

CColorLayer::CColorLayer(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha, int32_t left, int32_t top,
                         int32_t width, int32_t height)
    : CLayer(SpanRect(left, top, width, height)),
      m_red(red),
      m_green(green),
      m_blue(blue),
      m_alpha(alpha) {}

bool CColorLayer::GetPixel(int32_t x, int32_t y, uint8_t& alpha, uint8_t& red, uint8_t& green, uint8_t& blue) {
  // A point outside the rectangle reads as transparent black and returns false, which tells the
  // stack's GetPixel to skip this layer.
  if (!m_rect.Contains(x, y)) {
    alpha = red = green = blue = 0;
    return false;
  }
  alpha = m_alpha;
  red = m_red;
  green = m_green;
  blue = m_blue;
  return true;
}

// The position is ignored because Render clips spans to the layer rectangle first, so every pixel
// gets the fill colour.
void CColorLayer::ReadSpan(int32_t, int32_t, int32_t count, uint8_t* argb) {
  for (int32_t i = 0; i < count; ++i, argb += 4) {
    argb[0] = m_alpha;
    argb[1] = m_red;
    argb[2] = m_green;
    argb[3] = m_blue;
  }
}

// --- CImageLayer ------------------------------------------------------------

CImageLayer::CImageLayer(const CRasterImage& image, int32_t left, int32_t top)
    : CLayer(SpanRect(left, top, image.GetWidth(), image.GetHeight())),
      m_image(image),
      m_nLeft(left),
      m_nTop(top),
      m_nStride(image.GetStride()),
      m_nBitsPerPixel(image.GetBitsPerPixel()) {}

// Caches the pointers ReadSpan needs: the palette only for indexed depths, and the mask only when
// the image has a valid one. It always reports success.
bool CImageLayer::Begin() {
  m_pBits = m_image.GetBits();
  if (m_nBitsPerPixel != 24) {
    m_pPalette = m_image.GetPalette();
    // A missing palette gets size 0, so ColourOfIndex reads every index as black and never touches
    // the null pointer.
    m_nPaletteSize = m_pPalette ? m_image.GetPaletteSize() : 0;
  }
  if (m_image.HasValidMask()) {
    m_pMask = m_image.GetMaskBits();
    m_nMaskStride = m_image.GetMaskStride();
  }
  return true;
}

// After End, both GetPixel and ReadSpan read as transparent black.
void CImageLayer::End() {
  m_pBits = nullptr;
  m_pPalette = nullptr;
  m_nPaletteSize = 0;
  m_pMask = nullptr;
  m_nMaskStride = 0;
}

bool CImageLayer::GetPixel(int32_t x, int32_t y, uint8_t& alpha, uint8_t& red, uint8_t& green, uint8_t& blue) {
  if (!m_rect.Contains(x, y) || !m_pBits) {
    alpha = red = green = blue = 0;
    return false;
  }
  uint8_t argb[4];
  // The single-pixel read goes through the span path so that both decode each depth the same way.
  ReadSpan(x, y, 1, argb);
  alpha = argb[0];
  red = argb[1];
  green = argb[2];
  blue = argb[3];
  return true;
}

namespace {

// argb[1..3] from a palette entry; an index the palette lacks reads black.
inline void ColourOfIndex(const RGBQUAD* palette, int paletteSize, int index, uint8_t* argb) {
  // With 16 entries, index 200 reads as 0,0,0; with a palette size of 0, the palette is never
  // read.
  if (index < paletteSize) {
    const RGBQUAD& q = palette[index];
    argb[1] = q.rgbRed;
    argb[2] = q.rgbGreen;
    argb[3] = q.rgbBlue;
  } else {
    argb[1] = argb[2] = argb[3] = 0;
  }
}

}  // namespace

void CImageLayer::ReadSpan(int32_t x, int32_t y, int32_t count, uint8_t* argb) {
  // Stack coordinates become image coordinates: a layer at (100,50) maps the point (103,52) to
  // image pixel (3,2).
  const int32_t lx = x - m_nLeft, ly = y - m_nTop;
  if (!m_pBits) {
    // Outside Begin/End, the whole span reads as transparent black.
    std::memset(argb, 0, static_cast<size_t>(count) * 4);
    return;
  }
  const uint8_t* row = m_pBits + static_cast<int64_t>(ly) * m_nStride;
  const uint8_t* mask = m_pMask ? m_pMask + static_cast<int64_t>(ly) * m_nMaskStride : nullptr;
  const bool alphaMask = m_nBitsPerPixel == 24;
  // At 24 bits the mask holds one alpha byte per pixel; the three colour bytes are copied in
  // stored order, and zero alpha forces the colour to zero.
  if (m_nBitsPerPixel == 24) {
    const uint8_t* p = row + 3 * static_cast<int64_t>(lx);
    const uint8_t* m = mask ? mask + lx : nullptr;
    for (int32_t i = 0; i < count; ++i, argb += 4, p += 3) {
      const uint8_t alpha = m ? m[i] : 255;
      argb[0] = alpha;
      argb[1] = alpha ? p[0] : 0;
      argb[2] = alpha ? p[1] : 0;
      argb[3] = alpha ? p[2] : 0;
    }
    return;
  }
  if (m_nBitsPerPixel == 8) {
    // Indexed pixels with a 1-bit mask, the common case of animation frames.
    for (int32_t i = 0; i < count; ++i, argb += 4) {
      const int32_t px = lx + i;
      // The 1-bit mask is read MSB first: pixel 10 is in byte 1 at bit shift 7 - 2 = 5.
      const bool shown = !mask || ((mask[px >> 3] >> (7 - (px & 7))) & 1);
      argb[0] = shown ? 255 : 0;
      if (shown)
        ColourOfIndex(m_pPalette, m_nPaletteSize, row[px], argb);
      else
        argb[1] = argb[2] = argb[3] = 0;
    }
    return;
  }
  // The packed depths 1 and 4 decode their index with the bit accessors, and a clear mask bit
  // gives transparent black.
  for (int32_t i = 0; i < count; ++i, argb += 4) {
    const int32_t px = lx + i;
    uint8_t alpha = 255;
    if (mask) alpha = alphaMask ? mask[px] : (GetPixel1(mask, static_cast<int16_t>(px)) ? 255 : 0);
    argb[0] = alpha;
    if (alpha == 0) {
      argb[1] = argb[2] = argb[3] = 0;
      continue;
    }
    if (m_nBitsPerPixel == 24) {
      const uint8_t* p = row + 3 * static_cast<int64_t>(px);
      argb[1] = p[0];
      argb[2] = p[1];
      argb[3] = p[2];
      continue;
    }
    int index;
    switch (m_nBitsPerPixel) {
      case 1: index = GetPixel1(row, static_cast<int16_t>(px)); break;
      case 4: index = GetPixel4(row, static_cast<int16_t>(px)); break;
      default: index = row[px]; break;
    }
    ColourOfIndex(m_pPalette, m_nPaletteSize, index, argb);
  }
}

// --- CLayerStack -------------------------------------------------------------

void CLayerStack::RemoveAll() {
  // Storage is released and the capacity counter reset, so the next AddLayer starts reserving from
  // zero again.
  m_layers.clear();
  m_layers.shrink_to_fit();
  m_nCapacity = 0;
}

void CLayerStack::GetSize(int32_t* width, int32_t* height) const {
  if (width) *width = m_nWidth;
  if (height) *height = m_nHeight;
}

// A null layer is not added; the return value is the layer count either way.
int CLayerStack::AddLayer(CLayer* layer) {
  if (!layer) return GetCount();
  // Capacity grows in steps of ten, so adding the 11th layer reserves room for 20.
  if (GetCount() + 1 > m_nCapacity) {
    m_nCapacity += 10;
    m_layers.reserve(static_cast<size_t>(m_nCapacity));
  }
  m_layers.emplace_back(layer);
  return GetCount();
}

int CLayerStack::AddImage(const CRasterImage& image, int32_t left, int32_t top) {
  return AddLayer(new CImageLayer(image, left, top));
}

int CLayerStack::AddColorRect(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha, int32_t left, int32_t top,
                              int32_t width, int32_t height) {
  return AddLayer(new CColorLayer(red, green, blue, alpha, left, top, width, height));
}

bool CLayerStack::BeginRender() {
  // Returns false for an empty stack, and Render then fills zeros without calling EndRender.
  if (m_layers.empty()) return false;
  for (auto& layer : m_layers) layer->Begin();
  return true;
}

void CLayerStack::EndRender() {
  for (auto& layer : m_layers) layer->End();
}

bool CLayerStack::GetPixel(int32_t x, int32_t y, uint8_t& alpha, uint8_t& red, uint8_t& green, uint8_t& blue) {
  // The outputs are zeroed first, so an empty stack yields transparent black.
  alpha = red = green = blue = 0;
  if (m_layers.empty()) return false;
  uint8_t at = 0, ct[3] = {0, 0, 0};
  // The topmost layer seeds the result; it contributes zeros if it does not contain the point.
  m_layers.back()->GetPixel(x, y, at, ct[0], ct[1], ct[2]);
  // Walks down from the layer just below the top and stops when alpha reaches 255, since nothing
  // shows under an opaque pixel.
  for (size_t i = m_layers.size() - 1; i-- > 0 && at < 255;) {
    uint8_t ab, cb[3];
    if (!m_layers[i]->GetPixel(x, y, ab, cb[0], cb[1], cb[2])) continue;
    // Folds layer i's pixel beneath the accumulated at/ct.
    BlendUnder(at, ct, ab, cb);
  }
  alpha = at;
  red = ct[0];
  green = ct[1];
  blue = ct[2];
  // Returns true whenever there is a layer, even if none covers the point.
  return true;
}

LayerRect* CLayerStack::GetBounds(LayerRect* out) const {
  // With no layers, *out is left untouched.
  if (!out || m_layers.empty()) return out;
  LayerRect bounds = m_layers.back()->GetRect();
  // Union of all layer rectangles, starting from the top one; empty rectangles add nothing.
  for (size_t i = m_layers.size() - 1; i-- > 0;) bounds = UnionLayerRect(bounds, m_layers[i]->GetRect());
  *out = bounds;
  return out;
}

void CLayerStack::Render(const LayerRect& rect, uint8_t* colorRows, int32_t colorStride, uint8_t* alphaRows,
                         int32_t alphaStride) {
  // Nothing is written for an empty request or a missing colour buffer; the alpha plane is
  // optional.
  if (rect.IsEmpty() || !colorRows) return;
  // The rectangle is inclusive: left 0 and right 9 give width 10, and each colour row takes 3
  // bytes per pixel.
  const int32_t width = rect.right - rect.left + 1;
  if (!BeginRender()) {
    // No layers: every point composes to zeros.
    for (int32_t y = rect.top; y <= rect.bottom; ++y) {
      std::memset(colorRows, 0, static_cast<size_t>(width) * 3);
      if (alphaRows) std::memset(alphaRows, 0, static_cast<size_t>(width));
      colorRows += colorStride;
      if (alphaRows) alphaRows += alphaStride;
    }
    return;
  }
  // The row is composed from the top layer down, a span per layer; a layer
  // below a row that is already opaque everywhere is not read.
  std::vector<uint8_t> composed(static_cast<size_t>(width) * 4);
  // Holds one layer's span, reused for each lower layer and each row.
  std::vector<uint8_t> lower(static_cast<size_t>(width) * 4);
  for (int32_t y = rect.top; y <= rect.bottom; ++y) {
    // Cleared for each row, so pixels that no layer covers come out transparent black.
    std::fill(composed.begin(), composed.end(), 0);
    bool top = true;
    for (size_t i = m_layers.size(); i-- > 0;) {
      const LayerRect& lr = m_layers[i]->GetRect();
      // Layers that miss this row or are clipped away horizontally are never read.
      if (y < lr.top || y > lr.bottom) continue;
      const int32_t x0 = std::max(lr.left, rect.left), x1 = std::min(lr.right, rect.right);
      if (x0 > x1) continue;
      const int32_t n = x1 - x0 + 1;
      // With rect.left 10 and x0 15, the span starts at byte 20 of composed.
      uint8_t* dst = composed.data() + static_cast<size_t>(x0 - rect.left) * 4;
      if (top) {
        // The first contributing layer is stored directly, since everything beneath it in composed
        // is zero.
        m_layers[i]->ReadSpan(x0, y, n, dst);
        top = false;
      } else {
        // Skip the layer when its span is already opaque.
        int32_t j = 0;
        while (j < n && dst[4 * j] == 255) ++j;
        // If the span is already opaque, the layer is skipped, and the row-opacity test below is
        // skipped with it.
        if (j == n) continue;
        // The whole span is read, but blending starts at the first pixel j that is not opaque.
        m_layers[i]->ReadSpan(x0, y, n, lower.data());
        for (; j < n; ++j) {
          uint8_t* c = dst + 4 * j;
          const uint32_t at = c[0];
          if (at == 255) continue;
          const uint8_t* b = lower.data() + 4 * j;
          // Worked example with an opaque lower pixel: at 128, Ct 200 and Cb 0 give (200 * 128 + 0
          // * 127) / 255 = 100. A fully transparent accumulated pixel goes through BlendUnder
          // instead.
          if (b[0] == 255 && at != 0) {
            // Over an opaque pixel: ((At * 255) * Cb) / 255 is At * Cb, so
            // C = (Ct * At + Cb * (255 - At)) / 255 and A = 255 exactly.
            const uint32_t s = 255 - at;
            const uint32_t r = (c[1] * at + b[1] * s) / 255, g = (c[2] * at + b[2] * s) / 255,
                           bl = (c[3] * at + b[3] * s) / 255;
            c[0] = 255;
            c[1] = static_cast<uint8_t>(r);
            c[2] = static_cast<uint8_t>(g);
            c[3] = static_cast<uint8_t>(bl);
            continue;
          }
          BlendUnder(c[0], c + 1, b[0], b + 1);
        }
      }
      // Stop when the whole row is opaque.
      bool opaque = true;
      // One pixel that is not opaque anywhere in the row keeps the descent going.
      for (int32_t k = 0; k < width && opaque; ++k) opaque = composed[4 * static_cast<size_t>(k)] == 255;
      if (opaque) break;
    }
    const uint8_t* c = composed.data();
    for (int32_t k = 0; k < width; ++k, c += 4) {
      // The ARGB pixels are split into 3 colour bytes, in red, green, blue order, plus one
      // separate alpha byte.
      colorRows[3 * k] = c[1];
      colorRows[3 * k + 1] = c[2];
      colorRows[3 * k + 2] = c[3];
      if (alphaRows) alphaRows[k] = c[0];
    }
    colorRows += colorStride;
    if (alphaRows) alphaRows += alphaStride;
  }
  // Reached only after BeginRender succeeded, so Begin and End stay paired.
  EndRender();
}
