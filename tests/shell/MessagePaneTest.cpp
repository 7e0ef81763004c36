/*
 * Drives the main frame's message pane the way a user and the rest of the program would: messages
 * go in through ReportMessage, and the results are read back through the pane's accessors for
 * rows, layout, scroll position and tooltip. Each test builds its own FrameFixture, so pane state
 * never carries over from one test to the next. Mouse input reaches the pane in one of two ways:
 * straight into its event handler through SendMouse, which is synchronous and needs no pumping, or
 * as real pointer moves from wxUIActionSimulator, which do need the event loop pumped before their
 * effect shows.
 */
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <string>

#include "base/MessageReport.h"
#include "base/Profile.h"
#include "resources/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/MessagePane.h"
#include "tests/shell/ShellTestSupport.h"

namespace {

using shell_testing::FrameFixture;
using testing_support::PumpFor;
using testing_support::PumpUntil;

// Builds a mouse event at a client-area point and hands it to the pane's own handler, so press,
// drag and release logic can be tested without a real pointer, focus or visible window.
void SendMouse(CMessagePane* pane, wxEventType type, wxPoint point) {
  wxMouseEvent event(type);
  event.SetPosition(point);
  event.m_x = point.x;
  event.m_y = point.y;
  event.SetEventObject(pane);
  // ProcessEvent runs the handlers before it returns, so the caller can assert on the pane's state
  // right after the call.
  pane->GetEventHandler()->ProcessEvent(event);
}

TEST(MessagePane, ReportedMessagesAppearWithTheirLevel) {
  FrameFixture f;
  CMessagePane* pane = f.frame->GetMessagePane();
  // A fresh fixture starts with an empty pane; the indices 0 to 2 checked below rely on that.
  ASSERT_EQ(pane->GetCount(), 0);
  ReportMessage(MESSAGE_INFO, "one");
  ReportMessage(MESSAGE_WARNING, "two");
  ReportMessage(MESSAGE_ERROR, "Failed to open x.gif: bad header");
  // Each report adds its row at once, with no event pumping between the report and the count.
  ASSERT_EQ(pane->GetCount(), 3);
  EXPECT_EQ(pane->GetMessageLevel(0), MESSAGE_INFO);
  EXPECT_EQ(pane->GetMessageLevel(1), MESSAGE_WARNING);
  EXPECT_EQ(pane->GetMessageLevel(2), MESSAGE_ERROR);
  EXPECT_EQ(pane->GetMessageText(2), "Failed to open x.gif: bad header");
}

TEST(MessagePane, AMessageShowsTheHiddenPaneAndScrollsToTheNewRow) {
  FrameFixture f;
  CMessagePane* pane = f.frame->GetMessagePane();
  // The pane is hidden first so the test can show that a report brings it back.
  f.frame->ShowMessagePane(false);
  ASSERT_FALSE(pane->IsShown());
  for (int i = 0; i < 12; ++i) ReportMessage(MESSAGE_INFO, "row " + std::to_string(i));
  EXPECT_TRUE(pane->IsShown());
  // Lets the pending layout run, so the list rectangle and the scroll bar match the pane's real
  // size.
  PumpFor(20);
  const wxRect inner = pane->GetListInnerRect();
  ASSERT_GT(inner.height, 0);
  EXPECT_TRUE(pane->IsScrollBarShown());
  // The last row is in view at the bottom.
  EXPECT_EQ(pane->GetScrollPos(), 12 * CMessagePane::kRowHeight - inner.height);
  // Clearing resets the row count, the scroll bar and the scroll position together.
  pane->Clear();
  EXPECT_EQ(pane->GetCount(), 0);
  EXPECT_FALSE(pane->IsScrollBarShown());
  EXPECT_EQ(pane->GetScrollPos(), 0);
}

TEST(MessagePane, ReportsBeforeThePaneExistsArriveWhenItIsCreated) {
  ResetStatusStack();
  // With no sink attached, the report below has no pane to reach when it is made; the pane created
  // by the fixture must pick it up afterwards.
  SetMessageSink(nullptr);
  ReportMessage(MESSAGE_WARNING, "early warning");
  FrameFixture f;
  ASSERT_GE(f.frame->GetMessagePane()->GetCount(), 1);
  // The count is only bounded from below, so other rows may come first; only the last row is
  // checked.
  EXPECT_EQ(f.frame->GetMessagePane()->GetMessageText(f.frame->GetMessagePane()->GetCount() - 1), "early warning");
}

TEST(MessagePane, DraggingTheTopEdgeChangesTheHeightWithinLimits) {
  FrameFixture f;
  CMessagePane* pane = f.frame->GetMessagePane();
  PumpFor(20);
  const int start = pane->GetPaneHeight();
  const wxRect strip = pane->GetSizeStripRect();
  ASSERT_GT(strip.height, 0);
  // The press lands 50 pixels in from the strip's left end, halfway down it.
  const wxPoint press(strip.x + 50, strip.y + strip.height / 2);
  SendMouse(pane, wxEVT_LEFT_DOWN, press);
  SendMouse(pane, wxEVT_MOTION, press - wxPoint(0, 10));
  // Dragging the top edge up by 10 pixels makes the pane 10 pixels taller.
  EXPECT_EQ(pane->GetPaneHeight(), start + 10);
  // Everything in the pane's client height that is not the list, so the limits below can be stated
  // in whole rows.
  const int chrome = pane->GetClientSize().y - pane->GetListInnerRect().height;
  SendMouse(pane, wxEVT_MOTION, press - wxPoint(0, 1000));
  // A drag far upwards stops at six visible rows.
  EXPECT_EQ(pane->GetPaneHeight(), chrome + 6 * CMessagePane::kRowHeight);
  SendMouse(pane, wxEVT_MOTION, press + wxPoint(0, 1000));
  // A drag far downwards stops at one visible row.
  EXPECT_EQ(pane->GetPaneHeight(), chrome + CMessagePane::kRowHeight);
  SendMouse(pane, wxEVT_LEFT_UP, press + wxPoint(0, 1000));
  const int after = pane->GetPaneHeight();
  SendMouse(pane, wxEVT_MOTION, press - wxPoint(0, 30));  // no drag any more
  // Once the button is released, motion no longer resizes the pane.
  EXPECT_EQ(pane->GetPaneHeight(), after);
}

TEST(MessagePane, CloseButtonHidesOnlyWhenReleasedInside) {
  FrameFixture f;
  CMessagePane* pane = f.frame->GetMessagePane();
  f.frame->ShowMessagePane(true);
  PumpFor(20);
  const wxRect button = pane->GetCloseButtonRect();
  const wxPoint inside(button.x + button.width / 2, button.y + button.height / 2);
  SendMouse(pane, wxEVT_LEFT_DOWN, inside);
  EXPECT_EQ(pane->GetCloseLook(), 1);
  // The release lands 200 pixels to the right of the button, outside it, so the pane must stay
  // shown.
  SendMouse(pane, wxEVT_LEFT_UP, inside + wxPoint(200, 0));
  EXPECT_TRUE(pane->IsShown());
  SendMouse(pane, wxEVT_MOTION, inside);
  EXPECT_EQ(pane->GetCloseLook(), 2);  // hot
  SendMouse(pane, wxEVT_LEFT_DOWN, inside);
  // A press and a release both inside the button hide the pane.
  SendMouse(pane, wxEVT_LEFT_UP, inside);
  EXPECT_FALSE(pane->IsShown());
}

TEST(MessagePane, ViewCommandsToggleAndClear) {
  FrameFixture f;
  CMessagePane* pane = f.frame->GetMessagePane();
  // Sends a menu command to the frame's handler, as a menu click would.
  auto send = [&](int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    f.frame->GetEventHandler()->ProcessEvent(event);
  };
  // Runs the frame's update-UI rules for one command and returns whether they leave it enabled;
  // the event object is set so handlers that check the source see the frame.
  auto enabled = [&](int id) {
    wxUpdateUIEvent event(id);
    event.SetEventObject(f.frame);
    f.frame->GetEventHandler()->ProcessEvent(event);
    return event.GetEnabled();
  };
  // The first command is disabled while the pane is empty; after one report it is enabled, and
  // sending it empties the pane.
  EXPECT_FALSE(enabled(CommandId(32969)));  // nothing to clear
  ReportMessage(MESSAGE_INFO, "x");
  EXPECT_TRUE(enabled(CommandId(32969)));
  send(CommandId(32969));
  EXPECT_EQ(pane->GetCount(), 0);
  const bool shown = pane->IsShown();
  send(CommandId(32970));
  // The second command flips the pane's visibility, whichever state it starts in.
  EXPECT_NE(pane->IsShown(), shown);
}

TEST(MessagePane, PaintsRowsOnTheTooltipBackground) {
  FrameFixture f;
  CMessagePane* pane = f.frame->GetMessagePane();
  f.frame->ShowMessagePane(true);
  // A row of wide glyphs, so the area scanned below is sure to hold ink.
  ReportMessage(MESSAGE_ERROR, "WWWWWWWWWWWWWW");
  PumpFor(20);
  const wxSize size = pane->GetClientSize();
  wxBitmap bitmap(size);
  {
    wxMemoryDC dc(bitmap);
    pane->Render(dc);
  }
  const wxImage image = bitmap.ConvertToImage();
  const wxRect inner = pane->GetListInnerRect();
  const wxColour infobk = pane->GetListBackgroundColour();
  // A point two pixels in from the list's bottom-right corner, well clear of the area scanned for
  // text.
  const wxPoint blank(inner.GetRight() - 2, inner.GetBottom() - 2);
  EXPECT_EQ(wxColour(image.GetRed(blank.x, blank.y), image.GetGreen(blank.x, blank.y), image.GetBlue(blank.x, blank.y))
                .GetAsString(wxC2S_CSS_SYNTAX),
            infobk.GetAsString(wxC2S_CSS_SYNTAX));
  // Something other than the background is drawn where the text of the last row is.
  const int rowTop = inner.y - pane->GetScrollPos() + (pane->GetCount() - 1) * CMessagePane::kRowHeight;
  int inked = 0;
  // Scans a band that starts 2 pixels below the top of the last row and runs 16 pixels down, cut
  // off at the list's bottom, over x from 22 to 80 pixels into the list; more than 10
  // non-background pixels count as drawn text.
  for (int y = rowTop + 2; y < rowTop + 18 && y <= inner.GetBottom(); ++y)
    for (int x = inner.x + 22; x < inner.x + 80; ++x)
      if (wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)) != infobk) ++inked;
  EXPECT_GT(inked, 10);
}

}  // namespace

namespace {

TEST(MessagePane, ScrollBarMovesTheListByRowsAndPages) {
  FrameFixture f;
  CMessagePane* pane = f.frame->GetMessagePane();
  f.frame->ShowMessagePane(true);
  // Twenty rows overflow the list, so the scroll bar appears and the view sits at the bottom.
  for (int i = 0; i < 20; ++i) ReportMessage(MESSAGE_INFO, "row " + std::to_string(i));
  PumpFor(20);
  ASSERT_TRUE(pane->IsScrollBarShown());
  const int bottom = pane->GetScrollPos();
  ASSERT_GT(bottom, 0);
  wxScrollBar* bar = nullptr;
  for (wxWindow* child : pane->GetChildren())
    if ((bar = dynamic_cast<wxScrollBar*>(child))) break;
  ASSERT_NE(bar, nullptr);
  // Builds a scroll event carrying the bar's current thumb position and sends it straight to the
  // bar, as a click on the bar would.
  auto scroll = [&](wxEventType type) {
    wxScrollEvent event(type, bar->GetId(), bar->GetThumbPosition(), wxVERTICAL);
    event.SetEventObject(bar);
    bar->GetEventHandler()->ProcessEvent(event);
  };
  scroll(wxEVT_SCROLL_LINEUP);
  EXPECT_EQ(pane->GetScrollPos(), bottom - CMessagePane::kRowHeight);
  scroll(wxEVT_SCROLL_TOP);
  EXPECT_EQ(pane->GetScrollPos(), 0);
  scroll(wxEVT_SCROLL_LINEUP);
  EXPECT_EQ(pane->GetScrollPos(), 0);  // clamped
  scroll(wxEVT_SCROLL_PAGEDOWN);
  // A page down from the top moves by the list height less one row, but never past the bottom:
  // with a 100-pixel list and 20-pixel rows it lands at 80 unless the bottom is nearer.
  EXPECT_EQ(pane->GetScrollPos(), std::min(bottom, pane->GetListInnerRect().height - CMessagePane::kRowHeight));
  scroll(wxEVT_SCROLL_BOTTOM);
  EXPECT_EQ(pane->GetScrollPos(), bottom);
}

// A message longer than the list is wide is cut at its edge: with the
// pointer over its row the whole message shows in a tooltip; a row that is
// shown whole has none.
TEST(MessagePane, ALongMessageShowsWholeWithThePointerOverIt) {
  FrameFixture f;
  CMessagePane* pane = f.frame->GetMessagePane();
  f.frame->ShowMessagePane(true);
  // A fixed frame size, so the message of more than 400 characters is surely wider than the list.
  f.frame->SetSize(640, 480);
  std::string longText = "Failed to save /home/user/Pictures/holidays/2026/summer/";
  while (longText.size() < 400) longText += "a folder with a long name/";
  longText += "IMG_0001.JPG: the disk is full.";
  ReportMessage(MESSAGE_ERROR, longText);
  ReportMessage(MESSAGE_INFO, "short");
  // Waits until the list can hold two rows, so both row centres used below lie inside it.
  ASSERT_TRUE(PumpUntil([&] { return pane->GetListInnerRect().height >= 2 * CMessagePane::kRowHeight; }));
  PumpFor(50);
  const wxRect inner = pane->GetListInnerRect();
  auto rowCentre = [&](int index) {
    // The row centre is the list top, minus the scroll offset, plus index × row height, plus half
    // a row; it is then turned into screen coordinates for the simulator.
    const int y = inner.y - pane->GetScrollPos() + index * CMessagePane::kRowHeight + CMessagePane::kRowHeight / 2;
    return pane->ClientToScreen(wxPoint(inner.x + inner.width / 2, y));
  };
  wxUIActionSimulator sim;
  sim.MouseMove(rowCentre(0));
  // Waits up to 3000 ms; if the wait fails, the message shows the tooltip text actually set.
  EXPECT_TRUE(PumpUntil([&] { return pane->GetToolTipText().utf8_string() == longText; }, 3000))
      << "tooltip: \"" << pane->GetToolTipText().utf8_string() << "\"";
  // The screen with the tooltip up, when screenshots are asked for.
  if (const char* shots = std::getenv("PICTORAVELL_SCREENSHOT_DIR"); shots && *shots) {
    PumpFor(1500);  // only when screenshots are asked for: the toolkit's tooltip delay
    // Captures the whole screen into the folder named by the environment variable, only when it is
    // set and not empty.
    testing_support::RunCommand("import -window root " +
                                testing_support::ShellQuote(std::string(shots) + "/message-pane-long-row.png"));
  }
  sim.MouseMove(rowCentre(1));
  // A row that fits in the list clears the tooltip.
  EXPECT_TRUE(PumpUntil([&] { return pane->GetToolTipText().empty(); }, 3000)) << pane->GetToolTipText().utf8_string();
  sim.MouseMove(rowCentre(0));
  // Going back to the long row brings the tooltip back, so it is not shown only once.
  EXPECT_TRUE(PumpUntil([&] { return pane->GetToolTipText().utf8_string() == longText; }, 3000));
  // The pointer moves to 300, 150 from the frame's top-left corner, where the test expects no
  // tooltip.
  sim.MouseMove(f.frame->GetScreenRect().GetTopLeft() + wxPoint(300, 150));
  EXPECT_TRUE(PumpUntil([&] { return pane->GetToolTipText().empty(); }, 3000));
}

TEST(MessagePane, ABrokenStoredHeightFallsBackToTheDefault) {
  // A negative height is stored before the frame exists, so the pane reads it when it is created
  // and must fall back to kDefaultHeight.
  WriteProfileInt("Message Pane", "Height", -5);
  FrameFixture f;
  EXPECT_EQ(f.frame->GetMessagePane()->GetPaneHeight(), CMessagePane::kDefaultHeight);
  InstallProfileStore(nullptr);
}

}  // namespace
