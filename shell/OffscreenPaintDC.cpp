/*
 * Draws meant for a rectangle of a window or memory DC go to an offscreen 24-bit bitmap that
 * copies the target's mapping, font, pen and colours and starts filled with the target's
 * background; the destructor blits it onto the target. For any other DC, or an empty rectangle,
 * m_buffered stays false and nothing is copied back. GetFontHeight measures a font's character
 * height without a window.
 */
#include "shell/OffscreenPaintDC.h"

#include <wx/dcclient.h>
#include <wx/dcscreen.h>

#include <algorithm>

#include "shell/DevicePixelScope.h"

namespace {

// Only window-type and memory DCs are buffered; a printer DC, for one, is not.
bool IsScreenLike(wxDC& dc) {
  return dynamic_cast<wxWindowDC*>(&dc) != nullptr || dynamic_cast<wxMemoryDC*>(&dc) != nullptr;
}

wxRect ToDevice(const wxDC& dc, const wxRect& r) {
  const int x1 = dc.LogicalToDeviceX(r.x), y1 = dc.LogicalToDeviceY(r.y);
  const int x2 = dc.LogicalToDeviceX(r.x + r.width), y2 = dc.LogicalToDeviceY(r.y + r.height);
  // min and abs keep the rectangle valid when an axis is mirrored; with user scale 2 and zero
  // origins, logical x 10 width 20 becomes device x 20 width 40.
  return wxRect(wxPoint(std::min(x1, x2), std::min(y1, y2)), wxSize(std::abs(x2 - x1), std::abs(y2 - y1)));
}

}  // namespace

wxRect COffscreenPaintDC::ClipBoxOf(const wxDC& dc) {
  wxCoord x = 0, y = 0, w = 0, h = 0;
  dc.GetClippingBox(&x, &y, &w, &h);
  // An empty clipping box falls back to the whole device area, mapped back to logical coordinates.
  if (w > 0 && h > 0) return wxRect(x, y, w, h);
  const wxSize size = dc.GetSize();
  const int x1 = dc.DeviceToLogicalX(0), y1 = dc.DeviceToLogicalY(0);
  const int x2 = dc.DeviceToLogicalX(size.x), y2 = dc.DeviceToLogicalY(size.y);
  return wxRect(wxPoint(std::min(x1, x2), std::min(y1, y2)), wxSize(std::abs(x2 - x1), std::abs(y2 - y1)));
}

COffscreenPaintDC::COffscreenPaintDC(wxDC& target, const wxRect* rect)
    : m_target(target), m_rect(rect ? *rect : ClipBoxOf(target)) {
  // Read before anything changes: it becomes the bitmap DC's background and fills the rectangle
  // below.
  const wxBrush background = target.GetBackground();
  m_device = ToDevice(target, m_rect);
  m_buffered = target.IsOk() && IsScreenLike(target) && m_device.width > 0 && m_device.height > 0;
  if (m_buffered) {
    m_bitmap.Create(m_device.width, m_device.height, 24);
    m_memory.SelectObject(m_bitmap);
    // A failed selection leaves the target unbuffered.
    m_buffered = m_memory.IsOk();
  }
  if (m_buffered) {
    // The same mapping as the target, shifted so that the rectangle's
    // top-left corner lands on the bitmap's first pixel.
    m_memory.SetMapMode(target.GetMapMode());
    double x, y;
    target.GetUserScale(&x, &y);
    m_memory.SetUserScale(x, y);
    target.GetLogicalScale(&x, &y);
    m_memory.SetLogicalScale(x, y);
    const wxPoint logical = target.GetLogicalOrigin();
    m_memory.SetLogicalOrigin(logical.x, logical.y);
    const wxPoint device = target.GetDeviceOrigin();
    // Example: a rectangle at device (30,40) under device origin (0,0) gives the memory DC device
    // origin (-30,-40), so that corner draws at bitmap pixel (0,0).
    m_memory.SetDeviceOrigin(device.x - m_device.x, device.y - m_device.y);
    m_memory.SetFont(target.GetFont());
    m_memory.SetPen(target.GetPen());
    m_memory.SetTextForeground(target.GetTextForeground());
    m_memory.SetTextBackground(target.GetTextBackground());
    m_memory.SetBackground(background);
  }
  // Fills the drawing area with the background colour, then restores the pen and brush so the
  // caller finds the DC as it set it.
  if (background.IsOk() && !background.IsTransparent() && m_rect.width > 0 && m_rect.height > 0) {
    wxDC& dc = GetDC();
    const wxPen pen = dc.GetPen();
    const wxBrush brush = dc.GetBrush();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(background.GetColour()));
    dc.DrawRectangle(m_rect);
    dc.SetPen(pen);
    dc.SetBrush(brush);
  }
}

COffscreenPaintDC::~COffscreenPaintDC() {
  if (!m_buffered) return;
  {
    DevicePixelScope source(m_memory);
    DevicePixelScope target(m_target);
    m_target.Blit(m_device.x, m_device.y, m_device.width, m_device.height, &m_memory, 0, 0);
  }
  m_memory.SelectObject(wxNullBitmap);
}

int GetFontHeight(const wxFont& font) {
  wxMemoryDC dc;
  wxBitmap one(1, 1);
  dc.SelectObject(one);
  // An invalid font falls back to the normal font, so the height is never measured without one.
  dc.SetFont(font.IsOk() ? font : *wxNORMAL_FONT);
  const int height = dc.GetCharHeight();
  dc.SelectObject(wxNullBitmap);
  return height;
}
