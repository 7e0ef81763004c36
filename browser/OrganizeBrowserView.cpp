/*
 * Adds browse mode's commands to the thumbnail view. A command table ties each menu id to a
 * handler and an enable rule, and some entries also to a check-mark updater. Work that leaves the
 * view (opening files, email, publishing, albums, slide show, contact sheet, batch) goes through
 * the shared hooks, and opening also sends the edit-mode command to the top-level window first.
 * Delete, rename and properties confirm with dialogs before touching files, and delete and
 * single-file properties switch the change poll off while they run. The context menu can be handed
 * to a replaceable runner instead of being shown.
 */
#include "browser/OrganizeBrowserView.h"

#include <wx/display.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "base/MessageReport.h"
#include "browser/BrowserFileDialogs.h"
#include "browser/core/FileCommands.h"
#include "platform/DesktopWallpaper.h"
#include "resources/CommandIds.h"
#include "resources/MenuResources.h"
#include "resources/Strings.h"
#include "shell/MainStatusBar.h"

namespace {

// A function-local static, so the hooks exist on first use whatever the order of static
// initialisation; every view shares this one set, and SetHooks replaces all of it at once.
ORGANIZE_HOOKS& Hooks() {
  static ORGANIZE_HOOKS hooks;
  return hooks;
}

// When set, ShowContextMenu hands the finished menu to this instead of calling PopupMenu.
std::function<void(wxMenu&)>& PopupRunner() {
  static std::function<void(wxMenu&)> runner;
  return runner;
}

using V = COrganizeBrowserView;

// Browse mode's commands and their enable rules ("selection" is the
// selected count, "busy" a running reload).
const COMMAND_ENTRY<V> kOrganizeCommands[] = {
    {ID_OPEN_SELECTED, &V::OnOpenSelected, &V::HasSelection},
    {ID_BATCH_PROCESS, &V::OnBatchProcess, &V::CanBatch},
    {ID_SLIDE_SHOW, &V::OnSlideShow, &V::CanSlideShow},
    {ID_PRINT_CONTACT_SHEET, &V::OnContactSheet, &V::CanContactSheet},
    {ID_SEND_EMAIL, &V::OnSendEmail, &V::CanEmail},
    {ID_PUBLISH_WEB, &V::OnPublishWeb, &V::CanPublish},
    {ID_HTML_ALBUM, &V::OnHtmlAlbum, &V::CanMakeAlbum},
    {ID_WALLPAPER_TILED, &V::OnWallpaperTiled, &V::HasOneSelectedIdle},
    {ID_WALLPAPER_CENTERED, &V::OnWallpaperCentered, &V::HasOneSelectedIdle},
    {ID_BROWSE_SELECT_ALL, &V::OnSelectAll, &V::CanSelectAll},
    {ID_BROWSE_SELECT_NONE, &V::OnSelectNone, &V::HasSelection},
    {ID_BROWSE_INVERT_SELECTION, &V::OnInvertSelection, &V::Always},
    {ID_BROWSE_DELETE, &V::OnFileDelete, &V::HasSelectionIdle},
    {ID_ROTATE_90, &V::OnRotate90, &V::HasSelectionIdle},
    {ID_ROTATE_180, &V::OnRotate180, &V::HasSelectionIdle},
    {ID_ROTATE_270, &V::OnRotate270, &V::HasSelectionIdle},
    {ID_BROWSE_RENAME, &V::OnFileRename, &V::HasSelectionIdle},
    {ID_BROWSE_PROPERTIES, &V::OnFileProperties, &V::HasItemsIdle},
    {ID_BROWSE_STOP, &V::OnStop, &V::IsBusyNow},
    {ID_BROWSE_REFRESH, &V::OnRefresh, &V::IsIdle},
    {ID_BROWSE_RELOAD_ALL, &V::OnReloadAll, &V::Always},
    {ID_PURGE_CACHE, &V::OnPurgeCache, &V::IsIdle},
    {ID_SORT_NAME, &V::OnSortName, &V::Always, NEEDS_NOTHING, nullptr, &V::UpdateSortKey},
    {ID_SORT_TYPE, &V::OnSortType, &V::Always, NEEDS_NOTHING, nullptr, &V::UpdateSortKey},
    {ID_SORT_SIZE, &V::OnSortSize, &V::Always, NEEDS_NOTHING, nullptr, &V::UpdateSortKey},
    {ID_SORT_DATE, &V::OnSortDate, &V::Always, NEEDS_NOTHING, nullptr, &V::UpdateSortKey},
    {ID_SORT_REVERSE, &V::OnReverse, &V::Always, NEEDS_NOTHING, nullptr, &V::UpdateReverse},
    {ID_THUMB_SIZE_FIRST, &V::OnThumbSize1, &V::Always, NEEDS_NOTHING, nullptr, &V::UpdateThumbSize},
    {ID_THUMB_SIZE_FIRST + 1, &V::OnThumbSize2, &V::Always, NEEDS_NOTHING, nullptr, &V::UpdateThumbSize},
    {ID_THUMB_SIZE_FIRST + 2, &V::OnThumbSize3, &V::Always, NEEDS_NOTHING, nullptr, &V::UpdateThumbSize},
    {ID_THUMB_SIZE_FIRST + 3, &V::OnThumbSize4, &V::Always, NEEDS_NOTHING, nullptr, &V::UpdateThumbSize},
    {ID_DISPLAY_FILENAMES, &V::OnDisplayFilenames, &V::Always, NEEDS_NOTHING, nullptr, &V::UpdateDisplayFilenames},
    {ID_BROWSE_RECURSIVE, &V::OnRecursive, &V::CanRecurse, NEEDS_NOTHING, nullptr, &V::UpdateRecursive},
};

// Sends a menu command to the top-level window, as its menu would.
void SendToFrame(wxWindow* from, int command) {
  // A window with no top-level parent sends nothing; otherwise the frame's own handler gets the
  // event as if its menu had been used.
  wxWindow* top = wxGetTopLevelParent(from);
  if (!top) return;
  wxCommandEvent event(wxEVT_MENU, command);
  event.SetEventObject(top);
  top->GetEventHandler()->ProcessEvent(event);
}

}  // namespace

void COrganizeBrowserView::SetHooks(ORGANIZE_HOOKS hooks) { Hooks() = std::move(hooks); }
const ORGANIZE_HOOKS& COrganizeBrowserView::GetHooks() { return Hooks(); }
void COrganizeBrowserView::SetPopupRunner(std::function<void(wxMenu&)> runner) { PopupRunner() = std::move(runner); }

COrganizeBrowserView::COrganizeBrowserView(wxWindow* parent, const std::string& cacheRoot)
    : CImageBrowserView(parent, cacheRoot) {
  // Every entry of kOrganizeCommands is bound here, so a new command needs only a table row and
  // its members.
  BindCommandTable(*this, *this, std::span<const COMMAND_ENTRY<V>>(kOrganizeCommands));
  Bind(wxEVT_CONTEXT_MENU, &COrganizeBrowserView::OnContextMenu, this);
  Bind(wxEVT_KEY_DOWN, &COrganizeBrowserView::OnKeyDown, this);
  BindNavigation();
}

void COrganizeBrowserView::UpdateSortKey(wxUpdateUIEvent& event) {
  static const int kIds[] = {ID_SORT_NAME, ID_SORT_TYPE, ID_SORT_SIZE, ID_SORT_DATE};
  // The mask keeps the index inside the four ids: a key of 5 gives 5 & 3 = 1 and checks
  // ID_SORT_TYPE.
  event.Check(event.GetId() == kIds[GetSettings().nSortKey & 3]);
}

void COrganizeBrowserView::UpdateThumbSize(wxUpdateUIEvent& event) {
  // The menu ids run on from ID_THUMB_SIZE_FIRST while size indexes start at 1, so
  // ID_THUMB_SIZE_FIRST + 2 is checked when the index is 3.
  event.Check(event.GetId() - ID_THUMB_SIZE_FIRST + 1 == GetThumbnailSizeIndex());
}

void COrganizeBrowserView::OnKeyDown(wxKeyEvent& event) {
  // Only unmodified Enter and Delete are taken here. They return without Skip even when their rule
  // fails, so they never reach later handlers; every other key is passed on.
  if (event.GetModifiers() == wxMOD_NONE) {
    switch (event.GetKeyCode()) {
      case WXK_RETURN:
      case WXK_NUMPAD_ENTER:
        if (HasSelection()) OnOpenSelected();
        return;
      case WXK_DELETE:
      case WXK_NUMPAD_DELETE:
        if (HasSelectionIdle()) OnFileDelete();
        return;
      default: break;
    }
  }
  event.Skip();
}

void COrganizeBrowserView::OpenItem(int index) {
  // An index outside the list is ignored. The path is read before the frame is told to switch to
  // edit mode, and the hook then opens it.
  if (index < 0 || index >= GetItems().GetCount()) return;
  const std::string path = GetItems()[index].GetFullPath();
  SendToFrame(this, ID_VIEW_EDIT_IMAGES);
  if (Hooks().openFile) Hooks().openFile(path);
}

void COrganizeBrowserView::OnOpenSelected() {
  // Paths are collected before browse mode is left, in list order, so the switch does not decide
  // what is opened.
  std::vector<std::string> paths;
  for (const CBrowserItem& item : GetItems())
    if (item.m_bSelected) paths.push_back(item.GetFullPath());
  if (paths.empty()) return;
  // Browse mode is left first (the view is hidden, not destroyed), then each
  // file opens in list order.
  SendToFrame(this, ID_VIEW_EDIT_IMAGES);
  if (Hooks().openFile)
    for (const std::string& path : paths) Hooks().openFile(path);
}

// The total and selected counts go to the status bar.
void COrganizeBrowserView::OnSelectionChanged(int count, int selected) { SetStatusFileCounts(count, selected); }

void COrganizeBrowserView::AfterSelectionChange(bool changed) {
  // An unchanged selection costs neither a status update nor a repaint.
  if (!changed) return;
  SetStatusFileCounts(GetItems().GetCount(), GetItems().GetSelectedCount());
  Refresh();
}

void COrganizeBrowserView::OnSelectAll() { AfterSelectionChange(SelectAll()); }
void COrganizeBrowserView::OnSelectNone() { AfterSelectionChange(SelectNone()); }
void COrganizeBrowserView::OnInvertSelection() { AfterSelectionChange(InvertSelection()); }

void COrganizeBrowserView::OnPurgeCache() {
  if (IsBusy()) return;
  if (wxMessageBox("Delete every thumbnail the browser has kept? They are made again as folders are shown.",
                   "Purge Cache", wxYES_NO | wxICON_QUESTION, this) != wxYES)
    return;
  int files = 0, folders = 0;
  {
    // The busy cursor lasts only for this block, so it is gone before the result box appears.
    wxBusyCursor wait;
    // Fills files and folders with the counts the purge removed, which the message then reports.
    GetScanner().PurgeAll(files, folders);
  }
  wxMessageBox(FormatPurgeMessage(files, folders, kProductName), "Purge Cache", wxOK | wxICON_INFORMATION, this);
}

void COrganizeBrowserView::OnFileDelete() {
  if (!HasSelection()) return;
  if (wxMessageBox(wxString::FromUTF8(FormatDeleteQuestion(GetItems())), "Confirm File Delete",
                   wxYES_NO | wxICON_EXCLAMATION, this) != wxYES)
    return;
  // The change poll stays off while files are deleted and is started again afterwards; the reload
  // that follows shows what is left.
  PollChanges(false);
  // Called for each read-only file met; offer passes straight through, and the answer decides that
  // file.
  DeleteSelectedItems(GetItems(), [this](const std::string& name, const std::string&, bool offer) {
    return ConfirmReadOnlyFile(this, name, std::string(), offer);
  });
  PollChanges(true);
  Reload(false);
}

void COrganizeBrowserView::OnFileRename() {
  const CBrowserItemList& items = GetItems();
  const int selected = items.GetSelectedCount();
  if (selected == 0) return;
  std::string first;
  for (const CBrowserItem& item : items)
    if (item.m_bSelected) {
      first = item.m_strName;
      break;
    }
  std::string base;
  // The dialog starts from two digits and the first selected name; it may change base and digits
  // and returns false on cancel, which renames nothing.
  int digits = 2;
  if (!RunRenameFilesDialog(this, first, selected, base, digits, FormatRenameSubject(items))) return;
  RenameSelectedItems(GetItems(), base, digits, [this](const std::string& name, const std::string& newName, bool offer) {
    return ConfirmReadOnlyFile(this, name, newName, offer);
  });
  // The list is not reloaded; a repaint shows the new names.
  Refresh();
}

void COrganizeBrowserView::OnFileProperties() {
  // Zero or one selected item uses the single-file dialog, with the poll off while it runs.
  if (GetItems().GetSelectedCount() <= 1) {
    PollChanges(false);
    RunFilePropertiesDialog(this, *this);
    PollChanges(true);
    Refresh();
    return;
  }
  const MULTI_FILE_FACTS facts = GetMultiFileFacts(GetItems());
  int readOnly = facts.nReadOnly, hidden = facts.nHidden, archive = facts.nArchive;
  if (!RunMultiFilePropertiesDialog(this, facts.nFiles, facts.nTotalSize, readOnly, hidden, archive)) return;
  // Attributes are written only when the dialog changed a count, so an unchanged OK touches no
  // file.
  if (readOnly != facts.nReadOnly || hidden != facts.nHidden || archive != facts.nArchive)
    ApplyMultiFileAttributes(GetItems(), readOnly, hidden, archive);
}

std::vector<std::string> COrganizeBrowserView::SelectedPaths() const {
  std::vector<std::string> paths;
  for (const CBrowserItem& item : GetItems())
    if (item.m_bSelected) paths.push_back(item.GetFullPath());
  return paths;
}

void COrganizeBrowserView::OnSendEmail() {
  // The hook is called without a null test; CanEmail is what gates it, as with publish and album
  // below.
  if (CanEmail()) Hooks().email(*this, SelectedPaths());
}

void COrganizeBrowserView::OnPublishWeb() {
  if (CanPublish()) Hooks().publish(*this, SelectedPaths());
}

void COrganizeBrowserView::OnHtmlAlbum() {
  if (CanMakeAlbum()) Hooks().album(*this, SelectedPaths());
}

void COrganizeBrowserView::OnSlideShow() {
  if (Hooks().slideShow) Hooks().slideShow(*this);
}

void COrganizeBrowserView::OnContactSheet() {
  if (Hooks().contactSheet) Hooks().contactSheet(*this);
}

void COrganizeBrowserView::OnBatchProcess() {
  if (Hooks().batch) Hooks().batch(*this);
}

bool COrganizeBrowserView::SetWallpaper(bool tiled, int screenWidth, int screenHeight) {
  const CBrowserItem* item = nullptr;
  for (const CBrowserItem& it : GetItems())
    if (it.m_bSelected) {
      item = &it;
      break;
    }
  if (!item) return false;
  // A non-positive size is taken from the display holding the window; GetFromWindow answers -1
  // when none does, which the max turns into display 0.
  if (screenWidth <= 0 || screenHeight <= 0) {
    const wxRect screen = wxDisplay(static_cast<unsigned>(std::max(0, wxDisplay::GetFromWindow(this)))).GetGeometry();
    screenWidth = screen.width;
    screenHeight = screen.height;
  }
  const std::string path = GetWallpaperFilePath();
  if (path.empty()) {
    ReportMessage(MESSAGE_ERROR, "There is no folder for the wallpaper file.");
    return false;
  }
  if (!SaveWallpaperFile(*item, screenWidth, screenHeight, path)) return false;
  // A set setBackground hook replaces the desktop call.
  return Hooks().setBackground ? Hooks().setBackground(path, tiled) : SetDesktopBackground(path, tiled);
}

void COrganizeBrowserView::ShowContextMenu(const wxPoint& client) {
  const int index = HitTest(client);
  // A right-click on an unselected item makes it the only selection, since the menu's commands act
  // on the selection; on a selected item the selection stays as it is.
  if (index >= 0 && !GetItems()[index].m_bSelected) {
    SelectOnly(index);
    SetStatusFileCounts(GetItems().GetCount(), GetItems().GetSelectedCount());
  }
  // A press still holding the mouse would otherwise keep it from the menu.
  if (HasCapture()) ReleaseMouse();
  std::unique_ptr<wxMenu> menu(CreatePopupMenuResource(IDR_ORGANIZE_CONTEXT));
  if (!menu) return;
  if (PopupRunner()) {
    // Enable and check states are set here because no popup loop runs for the runner to do it.
    menu->UpdateUI(this);
    PopupRunner()(*menu);
    return;
  }
  PopupMenu(menu.get(), client);
}

void COrganizeBrowserView::OnContextMenu(wxContextMenuEvent& event) {
  wxPoint point = event.GetPosition();
  // A keyboard-raised menu comes with wxDefaultPosition and is shown at the client origin; a mouse
  // position is turned from screen into client coordinates.
  point = point == wxDefaultPosition ? wxPoint(0, 0) : ScreenToClient(point);
  ShowContextMenu(point);
}
