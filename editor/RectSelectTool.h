#pragma once
// The rectangle select tool: a drag marks a rectangle of the canvas (shown
// dotted while it grows) that becomes the floating selection on release, in
// the mode of the press's modifiers; a click without a drag drops the
// floating selection. Each change is one step "Selection Change".

#include <memory>

#include "editor/ViewTool.h"
#include "imaging/ImageTypes.h"

class CFrameBusyGuard;

class CRectSelectTool : public CViewTool {
 public:
  explicit CRectSelectTool(CPictoravellView& view);
  ~CRectSelectTool() override;

  TOOL_PRESS OnPress(const wxPoint& point, bool right, int modifiers) override;
  void OnMove(const wxPoint& point) override;
  void OnRelease(const wxPoint& point) override;
  void Forget() override;
  void Draw(wxDC& dc) const override;
  bool NeedsIdleFrame() const override { return true; }
  bool AutoScrolls() const override { return true; }
  bool StopsAnts() const override { return true; }

  // The live rectangle (canvas coordinates) while dragging.
  Rect GetDragRect() const { return m_rcDrag; }

 private:
  void FinishRect();

  Point m_anchor{0, 0};
  Rect m_rcDrag{};
  int m_nDragMode = 0;
  std::unique_ptr<CFrameBusyGuard> m_busy;
};
