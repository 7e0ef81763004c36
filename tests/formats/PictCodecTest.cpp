/*
 * Tests the PICT codec by building version 1 and version 2 pictures byte by byte and feeding them
 * to ReadPict, then checking depth, pixels, masks, the incomplete flag and refusal codes. They
 * also check the bytes WritePict emits (PackBits counts, the size word, which 1-bit bits are set),
 * round-trip several layouts through writer and reader, and compare against ImageMagick and netpbm
 * behind REQUIRE_TOOL. A picture is built in a fixed order: Version2 first, then one or more pixel
 * opcodes from PixMap8, DirectBits32 or PixMapRows, then the end opcode 0x00FF, which each test
 * appends itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "formats/PictCodec.h"
#include "imaging/PixelAccess.h"
#include "tests/support/CodecRoundTrip.h"
#include "tests/support/DamagedPictures.h"

namespace {

using namespace testing_support;

// Big-endian byte builder for hand-made pictures.
struct Bytes {
  // Every byte appended so far; the finished file is handed to the reader as f.v.
  std::vector<uint8_t> v;
  // Keeps only the low 8 bits of x, so b(0x1234) pushes 0x34; each builder returns *this so calls
  // chain.
  Bytes& b(int x) {
    v.push_back(static_cast<uint8_t>(x));
    return *this;
  }
  // Big-endian word: w(0x02FF) pushes 0x02 then 0xFF.
  Bytes& w(int x) { return b(x >> 8).b(x); }
  // High word first, so l(0x00480000) pushes 00 48 00 00.
  Bytes& l(uint32_t x) { return w(static_cast<int>(x >> 16)).w(static_cast<int>(x & 0xFFFF)); }
  // Rects are written top, left, bottom, right, one word each.
  Bytes& rect(int top, int left, int bottom, int right) { return w(top).w(left).w(bottom).w(right); }
  // Each int becomes one byte through b.
  Bytes& raw(std::initializer_list<int> xs) {
    for (int x : xs) b(x);
    return *this;
  }
};

// 512-byte header, size, frame and the version 2 opening up to the header opcode's data.
Bytes Version2(int height, int width) {
  Bytes f;
  // 512 zero bytes form the header the reader passes over; a 100-byte file cannot hold them and is
  // refused as IMAGEIO_BAD_FORMAT below.
  f.v.assign(512, 0);
  // Size word 0, the frame rect, version opcode 0x0011 with 0x02FF, then the header opcode 0x0C00
  // whose data follows.
  f.w(0).rect(0, 0, height, width).w(0x0011).w(0x02FF).w(0x0C00);
  // Header data is 24 bytes, so with its opcode it makes the 26 bytes the writer test counts; the
  // next opcode starts right after.
  f.w(0xFFFE).w(0).l(0x00480000).l(0x00480000).rect(0, 0, height, width).l(0);
  return f;
}

// A PackBitsRect PixMap of 8 bits, rows raw (row bytes below 8), with a
// 2-entry colour table.
void PixMap8(Bytes& f, int top, int width, int height, RGBQUAD c0, RGBQUAD c1, const std::vector<uint8_t>& pixels) {
  // Row bytes below 8 mean the rows are stored unpacked with no count byte, so width must be at
  // most 4.
  const int rowBytes = 4;
  // The 0x8000 flag on row bytes marks a PixMap rather than a BitMap; bounds begin at row top so
  // successive bands stack down the frame.
  f.w(0x0098).w(0x8000 | rowBytes).rect(top, 0, top + height, width);
  // pixelSize 8 with one 8-bit component and packType 0.
  f.w(0).w(0).l(0).l(0x00480000).l(0x00480000).w(0).w(8).w(1).w(8).l(0).l(0).l(0);
  // Colour table seed and flags, then size 1, which counts entries minus one, so two entries
  // follow.
  f.l(0).w(0).w(1);
  // Colours are 16-bit; multiplying by 257 repeats the byte, e.g. 200 * 257 = 0xC8C8.
  f.w(0).w(c0.rgbRed * 257).w(c0.rgbGreen * 257).w(c0.rgbBlue * 257);
  f.w(1).w(c1.rgbRed * 257).w(c1.rgbGreen * 257).w(c1.rgbBlue * 257);
  // Source and destination rects equal the bounds; transfer mode 0.
  f.rect(top, 0, top + height, width).rect(top, 0, top + height, width).w(0);
  // Pads each row to 4 bytes with zeros: width 3 writes three pixels and one 0.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < rowBytes; ++x) f.b(x < width ? pixels[static_cast<size_t>(y * width + x)] : 0);
}

// A DirectBitsRect of 32-bit pixels, packed planes (rows of 8 bytes or more).
void DirectBits32(Bytes& f, int width, int height, int components, const std::vector<std::vector<uint8_t>>& planeRows) {
  // Width 3 gives 12 row bytes, at least 8, so every row below carries a count byte.
  const int rowBytes = 4 * width;
  // DirectBitsRect puts a base address long before the row bytes word.
  f.w(0x009A).l(0xFF).w(0x8000 | rowBytes).rect(0, 0, height, width);
  // packType 4 with pixelSize 32 and the given component count; no colour table follows for direct
  // pixels.
  f.w(0).w(4).l(0).l(0x00480000).l(0x00480000).w(16).w(32).w(components).w(8).l(0).l(0).l(0);
  f.rect(0, 0, height, width).rect(0, 0, height, width).w(0);
  size_t total = 0;
  // Each row arrives already split into planes, alpha first when there are four, e.g. {0, 128,
  // 255, 10, 11, 12, ...}.
  for (const auto& row : planeRows) {
    // Literal items of at most 128 bytes.
    Bytes packed;
    // A literal item's header n - 1 announces n bytes: a 9-byte row packs as 8 then the 9 bytes.
    for (size_t at = 0; at < row.size(); at += 128) {
      const size_t n = std::min<size_t>(128, row.size() - at);
      packed.b(static_cast<int>(n - 1));
      for (size_t k = 0; k < n; ++k) packed.b(row[at + k]);
    }
    // The count is one byte, so this helper only suits packed rows under 256 bytes.
    f.b(static_cast<int>(packed.v.size()));
    f.v.insert(f.v.end(), packed.v.begin(), packed.v.end());
    total += 1 + packed.v.size();
  }
  // Pads the pixel data to even length so the end opcode starts on a word; a total of 21 adds one
  // 0.
  if (total & 1) f.b(0);
}

RGBQUAD PixelAt(const CRasterImage& image, int x, int y) {
  // 24-bit rows hold red, green, blue in that order at 3 * x.
  const uint8_t* row = image.GetRow(y);
  if (image.GetBitsPerPixel() == 24) return MakeRGBQuad(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
  // For indexed depths the getter extracts the index at x, which picks the palette entry.
  return image.GetPalette()[GetPixelGetter(image.GetBitsPerPixel())(row, static_cast<int16_t>(x))];
}

// ---- reader -------------------------------------------------------------------

TEST(PictReader, TwoBandsWithEqualTablesStackAtEightBits) {
  // Two 3 x 2 bands at rows 0 and 2 fill the 4-row frame.
  Bytes f = Version2(4, 3);
  const RGBQUAD red = MakeRGBQuad(200, 0, 0), blue = MakeRGBQuad(0, 0, 200);
  PixMap8(f, 0, 3, 2, red, blue, {0, 1, 0, 1, 0, 1});
  PixMap8(f, 2, 3, 2, red, blue, {1, 1, 1, 0, 0, 0});
  f.w(0x00FF);
  const auto read = ReadBytesWithCodec(ReadPict, f.v);
  ASSERT_EQ(read.result, IMAGEIO_OK);
  // Equal colour tables let both bands share one palette, so the result stays 8-bit.
  EXPECT_EQ(read.image.GetBitsPerPixel(), 8);
  EXPECT_EQ(read.image.GetHeight(), 4);
  // Row 0 is {0, 1, 0}; index 1 is blue. Row 2 starts the second band with {1, 1, 1}; row 3 is {0,
  // 0, 0}, red.
  EXPECT_EQ(PixelAt(read.image, 1, 0), blue);
  EXPECT_EQ(PixelAt(read.image, 0, 2), blue);
  EXPECT_EQ(PixelAt(read.image, 0, 3), red);
}

TEST(PictReader, TwoBandsWithDifferentTablesStackAsColour) {
  Bytes f = Version2(2, 3);
  const RGBQUAD red = MakeRGBQuad(200, 0, 0), blue = MakeRGBQuad(0, 0, 200), green = MakeRGBQuad(0, 150, 0);
  PixMap8(f, 0, 3, 1, red, blue, {0, 1, 0});
  PixMap8(f, 1, 2, 1, green, red, {0, 1});
  f.w(0x00FF);
  const auto read = ReadBytesWithCodec(ReadPict, f.v);
  ASSERT_EQ(read.result, IMAGEIO_OK);
  // The second band's table swaps the colours' meaning, so no single palette fits and the result
  // becomes 24-bit.
  EXPECT_EQ(read.image.GetBitsPerPixel(), 24);
  EXPECT_EQ(read.image.GetWidth(), 3);
  EXPECT_EQ(PixelAt(read.image, 1, 0), blue);
  EXPECT_EQ(PixelAt(read.image, 0, 1), green);
  EXPECT_EQ(PixelAt(read.image, 1, 1), red);
  // The second band is 2 wide; the pixel to its right is never drawn and stays black.
  EXPECT_EQ(PixelAt(read.image, 2, 1), MakeRGBQuad(0, 0, 0));  // right of the narrower band
}

TEST(PictReader, DirectBitsWithThreeComponentsHasNoMask) {
  Bytes f = Version2(1, 3);
  DirectBits32(f, 3, 1, 3, {{10, 11, 12, 20, 21, 22, 30, 31, 32}});
  f.w(0x00FF);
  const auto read = ReadBytesWithCodec(ReadPict, f.v);
  ASSERT_EQ(read.result, IMAGEIO_OK);
  EXPECT_EQ(read.image.GetBitsPerPixel(), 24);
  EXPECT_FALSE(read.image.HasMask());
  // Planes R, G, B: pixel 0 takes 10, 20, 30 from the three planes.
  EXPECT_EQ(PixelAt(read.image, 0, 0), MakeRGBQuad(10, 20, 30));
  EXPECT_EQ(PixelAt(read.image, 2, 0), MakeRGBQuad(12, 22, 32));
}

TEST(PictReader, DirectBitsWithFourComponentsAndVaryingAlphaHasMask) {
  Bytes f = Version2(1, 3);
  DirectBits32(f, 3, 1, 4, {{0, 128, 255, 10, 11, 12, 20, 21, 22, 30, 31, 32}});
  f.w(0x00FF);
  const auto read = ReadBytesWithCodec(ReadPict, f.v);
  ASSERT_EQ(read.result, IMAGEIO_OK);
  ASSERT_TRUE(read.image.HasValidMask());
  // The alpha plane {0, 128, 255} becomes the mask row; 128 is at x = 1.
  EXPECT_EQ(read.image.GetMaskRow(0)[1], 128);
  EXPECT_EQ(PixelAt(read.image, 1, 0), MakeRGBQuad(11, 21, 31));
}

// The header's component count decides the planes of a 32-bit row (three:
// no alpha); a row that unpacks to another length is damage, flagged, and
// makes nothing transparent.
TEST(PictReader, ComponentCountDecidesThePlanesOfDirectBits) {
  const std::vector<uint8_t> three = {10, 11, 12, 20, 21, 22, 30, 31, 32};
  const std::vector<uint8_t> four = {0, 128, 255, 10, 11, 12, 20, 21, 22, 30, 31, 32};
  const struct {
    const char* what;
    int components;
    std::vector<std::vector<uint8_t>> rows;
    bool incomplete, mask;
  } cases[] = {
      {"3 components, 3 planes", 3, {three, three}, false, false},
      {"4 components, 4 planes", 4, {four, four}, false, true},
      {"3 components, a row of 4 planes", 3, {three, four}, true, false},
      {"3 components, a short row", 3, {three, {10, 11, 12, 20}}, true, false},
      {"4 components, a row of 3 planes", 4, {four, three}, true, true},
  };
  // Each case uses a 3 x 2 picture: three is 9 bytes (3 planes of 3), four is 12.
  for (const auto& c : cases) {
    Bytes f = Version2(2, 3);
    DirectBits32(f, 3, 2, c.components, c.rows);
    f.w(0x00FF);
    const auto read = ReadBytesWithCodec(ReadPict, f.v);
    ASSERT_EQ(read.result, IMAGEIO_OK) << c.what;
    EXPECT_EQ(read.job.m_bIncomplete, c.incomplete) << c.what;
    EXPECT_EQ(read.image.HasMask(), c.mask) << c.what;
    if (!c.mask) {
      // Only unmasked results are checked for colour; pixel (0, 0) comes from the first,
      // well-formed row.
      EXPECT_EQ(PixelAt(read.image, 0, 0), MakeRGBQuad(10, 20, 30)) << c.what;
    }
  }
}

// A version 2 PixMap of the given pixel size with packed rows (row bytes of
// 8 or more) or raw rows, no colour table for 16 bits.
void PixMapRows(Bytes& f, int pixelSize, int width, int rowBytes, int packType,
                const std::vector<std::vector<uint8_t>>& rows) {
  // 16-bit pixels use DirectBitsRect with its base address; other sizes use PackBitsRect with a
  // colour table.
  f.w(pixelSize == 16 ? 0x009A : 0x0098);
  if (pixelSize == 16) f.l(0xFF);
  f.w(0x8000 | rowBytes).rect(0, 0, static_cast<int>(rows.size()), width);
  f.w(0).w(packType).l(0).l(0x00480000).l(0x00480000).w(pixelSize == 16 ? 16 : 0).w(pixelSize);
  // 16 bits: three 5-bit components; indexed: one component of the pixel size.
  f.w(pixelSize == 16 ? 3 : 1).w(pixelSize == 16 ? 5 : pixelSize).l(0).l(0).l(0);
  if (pixelSize <= 8) {
    // A 4-entry table (size word 3, flags 0x8000): black, red, green, blue at indexes 0 to 3.
    f.l(0).w(0x8000).w(3);
    const int colours[4][3] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (int i = 0; i < 4; ++i) f.w(i).w(colours[i][0] * 257).w(colours[i][1] * 257).w(colours[i][2] * 257);
  }
  f.rect(0, 0, static_cast<int>(rows.size()), width).rect(0, 0, static_cast<int>(rows.size()), width).w(0);
  size_t total = 0;
  for (const auto& row : rows) {
    // A count byte precedes a row only when row bytes are 8 or more; the caller passes rows
    // already packed then, raw otherwise.
    if (rowBytes >= 8) {
      f.b(static_cast<int>(row.size()));
      ++total;
    }
    f.v.insert(f.v.end(), row.begin(), row.end());
    total += row.size();
  }
  // Even padding, as in DirectBits32.
  if (total & 1) f.b(0);
}

TEST(PictReader, SixteenBitPixelsPackedAsWords) {
  // 4 pixels: a run of 3 words 0x7C00 (red) then a literal word 0x001F (blue).
  Bytes f = Version2(1, 4);
  // Header 0xFE is -2, a repeat of 1 - (-2) = 3 words; header 0x00 is a literal of one word.
  PixMapRows(f, 16, 4, 8, 0, {{0xFE, 0x7C, 0x00, 0x00, 0x00, 0x1F}});
  f.w(0x00FF);
  const auto read = ReadBytesWithCodec(ReadPict, f.v);
  ASSERT_EQ(read.result, IMAGEIO_OK);
  ASSERT_EQ(read.image.GetBitsPerPixel(), 24);
  // 0x7C00 holds red 31 in its top five bits; 31 widened by a left shift of 3 is 0xF8.
  EXPECT_EQ(PixelAt(read.image, 2, 0), MakeRGBQuad(0xF8, 0, 0));
  EXPECT_EQ(PixelAt(read.image, 3, 0), MakeRGBQuad(0, 0, 0xF8));
}

TEST(PictReader, TwoBitPixelsWidenToFourBits) {
  // 5 pixels of 2 bits: indexes 0 1 2 3 1, raw row of 2 bytes (row bytes 2).
  Bytes f = Version2(1, 5);
  // 0x1B splits into 2-bit indexes 0, 1, 2, 3; the top bits of 0x40 give 1.
  PixMapRows(f, 2, 5, 2, 0, {{0x1B, 0x40}});
  f.w(0x00FF);
  const auto read = ReadBytesWithCodec(ReadPict, f.v);
  ASSERT_EQ(read.result, IMAGEIO_OK);
  ASSERT_EQ(read.image.GetBitsPerPixel(), 4);
  // Index 1 is red and index 3 blue in the table PixMapRows writes.
  EXPECT_EQ(PixelAt(read.image, 1, 0), MakeRGBQuad(255, 0, 0));
  EXPECT_EQ(PixelAt(read.image, 3, 0), MakeRGBQuad(0, 0, 255));
  EXPECT_EQ(PixelAt(read.image, 4, 0), MakeRGBQuad(255, 0, 0));
}

TEST(PictReader, VersionOneBitmapSetBitsAreBlack) {
  Bytes f;
  f.v.assign(512, 0);
  // Version 1: frame 1 x 8, then opcode byte 0x11 with version 1; later opcodes are single bytes.
  f.w(0).rect(0, 0, 1, 8).raw({0x11, 0x01});
  // Row bytes 2 without the 0x8000 flag make a BitMap; bounds, source, destination, mode 0, then
  // one raw row.
  f.b(0x98).w(2).rect(0, 0, 1, 8).rect(0, 0, 1, 8).rect(0, 0, 1, 8).w(0).raw({0xF0, 0x00});
  f.b(0xFF);
  const auto read = ReadBytesWithCodec(ReadPict, f.v);
  ASSERT_EQ(read.result, IMAGEIO_OK);
  ASSERT_EQ(read.image.GetBitsPerPixel(), 1);
  // 0xF0 sets the first four bits, so x = 0 is black and x = 7, clear, is white.
  EXPECT_EQ(PixelAt(read.image, 0, 0), MakeRGBQuad(0, 0, 0));
  EXPECT_EQ(PixelAt(read.image, 7, 0), MakeRGBQuad(255, 255, 255));
}

TEST(PictReader, BitmapWithZeroRowBytesReadsBlank) {
  Bytes f;
  f.v.assign(512, 0);
  f.w(0).rect(0, 0, 2, 8).raw({0x11, 0x01});
  // Row bytes 0: no row data follows, yet the read succeeds with every pixel white.
  f.b(0x98).w(0).rect(0, 0, 2, 8).rect(0, 0, 2, 8).rect(0, 0, 2, 8).w(0);
  f.b(0xFF);
  const auto read = ReadBytesWithCodec(ReadPict, f.v);
  ASSERT_EQ(read.result, IMAGEIO_OK);
  EXPECT_EQ(PixelAt(read.image, 7, 1), MakeRGBQuad(255, 255, 255));
}

TEST(PictReader, RefusesWhatItCannotRead) {
  // Appends opcode words after a 1 x 1 version 2 opening, without any pixel data.
  auto withOpcodes = [](std::initializer_list<int> words) {
    Bytes f = Version2(1, 1);
    for (int x : words) f.w(x);
    return f.v;
  };
  std::vector<uint8_t> tooShort(600, 0);
  // Offset 522 is 512 + the size word + the 8-byte frame, where the version opcode begins; this
  // byte matches neither version's form.
  tooShort[522] = 0x42;
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    int result;
  } cases[] = {
      {"smaller than the header", std::vector<uint8_t>(100, 0), IMAGEIO_BAD_FORMAT},
      {"unknown version", tooShort, IMAGEIO_BAD_FORMAT},
      {"text font opcode", withOpcodes({0x0003, 0x0001, 0x00FF}), IMAGEIO_CORRUPT},
      {"no bitmap", withOpcodes({0x001E, 0x00FF}), IMAGEIO_CORRUPT},
      // A region whose size is below its own 2 bytes must not step backwards.
      {"region size 0", withOpcodes({0x0001, 0x0000, 0x0001, 0x0000, 0x00FF}), IMAGEIO_CORRUPT},
      // Lengths past the end of the file stop the walk.
      {"long comment past the end", withOpcodes({0x00A1, 0x0064, 0x7FFF}), IMAGEIO_CORRUPT},
      {"32-bit length past the end", withOpcodes({0x00D0, 0xFFFF, 0xFFF0}), IMAGEIO_CORRUPT},
      {"no end opcode", withOpcodes({0x001E}), IMAGEIO_CORRUPT},
      {"pixel size 3", [] {
         Bytes f = Version2(1, 1);
         // A PixMap whose pixel size is 3 is refused as corrupt.
         f.w(0x0098).w(0x8004).rect(0, 0, 1, 1).w(0).w(0).l(0).l(0).l(0).w(0).w(3).w(1).w(3).l(0).l(0).l(0);
         return f.v;
       }(), IMAGEIO_CORRUPT},
      {"empty bounds", [] {
         Bytes f = Version2(1, 1);
         // Bounds with top equal to bottom give no rows.
         f.w(0x0098).w(0x8004).rect(5, 0, 5, 1).w(0).w(0).l(0).l(0).l(0).w(0).w(8).w(1).w(8).l(0).l(0).l(0);
         return f.v;
       }(), IMAGEIO_CORRUPT},
  };
  // Every refusal must also leave the image empty.
  for (const auto& c : cases) {
    const auto read = ReadBytesWithCodec(ReadPict, c.file);
    EXPECT_EQ(read.result, c.result) << c.what;
    EXPECT_TRUE(read.image.IsEmpty()) << c.what;
  }
}

TEST(PictReader, PackBitsRunsStayInsideTheRow) {
  // 8-bit PixMap with row bytes 8 (4 pixels wide would be 4; width 8 here):
  // a repeat of 128 and a literal longer than the packed count.
  Bytes f = Version2(2, 8);
  // Row bytes 8 and width 8, so each row is packed with a count byte.
  f.w(0x0098).w(0x8000 | 8).rect(0, 0, 2, 8);
  f.w(0).w(0).l(0).l(0x00480000).l(0x00480000).w(0).w(8).w(1).w(8).l(0).l(0).l(0);
  // Table size 0 means one entry, index 0, white.
  f.l(0).w(0).w(0).w(0).w(0xFFFF).w(0xFFFF).w(0xFFFF);
  f.rect(0, 0, 2, 8).rect(0, 0, 2, 8).w(0);
  // 0x81 is a repeat of 128 copies of 0; only 8 fit the row.
  f.b(2).raw({0x81, 0x00});        // repeat of 128 into 8 bytes
  // 0x7F announces 128 literal bytes, but the count byte allows only two after the header.
  f.b(3).raw({0x7F, 0x00, 0x00});  // literal of 128 with 2 bytes present
  f.w(0x00FF);
  const auto read = ReadBytesWithCodec(ReadPict, f.v);
  ASSERT_EQ(read.result, IMAGEIO_OK);
  // The reader must clip both items to the 8-byte row and still finish the picture.
  EXPECT_EQ(read.image.GetRow(0)[7], 0);
}

// ---- writer -------------------------------------------------------------------

TEST(PictWriter, RowOfTwoHundredEqualBytesPacksAs128And72) {
  CRasterImage image;
  image.Create(200, 1, 8);
  std::fill(image.GetWritableBits(), image.GetWritableBits() + 200, 9);
  const auto bytes = WriteToBytes(WritePict, image);
  // 512 + size 2 + frame 8 + version 4 + header 26 + clip 12 + opcode 2 +
  // PixMap 46 + table 8 + 256 * 8 + rects and mode 18 = 2686; then the count.
  const size_t row = 2686;
  // Row bytes of 200 exceed 250? No: 200 is below, so the count is one byte at this offset.
  ASSERT_GT(bytes.size(), row + 5);
  // The row packs into four bytes: two repeat items.
  EXPECT_EQ(bytes[row], 4);
  EXPECT_EQ(bytes[row + 1], 0x81);  // 1 - 128
  EXPECT_EQ(bytes[row + 2], 9);
  EXPECT_EQ(bytes[row + 3], 0xB9);  // 1 - 72
  EXPECT_EQ(bytes[row + 4], 9);
}

TEST(PictWriter, SizeWordHoldsTheFileSizeMinus512) {
  for (int depth : {1, 4, 8, 24}) {
    const CRasterImage image = depth == 24 ? MakeTestPicture(13, 5) : MakeIndexedPicture(13, 5, depth);
    const auto bytes = WriteToBytes(WritePict, image);
    ASSERT_GT(bytes.size(), 514u);
    // Only the low 16 bits are kept: a 70000-byte file gives (70000 - 512) & 0xFFFF = 3952.
    EXPECT_EQ((bytes[512] << 8 | bytes[513]), static_cast<int>((bytes.size() - 512) & 0xFFFF)) << depth;
  }
}

TEST(PictWriter, OneBitPaletteDecidesWhichBitsAreSet) {
  for (bool blackFirst : {true, false}) {
    CRasterImage image;
    image.Create(8, 1, 1);
    image.GetWritablePalette()[blackFirst ? 0 : 1] = MakeRGBQuad(0, 0, 0);
    image.GetWritablePalette()[blackFirst ? 1 : 0] = MakeRGBQuad(255, 255, 255);
    image.GetWritableBits()[0] = 0x0F;
    const auto bytes = WriteToBytes(WritePict, image);
    // Version 1: the first row byte follows the 28-byte BitMap record.
    const size_t at = 512 + 2 + 8 + 2 + 2 + 10 + 2 + 28;
    ASSERT_GT(bytes.size(), at);
    // Set bits mean black: with white at index 1, the 0x0F pixels are white and the byte is
    // written inverted as 0xF0; with black at index 1 it is kept.
    EXPECT_EQ(bytes[at], blackFirst ? 0xF0 : 0x0F);
    const auto read = ReadBytesWithCodec(ReadPict, bytes);
    ASSERT_EQ(read.result, IMAGEIO_OK);
    // Either palette order must read back as the same colours.
    EXPECT_EQ(CompareRgb(read.image, image), "");
  }
}

struct WriteCase {
  const char* name;
  CRasterImage (*make)();
};
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

CRasterImage Rgb() { return MakeTestPicture(45, 13); }
// Width 1 gives row bytes below 8, so rows are stored raw.
CRasterImage RgbTiny() { return MakeTestPicture(1, 3); }  // raw rows
CRasterImage RgbWide() { return MakeTestPicture(90, 2); }  // row bytes above 250
CRasterImage Indexed8() { return MakeIndexedPicture(37, 9, 8); }
CRasterImage Indexed8Narrow() { return MakeIndexedPicture(3, 4, 8); }  // raw rows
CRasterImage Indexed8Wide() { return MakeIndexedPicture(300, 3, 8); }
CRasterImage Indexed4() { return MakeIndexedPicture(29, 7, 4); }
CRasterImage BlackWhite() {
  CRasterImage p = MakeIndexedPicture(77, 6, 1);
  p.GetWritablePalette()[0] = MakeRGBQuad(0, 0, 0);
  p.GetWritablePalette()[1] = MakeRGBQuad(255, 255, 255);
  return p;
}
CRasterImage WhiteBlack() {
  CRasterImage p = BlackWhite();
  // White at index 0 checks that the writer follows the palette, not the index value.
  std::swap(p.GetWritablePalette()[0], p.GetWritablePalette()[1]);
  return p;
}
CRasterImage BlackWhiteWide() {
  // At 1 bit, 2100 pixels need over 260 bytes a row.
  CRasterImage p = MakeIndexedPicture(2100, 2, 1);
  p.GetWritablePalette()[0] = MakeRGBQuad(0, 0, 0);
  p.GetWritablePalette()[1] = MakeRGBQuad(255, 255, 255);
  return p;
}

const WriteCase kWriteCases[] = {
    {"rgb", Rgb},
    {"rgb_tiny", RgbTiny},
    {"rgb_wide", RgbWide},
    {"indexed8", Indexed8},
    {"indexed8_narrow", Indexed8Narrow},
    {"indexed8_wide", Indexed8Wide},
    {"indexed4", Indexed4},
    {"black_white", BlackWhite},
    {"white_black", WhiteBlack},
    {"black_white_wide", BlackWhiteWide},
};

class PictRoundTrip : public ::testing::TestWithParam<WriteCase> {};

TEST_P(PictRoundTrip, ReadsBackIdentically) {
  const CRasterImage image = GetParam().make();
  TempDir dir;
  ASSERT_EQ(WriteWithCodec(WritePict, dir / "ours.pct", image), IMAGEIO_OK);
  const auto read = ReadWithCodec(ReadPict, dir / "ours.pct");
  ASSERT_EQ(read.result, IMAGEIO_OK);
  EXPECT_FALSE(read.job.m_bIncomplete);  // a sound file is read whole
  // Depth must survive exactly, including 1 and 4 bits.
  EXPECT_EQ(read.image.GetBitsPerPixel(), image.GetBitsPerPixel());
  EXPECT_EQ(CompareRgb(read.image, image), "");
}

INSTANTIATE_TEST_SUITE_P(Layouts, PictRoundTrip, ::testing::ValuesIn(kWriteCases),
                         testing_support::PrintedName());

// ImageMagick decodes version 1 BitMaps but never draws them (only PixMaps
// reach its canvas), and reads one-pixel-wide unpacked 32-bit rows as
// planes: it is asked only about the layouts it can show.
const WriteCase kImageMagickCases[] = {
    {"rgb", Rgb},           {"rgb_wide", RgbWide},         {"indexed8", Indexed8},
    {"indexed8_narrow", Indexed8Narrow}, {"indexed8_wide", Indexed8Wide}, {"indexed4", Indexed4},
};

class PictImageMagick : public ::testing::TestWithParam<WriteCase> {};

TEST_P(PictImageMagick, ReadsOurs) {
  REQUIRE_TOOL("convert");
  const CRasterImage image = GetParam().make();
  // Guards the list above against layouts ImageMagick is not asked about.
  ASSERT_FALSE(image.GetBitsPerPixel() == 1 || image.GetWidth() == 1);
  TempDir dir;
  ASSERT_EQ(WriteWithCodec(WritePict, dir / "ours.pct", image), IMAGEIO_OK);
  // The pict: prefix names the format to ImageMagick explicitly.
  ASSERT_TRUE(ImageMagickToPam("pict:" + (dir / "ours.pct").string(), dir / "im.pam"));
  EXPECT_EQ(CompareRgb(ReadPnm(dir / "im.pam"), image), "");
}

INSTANTIATE_TEST_SUITE_P(Layouts, PictImageMagick, ::testing::ValuesIn(kImageMagickCases),
                         testing_support::PrintedName());

// ---- files from other programs ------------------------------------------------

TEST(PictFromTools, NetpbmPictureReadsLikeTheSource) {
  REQUIRE_TOOL("ppmtopict");
  TempDir dir;
  // ppmtopict writes 8-bit PackBits PixMaps: at most 256 colours.
  CRasterImage source = MakeIndexedPicture(300, 11, 8);
  WritePam(dir / "in.pam", source);
  // pamtopnm turns the PAM into PPM for ppmtopict on a pipe; stderr is discarded.
  ASSERT_EQ(RunCommand("pamtopnm " + ShellQuote((dir / "in.pam").string()) + " | ppmtopict > " +
                       ShellQuote((dir / "out.pct").string()) + " 2>/dev/null"),
            0);
  const auto read = ReadWithCodec(ReadPict, dir / "out.pct");
  ASSERT_EQ(read.result, IMAGEIO_OK);
  EXPECT_FALSE(read.job.m_bIncomplete);  // a sound file is read whole
  // Width 300 gives row bytes above 8, so ppmtopict's rows are packed.
  EXPECT_EQ(read.image.GetBitsPerPixel(), 8);
  EXPECT_EQ(CompareRgb(read.image, source), "");
}

// ImageMagick's 32-bit PICT (three components) with 600 bytes of 0xFF in
// the middle: the rows that the damage makes over-long are no alpha plane;
// the picture is flagged and stays opaque.
TEST(PictFromTools, ImageMagickPictureWithOverwrittenBytesIsFlaggedAndOpaque) {
  REQUIRE_TOOL("convert");
  TempDir dir;
  WritePam(dir / "in.pam", MakeTestPicture(640, 120));
  ASSERT_EQ(RunCommand("convert " + ShellQuote((dir / "in.pam").string()) + " pict:" +
                       ShellQuote((dir / "whole.pct").string())),
            0);
  const auto whole = ReadWithCodec(ReadPict, dir / "whole.pct");
  ASSERT_EQ(whole.result, IMAGEIO_OK);
  EXPECT_FALSE(whole.job.m_bIncomplete);
  EXPECT_FALSE(whole.image.HasMask());
  const std::vector<uint8_t> bytes = ReadFileBytes(dir / "whole.pct");
  // Starts 300 bytes before the file's midpoint so the 600 bytes of 0xFF sit in the middle of the
  // pixel data, past the first 40 rows compared below.
  WriteFileBytes(dir / "damaged.pct", WithBytesOverwritten(bytes, bytes.size() / 2 - 300, 600, 0xFF));
  const auto read = ReadWithCodec(ReadPict, dir / "damaged.pct");
  ASSERT_EQ(read.result, IMAGEIO_OK);
  // Damaged rows unpack to the wrong length, which flags the read.
  EXPECT_TRUE(read.job.m_bIncomplete);
  EXPECT_FALSE(read.image.HasMask());
  // The rows before the damage read as they were.
  for (int y = 0; y < 40; ++y)
    EXPECT_TRUE(std::equal(read.image.GetRow(y), read.image.GetRow(y) + 3 * 640, whole.image.GetRow(y))) << y;
}

TEST(PictFromTools, ImageMagickPicturesReadLikeTheSource) {
  REQUIRE_TOOL("convert");
  const struct {
    const char* options;
    CRasterImage source;
  } cases[] = {
      {"", MakeTestPicture(61, 17)},
      {"-type Palette", MakeIndexedPicture(61, 17, 8)},
      {"-type Palette", MakeIndexedPicture(5, 3, 4)},
  };
  // Each case gets its own TempDir, so files never carry over.
  for (const auto& c : cases) {
    TempDir dir;
    WritePam(dir / "in.pam", c.source);
    ASSERT_EQ(RunCommand("convert " + ShellQuote((dir / "in.pam").string()) + " " + c.options + " pict:" +
                         ShellQuote((dir / "out.pct").string())),
              0);
    const auto read = ReadWithCodec(ReadPict, dir / "out.pct");
    ASSERT_EQ(read.result, IMAGEIO_OK) << c.options;
    // A sound file is read whole. (ImageMagick packs rows of fewer than 8
    // bytes, which the format stores unpacked: those rows read as they are
    // stored, and the data runs out before the picture's end.)
    if (c.source.GetWidth() >= 8) {
      // Only pictures at least 8 wide are required to read whole.
      EXPECT_FALSE(read.job.m_bIncomplete) << c.options;
    }
    // ImageMagick may reduce the colours as it writes: the reference is what
    // it reads back from its own file.
    ASSERT_TRUE(ImageMagickToPam("pict:" + (dir / "out.pct").string(), dir / "im.pam"));
    // The reference is ImageMagick's own reading of its file, not the source.
    EXPECT_EQ(CompareRgb(read.image, ReadPnm(dir / "im.pam")), "") << c.options;
  }
}

}  // namespace
