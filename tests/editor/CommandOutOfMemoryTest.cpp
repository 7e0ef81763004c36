// A command that cannot get the memory it needs says so and leaves the
// document as it was; the program, and every other document, goes on.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>
#include <set>
#include <string>

#include "editor/PictoravellDoc.h"
#include "editor/PictoravellView.h"
#include "formats/SaveOptions.h"
#include "tests/editor/EditorTestSupport.h"

namespace {

using namespace editor_testing;
using testing_support::PumpFor;
using testing_support::PumpUntil;
using testing_support::TempDir;

using testing_support::kAddressSanitizer;

// The process's address space in bytes (VmSize), -1 when unknown.
int64_t AddressSpaceBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmSize:", 0) == 0) return std::stoll(line.substr(7)) * 1024;
  return -1;
}

// While it lives, the process may map only `headroom` bytes more than it has:
// a large block cannot be had, as on a machine whose memory is full.
class MemoryNearlyFull {
 public:
  explicit MemoryNearlyFull(int64_t headroom) {
    ::getrlimit(RLIMIT_AS, &m_old);
    rlimit now = m_old;
    now.rlim_cur = static_cast<rlim_t>(AddressSpaceBytes() + headroom);
    m_set = ::setrlimit(RLIMIT_AS, &now) == 0;
  }
  ~MemoryNearlyFull() { ::setrlimit(RLIMIT_AS, &m_old); }
  MemoryNearlyFull(const MemoryNearlyFull&) = delete;
  MemoryNearlyFull& operator=(const MemoryNearlyFull&) = delete;
  bool IsSet() const { return m_set; }

 private:
  rlimit m_old{};
  bool m_set = false;
};

TEST(CommandOutOfMemory, InvertSaysSoAndLeavesTheDocumentAsItWas) {
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer's allocator reserves its own address space";
  DocumentWindowFixture f;
  TempDir dir;
  CPictoravellDoc* other = OpenImageDocument(WriteBmp(dir, "other.bmp", SolidImage(16, 16, 10, 20, 30)));
  CPictoravellDoc* doc = OpenImageDocument(WriteBmp(dir, "huge.bmp", SolidImage(8, 8, 40, 90, 200)));
  ASSERT_TRUE(other && doc);
  other->Modify(true);  // an edit of another document, kept through the failure
  // A picture of 72 MB: inverting it needs a copy of that size.
  constexpr int kWidth = 6000, kHeight = 4000;
  std::vector<CAnimFrame> frames;
  frames.push_back(MakeFrame(SolidImage(kWidth, kHeight, 40, 90, 200)));
  doc->SetFrames(kWidth, kHeight, std::move(frames), 0);
  doc->Modify(false);
  PumpFor(100);
  const uint8_t first = doc->GetCurrentFrame()->m_image.GetRow(0)[0];
  wxWindow* view = f.ViewOf(doc)->GetViewWindow();

  testing_support::RecordingMessageSink sink;
  {
    MemoryNearlyFull full(24 << 20);
    ASSERT_TRUE(full.IsSet());
    TypeOver(view, 'I', wxMOD_CONTROL);  // Invert Colors
    PumpUntil([&] { return !sink.messages.empty() || doc->IsModified(); }, 3000);
  }
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].first, MESSAGE_ERROR);
  EXPECT_EQ(sink.messages[0].second, "Not enough memory for Invert Colors; nothing was changed.");
  // The document as it was: its pixels, no step, unchanged, no frame left busy.
  EXPECT_FALSE(doc->IsModified());
  EXPECT_FALSE(doc->CanUndo());
  EXPECT_FALSE(doc->IsAnyFrameBusy());
  const CRasterImage& image = doc->GetCurrentFrame()->m_image;
  for (int y : {0, kHeight / 2, kHeight - 1})
    for (int x : {0, kWidth - 1}) {
      const uint8_t* p = image.GetRow(y) + 3 * x;
      EXPECT_EQ(std::set<int>({p[0], p[1], p[2]}), std::set<int>({40, 90, 200})) << x << "," << y;
    }
  // The program goes on: both documents are open, and with memory the same
  // command works.
  EXPECT_EQ(f.manager->GetDocuments().size(), 2u);
  EXPECT_TRUE(other->IsModified());
  TypeOver(view, 'I', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return doc->IsModified(); }, 5000));
  EXPECT_EQ(doc->GetCurrentFrame()->m_image.GetRow(0)[0], 255 - first);
}

// A rotation or a flip short of memory is told under its own name (the step
// it would have made), and the document stays as it was.
TEST(CommandOutOfMemory, RotationsAndFlipsSayTheirName) {
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer's allocator reserves its own address space";
  DocumentWindowFixture f;
  TempDir dir;
  CPictoravellDoc* doc = OpenImageDocument(WriteBmp(dir, "huge.bmp", SolidImage(8, 8, 40, 90, 200)));
  ASSERT_TRUE(doc);
  constexpr int kWidth = 6000, kHeight = 4000;  // 72 MB: each turn needs a copy of that size
  std::vector<CAnimFrame> frames;
  frames.push_back(MakeFrame(SolidImage(kWidth, kHeight, 40, 90, 200)));
  doc->SetFrames(kWidth, kHeight, std::move(frames), 0);
  doc->Modify(false);
  PumpFor(100);
  wxWindow* view = f.ViewOf(doc)->GetViewWindow();
  const struct {
    int key, modifiers;
    const char* said;
  } cases[] = {
      {WXK_F6, wxMOD_NONE, "Not enough memory for Rotate 90 \xC2\xB0; nothing was changed."},
      {WXK_F7, wxMOD_NONE, "Not enough memory for Rotate 180 \xC2\xB0; nothing was changed."},
      {WXK_F6, wxMOD_SHIFT, "Not enough memory for Rotate 270 \xC2\xB0; nothing was changed."},
      {WXK_F5, wxMOD_NONE, "Not enough memory for Flip Image; nothing was changed."},
      {WXK_F5, wxMOD_SHIFT, "Not enough memory for Flip Image; nothing was changed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    testing_support::RecordingMessageSink sink;
    {
      MemoryNearlyFull full(24 << 20);
      ASSERT_TRUE(full.IsSet());
      TypeOver(view, c.key, c.modifiers);
      PumpUntil([&] { return !sink.messages.empty() || doc->IsModified(); }, 3000);
    }
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].first, MESSAGE_ERROR);
    EXPECT_EQ(sink.messages[0].second, c.said);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(doc->IsAnyFrameBusy());
    EXPECT_EQ(doc->GetCurrentFrame()->m_image.GetWidth(), kWidth);
  }
}

// A save short of memory names the file and says it was not saved, in the
// words of any other failed save; the file stays as it was.
TEST(CommandOutOfMemory, ASaveSaysWhichFileWasNotSaved) {
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer's allocator reserves its own address space";
  DocumentWindowFixture f;
  ScopedStore store;
  WriteGifSaveOptions(GIF_SAVE_OPTIONS{}, true);  // the stored options, unasked
  WriteJpegSaveOptions(JPEG_SAVE_OPTIONS{}, true);
  TempDir dir;
  constexpr int kWidth = 6000, kHeight = 4000;
  for (const char* name : {"huge.png", "huge.jpg", "huge.bmp", "huge.tif", "huge.gif", "huge.tga", "huge.pcx"}) {
    SCOPED_TRACE(name);
    CPictoravellDoc* doc = OpenImageDocument(WriteBmp(dir, name, SolidImage(8, 8, 40, 90, 200)));
    ASSERT_TRUE(doc);
    const std::vector<uint8_t> before = testing_support::ReadFileBytes(dir.path() / name);
    // With transparent pixels: a PNG of it is written through a buffer of
    // four bytes a pixel.
    CRasterImage picture = SolidImage(kWidth, kHeight, 40, 90, 200);
    ASSERT_TRUE(picture.CreateMask());
    std::vector<CAnimFrame> frames;
    frames.push_back(MakeFrame(picture));
    doc->SetFrames(kWidth, kHeight, std::move(frames), 0);
    doc->Modify(true);
    PumpFor(100);
    testing_support::RecordingMessageSink sink;
    {
      MemoryNearlyFull full(24 << 20);
      ASSERT_TRUE(full.IsSet());
      TypeOver(f.ViewOf(doc)->GetViewWindow(), 'S', wxMOD_CONTROL);
      PumpUntil([&] { return !sink.messages.empty() || !doc->IsModified(); }, 5000);
    }
    if (!doc->IsModified()) continue;  // written within the room there was
    ASSERT_FALSE(sink.messages.empty());
    EXPECT_EQ(sink.messages.back().first, MESSAGE_ERROR);
    EXPECT_EQ(sink.messages.back().second, "Failed to save " + std::string(name) + ": Not enough memory !");
    EXPECT_TRUE(testing_support::ReadFileBytes(dir.path() / name) == before);
    doc->Modify(false);
    f.manager->CloseDocument(doc, true);
  }
}

}  // namespace
