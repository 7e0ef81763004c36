// The remembered FTP password and the program's settings file: without a
// Secret Service scrambled there, present only while remembered, and the
// file readable by its owner alone.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sys/wait.h>

#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/textctrl.h>

#include <fstream>

#include "base/MessageReport.h"
#include "base/Profile.h"
#include "output/WebPublishDialog.h"
#include "output/core/WebPublish.h"
#include "platform/SecretStore.h"
#include "shell/ModalDialog.h"
#include "shell/FileConfigProfileStore.h"
#include "tests/output/core/OutputJobTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using testing_support::TempDir;
namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Without a Secret Service the settings file keeps it, scrambled.
TEST(WebPublishSettings, PasswordScrambledAndTheFileOwnerOnly) {
  output_test::NoSecretService fallback;
  TempDir dir;
  const std::string file = (dir / "pictoravell.conf").string();
  std::ofstream(file) << "[General]\nUsage=1\n";
  ::chmod(file.c_str(), 0644);
  auto previous = InstallProfileStore(MakeFileConfigProfileStore(file));
  WEB_PUBLISH_OPTIONS o;
  o.strServer = "ftp.example.org";
  o.strPassword = "secret";
  o.bRememberPassword = true;
  o.Write();
  Profile().Flush();
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string text = ReadAll(file);
  EXPECT_NE(text.find("Password=44JDTBTKW5W4"), std::string::npos) << text;
  EXPECT_EQ(text.find("secret"), std::string::npos);
  o.bRememberPassword = false;
  o.Write();
  Profile().Flush();
  text = ReadAll(file);
  EXPECT_EQ(text.find("\nPassword="), std::string::npos) << text;
  EXPECT_NE(text.find("Remember\\ Password=0"), std::string::npos) << text;
  InstallProfileStore(std::move(previous));
}

// Inside a private session bus with an unlocked keyring (the test below
// starts it): the password typed into "Publish To Web" with "Remember
// Password" goes to the Secret Service, and the settings file holds none.
TEST(InSecretSession, RememberedPasswordStaysOutOfTheSettingsFile) {
  if (!output_test::InsideSecretSession()) GTEST_SKIP() << "runs inside the private session of the test below";
  ASSERT_TRUE(output_test::WaitForSecretService());
  TempDir dir;
  const std::string file = (dir / "pictoravell.conf").string();
  auto previous = InstallProfileStore(MakeFileConfigProfileStore(file));
  {
    CWebPublishDialog dialog(nullptr);
    CModalDialogHook hook([](wxDialog& d) {
      static_cast<wxTextCtrl*>(d.FindWindow(CWebPublishDialog::IDC_WEB_SERVER))->SetValue("ftp.example.org");
      static_cast<wxTextCtrl*>(d.FindWindow(CWebPublishDialog::IDC_WEB_USER))->SetValue("alice");
      static_cast<wxTextCtrl*>(d.FindWindow(CWebPublishDialog::IDC_WEB_PASSWORD))->SetValue("Typed-s3cret");
      static_cast<wxCheckBox*>(d.FindWindow(CWebPublishDialog::IDC_WEB_REMEMBER))->SetValue(true);
      return wxID_OK;
    });
    ASSERT_EQ(RunModalDialog(dialog), wxID_OK);
  }
  Profile().Flush();
  const std::string text = ReadAll(file);
  EXPECT_NE(text.find("Remember\\ Password=1"), std::string::npos) << text;
  EXPECT_EQ(text.find("\nPassword="), std::string::npos) << text;  // only the flag
  EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
  std::string secret;
  EXPECT_EQ(LookupSecret(kWebPublishSection, "Password", &secret), SECRET_FOUND);
  EXPECT_EQ(secret, "Typed-s3cret");
  // The dialog opens again with it.
  {
    CWebPublishDialog dialog(nullptr);
    std::string shown;
    CModalDialogHook hook([&](wxDialog& d) {
      shown = static_cast<wxTextCtrl*>(d.FindWindow(CWebPublishDialog::IDC_WEB_PASSWORD))->GetValue().utf8_string();
      return wxID_CANCEL;
    });
    RunModalDialog(dialog);
    EXPECT_EQ(shown, "Typed-s3cret");
  }
  InstallProfileStore(std::move(previous));
}

// The keyring's default collection locked, as at a start where the login did
// not unlock it (gdbus asks the service itself).
bool LockKeyring() {
  std::string alias;
  if (testing_support::RunCommand("gdbus call --session --dest org.freedesktop.secrets --object-path "
                                  "/org/freedesktop/secrets --method org.freedesktop.Secret.Service.ReadAlias default",
                                  &alias) != 0)
    return false;
  const size_t begin = alias.find('\'') + 1, end = alias.find('\'', begin);
  if (begin == 0 || end == std::string::npos) return false;
  return testing_support::RunCommand("gdbus call --session --dest org.freedesktop.secrets --object-path "
                                     "/org/freedesktop/secrets --method org.freedesktop.Secret.Service.Lock \"['" +
                                     alias.substr(begin, end - begin) + "']\" >/dev/null") == 0 &&
         IsSecretKeyringLocked();
}

// Answers the desktop's unlock prompt (the keyring's own prompter on this
// display) as a user would: once it shows, and once `painted` tells that the
// program's window painted while it was up, Escape cancels it or the
// keyring's password unlocks it.
class PromptAnswer {
 public:
  PromptAnswer(const fs::path& dir, bool unlock) : m_up(dir / "prompt-up"), m_painted(dir / "painted") {
    fs::remove(m_up);
    fs::remove(m_painted);
    using testing_support::ShellQuote;
    const std::string script =
        "w=$(timeout 60 xdotool search --sync --name Unlock | head -n1) || exit 1\n"
        ": > " + ShellQuote(m_up.string()) + "\n"
        "i=0; while [ ! -e " + ShellQuote(m_painted.string()) + " ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n"
        "xdotool windowfocus --sync \"$w\" 2>/dev/null\n" +
        (unlock ? "xdotool type keyring-password && xdotool key Return\n" : "xdotool key Escape\n");
    m_pid = SpawnProgram({"sh", "-c", script});
  }
  ~PromptAnswer() { Wait(); }
  int Wait() {
    int status = -1;
    if (m_pid > 0) ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    return status;
  }
  // Called from the window's paint handler.
  void Painted() const {
    if (fs::exists(m_up) && !fs::exists(m_painted)) std::ofstream{m_painted};
  }
  bool PaintedWhileUp() const { return fs::exists(m_painted); }

 private:
  fs::path m_up, m_painted;
  pid_t m_pid = -1;
};

// A window of the program's that is asked to repaint all the time and tells
// the prompt's answerer when it did.
class PaintingWindow {
 public:
  PaintingWindow() : m_frame(new wxFrame(nullptr, wxID_ANY, "painting", wxPoint(600, 400), wxSize(200, 120))) {
    m_frame->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(m_frame);
      if (m_answer) m_answer->Painted();
    });
    m_frame->Show();
    m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { m_frame->Refresh(); });
    m_timer.Start(20);
  }
  ~PaintingWindow() {
    m_timer.Stop();
    m_frame->Destroy();
  }
  void Watch(const PromptAnswer* answer) { m_answer = answer; }

 private:
  wxFrame* m_frame;
  wxTimer m_timer;
  const PromptAnswer* m_answer = nullptr;
};

std::string Field(wxDialog& d, int id) {
  return static_cast<wxTextCtrl*>(d.FindWindow(id))->GetValue().utf8_string();
}

// A locked keyring (gnome-keyring with its own prompter on a private
// display): the dialog says why the remembered password is not shown; OK
// brings up the unlock prompt while every window keeps painting; a cancelled
// prompt keeps the password typed scrambled in the settings file and says so;
// and that value, typed last, wins over the keyring's older one once the
// keyring is open again, and moves there.
TEST(InSecretSession, ALockedKeyringAsksWithoutStoppingTheWindowsAndKeepsTheLastPassword) {
  if (!output_test::InsideSecretSession()) GTEST_SKIP() << "runs inside the private session of the test below";
  ASSERT_TRUE(output_test::WaitForSecretService());
  TempDir dir;
  const std::string file = (dir / "pictoravell.conf").string();
  auto previous = InstallProfileStore(MakeFileConfigProfileStore(file));
  WEB_PUBLISH_OPTIONS old;
  old.strServer = "ftp.example.org";
  old.strPassword = "Old-s3cret";
  old.bRememberPassword = true;
  ASSERT_EQ(old.Write().place, PASSWORD_IN_KEYRING);
  ASSERT_TRUE(LockKeyring());
  PaintingWindow window;
  testing_support::RecordingMessageSink sink;

  // Locked: the field is empty and the note says why; a new password typed,
  // OK, and the prompt cancelled.
  {
    PromptAnswer answer(dir.path(), false);
    window.Watch(&answer);
    CWebPublishDialog dialog(nullptr);
    std::string note;
    CModalDialogHook hook([&](wxDialog& d) {
      EXPECT_EQ(Field(d, CWebPublishDialog::IDC_WEB_PASSWORD), "");
      auto* label = static_cast<wxStaticText*>(d.FindWindow(CWebPublishDialog::IDC_WEB_PASSWORD_NOTE));
      if (label->IsShown()) note = label->GetLabel().utf8_string();
      static_cast<wxTextCtrl*>(d.FindWindow(CWebPublishDialog::IDC_WEB_PASSWORD))->SetValue("New-s3cret");
      return wxID_OK;
    });
    ASSERT_EQ(RunModalDialog(dialog), wxID_OK);
    EXPECT_EQ(answer.Wait(), 0);
    window.Watch(nullptr);
    EXPECT_NE(note.find("keyring, which is locked"), std::string::npos) << note;
    EXPECT_TRUE(answer.PaintedWhileUp()) << "no window painted while the keyring's prompt was up";
  }
  ASSERT_FALSE(sink.messages.empty());
  EXPECT_EQ(sink.messages.back(),
            std::make_pair(static_cast<int>(MESSAGE_WARNING),
                           "The desktop's keyring stayed locked: the FTP password is kept scrambled in the settings "
                           "file " + GetSettingsFilePath() + "."));
  Profile().Flush();
  std::string scrambled = "New-s3cret";
  ScramblePassword(scrambled, kPasswordKey, true);
  EXPECT_NE(ReadAll(file).find("\nPassword=" + scrambled), std::string::npos) << ReadAll(file);

  // The keyring opened again (its prompt answered with its password): the
  // value typed last is the one read, and it moves into the keyring.
  {
    PromptAnswer answer(dir.path(), true);
    window.Watch(&answer);
    std::string secret;
    EXPECT_EQ(UnlockAndLookupSecret(kWebPublishSection, "Password", &secret, [] { wxYield(); }), SECRET_FOUND);
    EXPECT_EQ(answer.Wait(), 0);
    window.Watch(nullptr);
    EXPECT_EQ(secret, "Old-s3cret");
  }
  WEB_PUBLISH_OPTIONS next;
  next.Read();
  EXPECT_EQ(next.strPassword, "New-s3cret");
  std::string secret;
  EXPECT_EQ(LookupSecret(kWebPublishSection, "Password", &secret), SECRET_FOUND);
  EXPECT_EQ(secret, "New-s3cret");
  Profile().Flush();
  EXPECT_EQ(ReadAll(file).find("\nPassword="), std::string::npos) << ReadAll(file);

  // Locked again, and OK with the field left empty: the prompt unlocks the
  // keyring and the remembered password is the one used and kept.
  ASSERT_TRUE(LockKeyring());
  sink.messages.clear();
  {
    PromptAnswer answer(dir.path(), true);
    window.Watch(&answer);
    CWebPublishDialog dialog(nullptr);
    CModalDialogHook hook([&](wxDialog&) { return wxID_OK; });
    ASSERT_EQ(RunModalDialog(dialog), wxID_OK);
    EXPECT_EQ(answer.Wait(), 0);
    window.Watch(nullptr);
    EXPECT_EQ(dialog.GetPublishOptions().strPassword, "New-s3cret");
  }
  ASSERT_FALSE(sink.messages.empty());
  EXPECT_EQ(sink.messages.back(), std::make_pair(static_cast<int>(MESSAGE_INFO),
                                                 std::string("The FTP password is kept in the desktop's keyring.")));
  InstallProfileStore(std::move(previous));
}

TEST(WebPublishSettings, ALockedKeyringOnAPrivateSessionBus) {
  REQUIRE_TOOL("dbus-run-session");
  REQUIRE_TOOL("gnome-keyring-daemon");
  REQUIRE_TOOL("gdbus");
  REQUIRE_TOOL("xdotool");
  REQUIRE_TOOL("/usr/libexec/gcr-prompter");
  if (!getenv("DISPLAY")) GTEST_SKIP() << "the keyring's prompter needs a display";
  std::string out;
  EXPECT_EQ(output_test::InPrivateSecretSession(
                "InSecretSession.ALockedKeyringAsksWithoutStoppingTheWindowsAndKeepsTheLastPassword", &out),
            0)
      << out;
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
  EXPECT_EQ(out.find("SKIPPED"), std::string::npos) << out;
}

TEST(WebPublishSettings, ARealSecretServiceOnAPrivateSessionBus) {
  REQUIRE_TOOL("dbus-run-session");
  REQUIRE_TOOL("gnome-keyring-daemon");
  std::string out;
  EXPECT_EQ(output_test::InPrivateSecretSession("InSecretSession.RememberedPasswordStaysOutOfTheSettingsFile", &out),
            0)
      << out;
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
  EXPECT_EQ(out.find("SKIPPED"), std::string::npos) << out;
}

}  // namespace
