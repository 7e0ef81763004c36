#include "browser/core/ThumbnailMaker.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "base/RegularFile.h"
#include "browser/core/CacheFile.h"
#include "formats/BufferedFile.h"
#include "formats/ImageFile.h"
#include "formats/JpegCodec.h"
#include "base/ImageGeometry.h"
#include "base/MessageReport.h"
#include "base/MessageSubject.h"
#include "base/ResultText.h"
#include "base/ShownName.h"
#include "imaging/Resample.h"
#include "base/StatusStack.h"
#include "platform/PathFunctions.h"
#include "platform/UsableCpus.h"

namespace {

std::atomic<int> g_threads{0};

// The stop flag a worker's decoder polls through its cancel callback.
thread_local const std::atomic<bool>* t_pStop = nullptr;
bool WorkerCancel() { return t_pStop && t_pStop->load(std::memory_order_relaxed); }

bool IsRightAngleSideways(int32_t rotation) {
  const int angle = ReduceRightAngle(rotation);
  return angle == 90 || angle == 270;
}

// The wanted thumbnail of a picture: fitted into the cell when larger, else
// its own size.
void WantedSize(int32_t width, int32_t height, int32_t cellWidth, int32_t cellHeight, int32_t& w, int32_t& h) {
  w = width;
  h = height;
  if (cellWidth < width || cellHeight < height) FitSizeInBox(w, h, cellWidth, cellHeight);
}

// The decoders below set `incomplete` when the picture was read only in part
// (the file ends early or its data is damaged, or for a cause the reader
// names): the thumbnail shows what could be read.
int DecodeJpegThumbnail(const std::string& path, int32_t rotation, int32_t cellWidth, int32_t cellHeight,
                        CANCELPROC cancel, PROGRESSPROC progress, THUMBNAIL_DATA& out, CReadInPart& incomplete) {
  // A file that cannot be opened or holds nothing is said to be so in the
  // words a full read of it uses (ReadImageFile).
  if (IsSpecialFile(path)) return IMAGEIO_NOT_REGULAR_FILE;
  CBufferedFile stream;
  if (!stream.Open(path.c_str(), CBufferedFile::kRead)) return SystemErrorResult(errno);
  if (stream.GetSize() == 0) return EmptyFileResult();
  const bool sideways = IsRightAngleSideways(rotation);
  CCodecJob job;
  job.m_pStream = &stream;
  job.m_pfnCancel = cancel;
  job.m_pfnProgress = progress;
  int32_t fullWidth = 0, fullHeight = 0;
  const int result = ReadJpegScaled(&job, kMaxImageSide, sideways ? cellHeight : cellWidth,
                                    sideways ? cellWidth : cellHeight, &fullWidth, &fullHeight);
  if (result != IMAGEIO_OK) return result;
  incomplete = job.m_bIncomplete;

  // The size wanted after the turn, and the same before it.
  const int32_t turnedWidth = sideways ? fullHeight : fullWidth;
  const int32_t turnedHeight = sideways ? fullWidth : fullHeight;
  int32_t wantWidth, wantHeight;
  WantedSize(turnedWidth, turnedHeight, cellWidth, cellHeight, wantWidth, wantHeight);
  const int32_t plainWidth = sideways ? wantHeight : wantWidth;
  const int32_t plainHeight = sideways ? wantWidth : wantHeight;

  std::vector<CAnimFrame> frames(1);
  if (job.m_image.GetWidth() == plainWidth && job.m_image.GetHeight() == plainHeight) {
    frames[0].m_image = std::move(job.m_image);
  } else {
    frames[0].m_image = ReduceImage(job.m_image, plainWidth, plainHeight);
    if (frames[0].m_image.IsEmpty()) return IMAGEIO_NO_MEMORY;
  }
  CMultiFrameImage image(plainWidth, plainHeight, std::move(frames));
  image.Rotate(rotation);
  out.nWidth = turnedWidth;
  out.nHeight = turnedHeight;
  out.nFrames = 1;
  out.nThumbWidth = image.m_nWidth;
  out.nThumbHeight = image.m_nHeight;
  out.frames = std::make_shared<const std::vector<CAnimFrame>>(std::move(image.m_frames));
  out.strComment = std::move(job.m_strComment);
  return IMAGEIO_OK;
}

// What a frame of a thumbnail takes as a cache record counts it.
int64_t ThumbnailFrameBytes(const CAnimFrame& frame) {
  const CRasterImage& image = frame.m_image;
  return image.IsEmpty() ? ThumbnailFrameMemory(0, 0, 24, false)
                         : ThumbnailFrameMemory(image.GetWidth(), image.GetHeight(), image.GetBitsPerPixel(),
                                                image.HasValidMask());
}

// Shrinks each frame of a file of several frames (TIFF pages, GIF frames)
// as the reader hands it over, so that making the thumbnail of a scan of a
// thousand pages holds one page whole at a time beside the thumbnail's own
// frames. The frames kept stay within what a cache record may hold
// (IsCacheableThumbnail), so the thumbnail is cached and not made again at
// every visit: the read stops at the first frame past that bound, and a
// thumbnail of a file of more frames holds its first frames only (the
// item's frame count is the file's, but read back from the cache it is the
// count of frames kept, the only count a record carries).
class CFrameShrinker {
 public:
  CFrameShrinker(int32_t rotation, int32_t cellWidth, int32_t cellHeight)
      : m_bSideways(IsRightAngleSideways(rotation)), m_nCellWidth(cellWidth), m_nCellHeight(cellHeight) {}

  bool operator()(CAnimFrame& frame, int index, int count, int canvasWidth, int canvasHeight) {
    m_nCount = count;
    if (index == 0) {
      // The scale of every frame: the first frame's canvas fitted into the
      // cell as it will be turned.
      m_nCanvasWidth = canvasWidth;
      m_nCanvasHeight = canvasHeight;
      int32_t w, h;
      WantedSize(m_bSideways ? canvasHeight : canvasWidth, m_bSideways ? canvasWidth : canvasHeight, m_nCellWidth,
                 m_nCellHeight, w, h);
      m_nWidth = m_bSideways ? h : w;
      m_nHeight = m_bSideways ? w : h;
    }
    if (m_nCanvasWidth <= 0 || m_nCanvasHeight <= 0 || m_nWidth <= 0 || m_nHeight <= 0) {
      m_bFailed = true;
      return false;
    }
    if (const int shrunk = ShrinkFrames(&frame, 1, m_nCanvasWidth, m_nCanvasHeight, m_nWidth, m_nHeight);
        shrunk != IMAGEIO_OK) {
      m_bFailed = true;
      m_bNoMemory = shrunk == IMAGEIO_NO_MEMORY;
      return false;
    }
    const int64_t bytes = ThumbnailFrameBytes(frame);
    if (m_nKept >= kMaxCachedThumbnailFrames || m_nBytes + bytes > kMaxCachedThumbnailBytes) {
      frame = CAnimFrame();
      m_bCut = true;
      return false;
    }
    ++m_nKept;
    m_nBytes += bytes;
    return true;
  }

  bool Failed() const { return m_bFailed; }
  // The frames could not be shrunk for want of memory.
  bool NoMemory() const { return m_bNoMemory; }
  // The frames the file holds when the read stopped at the bound, else
  // `read`, the frames read.
  int32_t GetFrameCount(int32_t read) const { return m_bCut ? std::max(m_nCount, read) : read; }
  // The canvas of the frames read, as shrunk: (width, height) is the canvas
  // the read ended with, in the file's pixels (a GIF's may have grown past
  // the first frame's); unchanged when no frame was shrunk.
  void ScaleCanvas(int32_t& width, int32_t& height) const {
    if (m_nCanvasWidth <= 0 || m_nCanvasHeight <= 0) return;
    width = static_cast<int32_t>(std::max<int64_t>(1, int64_t{m_nWidth} * width / m_nCanvasWidth));
    height = static_cast<int32_t>(std::max<int64_t>(1, int64_t{m_nHeight} * height / m_nCanvasHeight));
  }

 private:
  bool m_bSideways;
  int32_t m_nCellWidth, m_nCellHeight;
  int32_t m_nCanvasWidth = 0, m_nCanvasHeight = 0;  // the canvas the frames are shrunk from
  int32_t m_nWidth = 0, m_nHeight = 0;              // ... and to
  int32_t m_nCount = 0;
  uint32_t m_nKept = 0;
  int64_t m_nBytes = 0;
  bool m_bFailed = false;
  bool m_bNoMemory = false;
  bool m_bCut = false;  // the read stopped at the bound
};

int DecodeWholeThumbnail(const std::string& path, int32_t rotation, int32_t cellWidth, int32_t cellHeight,
                         CANCELPROC cancel, PROGRESSPROC progress, THUMBNAIL_DATA& out, CReadInPart& incomplete) {
  CFrameShrinker shrinker(rotation, cellWidth, cellHeight);
  CImageFileRequest request;
  request.m_strFileName = path;
  request.m_pfnCancel = cancel;
  request.m_pfnProgress = progress;
  request.m_frameRead = [&shrinker](CAnimFrame& frame, int index, int count, int width, int height) {
    return shrinker(frame, index, count, width, height);
  };
  const int result = ReadImageFile(&request);
  if (result != IMAGEIO_OK) return shrinker.NoMemory() ? IMAGEIO_NO_MEMORY : result;
  if (request.m_frames.empty()) return IMAGEIO_CORRUPT;
  incomplete = request.m_bIncomplete;
  const bool sideways = IsRightAngleSideways(rotation);
  out.nWidth = sideways ? request.m_nHeight : request.m_nWidth;
  out.nHeight = sideways ? request.m_nWidth : request.m_nHeight;
  out.nFrames = shrinker.GetFrameCount(request.GetFrameCount());
  out.strComment = std::move(request.m_strComment);
  // Memory that runs out is no fault of the file: said as such, so that
  // the thumbnail is tried again rather than taken for a damaged file.
  if (shrinker.NoMemory()) return IMAGEIO_NO_MEMORY;
  if (shrinker.Failed()) return IMAGEIO_OK;  // read, but no thumbnail: out.frames stays null
  // The frames of a file of several are shrunk already; a single image, or
  // frames on a canvas that grew as they were read, are fitted here.
  int32_t canvasWidth = request.m_nWidth, canvasHeight = request.m_nHeight;
  shrinker.ScaleCanvas(canvasWidth, canvasHeight);
  request.m_frames.shrink_to_fit();
  CMultiFrameImage image(canvasWidth, canvasHeight, std::move(request.m_frames));
  image.Rotate(rotation);
  int32_t w, h;
  WantedSize(image.m_nWidth, image.m_nHeight, cellWidth, cellHeight, w, h);
  if (w < image.m_nWidth || h < image.m_nHeight) {
    if (w <= 0 || h <= 0) return IMAGEIO_OK;  // read, but no thumbnail: out.frames stays null
    const int shrunk =
        ShrinkFrames(image.m_frames.data(), image.GetFrameCount(), image.m_nWidth, image.m_nHeight, w, h);
    if (shrunk == IMAGEIO_NO_MEMORY) return IMAGEIO_NO_MEMORY;
    if (shrunk != IMAGEIO_OK) return IMAGEIO_OK;
  } else {
    w = image.m_nWidth;
    h = image.m_nHeight;
  }
  // Within the bound still after the turn and the fitting (a turned frame
  // of less than 8 bits a pixel may take a few bytes more).
  size_t kept = 0;
  for (int64_t bytes = 0; kept < image.m_frames.size() && kept < kMaxCachedThumbnailFrames; ++kept) {
    bytes += ThumbnailFrameBytes(image.m_frames[kept]);
    if (bytes > kMaxCachedThumbnailBytes) break;
  }
  image.m_frames.resize(std::max<size_t>(kept, 1));
  out.nThumbWidth = w;
  out.nThumbHeight = h;
  out.frames = std::make_shared<const std::vector<CAnimFrame>>(std::move(image.m_frames));
  return IMAGEIO_OK;
}

}  // namespace

bool CanMakeThumbnailOnWorker(const std::string& path) { return GetImageFormat(path) == IMAGE_FORMAT_JPEG; }

namespace {

// DecodeThumbnail with the messages it says kept in said instead of shown:
// the reader's own complaints; for a file that could not be read (not
// cancelled) about which the reader said nothing, the result's text; for a
// picture read only in part, a warning that says so. Safe on a worker thread
// where DecodeThumbnail is.
int DecodeThumbnailSaying(const std::string& path, int32_t rotation, int32_t cellWidth, int32_t cellHeight,
                          CANCELPROC cancel, PROGRESSPROC progress, THUMBNAIL_DATA& out, SAID_LINES& said) {
  out = THUMBNAIL_DATA();
  said.clear();
  if (path.empty() || cellWidth <= 0 || cellHeight <= 0) return IMAGEIO_INTERNAL_ERROR;
  if (cancel && cancel()) return IMAGEIO_CANCELLED;
  ClearResultDetail();
  CMessageCapture capture;
  int result;
  CReadInPart incomplete;
  try {
    // The reader is the one the file's first bytes call for, whatever its
    // name says (a PNG named ".jpg" is read as the PNG it is).
    if (GetImageFileFormat(path) == IMAGE_FORMAT_JPEG)
      result = DecodeJpegThumbnail(path, rotation, cellWidth, cellHeight, cancel, progress, out, incomplete);
    else
      result = DecodeWholeThumbnail(path, rotation, cellWidth, cellHeight, cancel, progress, out, incomplete);
  } catch (const std::bad_alloc&) {
    out = THUMBNAIL_DATA();
    result = IMAGEIO_NO_MEMORY;
  }
  if (result != IMAGEIO_OK) out.frames.reset();
  out.bReadInPart = false;
  if (result == IMAGEIO_OK) out.bReadInPart = incomplete;
  said = std::move(capture.messages);
  const bool told = std::any_of(said.begin(), said.end(), [](const auto& m) { return m.first != MESSAGE_INFO; });
  if (result != IMAGEIO_OK && result != IMAGEIO_CANCELLED && !told)
    if (const char* text = GetResultText(result)) said.emplace_back(MESSAGE_ERROR, text);
  if (out.bReadInPart && !told)
    said.emplace_back(MESSAGE_WARNING, ReadInPartText(ShortShownName(GetFileNamePart(path)), out.bReadInPart));
  return result;
}

// What a file's entry showed at one moment: enough to tell whether it
// changed between two looks.
struct FILE_STAMP {
  bool bFound = false;
  bool bRegular = false;
  int64_t nSize = 0;
  int64_t nSeconds = 0;  // last write
  int64_t nNanoseconds = 0;
  bool operator==(const FILE_STAMP& o) const {
    return bFound == o.bFound && bRegular == o.bRegular && nSize == o.nSize && nSeconds == o.nSeconds &&
           nNanoseconds == o.nNanoseconds;
  }
};

FILE_STAMP StampOf(const std::string& path) {
  FILE_STAMP stamp;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return stamp;
  stamp.bFound = true;
  stamp.bRegular = S_ISREG(st.st_mode);
  stamp.nSize = st.st_size;
  stamp.nSeconds = st.st_mtim.tv_sec;
  stamp.nNanoseconds = st.st_mtim.tv_nsec;
  return stamp;
}

// True when a regular file was written while it was read (its entry before
// and after differ) or within the quiet time before: a writer (a copy, a
// camera's import) may not be done with it yet. A last write far in the
// future (a clock set wrong) does not count as recent.
bool IsFileChanging(const FILE_STAMP& before, const FILE_STAMP& after) {
  if (!before.bFound || !before.bRegular) return false;
  if (!(before == after)) return true;
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  constexpr int64_t kNanoseconds = 1000000000;
  const int64_t age = (static_cast<int64_t>(now.tv_sec) - after.nSeconds) * kNanoseconds +
                      (static_cast<int64_t>(now.tv_nsec) - after.nNanoseconds);
  const int64_t quiet = int64_t{kThumbnailQuietSeconds} * kNanoseconds;
  return age < quiet && age > -quiet;
}

// DecodeThumbnailSaying for a run, which judges a file only once it is left
// alone: a failure of the file's own (not a want of memory, a cancel, a
// file that is not a regular one) or a picture read only in part, of a file
// that is changing (IsFileChanging), gives out.bChanging, no frames and
// nothing said.
int DecodeSettledThumbnail(const std::string& path, int32_t rotation, int32_t cellWidth, int32_t cellHeight,
                           CANCELPROC cancel, PROGRESSPROC progress, THUMBNAIL_DATA& out, SAID_LINES& said) {
  const FILE_STAMP before = StampOf(path);
  const int result = DecodeThumbnailSaying(path, rotation, cellWidth, cellHeight, cancel, progress, out, said);
  const bool judged = result == IMAGEIO_OK ? out.bReadInPart
                                           : result != IMAGEIO_CANCELLED && result != IMAGEIO_NO_MEMORY &&
                                                 result != IMAGEIO_NOT_REGULAR_FILE;
  if (judged && IsFileChanging(before, StampOf(path))) {
    out.frames.reset();
    out.bReadInPart = false;
    out.bChanging = true;
    said.clear();
  }
  return result;
}

// What a decode said as the pane shows it, each line naming its file.
SAID_LINES NameTheFile(const std::string& path, const SAID_LINES& said) {
  if (said.empty()) return {};
  CMessageCapture named;
  {
    CMessageSubject subject(ShortShownName(GetFileNamePart(path)));
    for (const auto& [level, text] : said) ReportMessage(level, text);
  }
  return std::move(named.messages);
}

void ShowSaid(const SAID_LINES& said) {
  for (const auto& [level, text] : said) ReportMessage(level, text);
}

}  // namespace

int DecodeThumbnail(const std::string& path, int32_t rotation, int32_t cellWidth, int32_t cellHeight,
                    CANCELPROC cancel, PROGRESSPROC progress, THUMBNAIL_DATA& out) {
  SAID_LINES said;
  const int result = DecodeThumbnailSaying(path, rotation, cellWidth, cellHeight, cancel, progress, out, said);
  out.said = NameTheFile(path, said);
  ShowSaid(out.said);
  return result;
}

void SetThumbnailThreads(int threads) { g_threads = std::max(0, threads); }

int GetThumbnailThreads() {
  const int set = g_threads.load();
  if (set > 0) return set;
  return GetUsableCpuCount();
}

namespace {

// One run of MakeThumbnailsInOrder: the jobs, their results and the workers.
//
// Memory: a decode that fails for want of memory while others run beside it
// is tried again when its turn comes, alone (the workers take no new job
// and the ones decoding finish first), and from then on the run lets fewer
// workers decode at once (half as many each time, at least one), so that a
// machine short of memory makes its thumbnails one after another rather
// than losing them.
class CThumbnailRun {
 public:
  CThumbnailRun(const std::vector<THUMBNAIL_JOB>& jobs, int32_t cellWidth, int32_t cellHeight)
      : m_jobs(jobs), m_nCellWidth(cellWidth), m_nCellHeight(cellHeight), m_slots(jobs.size()) {
    for (size_t i = 0; i < jobs.size(); ++i) m_slots[i].onWorker = CanMakeThumbnailOnWorker(jobs[i].strPath);
  }
  ~CThumbnailRun() { StopWorkers(); }

  void StartWorkers(int count) {
    // Enough results ahead of the deliveries to keep every worker busy, few
    // enough that memory stays bounded however long the run.
    m_nWindow = static_cast<size_t>(2 * count + 2);
    m_nAllowed = count;
    // A system that refuses more threads runs with the ones it gave (none:
    // every thumbnail is made on the calling thread).
    try {
      for (int i = 0; i < count; ++i) m_workers.emplace_back([this] { WorkerLoop(); });
    } catch (const std::system_error&) {
    }
  }

  void StopWorkers() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_changed.notify_all();
    for (std::thread& worker : m_workers) worker.join();
    m_workers.clear();
  }

  bool HasWorkers() const { return !m_workers.empty(); }
  bool IsOnWorker(size_t index) const { return !m_workers.empty() && m_slots[index].onWorker; }

  // Waits for a worker's result, asking cancel every 25 ms. False when
  // cancel answered true.
  bool WaitFor(size_t index, CANCELPROC cancel, int& result, THUMBNAIL_DATA& data, SAID_LINES& said) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!WaitUntil(lock, cancel, [&] { return m_slots[index].done; })) return false;
    result = m_slots[index].result;
    data = std::move(m_slots[index].data);
    said = std::move(m_slots[index].said);
    return true;
  }

  // A decode failed for want of memory: fewer workers decode at once from
  // now on.
  void LessAtOnce() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nAllowed = std::max(1, m_nAllowed / 2);
  }

  // Holds the workers back from new jobs and waits until none is decoding,
  // asking cancel every 25 ms. False when cancel answered true (the hold
  // stays: the run is ending).
  bool HoldWorkers(CANCELPROC cancel) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_bHeld = true;
    return WaitUntil(lock, cancel, [&] { return m_nDecoding == 0; });
  }

  void ReleaseWorkers() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_bHeld = false;
    }
    m_changed.notify_all();
  }

  void Delivered(size_t index) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_nDelivered = index + 1;
    }
    m_changed.notify_all();
  }

 private:
  struct Slot {
    bool onWorker = false;
    bool done = false;
    int result = IMAGEIO_OK;
    THUMBNAIL_DATA data;
    SAID_LINES said;  // shown on the calling thread at delivery
  };

  template <class Ready>
  bool WaitUntil(std::unique_lock<std::mutex>& lock, CANCELPROC cancel, Ready ready) {
    while (!ready()) {
      if (m_changed.wait_for(lock, std::chrono::milliseconds(25), ready)) break;
      if (cancel) {
        lock.unlock();
        const bool stop = cancel();
        lock.lock();
        if (stop) return false;
      }
    }
    return true;
  }

  void WorkerLoop() {
    t_pStop = &m_stopFlag;
    for (;;) {
      size_t index;
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
          while (m_nNext < m_slots.size() && !m_slots[m_nNext].onWorker) ++m_nNext;
          if (m_stop || m_nNext >= m_slots.size()) return;
          if (m_nNext < m_nDelivered + m_nWindow && !m_bHeld && m_nDecoding < m_nAllowed) break;
          m_changed.wait(lock);
        }
        index = m_nNext++;
        ++m_nDecoding;
      }
      THUMBNAIL_DATA data;
      SAID_LINES said;
      const int result = DecodeSettledThumbnail(m_jobs[index].strPath, m_jobs[index].nRotation, m_nCellWidth,
                                                m_nCellHeight, WorkerCancel, nullptr, data, said);
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_nDecoding;
        if (result == IMAGEIO_NO_MEMORY) m_nAllowed = std::max(1, m_nAllowed / 2);
        m_slots[index].result = result;
        m_slots[index].data = std::move(data);
        m_slots[index].said = std::move(said);
        m_slots[index].done = true;
      }
      m_changed.notify_all();
    }
  }

 public:
  // Set with the mutex-guarded stop so that decoders notice it between rows.
  void RaiseStop() {
    m_stopFlag = true;
    StopWorkers();
  }

 private:
  const std::vector<THUMBNAIL_JOB>& m_jobs;
  int32_t m_nCellWidth;
  int32_t m_nCellHeight;
  std::vector<Slot> m_slots;
  std::vector<std::thread> m_workers;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  size_t m_nNext = 0;
  size_t m_nDelivered = 0;
  size_t m_nWindow = 1;
  int m_nAllowed = 1;     // workers that may decode at once
  int m_nDecoding = 0;    // workers decoding now
  bool m_bHeld = false;   // no worker takes a new job
  bool m_stop = false;
  std::atomic<bool> m_stopFlag{false};
};

}  // namespace

bool MakeThumbnailsInOrder(const std::vector<THUMBNAIL_JOB>& jobs, int32_t cellWidth, int32_t cellHeight,
                           CANCELPROC cancel, PROGRESSPROC progress, const THUMBNAIL_DELIVERY& deliver,
                           THUMBNAIL_WORDS words) {
  CThumbnailRun run(jobs, cellWidth, cellHeight);
  const int threads = GetThumbnailThreads();
  if (threads > 1) {
    const size_t onWorker = static_cast<size_t>(std::count_if(
        jobs.begin(), jobs.end(), [](const THUMBNAIL_JOB& job) { return CanMakeThumbnailOnWorker(job.strPath); }));
    run.StartWorkers(static_cast<int>(std::min<size_t>(onWorker, static_cast<size_t>(threads))));
  }
  auto decodeHere = [&](size_t i, THUMBNAIL_DATA& data, SAID_LINES& said) {
    CStatusScope status("Reading " + GetFileNamePart(jobs[i].strPath));
    return DecodeSettledThumbnail(jobs[i].strPath, jobs[i].nRotation, cellWidth, cellHeight, cancel, progress, data,
                                  said);
  };
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (cancel && cancel()) {
      run.RaiseStop();
      return false;
    }
    int result;
    THUMBNAIL_DATA data;
    SAID_LINES said;
    if (run.IsOnWorker(i)) {
      if (!run.WaitFor(i, cancel, result, data, said)) {
        run.RaiseStop();
        return false;
      }
    } else {
      result = decodeHere(i, data, said);
    }
    // Memory ran out while other decodes may have run beside this one: it
    // is tried again alone, and what the first try said is not said.
    if (result == IMAGEIO_NO_MEMORY && run.HasWorkers()) {
      if (!run.IsOnWorker(i)) run.LessAtOnce();  // a worker's failure did so already
      if (!run.HoldWorkers(cancel)) {
        run.RaiseStop();
        return false;
      }
      data = THUMBNAIL_DATA();
      result = decodeHere(i, data, said);
      run.ReleaseWorkers();
    }
    data.said = NameTheFile(jobs[i].strPath, said);
    if (words == THUMBNAIL_WORDS::Shown) ShowSaid(data.said);
    run.Delivered(i);
    deliver(i, result, std::move(data));
  }
  return true;
}
