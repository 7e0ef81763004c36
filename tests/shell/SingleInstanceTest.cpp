// The program started as separate processes on the test's X display: the
// first start runs, later starts hand their command lines over and end.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/ResultCodes.h"
#include "formats/ImageFile.h"
#include "platform/CommandLineSplitter.h"
#include "platform/InstanceChannel.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/TestSupport.h"

namespace {

using child_process::WriteTinyBmp;
using testing_support::TempDir;

class SingleInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* program = std::getenv("PICTORAVELL_PROGRAM");
    if (!program) GTEST_SKIP() << "PICTORAVELL_PROGRAM is not set";
    m_program = program;
    m_env = {
        {"PICTORAVELL_INSTANCE", "single-" + std::to_string(getpid()) + "-" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name()},
        {"XDG_RUNTIME_DIR", m_dir.path().string()},
        {"PICTORAVELL_CONFIG", (m_dir / "settings.conf").string()},
        {"PICTORAVELL_OPEN_LOG", (m_dir / "open.log").string()},
    };
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp", "with space.bmp"}) WriteTinyBmp(m_dir / name);
  }

  void TearDown() override {
    for (pid_t pid : m_running) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    // A killed first instance leaves its shared block behind.
    if (!m_env.empty()) shm_unlink(("/pictoravell-" + m_env[0].second + "-" + std::to_string(getuid())).c_str());
  }

  // Starts the program in the test folder with the given arguments.
  // `more` adds to the environment; with errFile its error output goes there.
  pid_t Start(const std::vector<std::string>& args, int exitAfterMs = 60000, bool withDisplay = true,
              const std::vector<std::pair<std::string, std::string>>& more = {}, const std::string& errFile = "") {
    const pid_t pid = fork();
    if (pid == 0) {
      for (const auto& [name, value] : m_env) setenv(name.c_str(), value.c_str(), 1);
      for (const auto& [name, value] : more) setenv(name.c_str(), value.c_str(), 1);
      if (!errFile.empty() && !std::freopen(errFile.c_str(), "w", stderr)) _exit(125);
      if (!withDisplay) unsetenv("DISPLAY");
      setenv("PICTORAVELL_EXIT_AFTER_MS", std::to_string(exitAfterMs).c_str(), 1);
      if (chdir(m_dir.path().c_str()) != 0) _exit(126);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(m_program.c_str()));
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(m_program.c_str(), argv.data());
      _exit(127);
    }
    m_running.push_back(pid);
    return pid;
  }

  // Waits for the process to end (bounded); its exit status, or -1.
  int Wait(pid_t pid, int ms = 60000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        std::erase(m_running, pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (std::chrono::steady_clock::now() > deadline) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  void Kill(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::erase(m_running, pid);
  }

  std::vector<std::string> LogLines() const {
    std::ifstream in(m_dir / "open.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  bool Logged(const std::string& line) const { return child_process::LogHolds(m_dir / "open.log", line); }

  // Waits until the log holds the line (bounded: WaitLimitMs).
  bool WaitForLog(const std::string& line, int ms = 20000) const {
    return child_process::WaitForLogLine(m_dir / "open.log", line, static_cast<int>(testing_support::WaitLimitMs(ms)));
  }

  std::vector<std::string> ForwardedLines() const {
    std::vector<std::string> lines;
    for (const auto& l : LogLines())
      if (l.rfind("line ", 0) == 0) lines.push_back(l.substr(5));
    return lines;
  }

  std::string Path(const std::string& name) const { return (m_dir / name).string(); }

  TempDir m_dir;
  std::string m_program;
  std::vector<std::pair<std::string, std::string>> m_env;
  std::vector<pid_t> m_running;
};

TEST_F(SingleInstance, SecondStartHandsItsFileToTheFirst) {
  const pid_t first = Start({"a.bmp", "b.bmp"});
  ASSERT_TRUE(WaitForLog("open " + Path("b.bmp")));
  std::vector<std::string> asked;  // the files asked for, in the order given
  for (const auto& line : LogLines())
    if (line.rfind("open ", 0) == 0) asked.push_back(line);
  EXPECT_EQ(asked, (std::vector<std::string>{"open " + Path("a.bmp"), "open " + Path("b.bmp")}));
  EXPECT_TRUE(Logged("opened " + Path("a.bmp")));

  const pid_t second = Start({"c.bmp"});
  EXPECT_EQ(Wait(second), 0);
  EXPECT_TRUE(Logged("open " + Path("c.bmp")));  // handled before the second start ended
  const auto forwarded = ForwardedLines();
  ASSERT_EQ(forwarded.size(), 1u);
  CCommandLineSplitter split(forwarded[0]);
  ASSERT_EQ(split.GetCount(), 2);
  EXPECT_EQ(split[1], Path("c.bmp"));  // absolute: the first instance has another folder

  // Without arguments the first instance only comes to the front.
  const pid_t third = Start({});
  EXPECT_EQ(Wait(third), 0);
  EXPECT_EQ(ForwardedLines().size(), 2u);
  EXPECT_EQ(CCommandLineSplitter(ForwardedLines()[1]).GetCount(), 1);
  EXPECT_EQ(Wait(first, 100), -1);  // still running
}

// A later start that waits longer than it waits quietly for a running copy
// that is only opening the files it was started with says just that (no
// dialog is open there), then hands its file over and ends.
TEST_F(SingleInstance, ALaterStartWaitingForARunningCopyThatOpensFilesSaysSo) {
  // Pictures that take the running copy a while to open, one after another.
  {
    CImageFileRequest write;
    write.m_strFileName = Path("big0.jpg");
    write.m_nWidth = 6000;
    write.m_nHeight = 4000;
    write.m_frames.resize(1);
    write.m_frames[0].m_image = testing_support::MakeTestPicture(6000, 4000);
    ASSERT_EQ(WriteImageFile(&write, 1, nullptr, nullptr), IMAGEIO_OK);
  }
  std::vector<std::string> big = {"big0.jpg"};
  for (int i = 1; i < 6; ++i) {
    big.push_back("big" + std::to_string(i) + ".jpg");
    std::filesystem::copy_file(m_dir / "big0.jpg", m_dir / big.back());
  }
  const pid_t first = Start(big);
  ASSERT_TRUE(WaitForLog("open " + Path("big0.jpg")));
  const std::string err = (m_dir / "later.err").string();
  const pid_t later = Start({"c.bmp"}, 60000, true, {{"PICTORAVELL_FORWARD_NOTICE_MS", "100"}}, err);
  EXPECT_EQ(Wait(later), 0);
  std::ifstream in(err);
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(said.find("the running copy has not answered yet (it is opening files); waiting for it"),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("dialog"), std::string::npos) << said;
  for (const std::string& name : big) EXPECT_TRUE(Logged("open " + Path(name))) << name;
  EXPECT_TRUE(Logged("open " + Path("c.bmp")));
  Kill(first);
}

TEST_F(SingleInstance, StartAfterTheFirstWasKilledBecomesTheFirst) {
  const pid_t first = Start({"a.bmp"});
  ASSERT_TRUE(WaitForLog("open " + Path("a.bmp")));
  Kill(first);
  const pid_t next = Start({"d.bmp"}, 1500);
  ASSERT_TRUE(WaitForLog("open " + Path("d.bmp")));
  EXPECT_TRUE(ForwardedLines().empty());  // opened on its own, not handed over
  EXPECT_EQ(Wait(next), 0);               // and ends by itself
}

TEST_F(SingleInstance, TwoLaterStartsAtOnceBothGetThroughIntact) {
  const pid_t first = Start({});
  ASSERT_TRUE(WaitForLog("ready"));
  const std::string longName = std::string(200, 'x') + ".bmp";
  WriteTinyBmp(m_dir / longName);
  const pid_t one = Start({"with space.bmp", "a.bmp"});
  const pid_t two = Start({longName, "-flag", "b.bmp"});
  EXPECT_EQ(Wait(one), 0);
  EXPECT_EQ(Wait(two), 0);
  const auto forwarded = ForwardedLines();
  ASSERT_EQ(forwarded.size(), 2u);
  std::vector<std::vector<std::string>> args;
  for (std::size_t i = 0; i < forwarded.size(); ++i) {
    CCommandLineSplitter split(forwarded[i]);
    args.emplace_back(split.Arguments().begin() + 1, split.Arguments().end());
  }
  const std::vector<std::string> expectOne = {Path("with space.bmp"), Path("a.bmp")};
  const std::vector<std::string> expectTwo = {Path(longName), "-flag", Path("b.bmp")};
  EXPECT_TRUE((args[0] == expectOne && args[1] == expectTwo) || (args[0] == expectTwo && args[1] == expectOne));
  for (const auto& name : {"with space.bmp", "a.bmp", "b.bmp"}) EXPECT_TRUE(Logged("open " + Path(name))) << name;
  EXPECT_TRUE(Logged("open " + Path(longName)));
  EXPECT_EQ(Wait(first, 100), -1);
}

// A start while the running copy is closing (its window already taken out of
// the block, so it takes no more lines) waits for it to end and then opens
// its files itself: nothing given to it is dropped.
TEST_F(SingleInstance, AStartWhileTheRunningCopyClosesOpensItsFilesOnceItHasEnded) {
  // The closing copy is played by this process: ready, with no window.
  std::vector<std::pair<std::string, std::string>> saved;
  for (const auto& [name, value] : m_env) {
    const char* old = std::getenv(name.c_str());
    saved.emplace_back(name, old ? old : "");
    setenv(name.c_str(), value.c_str(), 1);
  }
  auto closing = std::make_unique<CInstanceChannel>();
  const bool opened = closing->Open(DefaultInstanceName());
  for (const auto& [name, value] : saved) value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
  ASSERT_TRUE(opened);
  ASSERT_TRUE(closing->IsFirstInstance());
  closing->SetReady(1);

  const pid_t later = Start({"d.bmp"}, 3000);
  // The later start attaches and waits; it must not end with its file unopened.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (closing->GetAttachedCount() < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  ASSERT_EQ(Wait(later, 10), -1) << "the later start ended while the running copy was closing";
  closing.reset();  // the running copy ends

  EXPECT_TRUE(WaitForLog("open " + Path("d.bmp")));
  EXPECT_TRUE(ForwardedLines().empty());  // opened on its own
  EXPECT_EQ(Wait(later), 0);
}

TEST_F(SingleInstance, AFailingForwardedFileStopsOnlyTheRestOfItsLine) {
  const pid_t first = Start({});
  ASSERT_TRUE(WaitForLog("ready"));
  // A later start needs no display: it hands over before the toolkit starts.
  EXPECT_EQ(Wait(Start({"missing.bmp", "a.bmp"}, 60000, false)), 0);
  EXPECT_TRUE(Logged("open " + Path("missing.bmp")));
  EXPECT_FALSE(Logged("open " + Path("a.bmp")));
  EXPECT_EQ(Wait(Start({"b.bmp"})), 0);  // the program keeps running and takes the next line
  EXPECT_TRUE(Logged("open " + Path("b.bmp")));
  EXPECT_EQ(Wait(first, 100), -1);
}

// Far more than the channel's block carries - 120 paths of about 110 bytes
// each, six times the block - reaches the running copy whole (by a file of names, which it
// removes): every file opens, in order. A file that fails among them is
// said in the window, and so are the files left unopened after it.
TEST_F(SingleInstance, ManyLongPathsAllReachTheRunningCopy) {
  const pid_t first = Start({});
  ASSERT_TRUE(WaitForLog("ready"));
  const std::string folder = "a-folder-whose-name-makes-every-path-long";
  std::filesystem::create_directory(m_dir / folder);
  std::vector<std::string> relative, absolute;
  for (int i = 0; i < 120; ++i) {
    char name[80];
    std::snprintf(name, sizeof name, "%s/picture-number-%03d-of-the-set.bmp", folder.c_str(), i);
    WriteTinyBmp(m_dir / name);
    relative.push_back(name);
    absolute.push_back(Path(name));
  }
  ASSERT_GE(absolute[0].size(), 100u);
  const pid_t second = Start(relative, 60000, false);
  EXPECT_EQ(Wait(second, 180000), 0);
  EXPECT_TRUE(Logged("names 120"));
  std::vector<std::string> opened;
  for (const auto& line : LogLines())
    if (line.rfind("open " + Path(folder), 0) == 0) opened.push_back(line.substr(5));
  EXPECT_EQ(opened, absolute);
  // The file of names is gone.
  for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
    EXPECT_EQ(entry.path().filename().string().find(".names."), std::string::npos) << entry.path();

  // 60 more, the tenth of them missing: reported, and the 50 after it named.
  std::vector<std::string> more(absolute.begin(), absolute.begin() + 60);
  more[9] = Path(folder + "/missing.bmp");
  EXPECT_EQ(Wait(Start(more, 60000, false), 180000), 0);
  EXPECT_TRUE(Logged("failed " + more[9]));
  bool told = false;
  for (const auto& line : LogLines())
    if (line.rfind("message After " + more[9] + " failed, 50 more files were not opened: " + more[10], 0) == 0)
      told = true;
  EXPECT_TRUE(told);
  EXPECT_EQ(Wait(first, 100), -1);
}

// A name starting with '-' that is a file in the later start's folder
// reaches the running copy as a file; "--" makes any name a file; an
// option the program does not have is said in the running window.
TEST_F(SingleInstance, DashNamesReachTheRunningCopyAsFiles) {
  const pid_t first = Start({});
  ASSERT_TRUE(WaitForLog("ready"));
  WriteTinyBmp(m_dir / "-rf.bmp");
  WriteTinyBmp(m_dir / "-");
  EXPECT_EQ(Wait(Start({"-rf.bmp", "-q", "--", "-"}, 60000, false)), 0);
  EXPECT_TRUE(Logged("open " + Path("-rf.bmp")));
  EXPECT_TRUE(Logged("open " + Path("-")));
  bool told = false;
  for (const auto& line : LogLines())
    if (line.rfind("message \"-q\" is no option of Pictoravell", 0) == 0) told = true;
  EXPECT_TRUE(told);
  EXPECT_EQ(Wait(first, 100), -1);
}

TEST_F(SingleInstance, AFileThatCannotBeOpenedAtStartUpIsReportedAndTheProgramRuns) {
  const pid_t first = Start({"missing.bmp", "a.bmp"}, 1000);
  ASSERT_TRUE(WaitForLog("ready"));
  EXPECT_TRUE(Logged("failed " + Path("missing.bmp")));
  EXPECT_TRUE(Logged("open " + Path("a.bmp")));
  EXPECT_FALSE(Logged("failed " + Path("a.bmp")));
  EXPECT_EQ(Wait(first), 0);
  // The channel is free again for the next start.
  const pid_t next = Start({"b.bmp"}, 1000);
  ASSERT_TRUE(WaitForLog("open " + Path("b.bmp")));
  EXPECT_EQ(Wait(next), 0);
}

// A later start while the running copy shows a modal dialog (File Open,
// Ctrl+O) for longer than the start waits quietly: it says that it waits
// and goes on waiting; once the dialog closes, everything it handed over
// opens - a line too long for the block (its file of names is not removed
// under the running copy) and a short one alike - and it ends with 0.
struct BusyCase {
  const char* name;
  int files;
};
void PrintTo(const BusyCase& c, std::ostream* os) { *os << c.name; }

class HandOverWhileADialogIsOpen : public ::testing::TestWithParam<BusyCase> {};

TEST_P(HandOverWhileADialogIsOpen, NothingIsLost) {
  const BusyCase c = GetParam();
  if (!std::getenv("PICTORAVELL_PROGRAM")) GTEST_SKIP() << "PICTORAVELL_PROGRAM is not set";
  for (const char* tool : {"Xvfb", "openbox", "xprop", "xdotool"}) REQUIRE_TOOL(tool);
  using program_testing::DesktopSession;
  TempDir dir;
  DesktopSession desk(dir, std::string("busy-") + c.name);
  ASSERT_TRUE(desk.Ready());
  const std::string log = (dir.path() / "open.log").string();
  const program_testing::Environment env = {
      {"PICTORAVELL_INSTANCE", std::string("busy-") + c.name + "-" + std::to_string(getpid())},
      {"PICTORAVELL_OPEN_LOG", log},
  };
  auto logged = [&](const std::string& line) { return child_process::LogHolds(log, line); };
  auto waitFor = [](const std::function<bool()>& done, int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  };
  desk.Start(env);
  ASSERT_TRUE(waitFor([&] { return logged("ready"); }, 30000));
  ASSERT_FALSE(desk.WaitForWindow("^Pictoravell$").empty());
  desk.Keys("ctrl+o");
  ASSERT_FALSE(desk.WaitForWindow("^Open File$").empty());

  // The files, named by long paths: 20 of them pass what the block carries.
  const std::filesystem::path folder = desk.Home() / "a-folder-whose-name-makes-every-path-rather-long-indeed";
  std::filesystem::create_directories(folder);
  std::vector<std::string> files;
  for (int i = 0; i < c.files; ++i) {
    char name[80];
    std::snprintf(name, sizeof name, "picture-number-%03d-of-the-set-handed-over.bmp", i);
    WriteTinyBmp(folder / name);
    files.push_back((folder / name).string());
  }
  std::vector<std::string> argv = {std::getenv("PICTORAVELL_PROGRAM")};
  argv.insert(argv.end(), files.begin(), files.end());
  program_testing::Environment later = desk.DesktopEnvironment();
  later.insert(later.end(), env.begin(), env.end());
  later.emplace_back("PICTORAVELL_FORWARD_NOTICE_MS", "300");
  const std::string err = (dir.path() / "later.err").string();
  const pid_t sender = program_testing::Spawn(argv, later, err);
  // It says it waits, and why, and waits on, well past its bound.
  EXPECT_TRUE(waitFor([&] { return program_testing::ReadFile(err).find("waiting for it") != std::string::npos; },
                      20000))
      << program_testing::ReadFile(err);
  EXPECT_NE(program_testing::ReadFile(err).find("(a dialog is open there)"), std::string::npos)
      << program_testing::ReadFile(err);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  int status = 0;
  EXPECT_EQ(waitpid(sender, &status, WNOHANG), 0) << "the later start ended while the dialog was up";
  for (const auto& file : files) EXPECT_FALSE(logged("open " + file)) << file;

  desk.Keys("Escape");
  EXPECT_EQ(program_testing::Wait(sender, 60), 0) << program_testing::ReadFile(err);
  for (const auto& file : files) EXPECT_TRUE(logged("open " + file)) << file;
  std::ifstream in(log);
  for (std::string l; std::getline(in, l);) EXPECT_EQ(l.find("cannot be read"), std::string::npos) << l;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "run"))
    EXPECT_EQ(entry.path().filename().string().find(".names."), std::string::npos) << entry.path();
  program_testing::ExpectQuietToolkit(desk.Errors());
}

INSTANTIATE_TEST_SUITE_P(LongAndShortLines, HandOverWhileADialogIsOpen,
                         ::testing::Values(BusyCase{"TwentyFilesByAFileOfNames", 20}, BusyCase{"OneFile", 1}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
