// A picture is read whole only when its reader got all of it. Small pictures
// of every format, from this program's writers and from other programs
// (ImageMagick, Pillow, netpbm, gifsicle, libtiff's tiffcp, libjpeg's cjpeg):
// still, animated and multi-page, palette, compressed and raw. Each is cut at
// many lengths (every one near its ends, a spread between), and every cut file
// must fail, be flagged as read only in part, or read as exactly the whole
// file's frames and pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "formats/ImageFile.h"
#include "imaging/RasterImage.h"
#include "tests/support/CodecRoundTrip.h"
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
    {"pillow_tga_rle", "tga", "", "%PIL% %OUT% TGA RGB {\"rle\":true} %A%", Ours::None},
};

constexpr int kWidth = 16, kHeight = 12;

CRasterImage OursPicture(Ours kind) {
  switch (kind) {
    case Ours::Indexed8:
      return MakeIndexedPicture(kWidth, kHeight, 8);
    case Ours::Indexed4:
      return MakeIndexedPicture(kWidth, kHeight, 4);
    case Ours::Indexed1:
      return MakeIndexedPicture(kWidth, kHeight, 1);
    case Ours::MaskedIndexed: {
      CRasterImage image = MakeIndexedPicture(kWidth, kHeight, 8);
      image.CreateMask();
      uint8_t* mask = image.GetWritableMaskBits();
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
          if ((x + y) % 3 != 0) mask[y * image.GetMaskStride() + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      return image;
    }
    default:
      return MakeTestPicture(kWidth, kHeight, 1);
  }
}

// The file of the case, written into `dir` ("" when it could not be made).
std::string MakeSource(const CutCase& c, const TempDir& dir) {
  const fs::path out = dir / (std::string("whole.") + c.ext);
  if (c.ours != Ours::None) {
    CImageFileRequest w;
    w.m_strFileName = out.string();
    const int frames = c.ours == Ours::Animation ? 3 : 1;
    for (int k = 0; k < frames; ++k) {
      w.m_frames.emplace_back();
      w.m_frames.back().m_image =
          c.ours == Ours::Animation ? MakeTestPicture(kWidth, kHeight, 1 + k) : OursPicture(c.ours);
      w.m_frames.back().m_nDelay = 10;
    }
    w.m_nWidth = kWidth;
    w.m_nHeight = kHeight;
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
      {"%A%", writePpm("a.ppm", MakeTestPicture(kWidth, kHeight, 1))},
      {"%B%", writePpm("b.ppm", MakeTestPicture(kWidth, kHeight, 2))},
      {"%C%", writePpm("c.ppm", MakeTestPicture(kWidth, kHeight, 3))},
      {"%P%", writePpm("p.ppm", MakeIndexedPicture(kWidth, kHeight, 8))},
      {"%Q%", writePpm("q.ppm", MakeIndexedPicture(kWidth, kHeight, 4))},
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
