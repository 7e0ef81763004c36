#include "shell/FullScreenKeyboard.h"

#include <wx/app.h>
#include <wx/dialog.h>

namespace {

// The full-screen window's holder; null when none is up.
CFullScreenKeyboard* g_pHolder = nullptr;

}  // namespace

CFullScreenKeyboard::CFullScreenKeyboard(wxTopLevelWindow* screen, wxWindow* keys) : m_screen(screen), m_keys(keys) {
  g_pHolder = this;
  wxEvtHandler::AddFilter(this);
}

CFullScreenKeyboard::~CFullScreenKeyboard() {
  wxEvtHandler::RemoveFilter(this);
  if (g_pHolder == this) g_pHolder = nullptr;
}

void CFullScreenKeyboard::TakeKeyboard() {
  m_bQueued = false;
  wxTopLevelWindow* screen = m_screen.get();
  if (!screen || !screen->IsShown() || !screen->IsEnabled()) return;
  screen->Raise();
  if (wxWindow* keys = m_keys.get()) keys->SetFocus();
}

int CFullScreenKeyboard::FilterEvent(wxEvent& event) {
  if (event.GetEventType() != wxEVT_ACTIVATE || !static_cast<wxActivateEvent&>(event).GetActive()) return Event_Skip;
  auto* window = dynamic_cast<wxTopLevelWindow*>(event.GetEventObject());
  if (!window || window == m_screen.get() || m_bQueued) return Event_Skip;
  // A modal dialog keeps the keyboard: the full-screen window waits for it.
  if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal()) return Event_Skip;
  // Once the activation is over: the window manager may still be busy
  // with it.
  m_bQueued = true;
  wxTheApp->CallAfter([] {
    if (g_pHolder) g_pHolder->TakeKeyboard();
  });
  return Event_Skip;
}

wxTopLevelWindow* GetFullScreenWindow(const wxWindow* besides) {
  if (wxTopLevelWindow* screen = g_pHolder ? g_pHolder->GetScreen() : nullptr;
      screen && screen != besides && screen->IsShown())
    return screen;
  for (wxWindow* window : wxTopLevelWindows) {
    auto* top = dynamic_cast<wxTopLevelWindow*>(window);
    if (top && top != besides && top->IsShown() && top->IsFullScreen()) return top;
  }
  return nullptr;
}
