// The "Resize image" dialog and the Image Size command: the aspect ratio
// kept through width, height and scale, the methods offered by depth, the
// settings under "Resize Options" written only for accepted values, and the
// command resizing the image or the selection as one undo step.

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <string>

#include "base/Profile.h"
#include "editor/PictoravellDoc.h"
#include "editor/ResizeDialog.h"
#include "formats/ImageFile.h"
#include "imaging/FailLargeBlocks.h"
#include "resources/CommandIds.h"
#include "shell/ModalDialog.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/WxDialogScript.h"

namespace {

using namespace editor_testing;
using testing_support::TempDir;

// Builds an 8-bit image with a grey palette, then changes palette entry 1 so the palette is no
// longer a plain grey ramp; the nearest-neighbour test uses it as its indexed image.
CRasterImage Indexed(int w, int h) {
  CRasterImage image;
  image.Create(w, h, 8);
  SetGrayPalette(image);
  image.GetWritablePalette()[1].rgbRed = 200;  // not grey any more
  return image;
}

// With the aspect kept, typing into any one of the three boxes fills in the other two. For a 400 x
// 300 image: width 200 gives height 200*300/400 = 150 and scale 50; scale 150 gives 600 x 450;
// height 30 gives width 40 and scale 10.
TEST(ResizeDialog, KeepingTheAspectLinksWidthHeightAndScale) {
  ScopedStore store;
  struct Case {
    int edit;
    const char* typed;
    const char* width;
    const char* height;
    const char* scale;
  } cases[] = {
      {IDC_RESIZE_WIDTH, "200", "200", "150", "50"},
      {IDC_RESIZE_SCALE, "150", "600", "450", "150"},
      {IDC_RESIZE_HEIGHT, "30", "40", "30", "10"},
  };
  for (const Case& c : cases) {
    // The hook runs inside the modal dialog; whatever id it returns ends the dialog, so wxID_OK
    // here stands for an accepted dialog.
    CModalDialogHook hook([&](wxDialog& d) -> int {
      EXPECT_EQ(d.GetTitle(), "Resize image");
      Control<wxTextCtrl>(d, c.edit)->SetValue(c.typed);
      EXPECT_EQ(Control<wxTextCtrl>(d, IDC_RESIZE_WIDTH)->GetValue(), c.width);
      EXPECT_EQ(Control<wxTextCtrl>(d, IDC_RESIZE_HEIGHT)->GetValue(), c.height);
      EXPECT_EQ(Control<wxTextCtrl>(d, IDC_RESIZE_SCALE)->GetValue(), c.scale);
      return wxID_OK;
    });
    RESIZE_VALUES values;
    // RunResizeDialog returns true only when the dialog is accepted, and then fills `values` with
    // the sides shown in the boxes.
    ASSERT_TRUE(RunResizeDialog(nullptr, SolidImage(400, 300, 1, 2, 3), values));
    EXPECT_EQ(std::to_string(values.width), c.width);
    EXPECT_EQ(std::to_string(values.height), c.height);
  }
  // Accepted dialogs write the checkbox state, so after the loop the key holds 1 rather than the
  // -1 default for a missing key.
  EXPECT_EQ(GetProfileInt("Resize Options", "Maintain AspectRatio", -1), 1);
}

TEST(ResizeDialog, WithoutTheAspectTheScaleIsEmptyAndOffAndTheMethodIsStored) {
  ScopedStore store;
  CModalDialogHook hook([&](wxDialog& d) -> int {
    // wxCheckBox::SetValue sends no event, so the test builds the click event and sends it itself;
    // only then does the dialog's handler empty and disable the scale box.
    auto* keep = Control<wxCheckBox>(d, IDC_RESIZE_KEEP_ASPECT);
    keep->SetValue(false);
    wxCommandEvent click(wxEVT_CHECKBOX, IDC_RESIZE_KEEP_ASPECT);
    click.SetEventObject(keep);
    keep->ProcessWindowEvent(click);
    EXPECT_EQ(Control<wxTextCtrl>(d, IDC_RESIZE_SCALE)->GetValue(), "");
    EXPECT_FALSE(Control<wxTextCtrl>(d, IDC_RESIZE_SCALE)->IsEnabled());
    Control<wxTextCtrl>(d, IDC_RESIZE_WIDTH)->SetValue("123");
    // With the aspect unlinked, the height keeps 300 while the width changes to 123.
    EXPECT_EQ(Control<wxTextCtrl>(d, IDC_RESIZE_HEIGHT)->GetValue(), "300");
    // Radio buttons likewise send no event on SetValue, so this pick is also sent by hand. The
    // test expects bicubic to come back as method 3.
    auto* bicubic = Control<wxRadioButton>(d, IDC_RESIZE_BICUBIC);
    bicubic->SetValue(true);
    wxCommandEvent pick(wxEVT_RADIOBUTTON, IDC_RESIZE_BICUBIC);
    pick.SetEventObject(bicubic);
    bicubic->ProcessWindowEvent(pick);
    return wxID_OK;
  });
  RESIZE_VALUES values;
  ASSERT_TRUE(RunResizeDialog(nullptr, SolidImage(400, 300, 1, 2, 3), values));
  EXPECT_EQ(values.width, 123);
  EXPECT_EQ(values.height, 300);
  EXPECT_EQ(values.method, 3);
  EXPECT_EQ(GetProfileInt("Resize Options", "Maintain AspectRatio", -1), 0);
  EXPECT_EQ(GetProfileInt("Resize Options", "Interpolation Method", -1), 3);
}

TEST(ResizeDialog, IndexedImagesGetNearestNeighbourAndLeaveTheStoredMethod) {
  ScopedStore store;
  // A stored method of 2 and a preset of 4 in `values` show that an indexed image overrides both
  // without writing to the profile.
  WriteProfileInt("Resize Options", "Interpolation Method", 2);
  CModalDialogHook hook([&](wxDialog& d) -> int {
    EXPECT_TRUE(Control<wxRadioButton>(d, IDC_RESIZE_NEAREST)->GetValue());
    // The loop assumes the ids from IDC_RESIZE_LINEAR to IDC_RESIZE_NATURAL are consecutive; each
    // one must be disabled, leaving only nearest neighbour.
    for (int id = IDC_RESIZE_LINEAR; id <= IDC_RESIZE_NATURAL; ++id)
      EXPECT_FALSE(Control<wxRadioButton>(d, id)->IsEnabled()) << id;
    return wxID_OK;
  });
  RESIZE_VALUES values;
  values.method = 4;
  ASSERT_TRUE(RunResizeDialog(nullptr, Indexed(10, 10), values));
  // The result is 0 (nearest neighbour) while the stored 2 stays, so the next true-colour image
  // still gets the user's choice.
  EXPECT_EQ(values.method, 0);
  EXPECT_EQ(GetProfileInt("Resize Options", "Interpolation Method", -1), 2);
}

TEST(ResizeDialog, SidesOutside1To32767AreRefusedWithoutStoring) {
  // The bad inputs are zero, one past 32767, a negative number, text, and 65530, which fits 16
  // bits unsigned but not signed. 32767 is the largest int16_t, the type GetCanvasSize reports.
  for (const char* text : {"0", "32768", "-5", "abc", "65530"}) {
    // A fresh store for each input, so a value written by one round cannot hide a write in the
    // next.
    ScopedStore store;
    testing_support::DialogScript script;
    script.Run([](wxDialog&) {});
    // The script answers the refusal message with OK and records its text for the checks below.
    script.Answer(wxID_OK);
    CModalDialogHook hook([&](wxDialog& d) -> int {
      Control<wxCheckBox>(d, IDC_RESIZE_KEEP_ASPECT)->SetValue(false);
      Control<wxTextCtrl>(d, IDC_RESIZE_HEIGHT)->SetValue(text);
      return wxID_OK;
    });
    RESIZE_VALUES values;
    // The hook returns OK, yet the range check refuses the height, so the dialog reports failure
    // and writes nothing.
    EXPECT_FALSE(RunResizeDialog(nullptr, SolidImage(40, 30, 1, 2, 3), values)) << text;
    ASSERT_EQ(script.messages().size(), 1u) << text;
    EXPECT_EQ(script.messages()[0], "Please enter an integer between 1 and 32767.");
    EXPECT_EQ(GetProfileInt("Resize Options", "Maintain AspectRatio", -1), -1);
  }
  RESIZE_VALUES values;
  EXPECT_FALSE(RunResizeDialog(nullptr, CRasterImage(), values));  // no image: no dialog
}

TEST(ResizeImage, TheMenuCommandResizesImageOrSelectionAsOneStep) {
  ScopedStore store;
  DocumentWindowFixture f;
  TempDir dir;
  // A 40 x 30 image. Each case below replaces its frames, so the cases do not build on one
  // another.
  CPictoravellDoc* doc = OpenImageDocument(WriteBmp(dir, "r.bmp", SolidImage(40, 30, 9, 9, 9)));
  ASSERT_NE(doc, nullptr);
  struct Case {
    bool selection;
    bool animation;
    const char* width;
    int canvasW, canvasH, imageW, imageH, selectionW;
  } cases[] = {
      {false, false, "80", 80, 60, 80, 60, 0},    // the only frame takes the canvas along
      {true, false, "20", 40, 30, 40, 30, 20},    // the selection, from its top-left
      {false, true, "20", 40, 30, 20, 15, 0},     // a frame of an animation: the canvas stays
  };
  for (const Case& c : cases) {
    std::vector<CAnimFrame> frames{MakeFrame(SolidImage(40, 30, 9, 9, 9))};
    if (c.selection) {
      frames[0].m_selection = SolidImage(10, 8, 1, 1, 1);
      frames[0].m_rcSelection = Rect{5, 5, 15, 13};
    }
    if (c.animation) frames.push_back(MakeFrame(SolidImage(40, 30, 2, 2, 2)));
    doc->SetFrames(40, 30, frames, 0);
    // Clearing the modified mark here means any "modified" seen later comes from the resize alone.
    doc->Modify(false);
    // Cancel (Esc) leaves no step.
    {
      CModalDialogHook hook([&](wxDialog&) -> int { return wxID_CANCEL; });
      f.Command(ID_RESIZE_IMAGE);
    }
    // An undo position of -1 means no step is recorded; after the accepted resize it becomes 0,
    // which is exactly one step.
    EXPECT_EQ(doc->GetUndoPosition(), -1);
    EXPECT_FALSE(doc->IsModified());
    bool shown = false;
    {
      CModalDialogHook hook([&](wxDialog& d) -> int {
        shown = true;
        EXPECT_EQ(doc->GetCurrentFrame()->m_bBusy, 1);  // the frame is busy while the dialog is up
        Control<wxTextCtrl>(d, IDC_RESIZE_WIDTH)->SetValue(c.width);
        return wxID_OK;
      });
      f.Command(ID_RESIZE_IMAGE);
    }
    ASSERT_TRUE(shown);
    int16_t w = 0, h = 0;
    doc->GetCanvasSize(w, h);
    EXPECT_EQ(w, c.canvasW);
    EXPECT_EQ(h, c.canvasH);
    EXPECT_EQ(doc->GetCurrentFrame()->m_image.GetWidth(), c.imageW);
    EXPECT_EQ(doc->GetCurrentFrame()->m_image.GetHeight(), c.imageH);
    EXPECT_EQ(doc->GetCurrentFrame()->m_selection.GetWidth(), c.selectionW);
    if (c.selection) {
      EXPECT_EQ(doc->GetCurrentFrame()->m_rcSelection, (Rect{5, 5, 25, 21}));
    }
    EXPECT_EQ(doc->GetCurrentFrame()->m_bBusy, 0);
    std::string label;
    doc->GetUndoLabel(label);
    EXPECT_EQ(label, "Image Size Change");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetUndoPosition(), 0);
    // A single undo must bring back the canvas, the image and the selection together and clear the
    // modified mark, because the resize is recorded as one step.
    f.Command(ID_EDIT_UNDO);
    doc->GetCanvasSize(w, h);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(doc->GetCurrentFrame()->m_image.GetWidth(), 40);
    EXPECT_EQ(doc->GetCurrentFrame()->m_selection.GetWidth(), c.selection ? 10 : 0);
    EXPECT_FALSE(doc->IsModified());
  }
}

// A resize the program cannot do says why and leaves the document as it
// was (no "*", nothing to undo): a size over the picture limit (refused
// before anything is allocated) and one memory cannot hold (a block of more
// than a megabyte refused as on a full machine).
TEST(ResizeImage, ASizeThatCannotBeHadSaysWhyAndChangesNothing) {
  ScopedStore store;
  const struct {
    const char* width;
    const char* height;
    bool memoryShort;
    const char* message;
  } cases[] = {
      {"30000", "22500", false,
       "Image Size Change cannot be done: The picture is too large: 30000 x 22500 pixels need 1932 MB at 24 bits a "
       "pixel; this program holds at most 1024 MB a picture. Nothing was changed."},
      {"4000", "3000", true, "Not enough memory for Image Size Change; nothing was changed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    DocumentWindowFixture f;
    TempDir dir;
    CPictoravellDoc* doc = OpenImageDocument(WriteBmp(dir, "b8k.bmp", SolidImage(400, 300, 9, 90, 200)));
    ASSERT_NE(doc, nullptr);
    // Waits until the title loses the " *" mark from opening, so the check at the end can only
    // fail because of the resize.
    testing_support::PumpUntil([&] { return !f.frame->GetTitle().EndsWith(" *"); }, 1000);
    testing_support::RecordingMessageSink messages;
    bool shown = false;
    {
      // The failing allocator lives only inside this block, so it covers the command and not the
      // checks or the teardown.
      std::unique_ptr<CFailLargeBlocks> full(c.memoryShort ? new CFailLargeBlocks(1 << 20) : nullptr);
      CModalDialogHook hook([&](wxDialog& d) -> int {
        shown = true;
        Control<wxTextCtrl>(d, IDC_RESIZE_WIDTH)->SetValue(c.width);  // the aspect kept: the height follows
        EXPECT_EQ(Control<wxTextCtrl>(d, IDC_RESIZE_HEIGHT)->GetValue(), c.height);
        return wxID_OK;
      });
      f.Command(ID_RESIZE_IMAGE);
    }
    ASSERT_TRUE(shown);
    // Pumping lets the error message reach the recording sink; exactly one message is expected.
    testing_support::PumpFor(100);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].first, MESSAGE_ERROR);
    EXPECT_EQ(messages.messages[0].second, c.message);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(f.frame->GetTitle().EndsWith(" *")) << f.frame->GetTitle();
    EXPECT_FALSE(f.IsEnabled(ID_EDIT_UNDO));
    EXPECT_EQ(doc->GetUndoPosition(), -1);
    EXPECT_EQ(doc->GetCurrentFrame()->m_image.GetWidth(), 400);
    // The frame must be marked not busy again even though the resize failed.
    EXPECT_EQ(doc->GetCurrentFrame()->m_bBusy, 0);
  }
}

}  // namespace

namespace {

// The dialogs as the user sees them (only with PICTORAVELL_SCREENSHOT_DIR).
TEST(ResizeScreenshots, ResizeAndCanvasDialogs) {
  const char* out = std::getenv("PICTORAVELL_SCREENSHOT_DIR");
  // The test runs only when the environment variable names a folder to write to; otherwise it is
  // skipped.
  if (!out || !*out) GTEST_SKIP() << "PICTORAVELL_SCREENSHOT_DIR is not set";
  REQUIRE_TOOL("import");
  ScopedStore store;
  // Redraws the dialog and pumps events so it is painted, then has ImageMagick's import crop the
  // root window to the dialog's screen rectangle, given as WxH+X+Y.
  auto shoot = [&](wxDialog& d, const std::string& name) {
    d.Refresh();
    d.Update();
    testing_support::PumpFor(300);
    const wxRect r = d.GetScreenRect();
    const std::string crop = std::to_string(r.width) + "x" + std::to_string(r.height) + "+" +
                             std::to_string(r.x) + "+" + std::to_string(r.y);
    EXPECT_EQ(testing_support::RunCommand("import -window root -crop " + crop + " " +
                                          testing_support::ShellQuote(std::string(out) + "/" + name)),
              0);
  };
  CModalDialogHook hook([&](wxDialog& d) -> int {
    Control<wxTextCtrl>(d, IDC_RESIZE_WIDTH)->SetValue("3000");
    shoot(d, "resize-dialog.png");
    // Cancelling after the shot stores nothing, and RunResizeDialog then returns false.
    return wxID_CANCEL;
  });
  RESIZE_VALUES values;
  EXPECT_FALSE(RunResizeDialog(nullptr, SolidImage(6000, 4000, 1, 2, 3), values));
}

}  // namespace
