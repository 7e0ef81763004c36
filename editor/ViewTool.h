#pragma once
// CViewTool: one mouse tool of the image view (rectangle select, magic wand,
// move, free scroll, zoom), each in a file of its own. The view keeps the
// window, the zoom and the drawing; it hands a press to the main frame's
// current tool and, while that press drags, every move, the release and a
// lost capture to the same tool, which keeps its drag's state.
//
// Events (window coordinates): OnPress, OnMove, OnRelease, OnCancel (the
// capture was lost), OnKey (a key went down or up), Forget (the drag or key
// gesture ends or the window goes: drop what is held without recording
// anything) and AdjustCursor (what the tool adds to the cursor's state while
// it drags). The view offers a key to the tool of the drag under way, else
// to the current tool, then to the move tool, whose arrow keys nudge the
// floating selection whatever the tool; a tool that answers KEY_HELD gets
// every key until it lets go.

#include <wx/gdicmn.h>

class CPictoravellView;
class wxDC;
struct TOOL_CURSOR_STATE;

// What a press did: nothing (the view passes it on), used without a drag, or
// started a drag (the view captures the mouse and routes it to the tool).
enum TOOL_PRESS { PRESS_IGNORED = 0, PRESS_USED = 1, PRESS_DRAG = 2 };

// What a key did: nothing (the view offers it on), used, or used by a
// gesture that holds the keyboard (the view hands the tool every key, down
// and up, until it answers otherwise, and refuses presses meanwhile).
enum TOOL_KEY { KEY_IGNORED = 0, KEY_USED = 1, KEY_HELD = 2 };

class CViewTool {
 public:
  explicit CViewTool(CPictoravellView& view) : m_view(view) {}
  virtual ~CViewTool() = default;
  CViewTool(const CViewTool&) = delete;
  CViewTool& operator=(const CViewTool&) = delete;

  virtual TOOL_PRESS OnPress(const wxPoint& point, bool right, int modifiers) = 0;
  virtual void OnMove(const wxPoint&) {}
  virtual void OnRelease(const wxPoint&) {}
  virtual void OnCancel() {}
  // `key` is a wxKeyCode; `down` false for a key-up.
  virtual TOOL_KEY OnKey(int /*key*/, bool /*down*/) { return KEY_IGNORED; }
  virtual void Forget() {}
  virtual void AdjustCursor(TOOL_CURSOR_STATE&) const {}
  // Draws what the drag shows over the image (after the selection edges).
  virtual void Draw(wxDC&) const {}
  // True when a click on a busy frame is refused (the cursor blinks) before
  // the tool sees it.
  virtual bool NeedsIdleFrame() const { return false; }
  // True when a drag past the window's edge scrolls the view.
  virtual bool AutoScrolls() const { return false; }
  // True when the selection's marching ants stay off while the tool drags.
  virtual bool StopsAnts() const { return false; }

 protected:
  CPictoravellView& m_view;
};

// The selection mode of a press's modifiers: Shift adds, Ctrl subtracts.
int SelectionModeOf(int modifiers);
