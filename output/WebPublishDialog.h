#pragma once
// "Publish To Web": the file options of "Send E-mail" kept in "Web Publish
// Options", with the FTP server, directory, user, password (remembered only on
// request, in the desktop's Secret Service where one runs), and the index
// page. Settings are written only once OK accepted them.

#include <string>
#include <vector>

#include "output/EmailDialog.h"
#include "output/core/WebPublish.h"

class wxCheckBox;
class wxStaticText;

class CWebPublishDialog : public CEmailDialog {
 public:
  enum {
    IDC_WEB_SERVER = 1381,
    IDC_WEB_DIRECTORY = 1382,
    IDC_WEB_USER = 1333,
    IDC_WEB_PASSWORD = 1383,
    IDC_WEB_REMEMBER = 1384,
    IDC_WEB_GENERATE_INDEX = 1385,
    IDC_WEB_INDEX = 1386,
    IDC_WEB_PASSWORD_NOTE = 1387,  // where the remembered password is, when it is not in the field
  };
  explicit CWebPublishDialog(wxWindow* parent);
  bool TransferDataToWindow() override;
  // False (with the refusal's message, nothing stored) for unusable values.
  // While the desktop's keyring asks to be unlocked (to read the remembered
  // password, or to store the one typed), the dialog waits disabled with a
  // note saying so, and every window keeps painting. Where the password went
  // is said in the message pane.
  bool TransferDataFromWindow() override;
  const WEB_PUBLISH_OPTIONS& GetPublishOptions() const { return m_publish; }

 private:
  void SetPasswordNote(const char* text);
  WEB_PUBLISH_OPTIONS m_publish;
  wxTextCtrl* m_server;
  wxTextCtrl* m_directory;
  wxTextCtrl* m_user;
  wxTextCtrl* m_password;
  wxStaticText* m_passwordNote;
  wxCheckBox* m_remember;
  wxCheckBox* m_generateIndex;
  wxTextCtrl* m_index;
};

// The "Publish to Web..." command over the selection: the dialog, then the
// upload. False when cancelled or the run did not reach its result.
bool PublishToWebCommand(wxWindow* parent, const std::vector<std::string>& paths);
