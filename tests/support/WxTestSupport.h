#pragma once
// Helpers for tests that open windows (see WxTestMain.cpp).

#include <wx/evtloop.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stopwatch.h>
#include <wx/wx.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace testing_support {

// Points XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and
// PICTORAVELL_CONFIG at folders inside `home`, a folder of this process
// (removed with them when it goes).
void UsePrivateUserFolders(const TempDir& home);

// How long PumpUntil dispatches events before it looks at its condition and
// its deadline again.
constexpr long kPumpSliceMs = 50;

// Dispatches pending events until pred() holds or limitMs milliseconds pass,
// exactly; returns pred()'s last value. A source that is always ready (a
// timer whose handler takes longer than its interval on a loaded machine)
// cannot hold it past either: the condition and the deadline are looked at
// again after each slice of kPumpSliceMs.
template <class Pred>
bool PumpWithin(Pred pred, long limitMs) {
  wxStopWatch watch;
  while (!pred()) {
    if (watch.Time() > limitMs) return false;
    wxTheApp->ProcessPendingEvents();
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
      const long sliceEnd = watch.Time() + kPumpSliceMs;
      while (loop->Pending() && watch.Time() < sliceEnd) loop->Dispatch();
    }
    wxMilliSleep(5);
  }
  return true;
}

// Dispatches pending events until pred() holds, for a condition expected
// within `ms` on a quiet machine; gives up after WaitLimitMs(ms) (at least
// kLeastWaitMs: a window on a loaded machine can take that long). Returns
// pred()'s last value. A wait that gives up says where it was, so a test
// that waits in vain (and takes the whole limit) shows in its output.
template <class Pred>
bool PumpUntil(Pred pred, long ms = 3000, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  if (PumpWithin(pred, WaitLimitMs(ms))) return true;
  std::fprintf(stderr, "PumpUntil: gave up after %ld ms at %s:%d\n", WaitLimitMs(ms), file, line);
  return false;
}

// Dispatches pending events for ms milliseconds (a time that must pass, not
// a condition waited for).
void PumpFor(long ms);

// The display's rectangle.
wxRect ScreenRect();
// The outer rectangle of the shown window of that title, as the X server has
// it (the toolkit's own message boxes are no wx windows to ask); empty when
// none shows within a few seconds.
wxRect ShownWindowRect(const std::string& title);
// Answers one of the toolkit's message boxes as its button does (a GTK
// response: -8 Yes, -9 No, -6 Cancel).
void AnswerToolkitBox(wxDialog& box, int gtkResponse);

// While it lives, every message box is answered by `answer` (given the box)
// instead of being shown, and recorded: caption, text and style.
class AnswerMessageBoxes : public wxModalDialogHook {
 public:
  struct Box {
    std::string caption, message;
    long style = 0;
  };
  explicit AnswerMessageBoxes(std::function<int(const Box&)> answer) : m_answer(std::move(answer)) { Register(); }
  ~AnswerMessageBoxes() override { Unregister(); }
  std::vector<Box> boxes;

 protected:
  int Enter(wxDialog* dialog) override {
    auto* box = dynamic_cast<wxMessageDialog*>(dialog);
    if (!box) return wxID_NONE;
    boxes.push_back(Box{box->GetCaption().utf8_string(), box->GetMessage().utf8_string(), box->GetMessageDialogStyle()});
    return m_answer(boxes.back());
  }
  void Exit(wxDialog*) override {}

 private:
  std::function<int(const Box&)> m_answer;
};

}  // namespace testing_support
