/*
 * Keeps undo snapshots small in two ways. Thin drops parts that an exact pixel change can rebuild
 * from the document's current frames, and Rebuild restores them, but only if a fingerprint shows
 * the source is unchanged. MoveToFile, SettleMoves, LoadFromFile and ForgetFile move unshared
 * parts out to a spill file, optionally through a worker, and bring them back. FILED_IMAGES lets a
 * part that was read back reuse its record without being written again. The byte counters report
 * what a step holds, what only it keeps alive, and what sits in the file.
 */
#include "editor/model/UndoStep.h"

#include <algorithm>
#include <cstring>

#include "imaging/ColorConversion.h"
#include "imaging/ImageFlip.h"
#include "imaging/Rotate.h"

namespace {

// Folds one 64-bit value into the running hash. The order of calls matters, so the same values
// mixed in a different order give a different hash.
uint64_t Mix(uint64_t hash, uint64_t value) {
  hash ^= value + 0x9E3779B97F4A7C15ULL + (hash << 6) + (hash >> 2);
  return hash * 0x100000001B3ULL;
}

// Mixes the plane's shape and bytes sampled across it (every page touched
// once, not every byte): a cheap check that an image is the one a dropped
// part was checked against.
uint64_t MixPlane(uint64_t hash, const CPixelPlane& plane) {
  // All empty planes hash alike, whatever shape fields they carry.
  if (plane.GetSize() == 0) return Mix(hash, 0);
  hash = Mix(hash, static_cast<uint64_t>(plane.GetWidth()) << 32 | static_cast<uint32_t>(plane.GetHeight()));
  hash = Mix(hash, static_cast<uint64_t>(plane.GetStride()) << 32 | static_cast<uint32_t>(plane.GetBitsPerPixel()));
  const uint8_t* bits = plane.GetBits();
  const int64_t size = int64_t{plane.GetStride()} * plane.GetHeight();
  // The sampling step grows with the plane so that at most about 65536 words are read. For
  // example, 1,000,000 bytes gives a step of max(8, 15) = 15.
  const int64_t step = std::max<int64_t>(8, size / 65536);
  // The bound at + 8 <= size keeps each 8-byte read inside the buffer.
  for (int64_t at = 0; at + 8 <= size; at += step) {
    uint64_t word;
    std::memcpy(&word, bits + at, 8);
    hash = Mix(hash, word);
  }
  // Mixes the last size % 8 bytes one by one. For example, size 1003 mixes bytes 1000 to 1002.
  for (int64_t at = size - size % 8; at < size; ++at) hash = Mix(hash, bits[at]);
  return hash;
}

// Covers pixels, mask and the palette's GetPaletteSize() * 4 bytes. Rebuild compares this value
// with the one Thin stored, to tell whether the source part is still the same image.
uint64_t Fingerprint(const CRasterImage& image) {
  uint64_t hash = MixPlane(0xCBF29CE484222325ULL, image.m_pixels);
  hash = MixPlane(hash, image.m_mask);
  const int32_t paletteBytes = image.GetPaletteSize() * 4;
  hash = Mix(hash, static_cast<uint64_t>(paletteBytes));
  for (int32_t i = 0; i < paletteBytes; ++i) hash = Mix(hash, image.m_palette.GetData()[i]);
  return hash;
}

// Exact comparison: the shape must match and then all stride * height bytes must match. Two empty
// planes are equal, and an empty plane never equals a non-empty one.
bool SamePlane(const CPixelPlane& a, const CPixelPlane& b) {
  if (a.GetSize() == 0 || b.GetSize() == 0) return a.GetSize() == b.GetSize();
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetStride() != b.GetStride() ||
      a.GetBitsPerPixel() != b.GetBitsPerPixel())
    return false;
  return std::memcmp(a.GetBits(), b.GetBits(), static_cast<size_t>(int64_t{a.GetStride()} * a.GetHeight())) == 0;
}

const CRasterImage& Part(const CAnimFrame& frame, bool selection) {
  return selection ? frame.m_selection : frame.m_image;
}

CRasterImage& Part(CAnimFrame& frame, bool selection) { return selection ? frame.m_selection : frame.m_image; }

// Checks the image against every part of every frame, not only the one at the same index. A part
// shared with any current frame therefore counts as free.
bool SharesWithAny(const CRasterImage& image, const std::vector<CAnimFrame>& frames) {
  for (const auto& frame : frames)
    if ((!frame.m_image.IsEmpty() && image.SharesPixelsWith(frame.m_image)) ||
        (!frame.m_selection.IsEmpty() && image.SharesPixelsWith(frame.m_selection)))
      return true;
  return false;
}

}  // namespace

CUndoStep& CUndoStep::operator=(const CUndoStep& other) {
  if (this == &other) return *this;
  m_nWidth = other.m_nWidth;
  m_nHeight = other.m_nHeight;
  m_nLoopCount = other.m_nLoopCount;
  m_frames = other.m_frames;
  // The frame copies take each m_bBusy as it was, so the mark is cleared after the whole vector
  // has been copied.
  for (auto& frame : m_frames) frame.m_bBusy = 0;
  m_strLabel = other.m_strLabel;
  m_bModified = other.m_bModified;
  m_recompute = other.m_recompute;
  m_dropped = other.m_dropped;
  m_moved = other.m_moved;
  return *this;
}

// Invert, both flips and the 180 rotation undo themselves. Only 90 and 270 swap.
UNDO_RECOMPUTE InverseRecompute(UNDO_RECOMPUTE change) {
  switch (change) {
    case UNDO_RECOMPUTE_ROTATE_90:
      return UNDO_RECOMPUTE_ROTATE_270;
    case UNDO_RECOMPUTE_ROTATE_270:
      return UNDO_RECOMPUTE_ROTATE_90;
    default:
      return change;
  }
}

CRasterImage ApplyRecompute(UNDO_RECOMPUTE change, const CRasterImage& image) {
  if (image.IsEmpty()) return {};
  switch (change) {
    // An empty result means "cannot recompute". Thin then keeps the part and Rebuild fails, so
    // NONE can never drop anything.
    case UNDO_RECOMPUTE_NONE:
      return {};
    case UNDO_RECOMPUTE_INVERT:
      return InvertColors(image);
    case UNDO_RECOMPUTE_FLIP_VERTICAL:
      return FlipImage(image, FLIP_VERTICAL);
    case UNDO_RECOMPUTE_FLIP_HORIZONTAL:
      return FlipImage(image, FLIP_HORIZONTAL);
    case UNDO_RECOMPUTE_ROTATE_90:
      return RotateImageRightAngle(image, 90);
    case UNDO_RECOMPUTE_ROTATE_180:
      return RotateImageRightAngle(image, 180);
    case UNDO_RECOMPUTE_ROTATE_270:
      return RotateImageRightAngle(image, 270);
  }
  return {};
}

bool SameImageBytes(const CRasterImage& a, const CRasterImage& b) {
  if (!SamePlane(a.m_pixels, b.m_pixels) || !SamePlane(a.m_mask, b.m_mask)) return false;
  // Palettes are compared by their buffer size in bytes. A size of zero on both sides is equal
  // without a memcmp.
  if (a.m_palette.GetSize() != b.m_palette.GetSize()) return false;
  return a.m_palette.GetSize() == 0 ||
         std::memcmp(a.m_palette.GetData(), b.m_palette.GetData(), static_cast<size_t>(a.m_palette.GetSize())) == 0;
}

void CUndoStep::Thin(const std::vector<CAnimFrame>& current, UNDO_RECOMPUTE change) {
  // Dropped parts are recomputed against one state with one change: a step
  // already thinned is left as it is.
  if (change == UNDO_RECOMPUTE_NONE || !m_dropped.empty()) return;
  m_recompute = change;
  // Frames past the shorter list are never thinned, so a change of frame count only limits how
  // many parts can be dropped.
  const size_t count = std::min(m_frames.size(), current.size());
  for (size_t i = 0; i < count; ++i)
    for (const bool selection : {false, true}) {
      CRasterImage& kept = Part(m_frames[i], selection);
      const CRasterImage& source = Part(current[i], selection);
      // A part sharing its pixels with the state costs next to nothing.
      if (kept.IsEmpty() || source.IsEmpty() || kept.SharesPixelsWith(source)) continue;
      const CRasterImage recomputed = ApplyRecompute(change, source);
      // A part is dropped only when the recompute reproduces it byte for byte, which is what
      // allows Rebuild to replace it later.
      if (recomputed.IsEmpty() || !SameImageBytes(recomputed, kept)) continue;
      kept.Free();
      // Stores the source's fingerprint, not the kept part's, because Rebuild checks the state it
      // recomputes from.
      m_dropped.push_back({static_cast<int32_t>(i), selection, Fingerprint(source)});
    }
}

// Works in two passes. The first validates and recomputes every dropped part into a scratch list
// and touches nothing in the step. The second stores the results. A failure in the first pass
// leaves the step and m_dropped exactly as they were.
bool CUndoStep::Rebuild(const std::vector<CAnimFrame>& current) {
  std::vector<CRasterImage> rebuilt;
  rebuilt.reserve(m_dropped.size());
  for (const DROPPED_PART& part : m_dropped) {
    if (part.frame < 0 || static_cast<size_t>(part.frame) >= current.size()) return false;
    const CRasterImage& source = Part(current[static_cast<size_t>(part.frame)], part.selection);
    if (source.IsEmpty() || Fingerprint(source) != part.sourceFingerprint) return false;
    rebuilt.push_back(ApplyRecompute(m_recompute, source));
    if (rebuilt.back().IsEmpty()) return false;
  }
  for (size_t i = 0; i < m_dropped.size(); ++i)
    Part(m_frames[static_cast<size_t>(m_dropped[i].frame)], m_dropped[i].selection) = std::move(rebuilt[i]);
  m_dropped.clear();
  return true;
}

// Counts shared buffers in full, so the totals of several steps can add up to more than the memory
// actually in use.
int64_t CUndoStep::GetHeldBytes() const {
  int64_t bytes = 0;
  for (const auto& frame : m_frames) bytes += GetImageBytes(frame.m_image) + GetImageBytes(frame.m_selection);
  return bytes;
}

int64_t CUndoStep::GetOwnBytes(const std::vector<CAnimFrame>& current) const {
  int64_t bytes = 0;
  for (const auto& frame : m_frames) {
    if (!frame.m_image.IsEmpty() && !SharesWithAny(frame.m_image, current)) bytes += GetImageBytes(frame.m_image);
    if (!frame.m_selection.IsEmpty() && !SharesWithAny(frame.m_selection, current))
      bytes += GetImageBytes(frame.m_selection);
  }
  return bytes;
}

// Returns the bytes moved so far. A write failure ends the pass there: parts already moved stay
// moved, and that part and the later ones stay in memory.
int64_t CUndoStep::MoveToFile(CUndoSpillFile& file, const std::vector<CAnimFrame>& current, FILED_IMAGES& filed,
                              bool withoutWriting, CUndoSpillWorker* worker) {
  // Two buffers match when they share a block, or when both are empty.
  auto sameBlocks = [](const CSharedBuffer& a, const CSharedBuffer& b) {
    return a.SharesBlockWith(b) || (a.GetSize() == 0 && b.GetSize() == 0);
  };
  auto find = [&](const CRasterImage& part) {
    return std::find_if(filed.begin(), filed.end(), [&](const auto& entry) {
      return sameBlocks(entry.first.m_pixels, part.m_pixels) && sameBlocks(entry.first.m_palette, part.m_palette) &&
             sameBlocks(entry.first.m_mask, part.m_mask);
    });
  };
  // Only non-empty parts that no current frame shares are moved. Moving a shared part would free
  // nothing.
  auto movable = [&](const CRasterImage& part) { return !part.IsEmpty() && !SharesWithAny(part, current); };
  // Checks every movable part before touching any of them, so this mode moves all of them or none.
  if (withoutWriting)
    for (const auto& frame : m_frames)
      for (const CRasterImage* part : {&frame.m_image, &frame.m_selection})
        if (movable(*part) && find(*part) == filed.end()) return 0;
  int64_t moved = 0;
  for (size_t i = 0; i < m_frames.size(); ++i)
    for (const bool selection : {false, true}) {
      CRasterImage& part = Part(m_frames[i], selection);
      if (!movable(part)) continue;
      const auto known = find(part);
      // The byte count is taken before Free, which is why GetBytesInFile can report the part after
      // its image is gone.
      MOVED_PART entry{static_cast<int32_t>(i), selection, {}, GetImageBytes(part), nullptr};
      if (known != filed.end()) {
        entry.record = known->second;
        // The entry leaves filed once its record belongs to this step, so no second step can claim
        // the same record.
        filed.erase(known);
      } else if (worker) {
        // The record stays empty until SettleMoves copies it from the finished move.
        entry.pending = worker->Queue(part);
      } else if (!file.Write(part, entry.record)) {
        return moved;
      }
      moved += GetImageBytes(part);
      part.Free();
      m_moved.push_back(std::move(entry));
    }
  return moved;
}

int64_t CUndoStep::GetBytesInFile() const {
  int64_t bytes = 0;
  for (const MOVED_PART& part : m_moved)
    if (!part.pending) bytes += part.bytes;
  return bytes;
}

bool CUndoStep::IsMoving() const {
  return std::any_of(m_moved.begin(), m_moved.end(), [](const MOVED_PART& part) { return part.pending != nullptr; });
}

// Uses manual indexing because a refused move erases its entry. The index advances only when the
// entry stays.
bool CUndoStep::SettleMoves(bool wait) {
  bool underWay = false;
  for (size_t i = 0; i < m_moved.size();) {
    MOVED_PART& part = m_moved[i];
    if (!part.pending) {
      ++i;
      continue;
    }
    // Without wait, unfinished moves are skipped and reported through the return value.
    if (!wait && !part.pending->HasEnded()) {
      underWay = true;
      ++i;
      continue;
    }
    // Resetting pending drops the move's share of the image, so the memory goes away once the
    // record is known.
    if (part.pending->Wait() == CUndoSpillMove::MOVE_DONE) {
      part.record = part.pending->GetRecord();
      part.pending.reset();
      ++i;
      continue;
    }
    // The file refused it: the part stays in memory.
    if (static_cast<size_t>(part.frame) < m_frames.size())
      Part(m_frames[static_cast<size_t>(part.frame)], part.selection) = part.pending->GetImage();
    // A refused part is removed from m_moved whether or not its frame still exists.
    m_moved.erase(m_moved.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return underWay;
}

// Like Rebuild, reads everything into a scratch list first and only then changes the frames, so a
// read failure leaves the step unchanged.
bool CUndoStep::LoadFromFile(CUndoSpillFile& file, FILED_IMAGES& filed, bool aheadOfWrites) {
  std::vector<CRasterImage> loaded(m_moved.size());
  for (size_t i = 0; i < m_moved.size(); ++i) {
    if (static_cast<size_t>(m_moved[i].frame) >= m_frames.size()) return false;
    if (m_moved[i].pending) {
      // Taken back from memory: the bytes the move was writing.
      loaded[i] = m_moved[i].pending->GetImage();
      continue;
    }
    if (!file.Read(m_moved[i].record, loaded[i], aheadOfWrites)) return false;
  }
  for (size_t i = 0; i < m_moved.size(); ++i) {
    MOVED_PART& part = m_moved[i];
    if (part.pending) {
      // Cancel can come too late. If the move had already finished, its record is valid and goes
      // to filed, just as a read-back record would.
      if (part.pending->Cancel() == CUndoSpillMove::MOVE_DONE) filed.emplace_back(loaded[i], part.pending->GetRecord());
    } else {
      filed.emplace_back(loaded[i], part.record);
    }
    // filed receives its copy before the image is moved into the frame. The two share buffers, so
    // a later MoveToFile finds this image by block identity and reuses its record without writing.
    Part(m_frames[static_cast<size_t>(part.frame)], part.selection) = std::move(loaded[i]);
  }
  m_moved.clear();
  return true;
}

// A pending move that Cancel reports as done already owns a record in the file, so that record is
// forgotten as well.
void CUndoStep::ForgetFile(CUndoSpillFile& file) {
  for (const MOVED_PART& part : m_moved) {
    if (!part.pending)
      file.Forget(part.record);
    else if (part.pending->Cancel() == CUndoSpillMove::MOVE_DONE)
      file.Forget(part.pending->GetRecord());
  }
  m_moved.clear();
}
