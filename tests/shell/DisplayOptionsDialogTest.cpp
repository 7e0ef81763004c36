// The Display Options dialog and its preview: the preview's pixels, the
// dialog driven through its controls, Cancel and OK, the main frame's
// command, and a screenshot.

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/radiobut.h>

#include "imaging/DisplayOptions.h"
#include "base/Profile.h"
#include "imaging/RasterImage.h"
#include "imaging/SampleBall.h"
#include "resources/CommandIds.h"
#include "shell/ColorChooser.h"
#include "shell/DisplayOptionsDlg.h"
#include "shell/ModalDialog.h"
#include "shell/UiTheme.h"
#include "tests/shell/PaintTestSupport.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using paint_testing::PixelAt;
using testing_support::PumpFor;
using testing_support::PumpUntil;

// kAround differs from every other colour the preview is expected to draw, so any pixel the
// preview leaves to the window colour shows up as exactly kAround.
const wxColour kBlack(0, 0, 0), kWhite(255, 255, 255);
const wxColour kAround(200, 220, 240);

// Each test runs against an empty in-memory profile store, with the display options reloaded from
// it. TearDown puts back the store that was installed before and reloads again, so options a test
// stores never reach the next test. m_theme keeps a fixed UI theme in place for the whole test.
class DisplayOptionsDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // InstallProfileStore hands back the store it replaces, and m_previous keeps it for TearDown.
    // LoadDisplayOptions has to run after the install, so the current options come from the new,
    // empty store.
    m_previous = InstallProfileStore(MakeMemoryProfileStore());
    LoadDisplayOptions();
  }
  void TearDown() override {
    InstallProfileStore(std::move(m_previous));
    LoadDisplayOptions();
  }
  std::unique_ptr<IProfileStore> m_previous;
  CFixedUiTheme m_theme;
};

// Renders the sample ball on its own at size x size and reads the RGB of pixel (x, y), at 3 bytes
// per pixel in the row. Comparing this pixel with the preview's pixel checks that the preview
// copies the ball unchanged into its image rectangle. Preview (80, 80) is ball (60, 60), because
// the rectangle starts at (20, 20).
wxColour BallPixel(int size, int x, int y) {
  const CRasterImage ball = MakeSampleBallImage(size, size, true, 0);
  const uint8_t* p = ball.GetRow(y) + 3 * x;
  return wxColour(p[0], p[1], p[2]);
}

// A 160 x 160 preview: the image rectangle is 120 x 120 at (20, 20), the
// ball's radius 40 around (80, 80).
TEST_F(DisplayOptionsDialog, PreviewPixelsAtCentreRimAndOutside) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "preview");
  auto* panel = new wxPanel(frame);
  auto* preview = new CDisplayPreviewCtrl(panel, IDC_DISPLAY_PREVIEW, wxPoint(0, 0), wxSize(160, 160));
  EXPECT_EQ(CDisplayPreviewCtrl::BallRect(wxSize(160, 160)), wxRect(20, 20, 120, 120));
  // Both cases fit a square of three quarters of the shorter side, centred with integer division.
  // For 200 x 100: 100 * 3 / 4 = 75, (200 - 75) / 2 = 62 and (100 - 75) / 2 = 12.
  EXPECT_EQ(CDisplayPreviewCtrl::BallRect(wxSize(200, 100)), wxRect(62, 12, 75, 75));
  // Only the window colour is changed from the default options. The defaults are what give the
  // checkerboard, the border and the shadow checked below.
  DISPLAY_OPTIONS o;
  o.windowColor = MakeRGBQuad(kAround.Red(), kAround.Green(), kAround.Blue());
  preview->SetOptions(o);
  wxImage image = RenderToImage(*preview);
  paint_testing::SaveForLooking(image, "display-preview.png");

  EXPECT_PIXEL(image, 80, 80, BallPixel(120, 60, 60));
  EXPECT_PIXEL(image, 80, 80, wxColour(181, 255, 255));  // worked out by hand: light segment, N = 53
  // The preview's (120, 80) is ball pixel (100, 60), 40 to the right of the centre.
  EXPECT_PIXEL(image, 120, 80, BallPixel(120, 100, 60));  // on the rim (x = radius)
  // Inside the image rectangle, off the ball: the checkerboard from the
  // rectangle's corner, 16-pixel cells.
  EXPECT_PIXEL(image, 25, 25, wxColour(192, 192, 255));
  // The cells count from the rectangle's corner at (20, 20). Cell (0, 0) and cell (16, 16) have
  // the (192, 192, 255) colour, and cell (16, 0) is white. For (25, 25) the offsets are (5, 5),
  // and (5 ^ 5) & 16 = 0.
  EXPECT_PIXEL(image, 20 + 16, 20, kWhite);
  EXPECT_PIXEL(image, 20 + 16, 20 + 16, wxColour(192, 192, 255));
  EXPECT_PIXEL(image, 121, 80, kWhite);  // just past the rim: cell (101 ^ 60) & 16 = 16
  // Around: window colour, the border just outside, the stipple with parity 0.
  EXPECT_PIXEL(image, 5, 5, kAround);
  // The image rectangle covers 20..139 on both axes. The border therefore lies on 19 and 140, one
  // pixel outside.
  EXPECT_PIXEL(image, 19, 19, kBlack);
  EXPECT_PIXEL(image, 140, 140, kBlack);
  // The shadow strip to the right starts three rows below the rectangle's top, at y = 23. Within
  // the strip a pixel is black only when x + y is even. Point (144, 144) lies past both strips.
  EXPECT_PIXEL(image, 141, 23, kBlack);   // (141 + 23) even
  EXPECT_PIXEL(image, 142, 23, kAround);  // odd
  EXPECT_PIXEL(image, 141, 22, kAround);  // above the strip
  EXPECT_PIXEL(image, 23, 141, kBlack);   // the bottom strip starts at left + 3
  EXPECT_PIXEL(image, 24, 141, kAround);
  EXPECT_PIXEL(image, 21, 141, kAround);  // even, but left of the strip
  EXPECT_PIXEL(image, 144, 144, kAround);

  // Solid and window modes; no border, no shadow.
  o.nTransparency = TRANSPARENCY_SOLID;
  // In solid mode, with border and shadow off, the rectangle takes solidColor and the ball pixel
  // stays the same. The border and stipple pixels fall back to the window colour.
  o.solidColor = MakeRGBQuad(10, 200, 30);
  o.bDrawBorder = o.bDrawShadow = 0;
  preview->SetOptions(o);
  image = RenderToImage(*preview);
  EXPECT_PIXEL(image, 25, 25, wxColour(10, 200, 30));
  EXPECT_PIXEL(image, 80, 80, wxColour(181, 255, 255));
  EXPECT_PIXEL(image, 19, 19, kAround);
  EXPECT_PIXEL(image, 141, 23, kAround);
  // Window mode fills the rectangle off the ball with the window colour.
  o.nTransparency = TRANSPARENCY_WINDOW;
  preview->SetOptions(o);
  EXPECT_PIXEL(RenderToImage(*preview), 25, 25, kAround);
  // A control too small for a ball is all window colour.
  EXPECT_PIXEL(RenderToImage(*preview, wxSize(1, 1)), 0, 0, kAround);

  // The animation: 5 degrees a step, wrapping at 360, driven by its timer.
  preview->SetAngle(355);
  // 355 + 5 = 360 wraps to 0.
  preview->Step();
  EXPECT_EQ(preview->GetAngle(), 0);
  preview->StartAnimation();
  // PumpUntil processes events for up to 3000 ms until the angle reaches 10. That needs at least
  // two timer steps from 0.
  EXPECT_TRUE(PumpUntil([&] { return preview->GetAngle() >= 10; }, 3000));
  // The animation is stopped before the frame is destroyed, so the timer is idle while the control
  // goes away. PumpFor(20) lets the pending frame destruction run.
  preview->StopAnimation();
  frame->Destroy();
  PumpFor(20);
}

// SetValue on a wxCheckBox does not send an event. The helper therefore builds the wxEVT_CHECKBOX
// event a click would send and processes it on the box, so the dialog's handler runs. A failed
// ASSERT_TRUE here returns only from this helper.
void Check(wxDialog& d, int id, bool value) {
  auto* box = dynamic_cast<wxCheckBox*>(d.FindWindow(id));
  ASSERT_TRUE(box);
  box->SetValue(value);
  wxCommandEvent e(wxEVT_CHECKBOX, id);
  e.SetEventObject(box);
  e.SetInt(value);
  box->ProcessWindowEvent(e);
}

// This works the same way as Check, for a radio button: it sends a selection event with int 1.
void Choose(wxDialog& d, int id) {
  auto* radio = dynamic_cast<wxRadioButton*>(d.FindWindow(id));
  ASSERT_TRUE(radio);
  radio->SetValue(true);
  wxCommandEvent e(wxEVT_RADIOBUTTON, id);
  e.SetEventObject(radio);
  e.SetInt(1);
  radio->ProcessWindowEvent(e);
}

TEST_F(DisplayOptionsDialog, ControlsShowAndEditTheRecordAndCancelKeepsTheStoredOptions) {
  DISPLAY_OPTIONS stored;
  stored.bDrawShadow = 0;
  stored.nTransparency = TRANSPARENCY_SOLID;
  stored.solidColor = MakeRGBQuad(1, 2, 3);
  SetDisplayOptions(stored);

  RGBQUAD next = MakeRGBQuad(50, 60, 70);
  // `next` is captured by reference, so each later assignment to it becomes the colour the next
  // chooser call reports as accepted.
  CColorChooserOverride chooser([&](wxWindow*, RGBQUAD& c) {
    c = next;
    return true;
  });
  // The hook gets the dialog instead of a modal loop, and its return value ends the dialog.
  // Returning wxID_CANCEL makes EditDisplayOptions return false.
  CModalDialogHook hook([&](wxDialog& dialog) -> int {
    auto& d = dynamic_cast<CDisplayOptionsDlg&>(dialog);
    EXPECT_EQ(d.GetTitle(), "Display Options");
    EXPECT_TRUE(dynamic_cast<wxCheckBox*>(d.FindWindow(IDC_SHOW_BORDER))->GetValue());
    EXPECT_FALSE(dynamic_cast<wxCheckBox*>(d.FindWindow(IDC_SHOW_SHADOW))->GetValue());
    EXPECT_TRUE(dynamic_cast<wxRadioButton*>(d.FindWindow(IDC_USE_SOLID))->GetValue());
    RGBQUAD c;
    EXPECT_TRUE(dynamic_cast<CColorBox*>(d.FindWindow(IDC_SOLID_BOX))->GetColor(&c));
    EXPECT_EQ(c, MakeRGBQuad(1, 2, 3));
    EXPECT_TRUE(d.GetPreview()->IsAnimating());

    Check(d, IDC_SHOW_BORDER, false);
    EXPECT_EQ(d.GetPreview()->GetOptions().bDrawBorder, 0);
    Choose(d, IDC_USE_CHECKERBOARD);
    EXPECT_EQ(d.GetPreview()->GetOptions().nTransparency, TRANSPARENCY_CHECKERBOARD);
    // A new solid colour while the checkerboard shows: the preview is not
    // repainted; switching to the solid colour shows it.
    const int repaints = d.GetPreview()->GetRepaintRequests();
    d.ChooseBoxColor(IDC_SOLID_BOX);
    EXPECT_EQ(d.GetPreview()->GetRepaintRequests(), repaints);
    EXPECT_EQ(d.GetValues().solidColor, next);
    Choose(d, IDC_USE_SOLID);
    EXPECT_EQ(d.GetPreview()->GetOptions().solidColor, next);
    // The window background colour always repaints.
    next = MakeRGBQuad(9, 9, 9);
    d.ChooseBoxColor(IDC_BKCOLOR_BOX);
    EXPECT_EQ(d.GetPreview()->GetRepaintRequests(), repaints + 2);
    // A click on a box runs the chooser too.
    next = MakeRGBQuad(77, 77, 77);
    // A left-button-down on a colour box opens the chooser, just as ChooseBoxColor does.
    wxWindow* checker1 = d.FindWindow(IDC_CHECKER1_BOX);
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.SetEventObject(checker1);
    checker1->ProcessWindowEvent(click);
    EXPECT_EQ(d.GetValues().checkerColor1, next);
    return wxID_CANCEL;
  });
  EXPECT_FALSE(EditDisplayOptions(nullptr));
  EXPECT_EQ(hook.GetCalls(), 1);
  DISPLAY_OPTIONS after;
  GetDisplayOptions(after);
  // After Cancel the stored record and the profile key written at 140 still hold the values from
  // before the dialog.
  EXPECT_EQ(after.solidColor, MakeRGBQuad(1, 2, 3));
  EXPECT_EQ(after.bDrawBorder, 1);
  EXPECT_EQ(after.nTransparency, TRANSPARENCY_SOLID);
  EXPECT_EQ(GetProfileInt("Display options", "Solid color - red", -1), 1);
}

TEST_F(DisplayOptionsDialog, OkStoresTheEditedRecordAndDefaultRestoresTheDefaults) {
  CModalDialogHook hook([&](wxDialog& dialog) -> int {
    auto& d = dynamic_cast<CDisplayOptionsDlg&>(dialog);
    // After OK, both the current options and the profile keys carry the edited shadow and
    // transparency.
    Check(d, IDC_SHOW_SHADOW, false);
    Choose(d, IDC_USE_WINDOW_COLOR);
    return wxID_OK;
  });
  EXPECT_TRUE(EditDisplayOptions(nullptr));
  DISPLAY_OPTIONS o;
  GetDisplayOptions(o);
  EXPECT_EQ(o.bDrawShadow, 0);
  EXPECT_EQ(o.nTransparency, TRANSPARENCY_WINDOW);
  EXPECT_EQ(GetProfileInt("Display options", "Draw shadow", -1), 0);
  EXPECT_EQ(GetProfileInt("Display options", "Transparency", -1), 2);

  CModalDialogHook defaults([&](wxDialog& dialog) -> int {
    auto& d = dynamic_cast<CDisplayOptionsDlg&>(dialog);
    // Pressing Default resets the controls and the preview's options to the defaults: shadow on,
    // checkerboard, and checker colour 1 of (192, 192, 255). OK then stores those defaults.
    wxCommandEvent press(wxEVT_BUTTON, IDC_DISPLAY_DEFAULT);
    press.SetEventObject(d.FindWindow(IDC_DISPLAY_DEFAULT));
    d.FindWindow(IDC_DISPLAY_DEFAULT)->ProcessWindowEvent(press);
    EXPECT_TRUE(dynamic_cast<wxCheckBox*>(d.FindWindow(IDC_SHOW_SHADOW))->GetValue());
    EXPECT_TRUE(dynamic_cast<wxRadioButton*>(d.FindWindow(IDC_USE_CHECKERBOARD))->GetValue());
    RGBQUAD c;
    dynamic_cast<CColorBox*>(d.FindWindow(IDC_CHECKER1_BOX))->GetColor(&c);
    EXPECT_EQ(c, MakeRGBQuad(192, 192, 255));
    EXPECT_EQ(d.GetPreview()->GetOptions().nTransparency, TRANSPARENCY_CHECKERBOARD);
    return wxID_OK;
  });
  EXPECT_TRUE(EditDisplayOptions(nullptr));
  GetDisplayOptions(o);
  EXPECT_EQ(o.bDrawShadow, 1);
  EXPECT_EQ(o.nTransparency, TRANSPARENCY_CHECKERBOARD);
}

TEST_F(DisplayOptionsDialog, TheMainFramesCommandRunsItAndTheScreenShowsThePreview) {
  shell_testing::FrameFixture f;
  wxUpdateUIEvent update(ID_DISPLAY_OPTIONS);
  update.SetEventObject(f.frame);
  f.frame->ProcessWindowEvent(update);
  // GetSetEnabled shows that some handler answered the update event. GetEnabled shows that the
  // handler enabled the command.
  EXPECT_TRUE(update.GetSetEnabled() && update.GetEnabled());

  CModalDialogHook hook([&](wxDialog& dialog) -> int {
    auto& d = dynamic_cast<CDisplayOptionsDlg&>(dialog);
    // The test waits until the dialog is on screen and gives it 300 ms to paint before capturing.
    EXPECT_TRUE(PumpUntil([&] { return d.IsShownOnScreen(); }));
    PumpFor(300);
    // What the screen shows of the preview is what Render draws (the
    // animation stopped first so both see the same angle).
    d.GetPreview()->StopAnimation();
    d.GetPreview()->SetAngle(40);
    // The screen capture and RenderToImage must agree on every pixel. `differing` counts the
    // pixels where they do not.
    const wxImage shown = paint_testing::CaptureWindow(d.GetPreview());
    const wxImage rendered = RenderToImage(*d.GetPreview());
    int differing = 0;
    for (int y = 0; y < shown.GetHeight(); ++y)
      for (int x = 0; x < shown.GetWidth(); ++x) differing += PixelAt(shown, x, y) != PixelAt(rendered, x, y);
    EXPECT_EQ(differing, 0);
    // A screenshot is taken only when the variable is set and not empty. The crop geometry is
    // WIDTHxHEIGHT+X+Y of the dialog's screen rectangle, and the output path is shell-quoted. The
    // command must exit with 0.
    const char* dir = std::getenv("PICTORAVELL_SCREENSHOT_DIR");
    if (dir && *dir) {
      const wxRect r = d.GetScreenRect();
      const std::string crop = std::to_string(r.width) + "x" + std::to_string(r.height) + "+" +
                               std::to_string(r.x) + "+" + std::to_string(r.y);
      EXPECT_EQ(testing_support::RunCommand("import -window root -crop " + crop + " " +
                                            testing_support::ShellQuote(std::string(dir) + "/display-options.png")),
                0);
    }
    // Unchecking the border before OK shows, through the stored bDrawBorder of 0, that the menu
    // command stores what the dialog returns.
    Check(d, IDC_SHOW_BORDER, false);
    return wxID_OK;
  });
  // The command is sent to the frame as a menu event, as a menu or toolbar click would send it.
  wxCommandEvent command(wxEVT_MENU, ID_DISPLAY_OPTIONS);
  command.SetEventObject(f.frame);
  f.frame->ProcessWindowEvent(command);
  EXPECT_EQ(hook.GetCalls(), 1);
  DISPLAY_OPTIONS o;
  GetDisplayOptions(o);
  EXPECT_EQ(o.bDrawBorder, 0);
}

}  // namespace
