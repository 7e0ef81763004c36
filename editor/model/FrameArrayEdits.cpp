/*
 * Builds new frame arrays for the frame commands as copies of the given vector, without editing
 * it. It covers insertions after the current frame with marks reset, removal of the selected
 * frames, and a palette and difference pass through the imaging routines. The optimiser and
 * expander return raw arrays that FromArray turns into vectors, and a failure or cancel shows as
 * an empty vector. CAllFramesBusyGuard sets and clears the busy mark on a document's frames around
 * a command.
 */
#include "editor/model/FrameArrayEdits.h"

#include <algorithm>
#include <array>
#include <new>

#include "editor/model/ImageDocModel.h"
#include "imaging/FrameOptimizer.h"
#include "imaging/Quantizer.h"
#include "imaging/StandardPalettes.h"
#include "platform/UsableCpus.h"

namespace {

// The old frames unselected; the insertion point right after the current one.
size_t InsertionPoint(const std::vector<CAnimFrame>& frames, int current) {
  // Example: with 3 frames, current 1 inserts at 2, while current -1 or 3 inserts at 3, the end.
  if (current < 0 || current >= static_cast<int>(frames.size())) return frames.size();
  return static_cast<size_t>(current) + 1;
}

std::vector<CAnimFrame> Unselected(const std::vector<CAnimFrame>& frames) {
  std::vector<CAnimFrame> out = frames;
  for (auto& frame : out) {
    frame.m_bSelected = 0;
    // The busy mark is cleared too, so no frame of a new array starts busy.
    frame.m_bBusy = 0;
  }
  return out;
}

std::vector<CAnimFrame> FromArray(std::unique_ptr<CAnimFrame[]> array, size_t count) {
  std::vector<CAnimFrame> out;
  // A null array, which is how the imaging routines fail, becomes an empty vector. Otherwise
  // exactly count frames are moved out.
  if (!array) return out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) out.push_back(std::move(array[i]));
  return out;
}

}  // namespace

std::vector<CAnimFrame> InsertFramesAfter(const std::vector<CAnimFrame>& frames, int current,
                                          std::vector<CAnimFrame> inserted) {
  std::vector<CAnimFrame> out = Unselected(frames);
  for (auto& frame : inserted) {
    frame.m_bSelected = 1;
    frame.m_bBusy = 0;
  }
  // The index comes from the original frames, which have as many entries as out.
  const auto at = out.begin() + static_cast<std::ptrdiff_t>(InsertionPoint(frames, current));
  out.insert(at, std::make_move_iterator(inserted.begin()), std::make_move_iterator(inserted.end()));
  return out;
}

std::vector<CAnimFrame> InsertNewFrameAfter(const std::vector<CAnimFrame>& frames, int current) {
  std::vector<CAnimFrame> one(1);
  return InsertFramesAfter(frames, current, std::move(one));
}

std::vector<CAnimFrame> DuplicateFrameAfter(const std::vector<CAnimFrame>& frames, int current, int n) {
  if (n <= 0 || current < 0 || current >= static_cast<int>(frames.size())) return frames;
  std::vector<CAnimFrame> copies(static_cast<size_t>(n), frames[static_cast<size_t>(current)]);
  return InsertFramesAfter(frames, current, std::move(copies));
}

std::vector<CAnimFrame> RemoveSelectedFrames(const std::vector<CAnimFrame>& frames) {
  std::vector<CAnimFrame> out;
  for (const auto& frame : frames)
    if (!frame.m_bSelected) {
      out.push_back(frame);
      out.back().m_bBusy = 0;
    }
  // Removing every frame leaves one default frame, so the result is never empty.
  if (out.empty()) out.emplace_back();
  return out;
}

int BuildGlobalPalette(const std::vector<CAnimFrame>& frames, const GLOBAL_PALETTE_OPTIONS& options,
                       RGBQUAD* palette) {
  // The count is held to 2..256 first. Ordered dither (2) returns it with the palette buffer
  // untouched.
  int count = std::clamp(options.count, 2, 256);
  if (options.dither == 2) return count;
  switch (options.kind) {
    case PALETTE_ADAPTIVE: {
      // Sized for two images per frame, since each frame's image and its floating selection both
      // feed the pixel counts.
      CPixelSource source(2 * static_cast<int>(frames.size()));
      for (const auto& frame : frames) {
        source.AddImage(&frame.m_image);
        source.AddImage(&frame.m_selection);
      }
      return std::max(0, BuildOptimalPalette(source, palette, count, 8));
    }
    case PALETTE_FILE:
      // The loader may change count. A refused load, or a count outside 1..256, gives 0.
      if (!options.loadPalette || !options.loadPalette(&count, palette) || count <= 0 || count > 256) return 0;
      return count;
    default:
      return BuildPaletteOfKind(options.kind, count, palette);
  }
}

std::vector<CAnimFrame> OptimizeFrames(const std::vector<CAnimFrame>& frames, int canvasWidth, int canvasHeight,
                                       int method, const GLOBAL_PALETTE_OPTIONS* palette, CANCELPROC cancel,
                                       PROGRESSPROC progress) {
  const int count = static_cast<int>(frames.size());
  // With nothing to do the result is empty, as it is below when the palette builds no entries.
  if (count == 0 || (method == 0 && !palette)) return {};
  try {
    std::array<RGBQUAD, 256> entries{};
    int colors = 0;
    if (palette) {
      colors = BuildGlobalPalette(frames, *palette, entries.data());
      if (colors <= 0) return {};
    }
    std::unique_ptr<CAnimFrame[]> optimized;
    // Only the transparent and crop methods run the difference pass. When it is skipped, the
    // palette pass reads the frames as given.
    if (method == OPTIMIZE_TRANSPARENT || method == OPTIMIZE_CROP) {
      optimized = OptimizeFrameDifferences(canvasHeight, frames.data(), count, canvasWidth, method, cancel, progress,
                                           GetUsableCpuCount());
      if (!optimized) return {};
    }
    if (palette) {
      const CAnimFrame* source = optimized ? optimized.get() : frames.data();
      auto reduced = ReduceFramesToPalette(source, count, entries.data(), colors, palette->dither, cancel, progress);
      return FromArray(std::move(reduced), static_cast<size_t>(count));
    }
    return FromArray(std::move(optimized), static_cast<size_t>(count));
  } catch (...) {
    return {};
  }
}

std::vector<CAnimFrame> ExpandAllFrames(const std::vector<CAnimFrame>& frames, int canvasWidth, int canvasHeight,
                                        CANCELPROC cancel, PROGRESSPROC progress) {
  const int count = static_cast<int>(frames.size());
  if (count == 0) return {};
  try {
    return FromArray(ExpandFrames(frames.data(), count, canvasWidth, canvasHeight, cancel, progress),
                     static_cast<size_t>(count));
  } catch (...) {
    return {};
  }
}

CAllFramesBusyGuard::CAllFramesBusyGuard(CImageDocModel& document) : m_document(document) {
  // The marks are set on the document's own frames, and the destructor clears them on the same
  // frames.
  for (auto& frame : m_document.GetFrames()) frame.m_bBusy = 1;
}

CAllFramesBusyGuard::~CAllFramesBusyGuard() {
  for (auto& frame : m_document.GetFrames()) frame.m_bBusy = 0;
}
