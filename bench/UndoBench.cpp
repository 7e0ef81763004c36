// The undo history of a 24-megapixel picture under commands that change
// every pixel exactly (invert, flips, right-angle rotations), recorded as the
// document's commands record them: with the change declared (steps keep no
// pixels of what they change) or as plain snapshots, these within a memory
// budget (older steps move to the compressed undo file). Reports the
// resident memory the history adds, in frames, the process's peak resident
// memory during the case (VmHWM, reset when the case starts) and by the end
// of the commands (before the undos), the mean and
// longest command, how many commands waited for the spill worker, and the
// mean and longest time of thirty undos (with the memory they leave), those
// of steps brought back from the file apart.
//
// BM_UndoSnapshotPastBudget24Mp times plain snapshot commands past the
// budget on the calling thread: the command returns while the spill worker
// compresses the oldest steps (it waits only for room in the worker's queue,
// a quarter of the budget); with wait=1 each command also waits for those
// moves, which is what the command cost when it compressed them itself.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>
#include <unistd.h>

#include "editor/model/FrameEdits.h"
#include "editor/model/ImageDocModel.h"
#include "editor/model/UndoSpill.h"
#include "imaging/ColorConversion.h"
#include "imaging/ImageFlip.h"
#include "tests/support/TestSupport.h"

namespace {

double ResidentMB() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Starts the process's peak resident memory again from what it holds now
// (where the kernel allows it).
void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The process's peak resident memory (VmHWM) in MB.
double PeakResidentMB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// A 6000 x 4000 picture as the document's only frame, held by nothing else.
void Open24MpPicture(CImageDocModel& doc) {
  CAnimFrame frame;
  frame.m_image = testing_support::MakeTestPicture(6000, 4000);
  doc.SetFrames(6000, 4000, {frame}, 0);
}

void ApplyCommand(CImageDocModel& doc, int command, bool declared) {
  static const UNDO_RECOMPUTE kinds[] = {UNDO_RECOMPUTE_INVERT,    UNDO_RECOMPUTE_FLIP_HORIZONTAL,
                                         UNDO_RECOMPUTE_ROTATE_90, UNDO_RECOMPUTE_FLIP_VERTICAL,
                                         UNDO_RECOMPUTE_ROTATE_180, UNDO_RECOMPUTE_ROTATE_270};
  const UNDO_RECOMPUTE kind = kinds[command % 6];
  CUndoTransaction change(doc, "Command");
  if (declared) change.SetRecompute(kind);
  CAnimFrame& frame = change.Frames()[0];
  switch (kind) {
    case UNDO_RECOMPUTE_INVERT:
      frame.m_image = InvertColors(frame.m_image);
      break;
    case UNDO_RECOMPUTE_FLIP_HORIZONTAL:
      FlipCurrentFrame(change.Frames(), 0, FLIP_HORIZONTAL);
      break;
    case UNDO_RECOMPUTE_FLIP_VERTICAL:
      FlipCurrentFrame(change.Frames(), 0, FLIP_VERTICAL);
      break;
    default:
      RotateCurrentFrame(change.Frames(), change.CanvasWidth(), change.CanvasHeight(), 0,
                         kind == UNDO_RECOMPUTE_ROTATE_90 ? 90 : kind == UNDO_RECOMPUTE_ROTATE_180 ? 180 : 270);
  }
  change.Commit();
}

// Arguments: 1 declared changes, 0 snapshots; the number of commands; the
// budget in MB (0: the setting's share of physical memory); the spill
// worker's queue limit in MB (0: a quarter of the budget; a limit larger than
// the history never holds a command back).
void BM_UndoExactCommands24Mp(benchmark::State& state) {
  const bool declared = state.range(0) != 0;
  const int commands = static_cast<int>(state.range(1));
  SetUndoMemoryBudget(state.range(2) << 20);
  SetUndoQueueLimit(state.range(3) << 20);
  const double frameMB = 6000.0 * 4000 * 3 / (1024.0 * 1024.0);
  double addedMB = 0, peakMB = 0, undoMs = 0, longestMs = 0, undoneMB = 0, processPeakMB = 0;
  double commandMs = 0, commandLongestMs = 0, movedUndoMs = 0, movedLongestMs = 0, heldBack = 0, movedUndos = 0;
  double commandsPeakMB = 0;
  for (auto _ : state) {
    ResetPeakResident();
    CImageDocModel doc;
    Open24MpPicture(doc);
    const double before = ResidentMB();
    double commandTotal = 0;
    for (int i = 0; i < commands; ++i) {
      const auto start = std::chrono::steady_clock::now();
      ApplyCommand(doc, i, declared);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      commandTotal += ms;
      commandLongestMs = std::max(commandLongestMs, ms);
      peakMB = std::max(peakMB, ResidentMB() - before);
    }
    commandMs = commandTotal / std::max(commands, 1);
    heldBack = static_cast<double>(doc.GetUndoHoldBacks());
    addedMB = ResidentMB() - before;
    commandsPeakMB = PeakResidentMB();
    // Thirty undos, timed one by one.
    double total = 0, movedTotal = 0;
    int undos = 0, moved = 0;
    for (; undos < 30 && doc.CanUndo(); ++undos) {
      const CUndoStep& step = doc.GetUndoSteps()[static_cast<size_t>(doc.GetUndoPosition())];
      const bool fromFile = step.IsInFile();
      const auto start = std::chrono::steady_clock::now();
      doc.Undo();
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      total += ms;
      longestMs = std::max(longestMs, ms);
      if (fromFile) {
        movedTotal += ms;
        movedLongestMs = std::max(movedLongestMs, ms);
        ++moved;
      }
    }
    undoMs = total / std::max(undos, 1);
    movedUndoMs = movedTotal / std::max(moved, 1);
    movedUndos = moved;
    undoneMB = ResidentMB() - before;
    processPeakMB = PeakResidentMB();
    benchmark::DoNotOptimize(doc.GetUndoMemory());
  }
  state.counters["history_added_MB"] = addedMB;
  state.counters["history_added_frames"] = addedMB / frameMB;
  state.counters["peak_added_MB"] = peakMB;
  state.counters["undo_ms"] = undoMs;
  state.counters["undo_longest_ms"] = longestMs;
  state.counters["after_undos_added_MB"] = undoneMB;
  state.counters["process_peak_MB"] = processPeakMB;
  state.counters["process_peak_commands_MB"] = commandsPeakMB;
  state.counters["command_ms"] = commandMs;
  state.counters["command_longest_ms"] = commandLongestMs;
  state.counters["commands_held_back"] = heldBack;
  state.counters["undos_from_file"] = movedUndos;
  state.counters["undo_from_file_ms"] = movedUndoMs;
  state.counters["undo_from_file_longest_ms"] = movedLongestMs;
  SetUndoMemoryBudget(0);
  SetUndoQueueLimit(0);
}
// Snapshots in memory stop at 20 commands: 100 whole frames would take 7 GB.
// The last case lets the queue grow without bound, as before commands waited
// for the worker (it needs about 6 GB).
BENCHMARK(BM_UndoExactCommands24Mp)
    ->Args({0, 20, 100000, 0})
    ->Args({1, 20, 0, 0})
    ->Args({1, 100, 0, 0})
    ->Args({0, 100, 512, 0})
    ->Args({0, 100, 512, 100000})
    ->ArgNames({"declared", "commands", "budget_MB", "queue_MB"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Arguments: wait for the moves after each command (1) or not (0).
void BM_UndoSnapshotPastBudget24Mp(benchmark::State& state) {
  const bool wait = state.range(0) != 0;
  constexpr int kCommands = 12;
  const int64_t frameBytes = int64_t{6000} * 4000 * 3;
  SetUndoMemoryBudget(2 * frameBytes + (1 << 20));
  double commandMs = 0, longestMs = 0, drainMs = 0, peakMB = 0, processPeakMB = 0;
  for (auto _ : state) {
    ResetPeakResident();
    CImageDocModel doc;
    Open24MpPicture(doc);
    const double before = ResidentMB();
    double total = 0;
    int timed = 0;
    for (int i = 0; i < kCommands; ++i) {
      // Each command makes a new picture (not timed): the step keeps the old one whole.
      CUndoTransaction change(doc, "Command");
      CRasterImage inverted = InvertColors(change.Frames()[0].m_image);
      const auto start = std::chrono::steady_clock::now();
      change.Frames()[0].m_image = std::move(inverted);
      change.Commit();
      if (wait) doc.FinishUndoMoves(true);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      peakMB = std::max(peakMB, ResidentMB() - before);
      // The first commands stay within the budget.
      if (i < 3) continue;
      total += ms;
      ++timed;
      longestMs = std::max(longestMs, ms);
    }
    commandMs = total / std::max(timed, 1);
    const auto start = std::chrono::steady_clock::now();
    doc.FinishUndoMoves(true);
    drainMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    processPeakMB = PeakResidentMB();
    benchmark::DoNotOptimize(doc.GetUndoMemory());
  }
  state.counters["command_ms"] = commandMs;
  state.counters["command_longest_ms"] = longestMs;
  state.counters["moves_left_ms"] = drainMs;
  state.counters["peak_added_MB"] = peakMB;
  state.counters["process_peak_MB"] = processPeakMB;
  SetUndoMemoryBudget(0);
}
BENCHMARK(BM_UndoSnapshotPastBudget24Mp)->Arg(0)->Arg(1)->ArgNames({"wait"})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
