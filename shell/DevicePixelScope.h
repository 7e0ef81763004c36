#pragma once
// DevicePixelScope: switches a DC to plain device pixels (text mapping, unit
// scales, zero origins) for the time of one drawing or copy, and gives the
// DC its own mapping back when it goes.

#include <wx/dc.h>
#include <wx/gdicmn.h>

class DevicePixelScope {
 public:
  explicit DevicePixelScope(wxDC& dc) : m_dc(dc) {
    m_mapMode = dc.GetMapMode();
    dc.GetUserScale(&m_userX, &m_userY);
    dc.GetLogicalScale(&m_logicalX, &m_logicalY);
    m_logicalOrigin = dc.GetLogicalOrigin();
    m_deviceOrigin = dc.GetDeviceOrigin();
    dc.SetMapMode(wxMM_TEXT);
    dc.SetUserScale(1, 1);
    dc.SetLogicalScale(1, 1);
    dc.SetLogicalOrigin(0, 0);
    dc.SetDeviceOrigin(0, 0);
  }
  ~DevicePixelScope() {
    m_dc.SetMapMode(m_mapMode);
    m_dc.SetUserScale(m_userX, m_userY);
    m_dc.SetLogicalScale(m_logicalX, m_logicalY);
    m_dc.SetLogicalOrigin(m_logicalOrigin.x, m_logicalOrigin.y);
    m_dc.SetDeviceOrigin(m_deviceOrigin.x, m_deviceOrigin.y);
  }
  DevicePixelScope(const DevicePixelScope&) = delete;
  DevicePixelScope& operator=(const DevicePixelScope&) = delete;

 private:
  wxDC& m_dc;
  wxMappingMode m_mapMode;
  double m_userX, m_userY, m_logicalX, m_logicalY;
  wxPoint m_logicalOrigin, m_deviceOrigin;
};
