#pragma once
// Icons of the desktop's icon theme at one size, for the browser's cells and
// the folder tree.

#include <wx/artprov.h>
#include <wx/bitmap.h>

#include <initializer_list>

// The first of the icons the theme has, scaled to side x side pixels when
// the theme gives another size; an invalid bitmap when it has none.
wxBitmap ThemeIcon(std::initializer_list<wxArtID> ids, int side);
