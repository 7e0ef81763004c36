#include "output/PrintPages.h"

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/gtk/print.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "base/MessageReport.h"
#include "base/ShownName.h"
#include "imaging/LayerStack.h"
#include "shell/DeviceDrawing.h"
#include "shell/PathText.h"
#include "shell/ShellFunctions.h"
#include "shell/UiTheme.h"

namespace {

constexpr int kBandHeight = 64;

std::function<bool(wxWindow*, wxPrintout&)>& PrintRunner() {
  static std::function<bool(wxWindow*, wxPrintout&)> runner;
  return runner;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}


// The page setup the desktop's printer DC prints with (null: not the
// desktop's printer). The toolkit is reached where it is already loaded.
GtkPageSetup* PrinterPageSetup(wxDC& dc, wxGtkPrinterDCImpl** printerOut = nullptr, void** cairoOut = nullptr) {
  auto* printer = dynamic_cast<wxGtkPrinterDCImpl*>(dc.GetImpl());
  if (!printer) return nullptr;
  // The printer DC keeps its print data (and so the print context) to itself.
  struct PrintDataOf : wxGtkPrinterDCImpl {
    static wxPrintData& (wxGtkPrinterDCImpl::*Getter())() { return &PrintDataOf::GetPrintData; }
  };
  auto* native = dynamic_cast<wxGtkPrintNativeData*>((printer->*PrintDataOf::Getter())().GetNativeData());
  if (!native || !native->GetPrintContext()) return nullptr;
  using PageSetupOf = GtkPageSetup* (*)(GtkPrintContext*);
  static const auto pageSetupOf = reinterpret_cast<PageSetupOf>(dlsym(RTLD_DEFAULT, "gtk_print_context_get_page_setup"));
  if (!pageSetupOf) return nullptr;
  if (printerOut) *printerOut = printer;
  if (cairoOut) *cairoOut = printer->GetCairoContext();
  return pageSetupOf(native->GetPrintContext());
}

// The desktop's printer DC puts its origin at the paper's corner by taking
// the page setup's left and top margins off the printable area's corner.
// The toolkit, though, moves into the printable area by the margins of the
// paper's sides as they lie on the turned page (landscape: the bottom margin
// across, the left margin down), so on a turned page the origin lands off
// the corner by the difference, and the page is printed away from where the
// preview shows it. This moves the origin back onto the corner, then onto the
// printable area's corner as the preview has it (PaperAreaOfPageSetup), where
// the pages are drawn.
void PutOriginOnThePrintableCorner(wxDC& dc) {
  wxGtkPrinterDCImpl* printer = nullptr;
  void* cairo = nullptr;
  GtkPageSetup* setup = PrinterPageSetup(dc, &printer, &cairo);
  if (!setup || !cairo) return;  // not the desktop's printer: the origin is the corner
  using Margin = double (*)(GtkPageSetup*, int);
  using Translate = void (*)(void*, double, double);
  static const auto left = reinterpret_cast<Margin>(dlsym(RTLD_DEFAULT, "gtk_page_setup_get_left_margin"));
  static const auto top = reinterpret_cast<Margin>(dlsym(RTLD_DEFAULT, "gtk_page_setup_get_top_margin"));
  static const auto translate = reinterpret_cast<Translate>(dlsym(RTLD_DEFAULT, "cairo_translate"));
  if (!left || !top || !translate) return;
  constexpr int kPoints = 1;  // the toolkit's unit of points
  constexpr double kPointsPerMillimetre = 72 / 25.4;
  const PRINT_PAPER_AREA area = PaperAreaOfPageSetup(setup);
  // Where the toolkit put the origin, in points from the turned page's corner.
  const double intoX = area.left * kPointsPerMillimetre, intoY = area.top * kPointsPerMillimetre;
  // The DC took the paper's own left and top margins off; the context's unit
  // is now one printer pixel.
  const double pixelsPerPoint = printer->GetResolution() / 72.0;
  translate(cairo, (left(setup, kPoints) - intoX) * pixelsPerPoint, (top(setup, kPoints) - intoY) * pixelsPerPoint);
  // The printable area's corner, in whole pixels as the layout has it.
  const PRINT_DEVICE device = DeviceInsideMargins(0, 0, printer->GetResolution(), printer->GetResolution(), area);
  translate(cairo, device.left, device.top);
}

int ToPixels(double millimetres, int dpi) { return static_cast<int>(std::lround(millimetres * dpi / 25.4)); }

}  // namespace

int WhiteBackground(int, int, uint8_t* red, uint8_t* green, uint8_t* blue) {
  *red = *green = *blue = 255;
  return 255;
}

PRINT_DEVICE DeviceInsideMargins(int paperWidth, int paperHeight, int dpiX, int dpiY, const PRINT_PAPER_AREA& area) {
  PRINT_DEVICE device;
  device.dpiX = dpiX;
  device.dpiY = dpiY;
  device.paperWidth = paperWidth;
  device.paperHeight = paperHeight;
  device.left = ToPixels(std::max(area.left, 0.0), dpiX);
  device.top = ToPixels(std::max(area.top, 0.0), dpiY);
  const int right = ToPixels(std::max(area.right, 0.0), dpiX), bottom = ToPixels(std::max(area.bottom, 0.0), dpiY);
  device.pageWidth = std::max(paperWidth - device.left - right, 0);
  device.pageHeight = std::max(paperHeight - device.top - bottom, 0);
  return device;
}

PRINT_DEVICE GetPaperDevice(int dpi) {
  PRINT_PAPER_AREA area = GetProgramPaperArea();
  if (area.width <= 0 || area.height <= 0) area = {210, 297, 0, 0, 0, 0};
  return DeviceInsideMargins(ToPixels(area.width, dpi), ToPixels(area.height, dpi), dpi, dpi, area);
}

// --- CPrintPages -----------------------------------------------------------------

int CPrintPages::MakeCaptionFont(wxDC& dc, wxFont& font) const {
  const int points = CaptionPointSize(m_layout.GetTextSize());
  font = ThemeFont();
  font.SetPixelSize(wxSize(0, std::max(1, points * std::max(m_device.dpiY, 1) / 72)));
  dc.SetFont(font);
  return dc.GetCharHeight();
}

bool CPrintPages::Layout(wxDC& dc, const PRINT_DEVICE& device) {
  m_device = device;
  m_layout = CPrintLayout();
  m_layout.SetPageSize(device.pageWidth, device.pageHeight);
  m_layout.SetResolution(device.dpiX, device.dpiY);
  const PRINT_SOURCE& s = m_source;
  switch (s.kind) {
    case PRINT_KIND_SINGLE: {
      // A page is printed on its own canvas.
      Rect canvas{0, 0, s.canvasWidth, s.canvasHeight};
      if (s.frames && !s.frames->empty())
        canvas = GetShownCanvas((*s.frames)[static_cast<size_t>(std::clamp(
                                    s.currentFrame, 0, static_cast<int>(s.frames->size()) - 1))],
                                s.canvasWidth, s.canvasHeight);
      m_layout.SetImageSize(canvas.Width(), canvas.Height());
      m_layout.SetSizePreset(s.settings.sizePreset);
      m_layout.SetCustomSize(s.settings.customWidth, s.settings.customHeight);
      m_layout.SetCropOptions(s.settings.crop != 0, s.settings.cropOffset);
      m_layout.SetTextSize(s.settings.commentSize);
      m_layout.SetCaption(s.settings.printComments && !s.comment.empty() ? s.comment.c_str() : nullptr);
      return m_layout.LayoutPicture();
    }
    case PRINT_KIND_MULTI:
      m_layout.SetImageSize(s.canvasWidth, s.canvasHeight);
      m_layout.SetItemCount(s.frames ? static_cast<int>(s.frames->size()) : 0);
      // Pages are laid out each by its own shape; the frames of an
      // animation share the canvas's.
      if (s.frames)
        m_layout.SetItemShapes(GetPrintItemShapes(s.frames->data(), static_cast<int>(s.frames->size()),
                                                  s.canvasWidth, s.canvasHeight));
      m_layout.SetAutoGrid(s.settings.allOnOnePage != 0);
      m_layout.SetRows(s.settings.rows);
      m_layout.SetColumns(s.settings.columns);
      return m_layout.LayoutFrames();
    case PRINT_KIND_CONTACT_SHEET: {
      const int32_t size = ContactSheetThumbnailSize(s.sheet.thumbnailSize);
      m_layout.SetItemCount(static_cast<int>(s.items.size()));
      m_layout.SetAutoGrid(size == 0);
      m_layout.SetThumbnailSize(size, size);
      m_layout.SetPrintFileNames(s.sheet.printNames != 0);
      m_layout.SetPrintFolderNames(s.sheet.printFolders != 0);
      m_layout.SetTextSize(s.sheet.textSize);
      wxFont font;
      m_textHeight = MakeCaptionFont(dc, font);
      // Half an inch of paper round the sheet (beyond what printers leave
      // unprinted), and half a line between the names and the folders.
      m_layout.SetSheetMargins(device.dpiX / 2, device.dpiY / 2, m_textHeight / 2);
      return m_layout.LayoutContactSheet(m_textHeight);
    }
    default:
      return false;
  }
}

void CPrintPages::DrawPage(wxDC& dc, int page, bool preview) {
  if (page < 0 || page >= GetPageCount()) return;
  const PRINT_SOURCE& s = m_source;
  if (s.kind == PRINT_KIND_CONTACT_SHEET)
    m_layout.SetAlignment(s.sheet.horzAlign, s.sheet.vertAlign);
  else
    m_layout.SetAlignment(s.settings.horzAlign, s.settings.vertAlign);
  if (s.kind == PRINT_KIND_SINGLE) m_layout.SetCropOffset(s.settings.cropOffset);
  wxDCClipper clip(dc, wxRect(0, 0, m_device.pageWidth, m_device.pageHeight));
  dc.SetTextForeground(*wxBLACK);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  switch (s.kind) {
    case PRINT_KIND_SINGLE:
      DrawPicturePage(dc, page, preview);
      break;
    case PRINT_KIND_MULTI:
      DrawFramesPage(dc, page, preview);
      break;
    case PRINT_KIND_CONTACT_SHEET:
      DrawContactSheetPage(dc, page, preview);
      break;
  }
}

std::vector<wxString> CPrintPages::WrapCaption(wxDC& dc, const wxString& text, int width, int& cw,
                                               int& ch) const {
  std::vector<wxString> lines;
  wxString normalised = text;
  normalised.Replace("\r\n", "\n");
  for (const wxString& paragraph : wxSplit(normalised, '\n', '\0')) {
    wxString line;
    for (const wxString& word : wxSplit(paragraph, ' ', '\0')) {
      const wxString candidate = line.empty() ? word : line + " " + word;
      if (!line.empty() && dc.GetTextExtent(candidate).x > width) {
        lines.push_back(line);
        line = word;
      } else {
        line = candidate;
      }
    }
    lines.push_back(line);
  }
  cw = 0;
  for (const wxString& line : lines) cw = std::max(cw, dc.GetTextExtent(line).x);
  cw = std::min(cw, std::max(width, 1));
  ch = static_cast<int>(lines.size()) * dc.GetCharHeight();
  return lines;
}

void CPrintPages::DrawPicturePage(wxDC& dc, int page, bool preview) {
  const PRINT_SOURCE& s = m_source;
  if (!s.frames || s.frames->empty()) return;
  int cw = 0, ch = 0;
  std::vector<wxString> lines;
  if (!m_layout.GetCaption().empty()) {
    wxFont font;
    MakeCaptionFont(dc, font);
    int32_t w = 0, h = 0;
    m_layout.GetPictureSize(w, h);
    lines = WrapCaption(dc, wxString::FromUTF8(m_layout.GetCaption()), w, cw, ch);
  }
  PRINT_PICTURE_PAGE geometry;
  if (!m_layout.GetPicturePage(page, cw, ch, geometry)) return;
  const int frame = std::clamp(s.currentFrame, 0, static_cast<int>(s.frames->size()) - 1);
  CLayerStack stack(geometry.source.Width(), geometry.source.Height());
  AddPrintComposition(stack, s.frames->data(), static_cast<int>(s.frames->size()), frame, -geometry.source.left,
                      -geometry.source.top);
  if (preview)
    DrawLayerStack(dc, geometry.picture, kBandHeight, stack, WhiteBackground);
  else
    DrawLayerStackStretched(dc, geometry.picture, kBandHeight, stack);
  if (!lines.empty()) {
    const int lineHeight = dc.GetCharHeight();
    for (size_t i = 0; i < lines.size(); ++i)
      dc.DrawText(lines[i], geometry.caption.left, geometry.caption.top + static_cast<int>(i) * lineHeight);
  }
}

void CPrintPages::DrawFramesPage(wxDC& dc, int page, bool preview) {
  const PRINT_SOURCE& s = m_source;
  if (!s.frames) return;
  const int count = static_cast<int>(s.frames->size());
  for (const PRINT_GRID_CELL& cell : m_layout.GetFramesPage(page)) {
    if (cell.item >= count || cell.picture.IsEmpty()) continue;
    // A page is drawn whole with its own aspect in its cell's picture area
    // (which has that aspect to a pixel).
    const Rect canvas = GetPrintCellCanvas(s.frames->data(), count, cell.item, s.canvasWidth, s.canvasHeight);
    const Rect target = GetPrintCellTarget(s.frames->data(), count, cell.item, s.canvasWidth, s.canvasHeight,
                                           cell.picture);
    if (canvas.IsEmpty() || target.IsEmpty()) continue;
    CLayerStack stack(canvas.Width(), canvas.Height());
    AddPrintComposition(stack, s.frames->data(), count, cell.item);
    if (preview)
      DrawLayerStack(dc, target, kBandHeight, stack, WhiteBackground);
    else
      DrawLayerStackStretched(dc, target, kBandHeight, stack);
  }
}

void CPrintPages::DrawContactSheetPage(wxDC& dc, int page, bool preview) {
  const PRINT_SOURCE& s = m_source;
  wxFont font;
  const int t = MakeCaptionFont(dc, font);
  const PRINT_CONTACT_PAGE geometry = m_layout.GetContactSheetPage(page, m_textHeight > 0 ? m_textHeight : t);
  std::vector<std::string> folders;
  for (const PRINT_GRID_CELL& cell : geometry.cells) {
    if (cell.item < 0 || cell.item >= static_cast<int>(s.items.size())) continue;
    const PRINT_SHEET_ITEM& item = s.items[static_cast<size_t>(cell.item)];
    const std::string folder = FolderOf(item.path);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    // The printer gets thumbnails made from the files at its own resolution;
    // the preview shows the browser's, or makes one where there is none yet.
    CRasterImage thumbnail = item.thumbnail;
    if (s.makeThumbnail && (!preview || thumbnail.IsEmpty())) {
      std::vector<std::pair<int, std::string>> said;
      {
        CMessageCapture capture;
        thumbnail = s.makeThumbnail(item.path, cell.picture.Width(), cell.picture.Height());
        said = std::move(capture.messages);
      }
      for (const auto& [level, text] : said)
        if (m_told->insert(text).second) ReportMessage(level, text);
    }
    if (!thumbnail.IsEmpty()) {
      const Rect target = FitCentred(thumbnail.GetWidth(), thumbnail.GetHeight(), cell.picture);
      if (!target.IsEmpty()) {
        CLayerStack stack(thumbnail.GetWidth(), thumbnail.GetHeight());
        stack.AddImage(thumbnail, 0, 0);
        if (preview)
          DrawLayerStack(dc, target, kBandHeight, stack, WhiteBackground);
        else
          DrawLayerStackStretched(dc, target, kBandHeight, stack);
      }
    }
    if (!cell.name.IsEmpty()) {
      dc.SetFont(font);
      const wxString name =
          wxControl::Ellipsize(ShownText(NameOf(item.path)), dc, wxELLIPSIZE_END, cell.name.Width());
      const int width = dc.GetTextExtent(name).x + 1;
      dc.DrawText(name, cell.name.left + (cell.name.Width() - width) / 2, cell.name.top);
    }
  }
  if (!geometry.folders.IsEmpty() && !folders.empty()) {
    std::string line;
    for (const std::string& folder : folders) line += (line.empty() ? "" : "; ") + ShownName(folder);
    dc.SetFont(font);
    const wxString text =
        wxControl::Ellipsize(wxString::FromUTF8(line), dc, wxELLIPSIZE_MIDDLE, geometry.folders.Width());
    const int width = dc.GetTextExtent(text).x;
    const int align = s.sheet.horzAlign;
    const int x = align == 1 ? (geometry.folders.Width() - width) / 2 : align == 2 ? geometry.folders.Width() - width : 0;
    dc.DrawText(text, geometry.folders.left + x, geometry.folders.top);
  }
}

// --- the printout ----------------------------------------------------------------

CPictoravellPrintout::CPictoravellPrintout(const PRINT_SOURCE& source, const wxString& title)
    : wxPrintout(title), m_pages(source) {}

void CPictoravellPrintout::OnBeginPrinting() {
  int paperWidth = 0, paperHeight = 0, dpiX = 0, dpiY = 0;
  GetPageSizePixels(&paperWidth, &paperHeight);
  GetPPIPrinter(&dpiX, &dpiY);
  // The desktop's printer prints inside the margins of its page setup;
  // another DC (a PDF page of its own) is printable to its edges.
  PRINT_PAPER_AREA area;
  if (wxDC* dc = GetDC())
    if (GtkPageSetup* setup = PrinterPageSetup(*dc)) area = PaperAreaOfPageSetup(setup);
  const PRINT_DEVICE device = DeviceInsideMargins(paperWidth, paperHeight, dpiX, dpiY, area);
  if (wxDC* dc = GetDC()) {
    m_pages.Layout(*dc, device);
  } else {
    wxBitmap bitmap(1, 1);
    wxMemoryDC memory(bitmap);
    m_pages.Layout(memory, device);
  }
}

void CPictoravellPrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) {
  if (m_pages.GetPageCount() == 0) OnBeginPrinting();
  *minPage = *pageFrom = 1;
  *maxPage = *pageTo = std::max(1, m_pages.GetPageCount());
}

bool CPictoravellPrintout::HasPage(int page) { return page >= 1 && page <= m_pages.GetPageCount(); }

bool CPictoravellPrintout::OnPrintPage(int page) {
  wxDC* dc = GetDC();
  if (!dc) return false;
  PutOriginOnThePrintableCorner(*dc);
  m_pages.DrawPage(*dc, page - 1, false);
  return true;
}

void SetPrintRunner(std::function<bool(wxWindow*, wxPrintout&)> runner) { PrintRunner() = std::move(runner); }

bool PrintWithDialog(wxWindow* parent, const PRINT_SOURCE& source, const wxString& title) {
  CPictoravellPrintout printout(source, title);
  if (PrintRunner()) return PrintRunner()(parent, printout);
  return RunPrintDialog(parent, printout, title);
}
