/*
 * Extends the e-mail file options dialog with an HTML album's folder, index page, thumbnail size
 * and JPEG quality, kept as HTML_ALBUM_OPTIONS. It also provides the command that runs the dialog
 * and then generates the album. Filling fills the album fields first, then lets the base fill its
 * own. Accepting checks the album values on a copy, then lets the base check and write the file
 * options, and only then stores and writes the album options. A refusal at any step leaves the
 * stored options unchanged.
 */
#include "output/HtmlAlbumDialog.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <charconv>

#include "output/SharingCommands.h"
#include "shell/ModalDialog.h"
#include "shell/PathText.h"
#include "shell/ShellFunctions.h"

namespace {

// The whole text as an integer; false for anything else.
bool ParseInt(const wxString& text, int& value) {
  const std::string s = text.Strip(wxString::both).utf8_string();
  if (s.empty()) return false;
  // from_chars reports out-of-range values as an error. An end short of the text means trailing
  // characters: "12px" stops after "12" and is refused.
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  return error == std::errc() && end == s.data() + s.size();
}

// The path without the spaces around it.
std::string TrimmedPath(const std::string& path) {
  const size_t first = path.find_first_not_of(" \t\r\n\v\f");
  if (first == std::string::npos) return std::string();
  // Inner spaces are kept: "  /a b " gives "/a b". Text that is only blank gives an empty path.
  return path.substr(first, path.find_last_not_of(" \t\r\n\v\f") - first + 1);
}

}  // namespace

CHtmlAlbumDialog::CHtmlAlbumDialog(wxWindow* parent)
    : CEmailDialog(parent, kHtmlAlbumSection, "Generate HTML Album") {
  // This route is what UpdateExample passes to MakeExampleName, so the example shows album file
  // names.
  m_route = CarriedRoute::Web;
  m_album.Read();
  // Three columns: label, field, and an optional extra (the browse button) or a spacer that keeps
  // the rows aligned.
  auto* grid = new wxFlexGridSizer(3, 6, 6);
  grid->AddGrowableCol(1);
  auto add = [&](const char* label, wxWindow* field, wxWindow* extra = nullptr) {
    grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(field, 1, wxEXPAND);
    if (extra)
      grid->Add(extra);
    else
      grid->AddSpacer(0);
  };
  m_folder = new CPathTextCtrl(this, IDC_ALBUM_FOLDER, wxString(), wxDefaultPosition, wxSize(240, -1));
  add("Directory:", m_folder, new wxButton(this, IDC_ALBUM_BROWSE, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT));
  m_index = new wxTextCtrl(this, IDC_ALBUM_INDEX);
  add("Index Page:", m_index);
  m_thumbnailSize = new wxTextCtrl(this, IDC_ALBUM_THUMBNAIL_SIZE);
  add("Thumbnail Size:", m_thumbnailSize);
  m_quality = new wxTextCtrl(this, IDC_ALBUM_QUALITY);
  add("JPEG Quality:", m_quality);
  // The album's fields go above the inherited file options and buttons.
  GetSizer()->Insert(0, grid, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
  // The base sizer was already fitted, so the minimum size must be recomputed after the insertion.
  GetSizer()->SetSizeHints(this);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); }, IDC_ALBUM_BROWSE);
  StartInTextField(*this, m_folder);
}

bool CHtmlAlbumDialog::TransferDataToWindow() {
  m_folder->SetPath(m_album.strFolder);
  m_index->ChangeValue(wxString::FromUTF8(m_album.strIndexFile));
  m_thumbnailSize->ChangeValue(wxString::Format("%d", m_album.nThumbnailSize));
  m_quality->ChangeValue(wxString::Format("%d", m_album.nJpegQuality));
  return CEmailDialog::TransferDataToWindow();
}

bool CHtmlAlbumDialog::TransferDataFromWindow() {
  // Parsing writes into this copy, so a refused value never reaches m_album.
  HTML_ALBUM_OPTIONS album = m_album;
  auto refuse = [this](const wxString& message, wxWindow* field) {
    wxMessageBox(message, GetTitle(), wxOK | wxICON_EXCLAMATION, this);
    field->SetFocus();
    return false;
  };
  if (!ParseInt(m_thumbnailSize->GetValue(), album.nThumbnailSize) || album.nThumbnailSize < 1 ||
      album.nThumbnailSize > 200)
    return refuse("Please enter an integer between 1 and 200.", m_thumbnailSize);
  if (!ParseInt(m_quality->GetValue(), album.nJpegQuality) || album.nJpegQuality < 0 || album.nJpegQuality > 100)
    return refuse("Please enter an integer between 0 and 100.", m_quality);
  album.strFolder = TrimmedPath(m_folder->GetPath());
  album.strIndexFile = m_index->GetValue().Strip(wxString::both).utf8_string();
  // The folder and the index name are checked before anything is stored, so
  // refused values never reach the settings.
  album.file.strPrefix = m_prefix->GetValue().utf8_string();
  // The start of the refusal picks the field that gets focus: "Invalid file name" selects the
  // title, "Invalid index" the index page, and anything else the folder.
  if (const std::string refusal = CheckHtmlAlbumOptions(album); !refusal.empty())
    return refuse(wxString::FromUTF8(refusal), refusal.rfind("Invalid file name", 0) == 0 ? static_cast<wxWindow*>(m_prefix)
                                                 : refusal.rfind("Invalid index", 0) == 0 ? static_cast<wxWindow*>(m_index)
                                                                                          : static_cast<wxWindow*>(m_folder));
  // The base checks the title again and writes the file options under the album's section. If it
  // refuses, the album options are not stored.
  if (!CEmailDialog::TransferDataFromWindow()) return false;
  // The base's accepted options replace the file part, including the title placed there for the
  // check.
  album.file = GetOptions();
  m_album = album;
  m_album.Write();
  return true;
}

void CHtmlAlbumDialog::OnBrowse() {
  std::string folder = m_folder->GetPath();
  // Browsing starts at the field's current path, and cancelling leaves the field unchanged.
  if (BrowseForFolder(this, "HTML Output Directory", folder)) m_folder->SetPath(folder);
}

bool GenerateHtmlAlbumCommand(wxWindow* parent, const std::vector<std::string>& paths) {
  // With nothing selected, no dialog is shown.
  if (paths.empty()) return false;
  HTML_ALBUM_OPTIONS options;
  {
    CHtmlAlbumDialog dialog(parent);
    if (RunModalDialog(dialog) != wxID_OK) return false;
    // The options are copied out so that the dialog can close before the album is generated.
    options = dialog.GetAlbumOptions();
  }
  return GenerateHtmlAlbum(parent, paths, options);
}
