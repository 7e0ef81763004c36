/*
 * Builds an MNG animation in memory and saves it. EncodeMng first, when any frame is a page,
 * shifts each page frame to the corner of a screen big enough for every frame. It then expands
 * every frame into the full picture shown while it is up, and appends the signature, MHDR and
 * TERM, then for each frame a FRAM chunk and a PNG datastream without its signature, and finally
 * MEND. Each chunk and picture is made by a fresh libpng write struct whose output callback
 * appends to the same byte vector, and whose errors longjmp back into the function that set it up.
 * WriteMngFile encodes first, then writes the bytes to a temporary file that is committed in one
 * step, and reports failures under the file's shown name.
 */
#include "formats/MngWriter.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "base/ImageGeometry.h"
#include "base/MessageReport.h"
#include "base/ResultText.h"
#include "base/ShownName.h"
#include "base/ResultCodes.h"
#include "formats/AtomicFileWriter.h"
#include "imaging/FrameOptimizer.h"

namespace {

constexpr uint8_t kMngSignature[8] = {0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint32_t kTicksPerSecond = 100;  // delays are in 1/100 s
constexpr uint32_t kInfinite = 0x7FFFFFFF;

// Appends value big-endian, most significant byte first, as MNG chunk fields are stored; 640
// becomes 00 00 02 80.
void PutDword(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 24));
  out.push_back(static_cast<uint8_t>(value >> 16));
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

// libpng output callback: the io pointer given to png_set_write_fn is the caller's byte vector, so
// every chunk and row libpng emits is appended to it in order.
void AppendProc(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Nothing is held outside the vector, so a flush has nothing to do.
void FlushProc(png_structp) {}

// libpng calls this on any error; png_longjmp returns control to the setjmp in the writing
// function, which then returns false. The message "cancelled" comes from WriteFramePng's own
// png_error and is not reported.
[[noreturn]] void ErrorProc(png_structp png, png_const_charp message) {
  // A cancel is no error to report.
  if (!message || std::string(message) != "cancelled") ReportMessage(MESSAGE_ERROR, message ? message : "");
  png_longjmp(png, 1);
}

// Warnings are dropped.
void WarningProc(png_structp, png_const_charp) {}

// Owns one libpng write struct and its info struct; the destructor frees whichever were created,
// so every return of a writer releases them, the one after setjmp included.
struct WriteStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~WriteStructs() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  }
  // false when either allocation fails; info is then null and the destructor frees only the write
  // struct.
  bool Create() {
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorProc, WarningProc);
    if (!png) return false;
    info = png_create_info_struct(png);
    return info != nullptr;
  }
};

// The colour and opacity of one pixel of any depth.
void PixelAt(const CRasterImage& image, const uint8_t* row, const uint8_t* maskRow, int32_t x, uint8_t* rgba) {
  const int bpp = image.GetBitsPerPixel();
  if (bpp == 24) {
    rgba[0] = row[3 * x];
    rgba[1] = row[3 * x + 1];
    rgba[2] = row[3 * x + 2];
  } else {
    int index = 0;
    // At 4 bits the even pixel is the high nibble (x = 3 reads the low nibble of byte 1); at 1 bit
    // the leftmost pixel is the top bit (x = 10 reads bit 5 of byte 1). Other depths leave index
    // 0.
    if (bpp == 8) index = row[x];
    else if (bpp == 4) index = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
    else if (bpp == 1) index = (row[x >> 3] >> (7 - (x & 7))) & 1;
    const RGBQUAD* pal = image.GetPalette();
    // With no palette, or an index past it, the pixel falls back to gray: an 8-bit index is its
    // own level, other depths give black for 0 and white otherwise.
    if (pal && index < image.GetPaletteSize()) {
      rgba[0] = pal[index].rgbRed;
      rgba[1] = pal[index].rgbGreen;
      rgba[2] = pal[index].rgbBlue;
    } else {
      rgba[0] = rgba[1] = rgba[2] = static_cast<uint8_t>(bpp == 8 ? index : (index ? 255 : 0));
    }
  }
  // Without a mask the pixel is opaque; a 1-bit mask maps set bits to 255 and clear ones to 0,
  // with the same bit order as 1-bit pixels.
  if (!maskRow) {
    rgba[3] = 255;
  } else if (image.GetMaskBitsPerPixel() == 8) {
    rgba[3] = maskRow[x];
  } else {
    rgba[3] = ((maskRow[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
  }
}

// One chunk of the MNG container (MHDR, TERM, FRAM, MEND) through libpng.
bool WriteChunk(std::vector<uint8_t>& out, const char* name, const std::vector<uint8_t>& data) {
  WriteStructs s;
  if (!s.Create()) return false;
  // libpng errors jump back here with a nonzero value; s still goes out of scope on this return.
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_set_write_fn(s.png, &out, AppendProc, FlushProc);
  // png_write_chunk writes the length, the four-letter name, the data and its CRC; an empty body
  // goes as a null pointer with length 0, as MEND needs.
  png_write_chunk(s.png, reinterpret_cast<png_const_bytep>(name), data.empty() ? nullptr : data.data(), data.size());
  return true;
}

// What WriteFramePng needs: the vector to append to, the flattened picture, the canvas size and
// the cancel callback.
struct FrameState {
  std::vector<uint8_t>* out;
  const CRasterImage* picture;  // empty: a fully transparent canvas
  int32_t width, height;
  CANCELPROC cancel;
};

// One canvas-sized picture as a PNG datastream without the signature.
bool WriteFramePng(FrameState* st) {
  WriteStructs s;
  if (!s.Create()) return false;
  if (setjmp(png_jmpbuf(s.png))) return false;
  const CRasterImage& image = *st->picture;
  const bool empty = image.IsEmpty();
  // An empty picture still gets an alpha channel, so its all-zero rows come out fully transparent.
  const bool alpha = empty || image.HasValidMask();
  png_set_write_fn(s.png, st->out, AppendProc, FlushProc);
  png_set_sig_bytes(s.png, 8);  // the MNG signature stands for it
  png_set_IHDR(s.png, s.info, static_cast<png_uint_32>(st->width), static_cast<png_uint_32>(st->height), 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(s.png, s.info);
  const int channels = alpha ? 4 : 3;
  // Zero-filled once; for an empty picture it is written unchanged as every row.
  std::vector<uint8_t> row(static_cast<size_t>(st->width) * channels, 0);
  for (int32_t y = 0; y < st->height; ++y) {
    if (!empty) {
      const uint8_t* bits = image.GetRow(y);
      const uint8_t* mask = alpha ? image.GetMaskRow(y) : nullptr;
      uint8_t px[4];
      for (int32_t x = 0; x < st->width; ++x) {
        PixelAt(image, bits, mask, x, px);
        // Only the first channels bytes of px are kept, so RGB output drops the alpha PixelAt
        // filled in.
        std::copy_n(px, channels, row.data() + static_cast<size_t>(x) * channels);
      }
    }
    png_write_row(s.png, row.data());
    // Cancel is asked after every 64 rows (y = 63, 127, ...); png_error goes through ErrorProc, so
    // the function returns false and the caller asks cancel again to tell a cancel from a failure.
    if ((y & 63) == 63 && st->cancel && st->cancel()) png_error(s.png, "cancelled");
  }
  png_write_end(s.png, s.info);
  return true;
}

}  // namespace

int EncodeMng(const CAnimFrame* frames, int count, int32_t width, int32_t height, uint16_t loopCount,
              std::vector<uint8_t>& out, CANCELPROC cancel, PROGRESSPROC progress) {
  // Cleared first so out is empty on every failure return.
  out.clear();
  if (!frames || count < 1 || width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide)
    return IMAGEIO_INTERNAL_ERROR;
  // A size CheckImageGeometry rejects counts as out of memory, while bad arguments above are
  // internal errors.
  if (CheckImageGeometry(width, height, 24) != IMAGEIO_OK) return IMAGEIO_NO_MEMORY;
  try {
    // Pages go in as frames at the corner of a screen that holds each of
    // them whole, each cleared before the next.
    std::vector<CAnimFrame> pages;
    // The frames are copied only when some frame is a page, so the caller's array is never
    // changed; frames that are no pages still widen the screen.
    if (std::any_of(frames, frames + count, [](const CAnimFrame& f) { return f.m_bPage; })) {
      pages.assign(frames, frames + count);
      int32_t screenWidth = 0, screenHeight = 0;
      for (CAnimFrame& frame : pages) {
        const Rect page = GetShownCanvas(frame, width, height);
        screenWidth = std::max(screenWidth, page.Width());
        screenHeight = std::max(screenHeight, page.Height());
        if (!frame.m_bPage) continue;
        // A page frame's offset is made relative to the top-left corner of its shown canvas.
        frame.m_nLeft = static_cast<int16_t>(frame.m_nLeft - page.left);
        frame.m_nTop = static_cast<int16_t>(frame.m_nTop - page.top);
        frame.m_nFlags = static_cast<uint8_t>((frame.m_nFlags & ~0x1C) | 0x08);
      }
      if (screenWidth < 1 || screenHeight < 1 || screenWidth > kMaxImageSide || screenHeight > kMaxImageSide ||
          CheckImageGeometry(screenWidth, screenHeight, 24) != IMAGEIO_OK)
        return IMAGEIO_NO_MEMORY;
      // From here on frames points into pages, which lives to the end of the try block, past every
      // use.
      frames = pages.data();
      width = screenWidth;
      height = screenHeight;
    }
    // Every frame as the picture shown while it is up.
    std::unique_ptr<CAnimFrame[]> shown = ExpandFrames(frames, count, width, height, cancel, nullptr);
    // ExpandFrames gives null on cancel or failure; asking cancel again picks the result.
    if (!shown) return cancel && cancel() ? IMAGEIO_CANCELLED : IMAGEIO_NO_MEMORY;

    std::vector<uint8_t> bytes(kMngSignature, kMngSignature + 8);
    uint64_t playTime = 0;
    // Summed in 64 bits so many long delays cannot wrap.
    for (int i = 0; i < count; ++i) playTime += frames[i].m_nDelay;
    std::vector<uint8_t> mhdr;
    PutDword(mhdr, static_cast<uint32_t>(width));
    PutDword(mhdr, static_cast<uint32_t>(height));
    PutDword(mhdr, kTicksPerSecond);
    PutDword(mhdr, static_cast<uint32_t>(count));  // layers
    PutDword(mhdr, static_cast<uint32_t>(count));  // frames
    // Play time is the summed delays times the loop count, 0 counting as one pass, capped one
    // below kInfinite so a finite count never reads as infinite; delays 10, 20 and 30 with
    // loopCount 2 give 120 ticks.
    PutDword(mhdr, loopCount == kMngLoopForever ? kInfinite
                                                : static_cast<uint32_t>(std::min<uint64_t>(
                                                      playTime * std::max<uint64_t>(loopCount, 1), kInfinite - 1)));
    PutDword(mhdr, 0);  // simplicity profile: not stated
    std::vector<uint8_t> term;
    // Loop count 0 writes a one-byte TERM; any other count a ten-byte TERM that repeats the
    // frames.
    if (loopCount == 0) {
      term.push_back(0);  // show the last frame
    } else {
      term.push_back(3);  // repeat the frames after TERM
      term.push_back(0);  // then show the last frame
      PutDword(term, 0);  // no delay between the passes
      // A GIF loop count n repeats the frames n times after the first pass.
      PutDword(term, loopCount == kMngLoopForever ? kInfinite : uint32_t{loopCount} + 1);
    }
    if (!WriteChunk(bytes, "MHDR", mhdr) || !WriteChunk(bytes, "TERM", term)) return IMAGEIO_FAILED;

    for (int i = 0; i < count; ++i) {
      if (cancel && cancel()) return IMAGEIO_CANCELLED;
      std::vector<uint8_t> fram;
      fram.push_back(i == 0 ? 3 : 0);  // framing mode 3 (clear before each frame), then unchanged
      fram.push_back(0);                // no subframe name
      fram.push_back(2);                // the delay, from this frame on
      fram.push_back(2);                // deterministic ending, no timeout (some readers
                                        // take the delay only when the timeout is given)
      fram.push_back(0);                // clipping and sync unchanged
      fram.push_back(0);
      // The frame's delay in ticks of 1/100 s, then the timeout field.
      PutDword(fram, frames[i].m_nDelay);
      PutDword(fram, kInfinite);
      if (!WriteChunk(bytes, "FRAM", fram)) return IMAGEIO_FAILED;
      // Each frame is written as the whole canvas picture, so no frame depends on the one before.
      const CRasterImage picture = shown[static_cast<size_t>(i)].Flatten(width, height, true, RGBQUAD{});
      FrameState st{&bytes, &picture, width, height, cancel};
      if (!WriteFramePng(&st)) return cancel && cancel() ? IMAGEIO_CANCELLED : IMAGEIO_FAILED;
      if (progress) progress(i + 1, count);
    }
    if (!WriteChunk(bytes, "MEND", {})) return IMAGEIO_FAILED;
    // bytes replaces out only once MEND is written.
    out = std::move(bytes);
    return IMAGEIO_OK;
  } catch (const std::bad_alloc&) {
    out.clear();
    return IMAGEIO_NO_MEMORY;
  }
}

int WriteMngFile(const std::string& path, const CAnimFrame* frames, int count, int32_t width, int32_t height,
                 uint16_t loopCount, CANCELPROC cancel, PROGRESSPROC progress) {
  std::vector<uint8_t> bytes;
  const int result = EncodeMng(frames, count, width, height, loopCount, bytes, cancel, progress);
  if (result != IMAGEIO_OK) return result;
  // The name after the last '/', or the whole path when there is none, since npos + 1 wraps to 0.
  const std::string name = ShortShownName(path.substr(path.find_last_of('/') + 1));
  const auto fail = [&](int error) {
    ReportMessage(MESSAGE_ERROR, "Failed to save " + name + ": " + GetSystemErrorText(error) + ".");
    return IMAGEIO_FAILED;
  };
  CAtomicFileWriter writer(path);
  // When errno is 0 after a failed Begin, EACCES is reported.
  if (!writer.Begin()) return fail(errno ? errno : EACCES);
  // The bytes go to the writer's temporary file; the target stays as it was until Commit.
  std::FILE* file = std::fopen(writer.TempPath().c_str(), "wb");
  if (!file) return fail(errno);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Saved before fclose, which may change errno: a failed write reports this value, a failed close
  // the later one.
  const int error = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) return fail(written ? errno : error);
  // Commit replaces the target in one step; an unset errno is reported as EIO.
  if (writer.Commit() != ATOMIC_OK) return fail(errno ? errno : EIO);
  return IMAGEIO_OK;
}
