#pragma once
// Why the last work on this thread came back empty, and what the
// user is told of it.
//
// Image algorithms answer an empty picture when they fail. Where the cause
// is a picture over the size limit (TooLargeResult, base/ImageGeometry.h,
// which also records the size and the limit as IMAGEIO_TOO_LARGE's text) or
// memory that could not be had (a pixel buffer's allocation, an imaging
// function's std::bad_alloc: NoMemoryResult), it is noted here, so that
// whoever ran the work for the user (a command, a preview, a save) can say
// why nothing happened (RunTelling, shell/WorkGuard.h).

#include <string>

// IMAGEIO_TOO_LARGE or IMAGEIO_NO_MEMORY as noted since the last
// ClearWorkFailure, else IMAGEIO_OK.
int GetWorkFailure();
void ClearWorkFailure();
// Notes IMAGEIO_NO_MEMORY as the work's failure and returns it.
int NoMemoryResult();
// Notes IMAGEIO_TOO_LARGE (called by TooLargeResult).
void NoteTooLargeWork();

// What the user is told of work (named by `what`: a command's undo label as
// the menu shows it, "the preview of Blur") that failed with the code and
// changed nothing:
//   IMAGEIO_NO_MEMORY  "Not enough memory for <what>; nothing was changed."
//   IMAGEIO_TOO_LARGE  "<What> cannot be done: <the size and the limit> Nothing was changed."
// Without a name: "Not enough memory to carry out the command; nothing was
// changed." / "The command cannot be done: ...".
std::string WorkFailureText(int code, const std::string& what);

// How many errors (MESSAGE_ERROR) were reported on this thread so far
// (counted by ReportMessage, base/MessageReport.cpp): a guard compares it
// before and after a unit of work to learn whether the work told the user
// of its failure itself.
unsigned long CountErrorReports();
