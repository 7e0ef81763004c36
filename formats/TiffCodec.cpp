// TIFF reader (through libtiff, over the program's streams) and the program's
// own writer.
//
// Reading: one frame per page. Pages of up to 8 bits per pixel (bilevel,
// gray, palette) keep their indexes through a put routine that stores raw
// samples; everything else goes through libtiff's RGBA interface, except that
// unassociated alpha is delivered without premultiplying and 16-bit gray
// becomes 8-bit gray. A page whose photometric interpretation is
// "transparency mask" becomes the mask of the page before it. libtiff never
// shows messages: its handlers count what tells of a picture not read whole
// (a directory of the chain that cannot be read, a strip that fails or that
// its codec warns of while decoding it, but for a few warnings that sound
// data of older layouts gets), and its single allocations are
// bounded by the image byte budget. The strips and tiles of deflate and
// PackBits pages are walked once more to their end, as libtiff's decoders
// get them (bits reversed for FillOrder lsb-to-msb), to check them as libtiff
// does not. Memory that cannot be had for a page fails the read
// (IMAGEIO_NO_MEMORY). A first page of a layout neither libtiff nor this
// reader renders (16-bit CMYK, samples of 32 bits or floating point) fails
// the read with a cause that names the layout; a later one ends the pages,
// read in part.
//
// Writing: little-endian, uncompressed strips, with a second directory that
// carries the 1-bit transparency mask of indexed images. The file is laid out
// before it is written, so the writer never seeks.

#include "formats/TiffCodec.h"

#include <libdeflate.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/ImageGeometry.h"
#include "base/ResultText.h"
#include "formats/MemStream.h"
#include "imaging/AnimFrame.h"
#include "imaging/PixelAccess.h"

namespace {

// ---- client procedures over a CBufferedFile ------------------------------

tmsize_t TiffReadProc(thandle_t handle, void* buffer, tmsize_t size) {
  auto* stream = static_cast<CBufferedFile*>(handle);
  tmsize_t total = 0;
  auto* out = static_cast<uint8_t*>(buffer);
  while (total < size) {
    const int chunk = static_cast<int>(std::min<tmsize_t>(size - total, 1 << 30));
    const int got = stream->Read(out + total, chunk);
    if (got <= 0) break;
    total += got;
    if (got < chunk) break;
  }
  return total;
}

tmsize_t TiffWriteProc(thandle_t handle, void* buffer, tmsize_t size) {
  auto* stream = static_cast<CBufferedFile*>(handle);
  if (size < 0 || size > INT_MAX) return -1;
  stream->Write(buffer, static_cast<int>(size));
  return size;
}

// Streams address at most 2 GiB; offsets beyond fail, so BigTIFF files with
// large offsets fail cleanly.
toff_t TiffSeekProc(thandle_t handle, toff_t offset, int whence) {
  auto* stream = static_cast<CBufferedFile*>(handle);
  int64_t base = 0;
  if (whence == SEEK_CUR) {
    base = stream->Seek(0, CBufferedFile::kCurrent);
  } else if (whence == SEEK_END) {
    base = stream->GetSize();
  } else if (whence != SEEK_SET) {
    return static_cast<toff_t>(-1);
  }
  if (base < 0) return static_cast<toff_t>(-1);
  // toff_t is unsigned; relative seeks may carry a negative value.
  const int64_t target = base + static_cast<int64_t>(offset);
  if (target < 0 || target > INT32_MAX) return static_cast<toff_t>(-1);
  const int64_t pos = stream->Seek(target, CBufferedFile::kBegin);
  if (pos < 0) return static_cast<toff_t>(-1);
  return static_cast<toff_t>(pos);
}

int TiffCloseProc(thandle_t) { return 0; }

toff_t TiffSizeProc(thandle_t handle) {
  const int64_t size = static_cast<CBufferedFile*>(handle)->GetSize();
  return size < 0 ? 0 : static_cast<toff_t>(size);
}

// "Mapping": libtiff reads pages from memory when the client maps the file,
// and libtiff 4.5 can read uncompressed tiles only that way. A memory stream
// lends its bytes; a file up to kMaxMappedCopy bytes is copied to the heap
// (a real mapping would end the program if another process truncated the
// file); larger files are read through the procedures above.
constexpr int64_t kMaxMappedCopy = int64_t{256} << 20;

int TiffMapProc(thandle_t handle, void** base, toff_t* size) {
  auto* stream = static_cast<CBufferedFile*>(handle);
  if (auto* mem = dynamic_cast<CMemStream*>(stream)) {
    if (mem->GetLength() <= 0) return 0;
    *base = const_cast<uint8_t*>(mem->GetData());
    *size = static_cast<toff_t>(mem->GetLength());
    return 1;
  }
  const int64_t length = stream->GetSize();
  if (length <= 0 || length > kMaxMappedCopy) return 0;
  auto* copy = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length)));
  if (!copy) return 0;
  const int64_t pos = stream->Seek(0, CBufferedFile::kCurrent);
  stream->Seek(0, CBufferedFile::kBegin);
  const bool complete = stream->Read(copy, static_cast<int>(length)) == length;
  stream->Seek(pos < 0 ? 0 : pos, CBufferedFile::kBegin);
  stream->ClearError();
  if (!complete) {
    std::free(copy);
    return 0;
  }
  *base = copy;
  *size = static_cast<toff_t>(length);
  return 1;
}

void TiffUnmapProc(thandle_t handle, void* base, toff_t) {
  if (!dynamic_cast<CMemStream*>(static_cast<CBufferedFile*>(handle))) std::free(base);
}

// Errors libtiff reported on this thread (a directory that cannot be read,
// a strip or tile that could not be read or decoded, data that ends early).
// Counted, never shown: a page whose directory read or fetch raised the count
// was not read whole.
thread_local unsigned t_tiffErrors = 0;
// The words of the first error since the file was opened on this thread.
thread_local std::string t_tiffFirstError;

int TiffErrorCounter(TIFF*, void*, const char*, const char* format, va_list args) {
  ++t_tiffErrors;
  if (t_tiffFirstError.empty() && format) {
    char words[512];
    std::vsnprintf(words, sizeof words, format, args);
    // The file's name, which begins many messages, is empty here.
    const char* start = words;
    while (*start == ':' || *start == ' ') ++start;
    t_tiffFirstError = start;
  }
  return 1;
}

// A file libtiff would not open: its damage in libtiff's words.
int TiffOpenFailure() { return DamagedDataResult(t_tiffFirstError); }

// Whether a page's pixel data is being decoded on this thread (a fetch of
// strips or tiles is under way).
thread_local bool t_tiffDecoding = false;

// Warnings libtiff gives while it decodes sound data: each names a layout
// older writers used that libtiff reads right, and says nothing of damage.
// Known by the start of the message's format (the module that gives it has
// changed between libtiff versions).
constexpr const char* kSoundDataWarnings[] = {
    // LZW strips coded as the first LZW writers coded them (codes packed from
    // the low bit up, each width kept one code longer), which libtiff decodes
    // with its decoder for them; said once a page, as its first strip starts.
    "Old-style LZW codes",
    // Every page of JPEG data in the first TIFF layout for it (compression 6,
    // tables and frame in the data itself), as libtiff sets up its decoder:
    // said of each such page, damaged or not (damage in its data still comes
    // as libjpeg's warnings).
    "Deprecated and troublesome old-style JPEG compression",
    // A last strip whose JPEG data holds a whole strip's rows although the
    // picture ends before them: libtiff takes the rows the picture has.
    "JPEG strip size exceeds expected dimensions",
};

bool IsSoundDataWarning(const char* format) {
  return std::any_of(std::begin(kSoundDataWarnings), std::end(kSoundDataWarnings),
                     [&](const char* start) { return std::strncmp(format, start, std::strlen(start)) == 0; });
}

// Warnings are not shown either. What they say of the picture depends on
// when they come, not on their words: while pixel data is decoded, libtiff's
// codecs warn of data they had to bend (a PackBits run past its strip, JPEG
// data cut or out of step), so every warning then counts as an error of the
// page, but for those of sound data above. While directories and tags are
// read, warnings are about the file's bookkeeping (unknown or unsorted tags
// and the like) and leave the pixels alone, except one: a tag whose values
// cannot be read (they lie past the end of the file) is dropped with a
// warning, and the page then reads without it (a palette page without its
// colour map reads as gray).
int TiffWarningCounter(TIFF*, void*, const char*, const char* format, va_list) {
  const bool lostTag = format && std::strncmp(format, "IO error", 8) == 0;
  const bool sound = format && IsSoundDataWarning(format);
  if ((t_tiffDecoding && !sound) || lostTag) ++t_tiffErrors;
  return 1;
}

// Marks the thread as decoding pixel data for its lifetime.
class CTiffDecoding {
 public:
  CTiffDecoding() { t_tiffDecoding = true; }
  ~CTiffDecoding() { t_tiffDecoding = false; }
  CTiffDecoding(const CTiffDecoding&) = delete;
  CTiffDecoding& operator=(const CTiffDecoding&) = delete;
};

struct TiffCloser {
  void operator()(TIFF* tif) const {
    if (tif) TIFFClose(tif);
  }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// Opens the stream for reading; `pixels` allows the in-memory view that page
// decoding wants (header-only callers go without it).
TiffHandle OpenTiff(CBufferedFile* stream, bool pixels) {
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  t_tiffFirstError.clear();
  if (!stream) return nullptr;
  stream->Seek(0, CBufferedFile::kBegin);
  stream->ClearError();
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  if (!opts) return nullptr;
  const int64_t limit = std::max<int64_t>(GetImageByteBudget(), 64 << 20);
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts, static_cast<tmsize_t>(limit));
  TIFFOpenOptionsSetErrorHandlerExtR(opts, TiffErrorCounter, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, TiffWarningCounter, nullptr);
  TIFF* tif = TIFFClientOpenExt("", pixels ? "r" : "rm", stream, TiffReadProc, TiffWriteProc, TiffSeekProc, TiffCloseProc,
                                TiffSizeProc, TiffMapProc, TiffUnmapProc, opts);
  TIFFOpenOptionsFree(opts);
  return TiffHandle(tif);
}

// ---- reading --------------------------------------------------------------

int GetColormapBits(int n, const uint16_t* red, const uint16_t* green, const uint16_t* blue) {
  for (int i = 0; i < n; ++i)
    if (red[i] >= 256 || green[i] >= 256 || blue[i] >= 256) return 16;
  return 8;
}

void MakeTiffPalette(TIFF* tif, int photometric, int bitsPerSample, CRasterImage& image) {
  const int n = 1 << bitsPerSample;
  RGBQUAD* pal = image.GetWritablePalette();
  const int held = image.GetPaletteSize();
  if (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK) {
    const int step = 255 / (n - 1);
    for (int i = 0; i < n && i < held; ++i) {
      int v = (i * step) & 0xFF;
      if (photometric == PHOTOMETRIC_MINISWHITE) v = 255 - v;
      pal[i] = MakeRGBQuad(static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v));
    }
  } else if (photometric == PHOTOMETRIC_PALETTE) {
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue) return;
    // 16-bit maps keep their high byte, which is exact both for maps written
    // as value * 257 and as value << 8.
    const int shift = GetColormapBits(n, red, green, blue) == 16 ? 8 : 0;
    for (int i = 0; i < n && i < held; ++i)
      pal[i] = MakeRGBQuad(static_cast<uint8_t>(red[i] >> shift), static_cast<uint8_t>(green[i] >> shift),
                           static_cast<uint8_t>(blue[i] >> shift));
  } else if (photometric == PHOTOMETRIC_MASK) {
    pal[0] = MakeRGBQuad(0, 0, 0);
    pal[1] = MakeRGBQuad(255, 255, 255);
  }
}

// Put routine of the indexed path: each buffer row receives the raw samples
// packed as the image stores them, at the pixel's x within the row (2-bit
// samples widened to one 4-bit pixel each).
void TiffPutIndexedProc(TIFFRGBAImage* img, uint32_t* cp, uint32_t x, uint32_t, uint32_t w, uint32_t h,
                        int32_t fromskew, int32_t toskew, unsigned char* pp) {
  const int bps = img->bitspersample;
  const size_t inRow = (static_cast<size_t>(w + fromskew) * bps + 7) / 8;
  for (uint32_t r = 0; r < h; ++r) {
    auto* out = reinterpret_cast<uint8_t*>(cp - x);  // start of the buffer row
    if (bps == 2) {
      for (uint32_t i = 0; i < w; ++i)
        SetPixel4(out, static_cast<int16_t>(x + i), (pp[i >> 2] >> (6 - 2 * (i & 3))) & 3);
    } else {
      std::memcpy(out + static_cast<size_t>(x) * bps / 8, pp, (static_cast<size_t>(w) * bps + 7) / 8);
    }
    pp += inRow;
    cp += static_cast<ptrdiff_t>(w) + toskew;  // toskew is negative for bottom-up pages
  }
}

inline uint8_t Narrow16(uint16_t v) { return static_cast<uint8_t>((v * 255u + 32767u) / 65535u); }

// 16-bit gray levels rounded to 8 bits (as 16-bit colour is read; libtiff's
// own routine keeps the high byte), white-is-zero pages inverted.
void TiffPutGray16(TIFFRGBAImage* img, uint32_t* cp, uint32_t, uint32_t, uint32_t w, uint32_t h, int32_t fromskew,
                   int32_t toskew, unsigned char* pp) {
  const bool invert = img->photometric == PHOTOMETRIC_MINISWHITE;
  auto* wp = reinterpret_cast<uint16_t*>(pp);
  for (uint32_t r = 0; r < h; ++r) {
    for (uint32_t i = 0; i < w; ++i) {
      const uint8_t level = Narrow16(*wp++);
      *cp++ = invert ? 255u - level : level;
    }
    cp += toskew;
    wp += fromskew;
  }
}

// Unassociated alpha, delivered as stored (libtiff's own routines
// premultiply the colour by it).
void TiffPutStraightAlpha8(TIFFRGBAImage* img, uint32_t* cp, uint32_t, uint32_t, uint32_t w, uint32_t h,
                           int32_t fromskew, int32_t toskew, unsigned char* pp) {
  const int spp = img->samplesperpixel;
  for (uint32_t r = 0; r < h; ++r) {
    for (uint32_t i = 0; i < w; ++i, pp += spp)
      *cp++ = pp[0] | pp[1] << 8 | static_cast<uint32_t>(pp[2]) << 16 | static_cast<uint32_t>(pp[3]) << 24;
    cp += toskew;
    pp += static_cast<ptrdiff_t>(fromskew) * spp;
  }
}

void TiffPutStraightAlpha16(TIFFRGBAImage* img, uint32_t* cp, uint32_t, uint32_t, uint32_t w, uint32_t h,
                            int32_t fromskew, int32_t toskew, unsigned char* pp) {
  const int spp = img->samplesperpixel;
  auto* wp = reinterpret_cast<uint16_t*>(pp);
  for (uint32_t r = 0; r < h; ++r) {
    for (uint32_t i = 0; i < w; ++i, wp += spp)
      *cp++ = Narrow16(wp[0]) | Narrow16(wp[1]) << 8 | static_cast<uint32_t>(Narrow16(wp[2])) << 16 |
              static_cast<uint32_t>(Narrow16(wp[3])) << 24;
    cp += toskew;
    wp += static_cast<ptrdiff_t>(fromskew) * spp;
  }
}

void TiffPutStraightAlphaSeparate8(TIFFRGBAImage*, uint32_t* cp, uint32_t, uint32_t, uint32_t w, uint32_t h,
                                   int32_t fromskew, int32_t toskew, unsigned char* r, unsigned char* g,
                                   unsigned char* b, unsigned char* a) {
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t i = 0; i < w; ++i)
      *cp++ = *r++ | *g++ << 8 | static_cast<uint32_t>(*b++) << 16 | static_cast<uint32_t>(*a++) << 24;
    r += fromskew, g += fromskew, b += fromskew, a += fromskew;
    cp += toskew;
  }
}

void TiffPutStraightAlphaSeparate16(TIFFRGBAImage*, uint32_t* cp, uint32_t, uint32_t, uint32_t w, uint32_t h,
                                    int32_t fromskew, int32_t toskew, unsigned char* r8, unsigned char* g8,
                                    unsigned char* b8, unsigned char* a8) {
  auto *r = reinterpret_cast<uint16_t*>(r8), *g = reinterpret_cast<uint16_t*>(g8);
  auto *b = reinterpret_cast<uint16_t*>(b8), *a = reinterpret_cast<uint16_t*>(a8);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t i = 0; i < w; ++i)
      *cp++ = Narrow16(*r++) | Narrow16(*g++) << 8 | static_cast<uint32_t>(Narrow16(*b++)) << 16 |
              static_cast<uint32_t>(Narrow16(*a++)) << 24;
    r += fromskew, g += fromskew, b += fromskew, a += fromskew;
    cp += toskew;
  }
}

// Rows fetched per TIFFRGBAImageGet call: whole strips or tile rows, grouped
// to a few megabytes, never more than the image has (an absent RowsPerStrip
// means one strip for the whole image) and never a buffer above 256 MB or the
// image byte budget. Each strip is decoded once when blocks hold whole strips.
int RowsPerBlock(TIFF* tif, int width, int height) {
  uint32_t unit = 0;
  if (TIFFIsTiled(tif))
    TIFFGetFieldDefaulted(tif, TIFFTAG_TILELENGTH, &unit);
  else
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &unit);
  int64_t rows = std::clamp<int64_t>(unit, 1, height);
  const int64_t rowBytes = int64_t{width} * 4;
  constexpr int64_t kGroup = 4 << 20;
  if (rows * rowBytes < kGroup) rows = std::min<int64_t>(height, rows * std::max<int64_t>(1, kGroup / (rows * rowBytes)));
  const int64_t cap = std::min<int64_t>(int64_t{256} << 20, std::max<int64_t>(GetImageByteBudget(), 16 << 20));
  if (rows * rowBytes > cap) rows = std::max<int64_t>(1, cap / rowBytes);
  return static_cast<int>(rows);
}

enum class TiffPath { Indexed, Rgba };

// A sound file whose first page has a layout this reader cannot render
// fails with IMAGEIO_UNKNOWN_ERROR, its cause naming the layout: "This kind
// of TIFF cannot be read (16-bit CMYK)."
int UnreadableLayoutResult(const std::string& layout) {
  SetResultDetail(IMAGEIO_UNKNOWN_ERROR, "This kind of TIFF cannot be read (" + layout + ").");
  return IMAGEIO_UNKNOWN_ERROR;
}

// The page was not read whole: the job's picture is flagged as read only in
// part.
void NoteTiffPageDamaged(CCodecJob* job) {
  if (job) job->m_bIncomplete = true;
}

// The pages of a file of `count` from the `first`-th on (counted from 1),
// said as missing: "page 3 is missing", "pages 2 and 3 are missing", "pages
// 2 to 5 are missing"; empty when the file has none from there on.
std::string MissingTiffPages(int first, int count) {
  if (count < first) return std::string();
  if (count == first) return "page " + std::to_string(first) + " is missing";
  return "pages " + std::to_string(first) + (count == first + 1 ? " and " : " to ") + std::to_string(count) +
         " are missing";
}

// Page `page` (counted from 1), or its transparency mask (`mask`), `what`
// ("is a kind of TIFF that cannot be read (16-bit CMYK)"), so the reading
// stopped there: the job's picture is read only in part for that cause,
// which says which pages are missing when the job knows how many the file
// has.
void NoteTiffPagesLeftOut(CCodecJob* job, int page, bool mask, const std::string& what) {
  if (!job) return;
  const int count = job->m_pFrames ? job->m_nFrames : 0;
  const std::string number = std::to_string(page);
  if (!mask) {
    const std::string missing = count > 0 ? MissingTiffPages(page, count) : "it and any pages after it are missing";
    job->m_bIncomplete.AddCause("page " + number + " " + what + ", so " + missing);
    return;
  }
  const std::string after = count > 0 ? MissingTiffPages(page + 1, count) : "any pages after it are missing";
  job->m_bIncomplete.AddCause("the transparency mask of page " + number + " " + what + ", so page " + number +
                              " is read without it" + (after.empty() ? "" : ", and " + after));
}

// Fetches the page through the RGBA interface block by block and hands each
// buffer row to `store`. A page libtiff refuses keeps its cleared content;
// the result is IMAGEIO_CANCELLED when the user cancelled, IMAGEIO_NO_MEMORY
// when the block buffer cannot be had, else IMAGEIO_OK. A strip or tile that
// fails or comes short (libtiff reports an error, or the fetch fails) leaves
// its rows and those after it in the same block blank and marks the job
// incomplete, as does a strip whose decoding libtiff warns of and a page not
// fetched at all.
template <typename Store>
int FetchTiffBlocks(TIFF* tif, CCodecJob* job, TiffPath path, int width, int height, Store store) {
  char emsg[1024] = "";
  if (!TIFFRGBAImageOK(tif, emsg)) {
    NoteTiffPageDamaged(job);
    return IMAGEIO_OK;
  }
  TIFFRGBAImage img;
  std::memset(&img, 0, sizeof img);
  // Stop at a strip or tile that fails: libtiff would otherwise go on and put
  // the rows of the one before it in its place. The rows from there to the
  // end of the block stay blank; the next block is tried again.
  if (!TIFFRGBAImageBegin(&img, tif, 1, emsg)) {
    NoteTiffPageDamaged(job);
    return IMAGEIO_OK;
  }
  img.req_orientation = ORIENTATION_TOPLEFT;
  if (path == TiffPath::Indexed) {
    img.put.contig = TiffPutIndexedProc;
  } else if ((img.photometric == PHOTOMETRIC_MINISBLACK || img.photometric == PHOTOMETRIC_MINISWHITE) &&
             img.bitspersample == 16 && img.samplesperpixel == 1 && img.isContig) {
    img.put.contig = TiffPutGray16;
  } else if (img.photometric == PHOTOMETRIC_RGB && img.alpha == EXTRASAMPLE_UNASSALPHA && img.samplesperpixel >= 4) {
    if (img.isContig) {
      if (img.bitspersample == 8) img.put.contig = TiffPutStraightAlpha8;
      if (img.bitspersample == 16) img.put.contig = TiffPutStraightAlpha16;
    } else {
      if (img.bitspersample == 8) img.put.separate = TiffPutStraightAlphaSeparate8;
      if (img.bitspersample == 16) img.put.separate = TiffPutStraightAlphaSeparate16;
    }
  }
  const int rowsPerBlock = RowsPerBlock(tif, width, height);
  std::vector<uint32_t> buffer;
  int rc = IMAGEIO_OK;
  try {
    buffer.assign(static_cast<size_t>(width) * rowsPerBlock, 0);
  } catch (const std::bad_alloc&) {
    TIFFRGBAImageEnd(&img);
    return IMAGEIO_NO_MEMORY;
  }
  for (int row = 0; row < height; row += rowsPerBlock) {
    const int rows = std::min(rowsPerBlock, height - row);
    img.row_offset = row;
    img.col_offset = 0;
    std::fill(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(width) * rows, 0u);
    const unsigned errorsBefore = t_tiffErrors;
    bool fetched;
    {
      CTiffDecoding decoding;
      fetched = TIFFRGBAImageGet(&img, buffer.data(), static_cast<uint32_t>(width), static_cast<uint32_t>(rows)) != 0;
    }
    if (!fetched || t_tiffErrors != errorsBefore) NoteTiffPageDamaged(job);
    for (int r = 0; r < rows; ++r) store(row + r, buffer.data() + static_cast<size_t>(r) * width);
    if (job && job->m_pfnCancel && job->m_pfnCancel()) {
      rc = IMAGEIO_CANCELLED;
      break;
    }
    if (job && job->m_pfnProgress) job->m_pfnProgress(row + rows, height);
  }
  TIFFRGBAImageEnd(&img);
  return rc;
}

int ReadTiffIndexed(TIFF* tif, CCodecJob* job, CRasterImage& image) {
  const int stride = image.GetStride();
  uint8_t* bits = image.GetWritableBits();
  return FetchTiffBlocks(tif, job, TiffPath::Indexed, image.GetWidth(), image.GetHeight(),
                         [&](int y, const uint32_t* words) {
                           std::memcpy(bits + static_cast<int64_t>(y) * stride, words, static_cast<size_t>(stride));
                         });
}

int ReadTiffRgba(TIFF* tif, CCodecJob* job, CRasterImage& image) {
  const int stride = image.GetStride();
  const int width = image.GetWidth();
  uint8_t* bits = image.GetWritableBits();
  uint8_t* mask = image.HasMask() ? image.GetWritableMaskBits() : nullptr;
  const int maskStride = image.GetMaskStride();
  const bool gray = image.GetBitsPerPixel() == 8;  // 8-bit gray: the red channel is the level
  return FetchTiffBlocks(tif, job, TiffPath::Rgba, width, image.GetHeight(), [&](int y, const uint32_t* words) {
    uint8_t* row = bits + static_cast<int64_t>(y) * stride;
    if (gray) {
      for (int x = 0; x < width; ++x) row[x] = static_cast<uint8_t>(words[x]);
      return;
    }
    for (int x = 0; x < width; ++x) {
      const uint32_t p = words[x];
      row[3 * x] = static_cast<uint8_t>(p);
      row[3 * x + 1] = static_cast<uint8_t>(p >> 8);
      row[3 * x + 2] = static_cast<uint8_t>(p >> 16);
    }
    if (mask) {
      uint8_t* mrow = mask + static_cast<int64_t>(y) * maskStride;
      for (int x = 0; x < width; ++x) mrow[x] = static_cast<uint8_t>(words[x] >> 24);
    }
  });
}

// The layout of the current page in words, for the user: the bits of a
// sample, their kind and the colour model ("16-bit CMYK", "32-bit integer
// gray", "32-bit floating-point RGB", "16-bit palette").
std::string DescribeTiffLayout(TIFF* tif) {
  uint16_t bps = 1, spp = 1, photometric = 0, format = SAMPLEFORMAT_UINT, inkSet = INKSET_CMYK;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkSet);
  std::string text = std::to_string(bps) + "-bit ";
  if (format == SAMPLEFORMAT_IEEEFP)
    text += "floating-point ";
  else if (format == SAMPLEFORMAT_INT)
    text += "signed integer ";
  else if (bps > 16)
    text += "integer ";
  int colours = 1;  // samples of the colour model, the rest are extra
  switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK: text += "gray"; break;
    case PHOTOMETRIC_RGB: text += "RGB", colours = 3; break;
    case PHOTOMETRIC_PALETTE: text += "palette"; break;
    case PHOTOMETRIC_MASK: text += "transparency mask"; break;
    case PHOTOMETRIC_SEPARATED:
      if (inkSet == INKSET_CMYK && spp >= 4) {
        text += "CMYK", colours = 4;
      } else {
        text += std::to_string(spp) + "-ink separated", colours = spp;
      }
      break;
    case PHOTOMETRIC_YCBCR: text += "YCbCr", colours = 3; break;
    case PHOTOMETRIC_CIELAB: text += "CIE L*a*b*", colours = 3; break;
    case PHOTOMETRIC_ICCLAB: text += "ICC L*a*b*", colours = 3; break;
    case PHOTOMETRIC_ITULAB: text += "ITU L*a*b*", colours = 3; break;
    case PHOTOMETRIC_LOGL: text += "LogL"; break;
    case PHOTOMETRIC_LOGLUV: text += "LogLuv", colours = 3; break;
    default: text += "photometric interpretation " + std::to_string(photometric), colours = spp; break;
  }
  if (spp > colours) {
    const int extra = spp - colours;
    text += " with " + std::to_string(extra) + (extra == 1 ? " extra sample" : " extra samples");
  }
  return text;
}

// Whether libtiff can render the current page's layout: its check of the
// layout and the set-up of its conversion both refuse one it has no routine
// for with words of their own ("Sorry, can not handle ..."); other refusals
// (a tag missing, memory) are not about the layout.
bool TiffLayoutRendered(TIFF* tif) {
  static constexpr char kCannotHandle[] = "Sorry, can not handle";
  const auto refusedLayout = [](const char* emsg) {
    return std::strncmp(emsg, kCannotHandle, sizeof kCannotHandle - 1) == 0;
  };
  char emsg[1024] = "";
  if (!TIFFRGBAImageOK(tif, emsg)) return !refusedLayout(emsg);
  TIFFRGBAImage img;
  std::memset(&img, 0, sizeof img);
  emsg[0] = 0;
  if (!TIFFRGBAImageBegin(&img, tif, 1, emsg)) return !refusedLayout(emsg);
  TIFFRGBAImageEnd(&img);
  return true;
}

// Reads the current directory. An empty image means the page has no layout
// the image model holds; the result is non-zero only when the user
// cancelled, the page is too large to hold (IMAGEIO_TOO_LARGE, its size
// recorded for the message), its memory cannot be had (IMAGEIO_NO_MEMORY) or
// its layout is one this reader cannot render (IMAGEIO_BAD_FORMAT, nothing
// of it read: 16-bit CMYK, samples of 32 bits or floating point, 16-bit
// palette and the like).
int ReadTiffDirectory(TIFF* tif, CCodecJob* job, CRasterImage& image) {
  // A page of a size the image model cannot hold is refused with that size;
  // any other geometry it refuses leaves the page empty.
  const auto refused = [](int code) { return code == IMAGEIO_TOO_LARGE ? code : IMAGEIO_OK; };
  uint32_t width = 0, length = 0;
  uint16_t bps = 1, spp = 1, photometric = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &length);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  // CCITT pages keep the photometric interpretation they are tagged with.
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  if (spp == 0) spp = 1;
  if (width > INT32_MAX || length > INT32_MAX) return TooLargeResult(width, length, 24);

  int b = spp * bps;
  TiffPath path = TiffPath::Rgba;
  // libtiff mirrors right-to-left pages as whole 32-bit pixels, which only
  // the RGBA path can take.
  uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  const bool mirrored = orientation == ORIENTATION_TOPRIGHT || orientation == ORIENTATION_BOTRIGHT ||
                        orientation == ORIENTATION_RIGHTTOP || orientation == ORIENTATION_RIGHTBOT;
  if (photometric <= PHOTOMETRIC_PALETTE) {
    // Indexed when the samples are one index or level of up to 8 bits.
    if (b <= 23 && spp == 1 && !mirrored) path = TiffPath::Indexed;
    if (b == 2) b = 4;
  } else if (photometric == PHOTOMETRIC_MASK) {
    if (bps != 1 || spp != 1) return IMAGEIO_OK;
    // Read as a bilevel page; its palette stays black and white.
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    path = TiffPath::Indexed;
    b = 1;
  }
  if (!TiffLayoutRendered(tif)) return IMAGEIO_BAD_FORMAT;
  if (photometric <= PHOTOMETRIC_MINISBLACK && spp == 1 && bps == 16) {
    // 16-bit gray: 8-bit gray, each level rounded (TiffPutGray16).
    if (const int code = CheckImageGeometry(width, length, 8); code != IMAGEIO_OK) return refused(code);
    if (!image.Create(static_cast<int32_t>(width), static_cast<int32_t>(length), 8)) return IMAGEIO_NO_MEMORY;
    SetGrayPalette(image);
    return ReadTiffRgba(tif, job, image);
  }
  if (path == TiffPath::Indexed) {
    // Indexes of other depths (libtiff refuses all of them as well).
    if (b != 1 && b != 4 && b != 8) return IMAGEIO_BAD_FORMAT;
    if (const int code = CheckImageGeometry(width, length, b); code != IMAGEIO_OK) return refused(code);
    if (!image.Create(static_cast<int32_t>(width), static_cast<int32_t>(length), b)) return IMAGEIO_NO_MEMORY;
    MakeTiffPalette(tif, photometric, bps, image);
    return ReadTiffIndexed(tif, job, image);
  }
  if (const int code = CheckImageGeometry(width, length, 24); code != IMAGEIO_OK) return refused(code);
  if (!image.Create(static_cast<int32_t>(width), static_cast<int32_t>(length), 24)) return IMAGEIO_NO_MEMORY;
  // Alpha: 32 bits of RGBA or an extra sample marked as alpha (16-bit RGBA
  // too), or gray with an extra sample.
  uint16_t extraCount = 0;
  uint16_t* extraTypes = nullptr;
  const bool alphaSample = TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes) && extraCount > 0 &&
                           extraTypes && (extraTypes[0] == EXTRASAMPLE_ASSOCALPHA || extraTypes[0] == EXTRASAMPLE_UNASSALPHA);
  const bool alpha = (photometric <= PHOTOMETRIC_PALETTE && (b == 32 || alphaSample)) ||
                     (photometric <= PHOTOMETRIC_MINISBLACK && spp == 2);
  if (alpha && !image.CreateMask()) {
    image.Free();
    return IMAGEIO_NO_MEMORY;
  }
  return ReadTiffRgba(tif, job, image);
}

// ---- deflate and PackBits data --------------------------------------------

// libtiff stops inflating a strip or tile once it has its pixels, so a
// stream whose data fails its own check (its Adler-32 comes last) reads
// without a word. The streams of a deflate page are inflated here to their
// end: each must pass its check and end where its byte count does (zero
// bytes after the end are taken as padding). Strips and tiles of up to
// kWholeInflateBytes are inflated in one call (libdeflate, some three times
// zlib's speed) into a buffer reused for the page; larger ones, and a stream
// that makes more than its strip holds, through zlib into a small buffer that
// stays in the cache (fresh memory as large as a page-sized strip costs more
// than the inflating).
constexpr size_t kWholeInflateBytes = size_t{2} << 20;

class CDeflateCheck {
 public:
  explicit CDeflateCheck(size_t unit) {
    if (inflateInit(&m_z) != Z_OK) throw std::bad_alloc();
    if (unit <= kWholeInflateBytes) {
      m_whole = libdeflate_alloc_decompressor();
      if (!m_whole) throw std::bad_alloc();
      m_out.resize(unit);
    }
  }
  ~CDeflateCheck() {
    inflateEnd(&m_z);
    if (m_whole) libdeflate_free_decompressor(m_whole);
  }
  CDeflateCheck(const CDeflateCheck&) = delete;
  CDeflateCheck& operator=(const CDeflateCheck&) = delete;

  bool Sound(const uint8_t* data, size_t size) {
    if (m_whole) {
      size_t used = 0, made = 0;
      const libdeflate_result r =
          libdeflate_zlib_decompress_ex(m_whole, data, size, m_out.data(), m_out.size(), &used, &made);
      if (r == LIBDEFLATE_SUCCESS) return Padding(data + used, size - used);
      if (r != LIBDEFLATE_INSUFFICIENT_SPACE) return false;  // damaged, or cut before its end
    }
    if (inflateReset(&m_z) != Z_OK) return false;
    m_z.next_in = const_cast<Bytef*>(data);
    m_z.avail_in = static_cast<uInt>(size);
    int r = Z_OK;
    do {
      m_z.next_out = m_sink;
      m_z.avail_out = sizeof m_sink;
      r = inflate(&m_z, Z_NO_FLUSH);
    } while (r == Z_OK);
    // Z_BUF_ERROR: the byte count ends before the stream does.
    return r == Z_STREAM_END && Padding(m_z.next_in, m_z.avail_in);
  }

 private:
  static bool Padding(const uint8_t* p, size_t n) {
    return std::all_of(p, p + n, [](uint8_t b) { return b == 0; });
  }

  z_stream m_z{};
  libdeflate_decompressor* m_whole = nullptr;
  std::vector<uint8_t> m_out;
  uint8_t m_sink[64 << 10];
};

// PackBits data has no check of its own, and libtiff stops decoding a strip
// or tile once it has its bytes, so data whose runs were damaged, but that
// happens to fill its strip, reads without a word while the rest of its
// bytes are left over. Sound data makes exactly the strip's `need` bytes and
// ends where its byte count does (zero and no-op bytes after its end are
// taken as padding); a last strip may also make `full` bytes, the size of a
// whole strip, as writers that pad it with rows do. Whether runs cross rows
// is not looked at: writers do not agree.
bool PackBitsSound(const uint8_t* data, size_t size, uint64_t need, uint64_t full) {
  const auto padding = [&](size_t from) {
    return std::all_of(data + from, data + size, [](uint8_t b) { return b == 0 || b == 0x80; });
  };
  size_t at = 0;
  uint64_t made = 0;
  while (made < full) {
    if (made == need && padding(at)) return true;
    if (at >= size) return false;
    const int n = static_cast<int8_t>(data[at++]);
    if (n == -128) continue;  // no operation
    const size_t take = n < 0 ? 1 : static_cast<size_t>(n) + 1;
    if (take > size - at) return false;
    at += take;
    made += n < 0 ? static_cast<uint64_t>(1 - n) : static_cast<uint64_t>(n) + 1;
  }
  return (made == need || made == full) && padding(at);
}

// Whether every strip or tile of the current page passes its check: inflated
// to its end (deflate) or walked to its end (PackBits); true for other
// compressions. The bytes are checked as libtiff's decoders get them: the
// bits of each byte of a page whose FillOrder is lsb-to-msb are reversed
// first, as libtiff reverses them.
bool TiffStreamsSound(TIFF* tif) {
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  uint16_t fillOrder = FILLORDER_MSB2LSB;
  TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fillOrder);
  const bool reversed = fillOrder == FILLORDER_LSB2MSB;
  const bool deflate = compression == COMPRESSION_ADOBE_DEFLATE || compression == COMPRESSION_DEFLATE;
  if (!deflate && compression != COMPRESSION_PACKBITS) return true;
  const bool tiled = TIFFIsTiled(tif) != 0;
  const uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  const tmsize_t unit = tiled ? TIFFTileSize(tif) : TIFFStripSize(tif);
  if (unit <= 0) return false;
  // The rows of each strip (the last of each plane holds those left over).
  uint32_t height = 0, rowsPerStrip = 0;
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, std::max<uint32_t>(height, 1));
  const uint32_t stripsPerPlane = std::max<uint32_t>(1, (height + rowsPerStrip - 1) / rowsPerStrip);
  std::unique_ptr<CDeflateCheck> check;
  if (deflate) check = std::make_unique<CDeflateCheck>(static_cast<size_t>(unit));
  std::vector<uint8_t> raw;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t bytes = TIFFGetStrileByteCount(tif, i);
    if (bytes == 0 || bytes > static_cast<uint64_t>(INT32_MAX)) return false;
    raw.resize(static_cast<size_t>(bytes));
    const tmsize_t got = tiled ? TIFFReadRawTile(tif, i, raw.data(), static_cast<tmsize_t>(bytes))
                               : TIFFReadRawStrip(tif, i, raw.data(), static_cast<tmsize_t>(bytes));
    if (got <= 0 || static_cast<uint64_t>(got) != bytes) return false;
    if (reversed) TIFFReverseBits(raw.data(), got);
    if (deflate) {
      if (!check->Sound(raw.data(), raw.size())) return false;
      continue;
    }
    uint64_t need = static_cast<uint64_t>(unit);
    const uint64_t full = need;
    if (!tiled) {
      const uint32_t first = (i % stripsPerPlane) * rowsPerStrip;
      const uint32_t rows = first < height ? std::min(rowsPerStrip, height - first) : rowsPerStrip;
      const tmsize_t size = TIFFVStripSize(tif, rows);
      if (size <= 0) return false;
      need = static_cast<uint64_t>(size);
    }
    if (!PackBitsSound(raw.data(), raw.size(), need, std::max(need, full))) return false;
  }
  return true;
}

// Makes the 1-bit mask page the mask of the image (8-bit for 24-bit images);
// false when the mask's memory cannot be had.
bool MergeTiffMask(CRasterImage& image, const CRasterImage& maskImage) {
  if (!image.CreateMask()) return false;
  uint8_t* mask = image.GetWritableMaskBits();
  const int rows = std::min(maskImage.GetHeight(), image.GetHeight());
  const int maskStride = image.GetMaskStride();
  if (image.GetMaskBitsPerPixel() == 1) {
    const int n = std::min(maskImage.GetStride(), maskStride);
    for (int y = 0; y < rows; ++y) std::memcpy(mask + static_cast<int64_t>(y) * maskStride, maskImage.GetRow(y), static_cast<size_t>(n));
  } else {
    const int w = std::min(maskImage.GetWidth(), image.GetWidth());
    for (int y = 0; y < rows; ++y) {
      uint8_t* mrow = mask + static_cast<int64_t>(y) * maskStride;
      for (int x = 0; x < w; ++x) mrow[x] = GetPixel1(maskImage.GetRow(y), static_cast<int16_t>(x)) ? 255 : 0;
    }
  }
  return true;
}

// Hands the last page read, complete with its mask, over: the first page
// becomes job->m_image and sets the logical screen; a page the caller holds
// a frame for goes into it (delay 100; marked a page when the file has more
// than one, so each is shown and written alone at its own size) and to the
// job's frame hook, which may shrink it (the page is then let go here too).
// False when the hook ends the read.
bool HandOverTiffPage(CCodecJob* job, std::vector<CRasterImage>& pages) {
  const size_t index = pages.size() - 1;
  if (index == 0) {
    job->m_image = pages.front();
    job->m_nScreenWidth = static_cast<int16_t>(job->m_image.GetWidth());
    job->m_nScreenHeight = static_cast<int16_t>(job->m_image.GetHeight());
  }
  if (!job->m_pFrames || index >= static_cast<size_t>(job->m_nFrames)) return true;
  CAnimFrame& frame = job->m_pFrames[index];
  frame.m_image = pages.back();
  frame.m_nDelay = 100;
  frame.m_nFlags = 0;
  frame.m_bPage = job->m_nFrames > 1;
  if (!job->m_frameRead) return true;
  const bool more = job->m_frameRead(frame, static_cast<int>(index));
  pages.back() = frame.m_image;
  return more;
}

// Moves to the next directory of the chain; false at its end. A directory
// that cannot be read (its offset past the end of the file, the file cut
// inside it or inside values it points to: libtiff reports it) ends the
// pages too, and the picture was read only in part.
bool ReadNextTiffDirectory(TIFF* tif, CCodecJob* job) {
  const unsigned errorsBefore = t_tiffErrors;
  const bool read = TIFFReadDirectory(tif) != 0;
  if (t_tiffErrors != errorsBefore) NoteTiffPageDamaged(job);
  return read;
}

int ReadTiffPages(CCodecJob* job, TIFF* tif, std::vector<CRasterImage>& pages) {
  char* text = nullptr;
  if (TIFFGetField(tif, TIFFTAG_IMAGEDESCRIPTION, &text) && text) job->m_strComment = text;
  float xres = 0, yres = 0;
  if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres) && xres > 0 && xres < 1e9f) job->m_nXResolution = static_cast<int32_t>(xres);
  if (TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres) && yres > 0 && yres < 1e9f) job->m_nYResolution = static_cast<int32_t>(yres);
  // Pages beyond the frames the caller holds are not decoded (but the mask
  // page that follows the last wanted page is).
  const size_t wanted = static_cast<size_t>(std::max(1, job->m_pFrames ? job->m_nFrames : 1));
  // A page is handed over once the next directory shows it is no mask page
  // of it, or at the end.
  bool pending = false;
  do {
    uint16_t photometric = 0;
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    if (photometric != PHOTOMETRIC_MASK && pending) {
      pending = false;
      if (!HandOverTiffPage(job, pages)) return IMAGEIO_OK;
    }
    if (photometric != PHOTOMETRIC_MASK && pages.size() >= wanted) break;
    CRasterImage image;
    const int rc = ReadTiffDirectory(tif, job, image);
    // A later page too large to hold, or of a layout that cannot be
    // rendered, ends the pages, and the picture is read in part for that
    // cause, said as the first page's would be; memory that cannot be had
    // fails the read (never fewer pages taken for all of them).
    if ((rc == IMAGEIO_TOO_LARGE || rc == IMAGEIO_BAD_FORMAT) && !pages.empty()) {
      const std::string what = rc == IMAGEIO_TOO_LARGE
                                   ? "is too large (" + GetTooLargeWords() + ")"
                                   : "is a kind of TIFF that cannot be read (" + DescribeTiffLayout(tif) + ")";
      const bool mask = photometric == PHOTOMETRIC_MASK;
      NoteTiffPagesLeftOut(job, static_cast<int>(pages.size()) + (mask ? 0 : 1), mask, what);
      break;
    }
    // A first page of a layout this reader cannot render fails the read,
    // naming the layout: the file is sound, but nothing of it can be shown.
    if (rc == IMAGEIO_BAD_FORMAT)
      return UnreadableLayoutResult(DescribeTiffLayout(tif));
    if (rc != IMAGEIO_OK) return rc;
    // A damaged stream that libtiff took for whole (nothing to learn once
    // the picture is known to be read in part).
    if (!image.IsEmpty() && !job->m_bIncomplete && !TiffStreamsSound(tif)) NoteTiffPageDamaged(job);
    if (image.IsEmpty()) {
      // The pages from here on are not read.
      NoteTiffPageDamaged(job);
      break;
    }
    if (photometric == PHOTOMETRIC_MASK) {
      if (!pages.empty() && !MergeTiffMask(pages.back(), image)) return IMAGEIO_NO_MEMORY;
    } else {
      pages.push_back(std::move(image));
      pending = true;
    }
  } while (ReadNextTiffDirectory(tif, job));
  if (pending) HandOverTiffPage(job, pages);
  return IMAGEIO_OK;
}

void AddTiffTagText(TIFF* tif, uint32_t tag, const char* name, CPropertyList& list) {
  char* text = nullptr;
  if (TIFFGetField(tif, tag, &text) && text) list.Add(name, text);
}

// ---- writing --------------------------------------------------------------

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

void WriteTiffEntry(std::vector<uint8_t>& out, int tag, int type, uint32_t count, uint32_t value) {
  Put16(out, static_cast<uint32_t>(tag));
  Put16(out, static_cast<uint32_t>(type));
  Put32(out, count);
  if (type == TIFF_SHORT && count == 1) {
    Put16(out, value);
    Put16(out, 0);
  } else {
    Put32(out, value);
  }
}

void PadTo(std::vector<uint8_t>& out, size_t multiple) {
  while (out.size() % multiple) out.push_back(0);
}

struct StripLayout {
  int rowBytes = 0;
  int rowsPerStrip = 0;
  int strips = 0;
};

StripLayout MakeStripLayout(int rowBytes, int height) {
  StripLayout s;
  s.rowBytes = rowBytes;
  s.rowsPerStrip = std::max(1, 8000 / std::max(1, rowBytes));
  s.strips = (height + s.rowsPerStrip - 1) / s.rowsPerStrip;
  return s;
}

// Appends the strips (rows from rowOf) and records where they are for the
// StripOffsets and StripByteCounts entries. `cancel` is asked once a strip
// (some 8 KB); false when it answered true.
template <typename RowOf>
bool PutStrips(std::vector<uint8_t>& out, const StripLayout& s, int height, RowOf rowOf, std::vector<uint32_t>& offsets,
               std::vector<uint32_t>& counts, CANCELPROC cancel = nullptr) {
  offsets.clear();
  counts.clear();
  for (int strip = 0; strip < s.strips; ++strip) {
    if (cancel && cancel()) return false;
    const int first = strip * s.rowsPerStrip;
    const int rows = std::min(s.rowsPerStrip, height - first);
    offsets.push_back(static_cast<uint32_t>(out.size()));
    counts.push_back(static_cast<uint32_t>(rows) * static_cast<uint32_t>(s.rowBytes));
    for (int y = first; y < first + rows; ++y) {
      const size_t at = out.size();
      out.resize(at + static_cast<size_t>(s.rowBytes));
      rowOf(y, out.data() + at);
    }
  }
  return true;
}

void PutStripArrays(std::vector<uint8_t>& out, const std::vector<uint32_t>& offsets, const std::vector<uint32_t>& counts,
                    uint32_t* offsetsField, uint32_t* countsField) {
  if (offsets.size() == 1) {
    *offsetsField = offsets[0];
    *countsField = counts[0];
    return;
  }
  *offsetsField = static_cast<uint32_t>(out.size());
  for (uint32_t v : offsets) Put32(out, v);
  *countsField = static_cast<uint32_t>(out.size());
  for (uint32_t v : counts) Put32(out, v);
}

// The mask strips, their arrays and the 10-entry mask directory, linked from
// the next-directory field at position fieldPos.
void WriteTiffMaskIfd(std::vector<uint8_t>& out, size_t fieldPos, const CRasterImage& image) {
  const int width = image.GetWidth(), height = image.GetHeight();
  const int maskStride = image.GetMaskStride();
  const StripLayout s = MakeStripLayout((width + 7) / 8, height);
  std::vector<uint32_t> offsets, counts;
  PutStrips(out, s, height,
            [&](int y, uint8_t* dst) { std::memcpy(dst, image.GetMaskRow(y), static_cast<size_t>(std::min(s.rowBytes, maskStride))); },
            offsets, counts);
  PadTo(out, 2);
  uint32_t offsetsField = 0, countsField = 0;
  PutStripArrays(out, offsets, counts, &offsetsField, &countsField);
  PadTo(out, 4);
  const auto m = static_cast<uint32_t>(out.size());
  std::memcpy(out.data() + fieldPos, &m, 4);  // little-endian host
  const auto n = static_cast<uint32_t>(s.strips);
  Put16(out, 10);
  WriteTiffEntry(out, TIFFTAG_SUBFILETYPE, TIFF_LONG, 1, FILETYPE_MASK);
  WriteTiffEntry(out, TIFFTAG_IMAGEWIDTH, TIFF_LONG, 1, static_cast<uint32_t>(width));
  WriteTiffEntry(out, TIFFTAG_IMAGELENGTH, TIFF_LONG, 1, static_cast<uint32_t>(height));
  WriteTiffEntry(out, TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, 1, 1);
  WriteTiffEntry(out, TIFFTAG_COMPRESSION, TIFF_SHORT, 1, COMPRESSION_NONE);
  WriteTiffEntry(out, TIFFTAG_PHOTOMETRIC, TIFF_SHORT, 1, PHOTOMETRIC_MASK);
  WriteTiffEntry(out, TIFFTAG_STRIPOFFSETS, TIFF_LONG, n, offsetsField);
  WriteTiffEntry(out, TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, 1, 1);
  WriteTiffEntry(out, TIFFTAG_ROWSPERSTRIP, TIFF_LONG, 1, static_cast<uint32_t>(s.rowsPerStrip));
  WriteTiffEntry(out, TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, n, countsField);
}

bool IsBlackWhite(const CRasterImage& image) {
  const RGBQUAD* pal = image.GetPalette();
  return pal[0] == MakeRGBQuad(0, 0, 0) && pal[1] == MakeRGBQuad(255, 255, 255);
}

int BuildTiff(const CCodecJob* job, std::vector<uint8_t>& out) {
  const CRasterImage& image = job->m_image;
  const int width = image.GetWidth(), height = image.GetHeight(), bpp = image.GetBitsPerPixel();
  const bool hasMask = image.HasValidMask();
  const bool rgba = bpp == 24 && hasMask;
  const int samples = bpp == 24 ? (hasMask ? 4 : 3) : 1;
  // Photometric: RGB; black-is-zero for black-and-white and gray images;
  // palette otherwise (1-bit images with other colours keep them that way).
  int photometric = PHOTOMETRIC_PALETTE;
  if (bpp == 24)
    photometric = PHOTOMETRIC_RGB;
  else if ((bpp == 1 && IsBlackWhite(image)) || (bpp == 8 && image.IsGrayscale()))
    photometric = PHOTOMETRIC_MINISBLACK;
  const bool colormap = photometric == PHOTOMETRIC_PALETTE;

  out.clear();
  out.insert(out.end(), {'I', 'I', 42, 0, 0, 0, 0, 0});
  const StripLayout s = MakeStripLayout(rgba ? 4 * width : static_cast<int>(RowBytes(width, bpp)), height);
  std::vector<uint32_t> offsets, counts;
  const int maskBits = image.GetMaskBitsPerPixel();
  const auto rowOf = [&](int y, uint8_t* dst) {
    const uint8_t* src = image.GetRow(y);
    if (rgba) {
      const uint8_t* m = image.GetMaskRow(y);
      for (int x = 0; x < width; ++x) {
        dst[4 * x] = src[3 * x];
        dst[4 * x + 1] = src[3 * x + 1];
        dst[4 * x + 2] = src[3 * x + 2];
        dst[4 * x + 3] = maskBits == 8 ? m[x] : (GetPixel1(m, static_cast<int16_t>(x)) ? 255 : 0);
      }
    } else {
      std::memcpy(dst, src, static_cast<size_t>(s.rowBytes));
    }
  };
  if (!PutStrips(out, s, height, rowOf, offsets, counts, job->m_pfnCancel)) return IMAGEIO_CANCELLED;
  // Values start on even offsets.
  PadTo(out, 2);
  uint32_t bpsField = static_cast<uint32_t>(bpp == 24 ? 8 : bpp);
  if (samples > 1) {
    bpsField = static_cast<uint32_t>(out.size());
    for (int k = 0; k < samples; ++k) Put16(out, 8);
  }
  uint32_t colormapField = 0;
  if (colormap) {
    colormapField = static_cast<uint32_t>(out.size());
    const RGBQUAD* pal = image.GetPalette();
    const int n = 1 << bpp;
    // value * 257 spans the whole 16-bit range, so that readers that scale
    // by 65535 and readers that keep the high byte agree.
    for (int i = 0; i < n; ++i) Put16(out, pal[i].rgbRed * 257u);
    for (int i = 0; i < n; ++i) Put16(out, pal[i].rgbGreen * 257u);
    for (int i = 0; i < n; ++i) Put16(out, pal[i].rgbBlue * 257u);
  }
  const std::string& comment = job->m_strComment;
  const bool hasComment = !comment.empty();
  uint32_t commentCount = 0, commentField = 0;
  if (hasComment) {
    if (comment.size() <= 4) {
      commentCount = static_cast<uint32_t>(comment.size());
      for (size_t i = 0; i < comment.size(); ++i) commentField |= static_cast<uint32_t>(static_cast<uint8_t>(comment[i])) << (8 * i);
    } else {
      commentCount = static_cast<uint32_t>(comment.size() + 1);
      commentField = static_cast<uint32_t>(out.size());
      out.insert(out.end(), comment.begin(), comment.end());
      out.push_back(0);
      PadTo(out, 2);
    }
  }
  uint32_t offsetsField = 0, countsField = 0;
  PutStripArrays(out, offsets, counts, &offsetsField, &countsField);
  PadTo(out, 4);
  const auto d = static_cast<uint32_t>(out.size());
  std::memcpy(out.data() + 4, &d, 4);

  const int entries = 10 + ((colormap || rgba) ? 1 : 0) + (hasComment ? 1 : 0);
  const auto n = static_cast<uint32_t>(s.strips);
  Put16(out, static_cast<uint32_t>(entries));
  WriteTiffEntry(out, TIFFTAG_SUBFILETYPE, TIFF_LONG, 1, 0);
  WriteTiffEntry(out, TIFFTAG_IMAGEWIDTH, TIFF_LONG, 1, static_cast<uint32_t>(width));
  WriteTiffEntry(out, TIFFTAG_IMAGELENGTH, TIFF_LONG, 1, static_cast<uint32_t>(height));
  if (samples > 1)
    WriteTiffEntry(out, TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, static_cast<uint32_t>(samples), bpsField);
  else
    WriteTiffEntry(out, TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, 1, bpsField);
  WriteTiffEntry(out, TIFFTAG_COMPRESSION, TIFF_SHORT, 1, COMPRESSION_NONE);
  WriteTiffEntry(out, TIFFTAG_PHOTOMETRIC, TIFF_SHORT, 1, static_cast<uint32_t>(photometric));
  if (hasComment) WriteTiffEntry(out, TIFFTAG_IMAGEDESCRIPTION, TIFF_ASCII, commentCount, commentField);
  WriteTiffEntry(out, TIFFTAG_STRIPOFFSETS, TIFF_LONG, n, offsetsField);
  WriteTiffEntry(out, TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, 1, static_cast<uint32_t>(samples));
  WriteTiffEntry(out, TIFFTAG_ROWSPERSTRIP, TIFF_LONG, 1, static_cast<uint32_t>(s.rowsPerStrip));
  WriteTiffEntry(out, TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, n, countsField);
  if (colormap) WriteTiffEntry(out, TIFFTAG_COLORMAP, TIFF_SHORT, 3u << bpp, colormapField);
  // Straight (unassociated) alpha: the mask is not premultiplied into the colour.
  if (rgba) WriteTiffEntry(out, TIFFTAG_EXTRASAMPLES, TIFF_SHORT, 1, EXTRASAMPLE_UNASSALPHA);
  const size_t nextField = out.size();
  Put32(out, 0);
  if (bpp != 24 && hasMask) {
    WriteTiffMaskIfd(out, nextField, image);
    Put32(out, 0);  // the mask directory is the last
  }
  if (out.size() > UINT32_MAX) return IMAGEIO_NO_MEMORY;
  return IMAGEIO_OK;
}

}  // namespace

int CountTiffPages(CBufferedFile* stream) {
  TiffHandle tif = OpenTiff(stream, false);
  if (!tif) {
    TiffOpenFailure();
    return 0;
  }
  int pages = 0;
  do {
    uint16_t photometric = 0;
    TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    if (photometric != PHOTOMETRIC_MASK) ++pages;
  } while (pages < 65536 && TIFFReadDirectory(tif.get()));
  return pages;
}

int ReadTiff(CCodecJob* job) {
  if (!job || !job->m_pStream) return IMAGEIO_INTERNAL_ERROR;
  int rc = IMAGEIO_OK;
  std::vector<CRasterImage> pages;
  job->m_bIncomplete = false;
  try {
    const unsigned errorsBefore = t_tiffErrors;
    TiffHandle tif = OpenTiff(job->m_pStream, true);
    if (!tif) {
      rc = TiffOpenFailure();
    } else {
      // The first directory, read as the file opened, lost values it points to.
      if (t_tiffErrors != errorsBefore) NoteTiffPageDamaged(job);
      rc = ReadTiffPages(job, tif.get(), pages);
      if (rc == IMAGEIO_OK && pages.empty()) rc = IMAGEIO_UNKNOWN_ERROR;
    }
  } catch (const std::bad_alloc&) {
    rc = IMAGEIO_NO_MEMORY;
  } catch (...) {
    rc = IMAGEIO_UNKNOWN_ERROR;
  }
  // The pages went to the job and its frames as they were read (frames
  // without a page stay as the caller made them).
  if (rc != IMAGEIO_OK) job->m_image.Free();
  job->m_nResult = rc;
  return rc;
}

int WriteTiff(CCodecJob* job) {
  if (!job || !job->m_pStream || job->m_image.IsEmpty()) {
    if (job) job->m_nResult = IMAGEIO_INTERNAL_ERROR;
    return IMAGEIO_INTERNAL_ERROR;
  }
  std::vector<uint8_t> out;
  int rc;
  try {
    rc = BuildTiff(job, out);
  } catch (const std::bad_alloc&) {
    rc = IMAGEIO_NO_MEMORY;
  }
  if (rc == IMAGEIO_OK) {
    WriteBytes(job->m_pStream, out);
  }
  job->m_nResult = rc;
  return rc;
}

bool GetTiffInfo(CBufferedFile* stream, CImageFileInfo* info) {
  if (!info) return false;
  TiffHandle tif = OpenTiff(stream, false);
  if (!tif) return false;
  uint32_t width = 0, length = 0;
  uint16_t bps = 1, spp = 1;
  TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &length);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &spp);
  info->m_nWidth = static_cast<int32_t>(std::min<uint32_t>(width, INT32_MAX));
  info->m_nHeight = static_cast<int32_t>(std::min<uint32_t>(length, INT32_MAX));
  info->m_nBitsPerPixel = (spp == 0 ? 1 : spp) * bps;
  AddTiffTagText(tif.get(), TIFFTAG_IMAGEDESCRIPTION, "Image Description", info->m_properties);
  AddTiffTagText(tif.get(), TIFFTAG_MAKE, "Make", info->m_properties);
  AddTiffTagText(tif.get(), TIFFTAG_MODEL, "Model", info->m_properties);
  AddTiffTagText(tif.get(), TIFFTAG_SOFTWARE, "Software", info->m_properties);
  AddTiffTagText(tif.get(), TIFFTAG_DATETIME, "Date Time", info->m_properties);
  AddTiffTagText(tif.get(), TIFFTAG_ARTIST, "Artist", info->m_properties);
  AddTiffTagText(tif.get(), TIFFTAG_HOSTCOMPUTER, "Computer", info->m_properties);
  return true;
}
