// The clipboard commands through the main window: Copy of a document from
// the menu and from its key, Empty Clipboard by its rule, and in Browse and
// print preview Copy, Cut and Paste go to that mode's view, never to the
// image document hidden behind it; another program reading a large copy
// while the window goes on answering keys.

#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "editor/ChildFrame.h"
#include "formats/ImageFile.h"
#include "resources/CommandIds.h"
#include "shell/ImageClipboard.h"
#include "shell/ClientPages.h"
#include "tests/editor/EditorTestSupport.h"

namespace {

using namespace editor_testing;
using testing_support::PumpFor;
using testing_support::PumpUntil;
using testing_support::TempDir;

// Holds the clipboard's encoding workers until released (or for 20 s at
// most, so that a window that waits for them cannot hang the test).
struct EncodingGate {
  std::mutex lock;
  std::condition_variable opened;
  bool open = false, timedOut = false;
  void Hold() {
    std::unique_lock<std::mutex> hold(lock);
    if (!opened.wait_for(hold, std::chrono::seconds(20), [this] { return open; })) timedOut = true;
  }
  void Open() {
    const std::lock_guard<std::mutex> hold(lock);
    open = true;
    opened.notify_all();
  }
};

// The RGB bytes of an image file as ImageMagick reads it, and of an image.
std::vector<uint8_t> RgbOfFile(const std::string& path, const TempDir& dir) {
  const std::string out = (dir.path() / "out.rgb").string();
  EXPECT_EQ(testing_support::RunCommand("convert " + testing_support::ShellQuote(path) + " -depth 8 rgb:" +
                                        testing_support::ShellQuote(out)),
            0);
  return testing_support::ReadFileBytes(out);
}

std::vector<uint8_t> RgbOfImage(const CRasterImage& image) {
  std::vector<uint8_t> out;
  for (int y = 0; y < image.GetHeight(); ++y)
    out.insert(out.end(), image.GetRow(y), image.GetRow(y) + 3 * image.GetWidth());
  return out;
}

TEST(ClipboardCommands, CopyFromMenuAndKeyAndEmptyByItsRule) {
  DocumentWindowFixture f;
  TempDir dir;
  EmptyOwnClipboard();
  CPictoravellDoc* doc = OpenImageDocument(WriteBmp(dir, "c.bmp", SolidImage(12, 7, 10, 20, 30)));
  ASSERT_TRUE(doc);
  PumpFor(30);
  EXPECT_TRUE(f.IsEnabled(ID_EDIT_COPY));
  f.Command(ID_EDIT_COPY);
  ASSERT_TRUE(OwnsClipboardImage());
  EXPECT_EQ(GetOwnClipboardImage().GetWidth(), 12);
  EXPECT_TRUE(f.IsEnabled(ID_EMPTY_CLIPBOARD));
  EXPECT_TRUE(IsClipboardImageCached());  // what New From Clipboard's rule reads
  f.Command(ID_EMPTY_CLIPBOARD);
  EXPECT_FALSE(OwnsClipboardImage());
  EXPECT_FALSE(f.IsEnabled(ID_EMPTY_CLIPBOARD));
  // Ctrl+C typed on the view, as a user copies.
  EXPECT_EQ(f.frame->GetAcceleratorCommand(wxACCEL_CTRL, 'C'), ID_EDIT_COPY);
  f.ViewOf(doc)->GetViewWindow()->SetFocus();
  PumpFor(30);
  wxUIActionSimulator sim;
  sim.Char('c', wxMOD_CONTROL);
  EXPECT_TRUE(PumpUntil([] { return OwnsClipboardImage(); }));
  EXPECT_EQ(GetOwnClipboardImage().GetHeight(), 7);
  EmptyOwnClipboard();
}

TEST(ClipboardCommands, InBrowseAndPreviewTheModesViewTakesThem) {
  DocumentWindowFixture f;
  TempDir dir;
  EmptyOwnClipboard();
  CPictoravellDoc* doc = OpenImageDocument(WriteBmp(dir, "h.bmp", SolidImage(9, 9, 1, 2, 3)));
  ASSERT_TRUE(doc);
  PumpFor(30);
  ASSERT_TRUE(f.IsEnabled(ID_EDIT_COPY));  // the document's, in View and Edit
  // Browse: the browse view has none of them here, and the hidden document
  // does not get them either.
  ASSERT_TRUE(f.frame->SetMode(MODE_BROWSE));
  for (const int id : {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE}) {
    EXPECT_FALSE(f.IsEnabled(id)) << id;
    f.Command(id);
  }
  EXPECT_FALSE(OwnsClipboardImage());
  // Print preview: its view's handlers run, the document's do not.
  ASSERT_TRUE(f.frame->SetMode(MODE_VIEW_EDIT));
  ASSERT_TRUE(f.frame->SetMode(MODE_PRINT_PREVIEW));
  std::vector<int> taken;
  for (const int id : {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE}) {
    f.frame->GetPreviewView()->Bind(wxEVT_MENU, [&taken](wxCommandEvent& e) { taken.push_back(e.GetId()); }, id);
    f.frame->GetPreviewView()->Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(true); }, id);
  }
  for (const int id : {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE}) {
    EXPECT_TRUE(f.IsEnabled(id)) << id;
    f.Command(id);
  }
  EXPECT_EQ(taken, (std::vector<int>{ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE}));
  EXPECT_FALSE(OwnsClipboardImage());
  // Back in View and Edit the document copies again.
  ASSERT_TRUE(f.frame->SetMode(MODE_VIEW_EDIT));
  f.Command(ID_EDIT_COPY);
  EXPECT_TRUE(OwnsClipboardImage());
  EmptyOwnClipboard();
}

}  // namespace

namespace {

// Another program (xclip) reads a large copy, made with Ctrl+A and Ctrl+C on
// the view, while the user zooms with Ctrl+=: the window answers the key and
// the read completes with the whole picture, when the read comes at once (the
// PNG still being made: the worker is held until the read is done), when it
// comes after the PNG is made, and as BMP.
TEST(ClipboardCommands, AnotherProgramReadsALargeCopyWhileTheWindowAnswersKeys) {
  REQUIRE_TOOL("xclip");
  REQUIRE_TOOL("convert");
  DocumentWindowFixture f;
  TempDir dir;
  const CRasterImage picture = testing_support::MakeTestPicture(2400, 1600);
  CPictoravellDoc* doc = OpenImageDocument(WriteBmp(dir, "big.bmp", picture));
  ASSERT_TRUE(doc);
  CPictoravellView* view = f.ViewOf(doc);
  PumpFor(50);
  view->GetViewWindow()->SetFocus();
  PumpFor(30);
  const std::vector<uint8_t> expected = RgbOfImage(picture);
  const struct {
    const char* name;
    bool holdEncoding;
    const char* type;
  } cases[] = {{"read at once", true, "image/png"},
               {"read after the PNG is made", false, "image/png"},
               {"read as BMP", false, "image/bmp"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto gate = std::make_shared<EncodingGate>();  // the worker may outlive a failed case
    if (c.holdEncoding) SetClipboardEncodingGate([gate](bool) { gate->Hold(); });
    // The copy of the case before goes first: the keys' copy is waited for,
    // not taken for the one still there (read while it is replaced, the
    // clipboard has nothing to give).
    EmptyOwnClipboard();
    ASSERT_FALSE(OwnsClipboardImage());
    wxUIActionSimulator sim;
    sim.Char('a', wxMOD_CONTROL);
    sim.Char('c', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([] { return OwnsClipboardImage(); }));
    SetClipboardEncodingGate(nullptr);
    if (!c.holdEncoding) {
      ASSERT_TRUE(PumpUntil([] { return IsOwnClipboardPngReady(); }, 20000));
    }
    const std::string png = (dir.path() / (c.type == std::string("image/png") ? "read.png" : "read.bmp")).string();
    std::atomic<bool> done{false};
    int code = -1;
    std::thread reader([&] {
      code = testing_support::RunCommand("xclip -selection clipboard -t " + std::string(c.type) + " -o > " +
                                         testing_support::ShellQuote(png));
      done = true;
    });
    const int zoom = view->GetZoom();
    sim.Char('=', wxMOD_CONTROL);
    const bool answered = PumpUntil([&] { return view->GetZoom() != zoom; }, 5000);
    const bool read = PumpUntil([&] { return done.load(); }, 20000);
    const bool readWhileHeld = c.holdEncoding && !IsOwnClipboardPngReady();
    gate->Open();
    reader.join();
    EXPECT_TRUE(answered) << "the zoom key was not answered during the read";
    ASSERT_TRUE(read);
    EXPECT_EQ(code, 0);
    if (c.holdEncoding) {
      EXPECT_TRUE(readWhileHeld) << "the read waited for the encoding";
      EXPECT_FALSE(gate->timedOut);
    }
    EXPECT_TRUE(RgbOfFile(png, dir) == expected) << "the file read is not the picture";
    ASSERT_TRUE(PumpUntil([] { return IsOwnClipboardPngReady(); }, 20000));
  }
  EmptyOwnClipboard();
}

}  // namespace
