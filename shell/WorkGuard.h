#pragma once
// Work the user started that cannot be done says why, and memory running
// out never ends the program.
//
// RunTelling runs one unit of work (a command, an effect's preview) and
// tells the user, in the message pane, when it failed without a word:
// - memory running out (std::bad_alloc from anything the work calls) ends
//   the work there; what it made on copies goes with them (an undo
//   transaction that was not committed leaves the document as it was);
// - with TELL_FAILED_WORK besides, an image algorithm that answered an
//   empty picture for a size over the limit or for want of memory (the
//   thread's work failure, base/WorkFailure.h) when the work told nothing
//   itself and committed no change (a commit clears the work failure).
// The message names the work (WorkFailureText), by `what`, else by the
// change the work started (NameWork, base/WorkName.h: an undo step's
// label such as "Rotate 90 °" or "Flip Image"): "Not enough memory for
// Image Size Change; nothing was changed.", "Image Size Change cannot be
// done: The picture is too large: ...".
//
// The application's main loop hands memory running out in any other event
// handler (painting, the mouse, idle and timer callbacks) to
// TellEscapedOutOfMemory (wxApp::OnExceptionInMainLoop), which tells it and
// lets the program go on.

#include <functional>
#include <string>

enum WORK_TELLING {
  TELL_OUT_OF_MEMORY,  // memory running out only
  TELL_FAILED_WORK,    // and work that answered nothing for a size or memory
};

enum WORK_REPEAT {
  TELL_EVERY_TIME,
  // Not again while the same message is the last error told (a preview that
  // fails on every step of a slider says so once).
  TELL_ONCE_IN_A_ROW,
};

// Runs work; false when it failed (and the failure was told).
bool RunTelling(const std::string& what, const std::function<void()>& work, WORK_TELLING telling = TELL_FAILED_WORK,
                WORK_REPEAT repeat = TELL_EVERY_TIME);

// The name of a command for the message: its undo label as the menu shows
// it ("Brightness && Contrast" is "Brightness & Contrast"); "" for none.
std::string CommandNameOf(const char* undoLabel);

// Inside a catch (wxApp::OnExceptionInMainLoop): memory running out is told
// once in a row ("Not enough memory to finish the last action; it was
// stopped.") and answers true, so the main loop goes on; any other
// exception answers false.
bool TellEscapedOutOfMemory();
