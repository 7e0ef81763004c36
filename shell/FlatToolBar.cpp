/*
 * Builds the toolbar's button images and the self-painted toolbar that shows them. The free
 * functions turn one image strip into several variants: flattened onto a colour, embossed
 * disabled, checkerboarded checked, keyed full-colour, and grey. CFlatToolBar keeps its items in
 * m_items, and Relayout gives each item a rect from left to right. The mouse handlers move m_hot
 * and m_pressed, and a release over the pressed button sends wxEVT_MENU to the top-level window.
 * Idle-time wxUpdateUIEvent queries set each button's enabled and checked state. Render rebuilds
 * the derived images on demand after DeleteDerivedBitmaps drops them. CTrueColorToolBar overrides
 * only the image drawing, and LoadToolBar assembles its strip from a resource.
 */
#include "shell/FlatToolBar.h"

#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <algorithm>
#include <cmath>

#include "resources/ToolbarResources.h"
#include "shell/UiTheme.h"

// --- derived images ------------------------------------------------------------

wxImage MakeDisabledStrip(const wxImage& strip, int imageWidth, const wxColour& shadow, const wxColour& face,
                          const wxColour& highlight) {
  const int width = strip.GetWidth(), height = strip.GetHeight();
  // Created without clearing, which is fine because the first loop below sets every pixel.
  wxImage out(width, height, false);
  // Two tones first, remembered as flags for the emboss pass.
  std::vector<unsigned char> dark(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The weighted sum runs from 0 to 2550, so 1280 splits it near the middle. Pure white (2550)
      // becomes face, pure green (6*255 = 1530) becomes face, and pure red (3*255 = 765) becomes
      // shadow.
      const int value = 6 * strip.GetGreen(x, y) + 3 * strip.GetRed(x, y) + strip.GetBlue(x, y);
      const bool isDark = value < 1280;
      dark[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = isDark;
      const wxColour& c = isDark ? shadow : face;
      out.SetRGB(x, y, c.Red(), c.Green(), c.Blue());
    }
  // Emboss within each button image: a light pixel whose upper-left
  // neighbour is dark becomes highlight.
  const int w = std::max(1, imageWidth);
  auto isDark = [&](int x, int y) {
    return dark[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] != 0;
  };
  // Only whole images are embossed: width / w drops a trailing partial cell. Starting x and y at 1
  // keeps each cell's left column from looking into the previous cell. For a 48-wide strip with w
  // = 16, px runs 1..15, 17..31 and 33..47.
  for (int k = 0; k < width / w; ++k)
    for (int y = 1; y < height; ++y)
      for (int x = 1; x < w; ++x) {
        const int px = k * w + x;
        if (!isDark(px, y) && isDark(px - 1, y - 1)) out.SetRGB(px, y, highlight.Red(), highlight.Green(), highlight.Blue());
      }
  return out;
}

wxImage MakeCheckedStrip(const wxImage& strip, const wxColour& face, const wxColour& highlight) {
  // The caller passes the flattened strip, so only exact face-coloured background pixels take the
  // checkerboard. For example, (0,1) and (1,0) change while (0,0) stays face.
  wxImage out = strip.Copy();
  if (out.HasAlpha()) out.ClearAlpha();
  for (int y = 0; y < out.GetHeight(); ++y)
    for (int x = 0; x < out.GetWidth(); ++x)
      if (((x + y) & 1) == 1 && out.GetRed(x, y) == face.Red() && out.GetGreen(x, y) == face.Green() &&
          out.GetBlue(x, y) == face.Blue())
        out.SetRGB(x, y, highlight.Red(), highlight.Green(), highlight.Blue());
  return out;
}

wxImage MakeColorStrip(const wxImage& strip) {
  wxImage out = strip.Copy();
  if (!out.HasAlpha()) {
    out.InitAlpha();  // a mask colour becomes transparency, else opaque
  }
  // Only an exact match to the key colour is cleared; RGB(191, 192, 192) stays opaque.
  for (int y = 0; y < out.GetHeight(); ++y)
    for (int x = 0; x < out.GetWidth(); ++x)
      if (out.GetRed(x, y) == 192 && out.GetGreen(x, y) == 192 && out.GetBlue(x, y) == 192) out.SetAlpha(x, y, 0);
  return out;
}

wxImage MakeGreyStrip(const wxImage& colorStrip) {
  // Copy keeps the alpha channel, so pixels that are transparent in the colour strip stay
  // transparent in the grey one.
  wxImage out = colorStrip.Copy();
  for (int y = 0; y < out.GetHeight(); ++y)
    for (int x = 0; x < out.GetWidth(); ++x) {
      const double luma = 0.299 * out.GetRed(x, y) + 0.587 * out.GetGreen(x, y) + 0.114 * out.GetBlue(x, y);
      // The square root brightens mid tones. For example, luma 64 gives 255 * sqrt(0.251), about
      // 127.7, which truncates to 127; white stays 255. The clamp keeps rounding from overflowing
      // the byte.
      const auto g = static_cast<unsigned char>(std::clamp(255.0 * std::sqrt(luma / 255.0), 0.0, 255.0));
      out.SetRGB(x, y, g, g, g);
    }
  return out;
}

wxImage FlattenStrip(const wxImage& strip, const wxColour& background) {
  wxImage out(strip.GetWidth(), strip.GetHeight(), false);
  const bool alpha = strip.HasAlpha();
  // A mask is consulted only when there is no alpha channel; with alpha, the alpha values alone
  // decide coverage.
  const bool mask = !alpha && strip.HasMask();
  for (int y = 0; y < strip.GetHeight(); ++y)
    for (int x = 0; x < strip.GetWidth(); ++x) {
      int a = alpha ? strip.GetAlpha(x, y) : 255;
      if (mask && strip.IsTransparent(x, y)) a = 0;
      // Rounds the weighted mix to the nearest value. For example, a = 128, fg = 255, bg = 0 gives
      // (32640 + 127) / 255 = 128; a = 0 yields the background exactly.
      auto mix = [a](int fg, int bg) { return static_cast<unsigned char>((fg * a + bg * (255 - a) + 127) / 255); };
      out.SetRGB(x, y, mix(strip.GetRed(x, y), background.Red()), mix(strip.GetGreen(x, y), background.Green()),
                 mix(strip.GetBlue(x, y), background.Blue()));
    }
  return out;
}

// --- the toolbar -------------------------------------------------------------------

namespace {

void FillRect(wxDC& dc, const wxRect& r, const wxColour& c) {
  // Empty or negative rects draw nothing, so callers may pass shrunk rects without checking them.
  if (r.width <= 0 || r.height <= 0) return;
  // With no pen, the brush alone fills exactly r and adds no outline pixel.
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(c));
  dc.DrawRectangle(r);
}

// A one-pixel frame: top and left in one colour, bottom and right in the other.
void Frame3D(wxDC& dc, const wxRect& r, const wxColour& topLeft, const wxColour& bottomRight) {
  FillRect(dc, wxRect(r.x, r.y, r.width, 1), topLeft);
  FillRect(dc, wxRect(r.x, r.y, 1, r.height), topLeft);
  // The bottom and right lines are drawn last, so the top-right and bottom-left corner pixels take
  // the bottom-right colour.
  FillRect(dc, wxRect(r.x, r.GetBottom(), r.width, 1), bottomRight);
  FillRect(dc, wxRect(r.GetRight(), r.y, 1, r.height), bottomRight);
}

constexpr int kPadding = 2;

}  // namespace

CFlatToolBar::CFlatToolBar() = default;
CFlatToolBar::~CFlatToolBar() {
  // A button held while the window is destroyed would otherwise leave the mouse captured by a dead
  // window.
  if (HasCapture()) ReleaseMouse();
}

bool CFlatToolBar::Create(wxWindow* parent, wxWindowID id) {
  if (!CPaintedWindow::Create(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxWANTS_CHARS, "toolbar"))
    return false;
  // The theme's font, where it is not already the window's: a font set has
  // the toolkit style the widget and keep it on a list to look at its size
  // again, and every such widget costs each other one something as it goes.
  if (const wxFont font = ThemeFont(); GetFont() != font) SetFont(font);
  Bind(wxEVT_MOTION, &CFlatToolBar::OnMotion, this);
  Bind(wxEVT_LEAVE_WINDOW, &CFlatToolBar::OnLeave, this);
  Bind(wxEVT_LEFT_DOWN, &CFlatToolBar::OnLeftDown, this);
  // A fast second click arrives as a double-click. Binding it to the same handler lets it press
  // the button again instead of being lost.
  Bind(wxEVT_LEFT_DCLICK, &CFlatToolBar::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &CFlatToolBar::OnLeftUp, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &CFlatToolBar::OnCaptureLost, this);
  Bind(wxEVT_IDLE, &CFlatToolBar::OnIdle, this);
  Bind(wxEVT_SIZE, &CFlatToolBar::OnSize, this);
  // Skip lets other handlers see the change too. The derived images bake in the system colours, so
  // they are dropped here and rebuilt by the next Render.
  Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& e) {
    e.Skip();
    DeleteDerivedBitmaps();
  });
  // Even with no items, this sets a minimum size of the padding plus one button height.
  Relayout();
  return true;
}

wxColour CFlatToolBar::GetPaintBackground() const { return ThemeColour(wxSYS_COLOUR_BTNFACE); }

void CFlatToolBar::SetImageStrip(const wxImage& strip, int imageWidth, int imageHeight, int scale) {
  m_strip = strip;
  m_imageWidth = imageWidth;
  m_imageHeight = imageHeight;
  // A scale below 1 is treated as 1, so every size computed from m_scale stays positive.
  m_scale = std::max(1, scale);
  // The derived images came from the previous strip, so they must be rebuilt from the new one.
  DeleteDerivedBitmaps();
  Relayout();
}

void CFlatToolBar::DeleteDerivedBitmaps() {
  m_flat = wxImage();
  m_disabled = wxImage();
  m_checked = wxImage();
  // Before Create there is no native window to repaint, so only the images are dropped.
  if (GetHandle()) Refresh(false);
}

void CFlatToolBar::BuildDerivedBitmaps() {
  // With no strip the derived images stay empty, and DrawButtonImage then draws nothing for any
  // button.
  if (!m_strip.IsOk()) return;
  const wxColour face = ThemeColour(wxSYS_COLOUR_BTNFACE);
  m_flat = FlattenStrip(m_strip, face);
  // The disabled and checked images are built from m_flat, which has no alpha, so the tone test
  // sees composited colours. The cell width is in device pixels so the emboss stays inside each
  // button image.
  m_disabled = MakeDisabledStrip(m_flat, m_imageWidth * m_scale, ThemeColour(wxSYS_COLOUR_BTNSHADOW), face,
                                 ThemeColour(wxSYS_COLOUR_BTNHIGHLIGHT));
  m_checked = MakeCheckedStrip(m_flat, face, ThemeColour(wxSYS_COLOUR_BTNHIGHLIGHT));
}

void CFlatToolBar::SetItems(std::vector<FLAT_TOOL_ITEM> items) {
  m_items = std::move(items);
  // The old hot and pressed indices would point into the new list, so both are reset.
  m_hot = m_pressed = -1;
  // The tip and the status-bar help of a button that is gone would stay (a
  // button that swaps the toolbar, such as leaving the print preview, is
  // still under the pointer): the next button met shows its own.
  if (GetHandle()) UnsetToolTip();
  ShowHelp(-1);
  Relayout();
}

int CFlatToolBar::AddButton(int id, int image, const std::string& tooltip, const std::string& help) {
  FLAT_TOOL_ITEM item;
  item.id = id;
  item.image = image;
  item.tooltip = tooltip;
  item.help = help;
  m_items.push_back(item);
  Relayout();
  // Returns the new item's index; the whole bar is laid out again on each add.
  return GetItemCount() - 1;
}

int CFlatToolBar::AddSeparator(int id, int width) {
  FLAT_TOOL_ITEM item;
  item.id = id;
  item.separator = true;
  // The width is taken in pixels as given and is not multiplied by the image scale.
  item.width = width;
  m_items.push_back(item);
  Relayout();
  return GetItemCount() - 1;
}

int CFlatToolBar::CommandToIndex(int id) const {
  for (int i = 0; i < GetItemCount(); ++i)
    if (m_items[static_cast<std::size_t>(i)].id == id) return i;
  return -1;
}

void CFlatToolBar::SetButtonText(int index, const std::string& text) {
  if (index < 0 || index >= GetItemCount()) return;
  m_items[static_cast<std::size_t>(index)].text = text;
  Relayout();
}

std::string CFlatToolBar::GetButtonText(int index) const {
  if (index < 0 || index >= GetItemCount()) return {};
  return m_items[static_cast<std::size_t>(index)].text;
}

void CFlatToolBar::SetSeparatorWidth(int index, int width) {
  if (index < 0 || index >= GetItemCount()) return;
  auto& item = m_items[static_cast<std::size_t>(index)];
  // An unchanged width skips the relayout, which would otherwise re-lay the parent and repaint.
  if (item.width == width) return;
  item.width = width;
  Relayout();
}

void CFlatToolBar::EnableButton(int id, bool enable) {
  const int index = CommandToIndex(id);
  if (index < 0 || m_items[static_cast<std::size_t>(index)].enabled == enable) return;
  m_items[static_cast<std::size_t>(index)].enabled = enable;
  // A button that becomes disabled while hot loses its frame, tooltip and status help.
  if (!enable && m_hot == index) SetHotItem(-1);
  RefreshItem(index);
}

void CFlatToolBar::CheckButton(int id, bool check) {
  const int index = CommandToIndex(id);
  if (index < 0 || m_items[static_cast<std::size_t>(index)].checked == check) return;
  m_items[static_cast<std::size_t>(index)].checked = check;
  RefreshItem(index);
}

int CFlatToolBar::GetTextWidth(const std::string& text) const {
  // A 1x1 memory DC measures text without needing the window to exist. It uses ThemeFont, the same
  // font Render draws with.
  wxBitmap bitmap(1, 1);
  wxMemoryDC dc(bitmap);
  dc.SetFont(ThemeFont());
  return dc.GetTextExtent(wxString::FromUTF8(text)).x + 6;
}

void CFlatToolBar::Relayout() {
  const int iw = m_imageWidth * m_scale, ih = m_imageHeight * m_scale;
  // With the default 16x15 images at scale 1, every item is 24 pixels high and a plain button is
  // 23 wide.
  const int height = ih + 9 * m_scale;
  int x = kPadding;
  for (auto& item : m_items) {
    int width;
    if (item.separator)
      width = item.width;
    else if (!item.text.empty())
      width = iw + 6 + GetTextWidth(item.text);
    else
      width = iw + 7 * m_scale;
    item.rect = wxRect(x, kPadding, width, height);
    x += width;
  }
  // The minimum size adds the padding at both ends. For example, two plain buttons around a 3-wide
  // separator end at x = 51, giving 53 x 28.
  SetMinSize(wxSize(x + kPadding, height + 2 * kPadding));
  // OnLayout runs only after every rect is set, so owners can size their panes from them.
  OnLayout();
  if (GetHandle()) {
    // The parent lays out again so its sizer picks up the new minimum size.
    if (GetParent()) GetParent()->Layout();
    Refresh(false);
  }
}

void CFlatToolBar::OnSize(wxSizeEvent& event) {
  // Item rects do not depend on the window size; only owners reacting in OnLayout and the repaint
  // need the event.
  event.Skip();
  OnLayout();
  Refresh(false);
}

int CFlatToolBar::HitTest(const wxPoint& point) const {
  for (int i = 0; i < GetItemCount(); ++i)
    if (m_items[static_cast<std::size_t>(i)].rect.Contains(point)) return i;
  return -1;
}

void CFlatToolBar::RefreshItem(int index) {
  // Accepts -1, so callers can pass m_hot or m_pressed without checking them first.
  if (index < 0 || index >= GetItemCount() || !GetHandle()) return;
  RefreshRect(m_items[static_cast<std::size_t>(index)].rect, false);
}

wxEvtHandler* CFlatToolBar::GetCommandTarget() const {
  // wxGetTopLevelParent takes a non-const window. The result is null when the bar has no top-level
  // ancestor, and then no command or update query is sent.
  wxWindow* top = wxGetTopLevelParent(const_cast<CFlatToolBar*>(this));
  return top ? top->GetEventHandler() : nullptr;
}

void CFlatToolBar::ShowHelp(int index) {
  auto* frame = wxDynamicCast(wxGetTopLevelParent(this), wxFrame);
  if (!frame || !frame->GetStatusBar()) return;
  // Help is shown only for an item that has help text.
  if (index >= 0 && !m_items[static_cast<std::size_t>(index)].help.empty()) {
    frame->DoGiveHelp(wxString::FromUTF8(m_items[static_cast<std::size_t>(index)].help), true);
    m_helpShown = true;
  } else if (m_helpShown) {
    frame->DoGiveHelp(wxString(), false);
    m_helpShown = false;
  }
}

void CFlatToolBar::SetHotItem(int index) {
  // Only the lower bound is checked, so the index must be -1 or a valid item index.
  if (index >= 0) {
    const auto& item = m_items[static_cast<std::size_t>(index)];
    // Separators, disabled buttons and a held button do not light up.
    if (item.separator || !item.enabled || index == m_pressed) index = -1;
  }
  // The same item again causes no repaint and leaves the tooltip and help untouched.
  if (index == m_hot) return;
  // The old item is repainted without its frame and the new one with it.
  RefreshItem(m_hot);
  m_hot = index;
  RefreshItem(m_hot);
  if (GetHandle()) {
    if (m_hot >= 0 && !m_items[static_cast<std::size_t>(m_hot)].tooltip.empty())
      SetToolTip(wxString::FromUTF8(m_items[static_cast<std::size_t>(m_hot)].tooltip));
    else
      UnsetToolTip();
  }
  ShowHelp(m_hot);
}

void CFlatToolBar::OnMotion(wxMouseEvent& event) {
  const int hit = HitTest(event.GetPosition());
  // While a button is held, hover does not move. Only whether the pointer is over the held button
  // is tracked, so it is drawn sunk or raised. Capture keeps motion arriving outside the window.
  if (m_pressed >= 0) {
    const bool inside = hit == m_pressed;
    if (inside != m_pressedInside) {
      m_pressedInside = inside;
      RefreshItem(m_pressed);
    }
    return;
  }
  SetHotItem(hit);
}

void CFlatToolBar::OnLeave(wxMouseEvent&) {
  // While a button is held, leaving the window keeps the hot state, because capture still delivers
  // the release.
  if (m_pressed < 0) SetHotItem(-1);
}

void CFlatToolBar::OnLeftDown(wxMouseEvent& event) {
  const int hit = HitTest(event.GetPosition());
  if (hit < 0) return;
  const auto& item = m_items[static_cast<std::size_t>(hit)];
  if (item.separator || !item.enabled) return;
  m_pressed = hit;
  m_pressedInside = true;
  // Capture makes the release reach this window even when it happens outside the bar.
  if (!HasCapture()) CaptureMouse();
  RefreshItem(hit);
}

void CFlatToolBar::OnLeftUp(wxMouseEvent& event) {
  if (m_pressed < 0) return;
  const int pressed = m_pressed;
  const bool inside = HitTest(event.GetPosition()) == pressed;
  // The press state is cleared before the command is sent, since the command's handler may replace
  // the items.
  m_pressed = -1;
  m_pressedInside = false;
  if (HasCapture()) ReleaseMouse();
  RefreshItem(pressed);
  // Clearing m_hot makes SetHotItem treat the item under the pointer as new, so its frame, tooltip
  // and help are set again even when it is the released button.
  m_hot = -1;
  SetHotItem(HitTest(event.GetPosition()));
  // Releasing away from the pressed button cancels it without sending a command.
  if (!inside) return;
  // The command may open a modal window: the button's tip would stay on
  // screen above it. It shows again once the pointer meets another button.
  UnsetToolTip();
  const int id = m_items[static_cast<std::size_t>(pressed)].id;
  if (wxEvtHandler* target = GetCommandTarget()) {
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(this);
    // ProcessEvent runs the frame's handler synchronously, as for a menu item with this id.
    target->ProcessEvent(command);
  }
}

void CFlatToolBar::OnCaptureLost(wxMouseCaptureLostEvent&) {
  // Repainted before the reset because RefreshItem needs the index. A lost capture cancels the
  // press without sending a command.
  RefreshItem(m_pressed);
  m_pressed = -1;
  m_pressedInside = false;
}

void CFlatToolBar::OnIdle(wxIdleEvent& event) {
  event.Skip();
  // Skip lets other idle handlers run. Hidden bars do not poll the update handlers.
  if (IsShownOnScreen()) UpdateButtonStates();
}

bool CFlatToolBar::UpdateButtonStates() {
  wxEvtHandler* target = GetCommandTarget();
  if (!target) return false;
  bool changed = false;
  for (int i = 0; i < GetItemCount(); ++i) {
    auto& item = m_items[static_cast<std::size_t>(i)];
    // Separators and items with id 0 keep whatever state they were given.
    if (item.separator || item.id == 0) continue;
    wxUpdateUIEvent update(item.id);
    update.SetEventObject(this);
    const bool handled = target->ProcessEvent(update);
    // A command nobody answers for is greyed, as its menu item would be.
    const bool enabled = handled && (!update.GetSetEnabled() || update.GetEnabled());
    // The checked state is kept unless the handler sets it.
    const bool checked = update.GetSetChecked() ? update.GetChecked() : item.checked;
    if (enabled != item.enabled || checked != item.checked) {
      item.enabled = enabled;
      item.checked = checked;
      if (!enabled && m_hot == i) SetHotItem(-1);
      RefreshItem(i);
      changed = true;
    }
  }
  return changed;
}

// --- painting ------------------------------------------------------------------------

void CFlatToolBar::DrawButtonImage(wxDC& dc, int type, int sourceX, int sourceY, int x, int y, int width,
                                   int height) {
  // FLAT_IMAGE_HOT and FLAT_IMAGE_NORMAL both draw from m_flat; only disabled and checked buttons
  // use their own images.
  const wxImage& source = type == FLAT_IMAGE_DISABLED ? m_disabled : type == FLAT_IMAGE_CHECKED ? m_checked : m_flat;
  // A missing image or a cell outside the strip draws nothing.
  if (!source.IsOk() || sourceX < 0 || sourceX + width > source.GetWidth() || height > source.GetHeight()) return;
  dc.DrawBitmap(wxBitmap(source.GetSubImage(wxRect(sourceX, sourceY, width, height))), x, y);
}

void CFlatToolBar::DrawSeparator(wxDC& dc, int index, int id, int) {
  // Placeholders with an id belong to their owner; none at either end.
  if (index <= 0 || index >= GetItemCount() - 1 || id != 0) return;
  const wxRect& p = m_items[static_cast<std::size_t>(index - 1)].rect;
  const wxRect& n = m_items[static_cast<std::size_t>(index + 1)].rect;
  // The etched line sits halfway between the neighbours. For example, a previous right edge at 24
  // and a next x of 28 give (25 + 28) / 2 = 26, with the light line at 27.
  const int x = (p.GetRight() + 1 + n.x) / 2;
  // p.height is the full item height, because Render shortens only its copy of the rect; the line
  // is 4 pixels shorter than the item.
  const int h = p.height - 2 - 2;
  FillRect(dc, wxRect(x, p.y, 1, h), ThemeColour(wxSYS_COLOUR_BTNSHADOW));
  FillRect(dc, wxRect(x + 1, p.y, 1, h), ThemeColour(wxSYS_COLOUR_BTNHIGHLIGHT));
}

// By default no separator carries text; owners override these two methods to paint their own
// panes.
bool CFlatToolBar::HasSeparatorText(int, int) const { return false; }
std::string CFlatToolBar::GetSeparatorText(int, int) const { return {}; }

void CFlatToolBar::DrawSeparatorText(wxDC& dc, int index, int id) {
  const wxRect& r = m_items[static_cast<std::size_t>(index)].rect;
  const wxString text = wxString::FromUTF8(GetSeparatorText(index, id));
  dc.SetFont(ThemeFont());
  dc.SetTextForeground(ThemeColour(wxSYS_COLOUR_BTNTEXT));
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  const wxSize extent = dc.GetTextExtent(text);
  // The text is inset by 3 pixels and centred vertically in the separator's full rect.
  dc.DrawText(text, r.x + 3, r.y + (r.height - extent.y) / 2);
}

void CFlatToolBar::Render(wxDC& dc) {
  // Rebuilds all three derived images whenever any of them is missing, for example after
  // DeleteDerivedBitmaps or a new strip.
  if (m_strip.IsOk() && (!m_flat.IsOk() || !m_disabled.IsOk() || !m_checked.IsOk())) BuildDerivedBitmaps();
  const wxColour face = ThemeColour(wxSYS_COLOUR_BTNFACE), shadow = ThemeColour(wxSYS_COLOUR_BTNSHADOW),
                 light = ThemeColour(wxSYS_COLOUR_BTNHIGHLIGHT);
  const int iw = m_imageWidth * m_scale, ih = m_imageHeight * m_scale;
  dc.SetFont(ThemeFont());
  for (int i = 0; i < GetItemCount(); ++i) {
    const FLAT_TOOL_ITEM& item = m_items[static_cast<std::size_t>(i)];
    wxRect r = item.rect;
    // Each item is refilled with the face colour first, erasing the previous state's frame.
    FillRect(dc, r, face);
    // The frame leaves out the bottom 2 rows of the item.
    r.height -= 2;
    if (item.separator) {
      if (HasSeparatorText(i, item.id))
        DrawSeparatorText(dc, i, item.id);
      else
        DrawSeparator(dc, i, item.id, item.image);
      continue;
    }
    const bool hot = i == m_hot;
    const bool pressed = i == m_pressed && m_pressedInside;
    int shift = 0, type = FLAT_IMAGE_NORMAL;
    // The states are checked in order: a pressed-inside button, then disabled, then checked, then
    // hot. Only the first matching state is drawn.
    if (pressed) {
      Frame3D(dc, r, shadow, light);
      shift = 1;
      type = hot ? FLAT_IMAGE_HOT : FLAT_IMAGE_NORMAL;
    } else if (!item.enabled) {
      type = FLAT_IMAGE_DISABLED;
    } else if (item.checked) {
      Frame3D(dc, r, shadow, light);
      // A checked button that is not hot gets a highlight-filled inside behind its checkerboard
      // image.
      if (!hot) FillRect(dc, wxRect(r.x + 1, r.y + 1, r.width - 2, r.height - 2), light);
      shift = 1;
      type = hot ? FLAT_IMAGE_HOT : FLAT_IMAGE_CHECKED;
    } else if (hot) {
      Frame3D(dc, r, light, shadow);
      type = FLAT_IMAGE_HOT;
    }
    int x;
    if (!item.text.empty()) {
      dc.SetTextForeground(item.enabled ? ThemeColour(wxSYS_COLOUR_BTNTEXT) : shadow);
      dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
      const wxString text = wxString::FromUTF8(item.text);
      const wxSize extent = dc.GetTextExtent(text);
      // Centres the label in the full item height by adding back the 2 rows removed from r.
      const int textTop = r.y + (r.height + 2 - extent.y) / 2;
      dc.DrawText(text, r.x + iw + 6 + shift, textTop + shift);
      x = r.x + 2;
    } else {
      // Without a label the image is centred horizontally; with one it sits 2 pixels from the left
      // edge.
      x = (r.x + r.GetRight() + 1 - iw) / 2;
    }
    const int y = (r.y + r.GetBottom() + 1 - ih) / 2;
    // Cell n starts at x = n * iw in the device-pixel strip.
    if (item.image >= 0) DrawButtonImage(dc, type, iw * item.image, 0, x + shift, y + shift, iw, ih);
  }
}

// --- full-colour toolbar ----------------------------------------------------------------

void CTrueColorToolBar::SetColorImages(const wxImage& strip, int imageWidth, int imageHeight, int scale,
                                       const wxImage& disabled) {
  m_color = MakeColorStrip(strip);
  // A given disabled strip is used only when it has exactly the colour strip's size; otherwise the
  // grey copy is made.
  m_grey = disabled.IsOk() && disabled.GetSize() == strip.GetSize() ? disabled : MakeGreyStrip(m_color);
  // The base class stores the colour strip as well, so layout and its derived images follow the
  // same sizes.
  SetImageStrip(m_color, imageWidth, imageHeight, scale);
}

void CTrueColorToolBar::DrawButtonImage(wxDC& dc, int type, int sourceX, int sourceY, int x, int y, int width,
                                        int height) {
  if (!m_color.IsOk()) {
    CFlatToolBar::DrawButtonImage(dc, type, sourceX, sourceY, x, y, width, height);
    return;
  }
  // Only disabled buttons use the grey images; hot, checked and normal buttons all draw in full
  // colour.
  const wxImage& images = type == FLAT_IMAGE_DISABLED && m_grey.IsOk() ? m_grey : m_color;
  if (sourceX < 0 || sourceX + width > images.GetWidth() || height > images.GetHeight()) return;
  // Transparent pixels show a flat background: highlight behind a checked
  // button (no checkerboard), the face colour elsewhere.
  const wxColour background = ThemeColour(type == FLAT_IMAGE_CHECKED ? wxSYS_COLOUR_BTNHIGHLIGHT : wxSYS_COLOUR_BTNFACE);
  // Each cell is flattened again on every paint, so a change of the theme colours shows without
  // rebuilding anything.
  const wxImage cell = FlattenStrip(images.GetSubImage(wxRect(sourceX, sourceY, width, height)), background);
  dc.DrawBitmap(wxBitmap(cell), x, y);
}

bool CTrueColorToolBar::LoadToolBar(int resource, int imageSize, int scale) {
  const auto& buttons = GetToolbarResource(resource);
  if (buttons.empty()) return false;
  // A scale of 0 or less means the window's content scale, rounded and at least 1. For example,
  // 1.5 rounds to 2.
  if (scale <= 0) scale = std::max(1, static_cast<int>(std::lround(GetContentScaleFactor())));
  const int device = imageSize * scale;
  int images = 0;
  for (const auto& b : buttons)
    if (b.command != 0) ++images;
  // At least 1 pixel wide, so a resource with only separators still gives a valid image. The
  // cleared pixels are black.
  wxImage strip(std::max(1, images * device), device, true);
  strip.InitAlpha();
  // Makes the whole strip fully transparent, so areas of a cell not covered by its icon show the
  // background.
  std::fill_n(strip.GetAlpha(), static_cast<std::size_t>(strip.GetWidth()) * static_cast<std::size_t>(device), 0);
  // The copy has exactly the strip's size, so SetColorImages accepts it as the disabled strip.
  wxImage disabled = strip.Copy();
  std::vector<FLAT_TOOL_ITEM> items;
  int index = 0;
  for (const auto& b : buttons) {
    FLAT_TOOL_ITEM item;
    if (b.command == 0) {
      item.separator = true;
      // Separators are 3 pixels at the image scale.
      item.width = 3 * scale;
    } else {
      item.id = b.command;
      // Image indices count only buttons, matching the paste positions in the strip.
      item.image = index;
      item.tooltip = b.tooltip;
      item.help = b.help;
      const wxImage icon = MakeToolImage(b.themeIcon, b.art, device);
      strip.Paste(icon, index * device, 0, wxIMAGE_ALPHA_BLEND_COMPOSE);
      disabled.Paste(MakeDisabledToolImage(b.themeIcon, b.art, device), index * device, 0,
                     wxIMAGE_ALPHA_BLEND_COMPOSE);
      ++index;
    }
    items.push_back(item);
  }
  // The items are set before the images, so both steps lay out the bar with the final item list.
  SetItems(std::move(items));
  SetColorImages(strip, imageSize, imageSize, scale, disabled);
  return true;
}
