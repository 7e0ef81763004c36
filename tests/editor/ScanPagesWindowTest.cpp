// A scan whose pages differ in size, opened in the editor: stepping through
// its frames shows each page alone and whole, the canvas its own size.

#include <gtest/gtest.h>

#include <string>

#include "editor/PictoravellDoc.h"
#include "editor/PictoravellView.h"
#include "resources/CommandIds.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/shell/PaintTestSupport.h"
#include "tests/support/ManyPageTiff.h"

namespace {

using editor_testing::DocumentWindowFixture;
using testing_support::PumpFor;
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

// Pages are not played as an animation, not even with Auto Play on: playing
// them over one canvas would cut every larger page to the current one's.
TEST(ScanPagesWindow, PagesAreSteppedNeverPlayed) {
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
  PumpFor(50);
  EXPECT_FALSE(view->IsPlaying());
  EXPECT_FALSE(f.IsEnabled(ID_PLAY));
  f.Command(ID_PLAY);
  PumpFor(50);
  EXPECT_FALSE(view->IsPlaying());
  EXPECT_TRUE(f.IsEnabled(ID_STEP_FORWARD));
}

}  // namespace
