/*
 * Shared test helpers: they find the source tree and fixtures, make temporary folders, capture
 * standard error, run shell commands, read and write PNM/PAM pictures, compare pictures, make
 * synthetic pictures, and release readers stuck on a FIFO. Picture data enters through ReadPnm or
 * the Make functions as CRasterImage. WritePam, CompareRgb and Psnr each first pass it through
 * ToRgb, so they only ever handle 24-bit pixels with an optional 8-bit mask. StderrCapture and
 * RecordingMessageSink swap out process-wide state (file descriptor 2 and the message sink) and
 * put it back on destruction, so nested instances must be destroyed in reverse order. Two tests at
 * the end check that every parameterized case prints its parameter as readable text.
 */
#include "tests/support/TestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "imaging/PixelAccess.h"
#include "imaging/RasterImage.h"

namespace testing_support {

fs::path SourceDir() {
  // An environment value wins only when it is set and not empty.
  if (const char* dir = std::getenv("PICTORAVELL_SOURCE_DIR"); dir && *dir) return dir;
  // The tree the binary was built from, wherever it is run.
  return PICTORAVELL_SOURCE_TREE;
}

fs::path FixturePath(const std::string& relative) { return SourceDir() / "tests" / "fixtures" / relative; }

TempDir::TempDir() {
  // mkdtemp replaces the six X's in the buffer itself, so the edited pattern becomes the folder's
  // path.
  std::string pattern = (fs::temp_directory_path() / "pictoravell-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  m_path = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Restore write bits that a test may have removed, then delete. Never
  // throws: a process the test started may still be removing files here
  // (the iterator's own ++ would throw when an entry goes under it).
  for (auto it = fs::recursive_directory_iterator(m_path, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    std::error_code ignored;
    // Adding owner_all lets remove_all enter and delete folders a test made unreadable or
    // read-only. A failure on one entry is ignored so the rest still get their bits back.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  // Cleared so remove_all still runs when the walk stopped on an error.
  ec.clear();
  fs::remove_all(m_path, ec);
}

StderrCapture::StderrCapture() {
  // Flushing first keeps text buffered before the capture on the real stderr, not in the file.
  std::fflush(stderr);
  m_saved = ::dup(2);
  // If the file cannot be opened, descriptor 2 stays as it was, and Text reads nothing.
  const int file = ::open((m_dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (file >= 0) {
    ::dup2(file, 2);
    ::close(file);
  }
}

StderrCapture::~StderrCapture() {
  // Flushing before descriptor 2 is restored puts any buffered text into the file, not onto the
  // terminal.
  std::fflush(stderr);
  if (m_saved >= 0) {
    ::dup2(m_saved, 2);
    ::close(m_saved);
  }
}

std::string StderrCapture::Text() const {
  // Flushing makes Text see everything written so far. The whole file is read again on each call.
  std::fflush(stderr);
  std::ifstream in(m_dir / "stderr");
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool HaveTool(const std::string& program) {
  return RunCommand("command -v " + ShellQuote(program) + " >/dev/null 2>&1") == 0;
}

bool ToolsRequired() {
  const char* v = std::getenv("PICTORAVELL_REQUIRE_TOOLS");
  return v && *v && std::string(v) != "0";
}

int RunCommand(const std::string& command, std::string* output) {
  // With output requested, the command's stderr is merged into the captured text. The pipe is
  // drained either way, and the text is dropped when output is null.
  FILE* pipe = popen((command + (output ? " 2>&1" : "")).c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  const int status = pclose(pipe);
  if (output) *output = text;
  // Death by a signal gives -1, the same as a failed popen.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ShellQuote(const std::string& text) {
  std::string q = "'";
  for (char c : text) {
    // A quote closes the quoted run, adds an escaped quote and reopens the run: it's becomes
    // 'it'\''s'.
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

std::string Python() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

std::vector<uint8_t> ReadFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// SetMessageSink hands back the sink it replaced, and the destructor reinstates it. Unless
// takePending is set, whatever messages already holds is discarded.
RecordingMessageSink::RecordingMessageSink(bool takePending) : m_previous(SetMessageSink(this)) {
  if (!takePending) messages.clear();
}
RecordingMessageSink::~RecordingMessageSink() { SetMessageSink(m_previous); }

namespace {

// Reads the next header token of a PNM file, skipping comments.
std::string Token(std::istream& in) {
  std::string tok;
  int c;
  // Text from '#' to the end of the line is skipped. Whitespace ends a token only once it has
  // characters, and the end of the stream returns what was gathered, possibly empty.
  while ((c = in.get()) != EOF) {
    if (c == '#') {
      while ((c = in.get()) != EOF && c != '\n') {
      }
      continue;
    }
    if (std::isspace(c)) {
      if (!tok.empty()) break;
      continue;
    }
    tok += static_cast<char>(c);
  }
  return tok;
}

}  // namespace

CRasterImage ReadPnm(const fs::path& path, bool keepGray) {
  std::ifstream in(path, std::ios::binary);
  std::string magic = Token(in);
  int width = 0, height = 0, maxval = 1, depth = 0;
  std::string tupl;
  if (magic == "P7") {
    for (;;) {
      std::string key = Token(in);
      // An empty token means the stream ended before ENDHDR.
      if (key.empty() || key == "ENDHDR") break;
      if (key == "WIDTH") width = std::stoi(Token(in));
      else if (key == "HEIGHT") height = std::stoi(Token(in));
      else if (key == "DEPTH") depth = std::stoi(Token(in));
      else if (key == "MAXVAL") maxval = std::stoi(Token(in));
      else if (key == "TUPLTYPE") tupl = Token(in);
    }
  } else if (magic.size() == 2 && magic[0] == 'P' && magic[1] >= '1' && magic[1] <= '6') {
    width = std::stoi(Token(in));
    height = std::stoi(Token(in));
    // PBM carries no maxval, so it stays 1.
    if (magic != "P1" && magic != "P4") maxval = std::stoi(Token(in));
    depth = (magic == "P3" || magic == "P6") ? 3 : 1;
  } else {
    return {};
  }
  // Each binary sample is read as one byte by in.get, so a maxval above 255 is refused.
  if (width <= 0 || height <= 0 || maxval <= 0 || maxval > 255) return {};
  const bool bits = magic == "P1" || magic == "P4";
  const bool ascii = magic == "P1" || magic == "P2" || magic == "P3";
  // Depth 1 or 2 means gray, and depth 2 or 4 carries alpha. The TUPLTYPE value is not consulted.
  const bool gray = depth == 1 || depth == 2;
  const bool alpha = depth == 2 || depth == 4;
  CRasterImage image;
  // An 8-bit paletted picture is made only for gray without alpha when keepGray is set. Everything
  // else becomes 24-bit.
  const bool asGray = keepGray && gray && !alpha;
  image.Create(width, height, asGray ? 8 : 24);
  if (asGray) SetGrayPalette(image);
  if (alpha) image.CreateMask();
  // Rounds to the nearest 0–255 value: with maxval 15, a sample of 7 gives (1785 + 7) / 15 = 119.
  auto scale = [&](int v) { return static_cast<uint8_t>((v * 255 + maxval / 2) / maxval); };
  std::vector<uint8_t> packed;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image.GetWritableBits() + y * image.GetStride();
    uint8_t* mrow = alpha ? image.GetWritableMaskBits() + y * image.GetMaskStride() : nullptr;
    if (magic == "P4") {
      // P4 rows are packed one bit per pixel and padded to a whole byte: a width of 10 reads 2
      // bytes.
      packed.resize(static_cast<size_t>((width + 7) / 8));
      in.read(reinterpret_cast<char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
    }
    for (int x = 0; x < width; ++x) {
      int s[4] = {0, 0, 0, 255};
      for (int c = 0; c < depth; ++c) {
        int v;
        if (magic == "P4") {
          v = GetPixel1(packed.data(), static_cast<int16_t>(x));
        } else if (ascii) {
          if (magic == "P1") {
            int ch;
            // P1 digits need not be separated, so characters are read one at a time, skipping
            // anything but '0' and '1'.
            while ((ch = in.get()) != EOF && ch != '0' && ch != '1') {
            }
            v = ch == '1';
          } else {
            v = std::stoi(Token(in));
          }
        } else {
          v = in.get();
        }
        s[c] = v;
      }
      uint8_t r, g, b, a = 255;
      if (bits) {
        r = g = b = s[0] ? 0 : 255;  // 1 is black in PBM
      } else if (gray) {
        r = g = b = scale(s[0]);
        if (alpha) a = scale(s[1]);
      } else {
        r = scale(s[0]);
        g = scale(s[1]);
        b = scale(s[2]);
        if (alpha) a = scale(s[3]);
      }
      if (asGray) {
        row[x] = r;
      } else {
        row[3 * x] = r;
        row[3 * x + 1] = g;
        row[3 * x + 2] = b;
      }
      if (mrow) mrow[x] = a;
    }
  }
  // Short reads are checked only once, here: any of them fails the stream and yields an empty
  // picture.
  if (!in) return {};
  return image;
}

CRasterImage ToRgb(const CRasterImage& image) {
  if (image.IsEmpty()) return {};
  const int bpp = image.GetBitsPerPixel();
  // A 24-bit picture with no mask or an 8-bit mask is returned unchanged. Palette pictures are
  // expanded and 1-bit masks widened.
  if (bpp == 24 && (!image.HasMask() || image.GetMaskBitsPerPixel() == 8)) return image;
  CRasterImage out;
  out.Create(image.GetWidth(), image.GetHeight(), 24);
  const bool mask = image.HasValidMask();
  if (mask) out.CreateMask();
  for (int y = 0; y < image.GetHeight(); ++y) {
    const uint8_t* src = image.GetRow(y);
    uint8_t* dst = out.GetWritableBits() + y * out.GetStride();
    for (int x = 0; x < image.GetWidth(); ++x) {
      if (bpp == 24) {
        dst[3 * x] = src[3 * x];
        dst[3 * x + 1] = src[3 * x + 1];
        dst[3 * x + 2] = src[3 * x + 2];
      } else {
        // Lower depths are palette indices, looked up pixel by pixel.
        const auto get = GetPixelGetter(bpp);
        const RGBQUAD q = image.GetPalette()[get(src, static_cast<int16_t>(x))];
        dst[3 * x] = q.rgbRed;
        dst[3 * x + 1] = q.rgbGreen;
        dst[3 * x + 2] = q.rgbBlue;
      }
      if (mask) {
        const uint8_t* m = image.GetMaskRow(y);
        out.GetWritableMaskBits()[y * out.GetMaskStride() + x] =
            image.GetMaskBitsPerPixel() == 8 ? m[x] : (GetPixel1(m, static_cast<int16_t>(x)) ? 255 : 0);
      }
    }
  }
  return out;
}

void WritePam(const fs::path& path, const CRasterImage& source) {
  const CRasterImage image = ToRgb(source);
  const bool alpha = image.HasValidMask();
  std::ofstream out(path, std::ios::binary);
  out << "P7\nWIDTH " << image.GetWidth() << "\nHEIGHT " << image.GetHeight() << "\nDEPTH " << (alpha ? 4 : 3)
      << "\nMAXVAL 255\nTUPLTYPE " << (alpha ? "RGB_ALPHA" : "RGB") << "\nENDHDR\n";
  for (int y = 0; y < image.GetHeight(); ++y) {
    const uint8_t* row = image.GetRow(y);
    for (int x = 0; x < image.GetWidth(); ++x) {
      out.write(reinterpret_cast<const char*>(row + 3 * x), 3);
      // The alpha byte follows the three colour bytes of each pixel.
      if (alpha) out.put(static_cast<char>(image.GetMaskRow(y)[x]));
    }
  }
}

std::string CompareRgb(const CRasterImage& a0, const CRasterImage& b0, int tolerance) {
  // Returns an empty string on a match, or else a description of the first differing pixel in row
  // order.
  const CRasterImage a = ToRgb(a0), b = ToRgb(b0);
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) {
    std::ostringstream s;
    s << "size " << a.GetWidth() << "x" << a.GetHeight() << " vs " << b.GetWidth() << "x" << b.GetHeight();
    return s.str();
  }
  // When only one side has a mask, the other side counts as opaque (255).
  const bool alpha = a.HasValidMask() || b.HasValidMask();
  for (int y = 0; y < a.GetHeight(); ++y) {
    for (int x = 0; x < a.GetWidth(); ++x) {
      const uint8_t* pa = a.GetRow(y) + 3 * x;
      const uint8_t* pb = b.GetRow(y) + 3 * x;
      const int aa = a.HasValidMask() ? a.GetMaskRow(y)[x] : 255;
      const int ab = b.HasValidMask() ? b.GetMaskRow(y)[x] : 255;
      bool differ = alpha && std::abs(aa - ab) > tolerance;
      // Colour under fully transparent pixels does not count.
      if (!(alpha && aa == 0 && ab == 0))
        for (int c = 0; c < 3; ++c) differ = differ || std::abs(pa[c] - pb[c]) > tolerance;
      if (differ) {
        std::ostringstream s;
        s << "pixel (" << x << "," << y << "): rgba(" << int(pa[0]) << "," << int(pa[1]) << "," << int(pa[2]) << ","
          << aa << ") vs rgba(" << int(pb[0]) << "," << int(pb[1]) << "," << int(pb[2]) << "," << ab << ")";
        return s.str();
      }
    }
  }
  return {};
}

double Psnr(const CRasterImage& a0, const CRasterImage& b0) {
  const CRasterImage a = ToRgb(a0), b = ToRgb(b0);
  // Pictures of different sizes, or empty ones, score 0.
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.IsEmpty()) return 0.0;
  double sum = 0;
  for (int y = 0; y < a.GetHeight(); ++y) {
    const uint8_t* pa = a.GetRow(y);
    const uint8_t* pb = b.GetRow(y);
    for (int i = 0; i < a.GetWidth() * 3; ++i) {
      const double d = double(pa[i]) - double(pb[i]);
      sum += d * d;
    }
  }
  const double mse = sum / (double(a.GetWidth()) * a.GetHeight() * 3);
  // Identical pictures score 99 rather than infinity. A mean squared error of 1 scores
  // 10·log10(65025) ≈ 48.1.
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

CRasterImage MakeNoisePicture(int width, int height, unsigned seed) {
  CRasterImage image;
  if (!image.Create(width, height, 24)) return image;
  unsigned state = seed;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image.GetWritableBits() + static_cast<int64_t>(y) * image.GetStride();
    // A linear congruential sequence keeps bits 16–23 for each byte, so the same seed always
    // yields the same picture.
    for (int x = 0; x < 3 * width; ++x) row[x] = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 16);
  }
  return image;
}

CRasterImage MakeTestPicture(int width, int height, unsigned seed) {
  CRasterImage image;
  if (!image.Create(width, height, 24)) return image;
  // Scrambling the seed keeps pictures made from neighbouring seeds apart.
  unsigned state = seed * 2654435761u + 1;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image.GetWritableBits() + static_cast<int64_t>(y) * image.GetStride();
    for (int x = 0; x < width; ++x) {
      state = state * 1103515245u + 12345u;
      // Noise in the range −8 to 7 is added to red and green.
      const int noise = static_cast<int>((state >> 16) & 15) - 8;
      // Blue forms a checkerboard of 16 × 16 squares.
      const bool block = ((x / 16) + (y / 16)) % 2 == 0;
      // Red ramps from 0 to 255 across the width and green down the height. A single column or row
      // gets 128.
      const int r = width > 1 ? x * 255 / (width - 1) : 128;
      const int g = height > 1 ? y * 255 / (height - 1) : 128;
      const int b = block ? 200 : 40;
      row[3 * x] = static_cast<uint8_t>(std::clamp(r + noise, 0, 255));
      row[3 * x + 1] = static_cast<uint8_t>(std::clamp(g + noise, 0, 255));
      row[3 * x + 2] = static_cast<uint8_t>(b);
    }
  }
  return image;
}

FifoRescuer::FifoRescuer(const fs::path& path, int graceMs) : m_path(path) {
  // A failed mkfifo is reported as a test failure, and the watcher thread still starts.
  if (::mkfifo(path.c_str(), 0644) != 0) ADD_FAILURE() << "mkfifo " << path;
  m_thread = std::thread([this, graceMs] {
    const auto grace = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
    while (!m_stop.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      // No open is tried until graceMs has passed since construction.
      if (std::chrono::steady_clock::now() < grace) continue;
      // Succeeds only while a reader waits in open().
      const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        m_rescued = true;
        ::close(fd);
      }
    }
  });
}

FifoRescuer::~FifoRescuer() {
  // The thread checks m_stop about every 20 ms, so join waits at most about that long plus one
  // open.
  m_stop = true;
  m_thread.join();
}

std::string Identifier(std::string text) {
  for (char& c : text)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return text;
}

std::string UnreadableCaseParameter(const std::string& printed) {
  // Any byte outside printable ASCII counts, such as a tab or UTF-8 text.
  for (const unsigned char c : printed)
    if (c < 0x20 || c > 0x7e) return "a byte that is not printable text";
  if (printed.find("-byte object <") != std::string::npos) return "a dump of the parameter's bytes";
  if (printed.find(" pointing to ") != std::string::npos) return "a pointer's address";
  // An address on its own (a size such as 640x480 is no address).
  static const std::regex address("(^|[^0-9A-Za-z_])0x[0-9a-fA-F]{9,}");
  if (std::regex_search(printed, address)) return "an address";
  return "";
}

}  // namespace testing_support

// Linked into every test program: each checks the cases it holds, whichever
// of them it runs.
TEST(TestNames, ParameterizedCasesPrintTheirParameterAsStableText) {
  // Every registered test is walked, including those the filter leaves out.
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  for (int s = 0; s < unit.total_test_suite_count(); ++s) {
    const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const ::testing::TestInfo& test = *suite.GetTestInfo(t);
      // Tests that are not parameterized have a null value_param.
      if (!test.value_param()) continue;
      EXPECT_EQ(testing_support::UnreadableCaseParameter(test.value_param()), "")
          << suite.name() << "." << test.name() << ": GetParam() = " << test.value_param();
    }
  }
}

TEST(TestNames, TheCheckFindsDumpsAndAddresses) {
  using testing_support::UnreadableCaseParameter;
  for (const char* readable : {"im_bmp3_24", "size5_depth8_640x480_noise", "true", "0.5", "colour 0xFF00FF"})
    EXPECT_EQ(UnreadableCaseParameter(readable), "") << readable;
  for (const char* unreadable : {"24-byte object <93-AD DB-78 CC-55 00-00 01-00 00-00 00-00 00-00 25-00 00-00>",
                                 "0x55cc78dbc8d0 pointing to \"broken.png\"", "(0x7ffd3a2c1e40, 3)", "a\tb",
                                 "caf\xc3\xa9"})
    EXPECT_NE(UnreadableCaseParameter(unreadable), "") << unreadable;
  EXPECT_EQ(testing_support::Identifier("im bmp3-24.v5"), "im_bmp3_24_v5");
}
