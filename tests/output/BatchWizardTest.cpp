// The batch windows driven as a user drives them: the five script pages with
// their rules, the wizard window's commands, and a run with its progress
// dialog, Cancel and result box.

#include <gtest/gtest.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/timer.h>
#include <wx/wizard.h>

#include <cstdlib>

#include "formats/ImageFile.h"
#include "base/Profile.h"
#include "imaging/Rotate.h"
#include "output/BatchScriptPages.h"
#include "output/BatchWizard.h"
#include "output/core/ImageConverter.h"
#include "formats/PaletteFile.h"
#include "shell/PathText.h"
#include "shell/EventPump.h"
#include "shell/FileConfigProfileStore.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WxDialogScript.h"
#include "tests/support/WxFileChooser.h"
#include "tests/support/WxTestSupport.h"

namespace {

namespace fs = std::filesystem;
using testing_support::PumpFor;
using testing_support::PumpUntil;
using testing_support::TempDir;

using testing_support::DialogScript;

// Sends the click straight to the button's own handler, synchronously, so whatever it does has
// finished by the time Click returns. That includes a page change, a modal dialog or a whole run.
// The event object is set so handlers that look at the source find the button.
void Click(wxWindow* button) {
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
}

// SetSelection alone emits no event in wxWidgets, so the wxEVT_CHOICE that a user's pick would
// raise is built by hand, carrying the index in SetInt for handlers that read it.
void Choose(wxChoice* choice, int selection) {
  choice->SetSelection(selection);
  wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
  event.SetEventObject(choice);
  event.SetInt(selection);
  choice->GetEventHandler()->ProcessEvent(event);
}

// The value is set before the event, so handlers that read GetValue see the button on; SetInt(1)
// carries the checked state. The window must really be a wxRadioButton for the cast to hold.
void Pick(wxWindow* radio) {
  static_cast<wxRadioButton*>(radio)->SetValue(true);
  wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
  event.SetEventObject(radio);
  event.SetInt(1);
  radio->GetEventHandler()->ProcessEvent(event);
}

// The wizard's forward button is wxID_FORWARD. On the last page the same button is Finish, which
// is why the tests finish by clicking Next.
wxWindow* Next(wxWizard* wizard) { return wizard->FindWindow(wxID_FORWARD); }

// Runs the wizard modally; `drive` runs inside its modal loop (Finish ends
// it, else it is cancelled afterwards). `boxes` message boxes are expected
// meanwhile and answered OK. Returns what RunModal returned.
bool DriveWizard(DialogScript& dialogs, CBatchScript& script, std::function<void(CBatchScriptWizard&)> drive,
                 int boxes = 0) {
  // The wizard edits the passed script in place. Callers read `script` afterwards to see what the
  // pages stored, including when the drive ends by cancelling.
  CBatchScriptWizard wizard(nullptr, &script);
  bool driven = false;
  // DialogScript calls this once the wizard is shown modally, and `driven` records that it ran,
  // since a callback never called would otherwise pass silently. If `drive` left the dialog open,
  // it is cancelled here so RunModal can return. This happens when no Finish is clicked or when a
  // refusal kept the page.
  dialogs.Run([&](wxDialog& dialog) {
    driven = true;
    drive(static_cast<CBatchScriptWizard&>(dialog));
    if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
  });
  // The OK answers are queued before RunModal because the boxes appear inside the modal loop.
  // `boxes` should equal the number of boxes the drive raises.
  for (int i = 0; i < boxes; ++i) dialogs.Answer(wxID_OK);
  const bool finished = wizard.RunModal();
  EXPECT_TRUE(driven);
  return finished;
}

// Reads columns 0 and 1 of every row as UTF-8, so a summary compares as label/value pairs.
std::vector<std::pair<std::string, std::string>> Rows(wxListCtrl* list) {
  std::vector<std::pair<std::string, std::string>> rows;
  for (long i = 0; i < list->GetItemCount(); ++i)
    rows.emplace_back(list->GetItemText(i, 0).utf8_string(), list->GetItemText(i, 1).utf8_string());
  return rows;
}

// The picture of the X server under a window (ImageMagick's import).
void SaveScreenshot(wxWindow* window, const std::string& name) {
  // Screenshots are optional. Without the variable set to a non-empty folder, or without the
  // import tool, nothing is taken and the test goes on.
  const char* dir = std::getenv("PICTORAVELL_SCREENSHOT_DIR");
  if (!dir || !*dir || !testing_support::HaveTool("import")) return;
  // Refresh, Update and a short pump let the window finish painting before the screen is grabbed.
  window->Refresh();
  window->Update();
  PumpFor(300);
  const wxRect r = window->GetScreenRect();
  // The geometry reads WIDTHxHEIGHT+X+Y in screen coordinates; for example, a 400 x 300 window at
  // (10, 20) gives 400x300+10+20.
  const std::string crop = std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
                           std::to_string(r.y);
  // The target path goes through ShellQuote so that a folder with spaces or shell characters stays
  // one argument.
  testing_support::RunCommand("import -window root -crop " + crop + " " +
                              testing_support::ShellQuote(std::string(dir) + "/" + name));
}

// Each case gives a format index and a requested mode, the mode the rules force, and which of the
// five mode buttons stay enabled. Format 7, shown to be JPEG by the summary test, leaves only the
// last button (RGB) and forces RGB. Format 3 disables the first and last and turns modes 0 and 4
// into indexed. Format 0 keeps everything.
TEST(BatchPages, ColorModeRulesByFormat) {
  struct {
    int format, mode, expected;
    bool enabled[5];
  } cases[] = {
      {7, 0, CM_RGB, {false, false, false, false, true}},   {7, 2, CM_RGB, {false, false, false, false, true}},
      {3, 0, CM_INDEXED, {false, true, true, true, false}}, {3, 4, CM_INDEXED, {false, true, true, true, false}},
      {3, 1, CM_BITMAP, {false, true, true, true, false}},  {3, 3, CM_GRAYSCALE, {false, true, true, true, false}},
      {8, 4, CM_RGB, {true, true, true, true, true}},       {0, 0, CM_KEEP, {true, true, true, true, true}},
  };
  for (auto c : cases) {
    const ColorModeRules rules = ColorModeRulesForFormat(c.format, c.mode);
    EXPECT_EQ(rules.mode, c.expected) << c.format << " " << c.mode;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(rules.enabled[i], c.enabled[i]) << c.format << " button " << i;
  }
}

// The script starts as grayscale to show that choosing JPEG overrides a stored mode, both on the
// colour page and in what Finish leaves in the script.
TEST(BatchPages, JpegForcesRgbAndTheSummarySaysSo) {
  DialogScript dialogs;
  CBatchScript script;
  script.m_nColorMode = CM_GRAYSCALE;
  std::vector<std::pair<std::string, std::string>> summary;
  const bool finished = DriveWizard(dialogs, script, [&](CBatchScriptWizard& w) {
    // Choosing JPEG swaps the format page's option panel: the JPEG panel shows and the GIF panel
    // hides.
    Choose(w.m_formatPage->m_format, 7);
    EXPECT_TRUE(w.m_formatPage->m_jpeg->IsShown());
    EXPECT_FALSE(w.m_formatPage->m_gif->IsShown());
    SaveScreenshot(&w, "batch-wizard-format-page.png");
    Click(Next(&w));
    ASSERT_EQ(w.GetCurrentPage(), w.m_colorPage);
    EXPECT_TRUE(static_cast<wxRadioButton*>(w.m_colorPage->FindWindow(IDC_MODE_RGB))->GetValue());
    for (int id : {IDC_MODE_KEEP, IDC_MODE_BITMAP, IDC_MODE_INDEXED, IDC_MODE_GRAY})
      EXPECT_FALSE(w.m_colorPage->FindWindow(id)->IsEnabled()) << id;
    EXPECT_TRUE(w.m_colorPage->FindWindow(IDC_MODE_RGB)->IsEnabled());
    // The next three clicks pass the colour, resize and file-name pages unchanged, landing on the
    // name page.
    Click(Next(&w));
    Click(Next(&w));
    Click(Next(&w));
    ASSERT_EQ(w.GetCurrentPage(), w.m_namePage);
    // The summary is copied while the page still exists, because the wizard is a local of
    // DriveWizard and is gone once it returns.
    summary = Rows(w.m_namePage->m_summary);
    static_cast<wxTextCtrl*>(w.m_namePage->FindWindow(IDC_SCRIPT_NAME))->SetValue("Photos");
    SaveScreenshot(&w, "batch-wizard-name-page.png");
    Click(Next(&w));  // Finish
  });
  EXPECT_TRUE(finished);
  EXPECT_EQ(script.m_nColorMode, CM_RGB);
  EXPECT_EQ(script.m_strName, "Photos");
  // Row 0 is the format and row 4 is the colour mode; the rows between are not checked here.
  ASSERT_GE(summary.size(), 5u);
  EXPECT_EQ(summary[0], std::make_pair(std::string("Format"), std::string("JPEG (*.JPG)")));
  EXPECT_EQ(summary[4], std::make_pair(std::string("Color Mode"), std::string("RGB Full Color")));
}

TEST(BatchPages, GifTurnsKeepAndRgbIntoIndexed) {
  DialogScript dialogs;
  // One DialogScript serves both runs; each DriveWizard call queues its own callback.
  for (int mode : {CM_KEEP, CM_RGB}) {
    CBatchScript script;
    script.m_nColorMode = mode;
    DriveWizard(dialogs, script, [&](CBatchScriptWizard& w) {
      Choose(w.m_formatPage->m_format, 3);
      Click(Next(&w));
      EXPECT_TRUE(static_cast<wxRadioButton*>(w.m_colorPage->FindWindow(IDC_MODE_INDEXED))->GetValue());
      EXPECT_FALSE(w.m_colorPage->FindWindow(IDC_MODE_KEEP)->IsEnabled());
      EXPECT_FALSE(w.m_colorPage->FindWindow(IDC_MODE_RGB)->IsEnabled());
      EXPECT_TRUE(w.m_colorPage->FindWindow(IDC_MODE_GRAY)->IsEnabled());
      EXPECT_TRUE(w.m_colorPage->FindWindow(IDC_PALETTE_TYPE)->IsEnabled());
    });
    // The forced indexed mode has reached the script before the wizard is cancelled, so it stays
    // even without Finish.
    EXPECT_EQ(script.m_nColorMode, CM_INDEXED) << mode;
  }
}

TEST(BatchPages, Gif87aDropsTheCommentForGood) {
  DialogScript dialogs;
  CBatchScript script;
  // Comment option 2 with GIF subtype 1 is the starting point, under which the signature edit
  // starts enabled.
  script.m_nCommentOption = 2;
  script.m_gif.nSubType = 1;
  DriveWizard(dialogs, script, [&](CBatchScriptWizard& w) {
    Choose(w.m_formatPage->m_format, 3);
    wxWindow* gif = w.m_formatPage->m_gif;
    EXPECT_TRUE(gif->FindWindow(IDC_EDIT_SIGNATURE)->IsEnabled());
    Pick(gif->FindWindow(IDC_GIF87A));
    // Both values change in the script the moment the radio event is handled, before any page is
    // left.
    EXPECT_EQ(script.m_gif.nSubType, 0);
    EXPECT_EQ(script.m_nCommentOption, 0);
    EXPECT_TRUE(static_cast<wxRadioButton*>(gif->FindWindow(IDC_NO_COMMENT))->GetValue());
    for (int id : {IDC_KEEP_COMMENT, IDC_SIGNATURE_COMMENT, IDC_EDIT_SIGNATURE})
      EXPECT_FALSE(gif->FindWindow(id)->IsEnabled()) << id;
    // A later change to JPEG keeps "No comment".
    Choose(w.m_formatPage->m_format, 7);
    EXPECT_TRUE(static_cast<wxRadioButton*>(w.m_formatPage->m_jpeg->FindWindow(IDC_NO_COMMENT))->GetValue());
    // Leaving the format page with JPEG chosen stores format 7, while the comment option stays 0.
    Click(Next(&w));
  });
  EXPECT_EQ(script.m_nCommentOption, 0);
  EXPECT_EQ(script.m_nFormat, 7);
}

// A quality outside 0..100 raises one warning box and leaves both slider and script at the
// previous value, while a valid one moves both at once. The trailing 1 queues the OK that closes
// that single box.
TEST(BatchPages, Quality150WarnsAndKeepsTheValue) {
  DialogScript dialogs;
  CBatchScript script;
  script.m_jpeg.nQuality = 80;
  DriveWizard(dialogs, script, [&](CBatchScriptWizard& w) {
    Choose(w.m_formatPage->m_format, 7);
    wxWindow* jpeg = w.m_formatPage->m_jpeg;
    auto* slider = static_cast<wxSlider*>(jpeg->FindWindow(IDC_JPEG_SLIDER));
    auto* edit = static_cast<wxTextCtrl*>(jpeg->FindWindow(IDC_JPEG_QUALITY));
    EXPECT_EQ(slider->GetValue(), 80);
    // Unlike ChangeValue, wxTextCtrl::SetValue sends a text event, so this runs the page's check
    // as typing would.
    edit->SetValue("150");
    EXPECT_EQ(slider->GetValue(), 80);
    EXPECT_EQ(script.m_jpeg.nQuality, 80);
    edit->SetValue("35");
    EXPECT_EQ(slider->GetValue(), 35);
    EXPECT_EQ(script.m_jpeg.nQuality, 35);
  }, 1);
  // Exactly one box was shown, because the valid 35 raised none.
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0], "Please enter a quality number between 0 and 100.");
  EXPECT_EQ(dialogs.titles().back(), "Warning");
}

// Finish follows the name field at every change: it is off while the name is empty and on as soon
// as it has text. Since it ends disabled, the drive is cancelled and RunModal returns false.
TEST(BatchPages, AnEmptyNameKeepsFinishOff) {
  DialogScript dialogs;
  CBatchScript script;
  const bool finished = DriveWizard(dialogs, script, [&](CBatchScriptWizard& w) {
    for (int i = 0; i < 4; ++i) Click(Next(&w));
    ASSERT_EQ(w.GetCurrentPage(), w.m_namePage);
    // Pending events are handled first, so the button state read below is the one the page settled
    // on after being entered.
    PumpFor(50);
    auto* name = static_cast<wxTextCtrl*>(w.m_namePage->FindWindow(IDC_SCRIPT_NAME));
    EXPECT_TRUE(name->IsEmpty());
    EXPECT_FALSE(Next(&w)->IsEnabled());
    name->SetValue("x");
    EXPECT_TRUE(Next(&w)->IsEnabled());
    name->SetValue("");
    EXPECT_FALSE(Next(&w)->IsEnabled());
    // The summary of an empty title reads "Original File Name".
    bool found = false;
    // The loop keeps the verdict of the last row labelled Output File Name.
    for (const auto& row : Rows(w.m_namePage->m_summary))
      if (row.first == "Output File Name") found = row.second == "Original File Name";
    EXPECT_TRUE(found);
  });
  EXPECT_FALSE(finished);
}

// Each refused value raises one box and keeps the current page, and the corrected value then
// passes. There are three boxes: 300 colours, a resize value of -5, and the title ../Trip. Only
// the first two texts are checked.
TEST(BatchPages, BadValuesKeepThePage) {
  DialogScript dialogs;
  CBatchScript script;
  DriveWizard(dialogs, script, [&](CBatchScriptWizard& w) {
    Click(Next(&w));
    Pick(w.m_colorPage->FindWindow(IDC_MODE_INDEXED));
    // The adaptive palette is chosen so the colour-count edit is in play; its allowed range of
    // 2..256 appears in the first box's text.
    Choose(static_cast<wxChoice*>(w.m_colorPage->FindWindow(IDC_PALETTE_TYPE)), PAL_ADAPTIVE);
    static_cast<wxTextCtrl*>(w.m_colorPage->FindWindow(IDC_COLORS))->SetValue("300");
    Click(Next(&w));
    EXPECT_EQ(w.GetCurrentPage(), w.m_colorPage);
    static_cast<wxTextCtrl*>(w.m_colorPage->FindWindow(IDC_COLORS))->SetValue("64");
    Click(Next(&w));
    ASSERT_EQ(w.GetCurrentPage(), w.m_resizePage);
    // Switching the resize method also rewrites the explanation label on the page.
    Choose(static_cast<wxChoice*>(w.m_resizePage->FindWindow(IDC_RESIZE_METHOD)), BATCH_RESIZE_MAX_WIDTH);
    wxString explanation = static_cast<wxStaticText*>(w.m_resizePage->FindWindow(IDC_RESIZE_TEXT))->GetLabel();
    explanation.Replace("\n", " ");  // wrapped to the page's width
    EXPECT_EQ(explanation.utf8_string(),
              "Images that have width larger than the specified value will be resized down to have the specified "
              "width");
    static_cast<wxTextCtrl*>(w.m_resizePage->FindWindow(IDC_RESIZE_VALUE))->SetValue("-5");
    Click(Next(&w));
    EXPECT_EQ(w.GetCurrentPage(), w.m_resizePage);
    static_cast<wxTextCtrl*>(w.m_resizePage->FindWindow(IDC_RESIZE_VALUE))->SetValue("800");
    Click(Next(&w));
    ASSERT_EQ(w.GetCurrentPage(), w.m_fileNamePage);
    auto* title = static_cast<wxTextCtrl*>(w.m_fileNamePage->FindWindow(IDC_FILE_TITLE));
    title->SetValue("Trip");
    // Digits choice index 2 means three digits: the example reads Trip001 and the script stores 3.
    Choose(static_cast<wxChoice*>(w.m_fileNamePage->FindWindow(IDC_DIGITS)), 2);
    EXPECT_EQ(static_cast<wxStaticText*>(w.m_fileNamePage->FindWindow(IDC_EXAMPLE))->GetLabel().utf8_string(),
              "Trip001");
    // A title with a path part is refused and keeps the page; it raises the third box.
    title->SetValue("../Trip");
    Click(Next(&w));
    EXPECT_EQ(w.GetCurrentPage(), w.m_fileNamePage);
    title->SetValue("Trip");
    Click(Next(&w));
    EXPECT_EQ(w.GetCurrentPage(), w.m_namePage);
  }, 3);
  ASSERT_EQ(dialogs.messages().size(), 3u);
  EXPECT_EQ(dialogs.messages()[0], "Please enter an integer between 2 and 256.");
  EXPECT_EQ(dialogs.messages()[1], "Please enter a positive integer.");
  // Only accepted values reached the script; the refused 300 and -5 left no trace.
  EXPECT_EQ(script.m_nColors, 64);
  EXPECT_EQ(script.m_nMaxWidth, 800);
  EXPECT_EQ(script.m_nFixedWidth, 640);  // the other methods' values stay
  EXPECT_EQ(script.m_strFilePrefix, "Trip");
  EXPECT_EQ(script.m_nDigits, 3);
}

// The resize page's preview shows MakeBatchSamplePicture unturned. Rotation options 1 to 3 show it
// turned by 90, 180 and 270 degrees, each compared with RotateImage pixel by pixel.
TEST(BatchPages, TheSamplePictureTurnsWithTheRotation) {
  DialogScript dialogs;
  CBatchScript script;
  DriveWizard(dialogs, script, [&](CBatchScriptWizard& w) {
    Click(Next(&w));
    Click(Next(&w));
    ASSERT_EQ(w.GetCurrentPage(), w.m_resizePage);
    const CRasterImage sample = MakeBatchSamplePicture();
    auto* rotation = static_cast<wxChoice*>(w.m_resizePage->FindWindow(IDC_ROTATION));
    // CompareRgb returns an empty string on a match and a description otherwise, so the expected
    // value is "".
    EXPECT_EQ(testing_support::CompareRgb(w.m_resizePage->m_preview->GetImage(), sample), "");
    for (int option = 1; option <= 3; ++option) {
      Choose(rotation, option);
      const CRasterImage& shown = w.m_resizePage->m_preview->GetImage();
      EXPECT_EQ(testing_support::CompareRgb(shown, RotateImage(sample, 90 * option)), "") << option;
    }
    Choose(rotation, 1);
    // What the screen shows: the turned house (its roof points right) in the preview.
    PumpFor(100);
    // The preview's client area is copied off the screen into a bitmap, so this checks what was
    // actually drawn, not just the image the control holds.
    wxClientDC dc(w.m_resizePage->m_preview);
    const wxSize size = w.m_resizePage->m_preview->GetClientSize();
    wxBitmap shot(size.x, size.y);
    wxMemoryDC memory(shot);
    memory.Blit(0, 0, size.x, size.y, &dc, 0, 0);
    memory.SelectObject(wxNullBitmap);
    const wxImage image = shot.ConvertToImage();
    // The sun sits top-left in the picture; turned clockwise it is top-right.
    const int left = (size.x - 64) / 2, top = (size.y - 96) / 2;
    EXPECT_EQ(image.GetRed(left + 64 - 14, top + 16), 255);
    EXPECT_EQ(image.GetGreen(left + 64 - 14, top + 16), 210);
    SaveScreenshot(&w, "batch-wizard-resize-page.png");
  });
  EXPECT_EQ(script.m_nRotateOption, 0);  // Cancel stores nothing
}

// ---------------------------------------------------------------------------
// The wizard window and a run.

struct WizardFixture {
  // InstallProfileStore(nullptr) runs both when a test takes the fixture and when it ends, so each
  // such test starts and leaves with the same store installed.
  WizardFixture() { InstallProfileStore(nullptr); }
  ~WizardFixture() { InstallProfileStore(nullptr); }
};

// Paths whose bytes are not UTF-8: a stored common folder is shown and kept
// when the page is left alone, the "..." chooser hands a chosen folder over
// by its bytes, and so does Load Palette a palette file.
TEST(BatchPages, FolderAndPaletteChoosersKeepPathsThatAreNotUtf8) {
  editor_testing::ScopedStore store;
  TempDir dir;
  // Both names end in byte 0xFF, which is never valid UTF-8, so any decode-and-re-encode of these
  // paths would change their bytes.
  const std::string stored = (dir / "alb\xFF").string();
  const std::string chosen = (dir / "d\xFF").string();
  // Only `chosen` exists on disk; `stored` is never created and lives only as text in the script.
  fs::create_directories(chosen);
  const std::string palette = chosen + "/p\xFF.pal";
  const RGBQUAD colors[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
  // A two-colour palette file inside the chosen folder gives Load Palette exactly one file to
  // list.
  ASSERT_TRUE(SavePaletteFile(colors, 2, palette));
  DialogScript dialogs;
  testing_support::RecordingMessageSink sink;
  CBatchScript script;
  script.m_nDestination = 1;
  script.m_strCommonFolder = stored;
  // Drives the Load Palette file dialog: it goes to the chosen folder, selects the one listed file
  // and presses OK. If nothing is listed, it cancels so the wizard is not left waiting.
  const auto choosePalette = [&](wxDialog& d) {
    if (!ShowChooserFolder(dynamic_cast<wxFileDialog&>(d), chosen)) ADD_FAILURE() << "the chooser did not go there";
    std::vector<std::string> selected;
    if (!testing_support::SelectAllFiles(dynamic_cast<wxFileDialog&>(d), 1, selected)) {
      ADD_FAILURE() << "the chooser lists no palette";
      d.EndModal(wxID_CANCEL);
      return;
    }
    testing_support::PressOk(d);
  };
  std::string paletteShown, storedShown, folderTitle;
  DriveWizard(dialogs, script, [&](CBatchScriptWizard& w) {
    Click(Next(&w));
    ASSERT_EQ(w.GetCurrentPage(), w.m_colorPage);
    Pick(w.m_colorPage->FindWindow(IDC_MODE_INDEXED));
    Choose(static_cast<wxChoice*>(w.m_colorPage->FindWindow(IDC_PALETTE_TYPE)), PAL_FILE);
    // The file-dialog callback is queued just before the browse click opens the dialog.
    dialogs.Run(choosePalette);
    Click(w.m_colorPage->FindWindow(IDC_PALETTE_BROWSE));
    // The edit shows ShownText of the path, while the script keeps the raw bytes; the checks after
    // the drive compare both.
    paletteShown = static_cast<wxTextCtrl*>(w.m_colorPage->FindWindow(IDC_PALETTE_FILE))->GetValue().utf8_string();
    Click(Next(&w));
    Click(Next(&w));
    ASSERT_EQ(w.GetCurrentPage(), w.m_fileNamePage);
    storedShown = static_cast<wxTextCtrl*>(w.m_fileNamePage->FindWindow(IDC_COMMON_FOLDER))->GetValue().utf8_string();
    Click(Next(&w));
    ASSERT_EQ(w.GetCurrentPage(), w.m_namePage);
    EXPECT_EQ(script.m_strCommonFolder, stored);  // left alone: kept
    // Going back to the file-name page and choosing a folder through the chooser replaces the
    // stored folder with `chosen`, byte for byte, once Next leaves the page.
    Click(w.FindWindow(wxID_BACKWARD));
    ASSERT_EQ(w.GetCurrentPage(), w.m_fileNamePage);
    dialogs.Run([&](wxDialog& d) { folderTitle = testing_support::ChooseFolder(d, chosen); });
    Click(w.m_fileNamePage->FindWindow(IDC_FOLDER_BROWSE));
    Click(Next(&w));
    EXPECT_EQ(script.m_strCommonFolder, chosen);
  });
  // Three dialogs ran: the wizard first, Load Palette second, then the folder chooser, whose own
  // title ChooseFolder returned.
  EXPECT_EQ(dialogs.titles().size(), 3u);
  EXPECT_EQ(dialogs.titles()[1], "Load Palette");
  EXPECT_EQ(folderTitle, "Choose a common folder for this batch script:");
  EXPECT_EQ(script.m_strPaletteFile, palette);
  EXPECT_EQ(paletteShown, ShownText(palette).utf8_string());
  EXPECT_EQ(storedShown, ShownText(stored).utf8_string());
  // No message reached the recording sink during the whole drive.
  EXPECT_TRUE(sink.messages.empty());
}

// The test starts with no scripts, so every script command but New is off. Each command then runs
// once, and the list selection, the buttons and the stored names are checked after it.
TEST(BatchWizardWindow, CommandsKeepListAndButtonsInStep) {
  WizardFixture fixture;
  // The two empty callbacks are the ones a run calls before and after it, as the run test counts.
  CBatchWizard wizard(nullptr, BatchSelection{{"/tmp/a.png"}, {}, {}});
  EXPECT_EQ(wizard.m_list->GetCount(), 0u);
  for (int id : {IDC_SCRIPT_COPY, IDC_SCRIPT_EDIT, IDC_SCRIPT_RENAME, IDC_SCRIPT_DELETE, IDC_SCRIPT_RUN})
    EXPECT_FALSE(wizard.FindWindow(id)->IsEnabled()) << id;
  DialogScript dialogs;
  // New...: the five pages, as a user goes through them.
  dialogs.Run([](wxDialog& dialog) {
    auto& w = static_cast<CBatchScriptWizard&>(dialog);
    Click(Next(&w));
    Click(Next(&w));
    Choose(static_cast<wxChoice*>(w.m_resizePage->FindWindow(IDC_RESIZE_METHOD)), BATCH_RESIZE_MAX_WIDTH);
    static_cast<wxTextCtrl*>(w.m_resizePage->FindWindow(IDC_RESIZE_VALUE))->SetValue("160");
    Click(Next(&w));
    Click(Next(&w));
    static_cast<wxTextCtrl*>(w.m_namePage->FindWindow(IDC_SCRIPT_NAME))->SetValue("Thumbs");
    Click(Next(&w));  // Finish
  });
  // The New wizard runs modally inside this click; by the time it returns, the new script is
  // saved, listed and selected.
  Click(wizard.FindWindow(IDC_SCRIPT_NEW));
  ASSERT_EQ(wizard.m_list->GetCount(), 1u);
  EXPECT_EQ(wizard.m_list->GetStringSelection(), "Thumbs");
  EXPECT_TRUE(wizard.FindWindow(IDC_SCRIPT_RUN)->IsEnabled());
  // Row 2 of the window's summary is the resize rule, with the value typed on the resize page in
  // brackets.
  EXPECT_EQ(Rows(wizard.m_summary)[2].second, "Limiting Maximum Width (160)");

  // Copy shows no dialog: the copy is named after the original and selected.
  Click(wizard.FindWindow(IDC_SCRIPT_COPY));
  EXPECT_EQ(wizard.m_list->GetStringSelection(), "Copy of Thumbs");
  // Rename...: a name that would reach another section is refused and the
  // dialog stays; then a good one.
  dialogs.Run([](wxDialog& dialog) {
    auto* edit = static_cast<wxTextCtrl*>(dialog.FindWindow(IDC_RENAME_EDIT));
    EXPECT_EQ(edit->GetValue(), "Copy of Thumbs");
    edit->SetValue("..");
    Click(dialog.FindWindow(wxID_OK));
    EXPECT_TRUE(dialog.IsModal());
    edit->SetValue("Small");
    Click(dialog.FindWindow(wxID_OK));
  });
  // One OK is queued for the box the refused ".." raises.
  dialogs.Answer(wxID_OK);
  Click(wizard.FindWindow(IDC_SCRIPT_RENAME));
  EXPECT_EQ(wizard.m_list->GetStringSelection(), "Small");
  // The rename replaced the copy's stored name and left the original alone.
  EXPECT_EQ(ListBatchScripts(), (std::vector<std::string>{"Small", "Thumbs"}));

  // Delete shows no confirmation here: no answer is queued and no such title appears below. The
  // selection moves to the remaining script, and deleting that one leaves none.
  Click(wizard.FindWindow(IDC_SCRIPT_DELETE));
  EXPECT_EQ(wizard.m_list->GetStringSelection(), "Thumbs");
  Click(wizard.FindWindow(IDC_SCRIPT_DELETE));
  EXPECT_EQ(wizard.m_list->GetSelection(), wxNOT_FOUND);
  for (int id : {IDC_SCRIPT_COPY, IDC_SCRIPT_EDIT, IDC_SCRIPT_RENAME, IDC_SCRIPT_DELETE, IDC_SCRIPT_RUN})
    EXPECT_FALSE(wizard.FindWindow(id)->IsEnabled()) << id;
  EXPECT_TRUE(ListBatchScripts().empty());
  // The second "Rename Batch Script" title belongs to the box that refused "..", answered by the
  // queued OK.
  EXPECT_EQ(dialogs.titles(), (std::vector<std::string>{"Batch Processing Wizard", "Rename Batch Script",
                                                        "Rename Batch Script"}));
}

// Writes a one-frame test picture through the program's writer. The size is stored as int16_t, so
// it must stay below 32768. A failed write ends only this helper, but it still marks the calling
// test failed.
void WritePng(const fs::path& path, int width, int height) {
  CImageFileRequest request;
  request.m_strFileName = path.string();
  CAnimFrame frame;
  frame.m_image = testing_support::MakeTestPicture(width, height);
  request.m_frames = {frame};
  request.m_nWidth = static_cast<int16_t>(width);
  request.m_nHeight = static_cast<int16_t>(height);
  ASSERT_EQ(WriteImageFile(&request, OVERWRITE_REPLACE, nullptr, nullptr), IMAGEIO_OK);
}

// b.png holds four bytes that are no picture, so it fails while a.png and c.png are converted.
// Output numbers follow each file's place in the selection, so the failed file's small2.png is
// skipped.
TEST(BatchWizardWindow, ARunOverASelectionWithOneUnreadableFile) {
  WizardFixture fixture;
  DialogScript dialogs;
  TempDir dir;
  WritePng(dir / "a.png", 120, 80);
  testing_support::WriteFileBytes(dir / "b.png", {'n', 'o', 'p', 'e'});
  WritePng(dir / "c.png", 80, 120);
  CBatchScript script;
  script.m_strName = "Small";
  script.m_nResizeMethod = BATCH_RESIZE_SCALE;
  script.m_nScale = 50;
  script.m_strFilePrefix = "small";
  ASSERT_TRUE(script.Save());
  int before = 0, reloads = 0;
  bool progressShown = false;
  CBatchWizard wizard(nullptr, BatchSelection{{(dir / "a.png").string(), (dir / "b.png").string(),
                                               (dir / "c.png").string()},
                                              [&] { ++before; },
                                              [&] { ++reloads; }});
  // m_beforeProgress receives the progress dialog before the run starts, so a test can hook
  // per-file callbacks. This one records whether the dialog was visible when a file started.
  wizard.m_beforeProgress = [&](CBatchProgressDialog& progress) {
    progress.m_onFileStarted = [&](int) { progressShown = progress.IsShown(); };
  };
  dialogs.Run([](wxDialog&) {});  // the progress dialog ends by itself
  dialogs.Answer(wxID_OK);        // the result box
  Click(wizard.FindWindow(IDC_SCRIPT_RUN));
  EXPECT_TRUE(progressShown);
  EXPECT_EQ(before, 1);
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(dialogs.titles(), (std::vector<std::string>{"Batch Progress", "Batch Processing Results"}));
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0],
            "Results of running batch script: Small\n\n3 file(s) processed\n2 file(s) completed\n1 file(s) failed"
            "\n\nFailed: b.png");
  EXPECT_TRUE(fs::exists(dir / "small1.png"));
  EXPECT_FALSE(fs::exists(dir / "small2.png"));
  EXPECT_TRUE(fs::exists(dir / "small3.png"));
  // The global progress-dialog pointer is back to null once the run is over.
  EXPECT_EQ(g_pBatchProgressDlg, nullptr);
}

// With one worker and four 600 x 400 pictures, Cancel is queued when file index 1 starts. File 0
// finishes as p0.bmp, file 1 is abandoned with nothing written, and files 2 and 3 never start,
// which gives "2 file(s) were not processed."
TEST(BatchWizardWindow, CancelInTheProgressDialogStopsAfterTheCurrentFile) {
  WizardFixture fixture;
  DialogScript dialogs;
  CEventPump pump;
  // The pump is installed so queued events, among them the Cancel click below, are handled while
  // the conversion runs.
  pump.Install();
  TempDir dir;
  std::vector<std::string> files;
  for (int i = 0; i < 4; ++i) {
    WritePng(dir / ("p" + std::to_string(i) + ".png"), 600, 400);
    files.push_back((dir / ("p" + std::to_string(i) + ".png")).string());
  }
  CBatchScript script;
  script.m_strName = "Gray";
  script.m_nColorMode = CM_GRAYSCALE;
  script.m_nFormat = 1;
  ASSERT_TRUE(script.Save());
  int reloads = 0;
  CBatchWizard wizard(nullptr, BatchSelection{files, {}, [&] { ++reloads; }});
  wizard.m_beforeProgress = [&](CBatchProgressDialog& progress) {
    // One worker makes files start one after another, so k == 1 is always the second file and the
    // counts in the result box are fixed.
    progress.SetWorkerCount(1);
    progress.m_onFileStarted = [&progress](int k) {
      if (k != 1) return;
      SaveScreenshot(&progress, "batch-progress.png");
      // The user clicks Cancel: the click waits in the queue until the
      // conversion next asks whether to stop.
      wxWindow* cancel = progress.FindWindow(wxID_CANCEL);
      // QueueEvent takes ownership of the event, so it must be allocated with new and not deleted
      // here.
      wxCommandEvent* click = new wxCommandEvent(wxEVT_BUTTON, wxID_CANCEL);
      click->SetEventObject(cancel);
      cancel->GetEventHandler()->QueueEvent(click);
    };
  };
  dialogs.Run([](wxDialog&) {});
  dialogs.Answer(wxID_OK);
  Click(wizard.FindWindow(IDC_SCRIPT_RUN));
  EXPECT_EQ(reloads, 1);
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0],
            "Results of running batch script: Gray\n\n2 file(s) processed\n1 file(s) completed\n1 file(s) failed"
            "\n\nThe run was cancelled. p1.png was left unfinished (it counts as failed, nothing was written for it)."
            " 2 file(s) were not processed.");
  // p0 was finished before Cancel, p1 was in progress and left nothing, and p2 never started; p3
  // likewise never started.
  EXPECT_TRUE(fs::exists(dir / "p0.bmp"));
  EXPECT_FALSE(fs::exists(dir / "p1.bmp"));
  EXPECT_FALSE(fs::exists(dir / "p2.bmp"));
}

// A common output folder that cannot be made refuses the run before any
// file, and the result box says why; one read only in part is named there.
TEST(BatchWizardWindow, TheResultBoxSaysWhyARunDidNotStart) {
  WizardFixture fixture;
  TempDir dir;
  WritePng(dir / "a.png", 40, 30);
  // `plain` is a regular file, so plain/out cannot be made: part of its path is not a folder.
  testing_support::WriteFileBytes(dir / "plain", {'x'});
  struct Case {
    std::string folder;
    std::string why;
  };
  const std::string plain = (dir / "plain/out").string();
  // A stored script's relative folder would land under the program's working
  // folder: refused as the wizard refuses it.
  const Case cases[] = {
      {plain, "The output folder " + plain + " cannot be made: a part of the path is not a folder."},
      {"relout/sub", "The output directory relout/sub is not a full path: please enter one that starts with /."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    // Each case gets its own DialogScript and wizard, so the single-message check sees only this
    // run's box.
    DialogScript dialogs;
    CBatchScript script;
    script.m_strName = "Elsewhere";
    script.m_nDestination = 1;
    script.m_strCommonFolder = c.folder;
    ASSERT_TRUE(script.Save());
    CBatchWizard wizard(nullptr, BatchSelection{{(dir / "a.png").string()}, {}, {}});
    dialogs.Run([](wxDialog&) {});
    dialogs.Answer(wxID_OK);
    Click(wizard.FindWindow(IDC_SCRIPT_RUN));
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0],
              "Results of running batch script: Elsewhere\n\n0 file(s) processed\n0 file(s) completed\n0 file(s) "
              "failed\n\nThe run did not start. " + c.why);
  }
  // The refused relative folder was not created under the working folder either.
  EXPECT_FALSE(fs::exists("relout"));
}

// The common folder is a full path: one typed as relative (it would land
// under the program's working folder) or none at all keeps the page, saying
// why.
TEST(BatchPages, ACommonFolderMustBeAFullPath) {
  // The empty and the relative folder each raise one box and keep the page. A full path under the
  // temp folder then passes and is stored in the script.
  DialogScript dialogs;
  CBatchScript script;
  TempDir dir;
  DriveWizard(dialogs, script, [&](CBatchScriptWizard& w) {
    for (int i = 0; i < 3; ++i) Click(Next(&w));
    ASSERT_EQ(w.GetCurrentPage(), w.m_fileNamePage);
    // Destination index 1 is the common-folder choice, the one whose folder the script keeps in
    // m_strCommonFolder.
    Choose(static_cast<wxChoice*>(w.m_fileNamePage->FindWindow(IDC_DESTINATION)), 1);
    auto* folder = static_cast<wxTextCtrl*>(w.m_fileNamePage->FindWindow(IDC_COMMON_FOLDER));
    for (const char* typed : {"relout/sub", ""}) {
      folder->SetValue(typed);
      Click(Next(&w));
      EXPECT_EQ(w.GetCurrentPage(), w.m_fileNamePage) << typed;
    }
    folder->SetValue((dir / "out").string());
    Click(Next(&w));
    EXPECT_EQ(w.GetCurrentPage(), w.m_namePage);
  }, 2);
  ASSERT_EQ(dialogs.messages().size(), 2u);
  EXPECT_EQ(dialogs.messages()[0],
            "The output directory relout/sub is not a full path: please enter one that starts with /.");
  EXPECT_EQ(dialogs.messages()[1], "Please enter the output directory.");
  EXPECT_EQ(script.m_strCommonFolder, (dir / "out").string());
}

// One file of many small frames on a large canvas, converted to a format
// with one image per file: Cancel clicked once its frames are being written
// stops it between or inside its frames, and none of its frames is left.
TEST(BatchWizardWindow, CancelStopsAFileOfManyFramesAndLeavesNoneOfThem) {
  WizardFixture fixture;
  DialogScript dialogs;
  CEventPump pump;
  pump.Install();
  TempDir dir;
  {
    // This gives 400 single-pixel frames on a 1500 x 1500 canvas, with m_nLeft placing frame i at
    // x = i (frame 399 at x = 399). Written as a GIF, they make one source file that a
    // one-image-per-file format must split.
    CImageFileRequest request;
    request.m_strFileName = (dir / "dots.gif").string();
    request.m_frames.resize(400);
    for (size_t i = 0; i < request.m_frames.size(); ++i) {
      ASSERT_TRUE(request.m_frames[i].m_image.Create(1, 1, 8));
      request.m_frames[i].m_nLeft = static_cast<int16_t>(i);
    }
    request.m_nWidth = 1500;
    request.m_nHeight = 1500;
    GIF_SAVE_OPTIONS gif;
    ASSERT_EQ(WriteImageFile(&request, OVERWRITE_REPLACE, &gif, nullptr), IMAGEIO_OK);
  }
  // Counts every entry in the folder except the source GIF, so frame outputs and any temporary
  // file count alike.
  auto frameFiles = [&] {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) n += e.path().filename() != "dots.gif";
    return n;
  };
  CBatchScript script;
  script.m_strName = "Dots";
  // The PNG index comes from OutputFormatIndex rather than a fixed number.
  script.m_nFormat = OutputFormatIndex(IMAGE_FORMAT_PNG);
  ASSERT_TRUE(script.Save());
  // A 5 ms timer polls the folder during the run. Once three frame files exist, it stops itself
  // and queues Cancel, so Cancel lands while frames are being written.
  wxTimer watch;
  int filesWhenCancelled = 0;
  CBatchWizard wizard(nullptr, BatchSelection{{(dir / "dots.gif").string()}, {}, {}});
  wizard.m_beforeProgress = [&](CBatchProgressDialog& progress) {
    // The user clicks Cancel once frames are being written.
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      // Each tick's count is kept, so the count at the moment of cancelling can be checked after
      // the run.
      if ((filesWhenCancelled = frameFiles()) < 3) return;
      watch.Stop();
      SaveScreenshot(&progress, "batch-progress-frames.png");
      wxWindow* cancel = progress.FindWindow(wxID_CANCEL);
      wxCommandEvent* click = new wxCommandEvent(wxEVT_BUTTON, wxID_CANCEL);
      click->SetEventObject(cancel);
      cancel->GetEventHandler()->QueueEvent(click);
    });
    watch.Start(5);
  };
  dialogs.Run([](wxDialog&) {});
  dialogs.Answer(wxID_OK);
  Click(wizard.FindWindow(IDC_SCRIPT_RUN));
  // The timer is stopped again in case the run ended before three files appeared, so it never
  // fires into this test's locals after they are gone.
  watch.Stop();
  EXPECT_GE(filesWhenCancelled, 3);
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0],
            "Results of running batch script: Dots\n\n1 file(s) processed\n0 file(s) completed\n1 file(s) failed"
            "\n\nThe run was cancelled. dots.gif was left unfinished (it counts as failed, nothing was written for it).");
  EXPECT_EQ(frameFiles(), 0);  // no frame under its name, no temporary file
}

// The bar follows files done out of the total: at "Now processing k+1 of n"
// it stands at k / n, and the current file's own progress moves it only
// within that file's share.
TEST(BatchWizardWindow, TheProgressBarFollowsFilesDoneOutOfTheTotal) {
  // With five files and one worker, the bar stands at k/5 when file k starts. Halfway through that
  // file it stands at (k + 0.5)/5; for the third file (k = 2) that is 0.4 at the start and 0.5
  // halfway.
  WizardFixture fixture;
  DialogScript dialogs;
  TempDir dir;
  std::vector<std::string> files;
  for (int i = 0; i < 5; ++i) {
    WritePng(dir / ("p" + std::to_string(i) + ".png"), 60, 40);
    files.push_back((dir / ("p" + std::to_string(i) + ".png")).string());
  }
  CBatchScript script;
  script.m_strName = "Copy";
  script.m_strFilePrefix = "copy";
  ASSERT_TRUE(script.Save());
  struct Seen {
    std::string count;
    double atStart, halfWay;
  };
  std::vector<Seen> seen;
  CBatchWizard wizard(nullptr, BatchSelection{files, {}, {}});
  wizard.m_beforeProgress = [&](CBatchProgressDialog& progress) {
    progress.SetWorkerCount(1);
    progress.m_onFileStarted = [&](int) {
      auto* bar = static_cast<wxGauge*>(progress.FindWindow(IDC_PROGRESS_BAR));
      auto* count = static_cast<wxStaticText*>(progress.FindWindow(IDC_PROGRESS_COUNT));
      // The bar is read as a fraction of its range, so the check does not depend on the range the
      // dialog chose.
      const double start = static_cast<double>(bar->GetValue()) / bar->GetRange();
      // This reports 40 of 80 rows done for the current file, which should move the bar by half of
      // that file's one-fifth share.
      BatchProgressCallback(40, 80);  // half of this file's rows
      seen.push_back({count->GetLabel().utf8_string(), start, static_cast<double>(bar->GetValue()) / bar->GetRange()});
    };
  };
  dialogs.Run([](wxDialog&) {});
  dialogs.Answer(wxID_OK);
  Click(wizard.FindWindow(IDC_SCRIPT_RUN));
  ASSERT_EQ(seen.size(), 5u);
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(seen[k].count, "Now processing " + std::to_string(k + 1) + " of 5");
    EXPECT_DOUBLE_EQ(seen[k].atStart, k / 5.0) << k;
    EXPECT_DOUBLE_EQ(seen[k].halfWay, (k + 0.5) / 5.0) << k;
  }
}

// A run that moves the originals to the Trash takes them off the open
// wizard's list, and so does one after which a file is otherwise gone: the
// count follows, and a second Run converts only what is still there. (The
// Trash is the one of this process's private data folder.)
TEST(BatchWizardWindow, FilesGoneAfterARunAreTakenOffTheList) {
  // Each step runs the script again over the wizard's current list. Step one moves the five good
  // pictures to the Trash and keeps the failing bad.png. Step two removes bad.png by hand, so it
  // is still counted as processed and failed, and is then dropped, leaving the list empty.
  WizardFixture fixture;
  // The Trash is looked for under XDG_DATA_HOME, so the variable must be set; the moved originals
  // are expected in its Trash/files folder at the end.
  const char* data = std::getenv("XDG_DATA_HOME");
  ASSERT_NE(data, nullptr);
  TempDir dir;
  const std::vector<std::string> pictures = {"a.png", "b.png", "c.png", "d.png", "e.png"};
  std::vector<std::string> files;
  for (const std::string& name : pictures) {
    WritePng(dir / name, 40, 30);
    files.push_back((dir / name).string());
  }
  testing_support::WriteFileBytes(dir / "bad.png", {'n', 'o', 'p', 'e'});  // fails, and stays
  files.push_back((dir / "bad.png").string());
  CBatchScript script;
  script.m_strName = "Recycle";
  script.m_strFilePrefix = "small";
  script.m_bRecycleOriginal = true;
  ASSERT_TRUE(script.Save());
  CBatchWizard wizard(nullptr, BatchSelection{files, {}, {}});
  auto noteText = [&] {
    std::string text = static_cast<wxStaticText*>(wizard.FindWindow(IDC_SCRIPT_RUN_NOTE))->GetLabel().utf8_string();
    std::replace(text.begin(), text.end(), '\n', ' ');  // wrapped to the list's width
    return text;
  };
  EXPECT_EQ(noteText(), "Run converts the 6 selected files.");
  struct Step {
    const char* what;
    std::function<void()> beforeRun;  // besides what the run does
    std::string message, note;
    bool runEnabled;
  } steps[] = {
      {"the originals moved to the Trash", [] {},
       "Results of running batch script: Recycle\n\n6 file(s) processed\n5 file(s) completed\n1 file(s) failed"
       "\n\nFailed: bad.png",
       "Run converts the 1 selected file.", true},
      {"the one left removed by someone else", [&] { fs::remove(dir / "bad.png"); },
       "Results of running batch script: Recycle\n\n1 file(s) processed\n0 file(s) completed\n1 file(s) failed"
       "\n\nFailed: bad.png",
       "Run is not available: no files are selected. Select pictures in Browse first.", false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.beforeRun();
    DialogScript dialogs;
    dialogs.Run([](wxDialog&) {});  // the progress dialog ends by itself
    dialogs.Answer(wxID_OK);        // the result box
    Click(wizard.FindWindow(IDC_SCRIPT_RUN));
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0], step.message);
    EXPECT_EQ(noteText(), step.note);
    // Run stays enabled while files remain, and turns off once the list is empty.
    EXPECT_EQ(wizard.FindWindow(IDC_SCRIPT_RUN)->IsEnabled(), step.runEnabled);
  }
  // All five pictures have left their folder and reached the Trash under their own names.
  for (const std::string& name : pictures) {
    EXPECT_FALSE(fs::exists(dir / name)) << name;
    EXPECT_TRUE(fs::exists(fs::path(data) / "Trash/files" / name)) << name;
  }
}

// The wizard says how many files Run converts, or why Run is not available.
TEST(BatchWizardWindow, TheWizardSaysWhatRunWillDo) {
  // Run is enabled only when both files and a script are present. The note gives the count, with
  // "file" singular for one, or names what is missing.
  WizardFixture fixture;
  struct Case {
    std::vector<std::string> files;
    bool withScript;
    bool runEnabled;
    std::string note;
  } cases[] = {
      {{}, true, false, "Run is not available: no files are selected. Select pictures in Browse first."},
      {{"/tmp/a.png", "/tmp/b.png", "/tmp/c.png"}, true, true, "Run converts the 3 selected files."},
      {{"/tmp/a.png"}, true, true, "Run converts the 1 selected file."},
      {{"/tmp/a.png"}, false, false,
       "Run is not available: choose a batch script (or make one with New...) for the 1 selected file."},
  };
  for (const Case& c : cases) {
    // Every stored script is deleted first, so each case starts with exactly zero or one script.
    for (const std::string& name : ListBatchScripts()) DeleteBatchScript(name);
    if (c.withScript) {
      CBatchScript script;
      script.m_strName = "Web";
      ASSERT_TRUE(script.Save());
    }
    // With one script, Run is on without any selection made here, so the wizard starts with that
    // script selected.
    CBatchWizard wizard(nullptr, BatchSelection{c.files, {}, {}});
    EXPECT_EQ(wizard.FindWindow(IDC_SCRIPT_RUN)->IsEnabled(), c.runEnabled) << c.note;
    auto* note = static_cast<wxStaticText*>(wizard.FindWindow(IDC_SCRIPT_RUN_NOTE));
    ASSERT_NE(note, nullptr);
    std::string text = note->GetLabel().utf8_string();
    std::replace(text.begin(), text.end(), '\n', ' ');  // wrapped to the list's width
    EXPECT_EQ(text, c.note);
  }
}

TEST(BatchWizardWindow, Screenshot) {
  WizardFixture fixture;
  // This builds a JPEG script with a max-width resize and a three-digit "web" prefix. Once saved,
  // it gives a summary of ten rows for the screenshot.
  CBatchScript script = {};
  script.m_strName = "Web pictures";
  script.m_nFormat = 7;
  script.m_jpeg.nQuality = 85;
  script.m_nColorMode = CM_RGB;
  script.m_nResizeMethod = BATCH_RESIZE_MAX_WIDTH;
  script.m_strFilePrefix = "web";
  script.m_nDigits = 3;
  script.Save();
  CBatchWizard wizard(nullptr, BatchSelection{{"/tmp/a.png", "/tmp/b.png", "/tmp/c.png"}, {}, {}});
  wizard.Show();
  PumpFor(200);
  EXPECT_EQ(Rows(wizard.m_summary).size(), 10u);
  SaveScreenshot(&wizard, "batch-wizard.png");
}

// A script's name is refused where another script already has it, in any
// letter case (the settings file does not tell "Indexed GIF" from "indexed
// gif"): renaming a copy onto it, or naming a script so in the pages. Both
// scripts keep their own settings; a second copy gets a name of its own.
TEST(BatchWizardWindow, ANameAlreadyUsedIsRefused) {
  TempDir dir;
  // A file-backed profile store in the temp folder holds the scripts, so name clashes are checked
  // against a real settings file. Restore puts the null store back even if an assertion ends the
  // test early.
  InstallProfileStore(MakeFileConfigProfileStore((dir / "settings.conf").string()));
  struct Restore {
    ~Restore() { InstallProfileStore(nullptr); }
  } restore;
  CBatchScript half;
  half.m_strName = "Half PNG";
  half.m_nFormat = 4;
  half.m_nResizeMethod = BATCH_RESIZE_SCALE;
  half.m_nScale = 50;
  CBatchScript gif;
  gif.m_strName = "Indexed GIF";
  gif.m_nFormat = 2;
  gif.m_nColors = 16;
  ASSERT_TRUE(half.Save());
  ASSERT_TRUE(gif.Save());

  CBatchWizard wizard(nullptr, BatchSelection{{"/tmp/a.png"}, {}, {}});
  // Half PNG is selected explicitly before each copy so that Copy acts on it.
  ASSERT_EQ(wizard.m_list->GetString(0), "Half PNG");
  wizard.m_list->SetSelection(0);
  wizard.RefreshSelection();
  Click(wizard.FindWindow(IDC_SCRIPT_COPY));
  EXPECT_EQ(wizard.m_list->GetStringSelection(), "Copy of Half PNG");
  wizard.m_list->SetSelection(wizard.m_list->FindString("Half PNG"));
  wizard.RefreshSelection();
  // A second copy cannot reuse "Copy of Half PNG", so it is numbered "Copy (2) of Half PNG".
  Click(wizard.FindWindow(IDC_SCRIPT_COPY));
  EXPECT_EQ(wizard.m_list->GetStringSelection(), "Copy (2) of Half PNG");

  DialogScript dialogs;
  bool stayed = false;
  // The selection is now the second copy. The exact name and the other-case name are both refused,
  // each box naming the stored spelling "Indexed GIF", and the dialog stays open until cancelled
  // here.
  dialogs.Run([&](wxDialog& dialog) {
    auto* edit = static_cast<wxTextCtrl*>(dialog.FindWindow(IDC_RENAME_EDIT));
    edit->SetValue("Indexed GIF");
    Click(dialog.FindWindow(wxID_OK));
    edit->SetValue("indexed gif");
    Click(dialog.FindWindow(wxID_OK));
    stayed = dialog.IsModal();
    dialog.EndModal(wxID_CANCEL);
  });
  // Two OKs are queued, one for each refusal box, before Rename opens its dialog.
  dialogs.Answer(wxID_OK);
  dialogs.Answer(wxID_OK);
  Click(wizard.FindWindow(IDC_SCRIPT_RENAME));
  EXPECT_TRUE(stayed);
  const std::string refusal = "A batch script named \"Indexed GIF\" already exists. Please enter another name.";
  EXPECT_EQ(dialogs.messages(), (std::vector<std::string>{refusal, refusal}));

  // The pages refuse it too, for a new script and for an edited one; the
  // script's own name (in another case) is its own.
  CBatchScript fresh;
  // A new script named "HALF png" clashes with Half PNG. One box appears and the name page stays,
  // so the drive ends by cancelling and RunModal is false.
  EXPECT_FALSE(DriveWizard(dialogs, fresh, [](CBatchScriptWizard& w) {
    for (int i = 0; i < 4; ++i) Click(Next(&w));
    static_cast<wxTextCtrl*>(w.m_namePage->FindWindow(IDC_SCRIPT_NAME))->SetValue("HALF png");
    Click(Next(&w));
    EXPECT_EQ(w.GetCurrentPage(), w.m_namePage);
  }, 1));
  EXPECT_EQ(dialogs.messages().back(), "A batch script named \"Half PNG\" already exists. Please enter another name.");
  CBatchScript edited;
  edited.Load("Half PNG");
  // An edited script may take its own name in another case: Finish succeeds and the script object
  // takes "half png". The stored list below still reads "Half PNG", so finishing the pages alone
  // saved nothing.
  EXPECT_TRUE(DriveWizard(dialogs, edited, [](CBatchScriptWizard& w) {
    for (int i = 0; i < 4; ++i) Click(Next(&w));
    static_cast<wxTextCtrl*>(w.m_namePage->FindWindow(IDC_SCRIPT_NAME))->SetValue("half png");
    Click(Next(&w));
  }));
  EXPECT_EQ(edited.m_strName, "half png");

  // Neither the refused renames nor the name pages changed stored settings: Indexed GIF loads
  // equal to what was saved.
  CBatchScript loaded;
  ASSERT_TRUE(loaded.Load("Indexed GIF"));
  EXPECT_EQ(loaded, gif);
  ASSERT_TRUE(loaded.Load("Half PNG"));
  // The name is copied over before comparing, so only Half PNG's settings are compared.
  loaded.m_strName = half.m_strName;
  EXPECT_EQ(loaded, half);
  // Four scripts remain: the two copies, untouched by the cancelled rename, and the two originals.
  EXPECT_EQ(ListBatchScripts(),
            (std::vector<std::string>{"Copy (2) of Half PNG", "Copy of Half PNG", "Half PNG", "Indexed GIF"}));
}

}  // namespace
