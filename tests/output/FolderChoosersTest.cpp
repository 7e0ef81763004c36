// The folder choosers and the fields that show a stored folder, with a
// folder whose path is not UTF-8: Browse's "Choose a folder" goes there,
// the album's "..." puts it in the Directory field, and a stored album
// folder is shown and kept when OK leaves the field alone.

#include <gtest/gtest.h>
#include <glib.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <string>
#include <vector>

#include "browser/AddressBar.h"
#include "output/HtmlAlbumDialog.h"
#include "output/core/GalleryPage.h"
#include "shell/ModalDialog.h"
#include "shell/PathText.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WxDialogScript.h"
#include "tests/support/WxFileChooser.h"
#include "tests/support/WxTestSupport.h"

extern "C" char* gtk_file_chooser_get_current_folder(void* chooser);

namespace {

namespace fs = std::filesystem;
using testing_support::ClickButton;
using testing_support::DialogScript;
using testing_support::PumpUntil;
using testing_support::TempDir;

// A shown frame for the windows under test.
class ShownFrame {
 public:
  ShownFrame() : frame(new wxFrame(nullptr, wxID_ANY, "Folders", wxPoint(0, 0), wxSize(500, 300))) {
    frame->Show();
    PumpUntil([&] { return frame->IsShownOnScreen(); });
  }
  ~ShownFrame() {
    frame->Destroy();
    testing_support::PumpFor(50);
  }
  wxFrame* frame;
};

TEST(FolderChoosers, BrowseGoesToAChosenFolderWhosePathIsNotUtf8) {
  ShownFrame shown;
  TempDir dir;
  const std::string folder = (dir.path() / "d\xFF").string();
  fs::create_directories(folder);
  auto* bar = new CAddressBar(shown.frame);
  std::vector<std::string> visited;
  bar->SetNavigateCallback([&](const std::string& to) { visited.push_back(to); });
  bar->SetPath(dir.path().string());
  testing_support::RecordingMessageSink sink;
  DialogScript script;
  std::string title;
  script.Run([&](wxDialog& d) { title = testing_support::ChooseFolder(d, folder); });
  ClickButton(bar->FindWindow(CAddressBar::kBrowseButtonId));
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(title, "Choose a folder");
  EXPECT_EQ(visited, std::vector<std::string>{folder});
  EXPECT_TRUE(sink.messages.empty());
}

TEST(FolderChoosers, TheAlbumsDirectoryKeepsAndTakesFoldersWhosePathIsNotUtf8) {
  ShownFrame shown;
  editor_testing::ScopedStore store;
  TempDir dir;
  const std::string stored = (dir.path() / "alb\xFF").string();
  const std::string chosen = (dir.path() / "d\xFF").string();
  fs::create_directories(chosen);
  HTML_ALBUM_OPTIONS options;
  options.Read();
  options.strFolder = stored;
  options.Write();
  const struct {
    const char* step;
    bool browse;  // "..." and the folder chosen, else OK as the dialog opened
    std::string expected;
  } cases[] = {{"stored", false, stored}, {"chosen", true, chosen}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    std::string shownText;
    DialogScript script;
    script.Run([&](wxDialog& d) {
      auto* field = dynamic_cast<wxTextCtrl*>(d.FindWindow(CHtmlAlbumDialog::IDC_ALBUM_FOLDER));
      ASSERT_NE(field, nullptr);
      if (c.browse) ClickButton(d.FindWindow(CHtmlAlbumDialog::IDC_ALBUM_BROWSE));
      shownText = field->GetValue().utf8_string();
      testing_support::PressOk(d);
    });
    if (c.browse) script.Run([&](wxDialog& d) { testing_support::ChooseFolder(d, chosen); });
    CHtmlAlbumDialog dialog(shown.frame);
    EXPECT_EQ(RunModalDialog(dialog), wxID_OK);
    EXPECT_EQ(script.Remaining(), 0u);
    EXPECT_EQ(shownText, ShownText(c.expected).utf8_string());
    EXPECT_EQ(dialog.GetAlbumOptions().strFolder, c.expected);
    HTML_ALBUM_OPTIONS kept;
    kept.Read();
    EXPECT_EQ(kept.strFolder, c.expected);
  }
}

// The album's folder chooser opened on a folder not made yet starts in the
// nearest folder above it that exists, not on the toolkit's recent files;
// a path typed there after Ctrl+L, Return, is taken, and the toolkit says
// nothing on stderr (from the recent files it fails an assertion for the
// typed keys).
TEST(FolderChoosers, TheAlbumsChooserOnAFolderNotMadeYetStartsAboveItAndTakesATypedPath) {
  ShownFrame shown;
  editor_testing::ScopedStore store;
  TempDir dir;
  const std::string notYet = (dir.path() / "not-yet" / "album").string();
  const std::string typed = (dir.path() / "made").string();
  fs::create_directories(typed);
  HTML_ALBUM_OPTIONS options;
  options.Read();
  options.strFolder = notYet;
  options.Write();
  std::string startedIn, shownText;
  testing_support::StderrCapture err;
  {
    DialogScript script;
    script.Run([&](wxDialog& d) {
      ClickButton(d.FindWindow(CHtmlAlbumDialog::IDC_ALBUM_BROWSE));
      shownText = dynamic_cast<wxTextCtrl*>(d.FindWindow(CHtmlAlbumDialog::IDC_ALBUM_FOLDER))->GetValue().utf8_string();
      testing_support::PressOk(d);
    });
    script.Run([&](wxDialog& d) {
      // The chooser takes its folder in the background.
      PumpUntil([&] {
        if (char* folder = gtk_file_chooser_get_current_folder(d.GetHandle())) {
          startedIn = folder;
          g_free(folder);
        }
        return d.IsShownOnScreen() && !startedIn.empty();
      }, 3000);
      testing_support::PumpFor(200);
      wxUIActionSimulator keys;
      keys.Char('l', wxMOD_CONTROL);
      testing_support::PumpFor(300);
      keys.Text(typed.c_str());
      testing_support::LetNameCompletionRun();
      keys.Char(WXK_RETURN);
      if (!PumpUntil([&] { return !d.IsModal(); }, 5000)) d.EndModal(wxID_CANCEL);
    });
    CHtmlAlbumDialog dialog(shown.frame);
    EXPECT_EQ(RunModalDialog(dialog), wxID_OK);
    EXPECT_EQ(script.Remaining(), 0u);
  }
  testing_support::PumpFor(600);
  EXPECT_EQ(startedIn, dir.path().string());
  EXPECT_EQ(shownText, typed);
  const std::string said = err.Text();
  EXPECT_EQ(said.find("CRITICAL"), std::string::npos) << said;
}

}  // namespace
