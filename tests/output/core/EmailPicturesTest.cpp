// E-mail of pictures: conversion into "Email Temp" under the cache folder and
// the hand-off to a stub xdg-email on PATH, which checks that every
// attachment still exists after a pause and records its arguments.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/PathFunctions.h"

#include "output/core/EmailPictures.h"
#include "tests/output/core/OutputJobTestSupport.h"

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
  std::vector<std::string> Log() {
    std::ifstream in(dir / "mail.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  TempDir dir;
  std::string m_oldPath;
};

TEST_F(EmailPictures, AttachmentsOutliveTheHandOffAndAreClearedAtTheNextSend) {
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
  ASSERT_TRUE(handOff.Start(files, send));
  EXPECT_EQ(handOff.Wait(), 0);  // the stub saw every file after its pause
  EXPECT_EQ(Log(), (std::vector<std::string>{"--attach", files[0], "--attach", files[1], "--attach", files[2]}));
  // The hand-off has ended: its files go.
  EXPECT_FALSE(fs::exists(send));
  EXPECT_EQ(MailExitMessage(0), "");

  // One picture: no serial.
  options.nSizeLimit = 0;
  const auto one = PrepareEmailAttachments({(dir / "src/a.png").string()}, options, nullptr, nullptr, nullptr, &send);
  ASSERT_EQ(one, (std::vector<std::string>{send + "Holiday.png"}));
  const CImageFileRequest back = ReadBack(one[0]);
  EXPECT_EQ(back.m_nWidth, 80);  // already within 320x240

  // Start-up clears what is left.
  ClearEmailTempFolder();
  EXPECT_FALSE(fs::exists(temp));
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
  ClearEmailTempFolder();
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

// A second send while the first one's client still runs: each keeps its own
// files until its own hand-off has ended. The stand-in client waits to be
// let go, then checks that its attachments are there (exit 9 if not).
TEST_F(EmailPictures, ASecondSendLeavesTheFirstOnesFilesUntilItsClientEnds) {
  const fs::path go = dir / "go";
  std::ofstream(dir / "bin/xdg-email") << "#!/bin/sh\nwhile [ ! -e " << ShellQuote(go.string())
                                       << " ]; do sleep 0.05; done\nwhile [ $# -gt 0 ]; do\n"
                                          "  if [ \"$1\" = --attach ]; then shift; [ -f \"$1\" ] || exit 9; fi\n"
                                          "  shift\ndone\nexit 0\n";
  fs::permissions(dir / "bin/xdg-email", fs::perms::owner_all);
  setenv("PATH", ((dir / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
  WritePicture(dir / "src/a.png", 40, 30, 1);
  WritePicture(dir / "src/b.png", 40, 30, 2);
  std::string firstFolder, secondFolder;
  const auto first =
      PrepareEmailAttachments({(dir / "src/a.png").string()}, {}, nullptr, nullptr, nullptr, &firstFolder);
  ASSERT_EQ(first.size(), 1u);
  CMailHandOff firstHandOff;
  ASSERT_TRUE(firstHandOff.Start(first, firstFolder));
  const auto second =
      PrepareEmailAttachments({(dir / "src/b.png").string()}, {}, nullptr, nullptr, nullptr, &secondFolder);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(firstFolder, secondFolder);
  EXPECT_TRUE(fs::exists(first[0]));
  CMailHandOff secondHandOff;
  ASSERT_TRUE(secondHandOff.Start(second, secondFolder));
  std::ofstream(go.string()) << "go";
  EXPECT_EQ(firstHandOff.Wait(), 0);
  EXPECT_FALSE(fs::exists(firstFolder));
  EXPECT_EQ(secondHandOff.Wait(), 0);
  EXPECT_FALSE(fs::exists(secondFolder));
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
}

}  // namespace
