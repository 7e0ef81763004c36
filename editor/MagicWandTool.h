#pragma once
// The magic wand: a click on the frame's pixels selects the area of similar
// colour around the clicked pixel (in the mode of the press's modifiers), as
// one step "Selection Change"; a click on nothing deselects ("Select None").

#include "editor/ViewTool.h"

class CMagicWandTool : public CViewTool {
 public:
  using CViewTool::CViewTool;
  TOOL_PRESS OnPress(const wxPoint& point, bool right, int modifiers) override;
  bool NeedsIdleFrame() const override { return true; }

 private:
  void TrackMagicWand(const wxPoint& point, int modifiers);
};
