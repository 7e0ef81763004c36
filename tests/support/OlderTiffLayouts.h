#pragma once
// Sound TIFF files laid out as older writers left them, which libtiff reads
// right while it warns of their layout as it decodes them: LZW strips coded
// the old way, JPEG data in the first TIFF layout for it (compression 6), and
// a JPEG last strip that holds a whole strip's rows.

#include <tiffio.h>

#include <algorithm>
#include <cstdio>  // before jpeglib.h
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unordered_map>
#include <vector>

#include <jpeglib.h>

#include "imaging/RasterImage.h"
#include "tests/support/DamagedPictures.h"
#include "tests/support/ManyPageTiff.h"
#include "tests/support/TestSupport.h"

namespace testing_support {

// LZW data coded as the first LZW writers coded it: codes packed from the
// least significant bit of each byte up, and each code width kept until the
// table has outgrown it (the coding TIFF 6.0 describes widens one code
// earlier and packs from the most significant bit). The data starts with a
// clear code, as libtiff's test for the old coding needs (first byte 0, low
// bit of the second set), and ends with the end-of-information code; the
// table is cleared before it would pass 4093 entries.
inline std::vector<uint8_t> OldStyleLzw(const uint8_t* data, size_t size) {
  constexpr uint32_t kClear = 256, kEnd = 257, kFirst = 258, kFull = 4094;
  std::vector<uint8_t> out;
  uint32_t pending = 0;  // bits not yet put out, lowest first
  int held = 0;
  uint32_t sinceClear = 0;  // codes put out since the last clear code
  const auto put = [&](uint32_t code) {
    // The reader widens its codes once the entries it has made no longer
    // fit: code k after a clear is read with the least width w that holds
    // 257 + k.
    int width = 9;
    while (width < 12 && kEnd + sinceClear >= (1u << width)) ++width;
    pending |= code << held;
    held += width;
    while (held >= 8) {
      out.push_back(static_cast<uint8_t>(pending));
      pending >>= 8;
      held -= 8;
    }
    ++sinceClear;
  };
  std::unordered_map<uint32_t, uint32_t> table;  // prefix code << 8 | byte -> code
  uint32_t next = kFirst;
  const auto clear = [&] {
    put(kClear);
    sinceClear = 0;
    table.clear();
    next = kFirst;
  };
  clear();
  if (size > 0) {
    uint32_t prefix = data[0];
    for (size_t i = 1; i < size; ++i) {
      const uint32_t key = prefix << 8 | data[i];
      const auto found = table.find(key);
      if (found != table.end()) {
        prefix = found->second;
        continue;
      }
      put(prefix);
      table.emplace(key, next++);
      prefix = data[i];
      if (next == kFull) clear();
    }
    put(prefix);
  }
  put(kEnd);
  if (held > 0) out.push_back(static_cast<uint8_t>(pending));
  return out;
}

// Writes `picture` (24 bits) to path as an RGB TIFF in strips of
// `rowsPerStrip` rows, each coded as old-style LZW. True when written.
inline bool WriteOldStyleLzwTiff(const std::filesystem::path& path, const CRasterImage& picture, int rowsPerStrip) {
  const int width = picture.GetWidth(), height = picture.GetHeight();
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return false;
  SetRgb24Fields(tif, static_cast<uint32_t>(width), static_cast<uint32_t>(height), COMPRESSION_LZW);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(rowsPerStrip));
  bool written = true;
  for (int first = 0, strip = 0; first < height && written; first += rowsPerStrip, ++strip) {
    std::vector<uint8_t> samples;
    for (int y = first; y < std::min(height, first + rowsPerStrip); ++y)
      samples.insert(samples.end(), picture.GetRow(y), picture.GetRow(y) + 3 * width);
    std::vector<uint8_t> coded = OldStyleLzw(samples.data(), samples.size());
    written = TIFFWriteRawStrip(tif, static_cast<uint32_t>(strip), coded.data(), static_cast<tmsize_t>(coded.size())) ==
              static_cast<tmsize_t>(coded.size());
  }
  written = written && TIFFWriteDirectory(tif) == 1;
  TIFFClose(tif);
  return written;
}

// `picture` (24 bits) as a baseline JPEG stream of YCbCr without
// subsampling.
inline std::vector<uint8_t> BaselineJpegStream(const CRasterImage& picture, int quality) {
  jpeg_compress_struct c;
  jpeg_error_mgr error;
  c.err = jpeg_std_error(&error);
  jpeg_create_compress(&c);
  unsigned char* memory = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &memory, &size);
  c.image_width = static_cast<JDIMENSION>(picture.GetWidth());
  c.image_height = static_cast<JDIMENSION>(picture.GetHeight());
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  for (int i = 0; i < c.num_components; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(picture.GetRow(static_cast<int>(c.next_scanline)));
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> stream(memory, memory + size);
  jpeg_destroy_compress(&c);
  std::free(memory);
  return stream;
}

// A little-endian TIFF of one page whose data is the JPEG stream `jpeg`
// (YCbCr without subsampling) in the first layout TIFF had for JPEG data
// (compression 6): the whole stream is the page's one strip, and the
// JPEGInterchangeFormat fields point at it too.
inline std::vector<uint8_t> OldStyleJpegTiff(const std::vector<uint8_t>& jpeg, uint32_t width, uint32_t height) {
  std::vector<uint8_t> out = {'I', 'I', 42, 0};
  const auto length = static_cast<uint32_t>(jpeg.size());
  const uint32_t entries = 13;
  const uint32_t ifdAt = 8 + length + (length & 1);
  const uint32_t bitsAt = ifdAt + 2 + 12 * entries + 4;
  AppendLe(out, ifdAt, 4);
  out.insert(out.end(), jpeg.begin(), jpeg.end());
  if (length & 1) out.push_back(0);
  AppendLe(out, entries, 2);
  const auto entry = [&](uint32_t tag, uint32_t type, uint32_t count, uint32_t value) {
    AppendLe(out, tag, 2);
    AppendLe(out, type, 2);
    AppendLe(out, count, 4);
    AppendLe(out, value, 4);  // a SHORT value in the low half, as little-endian files keep it
  };
  entry(256, 4, 1, width);
  entry(257, 4, 1, height);
  entry(258, 3, 3, bitsAt);
  entry(259, 3, 1, 6);  // old-style JPEG
  entry(262, 3, 1, 6);  // YCbCr
  entry(273, 4, 1, 8);
  entry(277, 3, 1, 3);
  entry(278, 4, 1, height);
  entry(279, 4, 1, length);
  entry(284, 3, 1, 1);
  entry(513, 4, 1, 8);  // JPEGInterchangeFormat
  entry(514, 4, 1, length);
  entry(530, 3, 2, 1 | 1 << 16);  // YCbCrSubsampling 1, 1
  AppendLe(out, 0, 4);
  for (int i = 0; i < 3; ++i) AppendLe(out, 8, 2);
  return out;
}

// Writes `picture` (24 bits, its height a multiple of `rowsPerStrip`, itself a
// multiple of 16) to path as a JPEG-compressed TIFF of YCbCr, then makes its
// ImageLength say `height` rows, fewer than the picture's by less than a strip:
// the last strip's JPEG data holds a whole strip's rows, more than the
// picture has left for it, as some writers leave it. True when written.
inline bool WriteJpegTiffWithTallLastStrip(const std::filesystem::path& path, const CRasterImage& picture,
                                           int rowsPerStrip, uint32_t height) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return false;
  SetRgb24Fields(tif, static_cast<uint32_t>(picture.GetWidth()), static_cast<uint32_t>(picture.GetHeight()),
                 COMPRESSION_JPEG);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
  TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 90);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(rowsPerStrip));
  bool written = true;
  for (int y = 0; y < picture.GetHeight() && written; ++y)
    written = TIFFWriteScanline(tif, const_cast<uint8_t*>(picture.GetRow(y)), static_cast<uint32_t>(y), 0) == 1;
  written = written && TIFFWriteDirectory(tif) == 1;
  TIFFClose(tif);
  if (!written) return false;
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  const auto le = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | bytes[at + static_cast<size_t>(i)];
    return v;
  };
  if (bytes.size() < 8 || bytes[0] != 'I') return false;
  const size_t ifd = le(4, 4);
  for (uint32_t i = 0, n = le(ifd, 2); i < n; ++i) {
    const size_t at = ifd + 2 + 12 * i;
    if (le(at, 2) != 257) continue;
    for (int k = 0; k < (le(at + 2, 2) == 3 ? 2 : 4); ++k) bytes[at + 8 + static_cast<size_t>(k)] = static_cast<uint8_t>(height >> (8 * k));
    WriteFileBytes(path, bytes);
    return true;
  }
  return false;
}

}  // namespace testing_support
