#pragma once
// CMessageSubject: the messages of one file named after it.

#include <string>

#include "base/MessageReport.h"

// Names the file behind the messages reported on the current thread while
// it lives: each error and warning that does not name it already is passed
// on at once as "<subject>: <text>" (a reader's "Not a PNG file" becomes
// "a.png: Not a PNG file"); information passes unchanged. Nests like
// CMessageCapture.
class CMessageSubject : public IMessageSink {
 public:
  explicit CMessageSubject(std::string subject);
  ~CMessageSubject() override;
  CMessageSubject(const CMessageSubject&) = delete;
  CMessageSubject& operator=(const CMessageSubject&) = delete;
  void AddMessage(int level, const std::string& text) override;

 private:
  std::string m_strSubject;
  IMessageSink* m_pPrevious;
};
