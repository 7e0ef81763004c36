#include "output/SharingCommands.h"

#include <wx/msgdlg.h>
#include <wx/timer.h>

#include "base/MessageReport.h"
#include "base/ShownName.h"
#include "output/EmailDialog.h"
#include "platform/PathFunctions.h"
#include "resources/Strings.h"
#include "shell/ModalDialog.h"
#include "shell/ProgressDialog.h"

namespace {

// The result in a message box owned by the window the command came from,
// and as a line of the message pane. None published is an exclamation, all
// published whole information; a result with failures, pictures read only in
// part or an index page that could not be written names them and is an
// exclamation too.
void ShowResult(wxWindow* parent, int published, const std::vector<std::string>& failed,
                const std::vector<PARTIAL_PICTURE>& partial, const std::string& pageError,
                const std::string& folder = {}) {
  const bool success = published > 0 && failed.empty() && partial.empty() && pageError.empty();
  const std::string text = PublishResultText(published, failed, partial, pageError, folder);
  ReportMessage(success ? MESSAGE_INFO : MESSAGE_WARNING, text);
  wxMessageBox(wxString::FromUTF8(text), kProductName, wxOK | (success ? wxICON_INFORMATION : wxICON_EXCLAMATION),
               parent);
}

// Watches one xdg-email run and deletes itself when it ends.
class CMailWatch : public wxTimer {
 public:
  CMailWatch() { Start(200); }
  CMailHandOff m_handOff;
  void Notify() override {
    int code = 0;
    if (!m_handOff.Poll(&code)) return;
    Stop();
    if (const std::string text = MailFailureText(code, m_handOff.Errors()); !text.empty())
      ReportMessage(MESSAGE_ERROR, text);
    delete this;
  }
};

}  // namespace

bool GenerateHtmlAlbum(wxWindow* parent, const std::vector<std::string>& paths, const HTML_ALBUM_OPTIONS& options,
                       HTML_ALBUM_RESULT* out) {
  if (paths.empty()) return false;
  HTML_ALBUM_RESULT result;
  bool ok;
  {
    CProgressDialog progress(parent);
    progress.Start("Generating thumbnail images...");
    ok = RunHtmlAlbum(paths, options, result, [&](const std::string& m) { progress.SetMessage(m); },
                      CheckDialogAbort, ReportDialogProgress);
    progress.Stop();
  }
  if (ok) {
    // The album is a folder on this machine: the result says where it was written.
    ShowResult(parent, result.nPublished, result.failed, result.partial, result.strPageError, options.strFolder);
    // The opener says its own failure, with its cause.
    if (result.bIndexWritten) OpenWithDesktop(result.strIndexPath, "the album page " + ShownName(result.strIndexPath));
  } else if (!result.strError.empty()) {
    // Stopped before any picture (a folder that cannot be made or written,
    // an index page name that is refused): the album's result box gives the
    // cause.
    wxMessageBox(wxString::FromUTF8(result.strError), kProductName, wxOK | wxICON_ERROR, parent);
  }
  if (out) *out = result;
  return ok;
}

bool PublishPicturesToWeb(wxWindow* parent, const std::vector<std::string>& paths,
                          const WEB_PUBLISH_OPTIONS& options, WEB_PUBLISH_RESULT* out) {
  if (paths.empty()) return false;
  WEB_PUBLISH_RESULT result;
  {
    CProgressDialog progress(parent);
    progress.Start("");
    RunWebPublish(paths, options, result, [&](const std::string& m) { progress.SetMessage(m); }, CheckDialogAbort,
                  ReportDialogProgress);
    progress.Stop();
  }
  if (result.bCompleted)
    ShowResult(parent, result.nPublished, result.failed, result.partial, result.strPageError);
  else if (!result.strError.empty())
    wxMessageBox(wxString::FromUTF8(result.strError), kProductName, wxOK | wxICON_ERROR, parent);
  if (out) *out = result;
  return result.bCompleted;
}

bool EmailPictures(wxWindow* parent, const std::vector<std::string>& paths, const SHARING_FILE_OPTIONS& options) {
  if (paths.empty()) return false;
  std::vector<std::string> files;
  bool cancelled = false;
  std::string sendFolder;
  {
    CProgressDialog progress(parent);
    progress.Start("Preparing to email pictures...");
    files = PrepareEmailAttachments(paths, options, CheckDialogAbort, ReportDialogProgress, &cancelled, &sendFolder);
    progress.Stop();
  }
  if (files.empty() || cancelled) {
    if (!sendFolder.empty()) EmptyFolder(sendFolder, true);
    return false;
  }
  auto* watch = new CMailWatch;
  // No client has the files unless xdg-email starts: only then do they stay.
  if (!watch->m_handOff.Start(files)) {
    EmptyFolder(sendFolder, true);
    delete watch;
    ReportMessage(MESSAGE_ERROR, kEmailLoadFailedText);
    return false;
  }
  return true;
}

bool SendEmailCommand(wxWindow* parent, const std::vector<std::string>& paths) {
  if (paths.empty()) return false;
  SHARING_FILE_OPTIONS options;
  {
    CEmailDialog dialog(parent);
    if (RunModalDialog(dialog) != wxID_OK) return false;
    options = dialog.GetOptions();
  }
  return EmailPictures(parent, paths, options);
}
