#include "shell/EventPump.h"

#include <wx/app.h>
#include <wx/evtloop.h>

#include <algorithm>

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
  if (m_window) m_window->Freeze();
  if (m_pump) m_pump->SetSpaced(true);
}

CBatchedRepaint::~CBatchedRepaint() {
  if (m_pump) m_pump->SetSpaced(false);
  if (m_window) m_window->Thaw();
}

void CBatchedRepaint::Step() {
  if (!m_window) return;
  const auto start = CSpacedWork::Clock::now();
  if (!m_spacing.IsDue(start)) return;
  m_window->Thaw();
  m_window->Update();
  m_window->Freeze();
  m_spacing.Ran(start);
}
