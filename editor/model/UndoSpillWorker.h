#pragma once
// CUndoSpillWorker: one thread per document that writes undo images to the
// spill file, so a command past the memory budget returns at once instead of
// compressing the oldest steps itself. The document holds a command back
// while the worker is behind (WaitForRoom), so what waits for it in memory
// stays bounded.
//
// Ownership across the two threads: image buffers count their shares without
// atomics, so every share of an image is taken and dropped on the document's
// thread. A CUndoSpillMove (made, asked and destroyed there) holds a share of
// the image until the move has ended; the worker only reads the bytes through
// the move's job, which owns no image. Destroying a move cancels it and waits
// until the worker has let go of its bytes.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "editor/model/UndoSpill.h"
#include "imaging/RasterImage.h"

class CUndoSpillWorker;

// One image on its way to the spill file.
class CUndoSpillMove {
 public:
  enum STATE {
    MOVE_QUEUED,     // waiting for the worker
    MOVE_WRITING,    // being compressed into the file
    MOVE_DONE,       // in the file: GetRecord tells where
    MOVE_FAILED,     // the file refused it
    MOVE_CANCELLED,  // stopped before it ended; nothing of it is in the file
  };

  ~CUndoSpillMove();
  CUndoSpillMove(const CUndoSpillMove&) = delete;
  CUndoSpillMove& operator=(const CUndoSpillMove&) = delete;

  // The image as it was queued (its share is held until the move goes).
  const CRasterImage& GetImage() const { return m_image; }
  STATE GetState() const;
  // True once the move has ended one way or the other.
  bool HasEnded() const;
  // Waits until the move has ended; returns how.
  STATE Wait();
  // Stops the move: a queued one never starts, one being written stops
  // within a megabyte of input and gives back what it wrote. Waits until
  // the worker has let go; returns MOVE_DONE when the move had already
  // ended in the file (the record is then valid).
  STATE Cancel();
  // Where the image went; valid once the state is MOVE_DONE.
  CUndoSpillFile::RECORD GetRecord() const;

 private:
  friend class CUndoSpillWorker;
  struct JOB;
  explicit CUndoSpillMove(CRasterImage image);

  CRasterImage m_image;
  std::shared_ptr<JOB> m_job;
};

class CUndoSpillWorker {
 public:
  // Writes to the file, which must outlive the worker.
  explicit CUndoSpillWorker(CUndoSpillFile& file);
  // Cancels every move not yet ended and stops the thread.
  ~CUndoSpillWorker();
  CUndoSpillWorker(const CUndoSpillWorker&) = delete;
  CUndoSpillWorker& operator=(const CUndoSpillWorker&) = delete;

  // Queues the image (the move takes a share of it; the caller may drop its
  // own at once). Moves are written in the order queued.
  std::shared_ptr<CUndoSpillMove> Queue(const CRasterImage& image);

  // Bytes of the images queued or being written (moves cancelled or ended
  // are not counted).
  int64_t GetQueuedBytes() const;
  // Waits until the given bytes fit beside what is queued within the limit,
  // or nothing is queued; true when it had to wait. A move that ends
  // (written, refused or cancelled) makes room, so a failing file never
  // keeps the caller waiting. Holds no lock the worker needs while it waits.
  bool WaitForRoom(int64_t bytes, int64_t limit);
  // How many times WaitForRoom had to wait (any thread).
  int64_t GetWaitCount() const { return m_nWaits.load(); }

  // Called on the worker's thread each time a move has ended (the document
  // then collects it on its own thread). Replacing or clearing it waits for
  // a call under way, so nothing is called once this returns.
  void SetEndedCallback(std::function<void()> callback);

  // For tests: called on the worker's thread once a move has begun writing
  // (before its first megabyte), with the move's cancel flag. Process-wide;
  // empty turns it off.
  static void SetWriteStartHook(std::function<void(const std::atomic<bool>& cancelled)> hook);

 private:
  void Run();
  // GetQueuedBytes with m_mutex held.
  int64_t CountQueuedBytes() const;

  CUndoSpillFile& m_file;
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_roomMade;  // a move has ended
  std::atomic<int64_t> m_nWaits{0};
  std::deque<std::shared_ptr<CUndoSpillMove::JOB>> m_queue;
  std::shared_ptr<CUndoSpillMove::JOB> m_running;  // the move being written
  bool m_bStopping = false;
  std::mutex m_callbackMutex;
  std::function<void()> m_ended;
  std::thread m_thread;  // last: starts once everything above is made
};
