/*
 * Shows the browsed folder, or the cards' DCIM folders in camera mode, as a scrolled grid placed
 * by CBrowserLayout. Reloads are deferred through TIMER_RELOAD and run to the end inside the timer
 * handler. m_bBusy keeps a second run from starting, and m_bStop, read through CheckBrowserStop,
 * cuts a run short; a folder watch polled each second asks for the next reload. Each cell is
 * rendered once into a bitmap cached by path and drawn state; the cells are composed into an
 * off-screen screen bitmap that is repainted only in dirty regions and shifted on scroll, then
 * copied out in OnPaint. Mouse and keys select, timers animate the hover zoom and the drop marker,
 * a drag within the view reorders items, and a cut's marks are tied to the serial of its clipboard
 * data.
 */
#include "browser/ImageBrowserView.h"

#include <sys/stat.h>
#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/clipbrd.h>
#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <utility>

#include "base/MessageReport.h"
#include "base/ResultText.h"
#include "base/ShownName.h"
#include "base/StatusStack.h"
#include "browser/BrowserFileDialogs.h"
#include "browser/ThemeIcon.h"
#include "browser/core/FilePaste.h"
#include "resources/CommandIds.h"
#include "shell/PathText.h"
#include "shell/ProgressDialog.h"
#include "shell/UiTheme.h"

// Set by the constructor and cleared by the destructor. It lets plain callbacks (the scanner's
// cancel check, clipboard data) reach the view.
CImageBrowserView* g_pBrowserView = nullptr;

// The scanner's cancel callback. With no view there is nothing to load into, so it answers "stop".
bool CheckBrowserStop() {
  if (!g_pBrowserView) return true;
  if (CheckUserAbort()) {
    // A user abort also sets the view's own flag, so later checks in the same run see it.
    if (g_pBrowserView) g_pBrowserView->SetStopFlag();
    return true;
  }
  return !g_pBrowserView || g_pBrowserView->IsStopRequested();
}

namespace {

// A function-local static, so the runner exists before any view does. While it is empty, StartDrag
// runs a real drag.
CImageBrowserView::DRAG_RUNNER& DragRunner() {
  static CImageBrowserView::DRAG_RUNNER runner;
  return runner;
}

// Each copy or cut gets a new serial, so OnClipboardLost can tell whether lost data was the
// current cut.
unsigned g_nextClipboardSerial = 0;

// The files of a copy or cut on the clipboard. The clipboard deletes it when
// it is cleared or another program takes over; the view then drops its cut
// marks (if this was the data of its cut).
class CBrowserClipboardData : public CPathListData {
 public:
  explicit CBrowserClipboardData(unsigned serial) : m_serial(serial) {}
  // The serial is copied into the call, because this object is gone by the time the call runs. The
  // call reads g_pBrowserView again at that time.
  ~CBrowserClipboardData() override {
    if (CImageBrowserView* view = g_pBrowserView) {
      const unsigned serial = m_serial;
      view->CallAfter([serial] {
        if (g_pBrowserView) g_pBrowserView->OnClipboardLost(serial);
      });
    }
  }

 private:
  unsigned m_serial;
};

// The view as the drop target of its own drag: a drop reorders.
class CViewDropTarget : public wxFileDropTarget {
 public:
  explicit CViewDropTarget(CImageBrowserView* view) : m_view(view) {}
  wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult) override { return m_view->OnDragEnter(wxPoint(x, y)); }
  wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult) override { return m_view->OnDragOver(wxPoint(x, y)); }
  void OnLeave() override { m_view->OnDragLeave(); }
  // The toolkit sends a leave before the drop, which ended the marker and
  // cleared the gap: the drop point gives it again.
  bool OnDrop(wxCoord x, wxCoord y) override {
    m_view->OnDragOver(wxPoint(x, y));
    return m_view->OnDrop(wxPoint(x, y));
  }
  // The files are not used: the reorder in OnDrop works from the view's own selection.
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString&) override { return true; }

 private:
  CImageBrowserView* m_view;
};

// A linear search; RecalcLayout calls it for each item, so its cost grows with items times cut
// files.
bool SameText(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

}  // namespace

void CImageBrowserView::SetDragRunner(DRAG_RUNNER runner) { DragRunner() = std::move(runner); }

CImageBrowserView::CImageBrowserView(wxWindow* parent, const std::string& cacheRoot)
    : wxScrolledCanvas(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL | wxWANTS_CHARS) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetScrollRate(20, 20);
  // The settings are read first, because ApplyThumbnailSize below takes the thumbnail size and
  // name flag from them.
  m_settings.Read();
  m_scanner = std::make_unique<CFolderScanner>(cacheRoot);
  m_fontCaption = ThemeFont();
  {
    wxScreenDC dc;
    dc.SetFont(m_fontCaption);
    // The caption height measured here feeds the cell metrics, so it must exist before
    // ApplyThumbnailSize.
    m_nCaptionHeight = dc.GetCharHeight();
  }
  // Timer i has id TIMER_RELOAD + i; StartTimer and StopTimer rely on the ids being consecutive
  // from TIMER_RELOAD.
  for (int i = 0; i < 6; ++i) m_timers[i] = std::make_unique<wxTimer>(this, TIMER_RELOAD + i);
  Bind(wxEVT_TIMER, &CImageBrowserView::OnTimer, this);
  Bind(wxEVT_PAINT, &CImageBrowserView::OnPaint, this);
  Bind(wxEVT_SIZE, &CImageBrowserView::OnSize, this);
  Bind(wxEVT_LEFT_DOWN, &CImageBrowserView::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &CImageBrowserView::OnLeftUp, this);
  Bind(wxEVT_LEFT_DCLICK, &CImageBrowserView::OnLeftDouble, this);
  Bind(wxEVT_MOTION, &CImageBrowserView::OnMotion, this);
  Bind(wxEVT_LEAVE_WINDOW, &CImageBrowserView::OnLeave, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &CImageBrowserView::OnCaptureLost, this);
  Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
    const int modifiers = event.GetModifiers();
    // Arrows, Home, End and the page keys move the selection, with Shift extending it.
    // MoveSelectionByKey returns false for any other key, so it goes on to the Ctrl shortcuts and
    // then to Skip.
    if ((modifiers == wxMOD_NONE || modifiers == wxMOD_SHIFT) &&
        MoveSelectionByKey(event.GetKeyCode(), modifiers == wxMOD_SHIFT))
      return;
    if (modifiers == wxMOD_CONTROL) {
      switch (event.GetKeyCode()) {
        case 'C': if (CanCopy()) OnEditCopy(); return;
        case 'X': if (CanCopy()) OnEditCut(); return;
        case 'V': OnEditPaste(); return;
        default: break;
      }
    }
    event.Skip();
  });
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { if (CanCopy()) OnEditCopy(); }, ID_EDIT_COPY);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { if (CanCopy()) OnEditCut(); }, ID_EDIT_CUT);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnEditPaste(); }, ID_EDIT_PASTE);
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(CanCopy()); }, ID_EDIT_COPY);
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(CanCopy()); }, ID_EDIT_CUT);
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(CanPaste()); }, ID_EDIT_PASTE);
  // Set before ApplyThumbnailSize, so callbacks reached from there find the view.
  g_pBrowserView = this;
  ApplyThumbnailSize();
}

CImageBrowserView::~CImageBrowserView() {
  // Cleared first, so clipboard data destroyed later and CheckBrowserStop do not reach a view
  // being torn down.
  if (g_pBrowserView == this) g_pBrowserView = nullptr;
  for (auto& timer : m_timers) timer->Stop();
  if (HasCapture()) ReleaseMouse();
  // The settings are written back, including sort, size and folder.
  m_settings.Write();
  m_items.clear();
  m_cutFiles.clear();
  m_watcher.Close();
}

// --- timers ---------------------------------------------------------------

void CImageBrowserView::StartTimer(int id, int ms) { m_timers[id - TIMER_RELOAD]->Start(ms); }
// The id maps to its timer by its offset from TIMER_RELOAD.
void CImageBrowserView::StopTimer(int id) { m_timers[id - TIMER_RELOAD]->Stop(); }

void CImageBrowserView::OnTimer(wxTimerEvent& event) {
  switch (event.GetId()) {
    case TIMER_RELOAD:
      OnReloadTick();
      break;
    case TIMER_STOP:
      // This timer only stops itself once no run is busy.
      if (!m_bBusy) StopTimer(TIMER_STOP);
      break;
    case TIMER_CAMERA_SCAN:
      OnCameraScanTick();
      break;
    case TIMER_HOVER_ZOOM:
      OnZoomTick();
      break;
    case TIMER_CHANGE_POLL:
      OnPollTick();
      break;
    case TIMER_MARKER:
      StepMarker();
      break;
    default:
      event.Skip();
  }
}

void CImageBrowserView::PauseTimers() {
  m_bPaused = true;
  StopTimer(TIMER_HOVER_ZOOM);
  StopTimer(TIMER_MARKER);
  StopTimer(TIMER_CHANGE_POLL);
  // The zoom is reset at once, without the step-back animation, since its timer has just stopped.
  for (CBrowserItem& item : m_items) item.m_nZoomTarget = item.m_nZoomStep = 0;
  // A run in progress is asked to stop at its next CheckBrowserStop.
  if (m_bBusy) m_bStop = true;
}

void CImageBrowserView::ResumeTimers() {
  m_bPaused = false;
  // Only the change poll restarts; zoom and marker resume when the mouse or a drag next starts
  // them.
  if (m_watcher.IsOpen()) StartTimer(TIMER_CHANGE_POLL, 1000);
}

void CImageBrowserView::OnEnterBrowse() {
  ResumeTimers();
  if (!m_bEntered) {
    m_bEntered = true;
    // Nothing to wait for on the first entry: load at the next turn of the
    // event loop rather than after the usual 200 ms.
    StartTimer(TIMER_RELOAD, 10);
  }
}

void CImageBrowserView::BrowseFolder(const std::string& folder) {
  m_bEntered = true;
  SetBrowseFolder(folder);
  // Whatever a reload still running puts back, the next one lists the
  // folder anew.
  m_strListing.clear();
  m_strFolderProblem.clear();
  // The scanner starts a new visit when the next reload begins, not now, as Reload explains.
  m_bNewVisitPending = true;
  m_items.clear();
  m_nAnchor = -1;
  m_nCaret = -1;
  // Shows the emptied view at once, until the reload fills it.
  RecalcLayout(true);
  Reload(false);
}

void CImageBrowserView::SetBrowseFolder(const std::string& folder) {
  m_settings.strBrowseFolder = folder;
  m_settings.bCameraMode = false;
  // Camera groups would add header bands to the layout of a plain folder.
  m_layout.m_groups.clear();
  // A camera scan still to come is not wanted any more.
  StopTimer(TIMER_CAMERA_SCAN);
}

void CImageBrowserView::Reload(bool purge, VISIT visit) {
  // The purge waits for the reload itself: a run still going would write
  // its thumbnails of the old size into the purged cache as it stops; and
  // so does a new visit, which a run still going would tell the old
  // folder's files in.
  if (purge) m_bPurgePending = true;
  if (visit == NEW_VISIT) m_bNewVisitPending = true;
  // Restarting a timer that is already running pushes the tick back, so a burst of requests gives
  // one reload, 200 ms after the last.
  StartTimer(TIMER_RELOAD, 200);
}

void CImageBrowserView::RequestStop() {
  m_bStop = true;
  // The flag is read by CheckBrowserStop within the running scan.
  StartTimer(TIMER_STOP, 200);
}

void CImageBrowserView::PollChanges(bool poll) {
  if (poll && m_watcher.IsOpen() && !m_bPaused)
    StartTimer(TIMER_CHANGE_POLL, 1000);
  else
    StopTimer(TIMER_CHANGE_POLL);
}

void CImageBrowserView::ReopenWatcher() {
  StopTimer(TIMER_CHANGE_POLL);
  m_watcher.Close();
  // Nothing is watched in camera mode or without a folder.
  if (m_settings.bCameraMode || m_settings.strBrowseFolder.empty()) return;
  m_watcher.Open(m_settings.strBrowseFolder, m_settings.bRecursive, m_scanner->GetCacheRoot());
}

void CImageBrowserView::OnPollTick() {
  // A poll during a run waits, because the run itself may be changing the folder.
  if (m_bBusy) return;
  if (m_watcher.IsSignalled()) {
    StopTimer(TIMER_CHANGE_POLL);
    // The watch is closed once it has fired; OnReloadTick opens it again before reading the
    // folder.
    m_watcher.Close();
    Reload(false);
  }
}

void CImageBrowserView::ThumbnailMade(int index) {
  if (index < 0 || index >= m_items.GetCount()) return;
  // A rotated item takes the full layout pass; any other only repaints its own cell.
  if (m_items[static_cast<size_t>(index)].m_nRotation != 0) {
    RecalcLayout(true);
  } else {
    InvalidateItem(index);
  }
  // Paints at once, because this is called from LoadPreviews while the run is still inside the
  // timer handler.
  Update();
}

void CImageBrowserView::OnReloadTick() {
  // The reload timer keeps running, so this tick repeats until the busy run has stopped.
  if (m_bBusy) {
    RequestStop();  // the timer stays and ticks again
    return;
  }
  StopTimer(TIMER_RELOAD);
  // Camera mode reloads by scanning the cards.
  if (m_settings.bCameraMode) {
    OnCameraScanTick();
    return;
  }
  m_bBusy = true;
  // Lets up to 100 idle passes run first, stopping early once no handler asks for more idle time.
  for (int i = 0; i < 100 && wxTheApp && wxTheApp->ProcessIdle(); ++i) {
  }
  // The stop flag is cleared only now, so a stop asked for up to here applies to the previous run
  // and not to this one.
  m_bStop = false;
  BeginPendingVisit();
  const std::string folder = m_settings.strBrowseFolder;
  // Watched from before the folder is read: a change while it is read (the
  // folder swapped for a link, a file added while the thumbnails are made)
  // is seen at the first poll after the reload, which then reads it again.
  ReopenWatcher();
  if (!folder.empty()) {
    m_scanner->SetRecursive(m_settings.bRecursive);
    m_scanner->SetCancel(&CheckBrowserStop);
    m_scanner->SetProgress(&ReportProgress);
    m_scanner->SetCellSize(m_layout.m_metrics.nCellWidth, m_layout.m_metrics.nCellHeight);
    // A pending purge is taken once here; a purge asked for during the run waits for the next
    // reload.
    const bool purge = m_bPurgePending;
    if (purge) {
      m_bPurgePending = false;
      int files = 0, folders = 0;
      m_scanner->PurgeFolderCache(folder, files, folders);
    }
    // After a purge every thumbnail is made again, the ones on screen too.
    m_scanner->Refresh(folder, m_items, !purge);
    // A folder that cannot be read is not shown as an empty one: the pane
    // says why (drawn with the layout below).
    m_strFolderProblem = m_scanner->GetFolderProblem();
    // A folder shown anew comes in the chosen order; a refresh of the one
    // shown keeps its order (a drag's included) and puts the files new to
    // the view last, in the chosen order among themselves, so a listing
    // read while nothing was shown (a folder entered again, one that came
    // back after it was replaced) is in that order as well.
    const std::string listing = folder + (m_settings.bRecursive ? "\n+" : "\n");
    // The key is the folder plus "\n", or "\n+" when recursive. Example: turning on recursion for
    // "/p" changes "/p\n" to "/p\n+", so the list is sorted whole again. BrowseFolder and the
    // camera scan clear the key for the same effect.
    if (listing != m_strListing) {
      m_items.Sort(m_settings.nSortKey, m_settings.bReverseSort);
      m_strListing = listing;
    } else {
      // Items new to the view have m_nPrevIndex < 0 and trail the list. Example: 10 items whose
      // last 3 are new give firstNew 7, and only items 7 to 9 are sorted.
      int firstNew = m_items.GetCount();
      while (firstNew > 0 && m_items[static_cast<size_t>(firstNew - 1)].m_nPrevIndex < 0) --firstNew;
      m_items.SortRange(firstNew, m_items.GetCount() - firstNew, m_settings.nSortKey, m_settings.bReverseSort);
    }
    // Thumbnails of another size (kept from before a size change) are
    // brought to this one: larger ones shrink, smaller ones are made again.
    for (CBrowserItem& item : m_items) item.FitThumbnail(m_layout.m_metrics.nCellWidth, m_layout.m_metrics.nCellHeight);
    // Cell sizes may have changed in FitThumbnail, so the grid is laid out again before the
    // update.
    RecalcLayout(true);
    Update();  // the cached thumbnails at once, before any picture is decoded
    SetTitle(folder);
    ReportSelection();
    // Each thumbnail made calls ThumbnailMade with its index, which repaints it while the rest are
    // still loading.
    m_scanner->LoadPreviews(folder, m_items, [this](int index) { ThumbnailMade(index); });
    RetryChangingFiles(m_scanner->GetChangingCount());
  }
  // Cleared before the poll restarts, so a signal already pending is handled at the next tick.
  m_bBusy = false;
  ++m_nReloads;
  PollChanges(true);
}

// The retry comes half a second after the quiet time. It is skipped when the run was stopped or a
// reload timer is already running, since that reload reads the files anyway.
void CImageBrowserView::RetryChangingFiles(int changing) {
  // Files a writer was still at when read are read again, and only then
  // judged, once they may have been left alone (a change meanwhile brings
  // the reload sooner through the folder watch). A reload asked for
  // already comes as asked.
  if (changing > 0 && !m_bStop && !m_timers[TIMER_RELOAD - TIMER_RELOAD]->IsRunning())
    StartTimer(TIMER_RELOAD, kThumbnailQuietSeconds * 1000 + 500);
}

// Runs the scanner's visit start at most once per BrowseFolder, NEW_VISIT reload or camera browse.
void CImageBrowserView::BeginPendingVisit() {
  if (!m_bNewVisitPending) return;
  m_bNewVisitPending = false;
  m_scanner->BeginVisit();
}

void CImageBrowserView::BrowseCameras(const std::vector<std::string>& roots) {
  m_cameraRoots = roots;
  // Sorted, so the cards' groups come in path order.
  std::sort(m_cameraRoots.begin(), m_cameraRoots.end());
  m_settings.bCameraMode = true;
  m_bNewVisitPending = true;
  StartTimer(TIMER_CAMERA_SCAN, 200);
}

void CImageBrowserView::OnCameraScanTick() {
  if (m_bBusy) {
    RequestStop();
    return;
  }
  StopTimer(TIMER_CAMERA_SCAN);
  // A folder reload pending would otherwise run after this scan and replace the cards' list.
  StopTimer(TIMER_RELOAD);
  m_bBusy = true;
  m_bStop = false;
  BeginPendingVisit();
  // Camera folders are not watched; the poll is stopped as well.
  m_watcher.Close();
  StopTimer(TIMER_CHANGE_POLL);
  // Every scan reads all cards afresh, so the groups always match the list.
  CBrowserItemList found;
  std::vector<CCameraGroup> groups;
  std::vector<std::string> folders;
  m_scanner->SetRecursive(true);
  m_scanner->SetCancel(&CheckBrowserStop);
  m_scanner->SetProgress(&ReportProgress);
  for (const std::string& root : m_cameraRoots) {
    // Trailing slashes are dropped: "/media/CARD/" gives the base "/media/CARD" and the name
    // "CARD".
    std::string base = root;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    const std::string dcim = base + "/DCIM";
    struct stat st {};
    // A root without DCIM gets no group and no header band.
    if (::stat(dcim.c_str(), &st) != 0) continue;
    CCameraGroup group;
    group.strName = base.substr(base.find_last_of('/') + 1);
    group.nFirst = found.GetCount();
    // A DCIM that is not a folder, or a stop request, still leaves a group, with zero photos.
    if (S_ISDIR(st.st_mode) && !CheckBrowserStop()) {
      m_scanner->ScanFolder(dcim, found);
      folders.push_back(dcim);
    }
    group.nPhotos = found.GetCount() - group.nFirst;
    groups.push_back(group);
  }
  // A folder asked for meanwhile (Back, the tree) ended camera mode: its
  // reload shows it, and the cards' list is dropped.
  if (!m_settings.bCameraMode) {
    m_bBusy = false;
    return;
  }
  m_items = std::move(found);
  // Each card is sorted on its own, so photos stay under their card's header.
  for (const CCameraGroup& group : groups)
    m_items.SortRange(group.nFirst, group.nPhotos, m_settings.nSortKey, m_settings.bReverseSort);
  // The next folder reload then finds a changed key and sorts its list whole.
  m_strListing.clear();
  m_layout.m_groups = std::move(groups);
  RecalcLayout(true);
  // The title depends on the group count: one group reads "My Camera", more read "My Cameras".
  SetTitle(m_layout.m_groups.size() > 1 ? "My Cameras" : "My Camera");
  ReportSelection();
  // Changing files are summed over all cards, so one retry covers them all.
  int changing = 0;
  for (const std::string& folder : folders) {
    if (CheckBrowserStop()) break;
    m_scanner->LoadPreviews(folder, m_items, [this](int index) { ThumbnailMade(index); });
    changing += m_scanner->GetChangingCount();
  }
  RetryChangingFiles(changing);
  m_bBusy = false;
  ++m_nReloads;
}

// --- list commands --------------------------------------------------------

void CImageBrowserView::ClearItems() {
  m_items.clear();
  m_nAnchor = -1;
  m_nCaret = -1;
}

void CImageBrowserView::SortItems(int key) {
  // A key outside the name-to-date range falls back to sorting by name.
  m_settings.nSortKey = key >= SORT_BY_NAME && key <= SORT_BY_DATE ? key : SORT_BY_NAME;
  if (m_settings.bCameraMode) {
    for (const CCameraGroup& group : m_layout.m_groups)
      m_items.SortRange(group.nFirst, group.nPhotos, m_settings.nSortKey, m_settings.bReverseSort);
  } else {
    m_items.Sort(m_settings.nSortKey, m_settings.bReverseSort);
  }
  RecalcLayout(true);
}

void CImageBrowserView::ReverseOrder() {
  m_settings.bReverseSort = !m_settings.bReverseSort;
  // The present list is reversed rather than sorted again, so an order made by a drag is kept,
  // only reversed.
  m_items.Reverse();
  RecalcLayout(true);
}

void CImageBrowserView::RotateSelected(int angle) {
  // The scanner gets the current cell size before it makes the rotated thumbnails.
  m_scanner->SetCellSize(m_layout.m_metrics.nCellWidth, m_layout.m_metrics.nCellHeight);
  m_scanner->RotateSelected(m_items, angle);
  RecalcLayout(true);
}

void CImageBrowserView::ApplyThumbnailSize() {
  // Sizes run from 1 to 4; a stored value outside that range is pulled in.
  m_settings.nThumbSizeIndex = std::clamp(m_settings.nThumbSizeIndex, 1, 4);
  m_layout.m_metrics = GetCellMetrics(m_settings.nThumbSizeIndex, m_settings.bShowNames, m_nCaptionHeight);
  m_scanner->SetCellSize(m_layout.m_metrics.nCellWidth, m_layout.m_metrics.nCellHeight);
  RecalcLayout(true);
}

void CImageBrowserView::SetThumbnailSize(int index) {
  index = std::clamp(index, 1, 4);
  const int old = m_settings.nThumbSizeIndex;
  if (index == old) return;
  m_settings.nThumbSizeIndex = index;
  ApplyThumbnailSize();
  // Only a larger size purges the cache. Example: 2 to 3 purges and makes everything again, while
  // 3 to 2 keeps the cached thumbnails, which FitThumbnail shrinks at the next reload.
  Reload(index > old);
}

void CImageBrowserView::SetShowNames(bool show) {
  m_settings.bShowNames = show;
  ApplyThumbnailSize();
}

void CImageBrowserView::SetRecursive(bool recursive) {
  m_settings.bRecursive = recursive;
  Reload(false);
}

// --- layout ---------------------------------------------------------------

void CImageBrowserView::RecalcLayout(bool repaint) {
  // Cut marks are worked out again from the cut paths, so they follow the files through reloads
  // and reorders.
  for (CBrowserItem& item : m_items) item.m_bCut = SameText(m_cutFiles, item.GetFullPath()) ? 1 : 0;
  m_layout.m_bCameraMode = m_settings.bCameraMode;
  // A vertical scroll bar that comes or goes with the new height changes
  // the width: the columns are counted again for it, so columns that fit
  // never leave a horizontal range with nothing to scroll.
  bool fits = true;
  // Up to three passes. Example: at 800 pixels the grid grows taller than the window, a vertical
  // bar takes some width, and the next pass lays out for the narrower client. The loop stops once
  // the width holds still.
  for (int pass = 0; pass < 3; ++pass) {
    const int width = GetClientSize().x;
    fits = m_layout.Compute(m_items, width);
    SetVirtualSize(m_layout.GetExtentWidth(), m_layout.GetExtentHeight());
    if (GetClientSize().x == width) break;
  }
  // The layout is kept as computed; the user is only warned.
  if (!fits) ReportMessage(MESSAGE_WARNING, kTooManyFilesMessage);
  if (repaint) Refresh(false);
}

wxPoint CImageBrowserView::ClientToView(const wxPoint& client) const { return CalcUnscrolledPosition(client); }

int CImageBrowserView::HitTest(const wxPoint& client) const {
  const wxPoint p = ClientToView(client);
  return m_layout.HitTest(m_items, p.x, p.y);
}

int CImageBrowserView::InsertIndexAt(const wxPoint& client) const {
  const wxPoint p = ClientToView(client);
  return m_layout.InsertIndexAt(m_items, p.x, p.y);
}

wxRect CImageBrowserView::GetCellClientRect(int index) const {
  const Rect r = m_layout.GetCellRect(index);
  const wxPoint p = CalcScrolledPosition(wxPoint(r.left, r.top));
  return wxRect(p.x, p.y, r.Width(), r.Height());
}

wxRect CImageBrowserView::GetThumbnailClientRect(int index) const {
  const Rect r = m_layout.GetThumbnailRect(m_items, index);
  const wxPoint p = CalcScrolledPosition(wxPoint(r.left, r.top));
  return wxRect(p.x, p.y, r.Width(), r.Height());
}

void CImageBrowserView::InvalidateItem(int index, bool erase) {
  // An index out of range (such as -1 or the count, from marker gaps) is ignored.
  if (index < 0 || index >= m_items.GetCount()) return;
  const wxRect cell = GetCellClientRect(index);
  // RefreshRect goes through this class's Refresh, so the cell is also marked dirty in the screen
  // bitmap.
  if (!cell.IsEmpty()) RefreshRect(cell, erase);
}

bool CImageBrowserView::EnsureVisible(int index, bool repaint) {
  const wxRect cell = GetCellClientRect(index);
  if (cell.IsEmpty()) return false;
  const wxSize client = GetClientSize();
  int dx = 0, dy = 0;
  // The shift is the least that brings the whole cell in: negative when it lies before the
  // window's left or top, positive by its overhang past the right or bottom.
  if (cell.x < 0) dx = cell.x;
  else if (cell.GetRight() + 1 > client.x) dx = cell.GetRight() + 1 - client.x;
  if (cell.y < 0) dy = cell.y;
  else if (cell.GetBottom() + 1 > client.y) dy = cell.GetBottom() + 1 - client.y;
  if (dx || dy) {
    int ux = 1, uy = 1;
    GetScrollPixelsPerUnit(&ux, &uy);
    const wxPoint now = CalcUnscrolledPosition(wxPoint(0, 0));
    // Converts pixels to scroll units, rounding forward moves up so that the whole cell ends in
    // view. Example: rate 20, origin 100, dy 30: (100 + 30 + 19) / 20 = 7, a new origin of 140. A
    // backward move truncates: 70 / 20 = 3, an origin of 60.
    Scroll(ux ? (now.x + dx + (dx > 0 ? ux - 1 : 0)) / ux : -1, uy ? (now.y + dy + (dy > 0 ? uy - 1 : 0)) / uy : -1);
  }
  if (repaint) InvalidateItem(index);
  // True when it scrolled.
  return dx || dy;
}

void CImageBrowserView::OnSize(wxSizeEvent& event) {
  event.Skip();
  // The layout changes but nothing is marked for repaint here.
  RecalcLayout(false);
}

// --- drawing --------------------------------------------------------------

wxBitmap CImageBrowserView::RenderCell(int index) {
  const Rect cell = m_layout.GetCellRect(index);
  const int32_t w = cell.Width(), h = cell.Height();
  // An empty cell gets an invalid bitmap, which PaintArea skips.
  if (w <= 0 || h <= 0) return wxBitmap();
  const wxColour window = ThemeColour(wxSYS_COLOUR_WINDOW);
  // One buffer serves every cell, reset to the cell's size and the window colour.
  m_cellBuffer.Reset(w, h, window.Red(), window.Green(), window.Blue());
  const CBrowserItem& item = m_items[static_cast<size_t>(index)];
  CELL_DRAWING drawing;
  drawing.cell = Rect{0, 0, w, h};
  drawing.picture = m_layout.GetThumbnailRectInCell(item, drawing.cell);
  drawing.nMarkerSteps = m_layout.m_metrics.nMarkerSteps;
  // The marker levels hold one entry per gap, gap i lying before item i, so each cell sees the gap
  // before it and the one after it.
  if (!m_markerLevels.empty() && static_cast<size_t>(index) + 1 < m_markerLevels.size()) {
    drawing.bMarker = true;
    drawing.nLevelBefore = m_markerLevels[static_cast<size_t>(index)];
    drawing.nLevelAfter = m_markerLevels[static_cast<size_t>(index) + 1];
    // Pushes the picture away from a growing gap. Example: before 3, after 0 moves it 6 pixels
    // right; before 0, after 2 moves it 4 pixels left.
    const int shift = 2 * (drawing.nLevelBefore - drawing.nLevelAfter);
    drawing.picture.left += shift;
    drawing.picture.right += shift;
  }
  DrawCellPixels(m_cellBuffer, item, drawing);
  wxImage image(w, h, false);
  std::copy(m_cellBuffer.rgb.begin(), m_cellBuffer.rgb.end(), image.GetData());
  wxBitmap bitmap(image, 24);
  if (item.m_bUnreadable && !item.HasThumbnail()) {
    // A file that could not be read shows the theme's missing-image icon (a
    // cross where the theme has none) where its thumbnail would be; a
    // thumbnail not made yet leaves the cell empty.
    wxMemoryDC dc(bitmap);
    const int pictureHeight = h - (m_settings.bShowNames ? m_nCaptionHeight : 0);
    // A 32-pixel square centred in the picture area above the caption, its top never above the
    // cell.
    const wxRect mark(w / 2 - 16, std::max(0, pictureHeight / 2 - 16), 32, 32);
    if (const wxBitmap& icon = GetUnreadableIcon(); icon.IsOk()) {
      dc.DrawBitmap(icon, mark.GetPosition(), true);
    } else {
      dc.SetPen(wxPen(ThemeColour(wxSYS_COLOUR_GRAYTEXT), 3));
      dc.DrawLine(mark.GetTopLeft(), mark.GetBottomRight());
      dc.DrawLine(mark.GetTopRight(), mark.GetBottomLeft());
    }
  }
  if (item.m_bReadInPart && item.HasThumbnail()) {
    // A picture read only in part carries the theme's warning sign (a
    // triangle where the theme has none) at its thumbnail's lower right
    // corner, however often it is shown from the cache.
    wxMemoryDC dc(bitmap);
    // The sign's top-left lies 18 pixels in from the picture's lower right corner, clamped to the
    // cell.
    const wxPoint at(std::max(0, drawing.picture.right - 18), std::max(0, drawing.picture.bottom - 18));
    if (const wxBitmap& icon = GetReadInPartIcon(); icon.IsOk()) {
      dc.DrawBitmap(icon, at, true);
    } else {
      dc.SetPen(wxPen(ThemeColour(wxSYS_COLOUR_WINDOWTEXT)));
      dc.SetBrush(wxBrush(wxColour(255, 200, 0)));
      const wxPoint corners[] = {wxPoint(8, 0), wxPoint(16, 15), wxPoint(0, 15)};
      dc.DrawPolygon(3, corners, at.x, at.y);
    }
  }
  if (m_settings.bShowNames) {
    wxMemoryDC dc(bitmap);
    dc.SetFont(m_fontCaption);
    dc.SetTextForeground(ThemeColour(wxSYS_COLOUR_WINDOWTEXT));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // The name is cut at the end with an ellipsis to fit the cell's width, in the caption band at
    // the bottom.
    const wxString shown = wxControl::Ellipsize(ShownText(item.m_strName), dc, wxELLIPSIZE_END, w);
    const wxRect band(0, h - m_nCaptionHeight, w, m_nCaptionHeight);
    dc.DrawLabel(shown, band, wxALIGN_CENTER_HORIZONTAL | wxALIGN_TOP);
  }
  return bitmap;
}

const wxBitmap& CImageBrowserView::GetCellBitmap(int index) {
  const CBrowserItem& item = m_items[static_cast<size_t>(index)];
  const Rect cell = m_layout.GetCellRect(index);
  // The key holds everything RenderCell's result depends on, so an unchanged cell is never
  // rendered twice.
  CELL_STATE key;
  const CThumbFrames frames = item.GetThumbFrames();  // held while the cell is looked up and drawn
  key.frames = frames;
  // The frames' address is compared, so new frames for the same path redraw the cell.
  key.framesAt = frames.get();
  key.shownFrame = item.m_nShownFrame;
  key.zoom = item.m_nZoomStep;
  key.selected = item.m_bSelected;
  key.cut = item.m_bCut;
  if (!m_markerLevels.empty() && static_cast<size_t>(index) + 1 < m_markerLevels.size()) {
    key.before = m_markerLevels[static_cast<size_t>(index)];
    key.after = m_markerLevels[static_cast<size_t>(index) + 1];
  }
  key.width = cell.Width();
  key.height = cell.Height();
  key.names = m_settings.bShowNames;
  key.unreadable = item.m_bUnreadable != 0;
  key.readInPart = item.m_bReadInPart != 0;
  const std::string path = item.GetFullPath();
  auto found = m_cellCache.find(path);
  if (found != m_cellCache.end() && found->second.state == key && found->second.bitmap.IsOk())
    return found->second.bitmap;
  // The whole cache is dropped when a new path would exceed the limit; a path already present is
  // redrawn in its own slot.
  if (found == m_cellCache.end() && m_cellCache.size() >= kMaxCachedCells) m_cellCache.clear();
  CACHED_CELL& slot = m_cellCache[path];
  slot.bitmap = RenderCell(index);
  slot.state = std::move(key);
  return slot.bitmap;
}

wxString CImageBrowserView::GetCaptionText(int index) {
  if (index < 0 || index >= m_items.GetCount()) return wxString();
  // A scratch memory DC gives the caption font's measures for the same ellipsizing the drawn
  // caption uses.
  wxBitmap scratch(1, 1, 24);
  wxMemoryDC dc(scratch);
  dc.SetFont(m_fontCaption);
  return wxControl::Ellipsize(ShownText(m_items[static_cast<size_t>(index)].m_strName), dc, wxELLIPSIZE_END,
                              m_layout.GetCellRect(index).Width());
}

// Loaded on first use; a theme without the icon is asked again on each call.
const wxBitmap& CImageBrowserView::GetDriveIcon() {
  // The theme's removable drive, else its disk; 32 pixels, as the band is 40 high.
  if (!m_driveIcon.IsOk())
    m_driveIcon = ThemeIcon({wxArtID("drive-removable-media"), wxArtID(wxART_REMOVABLE), wxArtID(wxART_HARDDISK)}, 32);
  return m_driveIcon;
}

const wxBitmap& CImageBrowserView::GetUnreadableIcon() {
  if (!m_unreadableIcon.IsOk()) m_unreadableIcon = ThemeIcon({wxArtID(wxART_MISSING_IMAGE)}, 32);
  return m_unreadableIcon;
}

const wxBitmap& CImageBrowserView::GetReadInPartIcon() {
  if (!m_readInPartIcon.IsOk()) m_readInPartIcon = ThemeIcon({wxArtID(wxART_WARNING)}, 16);
  return m_readInPartIcon;
}

wxString CImageBrowserView::GetItemTip(int index) const {
  if (index < 0 || index >= m_items.GetCount()) return wxString();
  const CBrowserItem& item = m_items[static_cast<size_t>(index)];
  // Only a picture read in part, with a thumbnail, has a tip.
  if (!item.m_bReadInPart || !item.HasThumbnail()) return wxString();
  return wxString::FromUTF8(ReadInPartText(ShortShownName(item.m_strName), item.m_bReadInPart));
}

void CImageBrowserView::UpdateTip(int index) {
  const wxString tip = GetItemTip(index);
  if (tip.empty()) {
    // The tip is set or removed only when it changes, not on every mouse move.
    if (GetToolTip()) UnsetToolTip();
  } else if (!GetToolTip() || GetToolTipText() != tip) {
    SetToolTip(tip);
  }
}

void CImageBrowserView::PaintArea(wxDC& dc, const wxRect& clientBox) {
  const wxColour window = ThemeColour(wxSYS_COLOUR_WINDOW);
  // Everything drawn is subtracted from this region, so the window colour fills only what is left.
  wxRegion unpainted(clientBox);
  const wxPoint origin = CalcUnscrolledPosition(wxPoint(0, 0));
  const wxSize client = GetClientSize();
  if (m_settings.bCameraMode) {
    for (size_t g = 0; g < m_layout.m_groups.size(); ++g) {
      const int top = m_layout.GetGroupHeaderTop(static_cast<int>(g)) - origin.y;
      // The band spans at least the window's width, so the header reaches the edge even when the
      // grid is narrower.
      const wxRect band(0, top, std::max(client.x, m_layout.GetExtentWidth()), kGroupHeaderHeight);
      if (!band.Intersects(clientBox)) continue;
      const CCameraGroup& group = m_layout.m_groups[g];
      dc.SetPen(*wxTRANSPARENT_PEN);
      dc.SetBrush(wxBrush(ThemeColour(wxSYS_COLOUR_HIGHLIGHT)));
      dc.DrawRectangle(band);
      const wxBitmap& icon = GetDriveIcon();
      if (icon.IsOk()) dc.DrawBitmap(icon, 12, top + 4, true);
      wxString text = ShownText(group.strName);
      // Example: 1 photo gives "  1 Photo", 3 give "  3 Photos"; an empty card shows its name
      // alone.
      if (group.nPhotos > 0) text += wxString::Format("  %d Photo", group.nPhotos) + (group.nPhotos > 1 ? "s" : "");
      dc.SetFont(m_fontCaption);
      dc.SetTextForeground(ThemeColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
      dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
      dc.DrawText(text, 55, top + 14);
      unpainted.Subtract(band);
    }
  }
  // The box in view coordinates, to compare with the layout's cells.
  const wxRect viewBox(clientBox.GetPosition() + origin, clientBox.GetSize());
  for (int i = 0; i < m_items.GetCount(); ++i) {
    const Rect cell = m_layout.GetCellRect(i);
    const wxRect cellRect(cell.left, cell.top, cell.Width(), cell.Height());
    if (cellRect.IsEmpty() || !cellRect.Intersects(viewBox)) continue;
    const wxBitmap& bitmap = GetCellBitmap(i);
    if (!bitmap.IsOk()) continue;
    // Converted back to client coordinates for the blit.
    const wxPoint at = cellRect.GetPosition() - origin;
    wxMemoryDC source;
    source.SelectObjectAsSource(bitmap);
    dc.Blit(at.x, at.y, cellRect.width, cellRect.height, &source, 0, 0);
    unpainted.Subtract(wxRect(at, cellRect.GetSize()));
  }
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(window));
  for (wxRegionIterator it(unpainted); it; ++it) dc.DrawRectangle(it.GetRect());
  const wxString problem = GetFolderProblemText();
  if (!problem.empty()) {
    // One line for the cause, one for the folder, each fitted to the pane
    // so that the cause never runs off it.
    dc.SetFont(m_fontCaption);
    dc.SetTextForeground(ThemeColour(wxSYS_COLOUR_WINDOWTEXT));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const int margin = 12;
    const int width = std::max(1, client.x - 2 * margin);
    // The text is placed in client coordinates, so it scrolls with the view.
    int y = margin - origin.y;
    // The cause is cut at its end and the folder path in its middle, each to the pane's width less
    // the margins.
    const wxArrayString lines = wxSplit(problem, '\n', '\0');
    for (size_t i = 0; i < lines.size(); ++i) {
      const wxString shown =
          wxControl::Ellipsize(lines[i], dc, i == 0 ? wxELLIPSIZE_END : wxELLIPSIZE_MIDDLE, width);
      dc.DrawText(shown, margin - origin.x, y);
      y += dc.GetCharHeight() + 4;
    }
  }
}

wxString CImageBrowserView::GetFolderProblemText() const {
  // Shown only for an empty folder list outside camera mode.
  if (m_strFolderProblem.empty() || m_settings.bCameraMode || !m_items.empty()) return wxString();
  return wxString::FromUTF8("This folder cannot be read: " + m_strFolderProblem + ".\n") +
         ShownText(m_settings.strBrowseFolder);
}

void CImageBrowserView::Refresh(bool eraseBackground, const wxRect* rect) {
  // A full refresh marks all dirty and discards the collected rectangles.
  if (!rect) {
    m_bScreenAllDirty = true;
    m_screenDirty.Clear();
  } else if (!m_bScreenAllDirty && !rect->IsEmpty()) {
    // Rectangles are kept in view coordinates, so they still mean the same area after a scroll.
    // While everything is dirty they add nothing.
    m_screenDirty.Union(wxRect(CalcUnscrolledPosition(rect->GetPosition()), rect->GetSize()));
  }
  wxScrolledCanvas::Refresh(eraseBackground, rect);
}

void CImageBrowserView::UpdateScreenBuffer() {
  const wxSize client = GetClientSize();
  const wxPoint origin = CalcUnscrolledPosition(wxPoint(0, 0));
  // A new client size needs a new bitmap. The spare is dropped with it, and everything gets
  // painted.
  if (!m_screen.IsOk() || m_screen.GetSize() != client) {
    m_screen = wxBitmap(client, 24);
    m_screenSpare = wxBitmap();
    m_bScreenAllDirty = true;
  }
  const wxRect shown(origin, client);
  if (!m_bScreenAllDirty && origin != m_screenOrigin) {
    // The pixels still on the screen move by the scroll; the rest is new.
    const wxRect kept = wxRect(m_screenOrigin, client).Intersect(shown);
    // A scroll by a whole window or more keeps nothing, so everything is painted.
    if (kept.IsEmpty()) {
      m_bScreenAllDirty = true;
    } else {
      if (!m_screenSpare.IsOk()) m_screenSpare = wxBitmap(client, 24);
      {
        wxMemoryDC from;
        from.SelectObjectAsSource(m_screen);
        wxMemoryDC to(m_screenSpare);
        // Example: scrolling down 20 pixels in a 600-pixel window keeps the view rows 20 to 599.
        // They are copied from y 20 of the old bitmap to y 0 of the spare, and only the 20 new
        // rows are left dirty.
        to.Blit(kept.x - origin.x, kept.y - origin.y, kept.width, kept.height, &from, kept.x - m_screenOrigin.x,
                kept.y - m_screenOrigin.y);
      }
      // The swap keeps both bitmaps, so the next scroll allocates nothing.
      std::swap(m_screen, m_screenSpare);
      wxRegion uncovered(shown);
      uncovered.Subtract(kept);
      m_screenDirty.Union(uncovered);
    }
  }
  m_screenOrigin = origin;
  // (Intersecting with an empty region leaves a wxRegion unchanged.)
  wxRegion dirty;
  if (m_bScreenAllDirty) {
    dirty = wxRegion(shown);
  } else if (!m_screenDirty.IsEmpty()) {
    dirty = m_screenDirty;
    dirty.Intersect(shown);
  }
  m_bScreenAllDirty = false;
  m_screenDirty.Clear();
  // Nothing dirty in view: the screen bitmap is already current.
  if (dirty.IsEmpty()) return;
  wxMemoryDC dc(m_screen);
  for (wxRegionIterator it(dirty); it; ++it) {
    const wxRect box(it.GetRect().GetPosition() - origin, it.GetRect().GetSize());
    // Clipping keeps PaintArea's drawing inside the box.
    dc.SetClippingRegion(box);
    PaintArea(dc, box);
    dc.DestroyClippingRegion();
  }
}

void CImageBrowserView::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  ++m_nPaints;
  // A window of zero width or height has nothing to paint and no valid bitmap size.
  if (GetClientSize().x <= 0 || GetClientSize().y <= 0) return;
  UpdateScreenBuffer();
  wxMemoryDC source;
  source.SelectObjectAsSource(m_screen);
  wxRegion update = GetUpdateRegion();
  // Without an update region the whole client is copied.
  if (update.IsEmpty()) update = wxRegion(wxRect(GetClientSize()));
  for (wxRegionIterator it(update); it; ++it) {
    const wxRect r = it.GetRect();
    dc.Blit(r.x, r.y, r.width, r.height, &source, r.x, r.y);
  }
}

// --- selection ------------------------------------------------------------

void CImageBrowserView::ReportSelection() { OnSelectionChanged(m_items.GetCount(), m_items.GetSelectedCount()); }

// Returns whether anything was selected before.
bool CImageBrowserView::SelectNone() {
  const bool any = m_items.GetSelectedCount() > 0;
  m_items.SelectNone();
  Refresh(false);
  ReportSelection();
  return any;
}

// Returns whether any item was not yet selected.
bool CImageBrowserView::SelectAll() {
  const bool changed = m_items.GetSelectedCount() < m_items.GetCount();
  m_items.SelectAll();
  Refresh(false);
  ReportSelection();
  return changed;
}

// Returns true whenever the list has items.
bool CImageBrowserView::InvertSelection() {
  m_items.InvertSelection();
  Refresh(false);
  ReportSelection();
  return !m_items.empty();
}

// Unlike the methods above, this does not repaint; the caller does.
void CImageBrowserView::SelectOnly(int index) {
  m_items.SelectOnly(index);
  ReportSelection();
}

void CImageBrowserView::OnLeftDown(wxMouseEvent& event) {
  SetFocus();
  const int i = HitTest(event.GetPosition());
  m_bDragArmed = false;
  m_nSelectOnRelease = -1;
  if (i >= 0) m_nCaret = i;
  // A click on empty space clears the selection, the anchor and the caret.
  if (i < 0) {
    m_items.SelectNone();
    m_nAnchor = -1;
    m_nCaret = -1;
    Refresh(false);
  } else if (event.ShiftDown() && m_nAnchor >= 0 && m_nAnchor < m_items.GetCount()) {
    // Shift selects the range between the anchor and the click, both ends included, and replaces
    // the selection; the anchor stays put.
    const int from = std::min(m_nAnchor, i), to = std::max(m_nAnchor, i);
    for (int k = 0; k < m_items.GetCount(); ++k) m_items[static_cast<size_t>(k)].m_bSelected = (k >= from && k <= to) ? 1 : 0;
    Refresh(false);
  } else if (m_items[static_cast<size_t>(i)].m_bSelected) {
    // Ctrl on a selected item unselects it and forgets the anchor.
    if (event.ControlDown()) {
      m_items[static_cast<size_t>(i)].m_bSelected = 0;
      InvalidateItem(i);
      m_nAnchor = -1;
    } else {
      // The selection stays for a drag of all of it; a release without
      // one selects this item alone.
      m_nAnchor = i;
      // With one item selected there is nothing to narrow on release.
      if (m_items.GetSelectedCount() > 1) m_nSelectOnRelease = i;
    }
  } else {
    // Ctrl adds an unselected item; a plain click selects it alone.
    if (event.ControlDown()) {
      m_items[static_cast<size_t>(i)].m_bSelected = 1;
      InvalidateItem(i);
    } else {
      m_items.SelectOnly(i);
      Refresh(false);
    }
    m_nAnchor = i;
  }
  // A drag can start only from an item left selected by this click.
  if (i >= 0) m_bDragArmed = m_items[static_cast<size_t>(i)].m_bSelected != 0;
  ReportSelection();
  // The capture brings the motion and release events even outside the window.
  if (m_bDragArmed && !HasCapture()) CaptureMouse();
}

void CImageBrowserView::OnLeftUp(wxMouseEvent&) {
  if (m_bDragArmed) {
    if (HasCapture()) ReleaseMouse();
    m_bDragArmed = false;
  }
  const int index = m_nSelectOnRelease;
  m_nSelectOnRelease = -1;
  // The item must still be selected; a drag or Ctrl meanwhile may have changed that.
  if (index >= 0 && index < m_items.GetCount() && m_items[static_cast<size_t>(index)].m_bSelected) {
    m_items.SelectOnly(index);
    Refresh(false);
    ReportSelection();
  }
}

void CImageBrowserView::OnCaptureLost(wxMouseCaptureLostEvent&) {
  m_bDragArmed = false;
  m_nSelectOnRelease = -1;
}

bool CImageBrowserView::MoveSelectionByKey(int keyCode, bool extend) {
  const int count = m_items.GetCount();
  const int from = m_nCaret >= 0 && m_nCaret < count ? m_nCaret : -1;
  // The item in the row above (step -1) or below (+1) nearest in x.
  auto rowStep = [this, count](int index, int step) {
    const Rect here = m_layout.GetCellRect(index);
    int best = -1;
    int32_t bestTop = 0, bestDistance = 0;
    for (int k = index + step; k >= 0 && k < count; k += step) {
      const Rect r = m_layout.GetCellRect(k);
      // Cells on the starting row, or on the wrong side of it, are skipped.
      if (step > 0 ? r.top <= here.top : r.top >= here.top) continue;
      // Only the first row reached is searched. Example: 4 columns, from index 5 going down: 6 and
      // 7 share its row, 8 to 11 form the next, and 9, in the same column, is nearest.
      if (best >= 0 && r.top != bestTop) break;
      const int32_t distance = std::abs(r.left - here.left);
      if (best < 0 || distance < bestDistance) {
        best = k;
        bestTop = r.top;
        bestDistance = distance;
      }
    }
    // With no row beyond, the index stays where it is.
    return best >= 0 ? best : index;
  };
  int target;
  switch (keyCode) {
    // Without a caret, any move goes to the first item.
    case WXK_LEFT: case WXK_NUMPAD_LEFT: target = from < 0 ? 0 : std::max(0, from - 1); break;
    case WXK_RIGHT: case WXK_NUMPAD_RIGHT: target = from < 0 ? 0 : std::min(count - 1, from + 1); break;
    case WXK_UP: case WXK_NUMPAD_UP: target = from < 0 ? 0 : rowStep(from, -1); break;
    case WXK_DOWN: case WXK_NUMPAD_DOWN: target = from < 0 ? 0 : rowStep(from, 1); break;
    case WXK_HOME: case WXK_NUMPAD_HOME: target = 0; break;
    case WXK_END: case WXK_NUMPAD_END: target = count - 1; break;
    case WXK_PAGEUP: case WXK_NUMPAD_PAGEUP:
    case WXK_PAGEDOWN: case WXK_NUMPAD_PAGEDOWN: {
      // Row by row while both rows fit in the window together, at least one.
      const int step = keyCode == WXK_PAGEUP || keyCode == WXK_NUMPAD_PAGEUP ? -1 : 1;
      // The first step always moves one row.
      target = from < 0 ? 0 : rowStep(from, step);
      if (from < 0) break;
      const Rect start = m_layout.GetCellRect(from);
      for (;;) {
        const int next = rowStep(target, step);
        if (next == target) break;
        const Rect r = m_layout.GetCellRect(next);
        // The span from the starting cell to the candidate row. Example: rows 200 high in a
        // 650-pixel window, starting at top 0: two rows down the span is 600 and fits, three rows
        // down it is 800 and does not, so the caret moves two rows.
        const int32_t span = step > 0 ? r.bottom - start.top : start.bottom - r.top;
        if (span > GetClientSize().y) break;
        target = next;
      }
      break;
    }
    // Other keys are not consumed and go on to the caller.
    default: return false;
  }
  // An empty list consumes the key but changes nothing (End would give -1).
  if (count == 0) return true;
  // Shift sets the range from the anchor and keeps the anchor; a plain move makes the target the
  // new anchor.
  if (extend && m_nAnchor >= 0 && m_nAnchor < count) {
    const int low = std::min(m_nAnchor, target), high = std::max(m_nAnchor, target);
    for (int k = 0; k < count; ++k) m_items[static_cast<size_t>(k)].m_bSelected = k >= low && k <= high ? 1 : 0;
  } else {
    m_items.SelectOnly(target);
    m_nAnchor = target;
  }
  m_nCaret = target;
  // No repaint here, since Refresh follows.
  EnsureVisible(target, false);
  Refresh(false);
  ReportSelection();
  return true;
}

void CImageBrowserView::OnLeftDouble(wxMouseEvent& event) {
  const int i = HitTest(event.GetPosition());
  if (i >= 0) OpenItem(i);
}

void CImageBrowserView::OnMotion(wxMouseEvent& event) {
  // Any motion with the button down over a selected item starts the drag. The capture is released
  // first, since the drag runs its own loop.
  if (m_bDragArmed) {
    if (HasCapture()) ReleaseMouse();
    m_bDragArmed = false;
    StartDrag();
    return;
  }
  const int hit = HitTest(event.GetPosition());
  UpdateTip(hit);
  if (m_bHoverZoom) SetHoverTarget(hit);
}

void CImageBrowserView::OnLeave(wxMouseEvent& event) {
  event.Skip();
  if (m_bHoverZoom) SetHoverTarget(-1);
}

// --- hover zoom -------------------------------------------------------------

void CImageBrowserView::SetHoverTarget(int index) {
  bool changed = false;
  for (int i = 0; i < m_items.GetCount(); ++i) {
    CBrowserItem& item = m_items[static_cast<size_t>(i)];
    // Only the hovered item grows to the full zoom; every other one heads back to 0.
    const int target = i == index ? m_layout.m_metrics.nZoomSteps : 0;
    if (item.m_nZoomTarget != target) {
      item.m_nZoomTarget = target;
      changed = true;
    }
  }
  // The 30 ms timer steps the zoom; it is not started while paused.
  if (changed && !m_bPaused) StartTimer(TIMER_HOVER_ZOOM, 30);
}

void CImageBrowserView::OnZoomTick() {
  bool moved = false;
  for (int i = 0; i < m_items.GetCount(); ++i) {
    CBrowserItem& item = m_items[static_cast<size_t>(i)];
    if (item.m_nZoomStep == item.m_nZoomTarget) continue;
    // One step per tick toward the target.
    item.m_nZoomStep += item.m_nZoomStep < item.m_nZoomTarget ? 1 : -1;
    InvalidateItem(i);
    moved = true;
  }
  // The timer stops once no item moved.
  if (moved)
    Update();
  else
    StopTimer(TIMER_HOVER_ZOOM);
}

void CImageBrowserView::EnableHoverZoom(bool enable) {
  if (enable) {
    m_bHoverZoom = true;
    return;
  }
  m_bHoverZoom = false;
  StopTimer(TIMER_HOVER_ZOOM);
  for (CBrowserItem& item : m_items) item.m_nZoomTarget = 0;
  // Steps every zoomed item back to 0, waiting 30 ms between steps inside the call, at most
  // nZoomSteps + 1 rounds.
  for (int guard = 0; guard <= m_layout.m_metrics.nZoomSteps; ++guard) {
    bool moved = false;
    for (int i = 0; i < m_items.GetCount(); ++i) {
      CBrowserItem& item = m_items[static_cast<size_t>(i)];
      if (item.m_nZoomStep > 0) {
        --item.m_nZoomStep;
        InvalidateItem(i);
        moved = true;
      }
    }
    if (!moved) break;
    Update();
    wxMilliSleep(30);
  }
}

// --- drag and drop ----------------------------------------------------------

void CImageBrowserView::StartDrag() {
  const std::vector<std::string> files = m_items.CreateDropFiles();
  // An empty drop list starts no drag.
  if (files.empty()) return;
  m_nInsertIndex = -1;
  // The view is a drop target only during its own drag, so only a drag from this view reorders it.
  SetDropTarget(new CViewDropTarget(this));
  if (DragRunner()) {
    // The runner replaces the drag loop; the rest of this method runs the same either way.
    DragRunner()(*this, files);
  } else {
    CPathListData data;
    for (const std::string& file : files) data.AddPath(file);
    wxDropSource source(data, this);
    source.DoDragDrop(wxDrag_CopyOnly);
  }
  SetDropTarget(nullptr);
  // A drag that ended outside the view leaves the marker running.
  if (!m_markerLevels.empty()) EndMarker();
  m_nInsertIndex = -1;
}

wxDragResult CImageBrowserView::OnDragEnter(const wxPoint& client) {
  m_nInsertIndex = InsertIndexAt(client);
  // Set up once per drag: the zoom settles, there is one level per gap (count + 1), and the marker
  // animates every 30 ms.
  if (m_markerLevels.empty()) {
    EnableHoverZoom(false);
    m_markerLevels.assign(static_cast<size_t>(m_items.GetCount()) + 1, 0);
    StartTimer(TIMER_MARKER, 30);
  }
  return wxDragCopy;
}

wxDragResult CImageBrowserView::OnDragOver(const wxPoint& client) {
  m_nInsertIndex = InsertIndexAt(client);
  return wxDragCopy;
}

void CImageBrowserView::OnDragLeave() { EndMarker(); }

bool CImageBrowserView::StepMarker() {
  if (m_markerLevels.empty()) return false;
  const int steps = m_layout.m_metrics.nMarkerSteps;
  bool between = false;
  for (size_t gap = 0; gap < m_markerLevels.size(); ++gap) {
    int& level = m_markerLevels[gap];
    const int old = level;
    // The gap at the insert point grows by one step up to nMarkerSteps; every other gap shrinks by
    // one down to 0.
    level = static_cast<int>(gap) == m_nInsertIndex ? std::min(level + 1, steps) : std::max(level - 1, 0);
    if (level != old) {
      // Both cells beside a changed gap are repainted; the -1 before the first gap and the count
      // after the last are ignored by InvalidateItem.
      InvalidateItem(static_cast<int>(gap) - 1);
      InvalidateItem(static_cast<int>(gap));
    }
    if (level > 0 && level < steps) between = true;
  }
  Update();
  // True while some gap is still between closed and fully open.
  return between;
}

void CImageBrowserView::EndMarker() {
  m_nInsertIndex = -1;
  StopTimer(TIMER_MARKER);
  // Closes every gap step by step, waiting 30 ms between steps inside the call, then drops the
  // levels and turns the hover zoom back on.
  for (int guard = 0; guard <= m_layout.m_metrics.nMarkerSteps && !m_markerLevels.empty(); ++guard) {
    bool any = false;
    for (size_t gap = 0; gap < m_markerLevels.size(); ++gap) {
      if (m_markerLevels[gap] > 0) {
        --m_markerLevels[gap];
        InvalidateItem(static_cast<int>(gap) - 1);
        InvalidateItem(static_cast<int>(gap));
        any = true;
      }
    }
    if (!any) break;
    Update();
    wxMilliSleep(30);
  }
  m_markerLevels.clear();
  Refresh(false);
  EnableHoverZoom(true);
}

bool CImageBrowserView::OnDrop(const wxPoint& client) {
  // Read before EndMarker resets it to -1.
  const int gap = m_nInsertIndex;
  EndMarker();
  if (gap < 0) return false;
  CBrowserItemList reordered;
  reordered.reserve(m_items.size());
  const int count = m_items.GetCount();
  // Unselected items before the gap, then all selected ones in their order, then unselected ones
  // from the gap on. Example: A B C D E with B and E selected, gap 3: A C, then B E, then D,
  // giving A C B E D.
  for (int i = 0; i < std::min(gap, count); ++i)
    if (!m_items[static_cast<size_t>(i)].m_bSelected) reordered.push_back(std::move(m_items[static_cast<size_t>(i)]));
  for (int i = 0; i < count; ++i)
    if (m_items[static_cast<size_t>(i)].m_bSelected) reordered.push_back(std::move(m_items[static_cast<size_t>(i)]));
  for (int i = gap; i < count; ++i)
    if (!m_items[static_cast<size_t>(i)].m_bSelected) reordered.push_back(std::move(m_items[static_cast<size_t>(i)]));
  m_items = std::move(reordered);
  // The indexes of anchor and caret no longer name the same items.
  m_nAnchor = -1;
  m_nCaret = -1;
  RecalcLayout(true);
  return true;
}

// --- clipboard --------------------------------------------------------------

void CImageBrowserView::OnEditCopy() {
  const std::vector<std::string> files = m_items.CreateDropFiles();
  if (files.empty() || !wxTheClipboard->Open()) return;
  // The clipboard owns the data after SetData; its serial ties it to this copy.
  auto* data = new CBrowserClipboardData(++g_nextClipboardSerial);
  for (const std::string& file : files) data->AddPath(file);
  wxTheClipboard->SetData(data);
  wxTheClipboard->Close();
}

void CImageBrowserView::OnEditCut() {
  const std::vector<std::string> files = m_items.CreateDropFiles();
  if (files.empty() || !wxTheClipboard->Open()) return;
  // SetData replaces the previous data, whose destructor posts its old serial. The serial stored
  // below is newer, so that deferred call is ignored and the new cut marks remain.
  const unsigned serial = ++g_nextClipboardSerial;
  auto* data = new CBrowserClipboardData(serial);
  for (const std::string& file : files) data->AddPath(file);
  wxTheClipboard->SetData(data);
  wxTheClipboard->Close();
  // Taking the clipboard ended the previous cut.
  m_cutFiles.clear();
  m_nClipboardSerial = serial;
  for (CBrowserItem& item : m_items) {
    // Cut marks mirror the selection, and the paths are kept so RecalcLayout can set them again
    // after a reload.
    item.m_bCut = item.m_bSelected;
    if (item.m_bSelected) m_cutFiles.push_back(item.GetFullPath());
  }
  Refresh(false);
}

void CImageBrowserView::OnClipboardLost(unsigned serial) {
  // Only the loss of the current cut's data clears the marks.
  if (serial != m_nClipboardSerial || m_cutFiles.empty()) return;
  m_cutFiles.clear();
  RecalcLayout(true);
}

bool CImageBrowserView::CanPaste() const {
  if (m_settings.bCameraMode || m_settings.strBrowseFolder.empty()) return false;
  return wxTheClipboard->IsSupported(wxDF_FILENAME);
}

void CImageBrowserView::OnEditPaste() {
  if (m_settings.bCameraMode || m_settings.strBrowseFolder.empty()) return;
  std::vector<std::string> files;
  if (!wxTheClipboard->Open()) return;
  if (wxTheClipboard->IsSupported(wxDF_FILENAME)) {
    CPathListData data;
    if (wxTheClipboard->GetData(data)) files = data.GetPaths();
  }
  wxTheClipboard->Close();
  if (files.empty()) return;
  // Whether files move or copy depends on this view holding a cut, not on where the clipboard's
  // files came from.
  const bool move = !m_cutFiles.empty();
  // Stops the poll while files are written into the watched folder; the reload at the end starts
  // it again.
  PollChanges(false);
  PASTE_RESULT result;
  {
    CProgressDialog progress(this);
    progress.Start(move ? "Moving files..." : "Copying files...");
    // Yes To All replaces every later clash without asking again.
    bool replaceAll = false;
    // Yes To All is offered only when several files are pasted.
    auto ask = [this, &replaceAll, several = files.size() > 1](const std::string& target) {
      if (replaceAll) return PASTE_REPLACE;
      const std::string text = "The folder already contains a file named \"" +
                               ShortShownName(target.substr(target.find_last_of('/') + 1)) +
                               "\".\n\nDo you want to replace it?";
      const READ_ONLY_ANSWER answer = AskWithYesToAll(
          this, "Confirm File Replace", wxArtProvider::GetBitmap(wxART_QUESTION, wxART_MESSAGE_BOX), text, several);
      replaceAll = answer == ANSWER_YES_TO_ALL;
      // Yes and Yes To All replace, No skips that file, and any other answer cancels the paste.
      return answer == ANSWER_YES || replaceAll ? PASTE_REPLACE : answer == ANSWER_NO ? PASTE_SKIP : PASTE_CANCEL;
    };
    result = PasteFiles(files, m_settings.strBrowseFolder, move, ask, &ReportDialogProgress, &CheckDialogAbort);
    progress.Stop();
  }
  // Each file that was not pasted is told, with what stood in the way.
  const std::vector<std::string> failures = FormatPasteFailures(result, m_settings.strBrowseFolder, move);
  if (!failures.empty()) {
    // At most 12 failures are listed. Example: 15 failures show 12 lines and "... and 3 more files
    // were not pasted."
    constexpr size_t kMaxLines = 12;
    std::string text;
    for (size_t i = 0; i < failures.size() && i < kMaxLines; ++i) text += (i ? "\n" : "") + failures[i];
    if (failures.size() > kMaxLines)
      text += "\n... and " + std::to_string(failures.size() - kMaxLines) + " more files were not pasted.";
    wxMessageBox(wxString::FromUTF8(text), move ? "Move Files" : "Copy Files", wxOK | wxICON_ERROR, this);
  }
  // The clipboard and cut marks are cleared only when every file moved; after a partial move the
  // cut remains for another paste.
  if (move && !result.bCancelled && result.nFailed == 0 && result.nSkipped == 0) {
    if (wxTheClipboard->Open()) {
      wxTheClipboard->Clear();
      wxTheClipboard->Close();
    }
    m_cutFiles.clear();
  }
  // Shows the pasted files through a normal reload.
  Reload(false);
}
