/*
 * A left press runs the magic wand on the current frame. A hit on the selection or on the frame's
 * pixels recuts the selection from the wand's mask, and anything else deselects. Either change
 * becomes one undo step before the edited copy replaces the frame.
 */
#include "editor/MagicWandTool.h"

#include <wx/utils.h>

#include "editor/PictoravellDoc.h"
#include "editor/PictoravellView.h"
#include "editor/model/SelectionTools.h"
#include "imaging/MagicWand.h"
#include "imaging/SelectionMask.h"

TOOL_PRESS CMagicWandTool::OnPress(const wxPoint& point, bool right, int modifiers) {
  if (right) return PRESS_IGNORED;
  TrackMagicWand(point, modifiers);
  return PRESS_USED;
}

void CMagicWandTool::TrackMagicWand(const wxPoint& point, int modifiers) {
  CPictoravellDoc* doc = m_view.GetImageDocument();
  CAnimFrame* frame = doc ? doc->GetCurrentFrame() : nullptr;
  if (!frame || frame->IsEmpty()) return;
  CFrameBusyGuard busy(doc, doc->GetCurrentFrameIndex());
  const Point canvas = m_view.ClientToImage(Point{point.x, point.y});
  const VIEW_GEOMETRY g = m_view.GetGeometry();
  if (canvas.x < 0 || canvas.y < 0 || canvas.x >= g.canvasWidth || canvas.y >= g.canvasHeight) return;
  // The floating selection is tested first, in its own coordinates offset by m_rcSelection, then
  // the frame image in frame coordinates.
  const bool hit = IsPointSelected(canvas.x - frame->m_nLeft - frame->m_rcSelection.left,
                                   canvas.y - frame->m_nTop - frame->m_rcSelection.top, frame->m_selection) ||
                   IsPointSelected(canvas.x - frame->m_nLeft, canvas.y - frame->m_nTop, frame->m_image);
  CAnimFrame trial = *frame;
  RECUT_RESULT result = RECUT_EMPTY_MASK;
  if (hit) {
    wxBusyCursor wait;
    const int mode = SelectionModeOf(modifiers);
    result = RecutSelection(trial, [&](const CRasterImage& content, Point at, const CRasterImage* current) {
      return MagicWand(content, canvas.x - at.x, canvas.y - at.y, current, mode);
    });
    // RECUT_NOTHING leaves the frame and the undo history untouched.
    if (result == RECUT_NOTHING) return;
  }
  if (result != RECUT_CHANGED) {
    // A click on nothing (or a wand that selects nothing) deselects, as a step.
    trial = *frame;
    DeselectFrame(trial);
    doc->PushUndo(hit ? "Selection Change" : "Select None");
  } else {
    doc->PushUndo("Selection Change");
  }
  // The copy's busy flag is set back to the frame's so that replacing the frame keeps the state
  // the busy guard set.
  trial.m_bBusy = frame->m_bBusy;
  *frame = std::move(trial);
  m_view.AfterSelectionChange();
}
