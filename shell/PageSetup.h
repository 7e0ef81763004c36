#pragma once
// The program's page setup: the paper (one of the desktop's sizes or a paper
// of the user's own, under its name), its orientation and its margins, as
// Printer Settings chose them or the print dialog last printed with. The
// print preview lays pages out inside the margins, and the print dialog
// starts on the same paper with the same margins, so the printed page is
// the one the preview shows.

#include <wx/gtk/print.h>
#include <wx/string.h>

// A sheet as it is printed on: its size and the margins round the area
// printed on, in millimetres, as the sheet lies (on a turned page the
// paper's margins are turned with it).
struct PRINT_PAPER_AREA {
  double width = 0, height = 0;
  double left = 0, top = 0, right = 0, bottom = 0;
};

// The sheet and printable area of a page setup.
PRINT_PAPER_AREA PaperAreaOfPageSetup(GtkPageSetup* setup);
// The program's sheet and printable area (NewProgramPageSetup's).
PRINT_PAPER_AREA GetProgramPaperArea();

// A page setup (the caller unrefs it) for the program's print settings: their
// paper and orientation, with the paper and margins last chosen for a paper
// of that size (the paper's default margins when none was).
GtkPageSetup* NewProgramPageSetup();
// Keeps the page setup's paper, margins and orientation as the program's
// (its paper and orientation also go into the program's print settings);
// null forgets what was kept.
void SetProgramPageSetup(GtkPageSetup* setup);

// Prints the printout through the desktop's print dialog, started on the
// program's print settings and page setup; the printer, paper and margins
// printed with are kept. False when cancelled, or when printing failed
// (told in the message pane with the toolkit's cause, naming `what`).
bool RunPrintDialog(wxWindow* parent, wxPrintout& printout, const wxString& what);
