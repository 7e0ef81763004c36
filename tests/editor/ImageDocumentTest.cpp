// The document around the model: the modified flag is the wxWidgets
// document's and follows edits, undos and saves made through the document.

#include <gtest/gtest.h>

#include <random>

#include "editor/PictoravellDoc.h"
#include "editor/model/UndoSpill.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/WxTestSupport.h"

namespace {

using namespace editor_testing;
using testing_support::PumpFor;
using testing_support::PumpUntil;
using testing_support::TempDir;

// The modified flag after sequences of edits (e), undos (u), redos (r) and
// saves (s) written to a file, starting from a loaded document.
TEST(ImageDocument, ModifiedFlagFollowsEditsUndosSavesAndRedos) {
  struct Case {
    const char* steps;
    bool modified;
  } cases[] = {
      {"", false},     {"e", true},     {"eu", false},   {"eur", true},    {"es", false},
      {"esu", true},   {"esur", false}, {"eesuu", true}, {"eesuurr", false}, {"esusr", true},
  };
  for (const auto& c : cases) {
    TempDir dir;
    CPictoravellDoc doc;
    doc.SetFrames(4, 4, NumberedFrames(1), 0);
    doc.Modify(false);
    uint8_t value = 10;
    for (const char* p = c.steps; *p; ++p) {
      switch (*p) {
        case 'e':
          doc.PushUndo("Edit");
          doc.GetCurrentFrame()->m_image = SolidImage(4, 4, value++, 0, 0);
          doc.Modify(true);
          break;
        case 'u': doc.Undo(); break;
        case 'r': doc.Redo(); break;
        case 's': ASSERT_TRUE(doc.OnSaveDocument(wxString::FromUTF8((dir.path() / "saved.bmp").string()))); break;
      }
    }
    EXPECT_EQ(doc.IsModified(), c.modified) << c.steps;
    EXPECT_EQ(doc.IsModelModified(), c.modified) << c.steps;
  }
}

// Past the undo budget the spill worker writes the oldest steps on its own
// thread; the document collects each ended move on its own thread when the
// worker says so (through its event queue), without waiting for the next
// command, and undo gives every state back.
TEST(ImageDocument, UndoImagesWrittenByTheSpillWorkerLeaveMemoryWithoutAnotherCommand) {
  std::mt19937 random(4);
  auto picture = [&] {
    CRasterImage image;
    image.Create(600, 600, 24);
    for (int64_t i = 0; i < int64_t{image.GetStride()} * 600; ++i)
      image.GetWritableBits()[i] = static_cast<uint8_t>(random() % 13);
    return image;
  };
  std::vector<CRasterImage> states{picture()};
  {
    CPictoravellDoc doc;
    doc.SetFrames(600, 600, {MakeFrame(states[0])}, 0);
    SetUndoMemoryBudget(2 * GetImageBytes(states[0]) + 100);
    for (int i = 0; i < 6; ++i) {
      doc.PushUndo("Edit");
      states.push_back(picture());
      doc.GetCurrentFrame()->m_image = states.back();
    }
    auto moving = [&] {
      for (const CUndoStep& step : doc.GetUndoSteps())
        if (step.IsMoving()) return true;
      return false;
    };
    EXPECT_TRUE(PumpUntil([&] { return !moving(); }, 20000));
    int inFile = 0;
    for (const CUndoStep& step : doc.GetUndoSteps()) inFile += step.IsInFile() ? 1 : 0;
    EXPECT_GE(inFile, 3);
    for (int i = static_cast<int>(states.size()) - 2; i >= 0; --i) {
      doc.Undo();
      EXPECT_TRUE(SameImageBytes(doc.GetCurrentFrame()->m_image, states[static_cast<size_t>(i)])) << i;
    }
  }
  SetUndoMemoryBudget(0);
  // A collection queued for the closed document goes with it.
  PumpFor(50);
}

}  // namespace
