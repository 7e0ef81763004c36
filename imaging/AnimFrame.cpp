/*
 * Moves pixels between a frame's image and its floating selection, renders frames onto a canvas
 * and turns every frame of a file. The selection rectangle stays relative to the frame's int16
 * position, so merge and swap recompute both and leave the frame as it was when a position would
 * leave the 16-bit range. Flatten composes 24-bit content through a CLayerStack and paints indexed
 * content directly. FlattenPage and AddShownFrameLayers put a page on its own content rectangle
 * rather than on the file's canvas.
 */
#include "imaging/AnimFrame.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/ImageGeometry.h"
#include "base/WorkFailure.h"
#include "imaging/ColorConversion.h"
#include "imaging/ImageCompose.h"
#include "imaging/LayerStack.h"
#include "imaging/PixelAccess.h"
#include "imaging/Rotate.h"

namespace {

// Positions are int16_t; sums are formed in 32 bits and checked here before narrowing, so they
// never wrap.
bool FitsInt16(int32_t v) { return v >= INT16_MIN && v <= INT16_MAX; }

// Marks the frame busy for the length of a selection operation.
class CBusyScope {
 public:
  // The destructor writes 0 on every return path, not the flag's earlier value.
  explicit CBusyScope(CAnimFrame& frame) : m_frame(frame) { m_frame.m_bBusy = 1; }
  ~CBusyScope() { m_frame.m_bBusy = 0; }
  CBusyScope(const CBusyScope&) = delete;
  CBusyScope& operator=(const CBusyScope&) = delete;

 private:
  CAnimFrame& m_frame;
};

}  // namespace

void CAnimFrame::FloatImage() {
  if (IsEmpty() || m_image.IsEmpty()) return;
  CBusyScope busy(*this);
  CRasterImage result = m_image;
  int32_t x = m_nLeft, y = m_nTop;
  // The composite's origin is taken at min(offset, 0) from the image: position 10 with a selection
  // at -5 gives x 5, with one at 3 gives x 10.
  if (!m_selection.IsEmpty()) {
    result = ComposeImages(m_image, m_selection, m_rcSelection.left, m_rcSelection.top);
    x += std::min(m_rcSelection.left, 0);
    y += std::min(m_rcSelection.top, 0);
  }
  if (result.IsEmpty()) return;
  m_image.Free();
  m_selection = std::move(result);
  // With the position reset to (0, 0) the int32 rectangle is absolute, so no 16-bit check is
  // needed here.
  m_rcSelection = Rect{x, y, x + m_selection.GetWidth(), y + m_selection.GetHeight()};
  m_nLeft = 0;
  m_nTop = 0;
}

void CAnimFrame::MergeSelection() {
  if (IsEmpty() || m_selection.IsEmpty()) return;
  CBusyScope busy(*this);
  // Without an image the composite is the selection alone, at its absolute place; with one it
  // starts at the image's corner, or further up or left where the selection sticks out.
  const bool imageWasEmpty = m_image.IsEmpty();
  int32_t x, y;
  if (imageWasEmpty) {
    x = int32_t{m_nLeft} + m_rcSelection.left;
    y = int32_t{m_nTop} + m_rcSelection.top;
  } else {
    x = int32_t{m_nLeft} + std::min(m_rcSelection.left, 0);
    y = int32_t{m_nTop} + std::min(m_rcSelection.top, 0);
  }
  if (!FitsInt16(x) || !FitsInt16(y)) return;
  CRasterImage result = ComposeImages(m_image, m_selection, m_rcSelection.left, m_rcSelection.top);
  if (result.IsEmpty()) return;
  m_image = std::move(result);
  m_nLeft = static_cast<int16_t>(x);
  m_nTop = static_cast<int16_t>(y);
  m_selection.Free();
  m_rcSelection = Rect{};
}

void CAnimFrame::SwapSelection() {
  if (IsEmpty()) return;
  if (m_selection.IsEmpty()) {
    FloatImage();
    return;
  }
  if (m_image.IsEmpty()) {
    MergeSelection();
    return;
  }
  // The new image takes the selection's place on the canvas and the new offset is the negated old
  // one, which puts the selection where the image was: image at 10 with offset 4 becomes image at
  // 14 with offset -4; swapping again gives 10 and 4.
  const int32_t x = int32_t{m_nLeft} + m_rcSelection.left, y = int32_t{m_nTop} + m_rcSelection.top;
  if (!FitsInt16(x) || !FitsInt16(y)) return;
  CBusyScope busy(*this);
  // Saved before the swap, because the sizes used below are the former image's, now in
  // m_selection.
  const int32_t oldLeft = m_rcSelection.left, oldTop = m_rcSelection.top;
  std::swap(m_image, m_selection);
  m_nLeft = static_cast<int16_t>(x);
  m_nTop = static_cast<int16_t>(y);
  m_rcSelection = Rect{-oldLeft, -oldTop, -oldLeft + m_selection.GetWidth(), -oldTop + m_selection.GetHeight()};
}

namespace {

// Sets the pixels 0..width-1 of a cleared row of 1, 4 or 8 bits to `index`:
// the first `wholeBytes` bytes at once, the pixels of a last partial byte
// one by one (the row's padding stays clear).
void FillIndexRow(uint8_t* row, int32_t depth, int32_t width, int32_t wholeBytes, int index, PIXELSETPROC set) {
  if (index == 0) return;
  // The index is repeated in every pixel of the byte: 4-bit index 5 gives 0x55, and 1-bit index 1
  // gives 0xFF.
  const int pattern = depth == 8 ? index : depth == 4 ? (index & 15) * 0x11 : (index & 1) * 0xFF;
  std::memset(row, pattern, static_cast<size_t>(wholeBytes));
  // Width 13 at 4 bits: wholeBytes 6 covers pixels 0 to 11, and only pixel 12 is set on its own.
  for (int32_t x = static_cast<int32_t>(static_cast<int64_t>(wholeBytes) * 8 / depth); x < width; ++x)
    set(row, static_cast<int16_t>(x), index);
}

}  // namespace

CRasterImage CAnimFrame::Flatten(int32_t width, int32_t height, bool transparent, RGBQUAD background,
                                 CANCELPROC cancel) const {
  CRasterImage canvas;
  if (IsEmpty() || width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) return canvas;
  // A 24-bit image that is the whole canvas composes to itself: share it,
  // which also keeps the colours under fully transparent pixels.
  if (m_selection.IsEmpty() && m_image.GetBitsPerPixel() == 24 && m_nLeft == 0 && m_nTop == 0 &&
      m_image.GetWidth() == width && m_image.GetHeight() == height &&
      (transparent || !m_image.HasMask() || m_image.GetMaskState() == 2)) {
    // When the background matters (not transparent), the image is shared only if it has no mask or
    // one in state 2; the returned copy drops a mask that is invalid or in state 2, and the
    // frame's own image keeps it.
    CRasterImage same = m_image;
    if (same.HasMask() && (!same.HasValidMask() || same.GetMaskState() == 2)) same.RemoveMask();
    return same;
  }
  try {
    int32_t depth = m_image.IsEmpty() ? m_selection.GetBitsPerPixel() : m_image.GetBitsPerPixel();
    // An indexed frame whose selection has another depth cannot be merged
    // without conversion: it is composed in 24 bits instead.
    if (depth != 24 && !m_image.IsEmpty() && !m_selection.IsEmpty() && m_selection.GetBitsPerPixel() != depth)
      depth = 24;
    if (!canvas.Create(width, height, depth) || !canvas.CreateMask()) return CRasterImage();

    if (depth == 24) {
      CLayerStack stack(width, height);
      if (!transparent)
        stack.AddColorRect(background.rgbRed, background.rgbGreen, background.rgbBlue, 255, 0, 0, width, height);
      if (!m_image.IsEmpty()) stack.AddImage(m_image, m_nLeft, m_nTop);
      if (!m_selection.IsEmpty())
        stack.AddImage(m_selection, m_nLeft + m_rcSelection.left, m_nTop + m_rcSelection.top);
      stack.Render(LayerRect{0, 0, width - 1, height - 1}, canvas.GetWritableBits(), canvas.GetStride(),
                   canvas.GetWritableMaskBits(), canvas.GetMaskStride());
    } else {
      // Flatten is const, so the merge happens on a copy; a frame with no image whose merge is
      // declined gives an empty result.
      CAnimFrame merged = *this;
      merged.MergeSelection();
      const CRasterImage& image = merged.m_image;
      if (image.IsEmpty()) return CRasterImage();
      const int entries = 1 << depth;
      canvas.m_palette.CopyFrom(image.GetPalette(), std::min(image.m_palette.GetSize(), entries * 4));
      const int bg = FindNearestPaletteColor(std::min(image.GetPaletteSize(), entries), canvas.GetPalette(),
                                             background.rgbRed, background.rgbGreen, background.rgbBlue);
      const PIXELGETPROC get = GetPixelGetter(depth);
      const PIXELSETPROC set = GetPixelSetter(depth);
      const bool hasMask = image.HasValidMask();
      const int32_t left = merged.m_nLeft, top = merged.m_nTop;
      uint8_t* bits = canvas.GetWritableBits();
      uint8_t* mask = canvas.GetWritableMaskBits();
      // The canvas and its mask start cleared: every row takes the background
      // index a byte at a time, and only the frame's own columns are visited
      // (a small frame on a large canvas costs little more than the fill).
      const int32_t wholeBytes = static_cast<int32_t>(static_cast<int64_t>(width) * depth / 8);
      // Frame columns clipped to the canvas: left -5 and width 20 on a 10-wide canvas give 0 to
      // 10; a frame beside the canvas gives no columns.
      const int32_t x0 = std::clamp(left, 0, width), x1 = std::clamp(left + image.GetWidth(), 0, width);
      for (int32_t y = 0; y < height; ++y) {
        if (cancel && y % 64 == 0 && cancel()) return CRasterImage();
        uint8_t* row = bits + static_cast<int64_t>(y) * canvas.GetStride();
        uint8_t* mrow = mask + static_cast<int64_t>(y) * canvas.GetMaskStride();
        FillIndexRow(row, depth, width, wholeBytes, bg, set);
        const int32_t iy = y - top;
        if (iy < 0 || iy >= image.GetHeight()) continue;
        const uint8_t* irow = image.GetRow(iy);
        const uint8_t* imrow = hasMask ? image.GetMaskRow(iy) : nullptr;
        for (int32_t x = x0; x < x1; ++x) {
          const int32_t ix = x - left;
          const int m = imrow ? GetPixel1(imrow, static_cast<int16_t>(ix)) : 1;
          // Masked-out pixels, like those outside the frame, keep the background index with a
          // clear mask bit.
          if (!m) continue;
          set(row, static_cast<int16_t>(x), get(irow, static_cast<int16_t>(ix)));
          SetPixel1(mrow, static_cast<int16_t>(x), 1);
        }
      }
    }
    if (canvas.GetMaskState() == 2) canvas.RemoveMask();
  } catch (const std::bad_alloc&) {
    NoMemoryResult();
    return CRasterImage();
  }
  return canvas;
}

int CMultiFrameImage::Rotate(int degrees) {
  // Any angle is mapped into 1..360 with the same turn: -90 gives 359 - 89 = 270, and 450 gives 89
  // % 360 + 1 = 90. 0, 360 and 720 end at 0 or 360 and are rejected.
  int angle = degrees;
  if (angle < 0)
    angle = 359 - ((-(int64_t{angle}) - 1) % 360);
  else if (angle > 360)
    angle = (angle - 361) % 360 + 1;
  if (angle != 90 && angle != 180 && angle != 270) return 0;
  if (m_frames.empty()) return 0;
  const int32_t W = m_nWidth, H = m_nHeight;
  for (CAnimFrame& frame : m_frames) {
    if (frame.m_image.IsEmpty()) continue;
    CRasterImage turned = RotateImage(frame.m_image, angle);
    if (turned.IsEmpty()) continue;
    const int32_t x = frame.m_nLeft, y = frame.m_nTop;
    const int32_t w = frame.m_image.GetWidth(), h = frame.m_image.GetHeight();
    int32_t nx, ny;
    // W 100, H 50, frame at (10, 5) of 20 x 8: at 90 degrees it goes to (37, 10) on the 50 x 100
    // canvas, at 180 to (70, 37), and at 270 to (5, 70).
    switch (angle) {
      case 90: nx = H - y - h, ny = x; break;
      case 180: nx = W - x - w, ny = H - y - h; break;
      default: nx = y, ny = W - x - w; break;
    }
    // Such a frame keeps its image and position; the others still turn, and the canvas still
    // swaps.
    if (nx < INT16_MIN || nx > INT16_MAX || ny < INT16_MIN || ny > INT16_MAX) continue;
    frame.m_image = std::move(turned);
    frame.m_nLeft = static_cast<int16_t>(nx);
    frame.m_nTop = static_cast<int16_t>(ny);
  }
  if (angle != 180) std::swap(m_nWidth, m_nHeight);
  return angle;
}

Rect CAnimFrame::GetContentRect() const {
  Rect r;
  if (!m_image.IsEmpty()) r = Rect{m_nLeft, m_nTop, m_nLeft + m_image.GetWidth(), m_nTop + m_image.GetHeight()};
  if (!m_selection.IsEmpty()) {
    const int32_t left = m_nLeft + m_rcSelection.left, top = m_nTop + m_rcSelection.top;
    const Rect s{left, top, left + m_selection.GetWidth(), top + m_selection.GetHeight()};
    r = r.IsEmpty() ? s
                    : Rect{std::min(r.left, s.left), std::min(r.top, s.top), std::max(r.right, s.right),
                           std::max(r.bottom, s.bottom)};
  }
  return r;
}

CRasterImage CAnimFrame::FlattenPage(bool transparent, RGBQUAD background, CANCELPROC cancel) const {
  const Rect r = GetContentRect();
  if (r.IsEmpty()) return {};
  CAnimFrame alone = *this;
  // Moves the content rectangle's corner to (0, 0): a frame at (10, 20) with a selection at offset
  // (-4, 0) starts at x 6, so the copy's left becomes 4.
  alone.m_nLeft = static_cast<int16_t>(m_nLeft - r.left);
  alone.m_nTop = static_cast<int16_t>(m_nTop - r.top);
  return alone.Flatten(r.Width(), r.Height(), transparent, background, cancel);
}

Rect GetShownCanvas(const CAnimFrame& frame, int32_t width, int32_t height) {
  if (frame.m_bPage) return frame.GetContentRect();
  return Rect{0, 0, width, height};
}

const CRasterImage* AddShownFrameLayers(CLayerStack& stack, const CAnimFrame* frames, int count, int index,
                                        int32_t dx, int32_t dy) {
  const CRasterImage* top = nullptr;
  if (!frames || index < 0 || index >= count) return top;
  const CAnimFrame& shown = frames[index];
  if (shown.m_bPage) {
    const Rect r = shown.GetContentRect();
    dx -= r.left;
    dy -= r.top;
  }
  // A page starts and ends with itself. Any other frame is stacked over each earlier non-page
  // frame whose own disposal keeps it on the canvas.
  for (int i = shown.m_bPage ? index : 0; i <= index; ++i) {
    const CAnimFrame& frame = frames[i];
    if (i != index && (frame.m_bPage || !frame.StaysUnderNext())) continue;
    if (!frame.m_image.IsEmpty()) {
      stack.AddImage(frame.m_image, frame.m_nLeft + dx, frame.m_nTop + dy);
      // Points into `frames`, so it is valid only while that frame's image is.
      top = &frame.m_image;
    }
    if (!frame.m_selection.IsEmpty()) {
      stack.AddImage(frame.m_selection, frame.m_nLeft + frame.m_rcSelection.left + dx,
                     frame.m_nTop + frame.m_rcSelection.top + dy);
      top = &frame.m_selection;
    }
  }
  return top;
}
