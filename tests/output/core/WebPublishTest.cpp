// Web publishing to a real FTP server on the loopback (pyftpdlib, started by
// each test with a user and password and stopping by itself within a
// minute), and the password scrambling.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <optional>
#include <set>
#include <thread>

#include "base/MessageReport.h"
#include "base/Profile.h"
#include "base/ShownName.h"
#include "output/core/WebPublish.h"
#include "platform/SecretStore.h"
#include "tests/output/core/OutputJobTestSupport.h"
#include "tests/support/ManyPageTiff.h"

namespace {

using namespace output_test;

TEST(ScramblePassword, MatchesTheStoredFormat) {
  const std::pair<const char*, const char*> vectors[] = {
      {"a", "BTUA"}, {"abcd", "BTJZTBX9UA"}, {"pass1", "4XJMBBTDT0O6UA"}, {"secret", "44JDTBTKW5W4"}, {"", ""}};
  for (const auto& [plain, scrambled] : vectors) {
    std::string text = plain;
    ASSERT_TRUE(ScramblePassword(text, kPasswordKey, true));
    EXPECT_EQ(text, scrambled) << plain;
    ASSERT_TRUE(ScramblePassword(text, kPasswordKey, false));
    EXPECT_EQ(text, plain);
  }
  // Every byte value survives the round trip.
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  std::string text = all;
  ASSERT_TRUE(ScramblePassword(text, kPasswordKey, true));
  ASSERT_TRUE(ScramblePassword(text, kPasswordKey, false));
  EXPECT_EQ(text, all);
  // Symbols outside the alphabet, or an odd count, fail and leave the text.
  for (const char* bad : {"BT#A", "BTQ", "btua", "BQ7UA"}) {
    std::string t = bad;
    EXPECT_FALSE(ScramblePassword(t, kPasswordKey, false)) << bad;
    EXPECT_EQ(t, bad);
  }
}

TEST(ScramblePassword, StoredOnlyWhenRemembered) {
  NoSecretService fallback;
  ASSERT_FALSE(IsSecretServiceAvailable());
  InstallProfileStore(nullptr);
  WEB_PUBLISH_OPTIONS o;
  o.strServer = "ftp.example.org";
  o.strPassword = "secret";
  o.bRememberPassword = true;
  EXPECT_EQ(o.Write().place, PASSWORD_IN_FILE);
  EXPECT_EQ(GetProfileString(kWebPublishSection, "Password", "none"), "44JDTBTKW5W4");
  WEB_PUBLISH_OPTIONS back;
  back.Read();
  EXPECT_EQ(back.strPassword, "secret");
  EXPECT_EQ(back.strIndexFile, "photo_album.htm");
  o.bRememberPassword = false;
  o.Write();
  EXPECT_EQ(GetProfileString(kWebPublishSection, "Password", "none"), "none");
  back.Read();
  EXPECT_EQ(back.strPassword, "");
  // A stored value that does not unscramble leaves the password empty.
  WriteProfileInt(kWebPublishSection, "Remember Password", 1);
  WriteProfileString(kWebPublishSection, "Password", "B#TU");
  back.Read();
  EXPECT_EQ(back.strPassword, "");
}

TEST(PasswordPlace, TheUserIsToldWhereThePasswordWent) {
  const std::pair<PASSWORD_STORAGE, std::string> cases[] = {
      {{PASSWORD_NOT_KEPT, ""}, ""},
      {{PASSWORD_IN_KEYRING, ""}, "The FTP password is kept in the desktop's keyring."},
      {{PASSWORD_IN_FILE, ""},
       "No keyring service runs on the desktop: the FTP password is kept scrambled in the settings file /c/p.conf."},
      {{PASSWORD_IN_FILE_LOCKED, ""},
       "The desktop's keyring stayed locked: the FTP password is kept scrambled in the settings file /c/p.conf."},
      {{PASSWORD_IN_FILE_REFUSED, "No such secret collection at path: /x"},
       "The desktop's keyring refused the FTP password (No such secret collection at path: /x): it is kept "
       "scrambled in the settings file /c/p.conf."},
      {{PASSWORD_LEFT_LOCKED, ""},
       "No password was typed: the remembered FTP password stays in the desktop's keyring, which is locked."},
  };
  for (const auto& [storage, text] : cases) EXPECT_EQ(PasswordPlaceText(storage, "/c/p.conf"), text);
}

// Inside a private session bus with a real Secret Service (the test below
// starts it): the password goes to the service and never into the settings
// file; an old scrambled one is read once and moved there.
TEST(InSecretSession, PasswordKeptInTheServiceNotInTheSettingsFile) {
  if (!InsideSecretSession()) GTEST_SKIP() << "runs inside the private session of the test below";
  ASSERT_TRUE(WaitForSecretService());
  InstallProfileStore(nullptr);
  WEB_PUBLISH_OPTIONS o;
  o.strServer = "ftp.example.org";
  o.strPassword = "s3cret";
  o.bRememberPassword = true;
  o.Write();
  EXPECT_EQ(GetProfileString(kWebPublishSection, "Password", "none"), "none");
  std::string secret;
  EXPECT_EQ(LookupSecret(kWebPublishSection, "Password", &secret), SECRET_FOUND);
  EXPECT_EQ(secret, "s3cret");
  WEB_PUBLISH_OPTIONS back;
  back.Read();
  EXPECT_EQ(back.strPassword, "s3cret");

  // A settings file of an older version: the scrambled value moves to the service.
  ASSERT_TRUE(ClearSecret(kWebPublishSection, "Password"));
  WriteProfileString(kWebPublishSection, "Password", "44JDTBTKW5W4");
  back.Read();
  EXPECT_EQ(back.strPassword, "secret");
  EXPECT_EQ(GetProfileString(kWebPublishSection, "Password", "none"), "none");
  EXPECT_EQ(LookupSecret(kWebPublishSection, "Password", &secret), SECRET_FOUND);
  EXPECT_EQ(secret, "secret");

  // Not remembered: gone from both.
  back.bRememberPassword = false;
  back.Write();
  EXPECT_EQ(LookupSecret(kWebPublishSection, "Password", &secret), SECRET_NONE);
  EXPECT_EQ(GetProfileString(kWebPublishSection, "Password", "none"), "none");
  back.Read();
  EXPECT_EQ(back.strPassword, "");
}

TEST(SecretServicePassword, ARealServiceOnAPrivateSessionBus) {
  REQUIRE_TOOL("dbus-run-session");
  REQUIRE_TOOL("gnome-keyring-daemon");
  std::string out;
  EXPECT_EQ(InPrivateSecretSession("InSecretSession.PasswordKeptInTheServiceNotInTheSettingsFile", &out), 0) << out;
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
  EXPECT_EQ(out.find("SKIPPED"), std::string::npos) << out;
}

TEST(WebPublishOptions, ControlCharactersAreRefused) {
  WEB_PUBLISH_OPTIONS o;
  o.strServer = "127.0.0.1";
  EXPECT_EQ(CheckWebPublishOptions(o), "");
  for (const auto& change : std::vector<std::function<void(WEB_PUBLISH_OPTIONS&)>>{
           [](auto& x) { x.strServer = ""; }, [](auto& x) { x.strServer = "host\r\nDELE x"; },
           [](auto& x) { x.strDirectory = "a\r\nDELE b"; }, [](auto& x) { x.strUser = "me\nPASS"; },
           [](auto& x) { x.strPassword = "p\r\nQUIT"; }, [](auto& x) { x.strIndexFile = "i\r\nDELE.htm"; },
           [](auto& x) { x.strIndexFile = "../x.htm"; }, [](auto& x) { x.file.strPrefix = "a\nb"; }}) {
    WEB_PUBLISH_OPTIONS bad = o;
    change(bad);
    EXPECT_NE(CheckWebPublishOptions(bad), "");
  }
  bool absolute = false;
  EXPECT_EQ(SplitServerDirectory("photos\\2004", &absolute), (std::vector<std::string>{"photos", "2004"}));
  EXPECT_FALSE(absolute);
  EXPECT_EQ(SplitServerDirectory("/pub//x/", &absolute), (std::vector<std::string>{"pub", "x"}));
  EXPECT_TRUE(absolute);
}

// The server and a folder of pictures.
class WebPublish : public ::testing::Test {
 protected:
  void SetUp() override {
    TrashHome();
    setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
    fs::create_directories(dir / "src");
    m_server.Start();
    if (HasFatalFailure() || IsSkipped()) return;
    options.strServer = m_server.Address();
    options.strUser = "alice";
    options.strPassword = "s3cret";
  }
  void StopServer() { m_server.Stop(); }
  std::vector<std::string> Pictures(int count) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
      const fs::path p = dir / "src" / ("pic" + std::to_string(i) + ".png");
      WritePicture(p, 240, 160, static_cast<unsigned>(i + 1));
      paths.push_back(p.string());
    }
    return paths;
  }
  TempDir dir;
  LoopbackFtpServer m_server{dir / "root"};
  WEB_PUBLISH_OPTIONS options;
};

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(WebPublish, PicturesThumbnailsAndIndexArriveInNestedDirectories) {
  std::vector<std::string> paths = Pictures(2);
  ASSERT_EQ(testing_support::RunCommand("convert -size 50x40 xc:red " +
                                        testing_support::ShellQuote((dir / "src/anim.gif").string())),
            0);
  paths.push_back((dir / "src/anim.gif").string());
  options.strDirectory = "photos\\2004";
  options.file.strPrefix = "Trip";
  options.file.nDigits = 1;
  WEB_PUBLISH_RESULT result;
  std::vector<std::string> messages;
  ASSERT_TRUE(RunWebPublish(paths, options, result, [&](const std::string& m) { messages.push_back(m); }, nullptr,
                            nullptr, "today"));
  EXPECT_EQ(result.nPublished, 3);
  EXPECT_TRUE(result.bIndexWritten);
  const fs::path d = dir / "root/photos/2004";
  for (const char* f : {"Trip01.jpg", "Trip02.jpg", "Trip03.gif", "sm-Trip01.jpg", "sm-Trip03.gif", "photo_album.htm"})
    EXPECT_TRUE(fs::exists(d / f)) << f;
  const CImageFileRequest thumb = ReadBack(d / "sm-Trip01.jpg");
  EXPECT_EQ(thumb.m_nWidth, 100);
  EXPECT_EQ(thumb.m_nHeight, 66);
  const std::string html = ReadText(d / "photo_album.htm");
  EXPECT_NE(html.find("<a href=\"Trip02.jpg\"><img border=\"0\" src=\"sm-Trip02.jpg\" width=100 height=66"),
            std::string::npos)
      << html;
  EXPECT_EQ(messages.front(), "Uploading Trip01.jpg...");
  EXPECT_EQ(messages[1], "Uploading thumbnail image for Trip01.jpg...");
  EXPECT_EQ(messages.back(), "Writing index page...");
  // The temporary folder is gone after a completed run.
  EXPECT_FALSE(fs::exists(dir / "cache/pictoravell/Publish Temp"));
}

// One picture, one thumbnail on the server: an animation's thumbnail is
// one animated GIF also where the stored GIF export writes one file per
// frame; a file of pages gives its first page, and says so.
TEST_F(WebPublish, EachPictureAndItsThumbnailAreOneFileEach) {
  InstallProfileStore(nullptr);
  WriteProfileInt("GIF export", "Save Single Image", 1);
  WriteAnimation(dir / "src/anim.gif", 3, 48, 32);
  ASSERT_TRUE(testing_support::WriteManyPageTiff((dir / "src/scan3.tif").string(), 3, 64, 48, COMPRESSION_LZW));
  testing_support::RecordingMessageSink sink;
  WEB_PUBLISH_RESULT result;
  const bool ran = RunWebPublish({(dir / "src/anim.gif").string(), (dir / "src/scan3.tif").string()}, options, result,
                                 nullptr, nullptr, nullptr, "today");
  InstallProfileStore(nullptr);
  ASSERT_TRUE(ran);
  EXPECT_EQ(result.nPublished, 2);
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir / "root")) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"anim.gif", "sm-anim.gif", "scan3.jpg", "sm-scan3.jpg", "photo_album.htm"}));
  EXPECT_EQ(ReadBack(dir / "root/anim.gif").GetFrameCount(), 3);
  EXPECT_EQ(ReadBack(dir / "root/sm-anim.gif").GetFrameCount(), 3);
  EXPECT_NE(ReadText(dir / "root/photo_album.htm").find("src=\"sm-anim.gif\""), std::string::npos);
  std::vector<std::string> warnings;
  for (const auto& [level, text] : sink.messages)
    if (level != MESSAGE_INFO) warnings.push_back(text);
  EXPECT_EQ(warnings, (std::vector<std::string>{"scan3.tif: only page 1 of 3 is published"}));
}

TEST_F(WebPublish, AScriptNamedPictureIsLinkedAsAFileOnTheServer) {
  const fs::path hostile = dir / "src" / "javascript:alert(document.domain).png";
  WritePicture(hostile, 60, 40, 5);
  WEB_PUBLISH_RESULT result;
  ASSERT_TRUE(RunWebPublish({hostile.string()}, options, result, nullptr, nullptr, nullptr, "today"));
  ASSERT_TRUE(result.bIndexWritten);
  EXPECT_TRUE(fs::exists(dir / "root/javascript:alert(document.domain).jpg"));
  const std::string html = ReadText(dir / "root" / options.strIndexFile);
  EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos) << html;
  const std::vector<std::string> links = PageLinks(html);
  ASSERT_EQ(links.size(), 3u) << html;
  EXPECT_EQ(links[0], "javascript%3Aalert(document.domain).jpg");
  EXPECT_EQ(links[2], "sm-javascript%3Aalert(document.domain).jpg");
  EXPECT_FALSE(ReadsAsScheme(links[0]));
}

TEST_F(WebPublish, AnAbsoluteDirectoryStartsAtTheServerRoot) {
  options.strDirectory = "/pub/x";
  options.bGenerateIndex = false;
  WEB_PUBLISH_RESULT result;
  ASSERT_TRUE(RunWebPublish(Pictures(1), options, result, nullptr, nullptr, nullptr));
  EXPECT_EQ(result.nPublished, 1);
  EXPECT_TRUE(fs::exists(dir / "root/pub/x/pic0.jpg"));
  EXPECT_FALSE(fs::exists(dir / "root/pub/x/sm-pic0.jpg"));
  // Entering an existing directory works too.
  WEB_PUBLISH_RESULT again;
  ASSERT_TRUE(RunWebPublish(Pictures(1), options, again, nullptr, nullptr, nullptr));
  EXPECT_EQ(again.nPublished, 1);
}

TEST_F(WebPublish, AWrongPasswordGivesTheServersMessageAndNoResult) {
  options.strPassword = "wrong";
  testing_support::RecordingMessageSink sink;
  WEB_PUBLISH_RESULT result;
  EXPECT_FALSE(RunWebPublish(Pictures(1), options, result, nullptr, nullptr, nullptr));
  EXPECT_FALSE(result.bCompleted);
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].first, MESSAGE_ERROR);
  const std::string refused = "The server " + options.strServer + " refused the user name or password (the server said: 530 ";
  EXPECT_EQ(sink.messages[0].second.rfind(refused, 0), 0u) << sink.messages[0].second;
  EXPECT_EQ(result.strError, sink.messages[0].second);
}

// The index page is stored last, over any file of its name: a picture or
// thumbnail that would take the name is numbered instead, and every link of
// the page leads to the picture it shows.
TEST_F(WebPublish, TheIndexPageNeverTakesTheNameOfAPictureOrThumbnail) {
  const std::vector<std::string> paths = Pictures(2);
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"sm-pic0.jpg", {"pic0.jpg", "pic1.jpg"}},
      {"pic1.jpg", {"pic0.jpg", "pic1-1.jpg"}},
  };
  for (const auto& [index, names] : cases) {
    SCOPED_TRACE(index);
    options.strDirectory = std::string("/") + index + ".d";
    options.strIndexFile = index;
    WEB_PUBLISH_RESULT result;
    ASSERT_TRUE(RunWebPublish(paths, options, result, nullptr, nullptr, nullptr, "today"));
    EXPECT_EQ(result.nPublished, 2);
    EXPECT_EQ(result.uploaded, names);
    ASSERT_TRUE(result.bIndexWritten);
    const fs::path d = dir / "root" / (std::string(index) + ".d");
    const std::string html = ReadText(d / index);
    ASSERT_EQ(html.rfind("<html>", 0), 0u) << html;
    const std::vector<std::string> links = PageLinks(html);
    ASSERT_EQ(links.size(), 5u) << html;  // two pictures, the footer, two thumbnails
    EXPECT_EQ(std::vector<std::string>(links.begin(), links.begin() + 2), names);
    for (size_t k = 0; k < 2; ++k) {
      EXPECT_EQ(ReadBack(d / links[k]).m_nWidth, 240) << links[k];
      EXPECT_NE(links[3 + k], index);
      EXPECT_EQ(ReadBack(d / links[3 + k]).m_nWidth, 100) << links[3 + k];
    }
  }
}

// What the program says of a failed FTP step, for each kind of failure the
// transfer library reports: the program's own sentence, never the library's
// wording.
TEST(FtpFailureText, EachFailureInTheProgramsWords) {
  const std::string s = "ftp.example.org:21";
  struct Case {
    CURLcode code;
    int osError;
    const char* reply;
    const char* file;
    std::string text;
  };
  const Case cases[] = {
      {CURLE_COULDNT_CONNECT, ECONNREFUSED, "", "",
       "The server " + s + " refused the connection: no FTP server answers at that address."},
      {CURLE_COULDNT_CONNECT, ENETUNREACH, "", "", "The server " + s + " cannot be reached."},
      {CURLE_COULDNT_RESOLVE_HOST, 0, "", "", "The server " + s + " cannot be found."},
      {CURLE_RECV_ERROR, 11, "", "pub03.jpg", "The connection to the server " + s + " was lost while uploading pub03.jpg."},
      {CURLE_SEND_ERROR, EPIPE, "", "pub03.jpg", "The connection to the server " + s + " was lost while uploading pub03.jpg."},
      {CURLE_GOT_NOTHING, 0, "", "", "The connection to the server " + s + " was lost."},
      {CURLE_PARTIAL_FILE, 0, "", "a.jpg", "The connection to the server " + s + " was lost while uploading a.jpg."},
      {CURLE_UPLOAD_FAILED, 0, "", "a.jpg", "The connection to the server " + s + " was lost while uploading a.jpg."},
      {CURLE_UPLOAD_FAILED, 0, "553 Could not create file.", "a.jpg",
       "The server " + s + " refused to store a.jpg (the server said: 553 Could not create file.)."},
      {CURLE_OPERATION_TIMEDOUT, 115, "", "a.jpg",
       "The server " + s + " stopped answering while uploading a.jpg: the connection was given up after a long wait."},
      {CURLE_FTP_WEIRD_SERVER_REPLY, 0, "", "", "The server " + s + " does not answer as an FTP server does."},
      {CURLE_FTP_WEIRD_PASV_REPLY, 0, "", "",
       "The server " + s + " offers no data connection that can be used (passive mode)."},
      {CURLE_LOGIN_DENIED, 0, "530 Login incorrect.", "",
       "The server " + s + " refused the user name or password (the server said: 530 Login incorrect.)."},
      {CURLE_REMOTE_ACCESS_DENIED, 0, "550 Not enough privileges.", "",
       "The server " + s + " refused the request (the server said: 550 Not enough privileges.)."},
      {CURLE_REMOTE_DISK_FULL, 0, "552 Quota exceeded.", "a.jpg",
       "The server " + s + " has no room left for a.jpg (the server said: 552 Quota exceeded.)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(curl_easy_strerror(c.code));
    const std::string text = FtpFailureText(c.code, c.osError, s, c.reply, c.file);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(text.find("errno"), std::string::npos);
    EXPECT_EQ(text.find(curl_easy_strerror(c.code)), std::string::npos);
  }
}

// Whether a text can stand as one line of the message pane.
bool IsOneLine(const std::string& text) {
  return std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// The progress of an upload, kept as it comes.
LoopbackFtpServer* g_serverToStop = nullptr;
void StopServerInTheMiddle(int done, int total) {
  if (g_serverToStop && done > 0 && done < total) {
    g_serverToStop->Stop();
    g_serverToStop = nullptr;
  }
}

// The server goes away in the middle of the third picture: the run ends
// saying that the connection was lost, which pictures reached the server and
// that the third may be left there in part.
TEST_F(WebPublish, AServerGoneMidUploadSaysWhatArrivedAndWhatMayBeCut) {
  REQUIRE_TOOL("convert");
  std::vector<std::string> paths = Pictures(2);
  const fs::path large = dir / "src/large.png";
  ASSERT_EQ(testing_support::RunCommand("convert -size 1800x1800 xc:gray +noise Random " +
                                        testing_support::ShellQuote(large.string())),
            0);
  paths.push_back(large.string());
  options.file.nSizeLimit = 5;  // original size: the third takes many blocks
  options.file.strPrefix = "pub";
  options.file.nDigits = 1;
  testing_support::RecordingMessageSink sink;
  WEB_PUBLISH_RESULT result;
  EXPECT_FALSE(RunWebPublish(paths, options, result,
                             [&](const std::string& m) {
                               if (m == "Uploading pub03.jpg...") g_serverToStop = &m_server;
                             },
                             nullptr, StopServerInTheMiddle));
  g_serverToStop = nullptr;
  EXPECT_FALSE(result.bCompleted);
  EXPECT_EQ(result.uploaded, (std::vector<std::string>{"pub01.jpg", "pub02.jpg"}));
  EXPECT_EQ(result.nPublished, 2);
  ASSERT_FALSE(sink.messages.empty());
  EXPECT_EQ(sink.messages.back().first, MESSAGE_ERROR);
  EXPECT_EQ(sink.messages.back().second,
            "The connection to the server " + options.strServer +
                " was lost while uploading pub03.jpg. 2 pictures reached the server: pub01.jpg, pub02.jpg. pub03.jpg "
                "may be left incomplete on the server.");
  EXPECT_EQ(result.strError, sink.messages.back().second);
  // And so it is: a part of it is there.
  ASSERT_TRUE(fs::exists(dir / "root/pub03.jpg"));
  EXPECT_LT(fs::file_size(dir / "root/pub03.jpg"),
            fs::file_size(dir / "cache/pictoravell/Publish Temp/pub03.jpg"));
  for (const auto& [level, text] : sink.messages) EXPECT_TRUE(IsOneLine(text)) << text;
}

// A TCP port on the loopback where no FTP server answers: it answers each
// connection with `greeting` (nothing when empty) and closes it.
class NotAnFtpServer {
 public:
  explicit NotAnFtpServer(std::string greeting) {
    m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_socket, 4) != 0 || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this, greeting] {
      for (int c; (c = ::accept(m_socket, nullptr, nullptr)) >= 0;) {
        if (!greeting.empty()) (void)::send(c, greeting.data(), greeting.size(), MSG_NOSIGNAL);
        ::shutdown(c, SHUT_RDWR);
        ::close(c);
      }
    });
  }
  ~NotAnFtpServer() {
    ::shutdown(m_socket, SHUT_RDWR);  // ends the accept
    if (m_thread.joinable()) m_thread.join();
    ::close(m_socket);
  }
  int Port() const { return m_port; }

 private:
  int m_socket = -1;
  int m_port = 0;
  std::thread m_thread;
};

// A port that is closed: its number, free again.
int ClosedPort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(s);
  return ntohs(address.sin_port);
}

// No FTP server at the address: the run ends before any picture with the
// program's sentence for it, as one line.
TEST_F(WebPublish, APortWithoutAnFtpServerIsSaidSo) {
  struct Case {
    const char* what;
    const char* greeting;  // null: nothing listens
    const char* text;      // after "The server 127.0.0.1:port" / "... to the server 127.0.0.1:port"
  };
  const Case cases[] = {
      {"a closed port", nullptr, " refused the connection: no FTP server answers at that address."},
      {"a port that closes at once", "", " was lost."},
      {"a port that answers nonsense", "999 what?\r\n", " does not answer as an FTP server does."},
      {"a port of another protocol", "SSH-2.0-OpenSSH_9.2p1\r\n", " was lost."},
  };
  const std::vector<std::string> paths = Pictures(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<NotAnFtpServer> other;
    int port = 0;
    if (c.greeting) {
      other.emplace(c.greeting);
      port = other->Port();
      ASSERT_GT(port, 0);
    } else {
      port = ClosedPort();
    }
    options.strServer = "127.0.0.1:" + std::to_string(port);
    testing_support::RecordingMessageSink sink;
    WEB_PUBLISH_RESULT result;
    EXPECT_FALSE(RunWebPublish(paths, options, result, nullptr, nullptr, nullptr));
    ASSERT_EQ(sink.messages.size(), 1u);
    const std::string text = sink.messages[0].second;
    const std::string lost = "The connection to the server " + options.strServer;
    const std::string server = "The server " + options.strServer;
    EXPECT_TRUE(text == lost + c.text || text == server + c.text) << text;
    EXPECT_EQ(result.strError, text);
    EXPECT_TRUE(IsOneLine(text)) << text;
    EXPECT_EQ(text.find("errno"), std::string::npos) << text;
  }
}

// A server directory that cannot be made: the box lays the text out on
// lines of its own, the message pane gets it as one line, with the cause.
TEST_F(WebPublish, ADirectoryThatCannotBeMadeIsOneLineInThePane) {
  std::ofstream(dir / "root/photos") << "a file in the way";
  options.strDirectory = "photos\\2004";
  testing_support::RecordingMessageSink sink;
  WEB_PUBLISH_RESULT result;
  EXPECT_FALSE(RunWebPublish(Pictures(1), options, result, nullptr, nullptr, nullptr));
  ASSERT_EQ(sink.messages.size(), 1u);
  const std::string& line = sink.messages[0].second;
  const std::string head = "Could not create or change to the specified directory on the server:";
  EXPECT_EQ(line.rfind(head + " photos\\2004. The server " + options.strServer + " refused the request", 0), 0u) << line;
  EXPECT_TRUE(IsOneLine(line)) << line;
  EXPECT_EQ(result.strError.rfind(head + "\n\n\t\tphotos\\2004\n\nThe server ", 0), 0u) << result.strError;
}

TEST_F(WebPublish, AServerStoppedMidRunEndsCleanly) {
  testing_support::RecordingMessageSink sink;
  WEB_PUBLISH_RESULT result;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(RunWebPublish(Pictures(3), options, result,
                             [&](const std::string& m) {
                               if (m.rfind("Uploading thumbnail", 0) == 0) StopServer();
                             },
                             nullptr, nullptr));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_FALSE(result.bCompleted);
  EXPECT_EQ(result.nPublished, 1);
  ASSERT_FALSE(sink.messages.empty());
  EXPECT_EQ(sink.messages.back().first, MESSAGE_ERROR);
}

bool g_cancel = false;
bool CancelRequested() { return g_cancel; }

TEST_F(WebPublish, CancelStopsAfterTheCurrentPictureAndIndexesWhatArrived) {
  g_cancel = false;
  WEB_PUBLISH_RESULT result;
  ASSERT_TRUE(RunWebPublish(Pictures(3), options, result,
                            [&](const std::string& m) {
                              if (m.rfind("Uploading pic1", 0) == 0) g_cancel = true;
                            },
                            CancelRequested, nullptr, "today"));
  EXPECT_TRUE(result.bCancelled);
  EXPECT_EQ(result.nPublished, 2);
  EXPECT_TRUE(fs::exists(dir / "root/sm-pic1.jpg"));
  EXPECT_FALSE(fs::exists(dir / "root/pic2.jpg"));
  const std::string html = ReadText(dir / "root/photo_album.htm");
  EXPECT_NE(html.find("href=\"pic0.jpg\""), std::string::npos);
  EXPECT_NE(html.find("href=\"pic1.jpg\""), std::string::npos);
  EXPECT_EQ(html.find("pic2"), std::string::npos);
}

// A name with control characters is stored under its carried name: no CR
// or LF reaches a command, so nothing but the pictures and the page
// arrives and nothing on the server goes.
TEST_F(WebPublish, ControlCharactersInNamesNeverReachACommand) {
  std::ofstream(dir / "root/x") << "stays";
  const fs::path bad = dir / "src" / "evil\r\nDELE x.png";
  WritePicture(bad, 20, 20, 1);
  std::vector<std::string> paths = Pictures(1);
  paths.insert(paths.begin(), bad.string());
  testing_support::RecordingMessageSink sink;
  WEB_PUBLISH_RESULT result;
  ASSERT_TRUE(RunWebPublish(paths, options, result, nullptr, nullptr, nullptr));
  EXPECT_EQ(result.nPublished, 2);
  EXPECT_EQ(result.uploaded, (std::vector<std::string>{"evil__DELE x.jpg", "pic0.jpg"}));
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir / "root")) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"x", "evil__DELE x.jpg", "sm-evil__DELE x.jpg", "pic0.jpg", "sm-pic0.jpg",
                                          "photo_album.htm"}));
  EXPECT_TRUE(sink.messages.empty()) << sink.messages.front().second;
}

// Pictures from an older archive whose names are not UTF-8 (Latin-1,
// CP1252, Shift-JIS, whose second byte may be '\'), or hold a newline, a
// comma or an apostrophe, published to a server that reads names as UTF-8
// (pyftpdlib puts U+FFFD for each byte that is not): each is stored under
// its carried name, the one e-mail gives it, two that come out alike
// numbered apart; every link of the page (declared UTF-8, and all of it
// UTF-8) names a file the server holds, and each picture counts.
TEST_F(WebPublish, NamesThatAreNotUtf8AreStoredAndLinkedUnderTheirCarriedNames) {
  std::vector<std::string> paths;
  std::vector<std::string> stored;
  for (const CARRIED_NAME& o : kCarriedNames) {
    WritePicture(dir / "src" / o.source, 60, 40, static_cast<unsigned>(paths.size() + 1));
    paths.push_back((dir / "src" / o.source).string());
    stored.push_back(o.carried);
  }
  for (const std::string& plain : Pictures(9)) {
    paths.push_back(plain);
    stored.push_back(fs::path(plain).stem().string() + ".jpg");
  }
  ASSERT_EQ(paths.size(), 18u);
  testing_support::RecordingMessageSink sink;
  WEB_PUBLISH_RESULT result;
  ASSERT_TRUE(RunWebPublish(paths, options, result, nullptr, nullptr, nullptr, "today"));
  EXPECT_EQ(result.nPublished, 18);
  EXPECT_TRUE(result.failed.empty()) << result.failed.front();
  EXPECT_EQ(result.uploaded, stored);
  EXPECT_EQ(PublishResultText(result.nPublished, result.failed, result.partial, result.strPageError),
            "18 pictures have been published to web successfully.");
  EXPECT_TRUE(sink.messages.empty()) << sink.messages.front().second;
  // What the server holds: every picture and its thumbnail, apart, and the
  // page that links them.
  ASSERT_TRUE(result.bIndexWritten);
  ExpectPublishedPage(dir / "root", "photo_album.htm", stored);
}

}  // namespace
