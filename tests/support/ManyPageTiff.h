#pragma once
// A TIFF of many pages, written with libtiff: what a scanner's document
// feeder makes. Used by the browser's thumbnail tests and benchmark; its
// page fields serve the other TIFFs the tests and benchmarks write.

#include <tiffio.h>

#include <string>
#include <vector>

#include "imaging/RasterImage.h"

namespace testing_support {

// A picture of flat 32 x 32 blocks whose colours follow the seed (it
// compresses well).
inline CRasterImage MakeBlockPicture(int width, int height, unsigned seed) {
  CRasterImage image;
  if (!image.Create(width, height, 24)) return image;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image.GetWritableBits() + static_cast<int64_t>(y) * image.GetStride();
    for (int x = 0; x < width; ++x) {
      row[3 * x] = static_cast<uint8_t>((x / 32) * 16 + seed * 40);
      row[3 * x + 1] = static_cast<uint8_t>((y / 32) * 16 + seed * 10);
      row[3 * x + 2] = static_cast<uint8_t>(((x / 32 + y / 32) % 2) * 160 + seed * 5);
    }
  }
  return image;
}

// The fields of a page of 8-bit RGB samples, interleaved, as written next.
inline void SetRgb24Fields(TIFF* tif, uint32_t width, uint32_t height, uint16_t compression) {
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
}

// Writes `pages` 24-bit pages of width x height to path, eight pictures of
// blocks in turn (MakeBlockPicture, seeds 0 to 7), with the compression
// given (COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE...).
// True when every page was written.
inline bool WriteManyPageTiff(const std::string& path, int pages, int width, int height, uint16_t compression) {
  std::vector<CRasterImage> pictures;
  for (unsigned seed = 0; seed < 8; ++seed) pictures.push_back(MakeBlockPicture(width, height, seed));
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return false;
  bool written = true;
  for (int page = 0; page < pages && written; ++page) {
    const CRasterImage& picture = pictures[static_cast<size_t>(page) % pictures.size()];
    SetRgb24Fields(tif, width, height, compression);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tif, TIFFTAG_PAGENUMBER, page, pages);
    for (int y = 0; y < height && written; ++y)
      written = TIFFWriteScanline(tif, const_cast<uint8_t*>(picture.GetRow(y)), static_cast<uint32_t>(y), 0) == 1;
    written = written && TIFFWriteDirectory(tif) == 1;
  }
  TIFFClose(tif);
  return written;
}

// The layout of one uncompressed page: size, bits per sample, samples per
// pixel, photometric interpretation and sample format.
struct TIFF_PAGE_LAYOUT {
  uint32_t width, height;
  uint16_t bitsPerSample, samplesPerPixel, photometric;
  uint16_t sampleFormat = SAMPLEFORMAT_UINT;
};

// Writes uncompressed pages of the layouts given, in order (a palette page
// gets a grey colour map, a transparency mask page the subfile type of one).
// The samples count up from the first byte. True when every page was
// written.
inline bool WriteTiffOfLayouts(const std::string& path, const std::vector<TIFF_PAGE_LAYOUT>& pages) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return false;
  bool written = true;
  for (const TIFF_PAGE_LAYOUT& page : pages) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, page.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, page.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, page.bitsPerSample);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, page.samplesPerPixel);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, page.photometric);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, page.sampleFormat);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, page.height);
    if (page.photometric == PHOTOMETRIC_MASK) TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_MASK);
    if (page.samplesPerPixel == 2 && page.photometric <= PHOTOMETRIC_MINISBLACK) {
      const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
      TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    std::vector<uint16_t> map;
    if (page.photometric == PHOTOMETRIC_PALETTE) {
      map.resize(size_t{1} << page.bitsPerSample);
      for (size_t i = 0; i < map.size(); ++i) map[i] = static_cast<uint16_t>(i * 65535 / (map.size() - 1));
      TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
    }
    const size_t rowBytes = (size_t{page.width} * page.samplesPerPixel * page.bitsPerSample + 7) / 8;
    std::vector<uint8_t> data(rowBytes * page.height);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    written = TIFFWriteEncodedStrip(tif, 0, data.data(), static_cast<tmsize_t>(data.size())) >= 0 &&
              TIFFWriteDirectory(tif) == 1;
    if (!written) break;
  }
  TIFFClose(tif);
  return written;
}

// Writes one uncompressed page of width x height of the layout given
// (WriteTiffOfLayouts). True when the page was written.
inline bool WriteTiffOfLayout(const std::string& path, uint32_t width, uint32_t height, uint16_t bitsPerSample,
                              uint16_t samplesPerPixel, uint16_t photometric,
                              uint16_t sampleFormat = SAMPLEFORMAT_UINT) {
  return WriteTiffOfLayouts(path, {{width, height, bitsPerSample, samplesPerPixel, photometric, sampleFormat}});
}

// A 24-bit picture of one colour.
inline CRasterImage MakeSolidPicture(int width, int height, uint8_t red, uint8_t green, uint8_t blue) {
  CRasterImage image;
  if (!image.Create(width, height, 24)) return image;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image.GetWritableBits() + static_cast<int64_t>(y) * image.GetStride();
    for (int x = 0; x < width; ++x) {
      row[3 * x] = red;
      row[3 * x + 1] = green;
      row[3 * x + 2] = blue;
    }
  }
  return image;
}

// Writes the 24-bit pictures as the pages of one uncompressed TIFF, each at
// its own size (a scan with a landscape page among portrait ones). True when
// every page was written.
inline bool WritePagesTiff(const std::string& path, const std::vector<CRasterImage>& pages) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return false;
  bool written = true;
  for (size_t page = 0; page < pages.size() && written; ++page) {
    const CRasterImage& picture = pages[page];
    const int width = picture.GetWidth(), height = picture.GetHeight();
    SetRgb24Fields(tif, static_cast<uint32_t>(width), static_cast<uint32_t>(height), COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 4);
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tif, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(page), static_cast<uint16_t>(pages.size()));
    for (int y = 0; y < height && written; ++y)
      written = TIFFWriteScanline(tif, const_cast<uint8_t*>(picture.GetRow(y)), static_cast<uint32_t>(y), 0) == 1;
    written = written && TIFFWriteDirectory(tif) == 1;
  }
  TIFFClose(tif);
  return written;
}

// The three pages of a scan whose second page is portrait and third
// landscape, each of its own colour: 16 x 12 red, 10 x 14 green, 20 x 6 blue.
struct SCAN_PAGE {
  int width, height;
  uint8_t red, green, blue;
};
inline const std::vector<SCAN_PAGE>& ScanPagesOfThreeSizes() {
  static const std::vector<SCAN_PAGE> pages = {
      {16, 12, 220, 20, 20}, {10, 14, 20, 200, 20}, {20, 6, 20, 20, 220}};
  return pages;
}
inline bool WriteScanOfThreeSizes(const std::string& path) {
  std::vector<CRasterImage> pictures;
  for (const SCAN_PAGE& p : ScanPagesOfThreeSizes())
    pictures.push_back(MakeSolidPicture(p.width, p.height, p.red, p.green, p.blue));
  return WritePagesTiff(path, pictures);
}

// Whether every pixel of a 24-bit or paletted picture is the page's colour.
inline bool AllOfPageColour(const CRasterImage& image, const SCAN_PAGE& page) {
  const int depth = image.GetBitsPerPixel();
  if (image.IsEmpty() || (depth != 24 && depth != 8 && depth != 4 && depth != 1)) return false;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x) {
      uint8_t r, g, b;
      if (depth == 24) {
        const uint8_t* p = image.GetRow(y) + 3 * x;
        r = p[0], g = p[1], b = p[2];
      } else {
        const uint8_t* row = image.GetRow(y);
        const int index = depth == 8   ? row[x]
                          : depth == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 15
                                       : (row[x / 8] >> (7 - x % 8)) & 1;
        const RGBQUAD& q = image.GetPalette()[index];
        r = q.rgbRed, g = q.rgbGreen, b = q.rgbBlue;
      }
      if (r != page.red || g != page.green || b != page.blue) return false;
    }
  return true;
}

}  // namespace testing_support
