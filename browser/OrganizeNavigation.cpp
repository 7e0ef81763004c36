// Browse mode's navigation: Back and Forward over the folders visited (and
// the camera view, a step like a folder), the remembered folders of the
// address bar, the favourite folders (menu, chooser, Add to Favorites) and
// Browse My Camera.

#include <wx/button.h>
#include <algorithm>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/time.h>

#include "browser/OrganizeBrowserView.h"
#include "browser/OrganizeFavoritesDlg.h"
#include "browser/core/FavoriteFolderList.h"
#include "platform/CameraCards.h"
#include "resources/CommandIds.h"
#include "shell/ModalDialog.h"
#include "shell/PathText.h"
#include "shell/TaskPanePages.h"

namespace {

using V = COrganizeBrowserView;

const COMMAND_ENTRY<V> kNavigationCommands[] = {
    {ID_GO_BACK, &V::OnGoBack, &V::CanGoBack},
    {ID_GO_FORWARD, &V::OnGoForward, &V::CanGoForward},
    {ID_CLEAR_HISTORY, &V::OnClearHistory, &V::Always},
    {ID_ADD_FAVORITE, &V::OnAddFavorite, &V::CanAddFavorite},
    {ID_FAVORITE_MORE, &V::OnMoreFavorites, &V::Always},
    {ID_ORGANIZE_FAVORITES, &V::OnOrganizeFavorites, &V::Always},
    {ID_BROWSE_CAMERA, &V::OnBrowseCamera, &V::HasCameraCard},
};

const char kHistorySection[] = "Browser History";
const char kPlaceholder[] = "Favorite Folder";

// Characters of a favourite's menu entry: the menu cuts what is longer.
constexpr size_t kMenuLabelChars = 64;

// A menu label shows '&' as itself; a long path is shortened in the middle
// ("/home/me/Pic...s/2024/Day 2 at the lake"), so the folder's own name (the
// last part, also of a path stored with a trailing '/') shows whole; only a
// name too long for the entry by itself loses its start.
wxString MenuLabel(const std::string& path) {
  wxString label = ShownText(path);
  if (label.length() > kMenuLabelChars) {
    const size_t keep = kMenuLabelChars - 3;
    size_t end = label.length();
    while (end > 1 && label[end - 1] == '/') --end;
    const size_t slash = label.rfind('/', end - 1);
    // The name with the '/' before it and any trailing '/'.
    const size_t name = slash == wxString::npos ? label.length() : label.length() - slash;
    const size_t tail = std::clamp(name, keep / 2, keep);
    label = label.Left(keep - tail) + "..." + label.Right(tail);
  }
  label.Replace("&", "&&");
  return label;
}

}  // namespace

void COrganizeBrowserView::BindNavigation() {
  BindCommandTable(*this, *this, std::span<const COMMAND_ENTRY<V>>(kNavigationCommands));
  Bind(wxEVT_MENU, &COrganizeBrowserView::OnFavorite, this, ID_FAVORITE_FIRST, ID_FAVORITE_LAST);
  Bind(wxEVT_UPDATE_UI, &COrganizeBrowserView::OnUpdateFavorite, this, ID_FAVORITE_FIRST, ID_FAVORITE_LAST);
  m_address.SetProfileSection(kHistorySection);
  m_address.LoadHistory();
}

COrganizeBrowserView::~COrganizeBrowserView() {
  if (m_tree) m_tree->SetSelectCallback(nullptr);
  if (m_bar) m_bar->SetNavigateCallback(nullptr);
  m_address.SaveHistory();
}

wxWindow* COrganizeBrowserView::GetBarWindow() {
  if (!m_bar && GetParent()) {
    auto* bar = new CAddressBar(GetParent());
    m_bar = bar;
    bar->SetNavigateCallback([this](const std::string& path) { BrowseFolder(path); });
    SyncNavigation();
  }
  return m_bar.get();
}

void COrganizeBrowserView::AttachFoldersPage(CFoldersPage* page) {
  if (m_tree || !page) return;
  auto* tree = new CFolderTreeCtrl(page);
  m_tree = tree;
  tree->SetSelectCallback([this](const std::string& path) {
    if (path != GetBrowseFolder() || IsCameraMode()) BrowseFolder(path);
  });
  page->SetTree(tree);
}

void COrganizeBrowserView::BrowseFolder(const std::string& folder) {
  const std::string normal = m_address.Navigate(folder);
  CImageBrowserView::BrowseFolder(normal);
  SyncNavigation();
}

void COrganizeBrowserView::ShowHistoryFolder(const std::string& folder) {
  // The camera view's step: the cards are looked up afresh.
  if (m_address.IsCameraEntry())
    BrowseCameras(CameraCardRoots(FindCameraCards()));
  else
    CImageBrowserView::BrowseFolder(folder);
  SyncNavigation();
}

void COrganizeBrowserView::OnEnterBrowse() {
  // The remembered folders are read at every entry (another window may
  // have changed them); the first folder shown starts the history.
  m_address.LoadHistory();
  if (m_address.GetHistory().empty()) {
    if (IsCameraMode())
      m_address.NavigateCameras();
    else if (!GetBrowseFolder().empty())
      m_address.Navigate(GetBrowseFolder());
  }
  // Camera mode kept from the last run: the cards are looked up afresh.
  if (IsCameraMode() && GetItems().GetCount() == 0 && GetLayout().m_groups.empty())
    BrowseCameras(CameraCardRoots(FindCameraCards()));
  CImageBrowserView::OnEnterBrowse();
  SyncNavigation();
}

void COrganizeBrowserView::OnLeaveBrowse() {
  m_address.SaveHistory();
  CImageBrowserView::OnLeaveBrowse();
}

void COrganizeBrowserView::SyncNavigation() {
  // The cameras are no folder of the tree: nothing is highlighted then.
  if (m_tree) m_tree->SelectPath(IsCameraMode() ? std::string() : GetBrowseFolder());
  if (m_bar) {
    m_bar->SetRemembered(m_address.GetRemembered());
    if (!IsCameraMode()) m_bar->SetPath(m_address.GetPath().empty() ? GetBrowseFolder() : m_address.GetPath());
  }
}

// The reload's title: the folder, or "My Camera(s)" in camera mode.
void COrganizeBrowserView::SetTitle(const std::string& text) {
  if (m_bar) m_bar->SetPath(text);
}

void COrganizeBrowserView::OnGoBack() { ShowHistoryFolder(m_address.GoBack()); }
void COrganizeBrowserView::OnGoForward() { ShowHistoryFolder(m_address.GoForward()); }

void COrganizeBrowserView::OnClearHistory() {
  m_address.ClearHistory();
  SyncNavigation();
}

bool COrganizeBrowserView::CanAddFavorite() const {
  if (IsCameraMode() || GetBrowseFolder().empty()) return false;
  CFavoriteFolderList favorites;
  favorites.Load();
  return favorites.IsNew(GetBrowseFolder());
}

void COrganizeBrowserView::OnAddFavorite() {
  CFavoriteFolderList favorites;
  favorites.Load();
  if (!favorites.IsNew(GetBrowseFolder())) return;
  favorites.Add(GetBrowseFolder());
  favorites.Save();
}

// --- the favourites menu -----------------------------------------------------------

void COrganizeBrowserView::OnMenuOpened(wxMenuEvent& event) {
  event.Skip();
  if (wxMenu* menu = event.GetMenu(); menu && menu->FindItem(ID_FAVORITE_FIRST)) UpdateFavoritesMenu(*menu);
}

void COrganizeBrowserView::KeepMenusCurrent(wxMenuBar& bar) {
  wxMenu* menu = nullptr;
  if (bar.FindItem(ID_FAVORITE_FIRST, &menu) && menu) UpdateFavoritesMenu(*menu);
}

namespace {

// The labels of the favourites menu's entries as they are (the placeholder,
// the further folders, "More..." when it is there) and as the list wants them.
std::vector<wxString> ShownFavoriteLabels(wxMenu& menu) {
  std::vector<wxString> labels;
  for (int id = ID_FAVORITE_FIRST; id <= ID_FAVORITE_LAST; ++id)
    if (const wxMenuItem* item = menu.FindChildItem(id)) labels.push_back(item->GetItemLabel());
  if (menu.FindChildItem(ID_FAVORITE_MORE)) labels.push_back("More...");
  return labels;
}

std::vector<wxString> WantedFavoriteLabels(const std::vector<std::string>& folders) {
  if (folders.empty()) return {kPlaceholder};
  const size_t shown = std::min<size_t>(folders.size(), CFavoriteFolderList::kMenuEntries);
  std::vector<wxString> labels;
  for (size_t i = 0; i < shown; ++i) labels.push_back(MenuLabel(folders[i]));
  if (folders.size() > shown) labels.push_back("More...");
  return labels;
}

}  // namespace

void COrganizeBrowserView::UpdateFavoritesMenu(wxMenu& menu) {
  wxMenuItem* placeholder = menu.FindChildItem(ID_FAVORITE_FIRST);
  if (!placeholder) return;
  CFavoriteFolderList favorites;
  favorites.Load();
  const std::vector<std::string>& folders = favorites.Folders();
  // A menu that is current is left alone: one rebuilt while it opens is
  // sized by the toolkit for what it held before.
  if (ShownFavoriteLabels(menu) == WantedFavoriteLabels(folders)) return;
  for (int id = ID_FAVORITE_FIRST + 1; id <= ID_FAVORITE_LAST; ++id)
    while (menu.FindChildItem(id)) menu.Destroy(id);
  while (menu.FindChildItem(ID_FAVORITE_MORE)) menu.Destroy(ID_FAVORITE_MORE);
  if (folders.empty()) {
    placeholder->SetItemLabel(kPlaceholder);
    placeholder->Enable(false);
    return;
  }
  placeholder->SetItemLabel(MenuLabel(folders[0]));
  placeholder->Enable(true);
  size_t position = 0;
  menu.FindChildItem(ID_FAVORITE_FIRST, &position);
  const size_t shown = std::min<size_t>(folders.size(), CFavoriteFolderList::kMenuEntries);
  for (size_t i = 1; i < shown; ++i)
    menu.Insert(position + i, ID_FAVORITE_FIRST + static_cast<int>(i), MenuLabel(folders[i]), "Open a favourite folder");
  if (folders.size() > shown) menu.Insert(position + shown, ID_FAVORITE_MORE, "More...", "Choose a favourite folder");
}

void COrganizeBrowserView::OnFavorite(wxCommandEvent& event) {
  const std::string folder = GetFavoriteFolder(event.GetId() - ID_FAVORITE_FIRST);
  if (!folder.empty()) BrowseFolder(folder);
}

void COrganizeBrowserView::OnUpdateFavorite(wxUpdateUIEvent& event) {
  event.Enable(!GetFavoriteFolder(event.GetId() - ID_FAVORITE_FIRST).empty());
}

// --- "More...": the chooser --------------------------------------------------------

std::string ChooseFavoriteFolder(wxWindow* parent, const std::vector<std::string>& folders) {
  wxDialog dialog(parent, wxID_ANY, "Choose a Favorite Folder", wxDefaultPosition, wxSize(460, 320),
                  wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  auto* list = new wxListCtrl(&dialog, kFavoriteListId, wxDefaultPosition, wxDefaultSize,
                              wxLC_REPORT | wxLC_SINGLE_SEL);
  list->InsertColumn(0, "Folder Path");
  for (size_t i = 0; i < folders.size(); ++i) list->InsertItem(static_cast<long>(i), ShownText(folders[i]));
  list->SetColumnWidth(0, wxLIST_AUTOSIZE_USEHEADER);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(list, 1, wxEXPAND | wxALL, 8);
  sizer->Add(dialog.CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
  dialog.SetSizer(sizer);
  std::string chosen;
  wxWindow* ok = dialog.FindWindow(wxID_OK);
  ok->Enable(false);
  auto follow = [&] {
    const long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    chosen = row >= 0 ? folders[static_cast<size_t>(row)] : std::string();
    ok->Enable(!chosen.empty());
  };
  list->Bind(wxEVT_LIST_ITEM_SELECTED, [&](wxListEvent&) { follow(); });
  list->Bind(wxEVT_LIST_ITEM_DESELECTED, [&](wxListEvent&) { follow(); });
  list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [&](wxListEvent&) {
    follow();
    if (!chosen.empty()) dialog.EndModal(wxID_OK);
  });
  // The focus starts in the list (OK, the default button, waits for a
  // choice): the keys choose a folder and Return takes it, as OK does.
  dialog.Bind(wxEVT_CHAR_HOOK, [&](wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && event.GetModifiers() == wxMOD_NONE && !chosen.empty()) {
      dialog.EndModal(wxID_OK);
      return;
    }
    event.Skip();
  });
  StartOnDefaultButton(dialog);
  list->SetFocus();
  dialog.CallAfter([list] { list->SetFocus(); });
  if (RunModalDialog(dialog) != wxID_OK) return {};
  return chosen;
}

void COrganizeBrowserView::OnMoreFavorites() {
  const std::string folder = ChooseFavorite();
  if (!folder.empty()) BrowseFolder(folder);
}

void COrganizeBrowserView::OnOrganizeFavorites() { OrganizeFavorites(); }

std::string COrganizeBrowserView::GetFavoriteFolder(int index) {
  CFavoriteFolderList favorites;
  favorites.Load();
  if (index < 0 || static_cast<size_t>(index) >= favorites.Folders().size()) return {};
  return favorites.Folders()[static_cast<size_t>(index)];
}

std::string COrganizeBrowserView::ChooseFavorite() {
  CFavoriteFolderList favorites;
  favorites.Load();
  return ChooseFavoriteFolder(wxGetTopLevelParent(this), favorites.Folders());
}

void COrganizeBrowserView::OrganizeFavorites() {
  CFavoriteFolderList favorites;
  favorites.Load();
  RunOrganizeFavoritesDialog(wxGetTopLevelParent(this), favorites.Folders(), OrganizeFavoritesRoots());
  favorites.Save();
}

std::vector<FOLDER_TREE_ROOT>& COrganizeBrowserView::OrganizeFavoritesRoots() {
  static std::vector<FOLDER_TREE_ROOT> roots = DefaultFolderTreeRoots();
  return roots;
}

// --- the camera ----------------------------------------------------------------------

bool COrganizeBrowserView::HasCameraCard() const {
  const long long now = wxGetLocalTimeMillis().GetValue();
  if (m_cardCheckedAt < 0 || now - m_cardCheckedAt >= 2000 || now < m_cardCheckedAt) {
    m_bHasCard = !FindCameraCards().empty();
    m_cardCheckedAt = now;
  }
  return m_bHasCard;
}

void COrganizeBrowserView::OnBrowseCamera() {
  const std::vector<CAMERA_CARD> cards = FindCameraCards();
  m_bHasCard = !cards.empty();
  m_cardCheckedAt = wxGetLocalTimeMillis().GetValue();
  m_address.NavigateCameras();
  BrowseCameras(CameraCardRoots(cards));
  SyncNavigation();
}
