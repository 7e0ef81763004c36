#pragma once
// The shell helpers that need the toolkit: the Trash's icon, the folder
// chooser and pop-up menus from menu resources. The path and file helpers
// are in platform/PathFunctions.h.

#include <wx/icon.h>
#include <wx/menu.h>
#include <wx/window.h>

#include <functional>
#include <string>

// The icon of the user's Trash (the theme's "user-trash"); an invalid icon
// when the theme has none.
wxIcon GetRecycleBinIcon();

// Runs the folder chooser with a title, starting at folder (a trailing '/'
// is dropped). On OK folder receives the chosen folder by its bytes (also a
// path that is not UTF-8) and the result is true; on Cancel folder stays
// unchanged, and so it does when the chooser hands over no path, which the
// user is told. Every folder chooser of the program goes through here.
bool BrowseForFolder(wxWindow* owner, const std::string& title, std::string& folder);

// Runs the update handlers of every item of the menu (and its submenus) for
// the target window, the way the menu bar's items are updated before they
// show; an item no handler enables is disabled.
void UpdatePopupMenu(wxMenu* menu, wxWindow* target);

// Shows the first pop-up of a menu resource at a point in screen coordinates,
// with the main window running its commands.
void TrackPopupMenuResource(int resourceId, int x, int y);

// The program's handler of failed toolkit assertions: each is written to
// stderr and reported as a warning (the message pane), and the program goes
// on; no dialog is shown and the process is never stopped by one.
void InstallLoggingAssertHandler();
// The text the handler reports for an assertion.
std::string FormatAssertion(const std::string& file, int line, const std::string& function,
                            const std::string& condition, const std::string& message);

class wxDocument;
// The question a changed document's close asks, "Do you want to save changes
// to <name>?" with Yes, No and Cancel, over the document's window, which is
// brought to the front first (its tab shown and its view active); a long
// name is shortened in the middle so that the buttons stay on the screen.
// The answer only (wxYES, wxNO or wxCANCEL): the caller saves or drops.
int AskSaveChanges(wxDocument* doc);

// The program's Readme: Readme.txt in the folder of the program file, or in
// share/doc/pictoravell beside that folder once installed (empty when there
// is none).
std::string GetReadmePath();
// Opens the Readme with the desktop's default application for it (Help
// Topics, the About box). Reports and returns false when it is missing or
// cannot be opened; a test may replace how a file is opened.
bool OpenReadme();
void SetOpenDocumentFunction(std::function<bool(const std::string&)> open);

class wxPrintData;
// The program's print settings (printer, paper, orientation), kept for the
// session; printing and the print preview use them.
wxPrintData& GetProgramPrintData();
// Printer Settings: the desktop's page setup dialog on the program's print
// settings and page setup; OK keeps what was chosen (true: the printer, the
// paper, its orientation and margins), Cancel changes nothing. In
// shell/PageSetup.cpp with the rest of the page setup.
bool RunPrinterSettings(wxWindow* parent);
