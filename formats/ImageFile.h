#pragma once
// The image file front end: how the rest of the program reads and writes
// image files. A file is written in the format its extension names (any
// spelling the format table, formats/ImageFormats.h, lists) and read in the
// format its first bytes show (the extension decides only for formats
// without a signature and for bytes that show none); each call opens one
// stream, fills a CCodecJob and calls the format's entry in the table.
//
// Writing goes through CAtomicFileWriter: a temporary file in the target's
// own folder replaces the target in one rename only after the writer
// succeeded and the data reached the disk; on any failure the target is
// untouched and the temporary file is removed.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ResultCodes.h"
#include "base/ResultText.h"
#include "formats/ImageFormats.h"
#include "formats/SaveOptions.h"
#include "imaging/AnimFrame.h"

// What a caller fills to read or write an image file.
class CImageFileRequest {
 public:
  CImageFileRequest() = default;
  virtual ~CImageFileRequest() = default;

  // The path. Empty makes the call ask with the image file dialog and store
  // the chosen path here.
  std::string m_strFileName;
  PROGRESSPROC m_pfnProgress = nullptr;
  CANCELPROC m_pfnCancel = nullptr;
  int16_t m_nWidth = 0;   // canvas size
  int16_t m_nHeight = 0;
  // The frames: filled by a successful read (cleared by a failed one); the
  // frames to write. Owned by the request.
  std::vector<CAnimFrame> m_frames;
  int16_t m_nLoopCount = 0;  // 0 none, -1 endless
  std::string m_strComment;
  std::string m_strSignature;  // personal signature handed to writers
  int32_t m_nXResolution = 0;  // dots per inch
  int32_t m_nYResolution = 0;
  // Threads a writer of several frames into one file may code them on (the
  // calling one among them); the file is the same for any number.
  int32_t m_nThreads = 1;
  // Set by ReadImageFile when the picture was read only in part (the
  // reader's flag, with its cause): the frames were read, but part of the
  // picture is missing.
  CReadInPart m_bIncomplete;
  // When set, ReadImageFile calls it for each frame of a file of several
  // frames (GIF frames, TIFF pages) as the reader hands it over, in file
  // order, before the next one is decoded: the frame's index, the frames the
  // file holds and the canvas as known so far (a GIF's grows when a later
  // frame reaches past its logical screen). It may shrink the frame or empty
  // it, so that a reader of a thousand pages never holds more than one of
  // them whole; false stops the read there, successfully, with the frames
  // read so far (empty ones at the end dropped as always). Not called for
  // single-image formats.
  using FRAME_READ = std::function<bool(CAnimFrame& frame, int index, int count, int canvasWidth, int canvasHeight)>;
  FRAME_READ m_frameRead;
  // Set by WriteImageFile to the name of the last file written.
  std::string m_strSavedName;

  int32_t GetFrameCount() const { return static_cast<int32_t>(m_frames.size()); }
};

// How WriteImageFile treats an existing target.
enum OVERWRITE_MODE {
  OVERWRITE_REFUSE = 0,  // IMAGEIO_FILE_EXISTS
  OVERWRITE_REPLACE = 1,
  OVERWRITE_RENUMBER = 2,  // photo.bmp becomes photo-1.bmp, photo-2.bmp ...
};

// The name a new file takes where files are never replaced: the path itself
// when nothing is there (not even a dangling link) and `refused` (when given)
// does not refuse it, else the first such "stem-i.ext" from i = 1, as
// OVERWRITE_RENUMBER numbers; empty when none is left.
std::string FirstFreeFileName(const std::string& path,
                              const std::function<bool(const std::string&)>& refused = {});

// Reads a whole file into request->m_frames. On IMAGEIO_OK the request holds
// the frames, canvas size, loop count, comment and resolution of the file.
int ReadImageFile(CImageFileRequest* request);

// Writes request->m_frames. Frames of formats other than GIF are flattened
// onto the canvas first; with more than one frame (and for GIF only when the
// options ask for single images) each frame k > 0 goes to a file of its own,
// named with k in four places before the extension ("photo   1.bmp").
// A later frame without pixels makes no file (the later ones keep their
// numbers), and a warning says which frame (or page) it is and which name
// was not written. The first file is the one named: a write with nothing for it
// (the first frame empty, or for a GIF of all frames every frame) writes no
// file and gives IMAGEIO_EMPTY_PICTURE, read as "The picture is empty..."
// when every frame is empty, else as the first frame being the cause.
// The writer asks no option question: a null record means the stored one
// ("GIF export", "JPEG export"). A command that lets the user choose asks
// with AskImageSaveOptions first and passes the records it filled.
int WriteImageFile(CImageFileRequest* request, int overwriteMode, const GIF_SAVE_OPTIONS* gifOptions,
                   const JPEG_SAVE_OPTIONS* jpegOptions);

// The names WriteImageFile(OVERWRITE_REPLACE) gives the files of
// `frameCount` frames written to `path`: the path itself first, then the
// numbered name of each later frame where frames go one to a file (a GIF's
// only with `gifSingleImages`), a frame without pixels included.
std::vector<std::string> ImageFileOutputNames(const std::string& path, int frameCount, bool gifSingleImages);

// The option records of one save.
struct IMAGE_SAVE_OPTIONS {
  GIF_SAVE_OPTIONS gif;
  JPEG_SAVE_OPTIONS jpeg;
};

// What a save command asks before it calls WriteImageFile with the records:
// for a request named in the GIF or JPEG format the host is asked once for
// the whole request (its options dialog, unless that format's "Use Default"
// value skips it; the JPEG dialog previews the first frame as it will be
// written), other formats ask nothing. Opens no file. False when the user
// cancelled. The request's name must be set.
bool AskImageSaveOptions(const CImageFileRequest& request, IMAGE_SAVE_OPTIONS& options);

// WriteImageFile(OVERWRITE_RENUMBER) in two halves, for callers that encode
// on worker threads and still choose names in a fixed order. EncodeImageFile
// runs the format's writer for every file of the request into temporary
// files beside their names and flushes them (any thread: it asks the host
// nothing, so GIF and JPEG outputs need their option records and the
// background is given); the request's pixels may be dropped afterwards.
// CommitImageFile then gives the files their names as WriteImageFile would at
// that moment (a taken name becomes "name-1.ext"...), reports what it would
// report in the same order and returns what it would return, with the last
// name written in `savedName`. An encoded write dropped before its commit
// removes its temporary files.
class CEncodedImageWrite {
 public:
  CEncodedImageWrite();
  ~CEncodedImageWrite();
  CEncodedImageWrite(CEncodedImageWrite&&) noexcept;
  CEncodedImageWrite& operator=(CEncodedImageWrite&&) noexcept;

  struct File;  // one output file
  int m_nResult = IMAGEIO_INTERNAL_ERROR;  // what failed before any file: IMAGEIO_OK when none did
  bool m_bOneFile = true;                  // every frame goes to the one file
  CReadInPart m_bIncomplete;               // the picture was read only in part (the request's flag)
  bool m_bFirstFrameEmpty = false;         // IMAGEIO_EMPTY_PICTURE: the first frame had nothing, others had
  // IMAGEIO_TOO_LARGE: what its size and the limit read as (the frames are
  // composed on a canvas over the limit; it may have been encoded on
  // another thread).
  std::string m_strTooLarge;
  std::vector<std::unique_ptr<File>> m_files;
};
void EncodeImageFile(const CImageFileRequest& request, const GIF_SAVE_OPTIONS* gifOptions,
                     const JPEG_SAVE_OPTIONS* jpegOptions, RGBQUAD background, CEncodedImageWrite& encoded);
// `firstName` (optional) gets the name the first file took.
int CommitImageFile(CEncodedImageWrite& encoded, std::string& savedName, std::string* firstName = nullptr);
// The memory EncodeImageFile takes for `request` written to `outputPath`
// beside the request's own pixels, at most, at one time: for a format with
// one image per file, a frame composed onto the canvas with its mask
// (nothing for a 24-bit frame that is the whole canvas and keeps its
// transparency or has none, which is shared) and
// the writer's copy of it in its own layout, counted as large again.
int64_t EstimateEncodeBytes(const CImageFileRequest& request, const std::string& outputPath);

// Size, depth and metadata from the file's header; true when understood.
bool ReadImageFileInfo(const std::string& path, CImageFileInfo* info);

// Images in the file: GIF frames counted, 1 for the other formats with a
// codec (a TIFF counts as 1 here), 0 for unknown formats and PCD.
int GetImageFileFrameCount(const std::string& path);

// True when the file can be opened for reading.
bool FileExists(const std::string& path);

// The format the first bytes of a file show. PNG, GIF, JPEG, TIFF and BMP
// are known by their signatures whatever the name says; PCX, PICT and TGA
// have none that is certain, so a name naming one of them is believed, and
// otherwise their headers are checked (TGA last). Bytes that show nothing
// give nameFormat.
int GetImageFormatFromSignature(const uint8_t* data, size_t size, int nameFormat);

// The format a file is read in: its signature, else its name's extension.
// A file that cannot be opened gives the extension's format.
int GetImageFileFormat(const std::string& path);

// The canvas image of a frame to write to a format with one image per file:
// CAnimFrame::Flatten onto the canvas, or onto the frame's own extent when
// the request has no canvas size; a page alone on its own canvas
// (CAnimFrame::FlattenPage). Empty when `cancel` answered true meanwhile.
CRasterImage FlattenFrameForWrite(const CAnimFrame& frame, int width, int height, bool transparent,
                                  RGBQUAD background, CANCELPROC cancel = nullptr);
