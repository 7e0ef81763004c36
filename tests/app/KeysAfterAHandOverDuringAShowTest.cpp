// A file handed over by a second start of the real program while the slide
// show or Full Screen is up, under a window manager as on a desktop: the
// file opens behind the show, the show keeps the keyboard (the window that
// has the focus is the show's), and a key typed then ends the show, as any
// key does. The program then shows the file handed over and takes the keys.
//
// Screenshots of the steps go to PICTORAVELL_SCREENSHOT_DIR when it is set.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>

#include "tests/support/DesktopSession.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using program_testing::DesktopSession;
using program_testing::ExpectQuietToolkit;
using program_testing::WaitUntil;
using testing_support::ShellQuote;
using testing_support::TempDir;

struct ShowCase {
  const char* name;
  bool slideShow;   // Browse, Slide Show (F11), OK; else F11 on an open picture
  const char* key;  // typed once the file was handed over (xdotool's name)
  bool damaged;     // the file handed over cannot be read: a message row instead
};
void PrintTo(const ShowCase& c, std::ostream* os) { *os << c.name; }

class KeysAfterAHandOver : public ::testing::TestWithParam<ShowCase> {};

TEST_P(KeysAfterAHandOver, StillEndTheShow) {
  const ShowCase c = GetParam();
  if (!std::getenv("PICTORAVELL_PROGRAM")) GTEST_SKIP() << "PICTORAVELL_PROGRAM is not set";
  for (const char* tool : {"Xvfb", "openbox", "xprop", "xdotool", "import", "convert"}) REQUIRE_TOOL(tool);
  TempDir dir;
  DesktopSession desk(dir, std::string("show-keys-") + c.name);
  ASSERT_TRUE(desk.Ready());
  const fs::path pictures = desk.Home() / "Pictures";
  const fs::path handed = desk.Home() / "handed" / "o3.png";
  fs::create_directories(handed.parent_path());
  for (const auto& [path, colour] : {std::pair{pictures / "o1.png", "red"}, std::pair{pictures / "o2.png", "green"},
                                     std::pair{handed, "blue"}})
    ASSERT_EQ(testing_support::RunCommand("convert -size 320x240 xc:" + std::string(colour) + " " +
                                          ShellQuote(path.string())),
              0);
  if (c.damaged) fs::resize_file(handed, 60);  // cut inside its first chunk
  // The slide show stays on its first picture while the test looks.
  std::ofstream(desk.Settings()) << "[Slide\\ Show]\nPause Time=600\n";

  desk.StartIn(pictures);
  if (c.slideShow) {
    desk.Start();
    ASSERT_FALSE(desk.WaitForWindow("^Pictoravell$").empty());
    // Browse (Ctrl+`) shows the folder the program started in. Once both
    // thumbnails are drawn (the browser's reading is over: a show started
    // meanwhile would run inside it, and a hand-over waits for its end),
    // F11 asks for the show's options, Return takes them.
    desk.Keys("ctrl+grave");
    ASSERT_TRUE(WaitUntil(
        [&] {
          const fs::path shot = desk.Shot("1-browse");
          return program_testing::FindColour(shot, 255, 0, 0).first >= 0 &&
                 program_testing::FindColour(shot, 0, 128, 0).first >= 0;
        },
        30))
        << "no thumbnails";
    ASSERT_FALSE(desk.KeysUntilWindow("F11", "^Slide Show$").empty()) << desk.Shot("1-no-options");
    desk.Keys("Return");
  } else {
    desk.Start({}, {(pictures / "o1.png").string()});
    ASSERT_FALSE(desk.WaitForWindow("^Pictoravell - o1.png$").empty());
    // Full Screen (F11) once the picture's window has the keys.
    ASSERT_FALSE(desk.KeysUntilWindow("F11", "^Slide Show$").empty()) << desk.Shot("1-no-full-screen");
  }
  ASSERT_TRUE(WaitUntil([&] { return desk.FullScreenWindow("^Slide Show$"); }, 30))
      << desk.Shot("1-no-show");
  ASSERT_TRUE(WaitUntil([&] { return desk.FocusedWindowName() == "Slide Show"; }, 30))
      << desk.FocusedWindowName() << desk.Shot("1-show-without-keys");
  desk.Shot("1-show");

  // The second start hands the file over and ends; the file opens behind
  // the show (or the message pane says why it cannot).
  EXPECT_EQ(desk.HandOver({handed.string()}), 0) << desk.HandOverErrors() << desk.Shot("2-not-handed-over");
  if (!c.damaged) {
    EXPECT_FALSE(desk.WaitForWindow("^Pictoravell - o3.png$").empty()) << desk.Shot("2-not-opened");
  }
  // The show has the keyboard, and keeps it.
  int heldFor = 0;  // looks in a row, 100 ms apart, that found the keys with the show
  const bool held = WaitUntil(
      [&] {
        heldFor = desk.FocusedWindowName() == "Slide Show" ? heldFor + 1 : 0;
        return heldFor >= 10;
      },
      30);
  EXPECT_TRUE(held) << "the window with the keys: " << desk.FocusedWindowName();
  EXPECT_TRUE(desk.FullScreenWindow("^Slide Show$"));
  desk.Shot("2-handed-over");

  // A key ends the show.
  desk.Keys(c.key);
  const bool ended = WaitUntil([&] { return !desk.FullScreenWindow("^Slide Show$"); }, 30);
  EXPECT_TRUE(ended) << c.key << " did not end the show" << desk.Shot("3-still-showing");
  if (!ended) {
    // A click does: the program can be ended as a user would.
    desk.ClickAt(640, 512);
    WaitUntil([&] { return !desk.FullScreenWindow("^Slide Show$"); }, 30);
  }
  // The file handed over is the one shown (else the picture shown before),
  // and the program has the keys: Ctrl+W closes it.
  const std::string shown =
      c.damaged ? (c.slideShow ? "Pictoravell" : "Pictoravell - o1.png") : "Pictoravell - o3.png";
  EXPECT_TRUE(WaitUntil([&] { return desk.FocusedWindowName() == shown; }, 30))
      << desk.FocusedWindowName() << desk.Shot("3-after");
  desk.Shot("3-after");
  if (shown != "Pictoravell") {
    desk.Keys("ctrl+w");
    EXPECT_TRUE(WaitUntil([&] { return desk.ShownWindow("^" + shown + "$").empty(); }, 30))
        << "the keys went nowhere after the show" << desk.Shot("4-not-closed");
  }
  EXPECT_EQ(desk.Quit(), 0);
  ExpectQuietToolkit(desk.Errors());
}

INSTANTIATE_TEST_SUITE_P(SlideShowAndFullScreen, KeysAfterAHandOver,
                         ::testing::Values(ShowCase{"SlideShowEscape", true, "Escape", false},
                                           ShowCase{"SlideShowSpace", true, "space", false},
                                           ShowCase{"FullScreenEscape", false, "Escape", false},
                                           ShowCase{"FullScreenSpace", false, "space", false},
                                           ShowCase{"SlideShowDamagedFile", true, "Escape", true},
                                           ShowCase{"FullScreenDamagedFile", false, "space", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
