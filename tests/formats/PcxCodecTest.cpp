#include <gtest/gtest.h>

#include <vector>

#include "base/ResultText.h"
#include "formats/PcxCodec.h"
#include "imaging/PixelAccess.h"
#include "tests/support/CodecRoundTrip.h"

namespace {

using namespace testing_support;

std::vector<uint8_t> PcxHeader(int bits, int planes, int width, int height, int bytesPerLine) {
  std::vector<uint8_t> h(128, 0);
  h[0] = 10;
  h[1] = 5;
  h[2] = 1;
  h[3] = static_cast<uint8_t>(bits);
  h[8] = static_cast<uint8_t>(width - 1);
  h[9] = static_cast<uint8_t>((width - 1) >> 8);
  h[10] = static_cast<uint8_t>(height - 1);
  h[11] = static_cast<uint8_t>((height - 1) >> 8);
  h[65] = static_cast<uint8_t>(planes);
  h[66] = static_cast<uint8_t>(bytesPerLine);
  h[67] = static_cast<uint8_t>(bytesPerLine >> 8);
  return h;
}

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// ---- files from other programs ------------------------------------------------

struct ToolCase {
  const char* name;
  const char* tool;
  const char* command;  // %IN% a PPM, %OUT% the PCX
  int colors;           // colours in the source picture: 2, 16, 256 or 0 for many
  int depth;            // depth we read the file at
};
void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.name; }

const ToolCase kToolCases[] = {
    {"netpbm_24bit", "ppmtopcx", "ppmtopcx -24bit %IN% > %OUT%", 0, 24},
    {"netpbm_8bit", "ppmtopcx", "ppmtopcx -8bit %IN% > %OUT%", 16, 8},
    {"netpbm_16_colours_planes", "ppmtopcx", "ppmtopcx -planes 4 %IN% > %OUT%", 16, 4},
    {"netpbm_16_colours_packed", "ppmtopcx", "ppmtopcx -packed %IN% > %OUT%", 16, 4},
    {"netpbm_bilevel", "ppmtopcx", "ppmtopcx -planes 1 %IN% > %OUT%", 2, 1},
    {"im_24bit", "convert", "convert %IN% pcx:%OUT%", 0, 24},
    {"im_palette", "convert", "convert %IN% -type Palette pcx:%OUT%", 16, 8},
    {"im_bilevel", "convert", "convert %IN% -type Bilevel pcx:%OUT%", 2, 24},  // ImageMagick writes 24-bit
    // GraphicsMagick stores the lines of a picture read from a PNG as they
    // are (encoding 0), with a 256-colour palette after them at every depth.
    {"gm_stored_palette", "gm", "pnmtopng %IN% > %OUT%.png && gm convert %OUT%.png pcx:%OUT%", 256, 8},
    {"gm_stored_24bit", "gm", "pnmtopng %IN% > %OUT%.png && gm convert %OUT%.png pcx:%OUT%", 0, 24},
    {"gm_stored_bilevel", "gm", "pnmtopng %IN% > %OUT%.png && gm convert %OUT%.png pcx:%OUT%", 2, 1},
};

CRasterImage MakeSource(int colors) {
  CRasterImage picture = MakeTestPicture(37, 21);
  for (int y = 0; y < picture.GetHeight(); ++y) {
    uint8_t* row = picture.GetWritableBits() + y * picture.GetStride();
    for (int x = 0; x < picture.GetWidth(); ++x) {
      uint8_t* p = row + 3 * x;
      if (colors == 2) {
        const uint8_t v = ((x / 3 + y / 2) & 1) ? 255 : 0;
        p[0] = p[1] = p[2] = v;
      } else if (colors == 16) {
        // 16 distinct colours: two bits each of red and green, blue from both.
        const int i = (x + 2 * y) % 16;
        p[0] = static_cast<uint8_t>((i & 3) * 85);
        p[1] = static_cast<uint8_t>((i >> 2) * 85);
        p[2] = static_cast<uint8_t>(i * 17);
      } else if (colors == 256) {
        // 256 distinct colours: indexes from 0xC0 up are pixels of their own.
        const int i = (x + 37 * y) % 256;
        p[0] = static_cast<uint8_t>(i);
        p[1] = static_cast<uint8_t>(255 - i);
        p[2] = static_cast<uint8_t>(i * 7);
      }
    }
  }
  return picture;
}

std::string Expand(std::string command, const fs::path& in, const fs::path& out) {
  for (auto [key, value] : {std::pair{"%IN%", in.string()}, std::pair{"%OUT%", out.string()}})
    for (size_t at; (at = command.find(key)) != std::string::npos;) command.replace(at, std::string(key).size(), ShellQuote(value));
  return command;
}

class PcxFromTools : public ::testing::TestWithParam<ToolCase> {};

TEST_P(PcxFromTools, ReadsLikeTheSource) {
  const ToolCase& c = GetParam();
  REQUIRE_TOOL(c.tool);
  TempDir dir;
  const CRasterImage source = MakeSource(c.colors);
  WritePam(dir / "in.pam", source);
  ASSERT_EQ(RunCommand("pamtopnm " + ShellQuote((dir / "in.pam").string()) + " > " + ShellQuote((dir / "in.ppm").string())), 0);
  ASSERT_EQ(RunCommand(Expand(c.command, dir / "in.ppm", dir / "out.pcx") + " 2>/dev/null"), 0) << c.command;
  const auto read = ReadWithCodec(ReadPcx, dir / "out.pcx");
  ASSERT_EQ(read.result, IMAGEIO_OK);
  EXPECT_FALSE(read.job.m_bIncomplete);
  EXPECT_EQ(read.image.GetBitsPerPixel(), c.depth);
  EXPECT_EQ(CompareRgb(read.image, source), "");
  CBufferedFile f;
  ASSERT_TRUE(f.Open((dir / "out.pcx").string().c_str(), 1));
  CImageFileInfo info;
  ASSERT_TRUE(GetPcxInfo(&f, &info));
  EXPECT_EQ(info.m_nWidth, 37);
  EXPECT_EQ(info.m_nHeight, 21);
}

INSTANTIATE_TEST_SUITE_P(Tools, PcxFromTools, ::testing::ValuesIn(kToolCases),
                         testing_support::PrintedName());

// ---- reader edge cases ----------------------------------------------------------

TEST(PcxReader, RunCarriedAcrossLinesContinuesOnTheNextLine) {
  // 8-bit, 3 x 2, bytes per line 3: one run of 5 then a literal.
  std::vector<uint8_t> file = Concat(PcxHeader(8, 1, 3, 2, 3), {0xC5, 7, 9});
  file.push_back(0x0C);
  file.resize(file.size() + 768, 0);
  const auto read = ReadBytesWithCodec(ReadPcx, file);
  ASSERT_EQ(read.result, IMAGEIO_OK);
  EXPECT_EQ(read.image.GetRow(0)[0], 7);
  EXPECT_EQ(read.image.GetRow(1)[1], 7);
  EXPECT_EQ(read.image.GetRow(1)[2], 9);
}

TEST(PcxReader, PaletteIsTheLast768BytesWithOrWithoutMarker) {
  for (bool marker : {true, false}) {
    std::vector<uint8_t> file = Concat(PcxHeader(8, 1, 2, 1, 2), {1, 2});
    file.push_back(marker ? 0x0C : 0x55);
    for (int i = 0; i < 256; ++i) file.insert(file.end(), {static_cast<uint8_t>(i), 3, static_cast<uint8_t>(255 - i)});
    const auto read = ReadBytesWithCodec(ReadPcx, file);
    ASSERT_EQ(read.result, IMAGEIO_OK);
    EXPECT_EQ(read.image.GetPalette()[2], MakeRGBQuad(2, 3, 253)) << marker;
  }
}

TEST(PcxReader, OneBitIsBlackAndWhiteWhateverTheHeaderSays) {
  std::vector<uint8_t> header = PcxHeader(1, 1, 8, 1, 2);
  for (int i = 16; i < 64; ++i) header[i] = 0x77;
  const auto read = ReadBytesWithCodec(ReadPcx, Concat(header, {0xC1, 0xF0, 0}));
  ASSERT_EQ(read.result, IMAGEIO_OK);
  EXPECT_EQ(read.image.GetPalette()[0], MakeRGBQuad(0, 0, 0));
  EXPECT_EQ(read.image.GetPalette()[1], MakeRGBQuad(255, 255, 255));
  EXPECT_EQ(read.image.GetRow(0)[0], 0xF0);
}

TEST(PcxReader, RefusesLayoutsAndHeadersItCannotHold) {
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    int result;
  } cases[] = {
      {"not a PCX", Concat({0x0B}, std::vector<uint8_t>(200, 0)), IMAGEIO_CORRUPT},
      {"short header", {10, 5, 1, 8}, IMAGEIO_CORRUPT},
      {"2 bits, 1 plane", Concat(PcxHeader(2, 1, 4, 1, 2), {0, 0}), IMAGEIO_BAD_COLOR_MODE},
      {"4 bits, 2 planes", Concat(PcxHeader(4, 2, 4, 1, 2), {0, 0, 0, 0}), IMAGEIO_BAD_COLOR_MODE},
      {"2 bits, 4 planes", Concat(PcxHeader(2, 4, 4, 1, 2), std::vector<uint8_t>(8, 0)), IMAGEIO_BAD_COLOR_MODE},
      {"1 bit, 3 planes", Concat(PcxHeader(1, 3, 8, 1, 2), std::vector<uint8_t>(6, 0)), IMAGEIO_BAD_COLOR_MODE},
      {"8 bits, 4 planes", Concat(PcxHeader(8, 4, 2, 1, 2), std::vector<uint8_t>(8, 0)), IMAGEIO_BAD_COLOR_MODE},
      {"x max before x min", [] {
         auto h = PcxHeader(8, 1, 1, 1, 2);
         h[4] = 5;
         return h;
       }(), IMAGEIO_CORRUPT},
      {"wider than the model holds", PcxHeader(8, 1, 40000, 1, 2), IMAGEIO_TOO_LARGE},
  };
  for (const auto& c : cases) {
    const auto read = ReadBytesWithCodec(ReadPcx, c.file);
    EXPECT_EQ(read.result, c.result) << c.what;
    EXPECT_TRUE(read.image.IsEmpty()) << c.what;
  }
}

// A line shorter than the pixels of the width need is a damaged header: the
// file is refused with that cause, not shown blank.
TEST(PcxReader, BytesPerLineShorterThanTheWidthIsADamagedHeader) {
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    const char* text;
  } cases[] = {
      {"24-bit, 20 pixels, 2 bytes a line", Concat(PcxHeader(8, 3, 20, 2, 2), {1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6}),
       "The data is damaged (the header gives 2 bytes a line where 20 pixels need 20)."},
      {"16 colours, 40 pixels, 1 byte a line", Concat(PcxHeader(1, 4, 40, 1, 1), {0xC1, 0xFF, 0, 0, 0xC1, 0xFF}),
       "The data is damaged (the header gives 1 bytes a line where 40 pixels need 5)."},
      {"8-bit, 0 bytes a line", Concat(PcxHeader(8, 1, 4, 1, 0), {1, 2, 3, 4}),
       "The data is damaged (the header gives 0 bytes a line where 4 pixels need 4)."},
  };
  for (const auto& c : cases) {
    const auto read = ReadBytesWithCodec(ReadPcx, c.file);
    EXPECT_EQ(read.result, IMAGEIO_CORRUPT) << c.what;
    EXPECT_TRUE(read.image.IsEmpty()) << c.what;
    const char* text = GetResultText(IMAGEIO_CORRUPT);
    EXPECT_STREQ(text ? text : "", c.text) << c.what;
  }
}

// The run-length data ends where the file does, or where a 256-colour
// palette begins (an 8-bit file has one, a file of another depth may have
// one too, marker and all): runs that cross a line are kept; data that runs
// into the palette, leaves bytes unused, ends with a run past the picture's
// end, or a palette cut short, say that the picture was read only in part.
TEST(PcxReader, DataThatDoesNotEndWhereThePictureDoesIsFlagged) {
  const std::vector<uint8_t> palette = [] {
    std::vector<uint8_t> p{0x0C};
    p.resize(769, 9);
    return p;
  }();
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    bool incomplete;
  } cases[] = {
      {"24-bit whole", Concat(PcxHeader(8, 3, 2, 1, 2), {1, 2, 3, 4, 5, 6}), false},
      {"24-bit run across the lines", Concat(PcxHeader(8, 3, 2, 2, 2), {0xC3, 1, 2, 3, 0xC4, 4, 5, 6, 7}), false},
      {"24-bit with bytes left over", Concat(PcxHeader(8, 3, 2, 1, 2), {1, 2, 3, 4, 5, 6, 7, 8}), true},
      {"24-bit with long runs", Concat(PcxHeader(8, 3, 2, 2, 2), {0xFF, 1, 2, 3, 4, 5, 6}), true},
      {"8-bit whole", Concat(Concat(PcxHeader(8, 1, 3, 2, 3), {0xC5, 7, 9}), palette), false},
      {"8-bit running into the palette", Concat(Concat(PcxHeader(8, 1, 3, 2, 3), {7, 7, 7, 7, 9}), palette), true},
      {"8-bit with a byte left over", Concat(Concat(PcxHeader(8, 1, 3, 2, 3), {0xC5, 7, 9, 9}), palette), true},
      {"8-bit cut inside the palette",
       Concat(Concat(PcxHeader(8, 1, 3, 2, 3), {0xC5, 7, 9}), std::vector<uint8_t>(palette.begin(), palette.end() - 9)),
       true},
      {"8-bit without a palette", Concat(PcxHeader(8, 1, 3, 2, 3), {0xC5, 7, 9}), true},
      {"24-bit with a palette after it", Concat(Concat(PcxHeader(8, 3, 2, 1, 2), {1, 2, 3, 4, 5, 6}), palette), false},
      {"1-bit with a palette after it", Concat(Concat(PcxHeader(1, 1, 16, 2, 2), {0xC4, 0xF0}), palette), false},
      {"16 colours with a palette after it", Concat(Concat(PcxHeader(1, 4, 8, 1, 1), {1, 2, 3, 4}), palette), false},
      {"24-bit with 769 bytes after it, not a palette",
       Concat(Concat(Concat(PcxHeader(8, 3, 2, 1, 2), {1, 2, 3, 4, 5, 6}), {0x0D}), std::vector<uint8_t>(palette.begin() + 1, palette.end())),
       true},
      {"24-bit with a palette cut short after it",
       Concat(Concat(PcxHeader(8, 3, 2, 1, 2), {1, 2, 3, 4, 5, 6}), std::vector<uint8_t>(palette.begin(), palette.end() - 1)),
       true},
      {"24-bit whose last run goes past the picture", Concat(PcxHeader(8, 3, 2, 2, 2), {0xC3, 1, 2, 3, 0xC8, 4}), true},
      {"8-bit whose last run goes past the picture", Concat(Concat(PcxHeader(8, 1, 3, 2, 3), {0xC5, 7, 0xC2, 9}), palette),
       true},
  };
  for (const auto& c : cases) {
    const auto read = ReadBytesWithCodec(ReadPcx, c.file);
    ASSERT_EQ(read.result, IMAGEIO_OK) << c.what;
    EXPECT_EQ(read.job.m_bIncomplete, c.incomplete) << c.what;
  }
}

// Bytes of one value after the data (or after the 256-colour palette that
// follows it) are padding, as old transfers in 128-byte blocks (0x1A) and
// writers that round files up (zeros) leave them: the picture reads whole,
// with the pixels and the palette of the file without them. Bytes of one
// value that the picture took for pixels before the rest was left over
// were written over the end of the data: flagged.
TEST(PcxReader, BytesOfOneValueAfterTheDataArePadding) {
  const std::vector<uint8_t> palette = [] {
    std::vector<uint8_t> p{0x0C, 200, 100, 50};
    p.resize(769, 0);  // the unused entries zero, as writers leave them
    return p;
  }();
  const auto bytes = [](size_t count, uint8_t value) { return std::vector<uint8_t>(count, value); };
  const auto stored = [](std::vector<uint8_t> header) {
    header[2] = 0;
    return header;
  };
  const std::vector<uint8_t> rgb = Concat(PcxHeader(8, 3, 2, 1, 2), {1, 2, 3, 4, 5, 0});
  const std::vector<uint8_t> rgbRunOfZeros = Concat(PcxHeader(8, 3, 2, 1, 2), {1, 2, 3, 4, 0xC2, 0});
  const std::vector<uint8_t> indexed = Concat(Concat(PcxHeader(8, 1, 3, 2, 3), {0xC5, 0, 1}), palette);
  const std::vector<uint8_t> storedRgb = Concat(stored(PcxHeader(8, 3, 2, 1, 2)), {0xC1, 2, 0xC3, 4, 0x1A, 0x1A});
  // Two rows of 24-bit pixels, each byte a run of one (bytes of 0xC0 and
  // more take one), the second row overwritten: zeros or 0x1A bytes stand
  // for one pixel byte each, so the picture is full before they end.
  std::vector<uint8_t> escaped = PcxHeader(8, 3, 2, 2, 2);
  for (int i = 0; i < 12; ++i) escaped.insert(escaped.end(), {0xC1, static_cast<uint8_t>(0xE0 + i)});
  const auto overwritten = [&](uint8_t value) {
    std::vector<uint8_t> f = escaped;
    std::fill(f.end() - 12, f.end(), value);
    return f;
  };
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    std::vector<uint8_t> whole;  // the file without its padding; empty: flagged
  } cases[] = {
      {"24-bit and 0x1A bytes", Concat(rgb, bytes(5, 0x1A)), rgb},
      {"24-bit and one 0x1A byte", Concat(rgb, bytes(1, 0x1A)), rgb},
      {"24-bit ending in a zero byte, and zeros", Concat(rgb, bytes(512, 0)), rgb},
      {"24-bit ending in a run of zeros, and zeros", Concat(rgbRunOfZeros, bytes(512, 0)), rgbRunOfZeros},
      {"8-bit, its palette and 0x1A bytes", Concat(indexed, bytes(100, 0x1A)), indexed},
      {"8-bit, its palette and zeros", Concat(indexed, bytes(512, 0)), indexed},
      {"24-bit, a palette and 0x1A bytes", Concat(Concat(rgb, palette), bytes(7, 0x1A)), rgb},
      {"stored lines and 0x1A bytes", Concat(storedRgb, bytes(12, 0x1A)), storedRgb},
      {"zeros over the end of the data", Concat(overwritten(0), bytes(2, 0)), {}},
      {"0x1A bytes over the end of the data", overwritten(0x1A), {}},
      {"a run past the picture, and zeros", Concat(Concat(PcxHeader(8, 3, 2, 2, 2), {0xC3, 1, 2, 3, 0xC8, 4}), bytes(9, 0)),
       {}},
      {"8-bit, and zeros where its palette should be", Concat(Concat(PcxHeader(8, 1, 3, 2, 3), {0xC5, 0, 1}), bytes(900, 0)),
       {}},
  };
  for (const auto& c : cases) {
    const auto read = ReadBytesWithCodec(ReadPcx, c.file);
    ASSERT_EQ(read.result, IMAGEIO_OK) << c.what;
    EXPECT_EQ(read.job.m_bIncomplete, c.whole.empty()) << c.what;
    if (c.whole.empty()) continue;
    const auto whole = ReadBytesWithCodec(ReadPcx, c.whole);
    ASSERT_EQ(whole.result, IMAGEIO_OK) << c.what;
    ASSERT_FALSE(whole.job.m_bIncomplete) << c.what;
    EXPECT_EQ(CompareRgb(read.image, whole.image), "") << c.what;
  }
}

// Lines stored as they are (encoding 0) are read as stored when the data has
// their size (and the palette after it, which an 8-bit file needs): bytes
// from 0xC0 up are pixels there, not runs. Run-length data that fits the
// picture exactly is read as such whatever the encoding byte says; stored
// data cut short, or with bytes left over, is read as stored as far as it
// goes and flagged.
TEST(PcxReader, StoredLinesAreReadAsStored) {
  const std::vector<uint8_t> palette = [] {
    std::vector<uint8_t> p{0x0C};
    p.resize(769, 9);
    return p;
  }();
  const auto stored = [](std::vector<uint8_t> header) {
    header[2] = 0;
    return header;
  };
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    std::vector<std::vector<uint8_t>> rows;  // the first bytes of each row
    bool incomplete;
  } cases[] = {
      {"8-bit with its palette", Concat(Concat(stored(PcxHeader(8, 1, 3, 2, 3)), {0xC5, 7, 0xFF, 1, 0xC2, 3}), palette),
       {{0xC5, 7, 0xFF}, {1, 0xC2, 3}}, false},
      {"8-bit, odd bytes a line", Concat(Concat(stored(PcxHeader(8, 1, 2, 2, 3)), {0xC5, 7, 0xFF, 1, 0xC2, 3}), palette),
       {{0xC5, 7}, {1, 0xC2}}, false},
      {"24-bit", Concat(stored(PcxHeader(8, 3, 2, 1, 2)), {0xC1, 2, 0xC3, 4, 5, 0xE6}), {{0xC1, 0xC3, 5, 2, 4, 0xE6}},
       false},
      {"24-bit with a palette after it", Concat(Concat(stored(PcxHeader(8, 3, 2, 1, 2)), {0xC1, 2, 0xC3, 4, 5, 0xE6}), palette),
       {{0xC1, 0xC3, 5, 2, 4, 0xE6}}, false},
      {"1-bit with a palette after it", Concat(Concat(stored(PcxHeader(1, 1, 16, 2, 2)), {0xC4, 0xF0, 0xFF, 0x0F}), palette),
       {{0xC4, 0xF0}, {0xFF, 0x0F}}, false},
      {"run-length data that fits", Concat(Concat(stored(PcxHeader(8, 1, 3, 2, 3)), {0xC5, 7, 9}), palette),
       {{7, 7, 7}, {7, 7, 9}}, false},
      {"8-bit cut in the second line", Concat(stored(PcxHeader(8, 1, 3, 2, 3)), {0xC5, 7, 0xFF, 1}), {{0xC5, 7, 0xFF}, {1, 0, 0}},
       true},
      {"8-bit cut inside the palette",
       Concat(Concat(stored(PcxHeader(8, 1, 3, 2, 3)), {0xC5, 7, 0xFF, 1, 0xC2, 3}),
              std::vector<uint8_t>(palette.begin(), palette.end() - 9)),
       {{0xC5, 7, 0xFF}, {1, 0xC2, 3}}, true},
      {"24-bit cut in the first line", Concat(stored(PcxHeader(8, 3, 2, 2, 2)), {0xC1, 2, 0xC3}), {{0xC1, 0xC3, 0}, {0, 0, 0}},
       true},
      {"24-bit with bytes left over", Concat(stored(PcxHeader(8, 3, 2, 1, 2)), {0xC1, 2, 0xC3, 4, 5, 0xE6, 0xE6, 0x17}),
       {{0xC1, 0xC3, 5, 2, 4, 0xE6}}, true},
  };
  for (const auto& c : cases) {
    const auto read = ReadBytesWithCodec(ReadPcx, c.file);
    ASSERT_EQ(read.result, IMAGEIO_OK) << c.what;
    EXPECT_EQ(read.job.m_bIncomplete, c.incomplete) << c.what;
    for (size_t y = 0; y < c.rows.size(); ++y) {
      const uint8_t* row = read.image.GetRow(static_cast<int>(y));
      EXPECT_EQ(std::vector<uint8_t>(row, row + c.rows[y].size()), c.rows[y]) << c.what << ", row " << y;
    }
  }
}

TEST(PcxReader, TruncatedFileKeepsTheRowsRead) {
  const auto read = ReadBytesWithCodec(ReadPcx, Concat(PcxHeader(1, 1, 16, 4, 2), {0xC1, 0xFF, 0xC2}));
  ASSERT_EQ(read.result, IMAGEIO_OK);
  EXPECT_EQ(read.image.GetRow(0)[0], 0xFF);
  EXPECT_EQ(read.image.GetRow(3)[0], 0);
}

// ---- writer -------------------------------------------------------------------

TEST(PcxWriter, OddWidthPlanesRepeatTheirLastByte) {
  CRasterImage image;
  image.Create(5, 1, 24);
  for (int x = 0; x < 5; ++x) {
    image.GetWritableBits()[3 * x] = static_cast<uint8_t>(10 + x);
    image.GetWritableBits()[3 * x + 1] = static_cast<uint8_t>(20 + x);
    image.GetWritableBits()[3 * x + 2] = static_cast<uint8_t>(30 + x);
  }
  const auto bytes = WriteToBytes(WritePcx, image);
  ASSERT_GE(bytes.size(), 128u);
  EXPECT_EQ(bytes[1], 5);
  EXPECT_EQ(bytes[65], 3);
  EXPECT_EQ(bytes[66] | bytes[67] << 8, 6);
  const std::vector<uint8_t> line(bytes.begin() + 128, bytes.end());
  // 10..14 then a run of two 14s; the same for green and blue.
  const std::vector<uint8_t> expected = {10, 11, 12, 13, 0xC2, 14, 20, 21, 22, 23, 0xC2, 24, 30, 31, 32, 33, 0xC2, 34};
  EXPECT_EQ(line, expected);
}

TEST(PcxWriter, LongRunsSplitAt63AndHighBytesAreEscaped) {
  CRasterImage image;
  image.Create(101, 1, 8);
  std::fill(image.GetWritableBits(), image.GetWritableBits() + 100, 0x42);
  image.GetWritableBits()[100] = 0xC5;
  const auto bytes = WriteToBytes(WritePcx, image);
  const std::vector<uint8_t> line(bytes.begin() + 128, bytes.begin() + 128 + 8);
  // bytes per line 102: the padding byte repeats 0xC5, so it ends in a run of 2.
  const std::vector<uint8_t> expected = {0xFF, 0x42, 0xC0 | 37, 0x42, 0xC2, 0xC5, 0x0C, 0};
  EXPECT_EQ(line, expected);
  ASSERT_EQ(bytes.size(), 128u + 6 + 769);
}

TEST(PcxWriter, SingleHighByteIsWrittenAsARunOfOne) {
  CRasterImage image;
  image.Create(2, 1, 8);
  image.GetWritableBits()[0] = 0xC5;
  image.GetWritableBits()[1] = 0x01;
  const auto bytes = WriteToBytes(WritePcx, image);
  const std::vector<uint8_t> line(bytes.begin() + 128, bytes.begin() + 131);
  EXPECT_EQ(line, (std::vector<uint8_t>{0xC1, 0xC5, 0x01}));
}

TEST(PcxWriter, RefusesEmptyImage) {
  int rc = 0;
  WriteToBytes(WritePcx, CRasterImage(), {}, &rc);
  EXPECT_EQ(rc, IMAGEIO_INTERNAL_ERROR);
}

struct WriteCase {
  const char* name;
  CRasterImage (*make)();
};
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

CRasterImage Rgb() { return MakeTestPicture(43, 17); }
CRasterImage Rgb5() { return MakeTestPicture(5, 3); }
CRasterImage Indexed8() { return MakeIndexedPicture(31, 9, 8); }
CRasterImage Indexed4() { return MakeIndexedPicture(21, 7, 4); }
CRasterImage BlackWhite() {
  CRasterImage p = MakeIndexedPicture(19, 5, 1);
  p.GetWritablePalette()[0] = MakeRGBQuad(0, 0, 0);
  p.GetWritablePalette()[1] = MakeRGBQuad(255, 255, 255);
  return p;
}
CRasterImage WhiteBlack() {
  CRasterImage p = BlackWhite();
  p.GetWritablePalette()[0] = MakeRGBQuad(255, 255, 255);
  p.GetWritablePalette()[1] = MakeRGBQuad(0, 0, 0);
  return p;
}

const WriteCase kWriteCases[] = {
    {"rgb", Rgb}, {"rgb_width5", Rgb5}, {"indexed8", Indexed8}, {"indexed4", Indexed4},
    {"black_white", BlackWhite}, {"white_black", WhiteBlack},
};

class PcxRoundTrip : public ::testing::TestWithParam<WriteCase> {};

TEST_P(PcxRoundTrip, ReadsBackIdentically) {
  const CRasterImage image = GetParam().make();
  TempDir dir;
  ASSERT_EQ(WriteWithCodec(WritePcx, dir / "ours.pcx", image), IMAGEIO_OK);
  const auto read = ReadWithCodec(ReadPcx, dir / "ours.pcx");
  ASSERT_EQ(read.result, IMAGEIO_OK);
  EXPECT_EQ(read.image.GetBitsPerPixel(), image.GetBitsPerPixel());
  EXPECT_EQ(CompareRgb(read.image, image), "");
}

TEST_P(PcxRoundTrip, ImageMagickReadsOurs) {
  REQUIRE_TOOL("convert");
  const CRasterImage image = GetParam().make();
  // ImageMagick 6 reads every 1-bit PCX with 0 as white, whatever its
  // header says; Pillow, netpbm and the format's own convention take 0 as
  // black (our files are written so). What it shows of a 1-bit file is
  // therefore the picture with black and white swapped.
  CRasterImage expected = image;
  if (image.GetBitsPerPixel() == 1) {
    ASSERT_EQ(expected.GetPaletteSize(), 2);
    RGBQUAD* palette = expected.GetWritablePalette();
    std::swap(palette[0], palette[1]);
  }
  TempDir dir;
  ASSERT_EQ(WriteWithCodec(WritePcx, dir / "ours.pcx", image), IMAGEIO_OK);
  ASSERT_TRUE(ImageMagickToPam(dir / "ours.pcx", dir / "im.pam"));
  EXPECT_EQ(CompareRgb(ReadPnm(dir / "im.pam"), expected), "");
}

TEST_P(PcxRoundTrip, NetpbmReadsOurs) {
  REQUIRE_TOOL("pcxtoppm");
  const CRasterImage image = GetParam().make();
  TempDir dir;
  ASSERT_EQ(WriteWithCodec(WritePcx, dir / "ours.pcx", image), IMAGEIO_OK);
  ASSERT_EQ(RunCommand("pcxtoppm " + ShellQuote((dir / "ours.pcx").string()) + " > " +
                       ShellQuote((dir / "nb.ppm").string()) + " 2>/dev/null"),
            0);
  EXPECT_EQ(CompareRgb(ReadPnm(dir / "nb.ppm"), image), "");
}

TEST_P(PcxRoundTrip, PillowReadsOurs) {
  const CRasterImage image = GetParam().make();
  TempDir dir;
  ASSERT_EQ(WriteWithCodec(WritePcx, dir / "ours.pcx", image), IMAGEIO_OK);
  ASSERT_TRUE(PillowToPam(dir / "ours.pcx", dir / "pil.pam"));
  EXPECT_EQ(CompareRgb(ReadPnm(dir / "pil.pam"), image), "");
}

INSTANTIATE_TEST_SUITE_P(Layouts, PcxRoundTrip, ::testing::ValuesIn(kWriteCases),
                         testing_support::PrintedName());

}  // namespace
