// The document every command acts on is the one on screen (its tab shown,
// the title naming it, its view in front), whatever brought it there or
// took another away: a file handed over by another start of the program
// while an effect runs (with its panel, with a menu open) comes to the
// front only when the effect is kept or dropped, and Invert and Save then
// change that file; the Documents page, closing the shown or a hidden tab,
// Close All answered with Cancel, a run of files opened at once (their
// pages kept out of sight until the run draws) and switching documents
// under the image print preview (which shows, and prints, the document
// switched to) never part the two.

#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/docview.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "editor/EffectPanels.h"
#include "editor/PictoravellDoc.h"
#include "editor/PictoravellView.h"
#include "formats/ImageFile.h"
#include "output/PrintPreview.h"
#include "resources/CommandIds.h"
#include "shell/ClientPages.h"
#include "shell/MainFrame.h"
#include "shell/TaskPanePages.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace editor_testing;
using testing_support::AnswerMessageBoxes;
using testing_support::PumpFor;
using testing_support::PumpUntil;
using testing_support::ReadFileBytes;
using testing_support::TempDir;

wxDocument* DocumentOf(wxWindow* window) {
  auto* frame = dynamic_cast<wxDocChildFrameAnyBase*>(window);
  return frame ? frame->GetDocument() : nullptr;
}

// The document on screen: the shown tab's.
wxDocument* ShownDocument(const DocumentWindowFixture& f) { return DocumentOf(f.frame->GetShownDocumentWindow()); }

// Why the document commands act on (the document manager's, as the frame
// routes them, and the frame's active one) is not the document on screen,
// or empty when it is.
std::string Parting(const DocumentWindowFixture& f) {
  wxDocument* shown = ShownDocument(f);
  if (!shown) return "no document shown";
  const auto name = [](wxDocument* doc) { return doc ? doc->GetUserReadableName().utf8_string() : std::string("none"); };
  std::string why;
  if (f.manager->GetCurrentDocument() != shown)
    why += "commands go to " + name(f.manager->GetCurrentDocument()) + " while " + name(shown) + " is shown; ";
  if (f.frame->GetActiveDocument() != shown)
    why += "the active document is " + name(f.frame->GetActiveDocument()) + " while " + name(shown) + " is shown; ";
  const wxString named = " - " + shown->GetUserReadableName();
  if (!f.frame->GetTitle().EndsWith(named) && !f.frame->GetTitle().EndsWith(named + " *"))
    why += "the title is \"" + f.frame->GetTitle().utf8_string() + "\" while " + name(shown) + " is shown; ";
  return why;
}

void Click(wxWindow* window) {
  const wxRect r = window->GetScreenRect();
  const wxPoint at = r.GetPosition() + wxPoint(r.width / 2, r.height / 2);
  wxUIActionSimulator sim;
  for (int attempt = 0; attempt < 5 && wxGetMousePosition() != at; ++attempt) {
    sim.MouseMove(at);
    PumpUntil([&] { return wxGetMousePosition() == at; }, 500);
  }
  sim.MouseClick();
  PumpFor(30);
}

// What the running copy does with a line another start of the program
// handed over, from its event loop: the window comes up, View and Edit is
// asked for, the file opens.
CPictoravellDoc* HandOver(CMainFrame* frame, const std::string& path) {
  frame->Raise();
  frame->SetMode(MODE_VIEW_EDIT);
  return OpenImageDocument(path);
}

struct HandOverCase {
  const char* name;
  bool menuOpen;     // the File menu is open when the file comes
  bool openAlready;  // the file is open already, in a tab not shown
  bool keep;         // the effect is kept (OK) rather than dropped (Escape)
};

void PrintTo(const HandOverCase& c, std::ostream* os) { *os << c.name; }

class HandOverDuringAnEffect : public testing::TestWithParam<HandOverCase> {};

TEST_P(HandOverDuringAnEffect, TheFileComesForwardWhenTheEffectEndsAndOnlyTheShownFileIsWritten) {
  const HandOverCase& c = GetParam();
  DocumentWindowFixture f;
  f.frame->SetSize(1000, 700);
  f.frame->Move(0, 0);
  TempDir dir;
  const std::string shownPath = WriteBmp(dir, "shown.bmp", SolidImage(40, 30, 10, 20, 30));
  const std::string handedPath = WriteBmp(dir, "handed.bmp", SolidImage(24, 16, 200, 100, 50));
  if (c.openAlready) {
    ASSERT_TRUE(OpenImageDocument(handedPath));
  }
  CPictoravellDoc* shown = OpenImageDocument(shownPath);
  ASSERT_TRUE(shown);
  PumpFor(50);
  ASSERT_EQ(Parting(f), "");

  // Ctrl+K: the Brightness && Contrast panel.
  f.Command(ID_BRIGHTNESS_CONTRAST);
  CEffectDialog* panel = WaitForEffectPanel<CEffectDialog>(f.frame);
  ASSERT_TRUE(panel);

  // The file comes from the event loop, as the running copy polls for it.
  CPictoravellDoc* handed = nullptr;
  wxTimer arrival;
  arrival.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { handed = HandOver(f.frame, handedPath); });
  if (c.menuOpen) {
    bool menuShown = false;
    const auto opened = [&](wxMenuEvent& event) {
      event.Skip();
      if (!menuShown) arrival.StartOnce(100);
      menuShown = true;
    };
    f.frame->Bind(wxEVT_MENU_OPEN, opened);
    wxUIActionSimulator sim;
    sim.MouseMove(f.frame->GetScreenRect().GetPosition() + wxPoint(500, 400));
    PumpFor(50);
    sim.Char('f', wxMOD_ALT);
    EXPECT_TRUE(PumpUntil([&] { return handed != nullptr; }, 3000));
    f.frame->Unbind(wxEVT_MENU_OPEN, opened);
    EXPECT_TRUE(menuShown);
    sim.Char(WXK_ESCAPE);  // the menu closes
    PumpFor(200);
  } else {
    arrival.StartOnce(50);
    EXPECT_TRUE(PumpUntil([&] { return handed != nullptr; }, 3000));
  }
  ASSERT_TRUE(handed);
  ASSERT_NE(handed, shown);

  // While the effect runs its document stays in front, and the target.
  EXPECT_EQ(f.frame->GetMode(), MODE_EFFECT);
  EXPECT_EQ(ShownDocument(f), shown);
  EXPECT_EQ(Parting(f), "");

  // The effect ends: the file handed over comes to the front.
  if (c.keep) {
    Click(panel->GetOkButton());
  } else {
    wxWindow* control = panel->FindWindow(IDC_EFFECT_BRIGHTNESS);
    ASSERT_TRUE(control);
    control->SetFocus();
    PumpUntil([&] { return wxWindow::FindFocus() == control; }, 1000);
    wxUIActionSimulator().Char(WXK_ESCAPE);
  }
  ASSERT_TRUE(PumpUntil([&] { return f.frame->GetMode() == MODE_VIEW_EDIT; }, 2000));
  EXPECT_TRUE(PumpUntil([&] { return ShownDocument(f) == handed; }, 2000));
  EXPECT_EQ(Parting(f), "");
  EXPECT_TRUE(f.frame->GetTitle().EndsWith(" - handed.bmp")) << f.frame->GetTitle();

  // Ctrl+I, Ctrl+S: the file written is the one on screen, inverted.
  const wxDocument* onScreen = ShownDocument(f);
  ASSERT_TRUE(onScreen);
  const std::string written = onScreen->GetFilename().utf8_string();
  const std::string other = written == handedPath ? shownPath : handedPath;
  const auto otherBefore = ReadFileBytes(other);
  f.Command(ID_INVERT_COLORS);
  f.Command(ID_FILE_SAVE);
  PumpFor(50);
  EXPECT_EQ(ReadFileBytes(other), otherBefore) << other << " was written while " << written << " was shown";
  CImageFileRequest request;
  request.m_strFileName = written;
  ASSERT_EQ(ReadImageFile(&request), IMAGEIO_OK);
  ASSERT_FALSE(request.m_frames.empty());
  const CRasterImage& image = request.m_frames[0].m_image;
  ASSERT_EQ(image.GetWidth(), 24);
  const uint8_t* pixel = image.GetRow(0);
  EXPECT_EQ(int(pixel[0]), 255 - 200);
  EXPECT_EQ(int(pixel[1]), 255 - 100);
  EXPECT_EQ(int(pixel[2]), 255 - 50);
  // The effect's document kept its own fate: changed when kept, as it was when dropped.
  EXPECT_EQ(shown->IsModified(), c.keep);
}

INSTANTIATE_TEST_SUITE_P(Routes, HandOverDuringAnEffect,
                         testing::Values(HandOverCase{"PanelOpen", false, false, false},
                                         HandOverCase{"FileMenuOpen", true, false, false},
                                         HandOverCase{"EffectKept", false, false, true},
                                         HandOverCase{"FileOpenAlready", false, true, false}),
                         [](const testing::TestParamInfo<HandOverCase>& info) { return std::string(info.param.name); });

// Three documents and the other ways the shown page or the active document
// change: after each, the document on screen is the one commands act on.
struct Route {
  const char* name;
  std::function<void(DocumentWindowFixture&, std::vector<CPictoravellDoc*>&)> run;
  // The document expected in front afterwards (index into the documents), -1: any.
  int shownAfter;
};

// A Documents page row chosen: what the row's click calls.
void ChooseDocumentsRow(DocumentWindowFixture& f, wxDocument* doc) {
  CDocumentListCtrl* rows = f.frame->GetDocumentsPage()->GetList();
  ASSERT_GE(rows->FindRow(doc), 0);
  f.frame->ActivateDocument(doc);
  PumpFor(30);
}

TEST(ActiveDocumentRoutes, EveryRouteLeavesTheShownDocumentTheTarget) {
  CPtPreviewView::SetContentFactory(
      [](wxWindow* parent, CMainFrame& frame) -> IPreviewContent* { return new CPrintPreviewWnd(parent, frame); });
  struct ResetFactory {
    ~ResetFactory() { CPtPreviewView::SetContentFactory(nullptr); }
  } reset;
  const std::vector<Route> routes = {
      {"the Documents page", [](DocumentWindowFixture& f, auto& docs) { ChooseDocumentsRow(f, docs[0]); }, 0},
      {"a document tab chosen", [](DocumentWindowFixture& f, auto&) { f.frame->SwitchDocumentWindow(1); }, 0},
      {"closing the shown tab",
       [](DocumentWindowFixture& f, auto& docs) {
         f.Command(ID_FILE_CLOSE);
         PumpUntil([&] { return f.manager->GetDocuments().size() == 2; }, 2000);
         docs.pop_back();
       },
       -1},
      {"closing a tab not shown",
       [](DocumentWindowFixture& f, auto& docs) {
         f.manager->CloseDocument(docs[0]);
         PumpFor(50);
         docs.erase(docs.begin());
       },
       1},
      {"Close All answered with Cancel",
       [](DocumentWindowFixture& f, auto& docs) {
         docs[0]->Modify(true);
         docs[1]->Modify(true);
         AnswerMessageBoxes answers([](const AnswerMessageBoxes::Box&) { return wxID_CANCEL; });
         f.Command(ID_CLOSE_ALL);
         PumpFor(50);
       },
       2},
      {"a run of files opened at once",
       [](DocumentWindowFixture& f, auto& docs) {
         TempDir more;
         f.frame->HoldLayout(true);
         for (int i = 0; i < 3; ++i) {
           docs.push_back(OpenImageDocument(WriteBmp(more, "run" + std::to_string(i) + ".bmp",
                                                     SolidImage(12 + i, 10, 1, 2, static_cast<uint8_t>(i)))));
           // Between the files, while their pages wait out of sight.
           EXPECT_EQ(Parting(f), "") << "after run" << i;
         }
         f.frame->HoldLayout(false);
       },
       5},
      {"switching documents under the print preview",
       [](DocumentWindowFixture& f, auto& docs) {
         f.Command(ID_FILE_PRINT_PREVIEW);
         ASSERT_EQ(f.frame->GetMode(), MODE_PRINT_PREVIEW);
         EXPECT_EQ(f.frame->GetPreviewView()->GetPreviewDocument(), docs[2]);
         ChooseDocumentsRow(f, docs[1]);
         EXPECT_EQ(Parting(f), "");
         // The preview shows, and would print, the document switched to.
         EXPECT_EQ(f.frame->GetPreviewView()->GetPreviewDocument(), docs[1]);
         f.frame->SetMode(MODE_VIEW_EDIT);
       },
       1},
  };
  for (const Route& route : routes) {
    SCOPED_TRACE(route.name);
    DocumentWindowFixture f;
    f.frame->SetSize(1000, 700);
    f.frame->Move(0, 0);
    TempDir dir;
    std::vector<CPictoravellDoc*> docs;
    for (int i = 0; i < 3; ++i) {
      docs.push_back(OpenImageDocument(WriteBmp(dir, "d" + std::to_string(i) + ".bmp",
                                                SolidImage(20 + i, 16, static_cast<uint8_t>(40 * i), 80, 120))));
      ASSERT_TRUE(docs.back());
    }
    PumpFor(50);
    ASSERT_EQ(Parting(f), "");
    route.run(f, docs);
    PumpFor(50);
    EXPECT_EQ(Parting(f), "");
    if (route.shownAfter >= 0) {
      ASSERT_LT(static_cast<size_t>(route.shownAfter), docs.size());
      EXPECT_EQ(ShownDocument(f), docs[static_cast<size_t>(route.shownAfter)]);
    }
    // The command reaches the document on screen.
    if (wxDocument* target = ShownDocument(f)) {
      auto* doc = dynamic_cast<CPictoravellDoc*>(target);
      ASSERT_TRUE(doc);
      const bool before = doc->IsModified();
      doc->Modify(false);
      f.Command(ID_INVERT_COLORS);
      EXPECT_TRUE(doc->IsModified());
      doc->Modify(before);
    }
  }
}

}  // namespace
