/*
 * Connects a scrolled canvas window to a document view of an animated raster image. The window
 * turns toolkit paint, size, mouse, wheel, key and scroll-bar events into calls on the view. The
 * view works out its geometry from the document's canvas size, its zoom and the window's scroll
 * offset; it paints the background, the image layers, the selection outline and drag feedback, and
 * routes presses, drags and keys to one of five mouse tools. Timers drive the marching ants,
 * auto-scroll during a drag, a refused-click cursor blink, and animation playback. The drag and
 * key tool pointers, the playing flag with its state, and the frame composite built on each update
 * are shared across these paths.
 */
#include "editor/PictoravellView.h"

#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "editor/ChildFrame.h"
#include "editor/EffectTool.h"
#include "editor/MagicWandTool.h"
#include "editor/MoveTool.h"
#include "editor/PictoravellDoc.h"
#include "editor/RectSelectTool.h"
#include "editor/ScrollTool.h"
#include "editor/ViewCursors.h"
#include "editor/ZoomTool.h"
#include "editor/model/SelectionTools.h"
#include "imaging/DisplayOptions.h"
#include "imaging/ImageDrawing.h"
#include "imaging/LayerStack.h"
#include "resources/CommandIds.h"
#include "resources/MenuResources.h"
#include "shell/DeviceDrawing.h"
#include "shell/CommandTable.h"
#include "shell/DisplayDrawing.h"
#include "shell/EditorHost.h"
#include "shell/WorkGuard.h"
#include "shell/MainStatusBar.h"

// Registers the class with the toolkit's runtime type system so a document template can create
// views by class.
wxIMPLEMENT_DYNAMIC_CLASS(CPictoravellView, wxView);

// Nonzero shows the document's comment as a caption under the image; read on every update by
// ShowCommentCaption.
int g_bDisplayComments = 1;
// Nonzero makes FitWhenReady start playback right after the first fit, when CanPlay allows it.
int g_bAutoPlay = 0;

namespace {

// Pixels per scroll line: scroll-bar arrows move this far, and the wheel moves this times the
// desktop's lines per notch.
constexpr int kLineStep = 18;
// Pixels moved by a scroll-bar page click; a fixed amount, not the client size.
constexpr int kPageStep = 48;

// Rect keeps edges with right and bottom exclusive, and wxRect keeps origin and size. For example,
// wxRect(10,20,5,5) and Rect{10,20,15,25} are the same area.
wxRect ToWx(const Rect& r) { return wxRect(r.left, r.top, r.Width(), r.Height()); }
Rect FromWx(const wxRect& r) { return Rect{r.x, r.y, r.x + r.width, r.y + r.height}; }
// Disjoint inputs give a rectangle with left past right or top past bottom; callers test the
// result with IsEmpty before using it.
Rect Intersect(const Rect& a, const Rect& b) {
  return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}
// The fourth, reserved byte of the quad is dropped.
wxColour ToColour(const RGBQUAD& q) { return wxColour(q.rgbRed, q.rgbGreen, q.rgbBlue); }

// Steady-clock microseconds: monotonic, with an arbitrary epoch, so only differences between two
// readings mean anything. Playback timing uses it.
int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Stacks the layers bottom to top: the composite of earlier frames, then the frame's own image,
// then its floating selection at the frame offset plus the selection offset (frame left 10,
// selection left 4 gives x 14). A frame already folded into the composite (its index equals
// composedFrame) is not added again, so it is not drawn twice.
void AddFrameLayers(CLayerStack& stack, const FRAME_COMPOSITE& composite, const CAnimFrame* frame,
                    int frameIndex) {
  if (!composite.image.IsEmpty()) stack.AddImage(composite.image, composite.left, composite.top);
  if (frame && frameIndex != composite.composedFrame) {
    if (!frame->m_image.IsEmpty()) stack.AddImage(frame->m_image, frame->m_nLeft, frame->m_nTop);
    if (!frame->m_selection.IsEmpty())
      stack.AddImage(frame->m_selection, frame->m_nLeft + frame->m_rcSelection.left,
                     frame->m_nTop + frame->m_rcSelection.top);
  }
}

}  // namespace

// --- the window ------------------------------------------------------------------

CImageViewWindow::CImageViewWindow(wxWindow* parent, CPictoravellView* view)
    : wxScrolledCanvas(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                       wxHSCROLL | wxVSCROLL | wxWANTS_CHARS | wxCLIP_CHILDREN | wxFULL_REPAINT_ON_RESIZE,
                       kImageViewWindowName),
      m_view(view) {
  // The paint handler draws every pixel, the background included, so the toolkit must not erase
  // first.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // One scroll unit per pixel, so Scroll and CalcUnscrolledPosition work in pixels throughout this
  // code.
  SetScrollRate(1, 1);
  Bind(wxEVT_PAINT, &CImageViewWindow::OnPaint, this);
  Bind(wxEVT_SIZE, &CImageViewWindow::OnSize, this);
  Bind(wxEVT_MOTION, &CImageViewWindow::OnMotion, this);
  Bind(wxEVT_LEAVE_WINDOW, &CImageViewWindow::OnLeave, this);
  Bind(wxEVT_MOUSEWHEEL, &CImageViewWindow::OnWheel, this);
  Bind(wxEVT_CONTEXT_MENU, &CImageViewWindow::OnContextMenu, this);
  // One handler serves all four and tells them apart by event type; a double click is handled like
  // a press.
  for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_DCLICK, wxEVT_LEFT_UP, wxEVT_RIGHT_DOWN})
    Bind(type, &CImageViewWindow::OnMouseButton, this);
  // Losing the capture ends the drag through the view's cancel path.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &CImageViewWindow::OnCaptureLost, this);
  // Another window of the program took the mouse: the drag ends here too.
  Bind(wxEVT_MOUSE_CAPTURE_CHANGED, [this](wxMouseCaptureChangedEvent& event) {
    if (m_view && event.GetCapturedWindow() != this && m_view->IsDragging()) m_view->OnToolCaptureLost();
  });
  // Key up goes to the tools as well, so a tool holding keys sees the release.
  Bind(wxEVT_KEY_DOWN, &CImageViewWindow::OnKey, this);
  Bind(wxEVT_KEY_UP, &CImageViewWindow::OnKey, this);
  // Arrow and page clicks are scrolled here in small timed steps instead of by the toolkit.
  for (auto type : {wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP,
                    wxEVT_SCROLLWIN_PAGEDOWN})
    Bind(type, &CImageViewWindow::OnScrollLine, this);
  // Thumb and end jumps are left to the toolkit; the rulers catch up afterwards.
  for (auto type : {wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE, wxEVT_SCROLLWIN_TOP,
                    wxEVT_SCROLLWIN_BOTTOM})
    Bind(type, &CImageViewWindow::OnScrollDone, this);
}

// With one pixel per scroll unit, the unscrolled position of the client origin is the scroll
// offset in pixels.
wxPoint CImageViewWindow::GetScrollPixels() const { return CalcUnscrolledPosition(wxPoint(0, 0)); }

// The paint DC is created before any early return, because the toolkit requires one in every paint
// handler to validate the update region.
void CImageViewWindow::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  if (!m_view) return;
  // Only the bounding box of the invalid region is rendered; an empty box falls back to the whole
  // client area.
  wxRect area = GetUpdateRegion().GetBox();
  if (area.IsEmpty()) area = wxRect(GetClientSize());
  m_view->Render(dc, area);
}

// Skip lets the scrolled window do its own size handling. A pending fit may only now find a
// laid-out window; otherwise the update recomputes the virtual size, caption wrap and rulers for
// the new client size.
void CImageViewWindow::OnSize(wxSizeEvent& event) {
  event.Skip();
  if (!m_view) return;
  if (m_view->m_bFitPending) {
    m_view->FitWhenReady();
    return;
  }
  m_view->OnUpdate(nullptr, nullptr);
}

// The readout is updated first, then the drag moves, and the cursor is chosen last so it reflects
// the drag's new state.
void CImageViewWindow::OnMotion(wxMouseEvent& event) {
  event.Skip();
  if (!m_view) return;
  m_view->UpdatePixelReadout(event.GetPosition());
  if (m_view->IsDragging()) m_view->OnToolMotion(event.GetPosition());
  m_view->UpdateToolCursor();
}

// Skipped by default so a right click still produces a context-menu event, unless a tool took it.
void CImageViewWindow::OnMouseButton(wxMouseEvent& event) {
  event.Skip();
  if (!m_view) return;
  const wxEventType type = event.GetEventType();
  // A tool whose work cannot be done (a selection short of memory) says so;
  // a drag it started ends with it.
  const char kWhat[] = "the mouse tool";
  // A release counts only during a drag. If RunTelling reports that the tool's release failed and
  // the drag is still held, the cancel path ends it and frees the mouse.
  if (type == wxEVT_LEFT_UP) {
    if (m_view->IsDragging() &&
        !RunTelling(kWhat, [&] { m_view->OnToolButtonUp(event.GetPosition()); }) && m_view->IsDragging())
      m_view->OnToolCaptureLost();
    return;
  }
  // A click gives the canvas the keyboard focus, so tool keys and zoom keys reach it.
  SetFocus();
  bool used = false;
  // used records whether the tool took the press; a failed press that left a drag behind is
  // cancelled the same way as a failed release.
  if (!RunTelling(kWhat, [&] {
        used = m_view->OnToolButtonDown(event.GetPosition(), type == wxEVT_RIGHT_DOWN, event.GetModifiers());
      }) &&
      m_view->IsDragging())
    m_view->OnToolCaptureLost();
  // A right click with the zoom tool zooms out instead of the context menu.
  if (used && type == wxEVT_RIGHT_DOWN) event.Skip(false);
}

// The toolkit requires a window that captures the mouse to handle this event; the drag is
// cancelled rather than finished.
void CImageViewWindow::OnCaptureLost(wxMouseCaptureLostEvent&) {
  if (m_view) m_view->OnToolCaptureLost();
}

void CImageViewWindow::OnKey(wxKeyEvent& event) {
  // Space stops a playing view.
  if (m_view && event.GetEventType() == wxEVT_KEY_DOWN && event.GetKeyCode() == WXK_SPACE &&
      event.GetModifiers() == wxMOD_NONE && m_view->IsPlaying()) {
    m_view->OnStop();
    return;
  }
  if (m_view) {
    // Key down and key up are both offered to the tools; a tool that keeps the keys receives both.
    const bool used = event.GetEventType() == wxEVT_KEY_DOWN ? m_view->OnToolKeyDown(event.GetKeyCode())
                                                             : m_view->OnToolKeyUp(event.GetKeyCode());
    // Any key may change the cursor (Ctrl turns the zoom tool's magnifier).
    m_view->UpdateToolCursor();
    if (used) return;
  }
  // Keys no tool used go on to the toolkit's default handling.
  event.Skip();
}

// Needs no view: it only clears the status bar's pixel readout.
void CImageViewWindow::OnLeave(wxMouseEvent& event) {
  event.Skip();
  ClearStatusPixelInfo();
}

void CImageViewWindow::OnWheel(wxMouseEvent& event) {
  // With Shift held the wheel does not scroll.
  if (event.ShiftDown() || !m_view) return;
  // The scroll view's own wheel handling: a notch scrolls the desktop's
  // lines per notch times the line size, at once (the toolkit's fallback
  // would move three pixels). Fractions of a notch add up.
  const int delta = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : 120;
  // Rotation accumulates across events. With a delta of 120 and 200 accumulated, notches is 1 and
  // 80 is kept; with -200, notches is -1 (division truncates toward zero) and -80 is kept.
  m_wheelRotation += event.GetWheelRotation();
  const int notches = m_wheelRotation / delta;
  m_wheelRotation -= notches * delta;
  if (notches == 0) return;
  if (event.ControlDown()) {
    // Ctrl+wheel zooms a step a notch, away in and towards out, keeping the
    // canvas pixel under the pointer where it is.
    if (event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL) return;
    // Off the picture there is no pixel to hold: the zoom keys' zoom.
    for (int i = 0; i < std::abs(notches); ++i) {
      // Each notch first tries to zoom about the pointer; ZoomAtPoint leaves the zoom unchanged
      // when the pointer is off the image, and then the plain zoom step is used instead.
      const int zoom = m_view->GetZoom();
      m_view->ZoomAtPoint(event.GetPosition(), notches < 0);
      if (m_view->GetZoom() != zoom) continue;
      if (notches < 0)
        m_view->ZoomOut();
      else
        m_view->ZoomIn();
    }
    return;
  }
  // A page-scroll setting moves a whole client width or height per notch; otherwise the lines per
  // action (at least one) times the line step. With 3 lines, a notch is 54 pixels and two notches
  // away scroll by -108 vertically.
  const bool horizontal = event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL;
  const wxSize client = GetClientSize();
  const int step = event.IsPageScroll() ? (horizontal ? client.x : client.y)
                                        : std::max(1, event.GetLinesPerAction()) * kLineStep;
  // Turning the wheel away (positive rotation) scrolls up; tilting it right scrolls right.
  if (horizontal)
    m_view->ScrollByPixels(notches * step, 0);
  else
    m_view->ScrollByPixels(0, -notches * step);
}

void CImageViewWindow::OnContextMenu(wxContextMenuEvent& event) {
  if (!m_view) return;
  // The menu is owned here and deleted on return; PopupMenu runs the menu to completion before
  // returning.
  std::unique_ptr<wxMenu> menu(m_view->CreateContextMenu());
  if (!menu) return;
  wxPoint at = event.GetPosition();
  // A keyboard-invoked menu has the default position, which PopupMenu takes as the pointer's
  // position; any other position is converted from screen to client coordinates.
  at = at == wxDefaultPosition ? wxDefaultPosition : ScreenToClient(at);
  PopupMenu(menu.get(), at);
}

// The event is not skipped, so the toolkit does not scroll by its own line size as well.
void CImageViewWindow::OnScrollLine(wxScrollWinEvent& event) {
  if (!m_view) return;
  const wxEventType type = event.GetEventType();
  // Up also covers left on a horizontal bar: the event type names the direction and the
  // orientation picks the axis.
  const bool back = type == wxEVT_SCROLLWIN_LINEUP || type == wxEVT_SCROLLWIN_PAGEUP;
  const int step = (type == wxEVT_SCROLLWIN_LINEUP || type == wxEVT_SCROLLWIN_LINEDOWN) ? kLineStep : kPageStep;
  // Smooth scrolling: a page in 16 steps, a line in 6, the remainder last,
  // at least 10 ms apart; the first step that moves nothing ends the run.
  const int steps = step == kPageStep ? 16 : 6;
  const bool horizontal = event.GetOrientation() == wxHORIZONTAL;
  wxStopWatch watch;
  long last = -10;
  for (int i = 0; i <= steps; ++i) {
    int size = i < steps ? step / steps : step - steps * (step / steps);
    if (size == 0) continue;
    if (back) size = -size;
    while (watch.Time() - last < 10) wxMilliSleep(1);
    last = watch.Time();
    const wxPoint before = GetScrollPixels();
    m_view->ScrollByPixels(horizontal ? size : 0, horizontal ? 0 : size);
    // At the end of the scroll range nothing moves, so the run stops.
    if (GetScrollPixels() == before) break;
    // Paints each step now, so the steps are seen rather than merged into one repaint.
    Update();
  }
}

// Skip lets the toolkit apply the scroll; CallAfter reads the new offset only after that is done.
// The view pointer is checked again inside, since it may have been detached by then.
void CImageViewWindow::OnScrollDone(wxScrollWinEvent& event) {
  event.Skip();
  if (m_view) CallAfter([this] {
      if (m_view) m_view->UpdateRulers();
    });
}

// --- the view ----------------------------------------------------------------------

namespace {

using View = CPictoravellView;

// The view's commands: zoom and what the view shows. The view's commands
// need nothing of the document's state (NEEDS_NOTHING), so they run while
// an effect tool runs and while frames are busy.
const COMMAND_ENTRY<View> kViewCommands[] = {
    {ID_ZOOM_IN, &View::OnZoomIn, &View::CanZoomIn},
    {ID_ZOOM_OUT, &View::OnZoomOut, &View::CanZoomOut},
    {ID_ORIGINAL_SIZE, &View::OnOriginalSize, &View::CanOriginalSize},
    {ID_BEST_FIT, &View::OnBestFit},
    {ID_CURRENT_FRAME_ONLY, &View::OnCurrentFrameOnly, &View::HasSeveralFrames, NEEDS_NOTHING, nullptr,
     &View::OnUpdateCurrentFrameOnly},
    // The selection of the current frame: steps that never mark the document modified.
    {ID_SELECT_ALL, &View::OnSelectAll, &View::CanSelectAll, NEEDS_NOTHING, "Select All"},
    {ID_SELECT_NONE, &View::OnSelectNone, &View::CanSelectNone, NEEDS_NOTHING, "Select None"},
    {ID_SELECT_INVERSE, &View::OnSelectInverse, &View::CanSelectNone, NEEDS_NOTHING, "Select Inverse"},
    {ID_TOGGLE_SELECTION_EDGES, &View::OnToggleSelectionEdges, nullptr, NEEDS_NOTHING, nullptr,
     &View::OnUpdateSelectionEdges},
    // Playback: the frames are busy while any view plays them, so the rules
    // are the view's own.
    {ID_PLAY, &View::OnPlay, &View::CanPlay},
    {ID_STOP, &View::OnStop, &View::IsPlaying},
};

}  // namespace

// Each tool holds a reference back to this view; the tools are owned here and live exactly as long
// as the view.
CPictoravellView::CPictoravellView()
    : m_rectTool(std::make_unique<CRectSelectTool>(*this)),
      m_wandTool(std::make_unique<CMagicWandTool>(*this)),
      m_moveTool(std::make_unique<CMoveTool>(*this)),
      m_scrollTool(std::make_unique<CScrollTool>(*this)),
      m_zoomTool(std::make_unique<CZoomTool>(*this)) {
  // Connects the table's command handlers and enablers to this view.
  BindCommandTable<CPictoravellView>(*this, *this, kViewCommands, TELL_FAILED_WORK);
  // The timer handlers capture this; the destructor, OnClose and ForgetWindows stop the timers so
  // no tick reaches a view that is going away.
  m_antsTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { AntsTick(); });
  m_scrollTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { AutoScrollTick(); });
  m_blinkTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { BlinkTick(); });
  m_playTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { PlaybackTick(); });
}

// Timers stop first so no tick runs during destruction.
CPictoravellView::~CPictoravellView() {
  m_antsTimer.Stop();
  m_scrollTimer.Stop();
  m_blinkTimer.Stop();
  m_playTimer.Stop();
  // The document's playing flag is cleared directly, without StopAnimation's frame change and
  // update.
  if (m_bPlaying)
    if (CPictoravellDoc* doc = GetImageDocument()) doc->SetPlaying(false);
  // The window may outlive the view; detaching it makes its handlers' view checks fail from now
  // on.
  if (m_window) m_window->DetachView();
}

// Null without a document or with a document of another type; most callers test for that.
CPictoravellDoc* CPictoravellView::GetImageDocument() const { return dynamic_cast<CPictoravellDoc*>(GetDocument()); }

// Drops every pointer to the windows without destroying them, and has the tools forget theirs.
// Timers stop first because their ticks use the window.
void CPictoravellView::ForgetWindows() {
  m_antsTimer.Stop();
  m_scrollTimer.Stop();
  m_blinkTimer.Stop();
  m_bAntsRunning = false;
  if (m_pDragTool) m_pDragTool->Forget();
  m_pDragTool = nullptr;
  if (m_pKeyTool) m_pKeyTool->Forget();
  m_pKeyTool = nullptr;
  if (m_window) m_window->DetachView();
  m_window = nullptr;
  m_frame = nullptr;
  m_caption = nullptr;
  // The playback ends with the window.
  StopAnimation();
}

// Creation fails without an editor host. The frame and canvas are toolkit windows in a
// parent-child chain under the host's document parent.
bool CPictoravellView::OnCreate(wxDocument* doc, long) {
  IEditorHost* host = EditorHost();
  if (!host) return false;
  m_frame = new CChildFrame(doc, this, host->GetDocumentParent());
  m_window = new CImageViewWindow(m_frame, this);
  m_frame->SetViewWindow(m_window);
  // Shown and activated by the main window when it may show it (not while
  // an effect runs on the document shown, nor in the middle of a run of
  // files): a view not shown never becomes the target of commands.
  host->AddDocumentWindow(m_frame);
  return true;
}

// Tears down in this order: pointer readout, playback, timers, mouse capture, tools, window link.
// Closing is never refused.
bool CPictoravellView::OnClose(bool) {
  ClearStatusPixelInfo();
  StopAnimation();
  m_antsTimer.Stop();
  m_scrollTimer.Stop();
  m_blinkTimer.Stop();
  m_bAntsRunning = false;
  if (m_window && m_window->HasCapture()) m_window->ReleaseMouse();
  if (m_pDragTool) m_pDragTool->Forget();
  m_pDragTool = nullptr;
  if (m_pKeyTool) m_pKeyTool->Forget();
  m_pKeyTool = nullptr;
  // The document manager closes the document; the view only goes with it.
  if (m_window) m_window->DetachView();
  return true;
}

void CPictoravellView::Activate(bool activate) {
  // Activation is refused while the host has not shown the frame; deactivation always passes
  // through.
  if (IEditorHost* host = EditorHost(); activate && host && !host->IsDocumentWindowShown(m_frame)) return;
  wxView::Activate(activate);
}

void CPictoravellView::OnActivateView(bool activate, wxView*, wxView*) {
  // Runs on deactivation as well, but only activation sets the host's active document and
  // refreshes the title and focus.
  IEditorHost* host = EditorHost();
  if (activate && host) host->SetActiveDocument(GetDocument());
  if (!activate) return;
  ClearStatusPixelInfo();
  UpdateWindowTitle();
  // The shown view takes the keys (zoom, arrows, pages) without a click.
  if (m_window && host && host->GetShownEditingWindow() == m_frame) m_window->SetFocus();
}

void CPictoravellView::OnChangeFilename() { UpdateWindowTitle(); }

void CPictoravellView::UpdateWindowTitle() {
  wxDocument* doc = GetDocument();
  IEditorHost* host = EditorHost();
  // Skipped while the host is closing down. The modified flag goes along with the name so the host
  // can mark the title.
  if (!doc || !m_frame || !host || host->IsClosingDown()) return;
  host->SetDocumentWindowTitle(m_frame, doc->GetUserReadableName().utf8_string(), doc->IsModified());
}

// --- zoom --------------------------------------------------------------------------

void CPictoravellView::SetZoom(int zoom) {
  // Zoom is kept signed: above 1 magnifies by that factor, below -1 reduces by its magnitude, and
  // 0, 1 and -1 all show one image pixel per screen pixel. The update erases because the image
  // size changes.
  m_nZoom = static_cast<int16_t>(std::clamp(zoom, -kMaxZoom, kMaxZoom));
  CViewUpdateHint hint(HINT_ERASE);
  OnUpdate(nullptr, &hint);
}

void CPictoravellView::ZoomIn() {
  // At the largest zoom no step is taken; the same bound is used by CanZoomIn.
  if (m_nZoom > kMaxZoom - 1) return;
  SetZoom(ZoomInStep(m_nZoom));
}

void CPictoravellView::ZoomOut() {
  // At the smallest zoom, -kMaxZoom, no step is taken, matching CanZoomOut.
  if (m_nZoom < -(kMaxZoom - 1)) return;
  SetZoom(ZoomOutStep(m_nZoom));
}

// Returns to one-to-one size.
void CPictoravellView::OriginalSize() { SetZoom(1); }

// Fits the canvas into the window's outer size, scroll bars included. It only sets the zoom and
// reports whether it changed; callers repaint.
bool CPictoravellView::BestFit() {
  CPictoravellDoc* doc = GetImageDocument();
  if (!doc || !m_window) return false;
  int16_t w, h;
  doc->GetCanvasSize(w, h);
  const wxSize area = m_window->GetSize();
  const int zoom = BestFitZoom(w, h, area.x, area.y);
  if (zoom == m_nZoom) return false;
  m_nZoom = static_cast<int16_t>(zoom);
  return true;
}

// Waits until the document has frames and the window has been laid out; a size of 1 or less counts
// as not laid out. The flag is cleared before fitting so the update below does not come back here.
void CPictoravellView::FitWhenReady() {
  CPictoravellDoc* doc = GetImageDocument();
  if (!m_bFitPending || !doc || doc->GetFrameCount() == 0 || !m_window) return;
  const wxSize size = m_window->GetSize();
  if (size.x <= 1 || size.y <= 1) return;  // not laid out yet: the size event comes back here
  m_bFitPending = false;
  BestFit();
  CViewUpdateHint hint(HINT_ERASE);
  OnUpdate(nullptr, &hint);
  // An animation opened or imported plays at once when the settings ask so.
  if (g_bAutoPlay && CanPlay()) PlayAnimation();
}

// Showing only the current frame changes the composite, which the update rebuilds.
void CPictoravellView::SetCurrentFrameOnly(bool only) {
  m_bCurrentFrameOnly = only ? 1 : 0;
  OnUpdate(nullptr, nullptr);
}

void CPictoravellView::OnZoomIn() { ZoomIn(); }
void CPictoravellView::OnZoomOut() { ZoomOut(); }
void CPictoravellView::OnOriginalSize() { OriginalSize(); }

void CPictoravellView::OnBestFit() {
  if (BestFit()) {
    CViewUpdateHint hint(HINT_ERASE);
    OnUpdate(nullptr, &hint);
  }
}

void CPictoravellView::OnCurrentFrameOnly() { SetCurrentFrameOnly(!m_bCurrentFrameOnly); }

// Each enabler uses the same zoom bounds as the step it enables.
bool CPictoravellView::CanZoomIn() const { return m_nZoom < kMaxZoom; }
bool CPictoravellView::CanZoomOut() const { return m_nZoom >= -(kMaxZoom - 1); }
// 0, 1 and -1 are all the original size already.
bool CPictoravellView::CanOriginalSize() const { return m_nZoom != 0 && m_nZoom != 1 && m_nZoom != -1; }

// Current-frame-only only means something with more than one frame.
bool CPictoravellView::HasSeveralFrames() const {
  CPictoravellDoc* doc = GetImageDocument();
  return doc && doc->GetFrameCount() > 1;
}

void CPictoravellView::OnUpdateCurrentFrameOnly(wxUpdateUIEvent& event) { event.Check(m_bCurrentFrameOnly != 0); }

// --- geometry ----------------------------------------------------------------------

VIEW_GEOMETRY CPictoravellView::GetGeometry() const {
  // Without a document or window, the canvas or client fields keep their defaults.
  VIEW_GEOMETRY g;
  if (CPictoravellDoc* doc = GetImageDocument()) {
    int16_t w, h;
    doc->GetCanvasSize(w, h);
    g.canvasWidth = w;
    g.canvasHeight = h;
  }
  g.zoom = m_nZoom;
  if (m_window) {
    const wxSize client = m_window->GetClientSize();
    g.clientWidth = client.x;
    g.clientHeight = client.y;
    const wxPoint scroll = m_window->GetScrollPixels();
    g.scrollX = scroll.x;
    g.scrollY = scroll.y;
  }
  g.captionHeight = m_nCaptionHeight;
  return g;
}

// The global-scope qualifier calls the free geometry functions, not these members recursively.
Rect CPictoravellView::GetImageRect() const { return ::GetImageRect(GetGeometry()); }
Point CPictoravellView::ClientToImage(Point window) const { return ::ClientToImage(GetGeometry(), window); }
Point CPictoravellView::ImageToClient(Point canvas) const { return ::ImageToClient(GetGeometry(), canvas); }

void CPictoravellView::GetDisplaySize(int& width, int& height) const {
  const VIEW_GEOMETRY g = GetGeometry();
  GetZoomedSize(g.canvasWidth, g.canvasHeight, g.zoom, width, height);
}

// The image rectangle is in scrolled (virtual) coordinates; subtracting the scroll offset gives
// the rulers its client position.
void CPictoravellView::UpdateRulers() {
  if (!m_frame) return;
  const VIEW_GEOMETRY g = GetGeometry();
  const Rect r = ::GetImageRect(g);
  m_frame->SetRulerRange(r.left - g.scrollX, r.top - g.scrollY, r.Width(), r.Height(), m_nZoom);
}

void CPictoravellView::UpdateImageInfo() {
  CPictoravellDoc* doc = GetImageDocument();
  const CAnimFrame* frame = doc ? doc->GetCurrentFrame() : nullptr;
  if (!frame || !m_frame) return;
  // A frame whose image was floated whole, as by Select All, has only a selection, so the
  // selection describes the image. Mode is -1 for empty, 0 for grayscale, otherwise bits per
  // pixel.
  const CRasterImage& image = !frame->m_image.IsEmpty() ? frame->m_image : frame->m_selection;
  const int mode = image.IsEmpty() ? -1 : image.IsGrayscale() ? 0 : image.GetBitsPerPixel();
  int16_t w, h;
  doc->GetCanvasSize(w, h);
  m_frame->SetImageInfo(w, h, mode, m_nZoom, GetShownFrameIndex(), doc->GetFrameCount());
}

void CPictoravellView::BuildFrameComposite(bool playing) {
  // Reset first, so a missing document leaves an empty composite rather than a stale one. While
  // playing, the composite is built up to the played frame rather than the current one.
  m_composite = FRAME_COMPOSITE();
  CPictoravellDoc* doc = GetImageDocument();
  if (!doc) return;
  int16_t w, h;
  doc->GetCanvasSize(w, h);
  m_composite = ::BuildFrameComposite(doc->GetFrames(), w, h, doc->GetCurrentFrameIndex(), m_bCurrentFrameOnly != 0,
                                      playing, playing ? m_play.frame : 0);
}

void CPictoravellView::ShowCommentCaption() {
  if (!m_window) return;
  // The height is reset on each call and stays 0 while no caption is shown.
  m_nCaptionHeight = 0;
  CPictoravellDoc* doc = GetImageDocument();
  if (doc && !doc->GetComment().empty() && g_bDisplayComments) {
    if (!m_caption) {
      // Created once and then reused; its label, wrap and place are redone on each call.
      m_caption = new wxStaticText(m_window, 4000, wxString(), wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
      m_caption->SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    }
    wxString text = wxString::FromUTF8(doc->GetComment());
    text.Replace("\r\n", "\n");
    // Wrapped to the client width less 24 pixels, never below 40.
    const int width = std::max(40, m_window->GetClientSize().x - 24);
    m_caption->SetLabel(text);
    m_caption->Wrap(width);
    const wxSize size = m_caption->GetBestSize();
    // The caption's height plus a 12-pixel margin, added below the image in the virtual size.
    m_nCaptionHeight = size.y + 12;
    const VIEW_GEOMETRY g = GetGeometry();
    const Rect r = ::GetImageRect(g);
    // Centred horizontally and placed 12 pixels below the image's bottom in client coordinates.
    // For example, a client 500 wide and a label 200 wide put it at x 150.
    m_caption->SetSize((g.clientWidth - size.x) / 2, r.bottom - g.scrollY + 12, size.x, size.y);
  } else if (m_caption) {
    // Gone rather than hidden: scrolling the window moves every child, and
    // the toolkit refuses to place a hidden one.
    m_caption->Destroy();
    m_caption = nullptr;
  }
}

// Each document change comes here. The order matters: the fit, playback bounds, the selection
// rectangle, the caption and virtual size, the rulers, the composite, the info panel, the ants,
// then the repaint.
void CPictoravellView::OnUpdate(wxView*, wxObject* hint) {
  CPictoravellDoc* doc = GetImageDocument();
  if (!doc || !m_window) return;
  UpdateWindowTitle();
  if (m_bFitPending) {
    // The first update with frames fits the canvas and comes back here.
    FitWhenReady();
    return;
  }
  // The played index is kept within the new frame count; with no frames left it becomes 0.
  if (m_bPlaying) {
    // The frames may have changed under the playback: it follows their count.
    m_play.count = doc->GetFrameCount();
    if (m_play.frame >= m_play.count) m_play.frame = std::max(0, m_play.count - 1);
  }
  if (CAnimFrame* frame = doc->GetCurrentFrame()) {
    // Right and bottom are recomputed from the selection bitmap's size; an empty selection
    // collapses the rectangle onto its top-left corner.
    Rect& r = frame->m_rcSelection;
    r.right = r.left + (frame->m_selection.IsEmpty() ? 0 : frame->m_selection.GetWidth());
    r.bottom = r.top + (frame->m_selection.IsEmpty() ? 0 : frame->m_selection.GetHeight());
  }
  ShowCommentCaption();
  int w, h;
  GetDisplaySize(w, h);
  m_window->SetVirtualSize(w, h + m_nCaptionHeight);
  ShowCommentCaption();  // the scroll bars may have changed the client area
  UpdateRulers();
  // Built after the geometry and before the repaint, since drawing and the pixel readout use it.
  BuildFrameComposite(m_bPlaying != 0);
  UpdateImageInfo();
  {
    const CAnimFrame* frame = doc->GetCurrentFrame();
    EnableMarchingAnts(frame && !frame->m_selection.IsEmpty() && !m_bPlaying &&
                       !(m_pDragTool && m_pDragTool->StopsAnts()));
  }
  // HINT_REPAINT redraws without erasing; any other hint, or none, erases first.
  m_window->Refresh(GetViewUpdateHint(hint) != HINT_REPAINT);
  // What the readout showed may no longer be there.
  ShowPointerReadout();
  // Only the manager's current view makes the document the host's active one.
  if (IEditorHost* host = EditorHost(); host && GetDocumentManager() && GetDocumentManager()->GetCurrentView() == this)
    host->SetActiveDocument(doc);
}

wxMenu* CPictoravellView::CreateContextMenu() const {
  CPictoravellDoc* doc = GetImageDocument();
  // No menu while an effect tool runs on the document. The caller owns the returned menu.
  if (!doc || doc->IsToolRunning()) return nullptr;
  return CreatePopupMenuResource(IDR_HOME_CONTEXT);
}

void CPictoravellView::ScrollByPixels(int dx, int dy) {
  if (!m_window) return;
  const wxPoint at = m_window->GetScrollPixels();
  // Targets are clamped at 0 only at the near edges.
  m_window->Scroll(std::max(0, at.x + dx), std::max(0, at.y + dy));
  UpdateRulers();
  ShowPointerReadout();
}

// --- drawing -----------------------------------------------------------------------

void CPictoravellView::OnDraw(wxDC* dc) {
  if (!dc || !m_window) return;
  Render(*dc, wxRect(m_window->GetClientSize()));
}

// Painting order: the background bands, the border, the shadow, the image layers, the selection
// edges, and last the drag tool's feedback on top.
void CPictoravellView::Render(wxDC& dc, const wxRect& wxArea) {
  DISPLAY_OPTIONS options;
  GetDisplayOptions(options);
  const VIEW_GEOMETRY g = GetGeometry();
  Rect image = ::GetImageRect(g);
  // Shifted from virtual to client coordinates, the space the DC draws in.
  image.left -= g.scrollX;
  image.right -= g.scrollX;
  image.top -= g.scrollY;
  image.bottom -= g.scrollY;
  const Rect area = FromWx(wxArea);
  const Rect client{0, 0, g.clientWidth, g.clientHeight};

  // The background around the image.
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(ToColour(options.windowColor)));
  CPictoravellDoc* doc = GetImageDocument();
  const bool hasImage = doc && doc->GetFrameCount() > 0 && !image.IsEmpty();
  // With no frames or an empty image rectangle, only the background is filled.
  if (!hasImage) {
    dc.DrawRectangle(ToWx(Intersect(area, client)));
    return;
  }
  // Above, below, left of and right of the image; together they cover the area outside it, with
  // the side bands spanning only the image's height.
  const Rect bands[4] = {Rect{area.left, area.top, area.right, image.top},
                         Rect{area.left, image.bottom, area.right, area.bottom},
                         Rect{area.left, image.top, image.left, image.bottom},
                         Rect{image.right, image.top, area.right, image.bottom}};
  for (const Rect& band : bands) {
    const Rect r = Intersect(band, area);
    if (!r.IsEmpty()) dc.DrawRectangle(ToWx(r));
  }
  if (options.bDrawBorder) {
    dc.SetPen(*wxBLACK_PEN);
    DrawRectOutline(dc, image);
  }
  // The stipple's parity follows the scroll position, so it stays fixed to
  // the image while it scrolls.
  if (options.bDrawShadow) DrawStippledShadow(dc, Intersect(area, client), image, (g.scrollX + g.scrollY) & 1);
  // Image drawing is limited to the part of the image that is both in the update area and in the
  // client.
  const Rect clip = Intersect(Intersect(area, image), client);
  if (!clip.IsEmpty()) DrawImageLayers(dc, image, clip);
  if (!clip.IsEmpty()) DrawSelectionEdges(dc, clip);
  if (m_pDragTool) m_pDragTool->Draw(dc);
}

void CPictoravellView::DrawImageLayers(wxDC& dc, const Rect& image, const Rect& clip) {
  CPictoravellDoc* doc = GetImageDocument();
  const int shown = GetShownFrameIndex();
  const CAnimFrame* frame = doc->GetFrame(shown);
  int16_t cw, ch;
  doc->GetCanvasSize(cw, ch);
  // Example: zoom 3 gives magnify 3 and reduce 1; zoom -2 gives magnify 1 and reduce 2, so a frame
  // at left 10 and 100 wide maps to 5 through 55.
  const int magnify = m_nZoom > 1 ? m_nZoom : 1, reduce = m_nZoom < -1 ? -m_nZoom : 1;
  dc.SetClippingRegion(ToWx(clip));
  const Rect drawing = image;

  // Fast path: there is no composite and no floating selection, and the frame has its own image.
  if (m_composite.image.IsEmpty() && frame && frame->m_selection.IsEmpty() && !frame->m_image.IsEmpty()) {
    // One layer: the frame's image straight from its pixels.
    const CRasterImage& img = frame->m_image;
    const Rect target{frame->m_nLeft * magnify / reduce, frame->m_nTop * magnify / reduce,
                      (frame->m_nLeft + img.GetWidth()) * magnify / reduce,
                      (frame->m_nTop + img.GetHeight()) * magnify / reduce};
    // A running effect previews only what the view shows (in the image's
    // pixels), reduced to the view's zoom.
    const auto inImage = [&](const Rect& r) {
      // lo maps a display coordinate down to an image pixel; hi maps up, rounding toward the next
      // pixel and adding a margin of reduce. Both subtract the frame offset and are clamped to the
      // image's bounds.
      const auto lo = [&](int v, int offset) { return v * reduce / magnify - offset; };
      const auto hi = [&](int v, int offset) { return (v * reduce + magnify - 1) / magnify + reduce - offset; };
      const int x0 = r.left - image.left, y0 = r.top - image.top, x1 = r.right - image.left, y1 = r.bottom - image.top;
      return Rect{std::clamp(lo(std::max(x0, 0), frame->m_nLeft), 0, img.GetWidth()),
                  std::clamp(lo(std::max(y0, 0), frame->m_nTop), 0, img.GetHeight()),
                  std::clamp(hi(std::max(x1, 0), frame->m_nLeft), 0, img.GetWidth()),
                  std::clamp(hi(std::max(y1, 0), frame->m_nTop), 0, img.GetHeight())};
    };
    const VIEW_GEOMETRY g = GetGeometry();
    // Reports the visible part of the frame's image, in image pixels, together with the reduction.
    NoteViewShows(&img, inImage(Intersect(image, Rect{0, 0, g.clientWidth, g.clientHeight})), reduce);
    Rect source;
    // When a reduced preview of the wanted part exists, it is drawn at the display position of its
    // source rectangle instead of the full image.
    if (const CRasterImage* preview = FindReducedPreview(&img, inImage(clip), reduce, &source)) {
      const Rect part{(frame->m_nLeft + source.left) * magnify / reduce,
                      (frame->m_nTop + source.top) * magnify / reduce,
                      (frame->m_nLeft + source.right) * magnify / reduce,
                      (frame->m_nTop + source.bottom) * magnify / reduce};
      DrawImage(dc, drawing, part, kViewBandHeight, *preview, Rect{0, 0, preview->GetWidth(), preview->GetHeight()});
      dc.DestroyClippingRegion();
      return;
    }
    // An image reduced to zero size gets a one-pixel image stretched over the whole image
    // rectangle.
    if (target.IsEmpty()) {
      // Too small to show: only the background.
      CRasterImage none;
      none.Create(1, 1, 24);
      none.CreateMask();
      DrawImage(dc, drawing, Rect{0, 0, image.Width(), image.Height()}, kViewBandHeight, none, Rect{0, 0, 1, 1});
    } else {
      DrawImage(dc, drawing, target, kViewBandHeight, img, Rect{0, 0, img.GetWidth(), img.GetHeight()});
    }
    dc.DestroyClippingRegion();
    return;
  }

  // Several layers (earlier frames, a floating selection, or a frame without
  // an image): the compositor, over the visible part only.
  NoteViewShows(nullptr, Rect{}, 1);
  CompleteLivePreview();
  CLayerStack stack(cw, ch);
  AddFrameLayers(stack, m_composite, frame, shown);
  DrawLayerStack(dc, image, kViewBandHeight, stack);
  dc.DestroyClippingRegion();
}

// False outside the canvas or without frames. A stack that cannot begin rendering still returns
// true, with every channel 0. It builds a full layer stack on each call, that is, on each mouse
// move.
bool CPictoravellView::GetShownPixel(int x, int y, uint8_t& alpha, uint8_t& red, uint8_t& green, uint8_t& blue) {
  CPictoravellDoc* doc = GetImageDocument();
  if (!doc || doc->GetFrameCount() == 0) return false;
  int16_t cw, ch;
  doc->GetCanvasSize(cw, ch);
  if (x < 0 || y < 0 || x >= cw || y >= ch) return false;
  CompleteLivePreview();
  CLayerStack stack(cw, ch);
  const int shown = GetShownFrameIndex();
  AddFrameLayers(stack, m_composite, doc->GetFrame(shown), shown);
  alpha = red = green = blue = 0;
  if (!stack.BeginRender()) return true;
  stack.GetPixel(x, y, alpha, red, green, blue);
  stack.EndRender();
  return true;
}

void CPictoravellView::UpdatePixelReadout(const wxPoint& window) {
  // The ruler markers follow the pointer even off the image.
  if (m_frame) m_frame->SetRulerMarkers(window.x, window.y);
  const Point p = ClientToImage(Point{window.x, window.y});
  uint8_t a, r, g, b;
  if (GetShownPixel(p.x, p.y, a, r, g, b))
    SetStatusPixelInfo(p.x, p.y, r, g, b, a);
  else
    ClearStatusPixelInfo();
}

void CPictoravellView::ShowPointerReadout() {
  // Only when the pointer is over the canvas itself; over a child such as the caption, or over
  // another window, the readout is left as it is.
  if (!m_window || !m_window->IsShownOnScreen()) return;
  const wxPoint screen = wxGetMousePosition();
  if (wxFindWindowAtPoint(screen) != m_window) return;
  UpdatePixelReadout(m_window->ScreenToClient(screen));
}

// --- the mouse tools and the selection -----------------------------------------------

namespace {

// Used with StartOnce, so each tick schedules the next one.
constexpr int kAutoScrollInterval = 30;  // ms between auto-scroll steps while dragging
// Drawing time can lengthen the ants interval beyond this; every restart returns to it.
constexpr int kAntsStartInterval = 150;  // ms between ants steps when they start

}  // namespace

int CPictoravellView::GetCurrentTool() const {
  IEditorHost* host = EditorHost();
  // Without a host, -1, which ToolFor maps to no tool.
  return host ? host->GetCurrentTool() : -1;
}

Point CPictoravellView::ClampToCanvas(Point p) const {
  const VIEW_GEOMETRY g = GetGeometry();
  // The far bound is the canvas width and height themselves, so a point may sit on the right or
  // bottom edge.
  return Point{std::clamp(p.x, 0, g.canvasWidth), std::clamp(p.y, 0, g.canvasHeight)};
}

bool CPictoravellView::GetSelectionRect(Rect& window) const {
  CPictoravellDoc* doc = GetImageDocument();
  const CAnimFrame* frame = doc ? doc->GetCurrentFrame() : nullptr;
  if (!frame || frame->m_selection.IsEmpty()) return false;
  // The selection's canvas position is the frame offset plus the selection offset; both corners
  // then go through the zoom to client coordinates.
  const int left = frame->m_nLeft + frame->m_rcSelection.left, top = frame->m_nTop + frame->m_rcSelection.top;
  const Point a = ImageToClient(Point{left, top});
  const Point b = ImageToClient(Point{left + frame->m_selection.GetWidth(), top + frame->m_selection.GetHeight()});
  window = Rect{a.x, a.y, b.x, b.y};
  return true;
}

void CPictoravellView::EnableMarchingAnts(bool on) {
  if (on) {
    // Already running or edges hidden: nothing to start. Each start resets the interval to 150 ms.
    if (m_bAntsRunning || !m_bShowSelectionEdges) return;
    m_nAntsInterval = kAntsStartInterval;
    m_antsTimer.Start(m_nAntsInterval);
    m_bAntsRunning = true;
  } else if (m_bAntsRunning) {
    m_antsTimer.Stop();
    m_bAntsRunning = false;
  }
}

void CPictoravellView::AntsTick() {
  // The phase cycles 0 to 7 and advances even when nothing is repainted.
  m_nAntsPhase = (m_nAntsPhase + 1) % 8;
  Rect r;
  if (!m_window || !GetSelectionRect(r)) return;
  // Only the outline changes: repaint its four sides (a masked selection's
  // outline lies anywhere inside, so all of its rectangle).
  CPictoravellDoc* doc = GetImageDocument();
  const CAnimFrame* frame = doc ? doc->GetCurrentFrame() : nullptr;
  // Width and height are at least 1, so a zero-size selection still repaints one pixel.
  const wxRect box(r.left, r.top, std::max(1, r.Width()), std::max(1, r.Height()));
  if (frame && frame->m_selection.HasValidMask()) {
    m_window->RefreshRect(box, false);
  } else {
    m_window->RefreshRect(wxRect(box.x, box.y, box.width, 1), false);
    m_window->RefreshRect(wxRect(box.x, box.GetBottom(), box.width, 1), false);
    m_window->RefreshRect(wxRect(box.x, box.y, 1, box.height), false);
    m_window->RefreshRect(wxRect(box.GetRight(), box.y, 1, box.height), false);
  }
}

// Hidden edges and playback draw no outline.
void CPictoravellView::DrawSelectionEdges(wxDC& dc, const Rect& area) {
  if (!m_bShowSelectionEdges || m_bPlaying) return;
  CPictoravellDoc* doc = GetImageDocument();
  const CAnimFrame* frame = doc ? doc->GetCurrentFrame() : nullptr;
  Rect shown;
  if (!frame || !GetSelectionRect(shown)) return;
  const Rect clip = Intersect(shown, area);
  if (clip.IsEmpty()) return;
  wxStopWatch watch;
  std::vector<ANTS_RUN> runs;
  // The outline is computed as horizontal runs of black or white, shifted by the ants phase.
  FindAntsRuns(frame->m_selection, shown, clip, m_nZoom, m_nAntsPhase, runs);
  // Runs as filled one-pixel-high rectangles: exact pixels (lines would be
  // smoothed across two rows).
  dc.SetPen(*wxTRANSPARENT_PEN);
  bool current = false;
  dc.SetBrush(*wxBLACK_BRUSH);
  for (const ANTS_RUN& run : runs) {
    // The brush changes only where a run's colour differs from the last one.
    if (run.white != current) {
      current = run.white;
      dc.SetBrush(current ? *wxWHITE_BRUSH : *wxBLACK_BRUSH);
    }
    dc.DrawRectangle(run.x, run.y, run.length, 1);
  }
  // Slow drawing lengthens the interval (until the ants start again).
  const int took = static_cast<int>(watch.Time());
  // Example: an outline that took 80 ms at a 150 ms interval gives 180 > 150, so the timer
  // restarts at 180 ms. The interval only grows here.
  if (m_bAntsRunning && took + 100 > m_nAntsInterval) {
    m_nAntsInterval = took + 100;
    m_antsTimer.Start(m_nAntsInterval);
  }
}

CAnimFrame* CPictoravellView::SelectableFrame() const {
  CPictoravellDoc* doc = GetImageDocument();
  // Nothing is selectable while an effect runs, a drag is in progress, a tool holds the keys, or
  // the frame is busy.
  if (!doc || doc->IsToolRunning() || m_pDragTool || m_pKeyTool) return nullptr;
  CAnimFrame* frame = doc->GetCurrentFrame();
  return frame && !frame->m_bBusy ? frame : nullptr;
}

bool CPictoravellView::CanSelectAll() const {
  const CAnimFrame* frame = SelectableFrame();
  return frame && !frame->m_image.IsEmpty();
}

bool CPictoravellView::CanSelectNone() const {
  const CAnimFrame* frame = SelectableFrame();
  return frame && !frame->m_selection.IsEmpty();
}

void CPictoravellView::ApplySelectionCommand(const char* label, void (CAnimFrame::*change)()) {
  CAnimFrame* frame = SelectableFrame();
  if (!frame) return;
  // The change runs on a copy; the frame and the undo history are touched only once it has
  // returned. PushUndo runs while the frame still holds its old state.
  CAnimFrame trial = *frame;
  (trial.*change)();
  EnableMarchingAnts(false);
  GetImageDocument()->PushUndo(label);
  *frame = std::move(trial);
  AfterSelectionChange();
  EnableMarchingAnts(!frame->m_selection.IsEmpty() && !m_bPlaying);
}

void CPictoravellView::OnSelectAll() {
  // Each command checks its enabler again, since it can arrive without a UI update having run.
  if (CanSelectAll()) ApplySelectionCommand("Select All", &CAnimFrame::FloatImage);
}

void CPictoravellView::OnSelectNone() {
  if (CanSelectNone()) ApplySelectionCommand("Select None", &CAnimFrame::MergeSelection);
}

void CPictoravellView::OnSelectInverse() {
  if (CanSelectNone()) ApplySelectionCommand("Select Inverse", &CAnimFrame::SwapSelection);
}

void CPictoravellView::OnToggleSelectionEdges() {
  m_bShowSelectionEdges = !m_bShowSelectionEdges;
  CPictoravellDoc* doc = GetImageDocument();
  const CAnimFrame* frame = doc ? doc->GetCurrentFrame() : nullptr;
  // Hiding stops the ants; showing starts them only for a selection and while not playing.
  if (!m_bShowSelectionEdges) EnableMarchingAnts(false);
  else EnableMarchingAnts(frame && !frame->m_selection.IsEmpty() && !m_bPlaying);
  if (m_window) m_window->Refresh(false);
}

void CPictoravellView::OnUpdateSelectionEdges(wxUpdateUIEvent& event) {
  // The label names the action the command would now take.
  event.SetText(m_bShowSelectionEdges ? "Hide Selection Edges\tCtrl+H" : "Show Selection Edges\tCtrl+H");
}

void CPictoravellView::AfterSelectionChange() {
  CPictoravellDoc* doc = GetImageDocument();
  if (!doc) return;
  // Selection changes never mark the document modified.
  CViewUpdateHint hint(HINT_REPAINT);
  doc->UpdateAllViews(nullptr, &hint);
}

// Any other id, including -1 when there is no host, has no tool.
CViewTool* CPictoravellView::ToolFor(int tool) const {
  switch (tool) {
    case ID_TOOL_RECT_SELECT: return m_rectTool.get();
    case ID_TOOL_MAGIC_WAND: return m_wandTool.get();
    case ID_TOOL_MOVE: return m_moveTool.get();
    case ID_TOOL_FREE_SCROLL: return m_scrollTool.get();
    case ID_TOOL_ZOOM: return m_zoomTool.get();
    default: return nullptr;
  }
}

Rect CPictoravellView::GetDragRect() const { return m_rectTool->GetDragRect(); }

bool CPictoravellView::OnToolButtonDown(const wxPoint& point, bool right, int modifiers) {
  CPictoravellDoc* doc = GetImageDocument();
  CAnimFrame* frame = doc ? doc->GetCurrentFrame() : nullptr;
  // While an effect runs, only a left drag of the floating selection by the move tool is allowed.
  if (frame && doc->IsToolRunning()) {
    // A drag of the floating selection an effect draws, while it runs.
    if (right || !m_window || m_pDragTool || m_pKeyTool || !m_moveTool->StartEffectSelectionMove(point)) return false;
    BeginDrag(*m_moveTool);
    return true;
  }
  if (!frame || !m_window || m_pDragTool || m_pKeyTool) return false;
  CViewTool* tool = ToolFor(GetCurrentTool());
  if (!tool) return false;
  // Left presses on a busy frame, by tools that need an idle frame, are refused with a cursor
  // blink but count as used; right presses skip this check.
  if (!right && tool->NeedsIdleFrame() && frame->m_bBusy) {
    RefuseClick();
    return true;
  }
  const TOOL_PRESS press = tool->OnPress(point, right, modifiers);
  if (press == PRESS_DRAG) BeginDrag(*tool);
  // Any press not ignored counts as used, so a right press a tool takes suppresses the context
  // menu.
  return press != PRESS_IGNORED;
}

void CPictoravellView::BeginDrag(CViewTool& tool) {
  // Set before the cursor update, so the drag tool can adjust the cursor.
  m_pDragTool = &tool;
  UpdateToolCursor();
  if (!m_window->HasCapture()) m_window->CaptureMouse();
  // Auto-scroll ticks run only for tools that ask for them.
  if (tool.AutoScrolls()) m_scrollTimer.StartOnce(kAutoScrollInterval);
}

void CPictoravellView::DragTo(const wxPoint& point) {
  CPictoravellDoc* doc = GetImageDocument();
  CAnimFrame* frame = doc ? doc->GetCurrentFrame() : nullptr;
  if (!frame || !m_window || !m_pDragTool) return;
  // Does nothing without a current frame, window or drag.
  m_pDragTool->OnMove(point);
}

void CPictoravellView::OnToolMotion(const wxPoint& point) { DragTo(point); }

void CPictoravellView::AutoScrollTick() {
  // A drag that ended, or does not auto-scroll, ends the chain of ticks.
  if (!m_window || !m_pDragTool || !m_pDragTool->AutoScrolls()) return;
  ScrollTowardsPointer();
  // The next tick is counted from the end of this one: a repaint slower than
  // the interval never leaves ticks queued ahead of the mouse and the
  // keyboard.
  if (m_pDragTool) m_scrollTimer.StartOnce(kAutoScrollInterval);
}

void CPictoravellView::ScrollTowardsPointer() {
  // The pointer past an edge scrolls by its distance beyond it, clamped to
  // the scroll range.
  const wxPoint p = m_window->ScreenToClient(wxGetMousePosition());
  const wxSize client = m_window->GetClientSize();
  // Distance past an edge: with a client 400 wide, a pointer at 410 gives 11 and one at -5 gives
  // -5; inside, 0.
  int dx = p.x >= client.x ? p.x - client.x + 1 : p.x < 0 ? p.x : 0;
  int dy = p.y >= client.y ? p.y - client.y + 1 : p.y < 0 ? p.y : 0;
  if (dx == 0 && dy == 0) return;
  int vw, vh;
  m_window->GetVirtualSize(&vw, &vh);
  const wxPoint at = m_window->GetScrollPixels();
  // Clamped to 0 and the largest scroll the virtual size allows.
  const int x = std::clamp(at.x + dx, 0, std::max(0, vw - client.x));
  const int y = std::clamp(at.y + dy, 0, std::max(0, vh - client.y));
  if (x == at.x && y == at.y) return;
  m_window->Scroll(x, y);
  UpdateRulers();
  // The tool gets the pointer again so it follows the content that scrolled under it; Update
  // paints now.
  DragTo(p);
  m_window->Update();
}

void CPictoravellView::OnToolButtonUp(const wxPoint& point) {
  if (!m_pDragTool) return;
  // A final move to the release point comes before the release, so the release sees the final
  // position.
  DragTo(point);
  m_pDragTool->OnRelease(point);
  EndDrag();
}

void CPictoravellView::OnToolCaptureLost() {
  // A move keeps what it moved so far, as its one step; a rectangle is dropped.
  if (m_pDragTool) m_pDragTool->OnCancel();
  EndDrag();
}

// Ends any drag: the tool forgets it, auto-scroll stops, the capture is freed, the ants resume for
// a selection while not playing, and the cursor is recomputed.
void CPictoravellView::EndDrag() {
  if (m_pDragTool) m_pDragTool->Forget();
  m_pDragTool = nullptr;
  m_scrollTimer.Stop();
  if (m_window) {
    if (m_window->HasCapture()) m_window->ReleaseMouse();
    m_window->Refresh(false);
  }
  CPictoravellDoc* doc = GetImageDocument();
  const CAnimFrame* frame = doc ? doc->GetCurrentFrame() : nullptr;
  EnableMarchingAnts(frame && !frame->m_selection.IsEmpty() && !m_bPlaying);
  UpdateToolCursor();
}

bool CPictoravellView::OnToolKeyDown(int key) { return OfferKey(key, true); }

bool CPictoravellView::OnToolKeyUp(int key) { return OfferKey(key, false); }

bool CPictoravellView::OfferKey(int key, bool down) {
  // A tool holding the keys gets every key until it answers something other than KEY_HELD; the key
  // counts as used either way.
  if (m_pKeyTool) {
    if (m_pKeyTool->OnKey(key, down) != KEY_HELD) m_pKeyTool = nullptr;
    return true;
  }
  auto offer = [&](CViewTool& tool) {
    const TOOL_KEY used = tool.OnKey(key, down);
    if (used == KEY_HELD) m_pKeyTool = &tool;
    return used != KEY_IGNORED;
  };
  // The drag's tool or the current one first; the move tool's arrow nudge
  // works whatever the tool.
  CViewTool* first = m_pDragTool ? m_pDragTool : ToolFor(GetCurrentTool());
  if (first && offer(*first)) return true;
  // Example: the rectangle tool is current and ignores an arrow key, so the move tool nudges the
  // selection. The move tool is not asked twice.
  return first != m_moveTool.get() && offer(*m_moveTool);
}

void CPictoravellView::ZoomAtPoint(const wxPoint& point, bool out) {
  if (!m_window) return;
  const VIEW_GEOMETRY g = GetGeometry();
  const Rect image = GetImageRect();
  // The pointer in virtual coordinates, to test against the image rectangle.
  const Point p{point.x + g.scrollX, point.y + g.scrollY};
  if (p.x < image.left || p.y < image.top || p.x >= image.right || p.y >= image.bottom) return;
  const Point canvas = ClientToImage(Point{point.x, point.y});
  if (canvas.x < 0 || canvas.y < 0 || canvas.x >= g.canvasWidth || canvas.y >= g.canvasHeight) return;
  if (out)
    ZoomOut();
  else
    ZoomIn();
  // The same canvas pixel's new client position after the zoom; the scroll shifts by its move. For
  // example, a pixel at x 100 that lands at 180 scrolls right by 80, clamped to the scroll range.
  const Point now = ImageToClient(canvas);
  const wxSize client = m_window->GetClientSize();
  int vw, vh;
  m_window->GetVirtualSize(&vw, &vh);
  const wxPoint at = m_window->GetScrollPixels();
  const int x = std::clamp(at.x + now.x - point.x, 0, std::max(0, vw - client.x));
  const int y = std::clamp(at.y + now.y - point.y, 0, std::max(0, vh - client.y));
  m_window->Scroll(x, y);
  UpdateRulers();
  ShowPointerReadout();
}

// --- the tool cursor ---------------------------------------------------------------

void CPictoravellView::UpdateToolCursor() {
  if (!m_window) return;
  TOOL_CURSOR_STATE state;
  state.tool = GetCurrentTool();
  state.blinkCount = m_nBlinkCount;
  // The drag tool may adjust the state before the cursor is chosen.
  if (m_pDragTool) m_pDragTool->AdjustCursor(state);
  state.ctrlDown = wxGetKeyState(WXK_CONTROL);
  const wxPoint pointer = m_window->ScreenToClient(wxGetMousePosition());
  const VIEW_GEOMETRY g = GetGeometry();
  const Rect image = GetImageRect();
  const Point p{pointer.x + g.scrollX, pointer.y + g.scrollY};
  const wxSize client = m_window->GetClientSize();
  // Over the image only when the pointer is inside both the client area and the image rectangle.
  state.overImage = pointer.x >= 0 && pointer.y >= 0 && pointer.x < client.x && pointer.y < client.y &&
                    p.x >= image.left && p.y >= image.top && p.x < image.right && p.y < image.bottom;
  const int cursor = ChooseToolCursor(state);
  // The cursor is set only when it changes.
  if (cursor == m_nCursor) return;
  m_nCursor = cursor;
  // The toolkit shows a window's cursor at once while the pointer is over it.
  m_window->SetCursor(GetViewCursor(cursor));
}

void CPictoravellView::RefuseClick() {
  // Six blinks, 100 ms apart; ChooseToolCursor receives the count through the cursor state.
  m_nBlinkCount = 6;
  m_blinkTimer.StartOnce(100);
}

// Each tick shows the cursor of the count and lowers it; the tick that finds
// it at 0 shows the tool's cursor again and schedules no other.
void CPictoravellView::BlinkTick() {
  UpdateToolCursor();
  if (m_nBlinkCount <= 0) return;
  --m_nBlinkCount;
  m_blinkTimer.StartOnce(100);
}

// --- playback ------------------------------------------------------------------------

int CPictoravellView::GetShownFrameIndex() const {
  // Playback shows its own frame, not the document's current one.
  if (m_bPlaying) return m_play.frame;
  CPictoravellDoc* doc = GetImageDocument();
  return doc ? doc->GetCurrentFrameIndex() : 0;
}

bool CPictoravellView::CanPlay() const {
  CPictoravellDoc* doc = GetImageDocument();
  // Needs more than one frame, a document that allows playing, no playback already running and no
  // effect running.
  return doc && !m_bPlaying && doc->CanPlayFrames() && doc->GetFrameCount() > 1 && !doc->IsToolRunning();
}

bool CPictoravellView::ShowPlayedPage() {
  CPictoravellDoc* doc = GetImageDocument();
  // Applies only to documents that hold pages, and only when the played page is not already
  // current; false tells the caller to repaint the frame itself.
  if (!doc || !doc->HoldsPages() || m_play.frame == doc->GetCurrentFrameIndex()) return false;
  // Each page comes whole and alone on a canvas of its own, as a step to it
  // shows it: the page played becomes the current one, which the canvas
  // follows, and every view is repainted.
  return doc->SetCurrentFrame(m_play.frame);
}

void CPictoravellView::OnPlay() {
  if (CanPlay()) PlayAnimation();
}

void CPictoravellView::OnStop() { StopAnimation(); }

Rect CPictoravellView::GetPlaybackRect() const {
  CPictoravellDoc* doc = GetImageDocument();
  if (!doc) return Rect{};
  int16_t cw, ch;
  doc->GetCanvasSize(cw, ch);
  const Rect c = GetPlaybackCanvasRect(doc->GetFrames(), m_play.frame, cw, ch, m_bCurrentFrameOnly != 0);
  const Point a = ImageToClient(Point{c.left, c.top});
  const Point b = ImageToClient(Point{c.right, c.bottom});
  Rect r{a.x, a.y, b.x, b.y};
  // When reduced, the rectangle is grown by one pixel on each side.
  if (m_nZoom < -1) r = Rect{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
  return r;
}

void CPictoravellView::PlayAnimation() {
  CPictoravellDoc* doc = GetImageDocument();
  // Playback begins at the document's current frame.
  if (m_bPlaying || !doc || doc->GetFrameCount() < 1) return;
  EnableMarchingAnts(false);
  m_bPlaying = 1;
  StartPlayback(m_play, doc->GetCurrentFrameIndex(), doc->GetFrameCount(), NowUs());
  m_nPlayFramesShown = 1;
  BuildFrameComposite(true);
  if (!ShowPlayedPage() && m_window) {
    // The first frame shown at once, over everything the view showed.
    const Rect c = GetImageRect();
    const VIEW_GEOMETRY g = GetGeometry();
    m_window->RefreshRect(wxRect(c.left - g.scrollX, c.top - g.scrollY, c.Width(), c.Height()), false);
    m_window->Update();
  }
  // The first frame's time is counted from after it was drawn.
  m_play.lastTickUs = NowUs();
  // Marks the document's frames as busy for the playback.
  doc->SetPlaying(true);
  if (m_frame) m_frame->SetFrameCounter(m_play.frame, m_play.count);
  m_playTimer.StartOnce(NextPlaybackTickMs(m_play, doc->GetFrames(), NowUs()));
}

void CPictoravellView::PlaybackTick() {
  CPictoravellDoc* doc = GetImageDocument();
  if (!m_bPlaying || !doc) return;
  const std::vector<CAnimFrame>& frames = doc->GetFrames();
  switch (::PlaybackTick(m_play, frames, doc->GetLoopCount(), NowUs())) {
    case PLAYBACK_FINISHED:
      StopAnimation();
      return;
    case PLAYBACK_ADVANCED: {
      ++m_nPlayFramesShown;
      // Back at frame 0 the loop restarted, so the earlier frames under it are dropped from the
      // composite.
      if (m_play.frame == 0 && !m_composite.image.IsEmpty()) ClearComposite(m_composite);
      if (!ShowPlayedPage() && m_window) {
        // Only what changed, drawn now, without erasing.
        const Rect r = GetPlaybackRect();
        if (!r.IsEmpty()) {
          m_window->RefreshRect(wxRect(r.left, r.top, r.Width(), r.Height()), false);
          m_window->Update();
        }
      }
      if (m_frame) m_frame->SetFrameCounter(m_play.frame, m_play.count);
      int16_t cw, ch;
      doc->GetCanvasSize(cw, ch);
      // The frame just shown is folded into the composite for the frames after it, except the
      // last; composedFrame keeps it from being stacked twice if it is repainted before the next
      // tick.
      if (m_play.frame < m_play.count - 1 &&
          AddFrameToComposite(m_composite, frames[static_cast<size_t>(m_play.frame)], cw, ch))
        m_composite.composedFrame = m_play.frame;
      break;
    }
    // Not time yet; the timer is simply rescheduled.
    case PLAYBACK_WAIT:
      break;
  }
  // The next look is counted from the end of this one.
  if (m_bPlaying) m_playTimer.StartOnce(NextPlaybackTickMs(m_play, frames, NowUs()));
}

void CPictoravellView::StopAnimation() {
  if (!m_bPlaying) return;
  m_playTimer.Stop();
  CPictoravellDoc* doc = GetImageDocument();
  if (doc) doc->SetPlaying(false);
  // Kept before the state is reset, so the frame on screen can become the current one.
  const int shown = m_play.frame;
  m_bPlaying = 0;
  m_play = PLAYBACK_STATE();
  if (!doc) return;
  // The frame shown becomes the current one; every view is updated (an
  // index that no longer exists is ignored, and this view is repainted all
  // the same).
  if (!doc->SetCurrentFrame(shown)) OnUpdate(nullptr, nullptr);
}
