// The real program publishing to the web while the desktop's keyring is
// locked, typed and clicked as a person does on a screen of its own with a
// window manager: a session bus of the test's own with gnome-keyring (its
// keyring locked), the keyring's own prompter, and an FTP server on the
// loopback. Two pictures are selected in Browse and "Publish to Web..." is
// given a password to remember; OK brings up the unlock prompt, and while
// it is up the program's windows repaint what the prompt uncovers. The
// prompt is cancelled: the pictures are published, and the password is kept
// scrambled in the settings file.
//
// Screenshots of every step go to PICTORAVELL_SCREENSHOT_DIR when it is set.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "output/core/WebPublish.h"
#include "tests/output/core/OutputJobTestSupport.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using program_testing::DesktopSession;
using program_testing::DifferingPixels;
using program_testing::ExpectQuietToolkit;
using program_testing::ReadFile;
using program_testing::Spawn;
using program_testing::Wait;
using testing_support::ShellQuote;
using testing_support::TempDir;


// The desktop with a session bus of its own that carries gnome-keyring; the
// keyring keeps its files in the home folder's data folder.
class DesktopWithKeyring : public DesktopSession {
 public:
  explicit DesktopWithKeyring(const TempDir& dir) : DesktopSession(dir, "keyring") {}
  ~DesktopWithKeyring() {
    EndProgram();  // before its bus goes
    if (m_bus > 0) {
      std::ofstream{m_dir.path() / "stop"};
      Wait(m_bus, 20);
    }
  }

  // A session bus of its own with gnome-keyring, whose keyring is unlocked
  // by a password at the start (then locked by LockKeyring). Its address,
  // empty when it did not come.
  std::string StartBus() {
    const fs::path address = m_dir.path() / "bus-address";
    const std::string script =
        "(printf keyring-password | exec gnome-keyring-daemon --foreground --unlock --components=secrets "
        ">/dev/null 2>&1) & keyring=$!\n"
        "printf %s \"$DBUS_SESSION_BUS_ADDRESS\" > " + ShellQuote(address.string() + ".tmp") + " && mv " +
        ShellQuote(address.string() + ".tmp") + " " + ShellQuote(address.string()) + "\n"
        "while [ ! -e " + ShellQuote((m_dir.path() / "stop").string()) + " ]; do sleep 0.1; done\n"
        "kill $keyring; wait $keyring\n";
    program_testing::Environment env = DesktopEnvironment();
    for (const auto& folder : DataFolders()) env.push_back(folder);
    m_bus = Spawn({"dbus-run-session", "--", "sh", "-c", script}, env, (m_dir.path() / "bus.err").string());
    if (!program_testing::WaitUntil([&] { return fs::exists(address); }, 20)) return {};
    m_address = ReadFile(address);
    const bool service = program_testing::WaitUntil(
        [&] {
          std::string out;
          Bus("gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus --method "
              "org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets",
              &out);
          return out.find("true") != std::string::npos;
        },
        20);
    return service ? m_address : std::string();
  }
  // Locks the keyring's default collection, as at a start where the login
  // did not unlock it.
  bool LockKeyring() const {
    std::string alias;
    if (Bus("gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets --method "
            "org.freedesktop.Secret.Service.ReadAlias default",
            &alias) != 0)
      return false;
    const size_t begin = alias.find('\'') + 1, end = alias.find('\'', begin);
    if (begin == 0 || end == std::string::npos) return false;
    std::string locked;
    return Bus("gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets --method "
               "org.freedesktop.Secret.Service.Lock \"['" +
                   alias.substr(begin, end - begin) + "']\"",
               &locked) == 0 &&
           locked.find(alias.substr(begin, end - begin)) != std::string::npos;
  }

  // The program on the desktop, on the bus.
  pid_t StartOnTheBus() {
    auto env = DataFolders();
    env.emplace_back("DBUS_SESSION_BUS_ADDRESS", m_address);
    return Start(env);
  }

 private:
  // The home folder's data and cache folders.
  program_testing::Environment DataFolders() const {
    return {{"XDG_DATA_HOME", (Home() / "data").string()}, {"XDG_CACHE_HOME", (Home() / "cache").string()}};
  }
  int Bus(const std::string& command, std::string* out) const {
    return testing_support::RunCommand("DBUS_SESSION_BUS_ADDRESS=" + ShellQuote(m_address) + " " + command, out);
  }

  std::string m_address;
  pid_t m_bus = -1;
};

TEST(PublishWithLockedKeyring, ThePromptLeavesTheWindowsPaintingAndACancelKeepsThePasswordInTheSettings) {
  if (!std::getenv("PICTORAVELL_PROGRAM")) GTEST_SKIP() << "PICTORAVELL_PROGRAM is not set";
  for (const char* tool : {"Xvfb", "openbox", "xprop", "xdotool", "import", "compare", "convert", "dbus-run-session",
                           "gnome-keyring-daemon", "gdbus", "/usr/libexec/gcr-prompter"})
    REQUIRE_TOOL(tool);
  TempDir dir;
  output_test::LoopbackFtpServer server(dir / "ftp");
  server.Start();
  if (HasFatalFailure() || IsSkipped()) return;
  DesktopWithKeyring session(dir);
  ASSERT_TRUE(session.Ready());
  for (const char* name : {"harbour", "meadow"})
    ASSERT_EQ(testing_support::RunCommand(
                  "convert -size 320x240 -seed 7 plasma:fractal " +
                  ShellQuote((session.Home() / "Pictures" / (std::string(name) + ".jpg")).string())),
              0);
  ASSERT_FALSE(session.StartBus().empty()) << "no keyring on the private session bus";
  ASSERT_TRUE(session.LockKeyring());

  // Browse the pictures, select both, File > Publish to Web...
  const pid_t pid = session.StartOnTheBus();
  ASSERT_GT(pid, 0);
  const std::string window = session.WaitForWindow("^Pictoravell$");
  ASSERT_FALSE(window.empty()) << session.Errors();
  DesktopSession::Settle(800);
  const auto [wx, wy] = session.Origin(window);
  session.Keys("ctrl+grave");
  DesktopSession::Settle(800);
  session.TypeInAddressBar({wx, wy}, session.Home() / "Pictures");
  session.ClickAt(wx + 670, wy + 420);  // the empty part of the thumbnails
  session.Keys("ctrl+a");
  session.Shot("1-browse");
  session.Keys("alt+f");
  session.Keys("Down Down Down Down Down Return");  // the sixth item: Publish to Web...
  ASSERT_FALSE(session.WaitForWindow("^Publish To Web$").empty()) << session.Shot("2-no-dialog");
  DesktopSession::Settle(500);

  // The server, the user, the password remembered; OK.
  session.Type(server.Address());
  session.Keys("Tab Tab");
  session.Type("alice");
  session.Keys("Tab");
  session.Type("s3cret");
  session.Keys("Tab space");
  session.Shot("2-dialog");
  session.Keys("Return");

  // The keyring's unlock prompt comes up.
  const std::string prompt = session.WaitForWindow("Unlock", 30);
  ASSERT_FALSE(prompt.empty()) << session.Shot("3-no-prompt");
  DesktopSession::Settle(800);
  const fs::path before = session.Shot("3-prompt");
  // Over the program's windows and away again: what it uncovers is painted
  // again as it was.
  const int bx = wx + 60, by = wy + 300;
  session.Xdo("windowmove " + prompt + " " + std::to_string(bx) + " " + std::to_string(by));
  DesktopSession::Settle(800);
  session.Shot("4-prompt-over-the-windows");
  session.Xdo("windowmove " + prompt + " 0 0");
  DesktopSession::Settle(1000);
  const fs::path after = session.Shot("5-prompt-moved-away");
  const long changed = DifferingPixels(before, after, bx + 20, by + 40, 400, 100);
  EXPECT_GE(changed, 0);
  EXPECT_LT(changed, 400 * 100 / 100) << "the program did not repaint what the prompt uncovered";

  // Cancelled: the pictures go to the server all the same, and the result
  // box says so.
  // (Escape again should the prompt stay up a long while: a prompter busy
  // on a loaded machine may not have taken the first.)
  int looks = 0;
  EXPECT_TRUE(program_testing::WaitUntil(
      [&] {
        if (session.ShownWindow("Unlock").empty()) return true;
        if (looks++ % 100 == 0) {
          session.Xdo("windowfocus --sync " + prompt);
          session.Keys("Escape");
        }
        return false;
      },
      60))
      << session.Shot("6-prompt-stays");
  const fs::path root = dir / "ftp";
  EXPECT_TRUE(program_testing::WaitUntil([&] { return fs::exists(root / "photo_album.htm"); }, 120))
      << session.Shot("6-not-published");
  EXPECT_TRUE(fs::exists(root / "harbour.jpg"));
  EXPECT_TRUE(fs::exists(root / "meadow.jpg"));
  DesktopSession::Settle(1000);
  session.Shot("6-result");
  session.Keys("Return");  // the result box

  // The password is in the settings file, scrambled, and nowhere in clear.
  EXPECT_EQ(session.Quit(), 0);
  std::string scrambled = "s3cret";
  ASSERT_TRUE(ScramblePassword(scrambled, kPasswordKey, true));
  const std::string settings = ReadFile(session.Settings());
  EXPECT_NE(settings.find("\nPassword=" + scrambled), std::string::npos) << settings;
  EXPECT_EQ(settings.find("s3cret"), std::string::npos) << settings;
  ExpectQuietToolkit(session.Errors());
}

}  // namespace
