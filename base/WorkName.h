#pragma once
// The name of the change the work on this thread is making, given where the
// change starts (an undo step's label: "Rotate 90 °", "Flip Image"), so that
// a failure of a command that has no name of its own is told under that
// name (RunTelling, shell/WorkGuard.h). Kept in base/WorkFailure.cpp.

#include <string>

void NameWork(const std::string& name);
// The name given last on this thread; empty after ClearWorkName.
const std::string& GetWorkName();
void ClearWorkName();
