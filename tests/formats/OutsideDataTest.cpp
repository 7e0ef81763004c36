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
#include <sstream>
#include <string>
#include <vector>

#include "formats/ImageFile.h"
#include "tests/support/CodecRoundTrip.h"
#include "tests/support/DamagedPictures.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace testing_support;
using Bytes = std::vector<uint8_t>;

// The file another program's command writes from a picture (48 x 32 unless
// given) as %IN% (PPM) into %OUT%; empty when it could not be made.
Bytes Written(const TempDir& dir, const std::string& command, const std::string& ext,
              const CRasterImage& given = CRasterImage()) {
  const CRasterImage picture = ToRgb(given.IsEmpty() ? MakeTestPicture(48, 32, 3) : given);
  const int width = picture.GetWidth();
  const std::string text = "P6\n" + std::to_string(width) + " " + std::to_string(picture.GetHeight()) + "\n255\n";
  Bytes ppm(text.begin(), text.end());
  for (int y = 0; y < picture.GetHeight(); ++y) ppm.insert(ppm.end(), picture.GetRow(y), picture.GetRow(y) + 3 * width);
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

// Reads a sound JPEG's bytes (as whole.jpg in `dir`) into *whole: read
// whole, not flagged.
void ReadTheWholeFile(const TempDir& dir, const Bytes& bytes, CImageFileRequest* whole) {
  ASSERT_FALSE(bytes.empty());
  whole->m_strFileName = (dir / "whole.jpg").string();
  WriteFileBytes(whole->m_strFileName, bytes);
  ASSERT_EQ(ReadImageFile(whole), IMAGEIO_OK);
  ASSERT_FALSE(whole->m_bIncomplete);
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
    CImageFileRequest whole;
    ReadTheWholeFile(dir, bytes, &whole);
    if (HasFatalFailure()) return;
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

namespace {

// Smooth gradients: a JPEG of them codes many blocks in a few bits.
CRasterImage GradientPicture(int width, int height) {
  CRasterImage image;
  image.Create(width, height, 24);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image.GetWritableBits() + static_cast<int64_t>(y) * image.GetStride();
    for (int x = 0; x < width; ++x) {
      row[3 * x] = static_cast<uint8_t>(x * 7 + y);
      row[3 * x + 1] = static_cast<uint8_t>(x * y / 13);
      row[3 * x + 2] = static_cast<uint8_t>(y * 3 + x);
    }
  }
  return image;
}

// Where a JPEG's first scan's coded data starts.
size_t ScanDataStart(const Bytes& b) {
  const size_t sos = FindMarker(b, 0xDA);
  return sos + 4 <= b.size() ? sos + 2 + (size_t{b[sos + 2]} << 8 | b[sos + 3]) : b.size();
}

bool OnlyBytesBeforeTheEnd(const std::vector<JpegWarning>& warnings) {
  return warnings.size() == 1 && warnings[0].code == JWRN_EXTRANEOUS_DATA && warnings[0].second == JPEG_EOI;
}

// Zeros written over the end of a scan's coded data: libjpeg decodes its
// last blocks out of zeros and passes over the zeros it does not need
// before the end-of-image marker, as it passes over padding. It reads no
// more than 8 bytes ahead of the data a block needs, so when it took more
// of the zeros than that (and the last coded byte) for blocks, the zeros
// began inside the coded data: the file is flagged, however many are left.
TEST(OutsideData, ZerosOverTheEndOfTheScanAreNoPadding) {
  REQUIRE_TOOL("cjpeg");
  TempDir dir;
  // Noise: every block holds much coded data.
  const Bytes bytes = Written(dir, "cjpeg %IN% > %OUT%", "jpg", MakeNoisePicture(64, 48, 5));
  ASSERT_FALSE(bytes.empty());
  const size_t start = ScanDataStart(bytes), end = bytes.size() - 2;
  ASSERT_LT(start, end);
  int taken = 0;
  for (size_t count = 1; count <= 400 && count < end - start; ++count) {
    Bytes damaged = bytes;
    std::fill(damaged.begin() + static_cast<std::ptrdiff_t>(end - count), damaged.begin() + static_cast<std::ptrdiff_t>(end), 0);
    const std::vector<JpegWarning> warnings = WarningsOf(damaged);
    if (!OnlyBytesBeforeTheEnd(warnings)) continue;
    const size_t passedOver = static_cast<size_t>(warnings[0].first);
    if (count < passedOver + 10) continue;  // within what libjpeg reads ahead: padding to every reader
    ++taken;
    CImageFileRequest r;
    r.m_strFileName = (dir / "zeroed.jpg").string();
    WriteFileBytes(r.m_strFileName, damaged);
    ASSERT_EQ(ReadImageFile(&r), IMAGEIO_OK);
    EXPECT_TRUE(r.m_bIncomplete) << "the last " << count << " bytes of the scan zeroed, " << count - passedOver
                                 << " of them taken for coded data, " << passedOver << " passed over";
  }
  EXPECT_GT(taken, 0) << "no zeroed end was taken for coded data and padding at once";
}

// A bit flipped in one of the last bytes of a scan's coded data can make the
// decoder finish its last block a byte or a few early; what is left over is
// passed over before the end-of-image marker like padding, and a single byte
// is always "one value". So short runs are no padding: every file whose only
// sign of damage is such bytes is flagged, or reads as exactly the whole
// file's pixels.
TEST(OutsideData, BitFlippedNearTheEndOfTheScanLeavesNoPadding) {
  REQUIRE_TOOL("cjpeg");
  int leftOver = 0, fewBytes = 0;
  for (const char* command : {"cjpeg %IN% > %OUT%", "cjpeg -progressive %IN% > %OUT%"}) {
    TempDir dir;
    const Bytes bytes = Written(dir, command, "jpg", GradientPicture(160, 120));
    CImageFileRequest whole;
    ReadTheWholeFile(dir, bytes, &whole);
    if (HasFatalFailure()) return;
    const size_t start = ScanDataStart(bytes), end = bytes.size() - 2;
    ASSERT_LT(start + 48, end);
    for (size_t at = end - 48; at < end; ++at) {
      for (int bit = 0; bit < 8; ++bit) {
        Bytes damaged = bytes;
        damaged[at] ^= static_cast<uint8_t>(1 << bit);
        const std::vector<JpegWarning> warnings = WarningsOf(damaged);
        if (!OnlyBytesBeforeTheEnd(warnings)) continue;
        ++leftOver;
        if (warnings[0].first < 4) ++fewBytes;
        CImageFileRequest r;
        r.m_strFileName = (dir / "flipped.jpg").string();
        WriteFileBytes(r.m_strFileName, damaged);
        if (ReadImageFile(&r) != IMAGEIO_OK || r.m_bIncomplete) continue;
        EXPECT_EQ(CompareRgb(r.m_frames[0].m_image, whole.m_frames[0].m_image), "")
            << command << ": bit " << bit << " of byte " << end - at << " before the end flipped, "
            << warnings[0].first << " bytes passed over; read as whole";
      }
    }
  }
  EXPECT_GT(fewBytes, 0) << "no flipped bit left fewer than 4 bytes over (" << leftOver << " left some over)";
}

// ---- padding wherever the reader's source buffer begins and ends ---------

// The JPEG reader takes a file in blocks of this many bytes.
constexpr size_t kSourceBufferBytes = 32768;

// A JPEG with a comment segment after its SOI marker that moves all that
// follows by `shift` bytes (4 at least: the marker and its length), and
// `count` bytes of `value` before its final end-of-image marker.
Bytes ShiftedAndPadded(const Bytes& file, size_t shift, size_t count, uint8_t value) {
  Bytes out(file.begin(), file.begin() + 2);
  const size_t length = shift - 2;  // the length counts itself
  out.insert(out.end(), {0xFF, 0xFE, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
  out.insert(out.end(), shift - 4, 'c');
  out.insert(out.end(), file.begin() + 2, file.end() - 2);
  out.insert(out.end(), count, value);
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

// Where `count` bytes of padding begin within a source buffer: around its
// start (the padding straddles the edge, or the coded data's last bytes
// and libjpeg's read-ahead do), such that the end-of-image marker lands
// around an edge, and spread over the buffer.
std::vector<size_t> PaddingStarts(size_t count) {
  const auto wrap = [](std::ptrdiff_t at) {
    const auto b = static_cast<std::ptrdiff_t>(kSourceBufferBytes);
    return static_cast<size_t>((at % b + b) % b);
  };
  std::vector<size_t> starts;
  for (const std::ptrdiff_t d : {-16, -12, -11, -10, -9, -8, -4, -1, 0, 1, 2, 5, 8, 9, 10, 11, 16})
    starts.push_back(wrap(d));
  for (const std::ptrdiff_t d : {-2, -1, 0, 1, 2, 3}) starts.push_back(wrap(d - static_cast<std::ptrdiff_t>(count)));
  for (std::ptrdiff_t k = 0; k < 12; ++k) starts.push_back(wrap(97 + 2731 * k));
  return starts;
}

struct PaddingCase {
  const char* name;
  const char* command;
  size_t count;
  uint8_t value;
};
void PrintTo(const PaddingCase& c, std::ostream* os) { *os << c.name; }

const PaddingCase kPaddingCases[] = {
    {"zeros_16_bytes", "cjpeg %IN% > %OUT%", 16, 0},
    {"zeros_100_bytes", "cjpeg %IN% > %OUT%", 100, 0},
    {"zeros_1_KB", "cjpeg %IN% > %OUT%", 1024, 0},
    {"zeros_5_KB", "cjpeg %IN% > %OUT%", 5 * 1024, 0},
    {"zeros_20_KB", "cjpeg %IN% > %OUT%", 20 * 1024, 0},
    {"zeros_40_KB", "cjpeg %IN% > %OUT%", 40 * 1024, 0},
    {"zeros_100_KB", "cjpeg %IN% > %OUT%", 100 * 1024, 0},
    {"progressive_zeros_16_bytes", "cjpeg -progressive %IN% > %OUT%", 16, 0},
    {"progressive_zeros_40_KB", "cjpeg -progressive %IN% > %OUT%", 40 * 1024, 0},
    {"ctrl_z_1_KB", "cjpeg %IN% > %OUT%", 1024, 0x1A},
    {"ctrl_z_40_KB", "cjpeg %IN% > %OUT%", 40 * 1024, 0x1A},
    {"fill_bytes_40_KB", "cjpeg %IN% > %OUT%", 40 * 1024, 0xFF},
};

class JpegPadding : public ::testing::TestWithParam<PaddingCase> {};

// A sound JPEG with padding before its end-of-image marker, the padding
// moved by a comment segment to begin at many places of the reader's
// source buffer (straddling its edges among them): every file reads whole,
// with djpeg's pixels of the file.
TEST_P(JpegPadding, ReadsWholeWhereverTheSourceBufferEdgesFall) {
  const PaddingCase& c = GetParam();
  REQUIRE_TOOL("cjpeg");
  REQUIRE_TOOL("djpeg");
  TempDir dir;
  const Bytes file = Written(dir, c.command, "jpg", MakeTestPicture(96, 64, 4));
  ASSERT_GT(file.size(), 4u);
  const size_t end = file.size() - 2;  // where the padding goes, before the comment is put in
  // The file with its padding beginning `start` bytes into a source buffer.
  const auto paddedAt = [&](size_t start) {
    size_t shift = (start + kSourceBufferBytes - end % kSourceBufferBytes) % kSourceBufferBytes;
    if (shift < 4) shift += kSourceBufferBytes;
    return ShiftedAndPadded(file, shift, c.count, c.value);
  };
  const std::vector<size_t> starts = PaddingStarts(c.count);
  const fs::path padded = dir / "padded.jpg";
  // djpeg decodes the padded file whole; it may warn of the padding as
  // extraneous bytes (exit status 2).
  WriteFileBytes(padded, paddedAt(starts.front()));
  const fs::path ppm = dir / "djpeg.ppm";
  std::string output;
  const int status = RunCommand("djpeg -pnm -outfile " + ShellQuote(ppm.string()) + " " + ShellQuote(padded.string()), &output);
  ASSERT_TRUE(status == 0 || (status == 2 && output.find("extraneous bytes before marker 0xd9") != std::string::npos))
      << output;
  const CRasterImage djpeg = ReadPnm(ppm);
  ASSERT_FALSE(djpeg.IsEmpty());
  int wrong = 0;
  std::ostringstream told;
  for (const size_t start : starts) {
    const Bytes bytes = paddedAt(start);
    const size_t first = bytes.size() - 2 - c.count;  // the padding's first byte in the file
    ASSERT_EQ(first % kSourceBufferBytes, start);
    WriteFileBytes(padded, bytes);
    CImageFileRequest r;
    r.m_strFileName = padded.string();
    const int result = ReadImageFile(&r);
    std::string why;
    if (result != IMAGEIO_OK)
      why = "failed with " + std::to_string(result);
    else if (r.m_bIncomplete)
      why = "flagged as read only in part";
    else
      why = CompareRgb(r.m_frames[0].m_image, djpeg);
    if (why.empty()) continue;
    if (++wrong <= 5)
      told << "\n  padding from byte " << start << " of a buffer (file offset " << first << "): " << why;
  }
  EXPECT_EQ(wrong, 0) << c.count << " bytes of padding:" << told.str();
}

INSTANTIATE_TEST_SUITE_P(Sizes, JpegPadding, ::testing::ValuesIn(kPaddingCases), testing_support::PrintedName());

}  // namespace
