/*
 * Tries each art id in order through wxArtProvider, skips ids that give an invalid bitmap, and
 * rescales a bitmap of another size with high-quality resampling.
 */
#include "browser/ThemeIcon.h"

#include <wx/image.h>

wxBitmap ThemeIcon(std::initializer_list<wxArtID> ids, int side) {
  const wxSize size(side, side);
  for (const wxArtID& id : ids) {
    wxBitmap icon = wxArtProvider::GetBitmap(id, wxART_OTHER, size);
    if (!icon.IsOk()) continue;
    if (icon.GetSize() != size) {
      wxImage scaled = icon.ConvertToImage();
      scaled.Rescale(size.x, size.y, wxIMAGE_QUALITY_HIGH);
      icon = wxBitmap(scaled);
    }
    return icon;
  }
  return wxBitmap();
}
