/*
 * Edits a frame array in place for the single-frame and canvas commands: flip, rotate, crop,
 * delete, paste, resize and canvas size. Each returns a FRAME_EDIT_RESULT, which stays unchanged
 * when there is nothing to do or a step fails, and carries refusal text when a size limit would be
 * passed. Otherwise it names the step and sets a hint of 0 or 1. Frame offsets are int16 and a
 * floating selection's rectangle is in its frame's coordinates. So offset changes are checked with
 * FitsInt16, and the rectangle is shifted to keep its place on the canvas. The canvas width and
 * height come by reference and change only in the edits that say so.
 */
#include "editor/model/FrameEdits.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "imaging/ColorConversion.h"
#include "imaging/ImageFlip.h"
#include "imaging/PixelRect.h"
#include "imaging/Resample.h"
#include "imaging/Rotate.h"

namespace {

const char kTooLarge[] = "The result would be larger than 32767 pixels.";

// Null for an index outside the frames, which each edit turns into an unchanged result.
CAnimFrame* FrameAt(std::vector<CAnimFrame>& frames, int current) {
  if (current < 0 || current >= static_cast<int>(frames.size())) return nullptr;
  return &frames[static_cast<size_t>(current)];
}

// Frame offsets are stored as int16, so every new offset is checked against that range before the
// cast.
bool FitsInt16(int64_t value) {
  return value >= std::numeric_limits<int16_t>::min() && value <= std::numeric_limits<int16_t>::max();
}

// A result with changed left false and the size-limit text as its refusal.
FRAME_EDIT_RESULT Refused() {
  FRAME_EDIT_RESULT result;
  result.refusal = kTooLarge;
  return result;
}

// The canvas takes its new size: "Canvas Size Change".
FRAME_EDIT_RESULT CanvasSizeChanged(int16_t& canvasWidth, int16_t& canvasHeight, int32_t width, int32_t height) {
  // Both callers check width and height against 1..kMaxCanvasSide before reaching this.
  canvasWidth = static_cast<int16_t>(width);
  canvasHeight = static_cast<int16_t>(height);
  FRAME_EDIT_RESULT result;
  result.changed = true;
  result.label = "Canvas Size Change";
  result.hint = 1;
  return result;
}

}  // namespace

// The angle is written as given, so a negative angle shows its sign in the step's name.
std::string RotationLabel(int angle) { return "Rotate " + std::to_string(angle) + " \xC2\xB0"; }

FRAME_EDIT_RESULT FlipCurrentFrame(std::vector<CAnimFrame>& frames, int current, int flags) {
  FRAME_EDIT_RESULT result;
  CAnimFrame* frame = FrameAt(frames, current);
  if (!frame) return result;
  // A floating selection is flipped in preference to the image. A frame with neither, or a flip
  // that returns empty, reports no change.
  if (!frame->m_selection.IsEmpty()) {
    CRasterImage flipped = FlipImage(frame->m_selection, flags);
    if (flipped.IsEmpty()) return result;
    frame->m_selection = std::move(flipped);
    result.label = "Flip Selection";
  } else if (!frame->m_image.IsEmpty()) {
    CRasterImage flipped = FlipImage(frame->m_image, flags);
    if (flipped.IsEmpty()) return result;
    frame->m_image = std::move(flipped);
    result.label = "Flip Image";
  } else {
    return result;
  }
  result.changed = true;
  result.hint = 0;
  return result;
}

FRAME_EDIT_RESULT RotateCurrentFrame(std::vector<CAnimFrame>& frames, int16_t& canvasWidth, int16_t& canvasHeight,
                                     int current, int angle) {
  FRAME_EDIT_RESULT result;
  CAnimFrame* frame = FrameAt(frames, current);
  if (!frame || frame->IsEmpty()) return result;
  // As with flipping, the floating selection is turned when there is one, else the image.
  const bool selection = !frame->m_selection.IsEmpty();
  const CRasterImage& target = selection ? frame->m_selection : frame->m_image;
  CRasterImage turned = RotateImage(target, angle);
  if (turned.IsEmpty()) {
    // An image that turns into nothing opaque is no change; one whose turned
    // box passes the size limit is refused.
    const int64_t w = target.GetWidth(), h = target.GetHeight();
    // Either side of a box turned by any angle is at most w + h, so only a sum past kMaxCanvasSide
    // reports the refusal.
    if (w + h > kMaxCanvasSide) return Refused();
    return result;
  }
  const int32_t rw = turned.GetWidth(), rh = turned.GetHeight();
  result.label = RotationLabel(angle);
  if (selection) {
    const Rect& r = frame->m_rcSelection;
    // The turned selection is centred where the old rectangle's centre was. Example: a 20 x 10
    // selection at 10,0 turned 90 degrees becomes 10 x 20 centred on 20,5, giving the rectangle
    // 15,-5 to 25,15.
    const int64_t cx = (static_cast<int64_t>(r.left) + r.right) / 2;
    const int64_t cy = (static_cast<int64_t>(r.top) + r.bottom) / 2;
    Rect moved{static_cast<int32_t>(cx - rw / 2), static_cast<int32_t>(cy - rh / 2), 0, 0};
    moved.right = moved.left + rw;
    moved.bottom = moved.top + rh;
    frame->m_selection = std::move(turned);
    frame->m_rcSelection = moved;
    result.hint = 0;
  } else if (frames.size() == 1 && frame->m_nLeft == 0 && frame->m_nTop == 0 &&
             frame->m_image.GetWidth() == canvasWidth && frame->m_image.GetHeight() == canvasHeight) {
    canvasWidth = static_cast<int16_t>(rw);
    canvasHeight = static_cast<int16_t>(rh);
    frame->m_image = std::move(turned);
    result.hint = 1;
  } else {
    // Any other frame turns about its own centre and moves so the turned image stays centred
    // there. An offset outside int16 refuses the step before anything changes.
    const int64_t cx = frame->m_nLeft + frame->m_image.GetWidth() / 2;
    const int64_t cy = frame->m_nTop + frame->m_image.GetHeight() / 2;
    const int64_t left = cx - rw / 2, top = cy - rh / 2;
    if (!FitsInt16(left) || !FitsInt16(top)) return Refused();
    // The selection keeps its place on the canvas.
    const int32_t shiftX = frame->m_nLeft - static_cast<int32_t>(left);
    const int32_t shiftY = frame->m_nTop - static_cast<int32_t>(top);
    frame->m_rcSelection.left += shiftX;
    frame->m_rcSelection.right += shiftX;
    frame->m_rcSelection.top += shiftY;
    frame->m_rcSelection.bottom += shiftY;
    frame->m_nLeft = static_cast<int16_t>(left);
    frame->m_nTop = static_cast<int16_t>(top);
    frame->m_image = std::move(turned);
    result.hint = 0;
  }
  result.changed = true;
  return result;
}

FRAME_EDIT_RESULT CropToSelection(std::vector<CAnimFrame>& frames, int current) {
  FRAME_EDIT_RESULT result;
  CAnimFrame* frame = FrameAt(frames, current);
  // Crop needs both an image and a floating selection. The image is dropped, and the selection
  // rectangle is moved into canvas coordinates by adding the old offsets. This keeps it where it
  // was, now with the frame at 0,0; the canvas size is not touched here.
  if (!frame || frame->m_image.IsEmpty() || frame->m_selection.IsEmpty()) return result;
  frame->m_image = CRasterImage();
  frame->m_rcSelection.left += frame->m_nLeft;
  frame->m_rcSelection.right += frame->m_nLeft;
  frame->m_rcSelection.top += frame->m_nTop;
  frame->m_rcSelection.bottom += frame->m_nTop;
  frame->m_nLeft = 0;
  frame->m_nTop = 0;
  result.changed = true;
  result.label = "Crop";
  result.hint = 1;
  return result;
}

FRAME_EDIT_RESULT DeleteSelection(std::vector<CAnimFrame>& frames, int current) {
  FRAME_EDIT_RESULT result;
  CAnimFrame* frame = FrameAt(frames, current);
  // Only the floating selection and its rectangle go; the image stays.
  if (!frame || frame->m_selection.IsEmpty()) return result;
  frame->m_selection = CRasterImage();
  frame->m_rcSelection = Rect{};
  result.changed = true;
  result.label = "Delete";
  result.hint = 0;
  return result;
}

FRAME_EDIT_RESULT PasteIntoFrame(std::vector<CAnimFrame>& frames, int current, int32_t canvasWidth,
                                 int32_t canvasHeight, const CRasterImage& pasted) {
  FRAME_EDIT_RESULT result;
  CAnimFrame* frame = FrameAt(frames, current);
  // A canvas side below 1 leaves nothing to clamp the centre into, so the paste is skipped.
  if (!frame || pasted.IsEmpty() || canvasWidth < 1 || canvasHeight < 1) return result;
  // The centre, in canvas coordinates.
  int64_t cx = canvasWidth / 2, cy = canvasHeight / 2;
  // The centre is read before MergeSelection below empties the selection. The selection's centre
  // is used first, else the image's, else the canvas's.
  if (!frame->m_selection.IsEmpty()) {
    cx = int64_t{frame->m_nLeft} + frame->m_rcSelection.left + frame->m_selection.GetWidth() / 2;
    cy = int64_t{frame->m_nTop} + frame->m_rcSelection.top + frame->m_selection.GetHeight() / 2;
  } else if (!frame->m_image.IsEmpty()) {
    cx = int64_t{frame->m_nLeft} + frame->m_image.GetWidth() / 2;
    cy = int64_t{frame->m_nTop} + frame->m_image.GetHeight() / 2;
  }
  if (!frame->m_selection.IsEmpty()) {
    frame->MergeSelection();
    // A selection that could not be merged would be lost under the paste.
    if (!frame->m_selection.IsEmpty()) return result;
  }
  CRasterImage selection = pasted;
  if (!frame->m_image.IsEmpty()) {
    const int bits = frame->m_image.GetBitsPerPixel();
    // A paletted image gets the paste mapped to its 1 << bits palette entries (16 for 4 bits). A
    // deeper image gets the paste as 24 bits. Into a frame with no image the paste goes in
    // unchanged.
    if (bits <= 8)
      selection = MapToPalette(pasted, 1 << bits, frame->m_image.GetPalette(), true);
    else if (pasted.GetBitsPerPixel() != 24)
      selection = ConvertTo24Bit(pasted);
    if (selection.IsEmpty()) return result;
  }
  // The centre is clamped into the canvas, then the paste is centred on it in frame coordinates.
  // Example: canvas 100 x 80, image 60 wide at left 10, paste 20 wide gives cx = 10 + 30 = 40 and
  // left = 40 - 10 - 10 = 20, which is canvas columns 30 to 50.
  cx = std::clamp<int64_t>(cx, 0, canvasWidth - 1);
  cy = std::clamp<int64_t>(cy, 0, canvasHeight - 1);
  const int64_t left = cx - selection.GetWidth() / 2 - frame->m_nLeft;
  const int64_t top = cy - selection.GetHeight() / 2 - frame->m_nTop;
  if (!FitsInt16(left) || !FitsInt16(top)) return result;
  frame->m_rcSelection = Rect{static_cast<int32_t>(left), static_cast<int32_t>(top),
                              static_cast<int32_t>(left + selection.GetWidth()),
                              static_cast<int32_t>(top + selection.GetHeight())};
  frame->m_selection = std::move(selection);
  result.changed = true;
  result.label = "Paste";
  result.hint = 0;
  return result;
}

FRAME_EDIT_RESULT SetFramesCanvasSize(std::vector<CAnimFrame>& frames, int16_t& canvasWidth,
                                      int16_t& canvasHeight, int32_t width, int32_t height, int32_t dx, int32_t dy) {
  FRAME_EDIT_RESULT result;
  // The same size with no shift is no change.
  if (width == canvasWidth && height == canvasHeight && dx == 0 && dy == 0) return result;
  if (width < 1 || height < 1 || width > kMaxCanvasSide || height > kMaxCanvasSide) return Refused();
  // Every offset is checked before any frame moves, so a refusal leaves all frames as they were.
  for (const CAnimFrame& frame : frames) {
    if (!frame.m_image.IsEmpty()) {
      if (!FitsInt16(static_cast<int64_t>(frame.m_nLeft) + dx) || !FitsInt16(static_cast<int64_t>(frame.m_nTop) + dy))
        return Refused();
    }
  }
  for (CAnimFrame& frame : frames) {
    if (!frame.m_image.IsEmpty()) {
      frame.m_nLeft = static_cast<int16_t>(frame.m_nLeft + dx);
      frame.m_nTop = static_cast<int16_t>(frame.m_nTop + dy);
    } else if (!frame.m_selection.IsEmpty()) {
      frame.m_rcSelection.left += dx;
      frame.m_rcSelection.right += dx;
      frame.m_rcSelection.top += dy;
      frame.m_rcSelection.bottom += dy;
    }
  }
  return CanvasSizeChanged(canvasWidth, canvasHeight, width, height);
}

namespace {

// The image over the rectangle (in the image's own coordinates): its pixels
// where it has them, transparent elsewhere; without a mask when every pixel
// of the result is opaque. Empty when memory is short.
CRasterImage ImageOverRect(const CRasterImage& image, const Rect& rect) {
  // The copy gets an all-set mask when it has none, so every source pixel is marked opaque before
  // CropImage.
  CRasterImage masked = image;
  if (!masked.HasValidMask()) {
    if (!masked.CreateMask(false)) return {};
    std::memset(masked.GetWritableMaskBits(), 0xFF,
                static_cast<size_t>(masked.GetMaskStride()) * static_cast<size_t>(masked.GetHeight()));
  }
  CRasterImage over = CropImage(masked, rect);
  if (!over.IsEmpty() && over.GetMaskState() == 2) over.RemoveMask();
  return over;
}

// A transparent image of width x height in the depth and palette of `like`
// (24 bits when it is empty).
CRasterImage TransparentImageLike(const CRasterImage& like, int32_t width, int32_t height) {
  CRasterImage image;
  const int32_t depth = like.IsEmpty() ? 24 : like.GetBitsPerPixel();
  // If Create or CreateMask fails, the result is an empty image, which the caller takes as no
  // change. Only as many palette entries as both images hold are copied.
  if (!image.Create(width, height, depth) || !image.CreateMask()) return {};
  const int32_t entries = std::min(like.GetPaletteSize(), image.GetPaletteSize());
  if (entries > 0) std::copy_n(like.GetPalette(), entries, image.GetWritablePalette());
  return image;
}

}  // namespace

FRAME_EDIT_RESULT SetPageCanvasSize(std::vector<CAnimFrame>& frames, int current, int16_t& canvasWidth,
                                    int16_t& canvasHeight, int32_t width, int32_t height, int32_t dx, int32_t dy) {
  FRAME_EDIT_RESULT result;
  CAnimFrame* frame = FrameAt(frames, current);
  if (!frame) return result;
  if (width < 1 || height < 1 || width > kMaxCanvasSide || height > kMaxCanvasSide) return Refused();
  const Rect page = frame->GetContentRect();
  // A page already of the asked size with no shift is no change; an empty page always goes on.
  if (!page.IsEmpty() && width == page.Width() && height == page.Height() && dx == 0 && dy == 0) return result;
  // The new canvas in the frame's coordinates: the picture lies dx, dy from
  // its corner (an empty page gets an empty canvas at its origin).
  const int64_t left = page.IsEmpty() ? 0 : int64_t{page.left} - dx;
  const int64_t top = page.IsEmpty() ? 0 : int64_t{page.top} - dy;
  // Example: a page at 10,20 of 50 x 40 with dx = dy = 5 and a new size of 60 x 50 gives the
  // canvas 5,15 to 65,65, so the picture lies 5 pixels in from its corner.
  if (!FitsInt16(left) || !FitsInt16(top)) return Refused();
  const Rect canvas{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(left + width),
                    static_cast<int32_t>(top + height)};
  // The image covers the whole canvas, transparent where the picture does
  // not reach, and the frame stands at the canvas's corner.
  CRasterImage image = frame->m_image.IsEmpty()
                           ? TransparentImageLike(frame->m_selection, width, height)
                           : ImageOverRect(frame->m_image, Rect{canvas.left - frame->m_nLeft, canvas.top - frame->m_nTop,
                                                                canvas.right - frame->m_nLeft,
                                                                canvas.bottom - frame->m_nTop});
  // The new image is built before anything in the frame changes. A failure here, or in the
  // selection crop below, leaves the frame untouched.
  if (image.IsEmpty()) return result;
  // The floating selection keeps its place on the canvas, cut to it.
  Rect sel = frame->m_rcSelection;
  // The rectangle moves from the old frame coordinates to the new ones by adding the old offset
  // and subtracting the canvas corner.
  sel = Rect{sel.left + frame->m_nLeft - canvas.left, sel.top + frame->m_nTop - canvas.top,
             sel.right + frame->m_nLeft - canvas.left, sel.bottom + frame->m_nTop - canvas.top};
  CRasterImage selection = frame->m_selection;
  if (!selection.IsEmpty()) {
    // inside is the part of the selection, in its own pixels, that lies on the new canvas.
    // Example: a 20-wide selection at left -5 on a 60-wide canvas keeps columns 5 to 20, and its
    // rectangle becomes 0 to 15.
    const Rect inside{std::max(0, -sel.left), std::max(0, -sel.top),
                      std::min(selection.GetWidth(), width - sel.left),
                      std::min(selection.GetHeight(), height - sel.top)};
    // A selection wholly off the canvas is dropped with its rectangle.
    if (inside.IsEmpty()) {
      selection = CRasterImage();
      sel = Rect{};
    } else if (inside.Width() != selection.GetWidth() || inside.Height() != selection.GetHeight()) {
      selection = CropImage(selection, inside);
      if (selection.IsEmpty()) return result;
      sel = Rect{sel.left + inside.left, sel.top + inside.top, sel.left + inside.right, sel.top + inside.bottom};
    }
  }
  frame->m_image = std::move(image);
  frame->m_nLeft = static_cast<int16_t>(canvas.left);
  frame->m_nTop = static_cast<int16_t>(canvas.top);
  frame->m_selection = std::move(selection);
  frame->m_rcSelection = sel;
  return CanvasSizeChanged(canvasWidth, canvasHeight, width, height);
}

bool GetFramesBounds(const std::vector<CAnimFrame>& frames, Rect& box) {
  bool any = false;
  // Boxes of zero or negative size are skipped, and the first box found starts the union.
  auto add = [&](int64_t l, int64_t t, int64_t w, int64_t h) {
    if (w <= 0 || h <= 0) return;
    const Rect r{static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(l + w),
                 static_cast<int32_t>(t + h)};
    if (!any) {
      box = r;
      any = true;
      return;
    }
    box.left = std::min(box.left, r.left);
    box.top = std::min(box.top, r.top);
    box.right = std::max(box.right, r.right);
    box.bottom = std::max(box.bottom, r.bottom);
  };
  for (const CAnimFrame& frame : frames) {
    if (!frame.m_image.IsEmpty())
      add(frame.m_nLeft, frame.m_nTop, frame.m_image.GetWidth(), frame.m_image.GetHeight());
    // A selection's box is placed on the canvas by adding its frame's offset.
    if (!frame.m_selection.IsEmpty())
      add(static_cast<int64_t>(frame.m_nLeft) + frame.m_rcSelection.left,
          static_cast<int64_t>(frame.m_nTop) + frame.m_rcSelection.top, frame.m_selection.GetWidth(),
          frame.m_selection.GetHeight());
  }
  return any;
}

bool CanFitCanvas(const std::vector<CAnimFrame>& frames, int32_t canvasWidth, int32_t canvasHeight) {
  Rect box;
  if (!GetFramesBounds(frames, box)) return false;
  // With nothing to fit the answer is false; otherwise it is true whenever the bounds differ from
  // the canvas at the origin.
  return box.left != 0 || box.top != 0 || box.Width() != canvasWidth || box.Height() != canvasHeight;
}

FRAME_EDIT_RESULT FitCanvasToFrames(std::vector<CAnimFrame>& frames, int16_t& canvasWidth, int16_t& canvasHeight) {
  Rect box;
  if (!GetFramesBounds(frames, box)) return {};
  // The shift moves the bounds' corner to 0,0. Example: bounds -10,5 to 90,55 give a 100 x 50
  // canvas with dx 10 and dy -5.
  return SetFramesCanvasSize(frames, canvasWidth, canvasHeight, box.Width(), box.Height(), -box.left, -box.top);
}

FRAME_EDIT_RESULT ResizeCurrentFrame(std::vector<CAnimFrame>& frames, int16_t& canvasWidth, int16_t& canvasHeight,
                                     int current, int32_t width, int32_t height, int method, CANCELPROC cancel,
                                     PROGRESSPROC progress) {
  FRAME_EDIT_RESULT result;
  CAnimFrame* frame = FrameAt(frames, current);
  if (!frame || frame->IsEmpty()) return result;
  if (width < 1 || height < 1 || width > kMaxCanvasSide || height > kMaxCanvasSide) return Refused();
  const bool selection = !frame->m_selection.IsEmpty();
  const CRasterImage& target = selection ? frame->m_selection : frame->m_image;
  // The same size is no change. Method 0 uses ResizeNearest; other methods go to ResampleImage as
  // method + 1.
  if (target.GetWidth() == width && target.GetHeight() == height) return result;
  CRasterImage resized = method == 0 ? ResizeNearest(target, width, height)
                                     : ResampleImage(target, width, height, method + 1, cancel, progress);
  if (resized.IsEmpty()) return result;
  result.label = "Image Size Change";
  result.hint = 1;
  result.changed = true;
  if (selection) {
    frame->m_selection = std::move(resized);
    // The selection keeps its top-left corner and grows or shrinks to the right and down.
    frame->m_rcSelection.right = frame->m_rcSelection.left + width;
    frame->m_rcSelection.bottom = frame->m_rcSelection.top + height;
    return result;
  }
  // As in the rotation, a lone frame covering the canvas at the origin carries the canvas to the
  // new size. Any other frame keeps its offset.
  if (frames.size() == 1 && frame->m_nLeft == 0 && frame->m_nTop == 0 &&
      frame->m_image.GetWidth() == canvasWidth && frame->m_image.GetHeight() == canvasHeight) {
    canvasWidth = static_cast<int16_t>(width);
    canvasHeight = static_cast<int16_t>(height);
  }
  frame->m_image = std::move(resized);
  return result;
}
