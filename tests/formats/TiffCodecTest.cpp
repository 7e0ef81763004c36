#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>
#include <vector>

#include <tiffio.h>

#include "base/ImageGeometry.h"
#include "base/ResultText.h"
#include "formats/ImageFile.h"
#include "formats/TiffCodec.h"
#include "formats/ToldImageRead.h"
#include "imaging/AnimFrame.h"
#include "imaging/PixelAccess.h"
#include "tests/support/CodecRoundTrip.h"
#include "tests/support/DamagedPictures.h"
#include "tests/support/ManyPageTiff.h"
#include "tests/support/OlderTiffLayouts.h"

namespace {

using namespace testing_support;

// ---- a small reader of little-endian TIFF directories, for layout checks ----

struct Entry {
  int type = 0;
  uint32_t count = 0;
  uint32_t value = 0;  // a SHORT value, or the field as a 32-bit number
};

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
int Le16(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }

struct Directory {
  uint32_t offset = 0;
  std::vector<int> tags;  // in file order
  std::map<int, Entry> entries;
  uint32_t next = 0;
};

Directory ReadDirectory(const std::vector<uint8_t>& b, uint32_t offset) {
  Directory d;
  d.offset = offset;
  const int n = Le16(b, offset);
  for (int i = 0; i < n; ++i) {
    const size_t at = offset + 2 + 12 * static_cast<size_t>(i);
    Entry e;
    e.type = Le16(b, at + 2);
    e.count = Le32(b, at + 4);
    e.value = (e.type == 3 && e.count == 1) ? static_cast<uint32_t>(Le16(b, at + 8)) : Le32(b, at + 8);
    d.tags.push_back(Le16(b, at));
    d.entries[Le16(b, at)] = e;
  }
  d.next = Le32(b, offset + 2 + 12 * static_cast<size_t>(n));
  return d;
}

RGBQUAD PixelAt(const CRasterImage& image, int x, int y) {
  const uint8_t* row = image.GetRow(y);
  if (image.GetBitsPerPixel() == 24) return MakeRGBQuad(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
  return image.GetPalette()[GetPixelGetter(image.GetBitsPerPixel())(row, static_cast<int16_t>(x))];
}

CRasterImage WithAlpha(CRasterImage p) {
  p.CreateMask();
  for (int y = 0; y < p.GetHeight(); ++y)
    for (int x = 0; x < p.GetWidth(); ++x)
      p.GetWritableMaskBits()[y * p.GetMaskStride() + x] = static_cast<uint8_t>((x * 9 + y * 5) % 256);
  return p;
}

CRasterImage WithOneBitMask(CRasterImage p) {
  p.CreateMask();
  for (int y = 0; y < p.GetHeight(); ++y)
    for (int x = 0; x < p.GetWidth(); ++x)
      SetPixel1(p.GetWritableMaskBits() + y * p.GetMaskStride(), static_cast<int16_t>(x), (x / 2 + y) % 3 != 0);
  return p;
}

// ---- writer layout ------------------------------------------------------------------

TEST(TiffWriter, HundredSquareColourImageHasFourStripsOf26Rows) {
  const auto bytes = WriteToBytes(WriteTiff, MakeTestPicture(100, 100));
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(bytes[0], 'I');
  EXPECT_EQ(Le16(bytes, 2), 42);
  const Directory d = ReadDirectory(bytes, Le32(bytes, 4));
  EXPECT_EQ(d.offset % 4, 0u);
  EXPECT_EQ(d.entries.at(278).value, 26u);
  EXPECT_EQ(d.entries.at(273).count, 4u);
  EXPECT_EQ(d.entries.at(279).count, 4u);
  EXPECT_EQ(Le32(bytes, d.entries.at(279).value + 12), 22u * 300);  // the last strip holds the rest
  EXPECT_EQ(d.entries.at(262).value, 2u);
  EXPECT_EQ(d.entries.at(277).value, 3u);
  EXPECT_EQ(d.tags.size(), 10u);
  EXPECT_EQ(d.next, 0u);
}

TEST(TiffWriter, RowsOf8000BytesOrMoreGetOneRowPerStrip) {
  const auto bytes = WriteToBytes(WriteTiff, MakeTestPicture(2700, 3));
  const Directory d = ReadDirectory(bytes, Le32(bytes, 4));
  EXPECT_EQ(d.entries.at(278).value, 1u);
  EXPECT_EQ(d.entries.at(273).count, 3u);
}

TEST(TiffWriter, PaletteImageWithMaskAndCommentLinksAMaskDirectory) {
  const CRasterImage image = WithOneBitMask(MakeIndexedPicture(21, 5, 8));
  const auto bytes = WriteToBytes(WriteTiff, image, "a comment");
  const Directory d = ReadDirectory(bytes, Le32(bytes, 4));
  EXPECT_EQ(d.tags, (std::vector<int>{254, 256, 257, 258, 259, 262, 270, 273, 277, 278, 279, 320}));
  EXPECT_EQ(d.entries.at(262).value, 3u);
  EXPECT_EQ(d.entries.at(320).count, 768u);
  ASSERT_NE(d.next, 0u);
  const Directory m = ReadDirectory(bytes, d.next);
  EXPECT_EQ(m.tags.size(), 10u);
  EXPECT_EQ(m.entries.at(254).value, 4u);
  EXPECT_EQ(m.entries.at(262).value, 4u);
  EXPECT_EQ(m.entries.at(258).value, 1u);
  EXPECT_EQ(m.next, 0u);
  // The mask strip holds the mask rows.
  EXPECT_EQ(bytes[m.entries.at(273).value], image.GetMaskRow(0)[0]);
}

TEST(TiffWriter, CommentsInlineUpToFourCharactersElseAtAnOffset) {
  const CRasterImage image = MakeTestPicture(3, 2);
  {
    const auto bytes = WriteToBytes(WriteTiff, image, "abc");
    const Entry e = ReadDirectory(bytes, Le32(bytes, 4)).entries.at(270);
    EXPECT_EQ(e.type, 2);
    EXPECT_EQ(e.count, 3u);
    EXPECT_EQ(e.value, 'a' | 'b' << 8 | 'c' << 16);
  }
  for (const std::string text : {"seven c", "eight ch"}) {
    const auto bytes = WriteToBytes(WriteTiff, image, text);
    const Directory d = ReadDirectory(bytes, Le32(bytes, 4));
    const Entry e = d.entries.at(270);
    EXPECT_EQ(e.count, text.size() + 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + e.value)), text);
    EXPECT_EQ(e.value % 2, 0u);
  }
  // No comment: no ImageDescription.
  const auto none = WriteToBytes(WriteTiff, image);
  EXPECT_EQ(ReadDirectory(none, Le32(none, 4)).entries.count(270), 0u);
}

TEST(TiffWriter, ValuesStartOnEvenOffsets) {
  // 3 x 1 RGB: 9 bytes of strip, so the BitsPerSample values would be odd.
  const auto bytes = WriteToBytes(WriteTiff, MakeTestPicture(3, 1));
  const Directory d = ReadDirectory(bytes, Le32(bytes, 4));
  EXPECT_EQ(d.entries.at(258).value % 2, 0u);
  EXPECT_EQ(Le16(bytes, d.entries.at(258).value), 8);
}

TEST(TiffWriter, OneBitImagesKeepTheirPalette) {
  const struct {
    RGBQUAD c0, c1;
    uint32_t photometric;
  } cases[] = {
      {MakeRGBQuad(0, 0, 0), MakeRGBQuad(255, 255, 255), 1},
      {MakeRGBQuad(255, 255, 255), MakeRGBQuad(0, 0, 0), 3},
      {MakeRGBQuad(200, 10, 10), MakeRGBQuad(10, 10, 200), 3},
  };
  for (const auto& c : cases) {
    CRasterImage image = MakeIndexedPicture(13, 3, 1);
    image.GetWritablePalette()[0] = c.c0;
    image.GetWritablePalette()[1] = c.c1;
    const auto bytes = WriteToBytes(WriteTiff, image);
    EXPECT_EQ(ReadDirectory(bytes, Le32(bytes, 4)).entries.at(262).value, c.photometric);
    const auto read = ReadBytesWithCodec(ReadTiff, bytes);
    ASSERT_EQ(read.result, IMAGEIO_OK);
    EXPECT_EQ(read.image.GetBitsPerPixel(), 1);
    EXPECT_EQ(CompareRgb(read.image, image), "");
  }
}

// ---- round trips and other programs reading ours ----------------------------------

struct WriteCase {
  const char* name;
  CRasterImage (*make)();
};
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

CRasterImage Rgb() { return MakeTestPicture(45, 31); }
CRasterImage Rgba() { return WithAlpha(MakeTestPicture(45, 31)); }
CRasterImage Gray() {
  CRasterImage p;
  p.Create(35, 9, 8);
  SetGrayPalette(p);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 35; ++x) p.GetWritableBits()[y * p.GetStride() + x] = static_cast<uint8_t>(x * 7 + y);
  return p;
}
CRasterImage Indexed8() { return MakeIndexedPicture(33, 9, 8); }
CRasterImage Indexed4() { return MakeIndexedPicture(15, 7, 4); }
CRasterImage BlackWhite() {
  CRasterImage p = MakeIndexedPicture(19, 5, 1);
  p.GetWritablePalette()[0] = MakeRGBQuad(0, 0, 0);
  p.GetWritablePalette()[1] = MakeRGBQuad(255, 255, 255);
  return p;
}
CRasterImage WhiteBlack() {
  CRasterImage p = BlackWhite();
  std::swap(p.GetWritablePalette()[0], p.GetWritablePalette()[1]);
  return p;
}
CRasterImage TwoColours() { return MakeIndexedPicture(19, 5, 1); }
CRasterImage Indexed8Masked() { return WithOneBitMask(MakeIndexedPicture(33, 9, 8)); }
CRasterImage Indexed1Masked() { return WithOneBitMask(BlackWhite()); }

const WriteCase kWriteCases[] = {
    {"rgb", Rgb},
    {"rgba", Rgba},
    {"gray", Gray},
    {"indexed8", Indexed8},
    {"indexed4", Indexed4},
    {"black_white", BlackWhite},
    {"white_black", WhiteBlack},
    {"two_colours", TwoColours},
    {"indexed8_masked", Indexed8Masked},
    {"indexed1_masked", Indexed1Masked},
};

// Indexed masks live in a second directory that other programs read as a
// page of its own: they are compared on the first page's colours.
CRasterImage SeenByOthers(const CRasterImage& image) {
  if (image.GetBitsPerPixel() == 24) return image;
  CRasterImage opaque = image;
  opaque.RemoveMask();
  return opaque;
}

class TiffRoundTrip : public ::testing::TestWithParam<WriteCase> {};

TEST_P(TiffRoundTrip, ReadsBackIdentically) {
  const CRasterImage image = GetParam().make();
  TempDir dir;
  ASSERT_EQ(WriteWithCodec(WriteTiff, dir / "ours.tif", image, "round trip"), IMAGEIO_OK);
  CAnimFrame frames[2];
  const auto read = ReadWithCodec(ReadTiff, dir / "ours.tif", frames, 2);
  ASSERT_EQ(read.result, IMAGEIO_OK);
  EXPECT_EQ(read.image.GetBitsPerPixel(), image.GetBitsPerPixel());
  EXPECT_EQ(CompareRgb(read.image, image), "");
  EXPECT_EQ(read.image.HasValidMask(), image.HasValidMask());
  EXPECT_EQ(read.job.m_strComment, "round trip");
  // A mask directory is not a page.
  CBufferedFile f;
  ASSERT_TRUE(f.Open((dir / "ours.tif").string().c_str(), 1));
  EXPECT_EQ(CountTiffPages(&f), 1);
  EXPECT_EQ(CompareRgb(frames[0].m_image, image), "");
  EXPECT_EQ(frames[0].m_nDelay, 100);
  EXPECT_TRUE(frames[1].m_image.IsEmpty());
}

TEST_P(TiffRoundTrip, LibtiffToolsAcceptOurs) {
  REQUIRE_TOOL("tiffinfo");
  const CRasterImage image = GetParam().make();
  TempDir dir;
  ASSERT_EQ(WriteWithCodec(WriteTiff, dir / "ours.tif", image, "a longer comment"), IMAGEIO_OK);
  std::string output;
  EXPECT_EQ(RunCommand("tiffinfo -D " + ShellQuote((dir / "ours.tif").string()), &output), 0) << output;
  EXPECT_EQ(output.find("Warning"), std::string::npos) << output;
  EXPECT_EQ(output.find("Error"), std::string::npos) << output;
}

TEST_P(TiffRoundTrip, ImageMagickReadsOurs) {
  REQUIRE_TOOL("convert");
  const CRasterImage image = GetParam().make();
  TempDir dir;
  ASSERT_EQ(WriteWithCodec(WriteTiff, dir / "ours.tif", image), IMAGEIO_OK);
  ASSERT_TRUE(ImageMagickToPam((dir / "ours.tif").string() + "[0]", dir / "im.pam"));
  EXPECT_EQ(CompareRgb(ReadPnm(dir / "im.pam"), SeenByOthers(image)), "");
}

TEST_P(TiffRoundTrip, PillowReadsOurs) {
  const CRasterImage image = GetParam().make();
  TempDir dir;
  ASSERT_EQ(WriteWithCodec(WriteTiff, dir / "ours.tif", image), IMAGEIO_OK);
  ASSERT_TRUE(PillowToPam(dir / "ours.tif", dir / "pil.pam"));
  EXPECT_EQ(CompareRgb(ReadPnm(dir / "pil.pam"), SeenByOthers(image)), "");
}

INSTANTIATE_TEST_SUITE_P(Layouts, TiffRoundTrip, ::testing::ValuesIn(kWriteCases),
                         testing_support::PrintedName());

// ---- files from other programs --------------------------------------------------------

struct ToolCase {
  const char* name;
  const char* tool;
  // Makes src.tif from in.pam (or, for bilevel cases, bw.tif), then out.tif from it.
  const char* source;
  const char* command;
  int depth;  // depth we read the page at
};
void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.name; }

// src: the picture as an uncompressed TIFF written by ImageMagick or Pillow.
const char kRgb[] = "convert in.pam -depth 8 -compress None src.tif";
const char kPalette[] = "convert in.pam -depth 8 -type Palette -compress None src.tif";
const char kGray[] = "convert in.pam -depth 8 -type Grayscale -compress None src.tif";
const char kGray4[] = "convert in.pam -depth 4 -type Grayscale -compress None src.tif";
const char kRgb16[] = "convert in.pam -depth 16 -compress None src.tif";
const char kGray16[] = "convert in.pam -depth 16 -type Grayscale -compress None src.tif";
const char kBilevel[] = "/usr/bin/python3 make_bilevel.py src.tif";
const char kRgbaPillow[] = "/usr/bin/python3 make_rgba.py in.pam src.tif";
const char kRgba16[] = "convert in.pam -depth 16 -compress None src.tif";

const ToolCase kToolCases[] = {
    {"rgb_none", "tiffcp", kRgb, "tiffcp -c none src.tif out.tif", 24},
    {"rgb_lzw", "tiffcp", kRgb, "tiffcp -c lzw src.tif out.tif", 24},
    {"rgb_lzw_predictor", "tiffcp", kRgb, "tiffcp -c lzw:2 src.tif out.tif", 24},
    {"rgb_packbits", "tiffcp", kRgb, "tiffcp -c packbits src.tif out.tif", 24},
    {"rgb_deflate", "tiffcp", kRgb, "tiffcp -c zip src.tif out.tif", 24},
    {"rgb_tiles", "tiffcp", kRgb, "tiffcp -c lzw -t -w 16 -l 16 src.tif out.tif", 24},
    {"rgb_tiles_uncompressed", "tiffcp", kRgb, "tiffcp -c none -t -w 32 -l 16 src.tif out.tif", 24},
    {"palette_tiles_uncompressed", "tiffcp", kPalette, "tiffcp -c none -t -w 16 -l 32 src.tif out.tif", 8},
    {"rgb_strips_of_one_row", "tiffcp", kRgb, "tiffcp -c packbits -r 1 src.tif out.tif", 24},
    {"rgb_planar", "tiffcp", kRgb, "tiffcp -p separate src.tif out.tif", 24},
    {"rgb_single_strip", "tiffcp", kRgb, "tiffcp -c lzw -r 100000 src.tif out.tif", 24},
    {"rgb_16bit", "tiffcp", kRgb16, "tiffcp -c zip src.tif out.tif", 24},
    {"palette_none", "tiffcp", kPalette, "tiffcp -c none src.tif out.tif", 8},
    {"palette_lzw_tiles", "tiffcp", kPalette, "tiffcp -c lzw -t -w 16 -l 16 src.tif out.tif", 8},
    {"palette_packbits", "tiffcp", kPalette, "tiffcp -c packbits src.tif out.tif", 8},
    {"gray_deflate", "tiffcp", kGray, "tiffcp -c zip src.tif out.tif", 8},
    {"gray_tiles", "tiffcp", kGray, "tiffcp -t -w 32 -l 16 src.tif out.tif", 8},
    {"gray4", "tiffcp", kGray4, "tiffcp -c lzw src.tif out.tif", 4},
    {"gray_16bit", "tiffcp", kGray16, "tiffcp -c zip src.tif out.tif", 8},
    {"gray_16bit_tiles", "tiffcp", kGray16, "tiffcp -c lzw -t -w 16 -l 16 src.tif out.tif", 8},
    {"bilevel_none", "tiffcp", kBilevel, "tiffcp -c none src.tif out.tif", 1},
    {"bilevel_g3", "tiffcp", kBilevel, "tiffcp -c g3 src.tif out.tif", 1},
    {"bilevel_g3_2d", "tiffcp", kBilevel, "tiffcp -c g3:2d src.tif out.tif", 1},
    {"bilevel_g4", "tiffcp", kBilevel, "tiffcp -c g4 src.tif out.tif", 1},
    {"bilevel_packbits_tiles", "tiffcp", kBilevel, "tiffcp -c packbits -t -w 16 -l 16 src.tif out.tif", 1},
    {"bilevel_fax2tiff", "fax2tiff", kBilevel,
     "tiffcp -c g3:1d -r 100000 src.tif g3.tif && /usr/bin/python3 strip0.py g3.tif raw.g3 && "
     "fax2tiff -M -X 64 -o out.tif raw.g3",
     1},
    {"rgba_straight_pillow", "tiffcp", kRgbaPillow, "tiffcp -c lzw src.tif out.tif", 24},
    {"rgba_straight_tiles", "tiffcp", kRgbaPillow, "tiffcp -t -w 16 -l 16 src.tif out.tif", 24},
    {"rgba_straight_planar", "tiffcp", kRgbaPillow, "tiffcp -p separate src.tif out.tif", 24},
    {"rgba_straight_16bit", "tiffcp", kRgba16, "tiffcp -c zip src.tif out.tif", 24},
    // Deflate streams from three writers: their strips and tiles pass the
    // reader's own check of the streams.
    {"rgb_deflate_tiles_predictor", "tiffcp", kRgb, "tiffcp -c zip:2 -t -w 16 -l 16 src.tif out.tif", 24},
    {"rgb_deflate_imagemagick", "convert", kRgb, "convert src.tif -compress Zip out.tif", 24},
    {"palette_deflate_imagemagick", "convert", kPalette, "convert src.tif -compress Zip out.tif", 8},
    {"rgb_deflate_pillow", "convert", kRgb,
     "/usr/bin/python3 -c \"from PIL import Image; Image.open('src.tif').save('out.tif', compression='tiff_adobe_deflate')\"",
     24},
    // PackBits, LZW and the other compressions from every writer at hand:
    // libtiff decodes them without a warning, and their strips pass the
    // reader's walk of PackBits data.
    {"rgb_lzma", "tiffcp", kRgb, "tiffcp -c lzma src.tif out.tif", 24},
    {"rgb_zstd", "tiffcp", kRgb, "tiffcp -c zstd src.tif out.tif", 24},
    {"palette_packbits_planar_strips_of_3", "tiffcp", kPalette, "tiffcp -c packbits -r 3 src.tif out.tif", 8},
    {"rgb_packbits_planar", "tiffcp", kRgb, "tiffcp -c packbits -p separate -r 5 src.tif out.tif", 24},
    {"gray_packbits_tiles", "tiffcp", kGray, "tiffcp -c packbits -t -w 16 -l 16 src.tif out.tif", 8},
    {"rgb_packbits_imagemagick", "convert", kRgb, "convert src.tif -compress RLE out.tif", 24},
    {"palette_packbits_imagemagick", "convert", kPalette, "convert src.tif -compress RLE out.tif", 8},
    {"rgb_lzw_imagemagick", "convert", kRgb, "convert src.tif -compress LZW out.tif", 24},
    {"rgb_packbits_pillow", "convert", kRgb,
     "/usr/bin/python3 -c \"from PIL import Image; Image.open('src.tif').save('out.tif', compression='packbits')\"", 24},
    {"gray_packbits_pillow", "convert", kGray,
     "/usr/bin/python3 -c \"from PIL import Image; Image.open('src.tif').save('out.tif', compression='packbits')\"", 8},
    {"rgb_lzw_pillow", "convert", kRgb,
     "/usr/bin/python3 -c \"from PIL import Image; Image.open('src.tif').save('out.tif', compression='tiff_lzw')\"", 24},
    {"rgb_packbits_netpbm", "pnmtotiff", kRgb, "convert src.tif ppm:- | pnmtotiff -truecolor -packbits > out.tif", 24},
    {"rgb_lzw_netpbm", "pnmtotiff", kRgb, "convert src.tif ppm:- | pnmtotiff -truecolor -lzw > out.tif", 24},
    {"rgb_deflate_netpbm", "pnmtotiff", kRgb, "convert src.tif ppm:- | pnmtotiff -truecolor -flate > out.tif", 24},
    // FillOrder lsb-to-msb (the bits of each stored byte the other way
    // round): raw2tiff's default output (PackBits), and what tiffcp and
    // ImageMagick write on request. libtiff reverses the bits before it
    // decodes, and the reader's walks of the data see them as it does.
    {"rgb_raw2tiff_default", "raw2tiff", kRgb,
     "convert in.pam -depth 8 rgb:rgb.raw && raw2tiff -w 37 -l 29 -b 3 -d byte -i pixel -p rgb rgb.raw out.tif", 24},
    {"rgb_packbits_lsb2msb", "tiffcp", kRgb, "tiffcp -f lsb2msb -c packbits src.tif out.tif", 24},
    {"palette_packbits_lsb2msb_tiles", "tiffcp", kPalette,
     "tiffcp -f lsb2msb -c packbits -t -w 16 -l 16 src.tif out.tif", 8},
    {"rgb_deflate_lsb2msb", "tiffcp", kRgb, "tiffcp -f lsb2msb -c zip src.tif out.tif", 24},
    {"rgb_lzw_lsb2msb", "tiffcp", kRgb, "tiffcp -f lsb2msb -c lzw src.tif out.tif", 24},
    {"bilevel_g4_lsb2msb", "tiffcp", kBilevel, "tiffcp -f lsb2msb -c g4 src.tif out.tif", 1},
    {"rgb_packbits_lsb_imagemagick", "convert", kRgb,
     "convert src.tif -compress RLE -define tiff:fill-order=lsb out.tif", 24},
    {"palette_deflate_lsb_imagemagick", "convert", kPalette,
     "convert src.tif -compress Zip -define tiff:fill-order=lsb out.tif", 8},
};

const char kMakeBilevel[] =
    "import sys\n"
    "from PIL import Image\n"
    "im = Image.new('1', (64, 21), 1)\n"
    "for y in range(21):\n"
    "    for x in range(64):\n"
    "        if (x // 4 + y // 3) % 2 or x == y: im.putpixel((x, y), 0)\n"
    "im.save(sys.argv[1])\n";
const char kMakeRgba[] =
    "import sys\n"
    "from PIL import Image\n"
    "data = open(sys.argv[1], 'rb').read()\n"
    "head, _, body = data.partition(b'ENDHDR\\n')\n"
    "f = dict(l.split(b' ', 1) for l in head.split(b'\\n')[1:] if b' ' in l)\n"
    "w, h = int(f[b'WIDTH']), int(f[b'HEIGHT'])\n"
    "Image.frombytes('RGBA', (w, h), body).save(sys.argv[2])\n";
const char kStrip0[] =
    "import sys\n"
    "from PIL import Image\n"
    "t = Image.open(sys.argv[1]).tag_v2\n"
    "o, n = t[273][0], t[279][0]\n"
    "open(sys.argv[2], 'wb').write(open(sys.argv[1], 'rb').read()[o:o + n])\n";

class TiffFromTools : public ::testing::TestWithParam<ToolCase> {};

TEST_P(TiffFromTools, ReadsLikeImageMagickAndTheSource) {
  const ToolCase& c = GetParam();
  REQUIRE_TOOL(c.tool);
  REQUIRE_TOOL("convert");
  TempDir dir;
  const bool alpha = c.source == kRgbaPillow || c.source == kRgba16;
  const CRasterImage source = c.depth == 8 && c.source == kPalette ? MakeIndexedPicture(37, 29, 8)
                              : alpha                                ? WithAlpha(MakeTestPicture(37, 29))
                                                                     : MakeTestPicture(37, 29);
  WritePam(dir / "in.pam", source);
  WriteFileBytes(dir / "make_bilevel.py", std::vector<uint8_t>(kMakeBilevel, kMakeBilevel + sizeof kMakeBilevel - 1));
  WriteFileBytes(dir / "make_rgba.py", std::vector<uint8_t>(kMakeRgba, kMakeRgba + sizeof kMakeRgba - 1));
  WriteFileBytes(dir / "strip0.py", std::vector<uint8_t>(kStrip0, kStrip0 + sizeof kStrip0 - 1));
  const std::string cd = "cd " + ShellQuote(dir.path().string()) + " && ";
  ASSERT_EQ(RunCommand(cd + c.source + " 2>/dev/null"), 0) << c.source;
  ASSERT_EQ(RunCommand(cd + c.command + " 2>/dev/null"), 0) << c.command;
  CAnimFrame frames[1];
  const auto read = ReadWithCodec(ReadTiff, dir / "out.tif", frames, 1);
  ASSERT_EQ(read.result, IMAGEIO_OK);
  EXPECT_FALSE(read.job.m_bIncomplete);  // a sound file is read whole
  EXPECT_EQ(read.image.GetBitsPerPixel(), c.depth);
  EXPECT_EQ(read.image.HasValidMask(), alpha);
  // 16-bit gray is rounded to 8 bits; ImageMagick truncates some levels
  // instead (checked exactly elsewhere). libtiff's own RGBA conversion of
  // 16-bit gray misplaces the pixels of partial tiles, so it is no oracle here.
  const int tolerance = c.source == kGray16 ? 1 : 0;
  ASSERT_TRUE(ImageMagickToPam(dir / "out.tif", dir / "im.pam"));
  EXPECT_EQ(CompareRgb(read.image, ReadPnm(dir / "im.pam"), tolerance), "");
  if (c.source == kRgb || c.source == kRgb16 || alpha || c.source == kPalette) { EXPECT_EQ(CompareRgb(read.image, source), ""); }
  if (!alpha && c.source != kGray16 && HaveTool("tiff2rgba")) {
    // libtiff's own conversion to RGBA, read back through ImageMagick.
    ASSERT_EQ(RunCommand(cd + "tiff2rgba -c none out.tif rgba.tif"), 0);
    ASSERT_TRUE(ImageMagickToPam(dir / "rgba.tif", dir / "rgba.pam"));
    CRasterImage opaque = read.image;
    opaque.RemoveMask();
    CRasterImage reference = ReadPnm(dir / "rgba.pam");
    reference.RemoveMask();
    EXPECT_EQ(CompareRgb(opaque, reference), "");
  }
  EXPECT_EQ(CompareRgb(frames[0].m_image, read.image), "");
}

INSTANTIATE_TEST_SUITE_P(Tools, TiffFromTools, ::testing::ValuesIn(kToolCases),
                         testing_support::PrintedName());

TEST(TiffReader, JpegCompressedPagesReadLikeImageMagick) {
  REQUIRE_TOOL("tiffcp");
  REQUIRE_TOOL("convert");
  TempDir dir;
  const CRasterImage source = MakeTestPicture(40, 24);
  WritePam(dir / "in.pam", source);
  const std::string cd = "cd " + ShellQuote(dir.path().string()) + " && ";
  ASSERT_EQ(RunCommand(cd + "convert in.pam -depth 8 -compress None src.tif && tiffcp -c jpeg:90 src.tif out.tif"), 0);
  const auto read = ReadWithCodec(ReadTiff, dir / "out.tif");
  ASSERT_EQ(read.result, IMAGEIO_OK);
  ASSERT_TRUE(ImageMagickToPam(dir / "out.tif", dir / "im.pam"));
  EXPECT_EQ(CompareRgb(read.image, ReadPnm(dir / "im.pam"), 2), "");
  EXPECT_GT(Psnr(read.image, source), 25.0);
}

TEST(TiffReader, StraightAlphaKeepsItsColours) {
  // (200, 100, 50) at alpha 128: libtiff's own RGBA routines would give it
  // premultiplied as (100, 50, 25).
  TempDir dir;
  const std::string script =
      "from PIL import Image\n"
      "Image.new('RGBA', (4, 2), (200, 100, 50, 128)).save('a.tif')\n";
  ASSERT_EQ(RunCommand("cd " + ShellQuote(dir.path().string()) + " && " + Python() + " -c " + ShellQuote(script)), 0);
  const auto read = ReadWithCodec(ReadTiff, dir / "a.tif");
  ASSERT_EQ(read.result, IMAGEIO_OK);
  ASSERT_TRUE(read.image.HasValidMask());
  EXPECT_EQ(PixelAt(read.image, 3, 1), MakeRGBQuad(200, 100, 50));
  EXPECT_EQ(read.image.GetMaskRow(1)[3], 128);
}

TEST(TiffReader, MultiPageFileFillsTheFrames) {
  REQUIRE_TOOL("tiffcp");
  TempDir dir;
  const CRasterImage a = MakeTestPicture(20, 10, 1), b = MakeIndexedPicture(7, 5, 8), c = BlackWhite();
  ASSERT_EQ(WriteWithCodec(WriteTiff, dir / "a.tif", a), IMAGEIO_OK);
  ASSERT_EQ(WriteWithCodec(WriteTiff, dir / "b.tif", WithOneBitMask(b)), IMAGEIO_OK);
  ASSERT_EQ(WriteWithCodec(WriteTiff, dir / "c.tif", c), IMAGEIO_OK);
  ASSERT_EQ(RunCommand("cd " + ShellQuote(dir.path().string()) + " && tiffcp -c lzw a.tif b.tif c.tif multi.tif"), 0);
  CBufferedFile f;
  ASSERT_TRUE(f.Open((dir / "multi.tif").string().c_str(), 1));
  EXPECT_EQ(CountTiffPages(&f), 3);
  CAnimFrame frames[4];
  const auto read = ReadWithCodec(ReadTiff, dir / "multi.tif", frames, 4);
  ASSERT_EQ(read.result, IMAGEIO_OK);
  EXPECT_EQ(CompareRgb(read.image, a), "");
  EXPECT_EQ(read.job.m_nScreenWidth, 20);
  EXPECT_EQ(read.job.m_nScreenHeight, 10);
  EXPECT_EQ(CompareRgb(frames[0].m_image, a), "");
  EXPECT_EQ(CompareRgb(frames[1].m_image, WithOneBitMask(b)), "");
  EXPECT_TRUE(frames[1].m_image.HasValidMask());
  EXPECT_EQ(CompareRgb(frames[2].m_image, c), "");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(frames[i].m_nDelay, 100);
  EXPECT_TRUE(frames[3].m_image.IsEmpty());
}

// 16-bit gray pages read as 8-bit gray, each level rounded (v * 255 / 65535),
// in a file of several pages too; white-is-zero pages are inverted.
TEST(TiffReader, SixteenBitGrayPagesReadAsEightBitGray) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("tiffcp");
  REQUIRE_TOOL("tiffset");
  TempDir dir;
  const std::string cd = "cd " + ShellQuote(dir.path().string()) + " && ";
  WritePam(dir / "in.pam", MakeTestPicture(9, 4));
  ASSERT_EQ(RunCommand(cd + "convert in.pam -depth 8 -type Grayscale g8.tif && "
                            "convert in.pam -depth 16 -type Grayscale g16.tif && tiffcp g8.tif g16.tif both.tif && "
                            "tiffcp g16.tif g8.tif first16.tif && cp g16.tif white.tif && tiffset -s 262 0 white.tif"),
            0);
  // The 16-bit levels as Pillow decodes them, rounded: the expected picture.
  const std::string script =
      "import sys\nfrom PIL import Image\n"
      "im = Image.open(sys.argv[1])\n"
      "open(sys.argv[2], 'w').write(' '.join(str((v * 255 + 32767) // 65535) for v in im.getdata()))\n";
  WriteFileBytes(dir / "levels.py", std::vector<uint8_t>(script.begin(), script.end()));
  ASSERT_EQ(RunCommand(cd + Python() + " levels.py g16.tif levels.txt"), 0);
  CRasterImage expected;
  ASSERT_TRUE(expected.Create(9, 4, 8));
  SetGrayPalette(expected);
  {
    std::istringstream levels(std::string(reinterpret_cast<const char*>(ReadFileBytes(dir / "levels.txt").data()),
                                          ReadFileBytes(dir / "levels.txt").size()));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 9; ++x) {
        int v = -1;
        levels >> v;
        ASSERT_GE(v, 0);
        expected.GetWritableBits()[y * expected.GetStride() + x] = static_cast<uint8_t>(v);
      }
  }
  const CRasterImage g8 = ReadWithCodec(ReadTiff, dir / "g8.tif").image;
  ASSERT_EQ(g8.GetBitsPerPixel(), 8);
  CAnimFrame frames[2];
  const auto both = ReadWithCodec(ReadTiff, dir / "both.tif", frames, 2);
  ASSERT_EQ(both.result, IMAGEIO_OK);
  ASSERT_FALSE(frames[1].m_image.IsEmpty());
  EXPECT_EQ(frames[1].m_image.GetBitsPerPixel(), 8);
  EXPECT_TRUE(frames[1].m_image.IsGrayscale());
  EXPECT_EQ(CompareRgb(frames[1].m_image, expected), "");
  EXPECT_EQ(CompareRgb(frames[0].m_image, g8), "");
  const auto first16 = ReadWithCodec(ReadTiff, dir / "first16.tif");
  ASSERT_EQ(first16.result, IMAGEIO_OK);
  EXPECT_EQ(CompareRgb(first16.image, expected), "");
  const auto white = ReadWithCodec(ReadTiff, dir / "white.tif");
  ASSERT_EQ(white.result, IMAGEIO_OK);
  ASSERT_EQ(white.image.GetBitsPerPixel(), 8);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 9; ++x)
      EXPECT_EQ(PixelAt(white.image, x, y).rgbRed, 255 - PixelAt(expected, x, y).rgbRed) << x << "," << y;
}

TEST(TiffReader, OrientationsReadAsShown) {
  REQUIRE_TOOL("tiffset");
  REQUIRE_TOOL("convert");
  for (int bpp : {8, 24}) {
    const CRasterImage image = bpp == 8 ? MakeIndexedPicture(7, 5, 8) : MakeTestPicture(7, 5);
    for (int orientation : {1, 2, 3, 4}) {
      TempDir dir;
      ASSERT_EQ(WriteWithCodec(WriteTiff, dir / "a.tif", image), IMAGEIO_OK);
      ASSERT_EQ(RunCommand("tiffset -s 274 " + std::to_string(orientation) + " " + ShellQuote((dir / "a.tif").string())), 0);
      const auto read = ReadWithCodec(ReadTiff, dir / "a.tif");
      ASSERT_EQ(read.result, IMAGEIO_OK);
      ASSERT_EQ(RunCommand("convert " + ShellQuote((dir / "a.tif").string()) + " -auto-orient -depth 8 pam:" +
                           ShellQuote((dir / "im.pam").string())),
                0);
      EXPECT_EQ(CompareRgb(read.image, ReadPnm(dir / "im.pam")), "") << bpp << " " << orientation;
    }
  }
}

TEST(TiffReader, ResolutionAndInfoTags) {
  REQUIRE_TOOL("tiffset");
  TempDir dir;
  ASSERT_EQ(WriteWithCodec(WriteTiff, dir / "a.tif", MakeTestPicture(6, 4), "described"), IMAGEIO_OK);
  const std::string cd = "cd " + ShellQuote(dir.path().string()) + " && ";
  ASSERT_EQ(RunCommand(cd + "tiffset -s 271 'Maker' a.tif && tiffset -s 272 'Model X' a.tif && "
                            "tiffset -s 282 150 a.tif && tiffset -s 283 75.9 a.tif"),
            0);
  const auto read = ReadWithCodec(ReadTiff, dir / "a.tif");
  ASSERT_EQ(read.result, IMAGEIO_OK);
  EXPECT_EQ(read.job.m_nXResolution, 150);
  EXPECT_EQ(read.job.m_nYResolution, 75);
  CBufferedFile f;
  ASSERT_TRUE(f.Open((dir / "a.tif").string().c_str(), 1));
  CImageFileInfo info;
  ASSERT_TRUE(GetTiffInfo(&f, &info));
  EXPECT_EQ(info.m_nWidth, 6);
  EXPECT_EQ(info.m_nHeight, 4);
  EXPECT_EQ(info.m_nBitsPerPixel, 24);
  const CPropertyList expected = [] {
    CPropertyList l;
    l.Add("Image Description", "described");
    l.Add("Make", "Maker");
    l.Add("Model", "Model X");
    return l;
  }();
  EXPECT_EQ(info.m_properties, expected);
}

// A copy of our file with one directory entry's value replaced.
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, int tag, uint32_t value) {
  const uint32_t d = Le32(bytes, 4);
  const int n = Le16(bytes, d);
  for (int i = 0; i < n; ++i) {
    const size_t at = d + 2 + 12 * static_cast<size_t>(i);
    if (Le16(bytes, at) == tag) std::memcpy(bytes.data() + at + 8, &value, 4);
  }
  return bytes;
}

// A copy of our file without the given entry in its first directory.
std::vector<uint8_t> WithoutEntry(std::vector<uint8_t> bytes, int tag) {
  const uint32_t d = Le32(bytes, 4);
  const int n = Le16(bytes, d);
  for (int i = 0; i < n; ++i) {
    const size_t at = d + 2 + 12 * static_cast<size_t>(i);
    if (Le16(bytes, at) != tag) continue;
    // Move the later entries and the next-directory offset up by one entry.
    std::memmove(bytes.data() + at, bytes.data() + at + 12, 12 * static_cast<size_t>(n - i - 1) + 4);
    bytes[d] = static_cast<uint8_t>(n - 1);
    break;
  }
  return bytes;
}

TEST(TiffReader, RowsPerStripMissingOrOutOfRange) {
  const CRasterImage image = MakeTestPicture(30, 40);
  const auto bytes = WriteToBytes(WriteTiff, image);
  {
    const auto read = ReadBytesWithCodec(ReadTiff, WithoutEntry(bytes, 278));
    ASSERT_EQ(read.result, IMAGEIO_OK);
    EXPECT_EQ(CompareRgb(read.image, image), "");
  }
  // Our file has one strip for these 40 rows; the reader must decode them all
  // whatever RowsPerStrip says (the library's default for an absent tag is
  // 2^32 - 1).
  for (uint32_t rows : {0xFFFFFFFFu, 0x80000000u, 1000u, 40u}) {
    const auto read = ReadBytesWithCodec(ReadTiff, Patched(bytes, 278, rows));
    ASSERT_EQ(read.result, IMAGEIO_OK) << rows;
    EXPECT_EQ(CompareRgb(read.image, image), "") << rows;
  }
}

TEST(TiffReader, HostileFilesEndCleanly) {
  const auto good = WriteToBytes(WriteTiff, MakeTestPicture(30, 40));
  std::vector<uint8_t> loop = good;
  // The directory's next offset points back at itself.
  const uint32_t d = Le32(good, 4);
  const size_t next = d + 2 + 12 * static_cast<size_t>(Le16(good, d));
  std::memcpy(loop.data() + next, &d, 4);
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    bool opens;
  } cases[] = {
      {"directory loop", loop, true},
      {"huge width", Patched(good, 256, 0x7FFFFFFF), true},
      {"huge height", Patched(good, 257, 0xFFFFFFF0), true},
      {"strip past the end", Patched(good, 273, 0x7FFFFF00), true},
      {"byte count past the end", Patched(good, 279, 0x7FFFFF00), true},
      {"not a TIFF", std::vector<uint8_t>(64, 'x'), false},
      {"truncated header", std::vector<uint8_t>{'I', 'I', 42, 0, 8}, false},
  };
  for (const auto& c : cases) {
    CMemStream stream(c.file.data(), static_cast<int>(c.file.size()));
    EXPECT_LE(CountTiffPages(&stream), 1) << c.what;
    const auto read = ReadBytesWithCodec(ReadTiff, c.file);
    if (!c.opens) { EXPECT_EQ(read.result, IMAGEIO_CORRUPT) << c.what; }
    if (read.result != IMAGEIO_OK) { EXPECT_TRUE(read.image.IsEmpty()) << c.what; }
  }
}

TEST(TiffReader, PagesAboveTheByteBudgetAreRefused) {
  const auto bytes = WriteToBytes(WriteTiff, MakeTestPicture(300, 300));
  const int64_t saved = GetImageByteBudget();
  SetImageByteBudget(10000);
  const auto read = ReadBytesWithCodec(ReadTiff, bytes);
  SetImageByteBudget(saved);
  EXPECT_EQ(read.result, IMAGEIO_TOO_LARGE);
  EXPECT_EQ(std::string(GetResultText(IMAGEIO_TOO_LARGE)).find("The picture is too large: 300 x 300 pixels need "), 0u);
  EXPECT_TRUE(read.image.IsEmpty());
}

// ---- layouts the reader cannot render ----------------------------------------------

// A sound file of a layout neither libtiff's conversion nor this reader
// renders fails, and its cause names the layout: nothing of it is taken for
// a picture read in part. The layouts next to them still read whole.
TEST(TiffReader, LayoutsThatCannotBeRenderedFailNamingTheLayout) {
  const struct {
    const char* name;
    const char* tool;     // the program the command needs; null: written here in the layout below
    const char* command;  // makes out.tif from in.ppm
    uint16_t bps, spp, photometric, format;
    const char* layout;  // named in the cause; null: the file reads whole
  } cases[] = {
      {"imagemagick_cmyk_16bit", "convert", "convert in.ppm -colorspace CMYK -depth 16 -compress LZW out.tif", 0, 0, 0,
       0, "16-bit CMYK"},
      {"pillow_gray_32bit_integer", "convert",
       "/usr/bin/python3 -c \"from PIL import Image; Image.open('in.ppm').convert('I').save('out.tif')\"", 0, 0, 0, 0,
       "32-bit signed integer gray"},
      {"pillow_gray_32bit_float", "convert",
       "/usr/bin/python3 -c \"from PIL import Image; Image.open('in.ppm').convert('F').save('out.tif')\"", 0, 0, 0, 0,
       "32-bit floating-point gray"},
      {"imagemagick_cmyk_8bit", "convert", "convert in.ppm -colorspace CMYK -depth 8 -compress LZW out.tif", 0, 0, 0, 0,
       nullptr},
      {"cmyk_16bit", nullptr, nullptr, 16, 4, PHOTOMETRIC_SEPARATED, SAMPLEFORMAT_UINT, "16-bit CMYK"},
      {"gray_32bit_integer", nullptr, nullptr, 32, 1, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_UINT, "32-bit integer gray"},
      {"rgb_16bit_float", nullptr, nullptr, 16, 3, PHOTOMETRIC_RGB, SAMPLEFORMAT_IEEEFP, "16-bit floating-point RGB"},
      {"rgb_64bit_float", nullptr, nullptr, 64, 3, PHOTOMETRIC_RGB, SAMPLEFORMAT_IEEEFP, "64-bit floating-point RGB"},
      {"palette_16bit", nullptr, nullptr, 16, 1, PHOTOMETRIC_PALETTE, SAMPLEFORMAT_UINT, "16-bit palette"},
      {"rgb_4bit", nullptr, nullptr, 4, 3, PHOTOMETRIC_RGB, SAMPLEFORMAT_UINT, "4-bit RGB"},
      {"ycbcr_16bit", nullptr, nullptr, 16, 3, PHOTOMETRIC_YCBCR, SAMPLEFORMAT_UINT, "16-bit YCbCr"},
      {"separated_3_inks", nullptr, nullptr, 8, 3, PHOTOMETRIC_SEPARATED, SAMPLEFORMAT_UINT, "8-bit 3-ink separated"},
      {"gray_4bit_with_alpha", nullptr, nullptr, 4, 2, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_UINT,
       "4-bit gray with 1 extra sample"},
      {"cmyk_8bit", nullptr, nullptr, 8, 4, PHOTOMETRIC_SEPARATED, SAMPLEFORMAT_UINT, nullptr},
      {"gray_16bit_signed", nullptr, nullptr, 16, 1, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_INT, nullptr},
      {"gray_16bit_with_alpha", nullptr, nullptr, 16, 2, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_UINT, nullptr},
      {"rgb_16bit", nullptr, nullptr, 16, 3, PHOTOMETRIC_RGB, SAMPLEFORMAT_UINT, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.tool && !HaveTool(c.tool)) {
      ASSERT_FALSE(ToolsRequired()) << "missing test tool: " << c.tool;
      continue;
    }
    TempDir dir;
    if (c.tool) {
      WritePam(dir / "in.pam", MakeTestPicture(37, 29));
      const std::string cd = "cd " + ShellQuote(dir.path().string()) + " && ";
      ASSERT_EQ(RunCommand(cd + "convert in.pam in.ppm && " + c.command + " 2>/dev/null"), 0) << c.command;
    } else {
      ASSERT_TRUE(WriteTiffOfLayout((dir / "out.tif").string(), 37, 29, c.bps, c.spp, c.photometric, c.format));
    }
    RecordingMessageSink sink;
    CImageFileRequest request;
    request.m_strFileName = (dir / "out.tif").string();
    const int result = ReadImageFileTelling(&request, "out.tif");
    if (!c.layout) {
      EXPECT_EQ(result, IMAGEIO_OK);
      EXPECT_FALSE(request.m_bIncomplete);
      EXPECT_TRUE(sink.messages.empty());
      continue;
    }
    EXPECT_EQ(result, IMAGEIO_UNKNOWN_ERROR);
    EXPECT_TRUE(request.m_frames.empty());
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].first, MESSAGE_ERROR);
    EXPECT_EQ(sink.messages[0].second,
              std::string("Failed to open out.tif: This kind of TIFF cannot be read (") + c.layout + ").");
  }
}

// A file whose later page (or a transparency mask page) has a layout that
// cannot be rendered, or is too large to hold, is read up to that page and
// said to be read in part for what it is, as a first page of that layout
// is: the page, its layout or size, and the pages that are missing; not
// as a file that ends early or is damaged.
TEST(TiffReader, ALaterPageThatCannotBeReadIsSaidForWhatItIs) {
  const TIFF_PAGE_LAYOUT rgb = {8, 6, 8, 3, PHOTOMETRIC_RGB};
  const TIFF_PAGE_LAYOUT mask = {8, 6, 1, 1, PHOTOMETRIC_MASK};
  const TIFF_PAGE_LAYOUT cmyk16 = {8, 6, 16, 4, PHOTOMETRIC_SEPARATED};
  const TIFF_PAGE_LAYOUT float32 = {8, 6, 32, 1, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_IEEEFP};
  const TIFF_PAGE_LAYOUT palette16 = {8, 6, 16, 1, PHOTOMETRIC_PALETTE};
  const TIFF_PAGE_LAYOUT wide = {40000, 2, 8, 3, PHOTOMETRIC_RGB};
  const TIFF_PAGE_LAYOUT wideMask = {40000, 2, 1, 1, PHOTOMETRIC_MASK};
  const std::string tooWide = "too large (40000 x 2 pixels; this program holds pictures of at most 32767 x 32767 pixels)";
  const struct {
    const char* name;
    const char* command;  // makes x.tif in the current folder from in.ppm; null: the layouts below
    std::vector<TIFF_PAGE_LAYOUT> pages;
    size_t frames;      // pages read
    std::string cause;  // what follows "x.tif was read only in part: "
  } cases[] = {
      {"imagemagick_cmyk_16bit_second_of_three",
       "convert in.ppm rgb.tif && convert in.ppm -colorspace CMYK -depth 16 -compress LZW cmyk16.tif && "
       "convert in.ppm -resize 20x20 small.tif && tiffcp rgb.tif cmyk16.tif small.tif x.tif",
       {}, 1, "page 2 is a kind of TIFF that cannot be read (16-bit CMYK), so pages 2 and 3 are missing."},
      {"cmyk_16bit_second_of_three", nullptr, {rgb, cmyk16, rgb}, 1,
       "page 2 is a kind of TIFF that cannot be read (16-bit CMYK), so pages 2 and 3 are missing."},
      {"float_gray_last", nullptr, {rgb, float32}, 1,
       "page 2 is a kind of TIFF that cannot be read (32-bit floating-point gray), so page 2 is missing."},
      {"palette_16bit_third_of_five", nullptr, {rgb, rgb, palette16, rgb, rgb}, 2,
       "page 3 is a kind of TIFF that cannot be read (16-bit palette), so pages 3 to 5 are missing."},
      {"too_large_second_of_three", nullptr, {rgb, wide, rgb}, 1,
       "page 2 is " + tooWide + ", so pages 2 and 3 are missing."},
      {"mask_too_large", nullptr, {rgb, wideMask, rgb}, 1,
       "the transparency mask of page 1 is " + tooWide + ", so page 1 is read without it, and page 2 is missing."},
      {"mask_of_the_last_page_too_large", nullptr, {rgb, rgb, mask, rgb, wideMask}, 3,
       "the transparency mask of page 3 is " + tooWide + ", so page 3 is read without it."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.command) {
      if (!HaveTool("convert") || !HaveTool("tiffcp")) {
        ASSERT_FALSE(ToolsRequired()) << "missing test tool: convert or tiffcp";
        continue;
      }
      WritePam(dir / "in.pam", MakeTestPicture(37, 29));
      const std::string cd = "cd " + ShellQuote(dir.path().string()) + " && ";
      ASSERT_EQ(RunCommand(cd + "convert in.pam in.ppm && " + c.command + " 2>/dev/null"), 0) << c.command;
    } else {
      ASSERT_TRUE(WriteTiffOfLayouts((dir / "x.tif").string(), c.pages));
    }
    RecordingMessageSink sink;
    CImageFileRequest request;
    request.m_strFileName = (dir / "x.tif").string();
    ASSERT_EQ(ReadImageFileTelling(&request, "x.tif"), IMAGEIO_OK);
    EXPECT_EQ(request.m_frames.size(), c.frames);
    EXPECT_TRUE(request.m_bIncomplete);
    EXPECT_FALSE(request.m_bIncomplete.IsDamaged());
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].first, MESSAGE_WARNING);
    EXPECT_EQ(sink.messages[0].second, "x.tif was read only in part: " + c.cause);
  }
}

// ---- pictures read only in part -------------------------------------------------------

// How the front end read a file: its result, pages and incomplete flag.
struct FileRead {
  int result = -1;
  std::vector<CAnimFrame> frames;
  bool incomplete = false;
};

FileRead ReadThroughFrontEnd(const fs::path& path) {
  CImageFileRequest request;
  request.m_strFileName = path.string();
  FileRead read;
  read.result = ReadImageFile(&request);
  read.frames = request.m_frames;
  read.incomplete = request.m_bIncomplete;
  return read;
}

// A one-page 8-bit palette TIFF written by libtiff, which stores the colour
// map after the directory, after the strips.
bool WritePaletteTiff(const fs::path& path, const CRasterImage& picture) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return false;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(picture.GetWidth()));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(picture.GetHeight()));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 8);
  std::vector<uint16_t> red(256), green(256), blue(256);
  for (int i = 0; i < 256; ++i) {
    red[i] = static_cast<uint16_t>(picture.GetPalette()[i].rgbRed * 257);
    green[i] = static_cast<uint16_t>(picture.GetPalette()[i].rgbGreen * 257);
    blue[i] = static_cast<uint16_t>(picture.GetPalette()[i].rgbBlue * 257);
  }
  TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
  bool written = true;
  for (int y = 0; y < picture.GetHeight() && written; ++y)
    written = TIFFWriteScanline(tif, const_cast<uint8_t*>(picture.GetRow(y)), static_cast<uint32_t>(y), 0) == 1;
  written = written && TIFFWriteDirectory(tif) == 1;
  TIFFClose(tif);
  return written;
}

// A picture is read whole only when the reader got every page of the
// directory chain and every value a directory points to: a file cut between
// or inside pages, one whose chain points past its end, and a palette page
// whose colour map is cut each fail or are flagged as read only in part,
// never taken for a file of fewer pages or of other colours.
TEST(TiffReader, AChainOrColourMapCutShortIsReadInPart) {
  TempDir dir;
  ASSERT_TRUE(WriteManyPageTiff((dir / "ten.tif").string(), 10, 64, 40, COMPRESSION_LZW));
  ASSERT_TRUE(WriteManyPageTiff((dir / "three.tif").string(), 3, 64, 40, COMPRESSION_NONE));
  const CRasterImage indexed = MakeIndexedPicture(37, 29, 8);
  ASSERT_TRUE(WritePaletteTiff(dir / "palette.tif", indexed));
  const std::vector<uint8_t> ten = ReadFileBytes(dir / "ten.tif");
  const std::vector<uint8_t> palette = ReadFileBytes(dir / "palette.tif");
  const Directory paletteDir = ReadDirectory(palette, Le32(palette, 4));
  const uint32_t colorMapAt = paletteDir.entries.at(320).value;
  ASSERT_GT(colorMapAt, paletteDir.offset);  // the colour map follows the directory and the strips
  ASSERT_EQ(colorMapAt + 1536, palette.size());

  // The whole files read whole.
  for (const auto& [name, pages] : {std::pair<const char*, size_t>{"ten.tif", 10}, {"three.tif", 3}, {"palette.tif", 1}}) {
    const FileRead read = ReadThroughFrontEnd(dir / name);
    ASSERT_EQ(read.result, IMAGEIO_OK) << name;
    EXPECT_EQ(read.frames.size(), pages) << name;
    EXPECT_FALSE(read.incomplete) << name;
  }
  EXPECT_EQ(CompareRgb(ReadThroughFrontEnd(dir / "palette.tif").frames.at(0).m_image, indexed), "");

  struct Damaged {
    std::string what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Damaged> cases;
  // The ten-page file cut at lengths spread over it: between pages, inside
  // a page's strips and inside its directory.
  for (int k = 1; k <= 12; ++k) {
    const size_t length = ten.size() * static_cast<size_t>(k) / 13;
    cases.push_back({"ten pages cut at " + std::to_string(length),
                     std::vector<uint8_t>(ten.begin(), ten.begin() + static_cast<ptrdiff_t>(length))});
  }
  cases.push_back({"three pages, the chain past the end", WithFirstNextDirectoryPastTheEnd(ReadFileBytes(dir / "three.tif"))});
  cases.push_back({"palette cut inside its colour map",
                   std::vector<uint8_t>(palette.begin(), palette.begin() + colorMapAt + 700)});
  for (const Damaged& c : cases) {
    WriteFileBytes(dir / "damaged.tif", c.bytes);
    const FileRead read = ReadThroughFrontEnd(dir / "damaged.tif");
    if (read.result != IMAGEIO_OK) continue;  // failing is fine
    EXPECT_TRUE(read.incomplete) << c.what << ": " << read.frames.size() << " pages read as whole";
  }
}

// libtiff's codecs warn of data they had to bend while they decode a page
// (JPEG data out of step or ended early, a PackBits run past its strip):
// such a page was not read whole, whatever the warning's words. Warnings
// while the directory is read (unknown tags, tags out of order) leave the
// pixels alone and flag nothing. JPEG-compressed pages from three writers
// with 100 zero bytes inside a strip fail or are flagged; the whole files
// are not.
TEST(TiffReader, WarningsWhileAPageIsDecodedMarkItReadInPart) {
  REQUIRE_TOOL("tiffcp");
  REQUIRE_TOOL("convert");
  TempDir dir;
  WritePam(dir / "in.pam", MakeTestPicture(160, 96));
  const std::string cd = "cd " + ShellQuote(dir.path().string()) + " && ";
  ASSERT_EQ(RunCommand(cd + "convert in.pam -depth 8 -compress None src.tif 2>/dev/null"), 0);
  const char* const writers[] = {
      "tiffcp -c jpeg -r 32 src.tif out.tif",
      "convert src.tif -compress JPEG out.tif",
      "/usr/bin/python3 -c \"from PIL import Image; Image.open('src.tif').save('out.tif', compression='jpeg')\"",
  };
  for (const char* writer : writers) {
    ASSERT_EQ(RunCommand(cd + writer + " 2>/dev/null"), 0) << writer;
    const FileRead whole = ReadThroughFrontEnd(dir / "out.tif");
    ASSERT_EQ(whole.result, IMAGEIO_OK) << writer;
    EXPECT_FALSE(whole.incomplete) << writer;
    const std::vector<uint8_t> bytes = ReadFileBytes(dir / "out.tif");
    TIFF* t = TIFFOpen((dir / "out.tif").c_str(), "r");
    ASSERT_NE(t, nullptr);
    const uint64_t at = TIFFGetStrileOffset(t, 0), count = TIFFGetStrileByteCount(t, 0);
    TIFFClose(t);
    ASSERT_GT(count, 400u) << writer;
    // Past the strip's tables and scan header, before its end.
    WriteFileBytes(dir / "damaged.tif", WithBytesOverwritten(bytes, at + count / 2 - 50, 100, 0));
    const FileRead read = ReadThroughFrontEnd(dir / "damaged.tif");
    if (read.result != IMAGEIO_OK) continue;
    EXPECT_TRUE(read.incomplete) << writer;
  }
  // A whole page whose directory has its tags out of order and an unknown
  // tag: libtiff warns of both as it reads the directory.
  const CRasterImage picture = MakeTestPicture(20, 16);
  std::vector<uint8_t> rows;
  for (int y = 0; y < 16; ++y) rows.insert(rows.end(), picture.GetRow(y), picture.GetRow(y) + 60);
  std::vector<uint8_t> odd = HeaderFirstTiff(20, 16, 3, 8, rows);
  const size_t first = 8 + 2;  // the first entry (ImageWidth) and the second (ImageLength) swap places
  std::swap_ranges(odd.begin() + first, odd.begin() + first + 12, odd.begin() + first + 12);
  const size_t last = first + 12 * 9;  // PlanarConfiguration becomes a private tag of no known meaning
  odd[last] = 0xE8;
  odd[last + 1] = 0xFD;
  WriteFileBytes(dir / "odd.tif", odd);
  const FileRead read = ReadThroughFrontEnd(dir / "odd.tif");
  ASSERT_EQ(read.result, IMAGEIO_OK);
  EXPECT_FALSE(read.incomplete);
  EXPECT_EQ(CompareRgb(read.frames.at(0).m_image, picture), "");
}

// The last strip's byte count (and the JPEGInterchangeFormat length, where
// there is one) of the first directory halved: its data ends early.
std::vector<uint8_t> WithLastStripHalved(std::vector<uint8_t> bytes) {
  const Directory d = ReadDirectory(bytes, Le32(bytes, 4));
  const Entry& counts = d.entries.at(279);
  const size_t size = counts.type == 3 ? 2 : 4;
  const auto index = static_cast<size_t>(std::find(d.tags.begin(), d.tags.end(), 279) - d.tags.begin());
  const size_t values = counts.count * size <= 4 ? d.offset + 2 + 12 * index + 8 : counts.value;
  const size_t at = values + (counts.count - 1) * size;
  const uint32_t halved = (size == 2 ? static_cast<uint32_t>(Le16(bytes, at)) : Le32(bytes, at)) / 2;
  for (size_t k = 0; k < size; ++k) bytes[at + k] = static_cast<uint8_t>(halved >> (8 * k));
  if (d.entries.count(514)) bytes = Patched(std::move(bytes), 514, d.entries.at(514).value / 2);
  return bytes;
}

// Some layouts older writers used make libtiff warn as it decodes their sound
// data: LZW strips coded the old way, JPEG data in the first TIFF layout for
// it (compression 6), a JPEG last strip that holds a whole strip's rows. Such
// pages read whole, with their pixels, and are not flagged; with their last
// strip's data cut to half they still fail or are flagged.
TEST(TiffReader, OlderLayoutsThatLibtiffWarnsOfReadWhole) {
  TempDir dir;
  CRasterImage gradient;
  ASSERT_TRUE(gradient.Create(40, 30, 24));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      uint8_t* p = gradient.GetWritableBits() + static_cast<int64_t>(y) * gradient.GetStride() + 3 * x;
      p[0] = static_cast<uint8_t>(x * 6);
      p[1] = static_cast<uint8_t>(y * 8);
      p[2] = static_cast<uint8_t>((x + y) * 3);
    }
  ASSERT_TRUE(WriteOldStyleLzwTiff(dir / "old-lzw.tif", gradient, 8));

  // The JPEG stream read as a JPEG file is what the old-style JPEG page holds
  // (libtiff turns its YCbCr into RGB itself, so levels may differ by one).
  const CRasterImage picture = MakeTestPicture(48, 32);
  const std::vector<uint8_t> jpeg = BaselineJpegStream(picture, 90);
  WriteFileBytes(dir / "stream.jpg", jpeg);
  const FileRead stream = ReadThroughFrontEnd(dir / "stream.jpg");
  ASSERT_EQ(stream.result, IMAGEIO_OK);
  WriteFileBytes(dir / "old-jpeg.tif", OldStyleJpegTiff(jpeg, 48, 32));

  // A last strip of 16 rows for the 14 the picture has left: its first 30
  // rows, as the file of all 32 holds them.
  ASSERT_TRUE(WriteJpegTiffWithTallLastStrip(dir / "tall-strip.tif", picture, 16, 30));
  ASSERT_TRUE(WriteJpegTiffWithTallLastStrip(dir / "all-rows.tif", picture, 16, 32));
  const FileRead allRows = ReadThroughFrontEnd(dir / "all-rows.tif");
  ASSERT_EQ(allRows.result, IMAGEIO_OK);
  ASSERT_FALSE(allRows.incomplete);
  CRasterImage firstRows;
  ASSERT_TRUE(firstRows.Create(48, 30, 24));
  for (int y = 0; y < 30; ++y)
    std::memcpy(firstRows.GetWritableBits() + static_cast<int64_t>(y) * firstRows.GetStride(),
                allRows.frames.at(0).m_image.GetRow(y), 48 * 3);

  const struct {
    const char* name;
    const CRasterImage& pixels;
    int tolerance;
  } cases[] = {
      {"old-lzw.tif", gradient, 0},
      {"old-jpeg.tif", stream.frames.at(0).m_image, 1},
      {"tall-strip.tif", firstRows, 0},
  };
  for (const auto& c : cases) {
    const FileRead read = ReadThroughFrontEnd(dir / c.name);
    ASSERT_EQ(read.result, IMAGEIO_OK) << c.name;
    ASSERT_EQ(read.frames.size(), 1u) << c.name;
    EXPECT_FALSE(read.incomplete) << c.name;
    EXPECT_EQ(CompareRgb(read.frames[0].m_image, c.pixels, c.tolerance), "") << c.name;
    WriteFileBytes(dir / "cut.tif", WithLastStripHalved(ReadFileBytes(dir / c.name)));
    const FileRead cut = ReadThroughFrontEnd(dir / "cut.tif");
    if (cut.result != IMAGEIO_OK) continue;
    EXPECT_TRUE(cut.incomplete) << c.name << " with its last strip cut to half";
  }
}

// libtiff inflates a deflate strip only until it has the strip's pixels,
// so the reader checks each stream to its end: one whose data fails its own
// check, or that does not end where its byte count does, is flagged as read
// only in part. (Streams from real writers pass: the tool cases above.)
TEST(TiffReader, ADeflateStreamThatFailsItsCheckIsReadInPart) {
  TempDir dir;
  const CRasterImage picture = MakeTestPicture(97, 61);
  TIFF* tif = TIFFOpen((dir / "deflate.tif").c_str(), "w");
  ASSERT_NE(tif, nullptr);
  SetRgb24Fields(tif, 97, 61, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 61);
  for (int y = 0; y < 61; ++y) TIFFWriteScanline(tif, const_cast<uint8_t*>(picture.GetRow(y)), static_cast<uint32_t>(y), 0);
  TIFFWriteDirectory(tif);
  TIFFClose(tif);
  const std::vector<uint8_t> whole = ReadFileBytes(dir / "deflate.tif");
  const Directory d = ReadDirectory(whole, Le32(whole, 4));
  ASSERT_EQ(d.entries.at(273).count, 1u);  // one strip
  const uint32_t at = d.entries.at(273).value, count = d.entries.at(279).value;
  ASSERT_GT(count, 400u);
  {
    WriteFileBytes(dir / "whole.tif", whole);
    const FileRead read = ReadThroughFrontEnd(dir / "whole.tif");
    ASSERT_EQ(read.result, IMAGEIO_OK);
    EXPECT_FALSE(read.incomplete);
    EXPECT_EQ(CompareRgb(read.frames.at(0).m_image, picture), "");
  }
  const auto zeros = [&](size_t from, size_t n) {
    std::vector<uint8_t> b = whole;
    std::fill(b.begin() + static_cast<ptrdiff_t>(at + from), b.begin() + static_cast<ptrdiff_t>(at + from + n), 0);
    return b;
  };
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"188 zero bytes in the middle", zeros(count / 2 - 94, 188)},
      {"its check zeroed", zeros(count - 4, 4)},
      {"the byte count short of the stream's end", Patched(whole, 279, count - 3)},
      {"bytes after the stream's end", Patched(whole, 279, count + 10)},
  };
  for (const auto& c : cases) {
    WriteFileBytes(dir / "damaged.tif", c.bytes);
    const FileRead read = ReadThroughFrontEnd(dir / "damaged.tif");
    if (read.result != IMAGEIO_OK) continue;
    EXPECT_TRUE(read.incomplete) << c.what;
  }
}

}  // namespace

namespace {

// PackBits strips are walked to their end, as libtiff does not: a strip whose
// data makes its bytes but goes on after them (runs put out of step by
// damage) is flagged as read only in part. Zero or no-op bytes after the
// data are padding, and a last strip may hold whole padding rows, as some
// writers leave it; neither is flagged.
TEST(TiffReader, PackBitsDataLeftOverInAStripIsReadInPart) {
  constexpr uint32_t kWidth = 16, kHeight = 12, kRowsPerStrip = 8;
  const auto level = [](uint32_t x, uint32_t y) { return static_cast<uint8_t>(x * 13 + y * 7); };
  // Rows first..first+count-1 as literal runs of a whole row each.
  const auto packed = [&](uint32_t first, uint32_t count) {
    std::vector<uint8_t> data;
    for (uint32_t y = first; y < first + count; ++y) {
      data.push_back(kWidth - 1);
      for (uint32_t x = 0; x < kWidth; ++x) data.push_back(level(x, y));
    }
    return data;
  };
  TempDir dir;
  const auto write = [&](const char* name, std::vector<uint8_t> last) {
    TIFF* t = TIFFOpen((dir / name).c_str(), "w");
    if (!t) return;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, kRowsPerStrip);
    std::vector<uint8_t> first = packed(0, kRowsPerStrip);
    TIFFWriteRawStrip(t, 0, first.data(), static_cast<tmsize_t>(first.size()));
    TIFFWriteRawStrip(t, 1, last.data(), static_cast<tmsize_t>(last.size()));
    TIFFWriteDirectory(t);
    TIFFClose(t);
  };
  const auto with = [](std::vector<uint8_t> data, std::vector<uint8_t> tail) {
    data.insert(data.end(), tail.begin(), tail.end());
    return data;
  };
  const struct {
    const char* name;
    std::vector<uint8_t> lastStrip;
    bool inPart;
  } cases[] = {
      {"whole.tif", packed(8, 4), false},
      {"padded-with-zeros.tif", with(packed(8, 4), {0, 0, 0x80}), false},
      {"padded-with-rows.tif", packed(8, 8), false},
      {"runs-left-over.tif", with(packed(8, 4), {0xFE, 9, 2, 1, 2, 3}), true},
      {"more-than-a-strip.tif", packed(8, 9), true},
  };
  for (const auto& c : cases) {
    write(c.name, c.lastStrip);
    const FileRead read = ReadThroughFrontEnd(dir / c.name);
    ASSERT_EQ(read.result, IMAGEIO_OK) << c.name;
    EXPECT_EQ(read.incomplete, c.inPart) << c.name;
    const CRasterImage& image = read.frames.at(0).m_image;
    ASSERT_EQ(image.GetBitsPerPixel(), 8) << c.name;
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) ASSERT_EQ(image.GetRow(static_cast<int>(y))[x], level(x, y)) << c.name;
  }
}

}  // namespace
