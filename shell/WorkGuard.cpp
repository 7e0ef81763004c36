#include "shell/WorkGuard.h"

#include <wx/menuitem.h>

#include <new>

#include "base/MessageReport.h"
#include "base/ResultCodes.h"
#include "base/WorkFailure.h"
#include "base/WorkName.h"

namespace {

// The last error the guards told, and the error count just after it.
std::string g_lastTold;
unsigned long g_nErrorsAfterLastTold = 0;

void Tell(const std::string& text, WORK_REPEAT repeat) {
  if (repeat == TELL_ONCE_IN_A_ROW && text == g_lastTold && CountErrorReports() == g_nErrorsAfterLastTold) return;
  ReportMessage(MESSAGE_ERROR, text);
  g_lastTold = text;
  g_nErrorsAfterLastTold = CountErrorReports();
}

}  // namespace

std::string CommandNameOf(const char* undoLabel) {
  if (!undoLabel || !*undoLabel) return {};
  return wxMenuItem::GetLabelText(wxString::FromUTF8(undoLabel)).utf8_string();
}

bool RunTelling(const std::string& what, const std::function<void()>& work, WORK_TELLING telling,
                WORK_REPEAT repeat) {
  const unsigned long errorsBefore = CountErrorReports();
  ClearWorkFailure();
  ClearWorkName();
  // Work without a name of its own is named by the change it started.
  auto name = [&what] { return what.empty() ? CommandNameOf(GetWorkName().c_str()) : what; };
  try {
    work();
  } catch (const std::bad_alloc&) {
    Tell(WorkFailureText(IMAGEIO_NO_MEMORY, name()), repeat);
    ClearWorkFailure();
    ClearWorkName();
    return false;
  }
  const int failure = GetWorkFailure();
  ClearWorkFailure();
  const std::string named = name();
  ClearWorkName();
  if (telling != TELL_FAILED_WORK || failure == IMAGEIO_OK) return true;
  // A work that told its failure itself is not told again.
  if (CountErrorReports() != errorsBefore) return false;
  Tell(WorkFailureText(failure, named), repeat);
  return false;
}

bool TellEscapedOutOfMemory() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    ClearWorkFailure();
    Tell("Not enough memory to finish the last action; it was stopped.", TELL_ONCE_IN_A_ROW);
    return true;
  } catch (...) {
    return false;
  }
}
