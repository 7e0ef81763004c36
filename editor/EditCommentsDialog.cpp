/*
 * Edits a multi-line comment in a modal dialog and hands the text back only on OK. The model keeps
 * UTF-8 text with CR LF line ends. ToControl converts it for the control when the dialog is built,
 * and FromControl converts the control's text back once OK passes the length check.
 * EditCommentText works on a copy, so Cancel leaves the caller's text untouched, and
 * EditPersonalSignature uses it to change the stored personal signature.
 */
#include "editor/EditCommentsDialog.h"

#include <wx/artprov.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "formats/PersonalSignature.h"
#include "shell/ModalDialog.h"

namespace {

const char kLengthRefusal[] = "Please enter no more than 32768 characters.";

// The control shows LF line ends; the model keeps CR LF.
wxString ToControl(const std::string& text) {
  wxString shown = wxString::FromUTF8(text);
  // CR LF pairs are replaced before lone CRs; the other order would turn each CR LF into two line
  // breaks.
  shown.Replace("\r\n", "\n");
  shown.Replace("\r", "\n");
  return shown;
}

// Drops every CR and puts one before each LF, so "a\nb" becomes "a\r\nb" and a stray CR from the
// control cannot double a line end.
std::string FromControl(const wxString& shown) {
  std::string lf = shown.ToStdString(wxConvUTF8);
  std::string text;
  text.reserve(lf.size() + lf.size() / 16);
  for (char c : lf) {
    if (c == '\r') continue;
    if (c == '\n') text += '\r';
    text += c;
  }
  return text;
}

class CEditCommentsDlg : public wxDialog {
 public:
  CEditCommentsDlg(wxWindow* parent, std::string& text)
      : wxDialog(parent, IDD_EDIT_COMMENTS, "Edit Comments", wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
        m_text(text) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_edit = new wxTextCtrl(this, IDC_COMMENT_TEXT, ToControl(text), wxDefaultPosition, wxSize(380, 160),
                            wxTE_MULTILINE | wxVSCROLL);
    column->Add(m_edit, 1, wxEXPAND | wxALL, 10);
    auto* hint = new wxBoxSizer(wxHORIZONTAL);
    hint->Add(new wxStaticBitmap(this, IDC_COMMENT_PICTURE, wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX)),
              0, wxRIGHT, 8);
    auto* note = new wxStaticText(
        this, wxID_ANY,
        "You can add file name, date and time into the comments by typing <Filename>, <Date> or <Time>.");
    note->Wrap(320);
    hint->Add(note, 1, wxALIGN_CENTER_VERTICAL);
    column->Add(hint, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    column->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);
    Bind(wxEVT_BUTTON, &CEditCommentsDlg::OnOK, this, wxID_OK);
    // The comment may have several lines: Return in it starts a new one.
    StartInTextField(*this, m_edit);
  }

 private:
  void OnOK(wxCommandEvent&) {
    // GTK's multi-line control has no length limit of its own.
    const wxString shown = m_edit->GetValue();
    // The length is counted in wxString characters of the LF form, before the CRs are added back.
    if (shown.length() > kMaxCommentLength) {
      wxMessageBox(kLengthRefusal, "Edit Comments", wxOK | wxICON_EXCLAMATION, this);
      m_edit->SetFocus();
      return;
    }
    m_text = FromControl(shown);
    EndModal(wxID_OK);
  }

  // Refers to the copy made in EditCommentText, and is written only when OK is accepted.
  std::string& m_text;
  wxTextCtrl* m_edit;
};

}  // namespace

bool EditCommentText(wxWindow* parent, std::string& text) {
  std::string edited = text;
  CEditCommentsDlg dialog(parent, edited);
  if (RunModalDialog(dialog) != wxID_OK) return false;
  text = std::move(edited);
  return true;
}

void EditPersonalSignature(wxWindow* parent) {
  std::string signature = GetPersonalSignature();
  if (EditCommentText(parent, signature)) SetPersonalSignature(signature);
}
