// The effect commands of the document: each starts its effect with a live
// preview on the current frame (editor/EffectTool.h, editor/EffectPanels.h),
// named by the undo label of its row in the command table.

#include <wx/msgdlg.h>

#include "editor/AddTextPanel.h"
#include "editor/DocumentInternals.h"
#include "editor/EffectPanels.h"
#include "editor/PictoravellDoc.h"
#include "editor/RedEyeEffect.h"
#include "resources/CommandIds.h"

// When a test prompt is set it gives the answer; otherwise a Yes/No message box is shown, and only
// Yes gives true.
bool CPictoravellDoc::AskEditQuestion(const std::string& text) {
  if (const auto& ask = doc_detail::Prompts().askYesNo) return ask(text);
  return wxMessageBox(wxString::FromUTF8(text), "Pictoravell", wxYES_NO | wxICON_QUESTION,
                      doc_detail::DialogParent()) == wxYES;
}

void CPictoravellDoc::OnBlur() {
  // StartEffect is given the mode constant, the command's undo label from the table, and a factory
  // that creates the effect's dialog; the dialog is not created here.
  StartEffect(*this, EDIT_FULL_COLOR_OR_GRAY, UndoLabel(ID_BLUR), [this] { return new CBlurDialog(this); });
}

void CPictoravellDoc::OnEmboss() {
  StartEffect(*this, EDIT_FULL_COLOR_OR_GRAY, UndoLabel(ID_EMBOSS), [this] { return new CEmbossDialog(this); });
}

// Brightness and contrast passes its own mode constant, unlike blur, emboss and transparency,
// which share one.
void CPictoravellDoc::OnBrightnessContrast() {
  StartEffect(*this, EDIT_FULL_COLOR_WITH_SELECTION, UndoLabel(ID_BRIGHTNESS_CONTRAST),
              [this] { return new CBrightnessContrastDialog(this); });
}

void CPictoravellDoc::OnSepia() {
  StartEffect(*this, EDIT_FULL_COLOR, UndoLabel(ID_SEPIA), [this] { return new CSepiaDialog(this); });
}

void CPictoravellDoc::OnAdjustTransparency() {
  StartEffect(*this, EDIT_FULL_COLOR_OR_GRAY, UndoLabel(ID_ADJUST_TRANSPARENCY),
              [this] { return new CTransparencyDialog(this); });
}

// Add Text passes the mode constant named for no selection.
void CPictoravellDoc::OnAddText() {
  StartEffect(*this, EDIT_NO_SELECTION, UndoLabel(ID_ADD_TEXT), [this] { return new CAddTextDialog(this); });
}

// Red-eye removal passes the same mode constant as sepia.
void CPictoravellDoc::OnRemoveRedEye() {
  StartEffect(*this, EDIT_FULL_COLOR, UndoLabel(ID_REMOVE_RED_EYE), [this] { return new CRedEyeDialog(this); });
}
