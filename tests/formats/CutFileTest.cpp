// A picture is read whole only when its reader got all of it. Small pictures
// of every format, from this program's writers and from other programs
// (ImageMagick, Pillow, netpbm, gifsicle, libtiff's tiffcp, libjpeg's cjpeg):
// still, animated and multi-page, palette, compressed and raw. Each is cut at
// many lengths (every one near its ends, a spread between), and every cut file
// must fail, be flagged as read only in part, or read as exactly the whole
// file's frames and pixels.
//
// The same holds for damage inside compressed data, as a bad transfer or a bad
// sector leaves it: a block of zero or of random bytes over the pixel data of
// every compressed kind, where the data's own structure or check shows it.

#include <gtest/gtest.h>

#include <tiffio.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "formats/ImageFile.h"
#include "imaging/PixelAccess.h"
#include "imaging/RasterImage.h"
#include "tests/support/CodecRoundTrip.h"
#include "tests/support/DamagedPictures.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace testing_support;

// How a source file is made: by a command of another program, or by this
// program's own writer.
enum class Ours { None, Rgb, Indexed8, Indexed4, Indexed1, MaskedIndexed, Animation };

struct CutCase {
  const char* name;
  const char* ext;      // the file's extension
  const char* tool;     // the program the command needs ("" for our writer)
  const char* command;  // %A% %B% %C% three 16 x 12 RGB frames (PPM), %P% 8-bit palette picture,
                        // %Q% 16-colour picture, %D% a scratch folder, %OUT% the file, %PIL% Pillow's
                        // save: %PIL% OUT FORMAT MODE OPTIONS(JSON) INPUTS...
  Ours ours;
  // A file laid out by the test itself, for a kind no writer at hand makes.
  std::vector<uint8_t> (*make)(int width, int height) = nullptr;
  // What is done to the written file before it is read (sound bytes added
  // outside its data, as other writers leave them).
  std::vector<uint8_t> (*finish)(std::vector<uint8_t> bytes) = nullptr;
};
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

// Pillow writes the inputs (as one picture, or as frames or pages when there
// are several) in the format, mode and options given.
const char kPillowSave[] = R"(
import json, sys
from PIL import Image
out, fmt, mode, opts = sys.argv[1], sys.argv[2], sys.argv[3], json.loads(sys.argv[4])
def load(p):
    im = Image.open(p).convert('RGB')
    return im.convert('P', palette=Image.ADAPTIVE) if mode == 'P' else im.convert(mode)
ims = [load(p) for p in sys.argv[5:]]
if len(ims) > 1:
    opts['save_all'] = True
    opts['append_images'] = ims[1:]
ims[0].save(out, fmt, **opts)
)";

const CutCase kCutCases[] = {
    // BMP
    {"ours_bmp24", "bmp", "", "", Ours::Rgb},
    {"ours_bmp8_rle", "bmp", "", "", Ours::Indexed8},
    {"ours_bmp4", "bmp", "", "", Ours::Indexed4},
    {"im_bmp24", "bmp", "convert", "convert %A% BMP3:%OUT%", Ours::None},
    {"im_bmp8_rle", "bmp", "convert", "convert %P% -type Palette -compress RLE BMP3:%OUT%", Ours::None},
    {"netpbm_bmp", "bmp", "ppmtobmp", "ppmtobmp %Q% > %OUT%", Ours::None},
    {"pillow_bmp8", "bmp", "", "%PIL% %OUT% BMP P {} %P%", Ours::None},
    // GIF
    {"ours_gif", "gif", "", "", Ours::Indexed8},
    {"ours_gif_animation", "gif", "", "", Ours::Animation},
    {"im_gif_animation", "gif", "convert", "convert -delay 10 %A% %B% %C% -loop 0 GIF:%OUT%", Ours::None},
    {"gifsicle_animation_local_tables", "gif", "gifsicle",
     "pamtogif %A% > %D%/a.gif && pamtogif %B% > %D%/b.gif && pamtogif %C% > %D%/c.gif && "
     "gifsicle --loopcount=forever --interlace %D%/a.gif %D%/b.gif %D%/c.gif > %OUT%",
     Ours::None},
    {"netpbm_gif", "gif", "pamtogif", "pamtogif %P% > %OUT%", Ours::None},
    {"pillow_gif_animation", "gif", "", "%PIL% %OUT% GIF P {\"loop\":0,\"duration\":100} %A% %B% %C%", Ours::None},
    // PICT
    {"ours_pict24", "pct", "", "", Ours::Rgb},
    {"ours_pict8", "pct", "", "", Ours::Indexed8},
    {"ours_pict1", "pct", "", "", Ours::Indexed1},
    {"im_pict32", "pct", "convert", "convert %A% PICT:%OUT%", Ours::None},
    {"im_pict8", "pct", "convert", "convert %P% -type Palette PICT:%OUT%", Ours::None},
    {"netpbm_pict8", "pct", "ppmtopict", "ppmtopict %P% > %OUT%", Ours::None},
    // PCX
    {"ours_pcx24", "pcx", "", "", Ours::Rgb},
    {"ours_pcx8", "pcx", "", "", Ours::Indexed8},
    {"ours_pcx16", "pcx", "", "", Ours::Indexed4},
    {"ours_pcx1", "pcx", "", "", Ours::Indexed1},
    {"netpbm_pcx24", "pcx", "ppmtopcx", "ppmtopcx -24bit %A% > %OUT%", Ours::None},
    {"netpbm_pcx8", "pcx", "ppmtopcx", "ppmtopcx -8bit %P% > %OUT%", Ours::None},
    {"netpbm_pcx16_planes", "pcx", "ppmtopcx", "ppmtopcx -planes 4 %Q% > %OUT%", Ours::None},
    {"im_pcx24", "pcx", "convert", "convert %A% PCX:%OUT%", Ours::None},
    {"im_pcx8", "pcx", "convert", "convert %P% -type Palette PCX:%OUT%", Ours::None},
    {"pillow_pcx24", "pcx", "", "%PIL% %OUT% PCX RGB {} %A%", Ours::None},
    {"pillow_pcx8", "pcx", "", "%PIL% %OUT% PCX P {} %P%", Ours::None},
    // GraphicsMagick appends the 256-colour palette at every depth.
    {"gm_pcx24", "pcx", "gm", "gm convert %A% PCX:%OUT%", Ours::None},
    {"gm_pcx8", "pcx", "gm", "gm convert %P% -type Palette PCX:%OUT%", Ours::None},
    {"gm_pcx1", "pcx", "gm", "gm convert %A% -monochrome PCX:%OUT%", Ours::None},
    // ... and stores the lines as they are (encoding 0) when it read a PNG.
    {"gm_pcx8_stored", "pcx", "gm", "gm convert %P% -type Palette %D%/p.png && gm convert %D%/p.png PCX:%OUT%",
     Ours::None},
    {"gm_pcx24_stored", "pcx", "gm", "gm convert %A% %D%/a.png && gm convert %D%/a.png PCX:%OUT%", Ours::None},
    {"gm_pcx1_stored", "pcx", "gm", "gm convert %A% -monochrome %D%/a.png && gm convert %D%/a.png PCX:%OUT%",
     Ours::None},
    // TIFF
    // The rows marked "directory chain" and "colour map" are cut where a
    // reader that stops at the first page or ignores the ColorMap it could
    // not read would lose pages or colours.
    {"ours_tiff24", "tif", "", "", Ours::Rgb},
    {"ours_tiff8_with_mask_page", "tif", "", "", Ours::MaskedIndexed},  // directory chain
    {"netpbm_tiff24", "tif", "pnmtotiff", "pnmtotiff -truecolor %A% > %OUT%", Ours::None},
    {"netpbm_tiff_palette", "tif", "pnmtotiff", "pnmtotiff %Q% > %OUT%", Ours::None},  // colour map
    // Multi-page TIFFs: directory chain, all four.
    {"tiffcp_pages_lzw", "tif", "tiffcp",
     "pnmtotiff -truecolor %A% > %D%/a.tif && pnmtotiff -truecolor %B% > %D%/b.tif && "
     "pnmtotiff -truecolor %C% > %D%/c.tif && "
     "tiffcp -c lzw %D%/a.tif %D%/b.tif %D%/c.tif %OUT%",
     Ours::None},
    {"tiffcp_pages_deflate", "tif", "tiffcp",
     "pnmtotiff -truecolor %A% > %D%/a.tif && pnmtotiff -truecolor %B% > %D%/b.tif && "
     "pnmtotiff -truecolor %C% > %D%/c.tif && "
     "tiffcp -c zip %D%/a.tif %D%/b.tif %D%/c.tif %OUT%",
     Ours::None},
    {"im_tiff_pages_lzw", "tif", "convert", "convert %A% %B% %C% -compress LZW TIFF:%OUT%", Ours::None},
    {"pillow_tiff_pages", "tif", "", "%PIL% %OUT% TIFF RGB {} %A% %B% %C%", Ours::None},
    {"pillow_tiff_deflate", "tif", "", "%PIL% %OUT% TIFF RGB {\"compression\":\"tiff_adobe_deflate\"} %A%",
     Ours::None},
    // JPEG
    {"ours_jpeg", "jpg", "", "", Ours::Rgb},
    {"cjpeg_baseline", "jpg", "cjpeg", "cjpeg %A% > %OUT%", Ours::None},
    {"cjpeg_progressive", "jpg", "cjpeg", "cjpeg -progressive %A% > %OUT%", Ours::None},
    {"im_jpeg", "jpg", "convert", "convert %A% JPEG:%OUT%", Ours::None},
    {"pillow_jpeg", "jpg", "", "%PIL% %OUT% JPEG RGB {} %A%", Ours::None},
    // PNG
    {"ours_png24", "png", "", "", Ours::Rgb},
    {"ours_png8", "png", "", "", Ours::Indexed8},
    {"netpbm_png", "png", "pnmtopng", "pnmtopng %A% > %OUT%", Ours::None},
    {"netpbm_png_palette", "png", "pnmtopng", "pnmtopng %Q% > %OUT%", Ours::None},
    {"im_png_interlaced", "png", "convert", "convert %A% -interlace PNG PNG24:%OUT%", Ours::None},
    {"pillow_png_palette", "png", "", "%PIL% %OUT% PNG P {} %P%", Ours::None},
    // TGA
    {"ours_tga24", "tga", "", "", Ours::Rgb},
    {"ours_tga8", "tga", "", "", Ours::Indexed8},
    {"netpbm_tga", "tga", "pamtotga", "pamtotga %A% > %OUT%", Ours::None},
    {"im_tga_rle", "tga", "convert", "convert %A% -compress RLE TGA:%OUT%", Ours::None},
    {"pillow_tga_rle", "tga", "", "%PIL% %OUT% TGA RGB {\"rle\":true} %A%", Ours::None},  // TGA 2.0 footer
    // Bytes outside the coded data: padding before a JPEG's end, bytes after
    // the end of a PNG's compressed stream in its last IDAT chunk.
    {"cjpeg_padding_before_eoi", "jpg", "cjpeg", "cjpeg %A% > %OUT%", Ours::None, nullptr,
     [](std::vector<uint8_t> b) { return WithPaddingBeforeJpegEnd(std::move(b)); }},
    {"netpbm_png_bytes_after_the_stream", "png", "pnmtopng", "pnmtopng %A% > %OUT%", Ours::None, nullptr,
     [](std::vector<uint8_t> b) { return WithBytesAfterPngStream(b); }},
};

constexpr int kWidth = 16, kHeight = 12;

// What the pictures of a case hold: the cut table's gradients with noise and
// index ramps, or flat stretches of 2 to 6 pixels, so that run-length data
// has a packet every few bytes, as drawings and screenshots give it (damage
// to the literal bytes of noise is damage no reader can see).
enum class Content { Ramps, FlatStretches };

// A picture of flat stretches: 24 bits, or indexes of `depth` bits with the
// palette of MakeIndexedPicture.
CRasterImage FlatStretches(int width, int height, int depth, unsigned seed) {
  CRasterImage image = depth == 24 ? MakeTestPicture(width, height, seed) : MakeIndexedPicture(width, height, depth);
  unsigned state = seed * 2654435761u + 7;
  const auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return state >> 16;
  };
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image.GetWritableBits() + static_cast<int64_t>(y) * image.GetStride();
    for (int x = 0; x < width;) {
      const int length = 2 + static_cast<int>(next() % 5);
      const unsigned value = next();
      for (int k = 0; k < length && x < width; ++k, ++x) {
        if (depth == 24) {
          row[3 * x] = static_cast<uint8_t>(value);
          row[3 * x + 1] = static_cast<uint8_t>(value >> 5);
          row[3 * x + 2] = static_cast<uint8_t>(value >> 10);
        } else if (depth == 8) {
          row[x] = static_cast<uint8_t>(value);
        } else if (depth == 4) {
          SetPixel4(row, static_cast<int16_t>(x), static_cast<int>(value & 15));
        } else {
          SetPixel1(row, static_cast<int16_t>(x), static_cast<int>(value & 1));
        }
      }
    }
  }
  return image;
}

CRasterImage RgbPicture(int width, int height, unsigned seed, Content content) {
  return content == Content::FlatStretches ? FlatStretches(width, height, 24, seed) : MakeTestPicture(width, height, seed);
}

CRasterImage IndexedPicture(int width, int height, int depth, Content content) {
  return content == Content::FlatStretches ? FlatStretches(width, height, depth, 1) : MakeIndexedPicture(width, height, depth);
}

CRasterImage OursPicture(Ours kind, int width, int height, Content content) {
  switch (kind) {
    case Ours::Indexed8:
      return IndexedPicture(width, height, 8, content);
    case Ours::Indexed4:
      return IndexedPicture(width, height, 4, content);
    case Ours::Indexed1:
      return IndexedPicture(width, height, 1, content);
    case Ours::MaskedIndexed: {
      CRasterImage image = IndexedPicture(width, height, 8, content);
      image.CreateMask();
      uint8_t* mask = image.GetWritableMaskBits();
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          if ((x + y) % 3 != 0) mask[y * image.GetMaskStride() + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      return image;
    }
    default:
      return RgbPicture(width, height, 1, content);
  }
}

// The file of the case as its writer made it, its pictures width x height,
// written into `dir` ("" when it could not be made).
std::string MakeSourceAsWritten(const CutCase& c, const TempDir& dir, int width, int height, Content content) {
  const fs::path out = dir / (std::string("whole.") + c.ext);
  if (c.make) {
    WriteFileBytes(out, c.make(width, height));
    return out.string();
  }
  if (c.ours != Ours::None) {
    CImageFileRequest w;
    w.m_strFileName = out.string();
    const int frames = c.ours == Ours::Animation ? 3 : 1;
    for (int k = 0; k < frames; ++k) {
      w.m_frames.emplace_back();
      w.m_frames.back().m_image =
          c.ours == Ours::Animation ? RgbPicture(width, height, 1 + k, content) : OursPicture(c.ours, width, height, content);
      w.m_frames.back().m_nDelay = 10;
    }
    w.m_nWidth = static_cast<int16_t>(width);
    w.m_nHeight = static_cast<int16_t>(height);
    JPEG_SAVE_OPTIONS jpeg;
    GIF_SAVE_OPTIONS gif;
    return WriteImageFile(&w, OVERWRITE_REPLACE, &gif, &jpeg) == IMAGEIO_OK ? out.string() : "";
  }
  const auto writePpm = [&](const char* name, const CRasterImage& image) {
    const CRasterImage rgb = ToRgb(image);
    std::string text = "P6\n" + std::to_string(rgb.GetWidth()) + " " + std::to_string(rgb.GetHeight()) + "\n255\n";
    std::vector<uint8_t> bytes(text.begin(), text.end());
    for (int y = 0; y < rgb.GetHeight(); ++y)
      bytes.insert(bytes.end(), rgb.GetRow(y), rgb.GetRow(y) + 3 * rgb.GetWidth());
    WriteFileBytes(dir / name, bytes);
    return ShellQuote((dir / name).string());
  };
  const fs::path script = dir / "save.py";
  WriteFileBytes(script, std::vector<uint8_t>(kPillowSave, kPillowSave + sizeof kPillowSave - 1));
  const std::pair<std::string, std::string> keys[] = {
      {"%A%", writePpm("a.ppm", RgbPicture(width, height, 1, content))},
      {"%B%", writePpm("b.ppm", RgbPicture(width, height, 2, content))},
      {"%C%", writePpm("c.ppm", RgbPicture(width, height, 3, content))},
      {"%P%", writePpm("p.ppm", IndexedPicture(width, height, 8, content))},
      {"%Q%", writePpm("q.ppm", IndexedPicture(width, height, 4, content))},
      {"%D%", ShellQuote(dir.path().string())},
      {"%OUT%", ShellQuote(out.string())},
      {"%PIL%", Python() + " " + ShellQuote(script.string())},
  };
  std::string command = c.command;
  for (const auto& [key, value] : keys)
    for (size_t at; (at = command.find(key)) != std::string::npos;) command.replace(at, key.size(), value);
  // Pillow's JSON options go to the shell in single quotes.
  for (size_t at = 0; (at = command.find('{', at)) != std::string::npos;) {
    const size_t end = command.find('}', at);
    command = command.substr(0, at) + ShellQuote(command.substr(at, end - at + 1)) + command.substr(end + 1);
    at = command.find('}', at) + 1;
  }
  std::string output;
  if (RunCommand("(" + command + ")", &output) != 0) {
    ADD_FAILURE() << command << "\n" << output;
    return "";
  }
  return out.string();
}

// The file of the case: as written, then finished.
std::string MakeSource(const CutCase& c, const TempDir& dir, int width = kWidth, int height = kHeight,
                       Content content = Content::Ramps) {
  const std::string path = MakeSourceAsWritten(c, dir, width, height, content);
  if (!path.empty() && c.finish) WriteFileBytes(path, c.finish(ReadFileBytes(path)));
  return path;
}

// What a read gave, as the rule compares it: "" when it equals `whole`, else
// the first difference.
std::string Difference(const CImageFileRequest& whole, const CImageFileRequest& read) {
  if (read.m_frames.size() != whole.m_frames.size())
    return std::to_string(read.m_frames.size()) + " frames of " + std::to_string(whole.m_frames.size());
  if (read.m_nWidth != whole.m_nWidth || read.m_nHeight != whole.m_nHeight) return "another canvas size";
  for (size_t k = 0; k < whole.m_frames.size(); ++k) {
    const CAnimFrame& a = whole.m_frames[k];
    const CAnimFrame& b = read.m_frames[k];
    if (a.m_nLeft != b.m_nLeft || a.m_nTop != b.m_nTop) return "frame " + std::to_string(k) + " moved";
    if (a.m_image.IsEmpty() != b.m_image.IsEmpty()) return "frame " + std::to_string(k) + " empty";
    if (a.m_image.IsEmpty()) continue;
    if (a.m_image.GetWidth() != b.m_image.GetWidth() || a.m_image.GetHeight() != b.m_image.GetHeight())
      return "frame " + std::to_string(k) + " of another size";
    const std::string pixels = CompareRgb(a.m_image, b.m_image);
    if (!pixels.empty()) return "frame " + std::to_string(k) + ": " + pixels;
  }
  return "";
}

// The lengths a file is cut to: every length of its last bytes (where the
// trailer, the palette, the last page or the directory are) and of its first
// (the header), and a spread over the rest.
std::vector<size_t> CutLengths(size_t size) {
  constexpr size_t kEnds = 128, kSpread = 160;
  std::vector<size_t> lengths;
  for (size_t n = 1; n < size; ++n)
    if (n <= kEnds || n + kEnds >= size || (n - kEnds) % std::max<size_t>(1, (size - 2 * kEnds) / kSpread) == 0)
      lengths.push_back(n);
  return lengths;
}

class CutFile : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutFile, FailsOrSaysItIsReadInPartOrIsWhole) {
  const CutCase& c = GetParam();
  if (*c.tool) REQUIRE_TOOL(c.tool);
  if (std::string(c.command).find("pamtogif") != std::string::npos) REQUIRE_TOOL("pamtogif");
  if (std::string(c.command).find("pnmtotiff") != std::string::npos) REQUIRE_TOOL("pnmtotiff");
  TempDir dir;
  const std::string source = MakeSource(c, dir);
  ASSERT_FALSE(source.empty());
  CImageFileRequest whole;
  whole.m_strFileName = source;
  ASSERT_EQ(ReadImageFile(&whole), IMAGEIO_OK);
  ASSERT_FALSE(whole.m_bIncomplete) << "the whole file is flagged";
  ASSERT_FALSE(whole.m_frames.empty());
  const std::vector<uint8_t> bytes = ReadFileBytes(source);
  const size_t size = bytes.size();
  ASSERT_GT(size, 1u);
  const fs::path cut = dir / (std::string("cut.") + c.ext);
  int wrong = 0;
  std::ostringstream told;
  for (const size_t length : CutLengths(size)) {
    WriteFileBytes(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)));
    CImageFileRequest r;
    r.m_strFileName = cut.string();
    if (ReadImageFile(&r) != IMAGEIO_OK || r.m_bIncomplete) continue;
    const std::string difference = Difference(whole, r);
    if (difference.empty()) continue;
    if (++wrong <= 5) told << "\n  cut to " << length << " of " << size << " bytes: read as whole, " << difference;
  }
  EXPECT_EQ(wrong, 0) << "cuts read as whole but not the whole picture:" << told.str();
}

INSTANTIATE_TEST_SUITE_P(Writers, CutFile, ::testing::ValuesIn(kCutCases), testing_support::PrintedName());

}  // namespace

namespace {

// ---- damage inside the data ------------------------------------------------

// An RLE4 BMP of a 16-colour picture with runs and stretches of single
// pixels, laid out as writers do: each row as runs and literals ended by end
// of line, and the last row followed by end of bitmap (`eobAfterEol`) or
// ended by it.
std::vector<uint8_t> Rle4Bmp(int width, int height, bool eobAfterEol) {
  const auto pixel = [](int x, int y) { return (x / 5 + y + (x % 7 == 0 ? 3 : 0)) % 16; };
  std::vector<uint8_t> data;
  for (int y = height - 1; y >= 0; --y) {
    int x = 0;
    while (x < width) {
      int run = 1;
      while (x + run < width && run < 255 && pixel(x + run, y) == pixel(x, y)) ++run;
      if (run >= 3) {
        data.push_back(static_cast<uint8_t>(run));
        data.push_back(static_cast<uint8_t>(pixel(x, y) * 17));
        x += run;
        continue;
      }
      // A literal up to the next run of three.
      int length = 0;
      while (x + length < width && length < 255) {
        const int at = x + length;
        if (at + 2 < width && pixel(at, y) == pixel(at + 1, y) && pixel(at, y) == pixel(at + 2, y)) break;
        ++length;
      }
      if (length < 3) {
        for (int k = 0; k < length; ++k) {
          data.push_back(1);
          data.push_back(static_cast<uint8_t>(pixel(x + k, y) << 4));
        }
      } else {
        data.push_back(0);
        data.push_back(static_cast<uint8_t>(length));
        const int bytes = (length + 1) / 2;
        for (int k = 0; k < bytes; ++k) {
          const int high = pixel(x + 2 * k, y);
          const int low = 2 * k + 1 < length ? pixel(x + 2 * k + 1, y) : 0;
          data.push_back(static_cast<uint8_t>(high << 4 | low));
        }
        if (bytes & 1) data.push_back(0);
      }
      x += length;
    }
    data.push_back(0);
    data.push_back(y == 0 && !eobAfterEol ? 1 : 0);
  }
  if (eobAfterEol) data.insert(data.end(), {0, 1});
  std::vector<uint8_t> out = {'B', 'M'};
  const uint32_t dataAt = 14 + 40 + 64;
  AppendLe(out, dataAt + static_cast<uint32_t>(data.size()), 4);
  AppendLe(out, 0, 4);
  AppendLe(out, dataAt, 4);
  AppendLe(out, 40, 4);
  AppendLe(out, static_cast<uint32_t>(width), 4);
  AppendLe(out, static_cast<uint32_t>(height), 4);
  AppendLe(out, 1, 2);
  AppendLe(out, 4, 2);
  AppendLe(out, 2, 4);  // RLE4
  AppendLe(out, static_cast<uint32_t>(data.size()), 4);
  AppendLe(out, 2835, 4);
  AppendLe(out, 2835, 4);
  AppendLe(out, 16, 4);
  AppendLe(out, 0, 4);
  for (int i = 0; i < 16; ++i)
    out.insert(out.end(), {static_cast<uint8_t>(i * 91 + 5), static_cast<uint8_t>(255 - i * 13), static_cast<uint8_t>(i * 37 + 11), 0});
  out.insert(out.end(), data.begin(), data.end());
  return out;
}
std::vector<uint8_t> Rle4BmpEolThenEob(int width, int height) { return Rle4Bmp(width, height, true); }
std::vector<uint8_t> Rle4BmpEobEndsTheLastRow(int width, int height) { return Rle4Bmp(width, height, false); }

// Every compressed kind, each from two writers (three where the second
// writer's files differ in kind: progressive JPEG, palette PNG).
const CutCase kDamageCases[] = {
    // TIFF (PackBits runs are runs of equal bytes: palette and gray pages)
    {"tiffcp_packbits_palette", "tif", "tiffcp",
     "pnmtotiff %P% > %D%/p.tif && tiffcp -c packbits %D%/p.tif %OUT%", Ours::None},
    {"im_tiff_packbits_palette", "tif", "convert", "convert %P% -type Palette -compress RLE TIFF:%OUT%", Ours::None},
    {"pillow_tiff_packbits_gray", "tif", "", "%PIL% %OUT% TIFF L {\"compression\":\"packbits\"} %A%", Ours::None},
    {"tiffcp_lzw_predictor", "tif", "tiffcp", "pnmtotiff -truecolor %A% > %D%/a.tif && tiffcp -c lzw:2 %D%/a.tif %OUT%",
     Ours::None},
    {"im_tiff_lzw", "tif", "convert", "convert %A% -compress LZW TIFF:%OUT%", Ours::None},
    {"tiffcp_deflate", "tif", "tiffcp", "pnmtotiff -truecolor %A% > %D%/a.tif && tiffcp -c zip %D%/a.tif %OUT%",
     Ours::None},
    {"pillow_tiff_deflate", "tif", "", "%PIL% %OUT% TIFF RGB {\"compression\":\"tiff_adobe_deflate\"} %A%", Ours::None},
    {"tiffcp_jpeg", "tif", "tiffcp", "pnmtotiff -truecolor %A% > %D%/a.tif && tiffcp -c jpeg -r 16 %D%/a.tif %OUT%",
     Ours::None},
    {"im_tiff_jpeg", "tif", "convert", "convert %A% -compress JPEG TIFF:%OUT%", Ours::None},
    // TIFF with FillOrder lsb-to-msb (each byte's bits stored the other way round)
    {"tiffcp_packbits_lsb2msb_palette", "tif", "tiffcp",
     "pnmtotiff %P% > %D%/p.tif && tiffcp -f lsb2msb -c packbits %D%/p.tif %OUT%", Ours::None},
    {"im_tiff_deflate_lsb", "tif", "convert", "convert %A% -compress Zip -define tiff:fill-order=lsb TIFF:%OUT%",
     Ours::None},
    // TGA
    {"ours_tga24", "tga", "", "", Ours::Rgb},
    {"ours_tga8", "tga", "", "", Ours::Indexed8},
    {"im_tga_rle", "tga", "convert", "convert %A% -compress RLE TGA:%OUT%", Ours::None},
    {"pillow_tga_rle", "tga", "", "%PIL% %OUT% TGA RGB {\"rle\":true} %A%", Ours::None},
    // BMP
    {"ours_bmp8_rle", "bmp", "", "", Ours::Indexed8},
    {"im_bmp8_rle", "bmp", "convert", "convert %P% -type Palette -compress RLE BMP3:%OUT%", Ours::None},
    {"rle4_eol_then_eob", "bmp", "", "", Ours::None, Rle4BmpEolThenEob},
    {"rle4_eob_ends_last_row", "bmp", "", "", Ours::None, Rle4BmpEobEndsTheLastRow},
    // PCX
    {"ours_pcx24", "pcx", "", "", Ours::Rgb},
    {"ours_pcx8", "pcx", "", "", Ours::Indexed8},
    {"netpbm_pcx24", "pcx", "ppmtopcx", "ppmtopcx -24bit %A% > %OUT%", Ours::None},
    {"im_pcx8", "pcx", "convert", "convert %P% -type Palette PCX:%OUT%", Ours::None},
    {"gm_pcx24", "pcx", "gm", "gm convert %A% PCX:%OUT%", Ours::None},
    {"gm_pcx1", "pcx", "gm", "gm convert %A% -monochrome PCX:%OUT%", Ours::None},
    // GIF
    {"ours_gif", "gif", "", "", Ours::Indexed8},
    {"netpbm_gif", "gif", "pamtogif", "pamtogif %P% > %OUT%", Ours::None},
    {"im_gif_interlaced", "gif", "convert", "convert %P% -interlace GIF GIF:%OUT%", Ours::None},
    // PNG
    {"ours_png24", "png", "", "", Ours::Rgb},
    {"netpbm_png", "png", "pnmtopng", "pnmtopng %A% > %OUT%", Ours::None},
    {"pillow_png_palette", "png", "", "%PIL% %OUT% PNG P {} %P%", Ours::None},
    // JPEG
    {"ours_jpeg", "jpg", "", "", Ours::Rgb},
    {"cjpeg_baseline", "jpg", "cjpeg", "cjpeg %A% > %OUT%", Ours::None},
    {"cjpeg_progressive", "jpg", "cjpeg", "cjpeg -progressive %A% > %OUT%", Ours::None},
};

struct DataBlock {
  size_t at = 0, size = 0;
};

uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<size_t>(i)];
  return v;
}
uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// Where a file's compressed pixel data lies: TIFF strips or tiles of the
// first page, PNG IDAT chunk data, BMP data from its offset, TGA packets
// between the colour map and the footer, PCX data before a palette,
// the first GIF image's sub-blocks, JPEG scans up to the end of image.
std::vector<DataBlock> PixelData(const std::string& ext, const std::string& path, const std::vector<uint8_t>& b) {
  std::vector<DataBlock> blocks;
  const size_t size = b.size();
  if (ext == "tif") {
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t) return blocks;
    const uint32_t n = TIFFIsTiled(t) ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
    for (uint32_t i = 0; i < n; ++i) blocks.push_back({TIFFGetStrileOffset(t, i), TIFFGetStrileByteCount(t, i)});
    TIFFClose(t);
  } else if (ext == "png") {
    for (size_t at = 8; at + 12 <= size;) {
      const size_t length = Be32(b, at);
      if (std::equal(b.begin() + static_cast<std::ptrdiff_t>(at + 4), b.begin() + static_cast<std::ptrdiff_t>(at + 8), "IDAT"))
        blocks.push_back({at + 8, length});
      at += 12 + length;
    }
  } else if (ext == "bmp") {
    const size_t at = Le(b, 10, 4);
    blocks.push_back({at, size - at});
  } else if (ext == "tga") {
    size_t at = 18 + b[0];
    if (b[1] == 1) at += Le(b, 5, 2) * ((b[7] + 7u) / 8);
    size_t end = size;
    static const char kFooter[] = "TRUEVISION-XFILE.";
    if (size >= 26 && std::equal(kFooter, kFooter + 18, b.begin() + static_cast<std::ptrdiff_t>(size - 18))) {
      end = size - 26;
      for (const size_t area : {size_t{Le(b, size - 26, 4)}, size_t{Le(b, size - 22, 4)}})
        if (area > at && area < end) end = area;
    }
    blocks.push_back({at, end - at});
  } else if (ext == "pcx") {
    // An 8-bit file's palette; other depths may have one too.
    const bool palette = size > 128 + 769 && b[size - 769] == 0x0C;
    blocks.push_back({128, size - 128 - (palette ? 769 : 0)});
  } else if (ext == "gif") {
    size_t at = 13;
    if (b[10] & 0x80) at += 3u << ((b[10] & 7) + 1);
    while (at < size && b[at] == 0x21) {
      at += 2;
      while (at < size && b[at] != 0) at += 1 + b[at];
      ++at;
    }
    if (at + 10 >= size || b[at] != 0x2C) return blocks;
    const uint8_t packed = b[at + 9];
    at += 10;
    if (packed & 0x80) at += 3u << ((packed & 7) + 1);
    const size_t start = ++at;  // after the minimum code size
    while (at < size && b[at] != 0) at += 1 + b[at];
    blocks.push_back({start, std::min(at, size) - start});
  } else if (ext == "jpg") {
    for (size_t i = 2; i + 3 < size; ++i)
      if (b[i] == 0xFF && b[i + 1] == 0xDA) {
        const size_t start = i + 2 + (size_t{b[i + 2]} << 8 | b[i + 3]);
        const size_t end = size >= 2 && b[size - 2] == 0xFF && b[size - 1] == 0xD9 ? size - 2 : size;
        blocks.push_back({start, end - start});
        break;
      }
  }
  return blocks;
}

// What reading a copy of `bytes` with `count` bytes of its pixel data from
// byte `first` on (counted over the pixel data alone, up to its end) set to
// zero or to bytes of a fixed pseudo-random sequence gave: "" when the read
// fails, is flagged as read only in part, or gives exactly the whole file's
// pixels, else what was read as whole.
std::string ReadDamaged(const CutCase& c, const fs::path& damagedPath, const std::vector<uint8_t>& bytes,
                        const std::vector<DataBlock>& blocks, const CImageFileRequest& whole, size_t first,
                        size_t count, bool random) {
  std::vector<uint8_t> damaged = bytes;
  uint32_t seed = 58;
  size_t k = 0;
  for (const DataBlock& block : blocks)
    for (size_t i = 0; i < block.size; ++i, ++k) {
      if (k < first || k >= first + count) continue;
      seed = seed * 1103515245u + 12345u;
      damaged[block.at + i] = random ? static_cast<uint8_t>(seed >> 16) : 0;
    }
  // PNG chunks get their CRCs anew: the damage is judged by the stream.
  if (std::string(c.ext) == "png") damaged = WithPngChunkCrcsRemade(std::move(damaged));
  WriteFileBytes(damagedPath, damaged);
  CImageFileRequest r;
  r.m_strFileName = damagedPath.string();
  if (ReadImageFile(&r) != IMAGEIO_OK || r.m_bIncomplete) return "";
  const std::string difference = Difference(whole, r);
  return difference.empty() ? "" : "read as whole, " + difference;
}

// The file of a case made with pictures of the size and content given, read
// whole (unflagged), and where its pixel data lies.
struct SoundFile {
  std::string path;
  CImageFileRequest whole;
  std::vector<uint8_t> bytes;
  std::vector<DataBlock> blocks;
  size_t total = 0;  // bytes of pixel data
};
void MakeSoundFile(const CutCase& c, const TempDir& dir, int width, int height, Content content, SoundFile* f) {
  if (*c.tool) REQUIRE_TOOL(c.tool);
  if (std::string(c.command).find("pnmtotiff") != std::string::npos) REQUIRE_TOOL("pnmtotiff");
  f->path = MakeSource(c, dir, width, height, content);
  ASSERT_FALSE(f->path.empty());
  f->whole.m_strFileName = f->path;
  ASSERT_EQ(ReadImageFile(&f->whole), IMAGEIO_OK);
  ASSERT_FALSE(f->whole.m_bIncomplete) << "the whole file is flagged";
  ASSERT_FALSE(f->whole.m_frames.empty());
  f->bytes = ReadFileBytes(f->path);
  f->blocks = PixelData(c.ext, f->path, f->bytes);
  for (const DataBlock& block : f->blocks) {
    ASSERT_LE(block.at + block.size, f->bytes.size());
    f->total += block.size;
  }
}

class DamagedData : public ::testing::TestWithParam<CutCase> {};

// A block of 100 zero bytes, and one of 100 pseudo-random bytes (a fixed
// sequence), over the pixel data at three places: each file fails, is flagged
// as read only in part, or reads as exactly the whole file's pixels. The
// whole files of every writer are never flagged.
TEST_P(DamagedData, FailsOrSaysItIsReadInPartOrIsWhole) {
  const CutCase& c = GetParam();
  TempDir dir;
  SoundFile f;
  MakeSoundFile(c, dir, 64, 48, Content::FlatStretches, &f);
  if (HasFatalFailure() || IsSkipped()) return;
  constexpr size_t kBlock = 100;
  ASSERT_GE(f.total, 3 * kBlock) << "too little pixel data to damage";
  int wrong = 0;
  std::ostringstream told;
  for (const bool random : {false, true}) {
    for (int place = 1; place <= 3; ++place) {
      // The block's first byte, counted over the pixel data alone.
      const size_t first = (f.total - kBlock) * static_cast<size_t>(place) / 4;
      const std::string read = ReadDamaged(c, dir / (std::string("damaged.") + c.ext), f.bytes, f.blocks, f.whole, first, kBlock, random);
      if (read.empty()) continue;
      ++wrong;
      told << "\n  " << kBlock << (random ? " random" : " zero") << " bytes from byte " << first << " of " << f.total
           << " of pixel data: " << read;
    }
  }
  EXPECT_EQ(wrong, 0) << "damaged files read as whole but not the whole picture:" << told.str();
}

INSTANTIATE_TEST_SUITE_P(Writers, DamagedData, ::testing::ValuesIn(kDamageCases), testing_support::PrintedName());

// ---- damage that makes more picture than there is room for -----------------

struct OverfillCase {
  CutCase file;
  int width, height;
  Content content;
  size_t block;  // bytes of zeros or of random bytes
};
void PrintTo(const OverfillCase& c, std::ostream* os) { *os << c.file.name; }

// Files of other programs whose damaged data makes more picture than there
// is room for: a zeroed sector turning into ends of line that run past a
// run-length BMP's last row, LZW codes that overfill a GIF image before its
// end code, TGA packets that run into the footer, a PCX run that goes on past
// the picture's end.
const OverfillCase kOverfillCases[] = {
    {{"im_bmp8_rle_16_colours", "bmp", "convert", "convert %Q% -type Palette -compress RLE BMP3:%OUT%", Ours::None},
     257, 181, Content::FlatStretches, 4096},
    {{"pillow_gif_1_bit", "gif", "", "%PIL% %OUT% GIF 1 {} %A%", Ours::None}, 257, 181, Content::Ramps, 2},
    {{"im_gif_1_bit", "gif", "convert", "convert %A% -monochrome GIF:%OUT%", Ours::None}, 257, 181, Content::Ramps, 8},
    {{"pillow_tga_rle_footer", "tga", "", "%PIL% %OUT% TGA RGB {\"rle\":true} %A%", Ours::None}, 257, 181,
     Content::FlatStretches, 16},
    {{"netpbm_pcx24", "pcx", "ppmtopcx", "ppmtopcx -24bit %A% > %OUT%", Ours::None}, 64, 48, Content::Ramps, 100},
};

class OverfilledPicture : public ::testing::TestWithParam<OverfillCase> {};

// A block of zeros, and one of random bytes, from five places of the pixel
// data on (the middle among them; a block is cut at the data's end): each
// damaged file fails, is flagged as read only in part, or reads as exactly
// the whole file's pixels.
TEST_P(OverfilledPicture, FailsOrSaysItIsReadInPartOrIsWhole) {
  const OverfillCase& c = GetParam();
  TempDir dir;
  SoundFile f;
  MakeSoundFile(c.file, dir, c.width, c.height, c.content, &f);
  if (HasFatalFailure() || IsSkipped()) return;
  ASSERT_GT(f.total, 6u);
  int wrong = 0;
  std::ostringstream told;
  for (const bool random : {false, true}) {
    for (int place = 1; place <= 5; ++place) {
      const size_t first = f.total * static_cast<size_t>(place) / 6;
      const size_t count = std::min(c.block, f.total - first);
      const std::string read =
          ReadDamaged(c.file, dir / (std::string("damaged.") + c.file.ext), f.bytes, f.blocks, f.whole, first, count, random);
      if (read.empty()) continue;
      ++wrong;
      told << "\n  " << count << (random ? " random" : " zero") << " bytes from byte " << first << " of " << f.total
           << " of pixel data: " << read;
    }
  }
  EXPECT_EQ(wrong, 0) << "damaged files read as whole but not the whole picture:" << told.str();
}

INSTANTIATE_TEST_SUITE_P(Writers, OverfilledPicture, ::testing::ValuesIn(kOverfillCases), testing_support::PrintedName());

}  // namespace

namespace {

// ---- padding after the data --------------------------------------------------

// Files of every reader, from this program's writers and other programs.
const CutCase kPaddedCases[] = {
    // BMP
    {"ours_bmp8_rle", "bmp", "", "", Ours::Indexed8},
    {"im_bmp8_rle", "bmp", "convert", "convert %P% -type Palette -compress RLE BMP3:%OUT%", Ours::None},
    {"rle4_eol_then_eob", "bmp", "", "", Ours::None, Rle4BmpEolThenEob},
    {"pillow_bmp8", "bmp", "", "%PIL% %OUT% BMP P {} %P%", Ours::None},
    // GIF
    {"ours_gif_animation", "gif", "", "", Ours::Animation},
    {"im_gif_animation", "gif", "convert", "convert -delay 10 %A% %B% %C% -loop 0 GIF:%OUT%", Ours::None},
    {"pillow_gif_animation", "gif", "", "%PIL% %OUT% GIF P {\"loop\":0,\"duration\":100} %A% %B% %C%", Ours::None},
    // PICT
    {"ours_pict24", "pct", "", "", Ours::Rgb},
    {"im_pict32", "pct", "convert", "convert %A% PICT:%OUT%", Ours::None},
    {"netpbm_pict8", "pct", "ppmtopict", "ppmtopict %P% > %OUT%", Ours::None},
    // PCX, every depth, run-length coded and stored
    {"ours_pcx24", "pcx", "", "", Ours::Rgb},
    {"ours_pcx8", "pcx", "", "", Ours::Indexed8},
    {"ours_pcx16", "pcx", "", "", Ours::Indexed4},
    {"ours_pcx1", "pcx", "", "", Ours::Indexed1},
    {"pillow_pcx24", "pcx", "", "%PIL% %OUT% PCX RGB {} %A%", Ours::None},
    {"pillow_pcx8", "pcx", "", "%PIL% %OUT% PCX P {} %P%", Ours::None},
    {"pillow_pcx_gray", "pcx", "", "%PIL% %OUT% PCX L {} %A%", Ours::None},
    {"pillow_pcx1", "pcx", "", "%PIL% %OUT% PCX 1 {} %A%", Ours::None},
    {"im_pcx24", "pcx", "convert", "convert %A% PCX:%OUT%", Ours::None},
    {"im_pcx8", "pcx", "convert", "convert %P% -type Palette PCX:%OUT%", Ours::None},
    {"gm_pcx24", "pcx", "gm", "gm convert %A% PCX:%OUT%", Ours::None},
    {"gm_pcx8", "pcx", "gm", "gm convert %P% -type Palette PCX:%OUT%", Ours::None},
    {"gm_pcx1", "pcx", "gm", "gm convert %A% -monochrome PCX:%OUT%", Ours::None},
    {"gm_pcx24_stored", "pcx", "gm", "gm convert %A% %D%/a.png && gm convert %D%/a.png PCX:%OUT%", Ours::None},
    {"gm_pcx8_stored", "pcx", "gm", "gm convert %P% -type Palette %D%/p.png && gm convert %D%/p.png PCX:%OUT%",
     Ours::None},
    {"netpbm_pcx24", "pcx", "ppmtopcx", "ppmtopcx -24bit %A% > %OUT%", Ours::None},
    {"netpbm_pcx8", "pcx", "ppmtopcx", "ppmtopcx -8bit %P% > %OUT%", Ours::None},
    {"netpbm_pcx16_planes", "pcx", "ppmtopcx", "ppmtopcx -planes 4 %Q% > %OUT%", Ours::None},
    // TGA, run-length coded (with and without a TGA 2.0 footer) and raw
    {"ours_tga24", "tga", "", "", Ours::Rgb},
    {"ours_tga8", "tga", "", "", Ours::Indexed8},
    {"pillow_tga_rle", "tga", "", "%PIL% %OUT% TGA RGB {\"rle\":true} %A%", Ours::None},
    {"pillow_tga8_rle", "tga", "", "%PIL% %OUT% TGA P {\"rle\":true} %P%", Ours::None},
    {"pillow_tga", "tga", "", "%PIL% %OUT% TGA RGB {} %A%", Ours::None},
    {"im_tga_rle", "tga", "convert", "convert %A% -compress RLE TGA:%OUT%", Ours::None},
    {"im_tga", "tga", "convert", "convert %A% TGA:%OUT%", Ours::None},
    {"netpbm_tga_rle", "tga", "pamtotga", "pamtotga %A% > %OUT%", Ours::None},
    {"gm_tga", "tga", "gm", "gm convert %A% TGA:%OUT%", Ours::None},
    // PNG, TIFF, JPEG
    {"ours_png24", "png", "", "", Ours::Rgb},
    {"pillow_png_palette", "png", "", "%PIL% %OUT% PNG P {} %P%", Ours::None},
    {"ours_tiff24", "tif", "", "", Ours::Rgb},
    {"pillow_tiff_pages", "tif", "", "%PIL% %OUT% TIFF RGB {} %A% %B% %C%", Ours::None},
    {"ours_jpeg", "jpg", "", "", Ours::Rgb},
    {"cjpeg_baseline", "jpg", "cjpeg", "cjpeg %A% > %OUT%", Ours::None},
};

class PaddedFile : public ::testing::TestWithParam<CutCase> {};

// Files moved by old transfers in 128-byte blocks end in 0x1A bytes, and
// some writers round a file up with zeros: a sound file with bytes of one
// value after it reads whole, with exactly the frames and pixels of the
// file without them, however many there are (0x1A bytes up to any multiple
// of 128, a few zeros and many).
TEST_P(PaddedFile, ReadsAsTheFileWithoutIt) {
  const CutCase& c = GetParam();
  TempDir dir;
  SoundFile f;
  MakeSoundFile(c, dir, 67, 45, Content::FlatStretches, &f);
  if (HasFatalFailure() || IsSkipped()) return;
  std::vector<std::pair<size_t, uint8_t>> paddings;
  for (size_t n = 1; n <= 128; ++n) paddings.emplace_back(n, 0x1A);
  for (const size_t n : {1, 2, 3, 64, 512, 4096}) paddings.emplace_back(n, 0);
  const fs::path padded = dir / (std::string("padded.") + c.ext);
  int wrong = 0;
  std::ostringstream told;
  for (const auto& [count, value] : paddings) {
    std::vector<uint8_t> bytes = f.bytes;
    bytes.insert(bytes.end(), count, value);
    WriteFileBytes(padded, bytes);
    CImageFileRequest r;
    r.m_strFileName = padded.string();
    const int result = ReadImageFile(&r);
    const std::string why = result != IMAGEIO_OK ? "failed with " + std::to_string(result)
                            : r.m_bIncomplete    ? "flagged as read only in part"
                                                 : Difference(f.whole, r);
    if (why.empty()) continue;
    if (++wrong <= 5)
      told << "\n  " << count << " bytes of 0x" << std::hex << int{value} << std::dec << " after " << f.bytes.size()
           << ": " << why;
  }
  EXPECT_EQ(wrong, 0) << "padded files not read as the whole file:" << told.str();
}

INSTANTIATE_TEST_SUITE_P(Writers, PaddedFile, ::testing::ValuesIn(kPaddedCases), testing_support::PrintedName());

}  // namespace
