/*
 * Builds the concrete task-pane pages and the document list that one of them holds. Each page
 * overrides the collapsed, expanded and least heights that feed the bar's layout, and overrides
 * MoveTo to place its child windows once the bar has moved it. CDialogHostPage shows one child
 * panel in a clipping viewport that scrolls by wheel, scroll bar or offset; CEffectPage passes its
 * effect panel through it. CFoldersPage sizes a tree to the page, and CAnimationPage pairs a
 * toolbar with a frame list for the current document. CDocumentsPage shows a background-fill
 * colour area above a CDocumentListCtrl, whose rows fade in on hover and can close their
 * documents. The background colour is read and written through two file-wide function objects
 * shared by every documents page.
 */
#include "shell/TaskPanePages.h"

#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/scrolbar.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include <algorithm>
#include <functional>

#include "resources/CommandIds.h"
#include "shell/ColorChooser.h"
#include "shell/CommandToolBar.h"
#include "shell/DeviceDrawing.h"
#include "shell/FrameListCtrl.h"
#include "shell/UiTheme.h"

namespace {

// Below this the toolkit cannot fit a scroll bar's parts: the list then scrolls by wheel and keys only.
constexpr int kMinScrollBarHeight = 48;
// Scroll bars need four times this width in a hosted page and twice this width in the document
// list.
constexpr int kMinScrollBarWidth = 16;

constexpr int kHoverTimerId = 1001;
constexpr int kHoverTimerMs = 30;
// Thumbnails sit in a 32-pixel square with 4 pixels on each side, so row text starts at 40.
constexpr int kThumbSide = 32;
constexpr int kTextLeft = kThumbSide + 2 * 4;

void FillRect(wxDC& dc, const wxRect& r, const wxColour& colour) {
  if (r.width <= 0 || r.height <= 0) return;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(colour));
  dc.DrawRectangle(r);
}

// A one-pixel outline drawn just inside r.
void FrameRect(wxDC& dc, const wxRect& r, const wxColour& colour) {
  FillRect(dc, wxRect(r.x, r.y, r.width, 1), colour);
  FillRect(dc, wxRect(r.x, r.GetBottom(), r.width, 1), colour);
  FillRect(dc, wxRect(r.x, r.y, 1, r.height), colour);
  FillRect(dc, wxRect(r.GetRight(), r.y, 1, r.height), colour);
}

// Sends a command to the top-level window, as a menu item would.
void SendCommand(wxWindow* from, int command) {
  // The command goes synchronously to the top-level window's handler, as a menu pick would. With
  // no window or no top-level parent, nothing is sent.
  wxWindow* top = from ? wxGetTopLevelParent(from) : nullptr;
  if (!top) return;
  wxCommandEvent event(wxEVT_MENU, command);
  event.SetEventObject(top);
  top->GetEventHandler()->ProcessEvent(event);
}

// Empty until SetBackgroundColorAccess is called. Until then reads fall back to white and writes
// are dropped.
std::function<RGBQUAD()> g_getBackground;
std::function<void(RGBQUAD)> g_setBackground;

// In DrawCloseGlyph, '1' cells take the glyph colour, '2' cells the halftone, and '.' cells are
// left alone.
constexpr const char* kCloseGlyph[8] = {"12....21", "212..212", ".212212.", "..2112..",
                                        "..2112..", ".212212.", "212..212", "12....21"};

// A vertical scroll bar of the page, hidden until placed, that scrolls it
// to the position the user drags or clicks to.
wxScrollBar* MakePageScrollBar(wxWindow* page, int width, std::function<void(int)> scrollTo) {
  auto* bar = new wxScrollBar;
  // The bar is hidden before Create so it does not appear before it is placed. Both the
  // end-of-scroll event and live thumb tracking call scrollTo.
  bar->Hide();
  bar->Create(page, wxID_ANY, wxPoint(0, 0), wxSize(width, 100), wxSB_VERTICAL);
  bar->Bind(wxEVT_SCROLL_CHANGED, [scrollTo](wxScrollEvent& e) { scrollTo(e.GetPosition()); });
  bar->Bind(wxEVT_SCROLL_THUMBTRACK, [scrollTo](wxScrollEvent& e) { scrollTo(e.GetPosition()); });
  return bar;
}

}  // namespace

// --- dialog host -----------------------------------------------------------------

wxWindow* CDialogHostPage::GetChildParent() {
  // The viewport is made lazily, once the page window exists, and sits just below the header
  // inside the border. Before that, children are parented to the page itself.
  if (!m_viewport && GetHandle()) {
    m_viewport = new wxWindow(this, wxID_ANY, wxPoint(1, 1 + kTaskPaneHeaderHeight), wxSize(1, 1),
                              wxBORDER_NONE | wxCLIP_CHILDREN, "viewport");
    m_viewport->SetBackgroundColour(GetBodyColor());
    m_viewport->Hide();
    m_viewport->Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& e) {
      // One notch scrolls three lines: a 120-unit rotation with delta 120 moves 3 * kLineStep up.
      const int notches = e.GetWheelRotation() / std::max(1, e.GetWheelDelta());
      ScrollTo(m_scroll - notches * 3 * kLineStep);
    });
  }
  return m_viewport ? m_viewport : this;
}

void CDialogHostPage::SetChild(wxWindow* child) {
  if (m_child) {
    // The outgoing child gets back its original size at the origin before it is hidden, undoing
    // the stretch and the scroll offset.
    m_child->SetSize(0, 0, m_childSize.x, m_childSize.y);
    m_child->Hide();
  }
  m_child = child;
  m_bFocusPending = false;
  m_childSize = child ? child->GetSize() : wxSize(0, 0);
  // Focus requests and scrolling belong to the old child and are reset. The new child is moved
  // into the viewport, and the layout is redone because the expanded height follows the child's
  // height.
  m_scroll = 0;
  if (child) {
    wxWindow* parent = GetChildParent();
    if (child->GetParent() != parent) child->Reparent(parent);
  }
  PlaceChild();
  RequestLayout();
}

int CDialogHostPage::ViewportHeight() const { return GetChildArea().height; }

int CDialogHostPage::GetChildScrollRange() const {
  // A child 400 pixels tall in a 250-pixel viewport can scroll 150.
  return m_child ? std::max(0, m_childSize.y - ViewportHeight()) : 0;
}

void CDialogHostPage::PlaceChild() {
  // Without both a child and a viewport, nothing is shown.
  if (!m_child || !m_viewport) {
    if (m_viewport) m_viewport->Hide();
    if (m_scrollBar) m_scrollBar->Hide();
    return;
  }
  const wxRect area = GetChildArea();
  const int range = GetChildScrollRange();
  // The viewport may have grown since the last scroll, so the offset is clamped to the new range.
  m_scroll = std::clamp(m_scroll, 0, range);
  // The bar shows only where the toolkit can fit its parts (not while the page
  // slides open or shut); the wheel and the focus scroll without it.
  const bool bar = range > 0 && area.height >= kMinScrollBarHeight && area.width >= 4 * kMinScrollBarWidth;
  int barWidth = 0;
  if (bar) {
    barWidth = std::max(1, wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this));
    if (!m_scrollBar) m_scrollBar = MakePageScrollBar(this, barWidth, [this](int position) { ScrollTo(position); });
    m_scrollBar->SetSize(area.GetRight() + 1 - barWidth, area.y, barWidth, area.height);
    // The thumb spans the viewport out of the child's full height. A page step is one line less
    // than the viewport, at least 1.
    m_scrollBar->SetScrollbar(m_scroll, area.height, m_childSize.y, std::max(1, area.height - kLineStep));
    m_scrollBar->Show();
  } else if (m_scrollBar) {
    m_scrollBar->Hide();
  }
  // The viewport is only sized and shown with a positive area; a page sliding to its header hides
  // it.
  const bool shown = area.width > 0 && area.height > 0;
  if (shown) m_viewport->SetSize(area.x, area.y, area.width - barWidth, area.height);
  m_viewport->Show(shown);
  // The child keeps its height (the viewport clips it): squeezed, its
  // controls would get negative sizes. It takes the viewport's width, never
  // less than its own.
  m_child->SetSize(0, -m_scroll, std::max(area.width - barWidth, m_childSize.x), m_childSize.y);
  m_child->Show();
  // A focus request waits until the child is really on screen; each placement tries again.
  TakePendingFocus();
}

void CDialogHostPage::FocusChildWhenShown() {
  // A request without a child is dropped. If the child is not yet visible, PlaceChild takes the
  // focus later.
  m_bFocusPending = m_child != nullptr;
  TakePendingFocus();
}

void CDialogHostPage::TakePendingFocus() {
  if (!m_bFocusPending || !m_child || !m_child->IsShownOnScreen()) return;
  m_bFocusPending = false;
  m_child->SetFocus();
}

void CDialogHostPage::ScrollTo(int position) {
  // The offset is clamped to 0 to the scroll range. The child moves up by it, and the bar thumb
  // follows only while the bar is shown.
  const int pos = std::clamp(position, 0, GetChildScrollRange());
  if (pos == m_scroll) return;
  m_scroll = pos;
  if (m_scrollBar && m_scrollBar->IsShown()) m_scrollBar->SetThumbPosition(pos);
  if (m_child) m_child->Move(0, -m_scroll);
}

int CDialogHostPage::GetExpandedHeight() const {
  if (!m_child) return GetCollapsedHeight();
  // The 2 covers the one-pixel border above and below the child area.
  return kTaskPaneHeaderHeight + m_childSize.y + 2;
}

void CDialogHostPage::MoveTo(int top, int height) {
  CTaskPanePage::MoveTo(top, height);
  // The child area comes from the new client size, so the child is placed after the base move.
  PlaceChild();
}

void CPrintPage::SetPageNumber(int page, int count) {
  // For example, page 2 of 5 reads "Print (Page 2 of 5)".
  SetHeaderText(wxString::Format("Print (Page %d of %d)", page, count));
  Refresh();
}

void CEffectPage::SetEffect(const wxString& name, wxWindow* panel, std::function<void()> close) {
  // An open panel is closed first, so its close callback runs and it is destroyed before the new
  // one takes its place.
  if (m_panel) CloseEffect();
  m_panel = panel;
  m_close = std::move(close);
  SetHeaderText(name);
  SetChild(panel);
}

void CEffectPage::CloseEffect() {
  if (!m_panel) return;
  wxWindow* panel = m_panel;
  // m_panel is cleared first, so a nested CloseEffect returns at once. SetChild(nullptr) restores
  // and hides the panel before it is destroyed.
  m_panel = nullptr;
  SetChild(nullptr);
  panel->Destroy();
  SetHeaderText(GetCaption());
  // The callback is moved out of m_close before it runs.
  if (auto close = std::move(m_close)) close();
}

// --- folders ---------------------------------------------------------------------

void CFoldersPage::SetTree(wxWindow* tree) {
  m_tree = tree;
  PlaceTree();
  RequestLayout();
}

// A tree too small for its scroll bars (while the page opens or closes) is
// hidden rather than squeezed.
void CFoldersPage::PlaceTree() {
  if (!m_tree) return;
  const wxRect rect = TreeRect();
  // The tree is shown only when both sides reach kMinTreeSize.
  const bool fits = rect.width >= kMinTreeSize && rect.height >= kMinTreeSize;
  if (fits) m_tree->SetSize(rect);
  m_tree->Show(fits);
}

wxRect CFoldersPage::TreeRect() const {
  wxRect r = GetChildArea();
  // Leaves a 4-pixel gap below the header; the height never goes below 0.
  r.y += 4;
  r.height = std::max(0, r.height - 4);
  return r;
}

int CFoldersPage::GetExpandedHeight() const {
  if (IsCollapsed()) return GetCollapsedHeight();
  // All of the pane's height within its margins (the bar shares it out; a
  // page shown beside this one would get its part).
  const wxWindow* bar = GetParent();
  // With a 600-pixel bar client this wants 580. Other pages shown beside it reduce its share in
  // the layout.
  const int pane = bar ? bar->GetClientSize().y - 2 * kTaskPaneMargin : 0;
  return std::max(pane, GetCollapsedHeight());
}

void CFoldersPage::MoveTo(int top, int height) {
  CTaskPanePage::MoveTo(top, height);
  PlaceTree();
}

// --- animation -------------------------------------------------------------------

bool CAnimationPage::CreatePage(int x, int y, int width, int, wxWindow* parent, bool) {
  // The requested height and shown flag are ignored. The page is created hidden at its collapsed
  // height, which is 0 while hidden, so the list starts at its 1 x 1 minimum.
  if (!CTaskPanePage::CreatePage(x, y, width, GetCollapsedHeight(), parent, false)) return false;
  const wxRect area = GetChildArea();
  m_toolbar = new CCommandToolBar(this, wxID_ANY);
  m_toolbar->SetSize(area.x, area.y, area.width, kToolbarHeight);
  m_toolbar->LoadButtons(IDR_ANIMATION_TOOLBAR);
  m_list = new CFrameListCtrl(this, 1001, wxPoint(area.x, area.y + kToolbarHeight),
                              wxSize(std::max(1, area.width), std::max(1, area.height - kToolbarHeight)));
  // The list reports a drop position, the document moves its frames, and the list is refreshed
  // from the result.
  m_list->SetMoveCallback([this](int insertAt) {
    if (IPaneDocument* pane = Pane()) {
      pane->MovePaneFrames(insertAt);
      RefreshFrames();
    }
  });
  m_list->SetActivateCallback([this](int index) {
    // ID_STOP goes to the top-level window before the current frame changes.
    SendCommand(this, ID_STOP);
    if (IPaneDocument* pane = Pane()) pane->SetPaneCurrentFrame(index);
  });
  // A change in the list's content height changes this page's expanded height, so the bar lays out
  // again.
  m_list->SetHeightCallback([this] { RequestLayout(); });
  return true;
}

// Null when there is no document or it does not implement IPaneDocument.
IPaneDocument* CAnimationPage::Pane() const { return dynamic_cast<IPaneDocument*>(m_document); }

void CAnimationPage::SetDocument(wxDocument* document) {
  // The list drops the old document's frames before the switch.
  if (document != m_document && m_list) m_list->SetFrames(0, 0, nullptr);
  m_document = document;
  RefreshFrames();
  IPaneDocument* pane = Pane();
  const std::vector<CAnimFrame>* frames = pane ? pane->GetPaneFrames() : nullptr;
  // The page shows only for documents with more than one frame.
  ShowPage(frames && frames->size() > 1);
}

void CAnimationPage::RefreshFrames() {
  if (!m_list) return;
  IPaneDocument* pane = Pane();
  if (pane) {
    int width = 0, height = 0;
    pane->GetPaneCanvasSize(width, height);
    // The canvas of a document of pages follows its current page: the list's
    // thumbnails keep the first page's shape whichever page is current.
    if (const std::vector<CAnimFrame>* frames = pane->GetPaneFrames(); frames && !frames->empty() &&
                                                                       frames->front().m_bPage) {
      const Rect first = frames->front().GetContentRect();
      if (!first.IsEmpty()) {
        width = first.Width();
        height = first.Height();
      }
    }
    CFrameListModel& model = m_list->GetModel();
    // Unchanged frames and canvas size keep the list's state; anything else reloads it.
    if (model.GetFrames() == pane->GetPaneFrames() && model.GetCanvasWidth() == width &&
        model.GetCanvasHeight() == height)
      m_list->FramesChanged();  // the same document: keep the anchor and the scroll position
    else
      m_list->SetFrames(width, height, pane->GetPaneFrames());
  } else {
    m_list->SetFrames(0, 0, nullptr);
  }
}

void CAnimationPage::ShowPage(bool shown) {
  IPaneDocument* pane = Pane();
  const std::vector<CAnimFrame>* frames = pane ? pane->GetPaneFrames() : nullptr;
  // The page is forced hidden unless the document has at least two frames, whatever the caller
  // asks.
  if (!frames || frames->size() <= 1) shown = false;
  CTaskPanePage::ShowPage(shown);
}

int CAnimationPage::GetCollapsedHeight() const {
  // A collapsed page keeps its toolbar visible below the header.
  return IsPageShown() ? kTaskPaneHeaderHeight + kToolbarHeight + 2 : 0;
}

int CAnimationPage::GetExpandedHeight() const {
  const int h = m_list ? m_list->GetContentHeight() : 0;
  // An empty list makes the expanded height equal the collapsed one.
  return h == 0 ? GetCollapsedHeight() : kTaskPaneHeaderHeight + kToolbarHeight + h + 2;
}

void CAnimationPage::MoveTo(int top, int height) {
  CTaskPanePage::MoveTo(top, height);
  const wxRect area = GetChildArea();
  if (m_toolbar) m_toolbar->SetSize(area.x, area.y, area.width, kToolbarHeight);
  // The toolbar takes the top of the child area and the list fills the rest, never below 0 high.
  if (m_list)
    m_list->SetSize(area.x, area.y + kToolbarHeight, area.width, std::max(0, area.height - kToolbarHeight));
}

// --- documents list --------------------------------------------------------------

void DrawCloseGlyph(wxDC& dc, int x, int y, const wxColour& glyph, const wxColour& halftone) {
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      const char code = kCloseGlyph[r][c];
      if (code == '1')
        SetPixelV(dc, x + c, y + r, glyph);
      else if (code == '2')
        SetPixelV(dc, x + c, y + r, halftone);
    }
}

CDocumentListCtrl::CDocumentListCtrl(wxWindow* parent, wxWindowID id) : m_timer(this, kHoverTimerId) {
  Create(parent, id, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN, "documentlist");
  const wxFont font = ThemeFont();
  int w = 0, h = 0;
  GetTextExtent("Ag", &w, &h, nullptr, nullptr, &font);
  // A row is at least 36 pixels, the thumbnail plus 2 above and below, or text height + 6 if that
  // is more.
  m_rowHeight = std::max(kThumbSide + 2 * 2, h + 6);
  Bind(wxEVT_MOTION, [this](wxMouseEvent& e) { MouseMove(e.GetPosition()); });
  Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent&) { MouseLeave(); });
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { MouseDown(e.GetPosition()); });
  Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) { MouseDown(e.GetPosition()); });
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) { MouseUp(e.GetPosition()); });
  // Losing capture cancels a pending close press and recomputes the hover.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
    m_pressed = -1;
    m_pressedDocument = nullptr;
    TrackPointer();
  });
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    // The timer runs only while some row's hover level is still moving.
    if (!HoverStep()) m_timer.Stop();
  }, kHoverTimerId);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    UpdateScrollBar();
    // After a resize, the scroll bar is rebuilt and the active row is scrolled back into view.
    ShowRow(m_active);  // the active document stays in sight
    TrackPointer();
    Refresh();
  });
  Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& e) {
    const int notches = e.GetWheelRotation() / std::max(1, e.GetWheelDelta());
    // One wheel notch scrolls one row.
    ScrollTo(m_scroll - notches * m_rowHeight);
  });
}

CDocumentListCtrl::~CDocumentListCtrl() { m_timer.Stop(); }

void CDocumentListCtrl::AddDocument(wxDocument* document) {
  // A new row starts unhovered. TrackPointer starts its fade if the pointer is already over it.
  m_rows.push_back({document, 0, 0});
  UpdateScrollBar();
  Refresh();
  TrackPointer();
}

void CDocumentListCtrl::RemoveDocument(wxDocument* document) {
  const int index = FindRow(document);
  if (index < 0) return;
  m_rows.erase(m_rows.begin() + index);
  // The active index follows the rows that moved up. A pending close press on the removed document
  // is cancelled.
  if (m_active == index)
    m_active = -1;
  else if (m_active > index)
    --m_active;
  if (m_pressedDocument == document) {
    m_pressed = -1;
    m_pressedDocument = nullptr;
  }
  UpdateScrollBar();
  Refresh();
  TrackPointer();  // the rows below moved up under the pointer
}

void CDocumentListCtrl::SetActiveRow(int index) {
  // No range check here: -1 clears the active row, and ShowRow ignores indices out of range.
  m_active = index;
  ShowRow(index);
  Refresh(false);
}

void CDocumentListCtrl::ShowRow(int index) {
  if (index < 0 || index >= GetRowCount()) return;
  // Scrolls as little as needed. With 36-pixel rows, a 100-pixel client and scroll 0, row 3 (top
  // 108) needs 108 + 36 - 100 = 44.
  const int top = index * m_rowHeight, height = GetClientSize().y;
  if (top < m_scroll)
    ScrollTo(top);
  else if (top + m_rowHeight > m_scroll + height)
    ScrollTo(top + m_rowHeight - height);
}

void CDocumentListCtrl::SetClosable(bool closable) {
  m_closable = closable;
  Refresh(false);
}

wxDocument* CDocumentListCtrl::GetDocument(int index) const {
  if (index < 0 || index >= GetRowCount()) return nullptr;
  return m_rows[static_cast<std::size_t>(index)].document;
}

int CDocumentListCtrl::FindRow(const wxDocument* document) const {
  for (int i = 0; i < GetRowCount(); ++i)
    if (m_rows[static_cast<std::size_t>(i)].document == document) return i;
  return -1;
}

int CDocumentListCtrl::HitTestRow(const wxPoint& point) const {
  if (!wxRect(GetClientSize()).Contains(point)) return -1;
  // With scroll 44 and 36-pixel rows, a point at y 50 falls in row (50 + 44) / 36 = 2. Points
  // outside the client area or below the last row give -1.
  const int index = (point.y + m_scroll) / m_rowHeight;
  return index < GetRowCount() ? index : -1;
}

wxRect CDocumentListCtrl::GetRowRect(int index) const {
  if (index < 0 || index >= GetRowCount()) return {};
  int width = GetClientSize().x;
  // A visible scroll bar covers the rows' right end, so rows stop at its edge.
  if (m_scrollBar && m_scrollBar->IsShown()) width -= m_scrollBar->GetSize().x;
  return wxRect(0, index * m_rowHeight - m_scroll, width, m_rowHeight);
}

wxRect CDocumentListCtrl::GetCloseRect(int index) const {
  const wxRect row = GetRowRect(index);
  if (row.IsEmpty()) return {};
  // The 8 x 8 glyph sits 4 pixels from the row's right end, vertically centred. The hit area is
  // inflated by 2 to 12 x 12.
  wxRect glyph(row.GetRight() + 1 - 4 - 8, row.y + (m_rowHeight - 8) / 2, 8, 8);
  return glyph.Inflate(2);
}

void CDocumentListCtrl::UpdateScrollBar() {
  const wxSize client = GetClientSize();
  const int total = GetTotalHeight();
  // The bar appears only when the rows overflow and the list is at least 48 high and 32 wide.
  // Otherwise scrolling resets to the top.
  if (total <= client.y || client.y < kMinScrollBarHeight || client.x < 2 * kMinScrollBarWidth) {
    m_scroll = 0;
    if (m_scrollBar && m_scrollBar->IsShown()) m_scrollBar->Hide();
    return;
  }
  const int barWidth = std::max(1, wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this));
  if (!m_scrollBar) m_scrollBar = MakePageScrollBar(this, barWidth, [this](int position) { ScrollTo(position); });
  m_scroll = std::clamp(m_scroll, 0, total - client.y);
  m_scrollBar->SetSize(client.x - barWidth, 0, barWidth, client.y);
  // Thumb and page both equal the visible height, out of the rows' total height.
  m_scrollBar->SetScrollbar(m_scroll, client.y, total, client.y);
  m_scrollBar->Show();
}

void CDocumentListCtrl::ScrollTo(int position) {
  const int maximum = GetTotalHeight() - GetClientSize().y;
  // When the rows fit, the offset stays 0.
  const int pos = maximum < 0 ? 0 : std::clamp(position, 0, maximum);
  if (pos == m_scroll) return;
  m_scroll = pos;
  if (m_scrollBar && m_scrollBar->IsShown()) m_scrollBar->SetThumbPosition(pos);
  Refresh(false);
  TrackPointer();  // the rows moved under a pointer that did not
}

void CDocumentListCtrl::PageDown() {
  const int bottom = m_scroll + GetClientSize().y;
  // The last row whose top lies above the view's bottom is scrolled to the top, and the view never
  // scrolls back up. With scroll 0, a 100-pixel view and 36-pixel rows, row 2 at 72 moves to the
  // top.
  for (int i = GetRowCount() - 1; i >= 0; --i) {
    const int top = i * m_rowHeight;
    if (top < bottom) {
      ScrollTo(std::max(top, m_scroll));
      return;
    }
  }
}

void CDocumentListCtrl::MouseMove(const wxPoint& point) {
  // The scroll bar covers the rows' right end: over it no row is hovered.
  const bool onBar = m_scrollBar && m_scrollBar->IsShown() && m_scrollBar->GetRect().Contains(point);
  const int hit = onBar ? -1 : HitTestRow(point);
  bool changed = false;
  for (int i = 0; i < GetRowCount(); ++i) {
    Row& row = m_rows[static_cast<std::size_t>(i)];
    // Only the hit row aims at full hover; every other row fades out. HoverStep moves the levels.
    const int target = i == hit ? kHoverMax : 0;
    if (row.target != target) {
      row.target = target;
      changed = true;
    }
  }
  if (changed && !m_timer.IsRunning()) m_timer.Start(kHoverTimerMs);
}

void CDocumentListCtrl::MouseLeave() {
  // During a close press, the pressed row keeps its hover when the pointer leaves.
  if (m_pressed >= 0) return;
  MouseMove(wxPoint(-1, -1));
}

void CDocumentListCtrl::TrackPointer() {
  if (m_pressed >= 0 || !GetHandle()) return;
  // Only a pointer over the list's visible part hovers a row; one over a window
  // in front of it (a question, a menu) hovers none.
  const wxPoint screen = wxGetMousePosition();
  bool over = IsShownOnScreen() && wxFindWindowAtPoint(screen) == this;
  // Every ancestor up to the top-level window must contain the point, so a part of the list
  // clipped by a smaller parent hovers no row.
  for (wxWindow* w = this; over && w && !w->IsTopLevel(); w = w->GetParent())
    over = w->GetScreenRect().Contains(screen);
  MouseMove(over ? ScreenToClient(screen) : wxPoint(-1, -1));
}

bool CDocumentListCtrl::HoverStep() {
  bool moved = false;
  for (auto& row : m_rows) {
    // Each tick moves every level one unit towards its target and repaints only if something
    // changed.
    if (row.level < row.target) {
      ++row.level;
      moved = true;
    } else if (row.level > row.target) {
      --row.level;
      moved = true;
    }
  }
  if (moved) Refresh(false);
  return moved;
}

void CDocumentListCtrl::MouseDown(const wxPoint& point) {
  const int index = HitTestRow(point);
  if (index < 0) return;
  wxDocument* document = GetDocument(index);
  // A press on the close glyph of a busy document only beeps. Otherwise the press is remembered
  // and the mouse captured until release.
  if (m_closable && GetCloseRect(index).Contains(point)) {
    auto* pane = dynamic_cast<IPaneDocument*>(document);
    if (pane && pane->IsPaneBusy()) {
      wxBell();
    } else {
      if (!HasCapture()) CaptureMouse();
      m_pressed = index;
      m_pressedDocument = document;
    }
  }
  // Any press on a row activates its document, including presses on the close glyph and
  // double-clicks.
  if (m_activate) m_activate(document);
}

void CDocumentListCtrl::MouseUp(const wxPoint& point) {
  if (m_pressed < 0) return;
  wxDocument* document = m_pressedDocument;
  m_pressed = -1;
  m_pressedDocument = nullptr;
  if (HasCapture()) ReleaseMouse();
  // Released away from the list, no leave event follows.
  TrackPointer();
  // The row is found again by its document: rows may have shifted while the
  // button was down (a document closed meanwhile).
  const int index = FindRow(document);
  // The document closes only if the button is released over the same row's close glyph.
  if (index < 0 || !m_closable || HitTestRow(point) != index || !GetCloseRect(index).Contains(point)) return;
  // OnSaveModified may ask the user; a false answer cancels the close.
  if (!document->OnSaveModified()) return;
  if (FindRow(document) < 0) return;  // gone while the question was up
  if (wxDocManager* manager = document->GetDocumentManager())
    manager->CloseDocument(document, true);
  else
    document->DeleteAllViews();
  // The document now at the same place, or the last one.
  if (FindRow(document) >= 0) return;  // not closed
  if (GetRowCount() == 0) return;
  // The document that moved into the closed row's place is activated, or the last one. Closing row
  // 1 of 3 activates the former row 2, and closing row 2 of 3 activates row 1.
  if (m_activate) m_activate(GetDocument(std::min(index, GetRowCount() - 1)));
}

wxColour CDocumentListCtrl::GetPaintBackground() const { return ThemeColour(wxSYS_COLOUR_WINDOW); }

void CDocumentListCtrl::Render(wxDC& dc) {
  dc.SetFont(ThemeFont());
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  for (int i = 0; i < GetRowCount(); ++i) {
    const wxRect rect = GetRowRect(i);
    // Rows wholly above or below the visible part are skipped.
    if (rect.GetBottom() < 0 || rect.y > GetRenderSize().y) continue;
    DrawRow(dc, m_rows[static_cast<std::size_t>(i)], rect, i == m_active);
  }
}

void CDocumentListCtrl::DrawRow(wxDC& dc, const Row& row, const wxRect& rect, bool active) {
  const wxColour window = ThemeColour(wxSYS_COLOUR_WINDOW);
  // The active fill is 80% of the way from the window colour to the highlight.
  const wxColour selectedBase = BlendColor(window, ThemeColour(wxSYS_COLOUR_HIGHLIGHT), 0.8);
  wxColour fill, text, glyph;
  if (active) {
    fill = selectedBase;
    text = glyph = ThemeColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
  } else {
    // Hover level 10 fills an inactive row halfway to the active fill and takes its close glyph
    // fully to the highlight text colour.
    fill = BlendColor(window, selectedBase, row.level / 20.0);
    text = ThemeColour(wxSYS_COLOUR_WINDOWTEXT);
    glyph = BlendColor(fill, ThemeColour(wxSYS_COLOUR_HIGHLIGHTTEXT), row.level / 10.0);
  }
  FillRect(dc, rect, fill);
  dc.SetTextForeground(text);
  // The text runs from the thumbnail's right edge and leaves 16 pixels for the close glyph.
  const wxRect textRect(rect.x + kTextLeft, rect.y, std::max(0, rect.width - kTextLeft - 16), rect.height);
  const wxString title = row.document ? row.document->GetUserReadableName() : wxString();
  dc.DrawLabel(wxControl::Ellipsize(title, dc, wxELLIPSIZE_END, textRect.width), textRect,
               wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
  if (m_closable)
    DrawCloseGlyph(dc, rect.GetRight() + 1 - 12, rect.y + (rect.height - 8) / 2, glyph, BlendColor(fill, glyph, 0.5));
  if (auto* pane = dynamic_cast<IPaneDocument*>(row.document)) {
    const CRasterImage& thumb = pane->GetPaneThumbnail();
    if (!thumb.IsEmpty()) {
      const int w = thumb.GetWidth(), h = thumb.GetHeight();
      // The thumbnail is centred in the 32-pixel square at 4 pixels in and 2 down.
      const int x = rect.x + 4 + (kThumbSide - w) / 2, y = rect.y + 2 + (kThumbSide - h) / 2;
      Rect drawing{x, y, x + w, y + h}, target{0, 0, w, h}, source{0, 0, w, h};
      DrawImage(dc, drawing, target, h, thumb, source);
    }
  }
}

// --- documents page --------------------------------------------------------------

void CDocumentsPage::SetBackgroundColorAccess(std::function<RGBQUAD()> get, std::function<void(RGBQUAD)> set) {
  // These accessors are file-wide, so every documents page reads and writes the same colour.
  g_getBackground = std::move(get);
  g_setBackground = std::move(set);
}

RGBQUAD CDocumentsPage::GetBackgroundFill() {
  // Without a getter the fill reads as white.
  if (g_getBackground) return g_getBackground();
  RGBQUAD white;
  white.rgbRed = white.rgbGreen = white.rgbBlue = 255;
  return white;
}

bool CDocumentsPage::CreatePage(int x, int y, int width, int height, wxWindow* parent, bool shown) {
  if (!CTaskPanePage::CreatePage(x, y, width, height, parent, shown)) return false;
  // The list is created once the page window exists. The page's own motion and release handlers
  // drive the fill button and skip on.
  m_list = new CDocumentListCtrl(this, 1001);
  m_list->SetSize(GetListRect());
  Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
    PageMouseMove(e.GetPosition());
    e.Skip();
  });
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
    PageMouseUp(e.GetPosition());
    e.Skip();
  });
  // Losing capture drops the fill button's pressed look.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_fillPressed = m_fillInside = false; });
  return true;
}

void CDocumentsPage::SetActivateCallback(std::function<void(wxDocument*)> activate) {
  if (m_list) m_list->SetActivateCallback(std::move(activate));
}

namespace {

const char* const kFillTitle = "Background Fill Color";

wxString FillRgbText(const RGBQUAD& fill) {
  return wxString::Format("RGB: (%d, %d, %d)", fill.rgbRed, fill.rgbGreen, fill.rgbBlue);
}

wxString FillHtmlText(const RGBQUAD& fill) {
  return wxString::Format("HTML: #%02X%02X%02X", fill.rgbRed, fill.rgbGreen, fill.rgbBlue);
}

}  // namespace

int CDocumentsPage::GetColorAreaHeight() const {
  if (m_printMode) return 0;
  // Before the window exists, text cannot be measured, so the fixed height is used.
  if (!GetHandle()) return kColorAreaHeight;
  const wxFont font = CaptionFont();
  int w = 0, h = 0, lines = 0;
  GetTextExtent(kFillTitle, &w, &h, nullptr, nullptr, &font);
  lines += std::max(12, h);
  GetTextExtent(FillRgbText(GetBackgroundFill()), &w, &h, nullptr, nullptr, &font);
  lines += h;
  GetTextExtent(FillHtmlText(GetBackgroundFill()), &w, &h, nullptr, nullptr, &font);
  lines += h;
  // Three above the lines; below them five, the last two the gradient line's.
  return std::max(kColorAreaHeight, 3 + lines + 5);
}

wxRect CDocumentsPage::GetColorAreaRect() const {
  if (m_printMode) return {};
  wxRect r(GetClientSize());
  r.Deflate(1);
  // The area starts just below the header, inside the one-pixel border.
  return wxRect(r.x, r.y + kTaskPaneHeaderHeight, r.width, GetColorAreaHeight());
}

CDocumentsPage::COLOR_AREA_LINES CDocumentsPage::GetColorAreaLines() const {
  COLOR_AREA_LINES lines;
  const wxRect area = GetColorAreaRect();
  if (area.IsEmpty()) return lines;
  const wxFont font = CaptionFont();
  const RGBQUAD fill = GetBackgroundFill();
  const wxString texts[3] = {kFillTitle, FillRgbText(fill), FillHtmlText(fill)};
  int widths[3] = {0, 0, 0};
  int y = area.y + 3;
  for (int i = 0; i < 3; ++i) {
    GetTextExtent(texts[i], &widths[i], &lines.heights[i], nullptr, nullptr, &font);
    if (i == 0) lines.heights[0] = std::max(12, lines.heights[0]);
    lines.tops[i] = y;
    y += lines.heights[i];
  }
  // The text column starts 12 pixels right of the swatch's inner edge and
  // ends 3 pixels inside the area; the button takes 16 pixels at its end.
  lines.left = area.x + 8 + kSwatchSize - 2 + 12;
  const int room = area.GetRight() + 1 - 3 - lines.left - 16;
  // The button shares the title line when the title fits beside it, or when the HTML line would
  // not fit either. Otherwise it moves to the HTML line.
  lines.buttonLine = widths[0] <= room || widths[2] > room ? 0 : 2;
  return lines;
}

wxRect CDocumentsPage::GetListRect() const {
  const wxSize client = GetClientSize();
  const int top = 1 + kTaskPaneHeaderHeight + (m_printMode ? 4 : GetColorAreaHeight());
  // The list sits below the colour area, or below a 4-pixel gap in print mode, with a 5-pixel
  // margin at the bottom.
  return wxRect(1, top, std::max(0, client.x - 2), std::max(0, client.y - 5 - top));
}

int CDocumentsPage::GetCollapsedHeight() const {
  int height = CTaskPanePage::GetCollapsedHeight();
  if (height > 0) {
    // A collapsed page still shows one row plus 4 pixels when there are documents, and keeps its
    // colour area. A hidden page stays at 0.
    if (m_list && m_list->GetRowCount() > 0) height += m_list->GetRowHeight() + 4;
    height += m_printMode ? 4 : GetColorAreaHeight();
  }
  return height;
}

int CDocumentsPage::GetExpandedHeight() const {
  if (!m_list || m_list->GetRowCount() == 0) return GetCollapsedHeight();
  const int total = m_list->GetTotalHeight();
  // These sums match GetListRect: 1 + header + the 4-pixel gap + 5 gives 10 in print mode, and 1 +
  // header + colour area + 5 gives 6 otherwise.
  return m_printMode ? total + kTaskPaneHeaderHeight + 10
                     : total + kTaskPaneHeaderHeight + GetColorAreaHeight() + 6;
}

int CDocumentsPage::GetLeastHeight() const {
  if (!m_list || m_list->GetRowCount() == 0) return 0;
  const int rows = std::min(m_list->GetRowCount(), kLeastRows);
  // The collapsed height already holds one row, so up to kLeastRows rows add rows - 1 more.
  return GetCollapsedHeight() + (rows - 1) * m_list->GetRowHeight();
}

void CDocumentsPage::MoveTo(int top, int height) {
  CTaskPanePage::MoveTo(top, height);
  if (m_list) m_list->SetSize(GetListRect());
}

void CDocumentsPage::SetActiveDocument(wxDocument* document) {
  if (!m_list) return;
  const int index = m_list->FindRow(document);
  // Documents not in the list are ignored.
  if (index >= 0) m_list->SetActiveRow(index);
}

void CDocumentsPage::SetPrintMode(bool printMode) {
  if (printMode == m_printMode) return;
  m_printMode = printMode;
  if (m_list) {
    // Print mode hides the close glyphs and shrinks the colour area to a 4-pixel gap, so the list
    // moves and the layout is redone.
    m_list->SetClosable(!printMode);
    m_list->SetSize(GetListRect());
  }
  if (GetHandle()) Refresh(false);
  RequestLayout();
}

void CDocumentsPage::OnDocumentEvent(wxDocument* document, DOCUMENT_CHANGE event) {
  if (m_list) {
    switch (event) {
      case DOCUMENT_ADDED:
        // A document already listed is not added twice.
        if (m_list->FindRow(document) < 0) m_list->AddDocument(document);
        break;
      case DOCUMENT_CHANGED: {
        const int index = m_list->FindRow(document);
        if (index >= 0) m_list->RefreshRect(m_list->GetRowRect(index));
        break;
      }
      case DOCUMENT_REMOVED:
        m_list->RemoveDocument(document);
        break;
      default:
        break;
    }
  }
  // Every event requests a layout, since the page heights depend on the row count.
  RequestLayout();
}

wxRect CDocumentsPage::GetSwatchHitRect() const {
  const wxRect area = GetColorAreaRect();
  if (area.IsEmpty()) return {};
  // The swatch is centred vertically in the area below a 2-pixel inset at the top.
  return wxRect(area.x + 8, area.y + 2 + (area.GetBottom() + 1 - kSwatchSize - (area.y + 2)) / 2, kSwatchSize,
                kSwatchSize);
}

wxRect CDocumentsPage::GetFillButtonHitRect() const {
  const wxRect area = GetColorAreaRect();
  if (area.IsEmpty()) return {};
  // Two pixels lower than the drawn button.
  const COLOR_AREA_LINES lines = GetColorAreaLines();
  const int line = lines.buttonLine;
  // A 12 x 12 square, 15 pixels from the area's right end, centred on the button line.
  return wxRect(area.GetRight() + 1 - 15, lines.tops[line] + 2 + (lines.heights[line] - 12) / 2, 12, 12);
}

void CDocumentsPage::PageMouseDown(const wxPoint& point) {
  // In print mode there is no colour area, so only the header click applies.
  if (m_printMode) {
    ClickAt(point);
    return;
  }
  if (GetSwatchHitRect().Contains(point)) {
    RGBQUAD colour = GetBackgroundFill();
    // The colour is stored only if the chooser returns a pick.
    if (ChooseColor(this, colour)) {
      if (g_setBackground) g_setBackground(colour);
      Refresh(false);
    }
    return;
  }
  if (!GetFillButtonHitRect().Contains(point)) {
    ClickAt(point);
    return;
  }
  // With no documents, the fill button only beeps.
  if (!m_list || m_list->GetRowCount() == 0) {
    wxBell();
    return;
  }
  m_fillPressed = m_fillInside = true;
  if (GetHandle() && !HasCapture()) CaptureMouse();
  Refresh(false);
}

void CDocumentsPage::PageMouseMove(const wxPoint& point) {
  if (!m_fillPressed) return;
  // Tracking whether the pointer is inside lets the button pop out and back in during the press.
  const bool inside = GetFillButtonHitRect().Contains(point);
  if (inside != m_fillInside) {
    m_fillInside = inside;
    Refresh(false);
  }
}

void CDocumentsPage::PageMouseUp(const wxPoint& point) {
  if (!m_fillPressed) return;
  if (GetHandle() && HasCapture()) ReleaseMouse();
  m_fillPressed = m_fillInside = false;
  Refresh(false);
  // The command is sent only when the button is released inside it and documents remain.
  if (m_list && m_list->GetRowCount() > 0 && GetFillButtonHitRect().Contains(point)) SendCommand(this, ID_FILL_BACKGROUND);
}

void CDocumentsPage::DrawBody(wxDC& dc) {
  if (m_printMode) return;
  const wxRect area = GetColorAreaRect();
  const int l = area.x, t = area.y, r = area.GetRight() + 1, b = area.GetBottom() + 1;
  if (m_list && m_list->GetRowCount() > 0 && r - l > 1) {
    for (int i = 0; i < r - l; ++i) {
      // A two-pixel grey line ramps from 127 at the left to 255 at the right. For 200 columns,
      // column 199 gives 128 + 127 = 255.
      const int g = (i * 128 / (r - l - 1) + 127) & 255;
      FillRect(dc, wxRect(l + i, b - 2, 1, 2), wxColour(g, g, g));
    }
  }
  // The swatch is a framed square whose fill is inset by 2 pixels.
  const wxRect swatch(l + 8, t + (b - 2 - t - kSwatchSize) / 2, kSwatchSize, kSwatchSize);
  FrameRect(dc, swatch, ThemeColour(wxSYS_COLOUR_BTNSHADOW));
  const RGBQUAD fill = GetBackgroundFill();
  FillRect(dc, wxRect(swatch.x + 2, swatch.y + 2, kSwatchSize - 4, kSwatchSize - 4),
           wxColour(fill.rgbRed, fill.rgbGreen, fill.rgbBlue));
  dc.SetFont(CaptionFont());
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.SetTextForeground(ThemeColour(wxSYS_COLOUR_WINDOWTEXT));
  const COLOR_AREA_LINES lines = GetColorAreaLines();
  const wxString texts[3] = {kFillTitle, FillRgbText(fill), FillHtmlText(fill)};
  for (int i = 0; i < 3; ++i) {
    // The line that holds the button leaves 16 pixels for it before ellipsizing.
    const int width = r - 3 - lines.left - (i == lines.buttonLine ? 16 : 0);
    dc.DrawText(wxControl::Ellipsize(texts[i], dc, wxELLIPSIZE_END, std::max(0, width)), lines.left, lines.tops[i]);
  }
  // The fill button: a small paint-bucket square, pushed in while pressed and inside.
  const int shift = m_fillPressed && m_fillInside ? 1 : 0;
  const int line = lines.buttonLine;
  // While pressed with the pointer inside, the button shifts one pixel right and down.
  const wxRect button(r - 15 + shift, lines.tops[line] + (lines.heights[line] - 12) / 2 + shift, 12, 12);
  FrameRect(dc, button, ThemeColour(wxSYS_COLOUR_BTNSHADOW));
  FillRect(dc, wxRect(button.x + 2, button.y + 6, 8, 4), wxColour(fill.rgbRed, fill.rgbGreen, fill.rgbBlue));
  FillRect(dc, wxRect(button.x + 3, button.y + 2, 6, 4), ThemeColour(wxSYS_COLOUR_BTNTEXT));
}
