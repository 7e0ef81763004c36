/*
 * A settings dialog for the number of recently used files (0 to 10) and for auto-play. The
 * constructor builds the controls and enables Clear only when the list holds a non-empty entry.
 * TransferDataToWindow fills the controls from the stored values. TransferDataFromWindow checks
 * the count and stores both values back. RunGeneralSettingsDialog runs the dialog modally and
 * changes the caller's values only on OK. Clear acts at once, whichever button closes the dialog.
 */
#include "shell/GeneralSettingsDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <charconv>
#include <string>

#include "platform/RecentFileList.h"
#include "shell/ModalDialog.h"

namespace {

// A null list and a list whose slots are all empty strings both count as empty, so Clear starts
// disabled.
bool HasEntries(const CRecentFileList* list) {
  if (!list) return false;
  for (int i = 0; i < list->GetCount(); ++i)
    if (!(*list)[i].empty()) return true;
  return false;
}

}  // namespace

CGeneralSettingsDlg::CGeneralSettingsDlg(wxWindow* parent, CRecentFileList* list, int recentCount, int autoPlay)
    : wxDialog(parent, wxID_ANY, "General Settings"), m_pList(list), m_nRecentCount(recentCount), m_nAutoPlay(autoPlay) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(this, wxID_ANY, "Number of recently used file list:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  m_count = new wxTextCtrl(this, IDC_RECENT_COUNT, wxString(), wxDefaultPosition, wxSize(48, -1));
  row->Add(m_count, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  row->Add(new wxStaticText(this, wxID_ANY, "(0...10)"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
  m_clear = new wxButton(this, IDC_CLEAR_RECENT, "Clear");
  row->Add(m_clear, 0, wxALIGN_CENTER_VERTICAL);
  top->Add(row, 0, wxALL, 10);
  m_autoPlay = new wxCheckBox(this, IDC_AUTO_PLAY, "Play animation when it is opened or imported");
  top->Add(m_autoPlay, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
  top->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(top);
  m_clear->Enable(HasEntries(m_pList));
  m_clear->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnClear(); });
}

bool CGeneralSettingsDlg::TransferDataToWindow() {
  m_count->ChangeValue(wxString::Format("%d", m_nRecentCount));
  m_autoPlay->SetValue(m_nAutoPlay != 0);
  return true;
}

bool CGeneralSettingsDlg::TransferDataFromWindow() {
  // from_chars takes no surrounding blanks, so the text is stripped first. " 7 " gives 7, while
  // "3a" stops early and fails the end check.
  const std::string text = m_count->GetValue().Strip(wxString::both).utf8_string();
  int value = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "-1" and "11" parse but are out of range. Returning false keeps the dialog open with the field
  // selected for correction.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0 || value > 10) {
    wxMessageBox("Please enter an integer between 0 and 10.", GetTitle(), wxOK | wxICON_EXCLAMATION, this);
    m_count->SetFocus();
    m_count->SelectAll();
    return false;
  }
  m_nRecentCount = value;
  m_nAutoPlay = m_autoPlay->GetValue() ? 1 : 0;
  return true;
}

// The list is emptied and written at once, so Cancel does not bring the entries back.
void CGeneralSettingsDlg::OnClear() {
  if (!m_pList) return;
  // From the last entry to the first; stored at once.
  for (int i = m_pList->GetCount() - 1; i >= 0; --i)
    if (!(*m_pList)[i].empty()) m_pList->Remove(i);
  m_pList->WriteList();
  // Nothing is left to clear, which matches what HasEntries would now report.
  m_clear->Enable(false);
}

bool RunGeneralSettingsDialog(wxWindow* parent, CRecentFileList* list, int& recentCount, int& autoPlay) {
  CGeneralSettingsDlg dialog(parent, list, recentCount, autoPlay);
  // FindWindow looks the count field up by its id. dynamic_cast yields null if that id is not a
  // text control.
  StartInTextField(dialog, dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CGeneralSettingsDlg::IDC_RECENT_COUNT)));
  if (RunModalDialog(dialog) != wxID_OK) return false;
  // The caller's references change only on OK, so Cancel leaves both values untouched.
  recentCount = dialog.GetRecentCount();
  autoPlay = dialog.GetAutoPlay();
  return true;
}
