// The document area shows its documents as tabs: the frame's title names the
// shown one, Ctrl+Tab, Ctrl+F6 and Ctrl+PgUp/PgDn typed on the X display
// switch among them, the shown view takes the keyboard focus (also after a
// close), and a tab carries the file name with the modified mark.

#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "editor/PictoravellDoc.h"
#include "editor/PictoravellView.h"
#include "formats/ImageFile.h"
#include "resources/CommandIds.h"
#include "shell/EventPump.h"
#include "shell/DocumentTabs.h"
#include "shell/TaskPanePages.h"
#include "shell/ToolkitWidgets.h"
#include "tests/editor/EditorTestSupport.h"

namespace {

using namespace editor_testing;
using testing_support::PumpFor;
using testing_support::PumpUntil;
using testing_support::TempDir;

std::string TabText(CMainFrame* frame, int index) {
  return frame->GetDocumentTabs()->GetPageText(static_cast<size_t>(index)).utf8_string();
}

TEST(DocumentTabs, ThreeDocumentsAsTabsSwitchedByTheKeyboard) {
  DocumentWindowFixture f;
  f.frame->SetSize(1000, 700);
  TempDir dir;
  CPictoravellDoc* docs[3];
  const char* names[] = {"harbour.bmp", "meadow.bmp", "sunset.bmp"};
  const uint8_t colours[3][3] = {{30, 90, 200}, {40, 170, 60}, {230, 120, 40}};
  for (int i = 0; i < 3; ++i) {
    docs[i] = OpenImageDocument(WriteBmp(dir, names[i], SolidImage(320, 200, colours[i][0], colours[i][1], colours[i][2])));
    ASSERT_TRUE(docs[i]);
  }
  PumpFor(100);
  ASSERT_EQ(f.frame->GetDocumentWindowCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(TabText(f.frame, i), names[i]);
  // The last opened is shown, named in the title, active and focused.
  EXPECT_EQ(f.frame->GetDocumentTabs()->GetSelection(), 2);
  EXPECT_EQ(f.frame->GetTitle(), "Pictoravell - sunset.bmp");
  EXPECT_EQ(f.frame->GetActiveDocument(), docs[2]);
  EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == f.ViewOf(docs[2])->GetViewWindow(); }, 1000));

  if (const char* shots = std::getenv("PICTORAVELL_SCREENSHOT_DIR"); shots && *shots) {
    f.frame->Raise();
    PumpFor(300);
    const wxRect r = f.frame->GetScreenRect();
    testing_support::RunCommand("import -window root -crop " + std::to_string(r.width) + "x" +
                                std::to_string(r.height) + "+" + std::to_string(r.x) + "+" + std::to_string(r.y) +
                                " " + testing_support::ShellQuote(std::string(shots) + "/tabs-three-documents.png"));
  }

  wxWindow* over = f.ViewOf(docs[2])->GetViewWindow();
  const struct {
    int key, modifiers, shown;
  } steps[] = {
      {WXK_TAB, wxMOD_CONTROL, 0},                    // round to the first
      {WXK_TAB, wxMOD_CONTROL, 1},
      {WXK_TAB, wxMOD_CONTROL | wxMOD_SHIFT, 0},      // back
      {WXK_PAGEUP, wxMOD_CONTROL, 2},                 // back, round
      {WXK_PAGEDOWN, wxMOD_CONTROL, 0},
      {WXK_F6, wxMOD_CONTROL, 1},
  };
  for (const auto& s : steps) {
    TypeOver(over, s.key, s.modifiers);
    EXPECT_TRUE(PumpUntil([&] { return f.frame->GetDocumentTabs()->GetSelection() == s.shown; }, 2000))
        << s.key << " " << s.modifiers << " shows " << f.frame->GetDocumentTabs()->GetSelection();
    EXPECT_EQ(f.frame->GetTitle(), std::string("Pictoravell - ") + names[s.shown]);
    EXPECT_EQ(f.frame->GetActiveDocument(), docs[s.shown]);
    EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == f.ViewOf(docs[s.shown])->GetViewWindow(); }, 1000));
    over = f.ViewOf(docs[s.shown])->GetViewWindow();
  }

  // A change marks the tab and the window title alike; a save takes both marks away.
  docs[1]->Modify(true);
  EXPECT_EQ(TabText(f.frame, 1), "meadow.bmp *");
  EXPECT_EQ(f.frame->GetTitle(), "Pictoravell - meadow.bmp *");
  docs[1]->Modify(false);
  EXPECT_EQ(TabText(f.frame, 1), "meadow.bmp");
  EXPECT_EQ(f.frame->GetTitle(), "Pictoravell - meadow.bmp");
  // An edit made with a key marks them too.
  TypeOver(over, 'I', wxMOD_CONTROL);  // Invert Colors
  EXPECT_TRUE(PumpUntil([&] { return f.frame->GetTitle() == "Pictoravell - meadow.bmp *"; }, 2000)) << f.frame->GetTitle();
  EXPECT_EQ(TabText(f.frame, 1), "meadow.bmp *");
  docs[1]->Modify(false);  // closed below without the save question

  // Ctrl+W closes the shown document; the view shown then has the keys at
  // once: Ctrl+= zooms it without a click.
  TypeOver(over, 'W', wxMOD_CONTROL);
  EXPECT_TRUE(PumpUntil([&] { return f.frame->GetDocumentWindowCount() == 2; }, 2000));
  const int shown = f.frame->GetDocumentTabs()->GetSelection();
  ASSERT_NE(shown, wxNOT_FOUND);
  CPictoravellDoc* now = shown == 0 ? docs[0] : docs[2];
  EXPECT_EQ(f.frame->GetTitle(), std::string("Pictoravell - ") + (shown == 0 ? names[0] : names[2]));
  CPictoravellView* view = f.ViewOf(now);
  EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == view->GetViewWindow(); }, 1000));
  const int zoom = view->GetZoom();
  TypeOver(view->GetViewWindow(), '=', wxMOD_CONTROL);
  EXPECT_TRUE(PumpUntil([&] { return view->GetZoom() != zoom; }, 2000));

  // With the last one gone the title is the program's name again.
  f.Command(ID_CLOSE_ALL);
  f.manager->CloseDocuments(false);
  EXPECT_TRUE(PumpUntil([&] { return f.frame->GetDocumentWindowCount() == 0; }, 2000));
  EXPECT_EQ(f.frame->GetTitle(), "Pictoravell");
}

// Whether a document's tab shows whole in the tab row (not under its
// arrows), and its row shows on the Documents page. The row is drawn first:
// it learns only as it draws whether it needs its arrows.
bool TabInSight(CMainFrame* frame, wxWindow* window) {
  wxAuiTabCtrl* tabs = nullptr;
  int tab = -1;
  if (!frame->GetDocumentTabs()->FindTab(window, &tabs, &tab) || !tabs) return false;
  tabs->Update();
  wxClientDC dc(tabs);
  return tabs->IsTabVisible(tab, static_cast<int>(tabs->GetTabOffset()), &dc, tabs);
}
bool ShownTabInSight(CMainFrame* frame) {
  const int shown = frame->GetDocumentTabs()->GetSelection();
  return shown != wxNOT_FOUND && TabInSight(frame, frame->GetDocumentTabs()->GetPage(static_cast<size_t>(shown)));
}
bool RowInSight(CMainFrame* frame, wxDocument* doc) {
  CDocumentListCtrl* list = frame->GetDocumentsPage()->GetList();
  const wxRect row = list->GetRowRect(list->FindRow(doc));
  return !row.IsEmpty() && row.y >= 0 && row.GetBottom() < list->GetClientSize().y;
}

// Among 20 documents the active one's tab and its row on the Documents page
// are in sight, whichever becomes active.
TEST(DocumentTabs, TheActiveTabAndRowStayInSightAmongTwentyDocuments) {
  DocumentWindowFixture f;
  f.frame->SetSize(1000, 700);
  TempDir dir;
  std::vector<CPictoravellDoc*> docs;
  for (int i = 0; i < 20; ++i) {
    docs.push_back(OpenImageDocument(WriteBmp(dir, "picture-" + std::to_string(i) + ".bmp", SolidImage(60, 40, 10, 20, 30))));
    ASSERT_TRUE(docs.back());
  }
  PumpFor(200);
  for (const int active : {19, 0, 12, 19}) {
    f.frame->ActivateDocument(docs[static_cast<size_t>(active)]);
    EXPECT_TRUE(PumpUntil([&] {
      return TabInSight(f.frame, f.ViewOf(docs[static_cast<size_t>(active)])->GetFrame()) &&
             RowInSight(f.frame, docs[static_cast<size_t>(active)]);
    }, 2000)) << active << " tab " << TabInSight(f.frame, f.ViewOf(docs[static_cast<size_t>(active)])->GetFrame())
              << " row " << RowInSight(f.frame, docs[static_cast<size_t>(active)]);
  }
}

// With many documents open, each tab's caption is measured once, not at
// every drawing of the row, showing of a tab or opening of a document (each
// of those walks over every tab): 80 documents opened, shown one after the
// other and marked changed measure a few captions each, and the shown tab
// still shows whole.
TEST(DocumentTabs, EachCaptionIsMeasuredOnceAmongManyDocuments) {
  DocumentWindowFixture f;
  f.frame->SetSize(1000, 700);
  TempDir dir;
  std::vector<CPictoravellDoc*> docs;
  constexpr int kDocuments = 80;
  for (int i = 0; i < kDocuments; ++i) {
    docs.push_back(OpenImageDocument(WriteBmp(dir, "many-" + std::to_string(i) + ".bmp", SolidImage(8, 8, 10, 20, 30))));
    ASSERT_TRUE(docs.back());
    PumpFor(5);  // drawn as a running copy draws between documents
  }
  PumpFor(200);
  wxAuiTabCtrl* row = nullptr;
  int tab = -1;
  ASSERT_TRUE(f.frame->GetDocumentTabs()->FindTab(f.ViewOf(docs[0])->GetFrame(), &row, &tab));
  auto measured = [&] {
    long count = 0;
    for (wxAuiTabArt* art : {row->GetArtProvider(), f.frame->GetDocumentTabs()->GetArtProvider()}) {
      auto* kept = dynamic_cast<CDocumentTabArt*>(art);
      EXPECT_NE(kept, nullptr);
      if (kept) count += kept->GetMeasuredCount();
    }
    return count;
  };
  const long afterOpening = measured();
  EXPECT_LE(afterOpening, 4L * kDocuments);
  wxWindow* over = f.ViewOf(docs.back())->GetViewWindow();
  for (int step = 0; step < 10; ++step) {
    TypeOver(over, WXK_TAB, wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return f.frame->GetDocumentTabs()->GetSelection() == step; }, 2000));
    over = f.ViewOf(docs[static_cast<size_t>(step)])->GetViewWindow();
    docs[static_cast<size_t>(step)]->Modify(true);  // "name *": measured once more
    PumpFor(20);
    EXPECT_TRUE(ShownTabInSight(f.frame)) << step;
  }
  EXPECT_LE(measured() - afterOpening, 4L * 10);
}

// The shown tab shows whole however it came to be shown: Ctrl+Tab round
// trips to the last tab, a row chosen on the Documents page, New From
// Clipboard (whose tab gets its name after it was added), and many documents
// opened before the window first shows.
TEST(DocumentTabs, TheShownTabShowsWholeHoweverItIsChosen) {
  DocumentWindowFixture f;
  f.frame->SetSize(1000, 700);
  TempDir dir;
  std::vector<CPictoravellDoc*> docs;
  for (int i = 0; i < 30; ++i) {
    docs.push_back(OpenImageDocument(
        WriteBmp(dir, "a-rather-long-name-" + std::to_string(i) + ".bmp", SolidImage(60, 40, 10, 20, 30))));
    ASSERT_TRUE(docs.back());
  }
  PumpFor(200);
  const auto settled = [&](const char* what) {
    EXPECT_TRUE(PumpUntil([&] { return ShownTabInSight(f.frame); }, 2000))
        << what << ": tab " << f.frame->GetDocumentTabs()->GetSelection();
  };
  settled("opened");
  wxWindow* over = f.ViewOf(docs[29])->GetViewWindow();
  for (int trip = 0; trip < 3; ++trip) {
    TypeOver(over, WXK_TAB, wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return f.frame->GetDocumentTabs()->GetSelection() == 0; }, 2000));
    settled("Ctrl+Tab to the first");
    TypeOver(over, WXK_TAB, wxMOD_CONTROL | wxMOD_SHIFT);
    ASSERT_TRUE(PumpUntil([&] { return f.frame->GetDocumentTabs()->GetSelection() == 29; }, 2000));
    settled("Ctrl+Shift+Tab back to the last");
  }
  CDocumentListCtrl* list = f.frame->GetDocumentsPage()->GetList();
  for (const int chosen : {3, 29, 17}) {
    list->ShowRow(chosen);
    const wxPoint at = list->GetRowRect(chosen).GetPosition() + wxPoint(50, 5);
    list->MouseDown(at);
    list->MouseUp(at);
    ASSERT_TRUE(PumpUntil([&] { return f.frame->GetDocumentTabs()->GetSelection() == chosen; }, 2000)) << chosen;
    settled("chosen on the Documents page");
  }
  {
    CRasterImage clip = SolidImage(50, 30, 200, 10, 10);
    DOCUMENT_PROMPTS prompts;
    prompts.clipboardAvailable = [] { return true; };
    prompts.clipboardImage = [clip] { return clip; };
    ScopedPrompts scoped(prompts);
    ASSERT_TRUE(NewImageDocument(NEWDOC_CLIPBOARD));  // what New From Clipboard runs
    ASSERT_TRUE(PumpUntil([&] { return f.frame->GetDocumentWindowCount() == 31; }, 2000));
    EXPECT_EQ(f.frame->GetDocumentTabs()->GetSelection(), 30);
    settled("New From Clipboard");
  }
  // Many documents opened while the window is not on the screen.
  f.frame->Hide();
  PumpFor(50);
  for (int i = 0; i < 120; ++i)
    ASSERT_TRUE(OpenImageDocument(WriteBmp(dir, "hidden-" + std::to_string(i) + ".bmp", SolidImage(8, 8, 1, 2, 3))));
  f.frame->Show();
  EXPECT_EQ(f.frame->GetDocumentTabs()->GetSelection(), 150);
  settled("opened before the window showed");
}

// The close button of a tab closes its document as File Close does.
TEST(DocumentTabs, TheTabCloseButtonClosesTheDocument) {
  DocumentWindowFixture f;
  TempDir dir;
  CPictoravellDoc* a = OpenImageDocument(WriteBmp(dir, "a.bmp", SolidImage(40, 30, 1, 2, 3)));
  CPictoravellDoc* b = OpenImageDocument(WriteBmp(dir, "b.bmp", SolidImage(40, 30, 1, 2, 3)));
  ASSERT_TRUE(a && b);
  wxAuiNotebookEvent close(wxEVT_AUINOTEBOOK_PAGE_CLOSE, f.frame->GetDocumentTabs()->GetId());
  close.SetSelection(0);
  close.SetEventObject(f.frame->GetDocumentTabs());
  f.frame->GetDocumentTabs()->GetEventHandler()->ProcessEvent(close);
  EXPECT_FALSE(close.IsAllowed());  // the frame closes it itself
  EXPECT_TRUE(PumpUntil([&] { return f.frame->GetDocumentWindowCount() == 1; }, 2000));
  EXPECT_EQ(TabText(f.frame, 0), "b.bmp");
  EXPECT_EQ(f.frame->GetTitle(), "Pictoravell - b.bmp");
}

// Close All shows no tab in turn while its documents close (each page
// shown in turn laid out every page left, so closing many documents took
// time with the square of their number): a document kept open by a command
// on it stops the closing, and the first left is shown, once; the second
// Close All closes the rest without showing any, the welcome page comes
// back and takes the keys.
TEST(DocumentTabs, CloseAllShowsNoTabInTurn) {
  DocumentWindowFixture f;
  f.frame->SetSize(1000, 700);
  TempDir dir;
  constexpr int kDocuments = 30, kBusy = 20;
  std::vector<CPictoravellDoc*> docs;
  for (int i = 0; i < kDocuments; ++i) {
    docs.push_back(OpenImageDocument(WriteBmp(dir, "closing-" + std::to_string(i) + ".bmp", SolidImage(8, 8, 10, 20, 30))));
    ASSERT_TRUE(docs.back());
  }
  f.frame->ActivateDocument(docs[10]);
  PumpFor(100);
  ASSERT_EQ(f.frame->GetDocumentTabs()->GetSelection(), 10);
  std::vector<int> shown;
  f.frame->GetDocumentTabs()->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, [&](wxAuiNotebookEvent& event) {
    shown.push_back(event.GetSelection());
    event.Skip();
  });
  {
    CFrameBusyGuard busy(docs[kBusy], 0);  // a command still works on it
    f.Command(ID_CLOSE_ALL);
    PumpFor(50);
  }
  ASSERT_EQ(f.frame->GetDocumentWindowCount(), kDocuments - kBusy);
  EXPECT_LE(shown.size(), 1u);
  EXPECT_EQ(f.frame->GetDocumentTabs()->GetSelection(), 0);
  EXPECT_EQ(f.frame->GetShownDocumentWindow(), f.ViewOf(docs[kBusy])->GetFrame());
  EXPECT_EQ(f.frame->GetActiveDocument(), docs[kBusy]);
  EXPECT_EQ(f.frame->GetTitle(), "Pictoravell - closing-" + std::to_string(kBusy) + ".bmp");
  EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == f.ViewOf(docs[kBusy])->GetViewWindow(); }, 1000));

  shown.clear();
  f.Command(ID_CLOSE_ALL);
  EXPECT_TRUE(PumpUntil([&] { return f.frame->GetDocumentWindowCount() == 0; }, 2000));
  EXPECT_TRUE(shown.empty()) << shown.size() << " tabs shown in turn";
  EXPECT_EQ(f.frame->GetDocumentArea()->GetSelection(), 0);  // the welcome page
  EXPECT_EQ(f.frame->GetTitle(), "Pictoravell");
  PumpFor(100);
  TypeOver(f.frame, '`', wxMOD_CONTROL);
  EXPECT_TRUE(PumpUntil([&] { return f.frame->GetMode() == MODE_BROWSE; }, 3000)) << f.frame->GetMode();
}

// A run of files opened at once (as named on a command line) dispatches the
// pending events spaced apart, not at every file read: each dispatch lays
// out and restyles the whole window, which walks every open document's
// windows, so each file cost more than the one before. The documents still
// open in order, the last shown, and the window is drawn after.
TEST(DocumentTabs, ManyFilesOpenedAtOnceDispatchEventsSpacedApart) {
  DocumentWindowFixture f;
  f.frame->SetSize(1000, 700);
  CEventPump pump;
  pump.Install();
  TempDir dir;
  constexpr int kDocuments = 60;
  std::vector<std::string> paths;
  for (int i = 0; i < kDocuments; ++i)
    paths.push_back(WriteBmp(dir, "many-" + std::to_string(i) + ".bmp", SolidImage(8, 8, 10, 20, 30)));
  PumpFor(50);
  const long before = pump.GetDispatchCount();
  // The document views that made their native windows during the run.
  struct RealizedViews : wxEventFilter {
    std::set<wxObject*> views;
    int FilterEvent(wxEvent& event) override {
      if (event.GetEventType() == wxEVT_CREATE && dynamic_cast<CImageViewWindow*>(event.GetEventObject()))
        views.insert(event.GetEventObject());
      return Event_Skip;
    }
  } realized;
  wxEvtHandler::AddFilter(&realized);
  const auto start = std::chrono::steady_clock::now();
  CPictoravellDoc* last = nullptr;
  {
    CBatchedRepaint batch(f.frame, &pump);
    EXPECT_TRUE(pump.IsSpaced());
    for (const std::string& path : paths) {
      batch.Step();
      last = OpenImageDocument(path);
      ASSERT_TRUE(last) << path;
    }
  }
  EXPECT_FALSE(pump.IsSpaced());
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  wxEvtHandler::RemoveFilter(&realized);
  // Only the documents shown as the run drew (at least 250 ms apart) and the
  // last made their windows: the others wait, hidden, to be shown.
  EXPECT_LE(static_cast<long>(realized.views.size()), 2 + elapsed / 250)
      << realized.views.size() << " of " << kDocuments << " views made their windows in " << elapsed << " ms";
  const long dispatched = pump.GetDispatchCount() - before;
  // At least 100 ms apart: at most one more than the tenths of a second the
  // run took.
  EXPECT_LE(dispatched, 1 + elapsed / 100) << dispatched << " dispatches in " << elapsed << " ms";
  ASSERT_EQ(f.frame->GetDocumentWindowCount(), kDocuments);
  for (int i = 0; i < kDocuments; i += 13) EXPECT_EQ(TabText(f.frame, i), "many-" + std::to_string(i) + ".bmp");
  EXPECT_EQ(f.frame->GetDocumentTabs()->GetSelection(), kDocuments - 1);
  EXPECT_EQ(f.frame->GetActiveDocument(), last);
  EXPECT_EQ(f.frame->GetTitle(), "Pictoravell - many-" + std::to_string(kDocuments - 1) + ".bmp");
  EXPECT_FALSE(f.frame->IsFrozen());
  // Outside a run, every check dispatches.
  const long after = pump.GetDispatchCount();
  EXPECT_FALSE(CheckUserAbort());
  EXPECT_FALSE(CheckUserAbort());
  EXPECT_EQ(pump.GetDispatchCount(), after + 2);
  EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == f.ViewOf(last)->GetViewWindow(); }, 1000));
}

extern "C" int gtk_widget_get_mapped(_GtkWidget* widget);

// How the toolkit holds a window: in its tree, shown on the screen, where.
std::string ToolkitState(wxWindow* window) {
  _GtkWidget* widget = ToolkitWidget(window);
  const wxRect r = window->GetScreenRect();
  return std::string("parent ") + (widget && gtk_widget_get_parent(widget) ? "yes" : "no") + ", realized " +
         (widget && gtk_widget_get_realized(widget) ? "yes" : "no") + ", mapped " +
         (widget && gtk_widget_get_mapped(widget) ? "yes" : "no") + ", at " + std::to_string(r.x) + "," +
         std::to_string(r.y) + " " + std::to_string(r.width) + "x" + std::to_string(r.height);
}

bool InToolkitTree(wxWindow* window) {
  // In a container, with its native windows.
  _GtkWidget* widget = ToolkitWidget(window);
  return widget && gtk_widget_get_parent(widget) && gtk_widget_get_realized(widget);
}

// The colour at the middle of a window, as the screen shows it.
wxColour ShownColourAt(wxWindow* window) {
  const wxRect r = window->GetScreenRect();
  wxBitmap shot(1, 1, 24);
  {
    wxScreenDC screen;
    wxMemoryDC dc(shot);
    dc.Blit(0, 0, 1, 1, &screen, r.x + r.width / 2, r.y + r.height / 2);
  }
  const wxImage image = shot.ConvertToImage();
  return wxColour(image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0));
}

// The documents not shown leave the toolkit's tree of widgets (no native
// windows, nothing beside the shown page to work a look out from) and the
// idle walk; a document shown again comes back in the shown one's place,
// drawn, and takes the keys. Each new document opened and each one closed
// otherwise cost more with every document already open.
TEST(DocumentTabs, HiddenDocumentsLeaveTheToolkitTreeAndComeBackWhenShown) {
  DocumentWindowFixture f;
  f.frame->SetSize(1000, 700);
  TempDir dir;
  const uint8_t colours[3][3] = {{30, 90, 200}, {40, 170, 60}, {230, 120, 40}};
  CPictoravellDoc* docs[3];
  for (int i = 0; i < 3; ++i) {
    docs[i] = OpenImageDocument(
        WriteBmp(dir, "page-" + std::to_string(i) + ".bmp", SolidImage(64, 48, colours[i][0], colours[i][1], colours[i][2])));
    ASSERT_TRUE(docs[i]);
  }
  PumpFor(100);
  wxWindow* pages[3];
  for (int i = 0; i < 3; ++i) pages[i] = f.ViewOf(docs[i])->GetFrame();
  EXPECT_FALSE(InToolkitTree(pages[0]));
  EXPECT_FALSE(InToolkitTree(pages[1]));
  EXPECT_TRUE(InToolkitTree(pages[2]));
  const wxRect place = pages[2]->GetRect();

  // The idle walk passes the hidden documents by.
  int hiddenIdle = 0, shownIdle = 0;
  f.ViewOf(docs[0])->GetViewWindow()->Bind(wxEVT_IDLE, [&](wxIdleEvent& e) { ++hiddenIdle, e.Skip(); });
  f.ViewOf(docs[2])->GetViewWindow()->Bind(wxEVT_IDLE, [&](wxIdleEvent& e) { ++shownIdle, e.Skip(); });
  for (int i = 0; i < 5; ++i) {
    wxTheApp->ProcessIdle();
    PumpFor(20);
  }
  EXPECT_GT(shownIdle, 0);
  EXPECT_EQ(hiddenIdle, 0);

  // Ctrl+Tab to the first: back in the tree, in the same place, drawn with
  // its own picture, holding the keys; the one shown before leaves.
  TypeOver(f.ViewOf(docs[2])->GetViewWindow(), WXK_TAB, wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return f.frame->GetDocumentTabs()->GetSelection() == 0; }, 2000));
  EXPECT_TRUE(PumpUntil([&] { return InToolkitTree(pages[0]) && !InToolkitTree(pages[2]); }, 2000));
  EXPECT_EQ(pages[0]->GetRect(), place);
  EXPECT_EQ(pages[0]->GetScreenRect(), wxRect(pages[0]->GetParent()->ClientToScreen(place.GetTopLeft()), place.GetSize()));
  EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == f.ViewOf(docs[0])->GetViewWindow(); }, 2000));
  int paints = 0;  // how often the view shown drew itself meanwhile
  f.ViewOf(docs[0])->GetViewWindow()->Bind(wxEVT_PAINT, [&](wxPaintEvent& e) { ++paints, e.Skip(); });
  wxColour shown;
  EXPECT_TRUE(PumpUntil(
      [&] {
        shown = ShownColourAt(f.ViewOf(docs[0])->GetViewWindow());
        return shown == wxColour(colours[0][0], colours[0][1], colours[0][2]);
      },
      2000))
      << shown.GetAsString(wxC2S_HTML_SYNTAX) << " after " << paints << " drawings; shown page: " << ToolkitState(pages[0])
      << "; its view: " << ToolkitState(f.ViewOf(docs[0])->GetViewWindow()) << "; page left: " << ToolkitState(pages[2]);
  EXPECT_TRUE(PumpUntil(
      [&] {
        wxTheApp->ProcessIdle();
        return hiddenIdle > 0;
      },
      1000));

  // Closing them all, hidden or shown, leaves the welcome page.
  f.Command(ID_CLOSE_ALL);
  EXPECT_TRUE(PumpUntil([&] { return f.frame->GetDocumentWindowCount() == 0; }, 2000));
}

// Ctrl+W on the last document leaves the keys with the window: the next
// accelerator (Ctrl+`, to Browse) acts without a click.
TEST(DocumentTabs, TheKeysStayWithTheWindowAfterTheLastDocumentCloses) {
  DocumentWindowFixture f;
  TempDir dir;
  CPictoravellDoc* doc = OpenImageDocument(WriteBmp(dir, "last.bmp", SolidImage(160, 120, 90, 140, 200)));
  ASSERT_TRUE(doc);
  ASSERT_TRUE(f.frame->SetMode(MODE_VIEW_EDIT));
  wxWindow* view = f.ViewOf(doc)->GetViewWindow();
  ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == view; }, 2000));
  TypeOver(view, 'W', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return f.frame->GetDocumentWindowCount() == 0; }, 2000));
  PumpFor(100);
  TypeOver(f.frame, '`', wxMOD_CONTROL);
  EXPECT_TRUE(PumpUntil([&] { return f.frame->GetMode() == MODE_BROWSE; }, 3000)) << f.frame->GetMode();
}

}  // namespace
