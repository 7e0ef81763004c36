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

// Writes one uncompressed page of width x height of the layout given:
// bits per sample, samples per pixel, photometric interpretation and sample
// format (a palette page gets a grey colour map). The samples count up from
// the first byte. True when the page was written.
inline bool WriteTiffOfLayout(const std::string& path, uint32_t width, uint32_t height, uint16_t bitsPerSample,
                              uint16_t samplesPerPixel, uint16_t photometric,
                              uint16_t sampleFormat = SAMPLEFORMAT_UINT) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return false;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bitsPerSample);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samplesPerPixel);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, sampleFormat);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
  if (samplesPerPixel == 2 && photometric <= PHOTOMETRIC_MINISBLACK) {
    const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
  }
  std::vector<uint16_t> map;
  if (photometric == PHOTOMETRIC_PALETTE) {
    map.resize(size_t{1} << bitsPerSample);
    for (size_t i = 0; i < map.size(); ++i) map[i] = static_cast<uint16_t>(i * 65535 / (map.size() - 1));
    TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
  }
  const size_t rowBytes = (size_t{width} * samplesPerPixel * bitsPerSample + 7) / 8;
  std::vector<uint8_t> data(rowBytes * height);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  const bool written = TIFFWriteEncodedStrip(tif, 0, data.data(), static_cast<tmsize_t>(data.size())) >= 0 &&
                       TIFFWriteDirectory(tif) == 1;
  TIFFClose(tif);
  return written;
}

}  // namespace testing_support
