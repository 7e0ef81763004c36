// The rows the message pane of the main window gets from Browse, over the
// visits of a folder whose pictures are not all whole: the first visit, F5,
// another folder and back, Reload All, a restart of the program with the
// thumbnails in the cache, and a photo whose copy into the folder stalls and
// then ends.
//
// Screenshots of the window go to PICTORAVELL_SCREENSHOT_DIR when it is set.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/MessageReport.h"
#include "base/ResultCodes.h"
#include "base/ResultText.h"
#include "browser/OrganizeBrowserView.h"
#include "browser/core/ThumbnailMaker.h"
#include "formats/ImageFile.h"
#include "resources/CommandIds.h"
#include "shell/ClientPages.h"
#include "shell/MainFrame.h"
#include "shell/MessagePane.h"
#include "tests/browser/BrowserViewTestSupport.h"
#include "tests/browser/core/BrowserTestFiles.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/DamagedPictureFiles.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testing_support::PumpUntil;
using ROWS = std::vector<std::pair<int, std::string>>;

using browser_test::LeftAlone;

// The main window in Browse mode over the folders of a test, its browse
// view keeping its thumbnails in `cache`; a second one over the same cache
// is the program started again.
class BrowseWindow {
 public:
  explicit BrowseWindow(const fs::path& cache) {
    const std::string root = cache.string();
    COrganizeView::SetContentFactory(
        [root](wxWindow* parent) -> IBrowseContent* { return new COrganizeBrowserView(parent, root); });
    m_docs = std::make_unique<editor_testing::DocumentWindowFixture>();
    frame = m_docs->frame;
    view = dynamic_cast<COrganizeBrowserView*>(frame->GetBrowseView()->GetContent());
    pane = frame->GetMessagePane();
    m_nSeen = pane->GetCount();
  }
  ~BrowseWindow() {
    m_docs.reset();
    COrganizeView::SetContentFactory(nullptr);
  }
  // Shows the folder and waits until every thumbnail is made or judged.
  bool Browse(const fs::path& folder) {
    if (!frame->SetMode(MODE_BROWSE)) return false;
    const int before = view->GetReloadCount();
    frame->GetBrowseView()->BrowseFolder(folder.string());
    return Settled(before);
  }
  // A menu command, then the same wait.
  bool Command(int id) {
    const int before = view->GetReloadCount();
    m_docs->Command(id);
    return Settled(before);
  }
  // The rows added since the last call, top to bottom.
  ROWS NewRows() {
    ROWS rows;
    for (int i = m_nSeen; i < pane->GetCount(); ++i) rows.emplace_back(pane->GetMessageLevel(i), pane->GetMessageText(i));
    m_nSeen = pane->GetCount();
    return rows;
  }
  const CBrowserItem* Item(const std::string& name) const {
    for (const CBrowserItem& item : view->GetItems())
      if (item.m_strName == name) return &item;
    return nullptr;
  }
  // A picture of the window into $PICTORAVELL_SCREENSHOT_DIR, when set.
  void Shot(const std::string& name) {
    const char* dir = std::getenv("PICTORAVELL_SCREENSHOT_DIR");
    if (!dir || !*dir) return;
    testing_support::PumpFor(300);
    const wxRect r = frame->GetScreenRect();
    testing_support::RunCommand("import -window root -crop " + std::to_string(r.width) + "x" +
                                std::to_string(r.height) + "+" + std::to_string(r.x) + "+" + std::to_string(r.y) +
                                " " + testing_support::ShellQuote(std::string(dir) + "/" + name));
  }

  CMainFrame* frame = nullptr;
  COrganizeBrowserView* view = nullptr;
  CMessagePane* pane = nullptr;

 private:
  // A reload since `before` has ended and no cell waits for its thumbnail.
  bool Settled(int before) {
    return PumpUntil(
        [&] {
          if (view->GetReloadCount() <= before || view->IsBusy()) return false;
          for (const CBrowserItem& item : view->GetItems())
            if (!item.HasThumbnail() && !item.m_bUnreadable) return false;
          return true;
        },
        30000);
  }

  CFixedUiTheme m_theme;
  std::unique_ptr<editor_testing::DocumentWindowFixture> m_docs;
  int m_nSeen = 0;
};

// Pictures that cannot be read or are read only in part, made on the
// workers (JPEG) and on the calling thread: each is one row on the first
// visit, none at F5, and the same rows in the same order on each later
// visit, when the thumbnails read in part come from the cache: after another
// folder, after Reload All and after a restart.
TEST(MessagePaneVisits, EachVisitTellsThePicturesThatAreNotWholeOnce) {
  testing_support::TempDir dir;
  const fs::path folder = dir / "pictures", other = dir / "other";
  browser_testing::MakeGreyPictures(folder, 2, 64, 48);
  browser_testing::MakeGreyPictures(other, 1, 64, 48);
  testing_support::TempDir scratch;
  for (const auto& file :
       testing_support::MakeDamagedPictureFiles(scratch.path(), testing_support::MakeTestPicture(256, 192, 5)))
    testing_support::WriteFileBytes(folder / file.name, file.damaged);
  testing_support::WriteFileBytes(folder / "bad.jpg", {'n', 'o', 't', ' ', 'a', ' ', 'J', 'P', 'E', 'G'});
  for (const auto& entry : fs::directory_iterator(folder)) LeftAlone(entry.path());
  SetThumbnailThreads(4);
  struct Threads {
    ~Threads() { SetThumbnailThreads(0); }
  } threads;

  auto window = std::make_unique<BrowseWindow>(dir / "cache");
  ASSERT_TRUE(window->Browse(folder));
  const ROWS firstVisit = window->NewRows();
  for (const char* name : {"cut.tif", "codes.gif", "zeros.jpg", "cut.png", "bad.jpg"})
    EXPECT_EQ(browser_test::LinesNaming(firstVisit, name), 1) << name;
  for (const char* name : {"cut.tif", "codes.gif", "zeros.jpg"})
    EXPECT_NE(std::find(firstVisit.begin(), firstVisit.end(), ROWS::value_type(MESSAGE_WARNING, ReadInPartText(name))),
              firstVisit.end())
        << name;
  ASSERT_EQ(firstVisit.size(), 5u);
  window->Shot("visits-first.png");

  struct Step {
    const char* what;
    std::function<bool()> act;
    ROWS rows;
    bool fromCache = false;  // the thumbnail read in part comes from the cache file
  } steps[] = {
      {"F5",
       [&] {
         window->view->SetFocus();
         wxUIActionSimulator().MouseMove(window->view->GetScreenRect().GetBottomRight() - wxPoint(20, 20));
         const int before = window->view->GetReloadCount();
         wxUIActionSimulator().Char(WXK_F5);
         return PumpUntil([&] { return window->view->GetReloadCount() > before && !window->view->IsBusy(); }, 30000);
       },
       {}},
      {"another folder and back", [&] { return window->Browse(other) && window->Browse(folder); }, firstVisit,
       true},
      {"F5 again", [&] { return window->Command(ID_BROWSE_REFRESH); }, {}},
      {"Reload All", [&] { return window->Command(ID_BROWSE_RELOAD_ALL); }, firstVisit},
      {"a restart",
       [&] {
         window.reset();
         window = std::make_unique<BrowseWindow>(dir / "cache");
         return window->Browse(folder);
       },
       firstVisit, true},
      {"F5 after the restart", [&] { return window->Command(ID_BROWSE_REFRESH); }, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(step.act());
    EXPECT_EQ(window->NewRows(), step.rows);
    const CBrowserItem* part = window->Item("zeros.jpg");
    ASSERT_TRUE(part);
    EXPECT_EQ(part->m_bReadInPart, 1);
    if (step.fromCache) {
      EXPECT_TRUE(part->m_pStoredThumb);
    }
  }
}

// A photo copied into the folder on screen whose copy stalls: left alone for
// longer than a writer is waited for, it is told read only in part, one
// row; when the copy goes on and ends, its cell becomes whole and one more
// row says so.
TEST(MessagePaneVisits, APhotoWhoseStalledCopyEndsIsToldWholeAgain) {
  testing_support::TempDir dir;
  const fs::path folder = dir / "pictures";
  browser_testing::MakeGreyPictures(folder, 2, 64, 48);
  testing_support::TempDir scratch;
  const std::vector<uint8_t> photo = browser_test::WritePicture(scratch / "photo.jpg", 640, 480, 9);
  ASSERT_GT(photo.size(), 6000u);
  BrowseWindow window(dir / "cache");
  ASSERT_TRUE(window.Browse(folder));
  EXPECT_EQ(window.NewRows(), ROWS{});

  const std::string name = "IMG_2000.JPG";
  const int fd = ::open((folder / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  const size_t stalledAt = photo.size() * 6 / 10;
  ASSERT_EQ(::write(fd, photo.data(), stalledAt), static_cast<ssize_t>(stalledAt));
  // The copy stalls (a card reader, a network share) until the view has
  // judged the file.
  ASSERT_TRUE(PumpUntil([&] { return window.Item(name) && window.Item(name)->m_bReadInPart; }, 30000));
  EXPECT_EQ(window.NewRows(), (ROWS{{MESSAGE_WARNING, ReadInPartText(name)}}));
  window.Shot("visits-stalled.png");

  ASSERT_EQ(::write(fd, photo.data() + stalledAt, photo.size() - stalledAt),
            static_cast<ssize_t>(photo.size() - stalledAt));
  ::close(fd);
  const ROWS whole = {{MESSAGE_INFO, name + " was read again and is whole now: no part of the picture is missing."}};
  ROWS rows;
  EXPECT_TRUE(PumpUntil(
      [&] {
        for (auto& row : window.NewRows()) rows.push_back(std::move(row));
        return !rows.empty() && !window.view->IsBusy();
      },
      30000));
  EXPECT_EQ(rows, whole);
  const CBrowserItem* item = window.Item(name);
  ASSERT_TRUE(item);
  EXPECT_TRUE(item->HasThumbnail());
  EXPECT_EQ(item->m_bReadInPart, 0);
  EXPECT_EQ(item->m_nWidth, 640);
  window.Shot("visits-whole-again.png");
}

}  // namespace
