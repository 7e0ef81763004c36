/*
 * Runs the file codecs on a memory stream through a codec job, so images become PNG bytes and PNG,
 * BMP or packed DIB bytes become images, with an empty result on any failure.
 */
#include "formats/ImageBytes.h"

#include <climits>

#include "formats/BmpCodec.h"
#include "formats/CodecJob.h"
#include "formats/MemStream.h"
#include "formats/PngCodec.h"
#include "imaging/Dib.h"

namespace {

CRasterImage ReadFromBytes(const uint8_t* data, std::size_t size, int (*reader)(CCodecJob*),
                           bool* incomplete = nullptr) {
  if (incomplete) *incomplete = false;
  // The memory stream takes an int length, so more than INT_MAX bytes are refused rather than
  // truncated.
  if (!data || size == 0 || size > static_cast<std::size_t>(INT_MAX)) return {};
  CMemStream stream(data, static_cast<int>(size));
  CCodecJob job;
  job.m_pStream = &stream;
  // A failing reader leaves `incomplete` false.
  if (reader(&job) != IMAGEIO_OK) return {};
  if (incomplete) *incomplete = job.m_bIncomplete;
  return std::move(job.m_image);
}

}  // namespace

std::vector<uint8_t> EncodePngBytes(const CRasterImage& image, bool fast) {
  if (image.IsEmpty()) return {};
  if (fast) return EncodePngFast(image);
  CMemStream stream;
  if (!stream.Open(nullptr, CBufferedFile::kWrite)) return {};
  CCodecJob job;
  job.m_pStream = &stream;
  job.m_image = image;
  // A stream write error also gives empty bytes, even when WritePng reported success.
  if (WritePng(&job) != IMAGEIO_OK || stream.GetWriteError()) return {};
  return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetLength());
}

CRasterImage DecodePngBytes(const uint8_t* data, std::size_t size) { return ReadFromBytes(data, size, ReadPng); }

CRasterImage DecodeBmpBytes(const uint8_t* data, std::size_t size, bool* incomplete) {
  // Only a leading "BM" selects the BMP file reader; anything else is read as a packed DIB, never
  // reported incomplete.
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return ReadFromBytes(data, size, ReadBmp, incomplete);
  if (incomplete) *incomplete = false;
  return DibToImage(data, size);
}
