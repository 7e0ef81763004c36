/*
 * The rectangle selection tool: a left press anchors a drag at the clamped canvas point and holds
 * the current frame busy, each move rebuilds the drag rectangle and repaints, and release finishes
 * it. Finishing works on a copy of the frame and, only when the copy changed, pushes an undo step
 * and replaces the frame with it. A click without a drag drops the floating selection instead.
 */
#include "editor/RectSelectTool.h"

#include <wx/dc.h>

#include <algorithm>

#include "editor/PictoravellDoc.h"
#include "editor/PictoravellView.h"
#include "editor/model/SelectionTools.h"
#include "imaging/SelectionMask.h"

CRectSelectTool::CRectSelectTool(CPictoravellView& view) : CViewTool(view) {}

CRectSelectTool::~CRectSelectTool() = default;

TOOL_PRESS CRectSelectTool::OnPress(const wxPoint& point, bool right, int modifiers) {
  if (right) return PRESS_IGNORED;
  CPictoravellDoc* doc = m_view.GetImageDocument();
  const Point canvas = m_view.ClientToImage(Point{point.x, point.y});
  m_view.EnableMarchingAnts(false);
  // Held for the whole drag; Forget releases it.
  m_busy = std::make_unique<CFrameBusyGuard>(doc, doc->GetCurrentFrameIndex());
  m_anchor = m_view.ClampToCanvas(canvas);
  m_rcDrag = Rect{m_anchor.x, m_anchor.y, m_anchor.x, m_anchor.y};
  m_nDragMode = SelectionModeOf(modifiers);
  return PRESS_DRAG;
}

void CRectSelectTool::OnMove(const wxPoint& point) {
  const Point canvas = m_view.ClientToImage(Point{point.x, point.y});
  const Point c = m_view.ClampToCanvas(canvas);
  // Kept normalised whichever way the pointer goes: anchor (10,5) and pointer (3,8) give left 3,
  // top 5, right 10, bottom 8.
  m_rcDrag = Rect{std::min(m_anchor.x, c.x), std::min(m_anchor.y, c.y), std::max(m_anchor.x, c.x),
                  std::max(m_anchor.y, c.y)};
  m_view.GetViewWindow()->Refresh(false);
}

void CRectSelectTool::OnRelease(const wxPoint&) { FinishRect(); }

void CRectSelectTool::Forget() { m_busy.reset(); }

void CRectSelectTool::Draw(wxDC& dc) const {
  // The rectangle being dragged, dotted.
  const Point a = m_view.ImageToClient(Point{m_rcDrag.left, m_rcDrag.top});
  const Point b = m_view.ImageToClient(Point{m_rcDrag.right, m_rcDrag.bottom});
  dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  // At least one pixel each way, so a click's zero-size rectangle still shows.
  dc.DrawRectangle(a.x, a.y, std::max(1, b.x - a.x), std::max(1, b.y - a.y));
}

void CRectSelectTool::FinishRect() {
  CPictoravellDoc* doc = m_view.GetImageDocument();
  CAnimFrame* frame = doc ? doc->GetCurrentFrame() : nullptr;
  if (!frame || frame->IsEmpty()) return;
  if (m_rcDrag.IsEmpty()) {
    // A click without a drag drops a floating selection.
    if (frame->m_selection.IsEmpty()) return;
    CAnimFrame trial = *frame;
    if (!DeselectFrame(trial)) return;
    doc->PushUndo("Selection Change");
    // The frame's busy flag survives the replacement.
    trial.m_bBusy = frame->m_bBusy;
    *frame = std::move(trial);
    m_view.AfterSelectionChange();
    return;
  }
  const Rect rect = m_rcDrag;
  const int mode = m_nDragMode;
  CAnimFrame trial = *frame;
  const RECUT_RESULT result =
      RecutSelection(trial, [&](const CRasterImage& content, Point at, const CRasterImage* current) {
        // Moved into the content's own coordinates: with the content at (4,2), a canvas left of 10
        // becomes 6.
        const Rect inContent{rect.left - at.x, rect.top - at.y, rect.right - at.x, rect.bottom - at.y};
        return MakeRectSelectionMask(content, inContent, current, mode);
      });
  // Any other result leaves the frame and the undo history untouched.
  if (result != RECUT_CHANGED) return;
  doc->PushUndo("Selection Change");
  trial.m_bBusy = frame->m_bBusy;
  *frame = std::move(trial);
  m_view.AfterSelectionChange();
}
