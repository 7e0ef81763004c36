#include "shell/MainFrame.h"

#include <wx/aui/auibook.h>
#include <wx/clipbrd.h>
#include <wx/display.h>
#include <wx/dnd.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include <algorithm>
#include <vector>

#include "base/MessageReport.h"
#include "base/Profile.h"
#include "base/ShownName.h"
#include "base/StatusStack.h"
#include "platform/RecentFileList.h"
#include "resources/CommandIds.h"
#include "resources/MenuResources.h"
#include "resources/Strings.h"
#include "shell/DisplayOptionsDlg.h"
#include "shell/DocumentTabs.h"
#include "shell/ExportOptions.h"
#include "shell/FullScreenKeyboard.h"
#include "shell/ImageClipboard.h"
#include "shell/MainStatusBar.h"
#include "shell/MessagePane.h"
#include "shell/MouseCapture.h"
#include "shell/PathText.h"
#include "shell/SelectionOptionsDlg.h"
#include "shell/ShellFunctions.h"
#include "shell/SingleInstanceApp.h"
#include "shell/ModeTabBar.h"
#include "shell/ClientPages.h"
#include "shell/WelcomePage.h"
#include "shell/TaskPane.h"
#include "shell/TaskPanePages.h"
#include "shell/TextFieldKeys.h"
#include "shell/ToolkitWidgets.h"

CMainFrame* g_pMainFrame = nullptr;


namespace {

std::function<void(const std::string&)>& OpenFolderCallback() {
  static std::function<void(const std::string&)> callback;
  return callback;
}

std::function<bool(const std::string&)>& OpenFileCallback() {
  static std::function<bool(const std::string&)> callback;
  return callback;
}

// Files dropped on the main window.
class CFrameDropTarget : public wxFileDropTarget {
 public:
  // The files keep their bytes (PathFromWx of the names given).
  explicit CFrameDropTarget(CMainFrame* frame) : m_frame(frame) { SetDataObject(new CPathListData); }
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override {
    std::vector<std::string> paths;
    for (const auto& file : files) paths.push_back(PathFromWx(file));
    return m_frame->OnDropFiles(paths);
  }

 private:
  CMainFrame* m_frame;
};

bool IsTool(int id) {
  return id == ID_TOOL_RECT_SELECT || id == ID_TOOL_MAGIC_WAND || id == ID_TOOL_FREE_SCROLL || id == ID_TOOL_ZOOM ||
         id == ID_TOOL_MOVE;
}

enum PageIndex { PAGE_FOLDERS = 0, PAGE_DOCUMENTS, PAGE_ANIMATION, PAGE_PRINT, PAGE_EFFECT };

}  // namespace

void CMainFrame::SetOpenFileCallback(std::function<bool(const std::string&)> callback) {
  OpenFileCallback() = std::move(callback);
}

bool CMainFrame::OnDropFiles(const std::vector<std::string>& paths) {
  if (!m_acceptDrops) return false;
  for (const auto& path : paths)
    if (OpenFileCallback()) OpenFileCallback()(path);
  return true;
}

void CMainFrame::SetOpenFolderCallback(std::function<void(const std::string&)> callback) {
  OpenFolderCallback() = std::move(callback);
}

CMainFrame::CMainFrame(wxDocManager* manager)
    : wxDocParentFrame(manager, nullptr, wxID_ANY, kProductName, wxDefaultPosition, wxSize(1024, 720)) {
  g_pMainFrame = this;
  SetEditorHost(this);
  InstallHiddenWindowCaptureRelease();
  // The toolkit would first map the window unseen to learn the size of the
  // window manager's frame and show it only then; that first allocation is
  // smaller than the menu bar, which GTK reports as a critical error. The
  // window is shown at once instead (its frame's size comes a moment later).
  m_deferShow = false;
  CreateChildren();
}

CMainFrame::~CMainFrame() {
  m_bClosingDown = true;
  CloseSelectionOptions();
  SetStatusDisplay(nullptr);
  if (m_messagePane) SetMessageSink(m_previousSink);
  DetachInstalledMenuBar();
  for (auto& [id, bar] : m_menus) delete bar;
  m_menus.clear();
  if (g_pMainFrame == this) g_pMainFrame = nullptr;
  if (EditorHost() == this) SetEditorHost(nullptr);
}

bool CMainFrame::Destroy() {
  CloseSelectionOptions();  // the window lives over this frame only
  if (auto* app = dynamic_cast<CSingleInstanceApp*>(wxTheApp)) app->ClearInstanceWindow();
  return wxDocParentFrame::Destroy();
}

void CMainFrame::CreateChildren() {
  // The mode tab bar with its two tabs.
  m_tabBar = new CModeTabBar(this, ID_MODE_TAB_BAR);
  m_tabBar->AddTab("View && Edit", ID_VIEW_EDIT_IMAGES, IDR_MAINFRAME);
  m_tabBar->AddTab("Browse", ID_BROWSE_PHOTOS, IDR_BROWSE_TOOLBAR);

  // The status bar, then the message pane.
  m_statusBar = new CMainStatusBar;
  m_statusBar->Create(this);
  SetStatusBar(m_statusBar);
  SetStatusDisplay(m_statusBar);
  m_messagePane = new CMessagePane;
  m_messagePane->Create(this, wxID_ANY);
  m_previousSink = SetMessageSink(m_messagePane);

  // The task pane with its five pages, and the client book.
  m_taskPane = new CTaskPaneBar;
  m_pages = {new CFoldersPage, new CDocumentsPage, new CAnimationPage, new CPrintPage, new CEffectPage};
  for (auto* page : m_pages) m_taskPane->AddPage(page);
  m_taskPane->CreateBar(this, wxID_ANY);
  GetDocumentsPage()->SetActivateCallback([this](wxDocument* document) { ActivateDocument(document); });

  m_clientBook = new wxSimplebook(this, wxID_ANY);
  m_documentArea = new wxSimplebook(m_clientBook, wxID_ANY);
  m_welcomePage = new CWelcomePage(m_documentArea);
  m_documentArea->AddPage(m_welcomePage, wxString());
  m_documentTabs = new CDocumentTabs(m_documentArea, wxAUI_NB_TOP | wxAUI_NB_TAB_MOVE | wxAUI_NB_SCROLL_BUTTONS |
                                                        wxAUI_NB_WINDOWLIST_BUTTON | wxAUI_NB_CLOSE_ON_ALL_TABS);
  m_documentArea->AddPage(m_documentTabs, wxString());
  m_documentTabs->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGING, &CMainFrame::OnDocumentTabChanging, this);
  m_documentTabs->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &CMainFrame::OnDocumentTabChanged, this);
  m_documentTabs->Bind(wxEVT_AUINOTEBOOK_PAGE_CLOSE, &CMainFrame::OnDocumentTabClose, this);
  m_browseView = new COrganizeView(m_clientBook);
  m_previewView = new CPtPreviewView(m_clientBook, *this);
  m_clientBook->AddPage(m_documentArea, wxString(), true);
  m_clientBook->AddPage(m_browseView, wxString());
  m_clientBook->AddPage(m_previewView, wxString());

  auto* middle = new wxBoxSizer(wxHORIZONTAL);
  middle->Add(m_taskPane, 0, wxEXPAND);
  middle->Add(m_clientBook, 1, wxEXPAND);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(m_tabBar, 0, wxEXPAND);
  column->Add(middle, 1, wxEXPAND);
  column->Add(m_messagePane, 0, wxEXPAND);
  SetSizer(column);

  // Settings of the frame.
  const int tool = GetProfileInt("Main Frame", "Current Tool", -1);
  m_nCurrentTool = IsTool(CommandId(tool)) ? CommandId(tool) : -1;
  m_bShowToolbar = GetProfileInt("Main Frame", "Show Toolbar", 1) != 0;
  m_tabBar->Show(m_bShowToolbar);

  m_statusBar->SetLayout(STATUS_LAYOUT_PIXEL);

  // View and Edit.
  m_viewEditInfo.menu = IDR_MAINFRAME;
  m_viewEditInfo.accelerators = IDR_MAINFRAME;
  m_viewEditInfo.folder = OpenFolderCallback();
  m_folderCallback = m_viewEditInfo.folder;
  InstallMenu(IDR_MAINFRAME);
  InstallAccelerators(IDR_MAINFRAME);
  m_nMode = MODE_VIEW_EDIT;
  UpdatePanes();
  UpdateModeBarButtons();

  Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
  BindCommands();
  Bind(wxEVT_MENU, &CMainFrame::OnCommand, this);
  Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateCommand, this);
  Bind(wxEVT_MENU_OPEN, &CMainFrame::OnMenuOpen, this);
  // The recent files change as documents open and are saved (also those a
  // second start hands over): the menu follows before it is next opened.
  Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
    event.Skip();
    if (!IsRecentFileMenuCurrent()) UpdateRecentFileMenu();
    // So are the favourite folders of the modes that have their menu.
    if ((m_nMode == MODE_BROWSE || m_nMode == MODE_VIEW_EDIT) && GetMenuBar())
      m_browseView->KeepMenusCurrent(*GetMenuBar());
  });
  Bind(wxEVT_CHAR_HOOK, &CMainFrame::OnCharHook, this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    TrackNormalRect();
    KeepPendingPlacement();
  });
  Bind(wxEVT_MOVE, [this](wxMoveEvent& e) {
    e.Skip();
    TrackNormalRect();
    KeepPendingPlacement();
  });
  // A floor under the window's size: the toolkit would otherwise shrink the
  // window to its bare request for a moment while the window manager adds
  // its frame, and squeeze the bars' buttons below their height.
  SetSizeHints(kMinFrameSize);
  m_normalRect = GetRect();
  SetDropTarget(new CFrameDropTarget(this));
  // "Is there an image on the clipboard", asked in the background.
  StartClipboardWatch();
  Layout();
}

// --- menus and accelerators -------------------------------------------------

wxMenuBar* CMainFrame::GetMenuBarResource(int resource) {
  if (resource == 0) return nullptr;
  auto it = m_menus.find(resource);
  if (it != m_menus.end()) return it->second;
  wxMenuBar* bar = CreateMenuBarResource(resource);
  m_menus[resource] = bar;
  return bar;
}

void CMainFrame::InstallMenu(int resource) {
  wxMenuBar* bar = GetMenuBarResource(resource);
  if (bar != GetMenuBar()) {
    DetachInstalledMenuBar();
    if (bar) SetMenuBar(bar);
  }
  m_installedMenu = bar ? resource : 0;
  UpdateRecentFileMenu();
}

void CMainFrame::DetachInstalledMenuBar() {
  wxMenuBar* bar = GetMenuBar();
  if (!bar) return;
  // A menu of the bar may be open (a document handed over or a mode changed
  // meanwhile): it goes down while the bar is still in this window. Taken
  // down later, out of the window, the toolkit would look for the bar's
  // window and find none.
  if (WXWidget shell = bar->GetHandle()) gtk_menu_shell_deactivate(reinterpret_cast<_GtkMenuShell*>(shell));
  DetachMenuBar();
}

void CMainFrame::InstallAccelerators(int resource) {
  m_installedAccel = 0;
  if (resource == 0) {
    SetAcceleratorTable(wxNullAcceleratorTable);
    return;
  }
  auto& table = m_accelTables[resource];
  if (!table) {
    const auto entries = GetAcceleratorResource(resource);
    table = std::make_unique<wxAcceleratorTable>(static_cast<int>(entries.size()), entries.data());
  }
  SetAcceleratorTable(*table);
  m_installedAccel = resource;
}

int CMainFrame::GetAcceleratorCommand(int flags, int keyCode) const {
  const wxAcceleratorTable* table = const_cast<CMainFrame*>(this)->GetAcceleratorTable();
  if (!table || !table->IsOk()) return -1;
  wxKeyEvent event(wxEVT_KEY_DOWN);
  event.m_keyCode = keyCode;
  event.SetControlDown((flags & wxACCEL_CTRL) != 0);
  event.SetShiftDown((flags & wxACCEL_SHIFT) != 0);
  event.SetAltDown((flags & wxACCEL_ALT) != 0);
  return table->GetCommand(event);
}

bool CMainFrame::IsRecentFileMenuCurrent() const {
  wxMenuBar* bar = GetMenuBar();
  wxMenu* menu = nullptr;
  wxMenuItem* first = bar ? bar->FindItem(ID_FILE_MRU_FIRST, &menu) : nullptr;
  if (!first) return true;  // no recent-file menu to keep
  const CRecentFileList* list = g_pRecentFileList;
  const int count = list ? std::min(list->GetCount(), int{CRecentFileList::kMaxSize}) : 0;
  if (count == 0)
    return !first->IsEnabled() && bar->FindItem(ID_FILE_MRU_FIRST + 1) == nullptr &&
           first->GetItemLabel() == (list ? wxString::FromUTF8(list->GetEmptyText()) : wxString(kRecentFileEmptyText));
  for (int i = 0; i < CRecentFileList::kMaxSize; ++i) {
    wxMenuItem* item = bar->FindItem(ID_FILE_MRU_FIRST + i);
    if ((item != nullptr) != (i < count)) return false;
    if (item && item->GetItemLabel() != ShownText(list->GetDisplayName(i))) return false;
  }
  return first->IsEnabled();
}

void CMainFrame::UpdateRecentFileMenu() {
  wxMenuBar* bar = GetMenuBar();
  if (!bar) return;
  // The list can shrink at run time: the items after the first go first.
  for (int id = ID_FILE_MRU_FIRST + 1; id <= ID_FILE_MRU_LAST; ++id) {
    wxMenu* menu = nullptr;
    if (wxMenuItem* item = bar->FindItem(id, &menu)) menu->Destroy(item);
  }
  wxMenu* menu = nullptr;
  wxMenuItem* first = bar->FindItem(ID_FILE_MRU_FIRST, &menu);
  if (!first || !menu) return;
  CRecentFileList* list = g_pRecentFileList;
  if (!list || list->GetCount() == 0) {
    first->SetItemLabel(list ? wxString::FromUTF8(list->GetEmptyText()) : wxString(kRecentFileEmptyText));
    first->Enable(false);
    return;
  }
  first->SetItemLabel(ShownText(list->GetDisplayName(0)));
  first->Enable(true);
  size_t position = 0;
  for (const auto* node : menu->GetMenuItems()) {
    if (node == first) break;
    ++position;
  }
  for (int i = 1; i < list->GetCount() && i < CRecentFileList::kMaxSize; ++i)
    menu->Insert(position + static_cast<size_t>(i), ID_FILE_MRU_FIRST + i, ShownText(list->GetDisplayName(i)),
                 "Open this image");
}

void CMainFrame::OnMenuOpen(wxMenuEvent& event) {
  event.Skip();
  // Normally current already (kept so at idle time): items added to a menu
  // that is opening make it too short for them.
  if (wxMenu* menu = event.GetMenu(); menu && menu->FindItem(ID_FILE_MRU_FIRST) && !IsRecentFileMenuCurrent())
    UpdateRecentFileMenu();
  // The browse view fills the favourites menu in every mode that has one.
  if (m_nMode == MODE_BROWSE || m_nMode == MODE_VIEW_EDIT) m_browseView->MenuOpened(event);
  RefreshClipboardCache();  // the answer comes back while the menu is open
}

// --- modes ---------------------------------------------------------------------

void CMainFrame::SwitchMode(const CModeMenuInfo& info, int mode) {
  if (m_nMode == MODE_EFFECT || mode == MODE_EFFECT || mode == m_nMode) return;
  if (m_nMode == MODE_VIEW_EDIT) {
    m_viewEditInfo.menu = m_installedMenu;
    m_viewEditInfo.accelerators = m_installedAccel;
  }
  m_closeProc = info.leave;
  m_folderCallback = info.folder;
  for (wxWindow* popup : m_ownedPopups) popup->Show(mode == MODE_VIEW_EDIT);
  m_statusBar->SetLayout(mode == MODE_VIEW_EDIT ? STATUS_LAYOUT_PIXEL
                         : mode == MODE_BROWSE  ? STATUS_LAYOUT_FILES
                                                : STATUS_LAYOUT_BLANK);
  const int page = mode == MODE_VIEW_EDIT ? kDocumentAreaPage : mode == MODE_BROWSE ? kBrowsePage : kPreviewPage;
  m_clientBook->ChangeSelection(static_cast<size_t>(page));
  Refresh();
  InstallMenu(info.menu);
  InstallAccelerators(info.accelerators);
  m_nMode = mode;
  UpdateModeBarButtons();
  m_acceptDrops = mode == MODE_VIEW_EDIT;
  UpdatePanes();
  Layout();
}

void CMainFrame::RestoreViewEditMode() {
  m_closeProc = nullptr;
  m_viewEditInfo.leave = nullptr;
  m_viewEditInfo.folder = OpenFolderCallback();
  const CModeMenuInfo info = m_viewEditInfo;
  SwitchMode(info, MODE_VIEW_EDIT);
  // The keys go back to the document shown (or the welcome page): the
  // mode's view that had them is hidden now.
  if (m_nMode == MODE_VIEW_EDIT) GiveKeysToShownWindow();
}

void CMainFrame::GiveKeysToShownWindow() {
  if (m_nMode == MODE_VIEW_EDIT && m_documentTabs && m_documentTabs->GetPageCount() > 0) {
    if (wxWindow* page = m_documentTabs->GetCurrentPage()) page->SetFocus();
  } else if (wxWindow* page = GetClientBook()->GetCurrentPage()) {
    page->SetFocus();
  }
}

bool CMainFrame::SetMode(int mode) {
  if (m_nMode == MODE_EFFECT || mode == MODE_EFFECT) return false;
  if (mode == m_nMode) return true;
  if (mode < MODE_VIEW_EDIT || mode > MODE_CONTACT_SHEET) return false;
  if (m_nMode != MODE_VIEW_EDIT && m_closeProc) {
    const auto leave = m_closeProc;
    leave(*this);
  }
  switch (mode) {
    case MODE_VIEW_EDIT:
      RestoreViewEditMode();
      break;
    case MODE_BROWSE:
      if (!m_browseView->ActivateBrowse(*this)) return false;
      break;
    case MODE_PRINT_PREVIEW:
    case MODE_CONTACT_SHEET:
      if (!m_previewView->EnterPreview(*this, mode == MODE_CONTACT_SHEET)) return false;
      break;
  }
  GetDocumentsPage()->SetActiveDocument(m_pActiveDocument);
  UpdatePanes();
  UpdateTitle();
  return true;
}

bool CMainFrame::EnterEffectMode(const std::string& effectName, std::function<void(bool)> settle,
                                 wxDocument* document) {
  if (m_nMode != MODE_VIEW_EDIT) return false;
  m_effectSettle = std::move(settle);
  m_pEffectDocument = document;
  m_nMode = MODE_EFFECT;
  if (m_nCurrentTool == ID_TOOL_RECT_SELECT || m_nCurrentTool == ID_TOOL_MAGIC_WAND) m_nCurrentTool = -1;
  m_viewEditInfo.menu = m_installedMenu;
  m_viewEditInfo.accelerators = m_installedAccel;
  InstallMenu(IDR_EFFECT);
  InstallAccelerators(IDR_EFFECT_ACCEL);
  m_acceptDrops = false;
  for (wxWindow* popup : m_ownedPopups) popup->Hide();
  m_effectName = effectName;
  UpdatePanes();
  return true;
}

void CMainFrame::LeaveEffectMode() {
  if (m_nMode != MODE_EFFECT) return;
  m_effectSettle = nullptr;
  m_pEffectDocument = nullptr;
  m_nMode = MODE_VIEW_EDIT;
  InstallMenu(m_viewEditInfo.menu);
  InstallAccelerators(m_viewEditInfo.accelerators);
  m_acceptDrops = true;
  for (wxWindow* popup : m_ownedPopups) popup->Show();
  m_effectName.clear();
  // The panel goes with the mode (its close callback finds the mode left).
  GetEffectPage()->CloseEffect();
  UpdatePanes();
  // A document opened while the effect ran comes to the front now.
  if (wxWindow* window = m_pendingShown; window && !m_documentTabs->IsPageSizingHeld()) {
    m_pendingShown = nullptr;
    BringDocumentWindowForward(window);
  }
}

wxWindow* CMainFrame::GetEffectPanelParent() const {
  return m_nMode == MODE_EFFECT ? GetEffectPage()->GetChildParent() : nullptr;
}

void CMainFrame::ShowEffectPanel(wxWindow* panel) {
  if (m_nMode != MODE_EFFECT || !panel) return;
  // Names keep their menu ampersands doubled ("Brightness && Contrast").
  wxString caption = wxString::FromUTF8(m_effectName);
  caption.Replace("&&", "&");
  GetEffectPage()->SetEffect(caption, panel, [this] { LeaveEffectMode(); });
  m_taskPane->RequestLayout();
  GetEffectPage()->FocusChildWhenShown();
}

bool CMainFrame::AskKeepEffectChanges() {
  if (m_nMode != MODE_EFFECT) return false;
  wxString caption = wxString::FromUTF8(m_effectName);
  caption.Replace("&&", "&");
  const bool keep = wxMessageBox(kKeepEffectChangesText, caption, wxYES_NO | wxICON_QUESTION, this) == wxYES;
  // The settling may end effect mode itself; it ends here at the latest.
  if (const auto settle = m_effectSettle) settle(keep);
  LeaveEffectMode();
  return true;
}

CPrintPage* CMainFrame::GetPrintPage() const { return static_cast<CPrintPage*>(m_pages[PAGE_PRINT]); }

CDocumentsPage* CMainFrame::GetDocumentsPage() const {
  return static_cast<CDocumentsPage*>(m_pages[PAGE_DOCUMENTS]);
}

void CMainFrame::UpdatePanes() {
  auto* folders = m_pages[PAGE_FOLDERS];
  auto* documents = GetDocumentsPage();
  auto* animation = m_pages[PAGE_ANIMATION];
  auto* print = m_pages[PAGE_PRINT];
  auto* effect = m_pages[PAGE_EFFECT];
  const int mode = m_nMode;
  folders->ShowPage(mode == MODE_BROWSE);
  if (mode == MODE_BROWSE) folders->SetCollapsed(false);
  documents->ShowPage(mode == MODE_VIEW_EDIT || mode == MODE_PRINT_PREVIEW);
  if (mode == MODE_VIEW_EDIT || mode == MODE_PRINT_PREVIEW) {
    documents->SetCollapsed(false);
    documents->SetCollapsible(mode == MODE_PRINT_PREVIEW);
  }
  if (mode != MODE_EFFECT) documents->SetPrintMode(mode == MODE_PRINT_PREVIEW || mode == MODE_CONTACT_SHEET);
  animation->ShowPage(mode == MODE_VIEW_EDIT);
  if (mode == MODE_VIEW_EDIT) animation->SetCollapsible(true);
  print->ShowPage(mode == MODE_PRINT_PREVIEW || mode == MODE_CONTACT_SHEET);
  effect->ShowPage(mode == MODE_EFFECT);
  m_taskPane->RequestLayout();
}

void CMainFrame::UpdateModeBarButtons() {
  switch (m_nMode) {
    case MODE_BROWSE:
      m_tabBar->SelectTab(1);
      m_tabBar->SetButtonText(0, "Print");
      m_tabBar->SetButtonText(10, "Batch");
      m_tabBar->SetButtonText(11, "Email");
      m_tabBar->SetButtonText(12, "Publish");
      m_tabBar->SetButtonText(13, "Slide Show");
      break;
    case MODE_PRINT_PREVIEW:
    case MODE_CONTACT_SHEET:
      m_tabBar->SetPreviewToolbar(m_nMode == MODE_CONTACT_SHEET ? 1 : 0, IDR_PREVIEW_TOOLBAR,
                                  m_nMode == MODE_CONTACT_SHEET);
      m_tabBar->SetButtonText(0, "Exit Print Preview");
      m_tabBar->SetButtonText(2, "Print");
      m_tabBar->SetButtonText(3, "Printer Settings");
      break;
    default:
      m_tabBar->SelectTab(0);
      m_tabBar->SetButtonText(0, "Print");
      break;
  }
}

// --- tools, documents, bars ----------------------------------------------------

void CMainFrame::SelectTool(int tool) { m_nCurrentTool = tool == m_nCurrentTool ? -1 : tool; }

void CMainFrame::SetActiveDocument(wxDocument* document) {
  m_pActiveDocument = document;
  // The image preview follows the active document.
  if (m_nMode == MODE_PRINT_PREVIEW && document && m_previewView->GetPreviewDocument() != document)
    m_previewView->SetPreviewDocument(document);
  GetDocumentsPage()->SetActiveDocument(document);
  CAnimationPage* animation = GetAnimationPage();
  if (animation->GetDocument() != document || !document) animation->SetDocument(document);
  if (m_nMode != MODE_VIEW_EDIT) animation->ShowPage(false);
}

void CMainFrame::ActivateDocument(wxDocument* document) {
  if (!document) return;
  if (wxView* view = document->GetFirstView())
    if (wxWindow* window = view->GetFrame()) ActivateDocumentWindow(window);
}

CAnimationPage* CMainFrame::GetAnimationPage() const { return static_cast<CAnimationPage*>(m_pages[PAGE_ANIMATION]); }
CEffectPage* CMainFrame::GetEffectPage() const { return static_cast<CEffectPage*>(m_pages[PAGE_EFFECT]); }
CFoldersPage* CMainFrame::GetFoldersPage() const { return static_cast<CFoldersPage*>(m_pages[PAGE_FOLDERS]); }

void CMainFrame::HoldLayout(bool hold) {
  m_documentTabs->HoldPageSizing(hold);
  if (hold || !m_pendingShown) return;
  wxWindow* window = m_pendingShown;
  m_pendingShown = nullptr;
  BringDocumentWindowForward(window);
}

void CMainFrame::AddDocumentWindow(wxWindow* window) {
  if (window->GetParent() != m_documentTabs) window->Reparent(m_documentTabs);
  // Every page has the shown one's place: while the pages' sizing is held,
  // the new one takes it at once, so that its view fits its picture to the
  // room it will have. The first page is sized with the notebook.
  wxWindow* const shownBefore = GetShownDocumentWindow();
  const bool held = m_documentTabs->IsPageSizingHeld();
  if (held && shownBefore) window->SetSize(shownBefore->GetRect());
  if (held && !shownBefore) m_documentTabs->HoldPageSizing(false);
  m_documentNames.emplace(window, std::string());
  m_documentTabs->KeepOutOfSightWhileHidden(window);
  m_documentTabs->AddPage(window, wxString(), false);
  const bool firstDocument = m_documentArea->GetSelection() != 1;
  m_documentArea->ChangeSelection(1);
  if (m_nMode == MODE_VIEW_EDIT)
    InstallMenu(IDR_DOCUMENT);
  else if (m_nMode != MODE_EFFECT)
    m_viewEditInfo.menu = IDR_DOCUMENT;
  // While a run of files opens, a new document comes to the front when the
  // run next draws: shown in turn, each would make its windows (and forget
  // them as the next comes), which costs more with every document open.
  if (held && shownBefore)
    m_pendingShown = window;
  else
    BringDocumentWindowForward(window);
  // Laid out as the tabs replace the welcome page (a layout walks over every
  // window of every document).
  if (firstDocument) m_documentArea->Layout();
  if (held && !shownBefore) m_documentTabs->HoldPageSizing(true);
}

void CMainFrame::RemoveDocumentWindow(wxWindow* window) {
  const int index = m_documentTabs->GetPageIndex(window);
  if (index == wxNOT_FOUND) return;
  m_documentNames.erase(window);
  const bool shown = m_documentTabs->GetSelection() == index;
  m_documentTabs->RemovePage(static_cast<size_t>(index));
  if (GetDocumentWindowCount() == 0) {
    m_documentArea->ChangeSelection(0);  // the welcome page
    // The keys go to the welcome page when the closed document's view had
    // them: without a focus the window's accelerators would wait for a click.
    if (wxWindow* focus = FindFocus(); m_nMode == MODE_VIEW_EDIT && (!focus || m_documentTabs->IsDescendant(focus)))
      m_welcomePage->SetFocus();
    if (m_nMode == MODE_VIEW_EDIT)
      InstallMenu(IDR_MAINFRAME);
    else if (m_nMode != MODE_EFFECT)
      m_viewEditInfo.menu = IDR_MAINFRAME;
  } else if (shown || m_documentTabs->GetSelection() != wxNOT_FOUND) {
    ShowDocumentWindow(GetShownDocumentWindow());
  }
  UpdateTitle();
}

wxAuiNotebook* CMainFrame::GetDocumentTabs() const { return m_documentTabs; }

int CMainFrame::GetDocumentWindowCount() const { return static_cast<int>(m_documentTabs->GetPageCount()); }

wxWindow* CMainFrame::GetDocumentParent() const { return m_documentTabs; }

wxWindow* CMainFrame::GetShownEditingWindow() const {
  return m_nMode == MODE_VIEW_EDIT ? GetShownDocumentWindow() : nullptr;
}

wxWindow* CMainFrame::GetShownDocumentWindow() const {
  const int index = m_documentTabs->GetSelection();
  return index == wxNOT_FOUND ? nullptr : m_documentTabs->GetPage(static_cast<size_t>(index));
}

bool CMainFrame::IsDocumentWindowShown(wxWindow* window) const {
  const int index = window ? m_documentTabs->GetPageIndex(window) : wxNOT_FOUND;
  return index != wxNOT_FOUND && index == m_documentTabs->GetSelection();
}

bool CMainFrame::ActivateDocumentWindow(wxWindow* window) {
  const int index = m_documentTabs->GetPageIndex(window);
  if (index == wxNOT_FOUND) return false;
  // While an effect runs, its document stays in front: a tab click, the
  // Documents page and every other way of switching are refused alike (a
  // document opened meanwhile still comes forward when the effect ends).
  if (IsDocumentSwitchRefused(index)) return false;
  m_pendingShown = nullptr;
  if (m_documentTabs->GetSelection() != index) m_documentTabs->SetSelection(static_cast<size_t>(index));
  ShowDocumentWindow(window);
  return true;
}

void CMainFrame::BringDocumentWindowForward(wxWindow* window) {
  if (ActivateDocumentWindow(window)) return;
  // Refused while an effect runs on the document shown: the window waits,
  // unshown and inactive, so that every command still acts on the document
  // on screen.
  if (m_nMode == MODE_EFFECT && m_documentTabs->GetPageIndex(window) != wxNOT_FOUND) m_pendingShown = window;
}

bool CMainFrame::SwitchDocumentWindow(int step) {
  const int count = GetDocumentWindowCount();
  if (count < 2 || m_nMode != MODE_VIEW_EDIT) return false;
  const int current = std::max(0, m_documentTabs->GetSelection());
  const int next = ((current + step) % count + count) % count;
  return ActivateDocumentWindow(m_documentTabs->GetPage(static_cast<size_t>(next)));
}

void CMainFrame::KeepShownTabInSight() {
  if (m_bTabCheckQueued || m_bClosingDown) return;
  m_bTabCheckQueued = true;
  CallAfter([this] {
    m_bTabCheckQueued = false;
    ShowShownTabWhole();
  });
}

void CMainFrame::ShowShownTabWhole() {
  wxWindow* window = GetShownDocumentWindow();
  wxAuiTabCtrl* tabs = nullptr;
  int tab = -1;
  if (!window || !m_documentTabs->FindTab(window, &tabs, &tab) || !tabs) return;
  if (tabs != m_pWatchedTabRow) {
    // Each drawing of the row (a tab added or renamed, the row resized) is
    // followed by a look at the shown tab.
    m_pWatchedTabRow = tabs;
    tabs->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
      event.Skip();
      KeepShownTabInSight();
    });
    // The row's font and colours, made its own once: each drawing context
    // on the row asks for them, and the toolkit works its defaults out from
    // the row's style anew each time, slower with every document window
    // beside the row.
    tabs->SetOwnFont(tabs->GetFont());
    tabs->SetOwnForegroundColour(tabs->GetForegroundColour());
    tabs->SetOwnBackgroundColour(tabs->GetBackgroundColour());
  }
  wxClientDC dc(tabs);
  const int offset = static_cast<int>(tabs->GetTabOffset());
  if (tabs->IsTabVisible(tab, offset, &dc, tabs)) return;
  // The first tab the row may start at with the shown one whole: from the
  // shown tab leftwards while it stays whole (the few tabs a row holds).
  int first = tab;
  while (first > 0 && tabs->IsTabVisible(tab, first - 1, &dc, tabs)) --first;
  if (first == offset) return;
  tabs->SetTabOffset(static_cast<size_t>(first));
  tabs->Refresh();
}

// The shown window's view becomes the active one and takes the keys.
void CMainFrame::ShowDocumentWindow(wxWindow* window) {
  if (!window) return;
  // Among many tabs the shown one is scrolled into sight.
  ShowShownTabWhole();
  KeepShownTabInSight();
  // The view takes the keyboard focus as it is activated.
  if (auto* frame = dynamic_cast<wxDocChildFrameAnyBase*>(window))
    if (wxView* view = frame->GetView()) view->Activate(true);
  UpdateTitle();
}

bool CMainFrame::IsDocumentSwitchRefused(int index) const {
  return m_nMode == MODE_EFFECT && m_documentTabs->GetSelection() != wxNOT_FOUND &&
         m_documentTabs->GetSelection() != index;
}

void CMainFrame::OnDocumentTabChanging(wxAuiNotebookEvent& event) {
  // While all documents close, no page is shown in turn.
  if (m_nClosingAll > 0 || IsDocumentSwitchRefused(event.GetSelection())) {
    event.Veto();
    return;
  }
  event.Skip();
}

void CMainFrame::OnDocumentTabChanged(wxAuiNotebookEvent& event) {
  event.Skip();
  const int index = event.GetSelection();
  if (index != wxNOT_FOUND && static_cast<size_t>(index) < m_documentTabs->GetPageCount())
    ShowDocumentWindow(m_documentTabs->GetPage(static_cast<size_t>(index)));
}

void CMainFrame::OnDocumentTabClose(wxAuiNotebookEvent& event) {
  // The tab's close button closes the document the way File Close does
  // (asking about changes); the window goes with it.
  event.Veto();
  const int index = event.GetSelection();
  if (index == wxNOT_FOUND || static_cast<size_t>(index) >= m_documentTabs->GetPageCount()) return;
  wxWindow* window = m_documentTabs->GetPage(static_cast<size_t>(index));
  CallAfter([this, window] {
    if (m_documentTabs->GetPageIndex(window) == wxNOT_FOUND) return;
    if (GetStatusDepth() > 0) return;
    auto* frame = dynamic_cast<wxDocChildFrameAnyBase*>(window);
    wxDocument* doc = frame ? frame->GetDocument() : nullptr;
    if (doc && doc->GetDocumentManager()) doc->GetDocumentManager()->CloseDocument(doc);
  });
}

void CMainFrame::SetDocumentWindowTitle(wxWindow* window, const std::string& name, bool modified) {
  const int index = m_documentTabs->GetPageIndex(window);
  if (index == wxNOT_FOUND) return;
  // The tab and the window title both mark a changed document.
  m_documentNames[window] = name + (modified ? " *" : "");
  // A long name is shortened in the middle on its tab, which would otherwise
  // take the whole row; the title keeps it whole.
  const wxString text = wxString::FromUTF8(ShortShownName(name) + (modified ? " *" : ""));
  if (m_documentTabs->GetPageText(static_cast<size_t>(index)) != text) {
    m_documentTabs->SetPageText(static_cast<size_t>(index), text);
    // The Documents row draws the document's title too (a Save As renames it).
    const auto* frame = dynamic_cast<wxDocChildFrameAnyBase*>(window);
    if (wxDocument* doc = frame ? frame->GetDocument() : nullptr)
      GetDocumentsPage()->OnDocumentEvent(doc, DOCUMENT_CHANGED);
  }
  UpdateTitle();
}

void CMainFrame::UpdateTitle() {
  wxString title = kProductName;
  // Browse mode and the contact sheet show no document: the title names none.
  const bool documentShown = m_nMode != MODE_BROWSE && m_nMode != MODE_CONTACT_SHEET;
  if (wxWindow* shown = documentShown && GetDocumentWindowCount() > 0 ? GetShownDocumentWindow() : nullptr) {
    auto it = m_documentNames.find(shown);
    if (it != m_documentNames.end() && !it->second.empty()) title += " - " + wxString::FromUTF8(it->second);
  }
  if (GetTitle() != title) SetTitle(title);
}

void CMainFrame::OnDocumentClose(wxDocument* document) {
  // The image preview of a document ends with it.
  if (m_nMode == MODE_PRINT_PREVIEW && m_previewView->GetPreviewDocument() == document) SetMode(MODE_VIEW_EDIT);
  if (m_pActiveDocument == document) SetActiveDocument(nullptr);
  // A document going with its effect still running takes effect mode along.
  if (m_nMode == MODE_EFFECT && m_pEffectDocument == document) LeaveEffectMode();
}

void CMainFrame::NotifyDocumentChange(wxDocument* document, DOCUMENT_CHANGE change) {
  GetDocumentsPage()->OnDocumentEvent(document, change);
  CAnimationPage* animation = GetAnimationPage();
  if (document && animation->GetDocument() == document) {
    if (change == DOCUMENT_REMOVED) {
      animation->ClearDocument();
    } else {
      // The frames may have changed in number or order: the list reads them again.
      animation->RefreshFrames();
      animation->ShowPage(m_nMode == MODE_VIEW_EDIT);
    }
  }
}

void CMainFrame::ShowToolbar(bool show) {
  m_bShowToolbar = show;
  m_tabBar->Show(show);
  Layout();
}

void CMainFrame::ShowMessagePane(bool show) {
  m_messagePane->Show(show);
  Layout();
}

void CMainFrame::AddOwnedPopup(wxWindow* window) {
  m_ownedPopups.push_back(window);
  window->Bind(wxEVT_DESTROY, [this, window](wxWindowDestroyEvent& e) {
    e.Skip();
    m_ownedPopups.erase(std::remove(m_ownedPopups.begin(), m_ownedPopups.end(), window), m_ownedPopups.end());
  });
}

// --- commands --------------------------------------------------------------------

// What the command table (shell/MainFrameCommands.cpp) cannot hold: Open
// runs the View and Edit mode's folder action when the application set one
// (else the application's own Open runs), New and Open are refused in effect
// mode before they reach the application, and the tools.
void CMainFrame::OnCommand(wxCommandEvent& event) {
  const int id = event.GetId();
  if (id == ID_FILE_OPEN && OpenFolderCallback()) {
    OpenFolderCallback()(std::string());
    return;
  }
  if (IsTool(id)) {
    SelectTool(id);
    return;
  }
  if (IsFavoriteCommand(id)) {
    OnFavoriteCommand(id);
    return;
  }
  event.Skip();
}

// --- favourite folders -------------------------------------------------------------
// Browse mode's view takes these itself (it browses the folder); in the
// other modes the folder goes to the mode's folder action (View and Edit:
// the Open dialog in that folder), and a mode without one does nothing.

bool CMainFrame::IsFavoriteCommand(int id) {
  return (id >= ID_FAVORITE_FIRST && id <= ID_FAVORITE_LAST) || id == ID_FAVORITE_MORE ||
         id == ID_ORGANIZE_FAVORITES;
}

std::function<void(const std::string&)> CMainFrame::CurrentFolderCallback() const {
  // View and Edit's action is read afresh: the application may set it
  // after this window was made.
  return m_nMode == MODE_VIEW_EDIT ? OpenFolderCallback() : m_folderCallback;
}

void CMainFrame::OnFavoriteCommand(int id) {
  IBrowseContent* favorites = m_browseView ? m_browseView->GetContent() : nullptr;
  if (!favorites) return;
  if (id == ID_ORGANIZE_FAVORITES) {
    favorites->OrganizeFavorites();
    return;
  }
  const auto callback = CurrentFolderCallback();
  if (!callback) return;
  const std::string folder =
      id == ID_FAVORITE_MORE ? favorites->ChooseFavorite() : favorites->GetFavoriteFolder(id - ID_FAVORITE_FIRST);
  if (!folder.empty()) callback(folder);
}

void CMainFrame::OnUpdateFavoriteCommand(wxUpdateUIEvent& event) {
  const int id = event.GetId();
  IBrowseContent* favorites = m_browseView ? m_browseView->GetContent() : nullptr;
  if (id == ID_ORGANIZE_FAVORITES) {
    event.Enable(favorites != nullptr);
    return;
  }
  if (!favorites || !CurrentFolderCallback()) {
    event.Enable(false);
    return;
  }
  event.Enable(id == ID_FAVORITE_MORE || !favorites->GetFavoriteFolder(id - ID_FAVORITE_FIRST).empty());
}

void CMainFrame::OnUpdateCommand(wxUpdateUIEvent& event) {
  const int id = event.GetId();
  if (id == ID_FILE_NEW || id == ID_FILE_OPEN) {
    if (m_nMode == MODE_EFFECT) {
      event.Enable(false);
      return;
    }
    if (id == ID_FILE_OPEN && OpenFolderCallback()) {
      event.Enable(true);
      return;
    }
  }
  if (IsTool(id)) {
    event.Enable(!(m_nMode == MODE_EFFECT && (id == ID_TOOL_RECT_SELECT || id == ID_TOOL_MAGIC_WAND)));
    event.Check(m_nCurrentTool == id);
    return;
  }
  if (IsFavoriteCommand(id)) {
    OnUpdateFavoriteCommand(event);
    return;
  }
  event.Skip();
}

bool CMainFrame::TryBefore(wxEvent& event) {
  const wxEventType type = event.GetEventType();
  if ((type == wxEVT_MENU || type == wxEVT_UPDATE_UI) &&
      (m_nMode == MODE_BROWSE || m_nMode == MODE_PRINT_PREVIEW || m_nMode == MODE_CONTACT_SHEET)) {
    const bool handled = m_nMode == MODE_BROWSE ? m_browseView->ForwardCommand(event)
                                                : m_previewView->ForwardCommand(event);
    if (handled) return true;
    // The clipboard commands belong to the mode's view alone: they never
    // reach the image document hidden behind it.
    const int id = event.GetId();
    if (id == ID_EDIT_COPY || id == ID_EDIT_CUT || id == ID_EDIT_PASTE) {
      if (type == wxEVT_UPDATE_UI) static_cast<wxUpdateUIEvent&>(event).Enable(false);
      return true;
    }
  }
  return wxDocParentFrame::TryBefore(event);
}

bool CMainFrame::ProcessEvent(wxEvent& event) {
  // The key's accelerator comes as a command without a sender (from the
  // accelerator table) or from the menu bar's own key binding.
  if (m_bTextFieldKey && (event.GetEventType() == wxEVT_MENU || event.GetEventType() == wxEVT_BUTTON)) {
    wxObject* sender = event.GetEventObject();
    if (!sender || wxDynamicCast(sender, wxMenu)) return false;
  }
  return wxDocParentFrame::ProcessEvent(event);
}

void CMainFrame::OnCharHook(wxKeyEvent& event) {
  // A text field keeps its editing keys: the accelerators looked up after
  // this hook are refused until the key has been handled.
  m_bTextFieldKey = IsTextEditingKey(event.GetKeyCode(), event.GetModifiers()) && IsTextFieldWindow(FindFocus());
  if (m_bTextFieldKey) {
    CallAfter([this] { m_bTextFieldKey = false; });
    event.Skip();
    return;
  }
  // The desktop's keys for switching documents: Ctrl+Tab and Ctrl+F6 go to
  // the next, Ctrl+Shift+Tab and Ctrl+Shift+F6 to the previous; Ctrl+PgDn
  // and Ctrl+PgUp likewise.
  if (event.GetModifiers() == wxMOD_CONTROL || event.GetModifiers() == (wxMOD_CONTROL | wxMOD_SHIFT)) {
    const bool shift = event.ShiftDown();
    int step = 0;
    switch (event.GetKeyCode()) {
      case WXK_TAB:
      case WXK_F6: step = shift ? -1 : 1; break;
      case WXK_PAGEDOWN:
      case WXK_NUMPAD_PAGEDOWN: step = shift ? 0 : 1; break;
      case WXK_PAGEUP:
      case WXK_NUMPAD_PAGEUP: step = shift ? 0 : -1; break;
      default: break;
    }
    if (step != 0 && m_nMode == MODE_VIEW_EDIT && GetDocumentWindowCount() > 0) {
      SwitchDocumentWindow(step);
      return;
    }
  }
  if (m_nMode == MODE_EFFECT && event.GetKeyCode() == WXK_TAB) {
    // Tab moves between the controls of the effect's panel only.
    wxWindow* focus = FindFocus();
    for (wxWindow* w = focus; w; w = w->GetParent())
      if (w == m_pages[PAGE_EFFECT]) {
        event.Skip();
        return;
      }
    return;
  }
  event.Skip();
}

// --- closing and settings ----------------------------------------------------------

void CMainFrame::OnClose(wxCloseEvent& event) {
  if (GetStatusDepth() > 0) {
    // A long operation runs below us on the stack: its next abort check sees
    // the request, it unwinds, and the close is carried out then.
    SetCloseRequested(true);
    if (event.CanVeto()) event.Veto();
    return;
  }
  AskKeepEffectChanges();
  SetCloseRequested(false);
  SaveSettings();
  m_messagePane->SaveState();
  Profile().Flush();
  if (m_closeProc) {
    const auto leave = m_closeProc;
    leave(*this);
  }
  if (!CloseAllDocuments(!event.CanVeto())) {
    event.Veto();
    return;
  }
  if (wxDocManager* manager = GetDocumentManager()) manager->Clear(true);
  // Our image stays on the clipboard after the program ends where the
  // desktop keeps clipboards (a clipboard manager).
  if (OwnsClipboardImage() && wxTheClipboard->Open()) {
    wxTheClipboard->Flush();
    wxTheClipboard->Close();
  }
  StopClipboardWatch();
  Destroy();
}

bool CMainFrame::CloseAllDocuments(bool force) {
  wxDocManager* manager = GetDocumentManager();
  if (!manager) return true;
  std::vector<wxDocument*> documents;
  for (auto* node = manager->GetDocuments().GetFirst(); node; node = node->GetNext())
    documents.push_back(static_cast<wxDocument*>(node->GetData()));
  if (force) {
    CClosingAll closing(*this, documents.size());
    for (wxDocument* doc : documents) {
      if (!manager->CloseDocument(doc, true)) break;
      closing.Step();
    }
    return true;
  }
  // Every changed document is asked about first: Yes saves it, No drops its
  // changes, but only as it closes. A Cancel, or a save that fails, leaves
  // every document open as it was, still changed where it was. Only then do
  // they all close.
  // Each question shows its document; a Cancel brings back the one that
  // was shown before.
  std::vector<wxDocument*> dropped;
  wxWindow* const shownBefore = GetShownDocumentWindow();
  for (wxDocument* doc : documents) {
    if (!doc->IsModified()) continue;
    const int answer = AskSaveChanges(doc);
    if (answer == wxCANCEL || (answer == wxYES && !doc->Save())) {
      if (shownBefore && m_documentTabs->GetPageIndex(shownBefore) != wxNOT_FOUND) ActivateDocumentWindow(shownBefore);
      return false;
    }
    if (answer == wxNO) dropped.push_back(doc);
  }
  std::sort(dropped.begin(), dropped.end());
  // A document may have gone while a question was up.
  std::vector<wxDocument*> open;
  for (auto* node = manager->GetDocuments().GetFirst(); node; node = node->GetNext())
    open.push_back(static_cast<wxDocument*>(node->GetData()));
  std::sort(open.begin(), open.end());
  CClosingAll closing(*this, documents.size());
  for (wxDocument* doc : documents) {
    if (!std::binary_search(open.begin(), open.end(), doc)) continue;
    const bool drop = std::binary_search(dropped.begin(), dropped.end(), doc);
    if (drop) doc->Modify(false);
    if (!manager->CloseDocument(doc, false)) {
      // Kept open (a command still works on it): its changes stay too.
      if (drop) doc->Modify(true);
      return false;
    }
    closing.Step();
  }
  return true;
}

// While many documents close at once, the tabs are frozen and keep no shown
// page: each page taken out would otherwise make another the shown one and
// lay every page left out again, so that closing them all took time with the
// square of their number. The page to show, where some stay open, is chosen
// once at the end. Many documents show their progress in the status bar.
CMainFrame::CClosingAll::CClosingAll(CMainFrame& frame, size_t count)
    : m_frame(frame), m_count(count), m_shown(frame.GetShownDocumentWindow()) {
  ++m_frame.m_nClosingAll;
  m_frame.m_documentTabs->Freeze();
  if (m_count >= kCloseProgressFrom) m_status = std::make_unique<CStatusScope>("Closing documents...");
}

void CMainFrame::CClosingAll::Step() {
  ++m_closed;
  if (m_status) ReportProgress(static_cast<int>(m_closed), static_cast<int>(m_count));
}

CMainFrame::CClosingAll::~CClosingAll() {
  m_status.reset();
  --m_frame.m_nClosingAll;
  wxAuiNotebook* tabs = m_frame.m_documentTabs;
  tabs->Thaw();
  if (m_frame.m_nClosingAll > 0 || tabs->GetPageCount() == 0) return;
  // Some stayed open: the one shown before, when it did, else the first.
  int index = m_shown ? tabs->GetPageIndex(m_shown) : wxNOT_FOUND;
  if (index == wxNOT_FOUND) index = 0;
  if (tabs->GetSelection() != index) tabs->SetSelection(static_cast<size_t>(index));
  m_frame.ShowDocumentWindow(m_frame.GetShownDocumentWindow());
}

void CMainFrame::OnStatusStackEmpty() {
  if (IsCloseRequested()) CallAfter([this] { Close(); });
}

void CMainFrame::TrackNormalRect() {
  if (!IsMaximized() && !IsIconized() && !IsFullScreen() && IsShown()) m_normalRect = GetRect();
}

void CMainFrame::GetPlacement(WINDOWPLACEMENT& p) const {
  p = WINDOWPLACEMENT();
  p.flags = 0;
  p.showCmd = IsIconized() ? kShowMinimized : IsMaximized() ? kShowMaximized : kShowNormal;
  p.minX = p.minY = p.maxX = p.maxY = -1;
  const wxRect r = m_normalRect.IsEmpty() ? GetRect() : m_normalRect;
  p.left = r.x;
  p.top = r.y;
  p.right = r.x + r.width;
  p.bottom = r.y + r.height;
}

void CMainFrame::ApplyPlacement(const WINDOWPLACEMENT& p) {
  wxRect r(p.left, p.top, p.right - p.left, p.bottom - p.top);
  // A placement from another screen layout is moved onto a display.
  const int display = wxDisplay::GetFromPoint(r.GetTopLeft());
  const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
  r.width = std::clamp(r.width, kMinFrameSize.x, std::max(kMinFrameSize.x, area.width));
  r.height = std::clamp(r.height, kMinFrameSize.y, std::max(kMinFrameSize.y, area.height));
  r.x = std::clamp(r.x, area.x, std::max(area.x, area.GetRight() + 1 - r.width));
  r.y = std::clamp(r.y, area.y, std::max(area.y, area.GetBottom() + 1 - r.height));
  PlaceWindow(r);
  if (p.showCmd == kShowMaximized) Maximize(true);
  if (p.showCmd == kShowMinimized) Iconize(true);
}

void CMainFrame::ComeForwardForHandOver() {
  // A show over the whole screen stays in front, with the keyboard; the
  // files open behind it.
  if (GetFullScreenWindow(this)) return;
  if (IsIconized()) Iconize(false);
  if (IsMaximized()) Maximize(false);
  Show();
  Raise();
}

void CMainFrame::CentreOnFirstStart() {
  const int display = wxDisplay::GetFromWindow(this);
  const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
  wxRect r(GetSize());
  r.width = std::min(r.width, area.width);
  r.height = std::min(r.height, area.height);
  r.x = area.x + (area.width - r.width) / 2;
  r.y = area.y + (area.height - r.height) / 2;
  PlaceWindow(r);
}

void CMainFrame::PlaceWindow(const wxRect& r) {
  SetSize(r);
  m_normalRect = r;
  // A window manager places a window as it first maps it, whatever position
  // the window asked for before: the position is asked for again once the
  // window is shown.
  m_pendingPlacement = IsShownOnScreen() ? wxRect() : r;
  m_placementDeadline = 0;
}

void CMainFrame::KeepPendingPlacement() {
  if (m_pendingPlacement.IsEmpty() || !IsShownOnScreen()) return;
  // The window manager places the window as it maps it, and adds its frame
  // a moment later: for the first second the placement is asked for again
  // whenever the window's rectangle differs from it.
  const wxLongLong now = wxGetLocalTimeMillis();
  if (m_placementDeadline == 0) m_placementDeadline = now + 1000;
  if (now > m_placementDeadline || IsMaximized() || IsIconized() || IsFullScreen()) {
    m_pendingPlacement = wxRect();
    return;
  }
  const wxRect wanted = m_pendingPlacement;
  if (GetRect() != wanted) CallAfter([this, wanted] {
      if (!m_pendingPlacement.IsEmpty() && GetRect() != wanted) SetSize(wanted);
    });
}

void CMainFrame::SaveSettings() {
  WINDOWPLACEMENT placement;
  GetPlacement(placement);
  WriteWindowPlacement(placement, "Main Frame", "Placement");
  WriteProfileInt("Main Frame", "Current Tool", m_nCurrentTool < 0 ? -1 : CommandNumber(m_nCurrentTool));
  WriteProfileInt("Main Frame", "Show Toolbar", m_bShowToolbar ? 1 : 0);
}
