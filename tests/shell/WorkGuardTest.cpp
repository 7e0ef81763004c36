// Memory running out outside the command tables (a timer, painting, a
// queued call, an idle handler) is told in the message pane and the
// program goes on; the window that ran out stays. The window tests run on
// the application's own base (tests/support/WxTestMain.cpp), so what is
// checked here is the program's own main-loop handler.

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <new>
#include <string>

#include "base/MessageReport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WxTestSupport.h"

namespace {

using testing_support::PumpUntil;

constexpr char kEscaped[] = "Not enough memory to finish the last action; it was stopped.";

TEST(WorkGuard, MemoryRunningOutInAnyHandlerIsToldAndTheProgramGoesOn) {
  const struct {
    const char* entry;
    std::function<void(wxFrame&, int&, std::unique_ptr<wxTimer>&)> start;
  } cases[] = {
      {"timer",
       [](wxFrame& frame, int& runs, std::unique_ptr<wxTimer>& timer) {
         timer = std::make_unique<wxTimer>(&frame);
         frame.Bind(wxEVT_TIMER, [&runs](wxTimerEvent&) {
           ++runs;
           throw std::bad_alloc();
         });
         timer->StartOnce(10);
       }},
      {"painting",
       [](wxFrame& frame, int& runs, std::unique_ptr<wxTimer>&) {
         frame.Bind(wxEVT_PAINT, [&runs, &frame](wxPaintEvent&) {
           wxPaintDC dc(&frame);
           ++runs;
           throw std::bad_alloc();
         });
         frame.Refresh();
       }},
      {"idle",
       [](wxFrame& frame, int& runs, std::unique_ptr<wxTimer>&) {
         frame.Bind(wxEVT_IDLE, [&runs](wxIdleEvent&) {
           if (runs++ > 0) return;
           throw std::bad_alloc();
         });
         wxTheApp->ProcessIdle();  // as the main loop does when it has nothing else to do
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    // The message is told once in a row: another error first lets it be told.
    {
      testing_support::RecordingMessageSink before;
      ReportMessage(MESSAGE_ERROR, "something else");
    }
    testing_support::RecordingMessageSink sink;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "guarded", wxPoint(0, 0), wxSize(200, 150));
    frame->Show();
    int runs = 0;
    std::unique_ptr<wxTimer> timer;
    c.start(*frame, runs, timer);
    ASSERT_TRUE(PumpUntil([&] { return runs > 0 && !sink.messages.empty(); }, 3000)) << runs;
    testing_support::PumpFor(50);
    ASSERT_FALSE(sink.messages.empty());
    EXPECT_EQ(sink.messages[0].first, MESSAGE_ERROR);
    EXPECT_EQ(sink.messages[0].second, kEscaped);
    // The program goes on: events still run, and the window is there.
    bool later = false;
    frame->CallAfter([&] { later = true; });
    EXPECT_TRUE(PumpUntil([&] { return later; }, 2000));
    EXPECT_TRUE(frame->IsShown());
    timer.reset();
    frame->Destroy();
    testing_support::PumpFor(30);
  }
}

}  // namespace
