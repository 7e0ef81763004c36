/*
 * Reports a command's out-of-memory failure, naming it through CommandNameOf of its undo label.
 */
#include "shell/CommandTable.h"

#include "base/MessageReport.h"
#include "base/ResultCodes.h"
#include "base/WorkFailure.h"

void ReportCommandOutOfMemory(const char* undoLabel) {
  ReportMessage(MESSAGE_ERROR, WorkFailureText(IMAGEIO_NO_MEMORY, CommandNameOf(undoLabel)));
}
