#include "shell/TextFieldKeys.h"

#include <wx/combobox.h>
#include <wx/defs.h>
#include <wx/spinctrl.h>
#include <wx/textentry.h>
#include <wx/window.h>

bool IsTextEditingKey(int keyCode, int modifiers) {
  const bool ctrl = (modifiers & (wxMOD_CONTROL | wxMOD_RAW_CONTROL)) != 0;
  const bool alt = (modifiers & (wxMOD_ALT | wxMOD_META)) != 0;
  if (alt) return false;
  const bool function = keyCode >= WXK_F1 && keyCode <= WXK_F24;
  // Tab moves the focus, Escape leaves: neither edits the text.
  if (!ctrl) return !function && keyCode != WXK_ESCAPE && keyCode != WXK_TAB;
  switch (keyCode) {
    case 'A':
    case 'C':
    case 'X':
    case 'V':
    case 'Z':
    case 'Y':
    case WXK_INSERT:
    case WXK_NUMPAD_INSERT:
    case WXK_DELETE:
    case WXK_NUMPAD_DELETE:
    case WXK_BACK:
    case WXK_LEFT:
    case WXK_RIGHT:
    case WXK_UP:
    case WXK_DOWN:
    case WXK_HOME:
    case WXK_END:
    case WXK_NUMPAD_LEFT:
    case WXK_NUMPAD_RIGHT:
    case WXK_NUMPAD_UP:
    case WXK_NUMPAD_DOWN:
    case WXK_NUMPAD_HOME:
    case WXK_NUMPAD_END: return true;
    default: return false;
  }
}

bool IsTextFieldWindow(const wxWindow* window) {
  if (!window) return false;
  // A read-only combo box is a list button without an entry.
  if (const auto* combo = dynamic_cast<const wxComboBox*>(window)) return !combo->HasFlag(wxCB_READONLY);
  // A spin control's entry takes typed numbers like any edit box.
  if (dynamic_cast<const wxSpinCtrlBase*>(window)) return true;
  return dynamic_cast<const wxTextEntry*>(window) != nullptr;
}
