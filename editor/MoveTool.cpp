/*
 * Drags the current frame's floating selection or its whole image with the mouse, and nudges the
 * selection one pixel at a time with the arrow keys. A press picks the target, and BeginMove
 * records the start rectangle, offsets and anchor. Each OnMove applies the clamped offset to that
 * start, and FinishMove restores the start, pushes one undo step and puts the moved position back.
 * Busy guards hold the frame during a drag until Forget, or during a nudge until FinishNudge,
 * which likewise pushes one step.
 */
#include "editor/MoveTool.h"

#include <wx/defs.h>

#include <algorithm>

#include "editor/EffectTool.h"
#include "editor/PictoravellDoc.h"
#include "editor/PictoravellView.h"
#include "editor/model/SelectionTools.h"
#include "imaging/SelectionMask.h"

CMoveTool::CMoveTool(CPictoravellView& view) : CViewTool(view) {}

CMoveTool::~CMoveTool() = default;

TOOL_PRESS CMoveTool::OnPress(const wxPoint& point, bool right, int) {
  if (right) return PRESS_IGNORED;
  CPictoravellDoc* doc = m_view.GetImageDocument();
  CAnimFrame* frame = doc->GetCurrentFrame();
  const Point canvas = m_view.ClientToImage(Point{point.x, point.y});
  const VIEW_GEOMETRY g = m_view.GetGeometry();
  const bool onCanvas = canvas.x >= 0 && canvas.y >= 0 && canvas.x < g.canvasWidth && canvas.y < g.canvasHeight;
  // A press on an empty frame or off the canvas is reported as used but starts no drag.
  if (frame->IsEmpty() || !onCanvas) return PRESS_USED;
  const int sx = canvas.x - frame->m_nLeft - frame->m_rcSelection.left;
  const int sy = canvas.y - frame->m_nTop - frame->m_rcSelection.top;
  bool image;
  // Where both cover the point the selection wins, so the press moves the selection rather than
  // the image.
  if (IsPointSelected(sx, sy, frame->m_selection))
    image = false;
  else if (IsPointSelected(canvas.x - frame->m_nLeft, canvas.y - frame->m_nTop, frame->m_image))
    image = true;
  else
    return PRESS_USED;
  BeginMove(canvas, image);
  // The frame is busy while it moves: Undo and the commands wait.
  m_busy = std::make_unique<CFrameBusyGuard>(doc, doc->GetCurrentFrameIndex());
  return PRESS_DRAG;
}

bool CMoveTool::StartEffectSelectionMove(const wxPoint& point) {
  // While an effect that draws a floating selection runs (Add Text), a press
  // on that selection's rectangle drags it, whatever the tool; nothing else
  // reaches the frame.
  CPictoravellDoc* doc = m_view.GetImageDocument();
  CAnimFrame* frame = doc ? doc->GetCurrentFrame() : nullptr;
  const CEffectDialog* panel = GetRunningEffectPanel();
  const CEffectTool* tool = panel ? panel->GetTool() : nullptr;
  if (!frame || !tool || !tool->MovesFloatingSelection() || tool->GetHost() != static_cast<CEditHost*>(doc) ||
      tool->GetLive() != &frame->m_selection || frame->m_selection.IsEmpty())
    return false;
  const Point canvas = m_view.ClientToImage(Point{point.x, point.y});
  const int sx = canvas.x - frame->m_nLeft - frame->m_rcSelection.left;
  const int sy = canvas.y - frame->m_nTop - frame->m_rcSelection.top;
  // Only a press inside the selection's own rectangle starts the move; unlike OnPress, no busy
  // guard is taken here.
  if (sx < 0 || sy < 0 || sx >= frame->m_selection.GetWidth() || sy >= frame->m_selection.GetHeight()) return false;
  BeginMove(canvas, false);
  return true;
}

void CMoveTool::BeginMove(const Point& canvas, bool image) {
  const CAnimFrame* frame = m_view.GetImageDocument()->GetCurrentFrame();
  m_bImage = image;
  m_rcMoveStart = frame->m_rcSelection;
  m_nMoveStartLeft = frame->m_nLeft;
  m_nMoveStartTop = frame->m_nTop;
  m_anchor = canvas;
  // Zeroed so FinishMove sees no move until OnMove applies a nonzero offset.
  m_nDragDx = m_nDragDy = 0;
}

void CMoveTool::OnMove(const wxPoint& point) {
  CPictoravellDoc* doc = m_view.GetImageDocument();
  CAnimFrame* frame = doc->GetCurrentFrame();
  const Point canvas = m_view.ClientToImage(Point{point.x, point.y});
  const VIEW_GEOMETRY g = m_view.GetGeometry();
  // Offsets are measured from the anchor and applied to the start state, never accumulated, so
  // each move replaces the previous one.
  int dx = canvas.x - m_anchor.x, dy = canvas.y - m_anchor.y;
  Rect moving;
  if (!m_bImage)
    moving = Rect{m_nMoveStartLeft + m_rcMoveStart.left, m_nMoveStartTop + m_rcMoveStart.top,
                  m_nMoveStartLeft + m_rcMoveStart.right, m_nMoveStartTop + m_rcMoveStart.bottom};
  else
    moving = Rect{m_nMoveStartLeft, m_nMoveStartTop, m_nMoveStartLeft + frame->m_image.GetWidth(),
                  m_nMoveStartTop + frame->m_image.GetHeight()};
  ClampMoveOffset(moving, g.canvasWidth, g.canvasHeight, dx, dy);
  if (m_bImage) {
    // The image offsets are int16_t, so the new left and top stay within -32768..32767; e.g. a
    // start left of 32700 caps dx at 67.
    dx = std::clamp(dx, -32768 - m_nMoveStartLeft, 32767 - m_nMoveStartLeft);
    dy = std::clamp(dy, -32768 - m_nMoveStartTop, 32767 - m_nMoveStartTop);
  }
  if (dx == m_nDragDx && dy == m_nDragDy) return;
  m_nDragDx = dx;
  m_nDragDy = dy;
  frame->m_rcSelection = m_rcMoveStart;
  frame->m_nLeft = m_nMoveStartLeft;
  frame->m_nTop = m_nMoveStartTop;
  if (!m_bImage) {
    frame->m_rcSelection.left += dx;
    frame->m_rcSelection.right += dx;
    frame->m_rcSelection.top += dy;
    frame->m_rcSelection.bottom += dy;
  } else {
    // The image moves; the selection stays where it is on the canvas.
    frame->m_nLeft = static_cast<int16_t>(m_nMoveStartLeft + dx);
    frame->m_nTop = static_cast<int16_t>(m_nMoveStartTop + dy);
    // Subtracting the offset keeps m_rcSelection, which is relative to the frame's left and top,
    // at the same canvas place.
    frame->m_rcSelection.left -= dx;
    frame->m_rcSelection.right -= dx;
    frame->m_rcSelection.top -= dy;
    frame->m_rcSelection.bottom -= dy;
  }
  m_view.BuildFrameComposite(false);
  m_view.GetViewWindow()->Refresh(false);
}

void CMoveTool::FinishMove() {
  CPictoravellDoc* doc = m_view.GetImageDocument();
  CAnimFrame* frame = doc ? doc->GetCurrentFrame() : nullptr;
  if (!frame) return;
  const int dx = m_nDragDx, dy = m_nDragDy;
  const bool image = m_bImage;
  // The dragged position is kept; only the drag offset is cleared and the views repaint.
  if (doc->IsToolRunning()) {
    // Inside an effect: the move belongs to the effect's own step.
    m_nDragDx = m_nDragDy = 0;
    CViewUpdateHint hint(HINT_REPAINT);
    doc->UpdateAllViews(nullptr, &hint);
    return;
  }
  // Back to where the drag began, then the whole move as one step.
  const Rect moved = frame->m_rcSelection;
  const int16_t left = frame->m_nLeft, top = frame->m_nTop;
  frame->m_rcSelection = m_rcMoveStart;
  frame->m_nLeft = m_nMoveStartLeft;
  frame->m_nTop = m_nMoveStartTop;
  m_nDragDx = m_nDragDy = 0;
  // A drag with no net offset ends with the frame at its start and no undo step.
  if (dx == 0 && dy == 0) return;
  doc->PushUndo(image ? "Move Image" : "Move Selection");
  frame->m_rcSelection = moved;
  frame->m_nLeft = left;
  frame->m_nTop = top;
  doc->Modify(true);
  CViewUpdateHint hint(HINT_REPAINT);
  doc->UpdateAllViews(nullptr, &hint);
}

void CMoveTool::Forget() {
  // Releases both busy guards and drops a nudge in progress without an undo step.
  m_busy.reset();
  m_nudgeBusy.reset();
  m_bNudging = false;
}

TOOL_KEY CMoveTool::OnKey(int key, bool down) {
  const bool arrow = key == WXK_LEFT || key == WXK_RIGHT || key == WXK_UP || key == WXK_DOWN;
  if (!down) {
    if (!m_bNudging) return KEY_IGNORED;
    // While nudging, releasing any other key is taken, so only an arrow release ends the nudge.
    if (!arrow) return KEY_HELD;
    FinishNudge();
    return KEY_USED;
  }
  CPictoravellDoc* doc = m_view.GetImageDocument();
  CAnimFrame* frame = doc ? doc->GetCurrentFrame() : nullptr;
  if (!m_bNudging) {
    // A nudge starts only with an arrow, a nonempty selection, no mouse drag, an idle frame and no
    // running effect; the busy flag is checked before this nudge's own guard sets it.
    if (!arrow || !frame || frame->m_selection.IsEmpty() || m_view.IsDragging() || frame->m_bBusy ||
        doc->IsToolRunning())
      return KEY_IGNORED;
    m_bNudging = true;
    m_rcNudgeStart = frame->m_rcSelection;
    m_nudgeBusy = std::make_unique<CFrameBusyGuard>(doc, doc->GetCurrentFrameIndex());
  }
  if (!frame) return KEY_HELD;
  if (arrow) {
    int16_t cw, ch;
    doc->GetCanvasSize(cw, ch);
    Rect& r = frame->m_rcSelection;
    const int left = frame->m_nLeft, top = frame->m_nTop;
    int dx = 0, dy = 0;
    // Steps stop at the canvas bounds: left only while left + r.right - 1 >= 0, right only while
    // left + r.left + 1 <= cw; e.g. with left 0 and r.right 1 one more left step is allowed,
    // leaving r.right 0.
    if (key == WXK_LEFT && left + r.right - 1 >= 0) dx = -1;
    if (key == WXK_UP && top + r.bottom - 1 >= 0) dy = -1;
    if (key == WXK_RIGHT && left + r.left + 1 <= cw) dx = 1;
    if (key == WXK_DOWN && top + r.top + 1 <= ch) dy = 1;
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
  // Other keys are taken while nudging; everything repaints.
  m_view.BuildFrameComposite(false);
  if (CImageViewWindow* window = m_view.GetViewWindow()) window->Refresh(false);
  return KEY_HELD;
}

void CMoveTool::FinishNudge() {
  m_bNudging = false;
  m_nudgeBusy.reset();
  CPictoravellDoc* doc = m_view.GetImageDocument();
  CAnimFrame* frame = doc ? doc->GetCurrentFrame() : nullptr;
  if (!frame) return;
  // The arrows moved m_rcSelection in place; the net offset is taken, the start restored, and the
  // offset reapplied after PushUndo so the whole nudge is one step.
  const int dx = frame->m_rcSelection.left - m_rcNudgeStart.left, dy = frame->m_rcSelection.top - m_rcNudgeStart.top;
  frame->m_rcSelection = m_rcNudgeStart;
  // A nudge that ended where it began, or whose selection is now empty, pushes no step and leaves
  // the start rectangle.
  if (!frame->m_selection.IsEmpty() && (dx != 0 || dy != 0)) {
    doc->PushUndo("Move Selection");
    frame->m_rcSelection.left += dx;
    frame->m_rcSelection.right += dx;
    frame->m_rcSelection.top += dy;
    frame->m_rcSelection.bottom += dy;
    doc->Modify(true);
    CViewUpdateHint hint(HINT_REPAINT);
    doc->UpdateAllViews(nullptr, &hint);
  }
  if (CImageViewWindow* window = m_view.GetViewWindow()) window->Refresh(false);
}
