/*
 * Drags the view under the pointer. A left press on the image records the pointer and scroll
 * position, and each move scrolls by the pointer's travel, clamped to the scrollable range.
 */
#include "editor/ScrollTool.h"

#include <algorithm>

#include "editor/PictoravellView.h"
#include "editor/ViewCursors.h"

TOOL_PRESS CScrollTool::OnPress(const wxPoint& point, bool right, int) {
  if (right) return PRESS_IGNORED;
  const VIEW_GEOMETRY g = m_view.GetGeometry();
  Rect image = m_view.GetImageRect();
  const Point p{point.x + g.scrollX, point.y + g.scrollY};
  // The point is shifted by the scroll offset into the image rectangle's coordinates. A press
  // outside it is consumed without starting a drag.
  if (p.x < image.left || p.y < image.top || p.x >= image.right || p.y >= image.bottom) return PRESS_USED;
  m_dragStartPoint = point;
  m_dragStartScroll = m_view.GetViewWindow()->GetScrollPixels();
  m_bScrolling = true;
  return PRESS_DRAG;
}

void CScrollTool::OnMove(const wxPoint& point) {
  CImageViewWindow* window = m_view.GetViewWindow();
  const wxSize client = window->GetClientSize();
  int vw, vh;
  window->GetVirtualSize(&vw, &vh);
  // Moving the pointer 30 pixels right from a scroll of 100 gives 70. The clamp stops at 0 and at
  // the virtual size less the client size.
  const int x = std::clamp(m_dragStartScroll.x + m_dragStartPoint.x - point.x, 0, std::max(0, vw - client.x));
  const int y = std::clamp(m_dragStartScroll.y + m_dragStartPoint.y - point.y, 0, std::max(0, vh - client.y));
  window->Scroll(x, y);
  m_view.UpdateRulers();
}

void CScrollTool::AdjustCursor(TOOL_CURSOR_STATE& state) const { state.scrolling = m_bScrolling; }
