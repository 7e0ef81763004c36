/*
 * Releases the mouse from a window being hidden, or from any window inside it. A global event
 * filter catches each hiding wxEVT_SHOW while some window holds the capture, and
 * ReleaseCaptureWithin gives the capture back and sends each holder a capture-lost event.
 */
#include "shell/MouseCapture.h"

#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/window.h>

namespace {

// True when inner is outer itself or lies below it, found by walking up inner's parents.
bool IsWithin(const wxWindow* inner, const wxWindow* outer) {
  for (const wxWindow* w = inner; w; w = w->GetParent())
    if (w == outer) return true;
  return false;
}

class CHiddenWindowCaptureRelease : public wxEventFilter {
 public:
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_SHOW && !static_cast<wxShowEvent&>(event).IsShown() &&
        wxWindow::GetCapture() != nullptr)
      ReleaseCaptureWithin(wxDynamicCast(event.GetEventObject(), wxWindow));
    return Event_Skip;
  }
};

}  // namespace

void InstallHiddenWindowCaptureRelease() {
  static CHiddenWindowCaptureRelease* filter = nullptr;
  if (filter) return;
  filter = new CHiddenWindowCaptureRelease;
  wxEvtHandler::AddFilter(filter);
}

void ReleaseCaptureWithin(wxWindow* window) {
  if (!window) return;
  // Captures nest: the one given back when the innermost goes may lie
  // inside the window too.
  for (int nested = 0; nested < 16; ++nested) {
    wxWindow* holder = wxWindow::GetCapture();
    if (!holder || !IsWithin(holder, window)) return;
    holder->ReleaseMouse();
    wxMouseCaptureLostEvent lost(holder->GetId());
    lost.SetEventObject(holder);
    // The holder ends its own drag in its capture-lost handler.
    holder->GetEventHandler()->ProcessEvent(lost);
  }
}
