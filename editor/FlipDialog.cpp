/*
 * Shows a modal dialog with two check boxes seeded from the caller's FLIP_VALUES and writes both
 * boxes back, returning true, only when OK ends it.
 */
#include "editor/FlipDialog.h"

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/sizer.h>

#include "shell/ModalDialog.h"

bool RunFlipDialog(wxWindow* parent, FLIP_VALUES& values) {
  wxDialog dialog(parent, IDD_FLIP, "Flip");
  auto* horizontal = new wxCheckBox(&dialog, IDC_FLIP_HORIZONTAL, "Horizontal");
  auto* vertical = new wxCheckBox(&dialog, IDC_FLIP_VERTICAL, "Vertical");
  horizontal->SetValue(values.horizontal);
  vertical->SetValue(values.vertical);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(horizontal, 0, wxALL, 10);
  column->Add(vertical, 0, wxLEFT | wxRIGHT, 10);
  column->Add(dialog.CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
  dialog.SetSizerAndFit(column);
  // Cancel or closing leaves values untouched; the boxes are read after the modal loop, while the
  // stack dialog still owns them.
  if (RunModalDialog(dialog) != wxID_OK) return false;
  values.horizontal = horizontal->GetValue();
  values.vertical = vertical->GetValue();
  return true;
}
