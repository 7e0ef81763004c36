#pragma once
// The "Flip" dialog: flip horizontally, vertically or both.

#include <wx/window.h>

enum FLIP_DIALOG_ID { IDD_FLIP = 290, IDC_FLIP_HORIZONTAL = 1501, IDC_FLIP_VERTICAL = 1502 };

struct FLIP_VALUES {
  bool horizontal = true;
  bool vertical = false;
};

// Runs the dialog from the values; on OK copies the boxes out (true).
bool RunFlipDialog(wxWindow* parent, FLIP_VALUES& values);
