#include "shell/CommandTable.h"

#include <wx/menuitem.h>

#include "base/MessageReport.h"

void ReportCommandOutOfMemory(const char* undoLabel) {
  // The label as the menu shows it ("Brightness && Contrast" is "Brightness & Contrast").
  const std::string name =
      undoLabel && *undoLabel ? wxMenuItem::GetLabelText(wxString::FromUTF8(undoLabel)).utf8_string() : std::string();
  ReportMessage(MESSAGE_ERROR, name.empty() ? "Not enough memory to carry out the command; nothing was changed."
                                            : "Not enough memory for " + name + "; nothing was changed.");
}
