/*
 * Draws a palette as a 16 by 16 grid of colour cells and runs a modal dialog that edits up to 256
 * palette entries. PaletteCellRect and PaletteCellAt share one layout, so painting and hit-testing
 * agree. CPaletteGridCtrl paints from a palette pointer it is given and reports a clicked entry
 * through a callback. The dialog owns the array that pointer addresses, shows the clicked entry's
 * numbers, changes the entry when the colour box is clicked, and loads or saves palette files.
 * RunEditPaletteDialog writes the entries back only on OK.
 */
#include "editor/EditPaletteDialog.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <array>

#include "shell/ColorBox.h"
#include "shell/ColorChooser.h"
#include "shell/ModalDialog.h"
#include "shell/PaletteFileDialog.h"
#include "shell/UiTheme.h"

// Cells are the client size divided by 16, and half the leftover pixels shift the grid to centre
// it. For a 260 by 260 area each cell is 16 pixels, the grid starts at 2, and index 17 lands at
// (18, 18).
wxRect PaletteCellRect(int index, const wxSize& size) {
  const int cw = size.x / 16, ch = size.y / 16;
  const int left = (size.x % 16) / 2, top = (size.y % 16) / 2;
  return wxRect(left + (index % 16) * cw, top + (index / 16) * ch, cw, ch);
}

int PaletteCellAt(const wxPoint& point, const wxSize& size) {
  const int cw = size.x / 16, ch = size.y / 16;
  // A cell of two pixels or less has no inner colour area to hit, so nothing is reported.
  if (cw <= 2 || ch <= 2) return -1;
  const int x = point.x - (size.x % 16) / 2, y = point.y - (size.y % 16) / 2;
  if (x < 0 || y < 0 || x >= 16 * cw || y >= 16 * ch) return -1;
  const int cx = x % cw, cy = y % ch;
  // The outer pixel ring of each cell counts as a gap. With 16-pixel cells, point (20, 5) gives cx
  // 4 and cy 5 and hits index 1, while (16, 5) hits nothing.
  if (cx == 0 || cy == 0 || cx == cw - 1 || cy == ch - 1) return -1;
  return (y / ch) * 16 + x / cw;
}

CPaletteGridCtrl::CPaletteGridCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : CPaintedWindow(parent, id, pos, size) {
  SetCursor(wxCursor(wxCURSOR_CROSS));
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) { ClickAt(event.GetPosition()); });
}

void CPaletteGridCtrl::SetPalette(const RGBQUAD* palette, int count) {
  m_pPalette = palette;
  // A null palette forces the count to 0, so clicks are ignored and every cell is drawn in the
  // face colour.
  m_nCount = palette ? std::clamp(count, 0, 256) : 0;
  Refresh();
}

void CPaletteGridCtrl::ClickAt(const wxPoint& point) {
  if (!m_pPalette) return;
  const int index = PaletteCellAt(point, GetClientSize());
  // Cells beyond the palette's count are drawn but cannot be selected.
  if (index < 0 || index >= m_nCount) return;
  m_nSelected = index;
  Refresh();
  const RGBQUAD& entry = m_pPalette[index];
  if (m_callback) m_callback(entry.rgbRed, entry.rgbGreen, entry.rgbBlue, index);
}

void CPaletteGridCtrl::Render(wxDC& dc) {
  const wxSize size = GetClientSize();
  const wxColour face = ThemeColour(wxSYS_COLOUR_BTNFACE);
  const wxColour shadow = ThemeColour(wxSYS_COLOUR_BTNSHADOW);
  const wxColour highlight = ThemeColour(wxSYS_COLOUR_BTNHIGHLIGHT);
  dc.SetPen(*wxTRANSPARENT_PEN);
  auto fill = [&dc](const wxRect& rect, const wxColour& colour) {
    dc.SetBrush(wxBrush(colour));
    dc.DrawRectangle(rect);
  };
  // A sunken frame one pixel wide, drawn as filled rectangles.
  auto sunken = [&](const wxRect& r) {
    fill(wxRect(r.x, r.y, r.width, 1), shadow);
    fill(wxRect(r.x, r.y, 1, r.height), shadow);
    fill(wxRect(r.x, r.y + r.height - 1, r.width, 1), highlight);
    fill(wxRect(r.x + r.width - 1, r.y, 1, r.height), highlight);
  };
  // All 256 cells are painted whatever the count; unused ones are filled with the face colour.
  for (int i = 0; i < 256; ++i) {
    const wxRect cell = PaletteCellRect(i, size);
    fill(cell, face);
    wxColour colour = face;
    if (m_pPalette && i < m_nCount) colour = wxColour(m_pPalette[i].rgbRed, m_pPalette[i].rgbGreen, m_pPalette[i].rgbBlue);
    fill(wxRect(cell).Deflate(1), colour);
    // Only the selected cell gets the double sunken frame, and none is drawn without a palette.
    if (i == m_nSelected && m_pPalette) {
      sunken(cell);
      sunken(wxRect(cell).Deflate(1));
    }
  }
}

namespace {

class CEditPaletteDlg : public wxDialog {
 public:
  CEditPaletteDlg(wxWindow* parent, const RGBQUAD* entries, int count)
      : wxDialog(parent, IDD_EDIT_PALETTE, "Edit Color Palette"), m_nCount(std::clamp(count, 0, 256)) {
    // The dialog edits its own 256-entry copy. Only the first m_nCount entries come from the
    // caller; the rest stay zero.
    std::copy(entries, entries + m_nCount, m_palette.begin());
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_grid = new CPaletteGridCtrl(this, IDC_EDIT_PALETTE_GRID, wxDefaultPosition, wxSize(16 * 16, 16 * 16));
    row->Add(m_grid, 0, wxALL, 10);
    auto* side = new wxBoxSizer(wxVERTICAL);
    m_box = new CColorBox(this, IDC_EDIT_PALETTE_COLOR, wxDefaultPosition, wxSize(64, 48));
    side->Add(m_box, 0, wxBOTTOM, 8);
    auto* numbers = new wxFlexGridSizer(2, 4, 8);
    const std::pair<const char*, int> labels[] = {{"Red:", IDC_EDIT_PALETTE_RED},
                                                  {"Green:", IDC_EDIT_PALETTE_GREEN},
                                                  {"Blue:", IDC_EDIT_PALETTE_BLUE},
                                                  {"Index:", IDC_EDIT_PALETTE_INDEX}};
    for (auto [text, id] : labels) {
      numbers->Add(new wxStaticText(this, wxID_ANY, text));
      numbers->Add(new wxStaticText(this, id, "", wxDefaultPosition, wxSize(40, -1)));
    }
    side->Add(numbers, 0, wxBOTTOM, 8);
    side->Add(new wxButton(this, IDC_EDIT_PALETTE_LOAD, "Load..."), 0, wxEXPAND | wxBOTTOM, 4);
    side->Add(new wxButton(this, IDC_EDIT_PALETTE_SAVE, "Save..."), 0, wxEXPAND | wxBOTTOM, 12);
    side->Add(new wxButton(this, wxID_OK, "OK"), 0, wxEXPAND | wxBOTTOM, 4);
    side->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxEXPAND);
    row->Add(side, 0, wxALL, 10);
    SetSizerAndFit(row);

    // The grid keeps a pointer into m_palette, not a copy, so every edit made here shows on the
    // grid's next repaint.
    m_grid->SetPalette(m_palette.data(), m_nCount);
    m_grid->SetClickCallback([this](int red, int green, int blue, int index) { ShowEntry(red, green, blue, index); });
    m_box->SetClickCallback([this] { ChangeEntry(); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Load(); }, IDC_EDIT_PALETTE_LOAD);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SavePaletteFileWithDialog(m_palette.data(), m_nCount, this); },
         IDC_EDIT_PALETTE_SAVE);
    // With at least one entry the panel starts on entry 0; with none, the numbers stay blank.
    if (m_nCount > 0) ShowEntry(m_palette[0].rgbRed, m_palette[0].rgbGreen, m_palette[0].rgbBlue, 0);
    StartOnDefaultButton(*this);
  }

  const RGBQUAD* Palette() const { return m_palette.data(); }
  int Count() const { return m_nCount; }

 private:
  void SetNumber(int id, int value) { FindWindow(id)->SetLabel(wxString::Format("%d", value)); }

  // The colour box takes the palette entry at index, while the numbers come from the arguments;
  // every caller here passes that same entry's components.
  void ShowEntry(int red, int green, int blue, int index) {
    m_nCurrent = index;
    m_box->SetColor(m_palette[index]);
    SetNumber(IDC_EDIT_PALETTE_RED, red);
    SetNumber(IDC_EDIT_PALETTE_GREEN, green);
    SetNumber(IDC_EDIT_PALETTE_BLUE, blue);
    SetNumber(IDC_EDIT_PALETTE_INDEX, index);
  }

  void ChangeEntry() {
    // An empty palette has no entry to change. Otherwise m_nCurrent is 0 or the last clicked
    // index, and in both cases it is below m_nCount.
    if (m_nCount <= 0) return;
    RGBQUAD colour = m_palette[m_nCurrent];
    if (!ChooseColor(this, colour)) return;
    colour.rgbReserved = 0;
    m_palette[m_nCurrent] = colour;
    // The numbers follow the new colour, so they never describe a colour
    // that is no longer there.
    ShowEntry(colour.rgbRed, colour.rgbGreen, colour.rgbBlue, m_nCurrent);
    m_grid->Refresh();
  }

  // A loaded palette fills the entries from the first; the rest become black
  // and the number of entries stays.
  void Load() {
    std::array<RGBQUAD, 256> loaded{};
    int count = 0;
    if (!LoadPaletteFileWithDialog(&count, loaded.data(), this) || count <= 0) return;
    // An 8-entry palette that loads a 256-entry file keeps 8 entries, all taken from the file.
    // Loading a 4-entry file instead gives 4 loaded entries followed by 4 black ones.
    if (m_nCount > 0) {
      m_palette.fill(RGBQUAD{0, 0, 0, 0});
      std::copy(loaded.begin(), loaded.begin() + std::min(count, m_nCount), m_palette.begin());
    } else {
      m_palette = loaded;
      m_nCount = std::min(count, 256);
      m_grid->SetPalette(m_palette.data(), m_nCount);
    }
    m_grid->Refresh();
  }

  std::array<RGBQUAD, 256> m_palette{};
  int m_nCount;
  int m_nCurrent = 0;
  CPaletteGridCtrl* m_grid;
  CColorBox* m_box;
};

}  // namespace

bool RunEditPaletteDialog(wxWindow* parent, RGBQUAD* entries, int& count) {
  CEditPaletteDlg dialog(parent, entries, count);
  if (RunModalDialog(dialog) != wxID_OK) return false;
  // Copies at most as many entries as the caller said it had room for, and reports that number
  // back in count.
  const int copied = std::min(dialog.Count(), std::clamp(count, 0, 256));
  std::copy(dialog.Palette(), dialog.Palette() + copied, entries);
  count = copied;
  return true;
}
