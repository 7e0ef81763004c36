// The document model, without windows: snapshot undo and redo, the modified
// flag through edits, undos and saves, undo transactions, busy flags, frame
// operations, effect edits, thumbnail and the background colour.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "base/Profile.h"
#include "base/StatusStack.h"
#include "editor/model/FrameArrayEdits.h"
#include "editor/model/ImageDocModel.h"
#include "editor/model/ViewGeometry.h"
#include "formats/ImageFile.h"
#include "tests/editor/model/ModelTestSupport.h"
#include "tests/support/ManyPageTiff.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace editor_testing;
// A model with frames installed as if loaded (unmodified).
std::unique_ptr<CImageDocModel> LoadedDocument(int frames = 1) {
  auto doc = std::make_unique<CImageDocModel>();
  doc->SetFrames(4, 4, NumberedFrames(frames), 0);
  // Clearing the flag gives every test a document that starts unmodified whatever the install
  // left, which the empty sequence in the modified-flag cases expects.
  doc->SetModelModified(false);
  return doc;
}

// What a successful save does to the model.
void Saved(CImageDocModel& doc) {
  // Clearing the flag and marking the history together make the current step the saved one; later
  // undos and redos compare against it, so in "esu" the undo leaves the saved state and the flag
  // comes back true.
  doc.SetModelModified(false);
  doc.MarkHistoryModified();
}

// One edit as the commands make it: a step, then the change, then modified.
void Edit(CImageDocModel& doc, const std::string& label, uint8_t value) {
  // The snapshot is pushed before the pixels change, so the step holds the image as it was and
  // Undo brings that back; pushing after the change would record the edited pixels.
  doc.PushUndo(label);
  doc.GetCurrentFrame()->m_image = SolidImage(4, 4, value, 0, 0);
  doc.SetModelModified(true);
}

// Reads the first byte of the top row, the one Edit sets to its value, so it tells which edit the
// current frame shows; the loaded frames read 0.
uint8_t Value(CImageDocModel& doc) { return doc.GetCurrentFrame()->m_image.GetRow(0)[0]; }

TEST(ImageDocModel, UndoAndRedoWalkTheHistory) {
  auto doc = LoadedDocument();
  Edit(*doc, "A", 1);
  Edit(*doc, "B", 2);
  // The label getters write only when there is a step to name, so the string is preset to show
  // whether it was touched.
  std::string label = "none";
  doc->GetUndoLabel(label);
  EXPECT_EQ(label, "B");
  doc->Undo();
  doc->Undo();
  EXPECT_EQ(Value(*doc), 0);
  // With both steps undone the position is -1, before the first step.
  EXPECT_EQ(doc->GetUndoPosition(), -1);
  EXPECT_FALSE(doc->CanUndo());
  EXPECT_TRUE(doc->CanRedo());
  label = "kept";
  doc->GetUndoLabel(label);
  EXPECT_EQ(label, "kept");  // no step: the text stays
  doc->GetRedoLabel(label);
  EXPECT_EQ(label, "A");
  doc->Redo();
  doc->Redo();
  EXPECT_EQ(Value(*doc), 2);
  EXPECT_FALSE(doc->CanRedo());
  doc->Redo();  // nothing to redo: nothing changes
  EXPECT_EQ(Value(*doc), 2);
}

TEST(ImageDocModel, APushAfterAnUndoDropsTheRedoSteps) {
  auto doc = LoadedDocument();
  Edit(*doc, "A", 1);
  Edit(*doc, "B", 2);
  // The undo leaves the position on A; pushing C drops B, so two steps remain (A and C) and
  // undoing C shows the value 1 written by A.
  doc->Undo();
  Edit(*doc, "C", 3);
  EXPECT_FALSE(doc->CanRedo());
  EXPECT_EQ(doc->GetUndoSteps().size(), 2u);
  doc->Undo();
  EXPECT_EQ(Value(*doc), 1);
}

TEST(ImageDocModel, UndoIsUnlimited) {
  auto doc = LoadedDocument();
  // The values wrap at 256, so the last edit writes 300 % 256 = 44; undoing all 300 steps must
  // reach the loaded 0, which holds only if no step was dropped.
  for (int i = 1; i <= 300; ++i) Edit(*doc, "Step", static_cast<uint8_t>(i % 256));
  for (int i = 0; i < 300; ++i) doc->Undo();
  EXPECT_EQ(Value(*doc), 0);
  for (int i = 0; i < 300; ++i) doc->Redo();
  EXPECT_EQ(Value(*doc), 300 % 256);
}

// The modified flag after sequences of edits (e), undos (u), redos (r) and
// saves (s), starting from a loaded document.
TEST(ImageDocModel, ModifiedFlagFollowsEditsUndosSavesAndRedos) {
  // A worked case: in "eesuur" two edits, a save on the second, two undos back to the load; one
  // redo reaches the first edit, still not the saved one, so modified; a second redo in "eesuurr"
  // returns to the saved step, so unmodified.
  struct Case {
    const char* steps;
    bool modified;
  } cases[] = {
      {"", false},       {"e", true},       {"eu", false},    {"eur", true},     {"es", false},
      {"esu", true},     {"esur", false},   {"eesuu", true},  {"eesuur", true},  {"eesuurr", false},
      {"eus", false},    {"eusr", true},    {"esesu", true},  {"esesuu", true},  {"eueu", false},
      {"esuseu", false}, {"esusr", true},   {"sueu", false},
  };
  for (const auto& c : cases) {
    auto doc = LoadedDocument();
    uint8_t value = 10;
    // Each edit writes the next value from 10 up, so no two steps hold the same pixels.
    for (const char* p = c.steps; *p; ++p) {
      switch (*p) {
        case 'e': Edit(*doc, "Edit", value++); break;
        case 'u': doc->Undo(); break;
        case 'r': doc->Redo(); break;
        case 's': Saved(*doc); break;
      }
    }
    EXPECT_EQ(doc->IsModelModified(), c.modified) << c.steps;
  }
}

TEST(ImageDocModel, UndoLowersTheCurrentFrameToTheLastOne) {
  auto doc = LoadedDocument(2);
  // Replacing the frames records a step, so the undo returns to two frames and the current index 4
  // is lowered to 1; SetCurrentFrame then refuses 2 and -1 by returning false.
  doc->ReplaceFrames(NumberedFrames(5), "Insert Frames");
  ASSERT_TRUE(doc->SetCurrentFrame(4));
  doc->Undo();
  EXPECT_EQ(doc->GetFrameCount(), 2);
  EXPECT_EQ(doc->GetCurrentFrameIndex(), 1);
  EXPECT_FALSE(doc->SetCurrentFrame(2));
  EXPECT_FALSE(doc->SetCurrentFrame(-1));
}

TEST(ImageDocModel, SnapshotsCarryNoBusyFlag) {
  auto doc = LoadedDocument(2);
  {
    // While the guard lives frame 0 is marked busy and CanEdit is false, yet PushUndo still
    // records a step whose copy of the frame has the mark cleared.
    CFrameBusyGuard guard(doc.get(), 0);
    EXPECT_TRUE(doc->IsAnyFrameBusy());
    EXPECT_FALSE(doc->CanEdit());
    doc->PushUndo("Busy");
    EXPECT_EQ(doc->GetUndoSteps()[0].m_frames[0].m_bBusy, 0);
  }
  EXPECT_FALSE(doc->IsAnyFrameBusy());
  // The mark is set directly; undo and redo install the copies from the steps, which carry no
  // mark, so no frame is busy afterwards.
  doc->GetFrames()[1].m_bBusy = 1;
  doc->Undo();  // the busy state goes into the step, which drops the mark
  doc->Redo();
  EXPECT_FALSE(doc->IsAnyFrameBusy());
}

TEST(ImageDocModel, BusyGuardClearsItsMarkAndStatusOnAnException) {
  // Resetting the stack first makes the depth counts below start from 0.
  ResetStatusStack();
  auto doc = LoadedDocument(1);
  try {
    // Unwinding destroys the guard, which clears the busy mark and pops the status it pushed, as
    // the checks after the catch show.
    CFrameBusyGuard guard(doc.get(), 0);
    guard.PushStatus("Working...");
    EXPECT_EQ(GetStatusDepth(), 1);
    throw std::runtime_error("fails");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(doc->IsAnyFrameBusy());
  EXPECT_EQ(GetStatusDepth(), 0);
}

TEST(ImageDocModel, ASnapshotSharesPixelsAndAnInPlaceWriteLeavesItAlone) {
  auto doc = LoadedDocument();
  doc->PushUndo("Invert");
  // The snapshot shares the frame's pixel buffer, so the history costs nothing until a write.
  EXPECT_TRUE(doc->GetUndoSteps()[0].m_frames[0].m_image.SharesPixelsWith(doc->GetCurrentFrame()->m_image));
  EXPECT_EQ(doc->GetUndoMemory(), 0);
  doc->GetCurrentFrame()->m_image.GetWritableBits()[0] = 99;  // the writer gets its own copy
  // The write through GetWritableBits gives the frame its own copy, so the step alone now holds
  // the old 4 x 4 x 3 = 48 bytes.
  EXPECT_EQ(doc->GetUndoMemory(), 4 * 4 * 3);
  doc->Undo();
  EXPECT_EQ(Value(*doc), 0);
}

TEST(ImageDocModel, ChangeAnimationProperties) {
  auto doc = LoadedDocument(3);
  // With no property flag nothing is changed and no step is recorded.
  doc->ChangeAnimationProperties(0, 5, 20, 0x08);
  EXPECT_FALSE(doc->CanUndo());  // no flag: no step
  doc->GetFrames()[1].m_bSelected = 1;
  doc->GetFrames()[0].m_nFlags = 0x03;
  doc->GetFrames()[1].m_nFlags = 0x03;
  // Only the selected frame 1 takes the delay of 77; frame 0 keeps 10, and neither the loop count
  // nor the control byte changes because their flags are absent.
  doc->ChangeAnimationProperties(ANIM_DELAY, 5, 77, 0x08);
  EXPECT_EQ(doc->GetFrames()[0].m_nDelay, 10);
  EXPECT_EQ(doc->GetFrames()[1].m_nDelay, 77);
  EXPECT_EQ(doc->GetLoopCount(), 0);
  EXPECT_EQ(doc->GetFrames()[1].m_nFlags, 0x03);
  // With the control flag the selected frame's byte is replaced whole, 0x03 becoming 0x08; the
  // unselected frame 0 keeps 0x03.
  doc->ChangeAnimationProperties(ANIM_LOOP_COUNT | ANIM_CONTROL, 5, 0, 0x08);
  EXPECT_EQ(doc->GetLoopCount(), 5);
  EXPECT_EQ(doc->GetFrames()[1].m_nFlags, 0x08);  // the whole byte
  EXPECT_EQ(doc->GetFrames()[0].m_nFlags, 0x03);
  std::string label;
  doc->GetUndoLabel(label);
  EXPECT_EQ(label, "Change Animation Properties");
  EXPECT_TRUE(doc->IsModelModified());
}

TEST(ImageDocModel, MoveFrames) {
  auto doc = LoadedDocument(5);
  doc->GetFrames()[1].m_bSelected = 1;
  doc->GetFrames()[3].m_bSelected = 1;
  doc->SetCurrentFrame(2);
  // The selected frames 1 and 3 move to the front in their order, the rest follow in theirs; the
  // current index stays 2.
  doc->MoveFrames(0);
  std::vector<int> order;
  for (const auto& f : doc->GetFrames()) order.push_back(FrameNumber(f));
  EXPECT_EQ(order, (std::vector<int>{1, 3, 0, 2, 4}));
  EXPECT_EQ(doc->GetCurrentFrameIndex(), 2);
  std::string label;
  doc->GetUndoLabel(label);
  EXPECT_EQ(label, "Move Frames");

  auto still = LoadedDocument(3);
  still->GetFrames()[0].m_bSelected = 1;
  // Frame 0 is already at index 0, so nothing moves and no step is recorded.
  still->MoveFrames(0);  // already there
  EXPECT_FALSE(still->CanUndo());
}

TEST(ImageDocModel, EffectCommitRecordsOneStepAndCancelRestores) {
  auto doc = LoadedDocument();
  // BeginEdit succeeds, but the model's own EnterEffectMode refuses, so the tool never starts and
  // no frame is being edited.
  ASSERT_TRUE(doc->BeginEdit(EDIT_FULL_COLOR));
  // No main window here: the effect mode cannot be entered and nothing runs.
  EXPECT_FALSE(doc->StartEffectTool("Sepia"));
  EXPECT_FALSE(doc->IsToolRunning());
  EXPECT_EQ(doc->GetEditFrameIndex(), -1);

  ASSERT_TRUE(doc->BeginEdit(EDIT_FULL_COLOR));
  CRasterImage copy;
  // Passing true makes the copy share the frame's pixels rather than duplicate them.
  doc->CopyEditImage(copy, true);
  EXPECT_TRUE(copy.SharesPixelsWith(doc->GetCurrentFrame()->m_image));
  doc->PushUndo("Before");
  const size_t steps = doc->GetUndoSteps().size();
  // Commit records exactly one step even when the image did not change, labels it with the effect
  // name and marks the document modified.
  doc->CommitEdit("Sepia", nullptr, nullptr);  // unchanged: still one step
  EXPECT_EQ(doc->GetUndoSteps().size(), steps + 1);
  std::string label;
  doc->GetUndoLabel(label);
  EXPECT_EQ(label, "Sepia");
  EXPECT_TRUE(doc->IsModelModified());

  ASSERT_TRUE(doc->BeginEdit(EDIT_FULL_COLOR));
  *doc->GetEditImage(true) = SolidImage(4, 4, 200, 0, 0);
  // Cancel drops the edit image, so the frame keeps 0 and no frame is being edited.
  doc->CancelEdit();
  EXPECT_EQ(Value(*doc), 0);
  EXPECT_EQ(doc->GetEditFrameIndex(), -1);

  CImageDocModel empty;
  // A default frame holds an empty image, which BeginEdit refuses.
  std::vector<CAnimFrame> none(1);
  empty.SetFrames(4, 4, none, 0);
  EXPECT_FALSE(empty.BeginEdit(EDIT_FULL_COLOR));  // an empty frame is refused
}

TEST(ImageDocModel, ThumbnailSizes) {
  struct Case {
    int w, h, tw, th;
  } cases[] = {{100, 50, 32, 16}, {10, 10, 10, 10}, {1000, 10, 32, 1}, {50, 100, 16, 32}, {32, 32, 32, 32}};
  for (const auto& c : cases) {
    CImageDocModel doc;
    std::vector<CAnimFrame> frames{MakeFrame(SolidImage(c.w, c.h, 10, 20, 30))};
    doc.SetFrames(static_cast<int16_t>(c.w), static_cast<int16_t>(c.h), frames, 0);
    doc.UpdateThumbnail();
    EXPECT_EQ(doc.GetThumbnail().GetWidth(), c.tw) << c.w << "x" << c.h;
    EXPECT_EQ(doc.GetThumbnail().GetHeight(), c.th) << c.w << "x" << c.h;
    const uint8_t* p = doc.GetThumbnail().GetRow(0);
    // The first byte is checked only for 24-bit thumbnails, whose layout puts the value 10 there.
    if (doc.GetThumbnail().GetBitsPerPixel() == 24) { EXPECT_EQ(p[0] + 0, 10); }
  }
}

// The thumbnail is built again once after each change of the frames:
// installed, an edit recorded, undone, redone.
TEST(ImageDocModel, TheThumbnailFollowsEditsUndoAndRedo) {
  CImageDocModel doc;
  doc.SetFrames(8, 8, {MakeFrame(SolidImage(8, 8, 10, 20, 30))}, 0);
  const auto red = [&] { return doc.GetThumbnail().IsEmpty() ? -1 : doc.GetThumbnail().GetRow(0)[0] + 0; };
  // The first call rebuilds after the install and returns true; the second finds no change and
  // returns false.
  EXPECT_TRUE(doc.UpdateThumbnailAfterChanges());
  EXPECT_FALSE(doc.UpdateThumbnailAfterChanges());
  EXPECT_EQ(red(), 10);
  doc.PushUndo("Paint");
  doc.GetFrames()[0].m_image = SolidImage(8, 8, 90, 20, 30);
  // The push and the new pixels count as a change, so the thumbnail is rebuilt with red 90; each
  // undo and redo counts again.
  EXPECT_TRUE(doc.UpdateThumbnailAfterChanges());
  EXPECT_EQ(red(), 90);
  doc.Undo();
  EXPECT_TRUE(doc.UpdateThumbnailAfterChanges());
  EXPECT_EQ(red(), 10);
  doc.Redo();
  EXPECT_TRUE(doc.UpdateThumbnailAfterChanges());
  EXPECT_EQ(red(), 90);
  EXPECT_FALSE(doc.UpdateThumbnailAfterChanges());
}

TEST(ImageDocModel, BackgroundColourIsStoredRedInTheLowByte) {
  // A memory store stands in for the profile while the test runs; the previous store is put back
  // at the end.
  auto previous = InstallProfileStore(MakeMemoryProfileStore());
  CImageDocModel::ResetBackgroundColor();
  EXPECT_EQ(CImageDocModel::GetBackgroundColor(), MakeRGBQuad(0, 0, 0));
  CImageDocModel::SetBackgroundColor(MakeRGBQuad(48, 32, 16));
  // Red sits in the low byte: 48 + 32 x 256 + 16 x 65536 = 1056816.
  EXPECT_EQ(GetProfileInt("Image Document", "Background Color", -1), 48 + 32 * 256 + 16 * 65536);
  WriteProfileInt("Image Document", "Background Color", 1 + 2 * 256 + 3 * 65536);
  // Resetting reads the colour from the profile again, so the value written directly shows up as
  // 1, 2, 3.
  CImageDocModel::ResetBackgroundColor();
  EXPECT_EQ(CImageDocModel::GetBackgroundColor(), MakeRGBQuad(1, 2, 3));
  InstallProfileStore(std::move(previous));
  // Resetting after the store is restored leaves the colour read from the restored profile for
  // later tests.
  CImageDocModel::ResetBackgroundColor();
}

TEST(ImageDocModel, FiftyStepsOfOneFrameCostNoMoreThanTheFramesTheyKeep) {
  auto doc = std::make_unique<CImageDocModel>();
  std::vector<CAnimFrame> frames{MakeFrame(SolidImage(400, 300, 1, 2, 3))};
  doc->SetFrames(400, 300, frames, 0);
  const int64_t frameBytes = 400 * 300 * 3;
  for (int i = 0; i < 50; ++i) {
    doc->PushUndo("Brightness");
    // Each push shares the pixels and the one-byte write copies the frame once, 400 x 300 x 3 =
    // 360000 bytes, so 50 steps cost 18000000 bytes.
    doc->GetCurrentFrame()->m_image.GetWritableBits()[0] = static_cast<uint8_t>(i);  // copies once
  }
  EXPECT_EQ(doc->GetUndoMemory(), 50 * frameBytes);
  doc->ClearUndoHistory();
  EXPECT_EQ(doc->GetUndoMemory(), 0);
  EXPECT_FALSE(doc->CanUndo());
}

}  // namespace

namespace {

// A model whose main window accepts the effect mode, and counts repaints.
class AcceptingModel : public CImageDocModel {
 public:
  // Accepts the effect mode and records its name instead of needing a main window.
  bool EnterEffectMode(const std::string& name) override {
    entered = name;
    return true;
  }
  // Records each hint instead of repainting, so a test can see that views were asked to update.
  void UpdateViews(int hint) override { hints.push_back(hint); }
  std::string entered;
  std::vector<int> hints;
};

TEST(UndoTransaction, RecordsAndInstallsOnlyWhenCommitted) {
  auto doc = LoadedDocument(2);
  {
    // The transaction edits copies; destroyed without a commit it leaves no step, no modified
    // flag, the old pixels and a canvas width of 4.
    CUndoTransaction change(*doc, "Rotate");
    change.Frames()[0].m_image = SolidImage(4, 4, 50, 0, 0);
    change.CanvasWidth() = 9;
    // The command fails here: the transaction goes without a commit.
  }
  EXPECT_FALSE(doc->CanUndo());
  EXPECT_FALSE(doc->IsModelModified());
  EXPECT_EQ(Value(*doc), 0);
  int16_t w, h;
  doc->GetCanvasSize(w, h);
  EXPECT_EQ(w, 4);

  CUndoTransaction change(*doc, "Rotate");
  change.Frames()[0].m_image = SolidImage(4, 4, 50, 0, 0);
  change.Frames().pop_back();
  change.CanvasWidth() = 9;
  change.LoopCount() = 3;
  // The document still has two frames here, since the transaction works on copies; frame 1 becomes
  // current before the commit drops it.
  ASSERT_TRUE(doc->SetCurrentFrame(1));
  // The commit installs the copies and records one step; with one frame left the current index 1
  // is lowered to 0, and the second call does nothing.
  change.Commit();
  change.Commit();  // once only
  EXPECT_EQ(doc->GetUndoSteps().size(), 1u);
  EXPECT_EQ(Value(*doc), 50);
  EXPECT_EQ(doc->GetFrameCount(), 1);
  EXPECT_EQ(doc->GetCurrentFrameIndex(), 0);  // lowered to the last frame
  EXPECT_EQ(doc->GetLoopCount(), 3);
  EXPECT_TRUE(doc->IsModelModified());
  std::string label;
  doc->GetUndoLabel(label);
  EXPECT_EQ(label, "Rotate");
  doc->Undo();
  EXPECT_EQ(Value(*doc), 0);
  EXPECT_EQ(doc->GetFrameCount(), 2);
  doc->GetCanvasSize(w, h);
  EXPECT_EQ(w, 4);
  // Undo returns to the loaded step, so the flag is clear again as well as the frames and canvas.
  EXPECT_FALSE(doc->IsModelModified());
}

TEST(UndoTransaction, KeepsTheBusyMarksOfCommandsStillRunning) {
  auto doc = LoadedDocument(2);
  // Frame 1 is marked busy for the whole test by the guard.
  CFrameBusyGuard guard(doc.get(), 1);
  CUndoTransaction change(*doc, "Flip");
  EXPECT_EQ(change.Frames()[1].m_bBusy, 0);  // the copies carry none
  // The commit keeps the live busy mark on frame 1 while the recorded step keeps none.
  change.Commit();
  EXPECT_EQ(doc->GetFrames()[1].m_bBusy, 1);
  EXPECT_EQ(doc->GetUndoSteps()[0].m_frames[1].m_bBusy, 0);
}

TEST(ImageDocModel, AnAcceptedEffectRunsUntilItsCommit) {
  AcceptingModel doc;
  doc.SetFrames(4, 4, NumberedFrames(1), 0);
  // An edit type outside the known ones is refused.
  EXPECT_FALSE(doc.BeginEdit(static_cast<EDIT_TYPE>(5)));
  ASSERT_TRUE(doc.BeginEdit(EDIT_FULL_COLOR_OR_GRAY));
  ASSERT_TRUE(doc.StartEffectTool("Blur"));
  EXPECT_EQ(doc.entered, "Blur");
  EXPECT_TRUE(doc.IsToolRunning());
  EXPECT_FALSE(doc.CanEdit());
  // The push is ignored while the tool runs, so the commit below makes the only step.
  doc.PushUndo("Ignored while the tool runs");
  EXPECT_FALSE(doc.CanUndo());
  *doc.GetEditImage(true) = SolidImage(4, 4, 9, 0, 0);
  doc.CommitEdit("Blur", nullptr, nullptr);
  EXPECT_FALSE(doc.IsToolRunning());
  EXPECT_EQ(doc.GetUndoSteps().size(), 1u);
  EXPECT_EQ(Value(doc), 9);
  doc.Undo();
  EXPECT_EQ(Value(doc), 0);
  EXPECT_FALSE(doc.hints.empty());
}

TEST(ImageDocModel, FitCanvasToFramesHoldsEveryFrameUpTo32767) {
  CImageDocModel doc;
  // Taking the two numbers as left and top offsets, as the expected sizes bear out, the width is
  // max(10 + 4, 1 + 6) = 14 and the height max(2 + 4, 20 + 3) = 23.
  std::vector<CAnimFrame> frames{MakeFrame(SolidImage(4, 4, 0, 0, 0), 10, 2), MakeFrame(SolidImage(6, 3, 0, 0, 0), 1, 20)};
  doc.SetFrames(1, 1, frames, 0);
  EXPECT_TRUE(doc.FitCanvasToFrames());
  int16_t w, h;
  doc.GetCanvasSize(w, h);
  EXPECT_EQ(w, 14);
  EXPECT_EQ(h, 23);
  // The canvas already holds both frames, so nothing changes and false is returned.
  EXPECT_FALSE(doc.FitCanvasToFrames());
  frames = {MakeFrame(SolidImage(10, 1, 0, 0, 0), 32760, 0)};
  doc.SetFrames(1, 1, frames, 0);
  doc.FitCanvasToFrames();
  doc.GetCanvasSize(w, h);
  // 32760 + 10 = 32770 does not fit in int16_t, so the width stops at 32767.
  EXPECT_EQ(w, 32767);
}

}  // namespace

namespace {

using namespace editor_testing;

// The pages of a scan of 16 x 12, 10 x 14 and 20 x 6, each of its own
// colour, as read from its file; or frames of an animation of those sizes.
std::vector<CAnimFrame> ScanPages(bool pages) {
  // Animation frames are made in memory; pages are written to a three-page TIFF and read back, so
  // the reader decides how they are marked.
  if (!pages)
    return {MakeFrame(SolidImage(16, 12, 200, 0, 0)), MakeFrame(SolidImage(10, 14, 0, 200, 0)),
            MakeFrame(SolidImage(20, 6, 0, 0, 200))};
  testing_support::TempDir dir;
  CImageFileRequest scan;
  scan.m_strFileName = (dir / "scan.tif").string();
  EXPECT_TRUE(testing_support::WriteScanOfThreeSizes(scan.m_strFileName));
  EXPECT_EQ(ReadImageFile(&scan), IMAGEIO_OK);
  return scan.m_frames;
}

// A document of pages is shown and edited on the current page's own size,
// whichever way the page becomes current; it is shown alone. Frames of an
// animation keep their shared canvas.
TEST(ImageDocModel, TheCanvasFollowsTheCurrentPageAndAPageIsShownAlone) {
  struct Step {
    const char* what;
    int frame;   // the page made current (-1: undo, -2: redo, -3: a change of page 3 committed)
    int width, height;
  };
  const Step steps[] = {
      {"opened", 0, 16, 12},     {"page 2", 1, 10, 14}, {"page 3", 2, 20, 6},  {"cropped", -3, 8, 6},
      {"undone", -1, 20, 6},     {"redone", -2, 8, 6},  {"back to 1", 0, 16, 12},
  };
  CImageDocModel doc;
  doc.SetFrames(16, 12, ScanPages(true), 0);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.frame >= 0) {
      // Making a page current sets the canvas to that page's size.
      ASSERT_TRUE(doc.SetCurrentFrame(s.frame));
    } else if (s.frame == -1) {
      doc.Undo();
    } else if (s.frame == -2) {
      doc.Redo();
    } else {
      CUndoTransaction change(doc, "Crop");
      CAnimFrame& page = change.Frames()[2];
      CRasterImage left;
      ASSERT_TRUE(left.Create(8, 6, 24));
      page.m_image = left;
      // After the commit the canvas takes the cropped page's 8 x 6 and the page's offset is moved
      // back to 0, which the checks below expect.
      page.m_nLeft = 5;  // where the crop left it: the page moves back to the corner
      change.Commit();
    }
    int16_t w = 0, h = 0;
    doc.GetCanvasSize(w, h);
    EXPECT_EQ(w, s.width);
    EXPECT_EQ(h, s.height);
    const CAnimFrame* current = doc.GetCurrentFrame();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->m_nLeft, 0);
    EXPECT_EQ(current->m_nTop, 0);
    // An empty composite shows nothing from the other pages is drawn with the current one.
    EXPECT_TRUE(BuildFrameComposite(doc.GetFrames(), w, h, doc.GetCurrentFrameIndex(), false, false, 0).image.IsEmpty());
  }
  // The thumbnail is the first page whole.
  doc.UpdateThumbnail();
  // The first page, 16 x 12, fits within 32 x 32, so the thumbnail keeps its size.
  EXPECT_EQ(doc.GetThumbnail().GetWidth(), 16);
  EXPECT_EQ(doc.GetThumbnail().GetHeight(), 12);

  CImageDocModel animation;
  animation.SetFrames(16, 12, ScanPages(false), 0);
  ASSERT_TRUE(animation.SetCurrentFrame(1));
  int16_t w = 0, h = 0;
  // The animation's canvas stays 16 x 12 whichever frame is current, and its composite is drawn.
  animation.GetCanvasSize(w, h);
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 12);
  EXPECT_FALSE(BuildFrameComposite(animation.GetFrames(), w, h, 1, false, false, 0).image.IsEmpty());
}

// Every way frames come into a document of pages brings pages, whoever
// built them: each is shown alone on a canvas of its own size, whole. Frames
// brought into an animation are frames of that animation, whatever their file.
TEST(ImageDocModel, EveryFrameADocumentOfPagesInstallsIsAPage) {
  const CAnimFrame picture = MakeFrame(SolidImage(50, 10, 9, 9, 9));
  CAnimFrame picturePage = picture;
  // The same picture marked as a page, for the route that inserts it into an animation.
  picturePage.m_bPage = true;
  const struct Route {
    const char* what;
    bool pages;      // the document holds pages
    int count;       // frames after the route
    int current;     // the frame made current after it
    int width, height;  // the canvas then
    std::function<void(CImageDocModel&)> run;
  } routes[] = {
      {"a picture inserted after page 1", true, 4, 1, 50, 10,
       [&](CImageDocModel& d) { d.ReplaceFrames(InsertFramesAfter(d.GetFrames(), 0, {picture}), "Insert File"); }},
      {"a new frame after page 3", true, 4, 2, 20, 6,
       [](CImageDocModel& d) { d.ReplaceFrames(InsertNewFrameAfter(d.GetFrames(), 2), "Insert New Frame"); }},
      {"two copies of page 2", true, 5, 3, 10, 14,
       [](CImageDocModel& d) { d.ReplaceFrames(DuplicateFrameAfter(d.GetFrames(), 1, 2), "Create Duplicates"); }},
      {"every page removed", true, 1, 0, -1, -1,
       [](CImageDocModel& d) {
         // Selecting every frame makes the removal take all of them; the route still leaves one
         // frame, as its count expects.
         std::vector<CAnimFrame> all = d.GetFrames();
         for (CAnimFrame& frame : all) frame.m_bSelected = 1;
         d.ReplaceFrames(RemoveSelectedFrames(all), "Remove Frames");
       }},
      {"optimized", true, 3, 1, 10, 14,
       [](CImageDocModel& d) {
         d.ReplaceFrames(OptimizeFrames(d.GetFrames(), 16, 12, 1, nullptr, nullptr, nullptr), "Optimize Frames");
       }},
      {"expanded", true, 3, 2, 20, 6,
       [](CImageDocModel& d) {
         d.ReplaceFrames(ExpandAllFrames(d.GetFrames(), 16, 12, nullptr, nullptr), "Expand Frames");
       }},
      {"a picture added by a change", true, 4, 3, 50, 10,
       [&](CImageDocModel& d) {
         CUndoTransaction change(d, "Paste");
         change.Frames().push_back(picture);
         change.Commit();
       }},
      {"a page inserted into an animation", false, 4, 1, 16, 12,
       [&](CImageDocModel& d) { d.ReplaceFrames(InsertFramesAfter(d.GetFrames(), 0, {picturePage}), "Insert File"); }},
  };
  for (const Route& r : routes) {
    SCOPED_TRACE(r.what);
    CImageDocModel doc;
    doc.SetFrames(16, 12, ScanPages(r.pages), 0);
    r.run(doc);
    ASSERT_EQ(doc.GetFrameCount(), r.count);
    // The checks run once after the route and again after an undo and redo, so the page marks and
    // canvas must survive the history too.
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(pass == 0 ? "done" : "undone and redone");
      for (const CAnimFrame& frame : doc.GetFrames()) EXPECT_EQ(frame.m_bPage, r.pages);
      ASSERT_TRUE(doc.SetCurrentFrame(r.current));
      // A width of -1 skips the canvas check for the route that leaves one frame.
      if (r.width > 0) {
        int16_t w = 0, h = 0;
        doc.GetCanvasSize(w, h);
        EXPECT_EQ(w, r.width);
        EXPECT_EQ(h, r.height);
      }
      doc.Undo();
      doc.Redo();
    }
  }
}

}  // namespace
