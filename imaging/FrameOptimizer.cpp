#include "imaging/FrameOptimizer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "base/ResultCodes.h"
#include "base/WorkFailure.h"
#include "imaging/ColorConversion.h"
#include "imaging/GifBitCounter.h"
#include "imaging/ImageCompose.h"
#include "imaging/LayerStack.h"
#include "imaging/PixelAccess.h"
#include "imaging/PixelRect.h"
#include "imaging/SelectionMask.h"

namespace {

CRasterImage To24Bit(const CRasterImage& image) {
  return image.GetBitsPerPixel() == 24 ? image : ConvertTo24Bit(image);
}

int16_t ToPosition(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

// A frame's metadata for a new array: delay, selected and expanded flags,
// flags without the transparency bit, the page mark; no image, no selection.
CAnimFrame NewFrameFrom(const CAnimFrame& source) {
  CAnimFrame frame;
  frame.m_nDelay = source.m_nDelay;
  frame.m_bSelected = source.m_bSelected;
  frame.m_bExpanded = source.m_bExpanded;
  frame.m_nFlags = static_cast<uint8_t>(source.m_nFlags & 0x1E);
  frame.m_bPage = source.m_bPage;
  return frame;
}

// The frame's image and selection as one image; (x, y) receives its canvas
// position.
CRasterImage ComposeFrame(const CAnimFrame& frame, int32_t& x, int32_t& y) {
  int32_t dx = frame.m_rcSelection.left, dy = frame.m_rcSelection.top;
  CRasterImage composed = MergeFrameSelection(dx, frame.m_selection, frame.m_image, dy);
  // A mask of another size than the pixels (left by a resize) means opaque.
  if (composed.HasMask() && !composed.HasValidMask()) composed.RemoveMask();
  x = frame.m_nLeft + dx;
  y = frame.m_nTop + dy;
  return composed;
}

void AddFrameLayers(CLayerStack& stack, const CAnimFrame& frame) {
  if (!frame.m_image.IsEmpty()) stack.AddImage(frame.m_image, frame.m_nLeft, frame.m_nTop);
  if (!frame.m_selection.IsEmpty())
    stack.AddImage(frame.m_selection, frame.m_nLeft + frame.m_rcSelection.left,
                   frame.m_nTop + frame.m_rcSelection.top);
}

// Mask state 1 marks the frame transparent, 2 drops the mask, 3 the image.
void ApplyMaskState(CAnimFrame& frame) {
  switch (frame.m_image.GetMaskState()) {
    case 1:
      frame.m_nFlags |= 1;
      break;
    case 2:
      frame.m_image.RemoveMask();
      break;
    case 3:
      frame.m_image.Free();
      frame.m_image.RemoveMask();
      break;
    default:
      break;
  }
}

// The picture left on screen by the frames that stay: a 24-bit image with an
// 8-bit mask covering the union of their rectangles (inclusive `rect`).
// Composing frame after frame into it gives what a stack of all of them
// gives, and keeps the work per frame independent of the frame count.
struct ScreenPicture {
  CRasterImage image;
  LayerRect rect;
};

// Renders the stack over its bounds into a 24-bit image with an 8-bit mask.
// False when the area is too large to hold.
bool RenderStack(CLayerStack& stack, ScreenPicture& out) {
  out = ScreenPicture{};
  if (stack.GetCount() == 0) return true;
  LayerRect area;
  stack.GetBounds(&area);
  if (area.IsEmpty()) return true;
  const int64_t width = int64_t{area.right} - area.left + 1, height = int64_t{area.bottom} - area.top + 1;
  if (width > 32767 || height > 32767) return false;
  CRasterImage image;
  if (!image.Create(static_cast<int32_t>(width), static_cast<int32_t>(height), 24) || !image.CreateMask())
    return false;
  stack.Render(area, image.GetWritableBits(), image.GetStride(), image.GetWritableMaskBits(),
               image.GetMaskStride());
  out.image = std::move(image);
  out.rect = area;
  return true;
}

// The screen with the frame's layers composed over it.
bool ComposeOnto(const ScreenPicture& screen, const CAnimFrame& frame, int32_t width, int32_t height,
                 ScreenPicture& out) {
  CLayerStack stack(width, height);
  if (!screen.image.IsEmpty()) stack.AddImage(screen.image, screen.rect.left, screen.rect.top);
  AddFrameLayers(stack, frame);
  return RenderStack(stack, out);
}

// The changed pixels of F (at canvas position (px, py)) against the screen:
// one byte per pixel, non-zero where changed. A pixel is unchanged where it
// is transparent, or opaque over an opaque screen pixel of the same colour.
// With `update`, F is also composed onto the screen in the same pass (what a
// stack of the screen under F gives), provided F lies within the screen's
// rectangle; *updated tells whether that was done.
std::vector<uint8_t> ChangeMap(const CRasterImage& f, int32_t px, int32_t py, ScreenPicture& screen, bool update,
                               bool* updated) {
  const int32_t w = f.GetWidth(), h = f.GetHeight();
  std::vector<uint8_t> changed(static_cast<size_t>(w) * h, 1);
  const bool haveScreen = !screen.image.IsEmpty();
  const int32_t sw = haveScreen ? screen.image.GetWidth() : 0, sh = haveScreen ? screen.image.GetHeight() : 0;
  const int32_t ox = px - screen.rect.left, oy = py - screen.rect.top;  // F's origin on the screen image
  const bool inside = haveScreen && ox >= 0 && oy >= 0 && int64_t{ox} + w <= sw && int64_t{oy} + h <= sh;
  *updated = update && inside;
  uint8_t* bits = nullptr;
  uint8_t* alpha = nullptr;
  int64_t stride = 0, alphaStride = 0;
  if (*updated) {
    bits = screen.image.GetWritableBits();
    alpha = screen.image.GetWritableMaskBits();
  } else if (haveScreen) {
    bits = const_cast<uint8_t*>(screen.image.GetBits());
    alpha = const_cast<uint8_t*>(screen.image.GetMaskBits());
  }
  if (haveScreen) {
    stride = screen.image.GetStride();
    alphaStride = screen.image.GetMaskStride();
  }
  const bool write = *updated;
  const int bpp = f.GetBitsPerPixel();
  if ((bpp == 8 || bpp == 4) && !f.HasValidMask()) {
    // Opaque indexed pixels (frames read from a file without transparency):
    // compared by their palette colours straight away; an index the palette
    // lacks reads black, as the layer reads it. Off the screen every pixel
    // is changed.
    uint8_t colours[256][3] = {};
    const RGBQUAD* palette = f.GetPalette();
    const int entries = palette ? std::min(f.GetPaletteSize(), 256) : 0;
    for (int i = 0; i < entries; ++i) {
      colours[i][0] = palette[i].rgbRed;
      colours[i][1] = palette[i].rgbGreen;
      colours[i][2] = palette[i].rgbBlue;
    }
    std::vector<uint8_t> unpacked(bpp == 4 ? static_cast<size_t>(w) : 0);
    for (int32_t y = 0; y < h; ++y) {
      const int32_t sy = oy + y;
      if (!haveScreen || sy < 0 || sy >= sh) continue;
      const int32_t x0 = std::clamp(-ox, 0, w);
      const int32_t x1 = static_cast<int32_t>(std::clamp<int64_t>(int64_t{sw} - ox, x0, w));
      if (x0 >= x1) continue;
      const uint8_t* indices = f.GetRow(y);
      if (bpp == 4) {
        UnpackRowIndices(indices, 4, x1, unpacked.data());
        indices = unpacked.data();
      }
      uint8_t* out = &changed[static_cast<size_t>(y) * w];
      uint8_t* srow = bits + sy * stride;
      uint8_t* arow = alpha + sy * alphaStride;
      for (int32_t x = x0; x < x1; ++x) {
        const uint8_t* c = colours[indices[x]];
        const int32_t sx = ox + x;
        uint8_t* sp = srow + 3 * static_cast<int64_t>(sx);
        if (arow[sx] == 255 && sp[0] == c[0] && sp[1] == c[1] && sp[2] == c[2]) out[x] = 0;
        if (write) {
          arow[sx] = 255;
          sp[0] = c[0], sp[1] = c[1], sp[2] = c[2];
        }
      }
    }
    return changed;
  }
  CImageLayer layer(f, px, py);
  layer.Begin();
  std::vector<uint8_t> argb(static_cast<size_t>(w) * 4);
  for (int32_t y = 0; y < h; ++y) {
    layer.ReadSpan(px, py + y, w, argb.data());
    const int32_t sy = oy + y;
    const bool rowOnScreen = haveScreen && sy >= 0 && sy < sh;
    uint8_t* out = &changed[static_cast<size_t>(y) * w];
    // Columns [x0, x1) lie on the screen; transparent pixels are unchanged
    // everywhere, opaque ones off the screen changed.
    const int32_t x0 = rowOnScreen ? std::clamp(-ox, 0, w) : w;
    const int32_t x1 = rowOnScreen ? static_cast<int32_t>(std::clamp<int64_t>(int64_t{sw} - ox, x0, w)) : w;
    for (int32_t x = 0; x < x0; ++x)
      if (argb[static_cast<size_t>(x) * 4] == 0) out[x] = 0;
    for (int32_t x = x1; x < w; ++x)
      if (argb[static_cast<size_t>(x) * 4] == 0) out[x] = 0;
    if (x0 >= x1) continue;
    uint8_t* srow = bits + sy * stride;
    uint8_t* arow = alpha + sy * alphaStride;
    for (int32_t x = x0; x < x1; ++x) {
      uint8_t* p = &argb[static_cast<size_t>(x) * 4];
      if (p[0] == 0) {
        out[x] = 0;
        continue;
      }
      const int32_t sx = ox + x;
      uint8_t* s = srow + 3 * static_cast<int64_t>(sx);
      if (p[0] == 255 && arow[sx] == 255 && s[0] == p[1] && s[1] == p[2] && s[2] == p[3]) out[x] = 0;
      if (write) {
        // An opaque pixel covers the screen (what the over rule gives too).
        if (p[0] != 255) BlendUnder(p[0], p + 1, arow[sx], s);
        arow[sx] = p[0];
        s[0] = p[1], s[1] = p[2], s[2] = p[3];
      }
    }
  }
  layer.End();
  return changed;
}

// Gives the image a mask (all opaque when it had none) and makes every pixel
// transparent whose entry in the change map (of the image's size, `stride`
// bytes a row from `changed`) is zero.
bool ClearUnchanged(CRasterImage& image, const uint8_t* changed, int32_t stride) {
  const bool alpha = image.GetBitsPerPixel() == 24;
  if (!image.HasValidMask()) {
    if (!image.CreateMask()) return false;
    uint8_t* m = image.GetWritableMaskBits();
    std::memset(m, 0xFF, static_cast<size_t>(image.GetMaskStride()) * image.GetHeight());
  }
  uint8_t* mask = image.GetWritableMaskBits();
  for (int32_t y = 0; y < image.GetHeight(); ++y) {
    uint8_t* row = mask + static_cast<int64_t>(y) * image.GetMaskStride();
    const uint8_t* c = changed + static_cast<int64_t>(y) * stride;
    for (int32_t x = 0; x < image.GetWidth(); ++x) {
      if (c[x]) continue;
      if (alpha)
        row[x] = 0;
      else
        SetPixel1(row, static_cast<int16_t>(x), 0);
    }
  }
  // Bits past the width of a 1-bit mask stay as they were; the mask state
  // only looks at the pixels.
  return true;
}

// Space the choice of transparent pixels keeps from frame to frame.
struct ChoiceBuffers {
  std::vector<uint8_t> own, kind, keep;
  std::vector<std::vector<uint32_t>> tables;  // one a way
  uint32_t slots[7] = {};  // the size each way's table reached on the last frame
};

// For an indexed frame in transparent mode: every unchanged pixel may show
// either its own colour or nothing (the picture beneath is the same). Seven
// ways are counted as the GIF coder would code them: the frame as cropped;
// every unchanged pixel transparent; a choice pixel by pixel that walks the
// pixels as the coder does and keeps the current string going with whichever
// of the two the coder's table already has (transparent first), else starts
// the next string transparent; and four ways by runs (see below). The frame
// becomes the cheapest, the first of them in that order on a tie, so it costs
// at most what the cropped frame does (where most pixels move, transparency
// is left out). A way is given up as soon as it cannot be the cheapest, and
// the way that won the previous frame is counted first (`lead`, updated): it
// usually wins again, and so gives the others the lowest mark to beat.
// `changed` covers the image's pixels with rows of `stride` bytes.
bool ChooseTransparentPixels(CRasterImage& image, const uint8_t* changed, int32_t stride, ChoiceBuffers& b,
                             int& lead) {
  const int32_t width = image.GetWidth(), height = image.GetHeight();
  const int bpp = image.GetBitsPerPixel();
  const PIXELGETPROC get = GetPixelGetter(bpp);
  const bool ownMask = image.HasValidMask();
  const size_t n = static_cast<size_t>(width) * height;
  // Each pixel's own index and its kind: changed, unchanged, or transparent
  // already (its own index becomes the transparent one below).
  enum : uint8_t { kChanged = 0, kClearAlready = 1, kFree = 2 };
  b.own.resize(n);
  b.kind.resize(n);
  uint8_t* own = b.own.data();
  uint8_t* kind = b.kind.data();
  // The transparent index must not be a colour of a changed pixel; among
  // those free, the colour most unchanged pixels have is best: those pixels
  // then read the same whether they show their colour or nothing.
  int64_t changedUse[256] = {}, unchangedUse[256] = {};
  int64_t unchangedCount = 0;
  int highest = 1;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = image.GetRow(y);
    const uint8_t* m = ownMask ? image.GetMaskRow(y) : nullptr;
    const uint8_t* c = changed + static_cast<int64_t>(y) * stride;
    uint8_t* o = own + static_cast<size_t>(y) * width;
    uint8_t* k = kind + static_cast<size_t>(y) * width;
    if (bpp == 8) {
      std::memcpy(o, row, static_cast<size_t>(width));
    } else if (bpp == 4) {
      UnpackRowIndices(row, 4, width, o);
    } else {
      for (int32_t x = 0; x < width; ++x) o[x] = static_cast<uint8_t>(get(row, static_cast<int16_t>(x)));
    }
    for (int32_t x = 0; x < width; ++x) {
      const int v = o[x];
      highest = std::max(highest, v);
      if (m && !((m[x >> 3] >> (7 - (x & 7))) & 1)) {
        k[x] = kClearAlready;
      } else if (c[x]) {
        k[x] = kChanged;
        ++changedUse[v];
      } else {
        k[x] = kFree;
        ++unchangedUse[v];
        ++unchangedCount;
      }
    }
  }
  // With every shown pixel changed there is nothing to choose: each way
  // below codes the same stream as the cropped frame.
  if (unchangedCount == 0) return true;
  const int entries = 1 << bpp;
  int transparent = -1;
  for (int i = 0; i < entries; ++i)
    if (changedUse[i] == 0 && (transparent < 0 || unchangedUse[i] > unchangedUse[transparent])) transparent = i;
  // Without an index to spare, transparency would cost a colour: the frame
  // stays as cropped, which looks the same.
  if (transparent < 0) return true;
  int codeSize = 2;
  while ((1 << codeSize) <= std::min(highest + 1, entries - 1) && codeSize < 8) ++codeSize;
  while ((1 << codeSize) <= transparent) ++codeSize;
  const uint8_t t = static_cast<uint8_t>(transparent);

  // The ways by runs. Runs of one value are what the coder's strings grow
  // from, so where shapes move over a still background (text, sprites) an
  // unchanged pixel should join the run beside it: it keeps its colour where
  // that continues the run before it or, looking ahead, where it and the
  // unchanged pixels after it all have the colour of the next fixed pixel
  // (changed, or transparent already); else it is transparent. Four
  // variants: joining the run before, the run ahead, or either; and keeping
  // every stretch of unchanged pixels of one colour (a run of its own) while
  // stretches of several colours go transparent. An unchanged pixel of the
  // transparent index's colour always goes transparent (so that index stays
  // unused by opaque pixels), which is what it shows in every way.
  //
  // Each pixel gets a class: 0 fixed (changed, or transparent already, then
  // of the transparent index), 1 unchanged of the transparent index's colour,
  // 8 other unchanged, + 1 where it continues the run before it (the
  // unchanged pixels back to the fixed one before them all of its colour),
  // + 2 where it joins the run ahead, + 4 where its stretch of unchanged
  // pixels has one colour. Every way keeps a pixel's own index or makes it
  // transparent by its class alone.
  enum : uint8_t { kFixed = 0, kClearColour = 1, kUnchanged = 8, kJoinsBefore = 1, kJoinsAhead = 2, kOneColour = 4 };
  for (size_t i = 0; i < n; ++i) {
    if (kind[i] == kClearAlready) {
      own[i] = t;
      kind[i] = kFixed;
    } else if (kind[i] == kFree) {
      kind[i] = own[i] == t ? kClearColour : kUnchanged;
    }
  }
  {
    // Forward: the run before, and stretches of one colour.
    for (size_t k = 0; k < n;) {
      if (kind[k] == kFixed) {
        ++k;
        continue;
      }
      size_t end = k;
      bool single = true;
      while (end < n && kind[end] != kFixed) {
        single = single && own[end] == own[k];
        ++end;
      }
      // The run before: from the fixed pixel before the stretch (the
      // stretch at the very start has none), through unchanged pixels of
      // its colour.
      if (k > 0)
        for (size_t i = k; i < end && kind[i] == kUnchanged && own[i] == own[k - 1]; ++i) kind[i] |= kJoinsBefore;
      if (single)
        for (size_t i = k; i < end; ++i)
          if (kind[i] != kClearColour) kind[i] |= kOneColour;
      // Ahead: through unchanged pixels of its colour back from the fixed
      // pixel after the stretch (a stretch that ends the pixels has none).
      const int nextFixed = end < n ? own[end] : -1;
      for (size_t i = end; i-- > k && kind[i] != kClearColour && own[i] == nextFixed;) kind[i] |= kJoinsAhead;
      k = end;
    }
  }

  // The ways in their order: 0 as cropped, 1 every unchanged pixel
  // transparent, 2 the choice pixel by pixel, 3..6 the ways by runs (before,
  // ahead, either, one colour). keeps[way][class]: the pixel shows its own
  // index (else the transparent one).
  constexpr int kWays = 7, kClasses = 16;
  uint8_t keeps[kWays][kClasses] = {};
  for (int c = 0; c < kClasses; ++c) {
    const int bits = c - kUnchanged;
    const bool unchanged = c >= kUnchanged;
    keeps[0][c] = 1;
    // An unchanged pixel of the transparent index's colour reads the same
    // either way; every way but the first makes it transparent.
    if (c == kClearColour) continue;
    keeps[1][c] = !unchanged;
    keeps[2][c] = !unchanged;  // not used: the choice goes by the coder's table
    keeps[3][c] = !unchanged || (bits & kJoinsBefore);
    keeps[4][c] = !unchanged || (bits & kJoinsAhead);
    keeps[5][c] = !unchanged || (bits & (kJoinsBefore | kJoinsAhead));
    keeps[6][c] = !unchanged || (bits & kOneColour);
  }

  // Classes present among the pixels: two ways whose tables agree on them
  // code the same stream (the fixed pixels and those of the transparent
  // colour read the same in every way).
  bool present[kClasses] = {};
  for (size_t i = 0; i < n; ++i) present[kind[i]] = true;
  auto sameStream = [&](int a, int w) {
    for (int c = kUnchanged; c < kClasses; ++c)
      if (present[c] && keeps[a][c] != keeps[w][c]) return false;
    return true;
  };

  // One count in progress: the way, its coder's table and current string,
  // and the mark it must stay under.
  struct WayCount {
    int way = 0;
    GifBitCounter counter;
    uint32_t prefix = 0;
    int64_t bound = 0;
    int64_t bits = -1;
  };
  auto start = [&](int way, int64_t bound) {
    WayCount c{way, GifBitCounter(codeSize, b.tables[static_cast<size_t>(way)], b.slots[way]), 0, bound, -1};
    if (way == 2) {
      // An unchanged first pixel starts the stream transparent.
      b.keep.resize(n);
      c.prefix = kind[0] != kFixed ? t : own[0];
      b.keep[0] = kind[0] == kFixed;
    } else {
      c.prefix = keeps[way][kind[0]] ? own[0] : t;
    }
    return c;
  };
  // The choice pixel by pixel takes pixel i, of own index o and fixed or
  // not, and marks in `keepOut` whether it keeps the pixel; false once the
  // count is done with (at or over its mark).
  auto step = [&](WayCount& c, size_t i, uint32_t o, bool fixed, uint8_t* keepOut) __attribute__((always_inline)) {
    GifBitCounter& counter = c.counter;
    uint32_t pixel = o;
    uint32_t slot = 0;
    if (!fixed) {
      // Transparent when the table has that string, or has not the one
      // with the pixel's own colour.
      const uint32_t clearSlot = counter.Slot(c.prefix, t);
      if (counter.At(clearSlot) != 0) {
        pixel = t;
        slot = clearSlot;
      } else {
        slot = counter.Slot(c.prefix, o);
        if (counter.At(slot) == 0) {
          pixel = t;
          slot = clearSlot;
        }
      }
      keepOut[i] = pixel != t;
    } else {
      slot = counter.Slot(c.prefix, o);
      keepOut[i] = 1;
    }
    const uint32_t s = counter.At(slot);
    if (s != 0) {
      c.prefix = s & 0xFFF;
      return true;
    }
    counter.Insert(slot, c.prefix, pixel);
    c.prefix = pixel;
    if (counter.Least() < c.bound) return true;
    c.bits = counter.Least();
    return false;
  };
  // `N` counts side by side over pixels [from, to) until one of them
  // reaches its mark; returns the pixel after the one where that happened
  // (`to` when none did). Their coders' strings are independent, so the
  // processor works on all of them at once, where one count alone waits on
  // each of its table look-ups in turn. The counts are copied into the
  // loop's own array (their state then stays in registers or apart from the
  // tables' memory) and back.
  auto runFixed = [&]<int N>(WayCount* local, const uint8_t* const* keep, size_t from, size_t to) {
    WayCount c[N];
    for (int k = 0; k < N; ++k) c[k] = local[k];
    uint8_t* const keepOut = b.keep.data();
    // Bit k of kept[class]: count k keeps a pixel of that class.
    uint8_t kept[kClasses] = {};
    for (int k = 0; k < N; ++k)
      for (int cl = 0; cl < kClasses; ++cl) kept[cl] = static_cast<uint8_t>(kept[cl] | (keep[k][cl] << k));
    size_t i = from;
    for (; i < to; ++i) {
      // The pixel is read once for all the counts (the tables' stores could
      // otherwise be its bytes, and it would be read again for each).
      const uint32_t o = own[i], cl = kind[i], bits = kept[cl];
      bool all = true;
#pragma GCC unroll 8
      for (int k = 0; k < N; ++k) {
        const bool on = c[k].way == 2 ? step(c[k], i, o, cl == kFixed, keepOut)
                                      : c[k].counter.Take(c[k].prefix, (bits >> k) & 1 ? o : t, c[k].bound, c[k].bits);
        all = all && on;
      }
      if (!all) {
        ++i;
        break;
      }
    }
    for (int k = 0; k < N; ++k) local[k] = c[k];
    return i;
  };
  // Counts the ways of the group side by side over pixels [from, to), each
  // until it reaches its mark (then given up, its `bits` set); a way given
  // up leaves the loop and the others go on.
  auto runGroup = [&](WayCount* const* group, int count, size_t from, size_t to) {
    WayCount local[kWays];
    const uint8_t* keep[kWays];
    int m = 0;
    for (int k = 0; k < count; ++k)
      if (group[k]->bits < 0) {
        local[m] = *group[k];
        keep[m] = keeps[local[m].way];
        ++m;
      }
    size_t i = from;
    while (m > 0 && i < to) {
      switch (m) {
        case 1: i = runFixed.template operator()<1>(local, keep, i, to); break;
        case 2: i = runFixed.template operator()<2>(local, keep, i, to); break;
        case 3: i = runFixed.template operator()<3>(local, keep, i, to); break;
        case 4: i = runFixed.template operator()<4>(local, keep, i, to); break;
        case 5: i = runFixed.template operator()<5>(local, keep, i, to); break;
        case 6: i = runFixed.template operator()<6>(local, keep, i, to); break;
        default: i = runFixed.template operator()<7>(local, keep, i, to); break;
      }
      // The ways that reached their marks leave the group.
      int kept = 0;
      for (int k = 0; k < m; ++k) {
        for (int g = 0; g < count; ++g)
          if (group[g]->way == local[k].way) *group[g] = local[k];
        if (local[k].bits < 0) {
          local[kept] = local[k];
          keep[kept] = keep[k];
          ++kept;
        }
      }
      m = kept;
    }
  };
  // The way that won the previous frame is counted first; then every other
  // way, all side by side, each given up as soon as it cannot be cheaper
  // than the first one: one that comes after it must be cheaper, one that
  // comes before it no dearer. The cheapest of those counted to the end
  // wins, the first in order on a tie. A way coding the same stream as one
  // before it cannot be cheaper and is not counted.
  auto repeated = [&](int way) {
    if (way == 2) return false;
    for (int e = 0; e < way; ++e)
      if (e != 2 && sameStream(e, way)) return true;
    return false;
  };
  const int first = lead >= 0 && lead < kWays && !repeated(lead) ? lead : 0;
  if (b.tables.size() < kWays) b.tables.resize(kWays);
  int best = first;
  int64_t bestBits = 0;
  {
    WayCount c = start(first, INT64_MAX);
    WayCount* one = &c;
    runGroup(&one, 1, 1, n);
    bestBits = c.counter.Finish();
    b.slots[first] = c.counter.Slots();
  }
  std::vector<WayCount> counts;
  counts.reserve(kWays);
  for (int way = 0; way < kWays; ++way)
    if (way != first && !repeated(way))
      counts.push_back(start(way, way < first ? bestBits + 1 : bestBits));
  WayCount* group[kWays];
  int groupSize = 0;
  for (WayCount& c : counts) group[groupSize++] = &c;
  runGroup(group, groupSize, 1, n);
  for (WayCount& c : counts) {
    b.slots[c.way] = c.counter.Slots();
    if (c.bits >= 0) continue;  // given up
    const int64_t bits = c.counter.Finish();
    if (bits < bestBits || (bits == bestBits && c.way < best)) {
      best = c.way;
      bestBits = bits;
    }
  }
  lead = best;
  if (best == 0) return true;  // the cropped frame as it is
  if (best == 1) return ClearUnchanged(image, changed, stride);
  if (!ownMask) {
    if (!image.CreateMask()) return false;
    std::memset(image.GetWritableMaskBits(), 0xFF, static_cast<size_t>(image.GetMaskStride()) * height);
  }
  uint8_t* mask = image.GetWritableMaskBits();
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* mrow = mask + static_cast<int64_t>(y) * image.GetMaskStride();
    const size_t at = static_cast<size_t>(y) * width;
    for (int32_t x = 0; x < width; ++x) {
      // The choice pixel by pixel marks the pixels it keeps; a way by runs
      // keeps the fixed pixels and the unchanged ones its table keeps.
      const size_t i = at + static_cast<size_t>(x);
      const bool clear = best == 2 ? b.keep[i] == 0 : kind[i] != kFixed && !keeps[best][kind[i]];
      if (clear) SetPixel1(mrow, static_cast<int16_t>(x), 0);
    }
  }
  return true;
}

// A frame whose unchanged pixels are still to be chosen: its cropped image,
// the change map of the frame before cropping (rows of `stride` bytes, the
// crop's first pixel at `offset`) and the crop's canvas position.
struct PendingChoice {
  int frame = 0;
  CRasterImage image;
  std::vector<uint8_t> changed;
  int32_t stride = 0;
  size_t offset = 0;
  int64_t left = 0, top = 0;
};

// What one thread keeps from frame to frame while it chooses.
struct ChoiceWorker {
  ChoiceBuffers buffers;
  int lead = 0;
};

// The transparent pixels of one frame: indexed frames choose among the
// ways the coder codes, 24-bit ones lose every unchanged pixel. False when
// memory ran out.
bool MakeChoice(PendingChoice& p, ChoiceWorker& w) {
  const uint8_t* changed = p.changed.data() + p.offset;
  try {
    return p.image.GetBitsPerPixel() <= 8 ? ChooseTransparentPixels(p.image, changed, p.stride, w.buffers, w.lead)
                                          : ClearUnchanged(p.image, changed, p.stride);
  } catch (const std::bad_alloc&) {
    NoMemoryResult();
    return false;
  }
}

// Makes the choices of `pending` side by side, on as many threads as there
// are workers (the calling one among them), each frame's on one thread. A
// frame's choice depends on nothing but its own pixels (which way was
// counted first and how large the tables were only change how soon it is
// found), so the frames come out the same on any number of threads. The
// pending images must share no mask with anything another thread touches,
// since their masks are written here. False when any choice failed.
bool MakeChoices(std::vector<PendingChoice>& pending, std::vector<ChoiceWorker>& workers) {
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  auto work = [&](ChoiceWorker& w) {
    for (size_t k; (k = next.fetch_add(1)) < pending.size();)
      if (!MakeChoice(pending[k], w)) failed = true;
  };
  const size_t helpers = std::min(workers.size(), pending.size()) - 1;
  std::vector<std::thread> started;
  started.reserve(helpers);  // so that starting a thread never moves the ones started
  for (size_t t = 1; t <= helpers; ++t) {
    try {
      started.emplace_back(work, std::ref(workers[t]));
    } catch (...) {
      break;  // a thread that cannot be started leaves its share to the others
    }
  }
  work(workers[0]);
  for (std::thread& t : started) t.join();
  return !failed;
}

bool Cancelled(CANCELPROC cancel) { return cancel && cancel(); }

}  // namespace

CRasterImage MergeFrameSelection(int32_t& x, const CRasterImage& overlay, const CRasterImage& base, int32_t& y) {
  if (base.IsEmpty() && overlay.IsEmpty()) return {};
  if (base.IsEmpty()) return overlay;
  if (overlay.IsEmpty()) {
    x = y = 0;
    return base;
  }
  CRasterImage composed = ComposeImages(base, overlay, x, y);
  if (composed.IsEmpty() && base.GetBitsPerPixel() != overlay.GetBitsPerPixel())
    composed = ComposeImages(To24Bit(base), To24Bit(overlay), x, y);
  x = std::min(x, 0);
  y = std::min(y, 0);
  return composed;
}

std::unique_ptr<CAnimFrame[]> ReduceFramesToPalette(const CAnimFrame* frames, int count, const RGBQUAD* palette,
                                                    int colorCount, int ditherType, CANCELPROC cancel,
                                                    PROGRESSPROC progress) {
  if (count < 0 || (count > 0 && !frames)) return nullptr;
  try {
    auto result = std::make_unique<CAnimFrame[]>(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      const CAnimFrame& source = frames[i];
      CAnimFrame& frame = result[i];
      frame = source;
      frame.m_image.Free();
      frame.m_image.RemoveMask();
      frame.m_selection = CRasterImage{};
      frame.m_nLeft = frame.m_nTop = 0;
      frame.m_rcSelection = Rect{};
      frame.m_bBusy = 0;
      // An empty frame (an unchanged frame of an optimised animation) stays
      // empty: there is nothing to reduce.
      if (source.IsEmpty()) continue;
      int32_t x = 0, y = 0;
      const CRasterImage composed = ComposeFrame(source, x, y);
      if (composed.IsEmpty()) return nullptr;
      int status = IMAGEIO_OK;
      CRasterImage reduced = ReduceToPalette(composed, palette, colorCount, ditherType, &status, cancel, progress);
      if (reduced.IsEmpty()) return nullptr;
      frame.m_image = std::move(reduced);
      frame.m_nLeft = ToPosition(x);
      frame.m_nTop = ToPosition(y);
    }
    return result;
  } catch (const std::bad_alloc&) {
    NoMemoryResult();
    return nullptr;
  }
}

std::unique_ptr<CAnimFrame[]> OptimizeFrameDifferences(int32_t canvasHeight, const CAnimFrame* frames, int count,
                                                       int32_t canvasWidth, int mode, CANCELPROC cancel,
                                                       PROGRESSPROC progress, int threads) {
  if (count < 0 || (count > 0 && !frames)) return nullptr;
  try {
    auto result = std::make_unique<CAnimFrame[]>(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) result[i] = NewFrameFrom(frames[i]);
    ScreenPicture before;
    // With several threads, the frames to choose for wait in batches of a
    // few per thread (their change maps held meanwhile), while the screen
    // goes on from frame to frame on this one.
    std::vector<ChoiceWorker> workers(static_cast<size_t>(std::clamp(threads, 1, 64)));
    const size_t batch = workers.size() > 1 ? 4 * workers.size() : 0;
    std::vector<PendingChoice> pending;
    // Progress goes out for frames that are done, in order: a frame waiting
    // for its choice holds back those after it.
    int reported = 0;
    auto report = [&](int upTo) {
      for (; reported < upTo; ++reported)
        if (progress) progress(reported + 1, count);
    };
    // Places a frame's image, its choice made.
    auto place = [&](PendingChoice& p) {
      CAnimFrame& frame = result[p.frame];
      frame.m_image = std::move(p.image);
      ApplyMaskState(frame);
      if (!frame.m_image.IsEmpty()) {
        frame.m_nLeft = ToPosition(p.left);
        frame.m_nTop = ToPosition(p.top);
      }
    };
    auto settle = [&] {
      if (pending.empty()) return true;
      if (!MakeChoices(pending, workers)) return false;
      for (PendingChoice& p : pending) place(p);
      pending.clear();
      return true;
    };
    bool first = true;
    for (int i = 0; i < count; ++i) {
      const CAnimFrame& source = frames[i];
      CAnimFrame& frame = result[i];
      if (!source.IsEmpty()) {
        bool screenUpdated = false;
        int32_t px = 0, py = 0;
        CRasterImage f = ComposeFrame(source, px, py);
        if (f.IsEmpty()) return nullptr;
        if (first || source.m_bPage) {
          // What is on screen before the first frame is nothing: it goes
          // whole. So does a page, which is shown alone: nothing is under
          // it, and it is never left under another frame.
          frame.m_image = std::move(f);
          frame.m_nLeft = ToPosition(px);
          frame.m_nTop = ToPosition(py);
          first = first && source.m_bPage;
        } else {
          // A frame that stays and has no floating selection is composed onto
          // the screen while it is compared.
          const bool update = source.StaysUnderNext() && source.m_selection.IsEmpty();
          std::vector<uint8_t> changed = ChangeMap(f, px, py, before, update, &screenUpdated);
          Rect bounds;
          if (GetNonZeroBounds(changed.data(), f.GetWidth(), f.GetHeight(), f.GetWidth(), 8, &bounds)) {
            const bool whole = bounds == Rect{0, 0, f.GetWidth(), f.GetHeight()};
            PendingChoice p;
            p.frame = i;
            p.image = whole ? f : CropImage(f, bounds);
            if (p.image.IsEmpty()) return nullptr;
            p.stride = f.GetWidth();
            p.offset = static_cast<size_t>(bounds.top) * static_cast<size_t>(f.GetWidth()) + bounds.left;
            p.left = int64_t{px} + bounds.left;
            p.top = int64_t{py} + bounds.top;
            p.changed = std::move(changed);
            if (mode != OPTIMIZE_TRANSPARENT) {
              place(p);
            } else if (batch == 0) {
              if (!MakeChoice(p, workers[0])) return nullptr;
              place(p);
            } else {
              // The mask is written on another thread: it must be the
              // image's own, not shared with the frame it came from.
              if (p.image.HasMask()) p.image.GetWritableMaskBits();
              pending.push_back(std::move(p));
            }
          }
        }
        if (!source.m_bPage && source.StaysUnderNext() && !screenUpdated) {
          ScreenPicture next;
          if (!ComposeOnto(before, source, canvasWidth, canvasHeight, next)) return nullptr;
          before = std::move(next);
        }
      }
      if (Cancelled(cancel)) return nullptr;
      if (batch > 0 && pending.size() >= batch && !settle()) return nullptr;
      if (pending.empty()) report(i + 1);
    }
    if (!settle()) return nullptr;
    report(count);
    return result;
  } catch (const std::bad_alloc&) {
    NoMemoryResult();
    return nullptr;
  }
}

std::unique_ptr<CAnimFrame[]> ExpandFrames(const CAnimFrame* frames, int count, int32_t canvasWidth,
                                           int32_t canvasHeight, CANCELPROC cancel, PROGRESSPROC progress) {
  if (count < 0 || (count > 0 && !frames)) return nullptr;
  try {
    auto result = std::make_unique<CAnimFrame[]>(static_cast<size_t>(count));
    ScreenPicture staying;
    for (int i = 0; i < count; ++i) {
      const CAnimFrame& source = frames[i];
      CAnimFrame& frame = result[i];
      if (source.m_bPage) {
        // A page is already the whole picture shown at its time: nothing
        // is composed under it, and it stays under no later frame.
        frame = source;
        frame.m_bBusy = 0;
        if (Cancelled(cancel)) return nullptr;
        if (progress) progress(i + 1, count);
        continue;
      }
      ScreenPicture shown;
      if (!ComposeOnto(staying, source, canvasWidth, canvasHeight, shown)) return nullptr;
      frame = NewFrameFrom(source);
      Rect bounds;
      if (!shown.image.IsEmpty() &&
          GetNonZeroBounds(shown.image.GetMaskBits(), shown.image.GetWidth(), shown.image.GetHeight(),
                           shown.image.GetMaskStride(), 8, &bounds)) {
        const bool whole = bounds == Rect{0, 0, shown.image.GetWidth(), shown.image.GetHeight()};
        frame.m_image = whole ? shown.image : CropImage(shown.image, bounds);
        if (frame.m_image.IsEmpty()) return nullptr;
        frame.m_nLeft = ToPosition(int64_t{shown.rect.left} + bounds.left);
        frame.m_nTop = ToPosition(int64_t{shown.rect.top} + bounds.top);
        ApplyMaskState(frame);
        if (frame.m_image.IsEmpty()) frame.m_nLeft = frame.m_nTop = 0;
      }
      if (source.StaysUnderNext()) staying = std::move(shown);
      if (Cancelled(cancel)) return nullptr;
      if (progress) progress(i + 1, count);
    }
    return result;
  } catch (const std::bad_alloc&) {
    NoMemoryResult();
    return nullptr;
  }
}
