/*
 * Shows the "Publish To Web" dialog, built on the e-mail dialog with its route set to web, and
 * turns its fields into WEB_PUBLISH_OPTIONS. The constructor reads the stored options into
 * m_publish and puts a grid of server, directory, user, password and index fields above the base
 * dialog's controls. TransferDataToWindow fills the fields from m_publish. TransferDataFromWindow
 * checks a copy, reads a keyring-locked password if needed, lets the base class take its file
 * options, and only then stores the result and writes it. PublishToWebCommand runs the dialog and
 * passes accepted options to PublishPicturesToWeb.
 */
#include "output/WebPublishDialog.h"

#include <wx/checkbox.h>
#include <wx/evtloop.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <optional>

#include "base/MessageReport.h"
#include "output/SharingCommands.h"
#include "platform/SecretStore.h"
#include "shell/FileConfigProfileStore.h"
#include "shell/ModalDialog.h"

namespace {

const char* const kLockedNote =
    "The remembered password is in the desktop's keyring, which is locked:\nit is read when you click OK (the "
    "keyring asks to be unlocked), or type it.";
const char* const kUnlockingNote = "Waiting for the desktop's keyring to be unlocked...";
const char* const kStillLockedNote =
    "The desktop's keyring stayed locked, so the remembered password\nwas not read: type it, or click OK to be "
    "asked again.";
const char* const kStoringNote = "Waiting for the desktop's keyring to be unlocked\nto keep the password...";

}  // namespace

CWebPublishDialog::CWebPublishDialog(wxWindow* parent)
    : CEmailDialog(parent, kWebPublishSection, "Publish To Web") {
  m_route = CarriedRoute::Web;
  m_publish.Read();
  // Two columns: labels in column 0, fields in column 1, which takes the spare width.
  auto* grid = new wxFlexGridSizer(2, 6, 6);
  grid->AddGrowableCol(1);
  auto add = [&](wxWindow* label, wxWindow* field) {
    grid->Add(label, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(field, 1, wxEXPAND);
  };
  m_server = new wxTextCtrl(this, IDC_WEB_SERVER, wxString(), wxDefaultPosition, wxSize(240, -1));
  add(new wxStaticText(this, wxID_ANY, "FTP server name:"), m_server);
  m_directory = new wxTextCtrl(this, IDC_WEB_DIRECTORY);
  add(new wxStaticText(this, wxID_ANY, "Server directory:"), m_directory);
  m_user = new wxTextCtrl(this, IDC_WEB_USER);
  add(new wxStaticText(this, wxID_ANY, "User name:"), m_user);
  m_password = new wxTextCtrl(this, IDC_WEB_PASSWORD, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
  add(new wxStaticText(this, wxID_ANY, "Password:"), m_password);
  // The spacers keep the checkbox and the note under the fields rather than under the labels.
  grid->AddSpacer(0);
  m_remember = new wxCheckBox(this, IDC_WEB_REMEMBER, "Remember Password");
  grid->Add(m_remember);
  grid->AddSpacer(0);
  m_passwordNote = new wxStaticText(this, IDC_WEB_PASSWORD_NOTE, wxString());
  grid->Add(m_passwordNote, 0, wxEXPAND);
  // Hidden until SetPasswordNote gives it text.
  m_passwordNote->Hide();
  m_generateIndex = new wxCheckBox(this, IDC_WEB_GENERATE_INDEX, "Generate index page:");
  m_index = new wxTextCtrl(this, IDC_WEB_INDEX);
  add(m_generateIndex, m_index);
  // Inserted at index 0, so the grid sits above the controls already in the base dialog's sizer.
  GetSizer()->Insert(0, grid, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
  GetSizer()->SetSizeHints(this);
  // The index name can be edited only while an index page is wanted.
  m_generateIndex->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_index->Enable(m_generateIndex->GetValue()); });
  StartInTextField(*this, m_server);
}

bool CWebPublishDialog::TransferDataToWindow() {
  m_server->ChangeValue(wxString::FromUTF8(m_publish.strServer));
  m_directory->ChangeValue(wxString::FromUTF8(m_publish.strDirectory));
  m_user->ChangeValue(wxString::FromUTF8(m_publish.strUser));
  // A stored password is put in the field only when Remember is on.
  m_password->ChangeValue(wxString::FromUTF8(m_publish.bRememberPassword ? m_publish.strPassword : std::string()));
  m_remember->SetValue(m_publish.bRememberPassword);
  m_generateIndex->SetValue(m_publish.bGenerateIndex);
  m_index->ChangeValue(wxString::FromUTF8(m_publish.strIndexFile));
  m_index->Enable(m_publish.bGenerateIndex);
  SetPasswordNote(m_publish.bPasswordLocked ? kLockedNote : "");
  return CEmailDialog::TransferDataToWindow();
}

bool CWebPublishDialog::TransferDataFromWindow() {
  // Works on a copy, so a refusal or a still-locked keyring leaves m_publish as it was.
  WEB_PUBLISH_OPTIONS publish = m_publish;
  publish.strServer = m_server->GetValue().Strip(wxString::both).utf8_string();
  publish.strDirectory = m_directory->GetValue().Strip(wxString::both).utf8_string();
  // User name and password are not stripped, unlike the other text fields, so spaces in them are
  // kept.
  publish.strUser = m_user->GetValue().utf8_string();
  publish.strPassword = m_password->GetValue().utf8_string();
  publish.bRememberPassword = m_remember->GetValue();
  publish.bGenerateIndex = m_generateIndex->GetValue();
  publish.strIndexFile = m_index->GetValue().Strip(wxString::both).utf8_string();
  // The prefix is set before the check so CheckWebPublishOptions sees it; the base class's full
  // file options replace publish.file later.
  publish.file.strPrefix = m_prefix->GetValue().utf8_string();
  if (const std::string refusal = CheckWebPublishOptions(publish); !refusal.empty()) {
    wxMessageBox(wxString::FromUTF8(refusal), GetTitle(), wxOK | wxICON_EXCLAMATION, this);
    m_server->SetFocus();
    return false;
  }
  // The keyring may prompt to be unlocked: meanwhile the dialog waits,
  // disabled (once a call takes long enough to be waited on), and the
  // program's windows keep handling their events.
  std::optional<wxWindowDisabler> disabled;
  // Called by the secret store while it waits. The first call disables every window until this
  // method returns, and each call yields so pending events are still handled.
  const SecretWait wait = [&disabled] {
    if (!disabled) disabled.emplace();
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_ALL);
  };
  // Only when Remember is on, the field was left empty and the stored password is locked. Any
  // lookup result other than SECRET_FOUND keeps the dialog open with the still-locked note and the
  // focus in the password field.
  if (publish.bRememberPassword && publish.strPassword.empty() && m_publish.bPasswordLocked) {
    SetPasswordNote(kUnlockingNote);
    std::string secret;
    if (UnlockAndLookupSecret(kWebPublishSection, "Password", &secret, wait) != SECRET_FOUND) {
      SetPasswordNote(kStillLockedNote);
      m_password->SetFocus();
      return false;
    }
    publish.strPassword = secret;
    publish.bPasswordLocked = false;
  }
  // The base class runs after the keyring step. If it refuses, m_publish is still unchanged.
  if (!CEmailDialog::TransferDataFromWindow()) return false;
  publish.file = GetOptions();
  m_publish = publish;
  // The note is shown before Write, which may wait on the keyring, and is cleared once Write
  // returns.
  if (m_publish.bRememberPassword && IsSecretKeyringLocked()) SetPasswordNote(kStoringNote);
  const PASSWORD_STORAGE storage = m_publish.Write(wait);
  SetPasswordNote("");
  if (const std::string text = PasswordPlaceText(storage, GetSettingsFilePath()); !text.empty()) {
    // The keyring or the settings file counts as an expected place and is reported as information;
    // any other place is reported as a warning.
    const bool expected = storage.place == PASSWORD_IN_KEYRING || storage.place == PASSWORD_IN_FILE;
    ReportMessage(expected ? MESSAGE_INFO : MESSAGE_WARNING, text);
  }
  return true;
}

void CWebPublishDialog::SetPasswordNote(const char* text) {
  const bool show = *text != '\0';
  // Nothing is redone when both the text and the visibility already match.
  if (m_passwordNote->GetLabel() == text && m_passwordNote->IsShown() == show) return;
  m_passwordNote->SetLabel(text);
  m_passwordNote->Show(show);
  Layout();
  // Size hints are applied again so the dialog fits the multi-line notes. Update paints the note
  // at once, before a keyring call that may take time.
  GetSizer()->SetSizeHints(this);
  Update();
}

bool PublishToWebCommand(wxWindow* parent, const std::vector<std::string>& paths) {
  // An empty selection returns false without showing the dialog.
  if (paths.empty()) return false;
  WEB_PUBLISH_OPTIONS options;
  {
    // The dialog is scoped so it is destroyed before the publish run starts.
    CWebPublishDialog dialog(parent);
    if (RunModalDialog(dialog) != wxID_OK) return false;
    options = dialog.GetPublishOptions();
  }
  return PublishPicturesToWeb(parent, paths, options);
}
