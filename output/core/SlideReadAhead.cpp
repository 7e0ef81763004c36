/*
 * Reads slide-show pictures one ahead on a worker thread. The show thread names an index with
 * Prefetch or Take; Run, the worker, picks up the wanted index under the mutex, reads and composes
 * it outside the lock with PrepareSlide, and parks the result as the single ready slide. Take
 * waits for that slide, calling the caller's pump about every 10 ms, and moves it out. A
 * process-wide closing flag is also the reader's cancel callback, so Stop both wakes the worker
 * and cuts short a read in progress before it joins the thread.
 */
#include "output/core/SlideReadAhead.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>

#include "formats/ImageFile.h"
#include "formats/ToldImageRead.h"
#include "base/MessageReport.h"
#include "base/ResultText.h"
#include "base/ShownName.h"

namespace {

// Starts true, so IsSlideShowClosing reports closing until a CSlideReadAhead is constructed.
std::atomic<bool> g_closing{true};

// Collects the messages of one read on the worker thread.
class CCollectingSink : public IMessageSink {
 public:
  // Installs itself as the thread's sink and puts the previous one back when destroyed, so the
  // messages of one PrepareSlide land in that slide's list.
  explicit CCollectingSink(std::vector<std::pair<int, std::string>>* messages)
      : m_pMessages(messages), m_pPrevious(SetThreadMessageSink(this)) {}
  ~CCollectingSink() override { SetThreadMessageSink(m_pPrevious); }
  void AddMessage(int level, const std::string& text) override { m_pMessages->emplace_back(level, text); }

 private:
  std::vector<std::pair<int, std::string>>* m_pMessages;
  IMessageSink* m_pPrevious;
};

std::string FileName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // Only the part after the last '/' is shown; a path with no slash is shown whole.
  return ShortShownName(slash == std::string::npos ? path : path.substr(slash + 1));
}

int64_t NowMs() {
  // The steady clock keeps measured waits unaffected by changes to the wall clock.
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

bool IsSlideShowClosing() { return g_closing.load(std::memory_order_relaxed); }
void SetSlideShowClosing(bool closing) { g_closing.store(closing, std::memory_order_relaxed); }

PREPARED_SLIDE PrepareSlide(const std::string& path, int32_t clientWidth, int32_t clientHeight, CANCELPROC cancel,
                            int rotation) {
  PREPARED_SLIDE slide;
  slide.path = path;
  CCollectingSink sink(&slide.messages);
  // Checking read access first puts the system's reason, from errno, into the message.
  if (access(path.c_str(), R_OK) != 0) {
    slide.result = IMAGEIO_FAILED;
    ReportMessage(MESSAGE_ERROR, "Failed to open " + FileName(path) + ": " + GetSystemErrorText(errno) + ".");
    return slide;
  }
  CImageFileRequest request;
  request.m_strFileName = path;
  request.m_pfnCancel = cancel;
  slide.result = ReadImageFileTelling(&request, FileName(path));
  if (slide.result == IMAGEIO_OK) {
    try {
      slide.image.m_nWidth = request.m_nWidth;
      slide.image.m_nHeight = request.m_nHeight;
      slide.image.m_frames = std::move(request.m_frames);
      slide.image.m_nLoopCount = static_cast<uint16_t>(request.m_nLoopCount);
      slide.image.m_strComment = std::move(request.m_strComment);
      // Rotating before composing fits the first frame to the client area in its shown
      // orientation; any multiple of 360 skips it.
      if (rotation % 360 != 0) slide.image.Rotate(rotation);
      slide.first = ComposeSlideFrame(slide.image.m_frames.data(), slide.image.GetFrameCount(), 0, slide.image.m_nWidth,
                                      slide.image.m_nHeight, clientWidth, clientHeight);
      // An empty composed picture is counted as out of memory.
      if (slide.first.picture.IsEmpty()) slide.result = IMAGEIO_NO_MEMORY;
    } catch (const std::bad_alloc&) {
      slide.result = IMAGEIO_NO_MEMORY;
    } catch (const std::exception&) {
      slide.result = IMAGEIO_UNKNOWN_ERROR;
    }
    // Only failures after a successful read are reported here, and a result without text adds no
    // message.
    if (slide.result != IMAGEIO_OK)
      if (const char* text = GetResultText(slide.result); text && *text)
        ReportMessage(MESSAGE_ERROR, std::string(kReadFailedText) + " " + FileName(path) + ": " + text);
  }
  // On any failure the image and first frame are emptied, so a failed slide carries only its path,
  // result and messages.
  if (slide.result != IMAGEIO_OK) {
    slide.image = CMultiFrameImage{};
    slide.first = SLIDE_PICTURE{};
  }
  return slide;
}

CSlideReadAhead::CSlideReadAhead(std::vector<SLIDE_SHOW_ITEM> items, int32_t clientWidth, int32_t clientHeight,
                                 std::function<bool()> pump)
    : m_items(std::move(items)), m_nClientWidth(clientWidth), m_nClientHeight(clientHeight), m_pump(std::move(pump)) {
  // The flag is cleared before the worker starts, so its first read is not cancelled at once.
  SetSlideShowClosing(false);
  m_thread = std::thread([this] { Run(); });
}

CSlideReadAhead::~CSlideReadAhead() { Stop(); }

void CSlideReadAhead::Stop() {
  {
    std::lock_guard lock(m_mutex);
    m_bQuit = true;
    m_changed.notify_all();
  }
  // Set after m_bQuit: a read in progress polls this flag, stops early, and the join does not wait
  // for the whole file.
  SetSlideShowClosing(true);
  if (m_thread.joinable()) m_thread.join();
  // What the worker made is released here, on the thread that owns the show.
  m_ready.reset();
}

int CSlideReadAhead::GetReadCount() const {
  std::lock_guard lock(m_mutex);
  return m_nReads;
}

void CSlideReadAhead::Run() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    // m_nWanted of -1 means nothing is wanted.
    m_changed.wait(lock, [this] { return m_bQuit || m_nWanted >= 0; });
    if (m_bQuit) return;
    const int index = m_nWanted;
    m_nWanted = -1;
    // m_nReading lets Prefetch and Take see that this index is already in hand and not ask for it
    // again.
    m_nReading = index;
    // The read runs unlocked so the show thread can prefetch or stop meanwhile; an index wanted
    // during it is read next.
    lock.unlock();
    const SLIDE_SHOW_ITEM& item = m_items[static_cast<size_t>(index)];
    PREPARED_SLIDE slide = PrepareSlide(item.path, m_nClientWidth, m_nClientHeight, IsSlideShowClosing, item.rotation);
    lock.lock();
    m_nReading = -1;
    ++m_nReads;
    if (m_bQuit) {
      // Released by this thread: nobody else saw these images.
      lock.unlock();
      slide = PREPARED_SLIDE{};
      return;
    }
    // Only one slide is held: a newer read replaces one that was never taken.
    m_ready.reset();
    m_ready.emplace(index, std::move(slide));
    m_changed.notify_all();
  }
}

void CSlideReadAhead::Prefetch(int index) {
  if (index < 0 || index >= GetCount()) return;
  std::lock_guard lock(m_mutex);
  // Otherwise the index replaces any earlier wanted one, so only the latest prefetch is kept.
  if ((m_ready && m_ready->first == index) || m_nReading == index || m_bQuit) return;
  m_nWanted = index;
  m_changed.notify_all();
}

PREPARED_SLIDE CSlideReadAhead::Take(int index) {
  PREPARED_SLIDE out;
  // Cancelled is what comes back when Stop or the pump ends the wait.
  out.result = IMAGEIO_CANCELLED;
  if (index < 0 || index >= GetCount()) {
    out.result = IMAGEIO_INTERNAL_ERROR;
    return out;
  }
  // Only time spent waiting for the reader counts; a slide that was ready waited 0 ms.
  int64_t waitStart = -1;
  std::unique_lock lock(m_mutex);
  // The read is asked for unless it is ready, under way or already wanted; when another slide is
  // being read, this one follows it.
  if (!(m_ready && m_ready->first == index) && m_nReading != index && m_nWanted != index) {
    m_nWanted = index;
    m_changed.notify_all();
  }
  for (;;) {
    if (m_bQuit) break;
    if (m_ready && m_ready->first == index) {
      out = std::move(m_ready->second);
      m_ready.reset();
      break;
    }
    if (waitStart < 0) waitStart = NowMs();
    // Returns true when the slide is ready or the show quits, and the loop checks again; after 10
    // ms without either the pump runs.
    if (m_changed.wait_for(lock, std::chrono::milliseconds(10),
                           [&] { return m_bQuit || (m_ready && m_ready->first == index); }))
      continue;
    // The mutex is released around the pump so the worker can deliver meanwhile; a pump returning
    // true abandons the wait with the cancelled result.
    if (m_pump) {
      lock.unlock();
      const bool stop = m_pump();
      lock.lock();
      if (stop) break;
    }
  }
  m_nLastWaitMs = waitStart < 0 ? 0 : NowMs() - waitStart;
  return out;
}
