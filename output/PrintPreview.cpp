/*
 * Shows one page of what is to be printed, on the same CPrintPages the printout uses, and lets the
 * task pane's Print page change how it is laid out. Entering a preview fills m_source, either from
 * a pane document or from the stored contact-sheet files. Relayout then builds fresh pages laid
 * out for the paper at kPreviewDpi and reports the paper size, page number and options to the
 * Print page. The pane setters write each option into m_source, copy document options back to the
 * document, and either relayout or only repaint. m_told lives across relayouts, so each thumbnail
 * message is told once for as long as the preview is shown.
 */
#include "output/PrintPreview.h"

#include <wx/dcmemory.h>
#include <wx/docview.h>

#include <algorithm>

#include "resources/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/RulerBar.h"
#include "shell/TaskPanePages.h"
#include "shell/UiTheme.h"

namespace {

// Sizes on the screen in pixels: the ruler strips, and the gap kept around the page on every side
// of the canvas.
constexpr int kVRulerWidth = 22;
constexpr int kHRulerHeight = 26;
constexpr int kPageMargin = 16;

// Scroll codes of the paging rule.
enum { SCROLL_LINEUP = 0, SCROLL_LINEDOWN, SCROLL_PAGEUP, SCROLL_PAGEDOWN, SCROLL_THUMBPOSITION, SCROLL_THUMBTRACK,
       SCROLL_TOP, SCROLL_BOTTOM, SCROLL_ENDSCROLL };

// Null both for a null document and for one that is not an IPaneDocument, so callers can test a
// single result.
IPaneDocument* PaneOf(wxDocument* document) { return dynamic_cast<IPaneDocument*>(document); }

}  // namespace

// --- the canvas ----------------------------------------------------------------------

CPreviewCanvas::CPreviewCanvas(wxWindow* parent, CPrintPreviewWnd& owner)
    : CPaintedWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS, "preview"), m_owner(owner) {}

wxColour CPreviewCanvas::GetPaintBackground() const { return ThemeColour(wxSYS_COLOUR_APPWORKSPACE); }

// The canvas holds no state of its own and paints whatever the owner draws.
void CPreviewCanvas::Render(wxDC& dc) { m_owner.DrawCanvas(dc); }

// --- the preview ---------------------------------------------------------------------

CPrintPreviewWnd::CPrintPreviewWnd(wxWindow* parent, CMainFrame& frame) : wxPanel(parent, wxID_ANY), m_frame(frame) {
  SetBackgroundColour(ThemeColour(wxSYS_COLOUR_APPWORKSPACE));
  // The contact-sheet options are read once here and written back on leaving the preview and on
  // destruction.
  m_source.sheet.Read();
  m_hRuler = new CRulerBar;
  m_hRuler->Create(this, IDC_PREVIEW_HRULER, false);
  m_hRuler->SetUnitMode(true);
  m_vRuler = new CRulerBar;
  m_vRuler->Create(this, IDC_PREVIEW_VRULER, true);
  m_vRuler->SetUnitMode(true);
  m_canvas = new CPreviewCanvas(this, *this);
  m_scroll = new wxScrollBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
  m_scroll->Hide();
  Bind(wxEVT_SIZE, &CPrintPreviewWnd::OnSize, this);
  m_scroll->Bind(wxEVT_SCROLL_LINEUP, &CPrintPreviewWnd::OnScroll, this);
  m_scroll->Bind(wxEVT_SCROLL_LINEDOWN, &CPrintPreviewWnd::OnScroll, this);
  m_scroll->Bind(wxEVT_SCROLL_PAGEUP, &CPrintPreviewWnd::OnScroll, this);
  m_scroll->Bind(wxEVT_SCROLL_PAGEDOWN, &CPrintPreviewWnd::OnScroll, this);
  m_scroll->Bind(wxEVT_SCROLL_TOP, &CPrintPreviewWnd::OnScroll, this);
  m_scroll->Bind(wxEVT_SCROLL_BOTTOM, &CPrintPreviewWnd::OnScroll, this);
  m_scroll->Bind(wxEVT_SCROLL_THUMBRELEASE, &CPrintPreviewWnd::OnScroll, this);
  m_scroll->Bind(wxEVT_SCROLL_CHANGED, &CPrintPreviewWnd::OnScroll, this);
  m_canvas->Bind(wxEVT_KEY_DOWN, &CPrintPreviewWnd::OnKey, this);
  m_canvas->Bind(wxEVT_MOUSEWHEEL, &CPrintPreviewWnd::OnWheel, this);
  // Clicking moves the focus to the canvas so its paging keys reach OnKey; Skip lets the click go
  // on to other handlers.
  m_canvas->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
    m_canvas->SetFocus();
    event.Skip();
  });
  Bind(wxEVT_MENU, &CPrintPreviewWnd::OnPrint, this, ID_FILE_PRINT);
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(GetPageCount() > 0); }, ID_FILE_PRINT);
}

CPrintPreviewWnd::~CPrintPreviewWnd() { m_source.sheet.Write(); }

void CPrintPreviewWnd::SetContactSheet(std::vector<PRINT_SHEET_ITEM> items,
                                       std::function<CRasterImage(const std::string&, int, int)> makeThumbnail) {
  m_sheetItems = std::move(items);
  m_makeThumbnail = std::move(makeThumbnail);
}

// The three panes are made together, once, and hidden; ReportToPage later hands the one that fits
// the kind to the Print page.
void CPrintPreviewWnd::MakePanes() {
  if (m_single) return;
  wxWindow* parent = m_frame.GetPrintPage()->GetChildParent();
  m_single = new CSinglePrintDlg(parent);
  m_multi = new CMultiPrintDlg(parent);
  m_contact = new CContactSheetDlg(parent);
  for (wxWindow* pane : {static_cast<wxWindow*>(m_single), static_cast<wxWindow*>(m_multi),
                         static_cast<wxWindow*>(m_contact)})
    pane->Hide();
}

void CPrintPreviewWnd::ReadDocument() {
  // Kind and frames are reset first so a document that is not a pane leaves nothing to print; note
  // that a pane with no frames still ends up as PRINT_KIND_SINGLE.
  m_source.frames = nullptr;
  m_source.kind = PRINT_KIND_NONE;
  IPaneDocument* pane = PaneOf(m_document);
  if (!pane) return;
  m_source.frames = pane->GetPaneFrames();
  const int count = m_source.frames ? static_cast<int>(m_source.frames->size()) : 0;
  m_source.kind = count > 1 ? PRINT_KIND_MULTI : PRINT_KIND_SINGLE;
  // Keeps the frame inside the list: for 5 frames, a current frame of 7 becomes 4; with no frames
  // the range is 0..0.
  m_source.currentFrame = std::clamp(pane->GetPaneCurrentFrame(), 0, std::max(count - 1, 0));
  int w = 0, h = 0;
  pane->GetPaneCanvasSize(w, h);
  m_source.canvasWidth = w;
  m_source.canvasHeight = h;
  m_source.settings = pane->GetPanePrintSettings();
  m_source.comment = pane->GetPaneComment();
}

bool CPrintPreviewWnd::EnterImagePreview(wxDocument* document) {
  if (!PaneOf(document)) return false;
  m_document = document;
  ReadDocument();
  // A new preview starts with an empty message set, so what was told in the last one can be told
  // again.
  m_told.clear();
  m_page = 0;
  m_active = true;
  MakePanes();
  Relayout();
  return true;
}

bool CPrintPreviewWnd::EnterContactSheetPreview() {
  if (m_sheetItems.empty()) return false;
  m_document = nullptr;
  // Resetting m_source drops the last document's frames, settings and comment, but the
  // contact-sheet options are carried over.
  const CONTACT_SHEET_SETTINGS sheet = m_source.sheet;
  m_source = PRINT_SOURCE();
  m_source.kind = PRINT_KIND_CONTACT_SHEET;
  m_source.sheet = sheet;
  m_source.items = m_sheetItems;
  m_source.makeThumbnail = m_makeThumbnail;
  m_told.clear();
  m_page = 0;
  m_active = true;
  MakePanes();
  Relayout();
  return true;
}

void CPrintPreviewWnd::LeavePreview() {
  m_active = false;
  // Detaching the panes stops them calling back into a preview that is not shown; dropping m_pages
  // releases the pages that refer to m_source.
  m_source.sheet.Write();
  for (PrintPaneDialog* pane : {static_cast<PrintPaneDialog*>(m_single), static_cast<PrintPaneDialog*>(m_multi),
                                static_cast<PrintPaneDialog*>(m_contact)})
    if (pane) pane->SetTarget(nullptr);
  m_document = nullptr;
  m_source.frames = nullptr;
  m_source.items.clear();
  m_pages.reset();
  m_frame.GetPrintPage()->SetHeaderText("Print");
}

void CPrintPreviewWnd::SetPreviewDocument(wxDocument* document) {
  // Ignored while a contact sheet is shown; unlike the Enter calls, this keeps m_told.
  if (!m_active || m_source.kind == PRINT_KIND_CONTACT_SHEET || !PaneOf(document)) return;
  m_document = document;
  ReadDocument();
  m_page = 0;
  Relayout();
}

void CPrintPreviewWnd::RefreshPreview() {
  if (!m_active) return;
  if (m_document) ReadDocument();
  Relayout();
}

void CPrintPreviewWnd::Relayout() {
  // A new CPrintPages is made each time and laid out on a 1x1 memory DC that only measures text,
  // against the paper inside its margins.
  m_pages = std::make_unique<CPrintPages>(m_source);
  m_pages->TellOnceWith(m_told);
  wxBitmap bitmap(1, 1);
  wxMemoryDC measure(bitmap);
  m_pages->Layout(measure, GetPaperDevice(kPreviewDpi));
  // Keeps the page in range: with 3 pages, page 5 becomes 2; with no pages it becomes 0.
  m_page = std::clamp(m_page, 0, std::max(GetPageCount() - 1, 0));
  ReportToPage();
  UpdateScrollBar();
  wxSizeEvent none;
  // Called with a dummy event so the canvas is resized when the scroll bar has just been shown or
  // hidden.
  OnSize(none);
  m_canvas->Refresh();
}

void CPrintPreviewWnd::ReportToPage() {
  CPrintPage* page = m_frame.GetPrintPage();
  if (!page || !m_pages) return;
  const PRINT_DEVICE& device = m_pages->GetDevice();
  // Sizes go to the Print page in hundredths of an inch: 2400 pixels at 300 dpi gives 800.
  page->SetPageSize(device.dpiX > 0 ? device.pageWidth * 100 / device.dpiX : 0,
                    device.dpiY > 0 ? device.pageHeight * 100 / device.dpiY : 0);
  // MakePanes is called here so the panes used below exist whatever the caller did first.
  MakePanes();
  const PANE_PRINT_SETTINGS& s = m_source.settings;
  PrintPaneDialog* pane = nullptr;
  // For PRINT_KIND_NONE no case matches, so pane stays null, every pane is detached and the Print
  // page's child is cleared.
  switch (m_source.kind) {
    case PRINT_KIND_SINGLE:
      m_single->SetOptions(s.sizePreset, s.customWidth, s.customHeight, s.horzAlign, s.vertAlign, s.crop != 0,
                           s.cropOffset, s.printComments != 0, s.commentSize);
      pane = m_single;
      break;
    case PRINT_KIND_MULTI:
      m_multi->SetOptions(s.allOnOnePage != 0, s.horzAlign, s.vertAlign, s.rows, s.columns);
      pane = m_multi;
      break;
    case PRINT_KIND_CONTACT_SHEET: {
      const CONTACT_SHEET_SETTINGS& c = m_source.sheet;
      m_contact->SetOptions(c.thumbnailSize, c.horzAlign, c.vertAlign, c.printNames != 0, c.printFolders != 0,
                            c.textSize);
      pane = m_contact;
      break;
    }
  }
  for (PrintPaneDialog* each : {static_cast<PrintPaneDialog*>(m_single), static_cast<PrintPaneDialog*>(m_multi),
                                static_cast<PrintPaneDialog*>(m_contact)})
    each->SetTarget(each == pane ? this : nullptr);
  if (page->GetChild() != pane) page->SetChild(pane);
  // Pages count from 1 here, and the count given is never less than 1.
  page->SetPageNumber(m_page + 1, std::max(GetPageCount(), 1));
}

// Moving to another page only moves the thumb, updates the page number and repaints; the layout is
// kept.
void CPrintPreviewWnd::ShowPage(int page) {
  page = std::clamp(page, 0, std::max(GetPageCount() - 1, 0));
  if (page == m_page) return;
  m_page = page;
  m_scroll->SetThumbPosition(m_page);
  if (CPrintPage* printPage = m_frame.GetPrintPage()) printPage->SetPageNumber(m_page + 1, std::max(GetPageCount(), 1));
  m_canvas->Refresh();
}

// For example, 25 pages give last 24 and a page step of (24 + 9) / 10 = 3; a single page gives a
// step of 0. Codes not listed, such as SCROLL_ENDSCROLL, stay on the current page.
int CPrintPreviewWnd::ScrollTarget(int code, int current, int count, int position) {
  const int last = std::max(count - 1, 0);
  int page = current;
  switch (code) {
    case SCROLL_LINEUP: page = current - 1; break;
    case SCROLL_LINEDOWN: page = current + 1; break;
    case SCROLL_PAGEUP: page = current - (last + 9) / 10; break;
    case SCROLL_PAGEDOWN: page = current + (last + 9) / 10; break;
    case SCROLL_THUMBPOSITION:
    case SCROLL_THUMBTRACK: page = position; break;
    case SCROLL_TOP: page = 0; break;
    case SCROLL_BOTTOM: page = last; break;
    default: break;
  }
  return std::clamp(page, 0, last);
}

void CPrintPreviewWnd::OnScroll(wxScrollEvent& event) {
  const wxEventType type = event.GetEventType();
  int code = SCROLL_ENDSCROLL;
  if (type == wxEVT_SCROLL_LINEUP) code = SCROLL_LINEUP;
  else if (type == wxEVT_SCROLL_LINEDOWN) code = SCROLL_LINEDOWN;
  else if (type == wxEVT_SCROLL_PAGEUP) code = SCROLL_PAGEUP;
  else if (type == wxEVT_SCROLL_PAGEDOWN) code = SCROLL_PAGEDOWN;
  else if (type == wxEVT_SCROLL_TOP) code = SCROLL_TOP;
  else if (type == wxEVT_SCROLL_BOTTOM) code = SCROLL_BOTTOM;
  else if (type == wxEVT_SCROLL_THUMBRELEASE || type == wxEVT_SCROLL_CHANGED) code = SCROLL_THUMBPOSITION;
  ShowPage(ScrollTarget(code, m_page, GetPageCount(), event.GetPosition()));
}

void CPrintPreviewWnd::OnKey(wxKeyEvent& event) {
  switch (event.GetKeyCode()) {
    // Page Up and Page Down move one page, exactly as the arrow keys do.
    case WXK_PAGEUP: case WXK_UP: ShowPage(ScrollTarget(SCROLL_LINEUP, m_page, GetPageCount(), 0)); break;
    case WXK_PAGEDOWN: case WXK_DOWN: ShowPage(ScrollTarget(SCROLL_LINEDOWN, m_page, GetPageCount(), 0)); break;
    case WXK_HOME: ShowPage(0); break;
    // With no pages this asks for page -1, which ShowPage clamps to 0.
    case WXK_END: ShowPage(GetPageCount() - 1); break;
    default: event.Skip();
  }
}

void CPrintPreviewWnd::OnWheel(wxMouseEvent& event) {
  if (event.GetWheelRotation() == 0) return;
  // Turning the wheel away from the user goes back a page.
  ShowPage(ScrollTarget(event.GetWheelRotation() > 0 ? SCROLL_LINEUP : SCROLL_LINEDOWN, m_page, GetPageCount(), 0));
}

void CPrintPreviewWnd::UpdateScrollBar() {
  const int count = GetPageCount();
  // A thumb and page size of 1 make the positions 0..count-1; the range is at least 1 so the bar
  // stays valid when there are no pages.
  m_scroll->SetScrollbar(m_page, 1, std::max(count, 1), 1);
  m_scroll->Show(count > 1);
}

void CPrintPreviewWnd::OnSize(wxSizeEvent& event) {
  event.Skip();
  const wxSize size = GetClientSize();
  const int scrollWidth = m_scroll->IsShown() ? m_scroll->GetBestSize().x : 0;
  // Sizes are kept at least 1 so the canvas never gets a zero or negative size.
  const int canvasW = std::max(size.x - kVRulerWidth - scrollWidth, 1);
  const int canvasH = std::max(size.y - kHRulerHeight, 1);
  // The horizontal ruler spans the corner too; its offsets count from the canvas's left.
  m_hRuler->SetSize(0, 0, size.x - scrollWidth, kHRulerHeight);
  m_vRuler->SetSize(0, kHRulerHeight, kVRulerWidth, canvasH);
  m_canvas->SetSize(kVRulerWidth, kHRulerHeight, canvasW, canvasH);
  if (scrollWidth) m_scroll->SetSize(size.x - scrollWidth, kHRulerHeight, scrollWidth, canvasH);
  UpdateRulers();
  m_canvas->Refresh();
}

// Fits the whole sheet, not only its printable area, into the canvas less kPageMargin on each
// side, keeping its shape and centring it. For example, a 600x800 canvas and 2550x3300 paper give
// s = min(568/2550, 768/3300) ≈ 0.2227, a page of about 568x735, placed at (16, 32).
wxRect CPrintPreviewWnd::GetPageRect(double* scale) const {
  const wxSize client = m_canvas->GetClientSize();
  // Before any layout, the paper device stands in so the rect can still be worked out.
  const PRINT_DEVICE device = m_pages ? m_pages->GetDevice() : GetPaperDevice(kPreviewDpi);
  if (device.paperWidth <= 0 || device.paperHeight <= 0) return {};
  // The max with 0 keeps the scale from going negative when the canvas is smaller than the
  // margins.
  const double s = std::max(0.0, std::min(double(client.x - 2 * kPageMargin) / device.paperWidth,
                                          double(client.y - 2 * kPageMargin) / device.paperHeight));
  if (scale) *scale = s;
  const int w = static_cast<int>(device.paperWidth * s), h = static_cast<int>(device.paperHeight * s);
  return wxRect((client.x - w) / 2, (client.y - h) / 2, w, h);
}

void CPrintPreviewWnd::UpdateRulers() {
  if (!m_pages) return;
  const PRINT_DEVICE& device = m_pages->GetDevice();
  const wxRect page = GetPageRect();
  if (page.IsEmpty() || device.dpiX <= 0 || device.dpiY <= 0) return;
  // Each ruler gets where the sheet lies on the canvas and the sheet's length in inches, for
  // example 2550 / 300 = 8.5.
  m_hRuler->SetUnitRange(page.x, page.width, float(device.paperWidth) / float(device.dpiX));
  m_vRuler->SetUnitRange(page.y, page.height, float(device.paperHeight) / float(device.dpiY));
}

void CPrintPreviewWnd::DrawCanvas(wxDC& dc) {
  double scale = 0;
  const wxRect page = GetPageRect(&scale);
  if (!m_pages || page.IsEmpty() || scale <= 0) return;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(ThemeColour(wxSYS_COLOUR_3DDKSHADOW)));
  // The shadow is offset by 3 pixels and the black rectangle adds a 1-pixel border; the page
  // bitmap later covers everything inside that border.
  dc.DrawRectangle(page.x + 3, page.y + 3, page.width, page.height);
  dc.SetBrush(*wxBLACK_BRUSH);
  dc.DrawRectangle(page.x - 1, page.y - 1, page.width + 2, page.height + 2);
  // The page is drawn into a white bitmap at the canvas scale, so each printer pixel maps to scale
  // screen pixels.
  wxBitmap bitmap(page.width, page.height, 24);
  {
    wxMemoryDC memory(bitmap);
    memory.SetBackground(*wxWHITE_BRUSH);
    memory.Clear();
    memory.SetUserScale(scale, scale);
    // The page is drawn inside the paper's margins, as the printer prints it.
    const PRINT_DEVICE& device = m_pages->GetDevice();
    // The printable corner is given in printer pixels and turned into scaled device units, so
    // DrawPage's origin falls where the printer's would.
    memory.SetDeviceOrigin(memory.LogicalToDeviceXRel(device.left), memory.LogicalToDeviceYRel(device.top));
    m_pages->DrawPage(memory, m_page, true);
  }
  // The memory DC goes out of scope first, so the bitmap is no longer selected into it when it is
  // drawn.
  dc.DrawBitmap(bitmap, page.x, page.y);
}

// --- printing --------------------------------------------------------------------------

void CPrintPreviewWnd::OnPrint(wxCommandEvent&) {
  if (!m_active || GetPageCount() == 0) return;
  const wxString title = m_source.kind == PRINT_KIND_CONTACT_SHEET ? wxString("Contact Sheet")
                         : m_document                             ? m_document->GetUserReadableName()
                                                                  : wxString("Picture");
  PrintWithDialog(&m_frame, m_source, title);
  RefreshPreview();  // the printer or paper may have changed
}

// Prints straight from a document with a source of its own, leaving the preview's state as it is;
// a document with no frames is refused.
bool CPrintPreviewWnd::PrintDocument(wxDocument* document) {
  IPaneDocument* pane = PaneOf(document);
  if (!pane) return false;
  PRINT_SOURCE source;
  source.frames = pane->GetPaneFrames();
  const int count = source.frames ? static_cast<int>(source.frames->size()) : 0;
  if (count == 0) return false;
  source.kind = count > 1 ? PRINT_KIND_MULTI : PRINT_KIND_SINGLE;
  source.currentFrame = std::clamp(pane->GetPaneCurrentFrame(), 0, count - 1);
  int w = 0, h = 0;
  pane->GetPaneCanvasSize(w, h);
  source.canvasWidth = w;
  source.canvasHeight = h;
  source.settings = pane->GetPanePrintSettings();
  source.comment = pane->GetPaneComment();
  return PrintWithDialog(&m_frame, source, document->GetUserReadableName());
}

// --- the settings the panes change --------------------------------------------------------

void CPrintPreviewWnd::StoreDocumentSettings() {
  // Only a pane document keeps these options; during a contact sheet m_document is null and
  // nothing is stored.
  if (IPaneDocument* pane = PaneOf(m_document)) pane->SetPanePrintSettings(m_source.settings);
}

void CPrintPreviewWnd::SetPrintSize(int preset) {
  m_source.settings.sizePreset = std::clamp(preset, 0, 6);
  StoreDocumentSettings();
  Relayout();
}

void CPrintPreviewWnd::SetCustomPrintSize(int width, int height) {
  m_source.settings.customWidth = width;
  m_source.settings.customHeight = height;
  StoreDocumentSettings();
  Relayout();
}

// A change of crop offset only repaints, keeping the current layout.
void CPrintPreviewWnd::SetCropOffset(int offset) {
  m_source.settings.cropOffset = std::clamp(offset, 0, 100);
  StoreDocumentSettings();
  m_canvas->Refresh();
}

void CPrintPreviewWnd::SetAlignment(int horizontal, int vertical) {
  // Contact-sheet alignment goes into the sheet options, which are written on leaving the preview,
  // not into a document.
  if (m_source.kind == PRINT_KIND_CONTACT_SHEET) {
    m_source.sheet.horzAlign = std::clamp(horizontal, 0, 2);
    m_source.sheet.vertAlign = std::clamp(vertical, 0, 2);
  } else {
    m_source.settings.horzAlign = std::clamp(horizontal, 0, 2);
    m_source.settings.vertAlign = std::clamp(vertical, 0, 2);
    StoreDocumentSettings();
  }
  m_canvas->Refresh();
}

void CPrintPreviewWnd::SetCaptionOptions(bool printComments, int textSize) {
  if (m_source.kind == PRINT_KIND_CONTACT_SHEET) return;
  m_source.settings.printComments = printComments;
  m_source.settings.commentSize = std::clamp(textSize, 0, 2);
  StoreDocumentSettings();
  Relayout();
}

void CPrintPreviewWnd::SetAllOnOnePage(bool flag) {
  if (m_source.kind == PRINT_KIND_CONTACT_SHEET) {
    // For a contact sheet, all on one page means thumbnail size 0; clearing the flag leaves the
    // size as it was.
    if (flag) m_source.sheet.thumbnailSize = 0;
  } else {
    m_source.settings.allOnOnePage = flag;
    StoreDocumentSettings();
  }
  Relayout();
}

void CPrintPreviewWnd::SetThumbnailSize(int index) {
  m_source.sheet.thumbnailSize = std::clamp(index, 0, 7);
  Relayout();
}

void CPrintPreviewWnd::SetPrintFileNames(bool print) {
  m_source.sheet.printNames = print;
  Relayout();
}

void CPrintPreviewWnd::SetPrintFolderNames(bool print) {
  m_source.sheet.printFolders = print;
  Relayout();
}

void CPrintPreviewWnd::SetTextSize(int size) {
  m_source.sheet.textSize = std::clamp(size, 0, 2);
  // The text size is only relaid out when names or folders are printed.
  if (m_source.sheet.printNames || m_source.sheet.printFolders) Relayout();
}

void CPrintPreviewWnd::SetCropOptions(bool crop, int offset) {
  m_source.settings.crop = crop;
  m_source.settings.cropOffset = std::clamp(offset, 0, 100);
  StoreDocumentSettings();
  Relayout();
}

void CPrintPreviewWnd::SetRows(int rows) {
  m_source.settings.rows = std::clamp(rows, 0, 100);
  StoreDocumentSettings();
  Relayout();
}

void CPrintPreviewWnd::SetColumns(int columns) {
  m_source.settings.columns = std::clamp(columns, 0, 100);
  StoreDocumentSettings();
  Relayout();
}
