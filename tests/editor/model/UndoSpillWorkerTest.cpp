// Undo images past the memory budget are compressed on the document's spill
// worker: a command returns while they are written. Whatever the worker is
// doing when an undo comes (written, writing, still queued), the undo gives
// back the same bytes, and a document closed in the middle of a move stops
// the worker and leaves nothing behind. Commands wait for a worker that is
// behind, so what it has queued stays within its limit, and a move the file
// refuses lets them go.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <sys/resource.h>
#include <thread>

#include "editor/model/ImageDocModel.h"
#include "editor/model/UndoSpill.h"
#include "editor/model/UndoSpillWorker.h"
#include "tests/editor/model/ModelTestSupport.h"
#include "tests/editor/model/UndoCacheFolderTest.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace editor_testing;
using testing_support::TempDir;

constexpr auto kDeadline = std::chrono::seconds(30);

// Pictures that compress a little (not uniform), over a megabyte each, so a
// move writes more than one piece.
CRasterImage Picture(std::mt19937& random, int width, int height) {
  CRasterImage image;
  image.Create(width, height, 24);
  for (int64_t i = 0; i < int64_t{image.GetStride()} * height; ++i)
    image.GetWritableBits()[i] = static_cast<uint8_t>(random() % 11);
  return image;
}

template <typename Condition>
bool WaitUntil(Condition condition) {
  const auto end = std::chrono::steady_clock::now() + kDeadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Holds the first move that starts writing until it is cancelled (or the
// deadline passes); the others go through.
struct HOLD_FIRST_MOVE {
  std::atomic<int> moves{0};
  std::atomic<bool> holding{false};
  std::atomic<bool> sawCancel{false};
  HOLD_FIRST_MOVE() {
    CUndoSpillWorker::SetWriteStartHook([this](const std::atomic<bool>& cancelled) {
      if (moves++ > 0) return;
      holding = true;
      const auto end = std::chrono::steady_clock::now() + kDeadline;
      while (!cancelled && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      sawCancel = cancelled.load();
      holding = false;
    });
  }
  ~HOLD_FIRST_MOVE() { CUndoSpillWorker::SetWriteStartHook({}); }
};

class UndoSpillWorkerTest : public UndoCacheFolderTest {
 protected:
  // A picture and eight plain snapshot commands, with room for about two
  // pictures of history: the oldest steps go to the worker. The commands
  // do not wait for the worker here (a held move would keep them waiting):
  // its queue may take every step.
  std::vector<CRasterImage> Edit(CImageDocModel& doc) {
    std::mt19937 random(11);
    std::vector<CRasterImage> states{Picture(random, 640, 600)};
    doc.SetFrames(640, 600, {MakeFrame(states[0])}, 0);
    SetUndoMemoryBudget(2 * GetImageBytes(states[0]) + 100);
    SetUndoQueueLimit(16 * GetImageBytes(states[0]));
    for (int i = 0; i < 8; ++i) {
      CUndoTransaction change(doc, "Paint");
      states.push_back(Picture(random, 640, 600));
      change.Frames()[0].m_image = states.back();
      change.Commit();
    }
    return states;
  }
};

enum UNDO_WHEN {
  UNDO_AFTER_THE_MOVES,   // every move ended in the file
  UNDO_AT_ONCE,           // racing the worker
  UNDO_WHILE_ONE_WRITES,  // the oldest step's move held mid-write, the others queued behind it
};

class UndoRacingTheWorker : public UndoSpillWorkerTest, public ::testing::WithParamInterface<UNDO_WHEN> {};

TEST_P(UndoRacingTheWorker, UndoAndRedoGiveBackTheSameBytes) {
  const UNDO_WHEN when = GetParam();
  std::unique_ptr<HOLD_FIRST_MOVE> hold;
  if (when == UNDO_WHILE_ONE_WRITES) hold = std::make_unique<HOLD_FIRST_MOVE>();
  CImageDocModel doc;
  std::atomic<int> ended{0};
  doc.SetUndoMoveEndedCallback([&] { ++ended; });
  const std::vector<CRasterImage> states = Edit(doc);
  int moved = 0;
  for (const CUndoStep& step : doc.GetUndoSteps()) moved += step.IsInFile() ? 1 : 0;
  EXPECT_GE(moved, 5);
  if (when == UNDO_AFTER_THE_MOVES) {
    EXPECT_FALSE(doc.FinishUndoMoves(true));
    for (const CUndoStep& step : doc.GetUndoSteps()) EXPECT_FALSE(step.IsMoving());
    EXPECT_TRUE(WaitUntil([&] { return ended >= moved; })) << ended;
    EXPECT_LE(doc.GetUndoMemory(), GetUndoMemoryBudget() + GetImageBytes(states[0]));
  }
  if (when == UNDO_WHILE_ONE_WRITES) {
    ASSERT_TRUE(WaitUntil([&] { return hold->holding.load(); }));
    EXPECT_TRUE(doc.FinishUndoMoves(false));  // still under way
  }
  WalkTheHistoryTwice(doc, states);
  if (HasFatalFailure()) return;
  if (hold) {
    EXPECT_TRUE(hold->sawCancel);
  }
  // New commands move again, and the moves end.
  std::mt19937 random(5);
  for (int i = 0; i < 3; ++i) {
    CUndoTransaction change(doc, "Paint");
    change.Frames()[0].m_image = Picture(random, 640, 600);
    change.Commit();
  }
  EXPECT_FALSE(doc.FinishUndoMoves(true));
  doc.Undo();
  doc.Undo();
  doc.Undo();
  EXPECT_TRUE(SameImageBytes(doc.GetFrames()[0].m_image, states.back()));
  doc.SetUndoMoveEndedCallback({});
  EXPECT_EQ(EntriesIn(Folder()), 0u);
}

std::string WhenName(const ::testing::TestParamInfo<UNDO_WHEN>& info) {
  static const char* const names[] = {"AfterTheMoves", "AtOnce", "WhileOneWrites"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Moves, UndoRacingTheWorker,
                         ::testing::Values(UNDO_AFTER_THE_MOVES, UNDO_AT_ONCE, UNDO_WHILE_ONE_WRITES), WhenName);

// A worker that is always behind: it writes a move only once a command
// waits for it (or the commands are over), so the queue fills up to its
// limit before every move. Commands issued back to back never leave more
// than the limit queued (one picture when a picture is larger), and every
// step comes back to the same bytes.
TEST_F(UndoSpillWorkerTest, CommandsWaitForAWorkerBehindAndTheQueueStaysWithinItsLimit) {
  std::mt19937 random(3);
  const CRasterImage first = Picture(random, 640, 600);
  const int64_t picture = GetImageBytes(first);
  // The queue limit: 0 is a quarter of the budget (less than a picture, so
  // one move at a time); then room for three pictures.
  for (const int64_t limit : {int64_t{0}, 3 * picture + 100}) {
    SCOPED_TRACE(limit);
    SetUndoMemoryBudget(2 * picture + 100);
    SetUndoQueueLimit(limit);
    const int64_t bound = std::max(GetUndoQueueLimit(), picture);
    CImageDocModel doc;
    std::vector<CRasterImage> states{first};
    doc.SetFrames(640, 600, {MakeFrame(states[0])}, 0);
    std::atomic<bool> over{false};
    std::atomic<int> released{0};
    std::atomic<int64_t> mostSeen{0};
    CUndoSpillWorker::SetWriteStartHook([&](const std::atomic<bool>& cancelled) {
      mostSeen = std::max(mostSeen.load(), doc.GetUndoBytesQueued());
      const auto end = std::chrono::steady_clock::now() + kDeadline;
      while (!over && !cancelled && doc.GetUndoHoldBacks() <= released &&
             std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ++released;
    });
    for (int i = 0; i < 14; ++i) {
      CUndoTransaction change(doc, "Paint");
      states.push_back(Picture(random, 640, 600));
      change.Frames()[0].m_image = states.back();
      change.Commit();
      EXPECT_LE(doc.GetUndoBytesQueued(), bound) << i;
      // The history in memory: the budget, the step next to the position,
      // and what waits for the worker.
      EXPECT_LE(doc.GetUndoMemory() + doc.GetUndoBytesQueued(), GetUndoMemoryBudget() + picture + bound) << i;
    }
    // Eleven steps moved, the last ones still queued: the commands waited.
    EXPECT_GE(doc.GetUndoHoldBacks(), limit == 0 ? 8 : 6);
    over = true;
    EXPECT_FALSE(doc.FinishUndoMoves(true));
    CUndoSpillWorker::SetWriteStartHook({});
    EXPECT_LE(mostSeen.load(), bound);
    int moved = 0;
    for (const CUndoStep& step : doc.GetUndoSteps()) moved += step.IsInFile() ? 1 : 0;
    EXPECT_GE(moved, 10);
    WalkTheHistoryTwice(doc, states);
  }
  EXPECT_EQ(EntriesIn(Folder()), 0u);
}

// Files may not grow while it lives: every write to the undo file fails.
struct NO_FILE_GROWS {
  rlimit old{};
  void (*oldSignal)(int) = nullptr;
  NO_FILE_GROWS() {
    oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit none = old;
    none.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &none);
  }
  ~NO_FILE_GROWS() {
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
  }
};

// A file that refuses every image, behind a worker that starts a move only
// once a command waits for it: each failed move lets the waiting command go,
// its step stays in memory, and every step comes back whole.
TEST_F(UndoSpillWorkerTest, AMoveTheFileRefusesLetsTheWaitingCommandGo) {
  std::mt19937 random(4);
  std::vector<CRasterImage> states{Picture(random, 640, 600)};
  const int64_t picture = GetImageBytes(states[0]);
  SetUndoMemoryBudget(2 * picture + 100);
  CImageDocModel doc;
  doc.SetFrames(640, 600, {MakeFrame(states[0])}, 0);
  std::atomic<bool> over{false};
  std::atomic<int> released{0};
  CUndoSpillWorker::SetWriteStartHook([&](const std::atomic<bool>& cancelled) {
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    while (!over && !cancelled && doc.GetUndoHoldBacks() <= released && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ++released;
  });
  {
    NO_FILE_GROWS full;
    for (int i = 0; i < 7; ++i) {
      CUndoTransaction change(doc, "Paint");
      states.push_back(Picture(random, 640, 600));
      change.Frames()[0].m_image = states.back();
      change.Commit();
    }
    EXPECT_GE(doc.GetUndoHoldBacks(), 3);
    over = true;
    EXPECT_FALSE(doc.FinishUndoMoves(true));
  }
  CUndoSpillWorker::SetWriteStartHook({});
  for (const CUndoStep& step : doc.GetUndoSteps()) EXPECT_FALSE(step.IsInFile());
  EXPECT_EQ(doc.GetUndoMemory(), 7 * picture);
  WalkTheHistoryTwice(doc, states);
}

TEST_F(UndoSpillWorkerTest, ClosingTheDocumentDuringAMoveStopsTheWorkerAndLeavesNothing) {
  for (const bool purge : {false, true}) {
    HOLD_FIRST_MOVE hold;
    auto doc = std::make_unique<CImageDocModel>();
    std::atomic<int> ended{0};
    doc->SetUndoMoveEndedCallback([&] { ++ended; });
    Edit(*doc);
    ASSERT_TRUE(WaitUntil([&] { return hold.holding.load(); }));
    // Purging the history (or closing) cancels the move being written and
    // those queued behind it, and returns once the worker has let go.
    if (purge)
      doc->ClearUndoHistory();
    else
      doc.reset();
    EXPECT_TRUE(hold.sawCancel) << purge;
    EXPECT_FALSE(hold.holding) << purge;
    EXPECT_EQ(EntriesIn(Folder()), 0u) << purge;
    if (doc) {
      EXPECT_FALSE(doc->CanUndo());
      EXPECT_EQ(doc->GetUndoMemory(), 0);
    }
  }
}

TEST(UndoSpillMove, ACancelledMoveKeepsItsImageAndAnEndedOneItsRecord) {
  TempDir folder;
  CUndoSpillFile file(folder.path().string());
  ASSERT_TRUE(file.IsOpen());
  std::mt19937 random(2);
  const CRasterImage image = Picture(random, 700, 700);
  {
    CUndoSpillWorker worker(file);
    const auto written = worker.Queue(image);
    EXPECT_EQ(written->Wait(), CUndoSpillMove::MOVE_DONE);
    CRasterImage back;
    ASSERT_TRUE(file.Read(written->GetRecord(), back));
    EXPECT_TRUE(SameImageBytes(back, image));
    // Cancelling an ended move changes nothing.
    EXPECT_EQ(written->Cancel(), CUndoSpillMove::MOVE_DONE);

    HOLD_FIRST_MOVE hold;
    const auto held = worker.Queue(image);
    const auto queued = worker.Queue(image);
    ASSERT_TRUE(WaitUntil([&] { return hold.holding.load(); }));
    EXPECT_EQ(held->GetState(), CUndoSpillMove::MOVE_WRITING);
    EXPECT_EQ(queued->Cancel(), CUndoSpillMove::MOVE_CANCELLED);
    EXPECT_EQ(held->Cancel(), CUndoSpillMove::MOVE_CANCELLED);
    EXPECT_TRUE(held->GetImage().SharesPixelsWith(image));
  }
  // A worker that stops stops the move it writes and those queued behind it.
  HOLD_FIRST_MOVE hold;
  std::shared_ptr<CUndoSpillMove> held, queued;
  {
    CUndoSpillWorker worker(file);
    held = worker.Queue(image);
    queued = worker.Queue(image);
    ASSERT_TRUE(WaitUntil([&] { return hold.holding.load(); }));
  }
  EXPECT_TRUE(hold.sawCancel);
  EXPECT_EQ(held->GetState(), CUndoSpillMove::MOVE_CANCELLED);
  EXPECT_EQ(queued->GetState(), CUndoSpillMove::MOVE_CANCELLED);
  EXPECT_TRUE(queued->GetImage().SharesPixelsWith(image));
}

}  // namespace
