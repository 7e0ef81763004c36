/*
 * Tests the progress dialog that long jobs report to through ReportDialogProgress and poll through
 * CheckDialogAbort, both acting on whichever dialog g_pProgressDialog points at. Each live dialog
 * adds one level to the status stack, and the newest live one stays current until it is destroyed,
 * in whatever order dialogs go. Cancel, Escape and a vetoed main-window close all reach the job
 * only as a true CheckDialogAbort, while the window stays up until Stop. Tests that act on the
 * screen install a CEventPump and pump until the dialog is shown first.
 */
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/uiaction.h>

#include "base/StatusStack.h"
#include "resources/CommandIds.h"
#include "shell/EventPump.h"
#include "shell/MainFrame.h"
#include "shell/ProgressDialog.h"
#include "tests/shell/ShellTestSupport.h"

namespace {

using shell_testing::FrameFixture;
using testing_support::PumpUntil;

// Clicks a window's centre with the pointer.
void ClickCentre(wxWindow* window) {
  wxUIActionSimulator sim;
  const wxRect r = window->GetScreenRect();
  // The pause after the move lets the pointer motion be handled before the press, so the click
  // lands on the button under it.
  sim.MouseMove(r.GetPosition() + wxPoint(r.width / 2, r.height / 2));
  testing_support::PumpFor(50);
  sim.MouseClick();
}

TEST(ProgressDialog, CancelIsSeenByTheNextCheckAndLeavesTheBar) {
  FrameFixture f;
  CEventPump pump;
  pump.Install();
  CProgressDialog progress(f.frame);
  EXPECT_EQ(GetStatusDepth(), 1);  // the extra, empty level
  EXPECT_EQ(GetStatusText(1), "");
  progress.Start("Uploading holiday.jpg...");
  // Simulated clicks and key presses need the window mapped on screen, not just created.
  ASSERT_TRUE(PumpUntil([&] { return progress.GetWindow()->IsShownOnScreen(); }));
  EXPECT_EQ(progress.GetMessage(), "Uploading holiday.jpg...");
  ReportDialogProgress(3, 4);
  // 3 of 4 done gives 3 * 100 / 4 = 75 percent.
  EXPECT_EQ(progress.GetBarPosition(), 75);
  EXPECT_FALSE(CheckDialogAbort());

  wxWindow* cancel = progress.GetWindow()->FindWindow(wxID_CANCEL);
  ASSERT_NE(cancel, nullptr);
  ClickCentre(cancel);
  ASSERT_TRUE(PumpUntil([&] { return progress.IsCancelled(); }));
  EXPECT_TRUE(CheckDialogAbort());
  EXPECT_TRUE(progress.GetWindow()->IsShown());  // Cancel never closes it
  EXPECT_EQ(progress.GetBarPosition(), 75);
  progress.Stop();
  EXPECT_EQ(progress.GetWindow(), nullptr);
}

TEST(ProgressDialog, BarPositionsTable) {
  FrameFixture f;
  CProgressDialog progress(f.frame);
  progress.Start("");
  struct Case {
    int done, total, percent;
  } cases[] = {{3, 4, 75}, {0, 10, 0}, {10, 10, 100}, {1, 3, 33}, {5, 0, 0}, {-1, 0, 0},
               {2000000000, 2000000000, 100}, {1500000000, 2000000000, 75}, {12, 10, 100}, {-3, 10, 0}};
  for (const Case& c : cases) {
    ReportDialogProgress(c.done, c.total);
    EXPECT_EQ(progress.GetBarPosition(), c.percent) << c.done << "/" << c.total;
  }
}

TEST(ProgressDialog, WithoutADialogTheJobStops) {
  EXPECT_EQ(g_pProgressDialog, nullptr);
  // With no dialog up, a job polling for abort is told to stop.
  EXPECT_TRUE(CheckDialogAbort());
  ReportDialogProgress(1, 2);  // harmless
}

TEST(ProgressDialog, NestedDialogsKeepTheOuterOne) {
  FrameFixture f;
  auto outer = std::make_unique<CProgressDialog>(f.frame);
  outer->Start("outer");
  EXPECT_EQ(g_pProgressDialog, outer.get());
  {
    CProgressDialog inner(f.frame);
    EXPECT_EQ(g_pProgressDialog, &inner);
    EXPECT_EQ(GetStatusDepth(), 2);
    inner.Start("inner");
    ReportDialogProgress(1, 2);
    EXPECT_EQ(inner.GetBarPosition(), 50);
    // Progress reaches only the current dialog; the outer bar stays at 0.
    EXPECT_EQ(outer->GetBarPosition(), 0);
    inner.Stop();
  }
  // The outer job carries on with its own dialog.
  EXPECT_EQ(g_pProgressDialog, outer.get());
  EXPECT_EQ(GetStatusDepth(), 1);
  EXPECT_FALSE(CheckDialogAbort());
  ReportDialogProgress(3, 4);
  EXPECT_EQ(outer->GetBarPosition(), 75);
  // Destroyed out of order, the remaining one stays current.
  auto second = std::make_unique<CProgressDialog>(f.frame);
  outer.reset();
  EXPECT_EQ(g_pProgressDialog, second.get());
  second.reset();
  EXPECT_EQ(g_pProgressDialog, nullptr);
  EXPECT_EQ(GetStatusDepth(), 0);
}

TEST(ProgressDialog, MainWindowIsDisabledBehindIt) {
  FrameFixture f;
  EXPECT_TRUE(f.frame->IsEnabled());
  {
    CProgressDialog progress(f.frame);
    progress.Start("Working...");
    EXPECT_FALSE(f.frame->IsEnabled());
    EXPECT_TRUE(progress.GetWindow()->IsEnabled());
    // "Close All" is off while the job runs.
    wxUpdateUIEvent update(ID_CLOSE_ALL);
    update.SetEventObject(f.frame);
    f.frame->ProcessWindowEvent(update);
    // The handler must disable the command explicitly; an untouched event would leave
    // GetSetEnabled false.
    EXPECT_TRUE(update.GetSetEnabled() && !update.GetEnabled());
    progress.Stop();
    EXPECT_TRUE(f.frame->IsEnabled());
  }
}

TEST(ProgressDialog, CloseWhileUpIsDeferredThenHonoured) {
  ResetStatusStack();
  CEventPump pump;
  pump.Install();
  // The frame is made with new rather than through FrameFixture because an honoured close destroys
  // it, which the test waits for.
  auto* frame = new CMainFrame(nullptr);
  frame->Show();
  ASSERT_TRUE(PumpUntil([&] { return frame->IsShownOnScreen(); }));
  {
    CProgressDialog progress(frame);
    progress.Start("Publishing...");
    EXPECT_FALSE(frame->Close());  // vetoed: a job runs
    EXPECT_EQ(g_pMainFrame, frame);
    EXPECT_TRUE(IsCloseRequested());
    // The job sees the request as a cancel and unwinds.
    EXPECT_TRUE(CheckDialogAbort());
    EXPECT_TRUE(progress.IsCancelled());
    progress.Stop();
    EXPECT_EQ(g_pMainFrame, frame);  // still up while the object lives
  }
  // Now the stack is empty and the close goes through.
  EXPECT_TRUE(PumpUntil([] {
    // The frame is destroyed during idle processing, so idle is run by hand until the global
    // pointer clears.
    wxTheApp->ProcessIdle();
    return g_pMainFrame == nullptr;
  }));
  // Clears the global close flag and status stack so later tests start clean.
  SetCloseRequested(false);
  ResetStatusStack();
}

TEST(ProgressDialog, EscapeCountsAsCancel) {
  FrameFixture f;
  CEventPump pump;
  pump.Install();
  CProgressDialog progress(f.frame);
  progress.Start("Working...");
  ASSERT_TRUE(PumpUntil([&] { return progress.GetWindow()->IsShownOnScreen(); }));
  progress.GetWindow()->Raise();
  // Focus on the Cancel button sends the Escape key to the dialog.
  progress.GetWindow()->FindWindow(wxID_CANCEL)->SetFocus();
  testing_support::PumpFor(50);
  wxUIActionSimulator sim;
  sim.Char(WXK_ESCAPE);
  EXPECT_TRUE(PumpUntil([] { return CheckDialogAbort(); }));
  EXPECT_TRUE(progress.IsCancelled());
  EXPECT_TRUE(progress.GetWindow()->IsShown());
}

}  // namespace
