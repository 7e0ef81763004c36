/*
 * Keeps two values per thread that the code doing the work sets and whoever ran it reads
 * afterwards: why the last work failed, and the name of that work. NoMemoryResult and
 * NoteTooLargeWork record the failure. WorkFailureText builds the sentence for the user, taking
 * the size particulars from the thread's recorded IMAGEIO_TOO_LARGE text.
 */
#include "base/WorkFailure.h"
#include "base/WorkName.h"

#include <cctype>

#include "base/ResultCodes.h"
#include "base/ResultText.h"

namespace {
thread_local int t_workFailure = IMAGEIO_OK;
thread_local std::string t_workName;
}  // namespace

void NameWork(const std::string& name) { t_workName = name; }
const std::string& GetWorkName() { return t_workName; }
void ClearWorkName() { t_workName.clear(); }

int GetWorkFailure() { return t_workFailure; }
void ClearWorkFailure() { t_workFailure = IMAGEIO_OK; }

int NoMemoryResult() {
  t_workFailure = IMAGEIO_NO_MEMORY;
  return IMAGEIO_NO_MEMORY;
}

void NoteTooLargeWork() { t_workFailure = IMAGEIO_TOO_LARGE; }

std::string WorkFailureText(int code, const std::string& what) {
  if (code == IMAGEIO_TOO_LARGE) {
    std::string subject = what.empty() ? std::string("The command") : what;
    // Capitalises the name so it can start the sentence: "the preview of Blur" becomes "The
    // preview of Blur cannot be done: ...".
    subject[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(subject[0])));
    const char* detail = GetResultText(IMAGEIO_TOO_LARGE);
    return subject + " cannot be done: " + (detail ? detail : "") + " Nothing was changed.";
  }
  // Every code other than IMAGEIO_TOO_LARGE gets the memory wording.
  return what.empty() ? std::string("Not enough memory to carry out the command; nothing was changed.")
                      : "Not enough memory for " + what + "; nothing was changed.";
}
