/*
 * Builds the pictures the show draws and the cross-fade between them. ComposeSlideFrame stacks the
 * layers of a frame, renders them when there are several, and reduces the result to the canvas
 * that FitCanvas fits to the client area. MakeFadePair turns two composed slides into 24-bit
 * pictures with their offset on the screen. The blends weight both pictures through lookup tables
 * made per weight: BlendPictures returns a new image, while BlendPicturesInto writes into a buffer
 * the caller owns.
 */
#include "output/core/SlideShowPictures.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "imaging/ColorConversion.h"
#include "imaging/ColorFunctions.h"
#include "base/ImageGeometry.h"
#include "imaging/Resample.h"

namespace {

// c * w / 255 (floor) for every c: the table of one weight.
using WeightTable = std::array<uint8_t, 256>;
// Example: w = 128 maps c = 255 to 128 and c = 100 to 50 (12800 / 255, floored). Because each
// entry is floored, table(w)[c1] + table(255 - w)[c2] never exceeds the larger of c1 and c2, so
// the blends' byte sums never wrap.
WeightTable MakeWeightTable(int w) {
  WeightTable table{};
  for (int c = 0; c < 256; ++c) table[static_cast<size_t>(c)] = static_cast<uint8_t>(c * w / 255);
  return table;
}

// A 24-bit picture whose mask is an 8-bit alpha channel.
bool Is24BitWithMask(const CRasterImage& image) { return image.HasValidMask() && image.GetMaskBitsPerPixel() == 8; }

// Adds the weighted picture into the rows (rgb, stride) at (x, y): every
// channel c (premultiplied by its alpha when the picture has a mask) adds
// table[c] to the byte below.
void AddWeighted(const CRasterImage& picture, const WeightTable& table, uint8_t* rgb, int64_t stride, int32_t x,
                 int32_t y) {
  // The caller places the picture so that every row, from (x, y) onwards, lies inside the
  // destination rows.
  const int32_t w = picture.GetWidth(), h = picture.GetHeight();
  const bool masked = Is24BitWithMask(picture);
  for (int32_t row = 0; row < h; ++row) {
    const uint8_t* src = picture.GetRow(row);
    uint8_t* dst = rgb + (y + row) * stride + int64_t{x} * 3;
    if (!masked) {
      for (int32_t i = 0; i < w * 3; ++i) dst[i] = static_cast<uint8_t>(dst[i] + table[src[i]]);
    } else {
      const uint8_t* alpha = picture.GetMaskRow(row);
      for (int32_t i = 0; i < w; ++i) {
        const unsigned a = alpha[i];
        for (int c = 0; c < 3; ++c) {
          // The channel is premultiplied by its alpha before weighting: c = 200 at alpha 128 gives
          // 100.
          const unsigned v = src[i * 3 + c] * a / 255;
          dst[i * 3 + c] = static_cast<uint8_t>(dst[i * 3 + c] + table[v]);
        }
      }
    }
  }
}

}  // namespace

// The weight of step `step` out of kFadeSteps on the cosine ramp.
int FadeWeight(int step) { return CosineRamp(step, kFadeSteps); }

int BlackBackground(int, int, uint8_t* red, uint8_t* green, uint8_t* blue) {
  *red = *green = *blue = 0;
  // Every point is opaque.
  return 255;
}

// Examples: a 4000 x 3000 canvas in a 1920 x 1080 client is limited by height (1080 * 4000 < 1920
// * 3000) and becomes 1440 x 1080. A 3000 x 500 canvas becomes 1920 x 320. The products are
// computed in 64 bits so large sides do not overflow, and a canvas that fits is never enlarged.
void FitCanvas(int32_t canvasWidth, int32_t canvasHeight, int32_t clientWidth, int32_t clientHeight,
               int32_t* displayWidth, int32_t* displayHeight) {
  *displayWidth = *displayHeight = 0;
  if (canvasWidth <= 0 || canvasHeight <= 0 || clientWidth <= 0 || clientHeight <= 0) return;
  int64_t w = canvasWidth, h = canvasHeight;
  if (canvasWidth > clientWidth || canvasHeight > clientHeight) {
    if (int64_t{clientHeight} * canvasWidth > int64_t{clientWidth} * canvasHeight) {
      w = clientWidth;
      h = int64_t{canvasHeight} * clientWidth / canvasWidth;
    } else {
      w = int64_t{canvasWidth} * clientHeight / canvasHeight;
      h = clientHeight;
    }
  }
  // A sliver of a canvas still keeps one pixel.
  *displayWidth = static_cast<int32_t>(std::max<int64_t>(w, 1));
  *displayHeight = static_cast<int32_t>(std::max<int64_t>(h, 1));
}

SLIDE_PICTURE ComposeSlideFrame(const CAnimFrame* frames, int count, int current, int32_t canvasWidth,
                                int32_t canvasHeight, int32_t clientWidth, int32_t clientHeight) {
  SLIDE_PICTURE out;
  if (!frames || count <= 0 || current < 0 || current >= count) return out;
  // A page is shown alone on its own canvas.
  const Rect shown = GetShownCanvas(frames[current], canvasWidth, canvasHeight);
  canvasWidth = shown.Width();
  canvasHeight = shown.Height();
  CLayerStack stack(canvasWidth, canvasHeight);
  const CRasterImage* top = AddShownFrameLayers(stack, frames, count, current);
  if (!top) return SLIDE_PICTURE{};

  LayerRect bounds;
  stack.GetBounds(&bounds);
  // The layer bounds are inclusive, hence the + 1.
  const int32_t boundsWidth = bounds.right - bounds.left + 1, boundsHeight = bounds.bottom - bounds.top + 1;
  if (stack.GetCount() == 1) {
    // A single layer is used as its image directly, with no render pass.
    out.picture = *top;
  } else {
    CRasterImage rendered;
    if (!rendered.Create(boundsWidth, boundsHeight, 24) || !rendered.CreateMask()) return SLIDE_PICTURE{};
    stack.Render(bounds, rendered.GetWritableBits(), rendered.GetStride(), rendered.GetWritableMaskBits(),
                 rendered.GetMaskStride());
    // The mask is dropped when GetMaskState reports 2, which the header describes as opaque.
    if (rendered.GetMaskState() == 2) rendered.RemoveMask();
    out.picture = std::move(rendered);
  }

  FitCanvas(canvasWidth, canvasHeight, clientWidth, clientHeight, &out.displayWidth, &out.displayHeight);
  // FitCanvas gives 0 x 0 when the client area or the canvas has no size.
  if (out.displayWidth == 0) {
    // No client area yet (or no canvas): show the picture as it is.
    out.displayWidth = std::max(canvasWidth, 1);
    out.displayHeight = std::max(canvasHeight, 1);
  }
  if (out.displayWidth != canvasWidth || out.displayHeight != canvasHeight) {
    // The layer bounds and their position are scaled by the same ratio as the canvas. Example: a
    // 2000 x 1000 canvas fitted to 1000 x 500, with bounds of 400 x 200 at (100, 50), gives a 200
    // x 100 picture at (50, 25).
    const int32_t w = static_cast<int32_t>(std::max<int64_t>(1, int64_t{boundsWidth} * out.displayWidth / canvasWidth));
    const int32_t h =
        static_cast<int32_t>(std::max<int64_t>(1, int64_t{boundsHeight} * out.displayHeight / canvasHeight));
    out.picture = ReduceImage(out.picture, w, h);
    out.pictureLeft = static_cast<int32_t>(int64_t{out.displayWidth} * bounds.left / canvasWidth);
    out.pictureTop = static_cast<int32_t>(int64_t{out.displayHeight} * bounds.top / canvasHeight);
  } else {
    out.pictureLeft = bounds.left;
    out.pictureTop = bounds.top;
  }
  // ReduceImage or the render can leave nothing; an empty slide then tells the caller the picture
  // failed.
  if (out.picture.IsEmpty()) return SLIDE_PICTURE{};
  return out;
}

CRasterImage ScaleImageByAlpha(int a, const CRasterImage& image) {
  // The copy is returned as is when it is empty, not 24-bit, or not to be weighted.
  CRasterImage copy = image;
  if (copy.IsEmpty() || copy.GetBitsPerPixel() != 24) return copy;
  const bool masked = Is24BitWithMask(copy);
  // Weight 0 clears the copy and removes its mask.
  if (a == 0) {
    copy.RemoveMask();
    copy.Clear();
    return copy;
  }
  // At a = 255 a masked picture is still processed, so that its alpha is premultiplied into the
  // channels and the mask goes away.
  if (a < 0 || a >= 256 || (a == 255 && !masked)) return copy;
  const WeightTable table = MakeWeightTable(a);
  CRasterImage out;
  if (!out.Create(copy.GetWidth(), copy.GetHeight(), 24)) return CRasterImage{};
  // The new image is made without a mask; AddWeighted adds each weighted channel into its bytes at
  // (0, 0).
  AddWeighted(copy, table, out.GetWritableBits(), out.GetStride(), 0, 0);
  return out;
}

// With no old picture, the blend is simply the new picture's size, with both offsets 0.
BLEND_GEOMETRY GetBlendGeometry(const CRasterImage& newPicture, const CRasterImage& oldPicture, int dx, int dy) {
  BLEND_GEOMETRY g;
  if (oldPicture.IsEmpty()) {
    g.width = newPicture.GetWidth();
    g.height = newPicture.GetHeight();
    return g;
  }
  // Example: a new picture of 800 x 600 and an old one of 1000 x 500 at dx = -100, dy = 50 span
  // from (-100, 0) to (900, 600). The result is 1000 x 600, with new at (100, 0) and old at (0,
  // 50).
  const int64_t left = std::min(0, dx), top = std::min(0, dy);
  const int64_t right = std::max<int64_t>(newPicture.GetWidth(), int64_t{dx} + oldPicture.GetWidth());
  const int64_t bottom = std::max<int64_t>(newPicture.GetHeight(), int64_t{dy} + oldPicture.GetHeight());
  // Sides are capped at kMaxImageSide + 1, so that an oversized union is caught by the caller's
  // check.
  g.width = static_cast<int32_t>(std::min<int64_t>(right - left, kMaxImageSide + 1));
  g.height = static_cast<int32_t>(std::min<int64_t>(bottom - top, kMaxImageSide + 1));
  g.oldX = std::max(dx, 0);
  g.oldY = std::max(dy, 0);
  g.newX = std::max(-dx, 0);
  g.newY = std::max(-dy, 0);
  return g;
}

bool BlendPicturesInto(const CRasterImage& newPicture, const CRasterImage& oldPicture, int dx, int dy, int w,
                       uint8_t* rgb, int64_t stride) {
  if (newPicture.IsEmpty() || newPicture.GetBitsPerPixel() != 24) return false;
  if (!oldPicture.IsEmpty() && oldPicture.GetBitsPerPixel() != 24) return false;
  // A weight outside 0..255 is clamped, so the two tables always sum to at most 255.
  w = std::clamp(w, 0, 255);
  const BLEND_GEOMETRY g = GetBlendGeometry(newPicture, oldPicture, dx, dy);
  if (g.width > kMaxImageSide || g.height > kMaxImageSide) return false;
  const WeightTable newTable = MakeWeightTable(w), oldTable = MakeWeightTable(255 - w);
  const bool hasOld = !oldPicture.IsEmpty();
  if (Is24BitWithMask(newPicture) || (hasOld && Is24BitWithMask(oldPicture))) {
    // Pictures with alpha: a black base, then each picture added premultiplied.
    for (int32_t row = 0; row < g.height; ++row) std::memset(rgb + row * stride, 0, static_cast<size_t>(g.width) * 3);
    if (hasOld) AddWeighted(oldPicture, oldTable, rgb, stride, g.oldX, g.oldY);
    AddWeighted(newPicture, newTable, rgb, stride, g.newX, g.newY);
    return true;
  }
  // Opaque pictures: each row in one pass, span by span (both pictures, one
  // of them, or black).
  const int32_t ow = hasOld ? oldPicture.GetWidth() : 0, oh = hasOld ? oldPicture.GetHeight() : 0;
  const int32_t nw = newPicture.GetWidth(), nh = newPicture.GetHeight();
  for (int32_t y = 0; y < g.height; ++y) {
    uint8_t* dst = rgb + y * stride;
    const bool oldRow = hasOld && y >= g.oldY && y < g.oldY + oh;
    const bool newRow = y >= g.newY && y < g.newY + nh;
    const int32_t o0 = oldRow ? g.oldX : 0, o1 = oldRow ? g.oldX + ow : 0;
    const int32_t n0 = newRow ? g.newX : 0, n1 = newRow ? g.newX + nw : 0;
    // The row pointers are moved back by the picture's left edge, so they can be indexed with the
    // same byte index i as dst.
    const uint8_t* os = oldRow ? oldPicture.GetRow(y - g.oldY) - int64_t{o0} * 3 : nullptr;
    const uint8_t* ns = newRow ? newPicture.GetRow(y - g.newY) - int64_t{n0} * 3 : nullptr;
    for (int32_t x = 0; x < g.width;) {
      const bool inOld = oldRow && x >= o0 && x < o1, inNew = newRow && x >= n0 && x < n1;
      // Each span ends at the nearest picture edge after x, so it lies wholly inside or outside
      // each picture. Example: width 1000, old over 0..1000 and new over 100..900 give the spans
      // [0,100) old only, [100,900) both, and [900,1000) old only.
      int32_t end = g.width;
      for (int32_t b : {o0, o1, n0, n1})
        if (b > x && b < end) end = b;
      const int32_t first = x * 3, last = end * 3;
      if (inOld && inNew) {
        for (int32_t i = first; i < last; ++i) dst[i] = static_cast<uint8_t>(oldTable[os[i]] + newTable[ns[i]]);
      } else if (inOld) {
        for (int32_t i = first; i < last; ++i) dst[i] = oldTable[os[i]];
      } else if (inNew) {
        for (int32_t i = first; i < last; ++i) dst[i] = newTable[ns[i]];
      } else {
        std::memset(dst + first, 0, static_cast<size_t>(last - first));
      }
      x = end;
    }
  }
  return true;
}

CRasterImage BlendPictures(const CRasterImage& newPicture, const CRasterImage& oldPicture, int dx, int dy, int w) {
  // With no old picture, the blend is new weighted by w over black.
  if (oldPicture.IsEmpty()) return ScaleImageByAlpha(w, newPicture);
  const BLEND_GEOMETRY g = GetBlendGeometry(newPicture, oldPicture, dx, dy);
  CRasterImage out;
  // An empty image is returned when the geometry has no area or memory is short.
  if (g.width <= 0 || g.height <= 0 || !out.Create(g.width, g.height, 24)) return out;
  if (!BlendPicturesInto(newPicture, oldPicture, dx, dy, w, out.GetWritableBits(), out.GetStride()))
    return CRasterImage{};
  return out;
}

FADE_PAIR MakeFadePair(const SLIDE_PICTURE& oldSlide, const SLIDE_PICTURE& newSlide, int32_t clientWidth,
                       int32_t clientHeight) {
  FADE_PAIR pair;
  auto to24 = [](const CRasterImage& image) {
    // Pictures of other depths are converted, because the blends accept only 24-bit images.
    if (image.IsEmpty() || image.GetBitsPerPixel() == 24) return image;
    return ConvertTo24Bit(image);
  };
  pair.oldPicture = to24(oldSlide.picture);
  pair.newPicture = to24(newSlide.picture);
  // Each picture's left edge on the screen is its place within the fitted canvas plus the margin
  // that centres that canvas. Example: in a 1920-wide client, an old 1440-wide canvas at
  // pictureLeft 0 starts at 240 and a new 1920-wide canvas at 0, so dx = 240.
  const int oldLeft = oldSlide.pictureLeft + (clientWidth - oldSlide.displayWidth) / 2;
  const int oldTop = oldSlide.pictureTop + (clientHeight - oldSlide.displayHeight) / 2;
  const int newLeft = newSlide.pictureLeft + (clientWidth - newSlide.displayWidth) / 2;
  const int newTop = newSlide.pictureTop + (clientHeight - newSlide.displayHeight) / 2;
  pair.dx = oldLeft - newLeft;
  pair.dy = oldTop - newTop;
  return pair;
}
