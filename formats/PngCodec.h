#pragma once
// Entry points of the PNG codec. Readers and writers return a result
// code (base/ResultCodes.h); info functions return true when the header
// was understood.
//
// Every libpng error is reported with ReportMessage at error level and the
// operation ends with IMAGEIO_FAILED (already reported); nothing the library
// allocated outlives the call. A write the stream refuses ends a writer with
// IMAGEIO_FAILED without a message of its own: the stream keeps the system's
// cause (CBufferedFile::GetWriteErrno), which the file's writer reports.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/CodecJob.h"

// Every colour type and depth reads as an indexed (1, 4, 8-bit), gray
// (8-bit) or 24-bit image; an alpha channel or a partly transparent palette
// becomes an 8-bit mask on a 24-bit image, a single transparent palette
// entry or gray value a 1-bit mask. Text chunks joined by "\n" become the
// comment. Gamma is corrected only for files that state it (gAMA).
int ReadPng(CCodecJob* job);
// Writes an interlaced file whose layout follows the image's depth, palette
// and mask, with the comment as a "Description" text chunk.
int WritePng(CCodecJob* job);
// As WritePng, for handing a picture to another program at once: not
// interlaced, rows filtered by their left neighbour, deflated at the fastest
// level in one piece (the whole file is made in memory before it is written).
int WritePngFast(CCodecJob* job);
// The bytes WritePngFast writes, without a stream (no comment); empty when
// memory runs out or the image cannot be written.
std::vector<uint8_t> EncodePngFast(const CRasterImage& image);
// A PNG of the image's rows as they are, in deflate's stored blocks: made at
// the speed of copying memory straight into a buffer of StoredPngSize bytes
// (the size is known before anything is made), for a picture that must be
// handed over at once. StoredPngSize is 0 for an image that cannot be
// written; WriteStoredPng is false then and for a buffer of another size.
size_t StoredPngSize(const CRasterImage& image);
bool WriteStoredPng(const CRasterImage& image, uint8_t* out, size_t size);
// Size, depth (channels x bit depth) and the text chunks as properties.
bool GetPngInfo(CBufferedFile* stream, CImageFileInfo* info);
