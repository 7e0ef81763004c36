/*
 * Keeps a wxTreeCtrl in step with the folders on the disk. Each item carries a CFolderItemData
 * holding its folder and whether its children have been read: Fill reads them when the item is
 * expanded or selected, OnCollapsed deletes them again, and UpdateWatch hands the paths of the
 * read folders to the watcher, whose changes OnWatchTick applies through SyncSubfolders every 500
 * ms. The counter m_silent is raised around the selection changes the control makes itself, so
 * OnSelChanged calls the select callback only for the user's own choices. CFolderDropTarget
 * forwards drags to DragOver, which keeps one drop highlight in m_dropItem, and DropFiles copies
 * into that item's folder.
 */
#include "browser/FolderTreeCtrl.h"

#include <sys/stat.h>
#include <wx/dnd.h>
#include <wx/imaglist.h>

#include <algorithm>
#include <set>

#include "base/MessageReport.h"
#include "base/ShownName.h"
#include "browser/ThemeIcon.h"
#include "shell/PathText.h"
#include "platform/CameraCards.h"
#include "platform/FolderListing.h"

namespace {

// Per-item data: the hidden "Folders" root has none, so a failed dynamic_cast marks that root
// throughout the control.
class CFolderItemData : public wxTreeItemData {
 public:
  explicit CFolderItemData(std::string folder) : path(std::move(folder)) {}
  std::string path;
  // True once Fill has listed the children. OnCollapsed sets it back to false, and UpdateWatch and
  // OnWatchTick do not descend into items where it is false.
  bool filled = false;
};

// "/a/b" lies in or is "/a" (and everything lies in "/").
bool IsWithin(const std::string& path, const std::string& folder) {
  // Example: path "/a/b", folder "/a": the path is longer, starts with "/a" and has '/' at index
  // 2, so it is within. "/ab" fails at that index, so a sibling sharing a prefix is not within.
  if (path == folder) return true;
  // "/" needs its own case: the general test would ask for a second '/' right after it.
  if (folder == "/") return !path.empty() && path[0] == '/';
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// Whether a folder stands at the path (a link to one counts).
bool IsFolderThere(const std::string& path) {
  // stat follows links, and any error (missing entry, no permission) reads as "no folder".
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// How often the watch on the shown folders is read.
constexpr int kWatchPollMs = 500;

// The icon of a root folder: home, desktop, "/", another mount point (a
// volume), else a plain folder.
CFolderTreeCtrl::ICON RootIcon(const std::string& path) {
  if (path == "/") return CFolderTreeCtrl::ICON_DRIVE;
  if (path == HomeFolder()) return CFolderTreeCtrl::ICON_HOME;
  if (const std::string desktop = DesktopFolder(); !desktop.empty() && path == desktop)
    return CFolderTreeCtrl::ICON_DESKTOP;
  struct stat self {}, parent {};
  // The parent with its trailing slash, found from the next-to-last character so that a trailing
  // slash on the path is skipped: "/media/card" gives "/media/", and "/a" gives "/". A path
  // without any slash gives npos + 1 = 0, so the result is empty and the device test below is
  // skipped.
  const std::string above = path.substr(0, path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0) + 1);
  // A different device from the parent's means the path is a mount point.
  if (::stat(path.c_str(), &self) == 0 && !above.empty() && ::stat(above.c_str(), &parent) == 0 &&
      self.st_dev != parent.st_dev)
    return CFolderTreeCtrl::ICON_REMOVABLE;
  return CFolderTreeCtrl::ICON_FOLDER;
}

class CFolderDropTarget : public wxFileDropTarget {
 public:
  // The files keep their bytes (PathFromWx of the names given).
  explicit CFolderDropTarget(CFolderTreeCtrl* tree) : m_tree(tree) { SetDataObject(new CPathListData); }
  // Entering is handled like a move, so the highlight appears on the first event.
  wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult def) override { return OnDragOver(x, y, def); }
  wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult) override {
    return m_tree->DragOver(wxPoint(x, y)) ? wxDragCopy : wxDragNone;
  }
  void OnLeave() override { m_tree->DragLeave(); }
  bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& names) override {
    // Places the highlight at the drop point before DropFiles reads m_dropItem.
    m_tree->DragOver(wxPoint(x, y));
    std::vector<std::string> files;
    for (const wxString& name : names) files.push_back(PathFromWx(name));
    return m_tree->DropFiles(files);
  }

 private:
  CFolderTreeCtrl* m_tree;
};

}  // namespace

// The order is Home, Desktop, "/", then the volumes. A volume mounted at "/" is left out because
// "/" is already listed.
std::vector<FOLDER_TREE_ROOT> DefaultFolderTreeRoots() {
  std::vector<FOLDER_TREE_ROOT> roots;
  roots.push_back({"Home", HomeFolder()});
  if (std::string desktop = DesktopFolder(); !desktop.empty()) roots.push_back({"Desktop", desktop});
  roots.push_back({"/", "/"});
  for (const CAMERA_CARD& volume : FindMountedVolumes())
    if (volume.strRoot != "/") roots.push_back({volume.strName, volume.strRoot});
  return roots;
}

// The hidden root lets the given roots show at the top level, with lines and buttons of their own.
CFolderTreeCtrl::CFolderTreeCtrl(wxWindow* parent, wxWindowID id, std::vector<FOLDER_TREE_ROOT> roots)
    : wxTreeCtrl(parent, id, wxDefaultPosition, wxSize(160, 160),
                 wxTR_HAS_BUTTONS | wxTR_HIDE_ROOT | wxTR_LINES_AT_ROOT | wxTR_SINGLE | wxBORDER_NONE) {
  Bind(wxEVT_TREE_ITEM_EXPANDING, &CFolderTreeCtrl::OnExpanding, this);
  Bind(wxEVT_TREE_ITEM_COLLAPSING, &CFolderTreeCtrl::OnCollapsing, this);
  Bind(wxEVT_TREE_ITEM_COLLAPSED, &CFolderTreeCtrl::OnCollapsed, this);
  Bind(wxEVT_TREE_SEL_CHANGED, &CFolderTreeCtrl::OnSelChanged, this);
  // Once every item fits, none stays scrolled out at the top (a folder made
  // visible while the tree was still small scrolled it).
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    // Skip lets the tree handle its own resize. The check runs through CallAfter, after the new
    // size has been applied.
    event.Skip();
    CallAfter([this] {
      if (GetItemsHeight() <= GetClientSize().y) Scroll(0, 0);
    });
  });
  m_watchTimer.SetOwner(this);
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnWatchTick(); }, m_watchTimer.GetId());
  SetDropTarget(new CFolderDropTarget(this));
  // Images are added in the ICON enum's order, so each enum value is also its image index.
  auto* icons = new wxImageList(16, 16, true, ICON_COUNT);
  wxBitmap folder = ThemeIcon({wxART_FOLDER}, 16);
  // A blank bitmap when the theme has no folder icon, so that every slot below still receives an
  // image.
  if (!folder.IsOk()) folder = wxBitmap(16, 16);
  const std::initializer_list<wxArtID> wanted[ICON_COUNT] = {
      {wxART_FOLDER},
      {wxART_FOLDER_OPEN},
      {wxArtID("user-home"), wxART_GO_HOME},
      {wxArtID("user-desktop")},
      {wxArtID("drive-harddisk"), wxART_HARDDISK},
      {wxArtID("drive-removable-media"), wxART_REMOVABLE, wxART_HARDDISK}};
  // Each slot lists the ids to ask ThemeIcon for. A slot with no usable icon gets the plain
  // folder, so the list always holds ICON_COUNT images.
  for (const auto& ids : wanted) {
    const wxBitmap icon = ThemeIcon(ids, 16);
    icons->Add(icon.IsOk() ? icon : folder);
  }
  AssignImageList(icons);
  SetRoots(roots);
}

void CFolderTreeCtrl::SetRoots(const std::vector<FOLDER_TREE_ROOT>& roots) {
  // Deleting the items can change the selection; while m_silent is raised, that change is not
  // reported as a browse.
  ++m_silent;
  DeleteAllItems();
  // The highlighted item has just been deleted, so its id would be stale.
  m_dropItem = wxTreeItemId();
  const wxTreeItemId top = AddRoot("Folders");
  for (const FOLDER_TREE_ROOT& root : roots) AddFolder(top, root.label, root.path, RootIcon(root.path));
  --m_silent;
  // The new roots are not filled yet, so nothing is watched and UpdateWatch stops the timer.
  UpdateWatch();
}

wxTreeItemId CFolderTreeCtrl::AddFolder(const wxTreeItemId& parent, const std::string& label, const std::string& path,
                                        ICON icon) {
  const wxTreeItemId item = AppendItem(parent, ShownText(label), icon, -1, new CFolderItemData(path));
  // Only plain folders switch to the open icon while expanded; roots keep their own image.
  if (icon == ICON_FOLDER) SetItemImage(item, ICON_FOLDER_OPEN, wxTreeItemIcon_Expanded);
  // The expand button comes from a quick subfolder check, without listing the children.
  SetItemHasChildren(item, HasSubfolders(path));
  return item;
}

std::string CFolderTreeCtrl::GetItemPath(const wxTreeItemId& item) const {
  if (!item.IsOk()) return {};
  // The hidden root and invalid ids give an empty path, which callers take to mean "no folder".
  auto* data = dynamic_cast<CFolderItemData*>(GetItemData(item));
  return data ? data->path : std::string();
}

std::string CFolderTreeCtrl::GetSelectedPath() const { return GetItemPath(GetSelection()); }

void CFolderTreeCtrl::Fill(const wxTreeItemId& item) {
  auto* data = item.IsOk() ? dynamic_cast<CFolderItemData*>(GetItemData(item)) : nullptr;
  // Null data (the hidden root) and folders already read are left alone, so repeated selections do
  // not list a folder twice.
  if (!data || data->filled) return;
  data->filled = true;
  const std::string folder = data->path;
  for (const std::string& name : ListSubfolders(folder)) AddFolder(item, name, JoinFolder(folder, name));
  // Removes the button when the listing found nothing, for example when the folder cannot be read.
  SetItemHasChildren(item, GetChildrenCount(item, false) > 0);
  // This folder's children are now shown, so it joins the watch.
  UpdateWatch();
}

// Children that have vanished are gathered first and deleted afterwards, so deleting does not
// disturb the child iteration.
void CFolderTreeCtrl::SyncSubfolders(const wxTreeItemId& item) {
  std::vector<wxTreeItemId> gone;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = GetFirstChild(item, cookie); child.IsOk(); child = GetNextChild(item, cookie))
    if (!IsFolderThere(GetItemPath(child))) gone.push_back(child);
  for (const wxTreeItemId& child : gone) DropItem(child);
  // New children are added only if the item's own folder still exists.
  if (IsFolderThere(GetItemPath(item))) AddNewSubfolders(item);
  SetItemHasChildren(item, GetChildrenCount(item, false) > 0);
}

void CFolderTreeCtrl::DropItem(const wxTreeItemId& item) {
  // The selection may sit inside the item; clearing it while m_silent is raised keeps the tree
  // from moving the selection to a neighbour and browsing there.
  ++m_silent;
  for (wxTreeItemId up = GetSelection(); up.IsOk(); up = GetItemParent(up))
    if (up == item) {
      UnselectAll();
      Unselect();
      break;
    }
  // A drop highlight on the item or below it is forgotten, because Delete makes its id invalid.
  for (wxTreeItemId up = m_dropItem; up.IsOk(); up = GetItemParent(up))
    if (up == item) {
      m_dropItem = wxTreeItemId();
      break;
    }
  Delete(item);
  --m_silent;
}

// A depth-first walk from the hidden root that collects the path of each filled item. It does not
// descend past unfilled items, whose children are not shown.
void CFolderTreeCtrl::UpdateWatch() {
  std::set<std::string> shown;
  std::vector<wxTreeItemId> pending;
  if (GetRootItem().IsOk()) pending.push_back(GetRootItem());
  while (!pending.empty()) {
    const wxTreeItemId item = pending.back();
    pending.pop_back();
    auto* data = dynamic_cast<CFolderItemData*>(GetItemData(item));
    if (data && !data->filled) continue;
    if (data) shown.insert(data->path);
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(item, cookie); child.IsOk(); child = GetNextChild(item, cookie))
      pending.push_back(child);
  }
  m_watch.Watch(shown);
  // The poll runs only while something is watched. Start is skipped when the timer already runs,
  // so the 500 ms rhythm is not reset on every call.
  if (m_watch.GetWatchCount() == 0)
    m_watchTimer.Stop();
  else if (!m_watchTimer.IsRunning())
    m_watchTimer.Start(kWatchPollMs);
}

void CFolderTreeCtrl::OnWatchTick() {
  // Each pass searches again from the root breadth-first, so a parent is found before its
  // children. SyncSubfolders may delete items, so no ids are kept from one pass to the next.
  std::set<std::string> changed = m_watch.TakeChanged();
  // Each changed folder still shown, from the top down: a folder dropped
  // takes the ones below it along.
  while (!changed.empty()) {
    wxTreeItemId found;
    std::vector<wxTreeItemId> pending;
    if (GetRootItem().IsOk()) pending.push_back(GetRootItem());
    while (!pending.empty() && !found.IsOk()) {
      const wxTreeItemId item = pending.front();
      pending.erase(pending.begin());
      auto* data = dynamic_cast<CFolderItemData*>(GetItemData(item));
      // An unfilled folder's children are not shown, so changes below it do not matter.
      if (data && !data->filled) continue;
      if (data && changed.count(data->path)) {
        changed.erase(data->path);
        found = item;
        break;
      }
      wxTreeItemIdValue cookie;
      for (wxTreeItemId child = GetFirstChild(item, cookie); child.IsOk(); child = GetNextChild(item, cookie))
        pending.push_back(child);
    }
    // The remaining changed paths are not shown, for example because a sync above them removed
    // them, so they are dropped.
    if (!found.IsOk()) break;
    SyncSubfolders(found);
  }
  // Syncing can add or remove shown folders, so the set of watched paths is rebuilt.
  UpdateWatch();
}

void CFolderTreeCtrl::AddNewSubfolders(const wxTreeItemId& item) {
  const std::string folder = GetItemPath(item);
  // The hidden root or an invalid item has no folder to list.
  if (folder.empty()) return;
  std::vector<wxTreeItemId> children;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = GetFirstChild(item, cookie); child.IsOk(); child = GetNextChild(item, cookie))
    children.push_back(child);
  // The listing's order: a new folder goes after the shown one listed
  // before it.
  size_t position = 0;
  for (const std::string& name : ListSubfolders(folder)) {
    const std::string path = JoinFolder(folder, name);
    auto shown = std::find_if(children.begin(), children.end(),
                              [&](const wxTreeItemId& child) { return GetItemPath(child) == path; });
    if (shown != children.end()) {
      // Example: shown [a, c], listing [a, b, c, d]. Finding a sets position 1; b is inserted at 1
      // and position becomes 2; c is now at index 2, so position becomes 3; d is inserted at 3.
      // The max keeps position from moving back when the tree's order differs from the listing.
      position = std::max(position, GetIndexOf(item, *shown) + 1);
      continue;
    }
    const wxTreeItemId added =
        InsertItem(item, position++, ShownText(name), ICON_FOLDER, -1, new CFolderItemData(path));
    SetItemImage(added, ICON_FOLDER_OPEN, wxTreeItemIcon_Expanded);
    SetItemHasChildren(added, HasSubfolders(path));
  }
  SetItemHasChildren(item, GetChildrenCount(item, false) > 0);
}

// Returns the child count when the item is not a child of parent.
size_t CFolderTreeCtrl::GetIndexOf(const wxTreeItemId& parent, const wxTreeItemId& item) const {
  size_t index = 0;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = GetFirstChild(parent, cookie); child.IsOk(); child = GetNextChild(parent, cookie), ++index)
    if (child == item) return index;
  return index;
}

// Fills the item before it opens, so its children exist when they are drawn.
void CFolderTreeCtrl::OnExpanding(wxTreeEvent& event) { Fill(event.GetItem()); }

// Closing a folder above the one shown browses nowhere: the highlight goes.
// Left alone, the tree would move it to the closed folder at its next idle
// time and so browse that folder (and put it in the history); with no
// current item it has nothing to move.
void CFolderTreeCtrl::OnCollapsing(wxTreeEvent& event) {
  // Skip lets the collapse go ahead.
  event.Skip();
  const wxTreeItemId item = event.GetItem();
  // The walk from the selection up to the top also matches when the selection is the collapsed
  // item itself.
  for (wxTreeItemId up = GetSelection(); up.IsOk(); up = GetItemParent(up))
    if (up == item) {
      ++m_silent;
      UnselectAll();
      Unselect();
      --m_silent;
      return;
    }
}

// A closed folder forgets its children: the next opening reads them again.
void CFolderTreeCtrl::OnCollapsed(wxTreeEvent& event) {
  const wxTreeItemId item = event.GetItem();
  auto* data = dynamic_cast<CFolderItemData*>(GetItemData(item));
  if (!data) return;
  ++m_silent;
  // The drop highlight is cleared before its item can be among the children deleted next.
  for (wxTreeItemId up = m_dropItem; up.IsOk(); up = GetItemParent(up))
    if (up == item) {
      m_dropItem = wxTreeItemId();
      break;
    }
  DeleteChildren(item);
  data->filled = false;
  // The children are gone, so the button comes from a fresh subfolder check, as in AddFolder.
  SetItemHasChildren(item, HasSubfolders(data->path));
  --m_silent;
  // This folder's children are no longer shown, so it leaves the watch.
  UpdateWatch();
}

void CFolderTreeCtrl::OnSelChanged(wxTreeEvent& event) {
  const wxTreeItemId item = event.GetItem();
  const std::string path = GetItemPath(item);
  // Only a selection made by the user is checked against the disk. Changes the control makes
  // itself (m_silent > 0) go straight to Fill.
  if (m_silent == 0 && !path.empty() && !IsFolderThere(path)) {
    // Gone from the disk unseen by the watch: the folder leaves the tree
    // (once the tree has ended its click) and the highlight goes back to
    // the folder shown.
    CallAfter([this, path, shown = GetItemPath(event.GetOldItem())] { DropVanishedFolder(path, shown); });
    return;
  }
  // A folder selected shows its children ready without opening it.
  Fill(item);
  // Selections the control makes itself fill the item but browse nothing.
  if (m_silent > 0) return;
  if (!path.empty() && m_select) m_select(path);
}

void CFolderTreeCtrl::DropVanishedFolder(const std::string& path, const std::string& shown) {
  // The folder may have come back before this deferred call ran.
  if (IsFolderThere(path)) return;
  // The highest folder above it that is gone too, below the root holding it
  // (a root stays: its volume may come back).
  std::string root;
  wxTreeItemIdValue cookie;
  // The longest root holding the path. Example: with roots "/" and "/home/u", the path
  // "/home/u/x/y" gives "/home/u".
  for (wxTreeItemId item = GetFirstChild(GetRootItem(), cookie); item.IsOk(); item = GetNextChild(GetRootItem(), cookie))
    if (const std::string rootPath = GetItemPath(item); IsWithin(path, rootPath) && rootPath.size() > root.size())
      root = rootPath;
  std::string gone = path;
  // Climbs while the parent is also gone, stopping at the root's length or at "/". Example: root
  // "/home/u" and "/home/u/x" missing: gone becomes "/home/u/x", then "/home/u" is not longer than
  // the root, so the climb stops.
  for (;;) {
    const size_t slash = gone.rfind('/');
    if (slash == std::string::npos || slash == 0) break;
    const std::string above = gone.substr(0, slash);
    if (above.size() <= root.size() || IsFolderThere(above)) break;
    gone = above;
  }
  // Its item, unless the watch has dropped it already.
  std::vector<wxTreeItemId> pending;
  // When the gone folder is a root itself, no item is searched for and the root stays.
  if (gone != root) pending.push_back(GetRootItem());
  while (!pending.empty()) {
    const wxTreeItemId item = pending.back();
    pending.pop_back();
    const std::string itemPath = GetItemPath(item);
    if (!itemPath.empty() && itemPath == gone && item != GetRootItem()) {
      const wxTreeItemId parent = GetItemParent(item);
      DropItem(item);
      // The parent's button is reset unless the parent is the hidden root, which has no parent of
      // its own.
      if (parent.IsOk() && GetItemParent(parent).IsOk()) SetItemHasChildren(parent, GetChildrenCount(parent, false) > 0);
      UpdateWatch();
      break;
    }
    // Only items whose path holds the gone folder are descended into, so the search follows a
    // single branch.
    if (item != GetRootItem() && !IsWithin(gone, itemPath)) continue;
    wxTreeItemIdValue childCookie;
    for (wxTreeItemId child = GetFirstChild(item, childCookie); child.IsOk(); child = GetNextChild(item, childCookie))
      pending.push_back(child);
  }
  // Puts the highlight back on the browsed folder. If that fails, the selection is cleared, so the
  // stale highlight does not remain.
  if (shown.empty() || !SelectPath(shown)) {
    ++m_silent;
    UnselectAll();
    Unselect();
    --m_silent;
  }
  ReportMessage(MESSAGE_ERROR, ShownName(gone) + ": the folder no longer exists.");
}

wxTreeItemId CFolderTreeCtrl::FindChild(const wxTreeItemId& parent, const std::string& name) {
  // Filled first, so the children exist. Names are compared as shown (through ShownText), not as
  // paths.
  Fill(parent);
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = GetFirstChild(parent, cookie); child.IsOk(); child = GetNextChild(parent, cookie))
    if (GetItemText(child) == ShownText(name)) return child;
  return {};
}

bool CFolderTreeCtrl::SelectPath(const std::string& wanted) {
  std::string path = wanted;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // Already selected: returns without touching m_silent or the tree.
  if (GetSelectedPath() == path) return true;
  struct stat st {};
  // Raised for the whole search. Each return below lowers it again, so SelectItem and Expand
  // report no browse.
  ++m_silent;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) {
    UnselectAll();
    Unselect();
    --m_silent;
    return false;
  }
  // The root holding the path most closely.
  wxTreeItemId item;
  size_t best = 0;
  wxTreeItemIdValue cookie;
  const wxTreeItemId top = GetRootItem();
  for (wxTreeItemId root = GetFirstChild(top, cookie); root.IsOk(); root = GetNextChild(top, cookie)) {
    const std::string rootPath = GetItemPath(root);
    // Among the roots holding the path, the longest wins, so a path under the home folder starts
    // from Home rather than from "/".
    if (IsWithin(path, rootPath) && (!item.IsOk() || rootPath.size() > best)) {
      item = root;
      best = rootPath.size();
    }
  }
  bool found = false;
  // Each pass either stops at the wanted item or goes down one level, to the child whose path
  // holds the wanted one.
  while (item.IsOk()) {
    if (GetItemPath(item) == path) {
      found = true;
      break;
    }
    Fill(item);
    auto childHolding = [&] {
      wxTreeItemIdValue childCookie;
      for (wxTreeItemId child = GetFirstChild(item, childCookie); child.IsOk();
           child = GetNextChild(item, childCookie))
        if (IsWithin(path, GetItemPath(child))) return child;
      return wxTreeItemId();
    };
    wxTreeItemId next = childHolding();
    // A folder made after its parent's children were read.
    if (!next.IsOk()) {
      // Catches a folder created after the parent was filled, so a path reached from elsewhere can
      // still be selected.
      AddNewSubfolders(item);
      next = childHolding();
    }
    if (!next.IsOk()) break;
    // The parent is expanded so the next level is visible; it is already filled, so OnExpanding
    // lists nothing.
    Expand(item);
    item = next;
  }
  if (found) {
    // Made while m_silent is raised, so OnSelChanged neither checks the disk nor calls the
    // callback.
    SelectItem(item);
    EnsureVisible(item);
  } else {
    // A folder the tree does not show (outside every root, hidden): no
    // other folder stays highlighted as if it were the one shown.
    UnselectAll();
    Unselect();
  }
  --m_silent;
  return found;
}

int CFolderTreeCtrl::GetItemsHeight() const {
  int count = 0, height = 0;
  for (wxTreeItemId item = GetFirstVisibleItem(); item.IsOk(); item = GetNextVisible(item)) {
    ++count;
    wxRect rect;
    // Measures only the first item and multiplies it by the number of items the visible-item walk
    // returns, which assumes all rows are the same height.
    if (height == 0 && GetBoundingRect(item, rect)) height = rect.height;
  }
  // Without a measurable row, 24 pixels per item is used instead.
  if (height <= 0) height = 24;
  return count * height;
}

// --- dropping files ------------------------------------------------------------------

wxTreeItemId CFolderTreeCtrl::DropTargetAt(const wxPoint& client) const {
  int flags = 0;
  const wxTreeItemId item = HitTest(client, flags);
  // Only a hit on an item's icon, label or state icon counts; the indent and the empty part of a
  // row give no target.
  if (!item.IsOk() || !(flags & (wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMLABEL | wxTREE_HITTEST_ONITEMSTATEICON)))
    return {};
  return GetItemPath(item).empty() ? wxTreeItemId() : item;
}

bool CFolderTreeCtrl::DragOver(const wxPoint& client) {
  const wxTreeItemId item = DropTargetAt(client);
  // The highlight is moved only when the target changes, and the old one is cleared first, so only
  // one item is highlighted at a time.
  if (item != m_dropItem) {
    if (m_dropItem.IsOk()) SetItemDropHighlight(m_dropItem, false);
    m_dropItem = item;
    if (m_dropItem.IsOk()) SetItemDropHighlight(m_dropItem, true);
  }
  // Near an edge one more line comes into view.
  const int edge = 16;
  // Within 16 pixels of the top edge, the item above the first visible one is scrolled in; near
  // the bottom, the item after the one under the point. This is one line per drag event.
  const int height = GetClientSize().y;
  int flags = 0;
  if (client.y < edge) {
    const wxTreeItemId first = GetFirstVisibleItem();
    const wxTreeItemId above = first.IsOk() ? GetPrevVisible(first) : wxTreeItemId();
    if (above.IsOk()) EnsureVisible(above);
  } else if (client.y > height - edge) {
    const wxTreeItemId under = HitTest(wxPoint(client.x, client.y), flags);
    const wxTreeItemId below = under.IsOk() ? GetNextVisible(under) : wxTreeItemId();
    if (below.IsOk()) EnsureVisible(below);
  }
  return m_dropItem.IsOk();
}

void CFolderTreeCtrl::DragLeave() {
  if (m_dropItem.IsOk()) SetItemDropHighlight(m_dropItem, false);
  m_dropItem = wxTreeItemId();
}

bool CFolderTreeCtrl::DropFiles(const std::vector<std::string>& files) {
  // The folder is read before DragLeave clears m_dropItem.
  const std::string folder = GetItemPath(m_dropItem);
  DragLeave();
  if (folder.empty()) return false;
  // The result is kept for GetLastDrop. True is returned even when some copies failed; each
  // failure is reported separately.
  m_lastDrop = CopyDroppedFiles(files, folder);
  for (const std::string& failure : m_lastDrop.failures) ReportMessage(MESSAGE_ERROR, failure);
  return true;
}
