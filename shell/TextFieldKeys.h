#pragma once
// Which keys belong to a text field. A text field (the address bar, the edit
// boxes of the task pane) keeps its own editing keys: typing, Delete and
// Backspace, the arrows and Home/End (with Shift and Ctrl), Ctrl+A/C/X/V/Z/Y
// and Ctrl+Insert / Shift+Insert. The main window's accelerators act on those
// keys only while the focus is outside a text field; function keys, Escape,
// Tab and the other Ctrl and Alt combinations stay the mode's.

class wxWindow;

// The modifier bits are wxWidgets' wxMOD_* values.
bool IsTextEditingKey(int keyCode, int modifiers);

// True for a window whose text the user edits or selects: a text control, an
// editable combo box, a spin control's entry, a search box.
bool IsTextFieldWindow(const wxWindow* window);
