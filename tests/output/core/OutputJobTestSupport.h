#pragma once
// Helpers of the output job tests: pictures written as files, files read
// back, a private Trash for each test process, a loopback FTP server and a
// private Secret Service.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "base/ShownName.h"
#include "formats/ImageFile.h"
#include "platform/ProgramLauncher.h"
#include "platform/SecretStore.h"
#include "tests/support/TestSupport.h"

namespace output_test {

namespace fs = std::filesystem;
using testing_support::TempDir;

// A data folder (and so a Trash) of this process's own. GLib reads
// XDG_DATA_HOME once per process, so the first call fixes it; ctest runs
// every test in a process of its own.
inline const fs::path& TrashHome() {
  static TempDir home;
  static const bool set = [] {
    fs::create_directories(home / "data");
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("HOME", home.path().c_str(), 1);
    return true;
  }();
  (void)set;
  return home.path();
}
inline fs::path TrashedFile(const std::string& name) { return TrashHome() / "data/Trash/files" / name; }

// Writes the frames as an image file (format by extension); asserts success.
inline void WriteFrames(const fs::path& path, std::vector<CAnimFrame> frames, int width, int height) {
  CImageFileRequest request;
  request.m_strFileName = path.string();
  request.m_frames = std::move(frames);
  request.m_nWidth = static_cast<int16_t>(width);
  request.m_nHeight = static_cast<int16_t>(height);
  GIF_SAVE_OPTIONS gif;
  JPEG_SAVE_OPTIONS jpeg;
  jpeg.nQuality = 95;
  ASSERT_EQ(WriteImageFile(&request, OVERWRITE_REPLACE, &gif, &jpeg), IMAGEIO_OK) << path;
}

inline void WritePicture(const fs::path& path, const CRasterImage& image) {
  CAnimFrame frame;
  frame.m_image = image;
  WriteFrames(path, {frame}, image.GetWidth(), image.GetHeight());
}

inline void WritePicture(const fs::path& path, int width, int height, unsigned seed = 1) {
  WritePicture(path, testing_support::MakeTestPicture(width, height, seed));
}

// An animation of `count` frames, each of its own colours, 10/100 s apart.
inline void WriteAnimation(const fs::path& path, int count, int width, int height) {
  std::vector<CAnimFrame> frames(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) {
    frames[static_cast<size_t>(k)].m_image = testing_support::MakeTestPicture(width, height, static_cast<unsigned>(k + 1));
    frames[static_cast<size_t>(k)].m_nDelay = 10;
  }
  WriteFrames(path, std::move(frames), width, height);
}

// Reads a file back; the request is empty when it cannot be read.
inline CImageFileRequest ReadBack(const fs::path& path) {
  CImageFileRequest request;
  request.m_strFileName = path.string();
  if (ReadImageFile(&request) != IMAGEIO_OK) request = CImageFileRequest();
  return request;
}

// The values of every href= and src= of a page, as written (still escaped).
inline std::vector<std::string> PageLinks(const std::string& html) {
  std::vector<std::string> links;
  for (const char* attribute : {" href=\"", " src=\""}) {
    for (size_t at = html.find(attribute); at != std::string::npos; at = html.find(attribute, at + 1)) {
      const size_t begin = at + std::char_traits<char>::length(attribute);
      links.push_back(html.substr(begin, html.find('"', begin) - begin));
    }
  }
  return links;
}

// The alt texts of a page's pictures, as written (still escaped).
inline std::vector<std::string> PageAltTexts(const std::string& html) {
  std::vector<std::string> alts;
  for (size_t at = html.find(" alt=\""); at != std::string::npos; at = html.find(" alt=\"", at + 1)) {
    const size_t begin = at + 6;
    alts.push_back(html.substr(begin, html.find('"', begin) - begin));
  }
  return alts;
}

// The file name a relative link of a page leads to: its character
// references, then its percent escapes, decoded.
inline std::string LinkedFileName(const std::string& link) {
  std::string text;
  for (size_t i = 0; i < link.size(); ++i) {
    bool replaced = false;
    for (const auto& [reference, c] : {std::pair<const char*, char>{"&amp;", '&'}, {"&quot;", '"'}, {"&#39;", '\''},
                                       {"&lt;", '<'}, {"&gt;", '>'}}) {
      if (link.compare(i, std::char_traits<char>::length(reference), reference) == 0) {
        text += c;
        i += std::char_traits<char>::length(reference) - 1;
        replaced = true;
        break;
      }
    }
    if (!replaced) text += link[i];
  }
  std::string name;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      name += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      name += text[i];
    }
  }
  return name;
}

// Picture names an older archive holds, with the names the sharing jobs
// give their JPEG copies, in this order: Latin-1 and CP1252 bytes that are
// not UTF-8 (two that come out alike, numbered apart), a newline, Shift-JIS
// whose second byte is '\\', and a comma, an apostrophe and UTF-8 kept.
struct CARRIED_NAME {
  const char* source;
  const char* carried;
};
inline constexpr CARRIED_NAME kCarriedNames[] = {
    {"caf\xe8.png", "caf\uFFFD.jpg"},
    {"caf\xe9.png", "caf\uFFFD-1.jpg"},
    {"caf\xe9 \xff.jpg", "caf\uFFFD \uFFFD.jpg"},
    {"\x93smart\x94 \x80 price.png", "\uFFFDsmart\uFFFD \uFFFD price.jpg"},
    {"two\nlines.png", "two_lines.jpg"},
    {"\x95\x5c\x8e\xa6.png", "\uFFFD_\uFFFD\uFFFD.jpg"},
    {"beach, sea.png", "beach, sea.jpg"},
    {"it's mine.png", "it's mine.jpg"},
    {"caf\xc3\xa9 d\xc3\xa9j\xc3\xa0.png", "caf\xc3\xa9 d\xc3\xa9j\xc3\xa0.jpg"},
};

// A published page and its folder (the album's, or the server's root):
// the folder holds each picture of `names` with its "sm-" thumbnail and the
// page, and nothing else; the page is all UTF-8 (as it declares); its links
// lead, in order, to each picture, then (after the footer's) to each
// thumbnail, and its alt texts name the pictures.
inline void ExpectPublishedPage(const fs::path& folder, const std::string& page, const std::vector<std::string>& names) {
  std::set<std::string> inFolder;
  for (const auto& e : fs::directory_iterator(folder)) inFolder.insert(e.path().filename().string());
  std::set<std::string> expected{page};
  for (const std::string& name : names) {
    expected.insert(name);
    expected.insert("sm-" + name);
  }
  EXPECT_EQ(inFolder, expected);
  std::ifstream in(folder / page, std::ios::binary);
  const std::string html((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(ShownName(html), html) << "the page is not all UTF-8";
  std::vector<std::string> links = PageLinks(html);
  ASSERT_EQ(links.size(), 2 * names.size() + 1) << html;  // pictures, the footer, thumbnails
  links.erase(links.begin() + static_cast<std::ptrdiff_t>(names.size()));
  for (size_t k = 0; k < names.size(); ++k) {
    EXPECT_EQ(LinkedFileName(links[k]), names[k]) << links[k];
    EXPECT_EQ(LinkedFileName(links[names.size() + k]), "sm-" + names[k]) << links[names.size() + k];
  }
  std::vector<std::string> alts;
  for (const std::string& alt : PageAltTexts(html)) alts.push_back(LinkedFileName(alt));
  EXPECT_EQ(alts, names);
}

// A link a browser would read as a scheme (javascript:, data:, ...): a ':'
// before any '/', '?' or '#'.
inline bool ReadsAsScheme(const std::string& link) {
  const size_t colon = link.find(':');
  return colon != std::string::npos && colon < link.find_first_of("/?#");
}

// A real FTP server on the loopback (pyftpdlib) serving `root` to alice with
// the password s3cret; it stops when this object goes, or by itself within a
// minute. Start() asserts; Address() is "127.0.0.1:port".
class LoopbackFtpServer {
 public:
  explicit LoopbackFtpServer(fs::path root) : m_root(std::move(root)) {}
  ~LoopbackFtpServer() { Stop(); }
  void Start() {
    REQUIRE_TOOL(testing_support::Python());
    ASSERT_EQ(testing_support::RunCommand(testing_support::Python() + " -c 'import pyftpdlib'"), 0)
        << "python3-pyftpdlib is missing";
    fs::create_directories(m_root);
    const fs::path portFile = m_dir / "port";
    m_pid = SpawnProgram({testing_support::Python(),
                          (testing_support::SourceDir() / "tests/fixtures/ftp/loopback_ftp_server.py").string(),
                          m_root.string(), "alice", "s3cret", portFile.string(), "60"});
    ASSERT_GT(m_pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(portFile) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(portFile)) << "the FTP server did not start";
    std::ifstream(portFile) >> m_port;
  }
  void Stop() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
      m_pid = -1;
    }
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }

 private:
  fs::path m_root;
  TempDir m_dir;
  pid_t m_pid = -1;
  int m_port = 0;
};

// No session bus: the Secret Service cannot be asked, and the password is
// kept in the settings file, scrambled.
class NoSecretService {
 public:
  NoSecretService() {
    Save("DBUS_SESSION_BUS_ADDRESS", "");
    Save("XDG_RUNTIME_DIR", m_dir.path().string());
    ResetSecretServiceCheck();
  }
  ~NoSecretService() {
    for (const auto& [name, value] : m_saved)
      if (value) setenv(name.c_str(), value->c_str(), 1); else unsetenv(name.c_str());
    ResetSecretServiceCheck();
  }

 private:
  void Save(const char* name, const std::string& value) {
    const char* old = getenv(name);
    m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name, value.c_str(), 1);
  }
  testing_support::TempDir m_dir;
  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// A test that runs inside a private session bus with a real Secret Service
// (gnome-keyring, its keyring unlocked by a password so that no prompt can
// show) belongs to the suite InSecretSession, which the test lists leave out,
// and skips unless this is set; InPrivateSecretSession starts this test
// program with only that test inside such a session and returns its exit
// status, its output in `output`.
inline bool InsideSecretSession() { return std::getenv("PICTORAVELL_SECRET_SESSION") != nullptr; }

inline int InPrivateSecretSession(const std::string& test, std::string* output) {
  testing_support::TempDir dir;
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  using testing_support::ShellQuote;
  const std::string command =
      // The child runs just the one test, whatever shard or filter this
      // process was given.
      "env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX -u GTEST_SHARD_STATUS_FILE -u GTEST_FILTER HOME=" +
      ShellQuote(dir.path().string()) + " XDG_DATA_HOME=" + ShellQuote((dir / "data").string()) +
      " XDG_RUNTIME_DIR=" + ShellQuote(dir.path().string()) +
      " PICTORAVELL_SECRET_SESSION=1 dbus-run-session -- sh -c "
      "'(printf keyring-password | exec gnome-keyring-daemon --foreground --unlock --components=secrets "
      ">/dev/null 2>&1) & keyring=$!; "
      "\"$0\" --gtest_filter=\"$1\"; status=$?; kill $keyring; wait $keyring; exit $status' " +
      ShellQuote(self) + " " + ShellQuote(test) + " 2>&1";
  return testing_support::RunCommand(command, output);
}

// The keyring daemon takes its name on the bus a moment after it starts.
inline bool WaitForSecretService() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (ResetSecretServiceCheck(); !IsSecretServiceAvailable(); ResetSecretServiceCheck()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace output_test
