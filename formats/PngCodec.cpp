#include "formats/PngCodec.h"

#include <libdeflate.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "base/ImageGeometry.h"
#include "base/MessageReport.h"
#include "base/ResultText.h"
#include "imaging/PaletteFunctions.h"

// The libpng calls run inside small functions that set the library's jump
// point and hold no C++ objects of their own: an error reports its message
// and long-jumps back there. Buffers and images live in the callers, which
// free them on every path.

namespace {

constexpr double kScreenGamma = 2.2;
// libpng leaves a correction this close to 1 undone.
constexpr double kGammaThreshold = 0.05;

// An 8-bit value through the gamma exponent (in 1/100000; 0 leaves it), by
// the rule libpng corrects 8-bit samples with.
uint8_t GammaCorrect8(int value, png_fixed_point exponent) {
  if (exponent <= 0 || value <= 0 || value >= 255) return static_cast<uint8_t>(value);
  return static_cast<uint8_t>(std::floor(255 * std::pow(value / 255.0, exponent * 0.00001) + 0.5));
}

void PngReadProc(png_structp png, png_bytep data, size_t length) {
  auto* stream = static_cast<CBufferedFile*>(png_get_io_ptr(png));
  size_t done = 0;
  while (done < length) {
    const int chunk = static_cast<int>(std::min<size_t>(length - done, 1 << 30));
    const int got = stream->Read(data + done, chunk);
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  // A file that ends early is an error, not silently zero data, and the
  // user is told that cause.
  if (done < length) png_error(png, kCutFileText);
}

void PngWriteProc(png_structp png, png_bytep data, size_t length) {
  auto* stream = static_cast<CBufferedFile*>(png_get_io_ptr(png));
  while (length > 0) {
    const int chunk = static_cast<int>(std::min<size_t>(length, 1 << 30));
    stream->Write(data, chunk);
    data += chunk;
    length -= static_cast<size_t>(chunk);
  }
  // A full disk ends the work instead of compressing into the void; the
  // stream keeps the system's cause, which the file's writer reports.
  if (stream->GetWriteError()) png_longjmp(png, 1);
}

void PngFlushProc(png_structp) {}

[[noreturn]] void PngErrorProc(png_structp png, png_const_charp message) {
  ReportMessage(MESSAGE_ERROR, message ? message : "");
  png_longjmp(png, 1);
}

// A reader's error is the file's damage in libpng's words, except a file
// that ends early and memory that could not be had, which say so themselves.
// The strings live in a scope of their own: png_longjmp skips the
// destructors of everything still alive where it is called.
[[noreturn]] void PngReadErrorProc(png_structp png, png_const_charp message) {
  {
    const std::string words = message ? message : "";
    const bool ownSentence = words == kCutFileText || words.find("memory") != std::string::npos;
    ReportMessage(MESSAGE_ERROR, ownSentence ? words : DamagedDataText(words));
  }
  png_longjmp(png, 1);
}

// libpng's warnings are not shown. While the rows are read they come from
// the image data alone: above all a compressed stream that fails its own
// check (the Adler-32 after the last row), which libpng reports as a warning
// once it has the pixels. A reader that counts them passes this record as
// the library's error pointer; at other times warnings tell of ancillary
// chunks and leave the pixels alone.
struct PngRowWarnings {
  bool readingRows = false;
  int count = 0;
};

// Bytes after the end of the compressed stream, in the IDAT data that holds
// its end: the stream ended, its check held, and every row came out of it
// before them, so they are outside the picture's data and not damage.
bool IsAfterTheStream(png_const_charp message) {
  static const char kExtra[] = "Extra compressed data";
  const size_t length = message ? std::strlen(message) : 0;
  return length >= sizeof kExtra - 1 && std::strcmp(message + length - (sizeof kExtra - 1), kExtra) == 0;
}

void PngWarningProc(png_structp png, png_const_charp message) {
  auto* warnings = static_cast<PngRowWarnings*>(png_get_error_ptr(png));
  if (warnings && warnings->readingRows && !IsAfterTheStream(message)) ++warnings->count;
}

// The user's own cancel leaves libpng without a message: a cancel is no error.
[[noreturn]] void PngCancel(png_structp png, bool* cancelled) {
  *cancelled = true;
  png_longjmp(png, 1);
}

// libpng reads an ancillary chunk whole into a buffer of the size the file
// declares. No block libpng needs for a picture within the size guard comes
// near this cap, so a larger request can only come from a hostile length:
// it is refused, and libpng skips that chunk or fails cleanly.
constexpr png_alloc_size_t kMaxPngAllocation = png_alloc_size_t{64} << 20;
constexpr png_alloc_size_t kMaxPngChunkBytes = png_alloc_size_t{16} << 20;
constexpr png_uint_32 kMaxPngChunkCount = 1000;

png_voidp PngMalloc(png_structp, png_alloc_size_t size) {
  return size > kMaxPngAllocation ? nullptr : std::malloc(size);
}

void PngFree(png_structp, png_voidp block) { std::free(block); }

// Caps decompressed text and profile chunks and their number.
void LimitPngChunks(png_structp png) {
  png_set_chunk_malloc_max(png, kMaxPngChunkBytes);
  png_set_chunk_cache_max(png, kMaxPngChunkCount);
}

// Turns buffering on for the call unless the caller already has it on.
class CBufferScope {
 public:
  explicit CBufferScope(CBufferedFile* stream) : m_stream(stream), m_began(!stream->IsBuffered()) {
    if (m_began) m_stream->BeginBuffer();
  }
  ~CBufferScope() { End(); }
  void End() {
    if (m_began) m_stream->EndBuffer();
    m_began = false;
  }
  CBufferScope(const CBufferScope&) = delete;
  CBufferScope& operator=(const CBufferScope&) = delete;

 private:
  CBufferedFile* m_stream;
  bool m_began;
};

// ---------------------------------------------------------------------------
// Reader.

struct PngReadLayout {
  CBufferedFile* stream;
  // The file as declared.
  png_uint_32 width, height;
  int fileBitDepth, fileColorType;
  // Decisions taken on the declared header.
  bool paletteKey;   // one fully transparent palette entry stays a colour key
  int keyIndex;
  bool grayKey;      // a gray tRNS value becomes a colour key
  int grayKeyValue;
  // The file's own palette, copied before libpng transforms anything: some
  // builds of libpng 1.6 hand back the palette gamma-corrected after
  // png_read_update_info, others the file's entries, so the reader never
  // uses what the library returns there.
  png_color palette[256];
  int paletteCount;
  // The exponent (in 1/100000) that corrects the palette entries, 0 for none.
  png_fixed_point paletteGamma;
  // The layout libpng delivers.
  int passes;
  int bitDepth, colorType;
  size_t rowBytes;
};

// Returns IMAGEIO_OK, IMAGEIO_FAILED after a library error (reported), or
// the size guard's code for a picture too large to hold.
int ReadPngHeaderBody(png_structp png, png_infop info, PngReadLayout* out) {
  if (setjmp(png_jmpbuf(png))) return IMAGEIO_FAILED;
  png_set_read_fn(png, out->stream, PngReadProc);
  LimitPngChunks(png);
  png_read_info(png, info);

  int interlace;
  png_get_IHDR(png, info, &out->width, &out->height, &out->fileBitDepth, &out->fileColorType, &interlace,
               nullptr, nullptr);
  // Refused before libpng sizes its own row buffers for the picture.
  if (out->width > static_cast<png_uint_32>(kMaxImageSide) || out->height > static_cast<png_uint_32>(kMaxImageSide))
    return TooLargeResult(out->width, out->height, 24);
  const int depth = out->fileBitDepth;
  const int type = out->fileColorType;
  out->paletteCount = 0;
  png_colorp entries = nullptr;
  int entryCount = 0;
  if (type == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(png, info, &entries, &entryCount) && entries) {
    out->paletteCount = std::clamp(entryCount, 0, 256);
    std::copy_n(entries, out->paletteCount, out->palette);
  }
  if (depth == 16) png_set_strip_16(png);

  // Gamma only where the file states it; sRGB and iCCP imply 1/2.2, which
  // needs no correction for the screen gamma used here.
  bool gammaCorrected = false;
  double fileGamma = 0;
  if (png_get_valid(png, info, PNG_INFO_gAMA) && png_get_gAMA(png, info, &fileGamma) && fileGamma > 0) {
    png_set_gamma(png, kScreenGamma, fileGamma);
    gammaCorrected = std::fabs(fileGamma * kScreenGamma - 1.0) >= kGammaThreshold;
  }
  out->paletteGamma = 0;
  png_fixed_point fileGammaFixed = 0;
  if (gammaCorrected && png_get_gAMA_fixed(png, info, &fileGammaFixed) && fileGammaFixed > 0) {
    // As libpng rounds it: 1 / (file gamma * screen gamma) in fixed point.
    const double exponent = std::floor(1e15 / (static_cast<double>(fileGammaFixed) * (kScreenGamma * 100000)) + 0.5);
    if (exponent > 0 && exponent < 2147483647.0) out->paletteGamma = static_cast<png_fixed_point>(exponent);
  }

  out->paletteKey = false;
  out->grayKey = false;
  if (png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_bytep alpha = nullptr;
    int count = 0;
    png_color_16p gray = nullptr;
    png_get_tRNS(png, info, &alpha, &count, &gray);
    if (type == PNG_COLOR_TYPE_RGB) {
      png_set_tRNS_to_alpha(png);
    } else if (type == PNG_COLOR_TYPE_PALETTE) {
      int below = 0, partial = 0, first = -1;
      for (int i = 0; i < count && alpha; ++i) {
        if (alpha[i] < 255) {
          ++below;
          if (first < 0) first = i;
        }
        if (alpha[i] > 0 && alpha[i] < 255) ++partial;
      }
      if (below > 1 || partial > 0) {
        png_set_palette_to_rgb(png);
        png_set_tRNS_to_alpha(png);
      } else if (below == 1) {
        out->paletteKey = true;
        out->keyIndex = first;
      }
    } else if (type == PNG_COLOR_TYPE_GRAY && gray) {
      // A 16-bit key or a gamma-corrected gray no longer matches after the
      // transformations: libpng turns the key into alpha exactly instead.
      if (depth == 16 || gammaCorrected) {
        png_set_tRNS_to_alpha(png);
      } else {
        const int levels = (1 << depth) - 1;
        int key = gray->gray;
        if (key > levels) key /= std::max(1, 255 / levels);
        out->grayKey = true;
        out->grayKeyValue = key;
      }
    }
  }

  out->passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  png_uint_32 w, h;
  png_get_IHDR(png, info, &w, &h, &out->bitDepth, &out->colorType, &interlace, nullptr, nullptr);
  out->rowBytes = png_get_rowbytes(png, info);
  return IMAGEIO_OK;
}

enum PngRowConversion {
  kRowsDirect,      // the image row is the PNG row
  kRowsWiden2,      // 2-bit values into 4-bit pixels
  kRowsGrayAlpha,   // gray, alpha into RGB and mask
  kRowsRgbAlpha,    // red, green, blue, alpha into RGB and mask
};

struct PngRowState {
  CRasterImage* image;
  uint8_t* bits;
  int64_t stride;
  uint8_t* mask;
  int64_t maskStride;
  PngRowConversion conversion;
  uint8_t* buffer;   // one row, or every row of an interlaced image
  bool wholeImage;
  size_t rowBytes;
  int32_t width, height;
  int passes;
  CANCELPROC cancel;
  PROGRESSPROC progress;
  int progressDone, progressTotal;
  bool cancelled = false;  // the user stopped the read: not an error
};

void ConvertPngRow(const PngRowState* st, const uint8_t* in, int32_t y) {
  uint8_t* row = st->bits + y * st->stride;
  const int32_t width = st->width;
  switch (st->conversion) {
    case kRowsDirect:
      break;
    case kRowsWiden2:
      for (int32_t x = 0; x < width; ++x) {
        const int v = (in[x >> 2] >> (6 - 2 * (x & 3))) & 3;
        if (x & 1)
          row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & 0xF0) | v);
        else
          row[x >> 1] = static_cast<uint8_t>(v << 4);
      }
      break;
    case kRowsGrayAlpha: {
      uint8_t* m = st->mask + y * st->maskStride;
      for (int32_t x = 0; x < width; ++x, in += 2, row += 3) {
        row[0] = row[1] = row[2] = in[0];
        m[x] = in[1];
      }
      break;
    }
    case kRowsRgbAlpha: {
      uint8_t* m = st->mask + y * st->maskStride;
      for (int32_t x = 0; x < width; ++x, in += 4, row += 3) {
        row[0] = in[0];
        row[1] = in[1];
        row[2] = in[2];
        m[x] = in[3];
      }
      break;
    }
  }
}

void ReportPngProgress(PngRowState* st) {
  ++st->progressDone;
  if (st->progress) st->progress(std::min(st->progressDone, st->progressTotal), st->progressTotal);
}

bool ReadPngRowsBody(png_structp png, PngRowState* st) {
  if (setjmp(png_jmpbuf(png))) return false;
  for (int pass = 0; pass < st->passes; ++pass) {
    for (int32_t y = 0; y < st->height; ++y) {
      uint8_t* target;
      if (st->conversion == kRowsDirect)
        target = st->bits + y * st->stride;
      else if (st->wholeImage)
        target = st->buffer + static_cast<size_t>(y) * st->rowBytes;
      else
        target = st->buffer;
      png_read_row(png, target, nullptr);
      // A single pass converts each row as it comes.
      if (!st->wholeImage && st->conversion != kRowsDirect) ConvertPngRow(st, target, y);
      if (st->cancel && st->cancel()) PngCancel(png, &st->cancelled);
      ReportPngProgress(st);
    }
  }
  return true;
}

bool ReadPngEndBody(png_structp png) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_end(png, nullptr);
  return true;
}

struct PngReadStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngReadStructs() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

bool CreateReadStructs(PngReadStructs& s) {
  s.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, PngReadErrorProc, PngWarningProc, nullptr, PngMalloc,
                                   PngFree);
  if (!s.png) return false;
  s.info = png_create_info_struct(s.png);
  return s.info != nullptr;
}

int ReadPngImage(CCodecJob* job) {
  PngReadStructs s;
  if (!CreateReadStructs(s)) return IMAGEIO_NO_MEMORY;
  CBufferScope buffering(job->m_pStream);

  PngReadLayout layout{};
  layout.stream = job->m_pStream;
  if (const int code = ReadPngHeaderBody(s.png, s.info, &layout); code != IMAGEIO_OK) return code;

  png_textp texts = nullptr;
  const int textCount = png_get_text(s.png, s.info, &texts, nullptr);
  std::string comment;
  for (int i = 0; i < textCount; ++i) {
    if (i) comment += '\n';
    if (texts[i].text) comment.append(texts[i].text, texts[i].itxt_length ? texts[i].itxt_length : texts[i].text_length);
  }

  // The image layout for what libpng delivers.
  const int32_t width = static_cast<int32_t>(std::min<png_uint_32>(layout.width, INT32_MAX));
  const int32_t height = static_cast<int32_t>(std::min<png_uint_32>(layout.height, INT32_MAX));
  int bpp;
  PngRowConversion conversion = kRowsDirect;
  bool withMask = false;
  switch (layout.colorType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
      if (layout.bitDepth == 2) {
        bpp = 4;
        conversion = kRowsWiden2;
      } else if (layout.bitDepth == 1 || layout.bitDepth == 4 || layout.bitDepth == 8) {
        bpp = layout.bitDepth;
      } else {
        return IMAGEIO_CORRUPT;
      }
      break;
    case PNG_COLOR_TYPE_RGB:
      bpp = 24;
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      bpp = 24;
      conversion = kRowsGrayAlpha;
      withMask = true;
      break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      bpp = 24;
      conversion = kRowsRgbAlpha;
      withMask = true;
      break;
    default:
      return IMAGEIO_CORRUPT;
  }
  if (layout.bitDepth != 8 && bpp == 24) return IMAGEIO_CORRUPT;
  // The size guard, before any pixel memory is taken.
  if (const int code = CheckImageGeometry(layout.width, layout.height, bpp); code != IMAGEIO_OK) return code;
  const size_t minRowBytes = static_cast<size_t>(RowBytes(width, layout.bitDepth *
      (conversion == kRowsGrayAlpha ? 2 : conversion == kRowsRgbAlpha ? 4 : bpp == 24 ? 3 : 1)));
  if (layout.rowBytes < minRowBytes) return IMAGEIO_CORRUPT;

  CRasterImage& image = job->m_image;
  if (!image.Create(width, height, bpp)) return IMAGEIO_NO_MEMORY;
  if (withMask && !image.CreateMask()) return IMAGEIO_NO_MEMORY;

  if (layout.colorType == PNG_COLOR_TYPE_PALETTE) {
    RGBQUAD* pal = image.GetWritablePalette();
    const int count = std::min(layout.paletteCount, 1 << layout.bitDepth);
    uint8_t table[256];
    for (int v = 0; v < 256; ++v) table[v] = GammaCorrect8(v, layout.paletteGamma);
    for (int i = 0; i < count; ++i) {
      const png_color& e = layout.palette[i];
      pal[i] = MakeRGBQuad(table[e.red], table[e.green], table[e.blue]);
    }
  } else if (bpp <= 8) {
    RGBQUAD* pal = image.GetWritablePalette();
    const int levels = (1 << layout.bitDepth) - 1;
    for (int i = 0; i <= levels; ++i) {
      const auto v = static_cast<uint8_t>(255 * i / levels);
      pal[i] = MakeRGBQuad(v, v, v);
    }
  }

  PngRowState st{};
  st.image = &image;
  st.bits = image.GetWritableBits();
  st.stride = image.GetStride();
  st.mask = withMask ? image.GetWritableMaskBits() : nullptr;
  st.maskStride = withMask ? image.GetMaskStride() : 0;
  st.conversion = conversion;
  st.rowBytes = layout.rowBytes;
  st.width = width;
  st.height = height;
  st.passes = layout.passes;
  st.cancel = job->m_pfnCancel;
  st.progress = job->m_pfnProgress;
  st.progressTotal = (layout.passes + 1) * height;
  st.wholeImage = conversion != kRowsDirect && layout.passes > 1;
  std::vector<uint8_t> buffer;
  if (conversion != kRowsDirect) {
    const uint64_t bytes = static_cast<uint64_t>(layout.rowBytes) * (st.wholeImage ? static_cast<uint64_t>(height) : 1);
    // Short of memory: the caller names the file with the cause.
    if (bytes > static_cast<uint64_t>(INT32_MAX)) return IMAGEIO_NO_MEMORY;
    try {
      buffer.assign(static_cast<size_t>(bytes), 0);
    } catch (const std::bad_alloc&) {
      return IMAGEIO_NO_MEMORY;
    }
    st.buffer = buffer.data();
  }
  if (!st.bits || (withMask && !st.mask)) return IMAGEIO_NO_MEMORY;

  PngRowWarnings warnings;
  png_set_error_fn(s.png, &warnings, PngReadErrorProc, PngWarningProc);
  warnings.readingRows = true;
  const bool rowsRead = ReadPngRowsBody(s.png, &st);
  warnings.readingRows = false;
  if (!rowsRead) return st.cancelled ? IMAGEIO_CANCELLED : IMAGEIO_FAILED;
  if (st.wholeImage) {
    for (int32_t y = 0; y < height; ++y) {
      ConvertPngRow(&st, st.buffer + static_cast<size_t>(y) * st.rowBytes, y);
      if (st.cancel && st.cancel()) return IMAGEIO_CANCELLED;
      ReportPngProgress(&st);
    }
  } else if (st.progress) {
    st.progress(st.progressTotal, st.progressTotal);
  }
  buffer = std::vector<uint8_t>();

  if (layout.paletteKey) MakeColorKeyMask(image, layout.keyIndex);
  if (layout.grayKey) MakeColorKeyMask(image, layout.grayKeyValue);

  if (!ReadPngEndBody(s.png)) return IMAGEIO_FAILED;
  job->m_strComment = std::move(comment);
  // Read, but the image data said it was damaged.
  job->m_bIncomplete = warnings.count > 0;
  return IMAGEIO_OK;
}

// ---------------------------------------------------------------------------
// Writer.

bool IsBlack(const RGBQUAD& c) { return c.rgbRed == 0 && c.rgbGreen == 0 && c.rgbBlue == 0; }
bool IsWhite(const RGBQUAD& c) { return c.rgbRed == 255 && c.rgbGreen == 255 && c.rgbBlue == 255; }

int GetIndex(const uint8_t* row, int bpp, int32_t x) {
  if (bpp == 8) return row[x];
  if (bpp == 4) return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
  return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

bool MaskBit(const uint8_t* maskRow, int32_t x) { return (maskRow[x >> 3] >> (7 - (x & 7))) & 1; }

enum PngWriteRows {
  kWriteDirect,        // image rows as they are
  kWriteInvert1,       // 1-bit rows with every bit inverted
  kWriteMasked1,       // 1-bit pixels into 4-bit indices, 2 where transparent
  kWriteKeyed,         // 4- or 8-bit indices, transparent pixels as the key
  kWriteKeyed8From4,   // 4-bit indices widened to 8 bits, transparent as the key
  kWriteGrayAlpha,     // gray and 255 / 0 from the 1-bit mask
  kWriteRgbaFromPalette,
  kWriteRgba,          // RGB and the 8-bit mask
};

struct PngWriteLayout {
  int bitDepth = 8;
  int colorType = PNG_COLOR_TYPE_RGB;
  PngWriteRows rows = kWriteDirect;
  int key = 0;
  std::vector<png_color> palette;
  std::vector<png_byte> trans;
  size_t rowBytes = 0;
};

void ChooseWriteLayout(const CRasterImage& image, PngWriteLayout& l) {
  const int bpp = image.GetBitsPerPixel();
  const bool masked = image.HasValidMask();
  const RGBQUAD* pal = image.GetPalette();
  auto setPalette = [&](int entries) {
    l.palette.assign(static_cast<size_t>(entries), png_color{0, 0, 0});
    const int have = std::min(entries, std::min(image.GetPaletteSize(), 1 << bpp));
    for (int i = 0; i < have; ++i) l.palette[static_cast<size_t>(i)] = png_color{pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue};
  };
  if (bpp == 24) {
    l.bitDepth = 8;
    l.colorType = masked ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    l.rows = masked ? kWriteRgba : kWriteDirect;
  } else if (bpp == 1 && !masked) {
    l.bitDepth = 1;
    if (IsBlack(pal[0]) && IsWhite(pal[1])) {
      l.colorType = PNG_COLOR_TYPE_GRAY;
    } else if (IsWhite(pal[0]) && IsBlack(pal[1])) {
      l.colorType = PNG_COLOR_TYPE_GRAY;
      l.rows = kWriteInvert1;
    } else {
      l.colorType = PNG_COLOR_TYPE_PALETTE;
      setPalette(2);
    }
  } else if (bpp == 1) {
    l.bitDepth = 4;
    l.colorType = PNG_COLOR_TYPE_PALETTE;
    setPalette(16);
    l.trans = {0xFF, 0xFF, 0x00};
    l.rows = kWriteMasked1;
  } else if (bpp == 8 && image.IsGrayscale()) {
    l.bitDepth = 8;
    l.colorType = masked ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY;
    l.rows = masked ? kWriteGrayAlpha : kWriteDirect;
  } else {
    // 4- and 8-bit palette images.
    l.bitDepth = bpp;
    l.colorType = PNG_COLOR_TYPE_PALETTE;
    setPalette(1 << bpp);
    if (masked) {
      int index = 0, remap = 0, replacement = 0;
      ChooseTransparentIndex(image, &index, &remap, &replacement);
      if (!remap) {
        l.key = index;
        l.trans.assign(static_cast<size_t>(index) + 1, 0xFF);
        l.trans[static_cast<size_t>(index)] = 0;
        l.rows = kWriteKeyed;
      } else if (bpp == 4) {
        // Every index is in use: a 17th entry carries the transparency, so
        // no colour is lost.
        l.bitDepth = 8;
        setPalette(17);
        l.key = 16;
        l.trans.assign(17, 0xFF);
        l.trans[16] = 0;
        l.rows = kWriteKeyed8From4;
      } else {
        // All 256 entries in use: full colour with alpha keeps every pixel.
        l.palette.clear();
        l.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        l.rows = kWriteRgbaFromPalette;
      }
    }
  }
  const int channels = l.colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                       : l.colorType == PNG_COLOR_TYPE_RGB     ? 3
                       : l.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                  : 1;
  l.rowBytes = static_cast<size_t>(RowBytes(image.GetWidth(), l.bitDepth * channels));
}

void FillPngRow(const CRasterImage& image, const PngWriteLayout& l, int32_t y, uint8_t* out) {
  const uint8_t* row = image.GetRow(y);
  const int32_t width = image.GetWidth();
  const int bpp = image.GetBitsPerPixel();
  switch (l.rows) {
    case kWriteDirect:
      std::memcpy(out, row, l.rowBytes);
      break;
    case kWriteInvert1:
      for (size_t i = 0; i < l.rowBytes; ++i) out[i] = static_cast<uint8_t>(~row[i]);
      break;
    case kWriteMasked1: {
      const uint8_t* mask = image.GetMaskRow(y);
      std::memset(out, 0, l.rowBytes);
      for (int32_t x = 0; x < width; ++x) {
        const int v = MaskBit(mask, x) ? GetIndex(row, 1, x) : 2;
        out[x >> 1] |= static_cast<uint8_t>((x & 1) ? v : v << 4);
      }
      break;
    }
    case kWriteKeyed:
    case kWriteKeyed8From4: {
      const uint8_t* mask = image.GetMaskRow(y);
      const bool wide = l.rows == kWriteKeyed8From4 || bpp == 8;
      if (!wide) std::memset(out, 0, l.rowBytes);
      for (int32_t x = 0; x < width; ++x) {
        const int v = MaskBit(mask, x) ? GetIndex(row, bpp, x) : l.key;
        if (wide)
          out[x] = static_cast<uint8_t>(v);
        else
          out[x >> 1] |= static_cast<uint8_t>((x & 1) ? v : v << 4);
      }
      break;
    }
    case kWriteGrayAlpha: {
      const uint8_t* mask = image.GetMaskRow(y);
      for (int32_t x = 0; x < width; ++x) {
        out[2 * x] = row[x];
        out[2 * x + 1] = MaskBit(mask, x) ? 255 : 0;
      }
      break;
    }
    case kWriteRgbaFromPalette: {
      const uint8_t* mask = image.GetMaskRow(y);
      const RGBQUAD* pal = image.GetPalette();
      for (int32_t x = 0; x < width; ++x) {
        const RGBQUAD c = pal[row[x]];
        out[4 * x] = c.rgbRed;
        out[4 * x + 1] = c.rgbGreen;
        out[4 * x + 2] = c.rgbBlue;
        out[4 * x + 3] = MaskBit(mask, x) ? 255 : 0;
      }
      break;
    }
    case kWriteRgba: {
      const uint8_t* mask = image.GetMaskRow(y);
      for (int32_t x = 0; x < width; ++x) {
        out[4 * x] = row[3 * x];
        out[4 * x + 1] = row[3 * x + 1];
        out[4 * x + 2] = row[3 * x + 2];
        out[4 * x + 3] = mask[x];
      }
      break;
    }
  }
}

struct PngWriteState {
  CBufferedFile* stream;
  const CRasterImage* image;
  const PngWriteLayout* layout;
  const char* comment;  // null: no text chunk
  uint8_t* buffer;      // every row in PNG layout; null: the image rows are used
  CANCELPROC cancel;
  PROGRESSPROC progress;
  bool cancelled = false;  // the user stopped the write: not an error
};

bool WritePngBody(png_structp png, png_infop info, PngWriteState* st) {
  if (setjmp(png_jmpbuf(png))) return false;
  const CRasterImage& image = *st->image;
  const PngWriteLayout& l = *st->layout;
  const int32_t width = image.GetWidth(), height = image.GetHeight();

  png_set_write_fn(png, st->stream, PngWriteProc, PngFlushProc);
  if (st->comment) {
    png_text text{};
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<png_charp>("Description");
    text.text = const_cast<png_charp>(st->comment);
    text.text_length = std::strlen(st->comment);
    png_set_text(png, info, &text, 1);
  }
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), l.bitDepth, l.colorType,
               PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // zlib's level 5 instead of its default 6: on photographs the files come
  // out the same size (16,762,910 against 16,747,565 bytes for a 4000 x 3000
  // camera picture) in little more than half the time (2.6 against 4.5 s),
  // because level 6 spends most of its time following match chains that
  // noise never completes; screenshots and drawings grow by 0.5-2 %.
  png_set_compression_level(png, 5);
  if (!l.palette.empty())
    png_set_PLTE(png, info, l.palette.data(), static_cast<int>(l.palette.size()));
  if (!l.trans.empty())
    png_set_tRNS(png, info, l.trans.data(), static_cast<int>(l.trans.size()), nullptr);
  png_write_info(png, info);

  const int passes = png_set_interlace_handling(png);
  const int total = (passes + 1) * height;
  int done = 0;
  for (int32_t y = 0; y < height; ++y) {
    if (st->buffer) FillPngRow(image, l, y, st->buffer + static_cast<size_t>(y) * l.rowBytes);
    if (st->cancel && st->cancel()) PngCancel(png, &st->cancelled);
    ++done;
    if (st->progress) st->progress(done, total);
  }
  for (int pass = 0; pass < passes; ++pass) {
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* row = st->buffer ? st->buffer + static_cast<size_t>(y) * l.rowBytes : image.GetRow(y);
      png_write_row(png, row);
      if (st->cancel && st->cancel()) PngCancel(png, &st->cancelled);
      ++done;
      if (st->progress) st->progress(std::min(done, total), total);
    }
  }
  png_write_end(png, info);
  return true;
}

struct PngWriteStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngWriteStructs() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  }
};

int WritePngImage(CCodecJob* job) {
  const CRasterImage& image = job->m_image;
  if (image.IsEmpty()) return IMAGEIO_INTERNAL_ERROR;
  const int bpp = image.GetBitsPerPixel();
  if (bpp != 24 && image.GetPaletteSize() < (1 << bpp)) return IMAGEIO_INTERNAL_ERROR;

  PngWriteStructs s;
  s.png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, PngErrorProc, PngWarningProc, nullptr, PngMalloc,
                                    PngFree);
  if (!s.png) return IMAGEIO_NO_MEMORY;
  s.info = png_create_info_struct(s.png);
  if (!s.info) return IMAGEIO_NO_MEMORY;
  CBufferScope buffering(job->m_pStream);

  PngWriteLayout layout;
  ChooseWriteLayout(image, layout);
  std::vector<uint8_t> buffer;
  if (layout.rows != kWriteDirect) {
    const uint64_t bytes = static_cast<uint64_t>(layout.rowBytes) * static_cast<uint64_t>(image.GetHeight());
    // Short of memory: the caller names the file with the cause.
    if (bytes > static_cast<uint64_t>(INT32_MAX)) return IMAGEIO_NO_MEMORY;
    try {
      buffer.assign(static_cast<size_t>(bytes), 0);
    } catch (const std::bad_alloc&) {
      return IMAGEIO_NO_MEMORY;
    }
  }
  PngWriteState st{job->m_pStream, &image, &layout,
                   job->m_strComment.empty() ? nullptr : job->m_strComment.c_str(),
                   buffer.empty() ? nullptr : buffer.data(), job->m_pfnCancel, job->m_pfnProgress, false};
  if (!WritePngBody(s.png, s.info, &st)) return st.cancelled ? IMAGEIO_CANCELLED : IMAGEIO_FAILED;
  // The tail may still sit in the stream's buffer: flush it and check.
  buffering.End();
  if (job->m_pStream->GetWriteError()) return IMAGEIO_FAILED;  // the stream's cause, reported by the file's writer
  return IMAGEIO_OK;
}

// The fast writer makes the whole file in memory in one pass, without
// libpng: every row is filtered by its left neighbour (SUB) into one buffer,
// which libdeflate compresses at level 1 in a single call. That takes about
// a third of zlib's time at its level 1 (0.35 against 1.0 s for a 6000 x
// 4000 photograph) and the file comes out 13 % smaller, which also shortens
// a hand-over to another program. The layout is WritePng's, not interlaced.
struct FastPngWriter {
  std::vector<uint8_t>& out;

  void U32(uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v)};
    out.insert(out.end(), b, b + 4);
  }
  void Chunk(const char type[4], const uint8_t* data, size_t size) {
    U32(static_cast<uint32_t>(size));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (size) out.insert(out.end(), data, data + size);
    U32(static_cast<uint32_t>(libdeflate_crc32(0, out.data() + start, out.size() - start)));
  }
};

struct DeflateCompressor {
  libdeflate_compressor* c = libdeflate_alloc_compressor(1);
  ~DeflateCompressor() {
    if (c) libdeflate_free_compressor(c);
  }
};

// IMAGEIO_OK with the file in out, IMAGEIO_CANCELLED or IMAGEIO_NO_MEMORY.
int MakeFastPng(const CRasterImage& image, const std::string& comment, CANCELPROC cancel, PROGRESSPROC progress,
                std::vector<uint8_t>& out) {
  PngWriteLayout l;
  ChooseWriteLayout(image, l);
  const int32_t width = image.GetWidth(), height = image.GetHeight();
  const int channels = l.colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                       : l.colorType == PNG_COLOR_TYPE_RGB     ? 3
                       : l.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                  : 1;
  // The filter's distance: one pixel, at least one byte.
  const size_t step = static_cast<size_t>(std::max(1, channels * l.bitDepth / 8));
  const size_t line = l.rowBytes + 1;
  const size_t rowsSize = line * static_cast<size_t>(height);
  // Buffers left as they come: every byte is written before it is read (a
  // zero fill would be a pass over memory of its own).
  std::unique_ptr<uint8_t[]> rows(new uint8_t[rowsSize]);
  std::vector<uint8_t> laid(l.rows == kWriteDirect ? 0 : l.rowBytes);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = rows.get() + line * static_cast<size_t>(y);
    const uint8_t* source = image.GetRow(y);
    if (!laid.empty()) {
      FillPngRow(image, l, y, laid.data());
      source = laid.data();
    }
    row[0] = PNG_FILTER_VALUE_SUB;
    const size_t first = std::min(step, l.rowBytes);
    std::memcpy(row + 1, source, first);
    for (size_t i = first; i < l.rowBytes; ++i) row[1 + i] = static_cast<uint8_t>(source[i] - source[i - step]);
    if (cancel && cancel()) return IMAGEIO_CANCELLED;
    if (progress) progress(y + 1, 2 * height);
  }
  DeflateCompressor deflater;
  if (!deflater.c) return IMAGEIO_NO_MEMORY;
  const size_t bound = libdeflate_zlib_compress_bound(deflater.c, rowsSize);
  std::unique_ptr<uint8_t[]> packed(new uint8_t[bound]);
  const size_t packedSize = libdeflate_zlib_compress(deflater.c, rows.get(), rowsSize, packed.get(), bound);
  if (packedSize == 0) return IMAGEIO_NO_MEMORY;  // cannot happen with the bound's room
  rows.reset();

  out.clear();
  out.reserve(packedSize + 1024 + 3 * l.palette.size() + comment.size());
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.insert(out.end(), kSignature, kSignature + 8);
  FastPngWriter w{out};
  const uint8_t header[13] = {static_cast<uint8_t>(width >> 24), static_cast<uint8_t>(width >> 16),
                              static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width),
                              static_cast<uint8_t>(height >> 24), static_cast<uint8_t>(height >> 16),
                              static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height),
                              static_cast<uint8_t>(l.bitDepth), static_cast<uint8_t>(l.colorType), 0, 0, 0};
  w.Chunk("IHDR", header, sizeof header);
  if (!comment.empty()) {
    std::vector<uint8_t> text{'D', 'e', 's', 'c', 'r', 'i', 'p', 't', 'i', 'o', 'n', 0};
    text.insert(text.end(), comment.begin(), comment.end());
    w.Chunk("tEXt", text.data(), text.size());
  }
  if (!l.palette.empty()) {
    std::vector<uint8_t> plte;
    for (const png_color& c : l.palette) plte.insert(plte.end(), {c.red, c.green, c.blue});
    w.Chunk("PLTE", plte.data(), plte.size());
  }
  if (!l.trans.empty()) w.Chunk("tRNS", l.trans.data(), l.trans.size());
  constexpr size_t kIdatSize = size_t{1} << 22;
  for (size_t at = 0; at < packedSize; at += kIdatSize)
    w.Chunk("IDAT", packed.get() + at, std::min(kIdatSize, packedSize - at));
  w.Chunk("IEND", nullptr, 0);
  if (progress) progress(2 * height, 2 * height);
  return IMAGEIO_OK;
}

// The stored writer: rows unfiltered, in deflate's stored blocks (no
// compression), so the file is made at the speed of copying memory and its
// size is known before it is made. IDAT chunks hold kStoredBlocksPerIdat
// blocks each.
constexpr size_t kStoredBlock = 65535;
constexpr size_t kStoredBlocksPerIdat = 16;

struct StoredPngPlan {
  PngWriteLayout layout;
  size_t line = 0;     // a row with its filter byte
  size_t data = 0;     // the rows together
  size_t blocks = 0;   // stored blocks
  size_t idats = 0;
  size_t size = 0;     // the whole file
};

bool PlanStoredPng(const CRasterImage& image, StoredPngPlan& p) {
  if (image.IsEmpty()) return false;
  const int bpp = image.GetBitsPerPixel();
  if (bpp != 24 && image.GetPaletteSize() < (1 << bpp)) return false;
  ChooseWriteLayout(image, p.layout);
  p.line = p.layout.rowBytes + 1;
  p.data = p.line * static_cast<size_t>(image.GetHeight());
  p.blocks = std::max<size_t>(1, (p.data + kStoredBlock - 1) / kStoredBlock);
  p.idats = (p.blocks + kStoredBlocksPerIdat - 1) / kStoredBlocksPerIdat;
  const size_t stream = 2 + 5 * p.blocks + p.data + 4;
  p.size = 8 + (12 + 13) + 12 * p.idats + stream + 12;
  if (!p.layout.palette.empty()) p.size += 12 + 3 * p.layout.palette.size();
  if (!p.layout.trans.empty()) p.size += 12 + p.layout.trans.size();
  return true;
}

void PutU32(uint8_t*& at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v >> 24);
  at[1] = static_cast<uint8_t>(v >> 16);
  at[2] = static_cast<uint8_t>(v >> 8);
  at[3] = static_cast<uint8_t>(v);
  at += 4;
}

// A chunk's length and type; EndChunk adds the CRC of type and data.
uint8_t* BeginChunk(uint8_t*& at, const char type[4], size_t size) {
  PutU32(at, static_cast<uint32_t>(size));
  uint8_t* start = at;
  std::memcpy(at, type, 4);
  at += 4;
  return start;
}

void EndChunk(uint8_t*& at, const uint8_t* start) {
  PutU32(at, static_cast<uint32_t>(libdeflate_crc32(0, start, static_cast<size_t>(at - start))));
}

int WritePngFastImage(CCodecJob* job) {
  const CRasterImage& image = job->m_image;
  if (image.IsEmpty()) return IMAGEIO_INTERNAL_ERROR;
  const int bpp = image.GetBitsPerPixel();
  if (bpp != 24 && image.GetPaletteSize() < (1 << bpp)) return IMAGEIO_INTERNAL_ERROR;
  std::vector<uint8_t> bytes;
  const int result = MakeFastPng(image, job->m_strComment, job->m_pfnCancel, job->m_pfnProgress, bytes);
  if (result != IMAGEIO_OK) return result;
  CBufferScope buffering(job->m_pStream);
  for (size_t at = 0; at < bytes.size(); at += size_t{1} << 30)
    job->m_pStream->Write(bytes.data() + at, static_cast<int>(std::min(bytes.size() - at, size_t{1} << 30)));
  buffering.End();
  if (job->m_pStream->GetWriteError()) return IMAGEIO_FAILED;  // the stream's cause, reported by the file's writer
  return IMAGEIO_OK;
}

struct PngInfoResult {
  CBufferedFile* stream;
  png_uint_32 width, height;
  int bitsPerPixel;
};

bool ReadPngInfoBody(png_structp png, png_infop info, PngInfoResult* out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, out->stream, PngReadProc);
  LimitPngChunks(png);
  png_read_info(png, info);
  out->width = png_get_image_width(png, info);
  out->height = png_get_image_height(png, info);
  out->bitsPerPixel = png_get_channels(png, info) * png_get_bit_depth(png, info);
  return true;
}

}  // namespace

int ReadPng(CCodecJob* job) {
  job->m_image.Free();
  job->m_strComment.clear();
  job->m_bIncomplete = false;
  if (!job->m_pStream) return job->m_nResult = IMAGEIO_INTERNAL_ERROR;
  int result;
  try {
    result = ReadPngImage(job);
  } catch (const std::bad_alloc&) {
    result = IMAGEIO_NO_MEMORY;
  }
  if (result != IMAGEIO_OK) {
    job->m_image.Free();
    job->m_strComment.clear();
  }
  return job->m_nResult = result;
}

namespace {

// Runs one of the writers: the job's result, a refused allocation as
// IMAGEIO_NO_MEMORY.
int WritePngWith(CCodecJob* job, int (*writer)(CCodecJob*)) {
  if (!job->m_pStream) return job->m_nResult = IMAGEIO_INTERNAL_ERROR;
  int result;
  try {
    result = writer(job);
  } catch (const std::bad_alloc&) {
    result = IMAGEIO_NO_MEMORY;
  }
  return job->m_nResult = result;
}

}  // namespace

int WritePng(CCodecJob* job) { return WritePngWith(job, WritePngImage); }
int WritePngFast(CCodecJob* job) { return WritePngWith(job, WritePngFastImage); }

size_t StoredPngSize(const CRasterImage& image) {
  StoredPngPlan plan;
  return PlanStoredPng(image, plan) ? plan.size : 0;
}

bool WriteStoredPng(const CRasterImage& image, uint8_t* out, size_t size) {
  StoredPngPlan p;
  if (!out || !PlanStoredPng(image, p) || size != p.size) return false;
  const PngWriteLayout& l = p.layout;
  const int32_t width = image.GetWidth(), height = image.GetHeight();
  uint8_t* at = out;
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::memcpy(at, kSignature, 8);
  at += 8;
  uint8_t* chunk = BeginChunk(at, "IHDR", 13);
  PutU32(at, static_cast<uint32_t>(width));
  PutU32(at, static_cast<uint32_t>(height));
  *at++ = static_cast<uint8_t>(l.bitDepth);
  *at++ = static_cast<uint8_t>(l.colorType);
  *at++ = 0;
  *at++ = 0;
  *at++ = 0;
  EndChunk(at, chunk);
  if (!l.palette.empty()) {
    chunk = BeginChunk(at, "PLTE", 3 * l.palette.size());
    for (const png_color& c : l.palette) {
      *at++ = c.red;
      *at++ = c.green;
      *at++ = c.blue;
    }
    EndChunk(at, chunk);
  }
  if (!l.trans.empty()) {
    chunk = BeginChunk(at, "tRNS", l.trans.size());
    std::memcpy(at, l.trans.data(), l.trans.size());
    at += l.trans.size();
    EndChunk(at, chunk);
  }
  // The rows are made one at a time and copied into the blocks.
  std::vector<uint8_t> row(p.line);
  int32_t y = -1;
  size_t offset = p.line;  // of the next byte in the current row
  uint32_t adler = 1;
  size_t left = p.data;
  for (size_t block = 0; block < p.blocks; ++block) {
    const bool first = block == 0, last = block + 1 == p.blocks;
    if (block % kStoredBlocksPerIdat == 0) {
      const size_t blocks = std::min(kStoredBlocksPerIdat, p.blocks - block);
      const size_t bytes = std::min(left, blocks * kStoredBlock);
      chunk = BeginChunk(at, "IDAT", (first ? 2 : 0) + 5 * blocks + bytes + (block + blocks == p.blocks ? 4 : 0));
    }
    if (first) {
      *at++ = 0x78;  // deflate, 32 KB window
      *at++ = 0x01;  // no dictionary, fastest
    }
    const size_t n = std::min(left, kStoredBlock);
    *at++ = last ? 1 : 0;
    *at++ = static_cast<uint8_t>(n);
    *at++ = static_cast<uint8_t>(n >> 8);
    *at++ = static_cast<uint8_t>(~n);
    *at++ = static_cast<uint8_t>(~n >> 8);
    uint8_t* const data = at;
    for (size_t done = 0; done < n;) {
      if (offset == p.line) {
        ++y;
        row[0] = PNG_FILTER_VALUE_NONE;
        FillPngRow(image, l, y, row.data() + 1);
        offset = 0;
      }
      const size_t take = std::min(n - done, p.line - offset);
      std::memcpy(at, row.data() + offset, take);
      at += take;
      offset += take;
      done += take;
    }
    adler = libdeflate_adler32(adler, data, n);
    left -= n;
    if (last) PutU32(at, adler);
    if (last || (block + 1) % kStoredBlocksPerIdat == 0) EndChunk(at, chunk);
  }
  chunk = BeginChunk(at, "IEND", 0);
  EndChunk(at, chunk);
  return at == out + size;
}

std::vector<uint8_t> EncodePngFast(const CRasterImage& image) {
  std::vector<uint8_t> out;
  if (image.IsEmpty()) return out;
  const int bpp = image.GetBitsPerPixel();
  if (bpp != 24 && image.GetPaletteSize() < (1 << bpp)) return out;
  try {
    if (MakeFastPng(image, std::string(), nullptr, nullptr, out) != IMAGEIO_OK) out.clear();
  } catch (const std::bad_alloc&) {
    out.clear();
  }
  return out;
}

bool GetPngInfo(CBufferedFile* stream, CImageFileInfo* info) {
  if (!stream || !info) return false;
  try {
    PngReadStructs s;
    if (!CreateReadStructs(s)) return false;
    PngInfoResult result{stream, 0, 0, 0};
    if (!ReadPngInfoBody(s.png, s.info, &result)) return false;
    info->m_nWidth = static_cast<int32_t>(std::min<png_uint_32>(result.width, INT32_MAX));
    info->m_nHeight = static_cast<int32_t>(std::min<png_uint_32>(result.height, INT32_MAX));
    info->m_nBitsPerPixel = result.bitsPerPixel;
    png_textp texts = nullptr;
    const int count = png_get_text(s.png, s.info, &texts, nullptr);
    for (int i = 0; i < count; ++i)
      info->m_properties.Add(texts[i].key ? texts[i].key : "",
                             texts[i].text ? std::string(texts[i].text, texts[i].itxt_length ? texts[i].itxt_length
                                                                                              : texts[i].text_length)
                                           : std::string());
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
