/*
 * Sends each reported message to the current thread's sink, else to the program-wide sink, else to
 * a bounded queue that is handed to the next program-wide sink once one is set. Errors are counted
 * per thread before routing, so CountErrorReports sees them whichever sink takes them. Both
 * setters return the sink they replace, so a caller can put it back when done.
 */
#include "base/MessageReport.h"

#include <deque>
#include <utility>

#include "base/WorkFailure.h"

namespace {

constexpr size_t kMaxPending = 256;

IMessageSink* g_sink = nullptr;
thread_local IMessageSink* t_sink = nullptr;
thread_local unsigned long t_nErrors = 0;
std::deque<std::pair<int, std::string>>& Pending() {
  static std::deque<std::pair<int, std::string>> pending;
  return pending;
}

}  // namespace

void ReportMessage(int level, const std::string& text) {
  if (level == MESSAGE_ERROR) ++t_nErrors;
  if (t_sink) {
    t_sink->AddMessage(level, text);
    return;
  }
  if (g_sink) {
    g_sink->AddMessage(level, text);
    return;
  }
  auto& pending = Pending();
  // When the queue is full, the oldest message is dropped, so it keeps the last 256 messages
  // reported with no sink.
  if (pending.size() == kMaxPending) pending.pop_front();
  pending.emplace_back(level, text);
}

unsigned long CountErrorReports() { return t_nErrors; }

IMessageSink* SetMessageSink(IMessageSink* sink) {
  IMessageSink* previous = g_sink;
  g_sink = sink;
  if (g_sink) {
    // The moved-from deque is cleared so that it is empty again, rather than left in an
    // unspecified state, before the messages are delivered from the local copy.
    auto pending = std::move(Pending());
    Pending().clear();
    for (auto& [level, text] : pending) g_sink->AddMessage(level, text);
  }
  return previous;
}

IMessageSink* SetThreadMessageSink(IMessageSink* sink) {
  IMessageSink* previous = t_sink;
  t_sink = sink;
  return previous;
}
