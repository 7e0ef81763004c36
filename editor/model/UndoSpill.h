#pragma once
// CUndoSpillFile: where undo steps past the memory budget keep their images,
// compressed (deflate, by libdeflate), until an undo brings them back. Each
// image is cut into pieces of a megabyte, each its own deflate stream, which are
// compressed and inflated side by side on the CPUs the process may use; a
// true-colour image's rows are stored as differences from the row above. The file lives in
// the program's cache folder ($XDG_CACHE_HOME/pictoravell/) without a name:
// it is unlinked as soon as it is open, so it goes with the process however
// the process ends and never has to be swept. Space of an image read back or
// forgotten is given back to the file system (a hole is punched).
//
// The budget: "Undo Memory Percent" in the "Image Document" section of the
// settings, the share of physical memory (1 ... 90, default 25) that one
// document's undo history may keep in memory; older steps move to the file.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "imaging/RasterImage.h"

class CUndoSpillFile {
 public:
  // Where one image went: offset and compressed length in the file.
  struct RECORD {
    int64_t offset = -1;
    int64_t length = 0;
  };

  // Opens a new nameless file in the folder (made when missing); an empty
  // folder means the program's cache folder. IsOpen tells whether it worked.
  explicit CUndoSpillFile(const std::string& folder = {});
  ~CUndoSpillFile();
  CUndoSpillFile(const CUndoSpillFile&) = delete;
  CUndoSpillFile& operator=(const CUndoSpillFile&) = delete;

  // The raw bytes of one piece (the last piece of a buffer may be shorter).
  static constexpr size_t kPieceBytes = size_t{1} << 20;

  bool IsOpen() const { return m_fd >= 0; }
  // Appends the image's pixel, palette and mask buffers; false when the
  // file cannot take them, any piece of them (the image then stays in
  // memory), or keepGoing, asked before each piece, says stop: what was
  // written is then given back. keepGoing is called one call at a time, but
  // on any of the threads compressing pieces. Only reads the image's
  // buffers (no share is taken or dropped), so it may run on another thread
  // while the owner of the image keeps it alive and unchanged. One writer at
  // a time. While a Read ahead of writes is under way it takes no new
  // piece.
  bool Write(const CRasterImage& image, RECORD& record, const std::function<bool()>& keepGoing = {});
  // Reads the image back exactly as written; false on a read or format error.
  // May run while another thread writes another record; aheadOfWrites
  // pauses that write until the read has ended (an undo that waits for its
  // image then has the CPUs).
  bool Read(const RECORD& record, CRasterImage& image, bool aheadOfWrites = false) const;
  // Gives the record's space back (any thread).
  void Forget(const RECORD& record);

  // The program's cache folder: $XDG_CACHE_HOME/pictoravell/ (else
  // ~/.cache/pictoravell/, else /tmp/pictoravell/).
  static std::string GetCacheFolder();

 private:
  int m_fd = -1;
  int64_t m_nEnd = 0;
  mutable std::mutex m_readMutex;
  mutable std::condition_variable m_readsEnded;
  mutable int m_nReads = 0;  // reads ahead of writes under way
};

// Bytes held by an image's pixel, palette and mask planes (what the undo
// budget and the spill worker's queue count).
int64_t GetImageBytes(const CRasterImage& image);

// The bytes one document's undo history may keep in memory: the setting's
// share of physical memory, or what SetUndoMemoryBudget set.
int64_t GetUndoMemoryBudget();
// Overrides the budget for the process (tests, benchmarks); 0 or less goes
// back to the setting.
void SetUndoMemoryBudget(int64_t bytes);
// The bytes of images a document's spill worker may have queued or be
// writing before a command that adds an undo step waits for it: a quarter
// of the budget, so the history's memory stays within about a quarter past
// the budget while the worker is behind. (A step's images always go when
// the worker has nothing left, however large they are.)
int64_t GetUndoQueueLimit();
// Overrides the limit for the process (tests, benchmarks); 0 or less goes
// back to a quarter of the budget.
void SetUndoQueueLimit(int64_t bytes);
