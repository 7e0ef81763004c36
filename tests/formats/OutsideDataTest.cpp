// Bytes that lie outside a picture's coded data, once every block or row was
// decoded from the data without any other sign of damage, are not damage:
// padding between a JPEG's last scan and its end-of-image marker (as cameras
// leave it), a stray byte between two of its header segments, bytes after
// the end of a PNG's compressed stream in its last IDAT chunk. Such a file
// reads whole, with exactly the pixels of the file without them. Bytes where
// they can stand for lost data (before a JPEG restart marker, after coded
// data that was cut short) keep the file flagged.

#include <gtest/gtest.h>

#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "formats/ImageFile.h"
#include "tests/support/CodecRoundTrip.h"
#include "tests/support/DamagedPictures.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace testing_support;
using Bytes = std::vector<uint8_t>;

// The file another program's command writes from a 48 x 32 picture given as
// %IN% (PPM) into %OUT%; empty when it could not be made.
Bytes Written(const TempDir& dir, const std::string& command, const std::string& ext) {
  const CRasterImage picture = ToRgb(MakeTestPicture(48, 32, 3));
  const std::string text = "P6\n48 32\n255\n";
  Bytes ppm(text.begin(), text.end());
  for (int y = 0; y < picture.GetHeight(); ++y) ppm.insert(ppm.end(), picture.GetRow(y), picture.GetRow(y) + 3 * 48);
  WriteFileBytes(dir / "in.ppm", ppm);
  const fs::path out = dir / ("written." + ext);
  std::string line = command;
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"%IN%", ShellQuote((dir / "in.ppm").string())},
                                   {"%OUT%", ShellQuote(out.string())}})
    for (size_t at; (at = line.find(key)) != std::string::npos;) line.replace(at, key.size(), value);
  std::string output;
  if (RunCommand(line, &output) != 0) {
    ADD_FAILURE() << line << "\n" << output;
    return {};
  }
  return ReadFileBytes(out);
}

size_t FindMarker(const Bytes& b, uint8_t marker, size_t from = 2) {
  for (size_t i = from; i + 1 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == marker) return i;
  return b.size();
}

Bytes Inserted(Bytes b, size_t at, const Bytes& bytes) {
  b.insert(b.begin() + static_cast<std::ptrdiff_t>(std::min(at, b.size())), bytes.begin(), bytes.end());
  return b;
}

// JPEG: bytes before the end-of-image marker, before the first quantization
// table's marker, before the second restart marker.
Bytes BeforeEoi(const Bytes& b) { return WithPaddingBeforeJpegEnd(b); }
Bytes BeforeTables(const Bytes& b) { return Inserted(b, FindMarker(b, 0xDB), {0x00}); }
Bytes BeforeSecondRestart(const Bytes& b) {
  int restarts = 0;
  for (size_t i = FindMarker(b, 0xDA); i + 1 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] >= 0xD0 && b[i + 1] <= 0xD7 && ++restarts == 2) return Inserted(b, i, Bytes(5, 0));
  return b;
}
// The last third of the scan data lost, then padding: blocks go undecoded.
Bytes ScanCutThenPadding(const Bytes& b) {
  const size_t sos = FindMarker(b, 0xDA);
  const size_t start = sos + 2 + (size_t{b[sos + 2]} << 8 | b[sos + 3]);
  const size_t keep = start + (b.size() - 2 - start) * 2 / 3;
  Bytes out(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(keep));
  out.insert(out.end(), 15, 0);
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

// PNG: bytes after the end of the compressed stream, in the last IDAT chunk.
Bytes AfterTheStream(const Bytes& b) { return WithBytesAfterPngStream(b); }
Bytes AfterAStreamFailingItsCheck(const Bytes& b) { return AfterTheStream(WithPngStreamCheckBroken(b)); }

struct OutsideCase {
  const char* name;
  const char* tool;
  const char* command;
  const char* ext;
  Bytes (*change)(const Bytes&);
  bool whole;  // read whole with the pixels of the file unchanged; else flagged
};
void PrintTo(const OutsideCase& c, std::ostream* os) { *os << c.name; }

const OutsideCase kCases[] = {
    {"cjpeg_padding_before_eoi", "cjpeg", "cjpeg %IN% > %OUT%", "jpg", BeforeEoi, true},
    {"cjpeg_progressive_padding_before_eoi", "cjpeg", "cjpeg -progressive %IN% > %OUT%", "jpg", BeforeEoi, true},
    {"im_jpeg_padding_before_eoi", "convert", "convert %IN% JPEG:%OUT%", "jpg", BeforeEoi, true},
    {"cjpeg_byte_between_header_segments", "cjpeg", "cjpeg %IN% > %OUT%", "jpg", BeforeTables, true},
    {"cjpeg_bytes_before_a_restart_marker", "cjpeg", "cjpeg -restart 1b %IN% > %OUT%", "jpg", BeforeSecondRestart, false},
    {"cjpeg_scan_cut_then_padding", "cjpeg", "cjpeg %IN% > %OUT%", "jpg", ScanCutThenPadding, false},
    {"netpbm_png_bytes_after_the_stream", "pnmtopng", "pnmtopng %IN% > %OUT%", "png", AfterTheStream, true},
    {"im_png_bytes_after_the_stream", "convert", "convert %IN% PNG24:%OUT%", "png", AfterTheStream, true},
    {"netpbm_png_bytes_after_a_stream_failing_its_check", "pnmtopng", "pnmtopng %IN% > %OUT%", "png",
     AfterAStreamFailingItsCheck, false},
};

class OutsideData : public ::testing::TestWithParam<OutsideCase> {};

TEST_P(OutsideData, ReadsWholeOnlyWhenEveryBlockWasDecoded) {
  const OutsideCase& c = GetParam();
  REQUIRE_TOOL(c.tool);
  TempDir dir;
  const Bytes bytes = Written(dir, c.command, c.ext);
  ASSERT_FALSE(bytes.empty());
  const Bytes changed = c.change(bytes);
  ASSERT_NE(changed, bytes);
  CImageFileRequest whole, read;
  whole.m_strFileName = (dir / ("whole." + std::string(c.ext))).string();
  read.m_strFileName = (dir / ("changed." + std::string(c.ext))).string();
  WriteFileBytes(whole.m_strFileName, bytes);
  WriteFileBytes(read.m_strFileName, changed);
  ASSERT_EQ(ReadImageFile(&whole), IMAGEIO_OK);
  ASSERT_FALSE(whole.m_bIncomplete);
  ASSERT_EQ(ReadImageFile(&read), IMAGEIO_OK);
  EXPECT_EQ(read.m_bIncomplete, !c.whole);
  if (c.whole) {
    ASSERT_EQ(read.m_frames.size(), 1u);
    EXPECT_EQ(CompareRgb(read.m_frames[0].m_image, whole.m_frames[0].m_image), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, OutsideData, ::testing::ValuesIn(kCases), testing_support::PrintedName());

// libjpeg's warnings on decoding the file: (code, first and second
// parameter) each; empty when libjpeg failed.
struct JpegWarning {
  int code, first, second;
};
struct WarningManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
  std::vector<JpegWarning> warnings;
};
void FailJump(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<WarningManager*>(cinfo->err)->jump, 1); }
void KeepWarning(j_common_ptr cinfo, int level) {
  auto* err = reinterpret_cast<WarningManager*>(cinfo->err);
  if (level < 0) err->warnings.push_back({err->pub.msg_code, err->pub.msg_parm.i[0], err->pub.msg_parm.i[1]});
}
bool DecodeForWarnings(jpeg_decompress_struct* cinfo, WarningManager* err, const Bytes& bytes) {
  if (setjmp(err->jump)) return false;
  jpeg_create_decompress(cinfo);
  jpeg_mem_src(cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(cinfo, TRUE);
  jpeg_start_decompress(cinfo);
  // The row comes from libjpeg's own pool, which jpeg_destroy_decompress
  // frees: a long jump out of the decode skips C++ destructors.
  JSAMPARRAY row = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                               cinfo->output_width * static_cast<JDIMENSION>(cinfo->output_components), 1);
  while (cinfo->output_scanline < cinfo->output_height) jpeg_read_scanlines(cinfo, row, 1);
  jpeg_finish_decompress(cinfo);
  return true;
}
std::vector<JpegWarning> WarningsOf(const Bytes& bytes) {
  WarningManager err;
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = FailJump;
  err.pub.emit_message = KeepWarning;
  const bool decoded = DecodeForWarnings(&cinfo, &err, bytes);
  jpeg_destroy_decompress(&cinfo);
  return decoded ? err.warnings : std::vector<JpegWarning>{};
}

// Damage inside a JPEG scan often makes the decoder finish the last block
// before the data ends, so that what is left of the coded data is passed
// over before the end-of-image marker like padding, with no other warning.
// Blocks of zero and of random bytes at many places over a baseline and a
// progressive scan (not over its last bytes, where zeros are padding): every
// file whose only sign is such bytes is flagged, or reads as exactly the
// whole file's pixels.
TEST(OutsideData, CodedDataLeftOverByDamageIsNoPadding) {
  REQUIRE_TOOL("cjpeg");
  int leftOver = 0;
  for (const char* command : {"cjpeg %IN% > %OUT%", "cjpeg -progressive %IN% > %OUT%"}) {
    TempDir dir;
    const Bytes bytes = Written(dir, command, "jpg");
    ASSERT_FALSE(bytes.empty());
    CImageFileRequest whole;
    whole.m_strFileName = (dir / "whole.jpg").string();
    WriteFileBytes(whole.m_strFileName, bytes);
    ASSERT_EQ(ReadImageFile(&whole), IMAGEIO_OK);
    ASSERT_FALSE(whole.m_bIncomplete);
    const size_t sos = FindMarker(bytes, 0xDA);
    ASSERT_LT(sos + 4, bytes.size());
    const size_t start = sos + 2 + (size_t{bytes[sos + 2]} << 8 | bytes[sos + 3]);
    for (const size_t block : {size_t{1}, size_t{4}, size_t{16}}) {
      const size_t end = bytes.size() - 2 - 2 * block - 16;
      for (const bool random : {false, true}) {
        uint32_t seed = 71;
        for (size_t at = start; at < end; ++at) {
          Bytes damaged = bytes;
          for (size_t i = at; i < at + block; ++i) {
            seed = seed * 1103515245u + 12345u;
            damaged[i] = random ? static_cast<uint8_t>(seed >> 16) : 0;
          }
          const std::vector<JpegWarning> warnings = WarningsOf(damaged);
          if (warnings.empty() || !std::all_of(warnings.begin(), warnings.end(), [](const JpegWarning& w) {
                return w.code == JWRN_EXTRANEOUS_DATA && w.second == JPEG_EOI;
              }))
            continue;
          ++leftOver;
          CImageFileRequest r;
          r.m_strFileName = (dir / "damaged.jpg").string();
          WriteFileBytes(r.m_strFileName, damaged);
          if (ReadImageFile(&r) != IMAGEIO_OK || r.m_bIncomplete) continue;
          EXPECT_EQ(CompareRgb(r.m_frames[0].m_image, whole.m_frames[0].m_image), "")
              << command << ": " << block << (random ? " random" : " zero") << " bytes at " << at - start << " of "
              << bytes.size() - 2 - start << " bytes of scan data read as whole";
        }
      }
    }
  }
  EXPECT_GT(leftOver, 0) << "no damage left coded data before the end";
}

}  // namespace
