/*
 * Puts the subject in front of messages reported on this thread while the object lives. The
 * constructor installs it as the thread's sink, each message is re-reported to the sink it
 * replaced, and the destructor restores that sink.
 */
#include "base/MessageSubject.h"

#include <utility>

CMessageSubject::CMessageSubject(std::string subject)
    : m_strSubject(std::move(subject)), m_pPrevious(SetThreadMessageSink(this)) {}

CMessageSubject::~CMessageSubject() { SetThreadMessageSink(m_pPrevious); }

void CMessageSubject::AddMessage(int level, const std::string& text) {
  const bool named = m_strSubject.empty() || level == MESSAGE_INFO || text.find(m_strSubject) != std::string::npos;
  // Passed on as if this sink were not there.
  SetThreadMessageSink(m_pPrevious);
  ReportMessage(level, named ? text : m_strSubject + ": " + text);
  SetThreadMessageSink(this);
}
