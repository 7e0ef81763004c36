// The folder tree: roots, folders only in file-name order, children read on
// opening and forgotten on closing, selection by path compared byte for
// byte, copying dropped files; and the tree in the Folders page driving the
// browse view.

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/imaglist.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/MessageReport.h"
#include "base/Profile.h"
#include "browser/AddressBar.h"
#include "browser/FolderTreeCtrl.h"
#include "browser/OrganizeBrowserView.h"
#include "resources/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/ClientPages.h"
#include "shell/TaskPanePages.h"
#include "shell/UiTheme.h"
#include "tests/browser/BrowserViewTestSupport.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testing_support::PumpUntil;

std::vector<std::string> ChildLabels(CFolderTreeCtrl& tree, const wxTreeItemId& item) {
  std::vector<std::string> labels;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk(); child = tree.GetNextChild(item, cookie))
    labels.push_back(tree.GetItemText(child).utf8_string());
  return labels;
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A tree in a frame of its own over a private folder T.
class TreeFixture {
 public:
  TreeFixture() {
    root = fs::temp_directory_path() / ("folder-tree-" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (const char* name : {"T/beta", "T/Alpha", "T/Photos/2021", "T/Photos/2020", "T/.hidden", "T/a/b", "T/x/a/b",
                             "U"})
      fs::create_directories(root / name);
    std::ofstream(root / "T/file.txt") << "x";
    frame = new wxFrame(nullptr, wxID_ANY, "Tree", wxPoint(0, 0), wxSize(300, 500));
    tree = new CFolderTreeCtrl(frame, wxID_ANY, {{"Top", (root / "T").string()}, {"Other", (root / "U").string()}});
    frame->Show();
    PumpUntil([this] { return frame->IsShownOnScreen(); });
    tree->SetSelectCallback([this](const std::string& path) { selected.push_back(path); });
  }
  ~TreeFixture() {
    frame->Destroy();
    testing_support::PumpFor(50);
    fs::remove_all(root);
  }
  wxTreeItemId Top() {
    wxTreeItemIdValue cookie;
    return tree->GetFirstChild(tree->GetRootItem(), cookie);
  }
  std::string Path(const std::string& rel) const { return (root / rel).string(); }

  CFixedUiTheme theme;
  fs::path root;
  wxFrame* frame = nullptr;
  CFolderTreeCtrl* tree = nullptr;
  std::vector<std::string> selected;
};

TEST(FolderTree, FoldersOnlyReadOnOpeningAndForgottenOnClosing) {
  TreeFixture f;
  EXPECT_EQ(ChildLabels(*f.tree, f.tree->GetRootItem()), (std::vector<std::string>{"Top", "Other"}));
  const wxTreeItemId top = f.Top();
  // Nothing read before opening, but the button is there; "Other" has none.
  EXPECT_EQ(f.tree->GetChildrenCount(top, false), 0u);
  EXPECT_TRUE(f.tree->ItemHasChildren(top));
  wxTreeItemIdValue cookie;
  f.tree->GetFirstChild(f.tree->GetRootItem(), cookie);
  EXPECT_FALSE(f.tree->ItemHasChildren(f.tree->GetNextChild(f.tree->GetRootItem(), cookie)));
  f.tree->Expand(top);
  EXPECT_EQ(ChildLabels(*f.tree, top), (std::vector<std::string>{"a", "Alpha", "beta", "Photos", "x"}));
  // Closed, it forgets; a folder made meanwhile shows on reopening.
  f.tree->Collapse(top);
  EXPECT_EQ(f.tree->GetChildrenCount(top, false), 0u);
  fs::create_directories(f.root / "T" / "Gamma");
  f.tree->Expand(top);
  EXPECT_EQ(ChildLabels(*f.tree, top), (std::vector<std::string>{"a", "Alpha", "beta", "Gamma", "Photos", "x"}));
  EXPECT_TRUE(f.selected.empty());
}

TEST(FolderTree, SelectPathComparesBytesAndDescendsOnlyIntoPrefixes) {
  TreeFixture f;
  EXPECT_TRUE(f.tree->SelectPath(f.Path("T/Photos/2021") + "/"));
  EXPECT_EQ(f.tree->GetSelectedPath(), f.Path("T/Photos/2021"));
  EXPECT_TRUE(f.tree->IsExpanded(f.Top()));
  // "/x/a/b" is not taken for "/a/b" (nor the other way round).
  EXPECT_TRUE(f.tree->SelectPath(f.Path("T/x/a/b")));
  EXPECT_EQ(f.tree->GetSelectedPath(), f.Path("T/x/a/b"));
  EXPECT_TRUE(f.tree->SelectPath(f.Path("T/a/b")));
  EXPECT_EQ(f.tree->GetSelectedPath(), f.Path("T/a/b"));
  // A difference of letter case is another (missing) folder: no selection.
  EXPECT_FALSE(f.tree->SelectPath(f.Path("T/photos/2021")));
  EXPECT_EQ(f.tree->GetSelectedPath(), "");
  // A folder the tree does not show (outside every root, hidden) leaves no
  // other folder highlighted.
  for (const std::string& unseen : {std::string("/"), f.Path("T/.hidden")}) {
    ASSERT_TRUE(f.tree->SelectPath(f.Path("T/beta")));
    EXPECT_FALSE(f.tree->SelectPath(unseen)) << unseen;
    EXPECT_EQ(f.tree->GetSelectedPath(), "") << unseen;
  }
  // None of this called the select callback; a selection by the user does.
  EXPECT_TRUE(f.selected.empty());
  const wxTreeItemId photos = f.tree->FindChild(f.Top(), "Photos");
  ASSERT_TRUE(photos.IsOk());
  f.tree->SelectItem(photos);
  ASSERT_EQ(f.selected.size(), 1u);
  EXPECT_EQ(f.selected[0], f.Path("T/Photos"));
  // Selecting a folder reads its children without opening it.
  EXPECT_EQ(f.tree->GetChildrenCount(photos, false), 2u);
}

TEST(FolderTree, SelectPathFindsFoldersMadeAfterTheirParentWasRead) {
  TreeFixture f;
  f.tree->Expand(f.Top());
  ASSERT_TRUE(f.tree->SelectPath(f.Path("T/Photos/2021")));
  fs::create_directories(f.root / "T/Beach/2023");
  fs::create_directories(f.root / "T/Photos/2019");
  for (const char* made : {"T/Beach/2023", "T/Photos/2019"}) {
    EXPECT_TRUE(f.tree->SelectPath(f.Path(made))) << made;
    EXPECT_EQ(f.tree->GetSelectedPath(), f.Path(made));
  }
  // Each in its place in the file-name order, shown once.
  EXPECT_EQ(ChildLabels(*f.tree, f.Top()), (std::vector<std::string>{"a", "Alpha", "Beach", "beta", "Photos", "x"}));
  EXPECT_EQ(ChildLabels(*f.tree, f.tree->FindChild(f.Top(), "Photos")),
            (std::vector<std::string>{"2019", "2020", "2021"}));
  EXPECT_TRUE(f.tree->ItemHasChildren(f.tree->FindChild(f.Top(), "Beach")));
  // An empty path (no folder shown) clears the highlight.
  EXPECT_FALSE(f.tree->SelectPath(""));
  EXPECT_EQ(f.tree->GetSelectedPath(), "");
  EXPECT_TRUE(f.selected.empty());
}

TEST(FolderTree, DroppedFilesAreCopiedWithoutOverwriting) {
  TreeFixture f;
  fs::create_directories(f.root / "from/folder");
  std::ofstream(f.root / "from/new.jpg") << "new";
  std::ofstream(f.root / "from/taken.jpg") << "dropped";
  std::ofstream(f.root / "T/beta/taken.jpg") << "kept";
  f.tree->Expand(f.Top());
  const wxTreeItemId beta = f.tree->FindChild(f.Top(), "beta");
  wxRect rect;
  ASSERT_TRUE(f.tree->GetBoundingRect(beta, rect, true));
  // Over the label: the folder is highlighted; over nothing: no target.
  EXPECT_FALSE(f.tree->DragOver(wxPoint(rect.x + 2, f.tree->GetClientSize().y - 20)));
  EXPECT_TRUE(f.tree->DragOver(rect.GetPosition() + wxPoint(2, rect.height / 2)));
  EXPECT_EQ(f.tree->GetDropHighlight(), beta);
  CMessageCapture capture;
  EXPECT_TRUE(f.tree->DropFiles({(f.root / "from/new.jpg").string(), (f.root / "from/taken.jpg").string(),
                                 (f.root / "from/folder").string()}));
  EXPECT_FALSE(f.tree->GetDropHighlight().IsOk());
  EXPECT_EQ(f.tree->GetLastDrop().copied, 1);
  EXPECT_EQ(Read(f.root / "T/beta/new.jpg"), "new");
  EXPECT_EQ(Read(f.root / "T/beta/taken.jpg"), "kept");
  ASSERT_EQ(capture.messages.size(), 2u);
  EXPECT_EQ(capture.messages[0].first, MESSAGE_ERROR);
  EXPECT_EQ(capture.messages[0].second,
            "Failed to copy 'taken.jpg' into '" + f.Path("T/beta") + "': A file with that name already exists.");
  EXPECT_EQ(capture.messages[1].second, "Failed to copy 'folder' into '" + f.Path("T/beta") + "': It is a folder.");
  // Without a highlighted folder a drop does nothing.
  EXPECT_FALSE(f.tree->DropFiles({(f.root / "from/new.jpg").string()}));
}

// Folders deleted, renamed or made from outside while their parent's
// folders are shown: the tree follows without a refresh, and a highlighted
// folder that went takes the highlight along without browsing another.
TEST(FolderTree, FoldersChangedOnTheDiskAreFollowedWithoutARefresh) {
  TreeFixture f;
  f.tree->Expand(f.Top());
  f.tree->Expand(f.tree->FindChild(f.Top(), "Photos"));
  ASSERT_TRUE(f.tree->SelectPath(f.Path("T/Photos/2021")));
  fs::remove_all(f.root / "T/beta");
  fs::rename(f.root / "T/Alpha", f.root / "T/Omega");
  fs::remove_all(f.root / "T/Photos");
  fs::create_directories(f.root / "T/x/Made");
  const std::vector<std::string> now{"a", "Omega", "x"};
  EXPECT_TRUE(PumpUntil([&] { return ChildLabels(*f.tree, f.Top()) == now; }, 5000))
      << ::testing::PrintToString(ChildLabels(*f.tree, f.Top()));
  EXPECT_EQ(f.tree->GetSelectedPath(), "");
  // A folder not shown open is listed when it is opened, as ever.
  const wxTreeItemId x = f.tree->FindChild(f.Top(), "x");
  ASSERT_TRUE(x.IsOk());
  f.tree->Expand(x);
  EXPECT_EQ(ChildLabels(*f.tree, x), (std::vector<std::string>{"a", "Made"}));
  testing_support::PumpFor(200);
  EXPECT_TRUE(f.selected.empty()) << ::testing::PrintToString(f.selected);
}

// A click on a folder that is gone from the disk (before the watch told the
// tree) drops it, with the folders above it that are gone too, says so, and
// leaves the folder shown highlighted: nothing else is browsed.
TEST(FolderTree, AClickOnAFolderGoneFromTheDiskDropsItAndSaysSo) {
  TreeFixture f;
  f.tree->Expand(f.Top());
  f.tree->Expand(f.tree->FindChild(f.Top(), "a"));
  struct {
    const char* removed;
    const char* clicked;  // the item under it that is clicked
    const char* label;
  } cases[] = {{"T/beta", "T/beta", "beta"}, {"T/a", "T/a/b", "b"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(f.tree->SelectPath(f.Path("T/Alpha")));
    wxTreeItemId clicked = f.tree->FindChild(f.Top(), c.label);
    if (!clicked.IsOk()) clicked = f.tree->FindChild(f.tree->FindChild(f.Top(), "a"), c.label);
    ASSERT_TRUE(clicked.IsOk()) << c.clicked;
    CMessageCapture capture;
    fs::remove_all(f.root / c.removed);
    f.tree->SelectItem(clicked);
    const std::string leaf = fs::path(c.removed).filename().string();
    EXPECT_TRUE(PumpUntil([&] { return !f.tree->FindChild(f.Top(), leaf).IsOk() && !capture.messages.empty(); }, 3000))
        << c.clicked;
    EXPECT_EQ(f.tree->GetSelectedPath(), f.Path("T/Alpha")) << c.clicked;
    ASSERT_EQ(capture.messages.size(), 1u) << c.clicked;
    EXPECT_EQ(capture.messages[0].first, MESSAGE_ERROR);
    EXPECT_EQ(capture.messages[0].second, f.Path(c.removed) + ": the folder no longer exists.");
  }
  testing_support::PumpFor(200);
  EXPECT_TRUE(f.selected.empty()) << ::testing::PrintToString(f.selected);
}

// --- in the main window ---------------------------------------------------------------

class FoldersPageFixture {
 public:
  FoldersPageFixture() {
    Profile().DeleteSection("Browser History");
    root = fs::temp_directory_path() / ("folders-page-" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (const char* name : {"Pictures/Holiday", "Pictures/Garden", "Documents"}) fs::create_directories(root / name);
    browser_testing::MakeGreyPictures(root / "Pictures/Holiday", 5, 80, 60);
    browser_testing::MakeGreyPictures(root / "Pictures/Garden", 3, 60, 80);
    const std::string cache = (root / ".cache").string();
    COrganizeView::SetContentFactory(
        [cache](wxWindow* parent) -> IBrowseContent* { return new COrganizeBrowserView(parent, cache); });
    docs = std::make_unique<editor_testing::DocumentWindowFixture>();
    frame = docs->frame;
    frame->SetSize(1000, 700);
    view = dynamic_cast<COrganizeBrowserView*>(frame->GetBrowseView()->GetContent());
  }
  ~FoldersPageFixture() {
    docs.reset();
    COrganizeView::SetContentFactory(nullptr);
    Profile().DeleteSection("Browser History");
    fs::remove_all(root);
  }
  bool Loaded(int before) {
    return PumpUntil([&] { return view->GetReloadCount() > before && !view->IsBusy(); }, 20000);
  }
  // The folder typed into the address bar and entered, as the user does;
  // whether the view then loaded (false without an address bar).
  bool EnterInAddressBar(const fs::path& folder) {
    CAddressBar* bar = view->GetAddressBar();
    if (bar == nullptr) return false;
    bar->GetCombo()->ChangeValue(wxString::FromUTF8(folder.string()));
    const int before = view->GetReloadCount();
    bar->OnEnter();
    return Loaded(before);
  }
  // A picture of the main window, raised, as <name>.png in
  // PICTORAVELL_SCREENSHOT_DIR when it is set (for looking at).
  void ShootFrame(const std::string& name) {
    const char* dir = std::getenv("PICTORAVELL_SCREENSHOT_DIR");
    if (dir == nullptr || *dir == 0) return;
    frame->Raise();
    testing_support::PumpFor(500);
    const wxRect r = frame->GetScreenRect();
    testing_support::RunCommand("import -window root -crop " + std::to_string(r.width) + "x" +
                                std::to_string(r.height) + "+" + std::to_string(r.x) + "+" + std::to_string(r.y) +
                                " " + testing_support::ShellQuote(std::string(dir) + "/" + name + ".png"));
  }

  CFixedUiTheme theme;
  fs::path root;
  std::unique_ptr<editor_testing::DocumentWindowFixture> docs;
  CMainFrame* frame = nullptr;
  COrganizeBrowserView* view = nullptr;
};

TEST(FolderTree, FoldersPageTreeDrivesTheBrowseView) {
  FoldersPageFixture f;
  ASSERT_NE(f.view, nullptr);
  ASSERT_TRUE(f.frame->SetMode(MODE_BROWSE));
  CFolderTreeCtrl* tree = f.view->GetFolderTree();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->GetParent(), f.frame->GetFoldersPage());
  EXPECT_EQ(f.frame->GetFoldersPage()->GetTree(), tree);
  // The desktop's roots come first; the test then takes a private one.
  wxTreeItemIdValue first;
  const wxTreeItemId homeRoot = tree->GetFirstChild(tree->GetRootItem(), first);
  EXPECT_EQ(tree->GetItemText(homeRoot), "Home");
  // Every item has the theme's icon of its kind: home, "/" as a drive, folders.
  ASSERT_NE(tree->GetImageList(), nullptr);
  ASSERT_EQ(tree->GetImageList()->GetImageCount(), CFolderTreeCtrl::ICON_COUNT);
  for (int i = 0; i < CFolderTreeCtrl::ICON_COUNT; ++i) EXPECT_TRUE(tree->GetImageList()->GetBitmap(i).IsOk()) << i;
  EXPECT_EQ(tree->GetItemImage(homeRoot), CFolderTreeCtrl::ICON_HOME);
  tree->SetRoots({{"Home", f.root.string()}, {"/", "/"}});
  {
    wxTreeItemIdValue cookie;
    const wxTreeItemId mine = tree->GetFirstChild(tree->GetRootItem(), cookie);
    EXPECT_EQ(tree->GetItemImage(tree->GetNextChild(tree->GetRootItem(), cookie)), CFolderTreeCtrl::ICON_DRIVE);
    EXPECT_EQ(tree->GetItemImage(mine), CFolderTreeCtrl::ICON_FOLDER);
    const wxTreeItemId pictures = tree->FindChild(mine, "Pictures");
    ASSERT_TRUE(pictures.IsOk());
    EXPECT_EQ(tree->GetItemImage(pictures), CFolderTreeCtrl::ICON_FOLDER);
    EXPECT_EQ(tree->GetItemImage(pictures, wxTreeItemIcon_Expanded), CFolderTreeCtrl::ICON_FOLDER_OPEN);
  }
  int before = f.view->GetReloadCount();
  f.frame->GetBrowseView()->BrowseFolder((f.root / "Pictures/Holiday").string());
  ASSERT_TRUE(f.Loaded(before));
  EXPECT_EQ(tree->GetSelectedPath(), (f.root / "Pictures/Holiday").string());
  EXPECT_EQ(f.view->GetItems().GetCount(), 5);
  // The user picks Garden in the tree: the view browses it and Back returns.
  wxTreeItemIdValue cookie;
  const wxTreeItemId home = tree->GetFirstChild(tree->GetRootItem(), cookie);
  const wxTreeItemId garden = tree->FindChild(tree->FindChild(home, "Pictures"), "Garden");
  ASSERT_TRUE(garden.IsOk());
  before = f.view->GetReloadCount();
  tree->SelectItem(garden);
  ASSERT_TRUE(f.Loaded(before));
  EXPECT_EQ(f.view->GetBrowseFolder(), (f.root / "Pictures/Garden").string());
  EXPECT_EQ(f.view->GetItems().GetCount(), 3);
  EXPECT_TRUE(f.docs->IsEnabled(ID_GO_BACK));
  before = f.view->GetReloadCount();
  f.docs->Command(ID_GO_BACK);
  ASSERT_TRUE(f.Loaded(before));
  EXPECT_EQ(tree->GetSelectedPath(), (f.root / "Pictures/Holiday").string());
  // A folder typed in the address bar that the tree does not show (hidden):
  // Holiday is no longer highlighted.
  fs::create_directories(f.root / ".private");
  ASSERT_TRUE(f.EnterInAddressBar(f.root / ".private"));
  EXPECT_EQ(f.view->GetBrowseFolder(), (f.root / ".private").string());
  EXPECT_EQ(tree->GetSelectedPath(), "");
  before = f.view->GetReloadCount();
  f.docs->Command(ID_GO_BACK);
  ASSERT_TRUE(f.Loaded(before));
  EXPECT_EQ(tree->GetSelectedPath(), (f.root / "Pictures/Holiday").string());
  // Closing and opening Pictures above the folder shown browses nothing:
  // neither Pictures nor anything else is shown or put in the history.
  {
    wxTreeItemIdValue top;
    const wxTreeItemId pictures = tree->FindChild(tree->GetFirstChild(tree->GetRootItem(), top), "Pictures");
    ASSERT_TRUE(pictures.IsOk());
    before = f.view->GetReloadCount();
    tree->Collapse(pictures);
    for (int i = 0; i < 10; ++i) wxTheApp->ProcessIdle();
    tree->Expand(pictures);
    for (int i = 0; i < 10; ++i) wxTheApp->ProcessIdle();
    testing_support::PumpFor(100);
    EXPECT_EQ(f.view->GetReloadCount(), before);
    EXPECT_EQ(f.view->GetBrowseFolder(), (f.root / "Pictures/Holiday").string());
    EXPECT_EQ(tree->GetSelectedPath(), "");
  }
  // The page is shown, the tree in it.
  PumpUntil([&] { return !f.frame->GetTaskPane()->IsTimerRunning(); }, 2000);
  EXPECT_TRUE(f.frame->GetFoldersPage()->IsPageShown());
  EXPECT_GT(tree->GetSize().y, 100);
  testing_support::PumpFor(200);
  f.ShootFrame("folders-page-browse");
}

// The tree follows the address bar, also to a folder made after its parent
// was opened, and highlights nothing while the cameras are shown.
TEST(FolderTree, FollowsTypedFoldersAndShowsNoFolderForTheCameras) {
  FoldersPageFixture f;
  ASSERT_NE(f.view, nullptr);
  const fs::path card = f.root / "CARD";
  browser_testing::MakeGreyPictures(card / "DCIM" / "100CAM", 1, 40, 30);
  ASSERT_EQ(::setenv("PICTORAVELL_CARD_ROOTS", card.string().c_str(), 1), 0);
  struct Unset {
    ~Unset() { ::unsetenv("PICTORAVELL_CARD_ROOTS"); }
  } unset;
  ASSERT_TRUE(f.frame->SetMode(MODE_BROWSE));
  CFolderTreeCtrl* tree = f.view->GetFolderTree();
  ASSERT_NE(tree, nullptr);
  tree->SetRoots({{"Home", f.root.string()}});
  int before = f.view->GetReloadCount();
  f.frame->GetBrowseView()->BrowseFolder((f.root / "Pictures/Holiday").string());
  ASSERT_TRUE(f.Loaded(before));
  ASSERT_EQ(tree->GetSelectedPath(), (f.root / "Pictures/Holiday").string());
  // Made now, after Pictures was opened, and typed in the address bar.
  fs::create_directories(f.root / "Pictures/Zoo");
  ASSERT_TRUE(f.EnterInAddressBar(f.root / "Pictures/Zoo"));
  EXPECT_EQ(tree->GetSelectedPath(), (f.root / "Pictures/Zoo").string());
  // The cameras: no folder highlighted; a folder again: highlighted.
  before = f.view->GetReloadCount();
  f.docs->Command(ID_BROWSE_CAMERA);
  ASSERT_TRUE(f.Loaded(before));
  ASSERT_TRUE(f.view->IsCameraMode());
  EXPECT_EQ(tree->GetSelectedPath(), "");
  f.ShootFrame("folders-page-cameras");
  // Back: the folder shown before the cameras.
  before = f.view->GetReloadCount();
  f.docs->Command(ID_GO_BACK);
  ASSERT_TRUE(f.Loaded(before));
  EXPECT_EQ(tree->GetSelectedPath(), (f.root / "Pictures/Zoo").string());
}

// The tree fills the Folders page and the page fills the task pane, at every
// visit of Browse, whatever folders were opened or closed in between.
TEST(FolderTree, FillsItsPaneAndKeepsItsSizeBetweenVisits) {
  FoldersPageFixture f;
  ASSERT_NE(f.view, nullptr);
  CTaskPaneBar* pane = f.frame->GetTaskPane();
  CFoldersPage* page = f.frame->GetFoldersPage();
  auto settle = [&] {
    PumpUntil([&] { return !pane->IsTimerRunning(); }, 3000);
    testing_support::PumpFor(100);
  };
  ASSERT_TRUE(f.frame->SetMode(MODE_BROWSE));
  settle();
  CFolderTreeCtrl* tree = f.view->GetFolderTree();
  ASSERT_NE(tree, nullptr);
  tree->SetRoots({{"Home", f.root.string()}});
  auto expectFilled = [&](const char* when) {
    SCOPED_TRACE(when);
    const wxSize client = pane->GetClientSize();
    // The page: from the top margin to the bottom margin, between the side margins.
    EXPECT_EQ(page->GetPosition().y, kTaskPaneMargin);
    EXPECT_EQ(page->GetHeight(), client.y - 2 * kTaskPaneMargin);
    // The tree: all of the page's body below the header (1-pixel frame, 4-pixel band).
    const wxRect treeRect = tree->GetRect();
    EXPECT_TRUE(tree->IsShown());
    EXPECT_EQ(treeRect.y, 1 + kTaskPaneHeaderHeight + 4);
    EXPECT_EQ(treeRect.x, 1);
    EXPECT_EQ(treeRect.width, page->GetClientSize().x - 2);
    EXPECT_EQ(treeRect.GetBottom(), page->GetClientSize().y - 2);
    return tree->GetScreenRect();
  };
  const wxRect first = expectFilled("first visit");
  // Folders opened, a visit of View && Edit, folders closed, back again.
  wxTreeItemIdValue cookie;
  const wxTreeItemId home = tree->GetFirstChild(tree->GetRootItem(), cookie);
  tree->ExpandAllChildren(home);
  ASSERT_TRUE(f.frame->SetMode(MODE_VIEW_EDIT));
  settle();
  EXPECT_FALSE(page->IsPageShown());
  ASSERT_TRUE(f.frame->SetMode(MODE_BROWSE));
  settle();
  EXPECT_EQ(expectFilled("after opening folders"), first);
  tree->CollapseAllChildren(home);
  ASSERT_TRUE(f.frame->SetMode(MODE_VIEW_EDIT));
  settle();
  ASSERT_TRUE(f.frame->SetMode(MODE_BROWSE));
  settle();
  EXPECT_EQ(expectFilled("after closing them"), first);
  // A taller window: the page and the tree grow with the pane.
  f.frame->SetSize(1000, 800);
  PumpUntil([&] { return pane->GetClientSize().y > first.height + 100; }, 3000);
  settle();
  EXPECT_GT(expectFilled("in a taller window").height, first.height);
}

}  // namespace
