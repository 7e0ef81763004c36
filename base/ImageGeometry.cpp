/*
 * Checks a picture's size before it is held: the sides against a maximum, then the bytes of the
 * whole plane against a settable budget and INT32_MAX - 64. A failing size builds a readable
 * reason, stores it as the result detail and in a per-thread string that GetTooLargeWords returns,
 * notes the failure and gives IMAGEIO_TOO_LARGE.
 */
#include "base/ImageGeometry.h"

#include <algorithm>
#include <string>

#include "base/ResultCodes.h"
#include "base/ResultText.h"
#include "base/WorkFailure.h"

namespace {
// 1 << 30 bytes, reported as 1024 MB.
int64_t g_byteBudget = int64_t{1} << 30;

// Megabytes, rounded up (a plane of one byte over the limit does not read
// as the limit itself).
int64_t MegabytesUp(int64_t bytes) { return (bytes + (int64_t{1} << 20) - 1) >> 20; }

// Per thread, so each thread reads the reason of its own last failure.
thread_local std::string t_tooLargeWords;
}  // namespace

int TooLargeResult(int64_t width, int64_t height, int bitsPerPixel, int64_t maxSide) {
  const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
  std::string words;
  if (width > maxSide || height > maxSide) {
    words = size + "; this program holds pictures of at most " + std::to_string(maxSide) + " x " +
            std::to_string(maxSide) + " pixels";
  } else {
    // The stated limit is the smaller of the two bounds, truncated to whole megabytes.
    const int64_t limit = std::min<int64_t>(g_byteBudget, INT32_MAX - 64);
    words = size + " need " + std::to_string(MegabytesUp(RowBytes(width, bitsPerPixel) * height)) + " MB at " +
            std::to_string(bitsPerPixel) + " bits a pixel; this program holds at most " + std::to_string(limit >> 20) +
            " MB a picture";
  }
  SetResultDetail(IMAGEIO_TOO_LARGE, "The picture is too large: " + words + ".");
  t_tooLargeWords = std::move(words);
  NoteTooLargeWork();
  return IMAGEIO_TOO_LARGE;
}

std::string GetTooLargeWords() { return t_tooLargeWords; }

int64_t RowBytes(int64_t width, int bitsPerPixel) {
  // Rows are rounded up to whole bytes: 10 pixels at 1 bit take (10 + 7) / 8 = 2 bytes.
  return (width * bitsPerPixel + 7) / 8;
}

int CheckImageGeometry(int64_t width, int64_t height, int bitsPerPixel) {
  if (width <= 0 || height <= 0) return IMAGEIO_CORRUPT;
  // Only 1, 4, 8 and 24 bits a pixel pass; any other depth, like a zero or negative side, counts
  // as corrupt.
  if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 24)
    return IMAGEIO_CORRUPT;
  if (width > kMaxImageSide || height > kMaxImageSide) return TooLargeResult(width, height, bitsPerPixel);
  const int64_t bytes = RowBytes(width, bitsPerPixel) * height;
  if (bytes > g_byteBudget || bytes > INT32_MAX - 64) return TooLargeResult(width, height, bitsPerPixel);
  return IMAGEIO_OK;
}

int64_t GetImageByteBudget() { return g_byteBudget; }
// A zero or negative budget is stored as 0, so every picture then fails as too large.
void SetImageByteBudget(int64_t bytes) { g_byteBudget = bytes > 0 ? bytes : 0; }
