#pragma once
// The zoom tool: a click (left) zooms in one step, a right click or a click
// with Ctrl zooms out, keeping the clicked canvas pixel under the pointer.

#include "editor/ViewTool.h"

class CZoomTool : public CViewTool {
 public:
  using CViewTool::CViewTool;
  TOOL_PRESS OnPress(const wxPoint& point, bool right, int modifiers) override;
};
