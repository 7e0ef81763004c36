// General Settings (the recent-file count 0 to 10, Clear acting at once,
// Auto Play) and the About box (version, picture, links, notices, closing on
// a click), driven inside their modal loops.

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <memory>
#include <string>

#include "base/Profile.h"
#include "platform/RecentFileList.h"
#include "shell/AboutDlg.h"
#include "shell/GeneralSettingsDlg.h"
#include "shell/LinkControls.h"
#include "shell/PictureStatic.h"
#include "shell/ShellFunctions.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WxTestSupport.h"
#include "tests/support/WxDialogScript.h"

namespace {

using testing_support::DialogScript;

// Swaps in an in-memory profile store for the life of the object, so that the recent-file list and
// settings read and write there; the destructor reinstalls the store that was active before.
class ScopedMemoryProfile {
 public:
  ScopedMemoryProfile() : m_previous(InstallProfileStore(MakeMemoryProfileStore())) {}
  ~ScopedMemoryProfile() { InstallProfileStore(std::move(m_previous)); }

 private:
  // The store that was installed before, as returned by InstallProfileStore, given back in the
  // destructor.
  std::unique_ptr<IProfileStore> m_previous;
};

// Finds a child of the dialog by id and casts it to T; a missing control or one of another type
// records a non-fatal failure and yields nullptr.
template <class T>
T* Control(wxWindow& dialog, int id) {
  auto* control = dynamic_cast<T*>(dialog.FindWindow(id));
  EXPECT_NE(control, nullptr) << "control " << id;
  return control;
}

// Delivers a button event to the control's own handler synchronously, so the dialog's handlers,
// including validation and EndModal, have run when Click returns.
void Click(wxWindow& dialog, int id) {
  wxCommandEvent click(wxEVT_BUTTON, id);
  click.SetEventObject(dialog.FindWindow(id));
  dialog.FindWindow(id)->GetEventHandler()->ProcessEvent(click);
}

// A picture of the dialog into $PICTORAVELL_SCREENSHOT_DIR, when set.
void Shot(wxDialog& d, const std::string& name) {
  const char* dir = std::getenv("PICTORAVELL_SCREENSHOT_DIR");
  if (!dir || !*dir) return;
  // Waits up to 3000 ms for the dialog to be shown, then 300 ms more so it is painted before the
  // screen is grabbed.
  testing_support::PumpUntil([&] { return d.IsShownOnScreen(); }, 3000);
  testing_support::PumpFor(300);
  const wxRect r = d.GetScreenRect();
  // ImageMagick's import crops the whole screen to the dialog's rectangle: a 400x300 dialog at
  // (10, 20) gives "-crop 400x300+10+20".
  testing_support::RunCommand("import -window root -crop " + std::to_string(r.width) + "x" + std::to_string(r.height) +
                              "+" + std::to_string(r.x) + "+" + std::to_string(r.y) + " " +
                              testing_support::ShellQuote(std::string(dir) + "/" + name));
}

TEST(GeneralSettings, CountIsCheckedClearActsAtOnceAndOkHandsTheValuesBack) {
  ScopedMemoryProfile profile;
  CRecentFileList list("Recent File List", "File%d", 4, 30);
  list.Add("/pictures/a.png");
  list.Add("/pictures/b.png");
  // Both are passed in and out: the dialog starts from them and OK writes the new values back.
  int count = 4, autoPlay = 1;
  DialogScript script;
  script.Run([&](wxDialog& d) {
    EXPECT_EQ(d.GetTitle(), "General Settings");
    auto* text = Control<wxTextCtrl>(d, CGeneralSettingsDlg::IDC_RECENT_COUNT);
    EXPECT_EQ(text->GetValue(), "4");
    EXPECT_TRUE(Control<wxCheckBox>(d, CGeneralSettingsDlg::IDC_AUTO_PLAY)->GetValue());
    auto* clear = Control<wxButton>(d, CGeneralSettingsDlg::IDC_CLEAR_RECENT);
    EXPECT_TRUE(clear->IsEnabled());
    Shot(d, "general-settings.png");
    // 11 is refused with the range message and the dialog stays.
    text->SetValue("11");
    Click(d, wxID_OK);
    // Still modal: the out-of-range value kept OK from ending the dialog.
    EXPECT_TRUE(d.IsModal());
    // Clear empties the list at once and is then disabled.
    Click(d, CGeneralSettingsDlg::IDC_CLEAR_RECENT);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_FALSE(clear->IsEnabled());
    text->SetValue("0");
    Control<wxCheckBox>(d, CGeneralSettingsDlg::IDC_AUTO_PLAY)->SetValue(false);
    Click(d, wxID_OK);
  });
  // Queued after the dialog step, to answer the message box raised by the first OK inside it.
  script.Answer(wxID_OK);  // the range message
  EXPECT_TRUE(RunGeneralSettingsDialog(nullptr, &list, count, autoPlay));
  ASSERT_EQ(script.messages().size(), 1u);
  EXPECT_EQ(script.messages()[0], "Please enter an integer between 0 and 10.");
  EXPECT_EQ(count, 0);
  EXPECT_EQ(autoPlay, 0);
  // The cleared list was stored at once.
  CRecentFileList reread("Recent File List", "File%d", 4, 30);
  reread.ReadList();
  EXPECT_EQ(reread.GetCount(), 0);
}

TEST(GeneralSettings, CancelChangesNothingAndClearIsOffForAnEmptyList) {
  ScopedMemoryProfile profile;
  CRecentFileList list("Recent File List", "File%d", 4, 30);
  // Runs once with an empty list and once with no list; in both cases Clear starts disabled.
  for (CRecentFileList* given : {&list, static_cast<CRecentFileList*>(nullptr)}) {
    int count = 7, autoPlay = 0;
    DialogScript script;
    script.Run([&](wxDialog& d) {
      EXPECT_FALSE(Control<wxButton>(d, CGeneralSettingsDlg::IDC_CLEAR_RECENT)->IsEnabled());
      Control<wxTextCtrl>(d, CGeneralSettingsDlg::IDC_RECENT_COUNT)->SetValue("2");
      Click(d, wxID_CANCEL);
    });
    // Cancel returns false and leaves both values as given, although the count text was changed to
    // 2.
    EXPECT_FALSE(RunGeneralSettingsDialog(nullptr, given, count, autoPlay));
    EXPECT_EQ(count, 7);
    EXPECT_EQ(autoPlay, 0);
  }
}

TEST(AboutBox, ShowsVersionPictureLinksAndNoticesAndClosesOnAClick) {
  DialogScript script;
  script.Run([&](wxDialog& d) {
    EXPECT_EQ(d.GetTitle(), "About Pictoravell");
    EXPECT_EQ(Control<wxStaticText>(d, CAboutDlg::IDC_ABOUT_VERSION)->GetLabel(), "Version 3.5");
    auto* picture = Control<CPictureStatic>(d, CAboutDlg::IDC_ABOUT_PICTURE);
    ASSERT_TRUE(picture && picture->GetImage());
    EXPECT_EQ(picture->GetImage()->GetWidth(), 160);
    EXPECT_EQ(Control<CHyperlinkStatic>(d, CAboutDlg::IDC_ABOUT_EMAIL)->GetTarget(),
              std::string("mailto:") + kSupportEmailAddress);
    EXPECT_EQ(Control<CHyperlinkStatic>(d, CAboutDlg::IDC_ABOUT_README)->GetTarget(), GetReadmePath());
    EXPECT_FALSE(Control<CHyperlinkStatic>(d, CAboutDlg::IDC_ABOUT_WEB)->GetTarget().empty());
    bool notices = false;
    // Passes only if a single static text holds all three notices.
    for (wxWindow* child : d.GetChildren())
      if (auto* text = dynamic_cast<wxStaticText*>(child))
        notices = notices || (text->GetLabel().Contains("Independent JPEG Group") && text->GetLabel().Contains("LZW") &&
                              text->GetLabel().Contains("libpng"));
    EXPECT_TRUE(notices);
    Shot(d, "about-box.png");
    // A press on the box's own surface closes it.
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetEventObject(&d);
    press.SetPosition(wxPoint(2, 2));
    d.GetEventHandler()->ProcessEvent(press);
    EXPECT_FALSE(d.IsModal());
  });
  RunAboutDialog(nullptr);
  // Zero steps left shows the dialog was shown and the step ran.
  EXPECT_EQ(script.Remaining(), 0u);
}

TEST(AboutBox, ClosesWithEscapeAndWithEnter) {
  for (const int key : {WXK_ESCAPE, WXK_RETURN}) {
    bool closedByKey = true;
    DialogScript script;
    script.Run([&](wxDialog& d) {
      // The dialog is shown, raised and focused first so that the simulated key, sent through the
      // system rather than as a direct event, reaches it.
      ASSERT_TRUE(testing_support::PumpUntil([&] { return d.IsShownOnScreen(); }, 3000));
      d.Raise();
      d.SetFocus();
      testing_support::PumpFor(50);
      wxUIActionSimulator sim;
      sim.Char(key);
      // Closed by hand when the key did not close it, so that the test ends.
      d.CallAfter([&d, &closedByKey] {
        if (testing_support::PumpUntil([&] { return !d.IsModal(); }, 3000)) return;
        closedByKey = false;
        d.EndModal(wxID_CANCEL);
      });
    });
    RunAboutDialog(nullptr);
    EXPECT_EQ(script.Remaining(), 0u);
    EXPECT_TRUE(closedByKey) << key;
  }
}

}  // namespace
