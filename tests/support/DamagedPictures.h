#pragma once
// Damaged picture files for the tests, made from whole ones byte by byte:
// a file cut short, GIF image data whose codes are broken, a JPEG scan with
// zeros put inside, a TIFF laid out header first (as many programs write it, so
// that cutting it leaves a readable directory), a run-length BMP whose runs
// overrun their rows, a PICT row whose packed data falls short, bytes
// overwritten in the middle of the data, a PNG whose compressed stream fails
// its own check, and frame sizes patched into headers; and sound files with
// bytes outside their coded data.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testing_support {

// Appends the low `bytes` bytes of v, least significant first.
inline void AppendLe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The first `percent` per cent of the bytes.
inline std::vector<uint8_t> CutTo(const std::vector<uint8_t>& bytes, int percent) {
  return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() * percent / 100));
}

// Every byte of the first image's LZW data after its first `kept` bytes set
// to 0xFF (the sub-block lengths kept): codes beyond the table, so the data
// turns invalid there. Unchanged when no image is found.
inline std::vector<uint8_t> WithGifCodesBroken(std::vector<uint8_t> bytes, size_t kept = 4) {
  if (bytes.size() < 13) return bytes;
  size_t at = 13;
  if (bytes[10] & 0x80) at += 3u << ((bytes[10] & 7) + 1);
  const auto skipSubBlocks = [&](size_t p) {
    while (p < bytes.size() && bytes[p] != 0) p += 1 + bytes[p];
    return p + 1;
  };
  while (at < bytes.size()) {
    const uint8_t b = bytes[at];
    if (b == 0x21) {
      at = skipSubBlocks(at + 2);
    } else if (b == 0x2C) {
      if (at + 10 >= bytes.size()) return bytes;
      const uint8_t packed = bytes[at + 9];
      at += 10;
      if (packed & 0x80) at += 3u << ((packed & 7) + 1);
      ++at;  // minimum code size
      size_t seen = 0;
      while (at < bytes.size() && bytes[at] != 0) {
        const size_t length = bytes[at];
        for (size_t k = 1; k <= length && at + k < bytes.size(); ++k)
          if (seen++ >= kept) bytes[at + k] = 0xFF;
        at += 1 + length;
      }
      return bytes;
    } else {
      return bytes;
    }
  }
  return bytes;
}

// `count` zero bytes put into the middle of the first scan's entropy-coded
// data. Unchanged when there is no scan.
inline std::vector<uint8_t> WithZerosInJpegScan(std::vector<uint8_t> bytes, size_t count = 200) {
  size_t sos = 0;
  for (size_t i = 2; i + 3 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) {
      sos = i;
      break;
    }
  if (!sos) return bytes;
  const size_t start = sos + 2 + (size_t{bytes[sos + 2]} << 8 | bytes[sos + 3]);
  // The scan ends at the first marker other than a stuffed zero or a restart.
  const auto endsScan = [&](size_t i) {
    return bytes[i] == 0xFF && bytes[i + 1] != 0 && !(bytes[i + 1] >= 0xD0 && bytes[i + 1] <= 0xD7);
  };
  size_t end = start;
  while (end + 1 < bytes.size() && !endsScan(end)) ++end;
  if (end <= start) return bytes;
  bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(start + (end - start) / 2), count, uint8_t{0});
  return bytes;
}

// The first frame header (SOF0 to SOF2) made to say width x height.
inline std::vector<uint8_t> WithJpegFrameSize(std::vector<uint8_t> bytes, uint16_t width, uint16_t height) {
  for (size_t i = 2; i + 9 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] >= 0xC0 && bytes[i + 1] <= 0xC2) {
      bytes[i + 5] = static_cast<uint8_t>(height >> 8);
      bytes[i + 6] = static_cast<uint8_t>(height);
      bytes[i + 7] = static_cast<uint8_t>(width >> 8);
      bytes[i + 8] = static_cast<uint8_t>(width);
      break;
    }
  return bytes;
}

// A little-endian TIFF whose directory comes first, right after the header,
// and whose uncompressed strips of `rowsPerStrip` rows follow: 8-bit gray
// (samples 1) or RGB (samples 3). `pixels` holds width x height x samples
// bytes, or is empty: then the strips are declared but not stored (a header
// for sizes no test can write out).
inline std::vector<uint8_t> HeaderFirstTiff(uint32_t width, uint32_t height, int samples, uint32_t rowsPerStrip,
                                            const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> out;
  const auto put16 = [&](uint32_t v) { AppendLe(out, v, 2); };
  const auto put32 = [&](uint32_t v) { AppendLe(out, v, 4); };
  const uint64_t rowBytes = uint64_t{width} * static_cast<uint32_t>(samples);
  const uint32_t strips = (height + rowsPerStrip - 1) / rowsPerStrip;
  const uint32_t entries = 10;
  const uint32_t ifdEnd = 8 + 2 + 12 * entries + 4;
  const uint32_t bpsAt = ifdEnd;
  const uint32_t offsetsAt = bpsAt + 6;
  const uint32_t countsAt = offsetsAt + 4 * strips;
  const uint32_t dataAt = countsAt + 4 * strips;
  out.insert(out.end(), {'I', 'I', 42, 0});
  put32(8);
  put16(entries);
  const auto entry = [&](uint32_t tag, uint32_t type, uint32_t count, uint32_t value) {
    put16(tag);
    put16(type);
    put32(count);
    if (type == 3 && count == 1) {
      put16(value);
      put16(0);
    } else {
      put32(value);
    }
  };
  entry(256, 4, 1, width);
  entry(257, 4, 1, height);
  entry(258, 3, static_cast<uint32_t>(samples), samples == 1 ? 8 : bpsAt);
  entry(259, 3, 1, 1);
  entry(262, 3, 1, samples == 1 ? 1 : 2);
  entry(273, 4, strips, strips == 1 ? dataAt : offsetsAt);
  entry(277, 3, 1, static_cast<uint32_t>(samples));
  entry(278, 4, 1, rowsPerStrip);
  entry(279, 4, strips, strips == 1 ? static_cast<uint32_t>(rowBytes * std::min(rowsPerStrip, height)) : countsAt);
  entry(284, 3, 1, 1);
  put32(0);
  for (int k = 0; k < 3; ++k) put16(8);
  for (uint32_t s = 0; s < strips; ++s) put32(static_cast<uint32_t>(dataAt + rowBytes * rowsPerStrip * s));
  for (uint32_t s = 0; s < strips; ++s)
    put32(static_cast<uint32_t>(rowBytes * std::min(rowsPerStrip, height - s * rowsPerStrip)));
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

// A little-endian TIFF whose first directory's next-directory offset points
// `beyond` bytes past the end of the file (the pages after the first are
// lost to a reader). Unchanged when it is not a little-endian TIFF.
inline std::vector<uint8_t> WithFirstNextDirectoryPastTheEnd(std::vector<uint8_t> bytes, uint32_t beyond = 1000) {
  if (bytes.size() < 8 || bytes[0] != 'I' || bytes[1] != 'I') return bytes;
  const auto le = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | bytes[at + static_cast<size_t>(i)];
    return v;
  };
  const size_t ifd = le(4, 4);
  if (ifd + 2 > bytes.size()) return bytes;
  const size_t next = ifd + 2 + 12 * size_t{le(ifd, 2)};
  if (next + 4 > bytes.size()) return bytes;
  const auto past = static_cast<uint32_t>(bytes.size()) + beyond;
  for (int i = 0; i < 4; ++i) bytes[next + static_cast<size_t>(i)] = static_cast<uint8_t>(past >> (8 * i));
  return bytes;
}

// A width x 4 8-bit run-length BMP (gray palette) whose second row holds a
// run longer than the row (or, without `overrun`, the same file sound).
inline std::vector<uint8_t> RleBmpWithOverrun(int width = 8, bool overrun = true) {
  std::vector<uint8_t> data;
  for (int row = 0; row < 4; ++row) {
    data.push_back(static_cast<uint8_t>(row == 1 && overrun ? width + 12 : width));
    data.push_back(static_cast<uint8_t>(40 * row + 20));
    data.push_back(0);
    data.push_back(row == 3 ? 1 : 0);  // end of line; end of bitmap after the last row
  }
  std::vector<uint8_t> out;
  const auto put16 = [&](uint32_t v) { AppendLe(out, v, 2); };
  const auto put32 = [&](uint32_t v) { AppendLe(out, v, 4); };
  const uint32_t dataAt = 14 + 40 + 1024;
  out.insert(out.end(), {'B', 'M'});
  put32(dataAt + static_cast<uint32_t>(data.size()));
  put32(0);
  put32(dataAt);
  put32(40);
  put32(static_cast<uint32_t>(width));
  put32(4);
  put16(1);
  put16(8);
  put32(1);  // RLE8
  put32(static_cast<uint32_t>(data.size()));
  put32(2835);
  put32(2835);
  put32(256);
  put32(0);
  for (int i = 0; i < 256; ++i) out.insert(out.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0});
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// The first packed row of a PICT bitmap of uniform rows 16 bytes wide (one
// run: count byte 2, run byte 0xF1, value) made to unpack to 2 bytes only;
// the row keeps its length, so the rows after it stay in step.
inline std::vector<uint8_t> WithPictRowShortened(std::vector<uint8_t> bytes) {
  for (size_t i = 512; i + 2 < bytes.size(); ++i)
    if (bytes[i] == 0x02 && bytes[i + 1] == 0xF1) {
      bytes[i + 1] = 0xFF;
      break;
    }
  return bytes;
}

// `count` bytes from `at` replaced by `value`, or with `seed` by bytes of a
// fixed pseudo-random sequence.
inline std::vector<uint8_t> WithBytesOverwritten(std::vector<uint8_t> bytes, size_t at, size_t count, uint8_t value,
                                                 uint32_t seed = 0) {
  const bool scrambled = seed != 0;
  for (size_t i = at; i < at + count && i < bytes.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    bytes[i] = scrambled ? static_cast<uint8_t>(seed >> 16) : value;
  }
  return bytes;
}

// `count` bytes in the middle of a PCX file's run-length data (after the
// header, before an 8-bit file's palette) overwritten with pseudo-random
// bytes.
inline std::vector<uint8_t> WithPcxRunsOverwritten(std::vector<uint8_t> bytes, size_t count = 100) {
  const size_t end = bytes.size() - (bytes.size() > 769 && bytes[3] == 8 && bytes[65] == 1 ? 769 : 0);
  if (end < 128 + count) return bytes;
  return WithBytesOverwritten(std::move(bytes), 128 + (end - 128 - count) / 2, count, 0, 58);
}

// The CRC-32 of PNG chunks (and zlib's crc32) over `n` bytes.
inline uint32_t PngCrc32(const uint8_t* p, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// The CRC of every chunk of a PNG made anew over its bytes, so that damage
// put inside a chunk's data passes the chunk check.
inline std::vector<uint8_t> WithPngChunkCrcsRemade(std::vector<uint8_t> bytes) {
  for (size_t at = 8; at + 12 <= bytes.size();) {
    const size_t length = size_t{bytes[at]} << 24 | size_t{bytes[at + 1]} << 16 | size_t{bytes[at + 2]} << 8 | bytes[at + 3];
    if (at + 12 + length > bytes.size()) break;
    const uint32_t crc = PngCrc32(bytes.data() + at + 4, length + 4);
    for (int i = 0; i < 4; ++i) bytes[at + 8 + length + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    at += 12 + length;
  }
  return bytes;
}

// The Adler-32 that ends a PNG's compressed stream (the last four data bytes
// of its last IDAT chunk) moved into an IDAT chunk of its own, as writers
// that flush the end of their stream apart leave it (so that a reader meets
// it only after the last row), and changed; the chunk CRCs are made anew:
// the stream fails its own check only. Unchanged when there is no IDAT
// chunk.
inline std::vector<uint8_t> WithPngStreamCheckBroken(const std::vector<uint8_t>& bytes) {
  const auto lengthAt = [&](size_t at) {
    return size_t{bytes[at]} << 24 | size_t{bytes[at + 1]} << 16 | size_t{bytes[at + 2]} << 8 | bytes[at + 3];
  };
  size_t last = 0;
  for (size_t at = 8; at + 12 <= bytes.size();) {
    const size_t length = lengthAt(at);
    if (at + 12 + length > bytes.size()) break;
    if (length > 4 && std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                 bytes.begin() + static_cast<std::ptrdiff_t>(at + 8), "IDAT"))
      last = at;
    at += 12 + length;
  }
  if (!last) return bytes;
  const size_t length = lengthAt(last);
  const size_t checkAt = last + 8 + length - 4;
  std::vector<uint8_t> out(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(last));
  const auto putLength = [&](size_t n) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
  };
  putLength(length - 4);
  out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(last + 4), bytes.begin() + static_cast<std::ptrdiff_t>(checkAt));
  out.insert(out.end(), 4, 0);  // its CRC, made below
  putLength(4);
  out.insert(out.end(), {'I', 'D', 'A', 'T'});
  for (size_t i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(bytes[checkAt + i] ^ 0x5A));
  out.insert(out.end(), 4, 0);
  out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(last + 12 + length), bytes.end());
  return WithPngChunkCrcsRemade(std::move(out));
}

// Sound files with bytes outside their coded data. A JPEG with `count` zero
// bytes of padding between its last scan and its end-of-image marker (which
// ends the file), as cameras leave it:
inline std::vector<uint8_t> WithPaddingBeforeJpegEnd(std::vector<uint8_t> bytes, size_t count = 15) {
  if (bytes.size() >= 2) bytes.insert(bytes.end() - 2, count, 0);
  return bytes;
}
// a PNG with bytes after the end of its compressed stream, in the data of its
// last IDAT chunk (the chunk's length and every CRC made anew). Unchanged
// when there is no IDAT chunk.
inline std::vector<uint8_t> WithBytesAfterPngStream(const std::vector<uint8_t>& bytes) {
  const auto lengthAt = [&](size_t at) {
    return size_t{bytes[at]} << 24 | size_t{bytes[at + 1]} << 16 | size_t{bytes[at + 2]} << 8 | bytes[at + 3];
  };
  size_t last = 0;
  for (size_t at = 8; at + 12 <= bytes.size() && at + 12 + lengthAt(at) <= bytes.size(); at += 12 + lengthAt(at))
    if (std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4), bytes.begin() + static_cast<std::ptrdiff_t>(at + 8), "IDAT"))
      last = at;
  if (!last) return bytes;
  const std::vector<uint8_t> extra = {0x00, 0x00, 0x00, 0x07, 'P', 'A', 'D'};
  const size_t length = lengthAt(last) + extra.size();
  std::vector<uint8_t> out = bytes;
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(last + 8 + lengthAt(last)), extra.begin(), extra.end());
  for (int i = 0; i < 4; ++i) out[last + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (24 - 8 * i));
  return WithPngChunkCrcsRemade(std::move(out));
}

}  // namespace testing_support
