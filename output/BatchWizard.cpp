/*
 * Runs the batch dialogs: a manager that lists the saved batch scripts, shows the chosen script's
 * settings and offers Run, New, Edit, Copy, Rename and Delete; a rename dialog; and a progress
 * dialog that converts the selected files. For each action the manager loads a script by its name,
 * edits it with CBatchScriptWizard where needed and saves it again. Run applies the script to a
 * CImageConverter and shows the progress dialog modally. That dialog publishes itself in
 * g_pBatchProgressDlg so the free progress and abort callbacks, installed on the job only while it
 * runs, can reach it.
 */
#include "output/BatchWizard.h"

#include <wx/control.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>

#include <sys/stat.h>

#include <cerrno>

#include "base/StatusStack.h"
#include "output/BatchScriptPages.h"
#include "shell/ModalDialog.h"
#include "shell/PathText.h"
#include "output/core/ImageConverter.h"
#include "platform/PathFunctions.h"

// The dialog now showing progress, or null. The job's plain function callbacks reach the dialog
// only through this pointer.
CBatchProgressDialog* g_pBatchProgressDlg = nullptr;

namespace {

constexpr int kStartTimerId = 1001;

wxString Utf8(const std::string& text) { return wxString::FromUTF8(text); }

}  // namespace

// ---------------------------------------------------------------------------

CBatchProgressDialog::CBatchProgressDialog(wxWindow* parent, CImageConverter& job, std::vector<std::string> files)
    : wxDialog(parent, 292, "Batch Progress"),
      m_job(job),
      m_run(job, std::move(files)),
      m_timer(this, kStartTimerId) {
  // Set before any run starts, so BatchProgressCallback and BatchAbortCallback find this dialog as
  // soon as the job calls them.
  g_pBatchProgressDlg = this;
  auto* column = new wxBoxSizer(wxVERTICAL);
  m_count = new wxStaticText(this, IDC_PROGRESS_COUNT, "", wxDefaultPosition, wxSize(360, -1));
  m_file = new wxStaticText(this, IDC_PROGRESS_FILE, "", wxDefaultPosition, wxSize(360, -1),
                            wxST_ELLIPSIZE_MIDDLE | wxST_NO_AUTORESIZE);
  m_bar = new wxGauge(this, IDC_PROGRESS_BAR, 100, wxDefaultPosition, wxSize(360, -1));
  column->Add(m_count, 0, wxLEFT | wxRIGHT | wxTOP, 12);
  column->Add(m_file, 0, wxLEFT | wxRIGHT | wxTOP, 12);
  column->Add(m_bar, 0, wxEXPAND | wxALL, 12);
  column->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALIGN_CENTER | wxBOTTOM, 12);
  SetSizerAndFit(column);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
  Bind(wxEVT_TIMER, &CBatchProgressDialog::OnTimer, this);
  // Called as each file starts, with k counting from 0 out of n files. For example, k=2 and n=5
  // shows "Now processing 3 of 5" and fills the bar to two files' worth of steps.
  m_run.SetFileCallback([this](int k, int n, const std::string& path) {
    m_count->SetLabel(wxString::Format("Now processing %d of %d", k + 1, n));
    m_file->SetLabel(wxControl::EscapeMnemonics(ShownText(GetFileNamePart(path))));
    // k files are done out of n.
    m_nFile = k;
    // The range changes only when the file count does. The max(1, …) keeps the range valid when n
    // is 0.
    if (m_bar->GetRange() != n * kStepsPerFile) m_bar->SetRange(std::max(1, n * kStepsPerFile));
    m_bar->SetValue(std::clamp(k * kStepsPerFile, 0, m_bar->GetRange()));
    // The run blocks the event loop, so the labels and the bar are repainted here rather than
    // waiting for idle time.
    Update();
    if (m_onFileStarted) m_onFileStarted(k);
  });
  // The run starts from the timer inside the modal loop, after the dialog has appeared, rather
  // than inside the constructor.
  m_timer.StartOnce(200);
}

CBatchProgressDialog::~CBatchProgressDialog() {
  m_timer.Stop();
  // The global is cleared only if it still points here, so a newer dialog stays reachable.
  if (g_pBatchProgressDlg == this) g_pBatchProgressDlg = nullptr;
}

void CBatchProgressDialog::OnTimer(wxTimerEvent& event) {
  if (event.GetId() != kStartTimerId) {
    event.Skip();
    return;
  }
  m_timer.Stop();
  ProcessFiles();
}

void CBatchProgressDialog::ProcessFiles() {
  // The callbacks are installed only for the run and removed afterwards, so the job never calls
  // into this dialog outside it.
  m_job.SetCallbacks(BatchProgressCallback, BatchAbortCallback);
  m_run.Run();
  m_job.SetCallbacks(nullptr, nullptr);
  // EndModal is valid only for a modal dialog. When the dialog is shown without being modal, it is
  // hidden instead.
  if (IsModal())
    EndModal(wxID_OK);
  else
    Hide();
}

// Cancel and closing the window only ask the run to stop. The dialog itself closes when Run
// returns in ProcessFiles.
void CBatchProgressDialog::OnCancel() { m_run.RequestStop(); }

void CBatchProgressDialog::SetProgress(int done, int total) {
  if (total <= 0) return;
  // Gives the share of the current file's steps that is done. The 64-bit product keeps done *
  // kStepsPerFile from overflowing. For example, done=1 of total=4 adds a quarter of kStepsPerFile
  // to the steps of the finished files.
  const int part = static_cast<int>(static_cast<int64_t>(std::clamp(done, 0, total)) * kStepsPerFile / total);
  m_bar->SetValue(std::clamp(m_nFile * kStepsPerFile + part, 0, m_bar->GetRange()));
}

bool CBatchProgressDialog::Abort() {
  // A user abort turns into a stop request. The result is the stop flag, which Cancel may also
  // have set.
  if (CheckUserAbort()) m_run.RequestStop();
  return m_run.IsStopRequested();
}

void BatchProgressCallback(int done, int total) {
  if (g_pBatchProgressDlg) g_pBatchProgressDlg->SetProgress(done, total);
}

// With no dialog, the answer is true, so a job that runs without progress always stops.
bool BatchAbortCallback() { return g_pBatchProgressDlg ? g_pBatchProgressDlg->Abort() : true; }

// ---------------------------------------------------------------------------

CBatchScriptRename::CBatchScriptRename(wxWindow* parent, const std::string& name)
    : wxDialog(parent, 290, "Rename Batch Script"), m_strName(name), m_strOldName(name) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(new wxStaticText(this, wxID_ANY, "New name:"), 0, wxLEFT | wxRIGHT | wxTOP, 10);
  m_edit = new wxTextCtrl(this, IDC_RENAME_EDIT, Utf8(name), wxDefaultPosition, wxSize(280, -1));
  column->Add(m_edit, 0, wxEXPAND | wxALL, 10);
  column->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(column);
  Bind(wxEVT_BUTTON, &CBatchScriptRename::OnOK, this, wxID_OK);
  StartInTextField(*this, m_edit);
}

// Bound to wxID_OK, this handler replaces the default close. The dialog stays open until the name
// passes both checks.
void CBatchScriptRename::OnOK(wxCommandEvent&) {
  const std::string name = m_edit->GetValue().utf8_string();
  if (!IsValidBatchScriptName(name)) {
    // An empty name would lose the script; others would reach other settings.
    wxMessageBox("Please enter a script name that does not begin with '.' and has no '/', '\\' or control "
                 "characters.",
                 "Rename Batch Script", wxOK | wxICON_EXCLAMATION, this);
    return;
  }
  // Another script's name (in any letter case) would overwrite that script.
  if (const std::string taken = FindBatchScriptClash(name, m_strOldName); !taken.empty()) {
    wxMessageBox(Utf8(FormatBatchScriptClash(taken)), "Rename Batch Script", wxOK | wxICON_EXCLAMATION, this);
    return;
  }
  // m_strName changes only on success, so a cancelled dialog keeps the old name.
  m_strName = name;
  EndModal(wxID_OK);
}

// ---------------------------------------------------------------------------

CBatchWizard::CBatchWizard(wxWindow* parent, BatchSelection selection)
    : wxDialog(parent, 279, "Batch Processing Wizard", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_selection(std::move(selection)) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* left = new wxBoxSizer(wxVERTICAL);
  left->Add(new wxStaticText(this, wxID_ANY, "Batch scripts:"), 0, wxBOTTOM, 4);
  m_list = new wxListBox(this, IDC_SCRIPT_LIST, wxDefaultPosition, wxSize(200, 260));
  left->Add(m_list, 1, wxEXPAND);
  left->Add(new wxStaticText(this, IDC_SCRIPT_RUN_NOTE, "", wxDefaultPosition, wxSize(200, -1)), 0,
            wxEXPAND | wxTOP, 6);
  row->Add(left, 0, wxEXPAND | wxALL, 10);
  auto* middle = new wxBoxSizer(wxVERTICAL);
  middle->Add(new wxStaticText(this, wxID_ANY, "Settings of the selected script:"), 0, wxBOTTOM, 4);
  m_summary = new wxListCtrl(this, IDC_SCRIPT_SUMMARY, wxDefaultPosition, wxSize(400, 260),
                             wxLC_REPORT | wxLC_HRULES | wxLC_VRULES | wxLC_SINGLE_SEL);
  middle->Add(m_summary, 1, wxEXPAND);
  row->Add(middle, 1, wxEXPAND | wxTOP | wxBOTTOM, 10);
  auto* buttons = new wxBoxSizer(wxVERTICAL);
  // The buttons stack in this order, with Close pushed to the bottom by the spacer.
  const std::pair<int, const char*> commands[] = {
      {IDC_SCRIPT_RUN, "Run"},           {IDC_SCRIPT_NEW, "New..."},    {IDC_SCRIPT_EDIT, "Edit..."},
      {IDC_SCRIPT_COPY, "Copy"},         {IDC_SCRIPT_RENAME, "Rename..."}, {IDC_SCRIPT_DELETE, "Delete"},
  };
  for (auto [id, label] : commands) buttons->Add(new wxButton(this, id, label), 0, wxEXPAND | wxBOTTOM, 4);
  buttons->AddStretchSpacer();
  buttons->Add(new wxButton(this, wxID_CANCEL, "Close"), 0, wxEXPAND);
  row->Add(buttons, 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(row);

  InitSummaryColumns(m_summary);
  for (const std::string& name : ListBatchScripts()) m_list->Append(Utf8(name));
  // The first script starts selected, so the summary and the buttons have something to show.
  if (m_list->GetCount() > 0) m_list->SetSelection(0);

  m_list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { RefreshSelection(); });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnNew(); }, IDC_SCRIPT_NEW);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnEdit(); }, IDC_SCRIPT_EDIT);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCopy(); }, IDC_SCRIPT_COPY);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRename(); }, IDC_SCRIPT_RENAME);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); }, IDC_SCRIPT_DELETE);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRun(); }, IDC_SCRIPT_RUN);
  RefreshSelection();
  // Run is the default button: Return runs the chosen script. While there is
  // nothing to run the focus starts in the list of scripts, or on New...
  // when there is no script yet.
  StartOnDefaultButton(*this, IDC_SCRIPT_RUN);
  if (!FindWindow(IDC_SCRIPT_RUN)->IsEnabled()) {
    wxWindow* start = m_list->GetCount() > 0 ? static_cast<wxWindow*>(m_list) : FindWindow(IDC_SCRIPT_NEW);
    start->SetFocus();
    // The focus is set again once pending events have run, so it holds after the dialog is shown.
    CallAfter([start] { start->SetFocus(); });
  }
}

std::string CBatchWizard::SelectedName() const {
  const int selection = m_list->GetSelection();
  // Gives an empty string when no row is selected.
  return selection == wxNOT_FOUND ? std::string() : m_list->GetString(selection).utf8_string();
}

void CBatchWizard::AddAndSelect(const std::string& name) {
  m_list->SetSelection(m_list->Append(Utf8(name)));
}

// Reloads the selected script from its stored name to fill the summary. It enables the script
// buttons only when a row is selected, and Run only when there are also files to convert.
void CBatchWizard::RefreshSelection() {
  const std::string name = SelectedName();
  const bool selected = m_list->GetSelection() != wxNOT_FOUND;
  if (selected) {
    CBatchScript script;
    script.Load(name);
    FillSummary(m_summary, script);
  }
  for (int id : {IDC_SCRIPT_COPY, IDC_SCRIPT_EDIT, IDC_SCRIPT_RENAME, IDC_SCRIPT_DELETE}) FindWindow(id)->Enable(selected);
  FindWindow(IDC_SCRIPT_RUN)->Enable(selected && !m_selection.files.empty());
  auto* note = static_cast<wxStaticText*>(FindWindow(IDC_SCRIPT_RUN_NOTE));
  note->SetLabel(Utf8(FormatBatchRunNote(m_selection.files.size(), selected)));
  note->Wrap(200);
  Layout();
}

std::string FormatBatchRunNote(size_t files, bool scriptSelected) {
  // Picks the note by case. For example, 3 files with a script selected gives "Run converts the 3
  // selected files.", and 0 files always gives the no-files note, whatever is selected.
  if (files == 0) return "Run is not available: no files are selected. Select pictures in Browse first.";
  const std::string count = files == 1 ? "1 selected file" : std::to_string(files) + " selected files";
  if (!scriptSelected) return "Run is not available: choose a batch script (or make one with New...) for the " + count + ".";
  return "Run converts the " + count + ".";
}

bool CBatchWizard::RunScriptWizard(CBatchScript& script) {
  CBatchScriptWizard wizard(this, &script);
  const bool finished = wizard.RunModal();
  return finished;
}

void CBatchWizard::OnNew() {
  CBatchScript script;
  // The new script enters the list only when the wizard ends with Finish and the save succeeds.
  if (RunScriptWizard(script) && script.Save()) AddAndSelect(script.m_strName);
  RefreshSelection();
}

void CBatchWizard::OnEdit() {
  const int selection = m_list->GetSelection();
  if (selection == wxNOT_FOUND) return;
  const std::string oldName = SelectedName();
  CBatchScript script;
  script.Load(oldName);
  if (RunScriptWizard(script)) {
    // A name changed in the wizard removes the old stored script and renames the row in place, so
    // the list keeps its order.
    if (script.m_strName != oldName) {
      DeleteBatchScript(oldName);
      m_list->SetString(selection, Utf8(script.m_strName));
      m_list->SetSelection(selection);
    }
    script.Save();
  }
  RefreshSelection();
}

void CBatchWizard::OnCopy() {
  if (m_list->GetSelection() == wxNOT_FOUND) return;
  CBatchScript script;
  script.Load(SelectedName());
  // The copy gets a name made from the original's name and is saved as a separate script.
  script.m_strName = MakeBatchScriptCopyName(script.m_strName);
  if (script.Save()) AddAndSelect(script.m_strName);
  RefreshSelection();
}

void CBatchWizard::OnRename() {
  const int selection = m_list->GetSelection();
  if (selection == wxNOT_FOUND) return;
  const std::string oldName = SelectedName();
  std::string newName = oldName;
  CBatchScriptRename dialog(this, oldName);
  if (RunModalDialog(dialog) == wxID_OK) {
    newName = dialog.m_strName;
    CBatchScript script;
    script.Load(oldName);
    // The old stored script is deleted before the same settings are saved under the new name.
    DeleteBatchScript(oldName);
    script.m_strName = newName;
    script.Save();
    m_list->SetString(selection, Utf8(newName));
    m_list->SetSelection(selection);
  }
  RefreshSelection();
}

void CBatchWizard::OnDelete() {
  const int selection = m_list->GetSelection();
  if (selection == wxNOT_FOUND) return;
  const std::string name = SelectedName();
  if (!name.empty()) DeleteBatchScript(name);
  m_list->Delete(selection);
  // The row above the deleted one becomes selected. Deleting the first row leaves nothing
  // selected, which disables the script buttons.
  if (selection > 0) m_list->SetSelection(selection - 1);
  RefreshSelection();
}

void CBatchWizard::OnRun() {
  if (m_selection.files.empty() || m_list->GetSelection() == wxNOT_FOUND) return;
  CBatchScript script;
  // A script that fails to load ends the action without a message.
  if (!script.Load(SelectedName())) return;
  CImageConverter job;
  script.ApplyTo(job);
  if (m_selection.beforeRun) m_selection.beforeRun();
  BatchRunReport report;
  {
    CBatchProgressDialog progress(this, job, m_selection.files);
    if (m_beforeProgress) m_beforeProgress(progress);
    RunModalDialog(progress);
    report = progress.GetReport();
  }
  if (m_selection.afterRun) m_selection.afterRun();
  // What the run moved to the Trash, or what is otherwise gone, is no longer
  // there to convert: the list (and the count under it) holds what is.
  std::erase_if(m_selection.files, [](const std::string& path) {
    struct stat st {};
    // Only a missing path or a path through a non-directory drops the file; other lstat errors
    // keep it. lstat is used so a dangling symbolic link still counts as present.
    return ::lstat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
  });
  wxMessageBox(Utf8(FormatBatchRunReport(script.m_strName, report)), kBatchResultsCaption,
               wxOK | wxICON_INFORMATION, this);
  RefreshSelection();
}

// Opens the manager for the given selection and returns when it closes.
void RunBatchWizard(wxWindow* parent, BatchSelection selection) {
  CBatchWizard wizard(parent, std::move(selection));
  RunModalDialog(wizard);
}
