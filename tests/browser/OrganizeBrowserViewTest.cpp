// Browse mode's commands in the main window: the enable rules of the menu
// and the context menu, Enter opening the selection as documents without a
// rescan on return, Delete to the Trash, Rename, the properties dialogs and
// the wallpaper, driven like a user would.

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/OrganizeHooks.h"
#include "base/Profile.h"
#include "output/BatchScriptPages.h"
#include "output/HtmlAlbumDialog.h"
#include "output/WebPublishDialog.h"
#include "output/core/EmailPictures.h"
#include "browser/AddressBar.h"
#include "browser/BrowserFileDialogs.h"
#include "browser/OrganizeBrowserView.h"
#include "browser/core/CacheFile.h"
#include "browser/core/FavoriteFolderList.h"
#include "editor/PictoravellDoc.h"
#include "formats/CodecJob.h"
#include "resources/ToolbarResources.h"
#include "formats/ImageFile.h"
#include "resources/CommandIds.h"
#include "shell/EventPump.h"
#include "shell/MainFrame.h"
#include "shell/MessagePane.h"
#include "shell/ModalDialog.h"
#include "shell/PathText.h"
#include "shell/ClientPages.h"
#include "tests/browser/BrowserViewTestSupport.h"
#include "tests/editor/EditorTestSupport.h"
#include "imaging/ColorConversion.h"
#include "tests/support/DamagedPictureFiles.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WxDialogScript.h"

namespace {

namespace fs = std::filesystem;
using testing_support::PumpUntil;
using testing_support::PumpWithin;

// A picture of part of the screen into $PICTORAVELL_SCREENSHOT_DIR, when set.
void Shot(const wxRect& r, const std::string& name, std::function<bool()> ready) {
  const char* dir = std::getenv("PICTORAVELL_SCREENSHOT_DIR");
  if (!dir || !*dir) return;
  PumpUntil(ready, 3000);
  testing_support::PumpFor(300);
  const std::string crop = std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
                           std::to_string(r.y);
  testing_support::RunCommand("import -window root -crop " + crop + " " +
                              testing_support::ShellQuote(std::string(dir) + "/" + name));
}

// The main window in Browse mode over a folder of four pictures, with the
// browse view and the application's hooks (documents open in the frame's
// document manager).
class OrganizeFixture {
 public:
  OrganizeFixture() {
    root = fs::temp_directory_path() / ("organize-" + std::to_string(::getpid()));
    fs::remove_all(root);
    folder = root / "pictures";
    browser_testing::MakeGreyPictures(folder, 4, 60, 40);
    const std::string cache = (root / "cache").string();
    COrganizeView::SetContentFactory(
        [cache](wxWindow* parent) -> IBrowseContent* { return new COrganizeBrowserView(parent, cache); });
    docs = std::make_unique<editor_testing::DocumentWindowFixture>();
    wxDocManager* manager = docs->manager.get();
    InstallOrganizeHooks([manager](const std::string& path) {
      opened.push_back(path);
      return manager->CreateDocument(wxString::FromUTF8(path), wxDOC_SILENT) != nullptr;
    });
    frame = docs->frame;
    view = dynamic_cast<COrganizeBrowserView*>(frame->GetBrowseView()->GetContent());
  }
  ~OrganizeFixture() {
    COrganizeBrowserView::SetPopupRunner(nullptr);
    docs.reset();
    COrganizeView::SetContentFactory(nullptr);
    COrganizeBrowserView::SetHooks({});
    opened.clear();
    fs::remove_all(root);
  }
  bool EnterAndLoad() {
    if (!frame->SetMode(MODE_BROWSE)) return false;
    const int before = view->GetReloadCount();
    frame->GetBrowseView()->BrowseFolder(folder.string());
    return PumpUntil([&] { return view->GetReloadCount() > before && !view->IsBusy(); }, 20000);
  }
  void Select(std::initializer_list<int> indexes) {
    view->SelectNone();
    for (int i : indexes) view->GetItems()[i].m_bSelected = 1;
  }
  bool Enabled(int id) { return docs->IsEnabled(id); }
  void Key(int code) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = code;
    event.SetEventObject(view);
    view->GetEventHandler()->ProcessEvent(event);
  }

  CFixedUiTheme theme;
  fs::path root, folder;
  std::unique_ptr<editor_testing::DocumentWindowFixture> docs;
  CMainFrame* frame = nullptr;
  COrganizeBrowserView* view = nullptr;
  static inline std::vector<std::string> opened;
};

// Browse's turn buttons say what they turn: the thumbnails (the files'
// pictures are not changed).
TEST(OrganizeView, TurnButtonsSayTheyTurnTheThumbnails) {
  std::map<int, std::string> help;
  for (const TOOLBAR_BUTTON_RESOURCE& button : GetToolbarResource(IDR_BROWSE_TOOLBAR)) help[button.command] = button.help;
  EXPECT_EQ(help[ID_ROTATE_270], "Turn the selected thumbnails left");
  EXPECT_EQ(help[ID_ROTATE_90], "Turn the selected thumbnails right");
}

TEST(OrganizeView, MenuCommandsFollowTheSelectionAndTheBusyState) {
  OrganizeFixture f;
  ASSERT_NE(f.view, nullptr);
  ASSERT_TRUE(f.EnterAndLoad());
  ASSERT_EQ(f.view->GetItems().GetCount(), 4);
  // E-mail needs the desktop's mail hand-off.
  const bool mail = IsMailClientAvailable(true);
  struct Row {
    int id;
    bool none, one, three;
  };
  const Row rows[] = {
      {ID_VIEW_EDIT_IMAGES, true, true, true},      {ID_OPEN_SELECTED, false, true, true},
      {ID_BATCH_PROCESS, true, true, true},         {ID_SLIDE_SHOW, true, true, true},
      {ID_WALLPAPER_TILED, false, true, false},     {ID_WALLPAPER_CENTERED, false, true, false},
      {ID_BROWSE_SELECT_ALL, true, true, true},     {ID_BROWSE_SELECT_NONE, false, true, true},
      {ID_BROWSE_INVERT_SELECTION, true, true, true}, {ID_BROWSE_DELETE, false, true, true},
      {ID_ROTATE_90, false, true, true},            {ID_BROWSE_RENAME, false, true, true},
      {ID_BROWSE_PROPERTIES, true, true, true},     {ID_BROWSE_STOP, false, false, false},
      {ID_BROWSE_REFRESH, true, true, true},        {ID_BROWSE_RELOAD_ALL, true, true, true},
      {ID_SORT_NAME, true, true, true},             {ID_SORT_REVERSE, true, true, true},
      {ID_DISPLAY_FILENAMES, true, true, true},     {ID_BROWSE_RECURSIVE, true, true, true},
      {ID_SEND_EMAIL, false, mail, mail},           {ID_PUBLISH_WEB, false, true, true},
      {ID_HTML_ALBUM, false, true, true},
  };
  for (const auto& [selection, column] : std::vector<std::pair<std::vector<int>, int>>{{{}, 0}, {{1}, 1}, {{0, 2, 3}, 2}}) {
    f.view->SelectNone();
    for (int i : selection) f.view->GetItems()[i].m_bSelected = 1;
    for (const Row& row : rows) {
      const bool expected = column == 0 ? row.none : column == 1 ? row.one : row.three;
      EXPECT_EQ(f.Enabled(row.id), expected) << "command " << row.id << " with " << selection.size() << " selected";
    }
  }
  // All selected: Select All has nothing left to do.
  f.view->SelectAll();
  EXPECT_FALSE(f.Enabled(ID_BROWSE_SELECT_ALL));
  // The menu's commands work through the frame: Select None, Invert.
  f.docs->Command(ID_BROWSE_SELECT_NONE);
  EXPECT_EQ(f.view->GetItems().GetSelectedCount(), 0);
  f.docs->Command(ID_BROWSE_INVERT_SELECTION);
  EXPECT_EQ(f.view->GetItems().GetSelectedCount(), 4);
  // While a reload runs, only Stop (and what is always on) is enabled.
  f.view->Reload(true);
  // (a quick reload may be over before it is seen busy)
  PumpWithin([&] { return f.view->IsBusy(); }, 5000);
  if (f.view->IsBusy()) {
    EXPECT_TRUE(f.Enabled(ID_BROWSE_STOP));
    EXPECT_FALSE(f.Enabled(ID_BROWSE_DELETE));
    EXPECT_FALSE(f.Enabled(ID_BROWSE_REFRESH));
    EXPECT_TRUE(f.Enabled(ID_BROWSE_RELOAD_ALL));
  }
  PumpUntil([&] { return !f.view->IsBusy(); }, 20000);
  // The check marks: thumbnail size and Display Filenames.
  f.docs->Command(ID_THUMB_SIZE_FIRST);
  EXPECT_EQ(f.view->GetThumbnailSizeIndex(), 1);
  wxUpdateUIEvent size(ID_THUMB_SIZE_FIRST);
  size.SetEventObject(f.frame);
  f.frame->ProcessWindowEvent(size);
  EXPECT_TRUE(size.GetChecked());
  f.docs->Command(ID_DISPLAY_FILENAMES);
  EXPECT_FALSE(f.view->GetSettings().bShowNames);
  f.docs->Command(ID_DISPLAY_FILENAMES);
  EXPECT_TRUE(f.view->GetSettings().bShowNames);
}

TEST(OrganizeView, EnterOpensTheSelectedFilesAndReturningDoesNotRescan) {
  OrganizeFixture f;
  ASSERT_TRUE(f.EnterAndLoad());
  f.Select({0, 2, 3});
  std::vector<std::string> expected;
  for (int i : {0, 2, 3}) expected.push_back(f.view->GetItems()[i].GetFullPath());
  const int reloads = f.view->GetReloadCount();
  f.Key(WXK_RETURN);
  EXPECT_EQ(f.frame->GetMode(), MODE_VIEW_EDIT);
  EXPECT_EQ(OrganizeFixture::opened, expected);
  EXPECT_EQ(f.docs->manager->GetDocuments().GetCount(), 3u);
  const std::string viewTitle = f.frame->GetTitle().utf8_string();
  EXPECT_NE(viewTitle.find(" - "), std::string::npos) << viewTitle;
  ASSERT_TRUE(f.frame->SetMode(MODE_BROWSE));
  // Browse shows no document, so the title names none.
  EXPECT_EQ(f.frame->GetTitle(), "Pictoravell");
  for (int i = 0; i < 20; ++i) wxTheApp->ProcessIdle();
  wxYield();
  EXPECT_EQ(f.view->GetReloadCount(), reloads);
  EXPECT_FALSE(f.view->IsBusy());
  EXPECT_EQ(f.view->GetItems().GetCount(), 4);
  EXPECT_EQ(f.view->GetItems().GetSelectedCount(), 3);
  ASSERT_TRUE(f.frame->SetMode(MODE_VIEW_EDIT));
  EXPECT_EQ(f.frame->GetTitle().utf8_string(), viewTitle);
}

TEST(OrganizeView, ContextMenuSelectsTheClickedPictureAndOffersItsCommands) {
  OrganizeFixture f;
  ASSERT_TRUE(f.EnterAndLoad());
  f.Select({0});
  std::map<std::string, bool> shown;
  COrganizeBrowserView::SetPopupRunner([&](wxMenu& menu) {
    for (wxMenuItem* item : menu.GetMenuItems())
      if (!item->IsSeparator()) shown[std::string(item->GetItemLabelText().utf8_str())] = item->IsEnabled();
  });
  const wxRect cell = f.view->GetThumbnailClientRect(2);
  f.view->ShowContextMenu(cell.GetPosition() + wxPoint(cell.width / 2, cell.height / 2));
  EXPECT_EQ(f.view->GetItems().GetSelectedCount(), 1);
  EXPECT_TRUE(f.view->GetItems()[2].m_bSelected);
  const std::map<std::string, bool> expected = {
      {"Select All", true},     {"Select None", true},          {"Invert Selection", true},
      {"Cut", true},            {"Copy", true},                 {"Paste", false},
      {"Delete", true},         {"Open Selected Files", true},  {"Batch Process...", true},
      {"Send E-mail...", IsMailClientAvailable(true)}, {"Publish to Web...", true}, {"Generate HTML Album...", true},
      {"Rename...", true},      {"Properties...", true},
  };
  for (const auto& [label, enabled] : expected) {
    ASSERT_TRUE(shown.count(label)) << label;
    if (label != "Paste") {
      EXPECT_EQ(shown[label], enabled) << label;
    }
  }
  // Beside the pictures the selection stays.
  shown.clear();
  f.view->ShowContextMenu(wxPoint(f.view->GetClientSize().x - 3, f.view->GetClientSize().y - 3));
  EXPECT_TRUE(f.view->GetItems()[2].m_bSelected);
  EXPECT_EQ(f.view->GetItems().GetSelectedCount(), 1);
}

TEST(OrganizeView, SlideShowAndBatchReceiveTheSelection) {
  OrganizeFixture f;
  ASSERT_TRUE(f.EnterAndLoad());
  f.Select({1, 3});
  std::vector<std::string> slides, batch;
  ORGANIZE_HOOKS hooks = COrganizeBrowserView::GetHooks();
  hooks.slideShow = [&](COrganizeBrowserView& v) {
    for (const CBrowserItem& item : v.GetItems())
      if (item.m_bSelected) slides.push_back(item.GetFullPath());
  };
  hooks.batch = [&](COrganizeBrowserView& v) {
    for (const CBrowserItem& item : v.GetItems())
      if (item.m_bSelected) batch.push_back(item.GetFullPath());
  };
  COrganizeBrowserView::SetHooks(hooks);
  f.docs->Command(ID_SLIDE_SHOW);
  f.docs->Command(ID_BATCH_PROCESS);
  const std::vector<std::string> expected = {f.view->GetItems()[1].GetFullPath(), f.view->GetItems()[3].GetFullPath()};
  EXPECT_EQ(slides, expected);
  EXPECT_EQ(batch, expected);
}

TEST(OrganizeView, BatchWizardOpensOverTheSelection) {
  OrganizeFixture f;
  ASSERT_TRUE(f.EnterAndLoad());
  f.Select({0, 1});
  int dialogs = 0;
  std::string title;
  CModalDialogHook hook([&](wxDialog& dialog) {
    ++dialogs;
    title = std::string(dialog.GetTitle().utf8_str());
    return wxID_CANCEL;
  });
  f.docs->Command(ID_BATCH_PROCESS);
  EXPECT_EQ(dialogs, 1) << title;
}

TEST(OrganizeView, DeleteAsksThenSendsToTheTrash) {
  OrganizeFixture f;
  ASSERT_TRUE(f.EnterAndLoad());
  f.Select({1});
  const std::string path = f.view->GetItems()[1].GetFullPath();
  {
    testing_support::DialogScript script;
    script.Answer(wxID_NO);
    f.Key(WXK_DELETE);
  }
  EXPECT_TRUE(fs::exists(path));
  // Yes: the file goes to the user's Trash (this process's data folder is
  // private to the test run), and the view reloads.
  const char* data = std::getenv("XDG_DATA_HOME");
  {
    testing_support::DialogScript script;
    script.Answer(wxID_YES);
    f.docs->Command(ID_BROWSE_DELETE);
  }
  EXPECT_FALSE(fs::exists(path));
  if (data) {
    EXPECT_TRUE(fs::exists(fs::path(data) / "Trash/files" / fs::path(path).filename()));
  }
  ASSERT_TRUE(PumpUntil([&] { return f.view->GetItems().GetCount() == 3 && !f.view->IsBusy(); }, 20000));
}

// Two read-only files among three selected: one question with Yes To All
// offered covers both, and all three go to the Trash.
TEST(OrganizeView, ReadOnlyFilesAskOnceWithYesToAll) {
  OrganizeFixture f;
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(f.folder)) names.push_back(entry.path());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 4u);
  for (int i : {0, 1}) fs::permissions(names[i], fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ASSERT_TRUE(f.EnterAndLoad());
  std::vector<int> selected;
  std::vector<std::string> paths;
  int writable = -1;
  for (int i = 0; i < f.view->GetItems().GetCount(); ++i) {
    const CBrowserItem& item = f.view->GetItems()[i];
    if (item.m_bReadOnly) {
      selected.push_back(i);
      paths.push_back(item.GetFullPath());
    } else if (writable < 0) {
      writable = i;
    }
  }
  ASSERT_EQ(selected.size(), 2u);
  ASSERT_GE(writable, 0);
  selected.push_back(writable);
  paths.push_back(f.view->GetItems()[writable].GetFullPath());
  f.view->SelectNone();
  for (int i : selected) f.view->GetItems()[i].m_bSelected = 1;
  bool offered = false;
  {
    testing_support::DialogScript script;
    script.Answer(wxID_YES);
    script.Run([&](wxDialog& dialog) {
      wxWindow* all = dialog.FindWindow(IDC_CONFIRM_YES_TO_ALL);
      offered = all && all->IsEnabled();
      wxCommandEvent click(wxEVT_BUTTON, IDC_CONFIRM_YES_TO_ALL);
      click.SetEventObject(all);
      if (all) all->GetEventHandler()->ProcessEvent(click);
    });
    f.Key(WXK_DELETE);
    EXPECT_EQ(script.titles(), (std::vector<std::string>{"Confirm File Delete", "Confirm File Delete"}));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  EXPECT_TRUE(offered);
  for (const std::string& path : paths) EXPECT_FALSE(fs::exists(path)) << path;
  ASSERT_TRUE(PumpUntil([&] { return f.view->GetItems().GetCount() == 1 && !f.view->IsBusy(); }, 20000));
}

// Purge Browser Cache deletes the whole thumbnail cache (the cache files of
// the browsed folder, their mirror folders and the root) and says how much.
TEST(OrganizeView, PurgeBrowserCacheEmptiesTheCacheTreeAndReportsTheCounts) {
  OrganizeFixture f;
  ASSERT_TRUE(f.EnterAndLoad());
  const fs::path cache = f.root / "cache";
  ASSERT_TRUE(PumpUntil([&] { return fs::exists(cache) && !fs::is_empty(cache); }, 20000));
  int files = 0, folders = 0;
  for (const auto& entry : fs::recursive_directory_iterator(cache))
    (entry.is_directory() ? folders : files) += 1;
  ASSERT_GT(files, 0);
  EXPECT_TRUE(f.Enabled(ID_PURGE_CACHE));
  {
    // Asked first: No keeps everything.
    testing_support::DialogScript script;
    script.Answer(wxID_NO);
    f.docs->Command(ID_PURGE_CACHE);
    EXPECT_EQ(script.titles(), std::vector<std::string>{"Purge Cache"});
    EXPECT_TRUE(fs::exists(cache));
  }
  {
    testing_support::DialogScript script;
    script.Answer(wxID_YES);
    script.Answer(wxID_OK);
    f.docs->Command(ID_PURGE_CACHE);
    ASSERT_EQ(script.titles().size(), 2u);
    EXPECT_EQ(script.titles()[1], "Purge Cache");
    ASSERT_EQ(script.messages().size(), 2u);
    // Every file and every folder below the root, and the root itself.
    EXPECT_EQ(script.messages()[1], FormatPurgeMessage(files, folders + 1, "Pictoravell"));
  }
  EXPECT_FALSE(fs::exists(cache));
  // The browser goes on: a reload makes the cache again.
  f.docs->Command(ID_BROWSE_RELOAD_ALL);
  ASSERT_TRUE(PumpUntil([&] { return fs::exists(cache) && !f.view->IsBusy(); }, 20000));
  EXPECT_EQ(f.view->GetItems().GetCount(), 4);
}

TEST(OrganizeView, RenameDialogShowsTheExampleAndRenamesTheSelection) {
  OrganizeFixture f;
  ASSERT_TRUE(f.EnterAndLoad());
  f.Select({0, 1, 2});
  std::string example, refusedName;
  int calls = 0;
  {
    testing_support::DialogScript script;
    script.Run([&](wxDialog& dialog) {
      ++calls;
      auto* edit = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(IDC_NAME_EDIT));
      auto* combo = dynamic_cast<wxChoice*>(dialog.FindWindow(IDC_DIGITS_COMBO));
      auto* text = dynamic_cast<wxStaticText*>(dialog.FindWindow(IDC_EXAMPLE_TEXT));
      ASSERT_TRUE(edit && combo && text);
      EXPECT_TRUE(combo->IsEnabled());
      edit->SetValue("Trip");
      combo->SetSelection(2);
      wxCommandEvent choice(wxEVT_CHOICE, IDC_DIGITS_COMBO);
      choice.SetEventObject(combo);
      combo->GetEventHandler()->ProcessEvent(choice);
      example = std::string(text->GetLabel().utf8_str());
      dialog.EndModal(wxID_OK);
    });
    f.docs->Command(ID_BROWSE_RENAME);
  }
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(example, "Trip001.jpg");
  for (const char* name : {"Trip001.jpg", "Trip002.jpg", "Trip003.jpg"}) EXPECT_TRUE(fs::exists(f.folder / name)) << name;
}

TEST(OrganizeView, MultiplePropertiesShowsFactsAndNeverOffersTheThirdState) {
  OrganizeFixture f;
  ASSERT_TRUE(f.EnterAndLoad());
  f.Select({0, 1, 2});
  f.view->GetItems()[1].SetAttributes(true, false, false);
  std::string count, total;
  wxCheckBoxState before = wxCHK_UNCHECKED, after = wxCHK_UNCHECKED;
  {
    CModalDialogHook hook([&](wxDialog& dialog) {
      count = std::string(dynamic_cast<wxStaticText*>(dialog.FindWindow(IDC_FILE_COUNT_TEXT))->GetLabel().utf8_str());
      total = std::string(dynamic_cast<wxStaticText*>(dialog.FindWindow(IDC_TOTAL_SIZE_TEXT))->GetLabel().utf8_str());
      auto* box = dynamic_cast<wxCheckBox*>(dialog.FindWindow(IDC_READ_ONLY_CHECK));
      before = box->Get3StateValue();
      EXPECT_FALSE(box->Is3rdStateAllowedForUser());
      return wxID_CANCEL;
    });
    f.docs->Command(ID_BROWSE_PROPERTIES);
  }
  EXPECT_EQ(count, "3 files selected");
  uint64_t bytes = 0;
  for (int i : {0, 1, 2}) bytes += fs::file_size(f.view->GetItems()[i].GetFullPath());
  EXPECT_EQ(total, "Total file size: " + FormatDiskSize(bytes));
  EXPECT_EQ(before, wxCHK_UNDETERMINED);
  // Cancel changed nothing; a click turns the mixed box off, OK applies it.
  EXPECT_TRUE(f.view->GetItems()[1].m_bReadOnly);
  {
    CModalDialogHook hook([&](wxDialog& dialog) {
      auto* box = dynamic_cast<wxCheckBox*>(dialog.FindWindow(IDC_READ_ONLY_CHECK));
      wxCommandEvent click(wxEVT_CHECKBOX, IDC_READ_ONLY_CHECK);
      click.SetEventObject(box);
      box->GetEventHandler()->ProcessEvent(click);
      after = box->Get3StateValue();
      return wxID_OK;
    });
    f.docs->Command(ID_BROWSE_PROPERTIES);
  }
  EXPECT_EQ(after, wxCHK_UNCHECKED);
  EXPECT_FALSE(f.view->GetItems()[1].m_bReadOnly);
  EXPECT_NE(fs::status(f.view->GetItems()[1].GetFullPath()).permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST(OrganizeView, FilePropertiesShowsTheRowsAndAppliesOnlyOnOk) {
  OrganizeFixture f;
  ASSERT_TRUE(f.EnterAndLoad());
  f.Select({1});
  std::map<std::string, std::string> rows;
  {
    CModalDialogHook hook([&](wxDialog& dialog) {
      auto* list = dynamic_cast<wxListCtrl*>(dialog.FindWindow(IDC_PROPERTY_LIST));
      for (long i = 0; i < list->GetItemCount(); ++i)
        rows[std::string(list->GetItemText(i, 0).utf8_str())] = std::string(list->GetItemText(i, 1).utf8_str());
      dynamic_cast<wxTextCtrl*>(dialog.FindWindow(IDC_NAME_EDIT))->SetValue("changed.jpg");
      Shot(dialog.GetScreenRect(), "file-properties.png", [&] { return dialog.IsShownOnScreen(); });
      return wxID_CANCEL;
    });
    f.docs->Command(ID_BROWSE_PROPERTIES);
  }
  const CBrowserItem& item = f.view->GetItems()[1];
  EXPECT_EQ(rows["File Size"], FormatDiskSize(fs::file_size(item.GetFullPath())));
  EXPECT_EQ(rows["Location"], item.GetFolder());
  EXPECT_EQ(rows["Image Dimension"], "W: 60  H: 40");
  EXPECT_FALSE(rows["Date Modified"].empty());
  EXPECT_FALSE(fs::exists(f.folder / "changed.jpg"));
  {
    CModalDialogHook hook([&](wxDialog& dialog) {
      dynamic_cast<wxTextCtrl*>(dialog.FindWindow(IDC_NAME_EDIT))->SetValue("changed.jpg");
      return wxID_OK;
    });
    f.docs->Command(ID_BROWSE_PROPERTIES);
  }
  EXPECT_TRUE(fs::exists(f.folder / "changed.jpg"));
}

// << and >> step through the folder (round at either end); a change made
// before stepping is kept only when the question is answered Yes.
TEST(OrganizeView, FilePropertiesStepsAndAsksBeforeLeavingAChangedFile) {
  OrganizeFixture f;
  ASSERT_TRUE(f.EnterAndLoad());
  f.Select({0});
  CBrowserItemList& items = f.view->GetItems();
  const std::string first = items[0].m_strName, second = items[1].m_strName;
  const std::string secondPath = items[1].GetFullPath();
  std::vector<std::string> shown;
  bool applyOff = false, applyOn = false;
  {
    testing_support::DialogScript script;
    script.Run([&](wxDialog& dialog) {
      auto* name = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(IDC_NAME_EDIT));
      auto* readOnly = dynamic_cast<wxCheckBox*>(dialog.FindWindow(IDC_READ_ONLY_CHECK));
      wxWindow* apply = dialog.FindWindow(IDC_APPLY);
      auto click = [&](int id) {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(dialog.FindWindow(id));
        dialog.FindWindow(id)->GetEventHandler()->ProcessEvent(event);
      };
      applyOff = !apply->IsEnabled();
      name->SetValue("renamed.jpg");  // then >>, answered No
      click(IDC_NEXT_FILE);
      shown.push_back(name->GetValue().utf8_string());
      readOnly->SetValue(true);  // then >>, answered Yes
      wxCommandEvent tick(wxEVT_CHECKBOX, IDC_READ_ONLY_CHECK);
      tick.SetEventObject(readOnly);
      readOnly->GetEventHandler()->ProcessEvent(tick);
      applyOn = apply->IsEnabled();
      click(IDC_NEXT_FILE);
      shown.push_back(name->GetValue().utf8_string());
      for (int i = 0; i < 3; ++i) click(IDC_PREVIOUS_FILE);  // 2, 1, 0, then round to the last
      shown.push_back(name->GetValue().utf8_string());
      dialog.EndModal(wxID_CANCEL);
    });
    script.Answer(wxID_NO);
    script.Answer(wxID_YES);
    f.docs->Command(ID_BROWSE_PROPERTIES);
    EXPECT_EQ(script.Remaining(), 0u);
    EXPECT_EQ(std::count(script.titles().begin(), script.titles().end(), "File Properties"), 3);
  }
  EXPECT_TRUE(applyOff);
  EXPECT_TRUE(applyOn);
  EXPECT_EQ(shown, (std::vector<std::string>{second, items[2].m_strName, items[3].m_strName}));
  EXPECT_EQ(items[0].m_strName, first);
  EXPECT_FALSE(fs::exists(f.folder / "renamed.jpg"));
  EXPECT_EQ(fs::status(secondPath).permissions() & fs::perms::owner_write, fs::perms::none);
  EXPECT_TRUE(items[1].m_bReadOnly);
  EXPECT_TRUE(items[3].m_bSelected);
}

// The File Properties questions carry their icons: the empty name warns,
// keeping the changes is a question.
TEST(OrganizeView, FilePropertiesQuestionsCarryIcons) {
  OrganizeFixture f;
  ASSERT_TRUE(f.EnterAndLoad());
  f.Select({0});
  const std::string first = f.view->GetItems()[0].m_strName;
  testing_support::DialogScript script;
  testing_support::AnswerMessageBoxes boxes(
      [](const testing_support::AnswerMessageBoxes::Box& box) { return box.style & wxCANCEL ? wxID_CANCEL : wxID_NO; });
  script.Run([&](wxDialog& dialog) {
    auto* name = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(IDC_NAME_EDIT));
    ASSERT_NE(name, nullptr);
    auto next = [&] {
      wxCommandEvent event(wxEVT_BUTTON, IDC_NEXT_FILE);
      event.SetEventObject(dialog.FindWindow(IDC_NEXT_FILE));
      dialog.FindWindow(IDC_NEXT_FILE)->GetEventHandler()->ProcessEvent(event);
    };
    name->SetValue("");  // then >>: the warning, answered Cancel, keeps the old name
    next();
    name->SetValue("renamed.jpg");  // then >>: the question, answered No
    next();
    dialog.EndModal(wxID_CANCEL);
  });
  f.docs->Command(ID_BROWSE_PROPERTIES);
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_NE(boxes.boxes[0].style & wxICON_WARNING, 0) << boxes.boxes[0].message;
  EXPECT_NE(boxes.boxes[1].style & wxICON_QUESTION, 0) << boxes.boxes[1].message;
  EXPECT_EQ(f.view->GetItems()[0].m_strName, first);
  EXPECT_FALSE(fs::exists(f.folder / "renamed.jpg"));
}

TEST(OrganizeView, WallpaperIsFittedSavedAndHandedToTheDesktop) {
  OrganizeFixture f;
  ASSERT_TRUE(browser_testing::Magick("-size 3000x2000 xc:orange " + (f.folder / "big.png").string()));
  ASSERT_TRUE(f.EnterAndLoad());
  int index = -1;
  for (int i = 0; i < f.view->GetItems().GetCount(); ++i)
    if (f.view->GetItems()[i].m_strName == "big.png") index = i;
  ASSERT_GE(index, 0);
  f.Select({index});
  std::string setPath;
  bool setTiled = false;
  ORGANIZE_HOOKS hooks = COrganizeBrowserView::GetHooks();
  hooks.setBackground = [&](const std::string& path, bool tiled) {
    setPath = path;
    setTiled = tiled;
    return true;
  };
  COrganizeBrowserView::SetHooks(hooks);
  ASSERT_TRUE(f.view->SetWallpaper(true, 1024, 768));
  EXPECT_TRUE(setTiled);
  CImageFileInfo info;
  ASSERT_TRUE(ReadImageFileInfo(setPath, &info)) << setPath;
  EXPECT_EQ(info.m_nWidth, 1024);
  EXPECT_EQ(info.m_nHeight, 682);
  EXPECT_EQ(setPath.substr(setPath.size() - 4), ".bmp");
}

// Browse mode with the context menu open (a real popup, closed with Esc).
TEST(OrganizeView, ScreenshotWithTheContextMenuOpen) {
  if (!std::getenv("PICTORAVELL_SCREENSHOT_DIR")) GTEST_SKIP() << "PICTORAVELL_SCREENSHOT_DIR is not set";
  OrganizeFixture f;
  ASSERT_TRUE(f.EnterAndLoad());
  f.Select({1});
  f.view->Refresh();
  f.view->Update();
  bool shot = false;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    Shot(f.frame->GetScreenRect(), "browse-context-menu.png", [] { return true; });
    shot = true;
    wxUIActionSimulator sim;
    sim.Char(WXK_ESCAPE);
  });
  timer.StartOnce(800);
  const wxRect cell = f.view->GetThumbnailClientRect(1);
  f.view->ShowContextMenu(cell.GetPosition() + wxPoint(cell.width / 2, cell.height / 2));
  PumpUntil([&] { return shot; }, 5000);
  EXPECT_TRUE(shot);
}

// E-mail, the HTML album and web publishing from browse mode get the
// selection in list order through their dialogs: the album's pages are
// written and opened, the mail client gets one attachment per picture, and
// the album dialog refuses an empty folder and out-of-range numbers without
// storing anything.
TEST(OrganizeView, SharingCommandsTakeTheSelection) {
  OrganizeFixture f;
  ASSERT_TRUE(f.EnterAndLoad());
  const fs::path bin = f.root / "bin";
  fs::create_directories(bin);
  const fs::path openLog = f.root / "open.log", mailLog = f.root / "mail.log";
  auto stub = [&](const char* name, const std::string& body) {
    std::ofstream(bin / name) << "#!/bin/sh\n" << body;
    fs::permissions(bin / name, fs::perms::owner_all);
  };
  stub("xdg-open", "printf '%s\\n' \"$1\" > " + testing_support::ShellQuote(openLog.string()) + "\n");
  // The stand-in mail client lists its attachments that exist.
  stub("xdg-email", "for a in \"$@\"; do [ -f \"$a\" ] && printf '%s\\n' \"$a\"; done > " +
                        testing_support::ShellQuote(mailLog.string()) + "\n");
  const std::string oldPath = getenv("PATH");
  setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
  const testing_support::ScopedEnv cache("XDG_CACHE_HOME", (f.root / "xdg-cache").string());
  struct RestorePath {
    std::string path;
    ~RestorePath() {
      setenv("PATH", path.c_str(), 1);
      IsMailClientAvailable(true);
    }
  } restore{oldPath};
  ASSERT_TRUE(IsMailClientAvailable(true));
  f.Select({0, 2});
  ASSERT_TRUE(f.Enabled(ID_HTML_ALBUM));
  ASSERT_TRUE(f.Enabled(ID_SEND_EMAIL));
  ASSERT_TRUE(f.Enabled(ID_PUBLISH_WEB));

  // The album dialog: an empty folder and a thumbnail size of 0 are refused
  // with their messages, then good values go through.
  const fs::path album = f.root / "album";
  std::vector<std::string> refusals;
  {
    testing_support::DialogScript script;
    script.Run([&](wxDialog& d) {
      EXPECT_EQ(d.GetTitle(), "Generate HTML Album");
      auto text = [&](int id) { return dynamic_cast<wxTextCtrl*>(d.FindWindow(id)); };
      text(CHtmlAlbumDialog::IDC_ALBUM_FOLDER)->SetValue("");
      if (d.TransferDataFromWindow()) ADD_FAILURE() << "an empty folder was accepted";
      text(CHtmlAlbumDialog::IDC_ALBUM_FOLDER)->SetValue(wxString::FromUTF8(album.string()));
      text(CHtmlAlbumDialog::IDC_ALBUM_THUMBNAIL_SIZE)->SetValue("0");
      if (d.TransferDataFromWindow()) ADD_FAILURE() << "thumbnail size 0 was accepted";
      EXPECT_EQ(GetProfileString("HTML Album Options", "Output Directory", "unset"), "unset");
      text(CHtmlAlbumDialog::IDC_ALBUM_THUMBNAIL_SIZE)->SetValue("80");
      Shot(d.GetScreenRect(), "html-album-dialog.png", [&] { return d.IsShownOnScreen(); });
      wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
      ok.SetEventObject(d.FindWindow(wxID_OK));
      d.ProcessWindowEvent(ok);
    });
    script.Answer(wxID_OK);  // the two refusals
    script.Answer(wxID_OK);
    script.Answer(wxID_OK);  // the album's result
    f.docs->Command(ID_HTML_ALBUM);
    refusals = script.messages();
  }
  ASSERT_EQ(refusals.size(), 3u);
  EXPECT_EQ(refusals[0], "Please enter the output directory.");
  EXPECT_EQ(refusals[1], "Please enter an integer between 1 and 200.");
  EXPECT_EQ(refusals[2], "2 pictures have been written to the folder " + album.string() + " successfully.");
  EXPECT_EQ(GetProfileString("HTML Album Options", "Output Directory", ""), album.string());
  EXPECT_EQ(GetProfileInt("HTML Album Options", "Thumbnail Size", 0), 80);
  const std::string names[] = {fs::path(f.view->GetItems()[0].GetFullPath()).filename().string(), fs::path(f.view->GetItems()[2].GetFullPath()).filename().string()};
  ASSERT_TRUE(PumpUntil([&] { return fs::exists(openLog) && fs::file_size(openLog) > 0; }, 10000));
  std::ifstream page(album / "index.html");
  const std::string html((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
  for (const std::string& name : names) {
    const std::string stem = fs::path(name).stem().string();
    EXPECT_NE(html.find("href=\"" + stem + ".jpg\""), std::string::npos) << html;
    EXPECT_TRUE(fs::exists(album / (stem + ".jpg")));
    EXPECT_TRUE(fs::exists(album / ("sm-" + stem + ".jpg")));
  }
  EXPECT_EQ(html.find(fs::path(fs::path(f.view->GetItems()[1].GetFullPath()).filename().string()).stem().string() + ".jpg"), std::string::npos);

  // E-mail: the dialog, then one attachment per selected picture.
  {
    CModalDialogHook hook([&](wxDialog& d) {
      EXPECT_EQ(d.GetTitle(), "Send E-mail");
      return wxID_OK;
    });
    f.docs->Command(ID_SEND_EMAIL);
    EXPECT_EQ(hook.GetCalls(), 1);
  }
  ASSERT_TRUE(PumpUntil([&] { return fs::exists(mailLog) && fs::file_size(mailLog) > 0; }, 10000));
  std::ifstream mail(mailLog);
  std::vector<std::string> attachments;
  for (std::string line; std::getline(mail, line);) attachments.push_back(line);
  ASSERT_EQ(attachments.size(), 2u);
  for (const std::string& a : attachments) EXPECT_NE(a.find("Email Temp"), std::string::npos) << a;

  // Publishing: the dialog comes with the selection; Cancel does nothing.
  {
    CModalDialogHook hook([&](wxDialog& d) {
      EXPECT_EQ(d.GetTitle(), "Publish To Web");
      auto* index = d.FindWindow(CWebPublishDialog::IDC_WEB_INDEX);
      EXPECT_TRUE(index && index->IsEnabled());
      Shot(d.GetScreenRect(), "publish-dialog.png", [&] { return d.IsShownOnScreen(); });
      return wxID_CANCEL;
    });
    f.docs->Command(ID_PUBLISH_WEB);
    EXPECT_EQ(hook.GetCalls(), 1);
  }
}

// Keys typed into the "Browse in" box edit its text: the pictures are
// neither selected, copied, pasted nor sent to the Trash.
TEST(OrganizeView, AddressBarKeepsItsEditingKeys) {
  OrganizeFixture f;
  ASSERT_TRUE(f.EnterAndLoad());
  wxComboBox* combo = f.view->GetAddressBar()->GetCombo();
  const wxString path = combo->GetValue();
  ASSERT_FALSE(path.empty());
  auto files = [&] {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(f.folder)) ++count;
    return count;
  };
  ASSERT_EQ(files(), 4u);
  if (wxTheClipboard->Open()) {
    wxTheClipboard->Clear();
    wxTheClipboard->Close();
  }
  // A click into the box, as a user does.
  wxUIActionSimulator sim;
  sim.MouseMove(combo->ClientToScreen(wxPoint(std::min(40, combo->GetSize().x / 3), combo->GetSize().y / 2)));
  testing_support::PumpFor(30);
  sim.MouseClick();
  ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == combo; }));

  sim.Char('a', wxMOD_CONTROL);
  testing_support::PumpFor(100);
  EXPECT_EQ(f.view->GetItems().GetSelectedCount(), 0);
  long from = -1, to = -1;
  combo->GetSelection(&from, &to);
  EXPECT_EQ(from, 0);
  EXPECT_EQ(to, combo->GetLastPosition());

  sim.Char('c', wxMOD_CONTROL);
  testing_support::PumpFor(100);
  bool files_on_clipboard = true;
  wxString text;
  if (wxTheClipboard->Open()) {
    files_on_clipboard = wxTheClipboard->IsSupported(wxDF_FILENAME);
    wxTextDataObject data;
    if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(data)) text = data.GetText();
    wxTheClipboard->Close();
  }
  EXPECT_FALSE(files_on_clipboard);
  EXPECT_EQ(text, path);

  sim.Char(WXK_END);
  sim.Char('v', wxMOD_CONTROL);
  EXPECT_TRUE(PumpUntil([&] { return combo->GetValue() == path + path; }, 3000)) << combo->GetValue();
  sim.Char(WXK_HOME);
  sim.Char(WXK_DELETE);
  EXPECT_TRUE(PumpUntil([&] { return combo->GetValue() == (path + path).Mid(1); }, 3000)) << combo->GetValue();
  testing_support::PumpFor(200);
  EXPECT_EQ(files(), 4u);
  EXPECT_EQ(f.view->GetItems().GetCount(), 4);
  EXPECT_EQ(f.view->GetItems().GetSelectedCount(), 0);

  // Away from the box the same key is the mode's again.
  f.view->SetFocus();
  ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == f.view; }));
  sim.Char('a', wxMOD_CONTROL);
  EXPECT_TRUE(PumpUntil([&] { return f.view->GetItems().GetSelectedCount() == 4; }, 3000));
}

// Files made read-only after the folder's thumbnails were cached: Delete
// asks about each of them (the disk decides, never the cache), and a reload
// from the cache shows them read-only.
TEST(OrganizeView, FilesMadeReadOnlyAfterCachingAreAskedAbout) {
  OrganizeFixture f;
  ASSERT_TRUE(f.EnterAndLoad());
  const fs::path cache = f.root / "cache";
  ASSERT_TRUE(PumpUntil([&] { return fs::exists(cache) && !fs::is_empty(cache); }, 20000));
  std::vector<std::string> paths;
  for (const CBrowserItem& item : f.view->GetItems()) {
    EXPECT_FALSE(item.m_bReadOnly);
    paths.push_back(item.GetFullPath());
  }
  ASSERT_EQ(paths.size(), 4u);
  const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(paths[0], readOnly);
  fs::permissions(paths[1], readOnly);
  f.Select({0, 1, 2});
  std::vector<std::string> asked;
  {
    testing_support::DialogScript script;
    script.Answer(wxID_YES);
    for (int i = 0; i < 2; ++i)
      script.Run([&](wxDialog& dialog) {
        auto* text = dynamic_cast<wxStaticText*>(dialog.FindWindow(IDC_CONFIRM_MESSAGE));
        asked.push_back(text ? text->GetLabel().utf8_string() : std::string());
        dialog.EndModal(IDC_CONFIRM_NO);
      });
    f.Key(WXK_DELETE);
    EXPECT_EQ(script.titles(), std::vector<std::string>(3, "Confirm File Delete"));
  }
  ASSERT_EQ(asked.size(), 2u);
  for (int i : {0, 1}) {
    EXPECT_NE(asked[i].find(fs::path(paths[i]).filename().string()), std::string::npos) << asked[i];
    EXPECT_TRUE(fs::exists(paths[i])) << paths[i];
  }
  EXPECT_FALSE(fs::exists(paths[2]));
  ASSERT_TRUE(PumpUntil([&] { return f.view->GetItems().GetCount() == 3 && !f.view->IsBusy(); }, 20000));
  // Read again through the cache, as after a restart.
  const int before = f.view->GetReloadCount();
  f.docs->Command(ID_BROWSE_RELOAD_ALL);
  ASSERT_TRUE(PumpUntil([&] { return f.view->GetReloadCount() > before && !f.view->IsBusy(); }, 20000));
  for (const CBrowserItem& item : f.view->GetItems())
    EXPECT_EQ(item.m_bReadOnly != 0, item.GetFullPath() != paths[3]) << item.GetFullPath();
}

// The Delete question and the Rename Files dialog say which file (one) or
// how many (several).
TEST(OrganizeView, DeleteAndRenameNameTheFileOrTheCount) {
  OrganizeFixture f;
  ASSERT_TRUE(f.EnterAndLoad());
  struct Case {
    std::vector<int> selected;
    std::string what;  // empty: the name of the one file
  };
  const Case cases[] = {{{2}, ""}, {{0, 1, 3}, "these 3 files"}};
  for (const Case& c : cases) {
    f.view->SelectNone();
    for (int i : c.selected) f.view->GetItems()[i].m_bSelected = 1;
    const std::string what = c.what.empty() ? "'" + f.view->GetItems()[c.selected[0]].m_strName + "'" : c.what;
    std::string subject;
    {
      testing_support::DialogScript script;
      script.Answer(wxID_NO);
      script.Run([&](wxDialog& dialog) {
        auto* text = dynamic_cast<wxStaticText*>(dialog.FindWindow(IDC_RENAME_SUBJECT));
        subject = text ? text->GetLabel().utf8_string() : std::string();
        Shot(dialog.GetScreenRect(), "rename-files-" + std::to_string(c.selected.size()) + ".png",
             [&] { return dialog.IsShownOnScreen(); });
        dialog.EndModal(wxID_CANCEL);
      });
      f.Key(WXK_DELETE);
      f.docs->Command(ID_BROWSE_RENAME);
      ASSERT_EQ(script.messages().size(), 1u);
      EXPECT_EQ(script.messages()[0], "Are you sure you want to send " + what + " to the Trash?");
    }
    EXPECT_EQ(subject, "Rename " + what);
  }
  EXPECT_EQ(f.view->GetItems().GetCount(), 4);
}

// A damaged picture's complaint names the file, on every reload too.
TEST(OrganizeView, ADamagedPictureIsNamedInItsMessage) {
  OrganizeFixture f;
  std::ofstream(f.folder / "broken.png") << "not a picture at all";
  testing_support::RecordingMessageSink sink;
  ASSERT_TRUE(f.EnterAndLoad());
  ASSERT_TRUE(PumpUntil([&] { return !sink.messages.empty(); }, 10000));
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& [level, text] : sink.messages)
      if (level != MESSAGE_INFO) {
        EXPECT_EQ(text.rfind("broken.png: ", 0), 0u) << text;
      }
    sink.messages.clear();
    const int before = f.view->GetReloadCount();
    f.docs->Command(ID_BROWSE_RELOAD_ALL);
    ASSERT_TRUE(PumpUntil([&] { return f.view->GetReloadCount() > before && !f.view->IsBusy(); }, 20000));
  }
}

// A file that cannot be read is told once per load: not for its header and
// again for its picture, and not again at a refresh while it is unchanged;
// changed, or after Reload All, it is read (and told) once more.
// A JPEG is made on a worker thread, a PNG on the calling one: both are
// told, the JPEG reader saying nothing itself.
class UnreadableFileTest : public ::testing::TestWithParam<std::string> {};

TEST_P(UnreadableFileTest, IsToldOncePerLoad) {
  const std::string name = GetParam();
  OrganizeFixture f;
  std::ofstream(f.folder / name) << "not a picture at all";
  testing_support::RecordingMessageSink sink;
  auto told = [&] {
    int count = 0;
    for (const auto& [level, text] : sink.messages)
      if (level != MESSAGE_INFO && text.find(name) != std::string::npos) ++count;
    sink.messages.clear();
    return count;
  };
  auto unreadable = [&] {
    for (const CBrowserItem& item : f.view->GetItems())
      if (item.m_strName == name) return item.m_bUnreadable != 0;
    return false;
  };
  ASSERT_TRUE(f.EnterAndLoad());
  ASSERT_TRUE(PumpUntil([&] { return unreadable() && !f.view->IsBusy(); }, 20000));
  EXPECT_EQ(told(), 1) << "the first load";
  struct Step {
    const char* what;
    std::function<void()> act;
    int told;
  } steps[] = {
      {"refresh", [&] { f.docs->Command(ID_BROWSE_REFRESH); }, 0},
      {"refresh again", [&] { f.docs->Command(ID_BROWSE_REFRESH); }, 0},
      {"changed", [&] {
         std::ofstream(f.folder / name) << "still not a picture, and longer";
         f.docs->Command(ID_BROWSE_REFRESH);
       }, 1},
      {"reload all", [&] { f.docs->Command(ID_BROWSE_RELOAD_ALL); }, 1},
  };
  for (const Step& step : steps) {
    const int before = f.view->GetReloadCount();
    step.act();
    ASSERT_TRUE(PumpUntil([&] { return f.view->GetReloadCount() > before && !f.view->IsBusy(); }, 20000)) << step.what;
    ASSERT_TRUE(PumpUntil([&] { return unreadable(); }, 5000)) << step.what;
    EXPECT_EQ(told(), step.told) << step.what;
  }
}

INSTANTIATE_TEST_SUITE_P(OrganizeView, UnreadableFileTest, ::testing::Values("broken.png", "broken.jpg"),
                         [](const auto& info) { return testing_support::Identifier(info.param); });

// A picture read only in part (a TIFF cut short, a GIF whose codes break, a
// JPEG whose scan is damaged) gets the thumbnail of what could be read, and
// is told once, naming it and the cause, as its thumbnail is made: not again
// at a refresh while it is unchanged, again once it changed. The JPEG is
// made on a worker thread at a reduced scale, the others on the calling one.
class ReadInPartTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ReadInPartTest, IsToldOnceAndShowsWhatWasRead) {
  const std::string name = GetParam();
  OrganizeFixture f;
  testing_support::TempDir scratch;
  const CRasterImage picture = testing_support::MakeTestPicture(256, 192, 5);
  testing_support::DAMAGED_PICTURE_FILE file;
  for (auto& made : testing_support::MakeDamagedPictureFiles(scratch.path(), picture))
    if (made.name == name) file = made;
  ASSERT_TRUE(file.readInPart && !file.damaged.empty()) << name;
  testing_support::WriteFileBytes(f.folder / name, file.damaged);
  // The whole picture as read, to compare the thumbnail with.
  CImageFileRequest whole;
  whole.m_strFileName = (scratch.path() / name).string();
  ASSERT_EQ(ReadImageFile(&whole), IMAGEIO_OK) << name;
  // Pixels as 24 bits (a converter gives nothing for a picture that has them).
  const auto rgb = [](const CRasterImage& image) {
    return image.GetBitsPerPixel() == 24 ? image : ConvertTo24Bit(image);
  };
  const CRasterImage wholePicture = rgb(whole.m_frames[0].m_image);
  ASSERT_FALSE(wholePicture.IsEmpty());

  testing_support::RecordingMessageSink sink;
  std::vector<std::string> said;
  auto told = [&] {
    int count = 0;
    for (const auto& [level, text] : sink.messages)
      if (level != MESSAGE_INFO && text.find(name) != std::string::npos) {
        said.push_back(text);
        ++count;
      }
    sink.messages.clear();
    return count;
  };
  auto item = [&]() -> const CBrowserItem* {
    for (const CBrowserItem& i : f.view->GetItems())
      if (i.m_strName == name) return &i;
    return nullptr;
  };
  auto made = [&] { return item() && item()->HasThumbnail(); };
  ASSERT_TRUE(f.EnterAndLoad());
  ASSERT_TRUE(PumpUntil([&] { return made() && !f.view->IsBusy(); }, 20000)) << name;
  EXPECT_EQ(told(), 1) << "the first load";
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0], name + " was read only in part (the file ends early or is damaged), so part of the picture is "
                            "missing.");

  // The thumbnail: the picture fitted into the cell, its top-left corner
  // (read before the damage) as in the whole picture.
  const CBrowserItem* it = item();
  ASSERT_TRUE(it);
  EXPECT_FALSE(it->m_bUnreadable);
  EXPECT_EQ(it->m_nWidth, 256);
  EXPECT_EQ(it->m_nHeight, 192);
  const CThumbFrames frames = it->GetThumbFrames();
  ASSERT_TRUE(frames && !frames->empty());
  const CRasterImage thumb = rgb((*frames)[0].m_image);
  ASSERT_FALSE(thumb.IsEmpty());
  EXPECT_GT(thumb.GetWidth(), 8);
  EXPECT_EQ(thumb.GetWidth() * 192, thumb.GetHeight() * 256);
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(thumb.GetRow(1)[3 + c], wholePicture.GetRow(2)[6 + c], 40) << name << " channel " << c;

  struct Step {
    const char* what;
    std::function<void()> act;
    int told;
  } steps[] = {
      {"refresh", [&] { f.docs->Command(ID_BROWSE_REFRESH); }, 0},
      {"refresh again", [&] { f.docs->Command(ID_BROWSE_REFRESH); }, 0},
      {"changed", [&] {
         // Bytes after the picture's end: the same damaged picture, a file changed.
         std::vector<uint8_t> longer = file.damaged;
         longer.insert(longer.end(), 16, 0);
         testing_support::WriteFileBytes(f.folder / name, longer);
         f.docs->Command(ID_BROWSE_REFRESH);
       }, 1},
  };
  for (const Step& step : steps) {
    const int before = f.view->GetReloadCount();
    step.act();
    ASSERT_TRUE(PumpUntil([&] { return f.view->GetReloadCount() > before && !f.view->IsBusy(); }, 20000)) << step.what;
    ASSERT_TRUE(PumpUntil([&] { return made(); }, 5000)) << step.what;
    EXPECT_EQ(told(), step.told) << step.what;
  }
}

INSTANTIATE_TEST_SUITE_P(OrganizeView, ReadInPartTest, ::testing::Values("cut.tif", "codes.gif", "zeros.jpg"),
                         [](const auto& info) { return testing_support::Identifier(info.param); });

// A file that cannot be read is marked in its cell; a thumbnail not made yet
// leaves the cell empty, so the two no longer look alike.
TEST(OrganizeView, AnUnreadableFileIsMarkedUnlikeAThumbnailNotMadeYet) {
  OrganizeFixture f;
  std::ofstream(f.folder / "broken.png") << "not a picture at all";
  testing_support::RecordingMessageSink sink;
  ASSERT_TRUE(f.EnterAndLoad());
  int broken = -1;
  for (int i = 0; i < f.view->GetItems().GetCount(); ++i)
    if (f.view->GetItems()[i].m_strName == "broken.png") broken = i;
  ASSERT_GE(broken, 0);
  ASSERT_TRUE(PumpUntil([&] { return f.view->GetItems()[broken].m_bUnreadable != 0 && !f.view->IsBusy(); }, 20000));
  for (const CBrowserItem& item : f.view->GetItems())
    EXPECT_EQ(item.m_bUnreadable != 0, item.m_strName == "broken.png") << item.m_strName;
  // Pixels of the upper half (the picture's place, above the name) unlike
  // the cell's background.
  auto marked = [&] {
    const wxImage cell = f.view->RenderCell(broken).ConvertToImage();
    const unsigned char* bg = cell.GetData();
    int count = 0;
    for (int y = 0; y < cell.GetHeight() / 2; ++y)
      for (int x = 0; x < cell.GetWidth(); ++x) {
        const unsigned char* p = cell.GetData() + 3 * (y * cell.GetWidth() + x);
        if (std::abs(p[0] - bg[0]) + std::abs(p[1] - bg[1]) + std::abs(p[2] - bg[2]) > 30) ++count;
      }
    return count;
  };
  EXPECT_GT(marked(), 20);
  Shot(f.view->GetScreenRect(), "browse-unreadable.png", [] { return true; });
  f.view->GetItems()[broken].m_bUnreadable = 0;  // as before its first try
  EXPECT_EQ(marked(), 0);
}

}  // namespace


namespace {

// Rules of browse mode's commands: Print Contact Sheet waits for a reload to
// end, Add to Favorites is off for a folder already listed, and the batch
// pages' "Edit..." opens the program's own signature editor.
TEST(OrganizeView, ContactSheetFavoritesAndSignatureRules) {
  OrganizeFixture f;
  browser_testing::MakeGreyPictures(f.folder / "more", 24, 1600, 1200);
  for (const auto& entry : fs::directory_iterator(f.folder / "more"))
    fs::rename(entry.path(), f.folder / ("big-" + entry.path().filename().string()));
  ASSERT_TRUE(f.EnterAndLoad());
  {
    CFavoriteFolderList none;
    none.Save();
  }
  f.Select({0});
  EXPECT_TRUE(f.Enabled(ID_PRINT_CONTACT_SHEET));
  EXPECT_TRUE(f.Enabled(ID_ADD_FAVORITE));
  f.docs->Command(ID_ADD_FAVORITE);
  CFavoriteFolderList favorites;
  favorites.Load();
  EXPECT_EQ(favorites.Folders().size(), 1u);
  EXPECT_FALSE(f.Enabled(ID_ADD_FAVORITE));  // already in the list

  // A reload with every thumbnail made again: busy for a while. The probe
  // looks at the command while the reload runs (it pumps the events).
  SetThumbnailThreads(1);
  CEventPump pump;
  pump.Install();
  bool seenBusy = false, enabledWhileBusy = true;
  int selectedWhileBusy = 0;
  wxTimer probe;
  probe.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (seenBusy || !f.view->IsBusy()) return;
    seenBusy = true;
    selectedWhileBusy = f.view->GetItems().GetSelectedCount();
    enabledWhileBusy = f.Enabled(ID_PRINT_CONTACT_SHEET);
  });
  probe.Start(5);
  f.view->Reload(true);
  ASSERT_TRUE(PumpUntil([&] { return seenBusy && !f.view->IsBusy(); }, 30000));
  probe.Stop();
  SetThumbnailThreads(0);
  EXPECT_EQ(selectedWhileBusy, 1);
  EXPECT_FALSE(enabledWhileBusy);
  EXPECT_TRUE(f.Enabled(ID_PRINT_CONTACT_SHEET));

  // "Edit..." of the JPEG pane: the program's "Edit Comments" dialog.
  CBatchScript script;
  auto* pane = new CBatchJpegOption(f.frame, &script);
  testing_support::DialogScript dialogs;
  dialogs.Answer(wxID_CANCEL);
  testing_support::ClickButton(pane->FindWindow(IDC_EDIT_SIGNATURE));
  EXPECT_EQ(dialogs.titles(), std::vector<std::string>{"Edit Comments"});
  pane->Destroy();
}

}  // namespace

namespace {

// An item read from the thumbnail cache carries no EXIF rows; File
// Properties reads them from the file.
TEST(OrganizeView, FilePropertiesShowsExifRowsOfACachedItem) {
  REQUIRE_TOOL("exiftool");
  OrganizeFixture f;
  ASSERT_TRUE(f.EnterAndLoad());
  const std::string path = f.view->GetItems()[1].GetFullPath();
  ASSERT_EQ(testing_support::RunCommand("exiftool -q -overwrite_original -Make=TestCam " +
                                        testing_support::ShellQuote(path)),
            0);
  f.view->GetItems()[1].m_properties.clear();  // as the cache gives it
  f.Select({1});
  std::map<std::string, std::string> rows;
  CModalDialogHook hook([&](wxDialog& dialog) {
    auto* list = dynamic_cast<wxListCtrl*>(dialog.FindWindow(IDC_PROPERTY_LIST));
    for (long i = 0; list && i < list->GetItemCount(); ++i)
      rows[list->GetItemText(i, 0).utf8_string()] = list->GetItemText(i, 1).utf8_string();
    return wxID_CANCEL;
  });
  f.docs->Command(ID_BROWSE_PROPERTIES);
  EXPECT_EQ(rows["Make"], "TestCam");
}

}  // namespace

namespace {

// U+FFFD as UTF-8, and a newline as shown.
const std::string kMark = "\xEF\xBF\xBD";
const std::string kNewlineShown = "\\n";

int IndexOfName(const CBrowserItemList& items, const std::string& name) {
  for (int i = 0; i < items.GetCount(); ++i)
    if (items[i].m_strName == name) return i;
  return -1;
}

}  // namespace

// A name that is not UTF-8 (or holds a newline) is shown with its odd bytes
// visible in the caption, the Delete question and the Rename Files dialog;
// opening, renaming and deleting act on the file's own bytes.
TEST(OrganizeView, NamesThatAreNotUtf8AreShownAndActedOnByTheirBytes) {
  OrganizeFixture f;
  const std::string bad = "bad\xFF\xFEname.jpg";
  const std::string lines = "two\nlines.jpg";
  fs::copy_file(f.folder / "g020.jpg", f.folder / bad);
  fs::copy_file(f.folder / "g220.jpg", f.folder / lines);
  InstallOrganizeHooks([](const std::string& path) {
    OrganizeFixture::opened.push_back(path);
    return OpenImageDocument(path) != nullptr;
  });
  testing_support::RecordingMessageSink sink;
  ASSERT_TRUE(f.EnterAndLoad());
  const int b = IndexOfName(f.view->GetItems(), bad);
  const int l = IndexOfName(f.view->GetItems(), lines);
  ASSERT_GE(b, 0);
  ASSERT_GE(l, 0);
  // The captions: the odd bytes as marks, the newline escaped.
  EXPECT_EQ(f.view->GetCaptionText(b).utf8_string().rfind("bad" + kMark + kMark, 0), 0u)
      << f.view->GetCaptionText(b).utf8_string();
  EXPECT_EQ(f.view->GetCaptionText(l).utf8_string().rfind("two" + kNewlineShown + "lin", 0), 0u)
      << f.view->GetCaptionText(l).utf8_string();
  Shot(f.view->GetScreenRect(), "names-browse.png", [] { return true; });

  // Delete names the file; No keeps it.
  f.Select({b});
  {
    testing_support::DialogScript script;
    script.Answer(wxID_NO);
    f.Key(WXK_DELETE);
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0], "Are you sure you want to send 'bad" + kMark + kMark + "name.jpg' to the Trash?");
  }
  EXPECT_TRUE(fs::exists(f.folder / bad));

  // Open: the document reads the file by its bytes and is titled as shown.
  const int before = static_cast<int>(f.docs->manager->GetDocuments().GetCount());
  f.Key(WXK_RETURN);
  ASSERT_EQ(static_cast<int>(f.docs->manager->GetDocuments().GetCount()), before + 1);
  auto* doc = dynamic_cast<CPictoravellDoc*>(f.docs->manager->GetCurrentDocument());
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(PathFromWx(doc->GetFilename()), (f.folder / bad).string());
  EXPECT_EQ(doc->GetUserReadableName().utf8_string(), "bad" + kMark + kMark + "name.jpg");
  EXPECT_GT(doc->GetFrameCount(), 0);
  for (const auto& [level, text] : sink.messages) EXPECT_NE(level, MESSAGE_ERROR) << text;
  ASSERT_TRUE(f.frame->SetMode(MODE_BROWSE));

  // Rename: the dialog names the file and fills the field with the shown
  // name; what the user leaves of it keeps its bytes.
  f.Select({b});
  std::string subject, field;
  {
    testing_support::DialogScript script;
    script.Run([&](wxDialog& dialog) {
      auto* text = dynamic_cast<wxStaticText*>(dialog.FindWindow(IDC_RENAME_SUBJECT));
      auto* edit = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(IDC_NAME_EDIT));
      subject = text ? text->GetLabel().utf8_string() : std::string();
      field = edit ? edit->GetValue().utf8_string() : std::string();
      if (edit) edit->SetValue(edit->GetValue() + "2");
      dialog.EndModal(wxID_OK);
    });
    f.docs->Command(ID_BROWSE_RENAME);
  }
  EXPECT_EQ(subject, "Rename 'bad" + kMark + kMark + "name.jpg'");
  EXPECT_EQ(field, "bad" + kMark + kMark + "name");
  const std::string renamed = "bad\xFF\xFEname2.jpg";
  EXPECT_TRUE(fs::exists(f.folder / renamed));
  EXPECT_FALSE(fs::exists(f.folder / bad));

  // A newline kept from the old name (shown as "\n") is refused as a typed
  // one is: the dialog says so and stays.
  f.Select({IndexOfName(f.view->GetItems(), lines)});
  bool stayed = false;
  {
    testing_support::DialogScript script;
    script.Run([&](wxDialog& dialog) {
      auto* edit = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(IDC_NAME_EDIT));
      if (edit) edit->SetValue(edit->GetValue() + "2");
      testing_support::ClickButton(dialog.FindWindow(wxID_OK));
      stayed = dialog.IsModal();
      dialog.EndModal(wxID_CANCEL);
    });
    script.Answer(wxID_OK);
    f.docs->Command(ID_BROWSE_RENAME);
    ASSERT_EQ(script.titles(), (std::vector<std::string>{"Rename Files", "Rename Files"}));
  }
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(fs::exists(f.folder / lines));

  // Delete, answered Yes, sends that very file to the Trash.
  ASSERT_TRUE(PumpUntil([&] { return IndexOfName(f.view->GetItems(), renamed) >= 0 && !f.view->IsBusy(); }, 20000));
  f.Select({IndexOfName(f.view->GetItems(), renamed)});
  {
    testing_support::DialogScript script;
    script.Answer(wxID_YES);
    f.Key(WXK_DELETE);
  }
  EXPECT_FALSE(fs::exists(f.folder / renamed));
  EXPECT_TRUE(fs::exists(f.folder / lines));
  for (const auto& [level, text] : sink.messages) EXPECT_NE(level, MESSAGE_ERROR) << text;
}

// Renaming onto a name that is taken changes nothing and says why in the
// message pane.
TEST(OrganizeView, RenameOntoATakenNameIsRefusedAndSaid) {
  OrganizeFixture f;
  ASSERT_TRUE(f.EnterAndLoad());
  const int first = IndexOfName(f.view->GetItems(), "g020.jpg");
  ASSERT_GE(first, 0);
  f.Select({first});
  testing_support::RecordingMessageSink sink;
  {
    testing_support::DialogScript script;
    script.Run([&](wxDialog& dialog) {
      if (auto* edit = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(IDC_NAME_EDIT))) edit->SetValue("g086");
      dialog.EndModal(wxID_OK);
    });
    f.docs->Command(ID_BROWSE_RENAME);
  }
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].first, MESSAGE_ERROR);
  EXPECT_EQ(sink.messages[0].second, "Cannot rename g020.jpg to g086.jpg. A file with that name already exists.");
  EXPECT_TRUE(fs::exists(f.folder / "g020.jpg"));
}

// File Properties shows a name that is not UTF-8 with its marks; OK without
// a change renames nothing, and an edit keeps the bytes left alone.
TEST(OrganizeView, FilePropertiesKeepTheBytesOfANameThatIsNotUtf8) {
  OrganizeFixture f;
  const std::string bad = "bad\xFF\xFEname.jpg";
  fs::copy_file(f.folder / "g020.jpg", f.folder / bad);
  ASSERT_TRUE(f.EnterAndLoad());
  const int b = IndexOfName(f.view->GetItems(), bad);
  ASSERT_GE(b, 0);
  struct Step {
    const char* what;
    std::string from, to;  // replaced in the field; empty: left as shown
    std::string expected;  // the file's name afterwards
  };
  const Step steps[] = {
      {"unchanged", "", "", bad},
      {"edited", "name", "nome", "bad\xFF\xFEnome.jpg"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(PumpUntil([&] { return !f.view->IsBusy(); }, 20000));
    const int index = IndexOfName(f.view->GetItems(), bad);
    ASSERT_GE(index, 0);
    f.Select({index});
    std::string shown;
    {
      CModalDialogHook hook([&](wxDialog& dialog) {
        auto* edit = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(IDC_NAME_EDIT));
        shown = edit->GetValue().utf8_string();
        if (!step.from.empty()) {
          wxString value = edit->GetValue();
          value.Replace(wxString::FromUTF8(step.from), wxString::FromUTF8(step.to));
          edit->SetValue(value);
        }
        return wxID_OK;
      });
      f.docs->Command(ID_BROWSE_PROPERTIES);
    }
    EXPECT_EQ(shown, "bad" + kMark + kMark + "name.jpg");
    EXPECT_TRUE(fs::exists(f.folder / step.expected));
    EXPECT_EQ(std::distance(fs::directory_iterator(f.folder), fs::directory_iterator()), 5);
  }
}

namespace {

using testing_support::AnswerToolkitBox;
using testing_support::ScreenRect;
using testing_support::ShownWindowRect;

// A 255-byte name with no space in it.
std::string LongName() {
  std::string name;
  while (name.size() < 251) name += "Holiday_in_Greece_";
  name.resize(251);
  return name + ".jpg";
}

}  // namespace

// A 255-byte name: the Delete question, the read-only question and the box
// of files not pasted fit the screen with their buttons; the message line of
// a file that could not be deleted shows its cause in the pane.
// With Display Images in Subfolders, a subfolder whose pictures cannot be
// listed (here one past the longest path the system takes, which holds for
// every user) is said in the message pane once, not at every refresh.
TEST(OrganizeView, ASubfolderThatCannotBeReadIsSaid) {
  OrganizeFixture f;
  browser_testing::MakeGreyPictures(f.folder / "shallow", 1, 60, 40);
  const std::string level(200, 'l');
  std::string deepest = f.folder.string();
  int fd = ::open(f.folder.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  while (deepest.size() + 1 < PATH_MAX) {
    ASSERT_EQ(::mkdirat(fd, level.c_str(), 0755), 0);
    const int next = ::openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(fd);
    ASSERT_GE(fd = next, 0);
    deepest += "/" + level;
  }
  ::close(fd);
  struct RemovedFirst {  // before the fixture, whose removal walks by paths
    fs::path chain;
    ~RemovedFirst() { testing_support::RunCommand("rm -rf " + testing_support::ShellQuote(chain.string())); }
  } removed{f.folder / level};
  ASSERT_TRUE(f.EnterAndLoad());
  ASSERT_EQ(f.view->GetItems().GetCount(), 4);
  CMessagePane* pane = f.frame->GetMessagePane();
  auto linesSaying = [&](const std::string& start) {
    int count = 0;
    for (int i = 0; i < pane->GetCount(); ++i) count += pane->GetMessageText(i).rfind(start, 0) == 0;
    return count;
  };
  const std::string said = "A subfolder cannot be read, its pictures are not shown: ";
  EXPECT_EQ(linesSaying(said), 0);  // without subfolders, none is met
  int reloads = f.view->GetReloadCount();
  f.docs->Command(ID_BROWSE_RECURSIVE);
  ASSERT_TRUE(PumpUntil([&] { return f.view->GetReloadCount() > reloads && !f.view->IsBusy(); }, 20000));
  EXPECT_EQ(f.view->GetItems().GetCount(), 5);
  EXPECT_EQ(linesSaying(said), 1);
  if (pane->GetCount() > 0) {
    const std::string line = pane->GetMessageText(pane->GetCount() - 1);
    EXPECT_TRUE(line.ends_with("lll/ (the name is too long).")) << line;
  }
  // A refresh that finds the same says nothing again.
  f.view->SetFocus();
  reloads = f.view->GetReloadCount();
  wxUIActionSimulator().Char(WXK_F5);
  ASSERT_TRUE(PumpUntil([&] { return f.view->GetReloadCount() > reloads && !f.view->IsBusy(); }, 20000));
  EXPECT_EQ(linesSaying(said), 1);
  f.docs->Command(ID_BROWSE_RECURSIVE);
  PumpUntil([&] { return !f.view->IsBusy(); }, 20000);
}

TEST(OrganizeView, LongNamesKeepTheQuestionsOnTheScreenAndTheCauseInThePane) {
  REQUIRE_TOOL("xdotool");
  OrganizeFixture f;
  const std::string name = LongName();
  ASSERT_EQ(name.size(), 255u);
  fs::copy_file(f.folder / "g020.jpg", f.folder / name);
  ASSERT_TRUE(f.EnterAndLoad());
  const wxRect screen = ScreenRect();

  // Delete: the question fits; the file goes before Yes, so the delete
  // fails and says why.
  f.Select({IndexOfName(f.view->GetItems(), name)});
  wxRect question;
  {
    testing_support::DialogScript script;
    script.Run([&](wxDialog& box) {
      question = ShownWindowRect("Confirm File Delete");
      fs::remove(f.folder / name);
      AnswerToolkitBox(box, -8 /* GTK_RESPONSE_YES */);
    });
    f.Key(WXK_DELETE);
  }
  EXPECT_FALSE(question.IsEmpty());
  EXPECT_TRUE(screen.Contains(question)) << question.x << "," << question.y << " " << question.width << "x"
                                         << question.height;
  CMessagePane* pane = f.frame->GetMessagePane();
  ASSERT_GT(pane->GetCount(), 0);
  const std::string line = pane->GetMessageText(pane->GetCount() - 1);
  EXPECT_EQ(line.rfind("Cannot delete Holiday_in_Greece_", 0), 0u) << line;
  EXPECT_NE(line.find(".jpg: the file no longer exists."), std::string::npos) << line;
  wxClientDC dc(pane);
  dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  EXPECT_LE(dc.GetTextExtent(ShownText(line)).x + 22, pane->GetListInnerRect().width) << line;

  // The read-only question: its text and its four buttons on the screen.
  fs::copy_file(f.folder / "g220.jpg", f.folder / name);
  fs::permissions(f.folder / name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ASSERT_TRUE(PumpUntil([&] { return IndexOfName(f.view->GetItems(), name) >= 0 && !f.view->IsBusy(); }, 20000));
  f.Select({IndexOfName(f.view->GetItems(), name)});
  std::vector<std::pair<int, wxRect>> shown;
  int textWidth = 0, widestLine = 0;
  {
    testing_support::DialogScript script;
    script.Answer(wxID_YES);
    script.Run([&](wxDialog& dialog) {
      PumpUntil([&] { return dialog.IsShownOnScreen(); }, 3000);
      testing_support::PumpFor(300);
      shown.push_back({0, dialog.GetScreenRect()});
      for (int id : {int(IDC_CONFIRM_MESSAGE), int(IDC_CONFIRM_YES), int(IDC_CONFIRM_YES_TO_ALL), int(IDC_CONFIRM_NO), int(wxID_CANCEL)})
        if (wxWindow* part = dialog.FindWindow(id)) shown.push_back({id, part->GetScreenRect()});
      // Every line of the text fits the width the text has.
      if (auto* text = dynamic_cast<wxStaticText*>(dialog.FindWindow(IDC_CONFIRM_MESSAGE))) {
        wxClientDC dc(text);
        dc.SetFont(text->GetFont());
        textWidth = text->GetClientSize().x;
        for (const wxString& part : wxSplit(text->GetLabel(), '\n', '\0'))
          widestLine = std::max(widestLine, dc.GetTextExtent(part).x);
      }
      dialog.EndModal(IDC_CONFIRM_NO);
    });
    f.Key(WXK_DELETE);
  }
  EXPECT_EQ(shown.size(), 6u);
  for (const auto& [id, rect] : shown)
    EXPECT_TRUE(screen.Contains(rect)) << id << ": " << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height;
  EXPECT_GT(widestLine, 0);
  EXPECT_LE(widestLine, textWidth);
  EXPECT_TRUE(fs::exists(f.folder / name));

  // A file that cannot be pasted: the box that says so fits.
  const fs::path gone = f.root / "elsewhere" / name;
  if (wxTheClipboard->Open()) {
    auto* data = new CPathListData;
    data->AddPath(gone.string());
    wxTheClipboard->SetData(data);
    wxTheClipboard->Close();
  }
  wxRect box;
  std::string said;
  {
    testing_support::DialogScript script;
    script.Run([&](wxDialog& d) {
      box = ShownWindowRect("Copy Files");
      AnswerToolkitBox(d, -5 /* GTK_RESPONSE_OK */);
    });
    f.view->OnEditPaste();
    ASSERT_EQ(script.messages().size(), 1u);
    said = script.messages()[0];
  }
  EXPECT_NE(said.find(".jpg' into '"), std::string::npos) << said;
  EXPECT_FALSE(box.IsEmpty());
  EXPECT_TRUE(screen.Contains(box)) << box.x << "," << box.y << " " << box.width << "x" << box.height;
}
