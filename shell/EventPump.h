#pragma once
// The event pump of long operations (CheckUserAbort): dispatches every event
// pending in the running event loop, so the window repaints and takes input
// while the operation runs on the user-interface thread. While it dispatches,
// an event filter swallows the Escape key and records it - a key of the
// operation's own loop: a window with a loop of its own that an event starts
// meanwhile (a dialog, the slide show) keeps its keys, Escape included.

#include <wx/event.h>
#include <wx/evtloop.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <chrono>

#include "base/StatusStack.h"

// When a repeated piece of window work (a dispatch of the pending events, a
// drawing of the frozen window) may run again: some time after the last one
// ended, and at least a few times what the last one took, so that the work
// takes a bounded share of the time however long it grows (with every
// document open, each dispatch lays out and restyles more windows). Never
// more than kMostApart apart, so a long run (a dialog left open from an
// event) does not keep the window still for long after.
class CSpacedWork {
 public:
  using Clock = std::chrono::steady_clock;
  explicit CSpacedWork(std::chrono::milliseconds least) : m_least(least) {}
  bool IsDue(Clock::time_point now) const;
  // Records a run from start until now.
  void Ran(Clock::time_point start);

 private:
  static constexpr int kCostTimes = 4;
  static constexpr std::chrono::milliseconds kMostApart{2000};
  std::chrono::milliseconds m_least;
  Clock::time_point m_lastEnd = Clock::now();
  Clock::duration m_lastCost{};
};

class CEventPump : public IEventPump, public wxEventFilter {
 public:
  CEventPump();
  ~CEventPump() override;
  // Installs this pump into the status stack (and removes it on destruction).
  void Install();

  bool DispatchPending() override;
  int FilterEvent(wxEvent& event) override;

  // While spaced (a run of many files opening), the pending events are
  // dispatched only as CSpacedWork allows, not at every check: each
  // dispatch lets the toolkit lay out and restyle the whole window, which
  // walks every document window, so a dispatch at each file read made each
  // file cost more than the one before. Counted: spaced while any
  // SetSpaced(true) is not yet undone.
  void SetSpaced(bool spaced);
  bool IsSpaced() const { return m_spaced > 0; }
  // How many times the pending events were dispatched.
  long GetDispatchCount() const { return m_dispatched; }

 private:
  static constexpr std::chrono::milliseconds kSpacedLeast{100};
  CSpacedWork m_spacing{kSpacedLeast};
  int m_spaced = 0;
  long m_dispatched = 0;
  bool m_installed = false;
  bool m_filtering = false;
  bool m_escape = false;
  // The event loop whose events the innermost dispatch takes.
  wxEventLoopBase* m_loop = nullptr;
};

// A window whose own layout can wait while a run of files opens: held as
// the run starts, released now and then to be laid out and drawn, and at
// the end.
class IHeldLayout {
 public:
  virtual void HoldLayout(bool hold) = 0;

 protected:
  ~IHeldLayout() = default;
};

// Holds a window's drawing back while a run of files opens and lets it draw
// now and then (at least kRepaintEveryMs apart, spaced as CSpacedWork
// allows), so the documents are still seen to come while each open no
// longer draws the window several times; the pump (when given) dispatches
// spaced meanwhile. A window that is an IHeldLayout holds its layout back
// too. Without a window, nothing changes.
class CBatchedRepaint {
 public:
  CBatchedRepaint(wxWindow* window, CEventPump* pump);
  ~CBatchedRepaint();
  CBatchedRepaint(const CBatchedRepaint&) = delete;
  CBatchedRepaint& operator=(const CBatchedRepaint&) = delete;

  // Before each file: draws what changed when the last drawing is old enough.
  void Step();

 private:
  void Hold();
  void Release();

  static constexpr std::chrono::milliseconds kRepaintEveryMs{250};
  wxWeakRef<wxWindow> m_window;
  void* m_held = nullptr;  // the surface whose drawing is held back
  bool m_layoutHeld = false;
  CEventPump* m_pump;
  CSpacedWork m_spacing{kRepaintEveryMs};
};
