// Document windows in the main frame: opening files through the document
// template, the view's zoom commands, scrolling, the pixel readout, closing,
// undo through the menu commands, and screenshots.

#include <gtest/gtest.h>
#include <wx/dcmemory.h>

#include <cstdlib>

#include "base/MessageReport.h"
#include "editor/ChildFrame.h"
#include "editor/PictoravellDoc.h"
#include "editor/PictoravellView.h"
#include "formats/ImageFile.h"
#include "platform/RecentFileList.h"
#include "resources/CommandIds.h"
#include "shell/MainStatusBar.h"
#include "shell/ClientPages.h"
#include "shell/TaskPanePages.h"
#include "tests/editor/EditorTestSupport.h"

namespace {

using namespace editor_testing;
using testing_support::PumpFor;
using testing_support::PumpUntil;
using testing_support::RecordingMessageSink;
using testing_support::TempDir;

// The view's pixels as drawn (the whole client area).
wxImage Capture(CPictoravellView* view) {
  const wxSize size = view->GetViewWindow()->GetClientSize();
  wxBitmap bitmap(size);
  {
    // The memory DC lives in its own block so that its destructor releases the bitmap before
    // ConvertToImage reads it.
    wxMemoryDC dc(bitmap);
    view->OnDraw(&dc);
  }
  return bitmap.ConvertToImage();
}

TEST(DocumentWindow, OpenShowsTheImageAtBestFitAndCloseBringsTheWelcomePageBack) {
  DocumentWindowFixture f;
  TempDir dir;
  const auto path = WriteBmp(dir, "photo.bmp", testing_support::MakeTestPicture(2000, 900));
  CPictoravellDoc* doc = OpenImageDocument(path);
  ASSERT_TRUE(doc);
  CPictoravellView* view = f.ViewOf(doc);
  ASSERT_TRUE(view);
  EXPECT_EQ(f.frame->GetDocumentWindowCount(), 1);
  // Page 1 of the document area shows a document and page 0 the welcome page, and the menu
  // switches between IDR_DOCUMENT and IDR_MAINFRAME; the close below checks the reverse of each.
  EXPECT_EQ(f.frame->GetDocumentArea()->GetSelection(), 1);
  EXPECT_EQ(f.frame->GetInstalledMenu(), IDR_DOCUMENT);
  EXPECT_EQ(f.frame->GetActiveDocument(), doc);
  EXPECT_FALSE(doc->IsModified());
  // The best-fit zoom is applied only once events are pumped, so the test waits until the zoom
  // leaves 1; a 2000 x 900 picture is larger than the window and so must be reduced.
  ASSERT_TRUE(PumpUntil([&] { return view->GetZoom() != 1; }));
  const wxSize area = view->GetViewWindow()->GetSize();
  // BestFitZoom works from the outer size of the view window, the same area the view fits the
  // picture into.
  EXPECT_EQ(view->GetZoom(), BestFitZoom(2000, 900, area.x, area.y));
  // Negative zooms are reductions: as the zoom test below shows, one step out from 1 gives -2, so
  // -1 is never used and anything below -1 shrinks the picture.
  EXPECT_LT(view->GetZoom(), -1);
  // The info text gives the size, the colour kind and the scale; "x1/" marks a reduction.
  EXPECT_NE(view->GetChildFrame()->GetImageInfoText().find("W: 2000  H: 900: Full Color: x1/"), std::string::npos)
      << view->GetChildFrame()->GetImageInfoText();

  // The same file again activates the open document.
  EXPECT_EQ(OpenImageDocument(path), doc);
  // Opening a path that is already open returns the same document and adds no second window.
  EXPECT_EQ(f.frame->GetDocumentWindowCount(), 1);

  f.Command(ID_FILE_CLOSE);
  EXPECT_EQ(f.frame->GetDocumentWindowCount(), 0);
  EXPECT_EQ(f.frame->GetDocumentArea()->GetSelection(), 0);
  EXPECT_EQ(f.frame->GetInstalledMenu(), IDR_MAINFRAME);
  EXPECT_EQ(f.frame->GetActiveDocument(), nullptr);
  // After the close the manager holds no documents at all, not merely no windows.
  EXPECT_TRUE(f.manager->GetDocuments().empty());
}

TEST(DocumentWindow, AFileThatCannotBeReadOpensNothing) {
  DocumentWindowFixture f;
  TempDir dir;
  const auto path = (dir.path() / "bad.bmp").string();
  // The file begins with the BMP signature but holds only four bytes, so it fails while being read
  // rather than at the file type check.
  testing_support::WriteFileBytes(path, {'B', 'M', 0, 0});
  RecordingMessageSink sink;
  EXPECT_FALSE(OpenImageDocument(path));
  // A path that does not exist fails as well, and gives the second message.
  EXPECT_FALSE(OpenImageDocument((dir.path() / "missing.bmp").string()));
  EXPECT_EQ(f.frame->GetDocumentWindowCount(), 0);
  EXPECT_TRUE(f.manager->GetDocuments().empty());
  // One message per failed open; only the first one's text is checked, and rfind with position 0
  // tests that it starts with that prefix.
  ASSERT_EQ(sink.messages.size(), 2u);
  EXPECT_EQ(sink.messages[0].second.rfind("Failed to open bad.bmp: ", 0), 0u) << sink.messages[0].second;
  // The Documents page saw the rejected document added and removed: no row stays.
  EXPECT_EQ(f.frame->GetDocumentsPage()->GetList()->GetRowCount(), 0);
}

TEST(DocumentWindow, ZoomCommandsAndTheirEnableRules) {
  DocumentWindowFixture f;
  TempDir dir;
  CPictoravellDoc* doc = OpenImageDocument(WriteBmp(dir, "small.bmp", testing_support::MakeTestPicture(40, 30)));
  ASSERT_TRUE(doc);
  CPictoravellView* view = f.ViewOf(doc);
  PumpFor(50);
  // A 40 x 30 picture fits the window, so best fit leaves it at 1, and Original Size is disabled
  // because it would change nothing.
  EXPECT_EQ(view->GetZoom(), 1);
  EXPECT_FALSE(f.IsEnabled(ID_ORIGINAL_SIZE));
  f.Command(ID_ZOOM_IN);
  EXPECT_EQ(view->GetZoom(), 2);
  EXPECT_TRUE(f.IsEnabled(ID_ORIGINAL_SIZE));
  // Twenty steps are more than enough to reach the limit, so the zoom stops at 16 and Zoom In
  // turns off there.
  for (int i = 0; i < 20; ++i) f.Command(ID_ZOOM_IN);
  EXPECT_EQ(view->GetZoom(), 16);
  EXPECT_FALSE(f.IsEnabled(ID_ZOOM_IN));
  int w, h;
  // The display size is the picture size scaled by the zoom: 40 x 16 = 640.
  view->GetDisplaySize(w, h);
  EXPECT_EQ(w, 640);
  f.Command(ID_ORIGINAL_SIZE);
  EXPECT_EQ(view->GetZoom(), 1);
  f.Command(ID_ZOOM_OUT);
  // Zooming out from 1 skips -1 and goes straight to -2.
  EXPECT_EQ(view->GetZoom(), -2);
  for (int i = 0; i < 20; ++i) f.Command(ID_ZOOM_OUT);
  // Reductions stop at -16, the mirror of the magnification limit, and Zoom Out turns off there.
  EXPECT_EQ(view->GetZoom(), -16);
  EXPECT_FALSE(f.IsEnabled(ID_ZOOM_OUT));
  f.Command(ID_BEST_FIT);
  // Best fit only ever reduces, so a picture that is already smaller than the window comes back to
  // 1 rather than being enlarged.
  EXPECT_EQ(view->GetZoom(), 1);  // never magnifies
  // Current Frame Only is off for a document with a single frame; the undo test enables it once
  // three frames exist.
  EXPECT_FALSE(f.IsEnabled(ID_CURRENT_FRAME_ONLY));  // one frame
  std::unique_ptr<wxMenu> menu(view->CreateContextMenu());
  ASSERT_TRUE(menu);
  // The context menu is checked only by its item count and its first and last commands.
  EXPECT_EQ(menu->GetMenuItemCount(), 18u);
  EXPECT_EQ(menu->FindItemByPosition(0)->GetId(), ID_EDIT_CUT);
  EXPECT_EQ(menu->FindItemByPosition(17)->GetId(), ID_TOOL_MOVE);
}

TEST(DocumentWindow, DrawsThePixelsAtEachZoomAndScrolls) {
  DocumentWindowFixture f;
  TempDir dir;
  // Four quadrants of 50 x 40: red, green, blue, white.
  CRasterImage image = SolidImage(100, 80, 255, 255, 255);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 100; ++x) {
      // Rows are GetStride bytes apart and each pixel takes three bytes, in the order the test
      // later reads back as red, green, blue.
      uint8_t* p = image.GetWritableBits() + y * image.GetStride() + 3 * x;
      // The quadrant index adds 2 for the lower half and 1 for the right half: (60, 10) gives 1
      // (green), (10, 50) gives 2 (blue), (99, 79) gives 3 (white).
      const int q = (y >= 40) * 2 + (x >= 50);
      const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
      std::copy_n(colours[q], 3, p);
    }
  CPictoravellDoc* doc = OpenImageDocument(WriteBmp(dir, "quad.bmp", image));
  ASSERT_TRUE(doc);
  CPictoravellView* view = f.ViewOf(doc);
  PumpFor(50);
  // The zooms cover no scaling, magnification by 3, a reduction and magnification by 10; the last
  // one leaves the view at x10 for the scroll check below.
  for (int zoom : {1, 3, -2, 10}) {
    view->SetZoom(zoom);
    PumpFor(20);
    const wxImage shot = Capture(view);
    // One sample point lies in each quadrant; (99, 79) is the last pixel of the picture, which
    // tests the right and bottom edges.
    for (Point p : {Point{10, 10}, Point{60, 10}, Point{10, 50}, Point{99, 79}}) {
      const Point at = view->ImageToClient(p);
      // At the larger zooms some sample points fall outside the window, and those are skipped
      // rather than counted as failures.
      if (at.x < 0 || at.y < 0 || at.x >= shot.GetWidth() || at.y >= shot.GetHeight()) continue;
      const uint8_t* expected = image.GetRow(p.y) + 3 * p.x;
      EXPECT_EQ(shot.GetRed(at.x, at.y), expected[0]) << zoom << " at " << p.x << "," << p.y;
      EXPECT_EQ(shot.GetGreen(at.x, at.y), expected[1]) << zoom;
      EXPECT_EQ(shot.GetBlue(at.x, at.y), expected[2]) << zoom;
    }
  }
  // At x10 the canvas is larger than the window: scrolling moves the picture.
  const Point before = view->ImageToClient(Point{60, 50});
  // 18 pixels is one scroll line and 48 is one page, as the scroll-event test further down
  // confirms.
  view->ScrollByPixels(18, 48);
  PumpFor(20);
  const Point after = view->ImageToClient(Point{60, 50});
  // Scrolling moves the picture the other way on screen, by exactly the scrolled amount.
  EXPECT_EQ(before.x - after.x, 18);
  EXPECT_EQ(before.y - after.y, 48);
  int left, top, width, height, zoom;
  view->GetChildFrame()->GetRulerRange(left, top, width, height, zoom);
  // After scrolling 18 pixels to the right, the rulers report the left edge of the picture at -18.
  EXPECT_EQ(left, -18);
  EXPECT_EQ(zoom, 10);
}

TEST(DocumentWindow, PixelReadoutFollowsTheMouse) {
  DocumentWindowFixture f;
  TempDir dir;
  CRasterImage image = SolidImage(20, 20, 10, 20, 30);
  // Byte 0 of pixel (5, 5) lies 3 * 5 bytes into row 5; raising it to 200 gives that pixel 200,
  // 20, 30, which the readout below must show.
  image.GetWritableBits()[3 * 5 + 5 * image.GetStride()] = 200;
  CPictoravellDoc* doc = OpenImageDocument(WriteBmp(dir, "dot.bmp", image));
  ASSERT_TRUE(doc);
  CPictoravellView* view = f.ViewOf(doc);
  PumpFor(50);
  view->SetZoom(4);
  const Point at = view->ImageToClient(Point{5, 5});
  wxMouseEvent move(wxEVT_MOTION);
  // At zoom 4 each image pixel covers a 4 x 4 block, so an offset of (2, 3) from the point
  // ImageToClient returns still falls on pixel (5, 5).
  move.SetPosition(wxPoint(at.x + 2, at.y + 3));
  view->GetViewWindow()->ProcessWindowEvent(move);
  CMainStatusBar* bar = f.frame->GetMainStatusBar();
  EXPECT_EQ(bar->GetPaneText(2), ": 5, 5");
  EXPECT_EQ(bar->GetPaneText(3), ": 200, 20, 30");
  // Moving far outside the picture puts the placeholder text back in the coordinate pane.
  move.SetPosition(wxPoint(at.x - 100, at.y - 100));
  view->GetViewWindow()->ProcessWindowEvent(move);
  EXPECT_EQ(bar->GetPaneText(2), ": X, Y");
}

TEST(DocumentWindow, WheelWithShiftIsSwallowedAndWithCtrlZoomsAroundThePointer) {
  // The view takes every wheel event: with Shift held it does nothing with
  // it, with Ctrl it zooms a step a notch keeping the pixel under the
  // pointer, else it scrolls three lines of 18 pixels a notch.
  DocumentWindowFixture f;
  TempDir dir;
  CPictoravellDoc* doc = OpenImageDocument(WriteBmp(dir, "large.bmp", testing_support::MakeTestPicture(3000, 3000)));
  ASSERT_TRUE(doc);
  CPictoravellView* view = f.ViewOf(doc);
  PumpFor(50);
  // At zoom 1 a 3000 x 3000 picture is larger than the window, so the wheel has room to scroll.
  view->SetZoom(1);
  auto wheel = [&](bool ctrl, bool shift, int rotation, wxPoint at) {
    wxMouseEvent event(wxEVT_MOUSEWHEEL);
    event.m_wheelRotation = rotation;
    event.m_wheelDelta = 120;
    event.m_linesPerAction = 3;
    event.SetControlDown(ctrl);
    event.SetShiftDown(shift);
    event.SetPosition(at);
    return view->GetViewWindow()->ProcessWindowEvent(event);
  };
  // With Shift held the event is reported as handled, yet the scroll position and the zoom stay
  // the same.
  EXPECT_TRUE(wheel(false, true, -120, wxPoint(0, 0)));
  EXPECT_EQ(view->GetViewWindow()->GetScrollPixels().y, 0);
  EXPECT_EQ(view->GetZoom(), 1);
  // Ctrl: a notch away zooms in, a notch towards zooms out, two notches two
  // steps; from the middle of the picture, where every zoom can hold the pixel.
  view->ScrollByPixels(1000, 1000);
  const wxSize client = view->GetViewWindow()->GetClientSize();
  const wxPoint pointer(client.x / 2 + 37, client.y / 3);
  const Point held = view->ClientToImage(Point{pointer.x, pointer.y});
  const struct {
    int rotation, zoom;
  } cases[] = {{120, 2}, {-120, 1}, {-240, -3}};
  for (const auto& c : cases) {
    EXPECT_TRUE(wheel(true, false, c.rotation, pointer));
    EXPECT_EQ(view->GetZoom(), c.zoom) << c.rotation;
    const Point now = view->ClientToImage(Point{pointer.x, pointer.y});
    // A tolerance of 3 pixels allows for rounding when a client position is mapped back through a
    // reduced zoom.
    EXPECT_NEAR(now.x, held.x, 3) << c.rotation;
    EXPECT_NEAR(now.y, held.y, 3) << c.rotation;
  }
}

TEST(DocumentWindow, UndoRedoAndCloseThroughTheMenuCommands) {
  DocumentWindowFixture f;
  TempDir dir;
  CPictoravellDoc* doc = OpenImageDocument(WriteBmp(dir, "edit.bmp", SolidImage(8, 8, 1, 2, 3)));
  ASSERT_TRUE(doc);
  // A freshly opened document has nothing to undo.
  EXPECT_FALSE(f.IsEnabled(ID_EDIT_UNDO));
  // Replacing the frames records an undo step under the given label and marks the document
  // modified.
  doc->ReplaceFrames(NumberedFrames(3), "Insert Frames");
  EXPECT_TRUE(doc->IsModified());
  EXPECT_TRUE(f.IsEnabled(ID_EDIT_UNDO));
  // With three frames, Current Frame Only becomes available.
  EXPECT_TRUE(f.IsEnabled(ID_CURRENT_FRAME_ONLY));
  {
    // The menu item names the step.
    wxMenu* menu = nullptr;
    ASSERT_TRUE(f.frame->GetMenuBar()->FindItem(ID_EDIT_UNDO, &menu));
    wxUpdateUIEvent update(ID_EDIT_UNDO);
    // The update event is given the menu that holds the item as its event object, and the handler
    // sets the item text from the label of the pending undo step.
    update.SetEventObject(menu);
    f.frame->ProcessWindowEvent(update);
    EXPECT_EQ(update.GetText(), "&Undo Insert Frames\tCtrl+Z");
  }
  f.Command(ID_EDIT_UNDO);
  EXPECT_EQ(doc->GetFrameCount(), 1);
  // Undoing the only step brings back the frame count and clears the modified flag.
  EXPECT_FALSE(doc->IsModified());
  f.Command(ID_EDIT_REDO);
  EXPECT_EQ(doc->GetFrameCount(), 3);
  // A busy frame refuses commands, closing included.
  {
    // While the guard exists, frame 0 counts as busy; the commands below are checked both for
    // being disabled and for doing nothing when sent anyway.
    CFrameBusyGuard guard(doc, 0);
    EXPECT_FALSE(f.IsEnabled(ID_EDIT_UNDO));
    EXPECT_FALSE(f.IsEnabled(ID_FILE_CLOSE));
    f.Command(ID_EDIT_UNDO);
    EXPECT_EQ(doc->GetFrameCount(), 3);
    f.Command(ID_FILE_CLOSE);
    EXPECT_EQ(f.frame->GetDocumentWindowCount(), 1);
    // The manager's close without force is refused too while the frame is busy.
    EXPECT_FALSE(f.manager->CloseDocuments(false));
  }
  // The redo left the document modified; clearing the flag lets the close below finish in one
  // step.
  doc->Modify(false);
  f.Command(ID_FILE_CLOSE);
  EXPECT_EQ(f.frame->GetDocumentWindowCount(), 0);
}

TEST(DocumentWindow, NewDocumentsOpenWindowsAndACancelledOneDoesNot) {
  DocumentWindowFixture f;
  DOCUMENT_PROMPTS p;
  bool ok = true;
  // The prompt stands in for the New Image dialog: it fills a 64 x 48 picture and returns ok, so
  // setting ok to false acts as a cancel.
  p.newImage = [&](NEW_IMAGE_VALUES& v) {
    v.width = 64, v.height = 48, v.empty = false, v.paste = false;
    return ok;
  };
  ScopedPrompts scoped(p);
  CPictoravellDoc* doc = NewImageDocument(NEWDOC_BLANK);
  ASSERT_TRUE(doc);
  // A new blank document has no file behind it, so it starts out modified.
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(f.frame->GetDocumentWindowCount(), 1);
  ok = false;
  // A cancelled prompt returns null and adds neither a window nor a document.
  EXPECT_FALSE(NewImageDocument(NEWDOC_BLANK));
  EXPECT_EQ(f.frame->GetDocumentWindowCount(), 1);
  EXPECT_EQ(f.manager->GetDocuments().size(), 1u);
}

TEST(DocumentWindow, AnimationShowsTheFramesItsDisposalKeeps) {
  DocumentWindowFixture f;
  DOCUMENT_PROMPTS p;
  // Frame 0 keeps a red square, frame 1 (restore to background) a green one,
  // frame 2 (current) a blue one.
  p.fileSequence = [](std::vector<CAnimFrame>& frames, uint16_t& loops) {
    frames = {MakeFrame(SolidImage(10, 10, 255, 0, 0), 0, 0, 1), MakeFrame(SolidImage(10, 10, 0, 255, 0), 10, 0, 2),
              MakeFrame(SolidImage(10, 10, 0, 0, 255), 20, 0, 1)};
    loops = 0;
    return true;
  };
  ScopedPrompts scoped(p);
  CPictoravellDoc* doc = NewImageDocument(NEWDOC_FILE_SEQUENCE);
  ASSERT_TRUE(doc);
  CPictoravellView* view = f.ViewOf(doc);
  PumpFor(50);
  // Frame 2 is shown, so frames 0 and 1 are composed under it according to their disposal.
  doc->SetCurrentFrame(2);
  view->SetZoom(2);
  const wxImage shot = Capture(view);
  auto colourAt = [&](int x, int y) {
    const Point at = view->ImageToClient(Point{x, y});
    return wxColour(shot.GetRed(at.x, at.y), shot.GetGreen(at.x, at.y), shot.GetBlue(at.x, at.y));
  };
  EXPECT_EQ(colourAt(5, 5), wxColour(255, 0, 0));
  // This is only a "not equal" check, because the colour that the background is restored to is not
  // fixed by the test.
  EXPECT_NE(colourAt(15, 5), wxColour(0, 255, 0));  // restored to the background
  EXPECT_EQ(colourAt(25, 5), wxColour(0, 0, 255));
  // With Current Frame Only set, just frame 2 is drawn, so the red square of frame 0 is missing.
  view->SetCurrentFrameOnly(true);
  const wxImage only = Capture(view);
  const Point red = view->ImageToClient(Point{5, 5});
  EXPECT_NE(wxColour(only.GetRed(red.x, red.y), only.GetGreen(red.x, red.y), only.GetBlue(red.x, red.y)),
            wxColour(255, 0, 0));
  uint8_t a, r, g, b;
  view->SetCurrentFrameOnly(false);
  // GetShownPixel reads the composed picture, which shows red at (5, 5) again once the whole stack
  // is drawn, fully opaque.
  ASSERT_TRUE(view->GetShownPixel(5, 5, a, r, g, b));
  EXPECT_EQ(r, 255);
  EXPECT_EQ(a, 255);
}

TEST(DocumentWindow, OpeningAddsToTheRecentFileList) {
  DocumentWindowFixture f;
  TempDir dir;
  CRecentFileList list("Recent File List", "File%d", 4, 30);
  list.SetEmptyText("Recent File");
  // The global recent file list is swapped for a local one during the open and then put back.
  CRecentFileList* previous = g_pRecentFileList;
  g_pRecentFileList = &list;
  const auto path = WriteBmp(dir, "recent.bmp", SolidImage(3, 3, 0, 0, 0));
  ASSERT_TRUE(OpenImageDocument(path));
  g_pRecentFileList = previous;
  ASSERT_EQ(list.GetCount(), 1);
  // The list stores the path exactly as it was passed to the open.
  EXPECT_EQ(list[0], path);
}

}  // namespace

namespace {

TEST(DocumentWindow, FileOpenOpensEveryChosenFileInOrder) {
  DocumentWindowFixture f;
  TempDir dir;
  const auto one = WriteBmp(dir, "one.bmp", SolidImage(5, 5, 1, 1, 1));
  const auto two = WriteBmp(dir, "two.bmp", SolidImage(6, 6, 2, 2, 2));
  DOCUMENT_PROMPTS p;
  std::string folder = "unset";
  // The prompt stands in for the file dialog: it records the folder it was started in and returns
  // two paths.
  p.openPaths = [&](const std::string& start, std::vector<std::string>& paths) {
    folder = start;
    paths = {one, two};
    return true;
  };
  ScopedPrompts scoped(p);
  std::vector<std::string> opened;
  // RunFileOpen hands each chosen path to the callback in the order given; the callback both
  // records it and opens it.
  EXPECT_TRUE(RunFileOpen(dir.path().string(), [&](const std::string& path) {
    opened.push_back(path);
    return OpenImageDocument(path) != nullptr;
  }));
  EXPECT_EQ(folder, dir.path().string());
  EXPECT_EQ(opened, (std::vector<std::string>{one, two}));
  EXPECT_EQ(f.frame->GetDocumentWindowCount(), 2);
  // The last one opened is shown and active.
  auto* active = static_cast<CPictoravellDoc*>(f.frame->GetActiveDocument());
  ASSERT_TRUE(active);
  EXPECT_EQ(active->GetFilename().utf8_string(), two);
  // Closing it shows the other.
  f.Command(ID_FILE_CLOSE);
  EXPECT_EQ(f.frame->GetDocumentWindowCount(), 1);
  auto* other = static_cast<CPictoravellDoc*>(f.frame->GetActiveDocument());
  ASSERT_TRUE(other);
  EXPECT_EQ(other->GetFilename().utf8_string(), one);
}

}  // namespace

namespace {

TEST(DocumentWindow, CommentCaptionFollowsTheDisplayCommentsSetting) {
  DocumentWindowFixture f;
  TempDir dir;
  CPictoravellDoc* doc = OpenImageDocument(WriteBmp(dir, "note.bmp", SolidImage(60, 40, 9, 9, 9)));
  ASSERT_TRUE(doc);
  CPictoravellView* view = f.ViewOf(doc);
  PumpFor(50);
  // The display-comments setting is a global, so it is saved here and restored at the end.
  const int saved = g_bDisplayComments;
  g_bDisplayComments = 1;
  doc->SetComment("Taken at dawn\r\nsecond line");
  // HINT_ERASE makes the view lay itself out again, which creates or hides the caption according
  // to the setting.
  doc->UpdateViews(HINT_ERASE);
  ASSERT_TRUE(view->GetCaption());
  EXPECT_TRUE(view->GetCaption()->IsShown());
  EXPECT_GT(view->GetCaptionHeight(), 12);
  const Rect image = view->GetImageRect();
  // The caption sits 12 pixels below the bottom of the image.
  EXPECT_EQ(view->GetCaption()->GetPosition().y, image.bottom + 12);
  int w, h;
  view->GetDisplaySize(w, h);
  // Image and caption together are centred.
  const int client = view->GetViewWindow()->GetClientSize().y;
  // The image and the caption are centred as one block: with a client height of 500, a caption of
  // 40 and an image of 40, the top is (500 - 40 - 40) / 2 = 210.
  EXPECT_EQ(image.top, (client - view->GetCaptionHeight() - h) / 2);
  g_bDisplayComments = 0;
  doc->UpdateViews(HINT_ERASE);
  // Once comments are turned off the caption may be destroyed or only hidden; either is accepted,
  // but it must take up no height.
  EXPECT_TRUE(view->GetCaption() == nullptr || !view->GetCaption()->IsShown());
  EXPECT_EQ(view->GetCaptionHeight(), 0);
  g_bDisplayComments = saved;
}

}  // namespace

namespace {

TEST(DocumentWindow, ClosingDuringAnEffectSettlesTheEffectFirst) {
  DocumentWindowFixture f;
  TempDir dir;
  CPictoravellDoc* doc = OpenImageDocument(WriteBmp(dir, "fx.bmp", SolidImage(8, 8, 5, 5, 5)));
  ASSERT_TRUE(doc);
  // The effect tool needs a full-colour edit to be started first; starting it switches the frame
  // into effect mode.
  ASSERT_TRUE(doc->BeginEdit(EDIT_FULL_COLOR));
  ASSERT_TRUE(doc->StartEffectTool("Sepia"));
  EXPECT_EQ(f.frame->GetMode(), MODE_EFFECT);
  EXPECT_TRUE(doc->IsToolRunning());
  // While a tool runs, PushUndo records nothing, so nothing can be undone.
  doc->PushUndo("while the tool runs");  // records nothing
  EXPECT_FALSE(doc->CanUndo());
  *doc->GetEditImage(true) = SolidImage(8, 8, 200, 100, 50);  // the live preview
  EXPECT_EQ(f.ViewOf(doc)->CreateContextMenu(), nullptr);       // no context menu meanwhile
  // No: the effect is dropped (and the document, unchanged, closes unasked).
  testing_support::AnswerMessageBoxes answers([](const auto&) { return wxID_NO; });
  f.Command(ID_FILE_CLOSE);
  ASSERT_EQ(answers.boxes.size(), 1u);
  EXPECT_EQ(answers.boxes[0].message, "Do you want to keep the changes you have made to the image?");
  EXPECT_EQ(answers.boxes[0].caption, "Sepia");
  EXPECT_TRUE(answers.boxes[0].style & wxICON_QUESTION);
  // Closing ends the effect first, putting the frame back into view/edit mode, and then closes the
  // window.
  EXPECT_EQ(f.frame->GetMode(), MODE_VIEW_EDIT);
  EXPECT_EQ(f.frame->GetDocumentWindowCount(), 0);
}

}  // namespace

namespace {

TEST(DocumentWindow, LineAndPageScrollsMoveEighteenAndFortyEightPixels) {
  DocumentWindowFixture f;
  TempDir dir;
  CPictoravellDoc* doc = OpenImageDocument(WriteBmp(dir, "big.bmp", testing_support::MakeTestPicture(3000, 3000)));
  ASSERT_TRUE(doc);
  CPictoravellView* view = f.ViewOf(doc);
  PumpFor(50);
  // Zoom 1 on a 3000 x 3000 picture leaves room to scroll in both directions.
  view->SetZoom(1);
  PumpFor(20);
  CImageViewWindow* window = view->GetViewWindow();
  struct Case {
    wxEventType type;
    int orientation;
    wxPoint expected;
  } cases[] = {{wxEVT_SCROLLWIN_LINEDOWN, wxVERTICAL, {0, 18}},   {wxEVT_SCROLLWIN_PAGEDOWN, wxVERTICAL, {0, 66}},
               {wxEVT_SCROLLWIN_PAGEDOWN, wxHORIZONTAL, {48, 66}}, {wxEVT_SCROLLWIN_LINEUP, wxVERTICAL, {48, 48}},
               {wxEVT_SCROLLWIN_PAGEUP, wxHORIZONTAL, {0, 48}},    {wxEVT_SCROLLWIN_LINEUP, wxHORIZONTAL, {0, 48}}};
  for (const auto& c : cases) {
    wxScrollWinEvent event(c.type, 0, c.orientation);
    event.SetEventObject(window);
    window->ProcessWindowEvent(event);
    EXPECT_EQ(window->GetScrollPixels(), c.expected);
  }
}

}  // namespace

namespace {

TEST(DocumentWindow, AnimatedGifShowsTheComposedFrameItsDisposalAsksFor) {
  // The animated GIF is built with ImageMagick's convert, so the test depends on that tool being
  // present.
  REQUIRE_TOOL("convert");
  DocumentWindowFixture f;
  TempDir dir;
  // White, red (kept), lime (restored to the background), blue (kept), yellow.
  const auto gif = (dir.path() / "anim.gif").string();
  ASSERT_EQ(testing_support::RunCommand(
                "convert -dispose None -size 160x100 xc:white -size 40x40 -page +0+0 xc:red -dispose Background "
                "-page +40+20 xc:lime -dispose None -page +80+40 xc:blue -page +110+50 xc:yellow -loop 0 " +
                testing_support::ShellQuote(gif)),
            0);
  CPictoravellDoc* doc = OpenImageDocument(gif);
  ASSERT_TRUE(doc);
  // The background and the four squares make five frames.
  ASSERT_EQ(doc->GetFrameCount(), 5);
  CPictoravellView* view = f.ViewOf(doc);
  PumpFor(50);
  view->SetZoom(2);
  struct Case {
    int frame, x, y;
    wxColour colour;
  } cases[] = {
      {1, 5, 5, {255, 0, 0}},       {1, 60, 30, {255, 255, 255}}, {2, 50, 30, {0, 255, 0}},
      {2, 5, 5, {255, 0, 0}},       {3, 50, 30, {255, 255, 255}},  // the lime square is gone under frame 3
      {3, 90, 50, {0, 0, 255}},     {4, 5, 5, {255, 0, 0}},       {4, 50, 30, {255, 255, 255}},
      {4, 85, 45, {0, 0, 255}},     {4, 120, 60, {255, 255, 0}},  {0, 5, 5, {255, 255, 255}},
  };
  for (const auto& c : cases) {
    // The frame is chosen through the document, and the capture that follows reads the view's
    // drawing of it.
    ASSERT_TRUE(doc->SetCurrentFrame(c.frame));
    const wxImage shot = Capture(view);
    const Point at = view->ImageToClient(Point{c.x, c.y});
    EXPECT_EQ(wxColour(shot.GetRed(at.x, at.y), shot.GetGreen(at.x, at.y), shot.GetBlue(at.x, at.y)), c.colour)
        << "frame " << c.frame << " at " << c.x << "," << c.y;
  }
}

}  // namespace

namespace {

TEST(DocumentWindow, DocumentsOutliveADestroyedMainFrameSafely) {
  // This test builds its own manager and frame instead of using the fixture, so that it can
  // destroy the frame while the document stays open.
  auto manager = std::make_unique<wxDocManager>();
  RegisterImageDocumentTemplate(manager.get());
  auto* frame = new CMainFrame(manager.get());
  frame->Show();
  PumpUntil([&] { return frame->IsShownOnScreen(); });
  TempDir dir;
  CPictoravellDoc* doc = OpenImageDocument(WriteBmp(dir, "left.bmp", SolidImage(4, 4, 1, 1, 1)));
  ASSERT_TRUE(doc);
  // The view is taken before the frame goes, so it can be checked after its window is gone.
  CPictoravellView* view = dynamic_cast<CPictoravellView*>(doc->GetFirstView());
  shell_testing::DestroyFrame(frame);  // the windows go first
  ASSERT_TRUE(view);
  // Destroying the frame takes the view's window with it, while the view object itself remains and
  // reports no window.
  EXPECT_EQ(view->GetViewWindow(), nullptr);
  doc->UpdateViews(HINT_ERASE);  // nothing to draw on, nothing breaks
  // A forced close still removes the document once its frame is gone.
  EXPECT_TRUE(manager->CloseDocuments(true));
  EXPECT_TRUE(manager->GetDocuments().empty());
}

}  // namespace
