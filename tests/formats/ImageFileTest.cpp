// The image file front end: format choice by extension, per-frame and
// renumbered names, and saving that never loses the old file.

#include <gtest/gtest.h>

#include <tiffio.h>

#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "formats/AtomicFileWriter.h"
#include "formats/CodecJob.h"
#include "base/ImageGeometry.h"
#include "base/Profile.h"
#include "base/ResultText.h"
#include "base/ShownName.h"
#include "formats/ImageFile.h"
#include "formats/ImageFileHost.h"
#include "tests/support/CodecRoundTrip.h"
#include "tests/support/DamagedPictures.h"
#include "tests/support/ManyPageTiff.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace testing_support;

TEST(ImageFormat, ChosenByAnySpellingOfTheExtensionWithoutCase) {
  const struct {
    const char* name;
    int format;
  } cases[] = {
      {"photo.bmp", IMAGE_FORMAT_BMP}, {"photo.DIB", IMAGE_FORMAT_BMP}, {"anim.Gif", IMAGE_FORMAT_GIF},
      {"archive.tar.gif", IMAGE_FORMAT_GIF}, {"mac.pct", IMAGE_FORMAT_PICT}, {"old.pcx", IMAGE_FORMAT_PCX},
      {"scan.tif", IMAGE_FORMAT_TIFF}, {"photo.JPG", IMAGE_FORMAT_JPEG}, {"web.png", IMAGE_FORMAT_PNG},
      {"x.tga", IMAGE_FORMAT_TGA}, {"cd.pcd", IMAGE_FORMAT_PCD}, {"gif", IMAGE_FORMAT_GIF},
      {"photo.jpeg", IMAGE_FORMAT_JPEG}, {"scan.TIFF", IMAGE_FORMAT_TIFF}, {"a.jpe", IMAGE_FORMAT_JPEG},
      {"cam.JFIF", IMAGE_FORMAT_JPEG}, {"mac.Pict", IMAGE_FORMAT_PICT}, {"x.jpgx", IMAGE_FORMAT_UNKNOWN},
      {"noextension", IMAGE_FORMAT_UNKNOWN}, {"trailing.", IMAGE_FORMAT_UNKNOWN}, {"", IMAGE_FORMAT_UNKNOWN},
      {"dir.bmp/file", IMAGE_FORMAT_UNKNOWN}, {"x.bmpx", IMAGE_FORMAT_UNKNOWN},
  };
  for (const auto& c : cases) EXPECT_EQ(GetImageFormat(c.name), c.format) << c.name;
}

TEST(ImageFormat, AppendExtension) {
  const struct {
    int format;
    const char* name;
    const char* result;
  } cases[] = {{7, "name", "name.png"}, {7, "name.", "name.png"}, {0, "name", "name"},  {1, "a.b", "a.b.bmp"},
               {9, "x", "x.pcd"},       {10, "x", "x"},            {-1, "x", "x"},      {3, "", ""}};
  for (const auto& c : cases) {
    std::string name = c.name;
    AppendImageExtension(c.format, name);
    EXPECT_EQ(name, c.result) << c.format << " " << c.name;
  }
}

CRasterImage Picture(int w, int h, unsigned seed = 1) { return MakeTestPicture(w, h, seed); }

void AddFrame(CImageFileRequest& r, const CRasterImage& image) {
  r.m_frames.emplace_back();
  r.m_frames.back().m_image = image;
  r.m_nWidth = int16_t(image.GetWidth());
  r.m_nHeight = int16_t(image.GetHeight());
}

// Every file in the folder, sorted.
// Writes the request at once (WriteImageFile in the mode) or in two halves
// (EncodeImageFile, then CommitImageFile, which never replaces a file).
int WriteAtOnceOrInTwoHalves(CImageFileRequest& w, bool twoHalves, int overwriteMode) {
  if (!twoHalves) return WriteImageFile(&w, overwriteMode, nullptr, nullptr);
  CEncodedImageWrite encoded;
  EncodeImageFile(w, nullptr, nullptr, RGBQUAD{}, encoded);
  std::string saved;
  return CommitImageFile(encoded, saved);
}

std::vector<std::string> Listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool HasTempFiles(const fs::path& dir) {
  for (const auto& n : Listing(dir))
    if (ParseWriterTemporaryName(n)) return true;
  return false;
}

TEST(ImageFile, UnknownFormatsAndPcdGiveBadFormatWhenRead) {
  TempDir dir;
  // Bytes that show no format under a name that names none (or PCD).
  for (const char* name : {"x.pcd", "x.jpgx", "x.xyz", "noext"}) {
    WriteFileBytes(dir / name, {'Q', 'Z', 1, 2, 3});
    CImageFileRequest r;
    r.m_strFileName = (dir / name).string();
    EXPECT_EQ(ReadImageFile(&r), IMAGEIO_BAD_FORMAT) << name;
    EXPECT_TRUE(r.m_frames.empty());
    CImageFileInfo info;
    EXPECT_FALSE(ReadImageFileInfo((dir / name).string(), &info)) << name;
  }
}

TEST(ImageFile, UnknownFormatsGiveBadFormatWhenWrittenAndWriteNothing) {
  TempDir dir;
  for (const char* name : {"x.pcd", "x.jpgx", "noext"}) {
    CImageFileRequest r;
    r.m_strFileName = (dir / name).string();
    AddFrame(r, Picture(4, 4));
    EXPECT_EQ(WriteImageFile(&r, OVERWRITE_REPLACE, nullptr, nullptr), IMAGEIO_BAD_FORMAT) << name;
  }
  EXPECT_TRUE(Listing(dir.path()).empty());
}

TEST(ImageFile, FrameCountsByFormat) {
  TempDir dir;
  const struct {
    const char* name;
    int count;
  } cases[] = {{"a.bmp", 1}, {"a.tif", 1}, {"a.png", 1}, {"a.jpg", 1}, {"a.pct", 1},
               {"a.pcx", 1}, {"a.tga", 1}, {"a.pcd", 0}, {"a.xyz", 0}};
  for (const auto& c : cases) EXPECT_EQ(GetImageFileFrameCount((dir / c.name).string()), c.count) << c.name;
}

TEST(ImageFile, FileExistsMeansReadable) {
  TempDir dir;
  EXPECT_FALSE(FileExists((dir / "none.bmp").string()));
  WriteFileBytes(dir / "some.bmp", {1});
  EXPECT_TRUE(FileExists((dir / "some.bmp").string()));
}

TEST(ImageFile, BmpRoundTripThroughTheFrontEnd) {
  TempDir dir;
  CImageFileRequest w;
  w.m_strFileName = (dir / "a.BMP").string();
  AddFrame(w, Picture(33, 17));
  ASSERT_EQ(WriteImageFile(&w, OVERWRITE_REFUSE, nullptr, nullptr), IMAGEIO_OK);
  EXPECT_EQ(w.m_strSavedName, w.m_strFileName);

  CImageFileRequest r;
  r.m_strFileName = w.m_strFileName;
  r.m_nLoopCount = 5;
  ASSERT_EQ(ReadImageFile(&r), IMAGEIO_OK);
  ASSERT_EQ(r.GetFrameCount(), 1);
  EXPECT_EQ(r.m_nWidth, 33);
  EXPECT_EQ(r.m_nHeight, 17);
  EXPECT_EQ(r.m_nLoopCount, 0);
  EXPECT_EQ(r.m_frames[0].m_nLeft, 0);
  EXPECT_EQ(CompareRgb(r.m_frames[0].m_image, w.m_frames[0].m_image), "");

  CImageFileInfo info;
  ASSERT_TRUE(ReadImageFileInfo(w.m_strFileName, &info));
  EXPECT_EQ(info.m_nWidth, 33);
  EXPECT_EQ(info.m_nBitsPerPixel, 24);
}

// Every spelling of an extension writes its format under the name given, and
// reads back.
TEST(ImageFile, EverySpellingWritesAndReadsItsFormat) {
  TempDir dir;
  const struct {
    const char* name;
    std::vector<uint8_t> magic;
  } cases[] = {
      {"a.DiB", {'B', 'M'}},          {"b.jpeg", {0xFF, 0xD8, 0xFF}}, {"c.JPE", {0xFF, 0xD8, 0xFF}},
      {"d.jfif", {0xFF, 0xD8, 0xFF}}, {"e.TIFF", {'I', 'I', '*', 0}}, {"f.Tif", {'I', 'I', '*', 0}},
      {"g.PNG", {0x89, 'P', 'N', 'G'}}, {"h.pict", {}},              {"i.GIF", {'G', 'I', 'F', '8'}},
  };
  for (const auto& c : cases) {
    CImageFileRequest w;
    w.m_strFileName = (dir / c.name).string();
    AddFrame(w, Picture(6, 4));
    JPEG_SAVE_OPTIONS jpeg;
    GIF_SAVE_OPTIONS gif;
    ASSERT_EQ(WriteImageFile(&w, OVERWRITE_REFUSE, &gif, &jpeg), IMAGEIO_OK) << c.name;
    EXPECT_EQ(w.m_strSavedName, w.m_strFileName);
    const auto bytes = ReadFileBytes(dir / c.name);
    ASSERT_GE(bytes.size(), c.magic.size());
    EXPECT_TRUE(std::equal(c.magic.begin(), c.magic.end(), bytes.begin())) << c.name;
    CImageFileRequest r;
    r.m_strFileName = w.m_strFileName;
    ASSERT_EQ(ReadImageFile(&r), IMAGEIO_OK) << c.name;
    EXPECT_EQ(r.m_nWidth, 6) << c.name;
    EXPECT_EQ(r.m_nHeight, 4) << c.name;
  }
}

// A file is read in the format its bytes show, whatever its name says: a PNG
// named .bmp, a BMP named .jpg, a JPEG without an extension, a PCX named .gif.
TEST(ImageFile, FilesAreReadByTheirSignature) {
  TempDir dir;
  const CRasterImage picture = Picture(7, 5);
  const char* written[] = {"w.bmp", "w.gif", "w.pct", "w.pcx", "w.tif", "w.jpg", "w.png", "w.tga"};
  for (const char* source : written) {
    CImageFileRequest w;
    w.m_strFileName = (dir / source).string();
    AddFrame(w, picture);
    JPEG_SAVE_OPTIONS jpeg;
    GIF_SAVE_OPTIONS gif;
    ASSERT_EQ(WriteImageFile(&w, OVERWRITE_REFUSE, &gif, &jpeg), IMAGEIO_OK) << source;
    const auto bytes = ReadFileBytes(dir / source);
    const int format = GetImageFormat(source);
    EXPECT_EQ(GetImageFormatFromSignature(bytes.data(), bytes.size(), IMAGE_FORMAT_UNKNOWN), format) << source;
    for (const char* other : {"x.bmp", "x.jpg", "x.png", "x.gif", "noextension", "x.unknown"}) {
      const fs::path copy = dir / (std::string("as-") + source + "-" + other);
      WriteFileBytes(copy, bytes);
      // TGA has no signature: under a name of another format it is not recognised.
      if (format == IMAGE_FORMAT_TGA && GetImageFormat(other) != IMAGE_FORMAT_UNKNOWN) continue;
      CImageFileRequest r;
      r.m_strFileName = copy.string();
      ASSERT_EQ(ReadImageFile(&r), IMAGEIO_OK) << source << " as " << other;
      EXPECT_EQ(r.m_nWidth, 7);
      EXPECT_EQ(r.m_nHeight, 5);
      EXPECT_EQ(GetImageFileFormat(copy.string()), format) << source << " as " << other;
      if (format != IMAGE_FORMAT_PICT) {
        CImageFileInfo info;
        EXPECT_TRUE(ReadImageFileInfo(copy.string(), &info)) << source << " as " << other;
        EXPECT_EQ(info.m_nWidth, 7) << source << " as " << other;
      }
    }
  }
  // A name of a format without a signature is believed.
  EXPECT_EQ(GetImageFileFormat((dir / "missing.tga").string()), IMAGE_FORMAT_TGA);
  const uint8_t pcxLike[] = {10, 5, 1, 8, 0, 0};
  EXPECT_EQ(GetImageFormatFromSignature(pcxLike, sizeof pcxLike, IMAGE_FORMAT_TGA), IMAGE_FORMAT_TGA);
  EXPECT_EQ(GetImageFormatFromSignature(pcxLike, sizeof pcxLike, IMAGE_FORMAT_UNKNOWN), IMAGE_FORMAT_PCX);
  EXPECT_EQ(GetImageFormatFromSignature(pcxLike, 0, IMAGE_FORMAT_GIF), IMAGE_FORMAT_GIF);
}

// A file cut short either fails to read or reads as an incomplete picture,
// never as a whole one; a whole file never reads as incomplete.
TEST(ImageFile, AFileCutShortReadsAsIncompleteOrNotAtAll) {
  TempDir dir;
  const CRasterImage picture = Picture(64, 48, 7);
  for (const char* name : {"w.bmp", "w.gif", "w.pct", "w.pcx", "w.tif", "w.jpg", "w.png", "w.tga"}) {
    CImageFileRequest w;
    w.m_strFileName = (dir / name).string();
    AddFrame(w, picture);
    JPEG_SAVE_OPTIONS jpeg;
    GIF_SAVE_OPTIONS gif;
    ASSERT_EQ(WriteImageFile(&w, OVERWRITE_REFUSE, &gif, &jpeg), IMAGEIO_OK) << name;
    CImageFileRequest whole;
    whole.m_strFileName = w.m_strFileName;
    ASSERT_EQ(ReadImageFile(&whole), IMAGEIO_OK) << name;
    EXPECT_FALSE(whole.m_bIncomplete) << name;
    const auto bytes = ReadFileBytes(dir / name);
    for (int percent : {90, 60, 30}) {
      const fs::path cut = dir / (std::to_string(percent) + "-" + name);
      WriteFileBytes(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(bytes.size() * percent / 100)));
      CImageFileRequest r;
      r.m_strFileName = cut.string();
      if (ReadImageFile(&r) == IMAGEIO_OK) {
        EXPECT_TRUE(r.m_bIncomplete) << name << " cut to " << percent << "%";
      }
    }
  }
}

// The bytes of `picture` written in the format `name` names.
std::vector<uint8_t> WrittenBytes(const fs::path& dir, const char* name, const CRasterImage& picture) {
  CImageFileRequest w;
  w.m_strFileName = (dir / name).string();
  AddFrame(w, picture);
  JPEG_SAVE_OPTIONS jpeg;
  GIF_SAVE_OPTIONS gif;
  EXPECT_EQ(WriteImageFile(&w, OVERWRITE_REPLACE, &gif, &jpeg), IMAGEIO_OK) << name;
  return ReadFileBytes(dir / name);
}

// The RGB rows of a 24-bit picture, top to bottom, as a TIFF stores them.
std::vector<uint8_t> RgbRows(const CRasterImage& picture) {
  std::vector<uint8_t> rows;
  for (int y = 0; y < picture.GetHeight(); ++y)
    rows.insert(rows.end(), picture.GetRow(y), picture.GetRow(y) + 3 * picture.GetWidth());
  return rows;
}

// An LZW-compressed RGB TIFF written by libtiff, in strips of 8 rows or in
// 16 x 16 tiles, with the second half of its second strip (tile) set to 0xFF.
std::vector<uint8_t> LzwTiffWithABrokenBlock(const fs::path& path, const CRasterImage& picture, bool tiled) {
  const uint32_t width = static_cast<uint32_t>(picture.GetWidth()), height = static_cast<uint32_t>(picture.GetHeight());
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t) return {};
  testing_support::SetRgb24Fields(t, width, height, COMPRESSION_LZW);
  const std::vector<uint8_t> rows = RgbRows(picture);
  if (tiled) {
    TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
    std::vector<uint8_t> tile(16 * 16 * 3);
    for (uint32_t ty = 0; ty < height; ty += 16)
      for (uint32_t tx = 0; tx < width; tx += 16) {
        std::fill(tile.begin(), tile.end(), 0);
        for (uint32_t y = ty; y < std::min(ty + 16, height); ++y)
          for (uint32_t x = tx; x < std::min(tx + 16, width); ++x)
            std::copy_n(rows.begin() + 3 * (y * width + x), 3, tile.begin() + 3 * ((y - ty) * 16 + (x - tx)));
        TIFFWriteTile(t, tile.data(), tx, ty, 0, 0);
      }
  } else {
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 8);
    for (uint32_t y = 0; y < height; ++y)
      TIFFWriteScanline(t, const_cast<uint8_t*>(rows.data() + 3 * width * y), y, 0);
  }
  TIFFClose(t);
  t = TIFFOpen(path.c_str(), "r");
  if (!t) return {};
  uint64_t* offsets = nullptr;
  uint64_t* counts = nullptr;
  TIFFGetField(t, tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS, &offsets);
  TIFFGetField(t, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &counts);
  const uint64_t offset = offsets ? offsets[1] : 0, count = counts ? counts[1] : 0;
  TIFFClose(t);
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  if (!count || offset + count > bytes.size()) return {};
  std::fill(bytes.begin() + long(offset + count / 2), bytes.begin() + long(offset + count), 0xFF);
  return bytes;
}

// A picture whose data is damaged or cut short, from any reader, reads as far
// as it goes and is flagged as read only in part; the whole file it was made
// from is not.
TEST(ImageFile, DamagedPicturesReadInPartAndSaySo) {
  TempDir dir;
  const CRasterImage picture = Picture(64, 48, 5);
  CRasterImage bilevel;
  ASSERT_TRUE(bilevel.Create(128, 4, 1));
  bilevel.GetWritablePalette()[1] = MakeRGBQuad(255, 255, 255);
  const std::vector<uint8_t> headerFirst = HeaderFirstTiff(64, 48, 3, 8, RgbRows(picture));
  const std::vector<uint8_t> jpeg = WrittenBytes(dir.path(), "whole.jpg", Picture(256, 192, 5));
  const std::vector<uint8_t> gif = WrittenBytes(dir.path(), "whole.gif", picture);
  const std::vector<uint8_t> pict = WrittenBytes(dir.path(), "whole.pct", bilevel);
  const std::vector<uint8_t> rle = WrittenBytes(dir.path(), "whole8.bmp", MakeIndexedPicture(64, 48, 8));
  const std::vector<uint8_t> pcx24 = WrittenBytes(dir.path(), "whole24.pcx", picture);
  const std::vector<uint8_t> pcx8 = WrittenBytes(dir.path(), "whole8.pcx", MakeIndexedPicture(64, 48, 8));
  const std::vector<uint8_t> pict24 = WrittenBytes(dir.path(), "whole24.pct", Picture(640, 48, 5));
  const std::vector<uint8_t> png = WrittenBytes(dir.path(), "whole.png", picture);
  const auto cutBy = [](const std::vector<uint8_t>& bytes, size_t n) {
    return std::vector<uint8_t>(bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(n));
  };
  const struct {
    const char* name;
    std::vector<uint8_t> whole;  // what it was made from (empty: nothing to compare)
    std::vector<uint8_t> damaged;
    int width, height;
  } cases[] = {
      {"cut.tif", headerFirst, CutTo(headerFirst, 50), 64, 48},
      {"lzw-strip.tif", {}, LzwTiffWithABrokenBlock(dir / "strips.tif", picture, false), 64, 48},
      {"lzw-tile.tif", {}, LzwTiffWithABrokenBlock(dir / "tiles.tif", picture, true), 64, 48},
      {"codes.gif", gif, WithGifCodesBroken(gif), 64, 48},
      {"no-trailer.gif", gif, cutBy(gif, 1), 64, 48},
      {"zeros.jpg", jpeg, WithZerosInJpegScan(jpeg), 256, 192},
      {"cut.jpg", jpeg, CutTo(jpeg, 60), 256, 192},
      {"overrun.bmp", RleBmpWithOverrun(8, false), RleBmpWithOverrun(), 8, 4},
      {"cut-rle.bmp", rle, CutTo(rle, 60), 64, 48},
      {"short-row.pct", pict, WithPictRowShortened(pict), 128, 4},
      {"cut.pcx", {}, CutTo(WrittenBytes(dir.path(), "whole.pcx", picture), 60), 64, 48},
      {"cut-in-palette.pcx", pcx8, cutBy(pcx8, 300), 64, 48},
      {"cut-before-palette.pcx", pcx8, cutBy(pcx8, 769), 64, 48},
      {"runs24.pcx", pcx24, WithPcxRunsOverwritten(pcx24), 64, 48},
      {"runs8.pcx", pcx8, WithPcxRunsOverwritten(pcx8), 64, 48},
      {"ff-rows.pct", pict24, WithBytesOverwritten(pict24, pict24.size() / 2 - 300, 600, 0xFF), 640, 48},
      {"cut.tga", {}, CutTo(WrittenBytes(dir.path(), "whole.tga", picture), 60), 64, 48},
      {"cut.bmp", {}, CutTo(WrittenBytes(dir.path(), "whole.bmp", picture), 60), 64, 48},
      {"check.png", png, WithPngStreamCheckBroken(png), 64, 48},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.damaged.empty()) << c.name;
    ASSERT_NE(c.damaged, c.whole) << c.name;
    if (!c.whole.empty()) {
      WriteFileBytes(dir / ("whole-" + std::string(c.name)), c.whole);
      CImageFileRequest whole;
      whole.m_strFileName = (dir / ("whole-" + std::string(c.name))).string();
      ASSERT_EQ(ReadImageFile(&whole), IMAGEIO_OK) << c.name;
      EXPECT_FALSE(whole.m_bIncomplete) << c.name;
    }
    WriteFileBytes(dir / c.name, c.damaged);
    CImageFileRequest r;
    r.m_strFileName = (dir / c.name).string();
    ASSERT_EQ(ReadImageFile(&r), IMAGEIO_OK) << c.name;
    EXPECT_TRUE(r.m_bIncomplete) << c.name;
    EXPECT_EQ(r.m_nWidth, c.width) << c.name;
    EXPECT_EQ(r.m_nHeight, c.height) << c.name;
    // Damage makes no part of a picture transparent.
    ASSERT_FALSE(r.m_frames.empty()) << c.name;
    EXPECT_FALSE(r.m_frames[0].m_image.HasValidMask()) << c.name;
  }
}

// A TIFF whose one large strip is cut short (as a program that writes the
// whole picture as one strip leaves it): the rows before the cut read as they
// were, and the rows after it stay blank rather than showing stale data of
// the rows read before them.
TEST(ImageFile, RowsPastTheCutOfAStripStayBlank) {
  const int width = 200, height = 120;
  const CRasterImage picture = Picture(width, height, 7);
  const std::vector<uint8_t> whole = HeaderFirstTiff(width, height, 3, height, RgbRows(picture));
  TempDir dir;
  WriteFileBytes(dir / "cut.tif", CutTo(whole, 50));
  CImageFileRequest r;
  r.m_strFileName = (dir / "cut.tif").string();
  ASSERT_EQ(ReadImageFile(&r), IMAGEIO_OK);
  EXPECT_TRUE(r.m_bIncomplete);
  ASSERT_EQ(r.m_frames.size(), 1u);
  const CRasterImage& read = r.m_frames[0].m_image;
  ASSERT_EQ(read.GetBitsPerPixel(), 24);
  int same = 0, blank = 0;
  for (int y = 0; y < height; ++y) {
    const uint8_t* got = read.GetBits() + static_cast<size_t>(y) * read.GetStride();
    const uint8_t* want = picture.GetBits() + static_cast<size_t>(y) * picture.GetStride();
    if (std::equal(got, got + 3 * width, want)) {
      EXPECT_EQ(blank, 0) << "row " << y << " read after a blank row";
      ++same;
    } else {
      EXPECT_TRUE(std::all_of(got, got + 3 * width, [](uint8_t v) { return v == 0; })) << "row " << y;
      ++blank;
    }
  }
  EXPECT_GT(same, height / 4);
  EXPECT_GT(blank, height / 4);
}

// What the user is told about a file that cannot be read: its cause, never
// "Unknown error !" or a bare "Read Error". The text is the result's own
// (GetResultText), or what the reader said when it reported itself.
TEST(ImageFile, AFileThatCannotBeReadSaysWhy) {
  TempDir dir;
  const std::vector<uint8_t> jpeg = WrittenBytes(dir.path(), "whole.jpg", Picture(64, 48, 3));
  const std::vector<uint8_t> png = WrittenBytes(dir.path(), "whole.png", Picture(64, 48, 3));
  std::vector<uint8_t> badTables = jpeg;
  for (size_t i = 0; i + 4 < badTables.size(); ++i)
    if (badTables[i] == 0xFF && badTables[i + 1] == 0xDB) badTables[i + 4] = 0x7F;
  const std::string beyondSides = " pixels; this program holds pictures of at most 32767 x 32767 pixels.";
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* text;
  } cases[] = {
      {"zero.jpg", {}, "The file is empty."},
      {"zero.png", {}, "The file is empty."},
      {"zero.gif", {}, "The file is empty."},
      {"zero.tif", {}, "The file is empty."},
      {"zero.bmp", {}, "The file is empty."},
      {"zero.tga", {}, "The file is empty."},
      {"zero.pcx", {}, "The file is empty."},
      {"zero.pct", {}, "The file is empty."},
      {"wide.tif", HeaderFirstTiff(40000, 40000, 1, 256, {}), "The picture is too large: 40000 x 40000"},
      {"max.tif", HeaderFirstTiff(65535, 65535, 1, 256, {}), "The picture is too large: 65535 x 65535"},
      {"huge.tif", HeaderFirstTiff(100000, 100000, 1, 256, {}), "The picture is too large: 100000 x 100000"},
      {"max.jpg", WithJpegFrameSize(jpeg, 65535, 65535), "The picture is too large: 65535 x 65535"},
      {"tables.jpg", badTables, "The data is damaged (Bogus DQT index 15)."},
      {"header.jpg", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 100), "The file ends before the picture does."},
      {"cut.png", CutTo(png, 50), "The file ends before the picture does."},
      {"lines.pcx", [&] {
         std::vector<uint8_t> pcx = WrittenBytes(dir.path(), "whole.pcx", Picture(20, 4, 3));
         pcx[66] = pcx[67] = 0;
         return pcx;
       }(), "The data is damaged (the header gives 0 bytes a line where 20 pixels need 20)."},
  };
  for (const auto& c : cases) {
    WriteFileBytes(dir / c.name, c.bytes);
    RecordingMessageSink sink;
    CImageFileRequest r;
    r.m_strFileName = (dir / c.name).string();
    const int code = ReadImageFile(&r);
    ASSERT_NE(code, IMAGEIO_OK) << c.name;
    const char* text = GetResultText(code);
    const std::string told = text ? text : sink.messages.empty() ? "" : sink.messages.back().second;
    EXPECT_EQ(told.find(c.text), 0u) << c.name << ": " << told;
    if (std::string(c.text).find("too large") != std::string::npos) {
      EXPECT_NE(told.find(beyondSides), std::string::npos) << c.name << ": " << told;
    }
  }
  // Once the next file is read, a code without particulars reads as its own
  // text again.
  CImageFileRequest whole;
  whole.m_strFileName = (dir / "whole.png").string();
  ASSERT_EQ(ReadImageFile(&whole), IMAGEIO_OK);
  EXPECT_STREQ(GetResultText(IMAGEIO_UNKNOWN_ERROR), "Unknown error !");
  EXPECT_STREQ(GetResultText(IMAGEIO_CORRUPT), "File either is corrupted or contains invalid data !");
}

TEST(ImageFile, ReadFailureClearsTheFrames) {
  TempDir dir;
  WriteFileBytes(dir / "bad.bmp", {'X', 'Y', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0});
  CImageFileRequest r;
  r.m_strFileName = (dir / "bad.bmp").string();
  AddFrame(r, Picture(2, 2));
  EXPECT_EQ(ReadImageFile(&r), IMAGEIO_CORRUPT);
  EXPECT_TRUE(r.m_frames.empty());
  r.m_strFileName = (dir / "missing.bmp").string();
  EXPECT_EQ(ReadImageFile(&r), IMAGEIO_SYSTEM_ERROR);
  EXPECT_STREQ(GetResultText(IMAGEIO_SYSTEM_ERROR), "The file or its folder does not exist.");
}

TEST(ImageFile, WithoutNameTheHeadlessDialogCancels) {
  CImageFileRequest r;
  EXPECT_EQ(ReadImageFile(&r), IMAGEIO_CANCELLED);
  AddFrame(r, Picture(2, 2));
  EXPECT_EQ(WriteImageFile(&r, OVERWRITE_REPLACE, nullptr, nullptr), IMAGEIO_CANCELLED);
  CImageFileRequest empty;
  EXPECT_EQ(WriteImageFile(&empty, OVERWRITE_REPLACE, nullptr, nullptr), IMAGEIO_INTERNAL_ERROR);
}

class NamingHost : public CHeadlessImageFileHost {
 public:
  explicit NamingHost(std::string path) : m_path(std::move(path)) {}
  bool RunImageFileDialog(bool save, std::string& path) override {
    ++calls;
    lastSave = save;
    path = m_path;
    return true;
  }
  int calls = 0;
  bool lastSave = false;

 private:
  std::string m_path;
};

TEST(ImageFile, WithoutNameTheHostsDialogChoosesAndTheNameIsKept) {
  TempDir dir;
  NamingHost host((dir / "chosen.bmp").string());
  IImageFileHost* previous = SetImageFileHost(&host);
  CImageFileRequest w;
  AddFrame(w, Picture(3, 3));
  EXPECT_EQ(WriteImageFile(&w, OVERWRITE_REPLACE, nullptr, nullptr), IMAGEIO_OK);
  EXPECT_TRUE(host.lastSave);
  EXPECT_EQ(w.m_strFileName, (dir / "chosen.bmp").string());
  CImageFileRequest r;
  EXPECT_EQ(ReadImageFile(&r), IMAGEIO_OK);
  EXPECT_FALSE(host.lastSave);
  EXPECT_EQ(host.calls, 2);
  SetImageFileHost(previous);
}

// A host that answers the option questions with records of its own and
// counts them; the JPEG question's preview is kept.
class OptionsHost : public CHeadlessImageFileHost {
 public:
  bool GetGifSaveOptions(GIF_SAVE_OPTIONS& options) override {
    ++gifAsked;
    options.nSaveSingleImage = 1;
    return answer;
  }
  bool GetJpegSaveOptions(JPEG_SAVE_OPTIONS& options, const CRasterImage* preview) override {
    ++jpegAsked;
    options.nProgressive = 1;
    shown = preview ? *preview : CRasterImage();
    return answer;
  }
  bool answer = true;
  int gifAsked = 0, jpegAsked = 0;
  CRasterImage shown;
};

class ScopedHost {
 public:
  explicit ScopedHost(IImageFileHost& host) : m_previous(SetImageFileHost(&host)) {}
  ~ScopedHost() { SetImageFileHost(m_previous); }

 private:
  IImageFileHost* m_previous;
};

bool IsProgressiveJpeg(const fs::path& path) {
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  for (size_t i = 0; i + 1 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xC2) return true;
  return false;
}

// Three frames, the first placed inside a larger canvas.
CImageFileRequest ThreeFrames(const fs::path& path) {
  CImageFileRequest r;
  r.m_strFileName = path.string();
  for (unsigned k = 0; k < 3; ++k) AddFrame(r, Picture(6, 4, k + 1));
  r.m_frames[0].m_nLeft = 2;
  r.m_nWidth = 9;
  r.m_nHeight = 5;
  return r;
}

// The question is the save command's: one per request, for GIF and JPEG
// names only, the JPEG one showing the first frame on the canvas; it opens
// nothing, and the records it filled are what the writer then takes.
TEST(ImageFile, SaveOptionsAreAskedOnceForTheRequestBeforeAnyFile) {
  const struct {
    const char* name;
    bool answer;
    int gifAsked, jpegAsked;
    std::vector<std::string> written;  // after writing with the records
  } cases[] = {
      {"a.gif", true, 1, 0, {"a   1.gif", "a   2.gif", "a.gif"}},
      {"a.GIF", false, 1, 0, {}},
      {"a.jpg", true, 0, 1, {"a   1.jpg", "a   2.jpg", "a.jpg"}},
      {"a.jpeg", false, 0, 1, {}},
      {"a.bmp", false, 0, 0, {"a   1.bmp", "a   2.bmp", "a.bmp"}},
      {"a.png", true, 0, 0, {"a   1.png", "a   2.png", "a.png"}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    OptionsHost host;
    host.answer = c.answer;
    ScopedHost scoped(host);
    CImageFileRequest r = ThreeFrames(dir / c.name);
    IMAGE_SAVE_OPTIONS options;
    const bool asked = AskImageSaveOptions(r, options);
    EXPECT_EQ(asked, c.answer || (c.gifAsked == 0 && c.jpegAsked == 0)) << c.name;
    EXPECT_EQ(host.gifAsked, c.gifAsked) << c.name;
    EXPECT_EQ(host.jpegAsked, c.jpegAsked) << c.name;
    EXPECT_TRUE(Listing(dir.path()).empty()) << c.name;
    if (c.jpegAsked) {
      ASSERT_EQ(host.shown.GetWidth(), 9) << c.name;
      EXPECT_EQ(host.shown.GetHeight(), 5) << c.name;
      EXPECT_EQ(host.shown.GetRow(0)[2 * 3], r.m_frames[0].m_image.GetRow(0)[0]) << c.name;
    }
    if (!asked) continue;
    ASSERT_EQ(WriteImageFile(&r, OVERWRITE_REFUSE, &options.gif, &options.jpeg), IMAGEIO_OK) << c.name;
    EXPECT_EQ(Listing(dir.path()), c.written) << c.name;
    if (c.jpegAsked) {
      EXPECT_TRUE(IsProgressiveJpeg(dir / c.name)) << c.name;
    }
    EXPECT_EQ(host.gifAsked + host.jpegAsked, c.gifAsked + c.jpegAsked) << c.name;  // the writer asked nothing
  }
}

// Without a record the writer takes the stored one and asks nothing.
TEST(ImageFile, WithoutRecordsTheWriterTakesTheStoredOptions) {
  TempDir dir;
  OptionsHost host;
  ScopedHost scoped(host);
  WriteProfileInt("GIF export", "Save Single Image", 1);
  WriteProfileInt("JPEG export", "Progressive", 1);
  CImageFileRequest gif = ThreeFrames(dir / "s.gif");
  EXPECT_EQ(WriteImageFile(&gif, OVERWRITE_REFUSE, nullptr, nullptr), IMAGEIO_OK);
  CImageFileRequest jpeg = ThreeFrames(dir / "s.jpg");
  jpeg.m_frames.resize(1);
  EXPECT_EQ(WriteImageFile(&jpeg, OVERWRITE_REFUSE, nullptr, nullptr), IMAGEIO_OK);
  WriteProfileInt("GIF export", "Save Single Image", 0);
  WriteProfileInt("JPEG export", "Progressive", 0);
  EXPECT_EQ(host.gifAsked + host.jpegAsked, 0);
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"s   1.gif", "s   2.gif", "s.gif", "s.jpg"}));
  EXPECT_TRUE(IsProgressiveJpeg(dir / "s.jpg"));
}

TEST(ImageFile, CancelBeforeTheStartWritesNothing) {
  TempDir dir;
  CImageFileRequest w;
  w.m_strFileName = (dir / "a.bmp").string();
  w.m_pfnCancel = [] { return true; };
  AddFrame(w, Picture(3, 3));
  EXPECT_EQ(WriteImageFile(&w, OVERWRITE_REPLACE, nullptr, nullptr), IMAGEIO_CANCELLED);
  EXPECT_TRUE(Listing(dir.path()).empty());
  w.m_strFileName = (dir / "a.bmp").string();
  EXPECT_EQ(ReadImageFile(&w), IMAGEIO_CANCELLED);
}

// Writing three frames as a.bmp: frame k > 0 goes to "a" + "%4d" + ".bmp";
// in mode 2 an existing name gets "-1", "-2" ... before the extension.
TEST(ImageFile, PerFrameNamesAndOverwriteModes) {
  TempDir dir;
  const fs::path target = dir / "a.bmp";
  const auto original = std::vector<uint8_t>{'o', 'l', 'd'};
  auto request = [&] {
    CImageFileRequest r;
    r.m_strFileName = target.string();
    for (unsigned k = 0; k < 3; ++k) AddFrame(r, Picture(6, 5, k + 1));
    return r;
  };

  WriteFileBytes(target, original);
  CImageFileRequest refuse = request();
  EXPECT_EQ(WriteImageFile(&refuse, OVERWRITE_REFUSE, nullptr, nullptr), IMAGEIO_FILE_EXISTS);
  EXPECT_EQ(ReadFileBytes(target), original);
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"a.bmp"}));

  CImageFileRequest renumber = request();
  ASSERT_EQ(WriteImageFile(&renumber, OVERWRITE_RENUMBER, nullptr, nullptr), IMAGEIO_OK);
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"a   1.bmp", "a   2.bmp", "a-1.bmp", "a.bmp"}));
  EXPECT_EQ(renumber.m_strSavedName, (dir / "a   2.bmp").string());
  EXPECT_EQ(ReadFileBytes(target), original);
  for (const auto& [name, k] : std::vector<std::pair<std::string, int>>{{"a-1.bmp", 0}, {"a   1.bmp", 1}, {"a   2.bmp", 2}}) {
    CImageFileRequest r;
    r.m_strFileName = (dir / name).string();
    ASSERT_EQ(ReadImageFile(&r), IMAGEIO_OK) << name;
    EXPECT_EQ(CompareRgb(r.m_frames[0].m_image, renumber.m_frames[size_t(k)].m_image), "") << name;
  }

  // Mode 0 stops at the first per-frame name that exists; earlier files stay.
  fs::remove(target);
  CImageFileRequest refuseLater = request();
  EXPECT_EQ(WriteImageFile(&refuseLater, OVERWRITE_REFUSE, nullptr, nullptr), IMAGEIO_FILE_EXISTS);
  EXPECT_TRUE(fs::exists(target));
  EXPECT_EQ(refuseLater.m_strSavedName, target.string());

  // Mode 1 replaces them all.
  CImageFileRequest replace = request();
  ASSERT_EQ(WriteImageFile(&replace, OVERWRITE_REPLACE, nullptr, nullptr), IMAGEIO_OK);
  CImageFileRequest r;
  r.m_strFileName = (dir / "a   2.bmp").string();
  ASSERT_EQ(ReadImageFile(&r), IMAGEIO_OK);
  EXPECT_EQ(CompareRgb(r.m_frames[0].m_image, replace.m_frames[2].m_image), "");
  EXPECT_FALSE(HasTempFiles(dir.path()));
}

TEST(ImageFile, EmptyFramesWriteNoFileAndLaterFramesKeepTheirIndex) {
  TempDir dir;
  CImageFileRequest w;
  w.m_strFileName = (dir / "f.bmp").string();
  AddFrame(w, Picture(4, 4));
  w.m_frames.emplace_back();  // empty
  AddFrame(w, Picture(4, 4, 9));
  ASSERT_EQ(WriteImageFile(&w, OVERWRITE_REFUSE, nullptr, nullptr), IMAGEIO_OK);
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"f   2.bmp", "f.bmp"}));
}

// A later frame (or page) without pixels makes no file, and the write says
// so, naming it and the file not written, whichever way it is written.
TEST(ImageFile, AnEmptyLaterFrameOrPageIsSaidNotLeftOutUnsaid) {
  for (const bool pages : {false, true})
    for (const bool twoHalves : {false, true}) {
      SCOPED_TRACE(std::string(pages ? "pages" : "frames") + (twoHalves ? ", encoded, then named" : ", written at once"));
      TempDir dir;
      CImageFileRequest w;
      w.m_strFileName = (dir / "nf.png").string();
      w.m_nWidth = 4;
      w.m_nHeight = 4;
      AddFrame(w, Picture(4, 4));
      w.m_frames.emplace_back();  // a new frame left empty
      AddFrame(w, Picture(4, 4, 9));
      for (CAnimFrame& frame : w.m_frames) frame.m_bPage = pages;
      RecordingMessageSink sink;
      EXPECT_EQ(WriteAtOnceOrInTwoHalves(w, twoHalves, OVERWRITE_REPLACE), IMAGEIO_OK);
      EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"nf   2.png", "nf.png"}));
      ASSERT_EQ(sink.messages.size(), 1u);
      EXPECT_EQ(sink.messages[0].first, MESSAGE_WARNING);
      EXPECT_EQ(sink.messages[0].second,
                std::string(pages ? "Page" : "Frame") + " 2 of 3 is empty, so \"nf   1.png\" was not written.");
    }
}

// A write whose every frame is without pixels writes nothing, so it is no
// success: it says why, whichever way it is written, and a file already at
// the name stays as it was.
TEST(ImageFile, AWriteOfNothingButEmptyFramesFailsWithItsCause) {
  const struct {
    const char* name;
    int frames;
  } cases[] = {{"one.jpg", 1}, {"one.png", 1}, {"one.bmp", 1}, {"three.tif", 3}};
  for (const auto& c : cases) {
    for (const bool twoHalves : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (twoHalves ? ", encoded, then named" : ", written at once"));
      TempDir dir;
      const std::string path = (dir / c.name).string();
      WriteFileBytes(path, {'o', 'l', 'd'});
      CImageFileRequest w;
      w.m_strFileName = path;
      w.m_nWidth = 40;
      w.m_nHeight = 30;
      w.m_frames.resize(static_cast<size_t>(c.frames));  // canvases without pixels
      IMAGE_SAVE_OPTIONS options;
      int rc;
      std::string saved = "unchanged";
      if (twoHalves) {
        CEncodedImageWrite encoded;
        EncodeImageFile(w, &options.gif, &options.jpeg, RGBQUAD{}, encoded);
        rc = CommitImageFile(encoded, saved);
      } else {
        rc = WriteImageFile(&w, OVERWRITE_REPLACE, &options.gif, &options.jpeg);
        saved = w.m_strSavedName;
      }
      EXPECT_EQ(rc, IMAGEIO_EMPTY_PICTURE);
      ASSERT_NE(GetResultText(rc), nullptr);
      EXPECT_STREQ(GetResultText(rc), "The picture is empty, so there is nothing to write.");
      EXPECT_TRUE(twoHalves ? saved == "unchanged" : saved.empty()) << saved;
      EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{c.name});
      EXPECT_EQ(ReadFileBytes(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
    }
  }
}

// Frames go one to a file, the first under the name itself: with the first
// frame empty the named file would keep what it held while the later
// frames' files appeared. Such a write writes no file at all and fails with
// the first frame as its cause, whichever way it is written; a GIF of all
// its frames into the one file starts with the first frame that has pixels.
TEST(ImageFile, AWriteWithAnEmptyFirstFrameWritesNothingAndSaysWhy) {
  const char* const names[] = {"three.bmp", "three.png", "three.tif", "three.jpg", "three.gif"};
  for (const char* name : names) {
    for (const bool twoHalves : {false, true}) {
      SCOPED_TRACE(std::string(name) + (twoHalves ? ", encoded, then named" : ", written at once"));
      TempDir dir;
      const std::string path = (dir / name).string();
      WriteFileBytes(path, {'o', 'l', 'd'});
      CImageFileRequest w;
      w.m_strFileName = path;
      w.m_nWidth = 8;
      w.m_nHeight = 6;
      w.m_frames.emplace_back();  // emptied
      AddFrame(w, Picture(8, 6, 2));
      AddFrame(w, Picture(8, 6, 3));
      IMAGE_SAVE_OPTIONS options;
      options.gif.nSaveSingleImage = 1;
      options.gif.nColorConversion = 1;
      int rc;
      std::string saved = "unchanged";
      if (twoHalves) {
        CEncodedImageWrite encoded;
        EncodeImageFile(w, &options.gif, &options.jpeg, RGBQUAD{}, encoded);
        rc = CommitImageFile(encoded, saved);
      } else {
        rc = WriteImageFile(&w, OVERWRITE_REPLACE, &options.gif, &options.jpeg);
        saved = w.m_strSavedName;
      }
      EXPECT_EQ(rc, IMAGEIO_EMPTY_PICTURE);
      ASSERT_NE(GetResultText(rc), nullptr);
      EXPECT_STREQ(GetResultText(rc),
                   "The first frame is empty, so there is nothing to write under this name (each frame goes to a file "
                   "of its own, the first under the name itself).");
      EXPECT_TRUE(twoHalves ? saved == "unchanged" : saved.empty()) << saved;
      EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{name});
      EXPECT_EQ(ReadFileBytes(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
    }
  }
  // One GIF of all the frames: written, from the first frame with pixels.
  TempDir dir;
  CImageFileRequest w;
  w.m_strFileName = (dir / "all.gif").string();
  w.m_nWidth = 8;
  w.m_nHeight = 6;
  w.m_frames.emplace_back();
  AddFrame(w, Picture(8, 6, 2));
  IMAGE_SAVE_OPTIONS options;
  options.gif.nColorConversion = 1;
  ASSERT_EQ(WriteImageFile(&w, OVERWRITE_REPLACE, &options.gif, &options.jpeg), IMAGEIO_OK);
  EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"all.gif"});
}

// The names a write makes, as the save commands check them against a file
// they must not replace unasked.
TEST(ImageFile, OutputNamesAreTheNamedFileThenEachLaterFramesFile) {
  const struct {
    const char* path;
    int frames;
    bool gifSingleImages;
    std::vector<std::string> names;
  } cases[] = {
      {"/d/a.bmp", 3, false, {"/d/a.bmp", "/d/a   1.bmp", "/d/a   2.bmp"}},
      {"/d/a.tif", 1, false, {"/d/a.tif"}},
      {"/d/a.gif", 3, false, {"/d/a.gif"}},
      {"/d/a.gif", 2, true, {"/d/a.gif", "/d/a   1.gif"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ImageFileOutputNames(c.path, c.frames, c.gifSingleImages), c.names) << c.path << " " << c.frames;
}

// A frame placed inside a larger canvas is written as the canvas; BMP keeps
// the uncovered canvas transparent (a 32-bit file with alpha).
TEST(ImageFile, FramesAreFlattenedOntoTheCanvas) {
  TempDir dir;
  CImageFileRequest w;
  w.m_strFileName = (dir / "c.bmp").string();
  AddFrame(w, Picture(4, 3));
  w.m_frames[0].m_nLeft = 2;
  w.m_frames[0].m_nTop = 1;
  w.m_nWidth = 8;
  w.m_nHeight = 6;
  ASSERT_EQ(WriteImageFile(&w, OVERWRITE_REFUSE, nullptr, nullptr), IMAGEIO_OK);
  CImageFileRequest r;
  r.m_strFileName = w.m_strFileName;
  ASSERT_EQ(ReadImageFile(&r), IMAGEIO_OK);
  const CRasterImage& image = r.m_frames[0].m_image;
  ASSERT_EQ(image.GetWidth(), 8);
  ASSERT_TRUE(image.HasValidMask());
  EXPECT_EQ(image.GetMaskRow(0)[0], 0);
  EXPECT_EQ(image.GetMaskRow(1)[2], 255);
  EXPECT_EQ(image.GetRow(1)[6], w.m_frames[0].m_image.GetRow(0)[0]);

  // Not transparent (as for PCX, PICT and JPEG): the stored background.
  WriteProfileInt("Image Document", "Background Color", 0x30201A);
  const CRasterImage flat = FlattenFrameForWrite(w.m_frames[0], 8, 6, false, ImageFileHost().GetBackgroundColor());
  EXPECT_FALSE(flat.HasValidMask());
  EXPECT_EQ(std::vector<uint8_t>(flat.GetRow(0), flat.GetRow(0) + 3), (std::vector<uint8_t>{0x1A, 0x20, 0x30}));
  WriteProfileInt("Image Document", "Background Color", 0);
}

// The pages of a scan differ in size: each is read as a page of its own and
// written whole at its own size, alone, whichever way its files are made.
TEST(ImageFile, EachPageOfAScanIsWrittenWholeAtItsOwnSize) {
  const std::vector<SCAN_PAGE>& pages = ScanPagesOfThreeSizes();
  TempDir dir;
  ASSERT_TRUE(WriteScanOfThreeSizes((dir / "scan.tif").string()));
  CImageFileRequest scan;
  scan.m_strFileName = (dir / "scan.tif").string();
  ASSERT_EQ(ReadImageFile(&scan), IMAGEIO_OK);
  ASSERT_EQ(scan.GetFrameCount(), 3);
  for (size_t k = 0; k < pages.size(); ++k) {
    EXPECT_EQ(scan.m_frames[k].m_image.GetWidth(), pages[k].width) << k;
    EXPECT_EQ(scan.m_frames[k].m_image.GetHeight(), pages[k].height) << k;
  }
  // One file a page, by the one-step write (Save a Copy As) and by the
  // encoded write the batch's workers use; in one GIF, each page a frame
  // that is cleared before the next, on a screen that holds every page.
  const struct {
    const char* ext;
    bool encoded;
  } cases[] = {{".png", false}, {".bmp", false}, {".tif", false}, {".png", true}, {".gif", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ext) + (c.encoded ? " encoded" : ""));
    TempDir out;
    CImageFileRequest w = scan;
    w.m_strFileName = (out / (std::string("p") + c.ext)).string();
    GIF_SAVE_OPTIONS gif;
    if (c.encoded) {
      CEncodedImageWrite encoded;
      EncodeImageFile(w, &gif, nullptr, RGBQUAD{}, encoded);
      ASSERT_EQ(encoded.m_nResult, IMAGEIO_OK);
      std::string saved;
      ASSERT_EQ(CommitImageFile(encoded, saved), IMAGEIO_OK);
    } else {
      ASSERT_EQ(WriteImageFile(&w, OVERWRITE_REFUSE, &gif, nullptr), IMAGEIO_OK);
    }
    if (std::string(c.ext) == ".gif") {
      CImageFileRequest r;
      r.m_strFileName = w.m_strFileName;
      ASSERT_EQ(ReadImageFile(&r), IMAGEIO_OK);
      ASSERT_EQ(r.GetFrameCount(), 3);
      EXPECT_EQ(r.m_nWidth, 20);
      EXPECT_EQ(r.m_nHeight, 14);
      for (size_t k = 0; k < pages.size(); ++k) {
        const CAnimFrame& f = r.m_frames[k];
        EXPECT_EQ(f.m_nLeft, 0) << k;
        EXPECT_EQ(f.m_nTop, 0) << k;
        EXPECT_EQ(f.GetDisposal(), 2) << k;  // restore to background
        EXPECT_TRUE(AllOfPageColour(f.m_image, pages[k])) << k;
        EXPECT_EQ(f.m_image.GetWidth(), pages[k].width) << k;
        EXPECT_EQ(f.m_image.GetHeight(), pages[k].height) << k;
      }
      continue;
    }
    const std::vector<std::string> files = {"p", "p   1", "p   2"};
    EXPECT_EQ(Listing(out.path()).size(), 3u);
    for (size_t k = 0; k < pages.size(); ++k) {
      CImageFileRequest r;
      r.m_strFileName = (out / (files[k] + c.ext)).string();
      ASSERT_EQ(ReadImageFile(&r), IMAGEIO_OK) << k;
      ASSERT_EQ(r.GetFrameCount(), 1) << k;
      EXPECT_EQ(r.m_nWidth, pages[k].width) << k;
      EXPECT_EQ(r.m_nHeight, pages[k].height) << k;
      EXPECT_TRUE(AllOfPageColour(r.m_frames[0].m_image, pages[k])) << k;
    }
  }
}

// A TIFF of one page, and the frames of a GIF, are no pages: they keep the
// canvas they share.
TEST(ImageFile, OnePageAndAnimationFramesAreNoPages) {
  TempDir dir;
  ASSERT_TRUE(WritePagesTiff((dir / "one.tif").string(), {MakeSolidPicture(6, 4, 1, 2, 3)}));
  CImageFileRequest one;
  one.m_strFileName = (dir / "one.tif").string();
  ASSERT_EQ(ReadImageFile(&one), IMAGEIO_OK);
  ASSERT_EQ(one.GetFrameCount(), 1);
  EXPECT_FALSE(one.m_frames[0].m_bPage);
  CImageFileRequest anim;
  anim.m_strFileName = (dir / "a.gif").string();
  AddFrame(anim, Picture(8, 6, 1));
  AddFrame(anim, Picture(4, 3, 2));
  anim.m_nWidth = 8;
  anim.m_nHeight = 6;
  anim.m_frames[1].m_nLeft = 2;
  GIF_SAVE_OPTIONS gif;
  ASSERT_EQ(WriteImageFile(&anim, OVERWRITE_REFUSE, &gif, nullptr), IMAGEIO_OK);
  CImageFileRequest r;
  r.m_strFileName = anim.m_strFileName;
  ASSERT_EQ(ReadImageFile(&r), IMAGEIO_OK);
  ASSERT_EQ(r.GetFrameCount(), 2);
  EXPECT_EQ(r.m_nWidth, 8);
  EXPECT_EQ(r.m_frames[1].m_nLeft, 2);
  EXPECT_EQ(r.m_frames[1].GetDisposal(), 0);
  for (const CAnimFrame& f : r.m_frames) EXPECT_FALSE(f.m_bPage);
}

// Indexed frames: the uncovered canvas holds the palette index nearest to
// the background and is transparent; a frame covering the canvas without a
// mask stays without one.
TEST(ImageFile, IndexedFramesFlattenWithTheNearestBackgroundIndex) {
  CAnimFrame frame;
  frame.m_image.Create(2, 2, 8);
  RGBQUAD* pal = frame.m_image.GetWritablePalette();
  for (int i = 0; i < 256; ++i) pal[i] = MakeRGBQuad(uint8_t(i), 0, 0);
  for (int i = 0; i < 4; ++i) frame.m_image.GetWritableBits()[i] = uint8_t(200 + i);
  frame.m_nLeft = 1;
  frame.m_nTop = 1;
  const CRasterImage flat = FlattenFrameForWrite(frame, 3, 3, true, MakeRGBQuad(7, 0, 0));
  ASSERT_EQ(flat.GetBitsPerPixel(), 8);
  ASSERT_TRUE(flat.HasValidMask());
  EXPECT_EQ(flat.GetRow(0)[0], 7);
  EXPECT_EQ(flat.GetRow(1)[1], 200);
  EXPECT_EQ(flat.GetRow(2)[2], 203);
  EXPECT_EQ(flat.GetMaskRow(0)[0] & 0x80, 0);
  EXPECT_EQ(flat.GetMaskRow(1)[0] & 0x40, 0x40);
  frame.m_nLeft = frame.m_nTop = 0;
  const CRasterImage whole = FlattenFrameForWrite(frame, 2, 2, false, MakeRGBQuad(7, 0, 0));
  EXPECT_FALSE(whole.HasValidMask());
  EXPECT_TRUE(FlattenFrameForWrite(CAnimFrame(), 2, 2, true, RGBQUAD{}).IsEmpty());
}

TEST(ImageFile, GifWithoutImagesIsCorruptBeforeAnyReaderRuns) {
  TempDir dir;
  const std::vector<uint8_t> gif{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B};
  WriteFileBytes(dir / "empty.gif", gif);
  CImageFileRequest r;
  r.m_strFileName = (dir / "empty.gif").string();
  EXPECT_EQ(ReadImageFile(&r), IMAGEIO_CORRUPT);
  EXPECT_TRUE(r.m_frames.empty());
  EXPECT_EQ(GetImageFileFrameCount((dir / "empty.gif").string()), 0);
}

// A successful save replaces the target in one rename: a reader that holds
// the old file open keeps the old content, the new file keeps the old mode,
// and a symbolic link keeps pointing at the replaced file.
TEST(ImageFileSave, ReplacesInOneStepKeepingModeAndLinks) {
  TempDir dir;
  const fs::path target = dir / "t.bmp";
  CImageFileRequest w;
  w.m_strFileName = target.string();
  AddFrame(w, Picture(5, 5));
  ASSERT_EQ(WriteImageFile(&w, OVERWRITE_REPLACE, nullptr, nullptr), IMAGEIO_OK);
  const auto first = ReadFileBytes(target);
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  FILE* held = std::fopen(target.c_str(), "rb");
  ASSERT_NE(held, nullptr);
  struct stat before;
  ::stat(target.c_str(), &before);

  w.m_frames[0].m_image = Picture(7, 7, 4);
  w.m_nWidth = w.m_nHeight = 7;
  ASSERT_EQ(WriteImageFile(&w, OVERWRITE_REPLACE, nullptr, nullptr), IMAGEIO_OK);
  struct stat after;
  ::stat(target.c_str(), &after);
  EXPECT_NE(before.st_ino, after.st_ino);
  EXPECT_EQ(after.st_mode & 0777, 0640u);
  std::vector<uint8_t> old(first.size());
  EXPECT_EQ(std::fread(old.data(), 1, old.size(), held), first.size());
  EXPECT_EQ(old, first);
  std::fclose(held);

  fs::create_symlink("t.bmp", dir / "link.bmp");
  w.m_strFileName = (dir / "link.bmp").string();
  ASSERT_EQ(WriteImageFile(&w, OVERWRITE_REPLACE, nullptr, nullptr), IMAGEIO_OK);
  EXPECT_TRUE(fs::is_symlink(dir / "link.bmp"));
  EXPECT_FALSE(HasTempFiles(dir.path()));
}

TEST(ImageFileSave, ReadOnlyTargetIsRefusedWithTheMessageAndKept) {
  TempDir dir;
  const fs::path target = dir / "ro.bmp";
  const std::vector<uint8_t> original{'k', 'e', 'e', 'p'};
  WriteFileBytes(target, original);
  ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
  RecordingMessageSink sink;
  CImageFileRequest w;
  w.m_strFileName = target.string();
  AddFrame(w, Picture(5, 5));
  EXPECT_EQ(WriteImageFile(&w, OVERWRITE_REPLACE, nullptr, nullptr), IMAGEIO_FAILED);
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0],
            std::make_pair(int(MESSAGE_ERROR), "File save failed: The file may be read-only or in use by other "
                                               "application. Cannot write " + target.string() + ": no permission."));
  EXPECT_EQ(ReadFileBytes(target), original);
  EXPECT_FALSE(HasTempFiles(dir.path()));
  ::chmod(target.c_str(), 0644);
}

TEST(ImageFileSave, ReadOnlyFolderFailsWithTheMessageAndLeavesNothing) {
  TempDir dir;
  const fs::path folder = dir / "locked";
  fs::create_directory(folder);
  const fs::path target = folder / "x.bmp";
  const std::vector<uint8_t> original{'k', 'e', 'e', 'p'};
  WriteFileBytes(target, original);
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  RecordingMessageSink sink;
  CImageFileRequest w;
  w.m_strFileName = target.string();
  AddFrame(w, Picture(5, 5));
  EXPECT_EQ(WriteImageFile(&w, OVERWRITE_REPLACE, nullptr, nullptr), IMAGEIO_FAILED);
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].second, "File save failed: Cannot write " + target.string() + ": no permission.");
  ::chmod(folder.c_str(), 0755);
  EXPECT_EQ(ReadFileBytes(target), original);
  EXPECT_EQ(Listing(folder), (std::vector<std::string>{"x.bmp"}));
}

// A full disk: the child may write no more than a few kilobytes (SIGXFSZ
// ignored, so writes fail with EFBIG). Exit status 0 means the save failed
// with the right code and message.
TEST(ImageFileSave, FullDiskFailsWithTheMessageAndKeepsTheOldFile) {
  TempDir dir;
  const fs::path target = dir / "big.bmp";
  const std::vector<uint8_t> original(1000, 'k');
  WriteFileBytes(target, original);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {8192, 8192};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    RecordingMessageSink sink;
    CImageFileRequest w;
    w.m_strFileName = target.string();
    AddFrame(w, Picture(200, 100));
    const int rc = WriteImageFile(&w, OVERWRITE_REPLACE, nullptr, nullptr);
    const bool message = sink.messages.size() == 1 && sink.messages[0].first == MESSAGE_ERROR &&
                         sink.messages[0].second == "File save failed: The disk is either full or write-protected. "
                                                    "Cannot write " + target.string() + ": the file is too large for the disk.";
    ::_exit(rc == IMAGEIO_FAILED && message ? 0 : 10 + rc);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFileBytes(target), original);
  EXPECT_FALSE(HasTempFiles(dir.path()));
}

// Runs `body` in a forked child and gives its exit status (77: skipped).
int InChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) ::_exit(body());
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The one message of a failed save, or what went wrong instead (for the
// child's report): "" when the save failed with IMAGEIO_FAILED and exactly
// `expected`.
bool SaveFailsWith(const fs::path& target, const std::string& expected) {
  RecordingMessageSink sink;
  CImageFileRequest w;
  w.m_strFileName = target.string();
  AddFrame(w, Picture(200, 100));
  const int rc = WriteImageFile(&w, OVERWRITE_REPLACE, nullptr, nullptr);
  const bool ok = rc == IMAGEIO_FAILED && sink.messages.size() == 1 && sink.messages[0].first == MESSAGE_ERROR &&
                  sink.messages[0].second == expected;
  if (!ok) {
    std::fprintf(stderr, "%s: result %d\n", target.filename().c_str(), rc);
    for (const auto& m : sink.messages) std::fprintf(stderr, "  message: %s\n", m.second.c_str());
  }
  return ok;
}

// Every writer stops at a write the system refuses, and the one message
// names the file and the system's cause, never a writer's own "Write Error"
// or "Unknown error": a file size limit here (EFBIG), a full disk below.
TEST(ImageFileSave, EveryFormatNamesTheRefusedWriteAndItsCause) {
  for (const char* name : {"a.bmp", "a.png", "a.jpg", "a.gif", "a.tif", "a.tga", "a.pcx", "a.pct"}) {
    TempDir dir;
    const fs::path target = dir / name;
    const int status = InChild([&] {
      ::signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit = {2048, 2048};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      return SaveFailsWith(target, "File save failed: The disk is either full or write-protected. Cannot write " +
                                       target.string() + ": the file is too large for the disk.")
                 ? 0
                 : 1;
    });
    EXPECT_EQ(status, 0) << name;
    EXPECT_FALSE(HasTempFiles(dir.path())) << name;
  }
}

// A real full disk: a small memory file system mounted in a private mount
// namespace of a child (skipped where mounting is refused).
TEST(ImageFileSave, FullDiskNamesTheFullDisk) {
  TempDir dir;
  const fs::path mountPoint = dir / "small";
  fs::create_directory(mountPoint);
  const int status = InChild([&] {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=16k") != 0)
      return 77;
    // Fill the disk to its last block.
    {
      FILE* filler = std::fopen((mountPoint / "filler").c_str(), "wb");
      if (!filler) return 2;
      const std::vector<char> block(512, 'f');
      while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
      }
      std::fclose(filler);
    }
    int failures = 0;
    for (const char* name : {"full.png", "full.jpg", "full.bmp"}) {
      const fs::path target = mountPoint / name;
      if (!SaveFailsWith(target, "File save failed: The disk is either full or write-protected. Cannot write " +
                                     target.string() + ": the disk is full."))
        ++failures;
    }
    return failures == 0 ? 0 : 1;
  });
  if (status == 77) GTEST_SKIP() << "no private mount of a small file system here";
  EXPECT_EQ(status, 0);
}

// Causes that are not the disk's are named as they are.
TEST(ImageFileSave, OtherCausesAreNamedNotTakenForAFullDisk) {
  TempDir dir;
  // A name longer than a folder takes, shortened in the middle so that the
  // cause after it stays in sight.
  const fs::path longName = dir / (std::string(300, 'n') + ".png");
  const std::string shown = ShortShownName(longName.string(), kShortPathCharacters);
  EXPECT_EQ(shown.substr(shown.size() - 8), "nnnn.png");
  EXPECT_TRUE(SaveFailsWith(longName, "File save failed: Cannot write " + shown + ": the file name is too long."));
  const fs::path target = dir / "open.png";
  const int status = InChild([&] {
    // No descriptor left for the temporary file.
    const int lowest = ::dup(0);
    if (lowest < 0) return 2;
    ::close(lowest);
    struct rlimit limit = {static_cast<rlim_t>(lowest), static_cast<rlim_t>(lowest)};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 3;
    return SaveFailsWith(target, "File save failed: Cannot write " + target.string() + ": too many files are open.")
               ? 0
               : 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(HasTempFiles(dir.path()));
}

// A file the system will not open for reading fails with its cause.
TEST(ImageFile, ReadingNamesTheSystemsCause) {
  TempDir dir;
  std::string deep = dir.path().string();
  while (deep.size() < 4455) deep += "/" + std::string(200, 'd');
  deep += "/deep.jpg";
  CImageFileRequest r;
  r.m_strFileName = deep;
  EXPECT_EQ(ReadImageFile(&r), IMAGEIO_SYSTEM_ERROR);
  EXPECT_STREQ(GetResultText(IMAGEIO_SYSTEM_ERROR), "The file name is too long.");
  WriteFileBytes(dir / "a.png", {1, 2, 3});
  const int status = InChild([&] {
    const int lowest = ::dup(0);
    if (lowest < 0) return 2;
    ::close(lowest);
    struct rlimit limit = {static_cast<rlim_t>(lowest), static_cast<rlim_t>(lowest)};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 3;
    CImageFileRequest request;
    request.m_strFileName = (dir / "a.png").string();
    if (ReadImageFile(&request) != IMAGEIO_SYSTEM_ERROR) return 4;
    return std::string(GetResultText(IMAGEIO_SYSTEM_ERROR)) == "Too many files are open." ? 0 : 5;
  });
  EXPECT_EQ(status, 0);
}

// The address space this process has mapped, in bytes (0 when unknown).
rlim_t AddressSpaceInUse() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[256];
  unsigned long kib = 0;
  while (std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmSize: %lu kB", &kib) == 1) break;
  std::fclose(status);
  return static_cast<rlim_t>(kib) * 1024;
}

// A read that runs out of memory fails saying so, never succeeds with the
// pages it had room for: a many-page scan read with far less address space
// left than its pages need.
TEST(ImageFile, AReadThatRunsOutOfMemoryFailsSayingSo) {
  if (testing_support::kAddressSanitizer)
    GTEST_SKIP() << "the sanitizer's shadow memory needs the address space this test limits";
  TempDir dir;
  constexpr int kPages = 60;  // 3 MiB a page
  ASSERT_TRUE(WriteManyPageTiff((dir / "scan.tif").string(), kPages, 1024, 1024, COMPRESSION_ADOBE_DEFLATE));
  const int status = InChild([&] {
    const rlim_t used = AddressSpaceInUse();
    if (used == 0) return 77;
    const struct rlimit limit = {used + (48 << 20), used + (48 << 20)};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) return 3;
    CImageFileRequest request;
    request.m_strFileName = (dir / "scan.tif").string();
    const int rc = ReadImageFile(&request);
    if (rc == IMAGEIO_OK) return request.m_frames.size() == kPages ? 4 : 5;  // 5: fewer pages taken for all
    if (rc != IMAGEIO_NO_MEMORY) return 10 + rc;
    if (!request.m_frames.empty()) return 6;
    return std::string(GetResultText(IMAGEIO_NO_MEMORY)) == "Not enough memory !" ? 0 : 7;
  });
  if (status == 77) GTEST_SKIP() << "the address space in use is not known";
  EXPECT_EQ(status, 0);
}

TEST(ImageFileSave, WriterCancelKeepsTheOldFileAndRemovesTheTemporary) {
  TempDir dir;
  const fs::path target = dir / "c.bmp";
  const std::vector<uint8_t> original{'o', 'l', 'd'};
  WriteFileBytes(target, original);
  static int polls;
  polls = 0;
  CImageFileRequest w;
  w.m_strFileName = target.string();
  w.m_pfnCancel = [] { return ++polls > 3; };  // the front end asks once, the writer per row
  AddFrame(w, Picture(8, 40));
  EXPECT_EQ(WriteImageFile(&w, OVERWRITE_REPLACE, nullptr, nullptr), IMAGEIO_CANCELLED);
  EXPECT_EQ(ReadFileBytes(target), original);
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"c.bmp"}));
}

// A write of several pages in two halves (encoded ahead, named later) names
// all of its pages or none: a page that fails, a name refused half-way or a
// stop between or inside the pages leaves no page and no temporary file.
// Each case runs in a child process (one of them limits the file size).
std::string g_pageFolder;
bool g_pageStop = false;
bool StopFlag() { return g_pageStop; }
void StopAfterTheFirstPage(int done, int total) { g_pageStop = g_pageStop || (total > 0 && done >= total); }
bool StopOnceAFileExists() { return !Listing(g_pageFolder).empty(); }

CRasterImage Noise(int w, int h) { return MakeNoisePicture(w, h, 12345); }

TEST(ImageFileEncoded, APageThatFailsLeavesNoPageOfItsFile) {
  const struct {
    const char* name;
    std::string title;  // before the extension
    const char* ext;
    CANCELPROC cancel;
    PROGRESSPROC progress;
    rlim_t fileSizeLimit;  // 0: none
    int result;
    bool message;  // one error naming the failing page
  } cases[] = {
      {"the disk fills at the last page", "p", ".png", nullptr, nullptr, 64 * 1024, IMAGEIO_FAILED, true},
      {"the second page's name is too long", std::string(251, 'n'), ".png", nullptr, nullptr, 0, IMAGEIO_FAILED, true},
      {"stopped once the first page is written", "s", ".png", StopFlag, StopAfterTheFirstPage, 0, IMAGEIO_CANCELLED,
       false},
      {"stopped while a page is written", "t", ".tif", StopOnceAFileExists, nullptr, 0, IMAGEIO_CANCELLED, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    g_pageFolder = dir.path().string();
    g_pageStop = false;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (c.fileSizeLimit) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {c.fileSizeLimit, c.fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      RecordingMessageSink sink;
      CImageFileRequest w;
      w.m_strFileName = (dir / (c.title + c.ext)).string();
      w.m_pfnCancel = c.cancel;
      w.m_pfnProgress = c.progress;
      AddFrame(w, Picture(4, 4, 1));
      AddFrame(w, Picture(4, 4, 2));
      AddFrame(w, Noise(256, 256));  // some 200 KB however it is coded
      int rc;
      {
        CEncodedImageWrite encoded;  // dropped, as a run drops it: its temporary files go
        EncodeImageFile(w, nullptr, nullptr, RGBQUAD{}, encoded);
        std::string saved;
        rc = CommitImageFile(encoded, saved);
      }
      const bool said = sink.messages.size() == 1 && sink.messages[0].first == MESSAGE_ERROR;
      ::_exit(rc != c.result ? 10 : said != c.message ? 11 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{});
  }
}

// A stop while a frame is composed onto a large canvas (an indexed frame asks
// every 64 rows) ends the write as stopped, in both ways of writing, and
// leaves nothing behind.
int g_composePolls = 0;
bool StopOnTheThirdPoll() { return ++g_composePolls >= 3; }  // the front end, then rows 0 and 64
int g_writtenRows = 0;
void CountWrittenRows(int, int) { ++g_writtenRows; }

TEST(ImageFileEncoded, AStopWhileTheFrameIsComposedIsNoSuccess) {
  for (const bool twoHalves : {false, true}) {
    SCOPED_TRACE(twoHalves ? "encoded, then named" : "written at once");
    TempDir dir;
    CImageFileRequest w;
    w.m_strFileName = (dir / "dot.png").string();
    w.m_frames.emplace_back();
    ASSERT_TRUE(w.m_frames[0].m_image.Create(1, 1, 8));
    w.m_nWidth = 300;
    w.m_nHeight = 300;
    w.m_pfnCancel = StopOnTheThirdPoll;
    w.m_pfnProgress = CountWrittenRows;
    g_composePolls = 0;
    g_writtenRows = 0;
    EXPECT_EQ(WriteAtOnceOrInTwoHalves(w, twoHalves, OVERWRITE_RENUMBER), IMAGEIO_CANCELLED);
    EXPECT_EQ(g_writtenRows, 0);  // the writer never began
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{});
  }
}

// What encoding takes beside the request: a frame composed onto the canvas
// with its mask, and the writer's copy, for the largest frame; nothing where
// the frame is the canvas itself or the format writes frames as they are.
TEST(ImageFileEncoded, EncodeBytesTable) {
  auto masked = [](CRasterImage image) {
    EXPECT_TRUE(image.CreateMask());
    return image;
  };
  const int64_t dot8 = 2 * (RowBytes(100, 8) + RowBytes(100, 1)) * 50;
  const int64_t rgb = 2 * (RowBytes(100, 24) + RowBytes(100, 8)) * 50;
  const struct {
    const char* name;
    const char* output;
    std::vector<std::pair<CRasterImage, int>> frames;  // image, left
    int64_t bytes;
  } cases[] = {
      {"dots to a format with frames", "a.gif", {{Picture(1, 1), 3}}, 0},
      {"a picture that is the canvas", "a.jpg", {{Picture(100, 50), 0}}, 0},
      {"a masked picture that is the canvas, kept transparent", "a.png", {{masked(Picture(100, 50)), 0}}, 0},
      {"a masked picture that is the canvas, composed", "a.jpg", {{masked(Picture(100, 50)), 0}}, rgb},
      {"a picture moved on the canvas", "a.tif", {{Picture(100, 50), 1}}, rgb},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CImageFileRequest r;
    r.m_nWidth = 100;
    r.m_nHeight = 50;
    for (const auto& [image, left] : c.frames) {
      r.m_frames.emplace_back();
      r.m_frames.back().m_image = image;
      r.m_frames.back().m_nLeft = static_cast<int16_t>(left);
    }
    EXPECT_EQ(EstimateEncodeBytes(r, c.output), c.bytes);
  }
  // Indexed dots: the largest composed frame counts, once.
  CImageFileRequest dots;
  dots.m_nWidth = 100;
  dots.m_nHeight = 50;
  for (int i = 0; i < 3; ++i) {
    dots.m_frames.emplace_back();
    ASSERT_TRUE(dots.m_frames.back().m_image.Create(1, 1, i == 1 ? 8 : 1));
  }
  EXPECT_EQ(EstimateEncodeBytes(dots, "a.png"), dot8);
  EXPECT_EQ(EstimateEncodeBytes(dots, "a.gif"), 0);
}

}  // namespace
