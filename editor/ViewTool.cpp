/*
 * Maps a press's modifiers to a selection mode; Shift wins when Ctrl is also held.
 */
#include "editor/ViewTool.h"

#include <wx/defs.h>

#include "imaging/SelectionMask.h"

int SelectionModeOf(int modifiers) {
  if (modifiers & wxMOD_SHIFT) return SELECT_ADD;
  if (modifiers & wxMOD_CONTROL) return SELECT_SUBTRACT;
  return SELECT_REPLACE;
}
