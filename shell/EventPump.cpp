#include "shell/EventPump.h"

#include <wx/app.h>
#include <wx/evtloop.h>

#include <algorithm>

#include "shell/ToolkitWidgets.h"

bool CSpacedWork::IsDue(Clock::time_point now) const {
  const Clock::duration apart = std::min<Clock::duration>(std::max<Clock::duration>(m_least, kCostTimes * m_lastCost), kMostApart);
  return now - m_lastEnd >= apart;
}

void CSpacedWork::Ran(Clock::time_point start) {
  m_lastEnd = Clock::now();
  m_lastCost = m_lastEnd - start;
}

CEventPump::CEventPump() = default;

CEventPump::~CEventPump() {
  if (m_filtering) wxEvtHandler::RemoveFilter(this);
  if (m_installed) SetEventPump(nullptr);
}

void CEventPump::Install() {
  SetEventPump(this);
  m_installed = true;
}

void CEventPump::SetSpaced(bool spaced) { m_spaced = std::max(0, m_spaced + (spaced ? 1 : -1)); }

bool CEventPump::DispatchPending() {
  const auto start = CSpacedWork::Clock::now();
  if (m_spaced > 0 && !m_filtering && !m_spacing.IsDue(start)) return false;
  ++m_dispatched;
  // Nested calls (an event handler that itself runs a long operation) share
  // the one filter.
  const bool outer = !m_filtering;
  if (outer) {
    m_escape = false;
    wxEvtHandler::AddFilter(this);
    m_filtering = true;
  }
  wxEventLoopBase* const outerLoop = m_loop;
  m_loop = wxEventLoopBase::GetActive();
  // Bounded: a handler that keeps queueing events cannot hold the operation.
  for (int round = 0; round < 1000 && !m_escape; ++round) {
    if (wxTheApp) wxTheApp->ProcessPendingEvents();
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (!loop || !loop->Pending()) {
      if (!wxTheApp || !wxTheApp->HasPendingEvents()) break;
      continue;
    }
    loop->Dispatch();
  }
  m_loop = outerLoop;
  const bool escape = m_escape;
  if (outer) {
    wxEvtHandler::RemoveFilter(this);
    m_filtering = false;
    m_escape = false;
    m_spacing.Ran(start);
  }
  return escape;
}

int CEventPump::FilterEvent(wxEvent& event) {
  const wxEventType type = event.GetEventType();
  // A key taken by a loop started from a dispatched event (a modal dialog,
  // the slide show) is that window's.
  if (wxEventLoopBase::GetActive() != m_loop) return Event_Skip;
  if (type == wxEVT_CHAR_HOOK || type == wxEVT_KEY_DOWN || type == wxEVT_CHAR) {
    if (static_cast<wxKeyEvent&>(event).GetKeyCode() == WXK_ESCAPE) {
      m_escape = true;
      return Event_Processed;
    }
  }
  return Event_Skip;
}

CBatchedRepaint::CBatchedRepaint(wxWindow* window, CEventPump* pump)
    : m_window(window), m_pump(window ? pump : nullptr) {
  Hold();
  if (m_pump) m_pump->SetSpaced(true);
}

CBatchedRepaint::~CBatchedRepaint() {
  if (m_pump) m_pump->SetSpaced(false);
  Release();
}

// The drawing is held back on the window's own surface alone, which holds
// every window drawn on it: freezing the window the toolkit's way would
// freeze and thaw each of its windows in turn, every open document's.
void CBatchedRepaint::Hold() {
  if (!m_window) return;
  if (auto* layout = dynamic_cast<IHeldLayout*>(m_window.get()); layout && !m_layoutHeld) {
    layout->HoldLayout(true);
    m_layoutHeld = true;
  }
  if (m_held) return;
  _GtkWidget* widget = ToolkitWidget(m_window);
  _GdkWindow* surface = widget ? gtk_widget_get_window(widget) : nullptr;
  if (!surface) return;
  m_held = g_object_ref(surface);
  gdk_window_freeze_updates(surface);
}

void CBatchedRepaint::Release() {
  if (m_layoutHeld) {
    m_layoutHeld = false;
    if (auto* layout = dynamic_cast<IHeldLayout*>(m_window.get())) layout->HoldLayout(false);
  }
  if (!m_held) return;
  gdk_window_thaw_updates(static_cast<_GdkWindow*>(m_held));
  g_object_unref(m_held);
  m_held = nullptr;
}

void CBatchedRepaint::Step() {
  if (!m_window) return;
  const auto start = CSpacedWork::Clock::now();
  if (!m_spacing.IsDue(start)) return;
  Release();
  m_window->Update();
  Hold();
  m_spacing.Ran(start);
}
