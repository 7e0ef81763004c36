// The rename dialogs take what the user types at once: they open with the
// focus in the name field and its text selected, so typed keys replace the
// old name, and Return is OK.

#include <gtest/gtest.h>
#include <wx/artprov.h>
#include <wx/frame.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "base/Profile.h"
#include "browser/BrowserFileDialogs.h"
#include "output/BatchWizard.h"
#include "output/HtmlAlbumDialog.h"
#include "output/WebPublishDialog.h"
#include "shell/ModalDialog.h"
#include "shell/ShellFunctions.h"
#include "tests/shell/PaintTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WxDialogScript.h"
#include "tests/support/WxTestSupport.h"

namespace {

using testing_support::PumpUntil;

struct RenameCase {
  const char* title;
  int editId;
  bool okByReturn;  // else the typed text is looked at and the dialog cancelled
  // Runs the dialog over the old name; true and the new name on OK.
  std::function<bool(wxWindow*, std::string&)> run;
};

TEST(RenameDialogs, TypedTextReplacesTheOldNameAndReturnIsOk) {
  const RenameCase cases[] = {
      {"Rename Files", IDC_NAME_EDIT, true,
       [](wxWindow* parent, std::string& name) {
         int digits = 0;
         return RunRenameFilesDialog(parent, "IMG_0001.jpg", 3, name, digits);
       }},
      {"Rename Batch Script", IDC_RENAME_EDIT, true,
       [](wxWindow* parent, std::string& name) {
         CBatchScriptRename dialog(parent, "Thumbnails for the web");
         if (RunModalDialog(dialog) != wxID_OK) return false;
         name = dialog.m_strName;
         return true;
       }},
      {"Generate HTML Album", CHtmlAlbumDialog::IDC_ALBUM_FOLDER, false,
       [](wxWindow* parent, std::string&) {
         CHtmlAlbumDialog dialog(parent);
         return RunModalDialog(dialog) == wxID_OK;
       }},
      {"Publish To Web", CWebPublishDialog::IDC_WEB_SERVER, false,
       [](wxWindow* parent, std::string&) {
         CWebPublishDialog dialog(parent);
         return RunModalDialog(dialog) == wxID_OK;
       }},
  };
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Rename", wxPoint(0, 0), wxSize(400, 300));
  frame->Show();
  PumpUntil([&] { return frame->IsShownOnScreen(); });
  for (const RenameCase& c : cases) {
    SCOPED_TRACE(c.title);
    bool focused = false, allSelected = false, typed = false;
    testing_support::DialogScript script;
    script.Run([&](wxDialog& dialog) {
      auto* edit = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(c.editId));
      ASSERT_NE(edit, nullptr);
      // Nothing here moves the focus: the dialog must have put it there.
      focused = PumpUntil([&] { return wxWindow::FindFocus() == edit; }, 2000);
      long from = 0, to = 0;
      edit->GetSelection(&from, &to);
      allSelected = from == 0 && to == edit->GetLastPosition() && (to > 0 || !c.okByReturn);
      wxUIActionSimulator sim;
      sim.Text("Trip");
      typed = PumpUntil([&] { return edit->GetValue() == "Trip"; }, 2000);
      if (!c.okByReturn) {
        dialog.EndModal(wxID_CANCEL);
        return;
      }
      sim.Char(WXK_RETURN);
      if (!PumpUntil([&] { return !dialog.IsModal(); }, 2000)) dialog.EndModal(wxID_CANCEL);
    });
    std::string name;
    EXPECT_EQ(c.run(frame, name), c.okByReturn);
    EXPECT_TRUE(focused);
    EXPECT_TRUE(allSelected);
    EXPECT_TRUE(typed);
    if (c.okByReturn) {
      EXPECT_EQ(name, "Trip");
    }
  }
  frame->Destroy();
  testing_support::PumpFor(50);
}

// The example under the name is the first file's new name as the rename
// writes it: its own extension, the serial only for several files and
// before an extension typed with the name.
TEST(RenameDialogs, TheExampleIsTheNameThatWillBeWritten) {
  struct Case {
    const char* first;
    int count;
    const char* typed;
    const char* example;
  };
  const Case cases[] = {
      {"IMG_0001.jpg", 3, "Trip", "Trip01.jpg"},         {"IMG_0001.png", 3, "Trip", "Trip01.png"},
      {"IMG_0001.jpg", 3, "Trip.jpg", "Trip01.jpg"},     {"IMG_0001.JPG", 2, "Trip.jpeg", "Trip01.jpeg"},
      {"IMG_0001.jpg", 1, "Sunset.jpeg", "Sunset.jpeg"}, {"IMG_0001.jpg", 1, "Trip", "Trip.jpg"},
      {"IMG_0001.png", 2, "Trip.jpg", "Trip.jpg01.png"}, {"scan.tif", 2, "Scan.TIFF", "Scan01.TIFF"},
  };
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Rename", wxPoint(0, 0), wxSize(400, 300));
  frame->Show();
  PumpUntil([&] { return frame->IsShownOnScreen(); });
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " " + c.typed);
    EXPECT_EQ(MakeRenameExample(c.first, c.count, c.typed, 2), c.example);
    std::string shown;
    testing_support::DialogScript script;
    script.Run([&](wxDialog& dialog) {
      auto* edit = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(IDC_NAME_EDIT));
      auto* example = dynamic_cast<wxStaticText*>(dialog.FindWindow(IDC_EXAMPLE_TEXT));
      ASSERT_TRUE(edit && example);
      edit->SetValue(c.typed);  // as typed: the text event updates the example
      shown = example->GetLabel().utf8_string();
      dialog.EndModal(wxID_CANCEL);
    });
    std::string base;
    int digits = 2;
    WriteProfileInt("Browse Mode Options", "Number of digits", 2);
    EXPECT_FALSE(RunRenameFilesDialog(frame, c.first, c.count, base, digits));
    EXPECT_EQ(shown, c.example);
  }
  frame->Destroy();
  testing_support::PumpFor(50);
}

// The read-only question is titled by what it asks and speaks of the Trash;
// a delete carries the Trash's icon, a rename the warning sign.
TEST(RenameDialogs, ReadOnlyQuestionIsTitledByWhatItAsks) {
  struct Case {
    const char* newPath;  // empty: a delete
    const char* title;
    const char* message;
    wxBitmap icon;
  };
  const wxIcon trash = GetRecycleBinIcon();
  ASSERT_TRUE(trash.IsOk()) << "the theme has no \"user-trash\" icon";
  const Case cases[] = {
      {"", "Confirm File Delete",
       "The file 'a.jpg' is a read-only file. Are you sure you want to move it to the Trash?", wxBitmap(trash)},
      {"/p/b.jpg", "Confirm File Rename", "Are you sure you want to rename the read-only file 'a.jpg' to 'b.jpg'?",
       wxArtProvider::GetBitmap(wxART_WARNING, wxART_MESSAGE_BOX)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::string message;
    wxImage shown;
    testing_support::DialogScript script;
    script.Run([&](wxDialog& dialog) {
      auto* text = dynamic_cast<wxStaticText*>(dialog.FindWindow(IDC_CONFIRM_MESSAGE));
      message = text ? text->GetLabel().utf8_string() : std::string();
      std::replace(message.begin(), message.end(), '\n', ' ');  // the label is wrapped
      if (auto* icon = dynamic_cast<wxStaticBitmap*>(dialog.FindWindow(1323))) shown = icon->GetBitmap().ConvertToImage();
      // A picture of the box, for looking.
      paint_testing::SaveForLooking(paint_testing::CaptureWindow(&dialog), *c.newPath ? "read-only-question-rename.png"
                                                                                      : "read-only-question-delete.png");
      dialog.EndModal(IDC_CONFIRM_NO);
    });
    EXPECT_EQ(ConfirmReadOnlyFile(nullptr, "/p/a.jpg", c.newPath, false), ANSWER_NO);
    ASSERT_EQ(script.titles().size(), 1u);
    EXPECT_EQ(script.titles()[0], c.title);
    EXPECT_EQ(message, c.message);
    const wxImage expected = c.icon.ConvertToImage();
    ASSERT_TRUE(shown.IsOk());
    ASSERT_EQ(shown.GetSize(), expected.GetSize());
    EXPECT_EQ(std::memcmp(shown.GetData(), expected.GetData(), static_cast<size_t>(expected.GetWidth()) *
                                                                   expected.GetHeight() * 3),
              0);
  }
}

}  // namespace
