#include "shell/DocumentTabs.h"

#include <functional>
#include <string_view>

#include "shell/ToolkitWidgets.h"

namespace {

// Sizes kept at most per close-button state; past it they are measured afresh.
constexpr size_t kMaxKeptSizes = 20000;

// Puts a child window's widget into its parent's area at the window's place,
// through the toolkit's public calls: the area's own way of adding a widget
// puts it at the origin, one pixel square; moved away and back, the window
// then tells the area its place and size (it does so only when its place
// changes).
void PutIntoArea(wxWindow* window, _GtkWidget* area) {
  gtk_container_add(area, ToolkitWidget(window));
  const wxPoint place = window->GetPosition();
  window->Move(place.x + 1, place.y);
  window->Move(place);
}

}  // namespace

size_t CDocumentTabArt::CaptionHash::operator()(const wxString& text) const {
  const wxStringCharType* chars = text.wx_str();
  return std::hash<std::basic_string_view<wxStringCharType>>()(
      std::basic_string_view<wxStringCharType>(chars, text.length()));
}

wxAuiTabArt* CDocumentTabArt::Clone() { return new CDocumentTabArt(*this); }

wxSize CDocumentTabArt::GetTabSize(wxDC& dc, wxWindow* wnd, const wxString& caption, const wxBitmapBundle& bitmap,
                                   bool active, int closeButtonState, int* xExtent) {
  // The size depends on the caption, whether the close button shows, the
  // bitmap, the window's scale and the fixed width the flags may ask for.
  auto& sizes = m_sizes[closeButtonState != wxAUI_BUTTON_STATE_HIDDEN ? 1 : 0];
  const wxSize bitmapSize = bitmap.IsOk() && wnd ? bitmap.GetPreferredLogicalSizeFor(wnd) : wxSize();
  const double scale = wnd ? wnd->GetDPIScaleFactor() : 1.0;
  const int fixedTabWidth = (m_flags & wxAUI_NB_TAB_FIXED_WIDTH) ? m_fixedTabWidth : 0;
  if (auto it = sizes.find(caption); it != sizes.end()) {
    const Kept& kept = it->second;
    if (kept.flags == m_flags && kept.fixedTabWidth == fixedTabWidth && kept.bitmapSize == bitmapSize &&
        kept.scale == scale) {
      if (xExtent) *xExtent = kept.xExtent;
      return kept.size;
    }
  }
  int extent = 0;
  ++m_measured;
  const wxSize size = wxAuiGenericTabArt::GetTabSize(dc, wnd, caption, bitmap, active, closeButtonState, &extent);
  if (xExtent) *xExtent = extent;
  if (sizes.size() >= kMaxKeptSizes) sizes.clear();
  sizes[caption] = Kept{size, extent, m_flags, fixedTabWidth, bitmapSize, scale};
  return size;
}

int CDocumentTabArt::GetBestTabCtrlSize(wxWindow* wnd, const wxAuiNotebookPageArray& pages,
                                        const wxSize& requiredBmpSize) {
  if (pages.GetCount() <= 1) return wxAuiGenericTabArt::GetBestTabCtrlSize(wnd, pages, requiredBmpSize);
  for (size_t i = 0; i < pages.GetCount(); ++i)
    if (pages.Item(i).bitmap.IsOk()) return wxAuiGenericTabArt::GetBestTabCtrlSize(wnd, pages, requiredBmpSize);
  wxAuiNotebookPageArray first;
  first.Add(pages.Item(0));
  return wxAuiGenericTabArt::GetBestTabCtrlSize(wnd, first, requiredBmpSize);
}

void CDocumentTabArt::SetMeasuringFont(const wxFont& font) {
  // Set again and again as the tabs are laid out: only a font of another
  // size makes the sizes measured anew.
  if (font == m_measuringFont) return;
  wxAuiGenericTabArt::SetMeasuringFont(font);
  for (auto& sizes : m_sizes) sizes.clear();
}

CDocumentTabs::CDocumentTabs(wxWindow* parent, long style)
    : wxAuiNotebook(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style) {
  SetArtProvider(new CDocumentTabArt);
}

void CDocumentTabs::AddChildGTK(wxWindowGTK* child) {
  auto* window = static_cast<wxWindow*>(child);
  if (!window->IsShown()) {
    KeepOutOfSightWhileHidden(window);
    return;
  }
  PutIntoArea(window, static_cast<_GtkWidget*>(static_cast<void*>(m_wxwindow)));
}

void CDocumentTabs::KeepOutOfSightWhileHidden(wxWindow* page) {
  if (!m_keptOut->insert(page).second) return;
  page->Bind(wxEVT_DESTROY, [kept = m_keptOut, page](wxWindowDestroyEvent& event) {
    event.Skip();
    if (event.GetEventObject() == page) kept->erase(page);
  });
  page->Bind(wxEVT_SHOW, [page](wxShowEvent& event) {
    event.Skip();
    _GtkWidget* widget = ToolkitWidget(page);
    wxWindow* parent = page->GetParent();
    if (!widget || !parent || page->IsBeingDeleted()) return;
    _GtkWidget* holder = gtk_widget_get_parent(widget);
    if (!event.IsShown()) {
      // The window keeps its own reference to the widget: taken out, the
      // widget lives on, without its native windows.
      if (holder) gtk_container_remove(holder, widget);
      return;
    }
    auto* area = static_cast<_GtkWidget*>(static_cast<void*>(parent->m_wxwindow));
    if (holder || !area) return;
    PutIntoArea(page, area);
    // Until the page draws itself the area shows what the page taken out
    // left there: the page is drawn once it is in its place, there and then,
    // whatever became of the toolkit's own drawing as its window came back
    // (a loaded machine has been seen to leave the area as it was).
    page->CallAfter([page] {
      page->Refresh();
      page->Update();
    });
  });
}

void CDocumentTabs::HoldPageSizing(bool hold) {
  if (hold == IsPageSizingHeld()) return;
  if (hold) {
    m_heldRow = GetActiveTabCtrl();
    if (m_heldRow) m_heldRow->Freeze();
    return;
  }
  wxAuiTabCtrl* row = m_heldRow;
  m_heldRow = nullptr;
  if (!row) return;
  row->Thaw();
  DoSizing();
}

wxSize CDocumentTabs::DoGetBestSize() const {
  // (The selection may still name a page that is being taken out.)
  const int shown = GetSelection();
  const bool valid = shown >= 0 && static_cast<size_t>(shown) < GetPageCount();
  wxSize best = valid ? GetPage(static_cast<size_t>(shown))->GetBestSize() : wxSize(0, 0);
  if (GetPageCount() > 0) best.y += GetTabCtrlHeight();
  return best;
}
