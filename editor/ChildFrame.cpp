/*
 * Builds a document's panel: an info bar above a horizontal ruler, above a row holding the
 * vertical ruler and, once SetViewWindow is called, the view window. Image size, colour mode, zoom
 * and frame counter go to the info bar, and ruler ranges and markers go to both rulers.
 * GetImageInfoText rebuilds the bar's text from the values the bar holds, and GetRulerRange reads
 * the rulers' state back.
 */
#include "editor/ChildFrame.h"

#include <wx/sizer.h>

#include "editor/PictoravellView.h"
#include "resources/CommandIds.h"
#include "shell/EditorHost.h"
#include "shell/ImageInfoBar.h"
#include "shell/RulerBar.h"

namespace {
// The ids of the bars (the first control-bar ids, moved into wx's range).
constexpr int kInfoBarId = CommandId(59392);
constexpr int kHorizontalRulerId = CommandId(59393);
constexpr int kVerticalRulerId = CommandId(59394);
}  // namespace

// The base is given this frame itself as its window.
CChildFrame::CChildFrame(wxDocument* document, wxView* view, wxWindow* parent)
    : wxDocChildFrameAnyBase(document, view, this) {
  // Made hidden: the document area shows it when it is the document shown,
  // and a document never shown makes no native windows.
  Hide();
  wxPanel::Create(parent, wxID_ANY);
  m_infoBar = new CImageInfoBar;
  m_infoBar->Create(this, kInfoBarId);
  // A click on the bar brings this document to the front first.
  m_infoBar->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
    if (IEditorHost* host = EditorHost()) host->ActivateDocumentWindow(this);
    e.Skip();
  });
  m_hRuler = new CRulerBar;
  m_hRuler->Create(this, kHorizontalRulerId, false);
  m_vRuler = new CRulerBar;
  m_vRuler->Create(this, kVerticalRulerId, true);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(m_infoBar, 0, wxEXPAND);
  column->Add(m_hRuler, 0, wxEXPAND);
  // The row is kept so that SetViewWindow can add the view to the right of the vertical ruler.
  m_viewRow = new wxBoxSizer(wxHORIZONTAL);
  m_viewRow->Add(m_vRuler, 0, wxEXPAND);
  column->Add(m_viewRow, 1, wxEXPAND);
  SetSizer(column);
  SetMinSize(wxSize(200, 56));
}

CChildFrame::~CChildFrame() {
  // The view is told before this panel's child windows are destroyed.
  if (auto* view = dynamic_cast<CPictoravellView*>(GetView())) view->ForgetWindows();
  // Leave the document area (unless the whole main frame is going).
  if (IEditorHost* host = EditorHost(); host && !host->IsClosingDown()) host->RemoveDocumentWindow(this);
}

bool CChildFrame::SendIdleEvents(wxIdleEvent& event) {
  // A hidden frame passes no idle events to its children and reports that it wants no more.
  if (!IsShown()) return false;
  return wxPanel::SendIdleEvents(event);
}

void CChildFrame::SetViewWindow(wxWindow* window) {
  m_viewWindow = window;
  // Proportion 1 lets the view take the rest of the row; Layout is needed because the window is
  // added after the sizer was set.
  m_viewRow->Add(window, 1, wxEXPAND);
  Layout();
}

std::string CChildFrame::FormatImageInfo(int width, int height, int colorMode, int zoom, int frame, int frameCount) {
  // The parts are joined as they are, with three spaces before the frame counter.
  return FormatInfoSize(width, height) + FormatInfoColorMode(colorMode) + FormatInfoZoom(zoom) + "   " +
         FormatFrameCounter(frame, frameCount);
}

std::string CChildFrame::GetImageInfoText() const {
  const CImageInfoBar& b = *m_infoBar;
  return FormatImageInfo(b.GetImageWidth(), b.GetImageHeight(), b.GetColorMode(), b.GetZoomValue(),
                         b.GetCurrentFrame(), b.GetFrameCount());
}

void CChildFrame::SetImageInfo(int width, int height, int colorMode, int zoom, int frame, int frameCount) {
  m_infoBar->SetImageInfo(width, height, colorMode, zoom, frame, frameCount);
}

void CChildFrame::SetFrameCounter(int current, int count) { m_infoBar->SetFrameCounter(current, count); }

void CChildFrame::SetRulerRange(int left, int top, int width, int height, int zoom) {
  // The horizontal ruler takes left and width, and the vertical one takes top and height, with the
  // same zoom.
  m_hRuler->SetPixelRange(left, width, zoom);
  m_vRuler->SetPixelRange(top, height, zoom);
}

void CChildFrame::SetRulerMarkers(int x, int y) {
  m_hRuler->SetMarker(x);
  m_vRuler->SetMarker(y);
}

void CChildFrame::GetRulerRange(int& left, int& top, int& width, int& height, int& zoom) const {
  left = m_hRuler->GetOffset();
  top = m_vRuler->GetOffset();
  width = m_hRuler->GetLength();
  height = m_vRuler->GetLength();
  // The zoom is read from the horizontal ruler only, since SetRulerRange gives both rulers the
  // same value.
  zoom = m_hRuler->GetZoom();
}
