// Playing an animation in its editing view, with the keys, the menu
// commands and the Animation page's toolbar: a GIF written by gifsicle plays
// once and stops on its last frame, every frame is busy meanwhile (the
// frame-changing commands, Undo and the selection tools refuse), Space stops
// it in the middle, what shows at each frame follows the disposal of the
// frame before, and a 100-frame animation takes the sum of its delays. Also
// stepping, and the Animation Properties dialog from the main frame and from
// the Animation page's toolbar.

#include <gtest/gtest.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/vlbox.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/AnimationPropertiesDialog.h"
#include "formats/ImageBytes.h"
#include "editor/ChildFrame.h"
#include "editor/PictoravellDoc.h"
#include "editor/PictoravellView.h"
#include "resources/CommandIds.h"
#include "shell/CommandToolBar.h"
#include "shell/FrameListCtrl.h"
#include "shell/ModalDialog.h"
#include "shell/TaskPane.h"
#include "shell/TaskPanePages.h"
#include "shell/UiTheme.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/WxDialogScript.h"

namespace {

using editor_testing::DocumentWindowFixture;
using editor_testing::MakeFrame;
using editor_testing::SolidImage;
using editor_testing::WriteBmp;
using testing_support::PumpFor;
using testing_support::PumpUntil;
using testing_support::TempDir;

// A document window with the frames (canvas width x height), its view focused.
struct Animation {
  Animation(DocumentWindowFixture& f, std::vector<CAnimFrame> frames, int width, int height, uint16_t loops) {
    doc = OpenImageDocument(WriteBmp(dir, "start.bmp", SolidImage(width, height, 1, 2, 3)));
    EXPECT_TRUE(doc);
    if (!doc) return;
    doc->SetFrames(static_cast<int16_t>(width), static_cast<int16_t>(height), std::move(frames), loops);
    doc->UpdateViews(HINT_ERASE);
    view = f.ViewOf(doc);
    PumpFor(50);
    Settle(f);
    view->GetViewWindow()->SetFocus();
    PumpFor(30);
  }
  static void Settle(DocumentWindowFixture& f) {
    CTaskPaneBar* bar = f.frame->GetTaskPane();
    for (int i = 0; i < 40 && bar->IsTimerRunning(); ++i) bar->AnimationStep();
  }
  TempDir dir;
  CPictoravellDoc* doc = nullptr;
  CPictoravellView* view = nullptr;
};

bool AllBusy(const CPictoravellDoc* doc) {
  for (const auto& frame : doc->GetFrames())
    if (!frame.m_bBusy) return false;
  return true;
}

std::vector<CAnimFrame> SolidFrames(int count, int delay, int width, int height) {
  std::vector<CAnimFrame> frames;
  for (int i = 0; i < count; ++i) {
    CAnimFrame frame = MakeFrame(SolidImage(width, height, static_cast<uint8_t>(i * 2), 100, 200));
    frame.m_nDelay = static_cast<uint16_t>(delay);
    frame.m_nFlags = 4;  // kept
    frames.push_back(std::move(frame));
  }
  return frames;
}

TEST(AnimationPlaybackWindow, AGifFromGifsiclePlaysOnceWithEveryFrameBusyAndStopsOnItsLastFrame) {
  REQUIRE_TOOL("gifsicle");
  REQUIRE_TOOL("convert");
  TempDir dir;
  const std::string d = dir.path().string();
  const std::string make = "convert -size 60x40 xc:red " + d + "/a.gif && convert -size 60x40 xc:lime " + d +
                           "/b.gif && convert -size 60x40 xc:blue " + d + "/c.gif && gifsicle --no-loopcount -d 8 " +
                           d + "/a.gif " + d + "/b.gif " + d + "/c.gif -o " + d + "/anim.gif";
  ASSERT_EQ(std::system(make.c_str()), 0);
  DocumentWindowFixture f;
  CPictoravellDoc* doc = OpenImageDocument(d + "/anim.gif");
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->GetFrameCount(), 3);
  EXPECT_EQ(doc->GetLoopCount(), 0);
  EXPECT_EQ(doc->GetFrames()[1].m_nDelay, 8);
  CPictoravellView* view = f.ViewOf(doc);
  PumpFor(50);
  view->GetViewWindow()->SetFocus();
  PumpFor(30);
  // A step to undo, so that Undo's state during the playback says something.
  f.Command(ID_IMAGE_ROTATE_180);
  ASSERT_TRUE(f.IsEnabled(ID_EDIT_UNDO));
  EXPECT_TRUE(f.IsEnabled(ID_PLAY));
  EXPECT_FALSE(f.IsEnabled(ID_STOP));

  const FullScreenPlayer previousPlayer = SetFullScreenPlayer([](const CAnimFrame*, int, int, int, uint16_t) {});
  // Ctrl+Up plays.
  wxUIActionSimulator sim;
  sim.Char(WXK_UP, wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return view->IsPlaying(); }, 3000));
  EXPECT_TRUE(AllBusy(doc));
  EXPECT_EQ(doc->GetPlayingCount(), 1);
  EXPECT_FALSE(f.IsEnabled(ID_PLAY));
  EXPECT_TRUE(f.IsEnabled(ID_STOP));
  EXPECT_FALSE(f.IsEnabled(ID_EDIT_UNDO));
  EXPECT_FALSE(f.IsEnabled(ID_IMAGE_ROTATE_90));
  EXPECT_FALSE(f.IsEnabled(ID_FILE_SAVE));
  EXPECT_FALSE(f.IsEnabled(ID_SELECT_ALL));
  EXPECT_TRUE(f.IsEnabled(ID_FULL_SCREEN));  // a playing view shares the frames with the player
  SetFullScreenPlayer(previousPlayer);
  const auto steps = doc->GetUndoSteps().size();
  f.Command(ID_IMAGE_ROTATE_90);  // refused
  EXPECT_EQ(doc->GetUndoSteps().size(), steps);
  // Loop count 0: once through, ending on the last frame, which becomes current.
  ASSERT_TRUE(PumpUntil([&] { return !view->IsPlaying(); }, 3000));
  EXPECT_EQ(doc->GetCurrentFrameIndex(), 2);
  EXPECT_EQ(view->GetPlaybackFramesShown(), 3);
  EXPECT_FALSE(doc->IsAnyFrameBusy());
  EXPECT_EQ(doc->GetPlayingCount(), 0);
  EXPECT_TRUE(f.IsEnabled(ID_EDIT_UNDO));
  EXPECT_TRUE(f.IsEnabled(ID_PLAY));
  // Play with the last frame current starts at frame 0.
  f.Command(ID_PLAY);
  ASSERT_TRUE(view->IsPlaying());
  EXPECT_EQ(view->GetShownFrameIndex(), 0);
  ASSERT_TRUE(PumpUntil([&] { return !view->IsPlaying(); }, 3000));
  EXPECT_EQ(doc->GetCurrentFrameIndex(), 2);
}

// "Play animation when it is opened or imported": an opened GIF plays at
// once while it is set, and stands on its first frame while it is not.
TEST(AnimationPlaybackWindow, AnOpenedGifPlaysWhenTheSettingSaysSo) {
  REQUIRE_TOOL("convert");
  TempDir dir;
  const std::string gif = (dir / "anim.gif").string();
  ASSERT_EQ(testing_support::RunCommand("convert -delay 5 -size 30x20 xc:red xc:lime xc:blue xc:white -loop 0 " +
                                        testing_support::ShellQuote(gif)),
            0);
  const int saved = g_bAutoPlay;
  for (const int autoPlay : {1, 0}) {
    g_bAutoPlay = autoPlay;
    DocumentWindowFixture f;
    CPictoravellDoc* doc = OpenImageDocument(gif);
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->GetFrameCount(), 4);
    CPictoravellView* view = f.ViewOf(doc);
    if (autoPlay) {
      EXPECT_TRUE(PumpUntil([&] { return view->GetPlaybackFramesShown() >= 3; }, 3000))
          << view->GetPlaybackFramesShown();
      view->StopAnimation();
    } else {
      PumpFor(300);
      EXPECT_FALSE(view->IsPlaying());
      EXPECT_EQ(view->GetShownFrameIndex(), 0);
    }
  }
  g_bAutoPlay = saved;
}

// Play and Stop are in the Animation menu with their keys, and work from it
// (opened and chosen with the keyboard on the X display).
TEST(AnimationPlaybackWindow, PlayAndStopFromTheAnimationMenu) {
  DocumentWindowFixture f;
  Animation a(f, SolidFrames(4, 40, 30, 20), 30, 20, 0);
  ASSERT_TRUE(a.view);
  wxMenuBar* bar = f.frame->GetMenuBar();
  const int index = bar->FindMenu("Animation");
  ASSERT_NE(index, wxNOT_FOUND);
  wxMenu* menu = bar->GetMenu(static_cast<size_t>(index));
  const struct {
    int id;
    const char* label;
    const char* key;
  } items[] = {{ID_PLAY, "Play", "Ctrl+Up"}, {ID_STOP, "Stop", "Space"}};
  for (const auto& item : items) {
    wxMenuItem* found = menu->FindChildItem(item.id);
    ASSERT_TRUE(found) << item.label;
    EXPECT_EQ(found->GetItemLabelText(), item.label);
    EXPECT_EQ(found->GetItemLabel().AfterFirst('\t'), item.key);
  }
  wxUIActionSimulator sim;
  wxWindow* window = a.view->GetViewWindow();
  sim.MouseMove(window->GetScreenRect().GetPosition() + wxPoint(10, 10));
  PumpFor(30);
  sim.Char('n', wxMOD_ALT);  // A&nimation
  PumpFor(200);
  sim.Char('p');
  ASSERT_TRUE(PumpUntil([&] { return a.view->IsPlaying(); }, 3000));
  sim.Char('n', wxMOD_ALT);
  PumpFor(200);
  sim.Char('s');
  EXPECT_TRUE(PumpUntil([&] { return !a.view->IsPlaying(); }, 3000));
}

TEST(AnimationPlaybackWindow, SpaceStopsInTheMiddleAndTheShownFrameBecomesCurrent) {
  DocumentWindowFixture f;
  // Frame 3 stays 10 s, so the checks below and the Space key all happen
  // while it shows, however busy the machine.
  std::vector<CAnimFrame> frames = SolidFrames(8, 25, 80, 60);
  frames[3].m_nDelay = 1000;
  Animation a(f, std::move(frames), 80, 60, 65535);
  ASSERT_TRUE(a.doc);
  a.doc->SetCurrentFrame(1);
  // The Animation page's Play button.
  CCommandToolBar* toolbar = f.frame->GetAnimationPage()->GetToolBar();
  toolbar->UpdateButtons();
  ASSERT_TRUE(toolbar->IsButtonEnabled(0));
  EXPECT_FALSE(toolbar->IsButtonEnabled(1));
  toolbar->ClickButton(0);
  ASSERT_TRUE(a.view->IsPlaying());
  EXPECT_EQ(a.view->GetShownFrameIndex(), 1);
  ASSERT_TRUE(PumpUntil([&] { return a.view->GetShownFrameIndex() == 3; }, 3000));
  EXPECT_EQ(a.doc->GetCurrentFrameIndex(), 1);  // playing leaves the current frame alone
  toolbar->UpdateButtons();
  EXPECT_FALSE(toolbar->IsButtonEnabled(0));
  EXPECT_TRUE(toolbar->IsButtonEnabled(1));
  // Dragging frames in the list is refused while they play.
  CFrameListCtrl* list = f.frame->GetAnimationPage()->GetFrameList();
  for (auto& frame : a.doc->GetFrames()) frame.m_bExpanded = 0;
  f.frame->GetAnimationPage()->RefreshFrames();
  const int rh = list->GetModel().GetRowHeight();
  const uint8_t firstRed = a.doc->GetFrames()[0].m_image.GetRow(0)[0];
  list->MouseDown(wxPoint(60, rh / 2), false, false);
  list->MouseMove(wxPoint(60, 2 * rh + rh - 2));
  list->MouseUp(wxPoint(60, 2 * rh + rh - 2), false, false);
  EXPECT_EQ(a.doc->GetFrames()[0].m_image.GetRow(0)[0], firstRed);
  EXPECT_TRUE(a.doc->GetUndoSteps().empty());
  a.view->GetViewWindow()->SetFocus();
  wxUIActionSimulator sim;
  sim.Char(WXK_SPACE);
  ASSERT_TRUE(PumpUntil([&] { return !a.view->IsPlaying(); }, 2000));
  EXPECT_EQ(a.doc->GetCurrentFrameIndex(), 3);
  EXPECT_FALSE(a.doc->IsAnyFrameBusy());
  EXPECT_FALSE(a.doc->IsModified());
}

// The frame shown at frame 2 over what frame 1's disposal left: frame 0 a
// red canvas (kept), frame 1 a green square at (10, 10), frame 2 a blue
// square at (40, 10).
TEST(AnimationPlaybackWindow, WhatShowsFollowsTheDisposalOfTheFrameBefore) {
  struct Case {
    int disposal;
    uint8_t red, green;  // at (12, 12) while frame 2 shows
  } cases[] = {{0, 0, 255}, {1, 0, 255}, {2, 255, 0}, {3, 255, 0}};
  for (const Case& c : cases) {
    DocumentWindowFixture f;
    std::vector<CAnimFrame> frames{MakeFrame(SolidImage(60, 40, 255, 0, 0), 0, 0, 1),
                                   MakeFrame(SolidImage(8, 8, 0, 255, 0), 10, 10, c.disposal),
                                   MakeFrame(SolidImage(8, 8, 0, 0, 255), 40, 10, 1)};
    // Frames 1 and 2 stay long enough to be looked at even on a loaded
    // machine; the playback is stopped once frame 2 has been checked.
    frames[0].m_nDelay = 15;
    frames[1].m_nDelay = 150;
    frames[2].m_nDelay = 150;
    Animation a(f, std::move(frames), 60, 40, 0);
    ASSERT_TRUE(a.doc);
    f.Command(ID_PLAY);
    ASSERT_TRUE(PumpUntil([&] { return a.view->GetShownFrameIndex() == 1; }, 3000)) << c.disposal;
    uint8_t al, r, g, b;
    ASSERT_TRUE(a.view->GetShownPixel(12, 12, al, r, g, b));
    EXPECT_EQ(g, 255) << "frame 1 shows itself, disposal " << c.disposal;
    ASSERT_TRUE(PumpUntil([&] { return a.view->GetShownFrameIndex() == 2 || !a.view->IsPlaying(); }, 3000));
    ASSERT_TRUE(a.view->IsPlaying());
    ASSERT_TRUE(a.view->GetShownPixel(12, 12, al, r, g, b));
    EXPECT_EQ(r, c.red) << "disposal " << c.disposal;
    EXPECT_EQ(g, c.green) << "disposal " << c.disposal;
    ASSERT_TRUE(a.view->GetShownPixel(42, 12, al, r, g, b));
    EXPECT_EQ(b, 255);
    // The repaint of frame 2 covers frame 1's square only when it was disposed.
    const Rect rect = a.view->GetPlaybackRect();
    const Point at = a.view->ImageToClient(Point{10, 10});
    EXPECT_EQ(rect.left <= at.x, c.disposal >= 2) << c.disposal;
    f.Command(ID_STOP);
    ASSERT_TRUE(PumpUntil([&] { return !a.view->IsPlaying(); }, 2000));
  }
}

// 100 frames whose delays add up to 4 s: the playback, timed from the Play
// command to its end, takes at least that long and not grossly longer.
TEST(AnimationPlaybackWindow, HundredFramesTakeTheSumOfTheirDelays) {
  DocumentWindowFixture f;
  std::vector<CAnimFrame> frames = SolidFrames(100, 0, 160, 120);
  int sum = 0;
  for (int i = 0; i < 100; ++i) {
    frames[static_cast<size_t>(i)].m_nDelay = static_cast<uint16_t>(2 + i % 5);
    frames[static_cast<size_t>(i)].m_nLeft = static_cast<int16_t>(i % 10);
    frames[static_cast<size_t>(i)].m_nFlags = static_cast<uint8_t>((i % 4) << 2);
    sum += 10 * frames[static_cast<size_t>(i)].m_nDelay;
  }
  Animation a(f, std::move(frames), 170, 120, 0);
  ASSERT_TRUE(a.doc);
  // The program's own event loop (the test pump sleeps between looks),
  // left when the playback ends.
  wxGUIEventLoop loop;
  wxTimer watchdog;
  wxStopWatch watch;
  watchdog.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!a.view->IsPlaying() || watch.Time() > 3 * sum) loop.Exit();
  });
  watchdog.Start(25);
  f.Command(ID_PLAY);
  ASSERT_TRUE(a.view->IsPlaying());
  long took = 0;
  a.view->GetViewWindow()->Bind(wxEVT_IDLE, [&](wxIdleEvent& e) {
    e.Skip();
    if (!a.view->IsPlaying() && took == 0) took = watch.Time();
  });
  loop.Run();
  watchdog.Stop();
  if (took == 0) took = watch.Time();
  ASSERT_FALSE(a.view->IsPlaying());
  EXPECT_EQ(a.view->GetPlaybackFramesShown(), 100);
  const double off = 100.0 * (took - sum) / sum;
  std::printf("[ figure ] 100 frames, delays summing to %d ms, played in %ld ms (%+.2f %%)\n", sum, took, off);
  RecordProperty("sum_ms", sum);
  RecordProperty("took_ms", static_cast<int>(took));
  EXPECT_GE(took, sum);
  // That the lateness of each look does not pile up is the model's test,
  // on a simulated clock (AnimationPlayback.HundredFramesTakeTheSumOfTheirDelays).
  // Here, on the real timer of a machine that may be busy (or under the
  // sanitizers: 79 % late was seen with every core taken), only a playback
  // still running at three times the sum fails, through the watchdog above.
  EXPECT_LT(took, 3 * sum);
}

TEST(AnimationPlaybackWindow, StepForwardAndBackwardWithTheirRules) {
  DocumentWindowFixture f;
  Animation a(f, SolidFrames(3, 10, 40, 30), 40, 30, 0);
  ASSERT_TRUE(a.doc);
  EXPECT_FALSE(f.IsEnabled(ID_STEP_BACKWARD));
  EXPECT_TRUE(f.IsEnabled(ID_STEP_FORWARD));
  wxUIActionSimulator sim;
  sim.Char(WXK_RIGHT, wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return a.doc->GetCurrentFrameIndex() == 1; }, 2000));
  f.Command(ID_STEP_FORWARD);
  EXPECT_EQ(a.doc->GetCurrentFrameIndex(), 2);
  EXPECT_FALSE(f.IsEnabled(ID_STEP_FORWARD));
  f.Command(ID_STEP_FORWARD);  // disabled: nothing
  EXPECT_EQ(a.doc->GetCurrentFrameIndex(), 2);
  sim.Char(WXK_LEFT, wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return a.doc->GetCurrentFrameIndex() == 1; }, 2000));
  EXPECT_FALSE(a.doc->IsModified());
  EXPECT_TRUE(a.doc->GetUndoSteps().empty());
  // The toolbar's step buttons: Back is 2, Next is 3.
  CCommandToolBar* toolbar = f.frame->GetAnimationPage()->GetToolBar();
  toolbar->UpdateButtons();
  toolbar->ClickButton(2);
  EXPECT_EQ(a.doc->GetCurrentFrameIndex(), 0);
  // One frame: neither way.
  a.doc->SetFrames(40, 30, SolidFrames(1, 10, 40, 30), 0);
  EXPECT_FALSE(f.IsEnabled(ID_STEP_FORWARD));
  EXPECT_FALSE(f.IsEnabled(ID_STEP_BACKWARD));
  EXPECT_FALSE(f.IsEnabled(ID_PLAY));
}

// While a view plays, the frame it shows is not the current frame: the
// steps are off, by menu, key and toolbar alike, until it stops.
TEST(AnimationPlaybackWindow, TheStepsAreOffWhilePlaying) {
  DocumentWindowFixture f;
  Animation a(f, SolidFrames(4, 30, 40, 30), 40, 30, 0);
  ASSERT_TRUE(a.view);
  a.doc->SetCurrentFrame(1);
  EXPECT_TRUE(f.IsEnabled(ID_STEP_FORWARD));
  EXPECT_TRUE(f.IsEnabled(ID_STEP_BACKWARD));
  f.Command(ID_PLAY);
  ASSERT_TRUE(PumpUntil([&] { return a.view->IsPlaying(); }, 2000));
  EXPECT_FALSE(f.IsEnabled(ID_STEP_FORWARD));
  EXPECT_FALSE(f.IsEnabled(ID_STEP_BACKWARD));
  const int current = a.doc->GetCurrentFrameIndex();
  wxUIActionSimulator sim;
  sim.Char(WXK_RIGHT, wxMOD_CONTROL);
  PumpFor(100);
  f.Command(ID_STEP_BACKWARD);
  EXPECT_EQ(a.doc->GetCurrentFrameIndex(), current);
  EXPECT_TRUE(a.view->IsPlaying());
  f.Command(ID_STOP);
  ASSERT_TRUE(PumpUntil([&] { return !a.view->IsPlaying(); }, 2000));
  EXPECT_EQ(f.IsEnabled(ID_STEP_FORWARD), a.doc->GetCurrentFrameIndex() < 3);
  EXPECT_EQ(f.IsEnabled(ID_STEP_BACKWARD), a.doc->GetCurrentFrameIndex() > 0);
}

TEST(AnimationPlaybackWindow, TwoPlayersKeepTheFramesBusyUntilTheLastStops) {
  DocumentWindowFixture f;
  Animation a(f, SolidFrames(3, 10, 40, 30), 40, 30, 0);
  ASSERT_TRUE(a.doc);
  a.doc->SetPlaying(true);
  EXPECT_TRUE(AllBusy(a.doc));
  EXPECT_TRUE(a.doc->CanPlayFrames());  // others may join
  a.doc->SetPlaying(true);
  a.doc->SetPlaying(false);
  EXPECT_TRUE(AllBusy(a.doc));
  a.doc->SetPlaying(false);
  EXPECT_FALSE(a.doc->IsAnyFrameBusy());
  a.doc->SetPlaying(false);  // one stop too many changes nothing
  EXPECT_EQ(a.doc->GetPlayingCount(), 0);
  // A frame busy with something else: no playback.
  a.doc->GetFrames()[1].m_bBusy = 1;
  EXPECT_FALSE(f.IsEnabled(ID_PLAY));
  a.doc->GetFrames()[1].m_bBusy = 0;
  EXPECT_TRUE(f.IsEnabled(ID_PLAY));
}

TEST(AnimationPlaybackWindow, ClosingAPlayingWindowReleasesTheFrames) {
  DocumentWindowFixture f;
  Animation a(f, SolidFrames(4, 20, 40, 30), 40, 30, 65535);
  ASSERT_TRUE(a.doc);
  f.Command(ID_PLAY);
  ASSERT_TRUE(a.view->IsPlaying());
  PumpFor(100);
  a.doc->Modify(false);
  f.Command(ID_FILE_CLOSE);  // refused while the frames are busy
  PumpFor(30);
  ASSERT_EQ(f.manager->GetDocuments().GetCount(), 1u);
  f.manager->CloseDocument(a.doc, true);
  PumpFor(100);
  EXPECT_EQ(f.manager->GetDocuments().GetCount(), 0u);
}

// --- the Animation Properties dialog ------------------------------------------------

TEST(AnimationPropertiesDialog, ReadsTheFieldsAsOkDoes) {
  struct Case {
    const char* delay;
    int item;
    bool accepted;
    int flags;
    int value;
    int packed;
  } cases[] = {
      {"", -1, true, 0, 0, 0},           {"25", -1, true, ANIM_DELAY, 25, 0},
      {" 7 ", 2, true, ANIM_DELAY | ANIM_CONTROL, 7, 8},
      {"abc", 1, true, ANIM_CONTROL, 0, 4}, {"-5", -1, true, 0, 0, 0},
      {"12a", 3, true, ANIM_CONTROL, 0, 12}, {"0", 0, true, ANIM_DELAY | ANIM_CONTROL, 0, 0},
      {"65535", -1, true, ANIM_DELAY, 65535, 0}, {"000012", -1, true, ANIM_DELAY, 12, 0},
      {"65536", 1, false, 0, 0, 0},      {"70000", -1, false, 0, 0, 0},
      {"99999999999999", -1, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ANIMATION_PROPERTY_VALUES values;
    std::string refusal;
    EXPECT_EQ(ReadAnimationProperties(c.delay, c.item, values, refusal), c.accepted) << c.delay;
    if (!c.accepted) {
      EXPECT_EQ(refusal, "Please enter an integer between 0 and 65535.");
      continue;
    }
    EXPECT_EQ(values.flags, c.flags) << c.delay;
    EXPECT_EQ(values.delay, c.value) << c.delay;
    EXPECT_EQ(values.packed, c.packed) << c.delay;
  }
}

std::vector<CAnimFrame> FramesForProperties() {
  std::vector<CAnimFrame> frames = SolidFrames(4, 10, 40, 30);
  for (size_t i = 0; i < frames.size(); ++i) {
    frames[i].m_nDelay = static_cast<uint16_t>(10 + i);
    frames[i].m_nFlags = 1;  // transparent colour, no disposal
  }
  return frames;
}

TEST(AnimationPropertiesDialog, EnabledWithSeveralFramesAndASelection) {
  DocumentWindowFixture f;
  EXPECT_FALSE(f.IsEnabled(ID_FRAME_PROPERTIES));  // no document
  Animation a(f, FramesForProperties(), 40, 30, 0);
  ASSERT_TRUE(a.doc);
  EXPECT_FALSE(f.IsEnabled(ID_FRAME_PROPERTIES));  // no frame selected
  a.doc->GetFrames()[2].m_bSelected = 1;
  EXPECT_TRUE(f.IsEnabled(ID_FRAME_PROPERTIES));
  CCommandToolBar* toolbar = f.frame->GetAnimationPage()->GetToolBar();
  toolbar->UpdateButtons();
  EXPECT_TRUE(toolbar->IsButtonEnabled(5));
  a.doc->GetFrames()[2].m_bSelected = 0;
  toolbar->UpdateButtons();
  EXPECT_FALSE(toolbar->IsButtonEnabled(5));
  // One frame, selected: not an animation.
  std::vector<CAnimFrame> one = SolidFrames(1, 10, 40, 30);
  one[0].m_bSelected = 1;
  a.doc->SetFrames(40, 30, std::move(one), 0);
  EXPECT_FALSE(f.IsEnabled(ID_FRAME_PROPERTIES));
}

TEST(AnimationPropertiesDialog, DisposalOnlyFromTheMenuSetsThePackedByteAndKeepsTheDelays) {
  DocumentWindowFixture f;
  Animation a(f, FramesForProperties(), 40, 30, 0);
  ASSERT_TRUE(a.doc);
  a.doc->GetFrames()[1].m_bSelected = 1;
  a.doc->GetFrames()[3].m_bSelected = 1;
  bool sawControls = false;
  CModalDialogHook hook([&](wxDialog& d) -> int {
    auto* delay = dynamic_cast<wxTextCtrl*>(d.FindWindow(IDC_ANIMATION_DELAY));
    auto* disposal = dynamic_cast<wxVListBox*>(d.FindWindow(IDC_ANIMATION_DISPOSAL));
    sawControls = delay && disposal && d.GetId() == IDD_ANIMATION_PROPERTIES && d.GetTitle() == "Animation Properties";
    if (!sawControls) return wxID_CANCEL;
    EXPECT_EQ(delay->GetValue(), "");
    EXPECT_EQ(disposal->GetItemCount(), 4u);
    EXPECT_EQ(disposal->GetSelection(), wxNOT_FOUND);
    disposal->SetSelection(2);  // "Restore to background color"
    return wxID_OK;
  });
  f.Command(ID_FRAME_PROPERTIES);
  EXPECT_EQ(hook.GetCalls(), 1);
  EXPECT_TRUE(sawControls);
  const auto& frames = a.doc->GetFrames();
  EXPECT_EQ(frames[1].m_nFlags, 8);
  EXPECT_EQ(frames[3].m_nFlags, 8);
  EXPECT_EQ(frames[0].m_nFlags, 1);
  EXPECT_EQ(frames[2].m_nFlags, 1);
  for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i].m_nDelay, 10 + i);
  EXPECT_EQ(a.doc->GetUndoSteps().size(), 1u);
  std::string label;
  a.doc->GetUndoLabel(label);
  EXPECT_EQ(label, "Change Animation Properties");
  EXPECT_TRUE(a.doc->IsModified());
  f.Command(ID_EDIT_UNDO);
  EXPECT_EQ(a.doc->GetFrames()[1].m_nFlags, 1);
}

// The disposal list's rows are as high as the font's lines with their
// margins, so that the descenders of "Restore to previous" and "Restore to
// background color" show: on the screen no row's text reaches its last
// pixel line (text cut off at the row's end does), and all four rows show.
TEST(AnimationPropertiesDialog, TheDisposalRowsShowTheirDescenders) {
  REQUIRE_TOOL("import");
  DocumentWindowFixture f;
  Animation a(f, FramesForProperties(), 40, 30, 0);
  ASSERT_TRUE(a.doc);
  a.doc->GetFrames()[1].m_bSelected = 1;
  testing_support::TempDir dir;
  std::string checked;
  CModalDialogHook hook([&](wxDialog& d) -> int {
    auto* list = dynamic_cast<wxVListBox*>(d.FindWindow(IDC_ANIMATION_DISPOSAL));
    if (!list) return wxID_CANCEL;
    const wxFont font = ThemeFont();
    int width = 0, height = 0;
    list->GetTextExtent("Restore to previous", &width, &height, nullptr, nullptr, &font);
    d.Show();
    PumpUntil([&] { return list->IsShownOnScreen(); });
    PumpFor(150);
    const wxRect first = list->GetItemRect(0);
    EXPECT_GE(first.height, height + 4) << "font height " << height;
    EXPECT_GE(list->GetClientSize().y, 4 * first.height);
    // The rows on the screen, none selected: ink is what is darker than the
    // list's background.
    const wxRect onScreen(list->ClientToScreen(wxPoint(0, 0)), list->GetClientSize());
    const std::string shot = (dir.path() / "list.png").string();
    EXPECT_EQ(testing_support::RunCommand("import -window root -crop " + std::to_string(onScreen.width) + "x" +
                                          std::to_string(onScreen.height) + "+" + std::to_string(onScreen.x) + "+" +
                                          std::to_string(onScreen.y) + " png24:" + testing_support::ShellQuote(shot)),
              0);
    if (const char* out = std::getenv("PICTORAVELL_SCREENSHOT_DIR"); out && *out)
      testing_support::RunCommand("import -window root " + testing_support::ShellQuote(std::string(out) + "/disposal-list.png"));
    const std::vector<uint8_t> bytes = testing_support::ReadFileBytes(shot);
    const CRasterImage image = DecodePngBytes(bytes.data(), bytes.size());
    EXPECT_EQ(image.GetBitsPerPixel(), 24);
    for (int n = 0; n < 4 && image.GetBitsPerPixel() == 24; ++n) {
      const wxRect row = list->GetItemRect(n);
      auto inkOnLine = [&](int y) {
        if (y < 0 || y >= image.GetHeight()) return false;
        const uint8_t* p = image.GetRow(y);
        for (int x = 16; x < std::min(row.width, image.GetWidth()); ++x)
          if (p[3 * x] + p[3 * x + 1] + p[3 * x + 2] < 3 * 128) return true;
        return false;
      };
      int inkLines = 0;
      for (int y = row.y; y < row.y + row.height; ++y) inkLines += inkOnLine(y);
      EXPECT_GT(inkLines, 4) << "row " << n << ": its text is drawn";
      EXPECT_FALSE(inkOnLine(row.y + row.height - 1)) << "row " << n << ": its text runs to the row's end";
      checked += std::to_string(n);
    }
    d.Hide();
    return wxID_CANCEL;
  });
  f.Command(ID_FRAME_PROPERTIES);
  EXPECT_EQ(hook.GetCalls(), 1);
  EXPECT_EQ(checked, "0123");
}

TEST(AnimationPropertiesDialog, TheToolbarButtonSetsTheDelayOfTheSelectedFrames) {
  DocumentWindowFixture f;
  Animation a(f, FramesForProperties(), 40, 30, 0);
  ASSERT_TRUE(a.doc);
  a.doc->GetFrames()[0].m_bSelected = 1;
  a.doc->GetFrames()[2].m_bSelected = 1;
  CCommandToolBar* toolbar = f.frame->GetAnimationPage()->GetToolBar();
  toolbar->UpdateButtons();
  ASSERT_TRUE(toolbar->IsButtonEnabled(5));
  CModalDialogHook hook([&](wxDialog& d) -> int {
    dynamic_cast<wxTextCtrl*>(d.FindWindow(IDC_ANIMATION_DELAY))->SetValue("42");
    return wxID_OK;
  });
  // A real click on the button, the task pane at its default width.
  CTaskPaneBar* bar = f.frame->GetTaskPane();
  ASSERT_EQ(bar->GetBarWidth(), kTaskPaneDefaultWidth);
  PumpFor(100);
  Animation::Settle(f);
  toolbar->UpdateButtons();
  const wxRect r = toolbar->GetButtonRect(5);
  ASSERT_TRUE(toolbar->IsShownOnScreen());
  ASSERT_LE(r.GetRight(), toolbar->GetClientSize().x - 1);
  const wxRect onScreen(toolbar->ClientToScreen(r.GetPosition()), r.GetSize());
  ASSERT_TRUE(bar->GetScreenRect().Contains(onScreen));
  wxUIActionSimulator sim;
  sim.MouseMove(toolbar->ClientToScreen(r.GetPosition() + wxPoint(r.width / 2, r.height / 2)));
  PumpFor(50);
  sim.MouseClick();
  ASSERT_TRUE(PumpUntil([&] { return hook.GetCalls() == 1 && !a.doc->GetUndoSteps().empty(); }, 3000));
  const auto& frames = a.doc->GetFrames();
  EXPECT_EQ(frames[0].m_nDelay, 42);
  EXPECT_EQ(frames[2].m_nDelay, 42);
  EXPECT_EQ(frames[1].m_nDelay, 11);
  EXPECT_EQ(frames[0].m_nFlags, 1);  // no disposal chosen: the flags stay
  EXPECT_EQ(a.doc->GetUndoSteps().size(), 1u);
}

TEST(AnimationPropertiesDialog, ADelayAbove65535IsRefusedAndNothingChanges) {
  DocumentWindowFixture f;
  Animation a(f, FramesForProperties(), 40, 30, 0);
  ASSERT_TRUE(a.doc);
  a.doc->GetFrames()[1].m_bSelected = 1;
  {
    testing_support::DialogScript script;
    script.Run([](wxDialog&) {});  // the dialog itself, driven by the hook
    script.Answer(wxID_OK);        // the refusal's message box
    CModalDialogHook hook([&](wxDialog& d) -> int {
      dynamic_cast<wxTextCtrl*>(d.FindWindow(IDC_ANIMATION_DELAY))->SetValue("70000");
      dynamic_cast<wxVListBox*>(d.FindWindow(IDC_ANIMATION_DISPOSAL))->SetSelection(1);
      return wxID_OK;
    });
    f.Command(ID_FRAME_PROPERTIES);
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0], "Please enter an integer between 0 and 65535.");
  }
  EXPECT_TRUE(a.doc->GetUndoSteps().empty());
  EXPECT_EQ(a.doc->GetFrames()[1].m_nDelay, 11);
  EXPECT_EQ(a.doc->GetFrames()[1].m_nFlags, 1);
  // Cancel, and OK with nothing filled in, change nothing either.
  {
    CModalDialogHook cancel([](wxDialog&) { return wxID_CANCEL; });
    f.Command(ID_FRAME_PROPERTIES);
  }
  {
    CModalDialogHook empty([](wxDialog&) { return wxID_OK; });
    f.Command(ID_FRAME_PROPERTIES);
    EXPECT_EQ(empty.GetCalls(), 1);
  }
  EXPECT_TRUE(a.doc->GetUndoSteps().empty());
  EXPECT_FALSE(a.doc->IsModified());
}

// A picture of an animation in the middle of its playback, with the
// Animation page, written into $PICTORAVELL_SCREENSHOT_DIR when set.
TEST(AnimationPlaybackWindow, ScreenshotMidPlay) {
  const char* dir = std::getenv("PICTORAVELL_SCREENSHOT_DIR");
  if (!dir || !*dir) GTEST_SKIP() << "PICTORAVELL_SCREENSHOT_DIR is not set";
  REQUIRE_TOOL("import");
  DocumentWindowFixture f;
  f.frame->SetSize(1000, 720);
  // A ball crossing a sky over green ground: frame 0 the scene (kept), then
  // balls at their places, each restored to the background after it shows.
  std::vector<CAnimFrame> frames{MakeFrame(SolidImage(320, 200, 120, 170, 235), 0, 0, 1)};
  frames[0].m_image.CreateMask();
  CRasterImage scene = SolidImage(320, 200, 120, 170, 235);
  for (int y = 150; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      uint8_t* p = scene.GetWritableBits() + y * scene.GetStride() + 3 * x;
      p[0] = 60, p[1] = 150, p[2] = 60;
    }
  frames[0].m_image = scene;
  for (int i = 1; i < 12; ++i) {
    CRasterImage ball = SolidImage(24, 24, 230, 60, 40);
    ball.CreateMask();
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x)
        ball.GetWritableMaskBits()[y * ball.GetMaskStride() + x] =
            (x - 11.5) * (x - 11.5) + (y - 11.5) * (y - 11.5) <= 144 ? 255 : 0;
    const int x = 10 + i * 25, y = 120 - (i * (12 - i)) * 3;
    frames.push_back(MakeFrame(ball, x, y, 2));
  }
  for (auto& frame : frames) frame.m_nDelay = 20;
  frames[3].m_bSelected = 1;
  Animation a(f, std::move(frames), 320, 200, 65535);
  ASSERT_TRUE(a.doc);
  f.frame->GetAnimationPage()->RefreshFrames();
  PumpUntil([&] { return !f.frame->GetTaskPane()->IsTimerRunning(); }, 2000);
  f.Command(ID_PLAY);
  ASSERT_TRUE(PumpUntil([&] { return a.view->GetShownFrameIndex() == 6; }, 4000));
  // The buttons' states as the idle update sets them.
  f.frame->GetAnimationPage()->GetToolBar()->UpdateButtons();
  PumpFor(60);
  const std::string path = std::string(dir) + "/animation_playing.png";
  const std::string command = "import -window root " + path;
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::printf("[ figure ] screenshot at shown frame %d\n", a.view->GetShownFrameIndex());
  f.Command(ID_STOP);
}

}  // namespace
