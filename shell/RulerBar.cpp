/*
 * Draws a ruler bar as an RGB image rebuilt on each paint: an etched area, the sunken span the
 * image covers, and ticks and numbers from the layout functions, in pixel or unit mode. The
 * setters store offset, length, zoom, units or mode and repaint only on a change, while SetMarker
 * invalidates just the old and new marker lines. GetValueAt reuses the same tick layout to turn a
 * position into a pixel value. Render lays the dotted marker over the freshly built image.
 */
#include "shell/RulerBar.h"

#include <wx/dc.h>

#include <algorithm>

#include "shell/UiTheme.h"

namespace {

struct RGB {
  unsigned char r, g, b;
};

RGB ToRgb(const wxColour& c) { return {c.Red(), c.Green(), c.Blue()}; }

// An RGB buffer with the few operations the ruler needs, all clipped to a
// rectangle.
class CPixelCanvas {
 public:
  // The clip starts as the whole image. SetClip replaces it with the given rectangle cut to the
  // image bounds, so no write can fall outside the buffer.
  explicit CPixelCanvas(wxImage& image) : m_image(image), m_clip{0, 0, image.GetWidth(), image.GetHeight()} {}
  void SetClip(const RULER_RECT& clip) {
    m_clip = {std::max(0, clip.left), std::max(0, clip.top), std::min(m_image.GetWidth(), clip.right),
              std::min(m_image.GetHeight(), clip.bottom)};
  }
  void Set(int x, int y, RGB c) {
    if (x < m_clip.left || y < m_clip.top || x >= m_clip.right || y >= m_clip.bottom) return;
    m_image.SetRGB(x, y, c.r, c.g, c.b);
  }
  void Fill(const RULER_RECT& r, RGB c) {
    // Each edge is cut to the clip; an empty or inverted result makes the loops do nothing.
    const int top = std::max(r.top, m_clip.top), bottom = std::min(r.bottom, m_clip.bottom);
    const int left = std::max(r.left, m_clip.left), right = std::min(r.right, m_clip.right);
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) m_image.SetRGB(x, y, c.r, c.g, c.b);
  }
  // A one-pixel frame: top and left in one colour, bottom and right in the other.
  void Frame(const RULER_RECT& r, RGB topLeft, RGB bottomRight) {
    if (r.IsEmpty()) return;
    // The top row stops one short of the right edge and the left column one short of the bottom,
    // so the top-right and bottom-left corners take the bottom-right colour. In a 4 x 3 frame,
    // (3,0) and (0,2) are bottom-right pixels.
    Fill({r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    Fill({r.right - 1, r.top, r.right, r.bottom}, bottomRight);
    Fill({r.left, r.top, r.right - 1, r.top + 1}, topLeft);
    Fill({r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
  }

 private:
  wxImage& m_image;
  RULER_RECT m_clip;
};

}  // namespace

bool CRulerBar::Create(wxWindow* parent, wxWindowID id, bool vertical) {
  m_vertical = vertical;
  // -1 leaves the length to the sizer, and the minimum size fixes the thickness while letting the
  // length shrink to 1.
  const wxSize size = vertical ? wxSize(kVerticalRulerWidth, -1) : wxSize(-1, kHorizontalRulerHeight);
  if (!CPaintedWindow::Create(parent, id, wxDefaultPosition, size, wxBORDER_NONE, "ruler")) return false;
  SetMinSize(vertical ? wxSize(kVerticalRulerWidth, 1) : wxSize(1, kHorizontalRulerHeight));
  return true;
}

wxColour CRulerBar::GetPaintBackground() const { return ThemeColour(wxSYS_COLOUR_BTNFACE); }

void CRulerBar::SetUnitMode(bool unitMode) {
  if (m_unitMode == unitMode) return;
  m_unitMode = unitMode;
  Repaint();
}

// Records the client size as a side effect, so a resize makes the next setter repaint even with
// equal values. Each setter passes its own current zoom or units for the value it does not change;
// units are compared exactly.
bool CRulerBar::RangeUnchanged(int offset, int length, int zoom, float units) {
  const wxSize client = GetClientSize();
  const bool sameClient = client == m_lastClient;
  m_lastClient = client;
  return sameClient && offset == m_offset && length == m_length && zoom == m_zoom && units == m_units;
}

void CRulerBar::SetPixelRange(int offset, int length, int zoom) {
  if (RangeUnchanged(offset, length, zoom, m_units)) return;
  m_offset = offset;
  m_length = length;
  m_zoom = zoom;
  Repaint();
}

void CRulerBar::SetUnitRange(int offset, int length, float units) {
  if (RangeUnchanged(offset, length, m_zoom, units)) return;
  m_offset = offset;
  m_length = length;
  m_units = units;
  Repaint();
}

void CRulerBar::SetMarker(int position) {
  // The old line is invalidated before m_marker changes and the new one after, both using the
  // current offset and length; the background is not erased.
  if (position == m_marker) return;
  // Only the two lines change: the old one's pixels and the new one's.
  const wxSize client = GetClientSize();
  RULER_RECT line;
  if (RulerMarkerLine(client.x, client.y, m_vertical, m_offset, m_length, m_marker, line))
    RefreshRect(wxRect(line.left, line.top, line.Width(), line.Height()), false);
  m_marker = position;
  if (RulerMarkerLine(client.x, client.y, m_vertical, m_offset, m_length, m_marker, line))
    RefreshRect(wxRect(line.left, line.top, line.Width(), line.Height()), false);
}

void CRulerBar::Repaint() {
  // Counts every request, even one made before the window exists. Update paints at once rather
  // than at the next idle time.
  ++m_repaints;
  if (!GetHandle()) return;
  Refresh(false);
  Update();
}

wxImage CRulerBar::RenderRuler(const wxSize& size) const {
  // Clamped to at least 1 x 1 so that a zero client size still gives a valid image; the pixels are
  // not cleared here because the face fill covers them all.
  wxImage image(std::max(1, size.x), std::max(1, size.y), false);
  const RGB face = ToRgb(ThemeColour(wxSYS_COLOUR_BTNFACE)), shadow = ToRgb(ThemeColour(wxSYS_COLOUR_BTNSHADOW)),
            light = ToRgb(ThemeColour(wxSYS_COLOUR_BTNHIGHLIGHT)), track = ToRgb(ThemeColour(wxSYS_COLOUR_SCROLLBAR)),
            black{0, 0, 0};
  CPixelCanvas canvas(image);
  canvas.Fill({0, 0, image.GetWidth(), image.GetHeight()}, face);
  const RULER_RECT area = RulerArea(size.x, size.y, m_vertical);
  if (area.IsEmpty()) return image;
  // The area with an etched frame.
  canvas.Frame(area, shadow, light);
  // The inner frame swaps the colours of the outer one, giving the two-pixel etched ridge.
  canvas.Frame({area.left + 1, area.top + 1, area.right - 1, area.bottom - 1}, light, shadow);
  // The span can reach past the area when the view is scrolled; clipping to the area cuts off its
  // hidden part.
  canvas.SetClip(area);
  // The image's span, sunk into it; the span, its frame and its ticks are
  // laid out where the image really lies and drawn where the area shows them.
  const RULER_RECT span = RulerSpan(area, m_vertical, m_offset, m_length);
  if (RulerVisibleSpan(area, span).IsEmpty()) return image;
  canvas.Fill(span, track);
  canvas.Frame(span, shadow, light);
  const RULER_RECT ticks = RulerVisibleSpan(area, RulerTickRect(span));
  if (ticks.IsEmpty()) return image;
  // Replaces the area clip, which is safe because the tick rectangle was already cut to what the
  // area shows.
  canvas.SetClip(ticks);
  const RULER_MARKS marks = LayOutMarks(size);
  for (const RULER_TICK& t : marks.ticks) {
    if (m_vertical)
      canvas.Fill({t.from, t.pos, t.to, t.pos + 1}, black);
    else
      canvas.Fill({t.pos, t.from, t.pos + 1, t.to}, black);
  }
  for (const RULER_LABEL& l : marks.labels) {
    // A number stands free of the ticks around it.
    if (!m_unitMode) canvas.Fill(RulerLabelBox(l, m_vertical, l.value), track);
    for (const RULER_PIXEL& p : RulerNumberPixels(m_vertical, l.value, l.x, l.y)) canvas.Set(p.x, p.y, black);
  }
  return image;
}

RULER_MARKS CRulerBar::LayOutMarks(const wxSize& size) const {
  const RULER_RECT area = RulerArea(size.x, size.y, m_vertical);
  const RULER_RECT span = RulerSpan(area, m_vertical, m_offset, m_length);
  // No marks when neither the area nor the span has room.
  if (area.IsEmpty() || span.IsEmpty()) return {};
  const RULER_RECT r = RulerTickRect(span);
  return m_unitMode ? UnitRulerMarks(r, m_vertical, m_length, m_units) : PixelRulerMarks(r, m_vertical, m_zoom);
}

int CRulerBar::GetValueAt(int position) const {
  const RULER_MARKS marks = LayOutMarks(GetClientSize());
  // -1 in unit mode, when there are no labels, or before the first label. Otherwise the last label
  // in the list that lies at or before the position is used, adding PixelLabelValue of the
  // distance from it at the current zoom.
  if (m_unitMode || marks.labels.empty() || position < marks.labels.front().at) return -1;
  const RULER_LABEL* below = &marks.labels.front();
  for (const RULER_LABEL& l : marks.labels)
    if (l.at <= position) below = &l;
  return below->value + PixelLabelValue(position - below->at, m_zoom);
}

void CRulerBar::Render(wxDC& dc) {
  const wxSize size = GetRenderSize();
  wxImage image = RenderRuler(size);
  // The marker: a dotted line across the ruler, every other pixel dark.
  RULER_RECT line;
  if (RulerMarkerLine(size.x, size.y, m_vertical, m_offset, m_length, m_marker, line)) {
    // Pixels with an even x + y are darkened, so a one-pixel-wide line is dark on every other
    // pixel; pixels past the image's edge are skipped.
    for (int y = line.top; y < line.bottom; ++y)
      for (int x = line.left; x < line.right; ++x)
        if (((x + y) & 1) == 0 && x < image.GetWidth() && y < image.GetHeight()) image.SetRGB(x, y, 0, 0, 0);
  }
  // The image spans the whole render size, so one bitmap drawn at the origin repaints every pixel.
  dc.DrawBitmap(wxBitmap(image), 0, 0);
}
