// A new user's first session with the real program, typed and clicked as a
// person does on a screen of its own with a window manager: no settings at
// the start; a photograph opened from the welcome page; zoom, select, an
// effect applied, undone; saved as PNG; Browse, a folder opened, a slide
// show started and stopped; quit. Started again, the window is where it was
// left and the recent files remember the picture.
//
// Screenshots of every step go to PICTORAVELL_SCREENSHOT_DIR when it is set.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/DesktopSession.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using program_testing::DesktopSession;
using program_testing::ExpectQuietToolkit;
using program_testing::FindColour;
using program_testing::MeanLevel;
using program_testing::ReadFile;
using testing_support::ShellQuote;
using testing_support::TempDir;

TEST(NewcomerTour, FirstSessionAndTheReturn) {
  if (!std::getenv("PICTORAVELL_PROGRAM")) GTEST_SKIP() << "PICTORAVELL_PROGRAM is not set";
  for (const char* tool : {"Xvfb", "openbox", "xprop", "xdotool", "import", "convert"}) REQUIRE_TOOL(tool);
  TempDir dir;
  DesktopSession tour(dir, "tour");
  ASSERT_TRUE(tour.Ready());
  for (const char* name : {"harbour", "meadow", "sunset"})
    ASSERT_EQ(testing_support::RunCommand("convert -size 640x480 -seed 7 plasma:fractal " +
                                          ShellQuote((tour.Home() / "Pictures" / (std::string(name) + ".jpg")).string())),
              0);
  const std::string photo = (tour.Home() / "Pictures" / "harbour.jpg").string();
  const std::string saved = (tour.Home() / "tour.png").string();
  ASSERT_FALSE(fs::exists(tour.Settings()));

  // 1. The first start: the welcome page. Its first link (blue) is Open.
  tour.Start();  // a failed step leaves no program behind: the session ends it
  std::string window = tour.WaitForWindow("^Pictoravell$");
  ASSERT_FALSE(window.empty());
  DesktopSession::Settle(800);
  const auto [linkX, linkY] = FindColour(tour.Shot("1-welcome"), 0, 0, 255);
  ASSERT_GE(linkX, 0) << "no link on the welcome page";
  tour.ClickAt(linkX + 4, linkY + 5);
  ASSERT_FALSE(tour.WaitForWindow("^Open File$").empty());
  DesktopSession::Settle(1000);  // the chooser reads the folder first
  tour.Keys("ctrl+l");
  tour.Type(photo);
  tour.Keys("Return");
  ASSERT_FALSE(tour.WaitForWindow("^Pictoravell - harbour.jpg$").empty()) << tour.Shot("2-not-opened") << tour.Stacks();
  ASSERT_TRUE(tour.WaitForOpened(photo)) << tour.Shot("2-not-read") << tour.Stacks();
  const std::pair<int, int> origin = tour.Origin(window);
  const int ox = origin.first, oy = origin.second;
  const auto level = [&](const fs::path& png) { return MeanLevel(png, ox + 520, oy + 260, 120, 120); };
  const double levelOpened = level(tour.Shot("2-opened"));

  // 2. Zoom in, select everything. The window draws what a key did in its
  //    own time, later on a busy machine: the screen is looked at until it
  //    shows what is awaited (here a zoomed picture, drawn alike twice).
  tour.Keys("ctrl+equal");
  tour.Keys("ctrl+a");
  double levelBefore = -1;
  const bool zoomed = program_testing::WaitUntil(
      [&] {
        const double previous = levelBefore;
        levelBefore = level(tour.Shot("3-zoomed-and-selected"));
        return std::abs(levelBefore - levelOpened) > 0.5 && levelBefore == previous;
      },
      10);
  ASSERT_TRUE(zoomed) << "the zoom did not show: " << levelBefore << " against " << levelOpened;

  // 3. Brightness & Contrast (Ctrl+K): the keys go to its panel, ten steps
  //    brighter; kept when Browse is asked for while it runs (the question
  //    is answered Yes); back to the picture; undone.
  tour.Keys("ctrl+k");
  DesktopSession::Settle(600);
  tour.Keys("Right Right Right Right Right Right Right Right Right Right");
  DesktopSession::Settle(600);
  tour.Shot("4-brightness-running");
  tour.Keys("ctrl+grave");
  const std::string question = tour.WaitForWindow("^Brightness & Contrast$", 5);
  ASSERT_FALSE(question.empty()) << "no question about keeping the changes" << tour.Shot("5-no-question");
  tour.Shot("5-keep-the-changes");
  tour.Keys("Return");  // Yes
  DesktopSession::Settle(800);
  tour.Keys("ctrl+grave");
  DesktopSession::Settle(600);
  const auto levelComes = [&](const std::string& shot, const std::function<bool(double)>& awaited) {
    double seen = -1;
    const bool came = program_testing::WaitUntil([&] { return awaited(seen = level(tour.Shot(shot))); }, 10);
    return std::make_pair(came, seen);
  };
  const auto [brighter, applied] = levelComes("6-brightness-applied", [&](double seen) { return seen > levelBefore + 5; });
  EXPECT_TRUE(brighter) << "the picture is not brighter: " << applied << " against " << levelBefore;
  tour.Keys("ctrl+z");
  const auto [back, undone] =
      levelComes("7-undone", [&](double seen) { return std::abs(seen - levelBefore) <= 0.5; });
  EXPECT_TRUE(back) << "Undo did not bring the picture back: " << undone << " against " << levelBefore;

  // 4. Save As (Alt+F, A) under a PNG name.
  tour.Keys("alt+f");
  tour.Keys("a");
  ASSERT_FALSE(tour.WaitForWindow("^Save As$").empty());
  DesktopSession::Settle(1000);
  tour.Keys("ctrl+a");
  tour.Type(saved);
  tour.Keys("Return");
  ASSERT_FALSE(tour.WaitForWindow("^Pictoravell - tour.png$").empty()) << tour.Shot("7-not-saved") << tour.Stacks();
  for (int i = 0; i < 100 && !fs::exists(saved); ++i) DesktopSession::Settle(100);  // the title comes first
  ASSERT_TRUE(fs::exists(saved));
  std::string info;
  ASSERT_EQ(testing_support::RunCommand("identify -format '%m %w %h' " + ShellQuote(saved), &info), 0);
  EXPECT_EQ(info, "PNG 640 480");
  // Undone: the picture saved is the photograph's own (JPEG decoders agree
  // within a level or two).
  std::string distance;
  testing_support::RunCommand("compare -metric PSNR " + ShellQuote(photo) + " " + ShellQuote(saved) + " null: 2>&1",
                              &distance);
  EXPECT_TRUE(distance == "inf" || std::stod(distance) > 40) << distance;

  // 5. Browse: a folder typed into the address bar; everything selected; a
  //    slide show started and stopped.
  tour.Keys("ctrl+grave");
  DesktopSession::Settle(800);
  tour.TypeInAddressBar(origin, tour.Home() / "Pictures");
  tour.Shot("8-browse");
  tour.ClickAt(ox + 670, oy + 420);  // the empty part of the thumbnails
  tour.Keys("ctrl+a");
  tour.Keys("F11");
  ASSERT_FALSE(tour.WaitForWindow("^Slide Show$").empty()) << tour.Shot("9-no-options");  // its options first
  DesktopSession::Settle(500);
  tour.Shot("9-slide-show-options");
  tour.Keys("Return");  // OK: the show fills the screen
  bool showing = false;
  for (int i = 0; i < 100 && !showing; ++i) {
    showing = tour.FullScreenWindow("^Slide Show$");
    if (!showing) DesktopSession::Settle(100);
  }
  ASSERT_TRUE(showing) << tour.Shot("10-no-show");
  DesktopSession::Settle(1500);
  tour.Shot("10-slide-show");
  tour.Keys("Escape");
  bool stopped = false;
  for (int i = 0; i < 100 && !stopped; ++i) {
    stopped = !tour.FullScreenWindow("^Slide Show$");
    if (!stopped) DesktopSession::Settle(100);
  }
  EXPECT_TRUE(stopped);
  tour.Shot("11-back-from-the-show");

  // 6. Quit.
  const std::string placedBefore = tour.Geometry(window);
  EXPECT_EQ(tour.Quit(), 0);
  ExpectQuietToolkit(tour.Errors());
  const std::string settings = ReadFile(tour.Settings());
  EXPECT_NE(settings.find(saved), std::string::npos) << settings;  // a recent file
  EXPECT_NE(settings.find("Placement="), std::string::npos) << settings;

  // 7. Again: the window where it was, the recent file in the File menu.
  tour.Start();
  window = tour.WaitForWindow("^Pictoravell$");
  ASSERT_FALSE(window.empty());
  DesktopSession::Settle(800);
  EXPECT_EQ(tour.Geometry(window), placedBefore);
  tour.Keys("alt+f");
  tour.Shot("12-again-file-menu");
  tour.Keys("Escape");
  EXPECT_EQ(tour.Quit(), 0);
  ExpectQuietToolkit(tour.Errors());
  EXPECT_NE(ReadFile(tour.Settings()).find(saved), std::string::npos);
}

}  // namespace
