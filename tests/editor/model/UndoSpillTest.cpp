// Undo steps past the memory budget move to a nameless compressed file in
// the cache folder and come back byte for byte; the file leaves nothing in
// the folder, not even when the process is killed.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include "editor/model/ImageDocModel.h"
#include "editor/model/UndoSpill.h"
#include "tests/editor/model/ModelTestSupport.h"
#include "tests/editor/model/UndoCacheFolderTest.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace editor_testing;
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
