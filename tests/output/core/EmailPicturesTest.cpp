// E-mail of pictures: conversion into "Email Temp" under the cache folder and
// the hand-off to xdg-email: a stub on PATH, which checks that every
// attachment still exists after a pause and records its arguments, and the
// desktop's own xdg-email handing the message to a mail client of the test's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <set>
#include <thread>

#include "base/MessageReport.h"
#include "base/Profile.h"
#include "base/ShownName.h"
#include "platform/PathFunctions.h"
#include "platform/ProgramLauncher.h"

#include "output/core/EmailPictures.h"
#include "tests/output/core/OutputJobTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ManyPageTiff.h"
#include "tests/support/ScopedEnv.h"

namespace {

using namespace output_test;
using testing_support::ShellQuote;

class EmailPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    TrashHome();
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "src");
    setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
    m_oldPath = getenv("PATH");
  }
  void TearDown() override { setenv("PATH", m_oldPath.c_str(), 1); }
  // The stub: waits, then fails (exit 9) unless every --attach names an existing file.
  void InstallStub(int exitCode) {
    std::ofstream(dir / "bin/xdg-email")
        << "#!/bin/sh\nsleep 0.3\nlog=" << ShellQuote((dir / "mail.log").string())
        << "\n: > \"$log\"\nwhile [ $# -gt 0 ]; do\n  printf '%s\\n' \"$1\" >> \"$log\"\n"
           "  if [ \"$1\" = --attach ]; then shift; printf '%s\\n' \"$1\" >> \"$log\"; [ -f \"$1\" ] || exit 9; fi\n"
           "  shift\ndone\nexit "
        << exitCode << "\n";
    fs::permissions(dir / "bin/xdg-email", fs::perms::owner_all);
    setenv("PATH", ((dir / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
  }
  // A mail client known to the desktop's xdg-email by its name
  // (thunderbird), registered for mailto: in private XDG folders: xdg-email
  // hands it the attachments as one list, "attachment='A,B'", which it
  // reads up to the next '\'' and splits at ',' as such a client does,
  // telling of each file whether it is there.
  void InstallListClient() {
    const fs::path client = dir / "bin/thunderbird";
    std::ofstream(client) << "#!/bin/bash\n"
                             "[ \"$1\" = -compose ] || exit 5\n"
                             "list=\"${2#*attachment=\\'}\"; list=\"${list%%\\'*}\"\n"
                             "IFS=',' read -ra files <<< \"$list\"\n"
                             "out=\n"
                             "for f in \"${files[@]}\"; do\n"
                             "  if [ -f \"$f\" ]; then out+=\"found $f\"$'\\n'; else out+=\"missing $f\"$'\\n'; fi\n"
                             "done\n"
                             "printf '%s' \"$out\" > "
                          << ShellQuote((dir / "report").string()) << "\n";
    RegisterMailClient(client, "test-thunderbird");
  }
  // Makes the program `client` the desktop's mail client (mailto:) in the
  // private XDG folders dir/xdg-data and dir/xdg-config, as `id`.desktop.
  void RegisterMailClient(const fs::path& client, const std::string& id) {
    fs::permissions(client, fs::perms::owner_all);
    fs::create_directories(dir / "xdg-data/applications");
    fs::create_directories(dir / "xdg-config");
    std::ofstream(dir / "xdg-data/applications" / (id + ".desktop"))
        << "[Desktop Entry]\nType=Application\nName=Test Mail Client\nExec=" << client.string()
        << " %u\nMimeType=x-scheme-handler/mailto;\n";
    std::ofstream(dir / "xdg-config/mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/mailto=" << id << ".desktop\n";
  }
  // Hands the files to that client through the desktop's xdg-email (under
  // GNOME, a locale that is not UTF-8); its lines, one per file it was given.
  std::vector<std::string> HandOffThroughTheList(const std::vector<std::string>& files) {
    fs::remove(dir / "report");
    testing_support::ScopedEnv desktop("XDG_CURRENT_DESKTOP", "GNOME");
    testing_support::ScopedEnv data("XDG_DATA_HOME", (dir / "xdg-data").string());
    testing_support::ScopedEnv config("XDG_CONFIG_HOME", (dir / "xdg-config").string());
    testing_support::ScopedEnv locale("LC_ALL", "C");
    CMailHandOff handOff;
    EXPECT_TRUE(handOff.Start(files));
    EXPECT_EQ(handOff.Wait(), 0) << handOff.Errors();
    std::ifstream in(dir / "report");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::vector<std::string> Log() {
    std::ifstream in(dir / "mail.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  TempDir dir;
  std::string m_oldPath;
};

TEST_F(EmailPictures, AttachmentsOutliveTheHandOffAndTheNextStart) {
  InstallStub(0);
  ASSERT_TRUE(IsMailClientAvailable(true));
  WritePicture(dir / "src/a.png", 80, 60, 1);
  WritePicture(dir / "src/b.jpg", 80, 60, 2);
  WritePicture(dir / "src/c.png", 80, 60, 3);
  SHARING_FILE_OPTIONS options;
  options.strPrefix = "Holiday";
  options.nDigits = 2;
  options.nSizeLimit = 5;
  const std::string temp = (dir / "cache/pictoravell/Email Temp").string() + "/";
  EXPECT_EQ(GetEmailTempFolder(), temp);
  std::string send;
  const auto files = PrepareEmailAttachments(
      {(dir / "src/a.png").string(), (dir / "src/b.jpg").string(), (dir / "src/c.png").string()}, options, nullptr,
      nullptr, nullptr, &send);
  // A folder of this send's own in the work folder.
  ASSERT_EQ(send.rfind(temp, 0), 0u) << send;
  EXPECT_EQ(fs::path(send).parent_path().parent_path().string() + "/", temp);
  ASSERT_EQ(files, (std::vector<std::string>{send + "Holiday001.png", send + "Holiday002.jpg", send + "Holiday003.png"}));
  CMailHandOff handOff;
  ASSERT_TRUE(handOff.Start(files));
  EXPECT_EQ(handOff.Wait(), 0);  // the stub saw every file after its pause
  EXPECT_EQ(Log(), (std::vector<std::string>{"--utf8", "--attach", files[0], "--attach", files[1], "--attach", files[2]}));
  // The hand-off has ended, but the client may read the files later still.
  for (const std::string& file : files) EXPECT_TRUE(fs::exists(file)) << file;
  EXPECT_EQ(MailExitMessage(0), "");

  // One picture: no serial.
  options.nSizeLimit = 0;
  const auto one = PrepareEmailAttachments({(dir / "src/a.png").string()}, options, nullptr, nullptr, nullptr, &send);
  ASSERT_EQ(one, (std::vector<std::string>{send + "Holiday.png"}));
  const CImageFileRequest back = ReadBack(one[0]);
  EXPECT_EQ(back.m_nWidth, 80);  // already within 320x240

  // Start-up keeps what a client may still read.
  RemoveOldEmailSends();
  for (const std::string& file : files) EXPECT_TRUE(fs::exists(file)) << file;
  EXPECT_TRUE(fs::exists(one[0]));
}

// A work folder that is a link (the folder itself, or a link met inside it)
// is never followed: each send and start-up leaves the linked folder as it
// was, and a real folder takes the link's place.
TEST_F(EmailPictures, AWorkFolderThatIsALinkLeavesItsTargetIntact) {
  const fs::path precious = dir / "precious";
  fs::create_directories(precious / "inner");
  std::ofstream(precious / "letter.txt") << "keep";
  std::ofstream(precious / "inner/photo.jpg") << "keep";
  WritePicture(dir / "src/a.png", 40, 30, 1);
  for (const char* work : {"Email Temp", "Publish Temp"}) {
    const std::string folder = GetSharingWorkFolder(work);
    fs::create_directories(dir / "cache/pictoravell");
    fs::create_directory_symlink(precious, dir / "cache/pictoravell" / work);
    ASSERT_TRUE(PrepareWorkFolder(folder)) << work;
    EXPECT_FALSE(fs::is_symlink(dir / "cache/pictoravell" / work)) << work;
    EXPECT_TRUE(fs::is_directory(folder)) << work;
    // A link inside the work folder, cleared at the next preparation.
    fs::create_directory_symlink(precious, fs::path(folder) / "inside");
    ASSERT_TRUE(PrepareWorkFolder(folder)) << work;
    EXPECT_TRUE(fs::is_empty(folder)) << work;
    EXPECT_TRUE(fs::exists(precious / "letter.txt")) << work;
    EXPECT_TRUE(fs::exists(precious / "inner/photo.jpg")) << work;
    fs::remove_all(folder);
  }
  // Start-up's clearing of "Email Temp" removes the link only.
  fs::create_directory_symlink(precious, dir / "cache/pictoravell/Email Temp");
  RemoveOldEmailSends();
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "cache/pictoravell/Email Temp")));
  EXPECT_TRUE(fs::exists(precious / "letter.txt"));
  EXPECT_TRUE(fs::exists(precious / "inner/photo.jpg"));
  // A send works in a real folder, also when a link has taken the work
  // folder's place again.
  fs::create_directory_symlink(precious, dir / "cache/pictoravell/Email Temp");
  const auto files = PrepareEmailAttachments({(dir / "src/a.png").string()}, SHARING_FILE_OPTIONS(), nullptr, nullptr);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_FALSE(fs::is_symlink(dir / "cache/pictoravell/Email Temp"));
  EXPECT_EQ(fs::path(files[0]).parent_path().parent_path(), precious.parent_path() / "cache/pictoravell/Email Temp");
  EXPECT_FALSE(fs::exists(precious / "a.png"));
}

// The desktop's own xdg-email (a stand-in that returns at once as it does
// where the machine has none) under GNOME hands the message to the mail
// client through the desktop's opener and returns before the client has
// read anything. The client here, registered for mailto: in private XDG
// folders, reads its attachments two seconds after it starts. A second send
// and a start of the program meanwhile (a first copy elsewhere, or after a
// quit) leave every file for it; each picture is one attachment under its
// own name, a scan of three pages too. Names that are not UTF-8 or hold a
// newline or a backslash reach the client as their carried forms (two that
// come out alike numbered apart), also under a locale that is not UTF-8.
TEST_F(EmailPictures, EveryAttachmentIsThereWhenTheClientReadsItLate) {
  const fs::path reports = dir / "reports";
  fs::create_directories(reports);
  const fs::path client = dir / "mail-client";
  // The client reads its attachments only once the test has seen xdg-email
  // return, sent again and started over: a stand-in or desktop whose
  // xdg-email waits for the client is told as such instead of passing.
  const fs::path returned = dir / "xdg-email-returned";
  std::ofstream(client) << "#!/bin/bash\n"
                           "out=\n"
                           "for i in $(seq 600); do [ -e "
                        << ShellQuote(returned.string())
                        << " ] && break; sleep 0.1; done\n"
                           "[ -e "
                        << ShellQuote(returned.string())
                        << " ] || out+=\"xdg-email waited for the client\"$'\\n'\n"
                           "IFS='&' read -ra parts <<< \"${1#*\\?}\"\n"
                           "for p in \"${parts[@]}\"; do\n"
                           "  case \"$p\" in attach=*)\n"
                           "    f=\"${p#attach=}\"; f=\"${f#file://}\"; f=$(printf '%b' \"${f//%/\\\\x}\")\n"
                           "    if [ -f \"$f\" ] && cat \"$f\" > /dev/null; then out+=\"found $f\"$'\\n'; "
                           "else out+=\"missing $f\"$'\\n'; fi;;\n"
                           "  esac\n"
                           "done\n"
                           "r="
                        << ShellQuote((reports / "client").string())
                        << "-$$\nprintf '%s' \"$out\" > \"$r.part\" && mv \"$r.part\" \"$r\"\n";
  RegisterMailClient(client, "test-mail-client");
  if (FindProgramOnPath("xdg-email").empty()) {
    // The stand-in: hands the message to the client and returns at once.
    std::ofstream(dir / "bin/xdg-email") << "#!/bin/sh\nurl='mailto:?'\nsep=\nwhile [ $# -gt 0 ]; do\n"
                                            "  if [ \"$1\" = --attach ]; then shift; url=\"$url${sep}attach=$1\"; sep='&'; fi\n"
                                            "  shift\ndone\n"
                                         << ShellQuote(client.string()) << " \"$url\" > /dev/null 2>&1 &\nexit 0\n";
    fs::permissions(dir / "bin/xdg-email", fs::perms::owner_all);
    setenv("PATH", ((dir / "bin").string() + ":" + m_oldPath).c_str(), 1);
  }
  ASSERT_TRUE(IsMailClientAvailable(true));
  RecordProperty("xdg-email", FindProgramOnPath("xdg-email"));

  WritePicture(dir / "src/a.png", 40, 30, 1);
  ASSERT_TRUE(testing_support::WriteManyPageTiff((dir / "src/scan3.tif").string(), 3, 64, 48, COMPRESSION_LZW));
  WritePicture(dir / "src/b.png", 40, 30, 2);
  const struct Odd {
    const char* name;
    const char* attached;
  } odd[] = {{"caf\xe9 \xff.png", "caf\uFFFD \uFFFD.png"},
             {"caf\xe8 \xfe.png", "caf\uFFFD \uFFFD-1.png"},
             {"two\nlines.png", "two_lines.png"},
             {"back\\slash.png", "back_slash.png"}};
  std::vector<std::string> firstSources{(dir / "src/a.png").string(), (dir / "src/scan3.tif").string()};
  for (const Odd& o : odd) {
    WritePicture(dir / "src" / o.name, 40, 30, 3);
    firstSources.push_back((dir / "src" / o.name).string());
  }
  std::string firstFolder, secondFolder;
  const auto first = PrepareEmailAttachments(firstSources, {}, nullptr, nullptr, nullptr, &firstFolder);
  // One file per picture, under the picture's own name: the scan's first page.
  std::vector<std::string> expected{firstFolder + "a.png", firstFolder + "scan3.tif"};
  for (const Odd& o : odd) expected.push_back(firstFolder + o.attached);
  ASSERT_EQ(first, expected);
  std::set<std::string> inFolder;
  for (const auto& entry : fs::directory_iterator(firstFolder))
    if (entry.path().filename().string()[0] != '.') inFolder.insert(entry.path().string());
  EXPECT_EQ(inFolder, std::set<std::string>(first.begin(), first.end()));
  EXPECT_EQ(ReadBack(first[1]).GetFrameCount(), 1);

  const struct Desktop {
    const char* name;
    std::string value;
  } desktop[] = {{"XDG_CURRENT_DESKTOP", "GNOME"},
                 {"LC_ALL", "C"},
                 {"XDG_DATA_HOME", (dir / "xdg-data").string()},
                 {"XDG_CONFIG_HOME", (dir / "xdg-config").string()}};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved;
  for (const Desktop& d : desktop) {
    const char* old = getenv(d.name);
    saved.emplace_back(d.name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(d.name, d.value.c_str(), 1);
  }
  CMailHandOff firstHandOff, secondHandOff;
  const bool firstStarted = firstHandOff.Start(first);
  const int firstCode = firstHandOff.Wait();
  // A second send while the first client has not read its files yet.
  const auto second = PrepareEmailAttachments({(dir / "src/b.png").string()}, {}, nullptr, nullptr, nullptr, &secondFolder);
  const bool secondStarted = !second.empty() && secondHandOff.Start(second);
  const int secondCode = secondHandOff.Wait();
  for (const auto& [name, value] : saved)
    if (value) setenv(name, value->c_str(), 1); else unsetenv(name);
  ASSERT_TRUE(firstStarted);
  ASSERT_TRUE(secondStarted);
  EXPECT_EQ(firstCode, 0);
  EXPECT_EQ(secondCode, 0);
  EXPECT_NE(firstFolder, secondFolder);
  // The program starts again (a first copy on another display, or after a quit).
  RemoveOldEmailSends();
  std::ofstream(returned).close();

  auto reported = [&] {
    std::set<std::string> lines;
    int count = 0;
    for (const auto& entry : fs::directory_iterator(reports)) {
      if (entry.path().extension() == ".part") continue;
      ++count;
      std::ifstream in(entry.path());
      for (std::string line; std::getline(in, line);) lines.insert(line);
    }
    return std::make_pair(count, lines);
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (reported().first < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::set<std::string> found{"found " + second.at(0)};
  for (const std::string& file : first) found.insert("found " + file);
  EXPECT_EQ(reported().second, found);
}

// The desktop's xdg-email hands a client known to it (one named
// thunderbird) the attachments as a list that ',' and '\'' would cut: each
// name arrives whole, one with those and one that is not UTF-8 too.
TEST_F(EmailPictures, AClientGivenTheAttachmentListFindsEveryAttachment) {
  REQUIRE_TOOL("xdg-email");
  InstallListClient();
  std::vector<std::string> sources;
  for (const char* name : {"beach, sea.png", "it's mine.png", "caf\xe9.png", "plain.png"}) {
    WritePicture(dir / "src" / name, 20, 20, 1);
    sources.push_back((dir / "src" / name).string());
  }
  const auto files = PrepareEmailAttachments(sources, {}, nullptr, nullptr);
  ASSERT_EQ(files.size(), sources.size());
  std::vector<std::string> expected;
  for (const std::string& file : files) expected.push_back("found " + file);
  EXPECT_EQ(HandOffThroughTheList(files), expected);
}

// The same list, when the folder the sends go to holds a ',', a '\'' or a
// '\' in its path (the cache folder, XDG_CACHE_HOME="$HOME/o'brien cache";
// its real path counts, since xdg-email resolves links): the sends go where
// the list carries the path - the session's runtime folder, else a folder of
// this user's own in the temporary folder - and every attachment arrives.
// Where neither is carried, the send says that the client may find none.
TEST_F(EmailPictures, ASendFolderGoesWhereTheAttachmentListCarriesItsPath) {
  REQUIRE_TOOL("xdg-email");
  InstallListClient();
  fs::create_directories(dir / "o'brien real");
  fs::create_directory_symlink(dir / "o'brien real", dir / "cache link");
  for (const char* tmp : {"tmp", "a,tmp"}) fs::create_directories(dir / tmp);
  std::vector<std::string> sources;
  for (const char* name : {"it's mine.png", "plain.png"}) {
    WritePicture(dir / "src" / name, 20, 20, 1);
    sources.push_back((dir / "src" / name).string());
  }
  const std::string own = "pictoravell-" + std::to_string(::getuid());
  const struct Case {
    const char* what;
    fs::path cache, runtime, tmp, place;
    bool carried;
  } cases[] = {
      {"an apostrophe", dir / "o'brien cache", dir / "run", dir / "tmp", dir / "run/pictoravell", true},
      {"a comma, no runtime folder", dir / "beach, sea", "", dir / "tmp", dir / "tmp" / own, true},
      {"a backslash", dir / "back\\slash", dir / "run", dir / "tmp", dir / "run/pictoravell", true},
      {"a link to an apostrophe", dir / "cache link", dir / "run", dir / "tmp", dir / "run/pictoravell", true},
      {"carried", dir / "cache", dir / "run", dir / "tmp", dir / "cache/pictoravell", true},
      {"nothing carried", dir / "o'brien cache", dir / "it's run", dir / "a,tmp", dir / "o'brien cache/pictoravell", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::ScopedEnv cache("XDG_CACHE_HOME", c.cache.string());
    testing_support::ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime.string());
    if (c.runtime.empty()) unsetenv("XDG_RUNTIME_DIR");
    testing_support::ScopedEnv tmp("TMPDIR", c.tmp.string());
    const std::string base = (c.place / "Email Temp").string() + "/";
    EXPECT_EQ(GetEmailTempFolder(), base);
    testing_support::RecordingMessageSink sink;
    std::string folder;
    const auto files = PrepareEmailAttachments(sources, {}, nullptr, nullptr, nullptr, &folder);
    ASSERT_EQ(files.size(), sources.size());
    EXPECT_EQ(folder.rfind(base, 0), 0u) << folder;
    if (!c.carried) {
      ASSERT_EQ(sink.messages.size(), 1u);
      EXPECT_EQ(sink.messages[0].first, MESSAGE_WARNING);
      EXPECT_NE(sink.messages[0].second.find(ShownName(folder.substr(0, folder.size() - 1)) + ", whose path holds a character"),
                std::string::npos)
          << sink.messages[0].second;
      continue;
    }
    EXPECT_TRUE(sink.messages.empty()) << sink.messages.front().second;
    std::vector<std::string> expected;
    for (const std::string& file : files) expected.push_back("found " + file);
    EXPECT_EQ(HandOffThroughTheList(files), expected);
    if (c.place.parent_path() == dir / "tmp") {
      struct stat st {};
      EXPECT_EQ(::lstat(c.place.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
  }
}

// The names attachments take: a name the mail hand-off carries stays as it
// is; any other becomes one, and fits a file name with its extension.
TEST(CarriedFileTitle, EveryTitleBecomesOneTheMailHandOffCarries) {
  const struct {
    std::string title, carried;
  } cases[] = {
      {"Holiday 2004 (1)", "Holiday 2004 (1)"},
      {"caf\u00e9 \u65e5\u672c", "caf\u00e9 \u65e5\u672c"},
      {"caf\xe9 \xff", "caf\uFFFD \uFFFD"},
      {"two\nlines\t\x7f", "two_lines__"},
      {"back\\slash", "back_slash"},
      {"beach, sea and it's sun", "beach_ sea and it_s sun"},
      {"a/b", "a_b"},
      {"", "_"},
      {".", "_"},
      {"..", "_"},
      {std::string(248, 'L'), std::string(240, 'L')},
      {std::string(100, '\xff'), [] {
         std::string s;
         for (int i = 0; i < 80; ++i) s += "\uFFFD";
         return s;
       }()},
  };
  for (const auto& c : cases) {
    const std::string carried = CarriedFileTitle(c.title);
    EXPECT_EQ(carried, c.carried) << ShownName(c.title);
    EXPECT_EQ(ShownName(carried), carried) << ShownName(c.title);  // valid UTF-8, no control character
  }
  // A web server and its page carry commas and apostrophes; nothing else differs.
  EXPECT_EQ(CarriedFileTitle("beach, sea and it's sun", kCarriedTitleBytes, CarriedRoute::Web),
            "beach, sea and it's sun");
  EXPECT_EQ(CarriedFileTitle("caf\xe9, two\nl\\b/c", kCarriedTitleBytes, CarriedRoute::Web), "caf\uFFFD, two_l_b_c");
}

// Paths that xdg-email hands every client whole: each of their names is one
// that CarriedFileTitle leaves as it is.
TEST(CarriedFileTitle, APathIsCarriedWhenEachOfItsNamesIs) {
  const std::pair<std::string, bool> cases[] = {
      {"/home/anne/.cache/pictoravell/Email Temp/send-a1B2c3", true},
      {"/run/user/1000/caf\u00e9 \u65e5\u672c/", true},
      {"/", true},
      {"/home/o'brien/.cache", false},
      {"/home/x/beach, sea", false},
      {"/home/x/back\\slash", false},
      {"/home/caf\xe9", false},
      {"/home/two\nlines", false},
      {"/home/x/./y", false},
      {"/" + std::string(250, 'L') + "/z", true},
  };
  for (const auto& [path, carried] : cases) EXPECT_EQ(IsCarriedPath(path), carried) << ShownName(path);
}

// One attachment per picture, under its own name: an animation stays whole
// in its one GIF (also where the stored GIF export writes one file per
// frame), a file of pages gives its first page, however many it has, and
// says so.
TEST_F(EmailPictures, EachPictureIsOneAttachmentUnderItsOwnName) {
  InstallProfileStore(nullptr);
  WriteProfileInt("GIF export", "Save Single Image", 1);
  std::vector<CAnimFrame> frames(3);
  for (int k = 0; k < 3; ++k) {
    frames[static_cast<size_t>(k)].m_image = testing_support::MakeTestPicture(24, 16, static_cast<unsigned>(k + 1));
    frames[static_cast<size_t>(k)].m_nDelay = 10;
  }
  WriteFrames(dir / "src/anim.gif", frames, 24, 16);
  ASSERT_TRUE(testing_support::WriteManyPageTiff((dir / "src/scan3.tif").string(), 3, 64, 48, COMPRESSION_LZW));
  ASSERT_TRUE(testing_support::WriteManyPageTiff((dir / "src/feeder.tif").string(), 2000, 64, 48, COMPRESSION_LZW));
  const struct Case {
    const char* name;
    int frames;
  } cases[] = {{"anim.gif", 3}, {"scan3.tif", 1}, {"feeder.tif", 1}};
  std::vector<std::string> sources;
  for (const Case& c : cases) sources.push_back((dir / "src" / c.name).string());
  std::string folder;
  SHARING_FILE_OPTIONS options;
  options.nSizeLimit = 5;  // "Original Size"
  testing_support::RecordingMessageSink sink;
  const auto files = PrepareEmailAttachments(sources, options, nullptr, nullptr, nullptr, &folder);
  InstallProfileStore(nullptr);
  // The pages left out are said.
  std::vector<std::string> warnings;
  for (const auto& [level, text] : sink.messages)
    if (level != MESSAGE_INFO) warnings.push_back(text);
  EXPECT_EQ(warnings, (std::vector<std::string>{"scan3.tif: only page 1 of 3 is sent",
                                                "feeder.tif: only page 1 of 2000 is sent"}));
  std::vector<std::string> expected;
  for (const Case& c : cases) expected.push_back(folder + c.name);
  ASSERT_EQ(files, expected);
  size_t inFolder = 0;
  for (const auto& entry : fs::directory_iterator(folder)) inFolder += entry.path().filename().string()[0] != '.';
  EXPECT_EQ(inFolder, std::size(cases));
  for (size_t k = 0; k < std::size(cases); ++k) {
    const CImageFileRequest back = ReadBack(files[k]);
    EXPECT_EQ(back.GetFrameCount(), cases[k].frames) << cases[k].name;
  }
  // The first page, not another.
  const CImageFileRequest scan = ReadBack(files[1]);
  ASSERT_EQ(scan.GetFrameCount(), 1);
  const CRasterImage first = testing_support::MakeBlockPicture(64, 48, 0);
  EXPECT_EQ(std::memcmp(scan.m_frames[0].m_image.GetRow(20), first.GetRow(20), 64 * 3), 0);
}

// A send's folder goes only when it is old and the copy of the program that
// made it no longer runs: at start-up and before each send. Another copy
// still running (one started on another display) keeps its folders, however
// old; a copy that quit keeps them for a day (its client may still be open).
TEST_F(EmailPictures, ASendsFolderGoesOnlyWhenOldAndItsCopyNoLongerRuns) {
  WritePicture(dir / "src/a.png", 20, 20, 1);
  const pid_t running = child_process::Spawn({"sleep", "60"}, {}, (dir / "sleep.err").string());
  const pid_t quit = child_process::Spawn({"true"}, {}, (dir / "true.err").string());
  ASSERT_EQ(child_process::Wait(quit, 60), 0);
  enum Owner { THIS_COPY, OTHER_RUNNING_COPY, COPY_THAT_QUIT, NONE };
  struct Case {
    const char* name;
    Owner owner;
    bool old;
    bool kept;
  };
  const Case cases[] = {
      {"young, this copy's", THIS_COPY, false, true},
      {"old, this copy's", THIS_COPY, true, true},
      {"old, a running copy's", OTHER_RUNNING_COPY, true, true},
      {"young, a copy's that quit", COPY_THAT_QUIT, false, true},
      {"old, a copy's that quit", COPY_THAT_QUIT, true, false},
      {"young, without owner", NONE, false, true},
      {"old, without owner", NONE, true, false},
  };
  std::vector<std::string> folders;
  auto age = [](const std::string& path, bool old) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - (old ? std::chrono::hours(25) : std::chrono::hours(23)));
  };
  auto setUp = [&] {
    folders.clear();
    for (const Case& c : cases) {
      std::string folder;
      ASSERT_EQ(PrepareEmailAttachments({(dir / "src/a.png").string()}, {}, nullptr, nullptr, nullptr, &folder).size(),
                1u)
          << c.name;
      folders.push_back(folder);
    }
    // Owners and ages once all are made (each send sweeps first).
    for (size_t k = 0; k < std::size(cases); ++k) {
      const Case& c = cases[k];
      if (c.owner == OTHER_RUNNING_COPY) {
        ASSERT_TRUE(MarkSendFolderOwner(folders[k], running));
      } else if (c.owner == COPY_THAT_QUIT) {
        ASSERT_TRUE(MarkSendFolderOwner(folders[k], quit));
      }
      if (c.owner == NONE) fs::remove(folders[k] + ".owner");
      age(folders[k], c.old);
    }
  };
  auto check = [&](const char* when) {
    for (size_t k = 0; k < std::size(cases); ++k)
      EXPECT_EQ(fs::exists(folders[k] + "a.png"), cases[k].kept) << when << ": " << cases[k].name;
  };
  // Start-up.
  setUp();
  RemoveOldEmailSends();
  check("start-up");
  for (const std::string& folder : folders) EmptyFolder(folder, true);
  // The next send.
  setUp();
  std::string latest;
  ASSERT_EQ(PrepareEmailAttachments({(dir / "src/a.png").string()}, {}, nullptr, nullptr, nullptr, &latest).size(), 1u);
  check("the next send");
  // The other copy quits: its old folder goes at the next start.
  kill(running, SIGTERM);
  child_process::Wait(running, 10);
  RemoveOldEmailSends();
  EXPECT_FALSE(fs::exists(folders[2])) << cases[2].name;
  EXPECT_TRUE(fs::exists(latest + "a.png"));
  // A file or link left in the work folder goes when old, a link as a link.
  const fs::path temp = GetEmailTempFolder();
  std::ofstream(dir / "precious.txt") << "keep";
  fs::create_symlink(dir / "precious.txt", temp / "link");
  std::ofstream(temp / "loose.png") << "old";
  age((temp / "loose.png").string(), true);
  const timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) - 25 * 3600, 0}};
  utimensat(AT_FDCWD, (temp / "link").c_str(), times, AT_SYMLINK_NOFOLLOW);
  RemoveOldEmailSends();
  EXPECT_FALSE(fs::exists(fs::symlink_status(temp / "link")));
  EXPECT_FALSE(fs::exists(temp / "loose.png"));
  EXPECT_TRUE(fs::exists(dir / "precious.txt"));
}

// What xdg-email writes on stderr stays off the program's own and becomes
// the cause of the failure; without a word from it, its exit code says it.
TEST_F(EmailPictures, TheClientsOwnWordsAreTheCauseOfAFailure) {
  WritePicture(dir / "src/a.png", 20, 20, 1);
  const auto files = PrepareEmailAttachments({(dir / "src/a.png").string()}, {}, nullptr, nullptr);
  ASSERT_EQ(files.size(), 1u);
  struct Case {
    const char* script;
    int code;
    const char* text;
  };
  const Case cases[] = {
      {"echo 'xdg-email: no method available for opening the mail client' >&2; exit 3", 3,
       "Send Mail failed to send message: no method available for opening the mail client."},
      {"exit 3", 3, "Send Mail failed to send message: no program for it was found."},
  };
  for (const Case& c : cases) {
    std::ofstream(dir / "bin/xdg-email") << "#!/bin/sh\n" << c.script << "\n";
    fs::permissions(dir / "bin/xdg-email", fs::perms::owner_all);
    setenv("PATH", ((dir / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
    testing_support::StderrCapture stderrOfTheProgram;
    CMailHandOff handOff;
    ASSERT_TRUE(handOff.Start(files));
    const int code = handOff.Wait();
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(MailFailureText(code, handOff.Errors()), c.text);
    EXPECT_EQ(stderrOfTheProgram.Text(), "");
  }
}

TEST_F(EmailPictures, SizeLimitResizesAndKeepsTheFormat) {
  WritePicture(dir / "src/big.png", 1000, 500, 1);
  SHARING_FILE_OPTIONS options;
  options.nSizeLimit = 1;  // 640x480
  const auto files = PrepareEmailAttachments({(dir / "src/big.png").string()}, options, nullptr, nullptr);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(GetFileExtension(files[0]), ".png");
  const CImageFileRequest back = ReadBack(files[0]);
  EXPECT_EQ(back.m_nWidth, 640);
  EXPECT_EQ(back.m_nHeight, 320);
}

TEST_F(EmailPictures, ExitCodesAndAMissingClientGiveTheirMessages) {
  WritePicture(dir / "src/a.png", 20, 20, 1);
  const auto files = PrepareEmailAttachments({(dir / "src/a.png").string()}, {}, nullptr, nullptr);
  ASSERT_EQ(files.size(), 1u);
  for (const int code : {1, 2, 3, 4, 5}) {
    InstallStub(code);
    CMailHandOff handOff;
    ASSERT_TRUE(handOff.Start(files));
    int exitCode = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!handOff.Poll(&exitCode) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(exitCode, code);
    EXPECT_EQ(MailExitMessage(exitCode), "Send Mail failed to send message.");
  }
  setenv("PATH", (dir / "nothing").c_str(), 1);
  EXPECT_FALSE(IsMailClientAvailable(true));
  CMailHandOff handOff;
  EXPECT_FALSE(handOff.Start(files));
  EXPECT_EQ(MailExitMessage(-1), "Unable to load mail system support.");
}

TEST_F(EmailPictures, ExampleName) {
  EXPECT_EQ(MakeExampleName("", 3), "");
  EXPECT_EQ(MakeExampleName("Holiday", 2), "Holiday001");
  EXPECT_EQ(MakeExampleName("Trip", 0), "Trip1");
  EXPECT_EQ(MakeExampleName("x", 9), "x0000000001");
  // The name the files take.
  EXPECT_EQ(MakeExampleName("Mom's, \\best", 1), "Mom_s_ _best01");
  EXPECT_EQ(MakeExampleName("Mom's, \\best", 1, CarriedRoute::Web), "Mom's, _best01");
}

}  // namespace
