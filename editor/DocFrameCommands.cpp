// The document's commands on the frame array and the undo history: stepping
// through the frames, a new frame, the frames of files, copies of the
// current frame and the removal of the selected ones (each a new array
// handed to ReplaceFrames, one undo step), Optimize and Expand of the whole
// animation (every frame busy while they run; Escape stops them and
// leaves no step), the loop count, and purging the history. The command
// table is in editor/DocCommands.cpp.

#include "base/MessageReport.h"
#include "base/StatusStack.h"
#include "editor/ColorOptionsDialogs.h"
#include "editor/DocumentInternals.h"
#include "editor/DuplicateFrameDialog.h"
#include "editor/FrameOptimizationDialog.h"
#include "editor/LoopCountDialog.h"
#include "editor/model/FrameArrayEdits.h"
#include "resources/CommandIds.h"
#include "shell/PaletteFileDialog.h"

using namespace doc_detail;

namespace {

// What Expand and Optimize say of a document of pages: each page is a
// picture of its own, so there is nothing to compose and no difference
// between one page and the one before.
const char kExpandPagesText[] =
    "Expand does not apply to pages: each page is already a whole picture. Nothing was changed.";
const char kOptimizePagesText[] =
    "Frame differencing and cropping do not apply to pages: each page is kept whole. Nothing was changed.";
const char kPagesOnOnePaletteText[] =
    "The pages were put on one palette. Frame differencing and cropping do not apply to pages: each page was kept "
    "whole.";

const char kPurgeQuestion[] =
    "Do you want to proceed and release the memory\nused by the undo states? Once completed,\nyou will not be able "
    "to revert the image document\nback to states before this point.";

}  // namespace

bool CPictoravellDoc::CanStepForward() const {
  return GetFrameCount() > 1 && GetCurrentFrameIndex() < GetFrameCount() - 1;
}

bool CPictoravellDoc::CanStepBackward() const { return GetFrameCount() >= 2 && GetCurrentFrameIndex() > 0; }

bool CPictoravellDoc::HasSelectedFrames() const { return GetSelectedFrameCount() > 0; }

bool CPictoravellDoc::HasSeveralFrames() const { return GetFrameCount() > 1; }

bool CPictoravellDoc::HasUndoHistory() const { return !GetUndoSteps().empty(); }

// Stepping moves the current frame only: no step, not modified.
void CPictoravellDoc::OnStepForward() {
  if (CanStepForward()) SetCurrentFrame(GetCurrentFrameIndex() + 1);
}

void CPictoravellDoc::OnStepBackward() {
  if (CanStepBackward()) SetCurrentFrame(GetCurrentFrameIndex() - 1);
}

void CPictoravellDoc::OnNewFrame() {
  std::vector<CAnimFrame> frames = InsertNewFrameAfter(m_frames, m_nCurrentFrame);
  ++m_nCurrentFrame;  // the new frame
  ReplaceFrames(std::move(frames), UndoLabel(ID_NEW_FRAME));
}

void CPictoravellDoc::OnInsertFile() {
  std::vector<CAnimFrame> imported;
  {
    CFrameBusyGuard busy(this, GetCurrentFrameIndex());
    // No loop count is asked for: the document keeps its own.
    if (!ImportFileSequence(imported, nullptr) || imported.empty()) return;
  }
  std::vector<CAnimFrame> frames = InsertFramesAfter(m_frames, m_nCurrentFrame, std::move(imported));
  ++m_nCurrentFrame;  // the first inserted frame
  ReplaceFrames(std::move(frames), UndoLabel(ID_INSERT_FILE));
}

void CPictoravellDoc::OnRemoveFrames() {
  if (GetSelectedFrameCount() == 0) return;
  ReplaceFrames(RemoveSelectedFrames(m_frames), UndoLabel(ID_REMOVE_FRAMES));
}

void CPictoravellDoc::OnCreateDuplicates() {
  int n = 0;
  {
    CFrameBusyGuard busy(this, GetCurrentFrameIndex());
    n = RunDuplicateFrameDialog(DialogParent());
  }
  if (n <= 0 || !GetCurrentFrame()) return;
  // The current frame stays on the frame that was copied.
  ReplaceFrames(DuplicateFrameAfter(m_frames, m_nCurrentFrame, n), UndoLabel(ID_CREATE_DUPLICATES));
}

void CPictoravellDoc::OnOptimizeFrames() {
  std::vector<CAnimFrame> result;
  {
    CAllFramesBusyGuard busy(*this);
    FRAME_OPTIMIZATION_VALUES values;  // frame differencing, one palette
    if (!RunFrameOptimizationDialog(DialogParent(), values)) return;
    GLOBAL_PALETTE_OPTIONS palette;
    if (values.globalPalette) {
      PALETTE_OPTIONS_VALUES options;
      if (!GetPaletteOptions(options, true, DialogParent())) return;
      palette.kind = options.kind;
      palette.count = options.count;
      palette.dither = options.dither;
      palette.loadPalette = [](int* count, RGBQUAD* entries) {
        const auto& ask = Prompts().loadPalette;
        return ask ? ask(count, entries) : LoadPaletteFileWithDialog(count, entries, DialogParent());
      };
    }
    if (HoldsPages() && !values.globalPalette) {
      // Pages are kept whole: frame differencing and cropping leave nothing to do.
      ReportMessage(MESSAGE_WARNING, kOptimizePagesText);
      return;
    }
    CStatusScope status("Optimizing frames...");
    result = OptimizeFrames(m_frames, m_nCanvasWidth, m_nCanvasHeight, values.method,
                            values.globalPalette ? &palette : nullptr, CheckUserAbort, ReportProgress);
    if (!result.empty() && HoldsPages() && values.method != 0) ReportMessage(MESSAGE_INFO, kPagesOnOnePaletteText);
  }
  if (result.empty() || result.size() != m_frames.size()) return;
  ReplaceFrames(std::move(result), UndoLabel(ID_OPTIMIZE_FRAMES));
}

void CPictoravellDoc::OnExpandFrames() {
  // A page is the whole picture shown at its time already.
  if (HoldsPages()) {
    ReportMessage(MESSAGE_WARNING, kExpandPagesText);
    return;
  }
  std::vector<CAnimFrame> result;
  {
    CAllFramesBusyGuard busy(*this);
    CStatusScope status("Expanding frames...");
    result = ExpandAllFrames(m_frames, m_nCanvasWidth, m_nCanvasHeight, CheckUserAbort, ReportProgress);
  }
  if (result.empty() || result.size() != m_frames.size()) return;
  ReplaceFrames(std::move(result), UndoLabel(ID_EXPAND_FRAMES));
}

// The views do not show the loop count: no update.
void CPictoravellDoc::OnLoopCount() {
  uint16_t loopCount = m_nLoopCount;
  if (!RunLoopCountDialog(DialogParent(), loopCount) || loopCount == m_nLoopCount) return;
  PushUndo(UndoLabel(ID_LOOP_COUNT));
  m_nLoopCount = loopCount;
  Modify(true);
}

// The history goes; the modified flag stays as it is.
void CPictoravellDoc::OnPurgeUndo() {
  if (!AskYesNo(kPurgeQuestion, ASK_ICON::EXCLAMATION)) return;
  ClearUndoHistory();
}
