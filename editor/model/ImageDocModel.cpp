#include "editor/model/ImageDocModel.h"

#include <algorithm>

#include "base/ImageGeometry.h"
#include "base/Profile.h"
#include "base/WorkFailure.h"
#include "base/WorkName.h"
#include "base/StatusStack.h"
#include "imaging/LayerStack.h"
#include "imaging/ColorConversion.h"
#include "imaging/Resample.h"

namespace {

bool g_bBackgroundRead = false;
RGBQUAD g_background;

const char* const kBackgroundSection = "Image Document";
const char* const kBackgroundKey = "Background Color";

}  // namespace

const char* const kFullColorQuestion =
    "This operation requires the image to be converted to full color mode.\nDo you want to proceed?";
const char* const kNoSelectionQuestion =
    "This operation requires the image selection to be de-selected.\nDo you want to proceed?";

namespace {

}  // namespace

CImageDocModel::CImageDocModel() = default;

CImageDocModel::~CImageDocModel() {
  ClearUndoHistory();
  m_thumbnail.Free();
}

// --- frames --------------------------------------------------------------------

CAnimFrame* CImageDocModel::GetFrame(int index) {
  if (index < 0 || index >= GetFrameCount()) return nullptr;
  return &m_frames[static_cast<size_t>(index)];
}

CAnimFrame* CImageDocModel::GetCurrentFrame() { return GetFrame(m_nCurrentFrame); }

const CAnimFrame* CImageDocModel::GetCurrentFrame() const {
  return const_cast<CImageDocModel*>(this)->GetCurrentFrame();
}

bool CImageDocModel::SetCurrentFrame(int index) {
  if (index < 0 || index >= GetFrameCount()) return false;
  m_nCurrentFrame = index;
  UpdateViews(FollowCurrentPage() ? HINT_ERASE : HINT_REPAINT);
  return true;
}

bool CImageDocModel::FollowCurrentPage() {
  CAnimFrame* frame = GetCurrentFrame();
  if (!frame || !frame->m_bPage) return false;
  const Rect page = frame->GetContentRect();
  if (page.IsEmpty() || page.Width() > 32767 || page.Height() > 32767) return false;
  frame->m_nLeft = static_cast<int16_t>(frame->m_nLeft - page.left);
  frame->m_nTop = static_cast<int16_t>(frame->m_nTop - page.top);
  const bool changed = page.Width() != m_nCanvasWidth || page.Height() != m_nCanvasHeight;
  m_nCanvasWidth = static_cast<int16_t>(page.Width());
  m_nCanvasHeight = static_cast<int16_t>(page.Height());
  return changed;
}

bool CImageDocModel::IsAnyFrameBusy() const {
  return std::any_of(m_frames.begin(), m_frames.end(), [](const CAnimFrame& f) { return f.m_bBusy != 0; });
}

int CImageDocModel::GetSelectedFrameCount() const {
  return static_cast<int>(
      std::count_if(m_frames.begin(), m_frames.end(), [](const CAnimFrame& f) { return f.m_bSelected != 0; }));
}

bool CImageDocModel::CanEdit() const { return GetCurrentFrame() && !IsAnyFrameBusy() && !m_bToolRunning; }

void CImageDocModel::MarkPages(std::vector<CAnimFrame>& frames) const {
  for (CAnimFrame& frame : frames) frame.m_bPage = m_bPages;
}

void CImageDocModel::LowerCurrentFrame() {
  if (m_nCurrentFrame > GetFrameCount() - 1) m_nCurrentFrame = std::max(0, GetFrameCount() - 1);
}

void CImageDocModel::FreeFrames() {
  m_frames.clear();
  m_nCurrentFrame = 0;
}

void CImageDocModel::SetFrames(int16_t width, int16_t height, std::vector<CAnimFrame> frames, uint16_t loopCount) {
  FreeFrames();
  m_frames = std::move(frames);
  m_bPages = std::any_of(m_frames.begin(), m_frames.end(), [](const CAnimFrame& f) { return f.m_bPage; });
  MarkPages(m_frames);
  m_nCanvasWidth = width;
  m_nCanvasHeight = height;
  m_nLoopCount = loopCount;
  m_nCurrentFrame = 0;
  FollowCurrentPage();
  ++m_nChanges;
}

bool CImageDocModel::FitCanvasToFrames() {
  if (m_frames.empty()) return false;
  // Each page has the canvas of its own picture.
  if (m_bPages) return FollowCurrentPage();
  // A canvas side cannot pass 32767: frames reaching further are cut there.
  auto extent = [](const CAnimFrame& f, bool horizontal) {
    const int side = f.m_image.IsEmpty() ? 0 : horizontal ? f.m_image.GetWidth() : f.m_image.GetHeight();
    return static_cast<int16_t>(std::min((horizontal ? f.m_nLeft : f.m_nTop) + side, 32767));
  };
  int16_t width = extent(m_frames[0], true), height = extent(m_frames[0], false);
  for (size_t i = 1; i < m_frames.size(); ++i) {
    width = std::max(width, extent(m_frames[i], true));
    height = std::max(height, extent(m_frames[i], false));
  }
  const bool changed = width != m_nCanvasWidth || height != m_nCanvasHeight;
  m_nCanvasWidth = width;
  m_nCanvasHeight = height;
  return changed;
}

void CImageDocModel::MoveFrames(int insertAt) {
  const int count = GetFrameCount();
  std::vector<CAnimFrame> moved;
  moved.reserve(static_cast<size_t>(count));
  std::vector<int> order;
  for (int i = 0; i < count && i < insertAt; ++i)
    if (!m_frames[static_cast<size_t>(i)].m_bSelected) order.push_back(i);
  for (int i = 0; i < count; ++i)
    if (m_frames[static_cast<size_t>(i)].m_bSelected) order.push_back(i);
  for (int i = std::max(insertAt, 0); i < count; ++i)
    if (!m_frames[static_cast<size_t>(i)].m_bSelected) order.push_back(i);
  bool changed = false;
  for (int i = 0; i < count; ++i) {
    changed |= order[static_cast<size_t>(i)] != i;
    moved.push_back(m_frames[static_cast<size_t>(order[static_cast<size_t>(i)])]);
  }
  if (!changed) return;
  ReplaceFrames(std::move(moved), "Move Frames");
}

void CImageDocModel::ReplaceFrames(std::vector<CAnimFrame> frames, const std::string& label) {
  PushUndo(label);
  m_frames = std::move(frames);
  MarkPages(m_frames);
  LowerCurrentFrame();
  const bool resized = FollowCurrentPage();
  SetModelModified(true);
  UpdateViews(resized ? HINT_ERASE : HINT_REPAINT);
}

void CImageDocModel::ChangeAnimationProperties(int flags, uint16_t loopCount, uint16_t delay, uint8_t packed) {
  if ((flags & (ANIM_LOOP_COUNT | ANIM_DELAY | ANIM_CONTROL)) == 0) return;
  PushUndo("Change Animation Properties");
  if (flags & ANIM_LOOP_COUNT) m_nLoopCount = loopCount;
  for (auto& frame : m_frames) {
    if (!frame.m_bSelected) continue;
    if (flags & ANIM_DELAY) frame.m_nDelay = delay;
    if (flags & ANIM_CONTROL) frame.m_nFlags = packed;
  }
  SetModelModified(true);
  UpdateViews(HINT_REPAINT);
}

bool CImageDocModel::UpdateThumbnailAfterChanges() {
  if (m_bToolRunning || m_nThumbnailChanges == m_nChanges) return false;
  UpdateThumbnail();
  return true;
}

void CImageDocModel::UpdateThumbnail() {
  m_nThumbnailChanges = m_nChanges;
  m_thumbnail.Free();
  if (m_frames.empty()) return;
  const CRasterImage flat = m_frames[0].m_bPage
                                ? m_frames[0].FlattenPage(false, GetBackgroundColor())
                                : m_frames[0].Flatten(m_nCanvasWidth, m_nCanvasHeight, false, GetBackgroundColor());
  if (flat.IsEmpty()) return;
  const int w = flat.GetWidth(), h = flat.GetHeight();
  if (w <= 32 && h <= 32) {
    m_thumbnail = flat;
    return;
  }
  int tw, th;
  if (w * 32 > h * 32) {
    tw = 32;
    th = std::max(1, h * 32 / w);
  } else {
    tw = std::max(1, w * 32 / h);
    th = 32;
  }
  m_thumbnail = ReduceImageForThumbnail(flat, tw, th);
}

// --- undo ----------------------------------------------------------------------

CUndoStep CImageDocModel::MakeStep(const std::string& label) const {
  CUndoStep step;
  step.m_nWidth = m_nCanvasWidth;
  step.m_nHeight = m_nCanvasHeight;
  step.m_nLoopCount = m_nLoopCount;
  step.m_strLabel = label;
  step.m_bModified = IsModelModified() ? 1 : 0;
  step.m_frames = m_frames;
  for (auto& frame : step.m_frames) frame.m_bBusy = 0;
  return step;
}

void CImageDocModel::AppendStep(CUndoStep step) {
  while (static_cast<int>(m_undo.size()) > m_nUndoPos + 1) {
    if (m_spill) m_undo.back().ForgetFile(*m_spill);
    m_undo.pop_back();
  }
  m_undo.push_back(std::move(step));
  ++m_nUndoPos;
  ++m_nChanges;  // the change itself follows
}

bool CImageDocModel::FinishUndoMoves(bool wait) {
  bool underWay = false;
  for (CUndoStep& step : m_undo) underWay |= step.SettleMoves(wait);
  return underWay;
}

void CImageDocModel::SetUndoMoveEndedCallback(std::function<void()> callback) {
  m_moveEnded = std::move(callback);
  if (m_mover) m_mover->SetEndedCallback(m_moveEnded);
}

void CImageDocModel::KeepHistoryInBudget(bool holdBack) {
  FinishUndoMoves(false);
  // An image read back that only this list still holds was changed or
  // dropped: its record goes.
  std::erase_if(m_filed, [this](const auto& entry) {
    const CRasterImage& image = entry.first;
    auto alone = [](const CSharedBuffer& buffer) { return buffer.GetSize() > 0 && buffer.GetRefCount() == 1; };
    if (!alone(image.m_pixels) && !alone(image.m_palette) && !alone(image.m_mask)) return false;
    m_spill->Forget(entry.second);
    return true;
  });
  const int64_t budget = GetUndoMemoryBudget();
  // What the steps hold, shared or not, bounds what they keep alive: most
  // of the time that settles it without the exact count.
  // The two steps next to the position are not counted: the next undo and
  // redo stay quick, and a step just swapped in does not push another out.
  int64_t held = 0;
  for (int i = 0; i < static_cast<int>(m_undo.size()); ++i)
    if (i != m_nUndoPos && i != m_nUndoPos + 1) held += m_undo[static_cast<size_t>(i)].GetHeldBytes();
  if (held <= budget) return;
  int64_t kept = CountUndoMemory(true);
  for (int i = 0; kept > budget && i < static_cast<int>(m_undo.size()); ++i) {
    CUndoStep& step = m_undo[static_cast<size_t>(i)];
    if (i == m_nUndoPos || i == m_nUndoPos + 1 || step.GetHeldBytes() == 0) continue;
    if (!m_spill) m_spill = std::make_unique<CUndoSpillFile>();
    if (!m_spill->IsOpen()) return;
    if (!m_mover) {
      m_mover = std::make_unique<CUndoSpillWorker>(*m_spill);
      m_mover->SetEndedCallback(m_moveEnded);
    }
    // A step read back unchanged goes at once, unwritten.
    int64_t moved = step.MoveToFile(*m_spill, m_frames, m_filed, true, m_mover.get());
    bool waited = false;
    if (moved == 0) {
      // Back-pressure: the command waits until the worker has room for the
      // step's images, and the moves that ended meanwhile leave memory now
      // (one the file refused comes back, counted again below). A step with
      // nothing of its own to move does not wait.
      const int64_t own = holdBack ? step.GetOwnBytes(m_frames) : 0;
      if (own > 0 && m_mover->WaitForRoom(own, GetUndoQueueLimit())) {
        FinishUndoMoves(false);
        waited = true;
      }
      moved = step.MoveToFile(*m_spill, m_frames, m_filed, false, m_mover.get());
    }
    if (moved > 0 || waited) kept = CountUndoMemory(true);
  }
}

int64_t CImageDocModel::GetUndoBytesQueued() const { return m_mover ? m_mover->GetQueuedBytes() : 0; }

int64_t CImageDocModel::GetUndoHoldBacks() const { return m_mover ? m_mover->GetWaitCount() : 0; }

void CImageDocModel::PushUndo(const char* label) {
  if (m_bToolRunning) return;
  AppendStep(MakeStep(label ? label : ""));
  // The step shares everything with the document until the command writes:
  // what that write adds is counted at the next step.
  KeepHistoryInBudget(true);
}

bool CImageDocModel::CanUndo() const { return m_nUndoPos >= 0 && m_nUndoPos < static_cast<int>(m_undo.size()); }

bool CImageDocModel::CanRedo() const {
  return m_nUndoPos + 1 >= 0 && m_nUndoPos + 1 < static_cast<int>(m_undo.size());
}

bool CImageDocModel::SwapStep(CUndoStep& step) {
  // The undo goes ahead of the worker's writes while what the worker has
  // queued and what the undo reads back fit within the worker's limit (as a
  // command waits for room); past it (undos coming faster than the worker
  // writes the steps they push out) they share the CPUs, so the history's
  // memory stays within the same bound.
  const int64_t queued = m_mover ? m_mover->GetQueuedBytes() : 0;
  const bool aheadOfWrites = queued == 0 || queued + step.GetBytesInFile() <= GetUndoQueueLimit();
  if (m_spill && !step.LoadFromFile(*m_spill, m_filed, aheadOfWrites)) return false;
  const UNDO_RECOMPUTE change = step.GetRecompute();
  if (!step.Rebuild(m_frames)) return false;
  const bool wasModified = IsModelModified();
  SetModelModified(step.m_bModified != 0);
  step.m_bModified = wasModified ? 1 : 0;
  std::swap(m_nCanvasWidth, step.m_nWidth);
  std::swap(m_nCanvasHeight, step.m_nHeight);
  std::swap(m_nLoopCount, step.m_nLoopCount);
  std::swap(m_frames, step.m_frames);
  // The state going into the history carries no busy mark.
  for (auto& frame : step.m_frames) frame.m_bBusy = 0;
  // The state the step now holds is the change's inverse of the document's.
  step.Thin(m_frames, InverseRecompute(change));
  MarkPages(m_frames);
  LowerCurrentFrame();
  FollowCurrentPage();
  ++m_nChanges;
  UpdateViews(HINT_ERASE);
  return true;
}

void CImageDocModel::Undo() {
  if (!CanUndo()) return;
  if (!SwapStep(m_undo[static_cast<size_t>(m_nUndoPos)])) return;
  --m_nUndoPos;
  KeepHistoryInBudget(false);
}

void CImageDocModel::Redo() {
  if (!CanRedo()) return;
  if (!SwapStep(m_undo[static_cast<size_t>(m_nUndoPos + 1)])) return;
  ++m_nUndoPos;
  KeepHistoryInBudget(false);
}

void CImageDocModel::GetUndoLabel(std::string& label) const {
  if (CanUndo()) label = m_undo[static_cast<size_t>(m_nUndoPos)].m_strLabel;
}

void CImageDocModel::GetRedoLabel(std::string& label) const {
  if (CanRedo()) label = m_undo[static_cast<size_t>(m_nUndoPos + 1)].m_strLabel;
}

void CImageDocModel::ClearUndoHistory() {
  // The steps go first: each stops its moves under way.
  m_undo.clear();
  m_filed.clear();
  m_mover.reset();
  m_spill.reset();
  m_undo.shrink_to_fit();
  m_nUndoPos = -1;
}

int64_t CImageDocModel::GetUndoMemory() const { return CountUndoMemory(false); }

int64_t CImageDocModel::CountUndoMemory(bool besideThePosition) const {
  // Each buffer counted once: a step shares with the document and with its
  // neighbours, so count a buffer only the first time it is met.
  int64_t bytes = 0;
  std::vector<const CRasterImage*> seen;
  auto count = [&](const CRasterImage& image) {
    if (image.IsEmpty()) return;
    for (const auto& frame : m_frames)
      if ((!frame.m_image.IsEmpty() && image.SharesPixelsWith(frame.m_image)) ||
          (!frame.m_selection.IsEmpty() && image.SharesPixelsWith(frame.m_selection)))
        return;
    for (const CRasterImage* other : seen)
      if (image.SharesPixelsWith(*other)) return;
    seen.push_back(&image);
    bytes += GetImageBytes(image);
  };
  for (int i = 0; i < static_cast<int>(m_undo.size()); ++i) {
    if (besideThePosition && (i == m_nUndoPos || i == m_nUndoPos + 1)) continue;
    for (const auto& frame : m_undo[static_cast<size_t>(i)].m_frames) {
      count(frame.m_image);
      count(frame.m_selection);
    }
  }
  return bytes;
}

void CImageDocModel::MarkHistoryModified() {
  for (auto& step : m_undo) step.m_bModified = 1;
}

// --- effect editing ------------------------------------------------------------

bool RequireFullColor(CAnimFrame& frame, bool allowGray, const std::function<bool(const std::string&)>& ask) {
  if (frame.IsEmpty()) return false;
  const CRasterImage& tested = frame.m_image.IsEmpty() ? frame.m_selection : frame.m_image;
  if (allowGray && tested.IsGrayscale()) return true;
  if (tested.GetBitsPerPixel() != 24 && !ask(kFullColorQuestion)) return false;
  // Both parts end up 24-bit; a part that cannot be converted refuses the edit.
  for (CRasterImage* part : {&frame.m_image, &frame.m_selection}) {
    if (part->IsEmpty() || part->GetBitsPerPixel() == 24) continue;
    CRasterImage converted = ConvertTo24Bit(*part);
    if (converted.IsEmpty()) return false;
    *part = std::move(converted);
  }
  return true;
}

bool RequireNoSelection(CAnimFrame& frame, const std::function<bool(const std::string&)>& ask) {
  if (frame.m_selection.IsEmpty()) return true;
  if (!ask(kNoSelectionQuestion)) return false;
  frame.MergeSelection();
  return frame.m_selection.IsEmpty();
}

bool PrepareFrameForEdit(CAnimFrame& frame, EDIT_TYPE type, const std::function<bool(const std::string&)>& ask) {
  switch (type) {
    case EDIT_FULL_COLOR:
      return RequireFullColor(frame, false, ask);
    case EDIT_FULL_COLOR_OR_GRAY:
      return RequireFullColor(frame, true, ask);
    case EDIT_FULL_COLOR_WITH_SELECTION:
      if (frame.m_image.IsEmpty() || frame.m_selection.IsEmpty()) return true;
      return RequireFullColor(frame, true, ask);
    case EDIT_NO_SELECTION:
      return RequireNoSelection(frame, ask);
  }
  return true;
}

bool CImageDocModel::BeginEdit(EDIT_TYPE type) {
  CAnimFrame* frame = GetCurrentFrame();
  // One edit at a time: a second one would overwrite the saved frame.
  if (!frame || frame->IsEmpty() || IsAnyFrameBusy() || m_bToolRunning || m_nEditFrame >= 0 ||
      type < EDIT_FULL_COLOR || type > EDIT_NO_SELECTION)
    return false;
  m_saveFrame = *frame;
  m_saveFrame.m_bBusy = 0;
  m_nEditFrame = m_nCurrentFrame;
  // The frame is saved before the checks, so cancelling the effect (and the
  // undo step of a kept one) also takes back a conversion or a merge.
  const bool ready = PrepareFrameForEdit(*frame, type, [this](const std::string& text) {
    return AskEditQuestion(text);
  });
  if (!ready) {
    *frame = m_saveFrame;
    m_saveFrame = CAnimFrame();
    m_nEditFrame = -1;
    return false;
  }
  UpdateViews(HINT_REPAINT);
  return true;
}

void CImageDocModel::AbandonEdit() {
  if (m_bToolRunning || m_nEditFrame < 0) return;
  if (CAnimFrame* frame = GetFrame(m_nEditFrame)) *frame = m_saveFrame;
  m_saveFrame = CAnimFrame();
  m_nEditFrame = -1;
  UpdateViews(HINT_REPAINT);
}

bool CImageDocModel::StartEffectTool(const std::string& name) {
  if (m_nEditFrame < 0) return false;
  m_bToolRunning = 1;
  if (EnterEffectMode(name)) return true;
  // Refused: the frame goes back as it was and no tool runs.
  if (CAnimFrame* frame = GetFrame(m_nEditFrame)) *frame = m_saveFrame;
  m_saveFrame = CAnimFrame();
  m_nEditFrame = -1;
  m_bToolRunning = 0;
  UpdateViews(HINT_REPAINT);
  return false;
}

void CImageDocModel::CommitEdit(const std::string& label, const CRasterImage*, const CRasterImage*) {
  CAnimFrame* frame = GetFrame(m_nEditFrame);
  if (!frame) {
    m_bToolRunning = 0;
    return;
  }
  const CAnimFrame result = *frame;
  *frame = m_saveFrame;
  m_bToolRunning = 0;
  PushUndo(label);
  *GetFrame(m_nEditFrame) = result;
  m_saveFrame = CAnimFrame();
  m_nEditFrame = -1;
  SetModelModified(true);
  UpdateViews(HINT_REPAINT);
}

void CImageDocModel::CancelEdit() {
  if (CAnimFrame* frame = GetFrame(m_nEditFrame)) *frame = m_saveFrame;
  m_saveFrame = CAnimFrame();
  m_nEditFrame = -1;
  m_bToolRunning = 0;
  UpdateViews(HINT_REPAINT);
}

void CImageDocModel::RefreshViews() { UpdateViews(HINT_REPAINT); }

CRasterImage& CImageDocModel::CopyEditImage(CRasterImage& out, bool useSelection) {
  if (const CRasterImage* image = GetEditImage(true); useSelection && image)
    out = *image;
  else if (CAnimFrame* frame = GetFrame(m_nEditFrame))
    out = frame->m_image;
  else
    out.Free();
  return out;
}

CRasterImage* CImageDocModel::GetEditImage(bool useSelection) {
  CAnimFrame* frame = GetFrame(m_nEditFrame);
  if (!frame) return nullptr;
  if (!useSelection) return &frame->m_selection;
  return frame->m_selection.IsEmpty() ? &frame->m_image : &frame->m_selection;
}

Rect* CImageDocModel::GetEditSelectionRect() {
  CAnimFrame* frame = GetFrame(m_nEditFrame);
  return frame ? &frame->m_rcSelection : nullptr;
}

// --- background colour --------------------------------------------------

RGBQUAD CImageDocModel::GetBackgroundColor() {
  if (!g_bBackgroundRead) {
    const auto value = static_cast<uint32_t>(GetProfileInt(kBackgroundSection, kBackgroundKey, 0));
    g_background = MakeRGBQuad(static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF),
                               static_cast<uint8_t>((value >> 16) & 0xFF));
    g_bBackgroundRead = true;
  }
  return g_background;
}

void CImageDocModel::SetBackgroundColor(RGBQUAD color) {
  g_background = color;
  g_background.rgbReserved = 0;
  g_bBackgroundRead = true;
  WriteProfileInt(kBackgroundSection, kBackgroundKey, color.rgbRed + 256 * color.rgbGreen + 65536 * color.rgbBlue);
}

void CImageDocModel::ResetBackgroundColor() { g_bBackgroundRead = false; }

// --- undo transaction -------------------------------------------------------------

CUndoTransaction::CUndoTransaction(CImageDocModel& model, std::string label)
    : m_model(model),
      m_label(std::move(label)),
      m_frames(model.m_frames),
      m_nWidth(model.m_nCanvasWidth),
      m_nHeight(model.m_nCanvasHeight),
      m_nLoopCount(model.m_nLoopCount) {
  // A failure of the work is told under the step's name where the command
  // has no name of its own (RunTelling).
  NameWork(m_label);
  for (auto& frame : m_frames) frame.m_bBusy = 0;
}

void CUndoTransaction::Commit(int hint) {
  if (m_bCommitted) return;
  m_bCommitted = true;
  // A running effect tool owns the history: its commit records the step.
  const bool recorded = !m_model.m_bToolRunning;
  if (recorded) {
    CUndoStep step = m_model.MakeStep(m_label);
    // The state before is the inverse change of the state installed.
    step.Thin(m_frames, InverseRecompute(m_recompute));
    m_model.AppendStep(std::move(step));
  }
  // Busy marks of commands still running on the document stay where they are.
  for (size_t i = 0; i < m_frames.size() && i < m_model.m_frames.size(); ++i)
    m_frames[i].m_bBusy = m_model.m_frames[i].m_bBusy;
  m_model.MarkPages(m_frames);
  m_model.m_frames = std::move(m_frames);
  m_model.m_nCanvasWidth = m_nWidth;
  m_model.m_nCanvasHeight = m_nHeight;
  m_model.m_nLoopCount = m_nLoopCount;
  m_model.LowerCurrentFrame();
  if (m_model.FollowCurrentPage() && hint == HINT_REPAINT) hint = HINT_ERASE;
  m_model.KeepHistoryInBudget(recorded);
  m_model.SetModelModified(true);
  m_model.UpdateViews(hint);
  // The command did its work: a failure on the way (a faster path short of
  // memory) was made up for, and one of the views' drawing is not the
  // command's (shell/WorkGuard.h).
  ClearWorkFailure();
}

// --- busy guard ------------------------------------------------------------------

CFrameBusyGuard::CFrameBusyGuard(CImageDocModel* document, int frame) : m_pDocument(document) {
  if (frame >= 0) SetBusyFrame(frame);
}

CFrameBusyGuard::~CFrameBusyGuard() {
  if (m_nFrame >= 0 && m_pDocument)
    if (CAnimFrame* frame = m_pDocument->GetFrame(m_nFrame)) frame->m_bBusy = 0;
  if (m_bStatusPushed) PopStatusMessage();
}

void CFrameBusyGuard::SetBusyFrame(int index) {
  if (m_nFrame >= 0)
    if (CAnimFrame* frame = m_pDocument->GetFrame(m_nFrame)) frame->m_bBusy = 0;
  m_nFrame = -1;
  if (CAnimFrame* frame = m_pDocument ? m_pDocument->GetFrame(index) : nullptr) {
    frame->m_bBusy = 1;
    m_nFrame = index;
  }
}

void CFrameBusyGuard::PushStatus(const std::string& text) {
  if (m_bStatusPushed) PopStatusMessage();
  PushStatusMessage(text);
  m_bStatusPushed = 1;
}

void CFrameBusyGuard::PopStatus() {
  if (!m_bStatusPushed) return;
  PopStatusMessage();
  m_bStatusPushed = 0;
}
