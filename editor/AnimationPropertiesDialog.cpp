/*
 * Shows a modal dialog for an animation frame's delay and disposal method, and parses what it
 * holds. RunAnimationPropertiesDialog gives the dialog a fresh values struct. OK passes the delay
 * text and the selected disposal row to ReadAnimationProperties, which either fills the struct and
 * ends the dialog, or returns a refusal that is shown in a message box, with the delay field
 * focused and selected again. The caller's values change only after OK.
 */
#include "editor/AnimationPropertiesDialog.h"

#include <wx/dc.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/vlbox.h>

#include <algorithm>
#include <cctype>

#include "editor/model/ImageDocModel.h"
#include "shell/FrameListCtrl.h"
#include "shell/ModalDialog.h"
#include "shell/UiTheme.h"

// Indexed by the list's row, 0 to 3, both for the drawn names and for the value
// ReadAnimationProperties packs.
const char* const kDisposalNames[4] = {"Not specified", "Do not dispose", "Restore to background color",
                                       "Restore to previous"};

namespace {

const char kDelayRefusal[] = "Please enter an integer between 0 and 65535.";
// A row is 16 pixels high, or as high as the font's lines with a margin of 2
// above and below, so that descenders ("p", "y") show.
constexpr int kItemHeight = 16;
constexpr int kTextMargin = 2;

int DisposalItemHeight(const wxWindow* window) {
  const wxFont font = ThemeFont();
  int width = 0, height = 0;  // the line's height, its descent included
  window->GetTextExtent("Restore to previous", &width, &height, nullptr, nullptr, &font);
  // A font whose line is 18 pixels high gives 22; one 10 pixels high stays at 16.
  return std::max(kItemHeight, height + 2 * kTextMargin);
}

// The owner-drawn list of the disposal methods: a glyph and the name.
class CDisposalList : public wxVListBox {
 public:
  CDisposalList(wxWindow* parent, wxWindowID id)
      : wxVListBox(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN), m_itemHeight(DisposalItemHeight(this)) {
    // All four rows without a scroll bar.
    SetInitialSize(wxSize(220, 4 * m_itemHeight + 4));
    SetItemCount(4);
    // No row starts selected, so unless the user picks one, ReadAnimationProperties gets -1 and
    // sets no control flag.
    SetSelection(wxNOT_FOUND);
  }

 private:
  void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override {
    const bool selected = IsSelected(n);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(ThemeColour(selected ? wxSYS_COLOUR_HIGHLIGHT : wxSYS_COLOUR_WINDOW)));
    dc.DrawRectangle(rect);
  }
  void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override {
    const bool selected = IsSelected(n);
    const wxColour text = ThemeColour(selected ? wxSYS_COLOUR_HIGHLIGHTTEXT : wxSYS_COLOUR_WINDOWTEXT);
    // The glyph and the text centred in a row taller than 16 pixels.
    const int extra = (rect.height - kItemHeight) / 2;
    CFrameListCtrl::DrawDisposalGlyph(dc, static_cast<int>(n), rect.x + 3, rect.y + extra + 3, text);
    dc.SetFont(ThemeFont());
    dc.SetTextForeground(text);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const int textHeight = dc.GetTextExtent(kDisposalNames[n]).y;
    // The text starts 16 pixels in, past the glyph, and is centred vertically but never closer to
    // the top than the margin.
    dc.DrawText(kDisposalNames[n], rect.x + 16, rect.y + std::max(kTextMargin, (rect.height - textHeight) / 2));
  }
  wxCoord OnMeasureItem(size_t) const override { return m_itemHeight; }
  int m_itemHeight;
};

class CAnimationPropertyDlg : public wxDialog {
 public:
  CAnimationPropertyDlg(wxWindow* parent, ANIMATION_PROPERTY_VALUES& values)
      : wxDialog(parent, IDD_ANIMATION_PROPERTIES, "Animation Properties"), m_values(values) {
    // Three columns: the label, the field, and the unit.
    auto* grid = new wxFlexGridSizer(3, 6, 6);
    grid->Add(new wxStaticText(this, wxID_ANY, "Interframe delay:"), 0, wxALIGN_CENTER_VERTICAL);
    m_delay = new wxTextCtrl(this, IDC_ANIMATION_DELAY, wxString(), wxDefaultPosition, wxSize(80, -1));
    grid->Add(m_delay);
    grid->Add(new wxStaticText(this, wxID_ANY, "x 1/100 second"), 0, wxALIGN_CENTER_VERTICAL);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 0, wxALL, 10);
    column->Add(new wxStaticText(this, wxID_ANY, "Disposal method:"), 0, wxLEFT | wxRIGHT, 10);
    m_disposal = new CDisposalList(this, IDC_ANIMATION_DISPOSAL);
    column->Add(m_disposal, 0, wxEXPAND | wxALL, 10);
    column->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);
    Bind(wxEVT_BUTTON, &CAnimationPropertyDlg::OnOK, this, wxID_OK);
    StartInTextField(*this, m_delay);
  }

 private:
  void OnOK(wxCommandEvent&) {
    std::string refusal;
    ANIMATION_PROPERTY_VALUES read;
    if (!ReadAnimationProperties(m_delay->GetValue().utf8_string(), m_disposal->GetSelection(), read, refusal)) {
      wxMessageBox(refusal, "Animation Properties", wxOK | wxICON_EXCLAMATION, this);
      m_delay->SetFocus();
      m_delay->SelectAll();
      return;
    }
    m_values = read;
    EndModal(wxID_OK);
  }

  ANIMATION_PROPERTY_VALUES& m_values;
  wxTextCtrl* m_delay;
  CDisposalList* m_disposal;
};

}  // namespace

bool ReadAnimationProperties(const std::string& delayText, int disposalItem, ANIMATION_PROPERTY_VALUES& values,
                             std::string& refusal) {
  // Resetting first means the flags come only from this call.
  values = ANIMATION_PROPERTY_VALUES();
  size_t first = delayText.find_first_not_of(" \t");
  size_t last = delayText.find_last_not_of(" \t");
  // Empty or blank text sets no delay flag and is accepted.
  if (first != std::string::npos) {
    const std::string digits = delayText.substr(first, last - first + 1);
    bool number = true;
    // Text with any other character inside, such as "-5" or "1 0", also leaves the delay unset
    // without a refusal.
    for (char c : digits) number = number && std::isdigit(static_cast<unsigned char>(c));
    if (number) {
      // A number of more than 65535 would not fit the frame's delay.
      const size_t nonZero = digits.find_first_not_of('0');
      const std::string significant = nonZero == std::string::npos ? "0" : digits.substr(nonZero);
      // Leading zeros are dropped first, so "000070" passes; the length test comes before stol, so
      // "123456" is refused without being converted, while "70000" is refused by its value.
      if (significant.size() > 5 || std::stol(significant) > 65535) {
        refusal = kDelayRefusal;
        return false;
      }
      values.flags |= ANIM_DELAY;
      values.delay = static_cast<uint16_t>(std::stol(significant));
    }
  }
  if (disposalItem >= 0 && disposalItem <= 3) {
    values.flags |= ANIM_CONTROL;
    // The row goes into bits 2 to 4: row 2 gives 8. Only rows 0 to 3 set ANIM_CONTROL.
    values.packed = static_cast<uint8_t>((disposalItem & 7) << 2);
  }
  return true;
}

bool RunAnimationPropertiesDialog(wxWindow* parent, ANIMATION_PROPERTY_VALUES& values) {
  // The dialog starts from default values, not from the caller's, and the caller's values stay
  // untouched on cancel.
  ANIMATION_PROPERTY_VALUES edited;
  CAnimationPropertyDlg dialog(parent, edited);
  if (RunModalDialog(dialog) != wxID_OK) return false;
  values = edited;
  return true;
}
