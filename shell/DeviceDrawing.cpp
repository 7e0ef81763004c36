/*
 * Puts raster images and layer stacks onto a wxDC in device pixels. The scaled and stacked paths
 * pass device-space rectangles and the clip box to a composer. The composer writes rows of 3-byte
 * RGB that PutBands copies into wxImage bands and draws inside a DevicePixelScope, so band
 * coordinates are taken as raw device pixels. DrawLayerStackStretched instead works in the DC's
 * logical units for printing: it stretches each band itself with nearest-pixel rescaling and then
 * draws it. A process-wide flag can force eight-bit display handling in the composers.
 */
#include "shell/DeviceDrawing.h"

#include <wx/bitmap.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/dcprint.h>
#include <wx/graphics.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "shell/DevicePixelScope.h"

namespace {

// Set by ForceEightBitDisplay and read by IsEightBitDisplay.
bool g_forceEightBit = false;

// Converts each corner separately, so the size is scaled along with the position.
Rect ToDevice(const wxDC& dc, const Rect& r) {
  return Rect{dc.LogicalToDeviceX(r.left), dc.LogicalToDeviceY(r.top), dc.LogicalToDeviceX(r.right),
              dc.LogicalToDeviceY(r.bottom)};
}

// The DC's clipping box in device pixels; the whole DC when it has none.
Rect DeviceClipBox(const wxDC& dc) {
  wxCoord x = 0, y = 0, w = 0, h = 0;
  dc.GetClippingBox(&x, &y, &w, &h);
  if (w <= 0 || h <= 0) {
    const wxSize size = dc.GetSize();
    return Rect{0, 0, size.x, size.y};
  }
  // The clip box comes back in logical units and is converted like any other rectangle.
  return ToDevice(dc, Rect{x, y, x + w, y + h});
}

void PutBand(wxDC& dc, const uint8_t* rgb, int width, int rows, int x, int y) {
  // wxImage takes ownership of a malloc'ed buffer; copy the band into one.
  auto* data = static_cast<unsigned char*>(malloc(static_cast<size_t>(width) * rows * 3));
  // If the copy buffer cannot be allocated, the band is silently left undrawn.
  if (!data) return;
  std::memcpy(data, rgb, static_cast<size_t>(width) * rows * 3);
  // The buffer holds width * rows pixels of 3 bytes each, in the order wxImage expects for its RGB
  // data.
  wxImage image(width, rows, data);
  dc.DrawBitmap(wxBitmap(image), x, y, false);
}

// Composes the composer's area band by band and puts each band on the DC.
template <class Composer>
void PutBands(wxDC& dc, Composer& composer, int bandHeight) {
  const Rect& area = composer.GetArea();
  // Bands are never more than the area's height and never fewer than 1 row. With bandHeight 64 and
  // a 100-row area, the bands are 64 and 36 rows; with bandHeight 0 they are 1 row each.
  const int rowsPerBand = std::max(1, std::min(bandHeight, area.Height()));
  // One buffer sized for the tallest band is reused for every band.
  std::vector<uint8_t> band(static_cast<size_t>(area.Width()) * rowsPerBand * 3);
  // The scope covers the whole loop, so area.left and area.top are used as device pixels.
  DevicePixelScope scope(dc);
  for (int first = 0; first < area.Height(); first += rowsPerBand) {
    const int rows = std::min(rowsPerBand, area.Height() - first);
    // The row stride is width * 3 bytes, computed in 64 bits.
    composer.ComposeRows(first, rows, band.data(), int64_t{area.Width()} * 3);
    PutBand(dc, band.data(), area.Width(), rows, area.left, area.top + first);
  }
}

}  // namespace

// True when forced or when the screen reports 8 bits per pixel.
bool IsEightBitDisplay() { return g_forceEightBit || wxDisplayDepth() == 8; }
void ForceEightBitDisplay(bool force) { g_forceEightBit = force; }

void DrawImage(wxDC& dc, const Rect& drawing, const Rect& target, int bandHeight, const CRasterImage& image,
               const Rect& source, COLORSAMPLEPROC sampler) {
  if (!dc.IsOk()) return;
  // The target is relative to the drawing rectangle: scale it, don't move it.
  const Rect deviceDrawing = ToDevice(dc, drawing);
  // The scale is measured over 1000 logical units so fractions survive integer rounding. A user
  // scale of 1.5 gives 1500 / 1000 = 1.5, and a target left of 10 becomes 15.
  const double sx = dc.LogicalToDeviceXRel(1000) / 1000.0, sy = dc.LogicalToDeviceYRel(1000) / 1000.0;
  const Rect deviceTarget{static_cast<int32_t>(target.left * sx), static_cast<int32_t>(target.top * sy),
                          static_cast<int32_t>(target.right * sx), static_cast<int32_t>(target.bottom * sy)};
  const Rect clip = DeviceClipBox(dc);
  CImageBandComposer composer(image, deviceDrawing, deviceTarget, source, clip, sampler, IsEightBitDisplay());
  // An empty composer, such as one with a target fully outside the clip, draws nothing.
  if (composer.IsEmpty()) return;
  PutBands(dc, composer, bandHeight);
}

void DrawImageUnscaled(wxDC& dc, const CRasterImage& image, int x, int y) {
  // Only 24-bit images are handled, since rows are copied as 3 bytes per pixel.
  if (!dc.IsOk() || image.IsEmpty() || image.GetBitsPerPixel() != 24) return;
  const Rect placed = ToDevice(dc, Rect{x, y, x + image.GetWidth(), y + image.GetHeight()});
  const Rect clip = DeviceClipBox(dc);
  // The area is the placed rectangle cut to the clip box and to the image's own size. Under a
  // device scale of 2, a 100-pixel image at x 0 is placed over 0..200, but only 100 columns are
  // copied.
  const Rect area{std::max(placed.left, clip.left), std::max(placed.top, clip.top),
                  std::min({placed.right, clip.right, placed.left + image.GetWidth()}),
                  std::min({placed.bottom, clip.bottom, placed.top + image.GetHeight()})};
  if (area.IsEmpty()) return;
  std::vector<uint8_t> rgb(static_cast<size_t>(area.Width()) * area.Height() * 3);
  for (int32_t row = 0; row < area.Height(); ++row)
    std::memcpy(&rgb[static_cast<size_t>(row) * area.Width() * 3],
                image.GetRow(area.top - placed.top + row) + 3 * (area.left - placed.left),
                static_cast<size_t>(area.Width()) * 3);
  DevicePixelScope scope(dc);
  PutBand(dc, rgb.data(), area.Width(), area.Height(), area.left, area.top);
}

// Unlike DrawImage, the target is moved as well as scaled into device space.
void DrawLayerStack(wxDC& dc, const Rect& target, int bandHeight, CLayerStack& stack, COLORSAMPLEPROC sampler) {
  if (!dc.IsOk()) return;
  const Rect deviceTarget = ToDevice(dc, target);
  const Rect clip = DeviceClipBox(dc);
  CLayerStackBandComposer composer(stack, deviceTarget, clip, sampler, IsEightBitDisplay());
  if (composer.IsEmpty()) return;
  PutBands(dc, composer, bandHeight);
}

void DrawLayerStackStretched(wxDC& dc, const Rect& target, int bandHeight, CLayerStack& stack) {
  if (!dc.IsOk()) return;
  // Printing works in the DC's logical units. Without a clipping box the
  // whole target is drawn (the device clips to its page).
  Rect clip = target;
  wxCoord cx = 0, cy = 0, cw = 0, ch = 0;
  dc.GetClippingBox(&cx, &cy, &cw, &ch);
  if (cw > 0 && ch > 0) clip = Rect{cx, cy, cx + cw, cy + ch};
  CStretchedStackComposer composer(stack, target, clip);
  if (composer.IsEmpty()) return;
  const Rect& source = composer.GetSource();

  // Without a graphics context of its own, a printer DC is wrapped in a wxGCDC to get one. Any
  // other DC draws through the plain device-pixel path below.
  wxGraphicsContext* gc = dc.GetGraphicsContext();
  std::unique_ptr<wxGCDC> printerGc;
  if (!gc) {
    if (auto* printer = dynamic_cast<wxPrinterDC*>(&dc)) {
      printerGc = std::make_unique<wxGCDC>(*printer);
      gc = printerGc->GetGraphicsContext();
    }
  }
  // The context's interpolation is switched to none for the drawing and restored at the end.
  wxInterpolationQuality previous = wxINTERPOLATION_DEFAULT;
  if (gc) {
    previous = gc->GetInterpolationQuality();
    gc->SetInterpolationQuality(wxINTERPOLATION_NONE);
  }

  // Graphics contexts may smooth what they stretch whatever quality is
  // asked for (cairo does), so each band is stretched here, nearest pixel,
  // to the device pixels it covers and drawn 1:1. Bands are cut so that a
  // stretched band stays within a few tens of megabytes.
  const double deviceX = std::max(dc.LogicalToDeviceXRel(1000) / 1000.0, 0.001);
  const double deviceY = std::max(dc.LogicalToDeviceYRel(1000) / 1000.0, 0.001);
  // One source row's destination tells how many device pixels a row covers, which sets the band
  // budget.
  const Rect one = composer.GetBandDestination(source.top, 1);
  const double rowPixels =
      std::max(1.0, std::ceil(one.Width() * deviceX)) * std::max(1.0, std::ceil(one.Height() * deviceY));
  // The budget is 16 million device pixels per stretched band. If one row stretches to 2000 x 5 =
  // 10000 pixels, a band holds 1600 rows; the clamp keeps this between 1 and a million.
  const int budgetRows = static_cast<int>(std::clamp(16e6 / rowPixels, 1.0, 1e6));
  const int rowsPerBand = std::max(1, std::min({bandHeight, source.Height(), budgetRows}));
  std::vector<uint8_t> band(static_cast<size_t>(source.Width()) * rowsPerBand * 3);
  std::unique_ptr<DevicePixelScope> deviceScope;
  // Bands run in source row coordinates, from source.top to source.bottom.
  for (int32_t first = source.top; first < source.bottom; first += rowsPerBand) {
    const int rows = std::min(rowsPerBand, source.bottom - first);
    composer.ComposeRows(first, rows, band.data(), int64_t{source.Width()} * 3);
    const Rect to = composer.GetBandDestination(first, rows);
    const Rect device = ToDevice(dc, to);
    // A band that lands on no device pixels is skipped.
    if (device.IsEmpty()) continue;
    auto* data = static_cast<unsigned char*>(malloc(static_cast<size_t>(source.Width()) * rows * 3));
    // An allocation failure stops drawing, leaving the remaining bands out.
    if (!data) break;
    std::memcpy(data, band.data(), static_cast<size_t>(source.Width()) * rows * 3);
    wxImage image(source.Width(), rows, data);
    image.Rescale(device.Width(), device.Height(), wxIMAGE_QUALITY_NEAREST);
    if (!image.IsOk()) break;
    if (gc) {
      // The image is already the device size, so drawing it over the logical rectangle maps it
      // 1:1.
      gc->DrawBitmap(wxBitmap(image), to.left, to.top, to.Width(), to.Height());
    } else {
      // The device-pixel scope is created on the first band drawn this way and lasts until the
      // function returns.
      if (!deviceScope) deviceScope = std::make_unique<DevicePixelScope>(dc);
      dc.DrawBitmap(wxBitmap(image), device.left, device.top, false);
    }
  }
  if (gc) gc->SetInterpolationQuality(previous);
}

void BitBltBitmap(wxDC& dc, const wxBitmap& bitmap, int sourceX, int sourceY, int targetX, int targetY, int width,
                  int height) {
  // The memory DC selects the bitmap only as a source. Deselecting it afterwards leaves the bitmap
  // free of the DC.
  if (!dc.IsOk() || !bitmap.IsOk()) return;
  wxMemoryDC memory;
  memory.SelectObjectAsSource(bitmap);
  if (!memory.IsOk()) return;
  dc.Blit(targetX, targetY, width, height, &memory, sourceX, sourceY, wxCOPY);
  memory.SelectObject(wxNullBitmap);
}
