/*
 * Checks the main frame's modes on a shown frame from FrameFixture. Each mode's menu,
 * accelerators, task-pane pages, status layout, client page and drop acceptance are compared with
 * kModeTable, and effect mode is reached only through EnterEffectMode and LeaveEffectMode. Other
 * tests drive the frame with wxWidgets menu, update-UI and char-hook events, or with simulated
 * input while xdotool reports which X windows are visible. The close tests check that closing
 * leaves browse mode first, and that a close asked for under a CStatusScope waits until the scope
 * ends and idle processing runs. Tests that set g_pRecentFileList or the open-file callback set it
 * back to null before they end.
 */
#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/Profile.h"
#include "base/StatusStack.h"
#include "platform/RecentFileList.h"
#include "resources/CommandIds.h"
#include "resources/MenuResources.h"
#include "shell/MainFrame.h"
#include "shell/MainStatusBar.h"
#include "shell/ShellFunctions.h"
#include "shell/FlatToolBar.h"
#include "shell/ModeTabBar.h"
#include "shell/ClientPages.h"
#include "shell/TaskPanePages.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using shell_testing::FrameFixture;
using testing_support::PumpUntil;

// S = shown, H = hidden, for Folders, Documents, Animation, Print, Effect.
// (The Animation page shows only for a document with several frames.)
struct ModeRow {
  int mode;
  // Five letters, one per page in GetPage order 0 to 4, compared as a whole string with
  // PageStates.
  const char* pages;
  int menu;
  // 0 in the preview rows: no accelerator table is installed there, so every key looks up as -1.
  int accelerators;
  int statusLayout;
  // Index that the client book must have selected.
  int clientPage;
  // Expected result of AcceptsDroppedFiles; OnDropFiles refuses files in the modes marked false.
  bool acceptsDrops;
};

// Row 0 must be the mode a new frame starts in, because ExpectMode(kModeTable[0]) checks the fresh
// frame and the frame after LeaveEffectMode. Effect mode has no row because SetMode refuses it.
const ModeRow kModeTable[] = {
    {MODE_VIEW_EDIT, "HSHHH", IDR_MAINFRAME, IDR_MAINFRAME, STATUS_LAYOUT_PIXEL, kDocumentAreaPage, true},
    {MODE_BROWSE, "SHHHH", IDR_BROWSE, IDR_BROWSE_ACCEL, STATUS_LAYOUT_FILES, kBrowsePage, false},
    {MODE_PRINT_PREVIEW, "HSHSH", IDR_PREVIEW, 0, STATUS_LAYOUT_BLANK, kPreviewPage, false},
    {MODE_CONTACT_SHEET, "HHHSH", IDR_PREVIEW, 0, STATUS_LAYOUT_BLANK, kPreviewPage, false},
};

// Asks pages 0 to 4 in turn; for example, a frame in browse mode shows only page 0 and gives
// "SHHHH".
std::string PageStates(CMainFrame* frame) {
  std::string s;
  for (int i = 0; i < 5; ++i) s += frame->GetPage(i)->IsPageShown() ? 'S' : 'H';
  return s;
}

// Every check is an EXPECT, so one call reports all fields that differ, and SCOPED_TRACE tags each
// failure with the mode number.
void ExpectMode(CMainFrame* frame, const ModeRow& row) {
  SCOPED_TRACE("mode " + std::to_string(row.mode));
  EXPECT_EQ(frame->GetMode(), row.mode);
  EXPECT_EQ(PageStates(frame), row.pages);
  EXPECT_EQ(frame->GetInstalledMenu(), row.menu);
  EXPECT_EQ(frame->GetInstalledAccelerators(), row.accelerators);
  EXPECT_EQ(frame->GetMainStatusBar()->GetLayout(), row.statusLayout);
  EXPECT_EQ(frame->GetClientBook()->GetSelection(), row.clientPage);
  EXPECT_EQ(frame->AcceptsDroppedFiles(), row.acceptsDrops);
  ASSERT_NE(frame->GetMenuBar(), nullptr);
}

// Checks every ordered pair of table modes, from==row included, so 16 transitions, each landing on
// the full state of the target row. Switching to the current mode must also succeed for the
// from==row pairs.
TEST(MainFrameModes, EachModeInstallsItsMenuAcceleratorsPagesAndClient) {
  FrameFixture f;
  ExpectMode(f.frame, kModeTable[0]);
  for (const auto& row : kModeTable) {
    for (const auto& from : kModeTable) {
      ASSERT_TRUE(f.frame->SetMode(from.mode));
      ASSERT_TRUE(f.frame->SetMode(row.mode)) << from.mode << " -> " << row.mode;
      ExpectMode(f.frame, row);
    }
  }
}

// The Documents page is collapsible and in print mode only in the preview modes, and it is not
// collapsed on entry. Page 2 is collapsible from the start.
TEST(MainFrameModes, PageFlagsFollowTheMode) {
  FrameFixture f;
  auto* documents = f.frame->GetDocumentsPage();
  EXPECT_FALSE(documents->IsCollapsible());
  EXPECT_FALSE(documents->IsPrintMode());
  EXPECT_TRUE(f.frame->GetPage(2)->IsCollapsible());
  ASSERT_TRUE(f.frame->SetMode(MODE_PRINT_PREVIEW));
  EXPECT_TRUE(documents->IsCollapsible());
  EXPECT_TRUE(documents->IsPrintMode());
  EXPECT_FALSE(documents->IsCollapsed());
  ASSERT_TRUE(f.frame->SetMode(MODE_BROWSE));
  EXPECT_FALSE(documents->IsPrintMode());
  EXPECT_FALSE(f.frame->GetPage(0)->IsCollapsed());
  ASSERT_TRUE(f.frame->SetMode(MODE_CONTACT_SHEET));
  EXPECT_TRUE(documents->IsPrintMode());
}

// Tab 0 is view and edit and tab 1 is browse. Button texts are looked up by toolbar index, and the
// preview toolbar is reused for the contact sheet, which has its own flag.
TEST(MainFrameModes, ModeBarFollowsTheMode) {
  FrameFixture f;
  auto* bar = f.frame->GetModeTabBar();
  EXPECT_EQ(bar->GetSelectedTab(), 0);
  EXPECT_EQ(bar->GetButtonText(0), "Print");
  ASSERT_TRUE(f.frame->SetMode(MODE_BROWSE));
  EXPECT_EQ(bar->GetSelectedTab(), 1);
  EXPECT_EQ(bar->GetToolbarResource(), IDR_BROWSE_TOOLBAR);
  EXPECT_EQ(bar->GetButtonText(10), "Batch");
  EXPECT_EQ(bar->GetButtonText(11), "Email");
  EXPECT_EQ(bar->GetButtonText(12), "Publish");
  EXPECT_EQ(bar->GetButtonText(13), "Slide Show");
  ASSERT_TRUE(f.frame->SetMode(MODE_CONTACT_SHEET));
  EXPECT_EQ(bar->GetToolbarResource(), IDR_PREVIEW_TOOLBAR);
  EXPECT_TRUE(bar->IsContactSheetToolbar());
  EXPECT_EQ(bar->GetButtonText(0), "Exit Print Preview");
  EXPECT_EQ(bar->GetButtonText(2), "Print");
  EXPECT_EQ(bar->GetButtonText(3), "Printer Settings");
  ASSERT_TRUE(f.frame->SetMode(MODE_VIEW_EDIT));
  EXPECT_EQ(bar->GetSelectedTab(), 0);
  // Only 0 and 1 are tabs here, so 7 must leave the selection at 0.
  bar->SelectTab(7);  // out of range: ignored
  EXPECT_EQ(bar->GetSelectedTab(), 0);
}

// Valid SetMode values are the four table modes. MODE_EFFECT, -1 and 5 return false, and a refused
// call leaves the mode unchanged.
TEST(MainFrameModes, SetModeRefusesEffectModeAndValuesOutOfRange) {
  FrameFixture f;
  EXPECT_FALSE(f.frame->SetMode(MODE_EFFECT));
  EXPECT_FALSE(f.frame->SetMode(-1));
  EXPECT_FALSE(f.frame->SetMode(5));
  EXPECT_TRUE(f.frame->SetMode(MODE_VIEW_EDIT));  // the current mode: nothing to do
  EXPECT_EQ(f.frame->GetMode(), MODE_VIEW_EDIT);

  ASSERT_TRUE(f.frame->EnterEffectMode("Blur"));
  EXPECT_EQ(f.frame->GetMode(), MODE_EFFECT);
  EXPECT_EQ(PageStates(f.frame), "HHHHS");
  EXPECT_EQ(f.frame->GetInstalledMenu(), IDR_EFFECT);
  EXPECT_EQ(f.frame->GetInstalledAccelerators(), IDR_EFFECT_ACCEL);
  EXPECT_FALSE(f.frame->AcceptsDroppedFiles());
  // While in effect mode, every value from 0 to 4 is refused, so LeaveEffectMode is the only way
  // out.
  for (int mode : {0, 1, 2, 3, 4}) EXPECT_FALSE(f.frame->SetMode(mode)) << mode;
  EXPECT_FALSE(f.frame->EnterEffectMode("Blur"));
  f.frame->LeaveEffectMode();
  // Leaving effect mode restores the whole view and edit state, not just the mode number.
  ExpectMode(f.frame, kModeTable[0]);

  ASSERT_TRUE(f.frame->SetMode(MODE_BROWSE));
  // From browse, entering effect mode fails, so callers must be in view and edit first.
  EXPECT_FALSE(f.frame->EnterEffectMode("Blur"));  // only from View and Edit
}

// Entering effect mode clears a selection tool such as the wand (the current tool becomes -1), and
// leaving does not restore it. The zoom tool survives effect mode. Selecting the current tool
// again switches it off.
TEST(MainFrameModes, EffectModeSwitchesSelectionToolsOff) {
  FrameFixture f;
  const int wand = CommandId(32807), zoom = CommandId(32806);
  f.frame->SelectTool(wand);
  ASSERT_TRUE(f.frame->EnterEffectMode("Sepia"));
  EXPECT_EQ(f.frame->GetCurrentTool(), -1);
  f.frame->LeaveEffectMode();
  EXPECT_EQ(f.frame->GetCurrentTool(), -1);  // not switched back on
  f.frame->SelectTool(zoom);
  ASSERT_TRUE(f.frame->EnterEffectMode("Sepia"));
  EXPECT_EQ(f.frame->GetCurrentTool(), zoom);
  f.frame->LeaveEffectMode();
  f.frame->SelectTool(zoom);  // a second click switches it off
  EXPECT_EQ(f.frame->GetCurrentTool(), -1);
}

// Browse to print preview must run the browse view's leave step once on the way through view and
// edit. Direct SetMode(MODE_BROWSE) from the start must not count a leave.
TEST(MainFrameModes, EveryChangePassesThroughViewAndEdit) {
  FrameFixture f;
  auto* browse = f.frame->GetBrowseView();
  ASSERT_TRUE(f.frame->SetMode(MODE_BROWSE));
  EXPECT_EQ(browse->GetLeaveCount(), 0);
  ASSERT_TRUE(f.frame->SetMode(MODE_PRINT_PREVIEW));
  EXPECT_EQ(browse->GetLeaveCount(), 1);  // the browse view's leave operation ran
  EXPECT_EQ(f.frame->GetMode(), MODE_PRINT_PREVIEW);
}

// GetAcceleratorCommand returns the command bound to a modifier and key in the installed table, or
// -1 when the table has none. Ctrl+` switches between view and edit and browse, and browse has no
// Ctrl+O.
TEST(MainFrameModes, AcceleratorsOfEachMode) {
  FrameFixture f;
  struct Case {
    int mode;
    int flags;
    int key;
    int command;
  };
  const Case cases[] = {
      {MODE_VIEW_EDIT, wxACCEL_CTRL, 'O', ID_FILE_OPEN},
      {MODE_VIEW_EDIT, wxACCEL_CTRL, '`', ID_BROWSE_PHOTOS},
      {MODE_VIEW_EDIT, wxACCEL_CTRL, WXK_NUMPAD_ADD, ID_ZOOM_IN},
      {MODE_BROWSE, wxACCEL_CTRL, '`', ID_VIEW_EDIT_IMAGES},
      {MODE_BROWSE, wxACCEL_NORMAL, WXK_F5, ID_BROWSE_REFRESH},
      {MODE_BROWSE, wxACCEL_CTRL, WXK_F5, ID_BROWSE_RELOAD_ALL},
      {MODE_BROWSE, wxACCEL_CTRL, 'A', ID_BROWSE_SELECT_ALL},
      {MODE_BROWSE, wxACCEL_NORMAL, WXK_F11, ID_SLIDE_SHOW},
      {MODE_BROWSE, wxACCEL_CTRL, 'O', -1},
      {MODE_PRINT_PREVIEW, wxACCEL_CTRL, 'Q', -1},
  };
  // Each case first switches to its mode so that mode's table is installed before the lookup.
  for (const auto& c : cases) {
    ASSERT_TRUE(f.frame->SetMode(c.mode));
    EXPECT_EQ(f.frame->GetAcceleratorCommand(c.flags, c.key), c.command) << c.mode << " key " << c.key;
  }
  ASSERT_TRUE(f.frame->SetMode(MODE_VIEW_EDIT));
  // Effect mode has its own table: F10 and Ctrl+W are bound there, and Ctrl+O from view and edit
  // is not.
  ASSERT_TRUE(f.frame->EnterEffectMode("Blur"));
  EXPECT_EQ(f.frame->GetAcceleratorCommand(wxACCEL_NORMAL, WXK_F10), ID_BEST_FIT);
  EXPECT_EQ(f.frame->GetAcceleratorCommand(wxACCEL_CTRL, 'W'), ID_FILE_CLOSE);
  EXPECT_EQ(f.frame->GetAcceleratorCommand(wxACCEL_CTRL, 'O'), -1);
  f.frame->LeaveEffectMode();
}

// The accelerator and menu commands reach the frame and switch modes.
TEST(MainFrameModes, ModeCommandsSwitchModes) {
  FrameFixture f;
  // Sends the command through the frame's event handler, the same path a menu pick or an
  // accelerator takes.
  auto send = [&](int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    f.frame->GetEventHandler()->ProcessEvent(event);
  };
  send(ID_BROWSE_PHOTOS);
  EXPECT_EQ(f.frame->GetMode(), MODE_BROWSE);
  send(ID_VIEW_EDIT_IMAGES);
  EXPECT_EQ(f.frame->GetMode(), MODE_VIEW_EDIT);
  ASSERT_TRUE(f.frame->SetMode(MODE_PRINT_PREVIEW));
  // Closing the preview returns to view and edit, not to the mode the preview was entered from.
  send(ID_PREVIEW_CLOSE);
  EXPECT_EQ(f.frame->GetMode(), MODE_VIEW_EDIT);
}

// wxMenuBar::FindItem also searches submenus, so each id is checked anywhere in the installed bar.
TEST(MainFrameModes, MenusOfEachModeHoldTheirCommands) {
  FrameFixture f;
  struct Case {
    int mode;
    std::vector<int> present;
    std::vector<int> absent;
  };
  const Case cases[] = {
      {MODE_VIEW_EDIT, {ID_FILE_OPEN, ID_FILE_MRU_FIRST, ID_APP_EXIT, ID_VIEW_MESSAGE_PANE, ID_DISPLAY_COMMENTS},
       {ID_VIEW_EDIT_IMAGES, ID_PREVIEW_CLOSE}},
      {MODE_BROWSE, {ID_VIEW_EDIT_IMAGES, ID_BROWSE_DELETE, ID_SORT_REVERSE, ID_ADD_FAVORITE, ID_APP_EXIT},
       {ID_FILE_OPEN, ID_PREVIEW_CLOSE}},
      {MODE_PRINT_PREVIEW, {ID_PREVIEW_CLOSE, ID_FILE_PRINT, ID_APP_EXIT}, {ID_FILE_OPEN, ID_BROWSE_DELETE}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(f.frame->SetMode(c.mode));
    wxMenuBar* bar = f.frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    for (int id : c.present) EXPECT_NE(bar->FindItem(id), nullptr) << c.mode << " " << id;
    for (int id : c.absent) EXPECT_EQ(bar->FindItem(id), nullptr) << c.mode << " " << id;
  }
  ASSERT_TRUE(f.frame->SetMode(MODE_VIEW_EDIT));
  ASSERT_TRUE(f.frame->EnterEffectMode("Blur"));
  // The effect menu bar replaces the view and edit bar: Best Fit is there and Open is not, and
  // leaving brings Open back.
  EXPECT_NE(f.frame->GetMenuBar()->FindItem(ID_BEST_FIT), nullptr);
  EXPECT_EQ(f.frame->GetMenuBar()->FindItem(ID_FILE_OPEN), nullptr);
  f.frame->LeaveEffectMode();
  EXPECT_NE(f.frame->GetMenuBar()->FindItem(ID_FILE_OPEN), nullptr);
}

// With no recent-file list, the first recent-file slot holds a disabled item with a placeholder
// label.
TEST(MainFrameModes, RecentFileItemIsDisabledWithoutAList) {
  FrameFixture f;
  wxMenuItem* item = f.frame->GetMenuBar()->FindItem(ID_FILE_MRU_FIRST);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetItemLabelText(), "Recent File");
  EXPECT_FALSE(item->IsEnabled());
}

TEST(MainFrameClose, ClosingInBrowseLeavesTheModeFirst) {
  // Uses its own frame rather than FrameFixture so the test controls when it closes.
  auto* frame = new CMainFrame(nullptr);
  frame->Show();
  PumpUntil([&] { return frame->IsShownOnScreen(); });
  ASSERT_TRUE(frame->SetMode(MODE_BROWSE));
  // Close succeeds at once, and by the time it returns the browse view's leave step has run and
  // the mode is back to view and edit.
  EXPECT_TRUE(frame->Close());
  // The window itself goes at the next idle time; the mode was left on the way.
  EXPECT_EQ(frame->GetBrowseView()->GetLeaveCount(), 1);
  EXPECT_EQ(frame->GetMode(), MODE_VIEW_EDIT);
  // DestroyFrame finishes the deferred destruction, which must clear g_pMainFrame.
  shell_testing::DestroyFrame(frame);
  EXPECT_EQ(g_pMainFrame, nullptr);
}

TEST(MainFrameClose, CloseDuringALongOperationIsCarriedOutAfterIt) {
  // Clears the status stack so status state from other tests does not affect the close veto.
  ResetStatusStack();
  auto* frame = new CMainFrame(nullptr);
  frame->Show();
  PumpUntil([&] { return frame->IsShownOnScreen(); });
  int checksAfterRequest = 0;
  {
    CStatusScope scope("Reading big.tif...");
    // Before any close request, the abort check reports false.
    EXPECT_FALSE(CheckUserAbort());
    // While a CStatusScope is active, Close is refused but remembered as a request, and the frame
    // stays alive.
    EXPECT_FALSE(frame->Close());  // vetoed: the operation runs
    EXPECT_TRUE(IsCloseRequested());
    EXPECT_EQ(g_pMainFrame, frame);
    // After the request, each of the three checks returns true, so a long loop stops at its next
    // check.
    for (int row = 0; row < 3; ++row)
      if (CheckUserAbort()) ++checksAfterRequest;
    testing_support::PumpFor(50);
    // Pumping events inside the scope still must not destroy the frame.
    EXPECT_EQ(g_pMainFrame, frame);  // still there while the operation unwinds
  }
  EXPECT_EQ(checksAfterRequest, 3);
  // Once the scope ends, idle processing carries out the close; the loop runs idle each pass until
  // the global pointer is null.
  EXPECT_TRUE(PumpUntil([] {
    wxTheApp->ProcessIdle();
    return g_pMainFrame == nullptr;
  }));
  // Carrying out the close clears the request flag.
  EXPECT_FALSE(IsCloseRequested());
  ResetStatusStack();
}

}  // namespace

namespace {

TEST(MainFrameKeys, TabIsSwallowedInEffectModeOnly) {
  FrameFixture f;
  // Sends a Tab char-hook event and reports whether the frame's handler skipped it (passed it on
  // to child windows). In effect mode the handler keeps Tab instead.
  auto tabReachesWindows = [&] {
    wxKeyEvent event(wxEVT_CHAR_HOOK);
    event.m_keyCode = WXK_TAB;
    event.SetEventObject(f.frame);
    f.frame->GetEventHandler()->ProcessEvent(event);
    return event.GetSkipped();
  };
  EXPECT_TRUE(tabReachesWindows());
  ASSERT_TRUE(f.frame->EnterEffectMode("Emboss"));
  EXPECT_FALSE(tabReachesWindows());
  f.frame->LeaveEffectMode();
  EXPECT_TRUE(tabReachesWindows());
}

// UpdatePopupMenu runs the frame's update-UI handlers on each item, submenu items included. An
// item that no handler enables, like Delete here, ends disabled, and the empty message pane
// disables Clear.
TEST(MainFramePopups, UpdatePopupMenuRunsTheFramesUpdateHandlers) {
  FrameFixture f;
  wxMenu menu;
  menu.AppendCheckItem(ID_VIEW_MESSAGE_PANE, "Message Pane");
  menu.Append(ID_CLEAR_MESSAGE_PANE, "Clear Message Pane");
  menu.AppendSeparator();
  auto* sub = new wxMenu;
  sub->AppendCheckItem(ID_TOOL_ZOOM, "Zoom");
  sub->Append(ID_BROWSE_DELETE, "Delete");  // nobody handles it here
  menu.AppendSubMenu(sub, "Tools");
  f.frame->ShowMessagePane(true);
  f.frame->SelectTool(ID_TOOL_ZOOM);
  UpdatePopupMenu(&menu, f.frame);
  EXPECT_TRUE(menu.IsChecked(ID_VIEW_MESSAGE_PANE));
  EXPECT_FALSE(menu.IsEnabled(ID_CLEAR_MESSAGE_PANE));  // the pane is empty
  EXPECT_TRUE(menu.IsChecked(ID_TOOL_ZOOM));
  EXPECT_FALSE(menu.IsEnabled(ID_BROWSE_DELETE));
  // Selecting zoom again switches it back off.
  f.frame->SelectTool(ID_TOOL_ZOOM);
}

// The placement rectangle is left, top, right, bottom, so 40..840 by 30..630 gives an 800 by 600
// frame. The size is applied asynchronously, so the test pumps until it shows.
TEST(MainFramePlacement, PlacementRoundTripsThroughTheFrame) {
  FrameFixture f;
  WINDOWPLACEMENT p;
  p.showCmd = kShowNormal;
  p.left = 40;
  p.top = 30;
  p.right = 840;
  p.bottom = 630;
  f.frame->ApplyPlacement(p);
  PumpUntil([&] { return f.frame->GetSize() == wxSize(800, 600); });
  WINDOWPLACEMENT q;
  f.frame->GetPlacement(q);
  EXPECT_EQ(q.showCmd, kShowNormal);
  EXPECT_EQ(q.right - q.left, 800);
  EXPECT_EQ(q.bottom - q.top, 600);

  // A placement far off every display comes back onto one.
  p.left = 50000;
  p.top = 50000;
  p.right = 50800;
  p.bottom = 50600;
  f.frame->ApplyPlacement(p);
  f.frame->GetPlacement(q);
  // A rectangle at 50000 has to be moved back, so the check only asks that left and top end below
  // 5000.
  EXPECT_LT(q.left, 5000);
  EXPECT_LT(q.top, 5000);
}

}  // namespace

namespace {

// Add puts the newest path first, so after 1, 2, 3 the first slot shows "1 /p/3.gif". Only three
// slots get items, and the fourth id is absent.
TEST(MainFrameRecentFiles, FileMenuListsTheRecentFiles) {
  CRecentFileList list("Recent File List", "File%d", 4, 30);
  list.SetEmptyText("Recent File");
  for (const char* path : {"/p/1.gif", "/p/2.gif", "/p/3.gif"}) list.Add(path);
  // Points the global at a local list; it is reset to null after the fixture's frame has gone and
  // before the list goes out of scope.
  g_pRecentFileList = &list;
  {
    FrameFixture f;
    wxMenuBar* bar = f.frame->GetMenuBar();
    for (int i = 0; i < 3; ++i) {
      wxMenuItem* item = bar->FindItem(ID_FILE_MRU_FIRST + i);
      ASSERT_NE(item, nullptr) << i;
      EXPECT_EQ(item->GetItemLabel().utf8_string(), list.GetDisplayName(i));
    }
    EXPECT_EQ(bar->FindItem(ID_FILE_MRU_FIRST + 3), nullptr);
    EXPECT_EQ(bar->FindItem(ID_FILE_MRU_FIRST)->GetItemLabelText(), "1 /p/3.gif");

    // The list shrinks at run time: the menu follows at its next update.
    list.SetSize(1);
    ASSERT_TRUE(f.frame->SetMode(MODE_BROWSE));
    ASSERT_TRUE(f.frame->SetMode(MODE_VIEW_EDIT));
    EXPECT_NE(bar->FindItem(ID_FILE_MRU_FIRST), nullptr);
    EXPECT_EQ(bar->FindItem(ID_FILE_MRU_FIRST + 1), nullptr);

    // An empty list falls back to the disabled placeholder item.
    list.Clear();
    ASSERT_TRUE(f.frame->SetMode(MODE_BROWSE));
    ASSERT_TRUE(f.frame->SetMode(MODE_VIEW_EDIT));
    EXPECT_EQ(bar->FindItem(ID_FILE_MRU_FIRST)->GetItemLabelText(), "Recent File");
    EXPECT_FALSE(bar->FindItem(ID_FILE_MRU_FIRST)->IsEnabled());
  }
  g_pRecentFileList = nullptr;
}

// The windows the X display shows now, by id, with their heights.
std::map<std::string, int> VisibleWindows() {
  // Lists the visible window ids one per line, then asks for each one's geometry in shell form and
  // reads the number after "HEIGHT=" (7 characters). Ids whose geometry command fails or that have
  // no HEIGHT are left out.
  std::string ids;
  testing_support::RunCommand("xdotool search --onlyvisible --name '' 2>/dev/null", &ids);
  std::map<std::string, int> out;
  std::istringstream in(ids);
  for (std::string id; std::getline(in, id);) {
    std::string geometry;
    if (id.empty() || testing_support::RunCommand("xdotool getwindowgeometry --shell " + id, &geometry) != 0) continue;
    const size_t at = geometry.find("HEIGHT=");
    if (at != std::string::npos) out[id] = std::atoi(geometry.c_str() + at + 7);
  }
  return out;
}

// Opens the File menu with Alt+F and gives the height of the window that
// came up for it and went with Escape (the menu; 0: none).
int FileMenuHeight(CMainFrame* frame, const std::string& shot) {
  // Moves the pointer into the frame first and takes a baseline of visible windows. It then waits
  // up to 3 s for a new window after Alt+F, and lets it settle for 200 ms. A root-window
  // screenshot is saved only if the screenshot directory variable is set and not empty.
  wxUIActionSimulator sim;
  sim.MouseMove(frame->GetScreenRect().GetPosition() + wxPoint(300, 300));
  testing_support::PumpFor(100);
  const std::map<std::string, int> before = VisibleWindows();
  sim.Char('f', wxMOD_ALT);
  std::map<std::string, int> opened;
  PumpUntil([&] {
    testing_support::PumpFor(50);
    opened = VisibleWindows();
    return opened.size() > before.size();
  }, 3000);
  testing_support::PumpFor(200);  // the menu as it settles
  opened = VisibleWindows();
  if (const char* shots = std::getenv("PICTORAVELL_SCREENSHOT_DIR"); shots && *shots)
    testing_support::RunCommand("import -window root " + testing_support::ShellQuote(std::string(shots) + "/" + shot));
  // Escape closes the menu; the wait ends once fewer windows are visible than while it was open.
  sim.Char(WXK_ESCAPE);
  std::map<std::string, int> closed;
  PumpUntil([&] {
    testing_support::PumpFor(50);
    closed = VisibleWindows();
    return closed.size() < opened.size();
  }, 3000);
  int height = 0;
  // The menu is a window missing from the baseline and gone after Escape. If several qualify, the
  // tallest one is taken, and 0 means none was found.
  for (const auto& [id, h] : opened)
    if (!before.count(id) && !closed.count(id)) height = std::max(height, h);
  return height;
}

// Recent files added while the program runs (a second start hands over
// more files): the File menu opens tall enough for all ten and Exit.
TEST(MainFrameRecentFiles, TheFileMenuHasRoomForTenRecentFiles) {
  // Needs xdotool to read window heights. The list holds up to 10 entries and starts with one, so
  // the first measurement has a single recent-file item.
  REQUIRE_TOOL("xdotool");
  CRecentFileList list("Recent File List", "File%d", 10, 30);
  list.SetEmptyText("Recent File");
  list.Add("/p/0.gif");
  g_pRecentFileList = &list;
  {
    FrameFixture f;
    const int one = FileMenuHeight(f.frame, "file-menu-one-recent-file.png");
    ASSERT_GT(one, 0);
    // Adds nine more while the frame is open, so the menu must pick them up with no mode change.
    for (int i = 1; i < 10; ++i) list.Add("/p/" + std::to_string(i) + ".gif");
    testing_support::PumpFor(100);
    const int ten = FileMenuHeight(f.frame, "file-menu-ten-recent-files.png");
    // Nine more items of at least 16 pixels each, and all on the screen.
    EXPECT_GE(ten - one, 9 * 16) << one << " " << ten;
    EXPECT_LE(ten, wxGetDisplaySize().y);
    EXPECT_TRUE(f.frame->GetMenuBar()->FindItem(ID_FILE_MRU_FIRST + 9));
  }
  g_pRecentFileList = nullptr;
}

// The menu bar changes while one of its menus is open (a second start hands
// over a document, the mode changes): the open menu goes down with its bar,
// and neither then nor when the window closes does the toolkit complain.
TEST(MainFrameMenus, AMenuOpenWhileTheMenuBarChangesGoesDownWithIt) {
  REQUIRE_TOOL("xdotool");
  // Captures the program's stderr for the whole block, frame teardown included, so toolkit
  // warnings printed during destruction are also checked.
  testing_support::StderrCapture stderrOfTheProgram;
  {
    FrameFixture f;
    wxUIActionSimulator sim;
    sim.MouseMove(f.frame->GetScreenRect().GetPosition() + wxPoint(300, 300));
    testing_support::PumpFor(100);
    // Baseline window count before the File menu opens; the menu shows as one more visible window.
    const size_t before = VisibleWindows().size();
    const auto menuWindows = [] {
      testing_support::PumpFor(50);
      return VisibleWindows().size();
    };
    sim.Char('f', wxMOD_ALT);
    ASSERT_TRUE(PumpUntil([&] { return menuWindows() > before; }, 3000)) << "the File menu did not open";
    // Replacing the menu bar while its menu is open must close that menu within 3 s.
    ASSERT_TRUE(f.frame->SetMode(MODE_BROWSE));
    EXPECT_TRUE(PumpUntil([&] { return menuWindows() == before; }, 3000)) << "the old bar's menu stays open";
    ASSERT_TRUE(f.frame->SetMode(MODE_VIEW_EDIT));
    EXPECT_EQ(f.frame->GetInstalledMenu(), IDR_MAINFRAME);
  }
  const std::string text = stderrOfTheProgram.Text();
  EXPECT_EQ(text.find("invalid cast"), std::string::npos) << text;
  // Either text on stderr counts as the toolkit complaining about the menu swap.
  EXPECT_EQ(text.find("CRITICAL"), std::string::npos) << text;
}

}  // namespace

namespace {

TEST(MainFrameDrops, DroppedFilesOpenInViewAndEditOnly) {
  std::vector<std::string> opened;
  // Replaces the frame's open-file step with one that records each path in order and reports
  // success.
  CMainFrame::SetOpenFileCallback([&](const std::string& path) {
    opened.push_back(path);
    return true;
  });
  {
    FrameFixture f;
    EXPECT_NE(f.frame->GetDropTarget(), nullptr);
    // In view and edit, OnDropFiles opens every dropped path in the order given and returns true.
    EXPECT_TRUE(f.frame->OnDropFiles({"/p/a.png", "/p/b.gif"}));
    EXPECT_EQ(opened, (std::vector<std::string>{"/p/a.png", "/p/b.gif"}));
    ASSERT_TRUE(f.frame->SetMode(MODE_BROWSE));
    // Browse and effect mode refuse drops without opening anything, so the count stays 2.
    EXPECT_FALSE(f.frame->OnDropFiles({"/p/c.png"}));
    ASSERT_TRUE(f.frame->SetMode(MODE_VIEW_EDIT));
    ASSERT_TRUE(f.frame->EnterEffectMode("Blur"));
    EXPECT_FALSE(f.frame->OnDropFiles({"/p/d.png"}));
    f.frame->LeaveEffectMode();
    EXPECT_EQ(opened.size(), 2u);
  }
  // Clears the callback so later tests do not call into this test's dead locals.
  CMainFrame::SetOpenFileCallback(nullptr);
}

TEST(MainFrameTabs, ClickingATabSwitchesTheMode) {
  FrameFixture f;
  CModeTabBar* bar = f.frame->GetModeTabBar();
  // A press 5 pixels inside a tab's rectangle is enough to select it, switch the frame's mode and
  // swap the toolbar.
  bar->MouseDown(bar->GetTabRect(1).GetPosition() + wxPoint(5, 5));
  EXPECT_EQ(f.frame->GetMode(), MODE_BROWSE);
  EXPECT_EQ(bar->GetSelectedTab(), 1);
  EXPECT_EQ(bar->GetToolbarResource(), IDR_BROWSE_TOOLBAR);
  bar->MouseDown(bar->GetTabRect(0).GetPosition() + wxPoint(5, 5));
  EXPECT_EQ(f.frame->GetMode(), MODE_VIEW_EDIT);
  EXPECT_EQ(bar->GetToolbarResource(), IDR_MAINFRAME);
}

}  // namespace

namespace {

TEST(MainFrameBars, ViewCommandsShowAndHideTheBars) {
  FrameFixture f;
  auto send = [&](int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    f.frame->GetEventHandler()->ProcessEvent(event);
  };
  // Sends an update-UI event for the id and returns the check state the frame's handler set.
  auto checked = [&](int id) {
    wxUpdateUIEvent event(id);
    event.SetEventObject(f.frame);
    f.frame->GetEventHandler()->ProcessEvent(event);
    return event.GetChecked();
  };
  ASSERT_TRUE(f.frame->IsToolbarShown());
  EXPECT_TRUE(checked(ID_VIEW_TOOLBAR));
  // Hiding the toolbar also hides the mode tab bar, and the check mark follows; a second send
  // shows it again.
  send(ID_VIEW_TOOLBAR);
  EXPECT_FALSE(f.frame->IsToolbarShown());
  EXPECT_FALSE(f.frame->GetModeTabBar()->IsShown());
  EXPECT_FALSE(checked(ID_VIEW_TOOLBAR));
  send(ID_VIEW_TOOLBAR);
  EXPECT_TRUE(f.frame->GetModeTabBar()->IsShown());

  EXPECT_TRUE(checked(ID_VIEW_STATUS_BAR));
  send(ID_VIEW_STATUS_BAR);
  EXPECT_FALSE(f.frame->GetMainStatusBar()->IsShown());
  EXPECT_FALSE(checked(ID_VIEW_STATUS_BAR));
  send(ID_VIEW_STATUS_BAR);
  EXPECT_TRUE(f.frame->GetMainStatusBar()->IsShown());
}

}  // namespace

namespace {

// Whether the frame's update handlers enable and check a command.
struct CommandState {
  // set is whether a handler called Enable, and enabled only means something when set is true.
  // checked is true only if a handler both set the check and checked it.
  bool set, enabled, checked;
};

// Goes through ProcessWindowEvent so the frame's own handler tables answer, as they would for a
// menu or toolbar.
CommandState StateOf(CMainFrame* frame, int id) {
  wxUpdateUIEvent event(id);
  event.SetEventObject(frame);
  frame->ProcessWindowEvent(event);
  return {event.GetSetEnabled(), event.GetEnabled(), event.GetSetChecked() && event.GetChecked()};
}

void SendCommand(CMainFrame* frame, int id) {
  wxCommandEvent event(wxEVT_MENU, id);
  event.SetEventObject(frame);
  frame->ProcessWindowEvent(event);
}

// Every tool from its toolbar button (a real click) and from the menu: the
// check mark follows the current tool, a second choice switches it off, and
// in effect mode only the selection tools are disabled.
TEST(MainFrameCommandRules, ToolsFromTheToolbarAndTheMenu) {
  // Each tool is picked with a real click 6 pixels inside its toolbar button, then toggled twice
  // from the menu, then checked in effect mode. The end of the loop switches the tool off again so
  // the next one starts from no tool.
  FrameFixture f;
  struct Tool {
    int id;
    bool offInEffectMode;
  };
  const Tool tools[] = {{ID_TOOL_RECT_SELECT, true},
                        {ID_TOOL_MAGIC_WAND, true},
                        {ID_TOOL_FREE_SCROLL, false},
                        {ID_TOOL_ZOOM, false},
                        {ID_TOOL_MOVE, false}};
  CTrueColorToolBar* toolbar = f.frame->GetModeTabBar()->GetToolBar();
  wxUIActionSimulator sim;
  for (const Tool& tool : tools) {
    SCOPED_TRACE("tool " + std::to_string(tool.id));
    // A negative index means the tool has no button on this toolbar.
    const int index = toolbar->CommandToIndex(tool.id);
    ASSERT_GE(index, 0);
    EXPECT_TRUE(StateOf(f.frame, tool.id).enabled);
    sim.MouseMove(toolbar->ClientToScreen(toolbar->GetItemRect(index).GetPosition() + wxPoint(6, 6)));
    testing_support::PumpFor(30);
    sim.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return f.frame->GetCurrentTool() == tool.id; }));
    EXPECT_TRUE(StateOf(f.frame, tool.id).checked);
    // The toolbar's check states are refreshed only when asked, so the update runs before the
    // button is read.
    toolbar->UpdateButtonStates();
    EXPECT_TRUE(toolbar->GetItem(index).checked);
    for (const Tool& other : tools)
      if (other.id != tool.id) {
        EXPECT_FALSE(StateOf(f.frame, other.id).checked);
      }
    SendCommand(f.frame, tool.id);  // the menu item again: no tool
    EXPECT_EQ(f.frame->GetCurrentTool(), -1);
    EXPECT_FALSE(StateOf(f.frame, tool.id).checked);
    SendCommand(f.frame, tool.id);
    EXPECT_EQ(f.frame->GetCurrentTool(), tool.id);
    ASSERT_TRUE(f.frame->EnterEffectMode("Sepia"));
    // In effect mode the handler must decide the enabled state: selection tools are disabled, and
    // the others stay enabled.
    const CommandState inEffect = StateOf(f.frame, tool.id);
    EXPECT_TRUE(inEffect.set);
    EXPECT_EQ(inEffect.enabled, !tool.offInEffectMode);
    f.frame->LeaveEffectMode();
    // Effect mode may already have cleared a selection tool, so it is switched off only if it is
    // still current.
    if (f.frame->GetCurrentTool() == tool.id) SendCommand(f.frame, tool.id);
  }
}

// New and Open are refused in effect mode before the application sees them.
TEST(MainFrameCommandRules, NewAndOpenAreOffInEffectMode) {
  // In effect mode the frame's handler explicitly disables New and Open. Outside it, the frame
  // must not disable them and leaves the choice to later handlers.
  FrameFixture f;
  for (int id : {ID_FILE_NEW, ID_FILE_OPEN}) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(f.frame->EnterEffectMode("Blur"));
    const CommandState state = StateOf(f.frame, id);
    EXPECT_TRUE(state.set);
    EXPECT_FALSE(state.enabled);
    f.frame->LeaveEffectMode();
    const CommandState after = StateOf(f.frame, id);
    EXPECT_FALSE(after.set && !after.enabled);  // left to the application
  }
}

// The mnemonic of a label: the letter after a single '&', 0 without one.
wxChar Mnemonic(const wxString& label) {
  // i + 1 < length ignores a trailing '&'. For "Save && &Close", the "&&" pair is stepped over as
  // a literal ampersand and the result is 'c'. Letters are lower-cased, so "&File" and "&find"
  // collide.
  for (size_t i = 0; i + 1 < label.length(); ++i) {
    if (label[i] != '&') continue;
    if (label[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<wxChar>(wxTolower(label[i + 1]));
  }
  return 0;
}

// Every mnemonic used twice in one menu (its submenus each by themselves),
// as "where: letter".
void CollectDuplicateMnemonics(const wxMenu* menu, const std::string& where, std::vector<std::string>& found) {
  // Each menu has its own count, and each submenu gets a fresh map through recursion. A letter is
  // reported once, when it is seen the second time, however often it repeats.
  std::map<wxChar, int> seen;
  for (const wxMenuItem* item : menu->GetMenuItems()) {
    if (item->IsSeparator()) continue;
    // Text after the tab is the accelerator, which is not part of the mnemonic.
    const wxChar letter = Mnemonic(item->GetItemLabel().BeforeFirst('\t'));
    if (letter && ++seen[letter] == 2) found.push_back(where + ": " + wxString(letter).utf8_string());
    if (item->GetSubMenu())
      CollectDuplicateMnemonics(item->GetSubMenu(), where + " > " + item->GetItemLabelText().utf8_string(), found);
  }
}

// Checks top-level menu labels against each other, then each menu with its own items.
void CollectDuplicateMnemonics(const wxMenuBar* bar, const std::string& where, std::vector<std::string>& found) {
  std::map<wxChar, int> seen;
  for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
    const wxChar letter = Mnemonic(bar->GetMenuLabel(i));
    if (letter && ++seen[letter] == 2) found.push_back(where + ": " + wxString(letter).utf8_string());
    CollectDuplicateMnemonics(bar->GetMenu(i), where + " > " + bar->GetMenuLabelText(i).utf8_string(), found);
  }
}

TEST(MainFrameModes, NoMenuOfAnyModeUsesAMnemonicTwice) {
  // Alt+F and then a letter must reach one item: every menu bar, pop-up menu
  // and submenu has each underlined letter once.
  std::vector<std::string> found;
  // First the resource menu bars and pop-up menus as created, each owned by a unique_ptr and freed
  // after checking.
  for (const int id : {IDR_MAINFRAME, IDR_DOCUMENT, IDR_BROWSE, IDR_PREVIEW, IDR_EFFECT}) {
    std::unique_ptr<wxMenuBar> bar(CreateMenuBarResource(id));
    ASSERT_TRUE(bar) << id;
    CollectDuplicateMnemonics(bar.get(), "menu bar " + std::to_string(id), found);
  }
  for (const int id : {IDR_HOME_CONTEXT, IDR_ORGANIZE_CONTEXT}) {
    std::unique_ptr<wxMenu> menu(CreatePopupMenuResource(id));
    ASSERT_TRUE(menu) << id;
    CollectDuplicateMnemonics(menu.get(), "pop-up menu " + std::to_string(id), found);
  }
  // The menus as each mode installs them, with what they add at run time.
  FrameFixture f;
  // Then the bars the frame installs, through the same table so every table mode is covered.
  for (const auto& row : kModeTable) {
    ASSERT_TRUE(f.frame->SetMode(row.mode));
    CollectDuplicateMnemonics(f.frame->GetMenuBar(), "mode " + std::to_string(row.mode), found);
  }
  ASSERT_TRUE(f.frame->SetMode(MODE_VIEW_EDIT));
  ASSERT_TRUE(f.frame->EnterEffectMode("Blur"));
  CollectDuplicateMnemonics(f.frame->GetMenuBar(), "effect mode", found);
  f.frame->LeaveEffectMode();
  std::ostringstream all;
  for (const auto& where : found) all << where << "\n";
  EXPECT_TRUE(found.empty()) << all.str();
}

}  // namespace
