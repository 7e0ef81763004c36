/*
 * Lays out, animates and paints a vertical stack of task-pane pages and the bar that holds them.
 * Each page reports a wanted, a collapsed and a least height, and asks for a new layout when these
 * change. The bar answers through CTaskPaneAnimation and a timer: each tick, AnimationStep counts
 * down, LayoutPages turns the pages into slots, LayoutTaskPaneStep moves every page part of the
 * way to the targets from TaskPaneTargets, and MoveTo applies the result. Pages must be added
 * before CreateBar, which creates their windows and links them to the bar. A drag on the bar's
 * right strip changes its width, clamped to the allowed range.
 */
#include "shell/TaskPane.h"

#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/frame.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "shell/UiTheme.h"

namespace {

constexpr int kLayoutTimerId = 100;

// Half-cosine ramp from 0 at a = 0 to 255 at a = b, truncated; b = 0 yields 0 rather than dividing
// by zero. For a = 14, b = 28, cos(pi/2) = 0, so 0.5 * 255 = 127.5 truncates to 127.
int CosineRamp(int a, int b) {
  if (b == 0) return 0;
  return static_cast<int>((0.5 - 0.5 * std::cos(3.1415926535 * a / b)) * 255);
}

// Rows of the chevron: an expanded page draws them top down (pointing up).
constexpr const char* kChevron[8] = {"...X...", "..XXX..", ".XX.XX.", "XX...XX",
                                     "...X...", "..XXX..", ".XX.XX.", "XX...XX"};

// The pen is transparent, so only the brush paints; empty or negative rectangles draw nothing.
void FillRect(wxDC& dc, const wxRect& r, const wxColour& colour) {
  if (r.width <= 0 || r.height <= 0) return;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(colour));
  dc.DrawRectangle(r);
}

}  // namespace

wxColour BlendColor(const wxColour& a, const wxColour& b, double t) {
  // Each channel is truncated, not rounded. Blending 0 and 255 with t = 0.5 gives 127.
  auto mix = [t](int x, int y) { return static_cast<unsigned char>(static_cast<int>(x * (1.0 - t) + y * t)); };
  return wxColour(mix(a.Red(), b.Red()), mix(a.Green(), b.Green()), mix(a.Blue(), b.Blue()));
}

wxColour GradientRowColor(int rows, int row, const wxColour& base, const wxColour& target) {
  // The ramp runs on rows - row, so row 0 gets 255 / 1275 = 0.2 and later rows get less. With 28
  // rows, row 14 gets 127 / 1275 ≈ 0.1.
  return BlendColor(base, target, CosineRamp(rows - row, rows) / 1275.0);
}

void SetPixelV(wxDC& dc, int x, int y, const wxColour& colour) { FillRect(dc, wxRect(x, y, 1, 1), colour); }

// --- layout ---------------------------------------------------------------------

std::vector<int> TaskPaneTargets(const std::vector<TASK_PANE_SLOT>& slots, int clientHeight) {
  // Room starts below the top margin. Every visible page (collapsed height above 0) gives up its
  // collapsed height and one margin, while hidden pages give up nothing. For example, a 500-pixel
  // client with two visible pages of collapsed height 30 leaves 500 - 10 - 30 - 10 - 30 - 10 =
  // 410. The 64-bit type keeps room * x below from overflowing.
  std::int64_t room = clientHeight - kTaskPaneMargin;
  for (const auto& s : slots) {
    room -= s.collapsed;
    if (s.collapsed > 0) room -= kTaskPaneMargin;
  }
  // The least heights first: whole when the room holds them, else in proportion.
  std::vector<std::int64_t> base;
  base.reserve(slots.size());
  std::int64_t claimed = 0;
  for (const auto& s : slots) {
    // A page claims its least height, capped at what it wants, beyond its collapsed height.
    // Collapsed and hidden pages arrive with least 0, so they claim nothing.
    const std::int64_t claim = std::max(0, std::min(s.least, s.wanted) - s.collapsed);
    base.push_back(claim);
    claimed += claim;
  }
  // When room is short, every claim is scaled by given / claimed. Claims of 100 and 300 with room
  // 200 become 50 and 150. With negative room, given is 0 and every claim drops to 0.
  if (claimed > 0) {
    const std::int64_t given = std::clamp<std::int64_t>(room, 0, claimed);
    for (auto& b : base) b = given == claimed ? b : b * given / claimed;
    for (std::size_t i = 0; i < slots.size(); ++i) room -= base[i];
  }
  // After base gains the collapsed height, extra is the total that pages still want beyond their
  // base. It is the divisor for sharing what room is left.
  std::int64_t extra = 0;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    base[i] += slots[i].collapsed;
    extra += std::max<std::int64_t>(0, slots[i].wanted - base[i]);
  }
  std::vector<int> targets;
  targets.reserve(slots.size());
  for (std::size_t i = 0; i < slots.size(); ++i) {
    // A page short of its wanted height gets its base plus a share of the room proportional to its
    // shortfall. The result is then kept between base and wanted. With room 410, bases of 30 and
    // wants of 330 and 130, the shares are 30 + 307 = 337 (clamped to 330) and 30 + 102 = 132
    // (clamped to 130). Leftover room is not handed on.
    const std::int64_t w = slots[i].wanted, m = base[i], x = w - m;
    std::int64_t t = x;
    if (x > 0 && extra > 0) t = m + room * x / extra;
    if (std::min(w, t) < m)
      t = m;
    else if (w < t)
      t = w;
    targets.push_back(static_cast<int>(t));
  }
  return targets;
}

std::vector<TASK_PANE_PLACE> LayoutTaskPaneStep(const std::vector<TASK_PANE_SLOT>& slots, int clientHeight,
                                                int stepsRemaining) {
  const std::vector<int> targets = TaskPaneTargets(slots, clientHeight);
  std::vector<TASK_PANE_PLACE> places;
  places.reserve(slots.size());
  int y = kTaskPaneMargin;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const int p = slots[i].current;
    const int delta = p - targets[i];
    // The step is the rounded-up fraction (steps done) / 12 of the distance still left from the
    // current height. Each tick therefore covers a growing part of what remains. With 120 pixels
    // to go, 11 steps remaining moves (120 + 11) / 12 = 10 pixels, and 0 remaining moves the whole
    // distance.
    const int step = ((kTaskPaneSteps - stepsRemaining) * std::abs(delta) + kTaskPaneSteps - 1) / kTaskPaneSteps;
    const int n = delta >= 0 ? p - step : p + step;
    // Pages stack from the top margin. A hidden page adds its shrinking height but no margin after
    // it.
    places.push_back({y, n});
    y += n;
    if (slots[i].collapsed > 0) y += kTaskPaneMargin;
  }
  return places;
}

int TaskPaneSplitterWidth(int width, int lastX, int x) {
  // The width changes by the pointer's travel since the last accepted drag point. For example, 220
  // + (240 - 215) = 245; anything beyond 180 or 400 is clamped.
  return std::clamp(width + (x - lastX), kTaskPaneMinWidth, kTaskPaneMaxWidth);
}

// --- page -----------------------------------------------------------------------

CTaskPanePage::CTaskPanePage() = default;
CTaskPanePage::~CTaskPanePage() = default;

// Refresh repaints the chevron. RequestLayout reaches the bar only after CreateBar has linked the
// page to it.
void CTaskPanePage::SetCollapsed(bool collapsed) {
  if (collapsed == m_collapsed) return;
  m_collapsed = collapsed;
  if (GetHandle()) Refresh(false);
  RequestLayout();
}

void CTaskPanePage::ShowPage(bool shown) {
  if (shown == m_shown) return;
  m_shown = shown;
  // A page taken away goes at once: sliding shut, it would leave its header
  // on screen, faded, below the pages of the new mode until the slide ended.
  // A page shown slides open from its header.
  if (GetHandle()) Show(shown);
  RequestLayout();
}

void CTaskPanePage::SetCollapsible(bool collapsible) {
  if (collapsible == m_collapsible) return;
  m_collapsible = collapsible;
  if (GetHandle()) Refresh();
}

// m_shown is set before creation, so a hidden page starts with height 0. The caption goes into the
// window label, which DrawHeader paints and SetHeaderText replaces.
bool CTaskPanePage::CreatePage(int x, int y, int width, int height, wxWindow* parent, bool shown) {
  m_shown = shown;
  if (!CPaintedWindow::Create(parent, wxID_ANY, wxPoint(x, y), wxSize(width, shown ? height : 0),
                              wxCLIP_CHILDREN, GetCaption()))
    return false;
  SetLabel(GetCaption());
  Show(shown);
  Bind(wxEVT_LEFT_DOWN, &CTaskPanePage::OnLeftDown, this);
  return true;
}

// A hidden page wants 0, so the layout shrinks it away.
int CTaskPanePage::GetWantedHeight() const {
  if (!m_shown) return 0;
  return m_collapsed ? GetCollapsedHeight() : GetExpandedHeight();
}

// Keeps x and width; subclasses override this to place their children after the page moves.
void CTaskPanePage::MoveTo(int top, int height) {
  const wxPoint pos = GetPosition();
  SetSize(pos.x, top, GetSize().x, height);
}

void CTaskPanePage::SetWidth(int width) {
  // wxSIZE_USE_EXISTING keeps the current position. The width check avoids a size event when
  // nothing changes.
  if (width != GetSize().x) SetSize(wxDefaultCoord, wxDefaultCoord, width, GetSize().y, wxSIZE_USE_EXISTING);
}

wxColour CTaskPanePage::GetBodyColor() const { return ThemeColour(wxSYS_COLOUR_WINDOW); }

void CTaskPanePage::Toggle() {
  if (m_collapsible) SetCollapsed(!m_collapsed);
}

void CTaskPanePage::SetHeaderText(const wxString& text) {
  SetLabel(text);
  if (GetHandle()) Refresh(false);
}

wxColour CTaskPanePage::GetPaintBackground() const { return ThemeColour(wxSYS_COLOUR_BTNFACE); }

wxFont CTaskPanePage::CaptionFont() const { return ThemeFont(); }

// A client area of 200 x 150 deflates to (1, 1, 198, 148) and then to y 29 with height 120. A page
// shorter than its header gets height 0.
wxRect CTaskPanePage::GetChildArea() const {
  wxRect r(GetClientSize());
  r.Deflate(1);
  r.y += kTaskPaneHeaderHeight;
  r.height -= kTaskPaneHeaderHeight;
  if (r.height < 0) r.height = 0;
  return r;
}

void CTaskPanePage::DrawChevron(wxDC& dc, int x, int y, const wxColour& colour, bool up) {
  for (int r = 0; r < 8; ++r) {
    // Reversing the row order flips the chevron, so one table serves both directions.
    const char* row = kChevron[up ? r : 7 - r];
    for (int c = 0; c < 7; ++c)
      if (row[c] == 'X') SetPixelV(dc, x + c, y + r, colour);
  }
}

void CTaskPanePage::DrawHeader(wxDC& dc) {
  wxFont font = CaptionFont();
  font.SetNumericWeight(600);
  dc.SetFont(font);
  const wxString caption = GetLabel();
  // The header is only as wide as the caption plus 24 pixels of padding and 20 for the chevron.
  // The click area in ClickAt uses this same width.
  m_hitWidth = dc.GetTextExtent(caption).x + 24 + (m_collapsible ? 20 : 0);
  const wxSize client = GetRenderSize();
  const wxRect header(0, 0, m_hitWidth, std::min(client.y, kTaskPaneHeaderHeight));
  if (header.height <= 0) return;
  const wxColour background = ThemeColour(wxSYS_COLOUR_BTNFACE);
  wxColour fill = ThemeColour(wxSYS_COLOUR_HIGHLIGHT), text = ThemeColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
  // While a sliding page shows less than the full header height, its colours fade towards the
  // background in proportion. A 14-pixel header blends halfway.
  if (header.height < kTaskPaneHeaderHeight) {
    const double t = header.height / 28.0;
    fill = BlendColor(background, fill, t);
    text = BlendColor(background, text, t);
  }
  for (int y = header.y; y < header.GetBottom() + 1; ++y)
    FillRect(dc, wxRect(header.x, y, header.width, 1), GradientRowColor(header.height, y - header.y, fill, *wxWHITE));
  // The outermost pixel at each top corner is set to the background and its two neighbours to a
  // half blend, which softens the corners.
  const wxColour corner = BlendColor(background, fill, 0.5);
  const int right = header.GetRight() + 1;
  SetPixelV(dc, 0, 0, background);
  SetPixelV(dc, 1, 0, corner);
  SetPixelV(dc, 0, 1, corner);
  SetPixelV(dc, right - 1, 0, background);
  SetPixelV(dc, right - 2, 0, corner);
  SetPixelV(dc, right - 1, 1, corner);
  // The chevron sits 20 pixels from the header's right end, vertically centred, and points up
  // while the page is expanded.
  if (m_collapsible) DrawChevron(dc, right - 20, (header.height - 8) / 2, text, !m_collapsed);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.SetTextForeground(text);
  wxRect textRect = header;
  textRect.x = 12;
  textRect.width = right - 12;
  const wxString shown = wxControl::Ellipsize(caption, dc, wxELLIPSIZE_END, std::max(0, textRect.width));
  dc.DrawLabel(shown, textRect, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
}

void CTaskPanePage::Render(wxDC& dc) {
  if (!m_shown) return;  // a page taken away shows nothing, not even its header
  DrawHeader(dc);
  const wxSize client = GetRenderSize();
  // The body frame starts at y 24, so its four-row highlight band overlaps the header's last rows
  // across the full width. One-pixel sides and a bottom edge follow, with the body colour inside.
  wxRect body(0, 24, client.x, client.y - 24);
  if (body.width <= 0 || body.height <= 0) return;
  const wxColour highlight = ThemeColour(wxSYS_COLOUR_HIGHLIGHT);
  FillRect(dc, wxRect(body.x, body.y, body.width, std::min(4, body.height)), highlight);
  FillRect(dc, wxRect(body.x, body.y, 1, body.height), highlight);
  FillRect(dc, wxRect(body.GetRight(), body.y, 1, body.height), highlight);
  FillRect(dc, wxRect(body.x, body.GetBottom(), body.width, 1), highlight);
  FillRect(dc, wxRect(body.x + 1, body.y + 5, body.width - 2, body.height - 6), GetBodyColor());
  DrawBody(dc);
}

void CTaskPanePage::ClickAt(const wxPoint& point) {
  // Only presses inside the painted header toggle, and Toggle does nothing on a page that cannot
  // collapse.
  if (point.x >= 0 && point.x < m_hitWidth && point.y >= 0 && point.y < kTaskPaneHeaderHeight) Toggle();
}

void CTaskPanePage::OnLeftDown(wxMouseEvent& event) {
  PageLeftDown(event.GetPosition());
  // Skip lets other handlers see the press as well.
  event.Skip();
}

// --- bar ------------------------------------------------------------------------

CTaskPaneBar::CTaskPaneBar() : m_timer(this, kLayoutTimerId) {}

// The timer is stopped so no tick reaches a dead bar. Each page's link is cleared so a page that
// outlives the bar cannot call into it.
CTaskPaneBar::~CTaskPaneBar() {
  m_timer.Stop();
  for (auto* page : m_pages) page->SetLayoutRequest(nullptr);
}

bool CTaskPaneBar::AddPage(CTaskPanePage* page) {
  // Pages are only accepted before CreateBar, because CreateBar is what creates their windows.
  if (GetHandle()) return false;
  m_pages.push_back(page);
  return true;
}

bool CTaskPaneBar::CreateBar(wxWindow* parent, wxWindowID id) {
  if (!CPaintedWindow::Create(parent, id, wxDefaultPosition, wxSize(m_width, -1), wxCLIP_CHILDREN, "taskpane"))
    return false;
  SetMinSize(wxSize(m_width, -1));
  Bind(wxEVT_TIMER, &CTaskPaneBar::OnTimer, this, kLayoutTimerId);
  Bind(wxEVT_SIZE, &CTaskPaneBar::OnSize, this);
  Bind(wxEVT_LEFT_DOWN, &CTaskPaneBar::OnLeftDown, this);
  Bind(wxEVT_MOTION, &CTaskPaneBar::OnMotion, this);
  Bind(wxEVT_LEFT_UP, &CTaskPaneBar::OnLeftUp, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &CTaskPaneBar::OnCaptureLost, this);
  int y = kTaskPaneMargin;
  for (auto* page : m_pages) {
    // Pages start 110 pixels apart at height 100, or 0 if hidden; the first layout moves them to
    // their real places. The link is set after creation, so layout requests made during creation
    // do not reach the bar.
    page->CreatePage(kTaskPaneMargin, y, m_width - 2 * kTaskPaneMargin, 100, this, page->IsPageShown());
    page->SetLayoutRequest(this);
    y += 110;
  }
  RequestLayout();
  return true;
}

void CTaskPaneBar::RequestLayout() {
  // A request always resets the count to 12 steps. The timer is started only when no animation was
  // running and the window exists, so a request during a run just lengthens it.
  if (m_animation.Request() && GetHandle()) {
    m_timer.Start(kTaskPaneTimerMs);
    ++m_timerStarts;
  }
}

void CTaskPaneBar::LayoutPages() {
  std::vector<TASK_PANE_SLOT> slots;
  slots.reserve(m_pages.size());
  for (auto* page : m_pages) {
    page->SetWidth(m_width - 2 * kTaskPaneMargin);
    const bool expanded = page->IsPageShown() && !page->IsCollapsed();
    // Only an expanded, shown page passes on its least height, so collapsed and hidden pages claim
    // nothing before the share.
    slots.push_back({page->GetWantedHeight(), page->GetCollapsedHeight(), page->GetHeight(),
                     expanded ? page->GetLeastHeight() : 0});
  }
  const auto places = LayoutTaskPaneStep(slots, GetClientSize().y, m_animation.GetStepsRemaining());
  bool moved = false;
  for (std::size_t i = 0; i < m_pages.size(); ++i) {
    CTaskPanePage* page = m_pages[i];
    if (page->GetPosition().y != places[i].top || page->GetHeight() != places[i].height) moved = true;
    page->MoveTo(places[i].top, places[i].height);
  }
  // If no page changed position or height, the animation ends early. The next tick then stops the
  // timer.
  if (!moved) m_animation.Stop();
}

void CTaskPaneBar::AnimationStep() {
  // The counter goes down before the layout, so the first tick lays out with 11 steps left. The
  // tick that reaches 0 places every page on its target and stops the timer.
  m_animation.Step();
  LayoutPages();
  if (!m_animation.IsRunning()) m_timer.Stop();
}

void CTaskPaneBar::FinishLayout() {
  // With the counter at 0, one LayoutPages call moves every page straight to its target.
  m_animation.Stop();
  LayoutPages();
  m_timer.Stop();
}

void CTaskPaneBar::OnTimer(wxTimerEvent&) { AnimationStep(); }

void CTaskPaneBar::OnSize(wxSizeEvent& event) {
  // The whole bar is repainted because the bottom border and the gripper depend on its size.
  event.Skip();
  Refresh(false);
  RequestLayout();
}

wxRect CTaskPaneBar::GetSplitterRect() const {
  const wxSize size = GetClientSize();
  // The strip is the rightmost margin-wide column at full height.
  return wxRect(size.x - kTaskPaneMargin, 0, kTaskPaneMargin, size.y);
}

void CTaskPaneBar::SplitterDown(const wxPoint& point) {
  if (m_dragging || !GetSplitterRect().Contains(point)) return;
  m_dragging = true;
  m_lastDrag = point;
  // Capturing the mouse keeps motion events coming while the pointer leaves the bar.
  if (GetHandle() && !HasCapture()) CaptureMouse();
}

void CTaskPaneBar::SplitterMove(const wxPoint& point) {
  if (!m_dragging) return;
  const int width = TaskPaneSplitterWidth(m_width, m_lastDrag.x, point.x);
  // The drag point only advances when the width changes. When the width is pinned at a limit, the
  // pointer must first come back past the point where the width stopped before the width moves
  // again.
  if (width == m_width) return;
  m_lastDrag = point;
  m_width = width;
  SetMinSize(wxSize(m_width, -1));
  SetSize(wxDefaultCoord, wxDefaultCoord, m_width, GetSize().y, wxSIZE_USE_EXISTING);
  // The parent's layout is deferred with CallAfter until the current mouse event is done.
  if (wxWindow* parent = GetParent()) parent->CallAfter([parent] { parent->Layout(); });
  RequestLayout();
}

void CTaskPaneBar::SplitterUp() {
  if (!m_dragging) return;
  m_dragging = false;
  if (GetHandle() && HasCapture()) ReleaseMouse();
  Refresh();
}

void CTaskPaneBar::OnLeftDown(wxMouseEvent& event) {
  SplitterDown(event.GetPosition());
  // A press that starts a drag is not passed on.
  if (!m_dragging) event.Skip();
}

void CTaskPaneBar::OnMotion(wxMouseEvent& event) {
  if (m_dragging)
    SplitterMove(event.GetPosition());
  else
    SetCursor(GetSplitterRect().Contains(event.GetPosition()) ? wxCursor(wxCURSOR_SIZEWE) : wxNullCursor);
  event.Skip();
}

void CTaskPaneBar::OnLeftUp(wxMouseEvent& event) {
  if (m_dragging)
    SplitterUp();
  else
    event.Skip();
}

// Capture is already gone here, so the drag just ends without releasing it.
void CTaskPaneBar::OnCaptureLost(wxMouseCaptureLostEvent&) { m_dragging = false; }

wxColour CTaskPaneBar::GetPaintBackground() const { return ThemeColour(wxSYS_COLOUR_BTNFACE); }

void CTaskPaneBar::DrawSplitterGripper(wxDC& dc, const wxRect& strip) {
  const int cx = strip.x + strip.width / 2, cy = strip.y + strip.height / 2;
  const wxColour light = ThemeColour(wxSYS_COLOUR_BTNHIGHLIGHT), dark = ThemeColour(wxSYS_COLOUR_BTNSHADOW);
  // Four rows of two dot pairs, spaced 4 pixels apart. Each light 2 x 2 dot is overlapped by a
  // dark one drawn one pixel up and left, which gives an etched look.
  for (int i = 0; i < 4; ++i)
    for (int x0 : {cx - 3, cx + 1}) {
      FillRect(dc, wxRect(x0 + 1, cy - 7 + 4 * i, 2, 2), light);
      FillRect(dc, wxRect(x0, cy - 8 + 4 * i, 2, 2), dark);
    }
}

void CTaskPaneBar::Render(wxDC& dc) {
  const wxSize size = GetRenderSize();
  // The bar's borders: an etched line at the top and at the bottom.
  FillRect(dc, wxRect(0, 0, size.x, 1), ThemeColour(wxSYS_COLOUR_BTNSHADOW));
  FillRect(dc, wxRect(0, 1, size.x, 1), ThemeColour(wxSYS_COLOUR_BTNHIGHLIGHT));
  FillRect(dc, wxRect(0, size.y - 2, size.x, 1), ThemeColour(wxSYS_COLOUR_BTNSHADOW));
  FillRect(dc, wxRect(0, size.y - 1, size.x, 1), ThemeColour(wxSYS_COLOUR_BTNHIGHLIGHT));
  // The gripper strip excludes the two border rows at the top and at the bottom.
  DrawSplitterGripper(dc, wxRect(size.x - kTaskPaneMargin, 2, kTaskPaneMargin, size.y - 4));
}
