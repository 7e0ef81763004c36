// Export of the document's frames: MNG... writes the animation (every frame's
// picture, delay and the loop count) as an MNG file.

#include "base/MessageReport.h"
#include "base/ResultText.h"
#include "base/ShownName.h"
#include "base/StatusStack.h"
#include "editor/DocumentInternals.h"
#include "editor/PictoravellDoc.h"
#include "formats/MngWriter.h"
#include "platform/PathFunctions.h"
#include "shell/ImageFileDialog.h"

using namespace doc_detail;

void CPictoravellDoc::OnExportMng() {
  std::string path;
  // A set test prompt replaces the save dialog; a false answer from either ends the command before
  // anything is written.
  if (Prompts().mngPath) {
    if (!Prompts().mngPath(path)) return;
  } else if (!RunSaveFileDialog(path, "Export MNG", "Multiple-image Network Graphics (*.MNG)", "mng",
                                "untitled", DocumentFolder(this))) {
    return;
  }
  // Every frame is written at the canvas size, not the frame's own size.
  int16_t width = 0, height = 0;
  GetCanvasSize(width, height);
  PushStatusMessage("Writing " + ShortShownName(GetFileNamePart(path)) + "...");
  // All frames are passed from the start of the list, along with the loop count.
  const int result = WriteMngFile(path, GetFrames().data(), GetFrameCount(), width, height, GetLoopCount(),
                                  CheckUserAbort, ReportProgress);
  PopStatusMessage();
  // An error is reported only when the result has non-empty text, so a result with no text says
  // nothing.
  if (const char* text = GetResultText(result); text && *text)
    ReportMessage(MESSAGE_ERROR, "Failed to save " + ShortShownName(GetFileNamePart(path)) + ": " + text);
}
