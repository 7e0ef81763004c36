/*
 * Draws a strip of flat image buttons and separators from a fixed table, follows the mouse over
 * it, and sends each click as a menu command to the top-level window. LoadButtons fills m_buttons
 * and builds a colour and a grey image per button. Relayout then gives each entry one rectangle in
 * m_rects, which HitTest and Render index in step with m_buttons. Enabled state comes from
 * update-UI events that UpdateButtons sends to the top-level window at idle time. m_hot (under the
 * pointer) and m_pressed (held down) are indexes, with -1 for none; a command fires only when the
 * button is released over the same entry it was pressed on.
 */
#include "shell/CommandToolBar.h"

#include <wx/dc.h>
#include <wx/frame.h>

#include <algorithm>
#include <cmath>

#include "resources/CommandIds.h"
#include "shell/FlatToolBar.h"
#include "shell/UiTheme.h"

// An entry with command 0 is a separator. An unknown resource gives an empty table, which
// LoadButtons reports as failure.
std::vector<TOOLBAR_BUTTON> GetToolbarButtons(int resource) {
  switch (resource) {
    case IDR_ANIMATION_TOOLBAR:
      // The {0, ""} entry below is the separator between the step buttons and the properties
      // button.
      return {{ID_PLAY, "Play", "media-playback-start", TOOL_ART_PLAY, "Play the animation"},
              {ID_STOP, "Stop", "media-playback-stop", TOOL_ART_STOP, "Stop playing the animation"},
              {ID_STEP_BACKWARD, "Step Backward", "media-skip-backward", TOOL_ART_STEP_BACKWARD,
               "Show the previous frame"},
              {ID_STEP_FORWARD, "Step Forward", "media-skip-forward", TOOL_ART_STEP_FORWARD, "Show the next frame"},
              {0, ""},
              {ID_FRAME_PROPERTIES, "Animation Properties", "document-properties", TOOL_ART_FRAME_PROPERTIES,
               "Change the delay and disposal of the selected frames"}};
    default:
      return {};
  }
}

namespace {
constexpr int kSeparatorWidth = 7;
// A button is the image plus padding on both sides: at scale 1 that is 16 + 2*4 = 24 pixels wide,
// against 7 for a separator.
constexpr int kButtonPadding = 4;
constexpr int kImageSize = 16;
}  // namespace

CCommandToolBar::CCommandToolBar(wxWindow* parent, wxWindowID id) {
  // The 30-pixel height gives button rectangles of 30 - 4 = 26 pixels in Relayout.
  Create(parent, id, wxDefaultPosition, wxSize(-1, 30), 0, "toolbar");
  Bind(wxEVT_LEFT_DOWN, &CCommandToolBar::OnLeftDown, this);
  Bind(wxEVT_LEFT_DCLICK, &CCommandToolBar::OnLeftDown, this);  // a quick second click is a click
  Bind(wxEVT_LEFT_UP, &CCommandToolBar::OnLeftUp, this);
  Bind(wxEVT_MOTION, &CCommandToolBar::OnMotion, this);
  Bind(wxEVT_LEAVE_WINDOW, &CCommandToolBar::OnLeave, this);
  Bind(wxEVT_IDLE, &CCommandToolBar::OnIdle, this);
  // Clearing m_pressed makes the next left-up return early in OnLeftUp, so losing capture never
  // fires a click.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_pressed = -1; });
}

CCommandToolBar::~CCommandToolBar() = default;

// An unknown resource returns false before anything is cleared, so the current buttons stay as
// they were.
bool CCommandToolBar::LoadButtons(int resource) {
  const auto table = GetToolbarButtons(resource);
  if (table.empty()) return false;
  m_resource = resource;
  m_buttons.clear();
  // The content scale is rounded and kept at least 1. For example, a factor of 1.5 rounds to 2 and
  // gives 32-pixel images; 0.4 rounds to 0 and is raised to 1.
  const int scale = std::max(1, static_cast<int>(std::lround(GetContentScaleFactor())));
  m_imageSize = kImageSize * scale;
  for (const auto& b : table) {
    // Separators keep empty images. Every button starts not enabled until UpdateButtons below asks
    // the window.
    Button button{b.command, b.text, false, b.help, {}, {}};
    if (b.command != 0) {
      button.image = MakeColorStrip(MakeToolImage(b.themeIcon, b.art, m_imageSize));
      button.grey = MakeDisabledToolImage(b.themeIcon, b.art, m_imageSize);
    }
    m_buttons.push_back(std::move(button));
  }
  // Old hot or pressed indexes could point past the new table, so both are reset.
  m_hot = m_pressed = -1;
  // The tip of a button that is gone would stay on screen.
  UnsetToolTip();
  // Rectangles must exist before painting or hit-testing. UpdateButtons repaints only when a state
  // changes, so the explicit Refresh shows the new layout in any case.
  Relayout();
  UpdateButtons();
  Refresh();
  return true;
}

// An out-of-range index gives 0, the same command a separator has.
int CCommandToolBar::GetButtonCommand(int index) const {
  if (index < 0 || index >= GetButtonCount()) return 0;
  return m_buttons[static_cast<std::size_t>(index)].command;
}

// The text is what OnMotion shows as the button's tooltip.
void CCommandToolBar::SetButtonText(int index, const std::string& text) {
  if (index < 0 || index >= GetButtonCount()) return;
  m_buttons[static_cast<std::size_t>(index)].text = text;
  Relayout();
  Refresh();
}

std::string CCommandToolBar::GetButtonText(int index) const {
  if (index < 0 || index >= GetButtonCount()) return {};
  return m_buttons[static_cast<std::size_t>(index)].text;
}

bool CCommandToolBar::IsButtonEnabled(int index) const {
  return index >= 0 && index < GetButtonCount() && m_buttons[static_cast<std::size_t>(index)].enabled;
}

std::string CCommandToolBar::GetButtonHelp(int index) const {
  if (index < 0 || index >= GetButtonCount()) return {};
  return m_buttons[static_cast<std::size_t>(index)].help;
}

// Separators and out-of-range indexes give an empty image.
wxImage CCommandToolBar::GetButtonImage(int index, bool disabled) const {
  if (index < 0 || index >= GetButtonCount()) return {};
  const Button& b = m_buttons[static_cast<std::size_t>(index)];
  return disabled ? b.grey : b.image;
}

// Bounds are checked against m_rects, which is filled only by Relayout.
wxRect CCommandToolBar::GetButtonRect(int index) const {
  if (index < 0 || index >= static_cast<int>(m_rects.size())) return {};
  return m_rects[static_cast<std::size_t>(index)];
}

// Separators are never hit. Rectangles are 1 pixel apart, so at most one can contain the point.
int CCommandToolBar::HitTest(const wxPoint& point) const {
  for (int i = 0; i < static_cast<int>(m_rects.size()); ++i)
    if (m_buttons[static_cast<std::size_t>(i)].command != 0 && m_rects[static_cast<std::size_t>(i)].Contains(point))
      return i;
  return -1;
}

// Rectangles run left to right from x = 3, each at y = 2 with a 1-pixel gap. At scale 1 the
// animation table gives buttons at x 3, 28, 53 and 78 (24 wide), the separator at 103 (7 wide) and
// the properties button at 111.
void CCommandToolBar::Relayout() {
  m_rects.clear();
  const int height = GetClientSize().y;
  int x = 3;
  for (const auto& b : m_buttons) {
    const int w = b.command == 0 ? kSeparatorWidth : m_imageSize + 2 * kButtonPadding;
    // The height is held at 0 or more when the window is shorter than 4 pixels.
    m_rects.emplace_back(x, 2, w, std::max(0, height - 4));
    x += w + 1;
  }
}

// An unhandled update-UI event disables the button. A handled one enables it unless the handler
// called Enable, in which case its value wins. Without a top-level window every button is
// disabled.
void CCommandToolBar::UpdateButtons() {
  wxWindow* top = wxGetTopLevelParent(this);
  bool changed = false;
  for (auto& b : m_buttons) {
    if (b.command == 0) continue;
    bool enabled = false;
    if (top) {
      wxUpdateUIEvent event(b.command);
      event.SetEventObject(this);
      if (top->GetEventHandler()->ProcessEvent(event)) enabled = event.GetSetEnabled() ? event.GetEnabled() : true;
    }
    if (enabled != b.enabled) {
      b.enabled = enabled;
      changed = true;
    }
  }
  // Repainting only on a change keeps idle-time polling from redrawing constantly.
  if (changed) Refresh(false);
}

// The enabled check is repeated here because the click arrives later through CallAfter, and the
// state may have changed by then.
void CCommandToolBar::ClickButton(int index) {
  if (!IsButtonEnabled(index)) return;
  wxWindow* top = wxGetTopLevelParent(this);
  if (!top) return;
  wxCommandEvent event(wxEVT_MENU, GetButtonCommand(index));
  event.SetEventObject(top);
  top->GetEventHandler()->ProcessEvent(event);
}

// Capturing the mouse makes the left-up reach this window even when it happens outside, so
// OnLeftUp can cancel the press.
void CCommandToolBar::OnLeftDown(wxMouseEvent& event) {
  const int hit = HitTest(event.GetPosition());
  if (hit < 0 || !IsButtonEnabled(hit)) return;
  m_pressed = hit;
  if (!HasCapture()) CaptureMouse();
  Refresh(false);
}

// m_pressed is cleared first so the bevel drawn by the repaint is raised again. A release over
// another button or empty space sends no command.
void CCommandToolBar::OnLeftUp(wxMouseEvent& event) {
  if (m_pressed < 0) return;
  const int pressed = m_pressed;
  m_pressed = -1;
  if (HasCapture()) ReleaseMouse();
  Refresh(false);
  if (HitTest(event.GetPosition()) != pressed) return;
  // The command may open a modal window: the button's tip would stay on
  // screen above it. It shows again once the pointer meets another button.
  UnsetToolTip();
  // Running the command after the mouse handler returns lets the release and repaint finish first.
  // The lambda holds this, so the toolbar must outlive the queued call.
  CallAfter([this, pressed] { ClickButton(pressed); });
}

// Work is done only when the pointer moves onto a different entry; moving within one button
// changes nothing.
void CCommandToolBar::OnMotion(wxMouseEvent& event) {
  const int hit = HitTest(event.GetPosition());
  if (hit != m_hot) {
    m_hot = hit;
    SetToolTip(hit >= 0 ? wxString::FromUTF8(GetButtonText(hit)) : wxString());
    ShowHelp(hit);
    Refresh(false);
  }
}

// Index -1 or a button without help gives empty help. The status bar is cleared only if this
// toolbar put text there, so other status text is left alone.
void CCommandToolBar::ShowHelp(int index) {
  auto* frame = wxDynamicCast(wxGetTopLevelParent(this), wxFrame);
  if (!frame || !frame->GetStatusBar()) return;
  const std::string help = GetButtonHelp(index);
  if (!help.empty()) {
    frame->DoGiveHelp(wxString::FromUTF8(help), true);
    m_helpShown = true;
  } else if (m_helpShown) {
    frame->DoGiveHelp(wxString(), false);
    m_helpShown = false;
  }
}

// Hover, tooltip and status help all end when the pointer leaves. m_pressed is kept, since capture
// still delivers the left-up.
void CCommandToolBar::OnLeave(wxMouseEvent&) {
  ShowHelp(-1);
  UnsetToolTip();
  if (m_hot >= 0) {
    m_hot = -1;
    Refresh(false);
  }
}

// Skip lets other handlers see the idle event too. The layout is redone when the client height no
// longer matches the rectangles: a resize from 30 to 40 pixels leaves 26-pixel rectangles against
// the 36 needed.
void CCommandToolBar::OnIdle(wxIdleEvent& event) {
  event.Skip();
  if (m_rects.empty() || (!m_rects.empty() && m_rects[0].height != std::max(0, GetClientSize().y - 4))) Relayout();
  // Polling is skipped while hidden or between update-UI intervals.
  if (IsShownOnScreen() && wxUpdateUIEvent::CanUpdate(this)) UpdateButtons();
}

wxColour CCommandToolBar::GetPaintBackground() const { return ThemeColour(wxSYS_COLOUR_BTNFACE); }

// Each separator is a shadow line and a light line at x + 3 and x + 4, inset 2 pixels top and
// bottom.
void CCommandToolBar::Render(wxDC& dc) {
  dc.SetFont(ThemeFont());
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  const wxColour shadow = ThemeColour(wxSYS_COLOUR_BTNSHADOW), light = ThemeColour(wxSYS_COLOUR_BTNHIGHLIGHT);
  dc.SetPen(*wxTRANSPARENT_PEN);
  for (int i = 0; i < static_cast<int>(m_buttons.size()) && i < static_cast<int>(m_rects.size()); ++i) {
    const auto& b = m_buttons[static_cast<std::size_t>(i)];
    const wxRect r = m_rects[static_cast<std::size_t>(i)];
    if (b.command == 0) {
      dc.SetBrush(wxBrush(shadow));
      dc.DrawRectangle(r.x + 3, r.y + 2, 1, r.height - 4);
      dc.SetBrush(wxBrush(light));
      dc.DrawRectangle(r.x + 4, r.y + 2, 1, r.height - 4);
      continue;
    }
    // A press counts as sunk only while the pointer is still over that button; dragged off, the
    // button is drawn flat.
    const bool pressed = i == m_pressed && i == m_hot;
    // Hovered buttons get a raised bevel (light top-left, shadow bottom-right); sunk buttons get
    // the colours swapped.
    if (b.enabled && (i == m_hot || pressed)) {
      const wxColour topLeft = pressed ? shadow : light, bottomRight = pressed ? light : shadow;
      dc.SetBrush(wxBrush(topLeft));
      dc.DrawRectangle(r.x, r.y, r.width, 1);
      dc.DrawRectangle(r.x, r.y, 1, r.height);
      dc.SetBrush(wxBrush(bottomRight));
      dc.DrawRectangle(r.x, r.GetBottom(), r.width, 1);
      dc.DrawRectangle(r.GetRight(), r.y, 1, r.height);
    }
    const wxImage& image = b.enabled ? b.image : b.grey;
    if (!image.IsOk()) continue;
    const int shift = pressed ? 1 : 0;
    const wxImage flat = FlattenStrip(image, ThemeColour(wxSYS_COLOUR_BTNFACE));
    // The image is centred in its rectangle: 16 pixels in 24x26 sits at x + 4, y + 5, and a sunk
    // button shifts it 1 pixel down and right.
    dc.DrawBitmap(wxBitmap(flat), r.x + (r.width - image.GetWidth()) / 2 + shift,
                  r.y + (r.height - image.GetHeight()) / 2 + shift);
  }
}
