#pragma once
// Prints a wxPrintout into a PDF file without a print dialog or a printer:
// each page is drawn through a wxGCDC over a cairo PDF surface. cairo is
// reached at run time (wx already loaded it), so the tests need no extra
// link step. PrintThroughTheDesktop prints as the user does instead: the
// desktop's print dialog, its file printer, the toolkit's printer DC.

#include <dlfcn.h>
#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <wx/gtk/print.h>
#include <wx/print.h>
#include <wx/timer.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "shell/ShellFunctions.h"

namespace print_test {

struct CairoApi {
  void* (*pdfSurfaceCreate)(const char*, double, double) = nullptr;
  void* (*create)(void*) = nullptr;
  void (*showPage)(void*) = nullptr;
  void (*destroy)(void*) = nullptr;
  void (*surfaceFinish)(void*) = nullptr;
  void (*surfaceDestroy)(void*) = nullptr;
  void (*scale)(void*, double, double) = nullptr;
  bool ok = false;
};

inline const CairoApi& Cairo() {
  static const CairoApi api = [] {
    CairoApi a;
    void* lib = dlopen("libcairo.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!lib) lib = dlopen("libcairo.so.2", RTLD_NOW);
    if (!lib) return a;
    a.pdfSurfaceCreate = reinterpret_cast<decltype(a.pdfSurfaceCreate)>(dlsym(lib, "cairo_pdf_surface_create"));
    a.create = reinterpret_cast<decltype(a.create)>(dlsym(lib, "cairo_create"));
    a.showPage = reinterpret_cast<decltype(a.showPage)>(dlsym(lib, "cairo_show_page"));
    a.destroy = reinterpret_cast<decltype(a.destroy)>(dlsym(lib, "cairo_destroy"));
    a.surfaceFinish = reinterpret_cast<decltype(a.surfaceFinish)>(dlsym(lib, "cairo_surface_finish"));
    a.surfaceDestroy = reinterpret_cast<decltype(a.surfaceDestroy)>(dlsym(lib, "cairo_surface_destroy"));
    a.scale = reinterpret_cast<decltype(a.scale)>(dlsym(lib, "cairo_scale"));
    a.ok = a.pdfSurfaceCreate && a.create && a.showPage && a.destroy && a.surfaceFinish && a.surfaceDestroy && a.scale;
    return a;
  }();
  return api;
}

// Prints pages 1 .. pages of the printout on pages of width x height points
// (72 per inch) as a printer of ppi pixels per inch would (by default one
// pixel a point): the printout sees a page of width * ppi / 72 pixels, and
// pictures keep their pixels in the file. False when cairo or its PDF
// surface is not available.
inline bool PrintToPdf(wxPrintout& printout, const std::string& path, int width, int height, int pages = 1,
                       int ppi = 72) {
  const CairoApi& cairo = Cairo();
  if (!cairo.ok) return false;
  void* surface = cairo.pdfSurfaceCreate(path.c_str(), width, height);
  if (!surface) return false;
  void* cr = cairo.create(surface);
  // The device pixel is the printer's dot.
  if (ppi != 72) cairo.scale(cr, 72.0 / ppi, 72.0 / ppi);
  // Each page is drawn through a DC of its own: a DC over a context made
  // from cairo's has no size, so destroying a clipping region leaves an
  // empty clip that would hide everything drawn on the pages after.
  auto pageDc = [&]() -> std::unique_ptr<wxGCDC> {
    wxGraphicsContext* gc = wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cr);
    return gc ? std::make_unique<wxGCDC>(gc) : nullptr;
  };
  bool ok = false;
  if (std::unique_ptr<wxGCDC> dc = pageDc()) {
    printout.SetDC(dc.get());
    printout.SetPageSizePixels(width * ppi / 72, height * ppi / 72);
    printout.SetPageSizeMM(width * 25.4 / 72, height * 25.4 / 72);
    printout.SetPPIPrinter(ppi, ppi);
    printout.SetPPIScreen(72, 72);
    printout.OnPreparePrinting();
    printout.OnBeginPrinting();
    ok = printout.OnBeginDocument(1, pages);
    for (int page = 1; ok && page <= pages; ++page) {
      if (page > 1) {
        // The last page's DC gives its context's state back first.
        printout.SetDC(nullptr);
        dc.reset();
        dc = pageDc();
        if (!dc) {
          ok = false;
          break;
        }
        printout.SetDC(dc.get());
      }
      ok = printout.OnPrintPage(page);
      dc->GetGraphicsContext()->Flush();
      cairo.showPage(cr);
    }
    if (dc) printout.OnEndDocument();
    printout.OnEndPrinting();
    printout.SetDC(nullptr);
  }
  cairo.destroy(cr);
  cairo.surfaceFinish(surface);
  cairo.surfaceDestroy(surface);
  return ok;
}

// The toolkit's calls the dialog is answered with, where wx loaded them.
struct GtkPrintApi {
  void* (*settingsDefault)() = nullptr;
  void (*objectSet)(void*, const char*, ...) = nullptr;
  void (*printSettingsSet)(void*, const char*, const char*) = nullptr;
  void* (*listToplevels)() = nullptr;
  void (*listFree)(void*) = nullptr;
  const char* (*typeName)(void*) = nullptr;
  void* (*selectedPrinter)(void*) = nullptr;
  const char* (*printerName)(void*) = nullptr;
  void (*dialogResponse)(void*, int) = nullptr;
  // The page setups of the print dialog and of the page setup dialog.
  void* (*printDialogPageSetup)(void*) = nullptr;
  void (*setupDialogSetPageSetup)(void*, void*) = nullptr;
  void* (*pageSetupNew)() = nullptr;
  void* (*pageSetupPaper)(void*) = nullptr;
  void (*pageSetupSetPaper)(void*, void*) = nullptr;
  void (*pageSetupSetPaperAndDefaultMargins)(void*, void*) = nullptr;
  int (*pageSetupOrientation)(void*) = nullptr;
  void (*pageSetupSetOrientation)(void*, int) = nullptr;
  double (*margin[4])(void*, int) = {};              // top, bottom, left, right
  void (*setMargin[4])(void*, double, int) = {};    // top, bottom, left, right
  void* (*paperNew)(const char*) = nullptr;
  void* (*paperNewCustom)(const char*, const char*, double, double, int) = nullptr;
  const char* (*paperDisplayName)(void*) = nullptr;
  double (*paperWidth)(void*, int) = nullptr;
  double (*paperHeight)(void*, int) = nullptr;
  void (*paperFree)(void*) = nullptr;
  void (*objectUnref)(void*) = nullptr;
  bool ok = false;
};

inline const GtkPrintApi& GtkPrint() {
  static const GtkPrintApi api = [] {
    GtkPrintApi a;
    auto find = [](auto& function, const char* name) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(RTLD_DEFAULT, name));
      return function != nullptr;
    };
    a.ok = find(a.settingsDefault, "gtk_settings_get_default") && find(a.objectSet, "g_object_set") &&
           find(a.printSettingsSet, "gtk_print_settings_set") && find(a.listToplevels, "gtk_window_list_toplevels") &&
           find(a.listFree, "g_list_free") && find(a.typeName, "g_type_name_from_instance") &&
           find(a.selectedPrinter, "gtk_print_unix_dialog_get_selected_printer") &&
           find(a.printerName, "gtk_printer_get_name") && find(a.dialogResponse, "gtk_dialog_response") &&
           find(a.printDialogPageSetup, "gtk_print_unix_dialog_get_page_setup") &&
           find(a.setupDialogSetPageSetup, "gtk_page_setup_unix_dialog_set_page_setup") &&
           find(a.pageSetupNew, "gtk_page_setup_new") && find(a.pageSetupPaper, "gtk_page_setup_get_paper_size") &&
           find(a.pageSetupSetPaper, "gtk_page_setup_set_paper_size") &&
           find(a.pageSetupSetPaperAndDefaultMargins, "gtk_page_setup_set_paper_size_and_default_margins") &&
           find(a.pageSetupOrientation, "gtk_page_setup_get_orientation") &&
           find(a.pageSetupSetOrientation, "gtk_page_setup_set_orientation") &&
           find(a.margin[0], "gtk_page_setup_get_top_margin") && find(a.margin[1], "gtk_page_setup_get_bottom_margin") &&
           find(a.margin[2], "gtk_page_setup_get_left_margin") && find(a.margin[3], "gtk_page_setup_get_right_margin") &&
           find(a.setMargin[0], "gtk_page_setup_set_top_margin") &&
           find(a.setMargin[1], "gtk_page_setup_set_bottom_margin") &&
           find(a.setMargin[2], "gtk_page_setup_set_left_margin") &&
           find(a.setMargin[3], "gtk_page_setup_set_right_margin") && find(a.paperNew, "gtk_paper_size_new") &&
           find(a.paperNewCustom, "gtk_paper_size_new_custom") &&
           find(a.paperDisplayName, "gtk_paper_size_get_display_name") &&
           find(a.paperWidth, "gtk_paper_size_get_width") && find(a.paperHeight, "gtk_paper_size_get_height") &&
           find(a.paperFree, "gtk_paper_size_free") && find(a.objectUnref, "g_object_unref");
    return a;
  }();
  return api;
}

constexpr int kMillimetres = 3;  // the toolkit's unit

struct GList {
  void* data;
  GList* next;
  GList* prev;
};

// Calls `answer` with each shown toplevel window of the toolkit's type.
inline void ForEachToplevel(const char* type, const std::function<void(void*)>& answer) {
  const GtkPrintApi& gtk = GtkPrint();
  auto* list = static_cast<GList*>(gtk.listToplevels());
  for (GList* l = list; l; l = l->next)
    if (std::strcmp(gtk.typeName(l->data), type) == 0) answer(l->data);
  gtk.listFree(list);
}

// A paper with its margins (millimetres, as the paper lies unturned) and
// orientation (the toolkit's: 0 portrait, 1 landscape); a paper of the
// desktop's list (by its name, with its default margins) when `custom` is
// false.
struct PaperChoice {
  std::string name, displayName;
  bool custom = false;
  double width = 0, height = 0;
  double top = 0, bottom = 0, left = 0, right = 0;
  int orientation = 0;
};

// What a dialog's page setup holds.
struct DialogPage {
  bool seen = false;
  std::string paper;  // the paper's name as the dialog shows it
  double width = 0, height = 0;
  double top = 0, bottom = 0, left = 0, right = 0;
  int orientation = 0;
};

inline DialogPage ReadPageSetup(void* setup) {
  const GtkPrintApi& gtk = GtkPrint();
  DialogPage page;
  if (!setup) return page;
  void* paper = gtk.pageSetupPaper(setup);
  page.seen = true;
  page.paper = gtk.paperDisplayName(paper);
  page.width = gtk.paperWidth(paper, kMillimetres);
  page.height = gtk.paperHeight(paper, kMillimetres);
  page.top = gtk.margin[0](setup, kMillimetres);
  page.bottom = gtk.margin[1](setup, kMillimetres);
  page.left = gtk.margin[2](setup, kMillimetres);
  page.right = gtk.margin[3](setup, kMillimetres);
  page.orientation = gtk.pageSetupOrientation(setup);
  return page;
}

// Chooses the paper in Printer Settings as the user does: the desktop's page
// setup dialog gets the paper selected (a paper of the user's own is added
// to its list as the dialog adds the custom papers made in it) and is
// answered OK. False when the toolkit's calls are not there or the dialog
// did not keep the choice.
inline bool ChooseInPageSetup(const PaperChoice& choice) {
  const GtkPrintApi& gtk = GtkPrint();
  if (!gtk.ok) return false;
  if (void* settings = gtk.settingsDefault()) gtk.objectSet(settings, "gtk-print-backends", "file", nullptr);
  wxTimer answer;
  answer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    ForEachToplevel("GtkPageSetupUnixDialog", [&](void* dialog) {
      void* setup = gtk.pageSetupNew();
      void* paper = choice.custom ? gtk.paperNewCustom(choice.name.c_str(), choice.displayName.c_str(), choice.width,
                                                       choice.height, kMillimetres)
                                  : gtk.paperNew(choice.name.c_str());
      if (choice.custom) {
        gtk.pageSetupSetPaper(setup, paper);
        const double margins[4] = {choice.top, choice.bottom, choice.left, choice.right};
        for (int i = 0; i < 4; ++i) gtk.setMargin[i](setup, margins[i], kMillimetres);
      } else {
        gtk.pageSetupSetPaperAndDefaultMargins(setup, paper);
      }
      gtk.pageSetupSetOrientation(setup, choice.orientation);
      gtk.paperFree(paper);
      gtk.setupDialogSetPageSetup(dialog, setup);
      gtk.objectUnref(setup);
      constexpr int kResponseOk = -5;
      gtk.dialogResponse(dialog, kResponseOk);
      answer.Stop();
    });
  });
  answer.Start(50);
  const bool ok = RunPrinterSettings(nullptr);
  answer.Stop();
  return ok;
}

// Runs `print` (a call that prints through PrintWithDialog) with the
// program's print data sending the job to the desktop's file printer, which
// writes the PDF file `path`; the print dialog is answered Print as soon as
// it has the file printer selected, and what its page setup holds then is
// put in `dialogPage`. The program's print data is restored after. False
// when the toolkit's calls are not there.
inline bool PrintThroughTheDesktop(const std::string& path, const std::function<void()>& print,
                                   DialogPage* dialogPage = nullptr) {
  const GtkPrintApi& gtk = GtkPrint();
  if (!gtk.ok) return false;
  // Only the file printer: no print server is asked for its printers.
  if (void* settings = gtk.settingsDefault()) gtk.objectSet(settings, "gtk-print-backends", "file", nullptr);
  constexpr const char* kFilePrinter = "Print to File";
  wxPrintData saved;  // a copy of its own: the native settings are shared
  saved.SetPaperId(GetProgramPrintData().GetPaperId());
  saved.SetPaperSize(GetProgramPrintData().GetPaperSize());
  saved.SetOrientation(GetProgramPrintData().GetOrientation());
  saved.SetQuality(GetProgramPrintData().GetQuality());
  wxPrintData& data = GetProgramPrintData();
  data.SetPrinterName(kFilePrinter);
  data.ConvertToNative();
  auto* native = dynamic_cast<wxGtkPrintNativeData*>(data.GetNativeData());
  if (!native) return false;
  gtk.printSettingsSet(native->GetPrintConfig(), "output-uri", ("file://" + path).c_str());
  gtk.printSettingsSet(native->GetPrintConfig(), "output-file-format", "pdf");
  wxTimer answer;
  answer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    ForEachToplevel("GtkPrintUnixDialog", [&](void* dialog) {
      void* printer = gtk.selectedPrinter(dialog);
      if (printer && std::strcmp(gtk.printerName(printer), kFilePrinter) == 0) {
        if (dialogPage) *dialogPage = ReadPageSetup(gtk.printDialogPageSetup(dialog));
        constexpr int kResponseOk = -5;
        gtk.dialogResponse(dialog, kResponseOk);
        answer.Stop();
      }
    });
  });
  answer.Start(50);
  print();
  answer.Stop();
  GetProgramPrintData() = saved;
  return true;
}

}  // namespace print_test
