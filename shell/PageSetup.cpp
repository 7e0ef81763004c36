/*
 * Joins the program's wxWidgets print data to the GTK 3 page setup and print operation. Paper,
 * orientation and printer live in GetProgramPrintData and reach the toolkit as a GtkPrintSettings
 * through the GTK native data. A kept GtkPageSetup remembers the last chosen paper, under its own
 * name, and its margins; NewProgramPageSetup rebuilds a setup from the settings plus those
 * margins. RunPrinterSettings and RunPrintDialog both hand that setup to a toolkit dialog and
 * store what was chosen through SetProgramPageSetup. PaperAreaOfPageSetup gives size and margins
 * in millimetres as they lie on the turned page.
 */
#include "shell/PageSetup.h"

#include <glib-object.h>
#include <wx/cmndata.h>
#include <wx/paper.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "base/MessageReport.h"
#include "shell/ShellFunctions.h"

// The toolkit's page setup, page setup dialog and print operation (GTK 3;
// the program runs on the toolkit's GTK build, whose library is linked).
extern "C" {
// Declared here by hand with opaque types, since only glib-object.h is included; each must match
// the GTK 3 signature.
struct _GtkPaperSize;
struct _GtkWindow;
_GtkWidget* gtk_widget_get_toplevel(_GtkWidget* widget);
void gtk_widget_hide(_GtkWidget* widget);
void gtk_widget_destroy(_GtkWidget* widget);
int gtk_dialog_run(_GtkWidget* dialog);
GtkPageSetup* gtk_page_setup_new();
GtkPageSetup* gtk_page_setup_copy(GtkPageSetup* setup);
int gtk_page_setup_get_orientation(GtkPageSetup* setup);
void gtk_page_setup_set_orientation(GtkPageSetup* setup, int orientation);
_GtkPaperSize* gtk_page_setup_get_paper_size(GtkPageSetup* setup);
void gtk_page_setup_set_paper_size(GtkPageSetup* setup, _GtkPaperSize* size);
void gtk_page_setup_set_paper_size_and_default_margins(GtkPageSetup* setup, _GtkPaperSize* size);
double gtk_page_setup_get_top_margin(GtkPageSetup* setup, int unit);
double gtk_page_setup_get_bottom_margin(GtkPageSetup* setup, int unit);
double gtk_page_setup_get_left_margin(GtkPageSetup* setup, int unit);
double gtk_page_setup_get_right_margin(GtkPageSetup* setup, int unit);
void gtk_page_setup_set_top_margin(GtkPageSetup* setup, double margin, int unit);
void gtk_page_setup_set_bottom_margin(GtkPageSetup* setup, double margin, int unit);
void gtk_page_setup_set_left_margin(GtkPageSetup* setup, double margin, int unit);
void gtk_page_setup_set_right_margin(GtkPageSetup* setup, double margin, int unit);
double gtk_paper_size_get_width(_GtkPaperSize* size, int unit);
double gtk_paper_size_get_height(_GtkPaperSize* size, int unit);
void gtk_paper_size_free(_GtkPaperSize* size);
_GtkPaperSize* gtk_print_settings_get_paper_size(GtkPrintSettings* settings);
void gtk_print_settings_set_paper_size(GtkPrintSettings* settings, _GtkPaperSize* size);
int gtk_print_settings_get_orientation(GtkPrintSettings* settings);
void gtk_print_settings_set_orientation(GtkPrintSettings* settings, int orientation);
const char* gtk_print_settings_get(GtkPrintSettings* settings, const char* key);
void gtk_print_settings_set(GtkPrintSettings* settings, const char* key, const char* value);
const char* gtk_print_settings_get_printer(GtkPrintSettings* settings);
void gtk_print_settings_set_printer(GtkPrintSettings* settings, const char* printer);
void gtk_print_settings_set_print_pages(GtkPrintSettings* settings, int pages);
_GtkWidget* gtk_page_setup_unix_dialog_new(const char* title, _GtkWindow* parent);
void gtk_page_setup_unix_dialog_set_page_setup(_GtkWidget* dialog, GtkPageSetup* setup);
GtkPageSetup* gtk_page_setup_unix_dialog_get_page_setup(_GtkWidget* dialog);
void gtk_page_setup_unix_dialog_set_print_settings(_GtkWidget* dialog, GtkPrintSettings* settings);
GtkPrintOperation* gtk_print_operation_new();
void gtk_print_operation_set_print_settings(GtkPrintOperation* operation, GtkPrintSettings* settings);
GtkPrintSettings* gtk_print_operation_get_print_settings(GtkPrintOperation* operation);
void gtk_print_operation_set_default_page_setup(GtkPrintOperation* operation, GtkPageSetup* setup);
GtkPageSetup* gtk_print_operation_get_default_page_setup(GtkPrintOperation* operation);
int gtk_print_operation_run(GtkPrintOperation* operation, int action, _GtkWindow* parent, GError** error);
}

namespace {

// These stand in for the toolkit's enum values, whose headers are not included, so each must equal
// the value of the GTK enum named beside it.
constexpr int kMillimetres = 3;  // GtkUnit
enum { kPortrait = 0, kLandscape = 1, kReversePortrait = 2, kReverseLandscape = 3 };  // GtkPageOrientation
constexpr int kResponseOk = -5, kResponseApply = -10;
constexpr int kActionPrintDialog = 0;  // GtkPrintOperationAction
enum { kResultError = 0, kResultApply = 1, kResultCancel = 2 };  // GtkPrintOperationResult
constexpr int kAllPages = 0;                                     // GtkPrintPages

// The page setup last chosen (Printer Settings, or the print dialog).
GtkPageSetup*& KeptPageSetup() {
  // Owned here: SetProgramPageSetup drops the old reference when it stores a new one. While it is
  // null, NewProgramPageSetup uses the paper's default margins.
  static GtkPageSetup* setup = nullptr;
  return setup;
}

// The program's print settings in the toolkit's form.
GtkPrintSettings* ProgramSettings() {
  wxPrintData& data = GetProgramPrintData();
  // Converted first so that the native config reflects the current wx data; null when the native
  // data is not the GTK kind.
  data.ConvertToNative();
  auto* native = dynamic_cast<wxGtkPrintNativeData*>(data.GetNativeData());
  return native ? native->GetPrintConfig() : nullptr;
}

bool SameSize(_GtkPaperSize* a, _GtkPaperSize* b) {
  // Equal when both width and height are within 1 mm, e.g. 210 × 297 against 210.4 × 297; a null
  // size is never equal.
  return a && b && std::fabs(gtk_paper_size_get_width(a, kMillimetres) - gtk_paper_size_get_width(b, kMillimetres)) < 1 &&
         std::fabs(gtk_paper_size_get_height(a, kMillimetres) - gtk_paper_size_get_height(b, kMillimetres)) < 1;
}

// The program's print settings take the page setup's paper and orientation
// (a paper of the desktop's list by its number, any other by its size).
void PutIntoPrintData(GtkPageSetup* setup) {
  wxPrintData& data = GetProgramPrintData();
  GtkPrintSettings* settings = ProgramSettings();
  if (!settings) return;
  gtk_print_settings_set_orientation(settings, gtk_page_setup_get_orientation(setup));
  gtk_print_settings_set_paper_size(settings, gtk_page_setup_get_paper_size(setup));
  // The wx printer name is saved before ConvertFromNative reloads the data from the settings, then
  // put back, so only paper and orientation change.
  const wxString printer = data.GetPrinterName();
  data.ConvertFromNative();
  data.SetPrinterName(printer);
  // When wx knows no paper id for the size, the size is set explicitly in whole millimetres, e.g.
  // 215.9 mm becomes 216.
  if (data.GetPaperId() == wxPAPER_NONE) {
    _GtkPaperSize* paper = gtk_page_setup_get_paper_size(setup);
    data.SetPaperSize(wxSize(static_cast<int>(std::lround(gtk_paper_size_get_width(paper, kMillimetres))),
                             static_cast<int>(std::lround(gtk_paper_size_get_height(paper, kMillimetres)))));
  }
}

}  // namespace

PRINT_PAPER_AREA PaperAreaOfPageSetup(GtkPageSetup* setup) {
  PRINT_PAPER_AREA area;
  // A null setup or paper gives a default-constructed area.
  if (!setup) return area;
  _GtkPaperSize* paper = gtk_page_setup_get_paper_size(setup);
  if (!paper) return area;
  const double w = gtk_paper_size_get_width(paper, kMillimetres), h = gtk_paper_size_get_height(paper, kMillimetres);
  const double l = gtk_page_setup_get_left_margin(setup, kMillimetres),
               t = gtk_page_setup_get_top_margin(setup, kMillimetres),
               r = gtk_page_setup_get_right_margin(setup, kMillimetres),
               b = gtk_page_setup_get_bottom_margin(setup, kMillimetres);
  // The margins are the paper's; the toolkit turns them with the page (on a
  // landscape page the paper's bottom margin is at the left, its left margin
  // at the top), which is also where it moves a print's origin to.
  switch (gtk_page_setup_get_orientation(setup)) {
    case kLandscape:
      // Example: A4 (210 × 297) landscape with paper margins l 10, t 20, r 15, b 25 gives a 297 ×
      // 210 page with left 25, top 10, right 20, bottom 15.
      area = {h, w, b, l, t, r};
      break;
    case kReversePortrait:
      area = {w, h, r, b, l, t};
      break;
    case kReverseLandscape:
      area = {h, w, t, r, b, l};
      break;
    default:
      area = {w, h, l, t, r, b};
      break;
  }
  return area;
}

// The caller owns the returned setup and must unref it. Orientation comes from the settings. When
// the kept setup's paper matches the settings' paper within 1 mm, that paper and its margins are
// used; otherwise the settings' paper is used with default margins. Without settings or paper,
// only the orientation is set.
GtkPageSetup* NewProgramPageSetup() {
  GtkPageSetup* setup = gtk_page_setup_new();
  GtkPrintSettings* settings = ProgramSettings();
  if (!settings) return setup;
  gtk_page_setup_set_orientation(setup, gtk_print_settings_get_orientation(settings));
  _GtkPaperSize* paper = gtk_print_settings_get_paper_size(settings);
  if (!paper) return setup;
  GtkPageSetup* kept = KeptPageSetup();
  if (kept && SameSize(paper, gtk_page_setup_get_paper_size(kept))) {
    // The paper chosen for this size, under its own name, with its margins.
    gtk_page_setup_set_paper_size(setup, gtk_page_setup_get_paper_size(kept));
    gtk_page_setup_set_top_margin(setup, gtk_page_setup_get_top_margin(kept, kMillimetres), kMillimetres);
    gtk_page_setup_set_bottom_margin(setup, gtk_page_setup_get_bottom_margin(kept, kMillimetres), kMillimetres);
    gtk_page_setup_set_left_margin(setup, gtk_page_setup_get_left_margin(kept, kMillimetres), kMillimetres);
    gtk_page_setup_set_right_margin(setup, gtk_page_setup_get_right_margin(kept, kMillimetres), kMillimetres);
  } else {
    gtk_page_setup_set_paper_size_and_default_margins(setup, paper);
  }
  // The paper read from the settings is a copy, freed here once the setup has taken it.
  gtk_paper_size_free(paper);
  return setup;
}

PRINT_PAPER_AREA GetProgramPaperArea() {
  // Built and released in turn, so no setup outlives the call.
  GtkPageSetup* setup = NewProgramPageSetup();
  const PRINT_PAPER_AREA area = PaperAreaOfPageSetup(setup);
  g_object_unref(setup);
  return area;
}

void SetProgramPageSetup(GtkPageSetup* setup) {
  GtkPageSetup*& kept = KeptPageSetup();
  // The copy is taken before the old one is released, so passing the kept setup itself still
  // works; a null setup clears the kept one and leaves the print data alone.
  GtkPageSetup* copy = setup ? gtk_page_setup_copy(setup) : nullptr;
  if (kept) g_object_unref(kept);
  kept = copy;
  if (copy) PutIntoPrintData(copy);
}

// True when the dialog ends with OK or Apply. The printer, paper and margins chosen then become
// the program's.
bool RunPrinterSettings(wxWindow* parent) {
  GtkPrintSettings* settings = ProgramSettings();
  if (!settings) return false;
  GtkPageSetup* current = NewProgramPageSetup();
  // The dialog formats for the program's printer.
  const char* printer = gtk_print_settings_get_printer(settings);
  // The dialog's "format for" printer starts as the program's printer and is read back from the
  // same key once it is answered.
  gtk_print_settings_set(settings, "format-for-printer", printer);
  _GtkWidget* dialog = gtk_page_setup_unix_dialog_new(
      "Page Setup", parent ? reinterpret_cast<_GtkWindow*>(gtk_widget_get_toplevel(parent->GetHandle())) : nullptr);
  gtk_page_setup_unix_dialog_set_print_settings(dialog, settings);
  gtk_page_setup_unix_dialog_set_page_setup(dialog, current);
  // Only the local reference is dropped here, once the setup has been given to the dialog.
  g_object_unref(current);
  const int response = gtk_dialog_run(dialog);
  gtk_widget_hide(dialog);
  const bool ok = response == kResponseOk || response == kResponseApply;
  if (ok) {
    if (const char* chosen = gtk_print_settings_get(settings, "format-for-printer"))
      GetProgramPrintData().SetPrinterName(wxString::FromUTF8(chosen));
    // SetProgramPageSetup copies the dialog's setup, so destroying the dialog afterward leaves the
    // kept one intact.
    SetProgramPageSetup(gtk_page_setup_unix_dialog_get_page_setup(dialog));
  }
  gtk_widget_destroy(dialog);
  return ok;
}

namespace {

// Carries the printer and printout to the three signal handlers; it lives on RunPrintDialog's
// stack for the whole run.
struct PRINT_RUN {
  wxGtkPrinter* printer;
  wxPrintout* printout;
};

// Forwards each signal to wxGtkPrinter, which draws the printout on the toolkit's print context;
// end-print only calls the printout's OnEndPrinting.
void OnBeginPrint(GtkPrintOperation* operation, GtkPrintContext* context, gpointer data) {
  auto* run = static_cast<PRINT_RUN*>(data);
  run->printer->BeginPrint(run->printout, operation, context);
}

void OnDrawPage(GtkPrintOperation* operation, GtkPrintContext* context, int page, gpointer data) {
  auto* run = static_cast<PRINT_RUN*>(data);
  run->printer->DrawPage(run->printout, operation, context, page);
}

void OnEndPrint(GtkPrintOperation*, GtkPrintContext*, gpointer data) {
  static_cast<PRINT_RUN*>(data)->printout->OnEndPrinting();
}

}  // namespace

bool RunPrintDialog(wxWindow* parent, wxPrintout& printout, const wxString& what) {
  GtkPrintSettings* settings = ProgramSettings();
  if (!settings) return false;
  // Each run starts on all pages, whatever range was chosen last time.
  gtk_print_settings_set_print_pages(settings, kAllPages);
  // The toolkit's printer draws the pages on its DC once the dialog is
  // answered; the dialog itself starts on the program's paper and margins.
  wxPrintDialogData dialogData(GetProgramPrintData());
  // The printer works on a copy of the program's print data; the native data checked below is that
  // copy's.
  wxGtkPrinter printer(&dialogData);
  auto* native = dynamic_cast<wxGtkPrintNativeData*>(dialogData.GetPrintData().GetNativeData());
  if (!native) return false;
  GtkPrintOperation* operation = gtk_print_operation_new();
  // The job is attached for the run and detached before the operation is released.
  native->SetPrintJob(operation);
  PRINT_RUN run{&printer, &printout};
  g_signal_connect(operation, "begin-print", G_CALLBACK(OnBeginPrint), &run);
  g_signal_connect(operation, "draw-page", G_CALLBACK(OnDrawPage), &run);
  g_signal_connect(operation, "end-print", G_CALLBACK(OnEndPrint), &run);
  gtk_print_operation_set_print_settings(operation, settings);
  GtkPageSetup* setup = NewProgramPageSetup();
  // The dialog opens on the program's paper, orientation and kept margins; the local reference
  // goes once the operation has the setup.
  gtk_print_operation_set_default_page_setup(operation, setup);
  g_object_unref(setup);
  GError* error = nullptr;
  const int result = gtk_print_operation_run(
      operation, kActionPrintDialog,
      parent ? reinterpret_cast<_GtkWindow*>(gtk_widget_get_toplevel(parent->GetHandle())) : nullptr, &error);
  bool ok = false;
  // An error reports the toolkit's message, or a fallback when there is none; Cancel returns false
  // with no message.
  if (result == kResultError) {
    ReportMessage(MESSAGE_ERROR, "Could not print " + std::string(what.utf8_str()) + ": " +
                                     (error && error->message ? error->message : "the print job failed") + ".");
  } else if (result == kResultApply) {
    // Apply means the pages were sent, but the result is true only when wxPrinter reports no error
    // of its own.
    ok = wxPrinter::GetLastError() == wxPRINTER_NO_ERROR;
    if (!ok)
      ReportMessage(MESSAGE_ERROR, "Could not print " + std::string(what.utf8_str()) +
                                       ": the printer's page could not be drawn on.");
    // What was printed with stays: the printer and its settings, the paper
    // and margins of the dialog's page setup.
    if (GtkPrintSettings* used = gtk_print_operation_get_print_settings(operation)) {
      // The settings the job used become the native config and then the program's print data, so
      // the printer chosen in the dialog stays.
      native->SetPrintConfig(used);
      GetProgramPrintData().ConvertFromNative();
    }
    if (GtkPageSetup* used = gtk_print_operation_get_default_page_setup(operation)) SetProgramPageSetup(used);
  }
  // Cleanup runs on every result: the error, the job link and the operation are each released.
  if (error) g_error_free(error);
  native->SetPrintJob(nullptr);
  g_object_unref(operation);
  return ok;
}
