#include "formats/ImageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/ImageGeometry.h"
#include "base/MessageReport.h"
#include "base/RegularFile.h"
#include "base/ResultText.h"
#include "base/WorkFailure.h"
#include "base/ShownName.h"
#include "formats/AtomicFileWriter.h"
#include "formats/BufferedFile.h"
#include "formats/CodecJob.h"
#include "formats/ImageFileHost.h"

namespace {

const char kReadOnlyMessage[] = "File save failed: The file may be read-only or in use by other application.";
const char kDiskFullMessage[] = "File save failed: The disk is either full or write-protected.";

// The text of a save the system refused, naming the file and the cause in
// this program's words: "File save failed: The disk is either full or
// write-protected. Cannot write /x/a.png: the disk is full." The disk text
// stands only where the disk is full or write-protected (or no cause is
// known); other causes follow "File save failed:" alone ("... Cannot write
// /x/a.png: too many files are open."). `error` is the errno of the failing
// call (0: none known). A long path is shortened in the middle, so that the
// cause after it stays in sight.
std::string SaveFailedText(const std::string& path, int error) {
  const bool disk = error == 0 || error == ENOSPC || error == EDQUOT || error == EFBIG || error == EROFS;
  std::string message = disk ? std::string(kDiskFullMessage) : std::string("File save failed:");
  message += " Cannot write " + ShortShownName(path, kShortPathCharacters);
  if (error != 0) message += ": " + GetSystemErrorText(error);
  return message + ".";
}

// The read-only text with the file and the cause.
std::string ReadOnlyText(const std::string& path, int error) {
  std::string message = kReadOnlyMessage;
  message += " Cannot write ";
  message += ShortShownName(path, kShortPathCharacters);
  message += ": ";
  message += GetSystemErrorText(error);
  message += '.';
  return message;
}

// How many leading bytes the signature check looks at (a PICT's version
// opcode sits after its 512-byte header).
constexpr int kSignatureBytes = 528;

// Numbered names in overwrite mode 2 stop here (IMAGEIO_FILE_EXISTS).
constexpr int kMaxRenumber = 100000;

// The name is in use: anything at all is there, a dangling link included.
// Modes that never overwrite test with this, so that nothing they cannot see
// through is taken for a free name.
bool NameTaken(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The first free "stem-i.ext" from i = first on that `refused` (when given)
// does not refuse; empty when none is left.
std::string NextFreeNumberedName(const std::string& path, int first,
                                 const std::function<bool(const std::string&)>& refused = {}) {
  const size_t slash = path.find_last_of('/');
  const size_t cut = path.find_last_of('.');
  const bool hasExt = cut != std::string::npos && (slash == std::string::npos || cut > slash);
  const std::string stem = hasExt ? path.substr(0, cut) : path;
  const std::string ext = hasExt ? path.substr(cut) : std::string();
  for (int i = first; i <= kMaxRenumber; ++i) {
    std::string candidate = stem + "-" + std::to_string(i) + ext;
    if (!NameTaken(candidate) && !(refused && refused(candidate))) return candidate;
  }
  return {};
}

}  // namespace

std::string FirstFreeFileName(const std::string& path, const std::function<bool(const std::string&)>& refused) {
  if (!NameTaken(path) && !(refused && refused(path))) return path;
  return NextFreeNumberedName(path, 1, refused);
}

// ---------------------------------------------------------------------------

int GetImageFormatFromSignature(const uint8_t* data, size_t size, int nameFormat) {
  auto at = [&](size_t i) -> int { return i < size ? data[i] : -1; };
  auto starts = [&](const char* magic, size_t n) { return size >= n && std::memcmp(data, magic, n) == 0; };
  // Signatures that cannot be mistaken.
  if (starts("\x89PNG\r\n\x1a\n", 8)) return IMAGE_FORMAT_PNG;
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return IMAGE_FORMAT_GIF;
  if (at(0) == 0xFF && at(1) == 0xD8 && at(2) == 0xFF) return IMAGE_FORMAT_JPEG;
  if (starts("II*\0", 4) || starts("MM\0*", 4)) return IMAGE_FORMAT_TIFF;
  if (starts("BM", 2) && size >= 26) return IMAGE_FORMAT_BMP;
  // The formats without a real signature keep the name's word when it names them.
  if (nameFormat == IMAGE_FORMAT_PCX || nameFormat == IMAGE_FORMAT_PICT || nameFormat == IMAGE_FORMAT_TGA)
    return nameFormat;
  // PCX: manufacturer 10, a known version, RLE or none, a known depth.
  const int version = at(1);
  if (at(0) == 10 && (version == 0 || version == 2 || version == 3 || version == 4 || version == 5) &&
      (at(2) == 0 || at(2) == 1) && (at(3) == 1 || at(3) == 2 || at(3) == 4 || at(3) == 8))
    return IMAGE_FORMAT_PCX;
  // PICT: after the 512-byte header, the size and frame, then the version
  // opcode (0x1101 for version 1, 0x0011 0x02FF for version 2).
  if ((at(522) == 0x11 && at(523) == 0x01) ||
      (at(522) == 0x00 && at(523) == 0x11 && at(524) == 0x02 && at(525) == 0xFF))
    return IMAGE_FORMAT_PICT;
  if (nameFormat != IMAGE_FORMAT_UNKNOWN) return nameFormat;
  // TGA, last: a plausible header (colour map 0 or 1, a known image type and depth).
  const int mapType = at(1), type = at(2), depth = at(16);
  if (size >= 18 && (mapType == 0 || mapType == 1) &&
      (type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11) &&
      (depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32))
    return IMAGE_FORMAT_TGA;
  return IMAGE_FORMAT_UNKNOWN;
}

int GetImageFileFormat(const std::string& path) {
  const int nameFormat = GetImageFormat(path);
  const int fd = OpenRegularFile(path.c_str());
  if (fd < 0) return nameFormat;
  uint8_t head[kSignatureBytes];
  size_t got = 0;
  while (got < sizeof head) {
    const ssize_t n = ::read(fd, head + got, sizeof head - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (got == 0) return nameFormat;
  return GetImageFormatFromSignature(head, got, nameFormat);
}

bool FileExists(const std::string& path) {
  const int fd = OpenRegularFile(path.c_str());
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

int GetImageFileFrameCount(const std::string& path) {
  const IMAGE_FORMAT_INFO* entry = FindImageFormat(GetImageFileFormat(path));
  if (!entry || !entry->read) return 0;
  // TIFF pages count as one image here.
  if (entry->format != IMAGE_FORMAT_GIF) return 1;
  CBufferedFile stream;
  if (!stream.Open(path.c_str(), CBufferedFile::kRead)) return 0;
  stream.BeginBuffer();
  const int count = entry->countFrames(stream);
  stream.EndBuffer();
  stream.Close();
  return count;
}

bool ReadImageFileInfo(const std::string& path, CImageFileInfo* info) {
  if (!info) return false;
  const IMAGE_FORMAT_INFO* entry = FindImageFormat(GetImageFileFormat(path));
  if (!entry || !entry->info) return false;  // PICT and PCD have no info function
  CBufferedFile stream;
  if (!stream.Open(path.c_str(), CBufferedFile::kRead)) return false;
  return entry->info(stream, *info);
}

int ReadImageFile(CImageFileRequest* request) {
  if (!request) return IMAGEIO_INTERNAL_ERROR;
  if (request->m_strFileName.empty()) {
    std::string chosen;
    if (!ImageFileHost().RunImageFileDialog(false, chosen) || chosen.empty()) return IMAGEIO_CANCELLED;
    request->m_strFileName = chosen;
  }
  request->m_bIncomplete = false;
  ClearResultDetail();
  if (request->m_pfnCancel && request->m_pfnCancel()) return IMAGEIO_CANCELLED;
  if (IsSpecialFile(request->m_strFileName)) {
    request->m_frames.clear();
    return IMAGEIO_NOT_REGULAR_FILE;
  }

  const IMAGE_FORMAT_INFO* entry = FindImageFormat(GetImageFileFormat(request->m_strFileName));
  CBufferedFile stream;
  // A file the system will not open fails with its cause (no such file, a
  // name too long, too many open files, no permission...).
  if (!stream.Open(request->m_strFileName.c_str(), CBufferedFile::kRead)) {
    request->m_frames.clear();
    return SystemErrorResult(errno);
  }
  // An empty file is said to be one, whatever its name or format.
  if (stream.GetSize() == 0) {
    request->m_frames.clear();
    return EmptyFileResult();
  }

  const bool multi = entry && entry->multiFrame;
  int count = 1;
  if (multi) {
    count = entry->countFrames(stream);
    stream.Seek(0, CBufferedFile::kBegin);
    stream.ClearError();
    if (count <= 0) {
      request->m_frames.clear();
      return IMAGEIO_CORRUPT;
    }
  }

  // Memory that cannot be had fails the read with that cause, wherever it
  // runs out (a frame the reader, or the frame hook, could not make).
  std::vector<CAnimFrame> frames;
  try {
    frames.resize(static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    request->m_frames.clear();
    return IMAGEIO_NO_MEMORY;
  }
  CCodecJob job;
  job.m_pStream = &stream;
  job.m_pfnCancel = request->m_pfnCancel;
  job.m_pfnProgress = request->m_pfnProgress;
  job.m_nXResolution = request->m_nXResolution;
  job.m_nYResolution = request->m_nYResolution;
  job.m_nFrames = count;
  job.m_pFrames = frames.data();
  if (multi && request->m_frameRead)
    job.m_frameRead = [&job, request, count](CAnimFrame& frame, int index) {
      return request->m_frameRead(frame, index, count, job.m_nScreenWidth, job.m_nScreenHeight);
    };

  // Formats without a reader give IMAGEIO_BAD_FORMAT.
  int result = IMAGEIO_BAD_FORMAT;
  try {
    if (entry && entry->read) result = entry->read(job, count);
  } catch (const std::bad_alloc&) {
    result = IMAGEIO_NO_MEMORY;
  }
  stream.Close();

  if (result == IMAGEIO_OK) {
    if (multi) {
      // Frames a reader left empty at the end are dropped; an empty first
      // frame means nothing usable was read.
      while (frames.size() > 1 && frames.back().IsEmpty()) frames.pop_back();
      if (frames.empty() || frames.front().IsEmpty()) result = IMAGEIO_CORRUPT;
    } else if (job.m_image.IsEmpty()) {
      result = IMAGEIO_CORRUPT;
    }
  }
  if (result != IMAGEIO_OK) {
    request->m_frames.clear();
    return result;
  }

  if (multi) {
    request->m_frames = std::move(frames);
    request->m_nWidth = job.m_nScreenWidth;
    request->m_nHeight = job.m_nScreenHeight;
    request->m_nLoopCount = job.m_nLoopCount;
  } else {
    frames.resize(1);
    CAnimFrame& frame = frames[0];
    frame.m_image = job.m_image;
    frame.m_nLeft = 0;
    frame.m_nTop = 0;
    frame.m_nDelay = 0;
    frame.m_nFlags = 0;
    request->m_frames = std::move(frames);
    request->m_nWidth = static_cast<int16_t>(job.m_image.GetWidth());
    request->m_nHeight = static_cast<int16_t>(job.m_image.GetHeight());
    request->m_nLoopCount = 0;
  }
  request->m_strComment = std::move(job.m_strComment);
  request->m_bIncomplete = job.m_bIncomplete;
  request->m_nXResolution = job.m_nXResolution;
  request->m_nYResolution = job.m_nYResolution;
  return IMAGEIO_OK;
}

namespace {

// What a write of one request runs on: the format, the options and the
// codec job, set up once for all its files.
struct WriteSetup {
  const IMAGE_FORMAT_INFO* entry = nullptr;
  int format = IMAGE_FORMAT_UNKNOWN;
  bool oneFilePerFrame = true;
  bool transparent = true;
  RGBQUAD background{};
  GIF_SAVE_OPTIONS gif;
  JPEG_SAVE_OPTIONS jpeg;
  std::string stem, ext;
  int frameCount = 0;
};

void StartWriteSetup(WriteSetup& setup, const CImageFileRequest& request) {
  const std::string& name = request.m_strFileName;
  setup.entry = FindImageFormat(GetImageFormat(name));
  setup.format = setup.entry ? setup.entry->format : IMAGE_FORMAT_UNKNOWN;
  setup.transparent = !setup.entry || setup.entry->keepsTransparency;
  const size_t lastDot = name.find_last_of('.');
  setup.ext = lastDot == std::string::npos ? std::string() : name.substr(lastDot);
  setup.stem = lastDot == std::string::npos ? name : name.substr(0, lastDot);
  setup.frameCount = request.GetFrameCount();
}

void SetUpCodecJob(CCodecJob& job, CBufferedFile& stream, const CImageFileRequest& request) {
  job.m_pStream = &stream;
  job.m_strComment = request.m_strComment;
  job.m_strSignature = request.m_strSignature;
  job.m_pfnCancel = request.m_pfnCancel;
  job.m_pfnProgress = request.m_pfnProgress;
  job.m_nScreenWidth = request.m_nWidth;
  job.m_nScreenHeight = request.m_nHeight;
  job.m_nFrames = request.GetFrameCount();
  job.m_pFrames = const_cast<CAnimFrame*>(request.m_frames.data());
  job.m_nLoopCount = request.m_nLoopCount;
  job.m_nThreads = request.m_nThreads;
}

// Pages written to GIF: each at the screen's corner and cleared to the
// background before the next, so none shows under another, on the smallest
// screen that holds them (in a file of its own: the page's size). The job
// takes the frames from `pages` then; nothing changes without pages.
void PreparePagesForGif(const WriteSetup& setup, const CImageFileRequest& request, CCodecJob& job,
                        std::vector<CAnimFrame>& pages) {
  if (setup.format != IMAGE_FORMAT_GIF ||
      std::none_of(request.m_frames.begin(), request.m_frames.end(), [](const CAnimFrame& f) { return f.m_bPage; }))
    return;
  pages = request.m_frames;
  for (CAnimFrame& frame : pages) {
    if (!frame.m_bPage) continue;
    const Rect page = frame.GetContentRect();
    frame.m_nLeft = static_cast<int16_t>(frame.m_nLeft - page.left);
    frame.m_nTop = static_cast<int16_t>(frame.m_nTop - page.top);
    frame.m_nFlags = static_cast<uint8_t>((frame.m_nFlags & ~0x1C) | 0x08);
  }
  job.m_pFrames = pages.data();
  job.m_nScreenWidth = job.m_nScreenHeight = 0;
}

// The name frame k is written to before any renumbering.
std::string FrameFileName(const WriteSetup& setup, const std::string& name, int k) {
  if (setup.frameCount > 1 && k > 0 && setup.oneFilePerFrame) {
    char number[16];
    std::snprintf(number, sizeof number, "%4d", k);
    return setup.stem + number + setup.ext;
  }
  return name;
}

bool EveryFrameEmpty(const CImageFileRequest& request) {
  return std::all_of(request.m_frames.begin(), request.m_frames.end(),
                     [](const CAnimFrame& frame) { return frame.IsEmpty(); });
}

// The files a write of `frameCount` frames to `path` makes, in order.
std::vector<std::string> FrameFileNames(WriteSetup& setup, const std::string& path) {
  std::vector<std::string> names;
  const int files = setup.oneFilePerFrame ? std::max(setup.frameCount, 1) : 1;
  for (int k = 0; k < files; ++k) names.push_back(FrameFileName(setup, path, k));
  return names;
}

// Puts frame k into the job and the writer's options; false when there is
// nothing to write for it (a GIF of all its frames: when every frame is
// empty). `lastFile`: this file holds every frame.
bool PrepareFrameWrite(const WriteSetup& setup, const CImageFileRequest& request, int k, CCodecJob& job,
                       FORMAT_WRITE_OPTIONS& options, bool& lastFile) {
  const CAnimFrame& frame = request.m_frames[static_cast<size_t>(k)];
  if (setup.format == IMAGE_FORMAT_GIF) {
    if (setup.oneFilePerFrame ? frame.IsEmpty() : EveryFrameEmpty(request)) return false;
    job.m_image = frame.m_image;
  } else {
    job.m_image = FlattenFrameForWrite(frame, request.m_nWidth, request.m_nHeight, setup.transparent,
                                       setup.background, request.m_pfnCancel);
    if (job.m_image.IsEmpty()) return false;
  }
  options.gif = &setup.gif;
  options.jpeg = &setup.jpeg;
  lastFile = false;
  if (setup.format == IMAGE_FORMAT_GIF) {
    options.firstFrame = setup.oneFilePerFrame ? k : 0;
    options.frameCount = setup.oneFilePerFrame ? 1 : setup.frameCount;
    lastFile = !setup.oneFilePerFrame;
  }
  return true;
}

// The first file is the one the request names: a write that has nothing
// for it writes no file at all and fails, whatever the later frames hold
// (their numbered files alone would leave the named file as it was).
// "The picture is empty" when every frame is; else the first frame is the
// cause.
const char kFirstFrameEmptyText[] =
    "The first frame is empty, so there is nothing to write under this name (each frame goes to a file of its "
    "own, the first under the name itself).";
int NamedFileEmptyResult(const CImageFileRequest& request) {
  SetResultDetail(IMAGEIO_EMPTY_PICTURE, EveryFrameEmpty(request) ? std::string() : std::string(kFirstFrameEmptyText));
  return IMAGEIO_EMPTY_PICTURE;
}

// What is said of a later frame that has nothing to write: no file is made
// for it (the frames after it keep their numbers), and the user learns which.
std::string EmptyFrameText(const CImageFileRequest& request, int k, const std::string& wanted) {
  const bool page = request.m_frames[static_cast<size_t>(k)].m_bPage;
  const size_t slash = wanted.find_last_of('/');
  const std::string name = slash == std::string::npos ? wanted : wanted.substr(slash + 1);
  return std::string(page ? "Page " : "Frame ") + std::to_string(k + 1) + " of " +
         std::to_string(request.GetFrameCount()) + " is empty, so \"" + ShortShownName(name) +
         "\" was not written.";
}

// Why frame k gave nothing to write, when it is no empty picture: a frame
// with pixels that could not be composed on the canvas (over the size limit,
// memory short: the work failure noted since ClearWorkFailure), or, for the
// named file, an empty canvas over the size limit (its size is the cause the
// user can act on). IMAGEIO_TOO_LARGE has its size and limit recorded on
// this thread. IMAGEIO_OK when the frame is just empty.
int UncomposedFrameResult(const WriteSetup& setup, const CImageFileRequest& request, int k) {
  if (const int failure = GetWorkFailure(); failure != IMAGEIO_OK) return failure;
  if (k == 0 && setup.format != IMAGE_FORMAT_GIF && request.m_nWidth > 0 && request.m_nHeight > 0 &&
      CheckImageGeometry(request.m_nWidth, request.m_nHeight, 24) == IMAGEIO_TOO_LARGE)
    return IMAGEIO_TOO_LARGE;
  return IMAGEIO_OK;
}

// The request's cancel callback, asked once more.
bool AskCancel(const CImageFileRequest& request) { return request.m_pfnCancel && request.m_pfnCancel(); }

// How running the writer into a temporary file went.
enum ENCODE_STAGE { ENCODE_DONE, ENCODE_NO_TEMPORARY, ENCODE_WRITER_FAILED, ENCODE_WRITE_FAILED };
struct EncodeOutcome {
  ENCODE_STAGE stage = ENCODE_DONE;
  int result = IMAGEIO_OK;
  int error = 0;  // the errno of the failing call
};

EncodeOutcome EncodeIntoTemporary(const WriteSetup& setup, CAtomicFileWriter& writer, CBufferedFile& stream,
                                  CCodecJob& job, const FORMAT_WRITE_OPTIONS& options) {
  errno = 0;
  // The writer refuses a folder without write permission by itself.
  if (!writer.Begin() || !stream.Open(writer.TempPath().c_str(), CBufferedFile::kWrite))
    return {ENCODE_NO_TEMPORARY, IMAGEIO_FAILED, errno != 0 ? errno : EACCES};
  job.m_nResult = IMAGEIO_OK;
  errno = 0;
  int result = setup.entry->write(job, options);
  if (result == IMAGEIO_OK && job.m_nResult != IMAGEIO_OK) result = job.m_nResult;
  stream.EndBuffer();
  stream.Close();
  const bool writeFailed = stream.GetWriteError();
  const int writeError = stream.GetWriteErrno();
  stream.ClearError();
  // A write the system refused is the cause, whatever the writer made of it
  // (a writer stops at the failed write with a code of its own).
  if (writeFailed && result != IMAGEIO_CANCELLED) return {ENCODE_WRITE_FAILED, IMAGEIO_FAILED, writeError};
  if (result != IMAGEIO_OK) return {ENCODE_WRITER_FAILED, result, 0};  // the writer removes its temporary file
  return {};
}

// The message of a failed encoding; its result.
int ReportEncodeOutcome(const EncodeOutcome& outcome, const std::string& output) {
  if (outcome.stage == ENCODE_NO_TEMPORARY || outcome.stage == ENCODE_WRITE_FAILED)
    ReportMessage(MESSAGE_ERROR, SaveFailedText(output, outcome.error));
  return outcome.result;
}

// The first name a new file takes: `wanted` when free, else the first free
// numbered one; empty with IMAGEIO_FILE_EXISTS in `refused` when none is.
std::string ChooseNewName(const std::string& wanted, int overwriteMode, int& refused) {
  refused = IMAGEIO_OK;
  if (!NameTaken(wanted)) return wanted;
  std::string output = overwriteMode == OVERWRITE_REFUSE ? std::string() : NextFreeNumberedName(wanted, 1);
  if (output.empty()) refused = IMAGEIO_FILE_EXISTS;
  return output;
}

// Gives the temporary file its name (`status` ATOMIC_OK) or reports why it
// cannot; IMAGEIO_OK when it has one, in `output`.
int CommitNewName(CAtomicFileWriter& writer, const std::string& wanted, std::string& output, int overwriteMode,
                  ATOMIC_WRITE_STATUS status, bool replace) {
  if (status == ATOMIC_OK) {
    if (replace) {
      status = writer.Commit();
    } else {
      // The name was free when it was chosen; whatever took it since is kept.
      int next = 1;  // numbers already taken are skipped
      while ((status = writer.CommitAsNew(output)) == ATOMIC_TARGET_EXISTS && overwriteMode == OVERWRITE_RENUMBER) {
        output = NextFreeNumberedName(wanted, next++);
        if (output.empty()) break;
      }
      if (status == ATOMIC_TARGET_EXISTS) return IMAGEIO_FILE_EXISTS;
    }
  }
  switch (status) {
    case ATOMIC_OK: return IMAGEIO_OK;
    case ATOMIC_TARGET_BUSY: ReportMessage(MESSAGE_ERROR, ReadOnlyText(output, errno)); break;
    default: ReportMessage(MESSAGE_ERROR, SaveFailedText(output, errno)); break;
  }
  return IMAGEIO_FAILED;
}

int ReportReadOnly(const std::string& output) {
  ReportMessage(MESSAGE_ERROR, ReadOnlyText(output, EACCES));
  return IMAGEIO_FAILED;
}

}  // namespace

int WriteImageFile(CImageFileRequest* request, int overwriteMode, const GIF_SAVE_OPTIONS* gifOptions,
                   const JPEG_SAVE_OPTIONS* jpegOptions) {
  if (!request || request->m_frames.empty()) return IMAGEIO_INTERNAL_ERROR;
  ClearResultDetail();
  IImageFileHost& host = ImageFileHost();
  if (request->m_strFileName.empty()) {
    std::string chosen;
    if (!host.RunImageFileDialog(true, chosen) || chosen.empty()) return IMAGEIO_CANCELLED;
    request->m_strFileName = chosen;
  }
  if (request->m_pfnCancel && request->m_pfnCancel()) return IMAGEIO_CANCELLED;

  WriteSetup setup;
  StartWriteSetup(setup, *request);
  setup.background = host.GetBackgroundColor();
  if (setup.format == IMAGE_FORMAT_GIF) {
    if (gifOptions)
      setup.gif = *gifOptions;
    else
      ReadGifSaveOptions(setup.gif);
    setup.oneFilePerFrame = setup.gif.nSaveSingleImage != 0;
  }
  if (setup.format == IMAGE_FORMAT_JPEG) {
    if (jpegOptions)
      setup.jpeg = *jpegOptions;
    else
      ReadJpegSaveOptions(setup.jpeg);
  }

  CBufferedFile stream;
  CCodecJob job;
  SetUpCodecJob(job, stream, *request);
  std::vector<CAnimFrame> gifPages;
  PreparePagesForGif(setup, *request, job, gifPages);
  const bool replace = overwriteMode == OVERWRITE_REPLACE;

  int result = IMAGEIO_OK;
  bool anyWritten = false;
  for (int k = 0; k < setup.frameCount; ++k) {
    if (k > 0 && AskCancel(*request)) return IMAGEIO_CANCELLED;
    const std::string wanted = FrameFileName(setup, request->m_strFileName, k);
    std::string output = wanted;
    if (!replace) {
      int refused;
      output = ChooseNewName(wanted, overwriteMode, refused);
      if (refused != IMAGEIO_OK) return refused;
    }
    request->m_strSavedName = output;
    if (!setup.entry || !setup.entry->write) return IMAGEIO_BAD_FORMAT;

    FORMAT_WRITE_OPTIONS options;
    bool lastFile = false;
    ClearWorkFailure();
    if (!PrepareFrameWrite(setup, *request, k, job, options, lastFile)) {
      if (AskCancel(*request)) return IMAGEIO_CANCELLED;  // stopped while the frame was flattened
      // No frame of the picture may go missing for want of room.
      if (const int failure = UncomposedFrameResult(setup, *request, k); failure != IMAGEIO_OK) {
        request->m_strSavedName.clear();
        return failure;
      }
      if (k == 0) {
        request->m_strSavedName.clear();
        return NamedFileEmptyResult(*request);
      }
      ReportMessage(MESSAGE_WARNING, EmptyFrameText(*request, k, wanted));
      continue;  // nothing to write for this frame
    }

    CAtomicFileWriter writer(output);
    if (writer.TargetIsReadOnly()) return ReportReadOnly(output);
    const EncodeOutcome outcome = EncodeIntoTemporary(setup, writer, stream, job, options);
    if (outcome.stage != ENCODE_DONE) return ReportEncodeOutcome(outcome, output);
    result = outcome.result;
    errno = 0;
    const int committed = CommitNewName(writer, wanted, output, overwriteMode, ATOMIC_OK, replace);
    if (committed != IMAGEIO_OK) return committed;
    request->m_strSavedName = output;
    anyWritten = true;
    if (lastFile) break;
  }
  // Later frames without pixels are passed over; a write that wrote nothing
  // must not read as done.
  if (!anyWritten) {
    request->m_strSavedName.clear();
    return NamedFileEmptyResult(*request);
  }
  return result;
}

std::vector<std::string> ImageFileOutputNames(const std::string& path, int frameCount, bool gifSingleImages) {
  CImageFileRequest request;
  request.m_strFileName = path;
  WriteSetup setup;
  StartWriteSetup(setup, request);
  setup.frameCount = frameCount;
  if (setup.format == IMAGE_FORMAT_GIF) setup.oneFilePerFrame = gifSingleImages;
  return FrameFileNames(setup, path);
}

bool AskImageSaveOptions(const CImageFileRequest& request, IMAGE_SAVE_OPTIONS& options) {
  IImageFileHost& host = ImageFileHost();
  const IMAGE_FORMAT_INFO* entry = FindImageFormat(GetImageFormat(request.m_strFileName));
  if (!entry) return true;
  if (entry->format == IMAGE_FORMAT_GIF) return host.GetGifSaveOptions(options.gif);
  if (entry->format != IMAGE_FORMAT_JPEG) return true;
  CRasterImage preview;
  if (!request.m_frames.empty())
    preview = FlattenFrameForWrite(request.m_frames.front(), request.m_nWidth, request.m_nHeight,
                                   entry->keepsTransparency, host.GetBackgroundColor());
  return host.GetJpegSaveOptions(options.jpeg, preview.IsEmpty() ? nullptr : &preview);
}

struct CEncodedImageWrite::File {
  std::string wanted;                 // the name before any renumbering
  bool badFormat = false;             // no writer for the format
  bool empty = false;                 // nothing to write for its frame
  std::string emptyText;              // what is said of it then
  EncodeOutcome outcome;
  ATOMIC_WRITE_STATUS synced = ATOMIC_OK;
  int syncError = 0;
  std::vector<std::pair<int, std::string>> messages;  // what the writer reported, in order
  std::unique_ptr<CAtomicFileWriter> writer;
};

CEncodedImageWrite::CEncodedImageWrite() = default;
CEncodedImageWrite::~CEncodedImageWrite() = default;
CEncodedImageWrite::CEncodedImageWrite(CEncodedImageWrite&&) noexcept = default;
CEncodedImageWrite& CEncodedImageWrite::operator=(CEncodedImageWrite&&) noexcept = default;

namespace {

// A write stopped between or inside its pages: the pages encoded so far go
// with their temporary files.
void CancelEncodedWrite(CEncodedImageWrite& encoded) {
  encoded.m_nResult = IMAGEIO_CANCELLED;
  encoded.m_files.clear();
}

}  // namespace

void EncodeImageFile(const CImageFileRequest& request, const GIF_SAVE_OPTIONS* gifOptions,
                     const JPEG_SAVE_OPTIONS* jpegOptions, RGBQUAD background, CEncodedImageWrite& encoded) {
  encoded = CEncodedImageWrite();
  ClearResultDetail();
  if (request.m_frames.empty() || request.m_strFileName.empty()) return;
  if (request.m_pfnCancel && request.m_pfnCancel()) {
    encoded.m_nResult = IMAGEIO_CANCELLED;
    return;
  }
  WriteSetup setup;
  StartWriteSetup(setup, request);
  setup.background = background;
  if (setup.format == IMAGE_FORMAT_GIF) {
    if (!gifOptions) return;
    setup.gif = *gifOptions;
    setup.oneFilePerFrame = setup.gif.nSaveSingleImage != 0;
  }
  if (setup.format == IMAGE_FORMAT_JPEG) {
    if (!jpegOptions) return;
    setup.jpeg = *jpegOptions;
  }
  encoded.m_nResult = IMAGEIO_OK;
  encoded.m_bOneFile = setup.frameCount == 1 || !setup.oneFilePerFrame;
  encoded.m_bIncomplete = request.m_bIncomplete;

  CBufferedFile stream;
  CCodecJob job;
  SetUpCodecJob(job, stream, request);
  std::vector<CAnimFrame> gifPages;
  PreparePagesForGif(setup, request, job, gifPages);
  for (int k = 0; k < setup.frameCount; ++k) {
    if (k > 0 && AskCancel(request)) return CancelEncodedWrite(encoded);
    auto file = std::make_unique<CEncodedImageWrite::File>();
    CEncodedImageWrite::File& current = *file;
    encoded.m_files.push_back(std::move(file));
    current.wanted = FrameFileName(setup, request.m_strFileName, k);
    if (!setup.entry || !setup.entry->write) {
      current.badFormat = true;
      return;
    }
    FORMAT_WRITE_OPTIONS options;
    bool lastFile = false;
    ClearWorkFailure();
    if (!PrepareFrameWrite(setup, request, k, job, options, lastFile)) {
      if (AskCancel(request)) return CancelEncodedWrite(encoded);  // stopped while the frame was flattened
      // No frame of the picture may go missing for want of room.
      if (const int failure = UncomposedFrameResult(setup, request, k); failure != IMAGEIO_OK) {
        encoded.m_nResult = failure;
        if (failure == IMAGEIO_TOO_LARGE) encoded.m_strTooLarge = GetResultText(IMAGEIO_TOO_LARGE);
        encoded.m_files.clear();
        return;
      }
      if (k == 0) {
        // Nothing for the named file: nothing is written (see NamedFileEmptyResult).
        encoded.m_nResult = IMAGEIO_EMPTY_PICTURE;
        encoded.m_bFirstFrameEmpty = !EveryFrameEmpty(request);
        encoded.m_files.clear();
        return;
      }
      current.empty = true;
      current.emptyText = EmptyFrameText(request, k, current.wanted);
      continue;
    }
    // The temporary file sits beside the name it is likely to get; the
    // commit chooses the name.
    int refused;
    std::string beside = ChooseNewName(current.wanted, OVERWRITE_RENUMBER, refused);
    current.writer = std::make_unique<CAtomicFileWriter>(beside.empty() ? current.wanted : beside);
    {
      CMessageCapture capture;
      current.outcome = EncodeIntoTemporary(setup, *current.writer, stream, job, options);
      current.messages = std::move(capture.messages);
    }
    job.m_image = CRasterImage();
    if (current.outcome.stage != ENCODE_DONE) return;
    errno = 0;
    current.synced = current.writer->SyncAsNew();
    current.syncError = errno;
    if (current.synced != ATOMIC_OK || lastFile) return;
  }
}

namespace {

// Whether every file of an encoded write may be named: reports what the
// one-step write would report up to its first failure (the writers' messages
// in order, then the failure) and returns that failure, else IMAGEIO_OK.
int CheckEncodedFiles(const CEncodedImageWrite& encoded, std::string& savedName) {
  for (const auto& file : encoded.m_files) {
    int refused;
    std::string output = ChooseNewName(file->wanted, OVERWRITE_RENUMBER, refused);
    if (refused != IMAGEIO_OK) return refused;
    savedName = output;
    if (file->badFormat) return IMAGEIO_BAD_FORMAT;
    if (file->empty) continue;
    if (CAtomicFileWriter(output).TargetIsReadOnly()) return ReportReadOnly(output);
    if (file->outcome.stage == ENCODE_NO_TEMPORARY) return ReportEncodeOutcome(file->outcome, output);
    for (const auto& [level, text] : file->messages) ReportMessage(level, text);
    if (file->outcome.stage != ENCODE_DONE) return ReportEncodeOutcome(file->outcome, output);
    if (file->synced != ATOMIC_OK) {
      errno = file->syncError;  // reported as naming it would report it
      return CommitNewName(*file->writer, file->wanted, output, OVERWRITE_RENUMBER, file->synced, false);
    }
  }
  return IMAGEIO_OK;
}

// Removes the files a failed write named, newest first.
void RemoveNamedFiles(const std::vector<std::string>& named) {
  for (auto it = named.rbegin(); it != named.rend(); ++it) ::unlink(it->c_str());
}

}  // namespace

int CommitImageFile(CEncodedImageWrite& encoded, std::string& savedName, std::string* firstName) {
  if (firstName) firstName->clear();
  if (encoded.m_nResult == IMAGEIO_EMPTY_PICTURE) {
    // Told on this thread, which the encoding may not have run on.
    SetResultDetail(IMAGEIO_EMPTY_PICTURE, encoded.m_bFirstFrameEmpty ? kFirstFrameEmptyText : "");
    return IMAGEIO_EMPTY_PICTURE;
  }
  if (encoded.m_nResult == IMAGEIO_TOO_LARGE) SetResultDetail(IMAGEIO_TOO_LARGE, encoded.m_strTooLarge);
  if (encoded.m_nResult != IMAGEIO_OK) return encoded.m_nResult;
  // All or nothing: a write whose page failed names none of its pages, and
  // a name refused half-way takes back the pages named before it.
  if (const int checked = CheckEncodedFiles(encoded, savedName); checked != IMAGEIO_OK) return checked;
  int result = IMAGEIO_OK;
  std::vector<std::string> named;
  for (const auto& file : encoded.m_files) {
    if (file->empty) {
      ReportMessage(MESSAGE_WARNING, file->emptyText);
      continue;
    }
    int refused;
    std::string output = ChooseNewName(file->wanted, OVERWRITE_RENUMBER, refused);
    if (refused != IMAGEIO_OK) {
      RemoveNamedFiles(named);
      return refused;
    }
    savedName = output;
    result = file->outcome.result;
    errno = 0;
    const int committed = CommitNewName(*file->writer, file->wanted, output, OVERWRITE_RENUMBER, ATOMIC_OK, false);
    file->writer.reset();
    if (committed != IMAGEIO_OK) {
      RemoveNamedFiles(named);
      return committed;
    }
    named.push_back(output);
    savedName = output;
    if (firstName && firstName->empty()) *firstName = output;
  }
  encoded.m_files.clear();
  return result;
}

int64_t EstimateEncodeBytes(const CImageFileRequest& request, const std::string& outputPath) {
  const IMAGE_FORMAT_INFO* entry = FindImageFormat(GetImageFormat(outputPath));
  if (!entry || entry->format == IMAGE_FORMAT_GIF) return 0;  // frames are written as they are
  int64_t largest = 0;
  for (const CAnimFrame& frame : request.m_frames) {
    const CRasterImage& image = frame.m_image.IsEmpty() ? frame.m_selection : frame.m_image;
    if (image.IsEmpty()) continue;
    int64_t width = request.m_nWidth, height = request.m_nHeight;
    int64_t left = frame.m_nLeft, top = frame.m_nTop;
    if (frame.m_bPage) {  // written on its own canvas
      const Rect page = frame.GetContentRect();
      width = page.Width();
      height = page.Height();
      left -= page.left;
      top -= page.top;
    } else if (width <= 0 || height <= 0) {
      width = frame.m_nLeft + image.GetWidth();
      height = frame.m_nTop + image.GetHeight();
    }
    if (width <= 0 || height <= 0) continue;
    // A masked frame is composed over the background for a format without
    // transparency (counted so even when its mask turns out all opaque).
    const bool shared = frame.m_selection.IsEmpty() && image.GetBitsPerPixel() == 24 && left == 0 &&
                        top == 0 && image.GetWidth() == width && image.GetHeight() == height &&
                        (entry->keepsTransparency || !image.HasMask());
    if (shared) continue;
    const bool mixed = !frame.m_image.IsEmpty() && !frame.m_selection.IsEmpty() &&
                       frame.m_selection.GetBitsPerPixel() != frame.m_image.GetBitsPerPixel();
    const int depth = mixed ? 24 : image.GetBitsPerPixel();
    const int64_t composed = (RowBytes(width, depth) + RowBytes(width, depth == 24 ? 8 : 1)) * height;
    largest = std::max(largest, composed);
  }
  return 2 * largest;
}

// ---------------------------------------------------------------------------

CRasterImage FlattenFrameForWrite(const CAnimFrame& frame, int width, int height, bool transparent,
                                  RGBQUAD background, CANCELPROC cancel) {
  if (frame.IsEmpty()) return {};
  // A page is written alone at its own size, whatever the canvas.
  if (frame.m_bPage) return frame.FlattenPage(transparent, background, cancel);
  if (width <= 0 || height <= 0) {
    // A request without a canvas size takes the frame's own extent.
    const CRasterImage& ref = frame.m_image.IsEmpty() ? frame.m_selection : frame.m_image;
    width = frame.m_nLeft + ref.GetWidth();
    height = frame.m_nTop + ref.GetHeight();
    if (width <= 0 || height <= 0) return {};
  }
  return frame.Flatten(width, height, transparent, background, cancel);
}
