#pragma once
// What every reader, writer and info function receives, and what info
// functions fill.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "base/ResultCodes.h"
#include "base/ResultText.h"
#include "formats/BufferedFile.h"
#include "formats/PropertyList.h"
#include "imaging/RasterImage.h"

class CAnimFrame;

struct CCodecJob {
  CBufferedFile* m_pStream = nullptr;  // open for reading or writing; not owned
  std::string m_strComment;            // readers store the file's comment here; writers may write it
  std::string m_strSignature;          // personal signature handed to writers
  CANCELPROC m_pfnCancel = nullptr;
  PROGRESSPROC m_pfnProgress = nullptr;
  int32_t m_nResult = IMAGEIO_OK;
  CRasterImage m_image;                // what a single-image reader fills or a writer writes
  int16_t m_nScreenWidth = 0;          // logical screen (canvas) size
  int16_t m_nScreenHeight = 0;
  int32_t m_nFrames = 0;               // records in m_pFrames
  CAnimFrame* m_pFrames = nullptr;     // GIF frames and TIFF pages read; frames to write; not owned
  int16_t m_nLoopCount = 0;            // 0 none, -1 endless
  int32_t m_nThreads = 1;              // threads a writer of several frames may code them on (the calling one among them)
  int32_t m_nXResolution = 0;          // dots per inch
  int32_t m_nYResolution = 0;
  // Set by a reader that read the picture only in part: the file ended
  // before the picture did, or its data was damaged (the image read is whole
  // in size, what is missing left as the reader fills it), or for a cause
  // the reader names (CReadInPart::AddCause: pages it left out, and why).
  CReadInPart m_bIncomplete;
  // Called by a reader of several frames (GIF, TIFF) as it hands frame
  // `index` over to m_pFrames[index], complete (a TIFF page with its mask
  // page), with the logical screen read so far in m_nScreenWidth x
  // m_nScreenHeight, before it decodes the next one. It may change the
  // frame (shrink or empty its image); false ends the read there,
  // successfully, with the frames handed over so far.
  std::function<bool(CAnimFrame& frame, int index)> m_frameRead;
};

// Ends a single-image reader: the job takes the image on success and is left
// without one otherwise; the result is stored in the job and returned.
inline int FinishReadJob(CCodecJob* job, int result, CRasterImage&& image) {
  if (result == IMAGEIO_OK)
    job->m_image = std::move(image);
  else
    job->m_image.Free();
  job->m_nResult = result;
  return result;
}

// Runs the body of a single-image reader, body(image) -> result code, with
// the job's stream inside its transfer buffer; running out of memory becomes
// IMAGEIO_NO_MEMORY. Ends as FinishReadJob.
template <class ReadBody>
int RunSingleImageRead(CCodecJob* job, ReadBody body) {
  if (!job || !job->m_pStream) return IMAGEIO_INTERNAL_ERROR;
  CBufferedFile* stream = job->m_pStream;
  stream->BeginBuffer();
  CRasterImage image;
  int result;
  try {
    result = body(image);
  } catch (const std::bad_alloc&) {
    result = IMAGEIO_NO_MEMORY;
  }
  stream->EndBuffer();
  return FinishReadJob(job, result, std::move(image));
}

// Writes a block built in memory through the stream's transfer buffer.
inline void WriteBytes(CBufferedFile* stream, const std::vector<uint8_t>& bytes) {
  stream->BeginBuffer();
  for (size_t at = 0; at < bytes.size();) {
    const int chunk = static_cast<int>(std::min<size_t>(bytes.size() - at, size_t{1} << 30));
    stream->Write(bytes.data() + at, chunk);
    at += static_cast<size_t>(chunk);
  }
  stream->EndBuffer();
}

struct CImageFileInfo {
  int32_t m_nWidth = 0;
  int32_t m_nHeight = 0;
  int32_t m_nBitsPerPixel = 0;  // as the file stores them
  CRasterImage m_thumbnail;     // a JPEG's EXIF thumbnail
  CPropertyList m_properties;
};
