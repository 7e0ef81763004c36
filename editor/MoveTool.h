#pragma once
// The move tool: a drag on the floating selection moves it, a drag on the
// frame's pixels elsewhere moves the frame's image (the selection keeps its
// place on the canvas); the whole drag is one step, "Move Selection" or
// "Move Image", and the frame is busy while it moves. While an effect that
// draws a floating selection runs, the view lets this tool drag that
// selection whatever the current tool; the move then belongs to the effect.
//
// The arrow keys nudge the floating selection a pixel per key-down (a held
// key repeats) and the whole nudge is one step "Move Selection" at the
// arrow's key-up; the frame is busy meanwhile and other keys are taken. The
// view offers the keys here whatever the current tool.

#include <cstdint>
#include <memory>

#include "editor/ViewTool.h"
#include "imaging/ImageTypes.h"

class CFrameBusyGuard;

class CMoveTool : public CViewTool {
 public:
  explicit CMoveTool(CPictoravellView& view);
  ~CMoveTool() override;

  TOOL_PRESS OnPress(const wxPoint& point, bool right, int modifiers) override;
  void OnMove(const wxPoint& point) override;
  void OnRelease(const wxPoint& point) override { FinishMove(); }
  void OnCancel() override { FinishMove(); }
  TOOL_KEY OnKey(int key, bool down) override;
  void Forget() override;
  bool NeedsIdleFrame() const override { return true; }
  bool AutoScrolls() const override { return true; }

  // A press on the floating selection of the running effect; true when it
  // starts a drag.
  bool StartEffectSelectionMove(const wxPoint& point);

 private:
  // Remembers where the drag starts.
  void BeginMove(const Point& canvas, bool image);
  void FinishMove();
  // Ends the nudge as one step.
  void FinishNudge();

  bool m_bImage = false;  // the frame's image moves, not the selection
  Point m_anchor{0, 0};
  Rect m_rcMoveStart{};
  int16_t m_nMoveStartLeft = 0, m_nMoveStartTop = 0;
  int m_nDragDx = 0, m_nDragDy = 0;
  std::unique_ptr<CFrameBusyGuard> m_busy;
  // The arrow-key nudge: the selection's place before it.
  bool m_bNudging = false;
  Rect m_rcNudgeStart{};
  std::unique_ptr<CFrameBusyGuard> m_nudgeBusy;
};
