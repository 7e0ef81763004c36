// The browser grid as a new user meets it: folders listed in the chosen
// order (kept across folders and restarts), the selection moved by keys
// without sideways scrolling, a click on one picture of a selection, and
// photographs shown the way their orientation tag says.

#include <dirent.h>
#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/browser/BrowserViewTestSupport.h"
#include "tests/shell/PaintTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using browser_testing::Magick;
using browser_testing::MakeGreyPictures;
using browser_testing::ViewFixture;
using browser_testing::fs::path;
using testing_support::PumpFor;
using testing_support::PumpUntil;

const auto& Names = browser_testing::ItemNames;
const auto& Selected = browser_testing::SelectedIndexes;

// The names of a folder's files as the directory lists them.
std::vector<std::string> DirectoryOrder(const path& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir))
      if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    ::closedir(dir);
  }
  return names;
}

// Camera-style names whose sizes do not follow their names.
std::vector<std::string> MakePhotos(const path& folder) {
  const std::vector<std::pair<std::string, int>> photos = {
      {"IMG_0198.jpg", 50}, {"IMG_0260.jpg", 20}, {"IMG_0064.jpg", 90}, {"IMG_0101.jpg", 30},
      {"IMG_0033.jpg", 70}, {"IMG_0300.jpg", 10}, {"IMG_0150.jpg", 60}, {"IMG_0007.jpg", 40},
  };
  browser_testing::fs::create_directories(folder);
  for (const auto& [name, side] : photos)
    Magick("-size " + std::to_string(side) + "x" + std::to_string(side) + " plasma:fractal -seed 3 " +
           (folder / name).string());
  std::vector<std::pair<uintmax_t, std::string>> bySize;
  for (const auto& photo : photos) bySize.emplace_back(browser_testing::fs::file_size(folder / photo.first), photo.first);
  std::sort(bySize.begin(), bySize.end());
  std::vector<std::string> names;
  for (const auto& entry : bySize) names.push_back(entry.second);
  return names;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// Browses a folder and waits for the reload to end.
bool Browse(CImageBrowserView* view, const path& folder) {
  const int before = view->GetReloadCount();
  view->BrowseFolder(folder.string());
  return PumpUntil([&] { return view->GetReloadCount() > before && !view->IsBusy(); }, 20000);
}

TEST(BrowserOrder, EveryFolderComesInTheChosenOrderAlsoAfterARestart) {
  ViewFixture f("order");
  const path first = f.root / "first", second = f.root / "second";
  const std::vector<std::string> firstBySize = MakePhotos(first);
  const std::vector<std::string> secondBySize = MakePhotos(second);
  const std::vector<std::string> byName = Sorted(DirectoryOrder(first));
  ASSERT_NE(DirectoryOrder(first), byName) << "the directory lists its files sorted; the test shows nothing";

  // "Name" is the stored choice: each folder, and a revisit, come sorted.
  ASSERT_TRUE(Browse(f.view, first));
  EXPECT_EQ(Names(f.view->GetItems()), byName);
  ASSERT_TRUE(Browse(f.view, second));
  EXPECT_EQ(Names(f.view->GetItems()), byName);
  ASSERT_TRUE(Browse(f.view, first));
  EXPECT_EQ(Names(f.view->GetItems()), byName);

  // "Size" chosen, then the program ends and starts again (the view writes
  // its settings when it goes and reads them when it is made).
  f.view->SortItems(SORT_BY_SIZE);
  EXPECT_EQ(Names(f.view->GetItems()), firstBySize);
  f.view->Destroy();
  f.view = new CImageBrowserView(f.frame, (f.root / "cache").string());
  f.frame->SendSizeEvent();
  ASSERT_TRUE(Browse(f.view, second));
  EXPECT_EQ(Names(f.view->GetItems()), secondBySize);
  ASSERT_TRUE(Browse(f.view, first));
  EXPECT_EQ(Names(f.view->GetItems()), firstBySize);

  // Reverse is kept as well.
  f.view->SortItems(SORT_BY_NAME);
  f.view->ReverseOrder();
  f.view->Destroy();
  f.view = new CImageBrowserView(f.frame, (f.root / "cache").string());
  f.frame->SendSizeEvent();
  ASSERT_TRUE(Browse(f.view, second));
  std::vector<std::string> reversed = byName;
  std::reverse(reversed.begin(), reversed.end());
  EXPECT_EQ(Names(f.view->GetItems()), reversed);
}

// The same folder entered again (the address bar's Return, a remembered
// folder) is read anew, and comes in the ticked order like any other; a
// refresh then keeps that order.
TEST(BrowserOrder, AFolderEnteredAgainComesInTheChosenOrder) {
  ViewFixture f("again");
  const path photos = f.root / "photos";
  const std::vector<std::string> bySize = MakePhotos(photos);
  const std::vector<std::string> byName = Sorted(DirectoryOrder(photos));
  ASSERT_NE(DirectoryOrder(photos), byName) << "the directory lists its files sorted; the test shows nothing";
  struct Case {
    const char* what;
    int key;
    bool reverse;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"name", SORT_BY_NAME, false, byName},
      {"size reversed", SORT_BY_SIZE, true, std::vector<std::string>(bySize.rbegin(), bySize.rend())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Browse(f.view, photos));
    f.view->SortItems(c.key);
    if (f.view->GetSettings().bReverseSort != c.reverse) f.view->ReverseOrder();
    ASSERT_EQ(Names(f.view->GetItems()), c.expected);
    for (const char* how : {"entered again", "entered with a slash", "refreshed", "reloaded whole"}) {
      SCOPED_TRACE(how);
      const int before = f.view->GetReloadCount();
      if (std::string(how) == "entered again") {
        f.view->BrowseFolder(photos.string());
      } else if (std::string(how) == "entered with a slash") {
        f.view->BrowseFolder(photos.string() + "/");
      } else {
        f.view->Reload(std::string(how) == "reloaded whole");
      }
      ASSERT_TRUE(PumpUntil([&] { return f.view->GetReloadCount() > before && !f.view->IsBusy(); }, 20000));
      EXPECT_EQ(Names(f.view->GetItems()), c.expected);
    }
  }
}

// The browsed folder swapped for something else (a link to another folder,
// a file, nothing) and back: each change is seen by itself (no F5), and the
// pictures come back in the ticked order.
TEST(BrowserOrder, AFolderSwappedForALinkOrAFileAndBackComesBackByItself) {
  struct Case {
    const char* what;
    std::function<void(const path& at, const path& other)> replace;
  };
  const Case cases[] = {
      {"a link to another folder", [](const path& at, const path& other) {
         browser_testing::fs::create_directory_symlink(other, at);
       }},
      {"a file", [](const path& at, const path&) { std::ofstream(at) << "not a folder"; }},
      {"nothing", [](const path&, const path&) {}},
  };
  ViewFixture f("swapped");
  const path photos = f.root / "photos", kept = f.root / "photos-kept", other = f.root / "other";
  MakePhotos(photos);
  const std::vector<std::string> byName = Sorted(DirectoryOrder(photos));
  ASSERT_NE(DirectoryOrder(photos), byName);
  browser_testing::fs::create_directories(other);
  ASSERT_TRUE(Browse(f.view, photos));
  ASSERT_EQ(Names(f.view->GetItems()), byName);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    browser_testing::fs::rename(photos, kept);
    c.replace(photos, other);
    EXPECT_TRUE(PumpUntil([&] { return f.view->GetItems().GetCount() == 0 && !f.view->IsBusy(); }, 10000))
        << "the swap is not seen";
    // The replacement goes and the folder is put back.
    const int before = f.view->GetReloadCount();
    browser_testing::fs::remove(photos);
    browser_testing::fs::rename(kept, photos);
    ASSERT_TRUE(PumpUntil([&] { return f.view->GetReloadCount() > before && f.view->GetItems().GetCount() == 8 &&
                                       !f.view->IsBusy(); }, 10000))
        << "the folder put back is not seen";
    EXPECT_EQ(Names(f.view->GetItems()), byName);
  }
}

// A file added while the folder is being read (its thumbnails made) is
// seen: the view reads the folder again by itself once done, and then
// rests (reading the folder is no change of it).
TEST(BrowserOrder, AFileAddedWhileTheFolderIsReadComesByItself) {
  ViewFixture f("while-read");
  MakeGreyPictures(f.folder, 30, 600, 450);
  // Added from inside the reload (its events are pumped while it works),
  // once the listing is shown and the thumbnails are being made.
  bool added = false;
  wxTimer during;
  during.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (added || !f.view->IsBusy() || f.view->GetItems().GetCount() != 30) return;
    added = true;
    browser_testing::fs::copy_file(f.folder / "g020.jpg", f.folder / "zzz.jpg");
  });
  during.Start(5);
  ASSERT_TRUE(f.Load());
  during.Stop();
  ASSERT_TRUE(added) << "the reload was over before the file could be added";
  EXPECT_TRUE(PumpUntil([&] { return f.view->GetItems().GetCount() == 31 && !f.view->IsBusy(); }, 10000))
      << "the file added meanwhile is not seen";
  const int reloads = f.view->GetReloadCount();
  PumpFor(2500);
  EXPECT_EQ(f.view->GetReloadCount(), reloads) << "the view keeps reading the folder";
}

TEST(BrowserOrder, CameraCardsAreSortedWithinEachCard) {
  ViewFixture f("camera-order");
  const path card = f.root / "CARD";
  const std::vector<std::string> bySize = MakePhotos(card / "DCIM");
  const int reloads = f.view->GetReloadCount();
  f.view->BrowseCameras({card.string()});
  ASSERT_TRUE(PumpUntil([&] { return f.view->GetReloadCount() > reloads; }, 20000));
  EXPECT_EQ(Names(f.view->GetItems()), Sorted(bySize));
}

// The width of a client area holding exactly `columns` cells and a few
// pixels, so a vertical scroll bar taking any room leaves one column fewer.
int TightClientWidth(const ViewFixture& f, int columns) { return columns * f.view->GetLayout().GetPitch() + 4; }

TEST(BrowserKeys, ArrowsMoveTheSelectionAndNothingScrollsSideways) {
  ViewFixture f("keys", wxSize(700, 420));
  MakeGreyPictures(f.folder, 40, 80, 60);
  f.frame->SetClientSize(TightClientWidth(f, 5), 420);
  ASSERT_TRUE(f.Load());
  PumpFor(100);
  const CBrowserItemList& items = f.view->GetItems();
  ASSERT_EQ(items.GetCount(), 40);
  // Every column fits beside the vertical scroll bar: the grid is no wider
  // than the window, so there is no horizontal range.
  EXPECT_GT(f.view->GetLayout().GetExtentHeight(), f.view->GetClientSize().y);
  EXPECT_LE(f.view->GetLayout().GetExtentWidth(), f.view->GetClientSize().x);
  const int columns = f.view->GetLayout().GetColumns();

  wxUIActionSimulator sim;
  sim.MouseMove(f.ScreenPointOf(0));
  PumpFor(20);
  sim.MouseClick();
  PumpUntil([&] { return Selected(items) == std::set<int>{0}; });
  struct Step {
    int key, modifiers;
    std::set<int> selected;
  } steps[] = {
      {WXK_RIGHT, 0, {1}},
      {WXK_RIGHT, 0, {2}},
      {WXK_DOWN, 0, {2 + columns}},
      {WXK_LEFT, 0, {1 + columns}},
      {WXK_UP, 0, {1}},
      {WXK_RIGHT, wxMOD_SHIFT, {1, 2}},
      {WXK_RIGHT, wxMOD_SHIFT, {1, 2, 3}},
      {WXK_END, 0, {39}},
      {WXK_HOME, 0, {0}},
      {WXK_PAGEDOWN, 0, {}},  // checked below: a page of rows down
      {WXK_PAGEUP, 0, {0}},
  };
  for (Step& step : steps) {
    SCOPED_TRACE("key " + std::to_string(step.key) + " modifiers " + std::to_string(step.modifiers));
    sim.Char(step.key, step.modifiers);
    if (step.key == WXK_PAGEDOWN) {
      // Down the first column by more than one row, the window's worth.
      ASSERT_TRUE(PumpUntil([&] { return Selected(items).size() == 1 && *Selected(items).begin() > columns; }, 1000));
      const int index = *Selected(items).begin();
      EXPECT_EQ(index % columns, 0);
      const wxRect from = f.view->GetCellClientRect(0), to = f.view->GetCellClientRect(index);
      EXPECT_LE(to.GetBottom() - from.y, f.view->GetClientSize().y);
      step.selected = {index};
    }
    PumpUntil([&] { return Selected(items) == step.selected; }, 1000);
    EXPECT_EQ(Selected(items), step.selected);
    // The chosen picture is in view, and the grid never moved sideways.
    const int index = *step.selected.rbegin();
    const wxRect cell = f.view->GetCellClientRect(index);
    EXPECT_GE(cell.y, 0);
    EXPECT_LE(cell.GetBottom(), f.view->GetClientSize().y);
    EXPECT_EQ(f.view->GetViewStart().x, 0);
    if (step.key == WXK_END) {
      EXPECT_GT(f.view->GetViewStart().y, 0);
    }
  }
  paint_testing::SaveForLooking(paint_testing::CaptureWindow(f.view), "browser-grid-after-arrow-keys.png");
}

TEST(BrowserClicks, ReleaseWithoutADragSelectsOnlyTheClickedPicture) {
  ViewFixture f("release");
  MakeGreyPictures(f.folder, 6, 80, 60);
  ASSERT_TRUE(f.Load());
  const CBrowserItemList& items = f.view->GetItems();
  wxUIActionSimulator sim;
  for (int index : {0, 2, 4}) {
    sim.MouseMove(f.ScreenPointOf(index));
    PumpFor(20);
    sim.KeyDown(WXK_CONTROL);
    PumpFor(20);
    sim.MouseClick();
    PumpFor(20);
    sim.KeyUp(WXK_CONTROL);
    PumpFor(20);
  }
  ASSERT_EQ(Selected(items), (std::set<int>{0, 2, 4}));
  sim.MouseMove(f.ScreenPointOf(2));
  PumpFor(20);
  // The press keeps the selection (a drag would take all three) ...
  sim.MouseDown();
  PumpFor(60);
  EXPECT_EQ(Selected(items), (std::set<int>{0, 2, 4}));
  // ... the release without a drag leaves only the clicked one.
  sim.MouseUp();
  PumpUntil([&] { return Selected(items).size() == 1; }, 1000);
  EXPECT_EQ(Selected(items), std::set<int>{2});
  EXPECT_EQ(f.view->GetAnchor(), 2);
}

// A portrait photograph stored sideways with Orientation 6 gets an upright
// thumbnail (taller than wide, its red top at the top), made from the
// picture and from the EXIF thumbnail alike.
TEST(BrowserOrientation, SidewaysStoredPhotographsGetUprightThumbnails) {
  REQUIRE_TOOL("exiftool");
  ViewFixture f("orientation");
  // Stored 320 x 240, red on the left: shown 240 x 320, red on top.
  for (const char* name : {"plain.jpg", "withthumb.jpg"})
    ASSERT_TRUE(Magick("-size 240x320 xc:blue -fill red -draw 'rectangle 0,0 239,100' -rotate -90 " +
                       (f.folder / name).string()));
  ASSERT_TRUE(Magick((f.folder / "plain.jpg").string() + " -resize 160x120 " + (f.root / "thumb.jpg").string()));
  ASSERT_EQ(testing_support::RunCommand("exiftool -q -overwrite_original -n -Orientation=6 " +
                                        (f.folder / "plain.jpg").string() + " " +
                                        (f.folder / "withthumb.jpg").string()),
            0);
  ASSERT_EQ(testing_support::RunCommand("exiftool -q -overwrite_original \"-ThumbnailImage<=" +
                                        (f.root / "thumb.jpg").string() + "\" " +
                                        (f.folder / "withthumb.jpg").string()),
            0);
  ASSERT_TRUE(f.Load());
  for (const CBrowserItem& item : f.view->GetItems()) {
    SCOPED_TRACE(item.m_strName);
    ASSERT_TRUE(item.HasThumbnail());
    EXPECT_EQ(item.m_nWidth, 240);
    EXPECT_EQ(item.m_nHeight, 320);
    const CRasterImage& thumb = (*item.m_pThumbFrames)[0].m_image;
    EXPECT_LT(thumb.GetWidth(), thumb.GetHeight());
    const uint8_t* top = thumb.GetRow(2) + 3 * (thumb.GetWidth() / 2);
    const uint8_t* bottom = thumb.GetRow(thumb.GetHeight() - 3) + 3 * (thumb.GetWidth() / 2);
    EXPECT_GT(top[0], 200);     // red on top
    EXPECT_GT(bottom[2], 200);  // blue below
  }
  // Turned by the browser's own command on top: lying on its side again,
  // red to the right.
  f.view->SelectOnly(0);
  f.view->RotateSelected(90);
  const CBrowserItem& turned = f.view->GetItems()[0];
  const CRasterImage& thumb = (*turned.m_pThumbFrames)[0].m_image;
  EXPECT_GT(thumb.GetWidth(), thumb.GetHeight());
  EXPECT_GT(thumb.GetRow(thumb.GetHeight() / 2)[3 * (thumb.GetWidth() - 3)], 200);
}

}  // namespace
