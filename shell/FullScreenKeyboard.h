#pragma once
// A window of the program over the whole screen (the slide show, the
// animation player) keeps the keyboard for as long as it is up.
//
// The toolkit gives a window the keyboard focus by activating its top-level
// window first, so whatever in the main window asks for the focus while a
// show covers it - a file handed over by another start, a document opened
// or brought forward, a tab shown, a mode left, the message pane - makes
// the main window behind the show the active one, and the keys typed to end
// the show go to a window that cannot take them. While a full-screen window
// holds the keyboard, any other window of the program that becomes active
// (but a modal dialog, which the full-screen window then waits for) hands
// the keyboard straight back to it; windows of other programs keep it.

#include <wx/eventfilter.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

class CFullScreenKeyboard : private wxEventFilter {
 public:
  // From now on `screen` holds the keyboard, its window `keys` taking the
  // keys.
  CFullScreenKeyboard(wxTopLevelWindow* screen, wxWindow* keys);
  ~CFullScreenKeyboard() override;
  CFullScreenKeyboard(const CFullScreenKeyboard&) = delete;
  CFullScreenKeyboard& operator=(const CFullScreenKeyboard&) = delete;

  // Gives the keyboard to the full-screen window (when it is shown and
  // takes input).
  void TakeKeyboard();
  wxTopLevelWindow* GetScreen() const { return m_screen.get(); }

 private:
  int FilterEvent(wxEvent& event) override;

  wxWeakRef<wxTopLevelWindow> m_screen;
  wxWeakRef<wxWindow> m_keys;
  bool m_bQueued = false;
};

// The program's window over the whole screen: the one holding the keyboard,
// else any shown top-level window in full-screen mode but `besides`; null
// when there is none.
wxTopLevelWindow* GetFullScreenWindow(const wxWindow* besides = nullptr);
