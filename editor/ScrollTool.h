#pragma once
// The free-scroll tool (the hand): a drag that starts on the image scrolls
// the view with the pointer, the cursor grabbing while it does.

#include "editor/ViewTool.h"

class CScrollTool : public CViewTool {
 public:
  using CViewTool::CViewTool;
  TOOL_PRESS OnPress(const wxPoint& point, bool right, int modifiers) override;
  void OnMove(const wxPoint& point) override;
  void Forget() override { m_bScrolling = false; }
  void AdjustCursor(TOOL_CURSOR_STATE& state) const override;

 private:
  wxPoint m_dragStartPoint, m_dragStartScroll;
  bool m_bScrolling = false;
};
