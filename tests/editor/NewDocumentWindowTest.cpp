// New documents through their real dialogs: no tab, row or title of a new
// document shows while the New Image, Import Sequence of Files or multiburst
// dialog is up, Cancel leaves nothing behind, and only an accepted dialog
// takes the next number of the "untitled-N" names.

#include <gtest/gtest.h>
#include <wx/docview.h>

#include <string>

#include "editor/NewImageDialog.h"
#include "editor/PictoravellDoc.h"
#include "shell/MainFrame.h"
#include "shell/TaskPanePages.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/WxDialogScript.h"

namespace {

using namespace editor_testing;
using testing_support::DialogScript;

int UntitledNumber(const wxDocument* doc) {
  const std::string title = doc->GetTitle().utf8_string();
  const std::string prefix = "untitled-";
  if (title.rfind(prefix, 0) != 0) return -1;
  return std::stoi(title.substr(prefix.size()));
}

TEST(NewDocumentWindow, NothingExistsWhileTheDialogIsUpAndCancelLeavesNoTrace) {
  DocumentWindowFixture f;
  ScopedStore store;
  // One accepted blank image: its number.
  CPictoravellDoc* first = nullptr;
  {
    DialogScript accept;
    accept.Run([](wxDialog& d) { testing_support::ClickButton(d.FindWindow(wxID_OK)); });
    first = NewImageDocument(NEWDOC_BLANK);
  }
  ASSERT_NE(first, nullptr);
  const int number = UntitledNumber(first);
  ASSERT_GT(number, 0) << first->GetTitle();
  ASSERT_EQ(f.frame->GetDocumentWindowCount(), 1);
  const struct {
    NEW_DOCUMENT_KIND kind;
    const char* title;
  } cases[] = {
      {NEWDOC_BLANK, "New Image"},
      {NEWDOC_FILE_SEQUENCE, "Import Sequence of Files"},
      {NEWDOC_MULTIBURST, "Import Multiburst Image"},
  };
  for (const auto& c : cases) {
    const int rows = f.frame->GetDocumentsPage()->GetList()->GetRowCount();
    int rowsShown = -1, windows = -1;
    wxString title;
    DialogScript script;
    script.Run([&](wxDialog& d) {
      testing_support::PumpFor(50);
      rowsShown = f.frame->GetDocumentsPage()->GetList()->GetRowCount();
      windows = f.frame->GetDocumentWindowCount();
      title = f.frame->GetTitle();
      d.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(NewImageDocument(c.kind), nullptr) << c.title;
    ASSERT_EQ(script.titles().size(), 1u) << c.title;
    EXPECT_EQ(script.titles()[0], c.title);
    // While the dialog was up only the first document showed: one tab, its
    // row on the Documents page, its name in the title; after it too.
    EXPECT_EQ(windows, 1) << c.title;
    EXPECT_EQ(rowsShown, rows) << c.title;
    EXPECT_NE(title.Find(first->GetTitle()), wxNOT_FOUND) << c.title << ": " << title;
    EXPECT_EQ(f.frame->GetDocumentsPage()->GetList()->GetRowCount(), rows) << c.title;
    testing_support::PumpFor(30);
    EXPECT_EQ(f.manager->GetDocuments().GetCount(), 1u) << c.title;
    EXPECT_EQ(f.frame->GetDocumentWindowCount(), 1) << c.title;
  }
  // The cancelled dialogs used no number.
  DialogScript again;
  again.Run([](wxDialog& d) { testing_support::ClickButton(d.FindWindow(wxID_OK)); });
  CPictoravellDoc* second = NewImageDocument(NEWDOC_BLANK);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(UntitledNumber(second), number + 1);
  EXPECT_EQ(f.frame->GetDocumentWindowCount(), 2);
  int16_t w = 0, h = 0;
  second->GetCanvasSize(w, h);
  EXPECT_GT(w, 0);
  EXPECT_GT(h, 0);
}

}  // namespace
