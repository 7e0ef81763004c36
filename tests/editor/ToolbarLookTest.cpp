// Enabled and disabled toolbar buttons look plainly different: the zoom
// buttons of the View and Edit toolbar and Play and Stop of the Animation
// page, each drawn in both states by the real window. An enabled icon stands
// out from the button face much more than the same icon disabled.

#include <gtest/gtest.h>

#include <string>

#include "editor/PictoravellDoc.h"
#include "editor/PictoravellView.h"
#include "resources/CommandIds.h"
#include "shell/CommandToolBar.h"
#include "shell/FlatToolBar.h"
#include "shell/MainFrame.h"
#include "shell/ModeTabBar.h"
#include "shell/TaskPanePages.h"
#include "shell/UiTheme.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/shell/PaintTestSupport.h"

namespace {

using namespace editor_testing;
using testing_support::PumpFor;
using testing_support::PumpUntil;
using testing_support::TempDir;

int Luma(const wxImage& image, int x, int y) {
  return (299 * image.GetRed(x, y) + 587 * image.GetGreen(x, y) + 114 * image.GetBlue(x, y)) / 1000;
}

// How far an icon stands out from the face: the mean luma difference over
// the pixels the enabled drawing puts on the face (both drawings of the same
// button rectangle).
struct Contrast {
  double enabled = 0, disabled = 0;
};

Contrast Measure(const wxImage& enabled, const wxImage& disabled, const wxRect& r) {
  const int face = Luma(enabled, r.x + 1, r.y + 1);
  double sumEnabled = 0, sumDisabled = 0;
  int count = 0;
  for (int y = r.y; y <= r.GetBottom(); ++y)
    for (int x = r.x; x <= r.GetRight(); ++x) {
      const int e = std::abs(Luma(enabled, x, y) - face);
      if (e <= 8) continue;
      sumEnabled += e;
      sumDisabled += std::abs(Luma(disabled, x, y) - face);
      ++count;
    }
  if (count == 0) return {};
  return {sumEnabled / count, sumDisabled / count};
}

// Plainly different: the enabled icon stands out at least half again as far
// as the disabled one, and far enough to read as enabled at all (a third of
// the way from the face to the text colour's distance from it).
void ExpectPlainlyDifferent(const Contrast& c, const std::string& what) {
  const wxColour text = ThemeColour(wxSYS_COLOUR_BTNTEXT), face = ThemeColour(wxSYS_COLOUR_BTNFACE);
  const int textLuma = (299 * text.Red() + 587 * text.Green() + 114 * text.Blue()) / 1000;
  const int faceLuma = (299 * face.Red() + 587 * face.Green() + 114 * face.Blue()) / 1000;
  EXPECT_GE(c.enabled, std::abs(textLuma - faceLuma) / 3.0) << what << ": enabled " << c.enabled;
  EXPECT_GE(c.enabled, 1.5 * c.disabled) << what << ": enabled " << c.enabled << ", disabled " << c.disabled;
}

TEST(ToolbarLook, ZoomButtonsEnabledAndDisabledArePlainlyDifferent) {
  DocumentWindowFixture f;
  CTrueColorToolBar* bar = f.frame->GetModeTabBar()->GetToolBar();
  ASSERT_TRUE(bar);
  const int ids[] = {ID_ZOOM_IN, ID_ZOOM_OUT, ID_ORIGINAL_SIZE, ID_BEST_FIT};
  auto render = [&] {
    bar->UpdateButtonStates();
    PumpFor(50);
    return RenderToImage(*bar);
  };
  // No document: the zoom buttons are off.
  const wxImage off = render();
  for (int id : ids) ASSERT_FALSE(bar->GetItem(bar->CommandToIndex(id)).enabled) << id;
  TempDir dir;
  ASSERT_TRUE(OpenImageDocument(WriteBmp(dir, "a.bmp", SolidImage(64, 48, 200, 100, 50))));
  PumpFor(100);
  f.ViewOf(dynamic_cast<CPictoravellDoc*>(f.frame->GetActiveDocument()))->SetZoom(2);
  const wxImage on = render();
  for (int id : ids) ASSERT_TRUE(bar->GetItem(bar->CommandToIndex(id)).enabled) << id;
  paint_testing::SaveForLooking(on, "zoom-toolbar-enabled.png");
  paint_testing::SaveForLooking(off, "zoom-toolbar-disabled.png");
  for (int id : ids) {
    const wxRect r = bar->GetItemRect(bar->CommandToIndex(id));
    ExpectPlainlyDifferent(Measure(on, off, r), "command " + std::to_string(id));
  }
}

TEST(ToolbarLook, PlayAndStopEnabledAndDisabledArePlainlyDifferent) {
  DocumentWindowFixture f;
  TempDir dir;
  CPictoravellDoc* doc = OpenImageDocument(WriteBmp(dir, "a.bmp", SolidImage(40, 30, 1, 2, 3)));
  ASSERT_TRUE(doc);
  std::vector<CAnimFrame> frames;
  for (int i = 0; i < 3; ++i) {
    CAnimFrame frame = MakeFrame(SolidImage(40, 30, static_cast<uint8_t>(80 * i), 90, 200));
    frame.m_nDelay = 50;
    frames.push_back(std::move(frame));
  }
  doc->SetFrames(40, 30, std::move(frames), 0);
  doc->UpdateViews(HINT_ERASE);
  CPictoravellView* view = f.ViewOf(doc);
  ASSERT_TRUE(view);
  CCommandToolBar* toolbar = f.frame->GetAnimationPage()->GetToolBar();
  ASSERT_TRUE(toolbar);
  PumpFor(100);
  constexpr int kPlay = 0, kStop = 1;
  auto render = [&] {
    toolbar->UpdateButtons();
    PumpFor(30);
    return RenderToImage(*toolbar);
  };
  const wxImage stopped = render();
  ASSERT_TRUE(toolbar->IsButtonEnabled(kPlay));
  ASSERT_FALSE(toolbar->IsButtonEnabled(kStop));
  view->OnPlay();
  ASSERT_TRUE(PumpUntil([&] { return view->IsPlaying(); }, 2000));
  const wxImage playing = render();
  ASSERT_FALSE(toolbar->IsButtonEnabled(kPlay));
  ASSERT_TRUE(toolbar->IsButtonEnabled(kStop));
  view->OnStop();
  PumpFor(50);
  paint_testing::SaveForLooking(stopped, "animation-toolbar-stopped.png");
  paint_testing::SaveForLooking(playing, "animation-toolbar-playing.png");
  ExpectPlainlyDifferent(Measure(stopped, playing, toolbar->GetButtonRect(kPlay)), "Play");
  ExpectPlainlyDifferent(Measure(playing, stopped, toolbar->GetButtonRect(kStop)), "Stop");
}

}  // namespace
