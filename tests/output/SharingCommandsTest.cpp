// The sharing jobs under the progress dialog: Cancel stops the album after
// the current picture, the result is reported and the page opened; e-mail
// hands over without waiting and reports a failing client when it ends.

#include <gtest/gtest.h>
#include <wx/app.h>

#include <sys/stat.h>

#include <fstream>
#include <set>

#include "base/MessageReport.h"
#include "base/Profile.h"
#include "output/SharingCommands.h"
#include "output/EmailDialog.h"
#include "shell/EventPump.h"
#include "shell/ModalDialog.h"
#include <wx/textctrl.h>
#include <wx/choice.h>
#include "shell/ProgressDialog.h"
#include "tests/output/core/OutputJobTestSupport.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/DamagedPictures.h"
#include "tests/support/ManyPageTiff.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/WxTestSupport.h"

namespace {

using namespace output_test;
using shell_testing::FrameFixture;
using testing_support::PumpUntil;
using testing_support::AnswerMessageBoxes;
using testing_support::ShellQuote;

class SharingCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "src");
    m_oldPath = getenv("PATH");
    // The stand-ins are the only helpers there are: the desktop's own opener
    // and mail client, installed or not, are never found.
    setenv("PATH", (dir / "bin").c_str(), 1);
    for (int i = 0; i < 3; ++i) {
      const fs::path p = dir / "src" / ("p" + std::to_string(i) + ".png");
      WritePicture(p, 60, 40, static_cast<unsigned>(i + 1));
      paths.push_back(p.string());
    }
  }
  void TearDown() override { setenv("PATH", m_oldPath.c_str(), 1); }
  void Stub(const char* name, const std::string& body) {
    std::ofstream(dir / "bin" / name) << "#!/bin/sh\nPATH=/usr/bin:/bin\n" << body;
    fs::permissions(dir / "bin" / name, fs::perms::owner_all);
  }
  // A page opener that notes the page it was given in `opened` (whole, once
  // it is done), so that a test can wait for it: the test's folder, the
  // opener's among them, goes when the test ends.
  fs::path RecordingOpener() {
    const fs::path log = dir / "opened";
    Stub("xdg-open", "printf '%s\\n' \"$1\" > " + ShellQuote(log.string() + ".tmp") + " && mv " +
                         ShellQuote(log.string() + ".tmp") + " " + ShellQuote(log.string()) + "\n");
    return log;
  }
  // The page the opener was given; empty when it did not run in time.
  std::string WaitForOpener(const fs::path& log) {
    if (!PumpUntil([&] { return fs::exists(log); }, 10000)) return {};
    std::ifstream in(log);
    std::string page;
    std::getline(in, page);
    return page;
  }
  TempDir dir;
  testing_support::ScopedEnv m_cache{"XDG_CACHE_HOME", (dir / "cache").string()};
  std::vector<std::string> paths;
  std::string m_oldPath;
};

// The names in a folder.
std::set<std::string> Listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// A JPEG cut short: read only in part.
fs::path WriteCutJpeg(const fs::path& path) {
  WritePicture(path, 60, 40, 7);
  testing_support::WriteFileBytes(path, testing_support::CutTo(testing_support::ReadFileBytes(path), 60));
  return path;
}

void CancelSoon() {
  wxTheApp->CallAfter([] {
    if (g_pProgressDialog) g_pProgressDialog->Cancel();
  });
}

TEST_F(SharingCommands, AlbumCancelKeepsWhatWasWrittenReportsAndOpensThePage) {
  FrameFixture f;
  CEventPump pump;
  pump.Install();
  const fs::path log = dir / "open.log";
  Stub("xdg-open", "printf '%s\\n' \"$1\" > " + ShellQuote(log.string()) + "\n");
  testing_support::RecordingMessageSink sink;
  AnswerMessageBoxes boxes([](const auto&) { return wxID_OK; });
  HTML_ALBUM_OPTIONS options;
  options.strFolder = (dir / "album").string();
  HTML_ALBUM_RESULT result;
  CancelSoon();
  ASSERT_TRUE(GenerateHtmlAlbum(f.frame, paths, options, &result));
  EXPECT_TRUE(result.bCancelled);
  EXPECT_EQ(result.nPublished, 1);
  EXPECT_EQ(g_pProgressDialog, nullptr);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  const std::string said = "1 picture has been written to the folder " + (dir / "album").string() + " successfully.";
  EXPECT_EQ(boxes.boxes[0].message, said);
  EXPECT_TRUE(boxes.boxes[0].style & wxICON_INFORMATION);
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0], std::make_pair(static_cast<int>(MESSAGE_INFO), said));
  ASSERT_TRUE(PumpUntil([&] { return fs::exists(log) && fs::file_size(log) > 0; }, 10000));
  std::ifstream in(log);
  std::string opened;
  std::getline(in, opened);
  EXPECT_EQ(opened, (dir / "album/index.html").string());
}

TEST_F(SharingCommands, AlbumOfAScriptNamedPictureLinksToItAsAFile) {
  FrameFixture f;
  CEventPump pump;
  pump.Install();
  const fs::path opened = RecordingOpener();
  testing_support::RecordingMessageSink sink;
  AnswerMessageBoxes boxes([](const auto&) { return wxID_OK; });
  const fs::path hostile = dir / "src" / "javascript:alert(document.domain).png";
  WritePicture(hostile, 60, 40, 9);
  HTML_ALBUM_OPTIONS options;
  options.strFolder = (dir / "album").string();
  HTML_ALBUM_RESULT result;
  ASSERT_TRUE(GenerateHtmlAlbum(f.frame, {hostile.string()}, options, &result));
  ASSERT_TRUE(result.bIndexWritten);
  std::ifstream in(dir / "album/index.html", std::ios::binary);
  const std::string html(std::istreambuf_iterator<char>(in), {});
  EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos) << html;
  const std::vector<std::string> links = PageLinks(html);
  ASSERT_EQ(links.size(), 3u) << html;  // the picture, its thumbnail, the footer
  EXPECT_EQ(links[0], "javascript%3Aalert(document.domain).jpg");
  EXPECT_EQ(links[2], "sm-javascript%3Aalert(document.domain).jpg");
  for (const std::string& link : {links[0], links[2]}) {
    EXPECT_FALSE(ReadsAsScheme(link)) << link;
    std::string file = link;
    file.replace(file.find("%3A"), 3, ":");
    EXPECT_TRUE(fs::exists(dir / "album" / file)) << file;
  }
  EXPECT_EQ(WaitForOpener(opened), (dir / "album/index.html").string());
}

TEST_F(SharingCommands, EmailHandsOverWithoutWaitingAndReportsAFailingClient) {
  FrameFixture f;
  CEventPump pump;
  pump.Install();
  const fs::path log = dir / "mail.log";
  const fs::path started = dir / "started";
  Stub("xdg-email", ": > " + ShellQuote(started.string()) + "\nsleep 2\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + ShellQuote(log.string()) +
                        "\nexit 4\n");
  testing_support::RecordingMessageSink sink;
  // Cancel: nothing is handed over.
  CancelSoon();
  EXPECT_FALSE(EmailPictures(f.frame, paths, {}));
  testing_support::PumpFor(300);
  EXPECT_FALSE(fs::exists(started));
  // A full run returns before the client ends; its exit code is reported later.
  ASSERT_TRUE(EmailPictures(f.frame, paths, {}));
  EXPECT_FALSE(fs::exists(log));  // the client is still running
  EXPECT_TRUE(sink.messages.empty());
  ASSERT_TRUE(PumpUntil([&] { return !sink.messages.empty(); }, 10000));
  EXPECT_EQ(sink.messages[0].second, "Send Mail failed to send message: the program for it failed.");
  std::ifstream in(log);
  std::vector<std::string> args;
  for (std::string line; std::getline(in, line);) args.push_back(line);
  ASSERT_EQ(args.size(), 7u);
  EXPECT_EQ(args[0], "--utf8");
  EXPECT_EQ(args[1], "--attach");
  // The send's own folder in the work folder, kept after xdg-email has
  // ended (a client may read it later).
  EXPECT_EQ(fs::path(args[2]).parent_path().parent_path().string() + "/", GetEmailTempFolder());
  EXPECT_EQ(fs::path(args[2]).filename(), "p0.png");
  EXPECT_TRUE(fs::exists(args[2]));
  // No client: the load failure at once.
  fs::remove(dir / "bin/xdg-email");
  sink.messages.clear();
  EXPECT_FALSE(EmailPictures(f.frame, paths, {}));
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].second, "Unable to load mail system support.");
}

TEST_F(SharingCommands, SendEmailCommandAsksThenHandsTheRenamedPicturesOver) {
  FrameFixture f;
  CEventPump pump;
  pump.Install();
  InstallProfileStore(nullptr);
  const fs::path log = dir / "mail.log";
  Stub("xdg-email", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + ShellQuote(log.string()) + ".tmp && mv " +
                        ShellQuote(log.string()) + ".tmp " + ShellQuote(log.string()) + "\n");
  testing_support::RecordingMessageSink sink;
  CModalDialogHook hook([&](wxDialog& d) {
    static_cast<wxTextCtrl*>(d.FindWindow(CEmailDialog::IDC_PREFIX))->SetValue("Holiday");
    auto* digits = static_cast<wxChoice*>(d.FindWindow(CEmailDialog::IDC_DIGITS));
    digits->SetSelection(2);
    static_cast<CEmailDialog&>(d).UpdateExample();
    EXPECT_EQ(static_cast<CEmailDialog&>(d).GetExample(), "Holiday001");
    return wxID_OK;
  });
  ASSERT_TRUE(SendEmailCommand(f.frame, paths));
  ASSERT_TRUE(PumpUntil([&] { return fs::exists(log); }, 10000));
  std::ifstream in(log);
  std::vector<std::string> args;
  for (std::string line; std::getline(in, line);) args.push_back(line);
  ASSERT_EQ(args.size(), 7u);
  const std::string t = fs::path(args[2]).parent_path().string() + "/";
  EXPECT_EQ(fs::path(t).parent_path().parent_path().string() + "/", GetEmailTempFolder());
  EXPECT_EQ(args, (std::vector<std::string>{"--utf8", "--attach", t + "Holiday001.png", "--attach", t + "Holiday002.png",
                                            "--attach", t + "Holiday003.png"}));
  EXPECT_EQ(GetProfileString("Email Options", "File Name Prefix", ""), "Holiday");
  testing_support::PumpFor(400);  // the watch sees exit 0: no message
  EXPECT_TRUE(sink.messages.empty());
  // Cancel in the dialog: nothing happens.
  CModalDialogHook cancel([](wxDialog&) { return wxID_CANCEL; });
  EXPECT_FALSE(SendEmailCommand(f.frame, paths));
}

// Pictures that cannot be converted make the album's result a warning that
// says how many of how many were published and names the files that failed,
// one whose name is not UTF-8 as it is shown.
TEST_F(SharingCommands, AlbumWithFailuresSaysSoWithCountsAndNames) {
  FrameFixture f;
  CEventPump pump;
  pump.Install();
  const fs::path opened = RecordingOpener();
  for (const char* name : {"bad1.png", "b\xe9" "d2.png"}) {
    std::ofstream(dir / "src" / name) << "not a picture";
    paths.insert(paths.begin() + 1, (dir / "src" / name).string());
  }
  testing_support::RecordingMessageSink sink;
  AnswerMessageBoxes boxes([](const auto&) { return wxID_OK; });
  HTML_ALBUM_OPTIONS options;
  options.strFolder = (dir / "album").string();
  HTML_ALBUM_RESULT result;
  ASSERT_TRUE(GenerateHtmlAlbum(f.frame, paths, options, &result));
  EXPECT_EQ(result.nPublished, 3);
  EXPECT_EQ(result.failed, (std::vector<std::string>{"b\uFFFDd2.png", "bad1.png"}));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].message, "3 of 5 pictures have been written to the folder " + (dir / "album").string() +
                                          ". 2 failed: b\uFFFDd2.png, bad1.png.");
  EXPECT_TRUE(boxes.boxes[0].style & wxICON_EXCLAMATION);
  ASSERT_FALSE(sink.messages.empty());
  EXPECT_EQ(sink.messages.back(),
            std::make_pair(static_cast<int>(MESSAGE_WARNING),
                           "3 of 5 pictures have been written to the folder " + (dir / "album").string() +
                               ". 2 failed: b\uFFFDd2.png, bad1.png."));
  EXPECT_EQ(WaitForOpener(opened), (dir / "album/index.html").string());
}

// An album folder whose parents are missing is made with them; one that
// cannot be made or written to ends the album in its box with the cause. The
// index page takes the place of nothing but an earlier page: a picture in the
// album folder, one of the album's own pictures or a folder of its name
// refuse it in the box too, before any file is written.
TEST_F(SharingCommands, AlbumFolderIsMadeWithItsParentsOrTheBoxSaysWhyNot) {
  FrameFixture f;
  CEventPump pump;
  pump.Install();
  testing_support::WriteFileBytes(dir / "plain", {'x'});
  struct Case {
    fs::path folder;
    const char* index;
    std::function<void(const fs::path&)> before;  // what is there before the album, the folder made
    std::string text;                             // the box's
    long icon;
  };
  const auto nothing = std::function<void(const fs::path&)>();
  const std::string choose = ". Please choose another index page name.";
  const Case cases[] = {
      {dir / "new/and newer/album", "index.html", nothing,
       "3 pictures have been written to the folder " + (dir / "new/and newer/album").string() + " successfully.",
       wxICON_INFORMATION},
      {dir / "plain/album", "index.html", nothing,
       "The album folder " + (dir / "plain/album/").string() + " cannot be made: a part of the path is not a folder.",
       wxICON_ERROR},
      {dir / "a1", "keep.jpg", [](const fs::path& folder) { WritePicture(folder / "keep.jpg", 50, 30, 5); },
       "The index page " + (dir / "a1/keep.jpg").string() +
           " cannot be written: a file of that name is there that is not an album page" + choose,
       wxICON_ERROR},
      {dir / "src", "p1.png", [](const fs::path&) {},
       "The index page " + (dir / "src/p1.png").string() +
           " cannot be written: it is p1.png, one of the pictures of the album" + choose,
       wxICON_ERROR},
      {dir / "a3", "index.html", [](const fs::path& folder) { fs::create_directories(folder / "index.html"); },
       "The index page " + (dir / "a3/index.html").string() + " cannot be written: a folder of that name is there" +
           choose,
       wxICON_ERROR},
      {dir / "a4", "index.html",
       [](const fs::path& folder) { fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec); },
       "The album folder " + (dir / "a4/").string() + " cannot be written: no permission.", wxICON_ERROR},
      {dir / "a5", "index.html",
       [](const fs::path& folder) {
         std::string earlier;
         CGalleryPage().WriteHtml(earlier, "yesterday");
         std::ofstream(folder / "index.html") << earlier;
       },
       "3 pictures have been written to the folder " + (dir / "a5").string() + " successfully.", wxICON_INFORMATION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder.string());
    std::set<std::string> names;
    const fs::path target = c.folder / c.index;
    std::vector<uint8_t> bytes;
    if (c.before) {
      fs::create_directories(c.folder);
      c.before(c.folder);
      names = Listing(c.folder);
      if (fs::is_regular_file(target)) bytes = testing_support::ReadFileBytes(target);
    }
    const fs::path opened = RecordingOpener();
    fs::remove(opened);
    testing_support::RecordingMessageSink sink;
    AnswerMessageBoxes boxes([](const auto&) { return wxID_OK; });
    HTML_ALBUM_OPTIONS options;
    options.strFolder = c.folder.string();
    options.strIndexFile = c.index;
    HTML_ALBUM_RESULT result;
    const bool completed = c.icon == wxICON_INFORMATION;
    EXPECT_EQ(GenerateHtmlAlbum(f.frame, paths, options, &result), completed);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].message, c.text);
    EXPECT_EQ(boxes.boxes[0].style & (wxICON_INFORMATION | wxICON_EXCLAMATION | wxICON_ERROR), c.icon);
    ASSERT_FALSE(sink.messages.empty());
    EXPECT_EQ(sink.messages.back().second, c.text);
    if (completed) {
      EXPECT_EQ(WaitForOpener(opened), target.string());
      EXPECT_NE(testing_support::ReadFileBytes(target), bytes);
      continue;
    }
    EXPECT_FALSE(result.bIndexWritten);  // so no opener was started
    if (!c.before) {
      EXPECT_FALSE(fs::exists(c.folder));
      continue;
    }
    fs::permissions(c.folder, fs::perms::owner_all);
    EXPECT_EQ(Listing(c.folder), names);  // nothing written
    if (!bytes.empty()) {
      EXPECT_EQ(testing_support::ReadFileBytes(target), bytes);
    }
  }
}

}  // namespace

namespace {

// No program to open the written page: the user is told, naming the page.
TEST_F(SharingCommands, AlbumWithoutAnOpenerSaysWhereThePageIs) {
  FrameFixture f;
  CEventPump pump;
  pump.Install();
  setenv("PATH", (dir / "bin").c_str(), 1);  // holds no xdg-open
  testing_support::RecordingMessageSink sink;
  AnswerMessageBoxes boxes([](const auto&) { return wxID_OK; });
  HTML_ALBUM_OPTIONS options;
  options.strFolder = (dir / "album").string();
  HTML_ALBUM_RESULT result;
  ASSERT_TRUE(GenerateHtmlAlbum(f.frame, paths, options, &result));
  ASSERT_TRUE(result.bIndexWritten);
  ASSERT_EQ(sink.messages.size(), 2u);
  EXPECT_EQ(sink.messages[1].first, static_cast<int>(MESSAGE_ERROR));
  EXPECT_EQ(sink.messages[1].second, "Failed to open the album page " + (dir / "album/index.html").string() +
                                         ": the desktop's opener (xdg-open) cannot be started.");
}

}  // namespace

namespace {

// Web publishing to a real FTP server on the loopback ends in a message box
// owned by the window the command came from: the result, or the error that
// stopped the run (the server's own reply).
TEST_F(SharingCommands, WebPublishingEndsInAMessageBox) {
  FrameFixture f;
  CEventPump pump;
  pump.Install();
  std::ofstream(dir / "src" / "bad.png") << "not a picture";
  struct Case {
    const char* what;
    std::vector<std::string> pictures;
    const char* password;
    std::string text;  // the box's text, or how it begins
    long icon;
    bool completed;
  };
  const Case cases[] = {
      {"two pictures", {paths[0], paths[1]}, "s3cret", "2 pictures have been published to web successfully.",
       wxICON_INFORMATION, true},
      {"one picture", {paths[2]}, "s3cret", "1 picture has been published to web successfully.", wxICON_INFORMATION,
       true},
      {"nothing to publish", {(dir / "src" / "bad.png").string()}, "s3cret",
       "No picture was published to web. 1 failed: bad.png.", wxICON_EXCLAMATION, true},
      {"a wrong password", {paths[0]}, "wrong", "The server 127.0.0.1:", wxICON_ERROR, false},
      {"a picture read in part", {paths[0], WriteCutJpeg(dir / "src" / "cut.jpg").string()}, "s3cret",
       "2 pictures have been published to web. cut.jpg was read only in part (the file ends early or is damaged), so "
       "part of the picture is missing.",
       wxICON_EXCLAMATION, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoopbackFtpServer server(dir / ("root-" + std::to_string(&c - cases)));
    server.Start();
    if (HasFatalFailure() || IsSkipped()) return;
    WEB_PUBLISH_OPTIONS options;
    options.strServer = server.Address();
    options.strUser = "alice";
    options.strPassword = c.password;
    testing_support::RecordingMessageSink sink;
    AnswerMessageBoxes boxes([](const auto&) { return wxID_OK; });
    WEB_PUBLISH_RESULT result;
    EXPECT_EQ(PublishPicturesToWeb(f.frame, c.pictures, options, &result), c.completed);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].message.rfind(c.text, 0), 0u) << boxes.boxes[0].message;
    EXPECT_EQ(boxes.boxes[0].style & (wxICON_INFORMATION | wxICON_EXCLAMATION | wxICON_ERROR), c.icon);
    // The message pane keeps it too.
    ASSERT_FALSE(sink.messages.empty());
    EXPECT_EQ(sink.messages.back().second, boxes.boxes[0].message);
  }
}

}  // namespace

namespace {

// One entry a file: a TIFF of three pages gives its first page, an animated
// GIF stays animated, and the folder holds nothing the page does not use.
TEST_F(SharingCommands, AlbumGivesOnePictureAFileAndNoFileThePageDoesNotUse) {
  FrameFixture f;
  CEventPump pump;
  pump.Install();
  const fs::path opened = RecordingOpener();
  const fs::path tiff = dir / "src/pages.tif";
  ASSERT_TRUE(testing_support::WriteManyPageTiff(tiff.string(), 3, 64, 48, COMPRESSION_LZW));
  std::vector<CAnimFrame> frames(3);
  for (unsigned k = 0; k < 3; ++k) frames[k].m_image = testing_support::MakeTestPicture(40, 30, k + 1);
  const fs::path gif = dir / "src/anim.gif";
  WriteFrames(gif, frames, 40, 30);
  testing_support::RecordingMessageSink sink;
  AnswerMessageBoxes boxes([](const auto&) { return wxID_OK; });
  HTML_ALBUM_OPTIONS options;
  options.strFolder = (dir / "album").string();
  options.nThumbnailSize = 32;
  HTML_ALBUM_RESULT result;
  ASSERT_TRUE(GenerateHtmlAlbum(f.frame, {tiff.string(), gif.string()}, options, &result));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].message,
            "2 pictures have been written to the folder " + (dir / "album").string() + " successfully.");
  EXPECT_EQ(Listing(dir / "album"),
            (std::set<std::string>{"pages.jpg", "sm-pages.jpg", "anim.gif", "sm-anim.gif", "index.html"}));
  std::ifstream in(dir / "album/index.html", std::ios::binary);
  const std::vector<std::string> links = PageLinks(std::string(std::istreambuf_iterator<char>(in), {}));
  EXPECT_EQ(links, (std::vector<std::string>{"pages.jpg", "anim.gif", "https://www.pictoravell.org/", "sm-pages.jpg",
                                             "sm-anim.gif"}));
  EXPECT_EQ(ReadBack(dir / "album/anim.gif").GetFrameCount(), 3);
  EXPECT_EQ(ReadBack(dir / "album/sm-anim.gif").GetFrameCount(), 3);
  // The first page, not the last: nearer to the first page's colours.
  const CImageFileRequest page = ReadBack(dir / "album/pages.jpg");
  ASSERT_EQ(page.GetFrameCount(), 1);
  const CRasterImage& shown = page.m_frames[0].m_image;
  ASSERT_EQ(shown.GetWidth(), 64);
  ASSERT_EQ(shown.GetBitsPerPixel(), 24);
  auto distance = [&](const CRasterImage& other) {
    int64_t sum = 0;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 3 * 64; ++x) sum += std::abs(shown.GetRow(y)[x] - other.GetRow(y)[x]);
    return sum;
  };
  EXPECT_LT(distance(testing_support::MakeBlockPicture(64, 48, 0)), distance(testing_support::MakeBlockPicture(64, 48, 2)));
  EXPECT_EQ(WaitForOpener(opened), (dir / "album/index.html").string());
}

// A picture read only in part is published as far as it goes, and the box
// names it.
TEST_F(SharingCommands, AlbumNamesThePicturesReadInPart) {
  FrameFixture f;
  CEventPump pump;
  pump.Install();
  const fs::path opened = RecordingOpener();
  const fs::path cut = WriteCutJpeg(dir / "src/cut.jpg");
  testing_support::RecordingMessageSink sink;
  AnswerMessageBoxes boxes([](const auto&) { return wxID_OK; });
  HTML_ALBUM_OPTIONS options;
  options.strFolder = (dir / "album").string();
  HTML_ALBUM_RESULT result;
  ASSERT_TRUE(GenerateHtmlAlbum(f.frame, {paths[0], cut.string()}, options, &result));
  const std::string text = "2 pictures have been written to the folder " + (dir / "album").string() +
                           ". cut.jpg was read only in part (the file ends "
                           "early or is damaged), so part of the picture is missing.";
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].message, text);
  EXPECT_EQ(boxes.boxes[0].style & (wxICON_INFORMATION | wxICON_EXCLAMATION | wxICON_ERROR), wxICON_EXCLAMATION);
  ASSERT_FALSE(sink.messages.empty());
  EXPECT_EQ(sink.messages.back(), std::make_pair(static_cast<int>(MESSAGE_WARNING), text));
  EXPECT_EQ(WaitForOpener(opened), (dir / "album/index.html").string());
}

}  // namespace
