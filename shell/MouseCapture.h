#pragma once
// The mouse never stays captured by a window that is hidden. A window
// holding the mouse (a drag under way) that is hidden — a document's tab
// giving way to a file handed over by another start of the program, a page
// or a box closing — would otherwise keep it: the toolkit forgets the hidden
// window's native window, the drag goes on following the pointer without a
// button held when the window shows again, and the next capture taken and
// given back asks the toolkit to capture for a window it no longer has.

class wxWindow;

// Installs (once; later calls do nothing) a filter over the program's
// events that, when a window is hidden, releases the mouse from it or from
// any window inside it (ReleaseCaptureWithin).
void InstallHiddenWindowCaptureRelease();

// Releases the mouse from `window` or any window inside it, and tells each
// window it is taken from with wxEVT_MOUSE_CAPTURE_LOST so that its drag
// ends. Nothing when no window there holds it.
void ReleaseCaptureWithin(wxWindow* window);
