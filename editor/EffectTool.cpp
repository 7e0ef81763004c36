#include "editor/EffectTool.h"

#include <wx/button.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "editor/ImageDocument.h"
#include "imaging/Effects.h"
#include "imaging/PixelRect.h"
#include "imaging/Resample.h"
#include "shell/EditorHost.h"
#include "shell/WorkGuard.h"

namespace {

// At most one effect runs in the program (effect mode is entered once).
CEffectDialog* g_pRunningPanel = nullptr;

// What the view last drew alone (see NoteViewShows).
const CRasterImage* g_pViewImage = nullptr;
Rect g_viewShown;
int g_nViewReduce = 1;

// Images smaller than this are previewed in full: it costs little.
constexpr int64_t kMinReducedPixels = 1 << 20;

CEffectTool* RunningTool() { return g_pRunningPanel ? g_pRunningPanel->GetTool() : nullptr; }

}  // namespace

// --- the tool -------------------------------------------------------------------

CEffectTool::CEffectTool(CEditHost* host, bool useSelection) : m_pHost(host) {
  host->CopyEditImage(m_copy, useSelection);
  m_pLive = host->GetEditImage(useSelection);
}

void CEffectTool::Commit() {
  MakeFull();
  if (m_pHost) m_pHost->CommitEdit(GetName(), &m_copy, m_pLive);
}

void CEffectTool::Cancel() {
  DropReduced();
  if (m_pLive) *m_pLive = m_copy;
  if (m_pHost) m_pHost->CancelEdit();
}

void CEffectTool::ShowCopy() {
  DropReduced();
  if (m_pLive) *m_pLive = m_copy;
  if (m_pHost) m_pHost->RefreshViews();
}

void CEffectTool::SetLive(CRasterImage image) {
  if (!m_pLive) return;
  *m_pLive = image.IsEmpty() && !m_copy.IsEmpty() ? m_copy : std::move(image);
}

void CEffectTool::Refresh() {
  if (!m_bLiveStale) ++m_nFullPreviews;
  if (m_bMakingFull) return;  // asked by a reader of the pixels: nothing to show anew
  ++m_nPreviews;
  if (m_pHost) m_pHost->RefreshViews();
}

void CEffectTool::ApplyLookupTable(const uint8_t table[256]) {
  SetLive(::ApplyLookupTable(m_copy, table));
}

void CEffectTool::DropReduced() {
  m_bLiveStale = false;
  m_reduced.Free();
  m_reducedInput.Free();
  m_nReducedZoom = 0;
}

bool CEffectTool::PreviewReduced() {
  const auto refuse = [this] {
    DropReduced();
    return false;
  };
  if (m_bMakingFull || !m_pLive || m_pLive != g_pViewImage || g_viewShown.IsEmpty() || m_copy.IsEmpty() ||
      m_copy.GetBitsPerPixel() != 24)
    return refuse();
  const int w = m_copy.GetWidth(), h = m_copy.GetHeight();
  if (m_pLive->GetWidth() != w || m_pLive->GetHeight() != h || static_cast<int64_t>(w) * h < kMinReducedPixels)
    return refuse();
  const int r = std::max(1, g_nViewReduce);
  const int margin = GetEffectMargin(r);
  // The shown part with the kernel's margin, on whole cells of the reduction
  // so that its pixels fall where the view puts the image's.
  Rect s{std::clamp(g_viewShown.left - margin, 0, w), std::clamp(g_viewShown.top - margin, 0, h),
         std::clamp(g_viewShown.right + margin, 0, w), std::clamp(g_viewShown.bottom + margin, 0, h)};
  s.left -= s.left % r;
  s.top -= s.top % r;
  if (s.right < w) s.right = std::min(w, (s.right + r - 1) / r * r);
  if (s.bottom < h) s.bottom = std::min(h, (s.bottom + r - 1) / r * r);
  const int rw = s.right / r - s.left / r, rh = s.bottom / r - s.top / r;
  if (s.IsEmpty() || rw < 1 || rh < 1 || static_cast<int64_t>(rw) * rh * 2 > static_cast<int64_t>(w) * h)
    return refuse();
  if (m_reducedInput.IsEmpty() || s != m_reducedSource || r != m_nReducedZoom) {
    CRasterImage part = s == Rect{0, 0, w, h} ? m_copy : CropImage(m_copy, s);
    m_reducedInput = r > 1 ? ReduceImage(part, rw, rh) : std::move(part);
    m_reducedSource = s;
    m_nReducedZoom = r;
  }
  CRasterImage result = ComputeEffect(m_reducedInput, r);
  if (result.IsEmpty()) return refuse();
  m_reduced = std::move(result);
  m_bLiveStale = true;
  ++m_nReducedPreviews;
  return true;
}

void CEffectTool::MakeFull() {
  if (!m_bLiveStale) return;
  m_bMakingFull = true;
  UpdatePreview();  // PreviewReduced refuses: the live image from the copy
  m_bMakingFull = false;
  DropReduced();
}

const CRasterImage* CEffectTool::GetReducedPreview(const CRasterImage* image, const Rect& needed, int reduce,
                                                   Rect* source) {
  if (!m_bLiveStale || !image || image != m_pLive) return nullptr;
  const Rect& s = m_reducedSource;
  if (reduce == m_nReducedZoom && needed.left >= s.left && needed.top >= s.top && needed.right <= s.right &&
      needed.bottom <= s.bottom) {
    *source = s;
    return &m_reduced;
  }
  MakeFull();  // a part or a zoom the preview does not hold
  return nullptr;
}

void NoteViewShows(const CRasterImage* image, const Rect& shown, int reduce) {
  g_pViewImage = image;
  g_viewShown = shown;
  g_nViewReduce = std::max(1, reduce);
}

const CRasterImage* FindReducedPreview(const CRasterImage* image, const Rect& needed, int reduce, Rect* source) {
  CEffectTool* tool = RunningTool();
  return tool ? tool->GetReducedPreview(image, needed, reduce, source) : nullptr;
}

void CompleteLivePreview() {
  if (CEffectTool* tool = RunningTool()) tool->MakeFull();
}

// --- the panel ------------------------------------------------------------------

CEffectDialog::CEffectDialog(std::unique_ptr<CEffectTool> tool) : m_tool(std::move(tool)) {}

CEffectDialog::~CEffectDialog() {
  if (g_pRunningPanel == this) g_pRunningPanel = nullptr;
}

bool CEffectDialog::Create(wxWindow* page) {
  if (!page || !m_tool || !wxPanel::Create(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL))
    return false;
  g_pRunningPanel = this;
  // The panel blends with the task pane.
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
  LoadSettings();
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  BuildControls(sizer);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_ok = new wxButton(this, wxID_OK, "OK");
  m_cancel = new wxButton(this, wxID_CANCEL, "Cancel");
  // The two share the pane's width, however narrow the toolkit's buttons
  // would like to be.
  for (wxButton* button : {m_ok, m_cancel}) button->SetMinSize(wxSize(60, -1));
  buttons->Add(m_ok, 1, wxRIGHT, 6);
  buttons->Add(m_cancel, 1);
  sizer->Add(buttons, 0, wxEXPAND | wxALL, 8);
  SetSizer(sizer);
  // As wide as the page: what is wider than it is cut off by the pane.
  const int width = page->GetClientSize().x - 2;
  SetSize(std::max(width, sizer->GetMinSize().x), sizer->GetMinSize().y);
  Layout();
  Bind(wxEVT_BUTTON, &CEffectDialog::OnButton, this);
  Bind(wxEVT_CHAR_HOOK, &CEffectDialog::OnCharHook, this);
  if (PreviewAtStart()) {
    m_bPreviewDue = true;
    // An effect whose first preview cannot be had does not start.
    if (!RunPreview(EffectName(), TELL_EVERY_TIME)) return false;
  }
  return true;
}

wxSlider* CEffectDialog::AddSlider(wxBoxSizer* sizer, wxWindowID id, int value, int minimum, int maximum,
                                   wxStaticText** label) {
  *label = new wxStaticText(this, wxID_ANY, wxEmptyString);
  sizer->Add(*label, 0, wxLEFT | wxRIGHT | wxTOP, 8);
  auto* slider = new wxSlider(this, id, value, minimum, maximum, wxDefaultPosition, wxSize(150, -1));
  sizer->Add(slider, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
  return slider;
}

void CEffectDialog::UpdatePreview() {
  m_bPreviewDue = true;
  if (m_bPreviewQueued) return;
  m_bPreviewQueued = true;
  CallAfter([this] {
    m_bPreviewQueued = false;
    RunPreview(PreviewName(), TELL_ONCE_IN_A_ROW);
  });
}

void CEffectDialog::FlushPreview() { RunPreview(PreviewName(), TELL_ONCE_IN_A_ROW); }

std::string CEffectDialog::EffectName() const { return m_tool ? CommandNameOf(m_tool->GetName().c_str()) : ""; }
std::string CEffectDialog::PreviewName() const { return "the preview of " + EffectName(); }

bool CEffectDialog::RunPreview(const std::string& what, WORK_REPEAT repeat) {
  if (!m_bPreviewDue || !m_tool || m_bFinishing) return !m_bPreviewFailed;
  m_bPreviewDue = false;
  // A preview short of memory shows the picture as it was and says so; the
  // effect goes on (a smaller value, Cancel).
  m_bPreviewFailed = !RunTelling(
      what,
      [this] {
        m_tool->UpdatePreview();
        OnPreviewDone();
      },
      TELL_FAILED_WORK, repeat);
  if (m_bPreviewFailed) {
    m_tool->ShowCopy();
    OnPreviewDone();
  }
  return !m_bPreviewFailed;
}

void CEffectDialog::Apply() {
  FlushPreview();
  if (m_tool) m_tool->MakeFull();
  if (m_tool) m_tool->Apply();
}

void CEffectDialog::Finish(bool keep) {
  if (m_bFinishing || !m_tool) return;
  if (keep) {
    // The result of the values shown, in full: when memory does not allow
    // it, nothing is kept and the effect goes on (Cancel, or OK again).
    if (m_bPreviewFailed) m_bPreviewDue = true;
    if (!RunPreview(EffectName(), TELL_EVERY_TIME) || !RunTelling(EffectName(), [this] { m_tool->MakeFull(); }))
      return;
  }
  m_bFinishing = true;
  if (keep) {
    SaveSettings();
    m_tool->Commit();
  } else {
    m_tool->Cancel();
  }
  // Ends effect mode; the page destroys this panel and the tool with it.
  if (IEditorHost* host = EditorHost())
    host->LeaveEffectMode();
  else
    Destroy();
}

void CEffectDialog::OnButton(wxCommandEvent& event) {
  const int id = event.GetId();
  if (id != wxID_OK && id != wxID_CANCEL) {
    event.Skip();
    return;
  }
  // Not inside the button's own handler: finishing destroys the button.
  CallAfter([this, id] { Finish(id == wxID_OK); });
}

void CEffectDialog::OnCharHook(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if (key == WXK_ESCAPE) {
    CallAfter([this] { Finish(false); });
    return;
  }
  // Enter keeps the effect, except on a button and in a multi-line text box.
  wxWindow* focus = FindFocus();
  const auto* text = dynamic_cast<wxTextCtrl*>(focus);
  if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !dynamic_cast<wxButton*>(focus) &&
      !(text && text->IsMultiLine())) {
    CallAfter([this] { Finish(true); });
    return;
  }
  event.Skip();
}

CEffectDialog* GetRunningEffectPanel() { return g_pRunningPanel; }

// --- starting an effect ---------------------------------------------------------

bool StartEffect(CImageDocument& document, EDIT_TYPE type, const std::string& name,
                 const std::function<CEffectDialog*()>& makePanel) {
  IEditorHost* host = EditorHost();
  if (!host || g_pRunningPanel || !document.CanEdit()) return false;
  if (!document.BeginEdit(type)) return false;
  if (!document.StartEffectTool(name)) return false;  // the frame is put back
  // From here on every way out that does not show the panel (a refusal,
  // memory running out) puts the frame back and leaves effect mode, so the
  // window never stays in effect mode without a panel to end it.
  CEffectDialog* panel = nullptr;
  const auto undo = [&] {
    delete panel;
    document.CancelEdit();
    host->LeaveEffectMode();
  };
  try {
    panel = makePanel();
    if (panel && panel->GetTool()) panel->GetTool()->SetName(name);
    if (!panel || !panel->Create(host->GetEffectPanelParent())) {
      undo();
      return false;
    }
    host->ShowEffectPanel(panel);
  } catch (...) {
    undo();
    throw;
  }
  return true;
}
