// Every dialog of the program starts where the user's keys are meant to go:
// in its first text to edit with all of the text selected, or, without one,
// on its default button; and Return is OK (a question's Yes). Each dialog is
// opened through the function that runs it for the program.
//
// Dialogs not in the table:
// - the toolkit's own (file and folder choosers, the colour chooser, page
//   setup and the print dialog, message boxes): their keys are the desktop's;
// - "Batch Progress": no field and no OK; it shows a run and ends by itself
//   (Cancel stops it), tested in BatchWizardTest;
// - "Selection Options": not modal (it stays open beside the image).

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/wizard.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "browser/BrowserFileDialogs.h"
#include "browser/OrganizeBrowserView.h"
#include "browser/OrganizeFavoritesDlg.h"
#include "editor/AnimationPropertiesDialog.h"
#include "editor/CanvasSizeDialog.h"
#include "editor/ColorOptionsDialogs.h"
#include "editor/ColorPickerDialog.h"
#include "editor/CropDialog.h"
#include "editor/DropShadowDialog.h"
#include "editor/DuplicateFrameDialog.h"
#include "editor/EditCommentsDialog.h"
#include "editor/EditPaletteDialog.h"
#include "editor/FeatherDialog.h"
#include "editor/FrameOptimizationDialog.h"
#include "editor/ImportSequenceDialog.h"
#include "editor/LoopCountDialog.h"
#include "editor/NewImageDialog.h"
#include "editor/ResizeDialog.h"
#include "editor/RotateDialog.h"
#include "imaging/DisplayOptions.h"
#include "output/BatchScriptPages.h"
#include "output/BatchWizard.h"
#include "output/EmailDialog.h"
#include "output/HtmlAlbumDialog.h"
#include "output/SlideShowOptionsDlg.h"
#include "output/WebPublishDialog.h"
#include "output/core/BatchScript.h"
#include "platform/RecentFileList.h"
#include "shell/AboutDlg.h"
#include "shell/DisplayOptionsDlg.h"
#include "shell/GeneralSettingsDlg.h"
#include "shell/GifExportDlg.h"
#include "shell/JpegOptionsDlg.h"
#include "shell/ModalDialog.h"
#include "tests/browser/BrowserViewTestSupport.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WxDialogScript.h"
#include "tests/support/WxTestSupport.h"

namespace {

namespace fs = std::filesystem;
using testing_support::PumpUntil;

// The focus starts on the dialog's first text field (the JPEG quality's id
// is the dialog's own).
constexpr int kFirstTextField = -2;
// Return is not pressed (see the case).
constexpr int kReturnNotChecked = -1;
// The focus may start anywhere (a dialog with nothing to type and no button
// that Return would press).
constexpr int kAnywhere = 0;

struct StartCase {
  const char* title;
  int focusId;    // a text field (all of it selected) or the default button
  int defaultId;  // the default button (0: the dialog has none)
  int returnId;   // what Return ends the dialog with; 0: Return leaves it open
  std::function<void(wxWindow*)> open;                 // through its runner
  std::function<void(wxDialog&)> first = nullptr;      // what the user does before the keys
  std::function<bool(wxDialog&)> afterReturn = nullptr;  // when Return leaves it open: what it did instead
  const char* opensOnReturn = nullptr;  // the dialog Return opens instead (answered Cancel)
};

wxTextCtrl* FirstTextField(wxWindow* window) {
  for (wxWindow* child : window->GetChildren()) {
    if (auto* text = dynamic_cast<wxTextCtrl*>(child)) return text;
    if (wxTextCtrl* inner = FirstTextField(child)) return inner;
  }
  return nullptr;
}

bool FocusIsIn(const wxWindow* expected) {
  for (const wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
    if (w == expected) return true;
  return false;
}

CRasterImage Picture() { return editor_testing::SolidImage(40, 30, 200, 80, 40); }

TEST(DialogStart, FocusStartsInTheFirstFieldAndReturnIsOk) {
  editor_testing::ScopedStore store;
  testing_support::TempDir dir;
  const std::string bmp = editor_testing::WriteBmp(dir, "frame.bmp", Picture());
  const fs::path album = dir / "album";
  fs::create_directories(album);
  WriteProfileString("HTML Album Options", "Output Directory", album.string());
  WriteProfileString("Web Publish Options", "Server Name", "ftp.example.org");

  const StartCase cases[] = {
      // --- the application and the shell
      {"About", kAnywhere, 0, wxID_OK, [](wxWindow* p) { RunAboutDialog(p); }},
      {"General Settings", CGeneralSettingsDlg::IDC_RECENT_COUNT, wxID_OK, wxID_OK,
       [](wxWindow* p) {
         CRecentFileList list("Recent File List", "File%d", 4, 40);
         int count = 4, autoPlay = 1;
         RunGeneralSettingsDialog(p, &list, count, autoPlay);
       }},
      {"Display Options", wxID_OK, wxID_OK, wxID_OK,
       [](wxWindow* p) {
         DISPLAY_OPTIONS options;
         RunDisplayOptionsDialog(p, options);
       }},
      {"GIF Export Options", wxID_OK, wxID_OK, wxID_OK,
       [](wxWindow* p) {
         GIF_SAVE_OPTIONS options;
         bool useDefault = false;
         RunGifExportDialog(p, options, useDefault);
       }},
      {"JPEG", kFirstTextField, wxID_OK, wxID_OK,
       [](wxWindow* p) {
         JPEG_SAVE_OPTIONS options;
         bool useDefault = false;
         RunJpegOptionsDialog(p, options, useDefault, nullptr);
       }},
      // --- the editor
      {"New Image", IDC_NEW_IMAGE_WIDTH, wxID_OK, wxID_OK,
       [](wxWindow* p) {
         NEW_IMAGE_VALUES values;
         RunNewImageDialog(p, values);
       }},
      {"Canvas Size", IDC_CANVAS_WIDTH, wxID_OK, wxID_OK,
       [](wxWindow* p) {
         CANVAS_SIZE_VALUES values;
         values.width = 40;
         values.height = 30;
         RunCanvasSizeDialog(p, values);
       }},
      {"Resize image", IDC_RESIZE_WIDTH, wxID_OK, wxID_OK,
       [](wxWindow* p) {
         RESIZE_VALUES values;
         RunResizeDialog(p, Picture(), values);
       }},
      {"Rotate", IDC_ROTATE_ANGLE, wxID_OK, wxID_OK,
       [](wxWindow* p) {
         ROTATE_VALUES values;
         RunRotateDialog(p, values);
       }},
      {"Feather Selection", IDC_FEATHER_AMOUNT, wxID_OK, wxID_OK,
       [](wxWindow* p) {
         FEATHER_VALUES values;
         RunFeatherDialog(p, values);
       }},
      {"Crop Special (no custom ratio: nothing to type)", wxID_OK, wxID_OK, wxID_OK,
       [](wxWindow* p) {
         CROP_SPECIAL_VALUES values;
         RunCropSpecialDialog(p, Picture(), values);
       }},
      {"Add Drop Shadow", IDC_SHADOW_X_EDIT, wxID_OK, wxID_OK,
       [](wxWindow* p) {
         CRasterImage result;
         int dx = 0, dy = 0;
         RunDropShadowDialog(p, Picture(), result, dx, dy);
       }},
      {"Palette Options (a custom count)", IDC_PALETTE_COUNT, wxID_OK, wxID_OK,
       [](wxWindow* p) {
         WriteProfileInt("Index Color Option", "Number Colors", 100);
         PALETTE_OPTIONS_VALUES values;
         RunPaletteOptionsDialog(p, values);
       }},
      {"Palette Options (256 colours: nothing to type)", wxID_OK, wxID_OK, wxID_OK,
       [](wxWindow* p) {
         WriteProfileInt("Index Color Option", "Number Colors", 256);
         PALETTE_OPTIONS_VALUES values;
         RunPaletteOptionsDialog(p, values);
       }},
      {"Bitmap", wxID_OK, wxID_OK, wxID_OK,
       [](wxWindow* p) {
         const CRasterImage picture = Picture();
         BITMAP_OPTIONS_VALUES values;
         RunBitmapOptionsDialog(p, &picture, values);
       }},
      // OK is off until a colour is picked: Return then ends nothing.
      {"Color Picker", kAnywhere, wxID_OK, 0,
       [](wxWindow* p) {
         RGBQUAD colour{};
         RunColorPicker(p, Picture(), colour);
       }},
      {"Edit Color Palette", wxID_OK, wxID_OK, wxID_OK,
       [](wxWindow* p) {
         RGBQUAD entries[256] = {};
         int count = 16;
         RunEditPaletteDialog(p, entries, count);
       }},
      // A comment has lines: Return in it starts the next one.
      {"Edit Comments", IDC_COMMENT_TEXT, wxID_OK, 0,
       [](wxWindow* p) {
         std::string text = "A day at the lake";
         EditCommentText(p, text);
       },
       nullptr,
       [](wxDialog& d) {
         auto* text = dynamic_cast<wxTextCtrl*>(d.FindWindow(IDC_COMMENT_TEXT));
         return text && text->GetNumberOfLines() == 2;
       }},
      {"Animation Properties", IDC_ANIMATION_DELAY, wxID_OK, wxID_OK,
       [](wxWindow* p) {
         ANIMATION_PROPERTY_VALUES values;
         values.delay = 10;
         RunAnimationPropertiesDialog(p, values);
       }},
      {"Loop (a number of times)", IDC_LOOP_COUNT_EDIT, wxID_OK, wxID_OK,
       [](wxWindow* p) {
         uint16_t loops = 3;
         RunLoopCountDialog(p, loops);
       }},
      {"Loop (forever: nothing to type)", wxID_OK, wxID_OK, wxID_OK,
       [](wxWindow* p) {
         uint16_t loops = kLoopForever;
         RunLoopCountDialog(p, loops);
       }},
      {"Duplicate Frame", IDC_DUPLICATE_FRAME_COUNT, wxID_OK, wxID_OK, [](wxWindow* p) { RunDuplicateFrameDialog(p); }},
      {"Frame Optimization", wxID_OK, wxID_OK, wxID_OK,
       [](wxWindow* p) {
         FRAME_OPTIMIZATION_VALUES values;
         RunFrameOptimizationDialog(p, values);
       }},
      // The user adds a picture first (OK is off without one).
      {"Import Sequence", IDC_SEQUENCE_DELAY, wxID_OK, wxID_OK,
       [](wxWindow* p) {
         std::vector<CAnimFrame> frames;
         uint16_t loops = 0;
         RunImportSequenceDialog(p, frames, &loops);
       },
       [&bmp](wxDialog& d) { dynamic_cast<CImportSequenceDlg&>(d).AddFile(bmp); }},
      // --- the browser
      {"Rename Files", IDC_NAME_EDIT, wxID_OK, wxID_OK,
       [](wxWindow* p) {
         std::string base;
         int digits = 0;
         RunRenameFilesDialog(p, "IMG_0001.jpg", 3, base, digits);
       }},
      {"Confirm File Delete", IDC_CONFIRM_YES, IDC_CONFIRM_YES, IDC_CONFIRM_YES,
       [](wxWindow* p) { ConfirmReadOnlyFile(p, "/p/a.jpg", "", false); }},
      {"Multiple File Properties", wxID_OK, wxID_OK, wxID_OK,
       [](wxWindow* p) {
         int readOnly = 0, hidden = 0, archive = 0;
         RunMultiFilePropertiesDialog(p, 2, 4096, readOnly, hidden, archive);
       }},
      {"File Properties", IDC_NAME_EDIT, wxID_OK, wxID_OK,
       [](wxWindow*) {
         browser_testing::ViewFixture view("dialog-start");
         browser_testing::MakeGreyPictures(view.folder, 1, 40, 30);
         ASSERT_TRUE(view.Load());
         RunFilePropertiesDialog(view.frame, *view.view);
       }},
      {"Organize Favorites", wxID_OK, wxID_OK, wxID_OK,
       [&dir](wxWindow* p) {
         std::vector<std::string> folders{dir.path().string()};
         RunOrganizeFavoritesDialog(p, folders, {{"Home", dir.path().string()}});
       }},
      // The user chooses a folder (OK waits for one). Return in the list is
      // not checked: under the test's display the key does not reach the
      // list (nor the dialog's key hook) once a row is chosen; the choice by
      // Return is left to a person's check.
      {"Choose a Favorite Folder", kFavoriteListId, wxID_OK, kReturnNotChecked,
       [](wxWindow* p) { ChooseFavoriteFolder(p, {"/tmp", "/"}); },
       [](wxDialog& d) {
         if (auto* list = dynamic_cast<wxListCtrl*>(d.FindWindow(kFavoriteListId)))
           list->SetItemState(1, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                              wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
       }},
      // --- output
      // No script yet (and no files): the focus is on New..., and Return
      // makes a script; Run is the default button.
      {"Batch Processing Wizard", IDC_SCRIPT_NEW, IDC_SCRIPT_RUN, 0,
       [](wxWindow* p) {
         for (const std::string& name : ListBatchScripts()) DeleteBatchScript(name);
         RunBatchWizard(p, {});
       },
       nullptr, nullptr, "Batch Processing Wizard"},
      // The script pages (New... of the wizard): the format page has no text,
      // so Next has the focus and Return goes to the next page.
      {"Batch Processing Wizard (script pages)", wxID_FORWARD, wxID_FORWARD, 0,
       [](wxWindow* p) {
         CBatchScript script;
         CBatchScriptWizard wizard(p, &script);
         wizard.RunModal();
       },
       nullptr,
       [](wxDialog& d) {
         auto& wizard = dynamic_cast<wxWizard&>(d);
         return wizard.GetCurrentPage() && wizard.GetCurrentPage()->GetId() != 280;
       }},
      // Run from the wizard's Rename... (which needs a stored script).
      {"Rename Batch Script", IDC_RENAME_EDIT, wxID_OK, wxID_OK,
       [](wxWindow* p) {
         CBatchScriptRename dialog(p, "Thumbnails");
         RunModalDialog(dialog);
       }},
      // The three sharing dialogs are made as their commands make them (the
      // commands go on to convert and send the pictures).
      {"Send E-mail", CEmailDialog::IDC_PREFIX, wxID_OK, wxID_OK,
       [](wxWindow* p) {
         CEmailDialog dialog(p);
         RunModalDialog(dialog);
       }},
      {"Generate HTML Album", CHtmlAlbumDialog::IDC_ALBUM_FOLDER, wxID_OK, wxID_OK,
       [](wxWindow* p) {
         CHtmlAlbumDialog dialog(p);
         RunModalDialog(dialog);
       }},
      {"Publish To Web", CWebPublishDialog::IDC_WEB_SERVER, wxID_OK, wxID_OK,
       [](wxWindow* p) {
         CWebPublishDialog dialog(p);
         RunModalDialog(dialog);
       }},
      {"Slide Show", CSlideShowOptionsDlg::IDC_PAUSE_TIME, wxID_OK, wxID_OK,
       [](wxWindow* p) {
         int pause = 0, onlySelected = 0, transition = 0;
         GetSlideShowOptions(&pause, &onlySelected, &transition, false, p);
       }},
  };

  auto* frame = new wxFrame(nullptr, wxID_ANY, "Dialogs", wxPoint(0, 0), wxSize(400, 300));
  frame->Show();
  PumpUntil([&] { return frame->IsShownOnScreen(); });
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.title);
    bool opened = false, focused = false, allSelected = true, isDefault = true, ended = false, didInstead = true;
    int endedWith = wxID_NONE;
    std::string focusedOn = "nothing";
    testing_support::DialogScript script;
    script.Run([&](wxDialog& dialog) {
      opened = true;
      if (c.first) c.first(dialog);
      wxWindow* expected = c.focusId == kFirstTextField ? FirstTextField(&dialog) : dialog.FindWindow(c.focusId);
      // Nothing here moves the focus: the dialog must have put it there.
      focused = c.focusId == kAnywhere || (expected && PumpUntil([&] { return FocusIsIn(expected); }, 2000));
      if (wxWindow* focus = wxWindow::FindFocus())
        focusedOn = wxString(focus->GetClassInfo()->GetClassName()).utf8_string() + " " + std::to_string(focus->GetId());
      if (auto* text = dynamic_cast<wxTextCtrl*>(expected)) {
        long from = 0, to = 0;
        text->GetSelection(&from, &to);
        allSelected = from == 0 && to == text->GetLastPosition();
      }
      if (c.defaultId) isDefault = dialog.GetDefaultItem() == dialog.FindWindow(c.defaultId);
      if (c.returnId == kReturnNotChecked) {
        dialog.EndModal(wxID_CANCEL);
        return;
      }
      wxUIActionSimulator().Char(WXK_RETURN);
      if (c.returnId) {
        ended = PumpUntil([&] { return !dialog.IsModal(); }, 3000);
        endedWith = dialog.GetReturnCode();
      } else {
        testing_support::PumpFor(300);
        ended = !dialog.IsModal();
        if (c.afterReturn) didInstead = c.afterReturn(dialog);
      }
      if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
    });
    if (c.opensOnReturn) script.Answer(wxID_CANCEL);
    c.open(frame);
    EXPECT_TRUE(opened);
    if (c.opensOnReturn) {
      ASSERT_EQ(script.titles().size(), 2u);
      EXPECT_EQ(script.titles()[1], c.opensOnReturn);
    }
    EXPECT_TRUE(focused) << "the focus is on " << focusedOn;
    EXPECT_TRUE(allSelected);
    EXPECT_TRUE(isDefault);
    if (c.returnId == kReturnNotChecked) {
      // nothing pressed
    } else if (c.returnId) {
      EXPECT_TRUE(ended);
      EXPECT_EQ(endedWith, c.returnId);
    } else {
      EXPECT_FALSE(ended);
      EXPECT_TRUE(didInstead);
    }
    testing_support::PumpFor(50);
  }
  frame->Destroy();
  testing_support::PumpFor(50);
}

}  // namespace
