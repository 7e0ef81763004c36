// What the user is told of a file whose reader finds its data damaged: every
// reader says "The data is damaged" with its own words of what it found, in
// the one sentence a read that fails is told in.

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "base/MessageReport.h"
#include "formats/ImageFile.h"
#include "formats/ToldImageRead.h"
#include "tests/support/CodecRoundTrip.h"
#include "tests/support/DamagedPictures.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace testing_support;
using Bytes = std::vector<uint8_t>;

Bytes Written(const TempDir& dir, const std::string& name, const CRasterImage& picture) {
  CImageFileRequest w;
  w.m_strFileName = (dir / name).string();
  w.m_frames.emplace_back();
  w.m_frames.back().m_image = picture;
  w.m_nWidth = static_cast<int16_t>(picture.GetWidth());
  w.m_nHeight = static_cast<int16_t>(picture.GetHeight());
  JPEG_SAVE_OPTIONS jpeg;
  GIF_SAVE_OPTIONS gif;
  EXPECT_EQ(WriteImageFile(&w, OVERWRITE_REPLACE, &gif, &jpeg), IMAGEIO_OK) << name;
  return ReadFileBytes(dir / name);
}

void PutBe32(Bytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutChunk(Bytes& out, const char* type, const Bytes& data) {
  PutBe32(out, static_cast<uint32_t>(data.size()));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  PutBe32(out, PngCrc32(body.data(), body.size()));
}

// A 4 x 4 RGB PNG whose third row names filter type 9, which does not exist.
Bytes PngWithBadFilter() {
  Bytes rows;
  for (int y = 0; y < 4; ++y) {
    rows.push_back(y == 2 ? 9 : 0);
    for (int i = 0; i < 12; ++i) rows.push_back(static_cast<uint8_t>(16 * y + i));
  }
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  Bytes stream(size);
  EXPECT_EQ(compress2(stream.data(), &size, rows.data(), static_cast<uLong>(rows.size()), 9), Z_OK);
  stream.resize(size);
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutChunk(out, "IHDR", {0, 0, 0, 4, 0, 0, 0, 4, 8, 2, 0, 0, 0});
  PutChunk(out, "IDAT", stream);
  PutChunk(out, "IEND", {});
  return out;
}

// A 4 x 4 GIF whose image data starts with a code size of 12 bits (at most
// 11 can be).
Bytes GifWithBadCodeSize() {
  return {'G', 'I', 'F', '8', '9', 'a', 4, 0, 4, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
          0x2C, 0, 0, 0, 0, 4, 0, 4, 0, 0, 12, 1, 0, 0, 0x3B};
}

// A version 2 PICT whose first opcode after the header is one that does not
// exist.
Bytes PictWithUnknownOpcode() {
  Bytes out(512, 0);
  out.insert(out.end(), {0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0x00, 0x11, 0x02, 0xFF, 0x0C, 0x00});
  out.insert(out.end(), 24, 0);
  out.insert(out.end(), {0x90, 0x00, 0x00, 0xFF});
  return out;
}

// A colour-mapped TGA (type 1) that says it has no colour map.
Bytes TgaMappedWithoutMap() {
  Bytes out = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 8, 0};
  out.insert(out.end(), 16, 0);
  return out;
}

// A failed read of each reader's damaged file is told as "Failed to open
// NAME: The data is damaged (DETAIL)." — once, at error level, through the
// read that tells the user (the program's open, batches, Browse).
TEST(DamageTold, EveryReaderSaysTheDataIsDamagedWithItsOwnWords) {
  TempDir dir;
  const CRasterImage picture = MakeTestPicture(20, 12);
  Bytes jpeg = Written(dir, "whole.jpg", picture);
  for (size_t i = 0; i + 4 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDB) jpeg[i + 4] = 0x0F;  // table 15 of at most 4
  Bytes tiff = Written(dir, "whole.tif", picture);
  const uint32_t past = static_cast<uint32_t>(tiff.size() + 1000);
  for (int i = 0; i < 4; ++i) tiff[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(past >> (8 * i));
  Bytes bmp = Written(dir, "whole.bmp", picture);
  bmp[14] = 7;  // the info header's size
  bmp[15] = bmp[16] = bmp[17] = 0;
  Bytes pcx = Written(dir, "whole.pcx", picture);
  pcx[66] = pcx[67] = 0;  // bytes a line
  const struct {
    const char* name;
    Bytes bytes;
    const char* detail;
  } cases[] = {
      {"filter.png", PngWithBadFilter(), "bad adaptive filter value"},
      {"tables.jpg", jpeg, "Bogus DQT index 15"},
      {"directory.tif", tiff, "Can not read TIFF directory count"},
      {"codes.gif", GifWithBadCodeSize(), "an LZW code size of 12 bits"},
      {"header.bmp", bmp, "an info header of 7 bytes"},
      {"lines.pcx", pcx, "the header gives 0 bytes a line where 20 pixels need 20"},
      {"opcode.pct", PictWithUnknownOpcode(), "an unknown opcode 0x9000"},
      {"map.tga", TgaMappedWithoutMap(), "a colour-mapped picture without a colour map"},
  };
  for (const auto& c : cases) {
    WriteFileBytes(dir / c.name, c.bytes);
    RecordingMessageSink sink;
    CImageFileRequest r;
    r.m_strFileName = (dir / c.name).string();
    EXPECT_NE(ReadImageFileTelling(&r, c.name), IMAGEIO_OK) << c.name;
    ASSERT_EQ(sink.messages.size(), 1u) << c.name;
    EXPECT_EQ(sink.messages[0].first, MESSAGE_ERROR) << c.name;
    const std::string said = sink.messages[0].second;
    const std::string start = std::string("Failed to open ") + c.name + ": The data is damaged (";
    EXPECT_EQ(said.rfind(start, 0), 0u) << said;
    EXPECT_EQ(said.substr(start.size(), std::string(c.detail).size()), c.detail) << said;
    EXPECT_EQ(said.substr(said.size() - 2), ").") << said;
  }
}

// Causes that are not damage keep their own sentences.
TEST(DamageTold, ACutFileSaysSoAndNotThatItIsDamaged) {
  TempDir dir;
  const Bytes png = Written(dir, "whole.png", MakeTestPicture(40, 30));
  WriteFileBytes(dir / "cut.png", Bytes(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2)));
  RecordingMessageSink sink;
  CImageFileRequest r;
  r.m_strFileName = (dir / "cut.png").string();
  EXPECT_NE(ReadImageFileTelling(&r, "cut.png"), IMAGEIO_OK);
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].second, "Failed to open cut.png: The file ends before the picture does.");
}

}  // namespace
