#pragma once
// The document tabs of the main window: the toolkit's tabbed notebook, whose
// every step walks over all its pages, made so that those walks stay cheap
// with many documents open (else each new document opens slower than the
// one before).

#include <wx/aui/auibook.h>
#include <wx/aui/tabart.h>

#include <wx/weakref.h>

#include <memory>
#include <unordered_map>
#include <unordered_set>

// The look of the tabs: the toolkit's generic tab art, with each tab's
// measured size kept. The tab row measures every tab whenever it is drawn, a
// tab is shown or the row's height is worked out, and measuring a caption
// lays its text out. A size is measured once per caption and kept until the
// measuring font changes.
class CDocumentTabArt : public wxAuiGenericTabArt {
 public:
  wxAuiTabArt* Clone() override;
  wxSize GetTabSize(wxDC& dc, wxWindow* wnd, const wxString& caption, const wxBitmapBundle& bitmap, bool active,
                    int closeButtonState, int* xExtent) override;
  // The tab row's height: each tab's without a bitmap is the same, so a row
  // of tabs without bitmaps is measured by its first tab.
  int GetBestTabCtrlSize(wxWindow* wnd, const wxAuiNotebookPageArray& pages, const wxSize& requiredBmpSize) override;
  // Only the measuring font counts in a tab's size.
  void SetMeasuringFont(const wxFont& font) override;

  // How many captions were measured (the others were answered from the
  // kept sizes).
  long GetMeasuredCount() const { return m_measured; }

 private:
  struct CaptionHash {
    size_t operator()(const wxString& text) const;
  };
  struct Kept {
    wxSize size;
    int xExtent = 0;
    unsigned int flags = 0;
    int fixedTabWidth = 0;
    wxSize bitmapSize;
    double scale = 0;
  };
  // Per caption and close button (shown or not).
  std::unordered_map<wxString, Kept, CaptionHash> m_sizes[2];
  long m_measured = 0;
};

// The notebook with that art. Its best size is the shown document window's
// and the tab row's: every page is a document window of the same make, and
// asking each of them, as the toolkit does, walked over every document at
// every layout of the main window.
class CDocumentTabs : public wxAuiNotebook {
 public:
  CDocumentTabs(wxWindow* parent, long style);

  // While a run of documents opens, the pages are laid out once now and
  // then rather than with every page added: each page added or shown would
  // otherwise size every page and draw the tab row again, walking every
  // open document each time. Released, every page is sized at once.
  void HoldPageSizing(bool hold);

  // A page not shown leaves the toolkit's own tree of widgets until it is
  // shown again: the toolkit works out the look of a widget from those
  // beside it, and makes and forgets native windows for each widget in a
  // time that grows with all the windows there are, so that with every
  // hidden page kept there each new document opened and each one closed
  // took longer than the one before. The page stays this notebook's window
  // throughout.
  void KeepOutOfSightWhileHidden(wxWindow* page);
  bool IsPageSizingHeld() const { return m_heldRow != nullptr; }

 protected:
  wxSize DoGetBestSize() const override;
  // A window made hidden (a document window) starts out of the toolkit's
  // tree, kept out while it stays hidden.
  void AddChildGTK(wxWindowGTK* child) override;

 private:
  // The windows kept out while hidden (shared with their handlers, which may
  // outlive this notebook's own part as its windows are destroyed).
  std::shared_ptr<std::unordered_set<wxWindow*>> m_keptOut = std::make_shared<std::unordered_set<wxWindow*>>();
  // The tab row frozen while the sizing is held (the notebook skips its
  // sizing while its row is frozen; freezing the notebook itself would
  // freeze every page in turn).
  wxWeakRef<wxAuiTabCtrl> m_heldRow;
};
