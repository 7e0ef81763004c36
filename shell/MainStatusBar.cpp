/*
 * A four-field status bar: field 0 holds plain text, and fields 1 to 3 are covered by child
 * windows that paint themselves by calling back into RenderPane. Field 1 is a progress bar driven
 * by StartProgress, ShowProgressSteps and EndProgress. Fields 2 and 3 show either a pixel readout
 * (position and colour, with a crosshair and a swatch) or file counts, chosen by the layout. The
 * setters store every value but repaint a pane only when its value changed and the current layout
 * shows it. A global pointer set by the constructor lets the free functions at the end forward
 * readouts; they do nothing while no bar exists.
 */
#include "shell/MainStatusBar.h"

#include <wx/dcclient.h>
#include <wx/utils.h>
#include <wx/settings.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "shell/MainFrame.h"
#include "resources/Strings.h"

// Set by the constructor and cleared by the destructor only if it still points at that bar, so the
// free functions below test it for null.
CMainStatusBar* g_pStatusBar = nullptr;
// ClearStatusPixelInfoOutsideImageViews compares window names against this to tell whether the
// mouse is over an image view.
const char* const kImageViewWindowName = "PictoravellView";

namespace {

// The result is cut to 63 characters by the fixed buffer; arguments the format does not use are
// ignored, so one- and two-value formats can share this helper.
std::string Format(const char* format, int a, int b = 0, int c = 0) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

wxColour Sys(wxSystemColour c) { return wxSystemSettings::GetColour(c); }

// Draws text embossed: highlight one pixel right (and down for glyphs), the
// shadow colour on top.
void DrawEmbossedText(wxDC& dc, const wxString& text, int x, int y) {
  // Highlight first, so the shadow copy drawn over it leaves only a one-pixel highlight fringe on
  // the right.
  dc.SetTextForeground(Sys(wxSYS_COLOUR_BTNHIGHLIGHT));
  dc.DrawText(text, x + 1, y);
  dc.SetTextForeground(Sys(wxSYS_COLOUR_BTNSHADOW));
  dc.DrawText(text, x, y);
}

// Small glyphs are pixel patterns built in an image and drawn once, so they
// come out exactly (the device may antialias lines).
wxBitmap PatternBitmap(int width, int height, const std::function<bool(int, int)>& ink, const wxColour& colour) {
  // Every pixel gets the colour and the predicate sets only alpha, so pixels it rejects are fully
  // transparent when the bitmap is drawn with its mask.
  wxImage image(width, height);
  image.InitAlpha();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      image.SetRGB(x, y, colour.Red(), colour.Green(), colour.Blue());
      image.SetAlpha(x, y, ink(x, y) ? 255 : 0);
    }
  return wxBitmap(image);
}

// The 9 x 9 dotted crosshair: every other pixel along the middle row and
// column, plus the four pixels next to the centre at distance 3.
void DrawCrosshair(wxDC& dc, int left, int top, const wxColour& colour) {
  const wxBitmap glyph = PatternBitmap(
      9, 9,
      [](int x, int y) {
        // Row 4 gets x = 0, 1, 2, 4, 6, 7, 8; the second line gives column 4 the same set of y
        // values.
        if (y == 4 && (x % 2 == 0 || x == 1 || x == 7)) return true;
        return x == 4 && (y % 2 == 0 || y == 1 || y == 7);
      },
      colour);
  dc.DrawBitmap(glyph, left, top, true);
}

// A one-pixel frame of size x size; at size 10 it matches DrawSwatch's outline, standing in for
// the swatch when there is no readout.
void DrawSquareOutline(wxDC& dc, int left, int top, int size, const wxColour& colour) {
  const wxBitmap glyph = PatternBitmap(
      size, size, [size](int x, int y) { return x == 0 || y == 0 || x == size - 1 || y == size - 1; }, colour);
  dc.DrawBitmap(glyph, left, top, true);
}

// The 10 x 10 colour swatch: a black outline around 8 x 8 pixels of the
// colour, or of a checkerboard of 4 x 4 cells for a fully transparent pixel.
void DrawSwatch(wxDC& dc, int left, int top, int red, int green, int blue, bool transparent) {
  // No alpha here, so the swatch is drawn opaque. In the checkerboard, inner pixels 1..8 fall in
  // cell 0 or 1 by (n - 1) / 4; x = 2, y = 3 gives cells 0 and 0 and is tinted, while x = 6, y = 3
  // gives 1 and 0 and stays white.
  wxImage image(10, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      wxColour c;
      if (x == 0 || y == 0 || x == 9 || y == 9)
        c = *wxBLACK;
      else if (transparent)
        c = ((x - 1) / 4 == (y - 1) / 4) ? wxColour(192, 192, 255) : *wxWHITE;
      else
        c = wxColour(static_cast<unsigned char>(red), static_cast<unsigned char>(green),
                     static_cast<unsigned char>(blue));
      image.SetRGB(x, y, c.Red(), c.Green(), c.Blue());
    }
  dc.DrawBitmap(wxBitmap(image), left, top);
}

}  // namespace

// A pane drawn by the status bar itself (wxGTK's bar draws only texts).
class CMainStatusBar::CPaneWindow : public wxWindow {
 public:
  // The background style is set before Create; the 1 x 1 size is only until PlacePanes fits the
  // window into its field.
  CPaneWindow(CMainStatusBar* bar, int pane) : m_bar(bar), m_pane(pane) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(bar, wxID_ANY, wxDefaultPosition, wxSize(1, 1), wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(this);
      dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
      dc.Clear();
      // The rectangle is in the child's own coordinates, starting at 0, 0.
      m_bar->RenderPane(dc, m_pane, wxRect(GetClientSize()));
    });
  }

 private:
  CMainStatusBar* m_bar;
  int m_pane;
};

// Registers itself globally before Create, so the forwarding functions reach the bar even before
// its window exists.
CMainStatusBar::CMainStatusBar() {
  m_font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  g_pStatusBar = this;
}

CMainStatusBar::~CMainStatusBar() {
  if (g_pStatusBar == this) g_pStatusBar = nullptr;
}

bool CMainStatusBar::Create(wxWindow* parent) {
  // The size grip is turned off; field 0 stays an ordinary text field while fields 1 to 3 get
  // painted children.
  if (!wxStatusBar::Create(parent, wxID_ANY, wxSTB_DEFAULT_STYLE & ~wxSTB_SIZEGRIP)) return false;
  SetFieldsCount(4);
  for (int pane = 1; pane <= 3; ++pane) m_panes[static_cast<std::size_t>(pane)] = new CPaneWindow(this, pane);
  SetStatusText(kReadyText, 0);
  // Skip keeps wxStatusBar's own field layout, which PlacePanes then reads to follow the fields.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    PlacePanes();
  });
  // Applies a layout stored before the window existed, which SetLayout could not measure then.
  SetLayout(m_layout);
  return true;
}

// Field widths come from the text extent of the widest value plus room for the glyph: the pixel
// layout measures ": 65535, 65535" and ": 255, 255, 255", the files layout "65535 Files" and
// "65535 Selected". Other layouts get 32 pixels each; field 0 stretches (-1) and the progress
// field is 50.
void CMainStatusBar::SetLayout(int layout) {
  m_layout = layout;
  // Without a window there is no DC to measure with; Create calls this again.
  if (!GetHandle()) return;
  wxClientDC dc(this);
  dc.SetFont(m_font);
  int w2 = 32, w3 = 32;
  if (layout == STATUS_LAYOUT_PIXEL) {
    w2 = dc.GetTextExtent(Format(": %d, %d", 65535, 65535)).x + 19;
    w3 = dc.GetTextExtent(Format(": %d, %d, %d", 255, 255, 255)).x + 36;
  } else if (layout == STATUS_LAYOUT_FILES) {
    w2 = dc.GetTextExtent(Format("%d Files", 65535)).x + 6;
    w3 = dc.GetTextExtent(Format("%d Selected", 65535)).x + 6;
  }
  const int widths[4] = {-1, 50, w2, w3};
  SetStatusWidths(4, widths);
  PlacePanes();
  RefreshPane(2);
  RefreshPane(3);
}

// Deflate(1) leaves a one-pixel gap so the field's frame stays visible; panes not yet created are
// skipped.
void CMainStatusBar::PlacePanes() {
  for (int pane = 1; pane <= 3; ++pane) {
    wxRect rect;
    if (m_panes[static_cast<std::size_t>(pane)] && GetFieldRect(pane, rect))
      m_panes[static_cast<std::size_t>(pane)]->SetSize(rect.Deflate(1));
  }
}

// The counter rises even when the pane window is missing. Refresh(false) skips erasing, as the
// paint handler clears itself; now forces a synchronous paint through Update.
void CMainStatusBar::RefreshPane(int pane, bool now) {
  ++m_refreshCounts[static_cast<std::size_t>(pane)];
  CPaneWindow* w = m_panes[static_cast<std::size_t>(pane)];
  if (!w) return;
  w->Refresh(false);
  if (now) w->Update();
}

// Values are stored in any layout, but only the pane whose values changed is repainted, and only
// while the pixel layout shows it.
void CMainStatusBar::SetPixelInfo(int x, int y, int red, int green, int blue, int alpha) {
  m_readoutValid = true;
  if (x != m_x || y != m_y) {
    m_x = x;
    m_y = y;
    if (m_layout == STATUS_LAYOUT_PIXEL) RefreshPane(2);
  }
  if (red != m_red || green != m_green || blue != m_blue || alpha != m_alpha) {
    m_red = red;
    m_green = green;
    m_blue = blue;
    m_alpha = alpha;
    if (m_layout == STATUS_LAYOUT_PIXEL) RefreshPane(3);
  }
}

// Returns early when already clear, so repeated calls from mouse moves cause no repaints.
void CMainStatusBar::ClearPixelInfo() {
  if (!m_readoutValid) return;
  // The -1 values fail the range checks in GetPaneText, so the placeholders show.
  m_x = m_y = m_red = m_green = m_blue = -1;  // the alpha value stays
  m_readoutValid = false;
  RefreshPane(2);
  RefreshPane(3);
}

// Each count repaints its own pane only when it changed and the files layout is showing.
void CMainStatusBar::SetFileCounts(int files, int selected) {
  if (files != m_files) {
    m_files = files;
    if (m_layout == STATUS_LAYOUT_FILES) RefreshPane(2);
  }
  if (selected != m_selected) {
    m_selected = selected;
    if (m_layout == STATUS_LAYOUT_FILES) RefreshPane(3);
  }
}

void CMainStatusBar::ShowStatusText(const std::string& text) {
  SetStatusText(wxString::FromUTF8(text), 0);
  Update();  // shown at once: the operation does not return to the event loop
}

// Zero steps draws an empty bar; immediate repaint because the caller keeps the event loop busy.
void CMainStatusBar::StartProgress() {
  m_progressSteps = 0;
  RefreshPane(1, true);
}

// Unchanged steps skip the synchronous repaint, which would otherwise run on every call during an
// operation.
void CMainStatusBar::ShowProgressSteps(int steps) {
  if (steps == m_progressSteps) return;
  m_progressSteps = steps;
  RefreshPane(1, true);
}

// -1 makes DrawProgress draw nothing; this repaint may wait for the event loop.
void CMainStatusBar::EndProgress() {
  m_progressSteps = -1;
  RefreshPane(1);
  // The stack is empty now: a close requested during the operation goes through.
  if (g_pMainFrame) g_pMainFrame->OnStatusStackEmpty();
}

// In the pixel layout a valid readout with alpha 0 still yields the ": R, G, B" placeholder, since
// alpha must be 1..255. In the files layout 1 gives "1 File" and 2 gives "2 Files". Other panes or
// layouts give an empty string.
std::string CMainStatusBar::GetPaneText(int pane) const {
  if (m_layout == STATUS_LAYOUT_PIXEL) {
    if (pane == 2) return m_readoutValid ? Format(": %d, %d", m_x, m_y) : ": X, Y";
    if (pane == 3) {
      const bool show = m_readoutValid && m_red >= 0 && m_red <= 255 && m_green >= 0 && m_green <= 255 &&
                        m_blue >= 0 && m_blue <= 255 && m_alpha >= 1 && m_alpha <= 255;
      return show ? Format(": %d, %d, %d", m_red, m_green, m_blue) : ": R, G, B";
    }
  } else if (m_layout == STATUS_LAYOUT_FILES) {
    if (pane == 2) return Format("%d File", m_files) + (m_files != 1 ? "s" : "");
    if (pane == 3) return Format("%d Selected", m_selected);
  }
  return {};
}

// Pane 1 is always the progress bar, whatever the layout; layouts other than pixel and files leave
// panes 2 and 3 blank.
void CMainStatusBar::RenderPane(wxDC& dc, int pane, const wxRect& rect) const {
  dc.SetFont(m_font);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  if (pane == 1) {
    DrawProgress(dc, rect);
  } else if (m_layout == STATUS_LAYOUT_PIXEL) {
    DrawPixelPane(dc, pane, rect);
  } else if (m_layout == STATUS_LAYOUT_FILES) {
    const wxString text = wxString::FromUTF8(GetPaneText(pane));
    dc.SetTextForeground(Sys(wxSYS_COLOUR_BTNTEXT));
    dc.DrawText(text, rect.x + 3, rect.y + (rect.height - dc.GetCharHeight()) / 2);
  }
}

wxColour CMainStatusBar::GetProgressColour(bool done) {
  // The done part in the active-caption colour of the theme's title bars;
  // GTK themes give both caption colours as near-equal light greys, so the
  // selection colour stands in for the active one.
  return Sys(done ? wxSYS_COLOUR_HIGHLIGHT : wxSYS_COLOUR_INACTIVECAPTION);
}

// Steps outside 0..kProgressSteps draw nothing. Multiplying before dividing rounds the filled
// width down, so the bar reaches the full width only at the last step.
void CMainStatusBar::DrawProgress(wxDC& dc, const wxRect& rect) const {
  if (m_progressSteps < 0 || m_progressSteps > kProgressSteps) return;
  const int done = m_progressSteps * rect.width / kProgressSteps;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(GetProgressColour(true)));
  if (done > 0) dc.DrawRectangle(rect.x, rect.y, done, rect.height);
  dc.SetBrush(wxBrush(GetProgressColour(false)));
  if (rect.width - done > 0) dc.DrawRectangle(rect.x + done, rect.y, rect.width - done, rect.height);
}

// The glyph starts 3 pixels in and the text 15 pixels in. Without a readout the glyph is drawn
// twice, highlight offset by one pixel under shadow, for a disabled look.
void CMainStatusBar::DrawPixelPane(wxDC& dc, int pane, const wxRect& rect) const {
  const int iconLeft = rect.x + 3;
  const int textLeft = rect.x + 15;
  const int textTop = rect.y + (rect.height - dc.GetCharHeight()) / 2;
  const wxString text = wxString::FromUTF8(GetPaneText(pane));
  const wxColour highlight = Sys(wxSYS_COLOUR_BTNHIGHLIGHT), shadow = Sys(wxSYS_COLOUR_BTNSHADOW);
  if (pane == 2) {
    const int top = rect.y + (rect.height - 9) / 2;
    if (m_readoutValid) {
      DrawCrosshair(dc, iconLeft, top, *wxBLACK);
    } else {
      DrawCrosshair(dc, iconLeft + 1, top + 1, highlight);
      DrawCrosshair(dc, iconLeft, top, shadow);
    }
  } else {
    const int top = rect.y + (rect.height - 10) / 2;
    if (m_readoutValid) {
      DrawSwatch(dc, iconLeft, top, std::clamp(m_red, 0, 255), std::clamp(m_green, 0, 255),
                 std::clamp(m_blue, 0, 255), m_alpha == 0);
    } else {
      DrawSquareOutline(dc, iconLeft + 1, top + 1, 10, highlight);
      DrawSquareOutline(dc, iconLeft, top, 10, shadow);
    }
  }
  // Pane 3 is judged by its text, so a transparent pixel gets the checkerboard swatch but an
  // embossed ": R, G, B".
  const bool plain = pane == 2 ? m_readoutValid : text.StartsWith(": R") == false;
  if (plain) {
    dc.SetTextForeground(Sys(wxSYS_COLOUR_BTNTEXT));
    dc.DrawText(text, textLeft, textTop);
  } else {
    DrawEmbossedText(dc, text, textLeft, textTop);
  }
}

// These forwarders do nothing when no status bar exists.
void SetStatusPixelInfo(int x, int y, int red, int green, int blue, int alpha) {
  if (g_pStatusBar) g_pStatusBar->SetPixelInfo(x, y, red, green, blue, alpha);
}

void ClearStatusPixelInfo() {
  if (g_pStatusBar) g_pStatusBar->ClearPixelInfo();
}

void SetStatusFileCounts(int files, int selected) {
  if (g_pStatusBar) g_pStatusBar->SetFileCounts(files, selected);
}

// Walks from the window under the mouse up through its parents; if any of them is an image view
// the readout stays.
void ClearStatusPixelInfoOutsideImageViews() {
  if (!g_pStatusBar || !g_pStatusBar->IsReadoutValid()) return;
  for (wxWindow* w = wxFindWindowAtPoint(wxGetMousePosition()); w; w = w->GetParent())
    if (w->GetName() == kImageViewWindowName) return;
  ClearStatusPixelInfo();
}
