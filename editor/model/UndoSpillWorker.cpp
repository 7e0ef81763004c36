#include "editor/model/UndoSpillWorker.h"

namespace {

std::mutex g_hookMutex;
std::function<void(const std::atomic<bool>&)> g_writeStartHook;

}  // namespace

// What the two threads share of one move: the bytes to write (owned by the
// move), how far it got and where it went. Owns no image share, so it may
// go on either thread.
struct CUndoSpillMove::JOB {
  const CRasterImage* image = nullptr;
  int64_t bytes = 0;  // the image's, counted while the move is under way
  std::atomic<bool> cancelled{false};
  std::mutex mutex;
  std::condition_variable ended;
  STATE state = MOVE_QUEUED;
  CUndoSpillFile::RECORD record;
};

CUndoSpillMove::CUndoSpillMove(CRasterImage image) : m_image(std::move(image)), m_job(std::make_shared<JOB>()) {
  m_job->image = &m_image;
  m_job->bytes = GetImageBytes(m_image);
}

CUndoSpillMove::~CUndoSpillMove() { Cancel(); }

CUndoSpillMove::STATE CUndoSpillMove::GetState() const {
  std::lock_guard lock(m_job->mutex);
  return m_job->state;
}

bool CUndoSpillMove::HasEnded() const {
  const STATE state = GetState();
  return state != MOVE_QUEUED && state != MOVE_WRITING;
}

CUndoSpillMove::STATE CUndoSpillMove::Wait() {
  std::unique_lock lock(m_job->mutex);
  m_job->ended.wait(lock, [&] { return m_job->state != MOVE_QUEUED && m_job->state != MOVE_WRITING; });
  return m_job->state;
}

CUndoSpillMove::STATE CUndoSpillMove::Cancel() {
  std::unique_lock lock(m_job->mutex);
  m_job->cancelled = true;
  // A move still queued is over now: the worker skips it when it comes to it.
  if (m_job->state == MOVE_QUEUED) m_job->state = MOVE_CANCELLED;
  m_job->ended.wait(lock, [&] { return m_job->state != MOVE_WRITING; });
  return m_job->state;
}

CUndoSpillFile::RECORD CUndoSpillMove::GetRecord() const {
  std::lock_guard lock(m_job->mutex);
  return m_job->record;
}

CUndoSpillWorker::CUndoSpillWorker(CUndoSpillFile& file) : m_file(file), m_thread([this] { Run(); }) {}

CUndoSpillWorker::~CUndoSpillWorker() {
  {
    std::lock_guard lock(m_mutex);
    m_bStopping = true;
    for (const auto& job : m_queue) job->cancelled = true;
    if (m_running) m_running->cancelled = true;
  }
  m_wake.notify_all();
  m_thread.join();
}

std::shared_ptr<CUndoSpillMove> CUndoSpillWorker::Queue(const CRasterImage& image) {
  std::shared_ptr<CUndoSpillMove> move(new CUndoSpillMove(image));
  {
    std::lock_guard lock(m_mutex);
    m_queue.push_back(move->m_job);
  }
  m_wake.notify_one();
  return move;
}

int64_t CUndoSpillWorker::CountQueuedBytes() const {
  // A cancelled move is over for the document, even before the worker
  // comes to it (queued) or lets go of it (within a megabyte).
  int64_t bytes = 0;
  for (const auto& job : m_queue)
    if (!job->cancelled) bytes += job->bytes;
  if (m_running && !m_running->cancelled) bytes += m_running->bytes;
  return bytes;
}

int64_t CUndoSpillWorker::GetQueuedBytes() const {
  std::lock_guard lock(m_mutex);
  return CountQueuedBytes();
}

bool CUndoSpillWorker::WaitForRoom(int64_t bytes, int64_t limit) {
  std::unique_lock lock(m_mutex);
  auto room = [&] {
    const int64_t queued = CountQueuedBytes();
    return queued == 0 || queued + bytes <= limit;
  };
  if (room()) return false;
  ++m_nWaits;
  m_roomMade.wait(lock, room);
  return true;
}

void CUndoSpillWorker::SetEndedCallback(std::function<void()> callback) {
  std::lock_guard lock(m_callbackMutex);
  m_ended = std::move(callback);
}

void CUndoSpillWorker::SetWriteStartHook(std::function<void(const std::atomic<bool>&)> hook) {
  std::lock_guard lock(g_hookMutex);
  g_writeStartHook = std::move(hook);
}

void CUndoSpillWorker::Run() {
  for (;;) {
    std::shared_ptr<CUndoSpillMove::JOB> job;
    {
      std::unique_lock lock(m_mutex);
      m_running.reset();
      m_roomMade.notify_all();
      m_wake.wait(lock, [&] { return m_bStopping || !m_queue.empty(); });
      if (m_queue.empty()) return;  // stopping, nothing left
      job = std::move(m_queue.front());
      m_queue.pop_front();
      if (m_bStopping) job->cancelled = true;
      m_running = job;
    }
    {
      std::lock_guard lock(job->mutex);
      if (job->state != CUndoSpillMove::MOVE_QUEUED) continue;  // cancelled while queued
      if (job->cancelled) {
        job->state = CUndoSpillMove::MOVE_CANCELLED;
        job->ended.notify_all();
        continue;
      }
      job->state = CUndoSpillMove::MOVE_WRITING;
    }
    CUndoSpillFile::RECORD record;
    bool started = false;
    const bool written = m_file.Write(*job->image, record, [&] {
      if (!started) {
        // The hook sees the file's write under way.
        started = true;
        std::lock_guard lock(g_hookMutex);
        if (g_writeStartHook) g_writeStartHook(job->cancelled);
      }
      return !job->cancelled;
    });
    {
      std::lock_guard lock(job->mutex);
      if (written) {
        job->record = record;
        job->state = CUndoSpillMove::MOVE_DONE;
      } else {
        job->state = job->cancelled ? CUndoSpillMove::MOVE_CANCELLED : CUndoSpillMove::MOVE_FAILED;
      }
      job->ended.notify_all();
    }
    // The job's bytes are not touched past this point.
    {
      std::lock_guard lock(m_mutex);
      m_running.reset();
    }
    m_roomMade.notify_all();
    std::lock_guard lock(m_callbackMutex);
    if (m_ended) m_ended();
  }
}
