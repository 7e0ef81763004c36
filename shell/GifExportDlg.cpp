/*
 * The GIF export options dialog. It edits a copy of the options and offers a button that opens the
 * personal-signature editor. The constructor lays out the controls, fills them from the options,
 * applies the comment choice and then the sub-type, and only after that binds the handlers.
 * ApplySubType and SetCommentOption enforce that GIF87a carries no comment, and that Edit is
 * enabled only for a signature under GIF89a. The radio handlers write into m_options at once,
 * while the check boxes are read only on OK. RunGifExportDialog copies the results back only on
 * OK.
 */
#include "shell/GifExportDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "resources/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/ModalDialog.h"

using namespace export_ids;

// Sends the "Personal Signature" menu command with the dialog as its source. It goes to the main
// frame, or to the application object when there is no frame. With neither, nothing happens.
void EditSignatureFromDialog(wxWindow* dialog) {
  wxCommandEvent command(wxEVT_MENU, ID_PERSONAL_SIGNATURE);
  command.SetEventObject(dialog);
  if (g_pMainFrame)
    g_pMainFrame->ProcessWindowEvent(command);
  else if (wxTheApp)
    wxTheApp->ProcessEvent(command);
}

CGifExportDlg::CGifExportDlg(wxWindow* parent, const GIF_SAVE_OPTIONS& options, bool useDefault)
    : wxDialog(parent, kGifTemplate, "GIF Export Options"), m_options(options), m_bUseDefault(useDefault) {
  const int gap = FromDIP(8);
  auto* column = new wxBoxSizer(wxVERTICAL);

  auto* version = new wxStaticBoxSizer(wxHORIZONTAL, this, "Sub-type version");
  // Each wxRB_GROUP starts a separate group, so picking a version does not clear the comment
  // choice, and picking a comment does not clear the version.
  m_gif87a = new wxRadioButton(version->GetStaticBox(), kGif87a, "GIF87a", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_gif89a = new wxRadioButton(version->GetStaticBox(), kGif89a, "GIF89a");
  version->Add(m_gif87a, 0, wxALL, gap / 2);
  version->Add(m_gif89a, 0, wxALL, gap / 2);
  column->Add(version, 0, wxEXPAND | wxALL, gap);

  m_interlace = new wxCheckBox(this, kInterlace, "Interlace scan lines");
  m_singleImage = new wxCheckBox(this, kSingleImage, "Always save as single-image GIF file");
  m_colorConversion = new wxCheckBox(this, kColorConversion, "Automatic color conversion when saving full color images");
  for (wxCheckBox* box : {m_interlace, m_singleImage, m_colorConversion})
    column->Add(box, 0, wxLEFT | wxRIGHT | wxBOTTOM, gap);

  auto* comments = new wxStaticBoxSizer(wxVERTICAL, this, "Comments");
  wxWindow* box = comments->GetStaticBox();
  m_comment[0] = new wxRadioButton(box, kNoComment, "No comment", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_comment[1] = new wxRadioButton(box, kKeepComments, "Keep original file comments");
  m_comment[2] = new wxRadioButton(box, kSignature, "Use personal signature");
  m_edit = new wxButton(box, kEditSignature, "Edit...");
  comments->Add(m_comment[0], 0, wxALL, gap / 2);
  comments->Add(m_comment[1], 0, wxALL, gap / 2);
  auto* signatureRow = new wxBoxSizer(wxHORIZONTAL);
  signatureRow->Add(m_comment[2], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  signatureRow->Add(m_edit, 0, wxALIGN_CENTER_VERTICAL);
  comments->Add(signatureRow, 0, wxALL, gap / 2);
  column->Add(comments, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);

  m_useDefault = new wxCheckBox(this, kUseDefault, "Use these as defaults and do not ask me again");
  column->Add(m_useDefault, 0, wxLEFT | wxRIGHT | wxBOTTOM, gap);
  column->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, gap);
  SetSizerAndFit(column);

  // Initialisation: comment choice first, then the sub type's rules.
  m_interlace->SetValue(m_options.nInterlace != 0);
  m_singleImage->SetValue(m_options.nSaveSingleImage != 0);
  m_colorConversion->SetValue(m_options.nColorConversion != 0);
  m_useDefault->SetValue(m_bUseDefault);
  // Stored options of sub-type 0 with comment option 2 first select the signature. ApplySubType(0)
  // then resets that to "No comment" and disables the comment choices.
  SetCommentOption(m_options.nCommentOption);
  ApplySubType(m_options.nSubType);

  // Bound after initialisation, so the handlers only follow the user's clicks.
  m_gif87a->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { ApplySubType(0); });
  m_gif89a->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { ApplySubType(1); });
  for (int i = 0; i < 3; ++i)
    m_comment[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { SetCommentOption(i); });
  m_edit->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EditSignatureFromDialog(this); });
}

void CGifExportDlg::SetCommentOption(int option) {
  // An option outside 0..2, such as a stored 5, falls back to COMMENT_NONE. The clamp matters
  // because the value indexes m_comment on the next line.
  m_options.nCommentOption = static_cast<int16_t>(option < 0 || option > 2 ? COMMENT_NONE : option);
  m_comment[m_options.nCommentOption]->SetValue(true);
  // During construction this reads the stored sub-type, because ApplySubType has not run yet.
  m_edit->Enable(m_options.nCommentOption == COMMENT_SIGNATURE && m_options.nSubType != 0);
}

void CGifExportDlg::ApplySubType(int subType) {
  // Any nonzero sub-type is treated as GIF89a.
  m_options.nSubType = subType == 0 ? 0 : 1;
  if (m_options.nSubType == 0) {
    m_gif87a->SetValue(true);
    // The comment is reset before the choices are disabled, so options saved with GIF87a never ask
    // for comments.
    SetCommentOption(COMMENT_NONE);
    m_comment[1]->Enable(false);
    m_comment[2]->Enable(false);
    m_edit->Enable(false);
  } else {
    m_gif89a->SetValue(true);
    m_comment[1]->Enable(true);
    m_comment[2]->Enable(true);
    // After GIF87a the choice is "No comment", so Edit stays disabled until the user picks the
    // signature again.
    m_edit->Enable(m_options.nCommentOption == COMMENT_SIGNATURE);
  }
}

// The sub-type and the comment option are already in m_options from the radio handlers, so only
// the check boxes are read here.
bool CGifExportDlg::TransferDataFromWindow() {
  m_options.nInterlace = m_interlace->GetValue() ? 1 : 0;
  m_options.nSaveSingleImage = m_singleImage->GetValue() ? 1 : 0;
  m_options.nColorConversion = m_colorConversion->GetValue() ? 1 : 0;
  m_bUseDefault = m_useDefault->GetValue();
  return true;
}

bool RunGifExportDialog(wxWindow* parent, GIF_SAVE_OPTIONS& options, bool& useDefault) {
  // Without a parent, the dialog is owned by and centred on the main frame.
  CGifExportDlg dialog(parent ? parent : static_cast<wxWindow*>(g_pMainFrame), options, useDefault);
  dialog.CentreOnParent();
  StartOnDefaultButton(dialog);
  if (RunModalDialog(dialog) != wxID_OK) return false;
  // Cancel leaves both the options and useDefault as the caller passed them.
  options = dialog.GetOptions();
  useDefault = dialog.GetUseDefault();
  return true;
}
