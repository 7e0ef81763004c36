/*
 * Toolkit-side helpers of the shell: the Trash icon, the folder chooser, updating and showing
 * pop-up menus through the main frame, the assertion handler, the save-changes question, finding
 * and opening the Readme, and the session's print settings. OpenReadme reads a function-local open
 * function that SetOpenDocumentFunction replaces; when none is set the desktop opens the file. The
 * print settings are likewise one function-local static, created on the first call.
 */
#include "shell/ShellFunctions.h"

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/cmndata.h>
#include <wx/dirdlg.h>
#include <wx/docview.h>
#include <wx/msgdlg.h>

#include <cstdio>
#include <memory>
#include <filesystem>
#include <system_error>
#include <wx/utils.h>

#include "base/MessageReport.h"
#include "base/ShownName.h"
#include "platform/ProgramLauncher.h"

#include "resources/MenuResources.h"
#include "shell/ImageFileDialog.h"
#include "shell/MainFrame.h"
#include "shell/PathText.h"

wxIcon GetRecycleBinIcon() { return wxArtProvider::GetIcon("user-trash", wxART_OTHER, wxSize(32, 32)); }

bool BrowseForFolder(wxWindow* owner, const std::string& title, std::string& folder) {
  // A folder not made yet (an album's) starts the chooser where it will be.
  const std::string start = ExistingStartFolder(folder);
  // The toolkit's strings lose a path that is not UTF-8: the chooser starts
  // in the folder and hands it over by its bytes.
  wxDirDialog dialog(owner, wxString::FromUTF8(title), ChooserFolderArgument(start),
                     wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  // When the start folder cannot be passed as the dialog's argument (it comes back empty),
  // ShowChooserFolder is used to put the chooser there instead.
  if (!start.empty() && ChooserFolderArgument(start).empty()) ShowChooserFolder(dialog, start);
  EndChooserTimersWithIt(dialog);
  if (dialog.ShowModal() != wxID_OK) return false;
  const std::string chosen = ChosenFolder(dialog);
  // An OK without a path reports an error and leaves folder as it was, as Cancel does.
  if (chosen.empty()) {
    ReportMessage(MESSAGE_ERROR, "The folder dialog did not hand over a path for the chosen folder; the folder was "
                                 "not changed.");
    return false;
  }
  folder = chosen;
  return true;
}

void UpdatePopupMenu(wxMenu* menu, wxWindow* target) {
  if (!menu || !target) return;
  // Separators are skipped and submenus are walked recursively, so nested items get the same
  // update as top-level ones.
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (item->IsSeparator()) continue;
    if (wxMenu* sub = item->GetSubMenu()) {
      UpdatePopupMenu(sub, target);
      continue;
    }
    wxUpdateUIEvent event(item->GetId());
    event.SetEventObject(menu);
    // Only what a handler set is applied; a check state is applied only to checkable items, and an
    // item with no handler at all is disabled.
    if (target->GetEventHandler()->ProcessEvent(event)) {
      if (event.GetSetEnabled()) item->Enable(event.GetEnabled());
      if (event.GetSetChecked() && item->IsCheckable()) item->Check(event.GetChecked());
      if (event.GetSetText()) item->SetItemLabel(event.GetText());
    } else {
      item->Enable(false);
    }
  }
}

void TrackPopupMenuResource(int resourceId, int x, int y) {
  if (!g_pMainFrame) return;
  // The menu is owned here and destroyed once PopupMenu returns; without a main frame or a
  // resource nothing is shown.
  std::unique_ptr<wxMenu> menu(CreatePopupMenuResource(resourceId));
  if (!menu) return;
  UpdatePopupMenu(menu.get(), g_pMainFrame);
  // PopupMenu takes client coordinates, so the screen point is converted to the frame's client
  // area first.
  g_pMainFrame->PopupMenu(menu.get(), g_pMainFrame->ScreenToClient(wxPoint(x, y)));
}

std::string FormatAssertion(const std::string& file, int line, const std::string& function,
                            const std::string& condition, const std::string& message) {
  std::string text = "Toolkit assertion failed in " + (function.empty() ? std::string("?") : function) + "() (" +
                     file + ":" + std::to_string(line) + "): " + condition;
  if (!message.empty()) text += ": " + message;
  return text;
}

void InstallLoggingAssertHandler() {
  wxSetAssertHandler([](const wxString& file, int line, const wxString& function, const wxString& condition,
                        const wxString& message) {
    // An assertion raised while one is being reported is only printed.
    static bool s_reporting = false;
    const std::string text = FormatAssertion(file.utf8_string(), line, function.utf8_string(),
                                             condition.utf8_string(), message.utf8_string());
    std::fprintf(stderr, "pictoravell: %s\n", text.c_str());
    // The text always goes to stderr first; if ReportMessage raises an assertion itself, the
    // nested call returns here instead of recursing.
    if (s_reporting) return;
    s_reporting = true;
    ReportMessage(MESSAGE_WARNING, text);
    s_reporting = false;
  });
}

int AskSaveChanges(wxDocument* doc) {
  // The question is asked over the document it is about: its tab comes to
  // the front first (Close All and Exit ask about each changed document in
  // turn, and several may have the same name).
  if (g_pMainFrame) g_pMainFrame->ActivateDocument(doc);
  const std::string name = ShortShownName(doc->GetUserReadableName().utf8_string());
  // The message box's result is returned as is.
  return wxMessageBox(wxString::Format(_("Do you want to save changes to %s?"), wxString::FromUTF8(name)),
                      wxTheApp->GetAppDisplayName(), wxYES_NO | wxCANCEL | wxICON_QUESTION | wxCENTRE,
                      doc->GetDocumentWindow());
}

namespace {

std::function<bool(const std::string&)>& OpenDocumentFunction() {
  // Empty until SetOpenDocumentFunction sets it; OpenReadme then falls back to the desktop.
  static std::function<bool(const std::string&)> open;
  return open;
}

}  // namespace

void SetOpenDocumentFunction(std::function<bool(const std::string&)> open) { OpenDocumentFunction() = std::move(open); }

std::string GetReadmePath() {
  std::error_code ec;
  // Uses the error-code overloads so a missing /proc entry or file yields an empty path instead of
  // an exception.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  // Beside the program in a build; under share/doc once installed.
  for (const std::filesystem::path& readme :
       {program.parent_path() / "Readme.txt", program.parent_path().parent_path() / "share/doc/pictoravell/Readme.txt"})
    if (std::filesystem::is_regular_file(readme, ec)) return readme.lexically_normal().string();
  return {};
}

bool OpenReadme() {
  const std::string path = GetReadmePath();
  if (path.empty()) {
    ReportMessage(MESSAGE_ERROR, "The Readme file (Readme.txt) is not in the program's folder.");
    return false;
  }
  // With no open function set, the desktop opener is used and reports its own failures; only a
  // failure of the set function is reported here.
  if (!OpenDocumentFunction()) return OpenWithDesktop(path, ShownName(path));  // says its own failures
  const bool opened = OpenDocumentFunction()(path);
  if (!opened) ReportMessage(MESSAGE_ERROR, "Failed to open " + ShownName(path) + ".");
  return opened;
}

wxPrintData& GetProgramPrintData() {
  static wxPrintData data;
  return data;
}
