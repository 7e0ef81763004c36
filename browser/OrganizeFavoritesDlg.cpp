/*
 * A modal dialog for editing the favourite folders. A folder tree on the left picks a folder, the
 * list in the middle holds the favourites in order, and the buttons add the picked folder, move
 * the one selected row up or down, or remove the selected rows. Every change ends in
 * UpdateButtons, which enables each button from the list's current selection and the tree's pick.
 * RunOrganizeFavoritesDialog shows the dialog modally and then writes the list's rows back into
 * the caller's vector.
 */
#include "browser/OrganizeFavoritesDlg.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include <algorithm>

#include "shell/ModalDialog.h"
#include "shell/PathText.h"

namespace {

class COrganizeFavoritesDlg : public wxDialog {
 public:
  COrganizeFavoritesDlg(wxWindow* parent, const std::vector<std::string>& folders,
                        const std::vector<FOLDER_TREE_ROOT>& roots)
      : wxDialog(parent, wxID_ANY, "Organize Favorites", wxDefaultPosition, wxSize(640, 420),
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    m_tree = new CFolderTreeCtrl(this, IDC_FAVORITE_TREE, roots);
    m_tree->SetWindowStyleFlag(m_tree->GetWindowStyleFlag() | wxBORDER_SUNKEN);
    m_list = new wxListCtrl(this, IDC_FAVORITE_LIST, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxBORDER_SUNKEN);
    m_list->InsertColumn(0, "Folder Path");
    for (size_t i = 0; i < folders.size(); ++i) m_list->InsertItem(static_cast<long>(i), PathToWx(folders[i]));
    m_list->SetColumnWidth(0, wxLIST_AUTOSIZE_USEHEADER);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    for (auto [id, label] : {std::pair{IDC_FAVORITE_ADD, "Add"}, std::pair{IDC_FAVORITE_UP, "Move Up"},
                             std::pair{IDC_FAVORITE_DOWN, "Move Down"}, std::pair{IDC_FAVORITE_REMOVE, "Remove"}}) {
      buttons->Add(new wxButton(this, id, label), 0, wxEXPAND | wxBOTTOM, 4);
    }
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK, "Done"), 0, wxEXPAND);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_tree, 1, wxEXPAND | wxALL, 8);
    row->Add(m_list, 1, wxEXPAND | wxTOP | wxBOTTOM, 8);
    row->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizer(row);
    SetAffirmativeId(wxID_OK);
    StartOnDefaultButton(*this);

    m_tree->SetSelectCallback([this](const std::string& path) {
      // As the tree gives a folder: ending in '/'.
      m_selected = path == "/" ? path : path + "/";
      UpdateButtons();
    });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Add(); }, IDC_FAVORITE_ADD);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Move(-1); }, IDC_FAVORITE_UP);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Move(1); }, IDC_FAVORITE_DOWN);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Remove(); }, IDC_FAVORITE_REMOVE);
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { UpdateButtons(); });
    m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { UpdateButtons(); });
    UpdateButtons();
  }

  // Reads the favourites back from the list's text in display order. This is the dialog's result.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (long i = 0; i < m_list->GetItemCount(); ++i) rows.push_back(PathFromWx(m_list->GetItemText(i)));
    return rows;
  }

 private:
  // Walks GetNextItem from -1 until it returns -1, so the selected indices come out ascending.
  std::vector<long> Selected() const {
    std::vector<long> rows;
    for (long i = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i >= 0;
         i = m_list->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
      rows.push_back(i);
    return rows;
  }

  void UpdateButtons() {
    const std::vector<long> selected = Selected();
    const long count = m_list->GetItemCount();
    FindWindow(IDC_FAVORITE_REMOVE)->Enable(!selected.empty());
    // Moving needs exactly one selected row that is not already at that edge. For example, with 3
    // rows, row 2 can move up but not down, since 2 < 3 - 1 is false.
    FindWindow(IDC_FAVORITE_UP)->Enable(selected.size() == 1 && selected[0] > 0);
    FindWindow(IDC_FAVORITE_DOWN)->Enable(selected.size() == 1 && selected[0] < count - 1);
    const std::vector<std::string> rows = Rows();
    // Add needs a folder picked in the tree that is not already a row.
    FindWindow(IDC_FAVORITE_ADD)
        ->Enable(!m_selected.empty() && std::find(rows.begin(), rows.end(), m_selected) == rows.end());
  }

  void Add() {
    const std::vector<std::string> rows = Rows();
    // The rule of UpdateButtons is checked again, so an empty or duplicate pick is never inserted.
    if (m_selected.empty() || std::find(rows.begin(), rows.end(), m_selected) != rows.end()) return;
    m_list->InsertItem(m_list->GetItemCount(), PathToWx(m_selected));
    m_list->SetColumnWidth(0, wxLIST_AUTOSIZE_USEHEADER);
    UpdateButtons();
  }

  void Remove() {
    std::vector<long> selected = Selected();
    // Rows are deleted from the highest index down, because each deletion shifts the rows after
    // it. With rows {1, 3} selected, deleting 1 first would turn the old row 3 into row 2.
    std::sort(selected.rbegin(), selected.rend());
    for (long row : selected) m_list->DeleteItem(row);
    UpdateButtons();
  }

  void Move(int step) {
    const std::vector<long> selected = Selected();
    if (selected.size() != 1) return;
    const long from = selected[0], to = from + step;
    if (to < 0 || to >= m_list->GetItemCount()) return;
    // The two rows' texts are swapped rather than the items moved. The selection then follows the
    // text, so repeated clicks keep moving the same folder.
    const wxString a = m_list->GetItemText(from), b = m_list->GetItemText(to);
    m_list->SetItemText(from, b);
    m_list->SetItemText(to, a);
    m_list->SetItemState(from, 0, wxLIST_STATE_SELECTED);
    m_list->SetItemState(to, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    UpdateButtons();
  }

  CFolderTreeCtrl* m_tree = nullptr;
  wxListCtrl* m_list = nullptr;
  // The folder last picked in the tree, in the '/'-ending form. It is empty until the first pick,
  // which keeps Add disabled.
  std::string m_selected;
};

}  // namespace

void RunOrganizeFavoritesDialog(wxWindow* parent, std::vector<std::string>& folders,
                                const std::vector<FOLDER_TREE_ROOT>& roots) {
  COrganizeFavoritesDlg dialog(parent, folders, roots);
  RunModalDialog(dialog);
  // The rows are copied back whatever the dialog returned, so closing it any way keeps the edits,
  // just as Done does.
  folders = dialog.Rows();
}
