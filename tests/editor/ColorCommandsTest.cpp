// The colour commands of image windows, run from the menu as a user does:
// the colour modes with their dialogs (results checked against the core
// conversions, one undo step each), the palette options' rules and refusals,
// Count Colors and Remove Unused Colors against independent counts, palette
// files written by another program, Save Color Palette, and the quality of
// the adaptive conversion against ImageMagick and pngquant.

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <cstring>
#include <filesystem>
#include <set>
#include <wx/filedlg.h>
#include <sys/stat.h>

#include "base/Profile.h"
#include "editor/ColorOptionsDialogs.h"
#include "editor/ColorPickerDialog.h"
#include "editor/EditPaletteDialog.h"
#include "shell/ImagePreviewCtrl.h"
#include "shell/ColorBox.h"
#include "shell/ColorChooser.h"
#include "formats/ImageFile.h"
#include "formats/PaletteFile.h"
#include "imaging/ColorConversion.h"
#include "imaging/Filters.h"
#include "imaging/PixelAccess.h"
#include "imaging/Quantizer.h"
#include "imaging/StandardPalettes.h"
#include "resources/CommandIds.h"
#include "shell/ModalDialog.h"
#include "shell/PaletteFileDialog.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/WxDialogScript.h"
#include "tests/support/WxFileChooser.h"

namespace {

using namespace editor_testing;
using testing_support::DialogScript;
using testing_support::PumpUntil;
using testing_support::RecordingMessageSink;
using testing_support::TempDir;

// Writes the image as a one-frame file under the temporary folder, replacing any file of that
// name, and returns the full path so the caller can open it as a document or hand it to other
// programs.
std::string WriteImage(const TempDir& dir, const std::string& name, const CRasterImage& image) {
  CImageFileRequest request;
  request.m_strFileName = (dir.path() / name).string();
  // The request holds the size as 16-bit numbers, so the width and height are narrowed here; the
  // test pictures are a few hundred pixels a side, or 1024x768 for the photograph.
  request.m_nWidth = static_cast<int16_t>(image.GetWidth());
  request.m_nHeight = static_cast<int16_t>(image.GetHeight());
  request.m_frames.push_back(MakeFrame(image));
  // EXPECT rather than ASSERT because an ASSERT can only be used in a function returning void; a
  // failed write is recorded and the path is still returned.
  EXPECT_EQ(WriteImageFile(&request, OVERWRITE_REPLACE, nullptr, nullptr), IMAGEIO_OK);
  return request.m_strFileName;
}

// Reads the first frame of an image file; a read error or a file without frames gives an empty
// image, which the quality comparison checks with IsEmpty before use.
CRasterImage ReadImage(const std::string& path) {
  CImageFileRequest request;
  request.m_strFileName = path;
  if (ReadImageFile(&request) != IMAGEIO_OK || request.m_frames.empty()) return {};
  return request.m_frames[0].m_image;
}

// The colour of pixel (x, y), whatever the depth.
RGBQUAD ColorAt(const CRasterImage& image, int x, int y) {
  const uint8_t* row = image.GetRow(y);
  // RGBQUAD's members run blue, green, red, reserved, so the bytes are reversed into it and
  // row[3*x] becomes rgbRed.
  if (image.GetBitsPerPixel() == 24) return RGBQUAD{row[3 * x + 2], row[3 * x + 1], row[3 * x], 0};  // rows hold red, green, blue
  // Any other depth is indexed: the getter for that depth pulls pixel x's palette index out of the
  // packed row, and the colour comes from the image's own palette.
  const int index = GetPixelGetter(image.GetBitsPerPixel())(row, static_cast<int16_t>(x));
  return image.GetPalette()[index];
}

// Same size, depth, pixels and (for indexed images) used palette colours.
::testing::AssertionResult SameColors(const CRasterImage& a, const CRasterImage& b) {
  // Depth must match too, so a 24-bit image never equals an 8-bit one with the same colours;
  // within a depth pixels are compared by colour through ColorAt, not by index, so two indexed
  // images holding the same colours at different palette positions still pass.
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetBitsPerPixel() != b.GetBitsPerPixel())
    return ::testing::AssertionFailure() << a.GetWidth() << "x" << a.GetHeight() << "x" << a.GetBitsPerPixel()
                                         << " vs " << b.GetWidth() << "x" << b.GetHeight() << "x"
                                         << b.GetBitsPerPixel();
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x) {
      const RGBQUAD p = ColorAt(a, x, y), q = ColorAt(b, x, y);
      // The reserved byte is left out: only red, green and blue decide equality, and the first
      // differing pixel is named in the failure.
      if (p.rgbRed != q.rgbRed || p.rgbGreen != q.rgbGreen || p.rgbBlue != q.rgbBlue)
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << " differs";
    }
  return ::testing::AssertionSuccess();
}

// Peak signal-to-noise ratio in decibels over all three channels; higher means closer to the
// original. Both images are read through ColorAt, so an indexed result can be measured against a
// 24-bit original of the same size.
double Psnr(const CRasterImage& original, const CRasterImage& converted) {
  double sum = 0;
  for (int y = 0; y < original.GetHeight(); ++y)
    for (int x = 0; x < original.GetWidth(); ++x) {
      const RGBQUAD p = ColorAt(original, x, y), q = ColorAt(converted, x, y);
      for (int d : {p.rgbRed - q.rgbRed, p.rgbGreen - q.rgbGreen, p.rgbBlue - q.rgbBlue}) sum += double(d) * d;
    }
  // Mean squared error per channel: the squared differences summed over width*height pixels times
  // 3 channels. If every channel of every pixel is off by 1, mse is 1 and the result is
  // 10*log10(65025), about 48.1 dB.
  const double mse = sum / (3.0 * original.GetWidth() * original.GetHeight());
  // Identical images give mse 0, whose logarithm would be infinite, so 99 dB stands for an exact
  // match.
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// A settings store of its own for each test.
class ScopedMemoryProfile {
 public:
  // InstallProfileStore hands back the store it replaces; it is kept here so the destructor can
  // put it back, leaving the next test the settings store it had before.
  ScopedMemoryProfile() : m_previous(InstallProfileStore(MakeMemoryProfileStore())) {}
  ~ScopedMemoryProfile() { InstallProfileStore(std::move(m_previous)); }

 private:
  std::unique_ptr<IProfileStore> m_previous;
};

// Looks up a dialog child by id and type; a missing control or one of another class gives null,
// and the failure names the id so the log shows which control was not found.
template <typename T>
T* Control(wxDialog& d, int id) {
  T* control = dynamic_cast<T*>(d.FindWindow(id));
  EXPECT_TRUE(control) << "control " << id;
  return control;
}

// Setting a radio button's value in code raises no event in wxWidgets, so the selection event is
// sent by hand; without it the dialog's handlers would not update the count and the enabled
// buttons as a user's click does.
void Click(wxDialog& d, int id) {
  auto* radio = Control<wxRadioButton>(d, id);
  radio->SetValue(true);
  wxCommandEvent event(wxEVT_RADIOBUTTON, id);
  event.SetEventObject(radio);
  radio->GetEventHandler()->ProcessEvent(event);
}

// The same for the kind list: SetSelection is silent, so a choice event carrying the new index in
// its int is processed to run the dialog's handler.
void ChooseKind(wxDialog& d, int kind) {
  auto* list = Control<wxChoice>(d, IDC_PALETTE_KIND);
  list->SetSelection(kind);
  wxCommandEvent event(wxEVT_CHOICE, IDC_PALETTE_KIND);
  event.SetEventObject(list);
  event.SetInt(kind);
  list->GetEventHandler()->ProcessEvent(event);
}

// Sets the palette options in the dialog and answers OK.
ModalDialogHook PaletteOptions(int kind, int depthButton, int ditherButton, const std::string& count = "") {
  // The kind is chosen first because choosing one rewrites the count and which depth and dither
  // buttons are enabled, as the rules test below shows; the depth, an optional typed count and the
  // dither are then set on top of it before OK is answered.
  return [=](wxDialog& d) {
    EXPECT_EQ(d.GetId(), IDD_PALETTE_OPTIONS);
    ChooseKind(d, kind);
    Click(d, depthButton);
    if (!count.empty()) Control<wxTextCtrl>(d, IDC_PALETTE_COUNT)->SetValue(count);
    Click(d, ditherButton);
    return wxID_OK;
  };
}

// Fixture for the colour commands: each test gets its own memory settings store, a document
// window, a temporary folder and, after Open, the document under test.
class ColorCommands : public ::testing::Test {
 protected:
  // Writes the image under the given name and opens it as a document; a failed open leaves doc
  // null once the ASSERT ends this helper.
  void Open(const CRasterImage& image, const std::string& name = "picture.bmp") {
    doc = OpenImageDocument(WriteImage(dir, name, image));
    ASSERT_TRUE(doc);
  }
  // A reference into the current frame: it follows every command, so tests copy it (gray, full)
  // when they need the state from before one.
  const CRasterImage& Image() { return doc->GetCurrentFrame()->m_image; }
  size_t Steps() { return doc->GetUndoSteps().size(); }
  // GetUndoLabel fills the string with the name of the newest undo step, which each test compares
  // with the command it just ran.
  std::string UndoLabel() {
    std::string label;
    doc->GetUndoLabel(label);
    return label;
  }

  // A member so it can use the fixture's document, window and folder, and so its ASSERTs end the
  // comparison for one picture without ending the loop over the others.
  void QuantiseAgainstPeerTools(const std::string& photo, const std::string& name);

  // Declared before the window fixture so the memory store is in place when the window is made and
  // still in place while it is torn down; members are built in this order and destroyed in
  // reverse.
  ScopedMemoryProfile profile;
  DocumentWindowFixture f;
  TempDir dir;
  CPictoravellDoc* doc = nullptr;
};

TEST_F(ColorCommands, GrayscaleFullColorAndInvertMatchTheCoreAndRecordOneStepEach) {
  const CRasterImage picture = testing_support::MakeTestPicture(48, 32);
  Open(picture);
  // The starting state: converting to full colour, removing unused colours and saving a palette
  // are not offered, while grayscale is.
  EXPECT_FALSE(f.IsEnabled(ID_CONVERT_TO_FULL_COLOR));
  EXPECT_FALSE(f.IsEnabled(ID_REMOVE_UNUSED_COLORS));
  EXPECT_FALSE(f.IsEnabled(ID_SAVE_PALETTE));
  ASSERT_TRUE(f.IsEnabled(ID_CONVERT_TO_GRAYSCALE));

  // Each command is checked against the core conversion run on the state before it, so the menu
  // path must give exactly the core's pixels.
  f.Command(ID_CONVERT_TO_GRAYSCALE);
  EXPECT_TRUE(SameColors(Image(), ConvertToGrayscale(picture)));
  EXPECT_EQ(Steps(), 1u);
  EXPECT_EQ(UndoLabel(), "Convert To Grayscale");
  // Once the image is gray, Grayscale is greyed out and Remove Unused Colors becomes available.
  EXPECT_FALSE(f.IsEnabled(ID_CONVERT_TO_GRAYSCALE));
  EXPECT_TRUE(f.IsEnabled(ID_REMOVE_UNUSED_COLORS));
  // Already gray: nothing changes and no step is added.
  f.Command(ID_CONVERT_TO_GRAYSCALE);
  EXPECT_EQ(Steps(), 1u);

  const CRasterImage gray = Image();
  f.Command(ID_CONVERT_TO_FULL_COLOR);
  EXPECT_TRUE(SameColors(Image(), ConvertTo24Bit(gray)));
  EXPECT_EQ(Image().GetBitsPerPixel(), 24);
  EXPECT_EQ(UndoLabel(), "Convert To Full Color");

  const CRasterImage full = Image();
  f.Command(ID_INVERT_COLORS);
  EXPECT_TRUE(SameColors(Image(), InvertColors(full)));
  EXPECT_EQ(UndoLabel(), "Invert Colors");
  // Three steps by now, grayscale, full colour and invert; the repeated grayscale added none.
  EXPECT_EQ(Steps(), 3u);
  // Inverting back gives the colours exactly: the step keeps no pixels.
  EXPECT_TRUE(doc->GetUndoSteps().back().IsThinned());

  // Three undos take back all three steps, the thinned invert included, and must give the first
  // picture's colours exactly.
  f.Command(ID_EDIT_UNDO);
  f.Command(ID_EDIT_UNDO);
  f.Command(ID_EDIT_UNDO);
  EXPECT_TRUE(SameColors(Image(), picture));
}

TEST_F(ColorCommands, IndexedColorFromTheMenuFollowsItsDialog) {
  const CRasterImage picture = testing_support::MakeTestPicture(64, 40, 7);
  Open(picture);
  // Each case names the dialog choices and the depth the result must have.
  struct Case {
    const char* name;
    int kind, depthButton, ditherButton;
    int bits;
  };
  const Case cases[] = {
      {"adaptive 256 diffusion", PALETTE_ADAPTIVE, IDC_PALETTE_DEPTH_8, IDC_DITHER_DIFFUSION, 8},
      {"adaptive 16 none", PALETTE_ADAPTIVE, IDC_PALETTE_DEPTH_4, IDC_DITHER_NONE, 4},
      {"uniform 216 none", PALETTE_UNIFORM, IDC_PALETTE_DEPTH_8, IDC_DITHER_NONE, 8},
      {"extended uniform 16 diffusion", PALETTE_EXTENDED_UNIFORM, IDC_PALETTE_DEPTH_4, IDC_DITHER_DIFFUSION, 4},
      {"web pattern", PALETTE_WEB, IDC_PALETTE_DEPTH_8, IDC_DITHER_PATTERN, 8},
      {"uniform 8 pattern", PALETTE_UNIFORM, IDC_PALETTE_DEPTH_4, IDC_DITHER_PATTERN, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The hook answers the palette dialog with the case's choices and is gone before the checks;
      // one call proves the dialog was shown exactly once.
      CModalDialogHook hook(PaletteOptions(c.kind, c.depthButton, c.ditherButton));
      f.Command(ID_CONVERT_TO_INDEXED);
      EXPECT_EQ(hook.GetCalls(), 1);
    }
    std::array<RGBQUAD, 256> palette{};
    CRasterImage expected;
    const bool pattern = c.ditherButton == IDC_DITHER_PATTERN;
    // The colour count the dialog implies: 4 bits means 16 colours, or 8 for Uniform, and 8 bits
    // means 256. So "uniform 8 pattern" wants 8 and takes the 8-colour pattern conversion, while
    // "web pattern" wants 256 and takes the 216-colour cube.
    const int wanted = c.depthButton == IDC_PALETTE_DEPTH_4 ? (c.kind == PALETTE_UNIFORM ? 8 : 16) : 256;
    // Pattern dithering ignores the kind and goes to a fixed palette; Adaptive builds its palette
    // from the picture's own pixels; the other kinds build a standard palette of the wanted size.
    // The last two map with diffusion only when that button was chosen.
    if (pattern) {
      expected = wanted <= 16 ? ConvertTo8Colors(picture) : ConvertToCube216(picture);
    } else if (c.kind == PALETTE_ADAPTIVE) {
      CPixelSource source(2);
      source.AddImage(&picture);
      const int count = BuildOptimalPalette(source, palette.data(), wanted, 8);
      expected = MapToPalette(picture, count, palette.data(), c.ditherButton == IDC_DITHER_DIFFUSION);
    } else {
      const int count = BuildPaletteOfKind(c.kind, wanted, palette.data());
      expected = MapToPalette(picture, count, palette.data(), c.ditherButton == IDC_DITHER_DIFFUSION);
    }
    EXPECT_EQ(Image().GetBitsPerPixel(), c.bits);
    EXPECT_TRUE(SameColors(Image(), expected));
    EXPECT_EQ(Steps(), 1u);
    EXPECT_EQ(UndoLabel(), "Convert To Indexed Color");
    // Undo must restore the picture, and clearing the history makes Steps() start from zero in the
    // next case, so every case can expect exactly one step.
    f.Command(ID_EDIT_UNDO);
    EXPECT_TRUE(SameColors(Image(), picture));
    doc->ClearUndoHistory();
  }
  // Cancel changes nothing and records nothing.
  {
    // Cancel answers both the indexed and the bitmap dialog; two calls prove both were shown, and
    // no step with unchanged pixels proves neither command acted.
    CModalDialogHook hook([](wxDialog&) { return wxID_CANCEL; });
    f.Command(ID_CONVERT_TO_INDEXED);
    f.Command(ID_CONVERT_TO_BITMAP);
    EXPECT_EQ(hook.GetCalls(), 2);
  }
  EXPECT_EQ(Steps(), 0u);
  EXPECT_TRUE(SameColors(Image(), picture));
}

TEST_F(ColorCommands, BitmapFromTheMenuFollowsItsDialog) {
  const CRasterImage picture = testing_support::MakeTestPicture(40, 30, 3);
  Open(picture);
  // Each bitmap button paired with the dither number it is stored under in the settings.
  const std::pair<int, int> modes[] = {{IDC_BITMAP_THRESHOLD, 0}, {IDC_BITMAP_DIFFUSION, 1}, {IDC_BITMAP_PATTERN, 2}};
  for (auto [button, mode] : modes) {
    SCOPED_TRACE(mode);
    {
      // The structured binding is copied into the capture because a C++17 lambda cannot capture a
      // structured binding directly.
      CModalDialogHook hook([button = button](wxDialog& d) {
        EXPECT_EQ(d.GetId(), IDD_BITMAP_OPTIONS);
        // Threshold 90 is set for every mode, so both the core conversion and the stored threshold
        // can be checked against 90.
        Control<wxSlider>(d, IDC_BITMAP_THRESHOLD_SLIDER)->SetValue(90);
        Click(d, button);
        return wxID_OK;
      });
      f.Command(ID_CONVERT_TO_BITMAP);
    }
    EXPECT_TRUE(SameColors(Image(), ConvertToBitmap(picture, mode, 90)));
    EXPECT_EQ(UndoLabel(), "Convert To Bitmap");
    EXPECT_EQ(Steps(), 1u);
    // The image is now a bitmap, so the command is no longer offered.
    EXPECT_FALSE(f.IsEnabled(ID_CONVERT_TO_BITMAP));
    // The dialog's choices are written to the settings after OK: threshold 90 and the mode's
    // dither number.
    EXPECT_EQ(GetProfileInt("Bitmap Option", "Threshold", 0), 90);
    EXPECT_EQ(GetProfileInt("Bitmap Option", "Dither", -1), mode);
    // Undo back to the picture and clear the history so the next mode again starts from no steps.
    f.Command(ID_EDIT_UNDO);
    doc->ClearUndoHistory();
  }
}

TEST_F(ColorCommands, PaletteOptionsRulesRefusalsAndClampedStoredValues) {
  // "Uniform" with 256 stored shows 216 on "8 bits/pixel"; "Extended
  // Uniform" then gives 256; "Web" 216 with only "8 bits/pixel" enabled.
  WriteProfileInt("Index Color Option", "Palette", PALETTE_UNIFORM);
  WriteProfileInt("Index Color Option", "Number Colors", 256);
  // Dither 2 is the pattern button, which must be selected when the dialog opens.
  WriteProfileInt("Index Color Option", "Dither", 2);
  {
    CModalDialogHook hook([](wxDialog& d) {
      auto* count = Control<wxTextCtrl>(d, IDC_PALETTE_COUNT);
      EXPECT_EQ(count->GetValue(), "216");
      EXPECT_TRUE(Control<wxRadioButton>(d, IDC_PALETTE_DEPTH_8)->GetValue());
      EXPECT_TRUE(Control<wxRadioButton>(d, IDC_DITHER_PATTERN)->GetValue());
      // Extended Uniform turns the count to 256, disables pattern dithering and moves the
      // selection to diffusion.
      ChooseKind(d, PALETTE_EXTENDED_UNIFORM);
      EXPECT_EQ(count->GetValue(), "256");
      EXPECT_FALSE(Control<wxRadioButton>(d, IDC_DITHER_PATTERN)->IsEnabled());
      EXPECT_TRUE(Control<wxRadioButton>(d, IDC_DITHER_DIFFUSION)->GetValue());
      ChooseKind(d, PALETTE_WEB);
      EXPECT_EQ(count->GetValue(), "216");
      EXPECT_TRUE(Control<wxRadioButton>(d, IDC_PALETTE_DEPTH_8)->IsEnabled());
      EXPECT_FALSE(Control<wxRadioButton>(d, IDC_PALETTE_DEPTH_4)->IsEnabled());
      EXPECT_FALSE(Control<wxRadioButton>(d, IDC_PALETTE_DEPTH_2)->IsEnabled());
      return wxID_CANCEL;
    });
    PALETTE_OPTIONS_VALUES values;
    // The hook answers Cancel, so the dialog call reports false.
    EXPECT_FALSE(RunPaletteOptionsDialog(nullptr, values));
  }
  // "Adaptive" with 100 stored: the custom button, the edit enabled with 100.
  WriteProfileInt("Index Color Option", "Palette", PALETTE_ADAPTIVE);
  // A count of 100 matches none of the depth buttons' counts, so the custom button must be the
  // selected one.
  WriteProfileInt("Index Color Option", "Number Colors", 100);
  {
    CModalDialogHook hook([](wxDialog& d) {
      EXPECT_TRUE(Control<wxRadioButton>(d, IDC_PALETTE_CUSTOM)->GetValue());
      EXPECT_TRUE(Control<wxTextCtrl>(d, IDC_PALETTE_COUNT)->IsEnabled());
      EXPECT_EQ(Control<wxTextCtrl>(d, IDC_PALETTE_COUNT)->GetValue(), "100");
      return wxID_OK;
    });
    PALETTE_OPTIONS_VALUES values;
    EXPECT_TRUE(RunPaletteOptionsDialog(nullptr, values));
    EXPECT_EQ(values.count, 100);
    // The stored dither is still 2 from the first block, yet Adaptive gives back 1, as in the
    // first two rows of the clamped table below.
    EXPECT_EQ(values.dither, 1);
  }
  // Refused counts: the message, the dialog stays, nothing stored.
  for (const char* refused : {"0", "1", "257", "999", "x", ""}) {
    SCOPED_TRACE(refused);
    DialogScript script;
    int oks = 0;
    // OK is pressed in code; a refused count raises a message box inside that press, answered by
    // the queued OK below, and the dialog must still be modal afterwards, so it is then closed
    // with Cancel.
    script.Run([&](wxDialog& d) {
      Control<wxTextCtrl>(d, IDC_PALETTE_COUNT)->SetValue(refused);
      wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
      ok.SetEventObject(&d);
      d.GetEventHandler()->ProcessEvent(ok);  // refused: the dialog stays
      ++oks;
      EXPECT_TRUE(d.IsModal());
      d.EndModal(wxID_CANCEL);
    });
    script.Answer(wxID_OK);  // the refusal's message box
    PALETTE_OPTIONS_VALUES values;
    EXPECT_FALSE(RunPaletteOptionsDialog(nullptr, values));
    // The options dialog was shown once: the refusal kept it open rather than closing and showing
    // it again.
    EXPECT_EQ(oks, 1);
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages().back(), "Please enter an integer between 2 and 256.");
    // The count stored before, 100, survives every refused entry.
    EXPECT_EQ(GetProfileInt("Index Color Option", "Number Colors", 0), 100);
  }
  // Values stored out of range are clamped when read.
  const std::tuple<int, int, int, int, int, int> stored[] = {
      {9, 999, 7, PALETTE_ADAPTIVE, 256, 1}, {-1, 1, -3, PALETTE_ADAPTIVE, 2, 1}, {4, 0, 2, PALETTE_FILE, 2, 2},
      {0, 64, 0, PALETTE_UNIFORM, 64, 0}};
  // Each row holds the stored kind, count and dither, then what reading them must give: kinds 9
  // and -1 fall back to Adaptive, count 999 becomes 256, 1 becomes 2, and 0 with kind 4 reads as
  // 2.
  for (auto [kind, count, dither, wantKind, wantCount, wantDither] : stored) {
    WriteProfileInt("Index Color Option", "Palette", kind);
    WriteProfileInt("Index Color Option", "Number Colors", count);
    WriteProfileInt("Index Color Option", "Dither", dither);
    PALETTE_OPTIONS_VALUES values;
    ASSERT_TRUE(GetPaletteOptions(values, false));
    EXPECT_EQ(values.kind, wantKind);
    EXPECT_EQ(values.count, wantCount);
    EXPECT_EQ(values.dither, wantDither);
  }
  // Stored mode and threshold, then the read values: mode 5 reads as 1, threshold 0 as 1 and 300
  // as 254, while 77 with mode 2 is kept.
  const std::tuple<int, int, int, int> bitmapStored[] = {{5, 0, 1, 1}, {0, 300, 0, 254}, {2, 77, 2, 77}};
  for (auto [mode, threshold, wantMode, wantThreshold] : bitmapStored) {
    WriteProfileInt("Bitmap Option", "Dither", mode);
    WriteProfileInt("Bitmap Option", "Threshold", threshold);
    BITMAP_OPTIONS_VALUES values;
    ASSERT_TRUE(GetBitmapOptions(nullptr, values, false));
    EXPECT_EQ(values.mode, wantMode);
    EXPECT_EQ(values.threshold, wantThreshold);
  }
}

// An 8-bit image whose pixels use the given palette indexes in turn.
CRasterImage IndexedImage(const std::vector<int>& indexes, int width = 20, int height = 20) {
  // Palette entry i is blue i, green 255-i and red (i*7)&255, so all 256 entries differ by their
  // blue and a count of unique colours equals the count of distinct indexes used.
  CRasterImage image;
  image.Create(width, height, 8);
  RGBQUAD* palette = image.GetWritablePalette();
  for (int i = 0; i < 256; ++i)
    palette[i] = RGBQUAD{uint8_t(i), uint8_t(255 - i), uint8_t((i * 7) & 255), 0};
  uint8_t* bits = image.GetWritableBits();
  // Pixels take the indexes in turn, row by row: with {0, 5, 200} and width 20, pixel (0,1) is
  // number 20, 20 % 3 = 2, so it gets index 200.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bits[y * image.GetStride() + x] = uint8_t(indexes[(y * width + x) % indexes.size()]);
  return image;
}

TEST_F(ColorCommands, CountAndRemoveUnusedAgreeWithIndependentCounts) {
  RecordingMessageSink sink;
  Open(IndexedImage({0, 5, 200}));
  f.Command(ID_COUNT_COLORS);
  ASSERT_FALSE(sink.messages.empty());
  // Indexes 0, 5 and 200 give three distinct palette colours.
  EXPECT_EQ(sink.messages.back().second, "This image has 3 unique colors.");
  f.Command(ID_REMOVE_UNUSED_COLORS);
  // 198 is the unused entries up to the highest used index: 0 to 200 is 201 entries, of which 3
  // are used; entries above 200 are not counted.
  EXPECT_EQ(sink.messages.back().second, "198 colors have been removed from the palette.");
  EXPECT_EQ(UndoLabel(), "Remove Unused Colors");
  int highest = 0, used = 0;
  // After removal the three used colours sit at indexes 0, 1 and 2, so the highest used index is
  // 2.
  ASSERT_TRUE(GetPaletteUsage(Image(), &highest, &used));
  EXPECT_EQ(highest, 2);

  // A photograph-like picture: our count against ImageMagick's.
  const CRasterImage picture = testing_support::MakeTestPicture(50, 40, 11);
  const std::string png = WriteImage(dir, "count.png", picture);
  doc = OpenImageDocument(png);
  ASSERT_TRUE(doc);
  f.Command(ID_COUNT_COLORS);
  const std::string ours = sink.messages.back().second;
  // ImageMagick's identify prints the number of unique colours for %k; its first output line is
  // read and turned into a number for the expected message.
  FILE* pipe = popen(("identify -format %k '" + png + "'").c_str(), "r");
  ASSERT_TRUE(pipe);
  char buffer[64] = {};
  ASSERT_TRUE(fgets(buffer, sizeof buffer, pipe));
  pclose(pipe);
  EXPECT_EQ(ours, "This image has " + std::to_string(std::atoi(buffer)) + " unique colors.");

  // Indices 0..99 all used: nothing removed, no step.
  doc = OpenImageDocument(WriteImage(dir, "hundred.bmp", IndexedImage([] {
                                       std::vector<int> v;
                                       for (int i = 0; i < 100; ++i) v.push_back(i);
                                       return v;
                                     }())));
  ASSERT_TRUE(doc);
  // Every index from 0 to 99 appears, so no entry up to the highest used one is free and nothing
  // can be removed.
  f.Command(ID_REMOVE_UNUSED_COLORS);
  EXPECT_EQ(sink.messages.back().second, "No color was removed from the palette.");
}

TEST_F(ColorCommands, PaletteFilesFromAnotherProgramLoadAndSavePalettesRoundTrip) {
  // A RIFF palette written by a small Python script, not by us.
  const std::string pal = (dir.path() / "four.pal").string();
  // The script writes a RIFF palette: version 0x300, then four entries of red, green, blue and a
  // zero flag byte, inside a data chunk of a PAL form.
  const std::string script =
      "import struct,sys\n"
      "cols=[(255,0,0),(0,255,0),(0,0,255),(255,255,255)]\n"
      "data=struct.pack('<HH',0x300,len(cols))+b''.join(struct.pack('BBBB',r,g,b,0) for r,g,b in cols)\n"
      "body=b'PAL '+b'data'+struct.pack('<I',len(data))+data\n"
      "open(sys.argv[1],'wb').write(b'RIFF'+struct.pack('<I',len(body))+body)\n";
  const std::string scriptPath = (dir.path() / "writepal.py").string();
  std::ofstream(scriptPath) << script;
  // system returns 0 only when python3 ran and the script exited without error.
  ASSERT_EQ(std::system(("python3 '" + scriptPath + "' '" + pal + "'").c_str()), 0);

  const CRasterImage picture = testing_support::MakeTestPicture(32, 24, 5);
  Open(picture);
  DOCUMENT_PROMPTS prompts;
  // The document's load and save prompts are replaced so no file chooser opens: load reads the
  // Python-written file, and save records the entries it is given before writing them out.
  prompts.loadPalette = [&](int* count, RGBQUAD* entries) { return LoadPaletteFile(count, entries, pal); };
  std::vector<RGBQUAD> saved;
  prompts.savePalette = [&](const RGBQUAD* entries, int count) {
    saved.assign(entries, entries + count);
    return SavePaletteFile(entries, count, (dir.path() / "saved.pal").string());
  };
  // ScopedPrompts installs these prompts for the rest of the test's scope.
  ScopedPrompts scoped(prompts);
  {
    CModalDialogHook hook(PaletteOptions(PALETTE_FILE, IDC_PALETTE_DEPTH_8, IDC_DITHER_NONE));
    f.Command(ID_CONVERT_TO_INDEXED);
  }
  // The expected palette in RGBQUAD order (blue, green, red): red, green, blue and white, the same
  // four colours the script wrote in red-first order.
  RGBQUAD four[4] = {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {255, 255, 255, 0}};
  EXPECT_TRUE(SameColors(Image(), MapToPalette(picture, 4, four, false)));
  // Four colours come out as a 4-bit image, whose palette has 16 entries, which is why Save Color
  // Palette hands over 16.
  EXPECT_EQ(Image().GetBitsPerPixel(), 4);
  ASSERT_TRUE(f.IsEnabled(ID_SAVE_PALETTE));
  f.Command(ID_SAVE_PALETTE);
  ASSERT_EQ(saved.size(), 16u);
  // The file we wrote reads back the same, also through Python.
  int count = 0;
  RGBQUAD back[256] = {};
  // The saved file reads back with all 16 entries, the first four equal to the loaded palette,
  // reserved byte included.
  ASSERT_TRUE(LoadPaletteFile(&count, back, (dir.path() / "saved.pal").string()));
  EXPECT_EQ(count, 16);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(std::memcmp(&back[i], &four[i], 4), 0) << i;
  // The Python check reads raw bytes: the RIFF, PAL and data tags, the count at bytes 22-23 after
  // 20 header bytes and a 2-byte version, and the first entry 255, 0, 0, 0, red in the file's
  // red-first order.
  const std::string check = (dir.path() / "check.py").string();
  std::ofstream(check) << "import struct,sys\nb=open(sys.argv[1],'rb').read()\n"
                          "assert b[:4]==b'RIFF' and b[8:12]==b'PAL ' and b[12:16]==b'data'\n"
                          "n=struct.unpack('<H',b[22:24])[0]\nassert n==16\n"
                          "assert b[24:28]==bytes([255,0,0,0])\n";
  EXPECT_EQ(std::system(("python3 '" + check + "' '" + (dir.path() / "saved.pal").string() + "'").c_str()), 0);

  // A file that cannot be loaded: nothing changes, nothing is reported.
  prompts.loadPalette = [&](int* count, RGBQUAD* entries) {
    return LoadPaletteFile(count, entries, (dir.path() / "writepal.py").string());
  };
  ScopedPrompts failing(prompts);
  RecordingMessageSink sink;
  const size_t steps = Steps();
  // Back to full colour first, so the failed indexed conversion would have pixels to change; this
  // adds the one expected step.
  f.Command(ID_CONVERT_TO_FULL_COLOR);
  const CRasterImage full = Image();
  {
    CModalDialogHook hook(PaletteOptions(PALETTE_FILE, IDC_PALETTE_DEPTH_8, IDC_DITHER_NONE));
    f.Command(ID_CONVERT_TO_INDEXED);
  }
  // Only the full-colour step was added: the failed load recorded no step and left the pixels as
  // they were.
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_TRUE(SameColors(Image(), full));
  EXPECT_TRUE(sink.messages.empty());
}

TEST_F(ColorCommands, PaletteFileDialogRemembersItsFolders) {
  DialogScript script;
  // The chooser is given a folder and a bare name; its path may not read back at once, so the test
  // waits for it before name completion runs and OK is pressed.
  script.Run([&](wxDialog& d) {
    auto& chooser = dynamic_cast<wxFileDialog&>(d);
    chooser.SetDirectory(dir.path().string());
    chooser.SetFilename("mine");
    EXPECT_TRUE(PumpUntil([&] { return chooser.GetPath() == (dir.path() / "mine").string(); }, 3000));
    testing_support::LetNameCompletionRun();
    testing_support::PressOk(d);
  });
  RGBQUAD entries[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
  EXPECT_TRUE(SavePaletteFileWithDialog(entries, 2));
  ASSERT_EQ(script.titles().size(), 1u);
  EXPECT_EQ(script.titles()[0], "Save Palette");
  // The saved file gains the .pal extension, and its folder is remembered with a trailing slash.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "mine.pal"));
  EXPECT_EQ(GetProfileString("Color Palette", "Save Directory", ""), dir.path().string() + "/");
  // Cancel in the load chooser makes the load report false; the second title shows it was the Load
  // chooser that opened.
  script.Answer(wxID_CANCEL);
  int count = 0;
  RGBQUAD loaded[256];
  EXPECT_FALSE(LoadPaletteFileWithDialog(&count, loaded));
  ASSERT_EQ(script.titles().size(), 2u);
  EXPECT_EQ(script.titles()[1], "Load Palette");
}

// Adaptive 256 colours with diffusion against ImageMagick and pngquant at
// their defaults with dithering: our PSNR is no lower than either's. The
// pictures are a real photograph (the raccoon picture that ships with SciPy,
// 1024x768), a synthetic one, and the photograph named by PICTORAVELL_PHOTO
// when set.
TEST_F(ColorCommands, AdaptiveQuantisationIsNoWorseThanPeerTools) {
  // Pictures to compare: the SciPy photograph when it can be made, the synthetic one always (the
  // empty path), and any photograph named in the environment.
  std::vector<std::string> photos;
  {
    const std::string face = (dir.path() / "face.png").string();
    const std::string script = "/usr/bin/python3 -c \"import scipy.misc; from PIL import Image; "
                               "Image.fromarray(scipy.misc.face()).save('" + face + "')\" 2>/dev/null";
    // Without Python, SciPy or Pillow the photograph is skipped, unless PICTORAVELL_REQUIRE_TOOLS
    // is set, which turns its absence into a failure.
    if (std::system(script.c_str()) == 0) {
      photos.push_back(face);
    } else if (std::getenv("PICTORAVELL_REQUIRE_TOOLS")) {
      ADD_FAILURE() << "python3 with SciPy and Pillow is needed for the photograph";
    }
  }
  photos.push_back("");  // the synthetic picture
  if (const char* path = std::getenv("PICTORAVELL_PHOTO")) photos.push_back(path);
  for (size_t i = 0; i < photos.size(); ++i) {
    SCOPED_TRACE(photos[i].empty() ? "synthetic" : photos[i]);
    QuantiseAgainstPeerTools(photos[i], "photo" + std::to_string(i));
  }
}

// Writes the picture as PNG for the other tools, opens a BMP copy in the editor, converts it with
// Adaptive 256 and diffusion from the menu, then compares its PSNR with each tool's.
void ColorCommands::QuantiseAgainstPeerTools(const std::string& photo, const std::string& name) {
  CRasterImage picture;
  if (!photo.empty()) {
    picture = ReadImage(photo);
    ASSERT_FALSE(picture.IsEmpty()) << photo;
    // A photograph read at another depth is brought to 24 bits so all three conversions start from
    // the same full-colour pixels.
    if (picture.GetBitsPerPixel() != 24) picture = ConvertTo24Bit(picture);
  } else {
    picture = testing_support::MakeTestPicture(200, 150, 21);
  }
  const std::string source = WriteImage(dir, name + ".png", picture);
  Open(picture, name + ".bmp");
  {
    CModalDialogHook hook(PaletteOptions(PALETTE_ADAPTIVE, IDC_PALETTE_DEPTH_8, IDC_DITHER_DIFFUSION));
    f.Command(ID_CONVERT_TO_INDEXED);
  }
  // An 8-bit result is required before measuring; any other depth ends this picture's comparison.
  ASSERT_EQ(Image().GetBitsPerPixel(), 8);
  const double ours = Psnr(picture, Image());
  const std::string magick = (dir.path() / (name + "-magick.png")).string();
  const std::string quant = (dir.path() / (name + "-quant.png")).string();
  // ImageMagick with Floyd-Steinberg dithering and 256 colours, written as an 8-bit paletted PNG;
  // pngquant with 256 colours at its default dithering, replacing any earlier output.
  ASSERT_EQ(std::system(("convert '" + source + "' -dither FloydSteinberg -colors 256 PNG8:'" + magick + "'").c_str()), 0);
  ASSERT_EQ(std::system(("pngquant --force --output '" + quant + "' 256 '" + source + "'").c_str()), 0);
  const double theirs[] = {Psnr(picture, ReadImage(magick)), Psnr(picture, ReadImage(quant))};
  // The three figures are printed so a run shows the margins, not only pass or fail.
  std::printf("PSNR ours %.2f dB, ImageMagick %.2f dB, pngquant %.2f dB\n", ours, theirs[0], theirs[1]);
  EXPECT_GE(ours, theirs[0]);
  EXPECT_GE(ours, theirs[1]);
}

}  // namespace

namespace {

using namespace editor_testing;

TEST(PaletteGrid, CellsAndStrictHits) {
  // 16 cells of 16 pixels each way: 261 wide leaves 2 pixels on the left and 3 on the right, 259
  // high leaves 1 on top and 2 below.
  const wxSize size(16 * 16 + 5, 16 * 16 + 3);  // margins 2 left, 1 top
  // Cell i starts at (2 + 16*(i%16), 1 + 16*(i/16)): cell 17 is column 1, row 1, so (18, 17).
  EXPECT_EQ(PaletteCellRect(0, size), wxRect(2, 1, 16, 16));
  EXPECT_EQ(PaletteCellRect(17, size), wxRect(18, 17, 16, 16));
  // A hit needs the point at least one pixel inside a cell: (2,10) and (17,10) are the first and
  // last columns of cell 0, (18,10) the first of cell 1, (1,1) the margin and (300,5) past the
  // grid, all -1; (19,18) is one pixel into cell 17, and (255,250) falls in column 15, row 15,
  // cell 255.
  const std::tuple<int, int, int> hits[] = {
      {10, 10, 0}, {2, 10, -1}, {17, 10, -1}, {18, 10, -1}, {19, 18, 17}, {255, 250, 255}, {1, 1, -1}, {300, 5, -1}};
  for (auto [x, y, want] : hits) EXPECT_EQ(PaletteCellAt(wxPoint(x, y), size), want) << x << "," << y;
}

TEST_F(ColorCommands, PaletteEditorEditsImageAndSelectionTogether) {
  // A 256-colour GIF written by ImageMagick.
  const std::string gif = (dir.path() / "colors.gif").string();
  // ImageMagick writes a 256-colour GIF from a fractal plasma; if that fails the shell falls back
  // to a red-blue gradient, so only one of the two needs to succeed.
  ASSERT_EQ(std::system(("convert -size 64x64 plasma:fractal -seed 3 -colors 256 '" + gif + "' 2>/dev/null || "
                         "convert -size 64x64 gradient:red-blue -colors 256 '" + gif + "'").c_str()),
            0);
  doc = OpenImageDocument(gif);
  ASSERT_TRUE(doc);
  ASSERT_EQ(Image().GetBitsPerPixel(), 8);
  // A floating selection in the same mode.
  {
    CAnimFrame* frame = doc->GetCurrentFrame();
    // The selection is a copy of the image, with the same depth and palette, so the editor must
    // change both palettes.
    frame->m_selection = frame->m_image;
  }
  ASSERT_TRUE(f.IsEnabled(ID_EDIT_PALETTE));
  // Entry 17 before the edit, checked later against what the chooser is offered and what Undo
  // restores.
  const RGBQUAD before = Image().GetPalette()[17];
  const RGBQUAD chosen = MakeRGBQuad(200, 120, 40);
  // The colour chooser is replaced: it checks it is offered entry 17's blue, green and red (the
  // first 3 bytes) and answers with the chosen colour.
  CColorChooserOverride chooser([&](wxWindow*, RGBQUAD& colour) {
    EXPECT_EQ(std::memcmp(&colour, &before, 3), 0);
    colour = chosen;
    return true;
  });
  std::string shot;
  if (const char* out = std::getenv("PICTORAVELL_SCREENSHOT_DIR")) shot = std::string(out) + "/palette-editor.png";
  {
    CModalDialogHook hook([&](wxDialog& d) {
      EXPECT_EQ(d.GetId(), IDD_EDIT_PALETTE);
      auto* grid = dynamic_cast<CPaletteGridCtrl*>(d.FindWindow(IDC_EDIT_PALETTE_GRID));
      EXPECT_TRUE(grid);
      if (!grid) return wxID_CANCEL;
      const wxRect cell = PaletteCellRect(17, grid->GetClientSize());
      // Three pixels down the left edge of cell 17 lies on its border, which is no hit, so the
      // selection stays on entry 0.
      grid->ClickAt(wxPoint(cell.x, cell.y + 3));  // on the border: nothing
      EXPECT_EQ(grid->GetSelectedIndex(), 0);
      grid->ClickAt(cell.GetPosition() + wxPoint(3, 3));
      EXPECT_EQ(grid->GetSelectedIndex(), 17);
      EXPECT_EQ(d.FindWindow(IDC_EDIT_PALETTE_INDEX)->GetLabel(), "17");
      EXPECT_EQ(d.FindWindow(IDC_EDIT_PALETTE_RED)->GetLabel(), wxString::Format("%d", before.rgbRed));
      auto* box = dynamic_cast<CColorBox*>(d.FindWindow(IDC_EDIT_PALETTE_COLOR));
      EXPECT_TRUE(box);
      if (box) {
        // A left button press on the colour box opens the colour chooser, here the override above.
        wxMouseEvent click(wxEVT_LEFT_DOWN);
        click.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(click);
      }
      // The numbers describe the new colour.
      EXPECT_EQ(d.FindWindow(IDC_EDIT_PALETTE_RED)->GetLabel(), wxString::Format("%d", chosen.rgbRed));
      EXPECT_EQ(d.FindWindow(IDC_EDIT_PALETTE_GREEN)->GetLabel(), wxString::Format("%d", chosen.rgbGreen));
      EXPECT_EQ(d.FindWindow(IDC_EDIT_PALETTE_BLUE)->GetLabel(), wxString::Format("%d", chosen.rgbBlue));
      EXPECT_EQ(d.FindWindow(IDC_EDIT_PALETTE_INDEX)->GetLabel(), "17");
      // The grid is drawn to an image, and the middle pixel of cell 17 must show the new colour.
      const wxImage grid_pixels = RenderToImage(*grid);
      const wxPoint middle = cell.GetPosition() + wxPoint(cell.width / 2, cell.height / 2);
      EXPECT_EQ(grid_pixels.GetRed(middle.x, middle.y), chosen.rgbRed);
      EXPECT_EQ(grid_pixels.GetBlue(middle.x, middle.y), chosen.rgbBlue);
      // When a screenshot folder is set, the dialog is raised, given time to draw, and
      // ImageMagick's import crops the screen to its rectangle.
      if (!shot.empty()) {
        d.Raise();
        testing_support::PumpUntil([&] { return d.IsShownOnScreen(); });
        testing_support::PumpFor(300);
        const wxRect r = d.GetScreenRect();
        std::system(("import -window root -crop " + std::to_string(r.width) + "x" + std::to_string(r.height) + "+" +
                     std::to_string(r.x) + "+" + std::to_string(r.y) + " '" + shot + "'")
                        .c_str());
      }
      return wxID_OK;
    });
    f.Command(ID_EDIT_PALETTE);
    EXPECT_EQ(hook.GetCalls(), 1);
  }
  // OK records one step named for the palette edit; entry 17 of both image and selection then
  // holds the chosen colour, reserved byte included.
  EXPECT_EQ(UndoLabel(), "Edit Color Palette");
  EXPECT_EQ(std::memcmp(&Image().GetPalette()[17], &chosen, 4), 0);
  EXPECT_EQ(std::memcmp(&doc->GetCurrentFrame()->m_selection.GetPalette()[17], &chosen, 4), 0);
  // One undo restores entry 17 in the image and the selection together.
  f.Command(ID_EDIT_UNDO);
  EXPECT_EQ(std::memcmp(&Image().GetPalette()[17], &before, 4), 0);
  EXPECT_EQ(std::memcmp(&doc->GetCurrentFrame()->m_selection.GetPalette()[17], &before, 4), 0);
}

TEST_F(ColorCommands, PaletteEditorLoadsFewerColoursAndBlacksTheRest) {
  const std::string pal = (dir.path() / "sixteen.pal").string();
  RGBQUAD sixteen[16];
  // Sixteen entries of blue i*16, green 1 and red 2 in RGBQUAD order, written as a palette file.
  for (int i = 0; i < 16; ++i) sixteen[i] = RGBQUAD{uint8_t(i * 16), 1, 2, 0};
  ASSERT_TRUE(SavePaletteFile(sixteen, 16, pal));
  // 256 entries of 9, 9, 9, so any entry neither taken from the file nor blackened would still
  // show 9.
  std::vector<RGBQUAD> entries(256, RGBQUAD{9, 9, 9, 0});
  int count = 256;
  DialogScript script;
  // The editor presses Load; the file chooser opens while that press is handled and is answered by
  // the next script step, then the editor is closed with OK.
  script.Run([&](wxDialog& d) {
    EXPECT_EQ(d.GetId(), IDD_EDIT_PALETTE);
    wxCommandEvent load(wxEVT_BUTTON, IDC_EDIT_PALETTE_LOAD);
    load.SetEventObject(d.FindWindow(IDC_EDIT_PALETTE_LOAD));
    d.GetEventHandler()->ProcessEvent(load);
    d.EndModal(wxID_OK);
  });
  // The chooser is set to the palette file, waited on until its path reads back, and accepted by
  // sending OK.
  script.Run([&](wxDialog& chooser) {
    auto& files = dynamic_cast<wxFileDialog&>(chooser);
    files.SetPath(pal);
    EXPECT_TRUE(PumpUntil([&] { return files.GetPath() == pal; }, 3000));
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    ok.SetEventObject(&chooser);
    chooser.GetEventHandler()->ProcessEvent(ok);
  });
  ASSERT_TRUE(RunEditPaletteDialog(nullptr, entries.data(), count));
  // The count stays 256: the 16 loaded entries fill the front and the other 240 are made black.
  EXPECT_EQ(count, 256);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(std::memcmp(&entries[i], &sixteen[i], 4), 0) << i;
  for (int i = 16; i < 256; ++i) EXPECT_EQ(entries[i].rgbRed + entries[i].rgbGreen + entries[i].rgbBlue, 0) << i;
}

// Load clicked, its chooser closed with Esc typed on the display: the next
// Esc typed reaches the palette editor, which closes as after Cancel.
TEST(PaletteEditor, EscClosesItAfterTheLoadChooserWasClosedWithEsc) {
  ScopedMemoryProfile profile;
  // The pointer's start, put back at the end so later tests find it where it was.
  const wxPoint home = wxGetMousePosition();
  wxUIActionSimulator sim;
  // Moves the pointer to a window's centre, waits until the display reports it there, then lets
  // events settle, so typed keys go to the window under the pointer.
  auto moveOver = [&](wxWindow* window) {
    const wxPoint at = window->GetScreenRect().GetPosition() + window->GetSize() / 2;
    sim.MouseMove(at);
    PumpUntil([&] { return wxGetMousePosition() == at; }, 1000);
    testing_support::PumpFor(50);
  };
  bool chooserShown = false, closedByEsc = false;
  DialogScript script;
  script.Run([&](wxDialog& editor) {
    PumpUntil([&] { return editor.IsShownOnScreen(); }, 2000);
    testing_support::PumpFor(100);
    moveOver(editor.FindWindow(IDC_EDIT_PALETTE_LOAD));
    sim.MouseClick();
    // The chooser runs (and is closed) while the click is handled.
    PumpUntil([&] { return chooserShown; }, 3000);
    testing_support::PumpFor(200);
    // The focus is back in the editor, where the keys go.
    wxWindow* focus = wxWindow::FindFocus();
    // If the focus is elsewhere, its window's name is printed to show where the Esc would go.
    EXPECT_TRUE(focus && wxGetTopLevelParent(focus) == &editor) << (focus ? focus->GetName() : wxString("none"));
    moveOver(editor.FindWindow(IDC_EDIT_PALETTE_GRID));
    sim.Char(WXK_ESCAPE);
    // Esc must end the editor's modal loop within two seconds; if not, the editor is closed with
    // OK so the test ends with closedByEsc false rather than waiting forever.
    closedByEsc = PumpUntil([&] { return !editor.IsModal(); }, 2000);
    if (!closedByEsc) editor.EndModal(wxID_OK);
    // The pointer goes back while a window is still there to move it over.
    sim.MouseMove(home);
    PumpUntil([&] { return wxGetMousePosition() == home; }, 1000);
  });
  script.Run([&](wxDialog& chooser) {
    chooserShown = true;
    PumpUntil([&] { return chooser.IsShownOnScreen(); }, 3000);
    testing_support::PumpFor(300);
    moveOver(&chooser);
    sim.Char(WXK_ESCAPE);
    EXPECT_TRUE(PumpUntil([&] { return !chooser.IsModal(); }, 2000));
  });
  std::vector<RGBQUAD> entries(16, RGBQUAD{9, 9, 9, 0});
  int count = 16;
  // A false return is the Cancel outcome the Esc must give.
  EXPECT_FALSE(RunEditPaletteDialog(nullptr, entries.data(), count));
  EXPECT_TRUE(chooserShown);
  EXPECT_TRUE(closedByEsc);
}

}  // namespace

namespace {

// The picker returns the colour under the eyedropper; OK stays disabled
// until a colour is chosen; "Advanced..." is offered only where any colour
// can be taken.
TEST(ColorPicker, ReturnsWhatWasPicked) {
  const CRasterImage picture = testing_support::MakeTestPicture(40, 30, 9);
  RGBQUAD expected{};
  // The expected colour is read straight from the picture at (12, 7), the pixel the click below
  // aims at.
  ASSERT_TRUE(GetImagePixelColor(picture, 12, 7, expected));
  RGBQUAD colour{1, 1, 1, 0};
  {
    CModalDialogHook hook([&](wxDialog& d) {
      EXPECT_EQ(d.GetId(), IDD_COLOR_PICKER);
      // Before any pick, OK is disabled and the red value reads n/a.
      EXPECT_FALSE(d.FindWindow(wxID_OK)->IsEnabled());
      EXPECT_TRUE(d.FindWindow(IDC_PICKER_ADVANCED)->IsEnabled());
      EXPECT_EQ(d.FindWindow(IDC_PICKER_RED)->GetLabel(), "n/a");
      auto* preview = dynamic_cast<CImagePreviewCtrl*>(d.FindWindow(IDC_PICKER_PREVIEW));
      EXPECT_TRUE(preview);
      if (!preview) return wxID_CANCEL;
      const wxRect shown = preview->PlaceShownArea();
      // The click is (12, 7) from the shown area's corner, which is taken as pixel (12, 7), the
      // colour read above.
      preview->MouseDown(shown.GetPosition() + wxPoint(12, 7));
      preview->MouseUp();
      EXPECT_TRUE(d.FindWindow(wxID_OK)->IsEnabled());
      EXPECT_EQ(d.FindWindow(IDC_PICKER_RED)->GetLabel(), wxString::Format("%d", expected.rgbRed));
      return wxID_OK;
    });
    EXPECT_TRUE(RunColorPicker(nullptr, picture, colour));
  }
  EXPECT_EQ(std::memcmp(&colour, &expected, 4), 0);

  // Advanced... through the colour dialog.
  CColorChooserOverride chooser([](wxWindow*, RGBQUAD& c) {
    // RGBQUAD order gives blue 7, green 8 and red 9, which the checks below confirm.
    c = RGBQUAD{7, 8, 9, 0};
    return true;
  });
  {
    CModalDialogHook hook([&](wxDialog& d) {
      wxCommandEvent advanced(wxEVT_BUTTON, IDC_PICKER_ADVANCED);
      advanced.SetEventObject(d.FindWindow(IDC_PICKER_ADVANCED));
      d.FindWindow(IDC_PICKER_ADVANCED)->GetEventHandler()->ProcessEvent(advanced);
      return wxID_OK;
    });
    EXPECT_TRUE(RunColorPicker(nullptr, picture, colour));
  }
  EXPECT_EQ(colour.rgbBlue, 7);
  EXPECT_EQ(colour.rgbRed, 9);

  // An indexed image using every entry: only its own colours are accepted.
  CRasterImage full = IndexedImage([] {
    std::vector<int> v;
    for (int i = 0; i < 256; ++i) v.push_back(i);
    return v;
  }(), 16, 16);
  EXPECT_FALSE(ColorPickerAllowsAnyColor(full));
  EXPECT_TRUE(ColorPickerAccepts(full, full.GetPalette()[40]));
  EXPECT_FALSE(ColorPickerAccepts(full, RGBQUAD{3, 200, 3, 0}));
  // An 8x8 image using only indexes 0 to 2 leaves entries free, and any colour is accepted.
  CRasterImage spare = IndexedImage({0, 1, 2}, 8, 8);
  EXPECT_TRUE(ColorPickerAllowsAnyColor(spare));
  EXPECT_TRUE(ColorPickerAccepts(spare, RGBQUAD{3, 200, 3, 0}));
  // Cancel, and OK without a choice, give nothing.
  CModalDialogHook cancel([](wxDialog&) { return wxID_OK; });
  EXPECT_FALSE(RunColorPicker(nullptr, full, colour));
}

}  // namespace

namespace {

// Grayscale on a gray image does nothing even with a colour selection;
// Sharpen works on the selection first; Count Colors counts a colour shared
// by image and selection once.
TEST_F(ColorCommands, SelectionRulesOfGrayscaleSharpenAndCount) {
  const CRasterImage picture = testing_support::MakeTestPicture(30, 20, 4);
  // A grayscale copy of the picture with a 6x6 red selection.
  Open(ConvertToGrayscale(picture), "gray.bmp");
  CAnimFrame* frame = doc->GetCurrentFrame();
  frame->m_selection = SolidImage(6, 6, 200, 10, 10);
  frame->m_rcSelection = Rect{2, 2, 8, 8};
  f.Command(ID_CONVERT_TO_GRAYSCALE);
  // The image is already gray, so no step is recorded and the colour selection stays 24-bit.
  EXPECT_EQ(Steps(), 0u);
  EXPECT_EQ(doc->GetCurrentFrame()->m_selection.GetBitsPerPixel(), 24);

  RecordingMessageSink sink;
  // The image becomes a solid block of the selection's own colour, so the two share one colour and
  // the count must be 1.
  doc->GetCurrentFrame()->m_image = SolidImage(10, 10, 200, 10, 10);
  f.Command(ID_COUNT_COLORS);
  ASSERT_FALSE(sink.messages.empty());
  EXPECT_EQ(sink.messages.back().second, "This image has 1 unique colors.");

  // A full picture becomes the selection; Sharpen must filter it alone and leave the image's
  // pixels as they were.
  doc->GetCurrentFrame()->m_selection = picture;
  const CRasterImage image = doc->GetCurrentFrame()->m_image;
  ASSERT_TRUE(f.IsEnabled(ID_SHARPEN));
  f.Command(ID_SHARPEN);
  EXPECT_EQ(UndoLabel(), "Sharpen");
  EXPECT_TRUE(SameColors(doc->GetCurrentFrame()->m_selection, ApplyPresetFilter(picture, 1)));
  EXPECT_TRUE(SameColors(doc->GetCurrentFrame()->m_image, image));
}

}  // namespace

namespace {

// The Bitmap dialog's preview shows the converted source; dragging the
// threshold thumb only moves the number, releasing it remakes the preview.
TEST(BitmapOptions, PreviewFollowsTheSliderWhenReleased) {
  ScopedMemoryProfile profile;
  // Stored mode 0 and threshold 128, the dialog's starting values.
  WriteProfileInt("Bitmap Option", "Dither", 0);
  WriteProfileInt("Bitmap Option", "Threshold", 128);
  const CRasterImage picture = testing_support::MakeTestPicture(60, 40, 2);
  std::string shot;
  if (const char* out = std::getenv("PICTORAVELL_SCREENSHOT_DIR")) shot = std::string(out) + "/bitmap-options.png";
  CModalDialogHook hook([&](wxDialog& d) {
    auto* preview = dynamic_cast<CImagePreviewCtrl*>(d.FindWindow(IDC_BITMAP_PREVIEW));
    auto* slider = dynamic_cast<wxSlider*>(d.FindWindow(IDC_BITMAP_THRESHOLD_SLIDER));
    EXPECT_TRUE(preview && slider);
    if (!preview || !slider) return wxID_CANCEL;
    // The preview as first drawn, at threshold 128.
    const wxImage first = RenderToImage(*preview);
    slider->SetValue(20);
    // A thumb-track event as the slider sends while the thumb is dragged: only the level number
    // follows it.
    wxScrollEvent track(wxEVT_SCROLL_THUMBTRACK, IDC_BITMAP_THRESHOLD_SLIDER, 20);
    track.SetEventObject(slider);
    slider->GetEventHandler()->ProcessEvent(track);
    EXPECT_EQ(d.FindWindow(IDC_BITMAP_LEVEL)->GetLabel(), "20");
    const wxImage dragged = RenderToImage(*preview);
    // Compares the RGB bytes of the whole rendering: the dragged preview must match the first
    // exactly.
    EXPECT_EQ(std::memcmp(first.GetData(), dragged.GetData(), first.GetWidth() * first.GetHeight() * 3), 0);
    // The release event remakes the preview at threshold 20, so the bytes now differ.
    wxScrollEvent changed(wxEVT_SCROLL_CHANGED, IDC_BITMAP_THRESHOLD_SLIDER, 20);
    changed.SetEventObject(slider);
    slider->GetEventHandler()->ProcessEvent(changed);
    const wxImage released = RenderToImage(*preview);
    EXPECT_NE(std::memcmp(first.GetData(), released.GetData(), first.GetWidth() * first.GetHeight() * 3), 0);
    if (!shot.empty()) {
      testing_support::PumpUntil([&] { return d.IsShownOnScreen(); });
      testing_support::PumpFor(300);
      const wxRect r = d.GetScreenRect();
      std::system(("import -window root -crop " + std::to_string(r.width) + "x" + std::to_string(r.height) + "+" +
                   std::to_string(r.x) + "+" + std::to_string(r.y) + " '" + shot + "'")
                      .c_str());
    }
    return wxID_OK;
  });
  BITMAP_OPTIONS_VALUES values;
  // With the picture and true the dialog is shown; OK returns the stored mode 0 and the new
  // threshold 20.
  ASSERT_TRUE(GetBitmapOptions(&picture, values, true));
  EXPECT_EQ(values.mode, 0);
  EXPECT_EQ(values.threshold, 20);
}

}  // namespace

namespace {

// A palette that cannot be saved or loaded is reported with the file and the
// cause, never dropped in silence; a cancel says nothing.
TEST(PaletteFileDialog, AFailedSaveOrLoadSaysWhy) {
  ScopedMemoryProfile profile;
  TempDir dir;
  const std::filesystem::path locked = dir.path() / "locked";
  // A folder that is made read-only (0555) next, so a save into it fails; it is made writable
  // again before the temporary folder is removed.
  std::filesystem::create_directory(locked);
  ::chmod(locked.c_str(), 0555);
  // A four-byte file that holds no palette colours, for the failed load.
  testing_support::WriteFileBytes(dir.path() / "junk.pal", {'n', 'o', 'p', 'e'});
  // Builds a script step that sets the chooser's path, waits until it reads back, lets name
  // completion run and presses OK.
  auto choose = [](const std::filesystem::path& path) {
    return [path](wxDialog& d) {
      auto& chooser = dynamic_cast<wxFileDialog&>(d);
      chooser.SetPath(path.string());
      EXPECT_TRUE(PumpUntil([&] { return chooser.GetPath() == path.string(); }, 10000)) << chooser.GetPath();
      testing_support::LetNameCompletionRun();
      testing_support::PressOk(d);
    };
  };
  DialogScript script;
  RecordingMessageSink sink;
  // Save into the read-only folder, then load the junk file, then a cancelled load; only the first
  // two may leave a message.
  script.Run(choose(locked / "mine.pal"));
  RGBQUAD entries[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
  EXPECT_FALSE(SavePaletteFileWithDialog(entries, 2));
  script.Run(choose(dir.path() / "junk.pal"));
  int count = 0;
  RGBQUAD loaded[256];
  EXPECT_FALSE(LoadPaletteFileWithDialog(&count, loaded));
  script.Answer(wxID_CANCEL);
  EXPECT_FALSE(LoadPaletteFileWithDialog(&count, loaded));
  ::chmod(locked.c_str(), 0755);
  // Both messages are errors naming the file and the cause; the cancelled load added none.
  EXPECT_EQ(sink.messages,
            (std::vector<std::pair<int, std::string>>{
                {MESSAGE_ERROR, "Failed to save mine.pal: no permission."},
                {MESSAGE_ERROR, "Failed to open junk.pal: it holds no palette colours (not a palette file, or a "
                                "damaged one)."}}));
}

// Saving under a name without the extension asks about the final name; No
// shows the dialog again and the old file stays.
TEST(PaletteFileDialog, AsksBeforeReplacingTheFinalName) {
  ScopedMemoryProfile profile;
  TempDir dir;
  // An existing palette of three entries, so its count shows whether it was replaced.
  RGBQUAD old[3] = {{1, 1, 1, 0}, {2, 2, 2, 0}, {3, 3, 3, 0}};
  const std::string existing = (dir.path() / "old.pal").string();
  ASSERT_TRUE(SavePaletteFile(old, 3, existing));
  // Types the name without the extension and presses OK; the final name gains .pal and so meets
  // the existing old.pal.
  auto typeName = [&](wxDialog& d) {
    auto& chooser = dynamic_cast<wxFileDialog&>(d);
    const std::string typed = (dir.path() / "old").string();
    chooser.SetPath(typed);
    // The chooser changes folders in the background, and may complete the
    // name to the existing file's: either way the final name is old.pal.
    EXPECT_TRUE(PumpUntil([&] { return chooser.GetPath() == typed || chooser.GetPath() == typed + ".pal"; }, 10000))
        << chooser.GetPath();
    testing_support::LetNameCompletionRun();
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    ok.SetEventObject(&d);
    d.GetEventHandler()->ProcessEvent(ok);
  };
  DialogScript script;
  script.Run(typeName);
  // No to the replace question, then Cancel for the chooser shown again, so the save reports
  // false.
  script.Answer(wxID_NO);
  script.Answer(wxID_CANCEL);  // shown again
  RGBQUAD fresh[2] = {{9, 9, 9, 0}, {8, 8, 8, 0}};
  EXPECT_FALSE(SavePaletteFileWithDialog(fresh, 2));
  ASSERT_EQ(script.messages().size(), 1u);
  // No document's folder: the question says which folder the file is in.
  EXPECT_EQ(script.messages()[0], "old.pal already exists in " + dir.path().string() + ".\nDo you want to replace it?");
  int count = 0;
  RGBQUAD back[256];
  // The old file still reads back with its three entries.
  ASSERT_TRUE(LoadPaletteFile(&count, back, existing));
  EXPECT_EQ(count, 3);
  // Yes replaces it.
  script.Run(typeName);
  // Yes this time: the file now holds the two fresh entries.
  script.Answer(wxID_YES);
  EXPECT_TRUE(SavePaletteFileWithDialog(fresh, 2));
  ASSERT_TRUE(LoadPaletteFile(&count, back, existing));
  EXPECT_EQ(count, 2);
}

// Where the palette choosers start: Load in the folder a palette was last
// saved to while it has no folder of its own, then where it last loaded
// from; Save keeps its own folder.
TEST(PaletteFileDialog, LoadStartsWhereAPaletteWasLastSavedOrLoaded) {
  ScopedMemoryProfile profile;
  TempDir saved, loaded;
  RGBQUAD entries[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
  ASSERT_TRUE(SavePaletteFile(entries, 2, (loaded.path() / "other.pal").string()));
  DialogScript script;
  // The folder each chooser starts in, in order: save, load, load, save.
  std::vector<std::string> started;
  // Records where the chooser starts, then chooses `path` (empty: Cancel).
  auto startThenChoose = [&](const std::string& path) {
    // Everything by reference except path, which is copied because the outer lambda's parameter is
    // gone by the time the step runs.
    return [&, path](wxDialog& d) {
      auto& chooser = dynamic_cast<wxFileDialog&>(d);
      testing_support::PumpFor(300);  // the chooser settles on its folder
      std::string folder = chooser.GetDirectory().utf8_string();
      // A trailing slash is dropped so folders compare with the temporary paths; a lone "/" is
      // kept.
      if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
      started.push_back(folder);
      if (path.empty()) {
        d.EndModal(wxID_CANCEL);
        return;
      }
      chooser.SetPath(path);
      EXPECT_TRUE(PumpUntil([&] { return chooser.GetPath() == path; }, 5000)) << chooser.GetPath();
      testing_support::LetNameCompletionRun();
      testing_support::PressOk(d);
    };
  };
  script.Run(startThenChoose((saved.path() / "mine.pal").string()));
  EXPECT_TRUE(SavePaletteFileWithDialog(entries, 2));
  int count = 0;
  RGBQUAD back[256];
  script.Run(startThenChoose((loaded.path() / "other.pal").string()));
  EXPECT_TRUE(LoadPaletteFileWithDialog(&count, back));
  script.Run(startThenChoose(""));
  EXPECT_FALSE(LoadPaletteFileWithDialog(&count, back));
  script.Run(startThenChoose(""));
  EXPECT_FALSE(SavePaletteFileWithDialog(entries, 2));
  // The first save's starting folder is recorded but not checked.
  ASSERT_EQ(started.size(), 4u);
  EXPECT_EQ(started[1], saved.path().string());   // Load after a save: the saved palette's folder
  EXPECT_EQ(started[2], loaded.path().string());  // then its own
  EXPECT_EQ(started[3], saved.path().string());   // Save keeps its own
}

}  // namespace
