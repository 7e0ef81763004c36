/*
 * Zooms at the clicked point: in on a left click, out on a right click or with Ctrl.
 */
#include "editor/ZoomTool.h"

#include <wx/defs.h>

#include "editor/PictoravellView.h"

TOOL_PRESS CZoomTool::OnPress(const wxPoint& point, bool right, int modifiers) {
  m_view.ZoomAtPoint(point, right || (modifiers & wxMOD_CONTROL));
  return PRESS_USED;
}
