#include "formats/TrailingPadding.h"

#include <algorithm>

#include "formats/BufferedFile.h"

namespace {

constexpr int64_t kChunkBytes = 4096;

// Whether every byte of [from, to) is `value` (true for none); false when
// the bytes cannot be read.
bool AllOf(CBufferedFile* stream, int64_t from, int64_t to, uint8_t value) {
  uint8_t chunk[kChunkBytes];
  for (int64_t at = from; at < to;) {
    const int64_t n = std::min(kChunkBytes, to - at);
    if (stream->ReadAt(at, chunk, n) != n) return false;
    if (!std::all_of(chunk, chunk + n, [value](uint8_t b) { return b == value; })) return false;
    at += n;
  }
  return true;
}

}  // namespace

int64_t FindTrailingRun(CBufferedFile* stream, int64_t from, int64_t end, uint8_t* value) {
  *value = 0;
  if (from >= end) return end;
  uint8_t chunk[kChunkBytes];
  int64_t first = end;
  for (int64_t to = end; to > from;) {
    const int64_t at = std::max(from, to - kChunkBytes);
    const int64_t n = to - at;
    if (stream->ReadAt(at, chunk, n) != n) return end;
    if (to == end) *value = chunk[n - 1];
    int64_t k = n;
    while (k > 0 && chunk[k - 1] == *value) --k;
    first = at + k;
    if (k > 0) break;
    to = at;
  }
  return first;
}

bool IsPaddingAfterData(CBufferedFile* stream, int64_t dataEnd, int64_t end, int64_t earliest) {
  if (dataEnd >= end) return dataEnd == end;
  uint8_t value = 0;
  if (stream->ReadAt(dataEnd, &value, 1) != 1 || !AllOf(stream, dataEnd, end, value)) return false;
  // The run must not reach back past `earliest` into the data: the byte
  // before it, and every one from there to the data's end, of the value.
  if (earliest <= 0 || earliest > dataEnd) return true;
  return !AllOf(stream, earliest - 1, dataEnd, value);
}
