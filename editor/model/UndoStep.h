#pragma once
// CUndoStep: one snapshot of a document's frame state (canvas size, frames,
// loop count) with the name of the operation and the document's modified
// flag. Undo and redo swap a step with the document's state, so the same step
// serves both directions. Frames share their image buffers with the
// document's (copy-on-write), so a step costs the frame records plus the
// pixels that later edits stop sharing.
//
// A step made by an exact, reversible change of the pixels (inverting
// colours, flips, right-angle rotations) need not keep the parts that change:
// Thin drops a part whose recompute from the neighbouring state gives back
// exactly the same image (checked when the part is dropped), and Rebuild
// recomputes it from that state before the step is swapped in. Parts that do
// not come back exactly stay in the step as they are.

#include <cstdint>
#include <string>
#include <vector>

#include "editor/model/UndoSpill.h"
#include "editor/model/UndoSpillWorker.h"
#include "imaging/AnimFrame.h"

// The change that turns the document's state into a step's state, so the
// step can keep no pixels of the parts it changes.
enum UNDO_RECOMPUTE {
  UNDO_RECOMPUTE_NONE = 0,
  UNDO_RECOMPUTE_INVERT,         // the colours inverted
  UNDO_RECOMPUTE_FLIP_VERTICAL,  // top and bottom exchanged
  UNDO_RECOMPUTE_FLIP_HORIZONTAL,
  UNDO_RECOMPUTE_ROTATE_90,      // clockwise
  UNDO_RECOMPUTE_ROTATE_180,
  UNDO_RECOMPUTE_ROTATE_270,
};

// The change that takes back the given one.
UNDO_RECOMPUTE InverseRecompute(UNDO_RECOMPUTE change);
// The change applied to one image; empty for none, an empty image or no memory.
CRasterImage ApplyRecompute(UNDO_RECOMPUTE change, const CRasterImage& image);
// Same size, depth, pixels, palette and mask bytes.
bool SameImageBytes(const CRasterImage& a, const CRasterImage& b);

class CUndoStep {
 public:
  CUndoStep() = default;
  // Copies share the images and never carry a busy mark.
  CUndoStep(const CUndoStep& other) { *this = other; }
  CUndoStep(CUndoStep&&) noexcept = default;
  CUndoStep& operator=(const CUndoStep& other);
  CUndoStep& operator=(CUndoStep&&) noexcept = default;
  virtual ~CUndoStep() = default;

  int32_t GetFrameCount() const { return static_cast<int32_t>(m_frames.size()); }
  // Bytes of pixel, palette and mask data the step keeps alive that the given
  // frames do not share (the memory purging the step would release, as far
  // as the document's current frames are concerned).
  int64_t GetOwnBytes(const std::vector<CAnimFrame>& current) const;
  // Bytes of every buffer the step holds, shared or not.
  int64_t GetHeldBytes() const;

  // Drops each part of the step's frames that the change, applied to the
  // same part of the given frames, gives back exactly; the change is kept
  // for Rebuild and for the next Thin after it. A step already thinned keeps
  // its dropped parts dropped.
  void Thin(const std::vector<CAnimFrame>& current, UNDO_RECOMPUTE change);
  // Recomputes the dropped parts from the given frames (the state the step
  // was thinned against). False, with the step unchanged, when a part cannot
  // be recomputed (no memory, or the frames are not that state).
  bool Rebuild(const std::vector<CAnimFrame>& current);
  // The change the step was last thinned with (none for a plain snapshot).
  UNDO_RECOMPUTE GetRecompute() const { return m_recompute; }
  // True when some part of the frames is dropped.
  bool IsThinned() const { return !m_dropped.empty(); }

  // Images read back from the file whose records stay valid while nothing
  // else changed them: moving one of them out again needs no writing.
  using FILED_IMAGES = std::vector<std::pair<CRasterImage, CUndoSpillFile::RECORD>>;

  // Moves the parts that share no pixels with the given frames to the file
  // (a part still held in filed takes its record back, unwritten); a part
  // the file refuses stays. With a worker, a part that needs writing is
  // queued there and leaves the frames at once; SettleMoves collects it.
  // withoutWriting moves nothing unless every part is in filed. Returns the
  // bytes moved (or on their way).
  int64_t MoveToFile(CUndoSpillFile& file, const std::vector<CAnimFrame>& current, FILED_IMAGES& filed,
                     bool withoutWriting = false, CUndoSpillWorker* worker = nullptr);
  // Collects the parts whose move on the worker has ended (waiting for
  // them with wait): one in the file keeps its record and drops its share
  // of the image; one the file refused comes back into the frames. True
  // when some move is still under way.
  bool SettleMoves(bool wait);
  // Brings the moved parts back, their records kept in filed; false, with
  // the step unchanged, when one cannot be read. A part still on its way
  // is stopped and taken back from memory as it was queued (when the move
  // had ended in the file, its record goes to filed as well). aheadOfWrites:
  // the file's writes wait while the parts are read.
  bool LoadFromFile(CUndoSpillFile& file, FILED_IMAGES& filed, bool aheadOfWrites);
  // Gives the space of the moved parts back (the step is going away); moves
  // under way are stopped first.
  void ForgetFile(CUndoSpillFile& file);
  bool IsInFile() const { return !m_moved.empty(); }
  // Bytes of the parts that an undo or redo would read back from the file.
  int64_t GetBytesInFile() const;
  // True when some part is still on its way to the file.
  bool IsMoving() const;

  int16_t m_nWidth = 0;
  int16_t m_nHeight = 0;
  uint16_t m_nLoopCount = 0;
  std::vector<CAnimFrame> m_frames;  // owned by the step
  std::string m_strLabel;
  int32_t m_bModified = 0;

 private:
  // A dropped part: frame index, which part, and a fingerprint of the part
  // it is recomputed from.
  struct DROPPED_PART {
    int32_t frame = 0;
    bool selection = false;
    uint64_t sourceFingerprint = 0;
  };
  UNDO_RECOMPUTE m_recompute = UNDO_RECOMPUTE_NONE;
  std::vector<DROPPED_PART> m_dropped;
  struct MOVED_PART {
    int32_t frame = 0;
    bool selection = false;
    CUndoSpillFile::RECORD record;
    int64_t bytes = 0;  // the image's (GetImageBytes)
    // Set while the part is on its way to the file (the record is then
    // not yet known); shared by copies of the step.
    std::shared_ptr<CUndoSpillMove> pending;
  };
  std::vector<MOVED_PART> m_moved;
};

using CUndoStepArray = std::vector<CUndoStep>;
