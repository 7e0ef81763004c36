// Steps of exact, reversible changes (invert, flips, right-angle rotations)
// keep no pixels of the parts they change, yet undo and redo give back the
// same bytes as steps that keep whole snapshots: every change at every depth,
// with masks, floating selections and in an animation, walked back and forth.

#include <gtest/gtest.h>

#include <random>

#include "editor/model/FrameEdits.h"
#include "editor/model/ImageDocModel.h"
#include "imaging/ColorConversion.h"
#include "imaging/ImageFlip.h"
#include "tests/editor/model/ModelTestSupport.h"

namespace {

using namespace editor_testing;

enum class Shape { Plain, Masked, FloatingSelection, Animation };

struct Change {
  const char* name;
  UNDO_RECOMPUTE recompute;
};

const Change kChanges[] = {
    {"invert", UNDO_RECOMPUTE_INVERT},         {"flip", UNDO_RECOMPUTE_FLIP_VERTICAL},
    {"mirror", UNDO_RECOMPUTE_FLIP_HORIZONTAL}, {"rotate90", UNDO_RECOMPUTE_ROTATE_90},
    {"rotate180", UNDO_RECOMPUTE_ROTATE_180},   {"rotate270", UNDO_RECOMPUTE_ROTATE_270},
};

CRasterImage NoiseImage(std::mt19937& random, int width, int height, int bpp, bool mask, bool grayPalette) {
  CRasterImage image;
  image.Create(width, height, bpp);
  uint8_t* bits = image.GetWritableBits();
  for (int64_t i = 0; i < int64_t{image.GetStride()} * height; ++i) bits[i] = static_cast<uint8_t>(random());
  if (bpp == 8 && grayPalette) {
    SetGrayPalette(image);
  } else if (bpp < 24) {
    RGBQUAD* palette = image.GetWritablePalette();
    for (int i = 0; i < image.GetPaletteSize(); ++i)
      palette[i] = MakeRGBQuad(static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                               static_cast<uint8_t>(random()));
  }
  if (mask) {
    image.CreateMask();
    uint8_t* maskBits = image.GetWritableMaskBits();
    for (int64_t i = 0; i < int64_t{image.GetMaskStride()} * height; ++i)
      maskBits[i] = static_cast<uint8_t>(random());
  }
  return image;
}

// Frames of the shape; the current frame is the last one.
std::vector<CAnimFrame> MakeFrames(Shape shape, int bpp, bool grayPalette, int16_t& width, int16_t& height) {
  std::mt19937 random(static_cast<unsigned>(bpp * 7 + static_cast<int>(shape)));
  // Widths that fill whole bytes at every depth: the rows hold no spare bits.
  std::vector<CAnimFrame> frames{
      MakeFrame(NoiseImage(random, 16, 10, bpp, shape == Shape::Masked || shape == Shape::Animation, grayPalette))};
  if (shape == Shape::FloatingSelection) {
    frames[0].m_selection = NoiseImage(random, 8, 6, bpp, true, grayPalette);
    frames[0].m_rcSelection = Rect{2, 3, 10, 9};
  }
  if (shape == Shape::Animation)
    frames.push_back(MakeFrame(NoiseImage(random, 8, 8, bpp, false, grayPalette), 4, 2));
  width = 16;
  height = 10;
  return frames;
}

// Applies the change to the current frame as the document's commands do.
void Apply(CImageDocModel& doc, const Change& change, bool recompute) {
  CUndoTransaction edit(doc, change.name);
  if (recompute) edit.SetRecompute(change.recompute);
  const int index = doc.GetCurrentFrameIndex();
  FRAME_EDIT_RESULT result;
  switch (change.recompute) {
    case UNDO_RECOMPUTE_INVERT:
      for (CRasterImage* part : {&edit.Frames()[index].m_image, &edit.Frames()[index].m_selection})
        if (!part->IsEmpty()) *part = InvertColors(*part);
      result.changed = true;
      break;
    case UNDO_RECOMPUTE_FLIP_VERTICAL:
      result = FlipCurrentFrame(edit.Frames(), index, FLIP_VERTICAL);
      break;
    case UNDO_RECOMPUTE_FLIP_HORIZONTAL:
      result = FlipCurrentFrame(edit.Frames(), index, FLIP_HORIZONTAL);
      break;
    default: {
      const int angle = change.recompute == UNDO_RECOMPUTE_ROTATE_90    ? 90
                        : change.recompute == UNDO_RECOMPUTE_ROTATE_180 ? 180
                                                                        : 270;
      result = RotateCurrentFrame(edit.Frames(), edit.CanvasWidth(), edit.CanvasHeight(), index, angle);
    }
  }
  ASSERT_TRUE(result.changed) << change.name;
  edit.Commit();
}

void ExpectSameState(const CImageDocModel& a, const CImageDocModel& b, const std::string& where) {
  int16_t aw, ah, bw, bh;
  a.GetCanvasSize(aw, ah);
  b.GetCanvasSize(bw, bh);
  EXPECT_EQ(aw, bw) << where;
  EXPECT_EQ(ah, bh) << where;
  ASSERT_EQ(a.GetFrameCount(), b.GetFrameCount()) << where;
  for (int i = 0; i < a.GetFrameCount(); ++i) {
    const CAnimFrame& fa = a.GetFrames()[static_cast<size_t>(i)];
    const CAnimFrame& fb = b.GetFrames()[static_cast<size_t>(i)];
    EXPECT_TRUE(SameImageBytes(fa.m_image, fb.m_image)) << where << " frame " << i;
    EXPECT_TRUE(SameImageBytes(fa.m_selection, fb.m_selection)) << where << " frame " << i << " selection";
    EXPECT_EQ(fa.m_nLeft, fb.m_nLeft) << where;
    EXPECT_EQ(fa.m_nTop, fb.m_nTop) << where;
    EXPECT_EQ(fa.m_rcSelection.left, fb.m_rcSelection.left) << where;
    EXPECT_EQ(fa.m_rcSelection.top, fb.m_rcSelection.top) << where;
  }
}

TEST(UndoRecompute, UndoAndRedoGiveTheSnapshotsBytesAtEveryDepthAndShape) {
  struct Depth {
    int bpp;
    bool grayPalette;
  } depths[] = {{1, false}, {4, false}, {8, false}, {8, true}, {24, false}};
  for (const Depth& depth : depths)
    for (const Shape shape : {Shape::Plain, Shape::Masked, Shape::FloatingSelection, Shape::Animation}) {
      const std::string name = std::to_string(depth.bpp) + (depth.grayPalette ? " gray" : "") + " shape " +
                               std::to_string(static_cast<int>(shape));
      CImageDocModel thin, snapshot;
      int16_t w, h;
      std::vector<CAnimFrame> frames = MakeFrames(shape, depth.bpp, depth.grayPalette, w, h);
      thin.SetFrames(w, h, frames, 0);
      snapshot.SetFrames(w, h, frames, 0);
      if (shape == Shape::Animation) {
        thin.SetCurrentFrame(1);
        snapshot.SetCurrentFrame(1);
      }
      for (const Change& change : kChanges) {
        Apply(thin, change, true);
        Apply(snapshot, change, false);
        ExpectSameState(thin, snapshot, name + " after " + change.name);
      }
      // Flips and rotations drop their parts at every depth; inverting a
      // palette (4-bit, coloured 8-bit) shares the pixels and keeps its step.
      int thinned = 0;
      for (const CUndoStep& step : thin.GetUndoSteps()) thinned += step.IsThinned() ? 1 : 0;
      EXPECT_EQ(thinned, depth.bpp == 4 || (depth.bpp == 8 && !depth.grayPalette) ? 5 : 6) << name;
      // Back to the start and forth to the end, then half way back.
      for (int round = 0; round < 2; ++round) {
        while (snapshot.CanUndo()) {
          snapshot.Undo();
          ASSERT_TRUE(thin.CanUndo());
          thin.Undo();
          ExpectSameState(thin, snapshot, name + " undo at " + std::to_string(thin.GetUndoPosition()));
        }
        EXPECT_FALSE(thin.CanUndo());
        while (snapshot.CanRedo()) {
          snapshot.Redo();
          thin.Redo();
          ExpectSameState(thin, snapshot, name + " redo at " + std::to_string(thin.GetUndoPosition()));
        }
      }
      for (int i = 0; i < 3; ++i) {
        snapshot.Undo();
        thin.Undo();
      }
      // A new change after undoing: the redo steps go, the older ones stay exact.
      Apply(thin, kChanges[3], true);
      Apply(snapshot, kChanges[3], false);
      while (snapshot.CanUndo()) {
        snapshot.Undo();
        thin.Undo();
      }
      ExpectSameState(thin, snapshot, name + " after a branch");
      EXPECT_LE(thin.GetUndoMemory(), snapshot.GetUndoMemory()) << name;
    }
}

TEST(UndoRecompute, TwentyExactChangesOfAFullColourPictureHoldNoFrameInTheHistory) {
  std::mt19937 random(5);
  CImageDocModel thin, snapshot;
  const CRasterImage image = NoiseImage(random, 64, 48, 24, true, false);
  thin.SetFrames(64, 48, {MakeFrame(image)}, 0);
  snapshot.SetFrames(64, 48, {MakeFrame(image)}, 0);
  for (int i = 0; i < 20; ++i) {
    Apply(thin, kChanges[i % 6], true);
    Apply(snapshot, kChanges[i % 6], false);
  }
  const int64_t frameBytes = GetImageBytes(image);
  // Each step says what it holds: the snapshots a whole frame, the others none.
  for (const CUndoStep& step : snapshot.GetUndoSteps()) EXPECT_EQ(step.GetHeldBytes(), frameBytes);
  for (const CUndoStep& step : thin.GetUndoSteps()) {
    EXPECT_EQ(step.GetHeldBytes(), 0);
    EXPECT_TRUE(step.IsThinned());
  }
  EXPECT_EQ(thin.GetUndoMemory(), 0);
  EXPECT_GE(snapshot.GetUndoMemory(), 19 * frameBytes);
  // Walking the history keeps it thin: each step swapped in drops again.
  while (thin.CanUndo()) thin.Undo();
  while (snapshot.CanUndo()) snapshot.Undo();
  ExpectSameState(thin, snapshot, "start");
  EXPECT_EQ(thin.GetUndoMemory(), 0);
}

TEST(UndoRecompute, ChangesThatDoNotComeBackExactlyKeepTheirSnapshot) {
  // A 1-bit row of 5 pixels leaves spare bits set: mirroring moves them, so
  // mirroring back does not give the same bytes and the step keeps its part.
  CRasterImage image;
  image.Create(5, 2, 1);
  image.GetWritableBits()[0] = 0xFF;
  image.GetWritableBits()[1] = 0x0F;
  CImageDocModel doc;
  doc.SetFrames(5, 2, {MakeFrame(image)}, 0);
  Apply(doc, kChanges[2], true);
  ASSERT_EQ(doc.GetUndoSteps().size(), 1u);
  EXPECT_FALSE(doc.GetUndoSteps()[0].IsThinned());
  doc.Undo();
  EXPECT_TRUE(SameImageBytes(doc.GetFrames()[0].m_image, image));
}

TEST(UndoRecompute, AStateChangedBehindTheHistoryRefusesTheUndo) {
  std::mt19937 random(9);
  CImageDocModel doc;
  doc.SetFrames(16, 10, {MakeFrame(NoiseImage(random, 16, 10, 24, false, false))}, 0);
  Apply(doc, kChanges[0], true);
  ASSERT_TRUE(doc.GetUndoSteps()[0].IsThinned());
  // Pixels written without a step: the dropped part cannot be recomputed.
  doc.GetFrames()[0].m_image = NoiseImage(random, 16, 10, 24, false, false);
  const CRasterImage written = doc.GetFrames()[0].m_image;
  doc.Undo();
  EXPECT_EQ(doc.GetUndoPosition(), 0);
  EXPECT_TRUE(doc.GetFrames()[0].m_image.SharesPixelsWith(written));
}

}  // namespace
