#include "shell/ModalDialog.h"

#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

namespace {
CModalDialogHook* g_hook = nullptr;
}

CModalDialogHook::CModalDialogHook(ModalDialogHook hook) : m_hook(std::move(hook)), m_previous(g_hook) {
  g_hook = this;
}

CModalDialogHook::~CModalDialogHook() { g_hook = m_previous; }

int RunModalDialog(wxDialog& dialog) {
  if (CModalDialogHook* hook = g_hook) {
    dialog.CallAfter([hook, &dialog] {
      ++hook->m_calls;
      const int id = hook->m_hook(dialog);
      if (!dialog.IsModal()) return;  // the hook ended it itself
      // The button's click, so the dialog's own OK and Cancel handling runs.
      wxCommandEvent click(wxEVT_BUTTON, id);
      click.SetEventObject(dialog.FindWindow(id) ? dialog.FindWindow(id) : &dialog);
      dialog.ProcessWindowEvent(click);
      // An OK the dialog's own handler refused (values it would not store)
      // leaves the dialog up: it ends cancelled, never as accepted.
      if (dialog.IsModal()) dialog.EndModal(id == wxID_OK ? wxID_CANCEL : id);
    });
  }
  return dialog.ShowModal();
}

namespace {

void PlaceStartFocus(wxDialog& dialog, wxTextCtrl* field, int ok) {
  if (field && field->IsShown() && field->IsEnabled()) {
    field->SetFocus();
    field->SelectAll();
  } else if (wxWindow* button = dialog.FindWindow(ok); button && button->IsEnabled()) {
    button->SetFocus();
  }
}

}  // namespace

void StartInTextField(wxDialog& dialog, wxTextCtrl* field, int ok) {
  if (auto* button = dynamic_cast<wxButton*>(dialog.FindWindow(ok))) button->SetDefault();
  PlaceStartFocus(dialog, field, ok);
  // Once shown (before a test hook looks at it): the toolkit may have moved
  // the focus and the selection while mapping the window. The dialog may be
  // gone by then (ended from its first events).
  wxWeakRef<wxDialog> alive(&dialog);
  wxWeakRef<wxTextCtrl> text(field);
  dialog.CallAfter([alive, text, ok, hadField = field != nullptr] {
    if (!alive || (hadField && !text)) return;
    PlaceStartFocus(*alive, text.get(), ok);
  });
}
