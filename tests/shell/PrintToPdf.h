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
  bool ok = false;
  {
    wxGraphicsContext* gc = wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cr);
    if (gc) {
      wxGCDC dc(gc);
      printout.SetDC(&dc);
      printout.SetPageSizePixels(width * ppi / 72, height * ppi / 72);
      printout.SetPageSizeMM(width * 25.4 / 72, height * 25.4 / 72);
      printout.SetPPIPrinter(ppi, ppi);
      printout.SetPPIScreen(72, 72);
      printout.OnPreparePrinting();
      printout.OnBeginPrinting();
      ok = printout.OnBeginDocument(1, pages);
      for (int page = 1; ok && page <= pages; ++page) {
        ok = printout.OnPrintPage(page);
        dc.GetGraphicsContext()->Flush();
        cairo.showPage(cr);
      }
      printout.OnEndDocument();
      printout.OnEndPrinting();
      printout.SetDC(nullptr);
    }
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
           find(a.printerName, "gtk_printer_get_name") && find(a.dialogResponse, "gtk_dialog_response");
    return a;
  }();
  return api;
}

// Runs `print` (a call that prints through PrintWithDialog) with the
// program's print data sending the job to the desktop's file printer, which
// writes the PDF file `path`; the print dialog is answered Print as soon as
// it has the file printer selected. The program's print data is restored
// after. False when the toolkit's calls are not there.
inline bool PrintThroughTheDesktop(const std::string& path, const std::function<void()>& print) {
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
  struct GList {
    void* data;
    GList* next;
    GList* prev;
  };
  wxTimer answer;
  answer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    auto* list = static_cast<GList*>(gtk.listToplevels());
    for (GList* l = list; l; l = l->next) {
      if (std::strcmp(gtk.typeName(l->data), "GtkPrintUnixDialog") != 0) continue;
      void* printer = gtk.selectedPrinter(l->data);
      if (printer && std::strcmp(gtk.printerName(printer), kFilePrinter) == 0) {
        constexpr int kResponseOk = -5;
        gtk.dialogResponse(l->data, kResponseOk);
        answer.Stop();
      }
    }
    gtk.listFree(list);
  });
  answer.Start(50);
  print();
  answer.Stop();
  GetProgramPrintData() = saved;
  return true;
}

}  // namespace print_test
