/*
 * Builds the two modal dialogs for colour reduction settings, plus the functions that load them
 * from and store them in the profile. ReadPaletteOptions and ReadBitmapOptions load the stored
 * values and repair any that are out of range. The Run functions start a dialog from those stored
 * values, not from the values passed in, and copy the dialog's values out only when it ends with
 * OK. Each dialog keeps a working copy of its values that the control handlers update as the user
 * clicks, and its OK handler writes that copy to the profile before closing. The Get functions
 * either return the stored values without opening any window or run the dialog.
 */
#include "editor/ColorOptionsDialogs.h"

#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "base/Profile.h"
#include "imaging/ColorConversion.h"
#include "imaging/RasterImage.h"
#include "imaging/StandardPalettes.h"
#include "shell/ImagePreviewCtrl.h"
#include "shell/ModalDialog.h"

namespace {

// Profile sections for the two dialogs; the Read functions and the OK handlers must use the same
// keys within them.
const char kPaletteSection[] = "Index Color Option";
const char kBitmapSection[] = "Bitmap Option";
const char kCountRefusal[] = "Please enter an integer between 2 and 256.";

// The depth buttons and the count each stands for (0: depends on the kind).
struct DEPTH_BUTTON {
  int id;
  const char* label;
  int count;
};
// The order sets the layout and the radio group: the first entry opens the group, and the custom
// entry (count -1) gets the count edit beside it. For 4 and 8 bits the count comes from the
// palette kind, in OnDepth.
const DEPTH_BUTTON kDepthButtons[] = {
    {IDC_PALETTE_DEPTH_2, "2 bits/pixel", 4},   {IDC_PALETTE_DEPTH_3, "3 bits/pixel", 8},
    {IDC_PALETTE_DEPTH_4, "4 bits/pixel", 0},   {IDC_PALETTE_DEPTH_5, "5 bits/pixel", 32},
    {IDC_PALETTE_DEPTH_6, "6 bits/pixel", 64},  {IDC_PALETTE_DEPTH_7, "7 bits/pixel", 128},
    {IDC_PALETTE_DEPTH_8, "8 bits/pixel", 0},   {IDC_PALETTE_CUSTOM, "", -1},
};

// Palette kind, colour count and dither method. m_values is the dialog's only state: the kind
// choice, the depth buttons, the count edit and the dither buttons all write into it, and
// ApplyKindRules brings the controls back in line with it after each kind change.
class CPaletteOptionsDlg : public wxDialog {
 public:
  CPaletteOptionsDlg(wxWindow* parent, const PALETTE_OPTIONS_VALUES& values)
      : wxDialog(parent, IDD_PALETTE_OPTIONS, "Palette Options"), m_values(values) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* kindRow = new wxBoxSizer(wxHORIZONTAL);
    kindRow->Add(new wxStaticText(this, wxID_ANY, "Palette:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_kind = new wxChoice(this, IDC_PALETTE_KIND);
    for (const char* label : kPaletteKindLabels) m_kind->Append(label);
    kindRow->Add(m_kind, 1);
    column->Add(kindRow, 0, wxEXPAND | wxALL, 10);

    auto* depth = new wxStaticBoxSizer(wxVERTICAL, this, "Colors");
    // Two columns, so the eight depth buttons lie in four rows.
    auto* grid = new wxFlexGridSizer(2, 4, 12);
    bool first = true;
    for (const DEPTH_BUTTON& button : kDepthButtons) {
      auto* radio = new wxRadioButton(depth->GetStaticBox(), button.id, button.label, wxDefaultPosition,
                                      wxDefaultSize, first ? wxRB_GROUP : 0);
      first = false;
      // The entry is captured by value, so OnDepth still sees its id and count after the loop has
      // ended.
      radio->Bind(wxEVT_RADIOBUTTON, [this, button](wxCommandEvent&) { OnDepth(button); });
      if (button.id == IDC_PALETTE_CUSTOM) {
        auto* custom = new wxBoxSizer(wxHORIZONTAL);
        custom->Add(radio, 0, wxALIGN_CENTER_VERTICAL);
        m_count = new wxTextCtrl(depth->GetStaticBox(), IDC_PALETTE_COUNT, "");
        custom->Add(m_count, 0, wxLEFT, 4);
        grid->Add(custom);
      } else {
        grid->Add(radio);
      }
    }
    depth->Add(grid, 0, wxALL, 6);
    column->Add(depth, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

    auto* dither = new wxStaticBoxSizer(wxHORIZONTAL, this, "Dither");
    const std::pair<int, const char*> ditherButtons[] = {
        {IDC_DITHER_NONE, "None"}, {IDC_DITHER_DIFFUSION, "Diffusion"}, {IDC_DITHER_PATTERN, "Pattern"}};
    for (int i = 0; i < 3; ++i) {
      auto* radio = new wxRadioButton(dither->GetStaticBox(), ditherButtons[i].first, ditherButtons[i].second,
                                      wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
      // Dither is stored as the button's index: 0 none, 1 diffusion, 2 pattern. ApplyKindRules
      // relies on the three ids being consecutive in this order.
      radio->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { m_values.dither = i; });
      dither->Add(radio, 0, wxALL, 4);
    }
    column->Add(dither, 0, wxEXPAND | wxALL, 10);
    column->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);

    m_kind->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
      m_values.kind = m_kind->GetSelection();
      ApplyKindRules();
    });
    m_count->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
      unsigned long count = 0;
      // Only a text that parses and fits an int is taken; anything else keeps the last good count,
      // and OnOK checks the text again for the range 2 to 256.
      if (m_count->GetValue().ToULong(&count) && count <= 0x7fffffff) m_values.count = static_cast<int>(count);
    });
    Bind(wxEVT_BUTTON, &CPaletteOptionsDlg::OnOK, this, wxID_OK);

    // Initialisation: the depth button of the count, the kind, the rules.
    m_count->ChangeValue(wxString::Format("%d", m_values.count));
    // The depth button comes from the count first (16 and 256 pick the 4 and 8 bit buttons; counts
    // such as 216 fall to custom). ApplyKindRules may then change both count and button for the
    // kind, so this order matters.
    Radio(DepthButtonOf(m_values.count))->SetValue(true);
    m_kind->SetSelection(m_values.kind);
    ApplyKindRules();
    // The count is to edit only for a kind that takes one; else the focus is on OK.
    StartInTextField(*this, m_count);
  }

  const PALETTE_OPTIONS_VALUES& Values() const { return m_values; }

 private:
  wxRadioButton* Radio(int id) { return static_cast<wxRadioButton*>(FindWindow(id)); }

  static int DepthButtonOf(int count) {
    switch (count) {
      case 4: return IDC_PALETTE_DEPTH_2;
      case 8: return IDC_PALETTE_DEPTH_3;
      case 16: return IDC_PALETTE_DEPTH_4;
      case 32: return IDC_PALETTE_DEPTH_5;
      case 64: return IDC_PALETTE_DEPTH_6;
      case 128: return IDC_PALETTE_DEPTH_7;
      case 256: return IDC_PALETTE_DEPTH_8;
      default: return IDC_PALETTE_CUSTOM;
    }
  }

  // Adaptive and extended uniform palettes take 16 or 256 colours on the 4 and 8 bit buttons; the
  // other kinds take 8 or 216.
  bool WideKind() const { return m_values.kind == PALETTE_ADAPTIVE || m_values.kind == PALETTE_EXTENDED_UNIFORM; }

  // Count -1 (custom) keeps the current count capped at 256, so 300 becomes 256. Only this button
  // enables the count edit.
  void OnDepth(const DEPTH_BUTTON& button) {
    if (button.count > 0) {
      m_values.count = button.count;
    } else if (button.count == 0) {
      const bool small = button.id == IDC_PALETTE_DEPTH_4;
      // For example, the 4 bit button gives 16 with an adaptive palette and 8 with a uniform one;
      // the 8 bit button gives 256 or 216.
      m_values.count = small ? (WideKind() ? 16 : 8) : (WideKind() ? 256 : 216);
    } else {
      m_values.count = std::min(m_values.count, 256);
    }
    // ChangeValue raises no text event, so the count handler does not run again for this write.
    m_count->ChangeValue(wxString::Format("%d", m_values.count));
    m_count->Enable(button.id == IDC_PALETTE_CUSTOM);
  }

  // Every depth button not in the list is disabled; an empty list disables them all.
  void EnableDepthButtons(std::initializer_list<int> enabled) {
    for (const DEPTH_BUTTON& button : kDepthButtons)
      Radio(button.id)->Enable(std::find(enabled.begin(), enabled.end(), button.id) != enabled.end());
  }

  // Forces the count, the enabled depth buttons and the dither to what the current kind allows.
  void ApplyKindRules() {
    const int kind = m_values.kind;
    bool patternAllowed = false;
    bool editEnabled = false;
    if (kind == PALETTE_UNIFORM || kind == PALETTE_WEB) {
      // Uniform with 32 colours becomes 216 and checks the 8 bit button, uniform with 8 stays 8 on
      // the 4 bit button, and web always becomes 216.
      m_values.count = (m_values.count > 16 || kind == PALETTE_WEB) ? 216 : 8;
      Radio(m_values.count == 216 ? IDC_PALETTE_DEPTH_8 : IDC_PALETTE_DEPTH_4)->SetValue(true);
      if (kind == PALETTE_WEB) EnableDepthButtons({IDC_PALETTE_DEPTH_8});
      else EnableDepthButtons({IDC_PALETTE_DEPTH_4, IDC_PALETTE_DEPTH_8});
      patternAllowed = true;
    } else if (kind == PALETTE_EXTENDED_UNIFORM) {
      // Counts up to 16 become 16; all others become 256.
      m_values.count = m_values.count <= 16 ? 16 : 256;
      Radio(m_values.count == 16 ? IDC_PALETTE_DEPTH_4 : IDC_PALETTE_DEPTH_8)->SetValue(true);
      EnableDepthButtons({IDC_PALETTE_DEPTH_4, IDC_PALETTE_DEPTH_8});
    } else if (kind == PALETTE_ADAPTIVE) {
      EnableDepthButtons({IDC_PALETTE_DEPTH_2, IDC_PALETTE_DEPTH_3, IDC_PALETTE_DEPTH_4, IDC_PALETTE_DEPTH_5,
                          IDC_PALETTE_DEPTH_6, IDC_PALETTE_DEPTH_7, IDC_PALETTE_DEPTH_8, IDC_PALETTE_CUSTOM});
      // The count follows whichever fixed button is checked. With custom checked, the typed count
      // is kept and the edit is enabled.
      if (Radio(IDC_PALETTE_DEPTH_4)->GetValue()) m_values.count = 16;
      if (Radio(IDC_PALETTE_DEPTH_8)->GetValue()) m_values.count = 256;
      editEnabled = Radio(IDC_PALETTE_CUSTOM)->GetValue();
    } else {
      // Other kinds have no depth choice, and the count is left as it is.
      EnableDepthButtons({});
    }
    m_count->ChangeValue(wxString::Format("%d", m_values.count));
    m_count->Enable(editEnabled);
    Radio(IDC_DITHER_PATTERN)->Enable(patternAllowed);
    // Pattern dither is allowed only for uniform and web palettes; for other kinds a stored
    // pattern falls back to diffusion.
    if (!patternAllowed && m_values.dither == 2) m_values.dither = 1;
    Radio(IDC_DITHER_NONE + m_values.dither)->SetValue(true);
  }

  // OK: the count is checked before anything is stored; a refusal names the
  // range, focuses the edit and keeps the dialog up.
  void OnOK(wxCommandEvent&) {
    unsigned long count = 0;
    // The edit's text is read again here rather than m_values.count, so the value stored is the
    // one shown. Texts such as 1, 257, abc or an empty edit are refused.
    if (!m_count->GetValue().ToULong(&count) || count < 2 || count > 256) {
      wxMessageBox(kCountRefusal, "Palette Options", wxOK | wxICON_EXCLAMATION, this);
      m_count->SetFocus();
      return;
    }
    m_values.count = static_cast<int>(count);
    WriteProfileInt(kPaletteSection, "Palette", m_values.kind);
    WriteProfileInt(kPaletteSection, "Number Colors", m_values.count);
    WriteProfileInt(kPaletteSection, "Dither", m_values.dither);
    EndModal(wxID_OK);
  }

  PALETTE_OPTIONS_VALUES m_values;
  wxChoice* m_kind;
  wxTextCtrl* m_count = nullptr;
};

// Black and white conversion settings with a preview of the source image. The mode buttons and the
// slider write into m_values, and UpdatePreview converts the source with them into m_previewImage,
// which the preview control shows.
class CBitmapOptionDlg : public wxDialog {
 public:
  CBitmapOptionDlg(wxWindow* parent, const CRasterImage* source, const BITMAP_OPTIONS_VALUES& values)
      : wxDialog(parent, IDD_BITMAP_OPTIONS, "Bitmap", wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
        m_pSource(source),
        m_values(values) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* controls = new wxBoxSizer(wxVERTICAL);
    const std::pair<int, const char*> modes[] = {
        {IDC_BITMAP_THRESHOLD, "Threshold Level:"}, {IDC_BITMAP_DIFFUSION, "Error Diffusion"},
        {IDC_BITMAP_PATTERN, "Pattern Dither"}};
    for (int i = 0; i < 3; ++i) {
      auto* radio = new wxRadioButton(this, modes[i].first, modes[i].second, wxDefaultPosition, wxDefaultSize,
                                      i == 0 ? wxRB_GROUP : 0);
      radio->SetValue(i == m_values.mode);
      radio->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) {
        m_values.mode = i;
        UpdatePreview();
      });
      controls->Add(radio, 0, wxALL, 4);
      if (i == 0) {
        auto* sliderRow = new wxBoxSizer(wxHORIZONTAL);
        sliderRow->Add(new wxStaticText(this, wxID_ANY, "Brighter"), 0, wxALIGN_CENTER_VERTICAL);
        // The slider's range of 1 to 254 matches the clamp in ReadBitmapOptions and OnOK.
        m_slider = new wxSlider(this, IDC_BITMAP_THRESHOLD_SLIDER, m_values.threshold, 1, 254, wxDefaultPosition,
                                wxSize(160, -1));
        m_slider->SetTickFreq(16);
        sliderRow->Add(m_slider, 1, wxLEFT | wxRIGHT, 4);
        sliderRow->Add(new wxStaticText(this, wxID_ANY, "Darker"), 0, wxALIGN_CENTER_VERTICAL);
        controls->Add(sliderRow, 0, wxEXPAND | wxLEFT, 16);
        m_level = new wxStaticText(this, IDC_BITMAP_LEVEL, wxString::Format("%d", m_values.threshold));
        controls->Add(m_level, 0, wxLEFT, 24);
      }
    }
    row->Add(controls, 0, wxALL, 10);
    m_preview = new CImagePreviewCtrl(this, IDC_BITMAP_PREVIEW, wxDefaultPosition, wxSize(240, 200));
    m_preview->SetMode(1);
    row->Add(m_preview, 1, wxEXPAND | wxALL, 10);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(row, 1, wxEXPAND);
    column->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);

    // The label follows the thumb; the preview is remade only when the
    // scroll ends, not while the thumb is dragged.
    m_slider->Bind(wxEVT_SCROLL_THUMBTRACK, [this](wxScrollEvent&) { ShowLevel(); });
    m_slider->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { ShowLevel(); });
    m_slider->Bind(wxEVT_SCROLL_CHANGED, [this](wxScrollEvent&) {
      ShowLevel();
      UpdatePreview();
    });
    Bind(wxEVT_BUTTON, &CBitmapOptionDlg::OnOK, this, wxID_OK);
    // This runs after the preview control exists, so the dialog opens with the stored settings
    // already shown.
    UpdatePreview();
    StartOnDefaultButton(*this);
  }

  const BITMAP_OPTIONS_VALUES& Values() const { return m_values; }
  const CRasterImage& PreviewImage() const { return m_previewImage; }

  // Called once per change of mode and per finished slider scroll. With a null or empty source,
  // nothing is converted or shown.
  void UpdatePreview() {
    if (!m_pSource || m_pSource->IsEmpty()) return;
    CRasterImage image = ConvertToBitmap(*m_pSource, m_values.mode, m_values.threshold);
    if (image.IsEmpty()) return;  // the previous preview stays
    // The preview image is a member because the control is handed its address. Moving into it
    // keeps that address, and the control is told its size again to pick up the new image.
    m_previewImage = std::move(image);
    m_preview->SetImage(&m_previewImage);
    m_preview->SetImageSize(m_previewImage.GetWidth(), m_previewImage.GetHeight());
    m_preview->Refresh();
  }

 private:
  void ShowLevel() {
    // The threshold is taken from the slider on every step, so m_values holds the dragged value
    // even before the preview is remade.
    m_values.threshold = m_slider->GetValue();
    m_level->SetLabel(wxString::Format("%d", m_values.threshold));
  }

  void OnOK(wxCommandEvent&) {
    m_values.threshold = std::clamp(m_slider->GetValue(), 1, 254);
    WriteProfileInt(kBitmapSection, "Dither", m_values.mode);
    WriteProfileInt(kBitmapSection, "Threshold", m_values.threshold);
    EndModal(wxID_OK);
  }

  const CRasterImage* m_pSource;
  BITMAP_OPTIONS_VALUES m_values;
  CRasterImage m_previewImage;
  wxSlider* m_slider = nullptr;
  wxStaticText* m_level = nullptr;
  CImagePreviewCtrl* m_preview = nullptr;
};

}  // namespace

// Stored values are repaired rather than refused: a kind outside the list becomes adaptive, the
// count is clamped to 2 to 256 (1000 becomes 256), and a dither outside 0 to 2 becomes diffusion.
PALETTE_OPTIONS_VALUES ReadPaletteOptions() {
  PALETTE_OPTIONS_VALUES values;
  values.kind = GetProfileInt(kPaletteSection, "Palette", PALETTE_ADAPTIVE);
  if (values.kind < 0 || values.kind >= kPaletteKindCount) values.kind = PALETTE_ADAPTIVE;
  values.count = std::clamp(GetProfileInt(kPaletteSection, "Number Colors", 256), 2, 256);
  values.dither = GetProfileInt(kPaletteSection, "Dither", 1);
  if (values.dither < 0 || values.dither > 2) values.dither = 1;
  return values;
}

// The dialog starts from the stored settings, not from values. values is overwritten only on OK
// and is left as it was on cancel.
bool RunPaletteOptionsDialog(wxWindow* parent, PALETTE_OPTIONS_VALUES& values) {
  CPaletteOptionsDlg dialog(parent, ReadPaletteOptions());
  if (RunModalDialog(dialog) != wxID_OK) return false;
  values = dialog.Values();
  return true;
}

// With ask false no window opens, and the result is always true.
bool GetPaletteOptions(PALETTE_OPTIONS_VALUES& values, bool ask, wxWindow* parent) {
  if (!ask) {
    values = ReadPaletteOptions();
    return true;
  }
  return RunPaletteOptionsDialog(parent, values);
}

// A mode outside 0 to 2 becomes 1 (diffusion); the threshold defaults to 128 and is clamped to 1
// to 254.
BITMAP_OPTIONS_VALUES ReadBitmapOptions() {
  BITMAP_OPTIONS_VALUES values;
  values.mode = GetProfileInt(kBitmapSection, "Dither", 1);
  if (values.mode < 0 || values.mode > 2) values.mode = 1;
  values.threshold = std::clamp(GetProfileInt(kBitmapSection, "Threshold", 128), 1, 254);
  return values;
}

// Same contract as RunPaletteOptionsDialog. source may be null or empty, and then no preview is
// made.
bool RunBitmapOptionsDialog(wxWindow* parent, const CRasterImage* source, BITMAP_OPTIONS_VALUES& values) {
  CBitmapOptionDlg dialog(parent, source, ReadBitmapOptions());
  if (RunModalDialog(dialog) != wxID_OK) return false;
  values = dialog.Values();
  return true;
}

bool GetBitmapOptions(const CRasterImage* source, BITMAP_OPTIONS_VALUES& values, bool ask, wxWindow* parent) {
  if (!ask) {
    values = ReadBitmapOptions();
    return true;
  }
  return RunBitmapOptionsDialog(parent, source, values);
}
