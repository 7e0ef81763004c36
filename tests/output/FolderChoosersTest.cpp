// The folder choosers and the fields that show a stored folder, with a
// folder whose path is not UTF-8: Browse's "Choose a folder" goes there,
// the album's "..." puts it in the Directory field, and a stored album
// folder is shown and kept when OK leaves the field alone.

#include <gtest/gtest.h>
#include <wx/frame.h>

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

}  // namespace
