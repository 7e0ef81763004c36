// The remembered FTP password and the program's settings file: without a
// Secret Service scrambled there, present only while remembered, and the
// file readable by its owner alone.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include <fstream>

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
