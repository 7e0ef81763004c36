// A folder whose name is not UTF-8, met through the real program as a
// person meets it: a picture opened from it in Browse is saved under a new
// name into it with Save As, and after a restart the recent files and Browse
// still find it.
//
// Screenshots of the steps go to PICTORAVELL_SCREENSHOT_DIR when it is set.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/DesktopSession.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using program_testing::DesktopSession;
using program_testing::ExpectQuietToolkit;
using program_testing::ReadFile;
using testing_support::ShellQuote;
using testing_support::TempDir;


// The folder "d\xFF" in the home folder with a picture "in.jpg"; the program
// started there (Browse's first folder is the one it starts in).
fs::path MakeFolder(DesktopSession& session) {
  const fs::path folder = session.Home() / "d\xFF";
  fs::create_directories(folder);
  const fs::path made = session.Home() / "made.jpg";
  EXPECT_EQ(testing_support::RunCommand("convert -size 320x240 -seed 3 plasma:fractal " + ShellQuote(made.string())), 0);
  fs::rename(made, folder / "in.jpg");
  return folder;
}

// Browse (Ctrl+`), a click beside the thumbnails, every picture selected
// and opened (Ctrl+A, Return): whether the window came to show in.jpg. The
// folder is read in the background, slower on a busy machine: until the
// picture's window comes, the selection and Return are tried again every
// few seconds.
bool OpenFromBrowse(DesktopSession& session, const std::string& window, const std::string& step) {
  session.Keys("ctrl+grave");
  const auto origin = session.Origin(window);
  const int x = origin.first, y = origin.second;
  int looks = 0;
  const bool opened = program_testing::WaitUntil(
      [&] {
        if (!session.ShownWindow("^Pictoravell - in.jpg$").empty()) return true;
        if (looks++ % 30 == 0) {
          if (looks == 1) session.Shot(step + "-browse");
          session.ClickAt(x + 670, y + 420);
          session.Keys("ctrl+a");
          session.Keys("Return");
        }
        return false;
      },
      60);
  // The window is named after the picture as its reading starts: the
  // picture is open once it has been read.
  return opened && session.WaitForOpened(session.Home() / "d\xFF" / "in.jpg");
}

// The program and the desktop tools these tests drive.
#define REQUIRE_PROGRAM_AND_TOOLS()                                                              \
  do {                                                                                           \
    if (!std::getenv("PICTORAVELL_PROGRAM")) GTEST_SKIP() << "PICTORAVELL_PROGRAM is not set"; \
    for (const char* tool : {"Xvfb", "openbox", "xprop", "xdotool", "import", "convert"})       \
      REQUIRE_TOOL(tool);                                                                        \
  } while (false)

// The program started in the folder "d\xFF" (MakeFolder) with in.jpg opened
// from Browse; the folder.
fs::path StartAndOpenFromBrowse(DesktopSession& session) {
  [&] { ASSERT_TRUE(session.Ready()); }();
  const fs::path folder = MakeFolder(session);
  if (::testing::Test::HasFatalFailure()) return folder;
  session.StartIn(folder);
  session.Start();
  const std::string window = session.WaitForWindow("^Pictoravell$");
  [&] { ASSERT_FALSE(window.empty()); }();
  if (::testing::Test::HasFatalFailure()) return folder;
  // The keys go to the window once it has the focus.
  EXPECT_TRUE(program_testing::WaitUntil([&] { return session.FocusedWindowName() == "Pictoravell"; }, 30));
  [&] { ASSERT_TRUE(OpenFromBrowse(session, window, "1")) << session.Shot("1-not-opened"); }();
  return folder;
}

TEST(NotUtf8Folder, SaveAsWritesIntoIt) {
  REQUIRE_PROGRAM_AND_TOOLS();
  TempDir dir;
  DesktopSession session(dir, "bytes-save");
  const fs::path folder = StartAndOpenFromBrowse(session);
  if (HasFatalFailure()) return;

  // Save As (Ctrl+Shift+S): the chooser starts in the picture's folder; a
  // new name typed over the proposed one, Return.
  session.Keys("ctrl+shift+s");
  ASSERT_FALSE(session.WaitForWindow("^Save As$").empty()) << session.Shot("2-no-chooser");
  DesktopSession::Settle(1000);  // the chooser reads the folder first
  session.Keys("ctrl+a");
  session.Type("copy2.png");
  session.Shot("2-save-as");
  session.Keys("Return");
  EXPECT_TRUE(program_testing::WaitUntil([&] { return fs::exists(folder / "copy2.png"); }, 10)) << session.Shot("3-not-saved");
  EXPECT_FALSE(session.WaitForWindow("^Pictoravell - copy2.png$").empty()) << session.Shot("3-title");
  EXPECT_EQ(session.Quit(), 0);
  ExpectQuietToolkit(session.Errors());
}

TEST(NotUtf8Folder, RecentFilesAndBrowseFindItAfterARestart) {
  REQUIRE_PROGRAM_AND_TOOLS();
  TempDir dir;
  DesktopSession session(dir, "bytes-restart");
  const fs::path folder = StartAndOpenFromBrowse(session);
  if (HasFatalFailure()) return;
  EXPECT_EQ(session.Quit(), 0);
  ExpectQuietToolkit(session.Errors());
  const std::string settings = ReadFile(session.Settings());
  // The file keeps the byte that is not UTF-8 as an escape.
  const std::string kept = session.Home().string() + "/d\\xFF";
  EXPECT_NE(settings.find("File1=" + kept + "/in.jpg\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("Browse\\ Directory=" + kept + "\n"), std::string::npos) << settings;
  EXPECT_EQ(settings.find("Address-0=\n"), std::string::npos) << settings;

  // Started again from the home folder: the first recent file opens the
  // picture.
  session.StartIn(session.Home());
  session.Start();
  const std::string again = session.WaitForWindow("^Pictoravell$");
  ASSERT_FALSE(again.empty());
  EXPECT_TRUE(program_testing::WaitUntil([&] { return session.FocusedWindowName() == "Pictoravell"; }, 30));
  // The File menu (Alt+F), once it is up, its first recent file (1).
  const size_t windows = session.VisibleWindowCount();
  session.Keys("alt+f");
  EXPECT_TRUE(program_testing::WaitUntil([&] { return session.VisibleWindowCount() > windows; }, 30))
      << session.Shot("2-no-file-menu");
  session.Shot("2-file-menu");
  session.Keys("1");
  EXPECT_FALSE(session.WaitForWindow("^Pictoravell - in.jpg$").empty()) << session.Shot("2-recent-not-opened");
  EXPECT_TRUE(session.WaitForOpened(session.Home() / "d\xFF" / "in.jpg")) << session.Shot("2-recent-not-read");
  // Browse shows that folder again: its picture opens from there.
  session.Keys("ctrl+w");
  EXPECT_FALSE(session.WaitForWindow("^Pictoravell$").empty()) << session.Shot("3-not-closed");
  const auto [x, y] = session.Origin(again);
  session.ClickAt(x + 700, y + 600);  // the empty part of the welcome page takes the keys
  EXPECT_TRUE(OpenFromBrowse(session, again, "3")) << session.Shot("3-not-opened");
  EXPECT_EQ(session.Quit(), 0);
  ExpectQuietToolkit(session.Errors());
}

}  // namespace
