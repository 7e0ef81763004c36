/*
 * Tests the GIF and JPEG export options: reading the stored records with their defaults and
 * clamping, whether the option dialogs appear depending on "Use Default" and the force flag, and
 * driving each dialog through its controls. Tests that touch settings first install an empty
 * in-memory profile store through ScopedMemoryProfile. The dialog tests use DialogScript, which
 * runs a callback on each dialog shown, answers message boxes in queued order, and records titles
 * and messages. The control helpers set a value and then send the event a user's action would, so
 * the dialogs' own handlers react.
 */
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>

#include "formats/SaveOptions.h"
#include "base/Profile.h"
#include "imaging/StandardPalettes.h"
#include "resources/CommandIds.h"
#include "shell/ExportOptions.h"
#include "shell/GifExportDlg.h"
#include "shell/JpegOptionsDlg.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WxDialogScript.h"

namespace {

using namespace export_ids;
using shell_testing::FrameFixture;
using testing_support::ClickButton;
using testing_support::DialogScript;
using testing_support::PumpUntil;

// A fresh, empty settings store for one test.
class ScopedMemoryProfile {
 public:
  // The previous store is kept and put back when the object goes out of scope.
  ScopedMemoryProfile() : m_previous(InstallProfileStore(MakeMemoryProfileStore())) {}
  ~ScopedMemoryProfile() { InstallProfileStore(std::move(m_previous)); }

 private:
  std::unique_ptr<IProfileStore> m_previous;
};

// Finds the control by id and casts it to T. If the control is absent or of another type, it
// reports a failure naming the id and returns nullptr.
template <class T>
T* Control(wxWindow& dialog, int id) {
  auto* control = dynamic_cast<T*>(dialog.FindWindow(id));
  EXPECT_NE(control, nullptr) << "control " << id;
  return control;
}

void Check(wxWindow& dialog, int id, bool value) {
  auto* box = Control<wxCheckBox>(dialog, id);
  box->SetValue(value);
  wxCommandEvent event(wxEVT_CHECKBOX, id);
  event.SetInt(value ? 1 : 0);
  event.SetEventObject(box);
  box->ProcessWindowEvent(event);
}

void Choose(wxWindow& dialog, int id) {
  auto* radio = Control<wxRadioButton>(dialog, id);
  radio->SetValue(true);
  wxCommandEvent event(wxEVT_RADIOBUTTON, id);
  event.SetInt(1);
  event.SetEventObject(radio);
  radio->ProcessWindowEvent(event);
}

// This always moves kQualitySlider and sends wxEVT_SLIDER carrying the new position, as a dragged
// slider would.
void MoveSlider(wxWindow& dialog, int position) {
  auto* slider = Control<wxSlider>(dialog, kQualitySlider);
  slider->SetValue(position);
  wxCommandEvent event(wxEVT_SLIDER, kQualitySlider);
  event.SetInt(position);
  event.SetEventObject(slider);
  slider->ProcessWindowEvent(event);
}

// Returns the static text's label as UTF-8, for comparing with string literals.
std::string Text(wxWindow& dialog, int id) { return Control<wxStaticText>(dialog, id)->GetLabel().utf8_string(); }
bool Enabled(wxWindow& dialog, int id) { return dialog.FindWindow(id)->IsEnabled(); }
bool Selected(wxWindow& dialog, int id) { return Control<wxRadioButton>(dialog, id)->GetValue(); }

TEST(ExportOptions, RecordsStartWithTheirDefaults) {
  ScopedMemoryProfile profile;
  // The fields are preset to values other than their defaults, so the assertions show that reading
  // from an empty store overwrites them.
  GIF_SAVE_OPTIONS gif;
  gif.nSubType = 9;
  ReadGifSaveOptions(gif);
  EXPECT_EQ(gif.nSubType, 1);
  EXPECT_EQ(gif.nInterlace, 0);
  EXPECT_EQ(gif.nSaveSingleImage, 0);
  EXPECT_EQ(gif.nReserved, 0);
  EXPECT_EQ(gif.nColorConversion, 1);
  EXPECT_EQ(gif.nCommentOption, 2);
  EXPECT_FALSE(ReadGifUseDefault());
  JPEG_SAVE_OPTIONS jpeg;
  jpeg.nQuality = 3;
  ReadJpegSaveOptions(jpeg);
  EXPECT_EQ(jpeg.nQuality, 75);
  EXPECT_EQ(jpeg.nProgressive, 0);
  EXPECT_EQ(jpeg.nColorConversion, 0);
  EXPECT_EQ(jpeg.nReserved, 0);
  EXPECT_EQ(jpeg.nCommentOption, 2);
  EXPECT_FALSE(ReadJpegUseDefault());
}

// Each case writes one key, reads both records, and picks the field that key fills. Keys stay in
// the store across cases, but each case rewrites the key it checks. So Quality reads 100 for 300
// and for 70000, 0 for -4, and 55 for 55. The flags clamp to 0..1 and the comment option to 0..2,
// so 9 reads 2 and -2 reads 0.
TEST(ExportOptions, StoredValuesOutOfRangeAreClamped) {
  ScopedMemoryProfile profile;
  struct Case {
    const char* section;
    const char* key;
    int stored;
    int read;
  } cases[] = {
      {"JPEG export", "Quality", 300, 100}, {"JPEG export", "Quality", -4, 0},
      {"JPEG export", "Quality", 70000, 100}, {"JPEG export", "Quality", 55, 55},
      {"JPEG export", "Progressive", 7, 1}, {"JPEG export", "Color Conversion", -1, 0},
      {"JPEG export", "Comment Option", 9, 2}, {"JPEG export", "Comment Option", -2, 0},
      {"GIF export", "Sub type", 89, 1},     {"GIF export", "Sub type", -87, 0},
      {"GIF export", "Interlace", 2, 1},     {"GIF export", "Save Single Image", 65536, 1},
      {"GIF export", "Color Conversion", -9, 0}, {"GIF export", "Comment Option", 3, 2},
  };
  for (const Case& c : cases) {
    WriteProfileInt(c.section, c.key, c.stored);
    GIF_SAVE_OPTIONS gif;
    ReadGifSaveOptions(gif);
    JPEG_SAVE_OPTIONS jpeg;
    ReadJpegSaveOptions(jpeg);
    const std::string key = c.key;
    // -100 is a sentinel that no clamped value can take.
    int got = -100;
    if (std::string(c.section) == "JPEG export")
      got = key == "Quality" ? jpeg.nQuality : key == "Progressive" ? jpeg.nProgressive
            : key == "Color Conversion" ? jpeg.nColorConversion : jpeg.nCommentOption;
    else
      got = key == "Sub type" ? gif.nSubType : key == "Interlace" ? gif.nInterlace
            : key == "Save Single Image" ? gif.nSaveSingleImage : key == "Color Conversion" ? gif.nColorConversion
            : gif.nCommentOption;
    EXPECT_EQ(got, c.read) << c.section << "/" << c.key << " = " << c.stored;
  }
}

TEST(ExportOptions, UseDefaultSkipsTheDialogUnlessForced) {
  FrameFixture f;
  ScopedMemoryProfile profile;
  WriteProfileInt("GIF export", "Use Default", 1);
  WriteProfileInt("GIF export", "Interlace", 1);
  WriteProfileInt("JPEG export", "Use Default", 1);
  WriteProfileInt("JPEG export", "Quality", 40);
  {
    // `none` has no steps, so any dialog shown here fails the test. With "Use Default" stored as 1
    // and no forcing, both calls return the stored records without asking.
    DialogScript none;  // any dialog fails the test
    GIF_SAVE_OPTIONS gif;
    ASSERT_TRUE(GetGifSaveOptions(&gif, false));
    EXPECT_EQ(gif.nInterlace, 1);
    JPEG_SAVE_OPTIONS jpeg;
    ASSERT_TRUE(GetJpegSaveOptions(&jpeg, nullptr, false));
    EXPECT_EQ(jpeg.nQuality, 40);
  }
  // With the force flag set, both dialogs appear despite "Use Default". The two queued cancels
  // answer them in order, and both calls return false.
  DialogScript script;
  script.Answer(wxID_CANCEL);
  script.Answer(wxID_CANCEL);
  EXPECT_FALSE(GetGifSaveOptions(nullptr, true));
  EXPECT_FALSE(GetJpegSaveOptions(nullptr, nullptr, true));
  EXPECT_EQ(script.titles(), (std::vector<std::string>{"GIF Export Options", "JPEG"}));
}

TEST(ExportOptions, GifDialogFromThePreferencesMenuKeepsItsVersionRules) {
  FrameFixture f;
  ScopedMemoryProfile profile;
  DialogScript script;
  script.Run([](wxDialog& d) {
    // As stored: GIF89a, personal signature, "Edit..." on.
    EXPECT_TRUE(Selected(d, kGif89a));
    EXPECT_TRUE(Selected(d, kSignature));
    EXPECT_TRUE(Enabled(d, kEditSignature));
    EXPECT_TRUE(Control<wxCheckBox>(d, kColorConversion)->GetValue());
    // GIF87a holds no comments.
    Choose(d, kGif87a);
    EXPECT_TRUE(Selected(d, kNoComment));
    EXPECT_FALSE(Enabled(d, kKeepComments));
    EXPECT_FALSE(Enabled(d, kSignature));
    EXPECT_FALSE(Enabled(d, kEditSignature));
    // Back to GIF89a: the choices come back, "No comment" stays.
    Choose(d, kGif89a);
    EXPECT_TRUE(Enabled(d, kKeepComments));
    EXPECT_TRUE(Enabled(d, kSignature));
    EXPECT_TRUE(Selected(d, kNoComment));
    EXPECT_FALSE(Enabled(d, kEditSignature));
    Choose(d, kSignature);
    EXPECT_TRUE(Enabled(d, kEditSignature));
    ClickButton(d.FindWindow(kEditSignature));  // the "Personal Signature..." command
    Choose(d, kKeepComments);
    EXPECT_FALSE(Enabled(d, kEditSignature));
    Check(d, kInterlace, true);
    Check(d, kSingleImage, true);
    Check(d, kUseDefault, true);
    ClickButton(d.FindWindow(wxID_OK));
  });
  // "Edit..." sends the program's "Personal Signature..." command.
  int signatureCommands = 0;
  // The catcher is pushed onto the frame's handler stack, so it sees ID_PERSONAL_SIGNATURE before
  // the frame does. It does not Skip, so the frame's own handler does not run. It is popped before
  // it leaves scope, so the frame no longer refers to it.
  wxEvtHandler catcher;
  catcher.Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++signatureCommands; }, ID_PERSONAL_SIGNATURE);
  f.frame->PushEventHandler(&catcher);
  wxCommandEvent command(wxEVT_MENU, ID_OPTIONS_GIF);
  f.frame->ProcessWindowEvent(command);
  f.frame->PopEventHandler();
  EXPECT_EQ(signatureCommands, 1);
  EXPECT_EQ(script.titles(), std::vector<std::string>{"GIF Export Options"});
  // Keep-comments was chosen last and is stored as Comment Option 1.
  EXPECT_EQ(GetProfileInt("GIF export", "Sub type", -1), 1);
  EXPECT_EQ(GetProfileInt("GIF export", "Comment Option", -1), 1);
  EXPECT_EQ(GetProfileInt("GIF export", "Interlace", -1), 1);
  EXPECT_EQ(GetProfileInt("GIF export", "Save Single Image", -1), 1);
  EXPECT_EQ(GetProfileInt("GIF export", "Color Conversion", -1), 1);
  EXPECT_EQ(GetProfileInt("GIF export", "Use Default", -1), 1);
}

// Stored as GIF87a with Comment Option 2, the dialog still shows "No comment", because 87a holds
// none.
TEST(ExportOptions, GifDialogStartingAt87aShowsNoComment) {
  FrameFixture f;
  ScopedMemoryProfile profile;
  WriteProfileInt("GIF export", "Sub type", 0);
  WriteProfileInt("GIF export", "Comment Option", 2);
  DialogScript script;
  script.Run([](wxDialog& d) {
    EXPECT_TRUE(Selected(d, kGif87a));
    EXPECT_TRUE(Selected(d, kNoComment));
    EXPECT_FALSE(Enabled(d, kSignature));
    ClickButton(d.FindWindow(wxID_CANCEL));
  });
  EXPECT_FALSE(GetGifSaveOptions(nullptr, true));
  // Cancel stores nothing.
  EXPECT_EQ(GetProfileInt("GIF export", "Comment Option", -1), 2);
  // -1 is the fallback for a key that was never written: Cancel did not even create "Use Default".
  EXPECT_EQ(GetProfileInt("GIF export", "Use Default", -1), -1);
}

TEST(ExportOptions, JpegDialogWithoutAnImageRefusesAQualityOf150) {
  FrameFixture f;
  ScopedMemoryProfile profile;
  // Quality 300 reads back clamped, so the dialog opens at 100. Without an image there is no
  // preview, so the size label stays bare and the time label stays empty.
  WriteProfileInt("JPEG export", "Quality", 300);  // clamped to 100
  DialogScript script;
  script.Run([&script](wxDialog& d) {
    EXPECT_EQ(Control<wxSlider>(d, kQualitySlider)->GetValue(), 100);
    EXPECT_EQ(Control<wxTextCtrl>(d, kQualityEdit)->GetValue(), "100");
    EXPECT_EQ(Text(d, kFileSize), "File size:");
    EXPECT_EQ(Text(d, kDownloadTime), "");
    MoveSlider(d, 60);
    EXPECT_EQ(Control<wxTextCtrl>(d, kQualityEdit)->GetValue(), "60");
    // The answer is queued before the edit, because setting "150" raises the warning box at once.
    // wxTextCtrl::SetValue sends a text event, so the dialog checks the new text straight away.
    script.Answer(wxID_OK);  // the warning box
    Control<wxTextCtrl>(d, kQualityEdit)->SetValue("150");
    // The refused 150 leaves the slider at 60 and selects the whole text, characters 0 to 3, for
    // retyping.
    EXPECT_EQ(Control<wxSlider>(d, kQualitySlider)->GetValue(), 60);
    long from = 0, to = 0;
    Control<wxTextCtrl>(d, kQualityEdit)->GetSelection(&from, &to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 3);
    Control<wxTextCtrl>(d, kQualityEdit)->SetValue("35");
    EXPECT_EQ(Control<wxSlider>(d, kQualitySlider)->GetValue(), 35);
    ClickButton(d.FindWindow(wxID_OK));
  });
  wxCommandEvent command(wxEVT_MENU, ID_OPTIONS_JPEG);
  f.frame->ProcessWindowEvent(command);
  ASSERT_EQ(script.messages().size(), 1u);
  EXPECT_EQ(script.messages()[0], "Please enter a quality number between 0 and 100.");
  EXPECT_EQ(script.titles(), (std::vector<std::string>{"JPEG", "Warning"}));
  EXPECT_EQ(GetProfileInt("JPEG export", "Quality", -1), 35);
  JPEG_SAVE_OPTIONS stored;
  ReadJpegSaveOptions(stored);
  EXPECT_EQ(stored.nQuality, 35);
}

TEST(ExportOptions, JpegPreviewShrinksWithQualityAndGivesItsSize) {
  FrameFixture f;
  ScopedMemoryProfile profile;
  const CRasterImage image = testing_support::MakeTestPicture(160, 120);
  std::vector<int> sizes;
  DialogScript script;
  // No "Use Default" is stored, so GetJpegSaveOptions at 558 shows the dialog and this callback
  // runs inside that call.
  script.Run([&](wxDialog& d) {
    auto& dlg = dynamic_cast<CJpegOptionsDlg&>(d);
    EXPECT_FALSE(dlg.IsBlinking());
    ASSERT_FALSE(dlg.GetPreviewImage().IsEmpty());
    EXPECT_EQ(dlg.GetPreviewImage().GetWidth(), 160);
    EXPECT_EQ(dlg.GetPreviewImage().GetHeight(), 120);
    // The preview is the decoded file: close to the picture, not equal.
    EXPECT_GT(testing_support::Psnr(dlg.GetPreviewImage(), image), 25.0);
    for (int quality : {95, 75, 50, 20, 5}) {
      MoveSlider(d, quality);
      sizes.push_back(dlg.GetPreviewBytes());
      EXPECT_EQ(Text(d, kFileSize), CJpegOptionsDlg::FileSizeText(dlg.GetPreviewBytes()));
      EXPECT_EQ(Text(d, kDownloadTime), CJpegOptionsDlg::DownloadTimeText(dlg.GetPreviewBytes()));
    }
    const int plain = dlg.GetPreviewBytes();
    // Progressive encoding changes the preview's byte count, so the preview is rebuilt when the
    // box is toggled.
    Check(d, kProgressive, true);
    EXPECT_NE(dlg.GetPreviewBytes(), plain);
    ClickButton(d.FindWindow(wxID_OK));
  });
  JPEG_SAVE_OPTIONS options;
  ASSERT_TRUE(GetJpegSaveOptions(&options, &image, false));
  ASSERT_EQ(sizes.size(), 5u);
  for (size_t i = 1; i < sizes.size(); ++i) EXPECT_LT(sizes[i], sizes[i - 1]) << "step " << i;
  EXPECT_EQ(options.nQuality, 5);
  EXPECT_EQ(options.nProgressive, 1);
}

// 28800 bps is 3600 bytes a second, and the time is rounded up. 3600 bytes give 1 sec and 3601
// give 2. For 2147483647: 3600 * 596523 = 2147482800 leaves 847, which rounds up to 596524.
TEST(ExportOptions, DownloadTimeTexts) {
  struct Case {
    int bytes;
    const char* size;
    const char* time;
  } cases[] = {{0, "File size: 0 bytes", "0 sec at 28800 bps"},
               {1, "File size: 1 bytes", "1 sec at 28800 bps"},
               {3600, "File size: 3600 bytes", "1 sec at 28800 bps"},
               {3601, "File size: 3601 bytes", "2 sec at 28800 bps"},
               {2147483647, "File size: 2147483647 bytes", "596524 sec at 28800 bps"}};
  for (const Case& c : cases) {
    EXPECT_EQ(CJpegOptionsDlg::FileSizeText(c.bytes), c.size);
    EXPECT_EQ(CJpegOptionsDlg::DownloadTimeText(c.bytes), c.time);
  }
}

TEST(ExportOptions, IndexedImageWithoutConversionBlinksAndShowsNothing) {
  FrameFixture f;
  ScopedMemoryProfile profile;
  CRasterImage indexed;
  ASSERT_TRUE(indexed.Create(40, 30, 8));
  ASSERT_EQ(indexed.GetPaletteSize(), 256);
  BuildPalette256(indexed.GetWritablePalette());
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) indexed.GetWritableBits()[y * indexed.GetStride() + x] = static_cast<uint8_t>(x * 6 + y);
  DialogScript script;
  // Without colour conversion, an 8-bit indexed image gets no JPEG preview. The dialog shows an
  // empty preview, a bare size label and the blinking "Change color mode!" warning.
  script.Run([](wxDialog& d) {
    auto& dlg = dynamic_cast<CJpegOptionsDlg&>(d);
    EXPECT_TRUE(dlg.IsBlinking());
    EXPECT_TRUE(dlg.GetPreviewImage().IsEmpty());
    EXPECT_EQ(Text(d, kFileSize), "File size:");
    EXPECT_EQ(Text(d, kWarningText), "Change color mode!");
    // It blinks: the warning shows and hides by itself.
    wxWindow* warning = d.FindWindow(kWarningText);
    const bool first = warning->IsShown();
    // The blink is seen as the warning's visibility flipping within 2000 ms of event processing.
    EXPECT_TRUE(PumpUntil([&] { return warning->IsShown() != first; }, 2000));
    // Turning conversion on stops the blink, hides the warning and builds a preview. Turning it
    // off brings the blinking, empty state back.
    Check(d, kColorConversion, true);
    EXPECT_FALSE(dlg.IsBlinking());
    EXPECT_FALSE(warning->IsShown());
    EXPECT_FALSE(dlg.GetPreviewImage().IsEmpty());
    EXPECT_NE(Text(d, kFileSize), "File size:");
    Check(d, kColorConversion, false);
    EXPECT_TRUE(dlg.IsBlinking());
    EXPECT_TRUE(dlg.GetPreviewImage().IsEmpty());
    ClickButton(d.FindWindow(wxID_CANCEL));
  });
  EXPECT_FALSE(GetJpegSaveOptions(nullptr, &indexed, false));
}

}  // namespace
