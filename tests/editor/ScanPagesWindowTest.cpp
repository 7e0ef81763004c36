// A scan whose pages differ in size, opened in the editor: stepping through
// its frames, and playing them, shows each page alone and whole, the canvas
// its own size.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "editor/PictoravellDoc.h"
#include "editor/PictoravellView.h"
#include "resources/CommandIds.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/shell/PaintTestSupport.h"
#include "tests/support/ManyPageTiff.h"

namespace {

using editor_testing::DocumentWindowFixture;
using testing_support::PumpFor;
using testing_support::PumpUntil;
using testing_support::ScanPagesOfThreeSizes;
using testing_support::TempDir;

TEST(ScanPagesWindow, EachPageShowsAloneAndWholeAtItsOwnSize) {
  TempDir dir;
  const std::string path = (dir / "scan.tif").string();
  ASSERT_TRUE(testing_support::WriteScanOfThreeSizes(path));
  DocumentWindowFixture f;
  CPictoravellDoc* doc = OpenImageDocument(path);
  ASSERT_TRUE(doc);
  CPictoravellView* view = f.ViewOf(doc);
  ASSERT_TRUE(view);
  ASSERT_EQ(doc->GetFrameCount(), 3);
  PumpFor(50);
  view->SetZoom(4);
  PumpFor(50);
  const struct {
    int command;  // 0: as opened
    int page;
  } steps[] = {{0, 0}, {ID_STEP_FORWARD, 1}, {ID_STEP_FORWARD, 2}, {ID_STEP_BACKWARD, 1}, {ID_STEP_BACKWARD, 0}};
  for (const auto& s : steps) {
    SCOPED_TRACE("page " + std::to_string(s.page + 1));
    if (s.command) f.Command(s.command);
    ASSERT_EQ(doc->GetCurrentFrameIndex(), s.page);
    const auto& page = ScanPagesOfThreeSizes()[static_cast<size_t>(s.page)];
    int16_t w = 0, h = 0;
    doc->GetCanvasSize(w, h);
    EXPECT_EQ(w, page.width);
    EXPECT_EQ(h, page.height);
    uint8_t a, r, g, b;
    ASSERT_TRUE(view->GetShownPixel(page.width - 1, page.height - 1, a, r, g, b));
    EXPECT_EQ(r, page.red);
    EXPECT_EQ(g, page.green);
    EXPECT_EQ(b, page.blue);
    // What the window shows: the page at four times its size, every pixel
    // its colour, and no other page's colour anywhere.
    const Rect image = view->GetImageRect();
    EXPECT_EQ(image.Width(), 4 * page.width);
    EXPECT_EQ(image.Height(), 4 * page.height);
    const wxImage shown = paint_testing::CaptureWindow(view->GetViewWindow());
    paint_testing::SaveForLooking(shown, "scan-page-" + std::to_string(s.page + 1) + ".png");
    const wxRect inside(image.left, image.top, image.Width(), image.Height());
    ASSERT_TRUE(wxRect(shown.GetSize()).Contains(inside));
    EXPECT_EQ(paint_testing::CountColour(shown, inside, wxColour(page.red, page.green, page.blue)),
              inside.width * inside.height);
    for (size_t other = 0; other < ScanPagesOfThreeSizes().size(); ++other) {
      if (static_cast<int>(other) == s.page) continue;
      const auto& o = ScanPagesOfThreeSizes()[other];
      EXPECT_EQ(paint_testing::CountColour(shown, wxRect(shown.GetSize()), wxColour(o.red, o.green, o.blue)), 0)
          << "page " << other + 1 << " shows";
    }
  }
  EXPECT_FALSE(doc->IsModified());
}

// A scan plays as any document of several frames does, with Auto Play on
// as it opens and with Play: each page comes whole and alone at its own
// size for its time (a second for each page of a TIFF), the canvas
// following it as a step does; while it plays the pages are busy, so the
// editing commands keep away; Space stops it with the page shown current.
TEST(ScanPagesWindow, PagesPlayEachWholeAndAloneAtItsOwnSize) {
  TempDir dir;
  const std::string path = (dir / "scan.tif").string();
  ASSERT_TRUE(testing_support::WriteScanOfThreeSizes(path));
  const int saved = g_bAutoPlay;
  g_bAutoPlay = 1;
  DocumentWindowFixture f;
  CPictoravellDoc* doc = OpenImageDocument(path);
  g_bAutoPlay = saved;
  ASSERT_TRUE(doc);
  CPictoravellView* view = f.ViewOf(doc);
  ASSERT_TRUE(view);
  for (const CAnimFrame& page : doc->GetFrames()) EXPECT_EQ(page.m_nDelay, 100);
  // Auto Play: the pages pass once (the file asks for no loop) and the last stays.
  ASSERT_TRUE(PumpUntil([&] { return view->IsPlaying(); }, 20000));
  std::vector<bool> seen(ScanPagesOfThreeSizes().size());
  auto look = [&] {
    const int shown = view->GetShownFrameIndex();
    if (shown < 0 || shown >= static_cast<int>(seen.size()) || doc->GetCurrentFrameIndex() != shown) return;
    const auto& page = ScanPagesOfThreeSizes()[static_cast<size_t>(shown)];
    int16_t w = 0, h = 0;
    doc->GetCanvasSize(w, h);
    uint8_t a, r, g, b;
    bool whole = w == page.width && h == page.height;
    for (const auto& [x, y] : {std::pair{0, 0}, {page.width - 1, 0}, {0, page.height - 1},
                               {page.width - 1, page.height - 1}, {page.width / 2, page.height / 2}})
      whole = whole && view->GetShownPixel(x, y, a, r, g, b) && a == 255 && r == page.red && g == page.green &&
              b == page.blue;
    if (whole) seen[static_cast<size_t>(shown)] = true;
  };
  ASSERT_TRUE(PumpUntil(
      [&] {
        look();
        return !view->IsPlaying();
      },
      30000));
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(seen[i]) << "page " << i + 1 << " was not shown whole";
  EXPECT_EQ(doc->GetCurrentFrameIndex(), 2);
  EXPECT_FALSE(doc->IsAnyFrameBusy());
  EXPECT_FALSE(doc->IsModified());

  // Play from the first page: Ctrl+Up as the menu says; the pages are busy
  // meanwhile, and Space stops on the page shown.
  f.Command(ID_STEP_BACKWARD);
  f.Command(ID_STEP_BACKWARD);
  ASSERT_EQ(doc->GetCurrentFrameIndex(), 0);
  ASSERT_TRUE(f.IsEnabled(ID_PLAY));
  view->GetViewWindow()->SetFocus();
  PumpFor(30);
  editor_testing::TypeOver(view->GetViewWindow(), WXK_UP, wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return view->IsPlaying(); }, 20000));
  EXPECT_TRUE(doc->IsAnyFrameBusy());
  EXPECT_FALSE(f.IsEnabled(ID_PLAY));
  EXPECT_TRUE(f.IsEnabled(ID_STOP));
  for (int id : {ID_IMAGE_ROTATE_180, ID_CANVAS_SIZE, ID_NEW_FRAME, ID_EXPAND_FRAMES})
    EXPECT_FALSE(f.IsEnabled(id)) << id;
  ASSERT_TRUE(PumpUntil([&] { return view->GetShownFrameIndex() == 1; }, 20000));
  editor_testing::TypeOver(view->GetViewWindow(), WXK_SPACE, 0);
  ASSERT_TRUE(PumpUntil([&] { return !view->IsPlaying(); }, 20000));
  const int stopped = doc->GetCurrentFrameIndex();
  EXPECT_GE(stopped, 1);
  const auto& page = ScanPagesOfThreeSizes()[static_cast<size_t>(stopped)];
  int16_t w = 0, h = 0;
  doc->GetCanvasSize(w, h);
  EXPECT_EQ(w, page.width);
  EXPECT_EQ(h, page.height);
  EXPECT_FALSE(doc->IsAnyFrameBusy());
  EXPECT_TRUE(f.IsEnabled(ID_IMAGE_ROTATE_180));
  EXPECT_FALSE(doc->IsModified());
}

}  // namespace
