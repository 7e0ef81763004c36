/*
 * Builds the browse bar: a label, an editable drop-down and a chooser button. Each way of picking
 * a folder ends in one call of the navigate callback. Typed text is resolved against the folder
 * shown and the home folder, then checked with stat. On failure, an error naming the cause is
 * reported and the box gets m_path back. m_list mirrors the combo's entries, so a selection index
 * maps straight to a folder.
 */
#include "browser/AddressBar.h"


#include <sys/stat.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cerrno>
#include <cstring>

#include "base/MessageReport.h"
#include "base/ResultText.h"
#include "base/ShownName.h"
#include "browser/core/AddressHistory.h"
#include "browser/core/FolderScanner.h"
#include "platform/FolderListing.h"
#include "shell/PathText.h"
#include "shell/ShellFunctions.h"

CAddressBar::CAddressBar(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  sizer->Add(new wxStaticText(this, wxID_ANY, "Browse in"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 6);
  // wxTE_PROCESS_ENTER lets Enter raise the wxEVT_TEXT_ENTER that is handled by OnEnter.
  m_combo = new wxComboBox(this, kComboId, wxEmptyString, wxDefaultPosition, wxSize(200, -1), 0, nullptr,
                           wxCB_DROPDOWN | wxTE_PROCESS_ENTER);
  sizer->Add(m_combo, 1, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM, 3);
  auto* browse = new wxButton(this, kBrowseButtonId, "Browse...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  browse->SetToolTip("Choose a folder");
  sizer->Add(browse, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 6);
  SetSizer(sizer);
  m_combo->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnEnter(); });
  m_combo->Bind(wxEVT_COMBOBOX, &CAddressBar::OnSelect, this);
  browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
}

void CAddressBar::SetPath(const std::string& text) {
  m_path = text;
  RestoreText();
}

void CAddressBar::RestoreText() {
  m_combo->ChangeValue(PathToWx(m_path));
  m_combo->SelectAll();
}

void CAddressBar::SetRemembered(const std::vector<std::string>& folders) {
  // An unchanged list is left alone, because Set replaces every entry; after a rebuild the box's
  // text is put back from m_path.
  if (folders == m_list) return;
  m_list = folders;
  wxArrayString items;
  for (const std::string& folder : folders) items.Add(PathToWx(folder));
  m_combo->Set(items);
  RestoreText();
}

namespace {

// Why a path names no folder, as the system says it.
std::string WhyNoFolder(const std::string& path) {
  struct stat st {};
  // An empty answer means a folder. stat follows links, and when it fails, errno is handed to
  // FolderPathErrorCause.
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? std::string() : "it is a file, not a folder";
  return FolderPathErrorCause(errno);
}

}  // namespace

void CAddressBar::OnEnter() {
  const std::string text = PathFromWx(m_combo->GetValue());
  // Read where the user can see: a relative path in the folder shown, "~"
  // the home folder; the folder is shown and remembered by its full path.
  const std::string folder = CAddressHistory::ResolveTypedPath(text, m_path, HomeFolder());
  std::string why;
  // Causes are checked in order: nothing typed, then a relative path with no folder shown to
  // resolve against, then what stat finds.
  if (text.empty())
    why = "no path was typed";
  else if (folder.empty())
    why = "a relative path needs a folder shown to start from";
  else
    why = WhyNoFolder(folder);
  if (why.empty()) {
    if (m_navigate) m_navigate(folder);
    return;
  }
  ReportMessage(MESSAGE_ERROR, "The path is not a valid directory: " +
                                   ShortShownName(folder.empty() ? text : folder, kShortPathCharacters) + " (" + why + ")");
  RestoreText();
}

void CAddressBar::OnSelect(wxCommandEvent& event) {
  const int index = event.GetSelection();
  // The selection is -1 when nothing is chosen; an index past m_list is ignored as well.
  if (index < 0 || static_cast<size_t>(index) >= m_list.size()) return;
  // The folder is copied out so that it stays valid even if the callback replaces m_list.
  const std::string folder = m_list[static_cast<size_t>(index)];
  if (m_navigate) m_navigate(folder);
  // The list is rebuilt while the box still handles its choice: the text
  // is put back once it is done.
  CallAfter([this] { RestoreText(); });
}

void CAddressBar::OnBrowse() {
  std::string folder = m_path;
  if (BrowseForFolder(this, "Choose a folder", folder) && m_navigate) m_navigate(folder);
}
