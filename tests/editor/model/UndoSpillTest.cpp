// Undo steps past the memory budget move to a nameless compressed file in
// the cache folder and come back byte for byte, however their buffers fall
// into the file's pieces and on however many CPUs; a piece the file refuses
// leaves the image where it was; the file leaves nothing in the folder, not
// even when the process is killed.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "editor/model/ImageDocModel.h"
#include "editor/model/UndoSpill.h"
#include "tests/editor/model/ModelTestSupport.h"
#include "tests/editor/model/UndoCacheFolderTest.h"
#include "tests/support/CpuAffinity.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace editor_testing;
using testing_support::ScopedCpuAffinity;
using testing_support::TempDir;

CRasterImage Noise(std::mt19937& random, int width, int height, int bpp, bool mask) {
  CRasterImage image;
  image.Create(width, height, bpp);
  for (int64_t i = 0; i < int64_t{image.GetStride()} * height; ++i)
    image.GetWritableBits()[i] = static_cast<uint8_t>(random() % 7);  // compressible, not uniform
  for (int i = 0; i < image.GetPaletteSize(); ++i)
    image.GetWritablePalette()[i] = MakeRGBQuad(static_cast<uint8_t>(i), 3, static_cast<uint8_t>(random()));
  if (mask) {
    image.CreateMask();
    for (int64_t i = 0; i < int64_t{image.GetMaskStride()} * height; ++i)
      image.GetWritableMaskBits()[i] = static_cast<uint8_t>(random());
  }
  return image;
}

class UndoSpill : public UndoCacheFolderTest {};

TEST_F(UndoSpill, ImagesOfEveryDepthComeBackByteForByte) {
  std::mt19937 random(3);
  CUndoSpillFile file;
  ASSERT_TRUE(file.IsOpen());
  std::vector<CRasterImage> images;
  std::vector<CUndoSpillFile::RECORD> records;
  for (const int bpp : {1, 4, 8, 24})
    for (const bool mask : {false, true}) {
      images.push_back(Noise(random, 37, 23, bpp, mask));
      records.emplace_back();
      ASSERT_TRUE(file.Write(images.back(), records.back())) << bpp;
    }
  for (size_t i = 0; i < images.size(); ++i) {
    CRasterImage back;
    ASSERT_TRUE(file.Read(records[i], back)) << i;
    EXPECT_TRUE(SameImageBytes(back, images[i])) << i;
  }
  // A record cut short is refused and leaves the image alone.
  CRasterImage untouched = images[0];
  CUndoSpillFile::RECORD cut = records[7];
  cut.length /= 2;
  EXPECT_FALSE(file.Read(cut, untouched));
  EXPECT_TRUE(untouched.SharesPixelsWith(images[0]));
  // The file has no name in the folder.
  EXPECT_EQ(EntriesIn(Folder()), 0u);
}

// A true-colour picture (gradients under noise, as a photograph's rows are
// alike) or noise of another depth, with or without a mask.
CRasterImage Picture(std::mt19937& random, int width, int height, int bpp, bool mask) {
  if (bpp != 24) return Noise(random, width, height, bpp, mask);
  CRasterImage image = testing_support::MakeTestPicture(width, height, static_cast<unsigned>(random()));
  if (mask) {
    image.CreateMask();
    for (int64_t i = 0; i < int64_t{image.GetMaskStride()} * height; ++i)
      image.GetWritableMaskBits()[i] = static_cast<uint8_t>(random() % 3 == 0 ? random() : 255);
  }
  return image;
}

TEST_F(UndoSpill, ImagesCutIntoPiecesComeBackByteForByteOnAnyNumberOfCpus) {
  // A 24-bit row of 1360 pixels is 4080 bytes: 257 rows and the plane's
  // header fill exactly one piece.
  ASSERT_EQ(int64_t{4080} * 257 + 16, static_cast<int64_t>(CUndoSpillFile::kPieceBytes));
  struct CASE {
    int width, height, bpp;
    bool mask;
  };
  const CASE cases[] = {
      {1, 1, 24, false},    {1, 1, 24, true},    {1, 1, 1, true},      {1, 1, 8, false},
      {1360, 257, 24, false},  // exactly one piece
      {1360, 258, 24, true},   // a row past it
      {1360, 256, 24, false},  // a row short of it
      {1000, 701, 24, true},   // two pieces and a bit, the mask a piece
      {4080, 257, 8, false},   // one piece of palette indexes
      {16, 32767, 24, false},  // short rows over two pieces
      {3001, 1000, 4, true},
      {3000, 3800, 24, true},  // 34 MB of pixels: read back into large pages where the system has them
  };
  std::mt19937 random(5);
  std::vector<CRasterImage> images;
  for (const CASE& c : cases) images.push_back(Picture(random, c.width, c.height, c.bpp, c.mask));
  // Written on one CPU and read on three, then the other way round.
  for (const int writers : {1, 3}) {
    SCOPED_TRACE(writers);
    CUndoSpillFile file;
    ASSERT_TRUE(file.IsOpen());
    std::vector<CUndoSpillFile::RECORD> records(images.size());
    {
      ScopedCpuAffinity cpus(writers);
      for (size_t i = 0; i < images.size(); ++i) ASSERT_TRUE(file.Write(images[i], records[i])) << i;
    }
    ScopedCpuAffinity cpus(4 - writers);
    for (size_t i = 0; i < images.size(); ++i) {
      CRasterImage back;
      ASSERT_TRUE(file.Read(records[i], back)) << i;
      EXPECT_TRUE(SameImageBytes(back, images[i])) << i;
      EXPECT_EQ(back.GetWidth(), cases[i].width);
      EXPECT_EQ(back.HasMask(), cases[i].mask);
    }
  }
}

// Files may grow only to the limit while it lives: a write past it fails.
struct FILE_SIZE_LIMIT {
  rlimit old{};
  void (*oldSignal)(int) = nullptr;
  explicit FILE_SIZE_LIMIT(rlim_t limit) {
    oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit now = old;
    now.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &now);
  }
  ~FILE_SIZE_LIMIT() {
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
  }
};

TEST_F(UndoSpill, APieceTheFileRefusesLeavesTheImageOutOfTheFile) {
  std::mt19937 random(9);
  const CRasterImage first = Picture(random, 1000, 701, 24, true);
  const CRasterImage second = Picture(random, 1000, 701, 24, true);
  CUndoSpillFile file;
  ASSERT_TRUE(file.IsOpen());
  CUndoSpillFile::RECORD kept, refused{-1, 0};
  ASSERT_TRUE(file.Write(first, kept));
  {
    // Room for the header and about half the pieces of the second image.
    FILE_SIZE_LIMIT limit(static_cast<rlim_t>(kept.offset + kept.length + kept.length / 2));
    EXPECT_FALSE(file.Write(second, refused));
  }
  EXPECT_EQ(refused.offset, -1);
  // The file takes the image once it may grow, and both come back.
  CUndoSpillFile::RECORD written;
  ASSERT_TRUE(file.Write(second, written));
  for (const auto& [record, image] : {std::pair{kept, &first}, std::pair{written, &second}}) {
    CRasterImage back;
    ASSERT_TRUE(file.Read(record, back));
    EXPECT_TRUE(SameImageBytes(back, *image));
  }
}

// A step whose pieces the file refuses in part stays in memory and comes
// back like the others.
TEST_F(UndoSpill, AStepWithAPieceTheFileRefusesStaysInMemory) {
  std::mt19937 random(12);
  std::vector<CRasterImage> states{Picture(random, 1000, 701, 24, false)};
  const int64_t picture = GetImageBytes(states[0]);
  CImageDocModel doc;
  doc.SetFrames(1000, 701, {MakeFrame(states[0])}, 0);
  SetUndoMemoryBudget(2 * picture + 100);
  SetUndoQueueLimit(16 * picture);
  {
    // The first moves fit; past about two megabytes every move is refused
    // part way.
    FILE_SIZE_LIMIT limit(2 * CUndoSpillFile::kPieceBytes);
    for (int i = 0; i < 7; ++i) {
      CUndoTransaction change(doc, "Paint");
      states.push_back(Picture(random, 1000, 701, 24, i % 2 == 0));
      change.Frames()[0].m_image = states.back();
      change.Commit();
    }
    EXPECT_FALSE(doc.FinishUndoMoves(true));
  }
  int inFile = 0, inMemory = 0;
  for (const CUndoStep& step : doc.GetUndoSteps()) (step.IsInFile() ? inFile : inMemory) += 1;
  EXPECT_GE(inFile, 1);
  EXPECT_GE(inMemory, 3);
  WalkTheHistoryTwice(doc, states);
}

TEST_F(UndoSpill, StepsPastTheBudgetMoveToTheFileAndUndoBringsThemBack) {
  std::mt19937 random(7);
  CImageDocModel doc;
  std::vector<CRasterImage> states{Noise(random, 64, 48, 24, true)};
  doc.SetFrames(64, 48, {MakeFrame(states[0])}, 0);
  // Room for about two frames of history.
  SetUndoMemoryBudget(2 * GetImageBytes(states[0]) + 100);
  for (int i = 0; i < 8; ++i) {
    CUndoTransaction change(doc, "Paint");
    states.push_back(Noise(random, 64, 48, 24, i % 2 == 0));
    change.Frames()[0].m_image = states.back();
    change.Commit();
  }
  int inFile = 0;
  for (const CUndoStep& step : doc.GetUndoSteps()) inFile += step.IsInFile() ? 1 : 0;
  EXPECT_GE(inFile, 5);
  // Past the budget stays only the step next to the position.
  EXPECT_LE(doc.GetUndoMemory(), GetUndoMemoryBudget() + GetImageBytes(states[0]));
  EXPECT_EQ(EntriesIn(Folder()), 0u);
  WalkTheHistoryTwice(doc, states);
  if (HasFatalFailure()) return;
  EXPECT_LE(doc.GetUndoMemory(), GetUndoMemoryBudget() + 2 * GetImageBytes(states[0]));
}

TEST_F(UndoSpill, AKilledProcessLeavesNoFileBehind) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CUndoSpillFile file;
    CUndoSpillFile::RECORD record;
    std::mt19937 random(1);
    const bool written = file.IsOpen() && file.Write(Noise(random, 300, 200, 24, true), record);
    if (!written) _exit(3);
    raise(SIGKILL);
    _exit(4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_TRUE(std::filesystem::is_directory(Folder()));
  EXPECT_EQ(EntriesIn(Folder()), 0u);
}

}  // namespace
