// The frame commands on a scan whose pages differ in size (320 x 240 red,
// 200 x 350 green, 400 x 150 blue), run from the menus: Expand and Optimize
// never cut, compose or mix pages; a picture inserted, a new frame pasted
// into, and copies of a page are pages of their own size; Canvas Size gives
// the shown page the canvas asked, undone and redone; and what the window
// shows and what a save writes is each page whole at its own size.

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/MessageReport.h"
#include "base/Profile.h"
#include "editor/CanvasSizeDialog.h"
#include "editor/ColorOptionsDialogs.h"
#include "editor/DuplicateFrameDialog.h"
#include "editor/FrameOptimizationDialog.h"
#include "editor/ImportSequenceDialog.h"
#include "editor/PictoravellDoc.h"
#include "editor/PictoravellView.h"
#include "formats/ImageFile.h"
#include "imaging/StandardPalettes.h"
#include "resources/CommandIds.h"
#include "shell/ImageClipboard.h"
#include "shell/ModalDialog.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/shell/PaintTestSupport.h"
#include "tests/support/ManyPageTiff.h"
#include "tests/support/WxDialogScript.h"

namespace {

using namespace editor_testing;
using testing_support::AllOfPageColour;
using testing_support::DialogScript;
using testing_support::MakeSolidPicture;
using testing_support::PumpFor;
using testing_support::PumpUntil;
using testing_support::RecordingMessageSink;
using testing_support::SCAN_PAGE;
using testing_support::TempDir;

const SCAN_PAGE kRed{320, 240, 220, 20, 20}, kGreen{200, 350, 20, 200, 20}, kBlue{400, 150, 20, 20, 220};

// The scan opened in a document window large enough to show any page whole
// at its own size.
struct Scan {
  explicit Scan(DocumentWindowFixture& f) {
    path = (dir / "scan.tif").string();
    std::vector<CRasterImage> pictures;
    for (const SCAN_PAGE& p : {kRed, kGreen, kBlue})
      pictures.push_back(MakeSolidPicture(p.width, p.height, p.red, p.green, p.blue));
    EXPECT_TRUE(testing_support::WritePagesTiff(path, pictures));
    f.frame->SetSize(1200, 1000);
    PumpFor(50);
    doc = OpenImageDocument(path);
    view = f.ViewOf(doc);
    PumpFor(50);
    if (view) view->SetZoom(1);
    PumpFor(50);
  }
  // A one-picture file of the colour in the scan's folder.
  std::string Picture(const std::string& name, const SCAN_PAGE& p) const {
    CImageFileRequest request;
    request.m_strFileName = (dir / name).string();
    request.m_nWidth = static_cast<int16_t>(p.width);
    request.m_nHeight = static_cast<int16_t>(p.height);
    request.m_frames.push_back(MakeFrame(MakeSolidPicture(p.width, p.height, p.red, p.green, p.blue)));
    EXPECT_EQ(WriteImageFile(&request, OVERWRITE_REPLACE, nullptr, nullptr), IMAGEIO_OK);
    return request.m_strFileName;
  }
  TempDir dir;
  std::string path;
  CPictoravellDoc* doc = nullptr;
  CPictoravellView* view = nullptr;
};

// Steps to the page with Step Forward and Step Backward, as the menu does.
void ShowPage(DocumentWindowFixture& f, CPictoravellDoc* doc, int index) {
  while (doc->GetCurrentFrameIndex() < index && f.IsEnabled(ID_STEP_FORWARD)) f.Command(ID_STEP_FORWARD);
  while (doc->GetCurrentFrameIndex() > index && f.IsEnabled(ID_STEP_BACKWARD)) f.Command(ID_STEP_BACKWARD);
  ASSERT_EQ(doc->GetCurrentFrameIndex(), index);
}

// Every ninth place along a side, and its last pixel.
std::vector<int> Samples(int side) {
  std::vector<int> at;
  for (int i = 0; i < side - 1; i += 9) at.push_back(i);
  at.push_back(side - 1);
  return at;
}

// The current page shows alone and whole at its own size: the canvas is its
// size, each pixel the view composes is its colour and opaque, and the
// window shows its colour over the whole picture and no other page's.
void ExpectShown(const Scan& scan, const SCAN_PAGE& page, const std::string& look) {
  SCOPED_TRACE(look);
  int16_t w = 0, h = 0;
  scan.doc->GetCanvasSize(w, h);
  EXPECT_EQ(w, page.width);
  EXPECT_EQ(h, page.height);
  const CAnimFrame* frame = scan.doc->GetCurrentFrame();
  ASSERT_TRUE(frame);
  EXPECT_TRUE(frame->m_bPage);
  int wrong = 0;
  for (int y : Samples(page.height))
    for (int x : Samples(page.width)) {
      uint8_t a = 0, r = 0, g = 0, b = 0;
      if (!scan.view->GetShownPixel(x, y, a, r, g, b) || a != 255 || r != page.red || g != page.green ||
          b != page.blue)
        ++wrong;
    }
  EXPECT_EQ(wrong, 0) << "pixels not of the page";
  const Rect image = scan.view->GetImageRect();
  EXPECT_EQ(image.Width(), page.width);
  EXPECT_EQ(image.Height(), page.height);
  const wxImage shown = paint_testing::CaptureWindow(scan.view->GetViewWindow());
  paint_testing::SaveForLooking(shown, "scan-pages-" + look + ".png");
  wxRect inside = wxRect(image.left, image.top, image.Width(), image.Height()).Intersect(wxRect(shown.GetSize()));
  // A floating selection shows its marching ants on its edge.
  if (!frame->m_selection.IsEmpty()) inside.Deflate(1);
  ASSERT_FALSE(inside.IsEmpty());
  EXPECT_EQ(paint_testing::CountColour(shown, inside, wxColour(page.red, page.green, page.blue)),
            inside.width * inside.height);
  for (const SCAN_PAGE& other : {kRed, kGreen, kBlue}) {
    if (other.red == page.red && other.green == page.green && other.blue == page.blue) continue;
    EXPECT_EQ(paint_testing::CountColour(shown, wxRect(shown.GetSize()), wxColour(other.red, other.green, other.blue)),
              0);
  }
}

// Each page in turn shows whole at its own size.
void ExpectEveryPageShown(DocumentWindowFixture& f, const Scan& scan, const std::vector<SCAN_PAGE>& pages,
                          const std::string& look) {
  ASSERT_EQ(scan.doc->GetFrameCount(), static_cast<int>(pages.size()));
  for (size_t i = 0; i < pages.size(); ++i) {
    ShowPage(f, scan.doc, static_cast<int>(i));
    ExpectShown(scan, pages[i], look + "-" + std::to_string(i + 1));
  }
}

// Save a Copy As PNG of the document with the page shown that is shown: one
// file per page, each the page whole at its own size. The question is
// answered Yes and given back.
std::string SaveCopyAsPng(DocumentWindowFixture& f, const Scan& scan, const std::string& stem,
                          const std::vector<SCAN_PAGE>& pages) {
  std::string asked;
  DOCUMENT_PROMPTS prompts;
  prompts.savePath = [&](std::string& path) {
    path = (scan.dir / (stem + ".png")).string();
    return true;
  };
  prompts.askYesNo = [&](const std::string& text) {
    asked = text;
    return true;
  };
  {
    ScopedPrompts scoped(prompts);
    f.Command(ID_FILE_SAVE_COPY_AS);
  }
  for (size_t k = 0; k < pages.size(); ++k) {
    char number[16];
    std::snprintf(number, sizeof number, "%4d", static_cast<int>(k));
    const std::string name = stem + (k == 0 ? std::string() : std::string(number)) + ".png";
    SCOPED_TRACE(name);
    if (pages[k].width == 0) {  // an empty page: no file
      EXPECT_FALSE(std::filesystem::exists(scan.dir / name));
      continue;
    }
    CImageFileRequest read;
    read.m_strFileName = (scan.dir / name).string();
    EXPECT_EQ(ReadImageFile(&read), IMAGEIO_OK);
    if (read.m_frames.size() != 1) {
      ADD_FAILURE() << read.m_frames.size() << " frames";
      continue;
    }
    const CRasterImage& image = read.m_frames[0].m_image;
    EXPECT_EQ(image.GetWidth(), pages[k].width);
    EXPECT_EQ(image.GetHeight(), pages[k].height);
    EXPECT_TRUE(AllOfPageColour(image, pages[k]));
  }
  return asked;
}

TEST(ScanPageCommands, ExpandAndOptimizeLeaveEveryPageWholeAtItsOwnSize) {
  ScopedStore store;
  DocumentWindowFixture f;
  Scan scan(f);
  ASSERT_TRUE(scan.view);
  const std::vector<SCAN_PAGE> pages = {kRed, kGreen, kBlue};
  ShowPage(f, scan.doc, 2);
  RecordingMessageSink sink;

  // Expand: a page is already the whole picture shown at its time.
  ASSERT_TRUE(f.IsEnabled(ID_EXPAND_FRAMES));
  f.Command(ID_EXPAND_FRAMES);
  EXPECT_FALSE(scan.doc->CanUndo());
  EXPECT_FALSE(scan.doc->IsModified());
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].second,
            "Expand does not apply to pages: each page is already a whole picture. Nothing was changed.");
  ExpectEveryPageShown(f, scan, pages, "expand");

  // Optimize with frame differencing and no palette: nothing to do for pages.
  sink.messages.clear();
  {
    CModalDialogHook hook([](wxDialog& d) -> int {
      EXPECT_EQ(d.GetId(), IDD_FRAME_OPTIMIZATION);
      if (auto* global = dynamic_cast<wxCheckBox*>(d.FindWindow(IDC_OPTIMIZE_GLOBAL_PALETTE))) global->SetValue(false);
      return wxID_OK;
    });
    f.Command(ID_OPTIMIZE_FRAMES);
  }
  EXPECT_FALSE(scan.doc->CanUndo());
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].second,
            "Frame differencing and cropping do not apply to pages: each page is kept whole. Nothing was changed.");

  // Optimize as the dialog proposes (frame differencing and one palette,
  // adaptive, without dither): the pages go on one palette, each whole.
  WriteProfileInt("Index Color Option", "Palette", PALETTE_ADAPTIVE);
  WriteProfileInt("Index Color Option", "Number Colors", 256);
  WriteProfileInt("Index Color Option", "Dither", 0);
  WriteProfileInt("Optimization Option", "Use Global Palette", 1);
  WriteProfileInt("Optimization Option", "Reduce Pixel Count", 1);
  sink.messages.clear();
  {
    std::vector<int> seen;
    CModalDialogHook hook([&](wxDialog& d) -> int {
      seen.push_back(d.GetId());
      return wxID_OK;
    });
    f.Command(ID_OPTIMIZE_FRAMES);
    EXPECT_EQ(seen, (std::vector<int>{IDD_FRAME_OPTIMIZATION, IDD_PALETTE_OPTIONS}));
  }
  std::string label;
  scan.doc->GetUndoLabel(label);
  EXPECT_EQ(label, "Optimize Frames");
  for (const CAnimFrame& page : scan.doc->GetFrames()) EXPECT_LE(page.m_image.GetBitsPerPixel(), 8);
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].first, MESSAGE_INFO);
  ExpectEveryPageShown(f, scan, pages, "optimize");

  // Saved with the last page shown: every page whole in its own file.
  ShowPage(f, scan.doc, 2);
  EXPECT_EQ(SaveCopyAsPng(f, scan, "optimized", pages),
            "The 3 pages will be saved as 3 separate PNG files, \"optimized.png\" to \"optimized   2.png\".\nSave "
            "them this way?");

  // Undo gives the pages back as they were read.
  f.Command(ID_EDIT_UNDO);
  for (const CAnimFrame& page : scan.doc->GetFrames()) EXPECT_EQ(page.m_image.GetBitsPerPixel(), 24);
  ExpectEveryPageShown(f, scan, pages, "optimize-undone");
  EXPECT_FALSE(scan.doc->IsModified());
}

TEST(ScanPageCommands, PicturesAndFramesAddedToAScanArePagesOfTheirOwnSize) {
  ScopedStore store;
  DocumentWindowFixture f;
  Scan scan(f);
  ASSERT_TRUE(scan.view);
  const SCAN_PAGE wide{500, 100, 200, 120, 40}, tall{60, 300, 40, 120, 200};
  const std::string picture = scan.Picture("wide.png", wide);

  // Insert File after page 1, through the Import Sequence of Files dialog.
  {
    DialogScript script;
    script.Run([&](wxDialog& d) {
      auto* import = dynamic_cast<CImportSequenceDlg*>(&d);
      if (!import) {
        ADD_FAILURE() << "not the import dialog: " << d.GetTitle();
        d.EndModal(wxID_CANCEL);
        return;
      }
      import->AddFile(picture);
      PumpFor(30);
      testing_support::ClickButton(d.FindWindow(wxID_OK));
    });
    f.Command(ID_INSERT_FILE);
  }
  ASSERT_EQ(scan.doc->GetFrameCount(), 4);
  EXPECT_EQ(scan.doc->GetCurrentFrameIndex(), 1);
  std::string label;
  scan.doc->GetUndoLabel(label);
  EXPECT_EQ(label, "Insert File");
  ExpectShown(scan, wide, "inserted");
  // Written whole, whatever page is shown at the save.
  ShowPage(f, scan.doc, 3);
  SaveCopyAsPng(f, scan, "inserted", {kRed, wide, kGreen, kBlue});

  // A new frame after it is an empty page: a save says it makes no file.
  ShowPage(f, scan.doc, 1);
  f.Command(ID_NEW_FRAME);
  ASSERT_EQ(scan.doc->GetCurrentFrameIndex(), 2);
  EXPECT_TRUE(scan.doc->GetCurrentFrame()->IsEmpty());
  EXPECT_TRUE(scan.doc->GetCurrentFrame()->m_bPage);
  {
    RecordingMessageSink sink;
    const SCAN_PAGE none{0, 0, 0, 0, 0};
    EXPECT_EQ(SaveCopyAsPng(f, scan, "new", {kRed, wide, none, kGreen, kBlue}),
              "The 5 pages will be saved as 4 separate PNG files, \"new.png\" to \"new   4.png\".\nPage 3 is empty, so "
              "\"new   2.png\" will not be written.\nSave them this way?");
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].first, MESSAGE_WARNING);
    EXPECT_EQ(sink.messages[0].second, "Page 3 of 5 is empty, so \"new   2.png\" was not written.");
  }
  // A picture pasted into it makes it a page of the picture's own size.
  StartClipboardWatch(100);
  ASSERT_TRUE(PutImageOnClipboard(MakeSolidPicture(tall.width, tall.height, tall.red, tall.green, tall.blue)));
  ASSERT_TRUE(PumpUntil([&] { return f.IsEnabled(ID_EDIT_PASTE); }, 20000));
  f.Command(ID_EDIT_PASTE);
  EmptyOwnClipboard();
  StopClipboardWatch();
  EXPECT_FALSE(scan.doc->GetCurrentFrame()->m_selection.IsEmpty());
  ExpectShown(scan, tall, "pasted");

  // Two copies of the green page: pages of its size.
  ShowPage(f, scan.doc, 3);
  {
    CModalDialogHook hook([](wxDialog& d) -> int {
      EXPECT_EQ(d.GetId(), IDD_DUPLICATE_FRAME);
      if (auto* count = dynamic_cast<wxTextCtrl*>(d.FindWindow(IDC_DUPLICATE_FRAME_COUNT))) count->SetValue("2");
      return wxID_OK;
    });
    f.Command(ID_CREATE_DUPLICATES);
  }
  const std::vector<SCAN_PAGE> pages = {kRed, wide, tall, kGreen, kGreen, kGreen, kBlue};
  ExpectEveryPageShown(f, scan, pages, "added");
  SaveCopyAsPng(f, scan, "added", pages);

  // Undone to the scan as read, and redone.
  for (int i = 0; i < 4; ++i) f.Command(ID_EDIT_UNDO);
  ExpectEveryPageShown(f, scan, {kRed, kGreen, kBlue}, "undone");
  for (int i = 0; i < 4; ++i) f.Command(ID_EDIT_REDO);
  ExpectEveryPageShown(f, scan, pages, "redone");
}

// The Canvas Size dialog on a page: the sides typed, the anchors left as
// they are proposed (centred), Return; then the top-left anchor, and a
// canvas smaller than the page.
TEST(ScanPageCommands, CanvasSizeGivesTheShownPageTheCanvasAsked) {
  ScopedStore store;
  DocumentWindowFixture f;
  Scan scan(f);
  ASSERT_TRUE(scan.view);
  ShowPage(f, scan.doc, 1);
  EXPECT_FALSE(f.IsEnabled(ID_FIT_CANVAS));  // a page's canvas fits its picture
  const struct {
    const char* what;
    const char* width;
    const char* height;
    int horizontal, vertical;  // the anchors chosen (-1: as proposed)
    int left, top;             // where the page's picture lands
  } cases[] = {
      {"larger, centred", "260", "400", -1, -1, 30, 25},
      {"larger, top left", "230", "360", 0, 0, 0, 0},
      {"smaller, centred", "100", "150", 1, 1, -50, -100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CModalDialogHook hook([&](wxDialog& d) -> int {
      EXPECT_EQ(d.GetId(), IDD_CANVAS_SIZE);
      EXPECT_EQ(dynamic_cast<wxTextCtrl*>(d.FindWindow(IDC_CANVAS_WIDTH))->GetValue(), "200");
      EXPECT_EQ(dynamic_cast<wxTextCtrl*>(d.FindWindow(IDC_CANVAS_HEIGHT))->GetValue(), "350");
      if (c.horizontal >= 0) {
        dynamic_cast<wxChoice*>(d.FindWindow(IDC_CANVAS_HORIZONTAL))->SetSelection(c.horizontal);
        dynamic_cast<wxChoice*>(d.FindWindow(IDC_CANVAS_VERTICAL))->SetSelection(c.vertical);
      }
      for (const auto& field : {std::pair{IDC_CANVAS_WIDTH, c.width}, {IDC_CANVAS_HEIGHT, c.height}}) {
        auto* edit = dynamic_cast<wxTextCtrl*>(d.FindWindow(field.first));
        const auto text = field.second;
        d.Raise();
        edit->SetFocus();
        EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == edit; }, 20000));
        edit->SelectAll();
        wxUIActionSimulator sim;
        sim.Text(text);
        EXPECT_TRUE(PumpUntil([&] { return edit->GetValue() == text; }, 20000)) << edit->GetValue();
      }
      wxUIActionSimulator sim;
      sim.Char(WXK_RETURN);
      PumpUntil([&] { return !d.IsModal(); }, 20000);
      return wxID_OK;
    });
    f.Command(ID_CANVAS_SIZE);
    const int width = std::stoi(c.width), height = std::stoi(c.height);
    int16_t w = 0, h = 0;
    scan.doc->GetCanvasSize(w, h);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    std::string label;
    scan.doc->GetUndoLabel(label);
    EXPECT_EQ(label, "Canvas Size Change");
    EXPECT_TRUE(scan.doc->IsModified());
    // Inside the picture its green, opaque; the new area transparent.
    int wrong = 0;
    for (int y = 0; y < height; y += 5)
      for (int x = 0; x < width; x += 5) {
        const bool inside = x >= c.left && x < c.left + kGreen.width && y >= c.top && y < c.top + kGreen.height;
        uint8_t a = 0, r = 0, g = 0, b = 0;
        if (!scan.view->GetShownPixel(x, y, a, r, g, b) ||
            (inside ? a != 255 || r != kGreen.red || g != kGreen.green || b != kGreen.blue : a != 0))
          ++wrong;
      }
    EXPECT_EQ(wrong, 0);
    paint_testing::SaveForLooking(paint_testing::CaptureWindow(scan.view->GetViewWindow()),
                                  std::string("scan-pages-canvas-") + c.width + ".png");
    // A copy saved as PNG holds the page with its new canvas; the other pages as they were.
    DOCUMENT_PROMPTS prompts;
    prompts.savePath = [&](std::string& path) {
      path = (scan.dir / "canvas.png").string();
      return true;
    };
    prompts.askYesNo = [](const std::string&) { return true; };
    {
      ScopedPrompts scoped(prompts);
      f.Command(ID_FILE_SAVE_COPY_AS);
    }
    const int widths[] = {kRed.width, width, kBlue.width}, heights[] = {kRed.height, height, kBlue.height};
    for (int k = 0; k < 3; ++k) {
      CImageFileRequest read;
      read.m_strFileName = (scan.dir / (k == 0 ? std::string("canvas.png") : "canvas   " + std::to_string(k) + ".png")).string();
      ASSERT_EQ(ReadImageFile(&read), IMAGEIO_OK);
      EXPECT_EQ(read.m_frames[0].m_image.GetWidth(), widths[k]) << k;
      EXPECT_EQ(read.m_frames[0].m_image.GetHeight(), heights[k]) << k;
    }
    // Undo gives the page back; Redo the canvas again.
    f.Command(ID_EDIT_UNDO);
    scan.doc->GetCanvasSize(w, h);
    EXPECT_EQ(w, kGreen.width);
    EXPECT_EQ(h, kGreen.height);
    ExpectShown(scan, kGreen, std::string("canvas-undone-") + c.width);
    f.Command(ID_EDIT_REDO);
    scan.doc->GetCanvasSize(w, h);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    f.Command(ID_EDIT_UNDO);
    EXPECT_FALSE(scan.doc->IsModified());
  }
  ExpectEveryPageShown(f, scan, {kRed, kGreen, kBlue}, "canvas-after");
}

}  // namespace
