#pragma once
// Helpers shared by the test binaries: fixture paths, temporary folders,
// outside tools used as oracles, a recording message sink, and PNM/PAM files
// (the plain format every oracle tool reads and writes).

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "base/MessageReport.h"

// The image helpers below take and return images; a test that calls them
// includes imaging/RasterImage.h.
class CRasterImage;

namespace testing_support {

namespace fs = std::filesystem;

// True in a build under AddressSanitizer, which reserves address space of
// its own and whose allocator keeps the blocks freed last aside for a while
// (and has an accounting of its own): there the resident memory and the C
// library's counts say nothing of what the program holds.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// How much longer a wait may take in a build under the sanitizers, where
// every step of the toolkit runs several times slower (more so on a busy
// machine with two cores).
#if defined(__SANITIZE_ADDRESS__)
constexpr long kWaitScale = 5;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
constexpr long kWaitScale = 5;
#else
constexpr long kWaitScale = 1;
#endif
#else
constexpr long kWaitScale = 1;
#endif

// The least time a test waits for a condition that a window, the toolkit or
// another program brings about (a window shown or painted, a key answered, a
// file written, a process ended): on a slow machine shared with other work -
// two cores under a load of twenty - each of these can take many seconds. A
// wait lasts that long only when its condition is late, so passing tests
// are no slower for it.
constexpr long kLeastWaitMs = 30000;
// How long to wait for a condition expected within `ms` on a quiet machine:
// at least kLeastWaitMs, kWaitScale times as long under the sanitizers.
inline long WaitLimitMs(long ms) { return (ms > kLeastWaitMs ? ms : kLeastWaitMs) * kWaitScale; }

// The source tree the tests were built from (PICTORAVELL_SOURCE_DIR overrides it).
fs::path SourceDir();
// tests/fixtures/<relative>.
fs::path FixturePath(const std::string& relative);

// A fresh folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return m_path; }
  fs::path operator/(const std::string& name) const { return m_path / name; }

 private:
  fs::path m_path;
};

// The program's standard error (file descriptor 2) sent to a file of its
// own while the object lives: what was written there meanwhile.
class StderrCapture {
 public:
  StderrCapture();
  ~StderrCapture();
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  std::string Text() const;

 private:
  TempDir m_dir;
  int m_saved = -1;
};

bool HaveTool(const std::string& program);
// Skips the test when the program is missing, unless PICTORAVELL_REQUIRE_TOOLS
// is set (as CI sets it): then a missing oracle is a failure.
#define REQUIRE_TOOL(program)                                                              \
  do {                                                                                     \
    if (!::testing_support::HaveTool(program)) {                                           \
      if (::testing_support::ToolsRequired()) FAIL() << "missing test tool: " << (program); \
      GTEST_SKIP() << "missing test tool: " << (program);                                  \
    }                                                                                      \
  } while (0)
bool ToolsRequired();
// The same for what a test needs from the machine other than a program (a
// locale, a settings schema): a skip by hand, a failure in CI.
#define REQUIRE_INSTALLED(available, what)                                                \
  do {                                                                                    \
    if (!(available)) {                                                                   \
      if (::testing_support::ToolsRequired()) FAIL() << "not installed: " << (what);      \
      GTEST_SKIP() << "not installed: " << (what);                                        \
    }                                                                                     \
  } while (0)

// Runs a shell command; returns its exit status. Output goes to *output when given.
int RunCommand(const std::string& command, std::string* output = nullptr);
// Quotes a string for the shell.
std::string ShellQuote(const std::string& text);
// Debian's own python (with Pillow and numpy), whatever python is first on PATH.
std::string Python();

std::vector<uint8_t> ReadFileBytes(const fs::path& path);
void WriteFileBytes(const fs::path& path, const std::vector<uint8_t>& bytes);

// Records every reported message while installed.
class RecordingMessageSink : public IMessageSink {
 public:
  // Messages kept from before the sink was installed are dropped unless
  // takePending is set.
  explicit RecordingMessageSink(bool takePending = false);
  ~RecordingMessageSink() override;
  void AddMessage(int level, const std::string& text) override { messages.emplace_back(level, text); }
  std::vector<std::pair<int, std::string>> messages;

 private:
  IMessageSink* m_previous;
};

// PNM/PAM: P1-P6 and P7 (GRAYSCALE, GRAY_ALPHA, RGB, RGB_ALPHA), maxval <= 255.
// Read gives a 24-bit image (with an 8-bit mask when the file has alpha) or,
// with keepGray, an 8-bit gray image for gray files.
CRasterImage ReadPnm(const fs::path& path, bool keepGray = false);
// Writes any image as P7 RGB or RGB_ALPHA (indexed images through their palette).
void WritePam(const fs::path& path, const CRasterImage& image);
// 24-bit copy of any image (indexed pixels through the palette); the mask
// becomes 8-bit alpha (0 or 255 for indexed images).
CRasterImage ToRgb(const CRasterImage& image);

// Pixel comparison of two images as RGB (and alpha where either has a mask).
// Returns an empty string when equal within tolerance, else a description of
// the first difference.
std::string CompareRgb(const CRasterImage& a, const CRasterImage& b, int tolerance = 0);
double Psnr(const CRasterImage& a, const CRasterImage& b);

// A deterministic test picture: gradients and edges, 24-bit.
CRasterImage MakeTestPicture(int width, int height, unsigned seed = 1);
// A deterministic 24-bit picture of noise (every byte from a linear
// congruential sequence that starts at `seed`): what compresses worst.
CRasterImage MakeNoisePicture(int width, int height, unsigned seed);

// Parameterized suites name their cases. GoogleTest prints each case's
// parameter next to its name (the test list, failures) and ctest makes that
// printout part of the test's own name; a struct without a printer prints as
// a dump of its bytes, pointers and padding included, which changes from
// build to build. So each case struct has a PrintTo, in the struct's own
// namespace, that says which case it is:
//   void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }
// and INSTANTIATE_TEST_SUITE_P names the cases with it:
//   INSTANTIATE_TEST_SUITE_P(Layouts, TgaRoundTrip, ::testing::ValuesIn(kWriteCases),
//                            testing_support::PrintedName());
// Every test program checks this of all its cases (TestNames.*).

// `text` with each character other than A-Z, a-z and 0-9 made '_'.
std::string Identifier(std::string text);
// Names a case after its printed parameter.
struct PrintedName {
  template <class Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
    return Identifier(::testing::PrintToString(info.param));
  }
};
// What is wrong with a case's printed parameter as part of a test's name
// (not printable text, a dump of bytes, an address), or "" when nothing is.
std::string UnreadableCaseParameter(const std::string& printed);

// A FIFO at `path` and a guard that frees whoever blocks opening it: after
// `graceMs` it opens the FIFO's writing end (which lets a blocked reader's
// open return) and closes it at once (the read sees the end), again and
// again until the object goes. Rescued() tells that someone was blocked, so
// a test of code that hangs on a FIFO fails instead of hanging for good.
class FifoRescuer {
 public:
  FifoRescuer(const fs::path& path, int graceMs);
  ~FifoRescuer();
  FifoRescuer(const FifoRescuer&) = delete;
  FifoRescuer& operator=(const FifoRescuer&) = delete;
  bool Rescued() const { return m_rescued.load(); }

 private:
  fs::path m_path;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_rescued{false};
  std::thread m_thread;
};

}  // namespace testing_support
