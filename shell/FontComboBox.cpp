/*
 * Builds a read-only, owner-drawn drop-down of font family names. MergeFontFamilies filters, sorts
 * and de-duplicates the names reported by the toolkit's enumerator. SetFontFamilies replaces the
 * items and records one font-type value per item in m_types. OnDrawItem hands each paint to
 * RenderItem, which picks a 16-pixel slice of one shared glyph bitmap by that type.
 * DesktopSansFamily separately asks fontconfig which family it resolves "sans-serif" to. m_types
 * stays parallel to the item list only through SetFontFamilies.
 */
#include "shell/FontComboBox.h"

#include <fontconfig/fontconfig.h>
#include <wx/fontenum.h>

#include <algorithm>
#include <strings.h>

#include "shell/UiTheme.h"

namespace {

// Orders names without regard to case, with an exact comparison as the tiebreak so names differing
// only in case still get a strict order. For example, "arial" and "Arial" compare equal without
// case, and then "Arial" sorts first because 'A' (65) < 'a' (97).
bool LessNoCase(const std::string& a, const std::string& b) {
  const int c = strcasecmp(a.c_str(), b.c_str());
  return c != 0 ? c < 0 : a < b;
}

// Two overlapping letters T in a 16 x 15 cell: grey behind, blue in front;
// white elsewhere.
void DrawLetterT(wxImage& image, int left, int top, unsigned char r, unsigned char g, unsigned char b) {
  // Paints a 9 x 10 letter: rows 0-1 form the crossbar and columns 3-5 the stem. Pixels falling
  // past the image's right or bottom edge are skipped.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 9; ++x) {
      const bool bar = y < 2 || (x >= 3 && x <= 5);
      if (bar && left + x < image.GetWidth() && top + y < image.GetHeight()) image.SetRGB(left + x, top + y, r, g, b);
    }
}

}  // namespace

// Empty names and names starting with '@' are dropped before sorting. After the case-insensitive
// sort, equal names sit next to each other, so comparing with the last kept name removes every
// repeat. Of "Arial" and "arial", the one that sorts first ("Arial") is kept.
std::vector<std::string> MergeFontFamilies(const std::vector<std::string>& names) {
  std::vector<std::string> sorted;
  for (const std::string& n : names)
    if (!n.empty() && n[0] != '@') sorted.push_back(n);
  std::sort(sorted.begin(), sorted.end(), LessNoCase);
  std::vector<std::string> out;
  for (const std::string& n : sorted)
    if (out.empty() || strcasecmp(out.back().c_str(), n.c_str()) != 0) out.push_back(n);
  return out;
}

// Asks for "sans-serif", applies the configuration's and the default substitutions before
// FcFontMatch, then reads the first family of the best match. Both patterns are destroyed on every
// path after creation. A failed create, no match, or a match without a family all leave the result
// empty.
std::string DesktopSansFamily() {
  std::string family;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return family;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    FcChar8* name = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name)
      family = reinterpret_cast<const char*>(name);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return family;
}

CFontComboBox::CFontComboBox(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size) {
  Create(parent, id, pos, size);
}

bool CFontComboBox::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size) {
  // Starts with no items, and wxCB_READONLY lets the user only pick from the list.
  return wxOwnerDrawnComboBox::Create(parent, id, wxString(), pos, size, 0, nullptr, wxCB_READONLY);
}

void CFontComboBox::FillFontList() {
  std::vector<std::string> names;
  // Every enumerated face is converted to UTF-8 and merged, then given SetFontFamilies' default
  // type of TRUETYPE_FONTTYPE.
  for (const wxString& face : wxFontEnumerator::GetFacenames()) names.push_back(face.utf8_string());
  SetFontFamilies(MergeFontFamilies(names));
}

void CFontComboBox::SetFontFamilies(const std::vector<std::string>& names, int fontType) {
  // Clearing both the items and m_types first keeps item i matched to m_types[i]. Append adds the
  // names in the order given, because no sorting style is set.
  Clear();
  m_types.clear();
  wxArrayString items;
  for (const std::string& n : names) items.Add(wxString::FromUTF8(n));
  Append(items);
  m_types.assign(names.size(), fontType);
}

int CFontComboBox::GetFontType(int item) const {
  // Any index outside m_types, whether negative (such as wxNOT_FOUND) or past the end, yields 0,
  // which draws no glyph.
  return item >= 0 && static_cast<size_t>(item) < m_types.size() ? m_types[static_cast<size_t>(item)] : 0;
}

const wxBitmap& CFontComboBox::GlyphBitmap() {
  // Built once, on the first call, as a 32 x 15 image holding two 16-pixel-wide cells. Every
  // caller shares this one bitmap.
  static const wxBitmap glyphs = [] {
    wxImage image(32, 15);
    image.SetRGB(wxRect(0, 0, 32, 15), 255, 255, 255);
    DrawLetterT(image, 2, 2, 128, 128, 128);  // device font: one grey T
    DrawLetterT(image, 16, 1, 128, 128, 128);  // TrueType: grey T behind a blue one
    DrawLetterT(image, 21, 5, 0, 0, 160);
    image.SetMaskColour(255, 255, 255);  // white lets the item show through
    return wxBitmap(image);
  }();
  return glyphs;
}

void CFontComboBox::RenderItem(wxDC& dc, const wxRect& rect, int item, bool selected) const {
  // An out-of-range item draws nothing, not even the highlight.
  if (item < 0 || static_cast<unsigned>(item) >= GetCount()) return;
  const wxColour text = selected ? ThemeColour(wxSYS_COLOUR_HIGHLIGHTTEXT) : ThemeColour(wxSYS_COLOUR_WINDOWTEXT);
  if (selected) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(ThemeColour(wxSYS_COLOUR_HIGHLIGHT)));
    dc.DrawRectangle(rect);
  }
  const int type = GetFontType(item);
  // Type 0 and raster fonts (1) get no glyph. The TrueType bit selects the cell at x 16, and
  // otherwise the device cell at x 0 is used: type 4 or 6 gives x 16, type 2 gives x 0.
  if (type & (DEVICE_FONTTYPE | TRUETYPE_FONTTYPE)) {
    const wxBitmap glyph = GlyphBitmap().GetSubBitmap(wxRect((type & TRUETYPE_FONTTYPE) ? 16 : 0, 0, 16, 15));
    dc.DrawBitmap(glyph, rect.x, rect.y, true);
  }
  dc.SetFont(ThemeFont());
  dc.SetTextForeground(text);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  const wxString name = GetString(static_cast<unsigned>(item));
  const int h = dc.GetCharHeight();
  // The text starts 22 px in, clear of the 16-px glyph, and is centred vertically: a 21-px row
  // with 15-px text starts 3 px down.
  dc.DrawText(name, rect.x + 22, rect.y + (rect.height - h) / 2);
}

void CFontComboBox::OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const {
  RenderItem(dc, rect, item, (flags & wxODCB_PAINTING_SELECTED) != 0);
}

wxCoord CFontComboBox::OnMeasureItem(size_t) const {
  // The item height is the character height plus 4, but never below 17: 15-px characters give 19,
  // and 11-px characters give 17.
  return std::max(17, GetCharHeight() + 4);
}
