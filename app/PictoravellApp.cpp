#include "app/PictoravellApp.h"

#include <dlfcn.h>
#include <glib-object.h>
#include <unistd.h>
#include <wx/docview.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <utility>
#include <vector>

#include "base/MessageReport.h"
#include "base/Profile.h"
#include "base/ResultText.h"
#include "base/ShownName.h"
#include "base/StatusStack.h"
#include "app/OrganizeHooks.h"
#include "output/core/EmailPictures.h"
#include "browser/OrganizeBrowserView.h"
#include "editor/PictoravellDoc.h"
#include "editor/PictoravellView.h"
#include "output/PrintPreview.h"
#include "output/SlideShowWnd.h"
#include "platform/CommandLineSplitter.h"
#include "platform/InstanceChannel.h"
#include "platform/RecentFileList.h"
#include "platform/WindowPlacement.h"
#include "resources/Strings.h"
#include "shell/FileConfigProfileStore.h"
#include "shell/MainFrame.h"
#include "shell/MainStatusBar.h"
#include "shell/ShellFunctions.h"

namespace {

std::vector<std::string>& StartUpArguments() {
  static std::vector<std::string> args;
  return args;
}

// Appends a line to the file named by $PICTORAVELL_OPEN_LOG, when set: a
// record of the documents opened and the command lines handled, for
// diagnosing start-up and hand-over.
void LogLine(const std::string& line) {
  const char* path = std::getenv("PICTORAVELL_OPEN_LOG");
  if (!path || !*path) return;
  std::ofstream out(path, std::ios::app);
  out << line << '\n';
}

}  // namespace

void CPictoravellApp::SetStartUpArguments(std::vector<std::string> args) { StartUpArguments() = std::move(args); }

CPictoravellApp::CPictoravellApp() {
  BindCommands();
  Bind(wxEVT_IDLE, &CPictoravellApp::OnIdleClearReadout, this);
}

CPictoravellApp::~CPictoravellApp() {
  if (g_pRecentFileList == m_recentFiles.get()) g_pRecentFileList = nullptr;
}

bool CPictoravellApp::OnInit() {
  // A later instance has handed its command line over in main() already.
  if (!IsFirstInstance()) return false;
  // A failed toolkit assertion is logged and the program goes on.
  InstallLoggingAssertHandler();
  SetAppName("pictoravell");
  SetAppDisplayName(kProductName);
  SetVendorName(kCompanyName);
  InstallProfileStore(MakeFileConfigProfileStore());
  // Attachments of earlier sends that no mail client can still be reading go.
  RemoveOldEmailSends();
  m_pump.Install();
  m_fileHost = std::make_unique<CScopedDialogImageFileHost>();
  // F10 is one of the program's commands (Best Fit on Screen), not the key
  // that opens the menu bar.
  // The toolkit (GTK, under wx) is looked up where it is already loaded.
  using SettingsFunction = void* (*)();
  if (auto getSettings = reinterpret_cast<SettingsFunction>(dlsym(RTLD_DEFAULT, "gtk_settings_get_default")))
    if (void* settings = getSettings()) g_object_set(settings, "gtk-menu-bar-accel", "", nullptr);

  m_bAutoPlay = GetProfileInt("General", "Auto Play", m_bAutoPlay);
  g_bAutoPlay = m_bAutoPlay;
  const int recentCount = GetProfileInt("General", "MRU File List", 10);
  g_bDisplayComments = GetProfileInt("General", "Display Comments", 1);
  if (recentCount != 0) CreateRecentFileList(recentCount);

  m_docManager = new wxDocManager;
  RegisterImageDocumentTemplate(m_docManager);
  SetFullScreenPlayer(PlayAnimationFullScreen);
  CMainFrame::SetOpenFolderCallback([this](const std::string& folder) { DoFileOpen(folder); });
  CMainFrame::SetOpenFileCallback([this](const std::string& path) { return OpenDocumentFile(path); });
  InstallOrganizeHooks([this](const std::string& path) { return OpenDocumentFile(path); });
  COrganizeView::SetContentFactory([](wxWindow* parent) -> IBrowseContent* { return new COrganizeBrowserView(parent); });
  CPtPreviewView::SetContentFactory(
      [](wxWindow* parent, CMainFrame& frame) -> IPreviewContent* { return new CPrintPreviewWnd(parent, frame); });
  auto* frame = new CMainFrame(m_docManager);
  frame->SetTitle(kProductName);
  SetTopWindow(frame);

  WINDOWPLACEMENT placement;
  if (ReadWindowPlacement("Main Frame", "Placement", placement))
    frame->ApplyPlacement(placement);
  else
    frame->CentreOnFirstStart();
  frame->Show();

  // Each argument by itself, by its bytes; a file that cannot be opened, or
  // an argument that is neither an option nor a file, is reported and the
  // others still open.
  std::vector<std::string> args = StartUpArguments();
  if (args.empty())
    for (int i = 0; i < argc; ++i) args.push_back(argv[i].utf8_string());
  if (!args.empty()) args.erase(args.begin());  // the program itself
  const std::vector<COMMAND_ARGUMENT> classified = ClassifyArguments(args, NamesAFile);
  CBatchedRepaint repaint(classified.size() > 1 ? frame : nullptr, &m_pump);
  SetOpeningFiles(!classified.empty());
  for (std::size_t i = 0; i < classified.size(); ++i) {
    repaint.Step();
    if (classified[i].kind == ARGUMENT_KIND::UnknownOption)
      ReportUnknownOption(classified[i].text, true);
    else
      RunStartUpArgument(classified[i].text, i + 1 == classified.size());
  }
  SetOpeningFiles(false);

  PublishInstanceWindow();
  LogLine("ready");
  WriteProfileInt("General", "Usage", GetProfileInt("General", "Usage", 0) + 1);

  if (const char* ms = std::getenv("PICTORAVELL_EXIT_AFTER_MS"); ms && std::atoi(ms) > 0) {
    m_exitTimer = std::make_unique<wxTimer>();
    m_exitTimer->Bind(wxEVT_TIMER, [](wxTimerEvent&) {
      if (g_pMainFrame) g_pMainFrame->Close(true);
    });
    m_exitTimer->StartOnce(std::atoi(ms));
  }
  return true;
}

int CPictoravellApp::OnExit() {
  m_exitTimer.reset();
  m_fileHost.reset();
  if (m_recentFiles) m_recentFiles->WriteList();
  if (g_pRecentFileList == m_recentFiles.get()) g_pRecentFileList = nullptr;
  m_recentFiles.reset();
  delete m_docManager;
  m_docManager = nullptr;
  Profile().Flush();
  InstallProfileStore(nullptr);
  return CSingleInstanceApp::OnExit();
}

void CPictoravellApp::CreateRecentFileList(int size) {
  m_recentFiles = std::make_unique<CRecentFileList>("Recent File List", "File%d", size, 30);
  m_recentFiles->ReadList();
  m_recentFiles->SetEmptyText(kRecentFileEmptyText);
  g_pRecentFileList = m_recentFiles.get();
}

void CPictoravellApp::ApplyGeneralSettings(int recentFileCount, int autoPlay) {
  recentFileCount = std::clamp(recentFileCount, 0, CRecentFileList::kMaxSize);
  m_bAutoPlay = autoPlay;
  g_bAutoPlay = autoPlay;
  WriteProfileInt("General", "MRU File List", recentFileCount);
  WriteProfileInt("General", "Auto Play", autoPlay);
  g_pRecentFileList = nullptr;
  if (!m_recentFiles) {
    if (recentFileCount != 0) CreateRecentFileList(recentFileCount);
  } else {
    m_recentFiles = ResizeRecentFileList(std::move(m_recentFiles), recentFileCount);
    g_pRecentFileList = m_recentFiles.get();
  }
}

bool CPictoravellApp::RunCommandLineArgument(const std::string& argument, bool last) {
  (void)last;
  if (argument.empty()) return true;
  return OpenDocumentFile(argument);
}

void CPictoravellApp::ReportUnknownOption(const std::string& argument, bool toStandardError) {
  const std::string text = "\"" + argument + "\" is no option of " + std::string(kProductName) +
                           ", and no file of that name was found (" + std::strerror(ENOENT) +
                           "). To open a file whose name starts with '-', put -- before it.";
  ReportMessage(MESSAGE_ERROR, text);
  LogLine("message " + text);
  if (toStandardError) std::fprintf(stderr, "pictoravell: %s\n", text.c_str());
}

void CPictoravellApp::RunStartUpArgument(const std::string& argument, bool last) {
  bool opened;
  std::vector<std::pair<int, std::string>> messages;
  {
    CMessageCapture capture;
    opened = RunCommandLineArgument(argument, last);
    messages = std::move(capture.messages);
  }
  if (!opened && messages.empty())
    messages.emplace_back(MESSAGE_ERROR, "Failed to open " + ShortShownName(argument, kShortPathCharacters) +
                                             ": the file cannot be read.");
  // What went wrong goes to the message pane and, as the program was
  // started from a command line, to its standard error too; each error
  // names the file (a reader's own message may not), a long name shortened
  // in the middle as the document's messages shorten it.
  const std::string fileName = std::filesystem::path(argument).filename().string();
  const std::string name = ShownName(fileName), shortName = ShortShownName(fileName);
  for (auto& [level, text] : messages) {
    const bool named = text.find(name) != std::string::npos || text.find(shortName) != std::string::npos;
    if (level == MESSAGE_ERROR && !named)
      text = "Failed to open " + ShortShownName(argument, kShortPathCharacters) + ": " + text;
    ReportMessage(level, text);
    if (level == MESSAGE_ERROR) std::fprintf(stderr, "pictoravell: %s\n", text.c_str());
  }
}

bool CPictoravellApp::OpenDocumentFile(const std::string& path) {
  std::error_code ec;
  std::string full = std::filesystem::absolute(path, ec).lexically_normal().string();
  if (ec) full = path;
  LogLine("open " + full);
  if (access(full.c_str(), R_OK) != 0) {
    ReportMessage(MESSAGE_ERROR,
                  "Failed to open " + ShortShownName(full, kShortPathCharacters) + ": " + GetSystemErrorText(errno) + ".");
    LogLine("failed " + full);
    return false;
  }
  if (g_pMainFrame) g_pMainFrame->SetMode(MODE_VIEW_EDIT);
  if (!OpenImageDocument(full)) {
    LogLine("failed " + full);
    return false;
  }
  m_openedFiles.push_back(full);
  LogLine("opened " + full);
  return true;
}

bool CPictoravellApp::NewDocument(NEW_DOCUMENT_KIND kind) { return NewImageDocument(kind) != nullptr; }

void CPictoravellApp::OnInstanceCommandLine(const std::string& commandLine) {
  LogLine("line " + commandLine);
  if (CMainFrame* frame = g_pMainFrame) {
    frame->ComeForwardForHandOver();
    frame->SetMode(MODE_VIEW_EDIT);
  }
  CCommandLineSplitter split(commandLine);
  std::vector<std::string> args;
  if (split.GetCount() > 1) args.assign(split.Arguments().begin() + 1, split.Arguments().end());
  // A line too long for the channel came as a file of names.
  if (args.size() == 2 && args[0] == kForwardedNamesOption) {
    const std::string namesFile = args[1];
    std::string error;
    if (!TakeForwardedNames(namesFile, args, error)) {
      const std::string text = "The files another start of " + std::string(kProductName) +
                               " handed over cannot be read: " + error;
      ReportMessage(MESSAGE_ERROR, text);
      LogLine("message " + text);
      return;
    }
    LogLine("names " + std::to_string(args.size()));
  }
  // The sender made every file absolute: what starts with '-' here is an
  // option, never a name in this process's folder.
  const std::vector<COMMAND_ARGUMENT> classified = ClassifyArguments(args, nullptr);
  // Many files at once: the frame is drawn a few times a second while they
  // open rather than several times for each one, which would cost more with
  // every document the tab row and the Documents page hold.
  CBatchedRepaint repaint(classified.size() > 1 ? g_pMainFrame : nullptr, &m_pump);
  for (std::size_t i = 0; i < classified.size(); ++i) {
    if (!g_pMainFrame) break;
    repaint.Step();
    if (classified[i].kind == ARGUMENT_KIND::UnknownOption) {
      ReportUnknownOption(classified[i].text, false);
      continue;
    }
    if (RunCommandLineArgument(classified[i].text, i + 1 == classified.size())) continue;
    // A file that fails stops the rest of its line; the files left are named.
    std::vector<std::string> left;
    for (std::size_t j = i + 1; j < classified.size(); ++j)
      if (classified[j].kind == ARGUMENT_KIND::File) left.push_back(classified[j].text);
    if (!left.empty()) {
      std::string text = "After " + classified[i].text + " failed, " + std::to_string(left.size()) +
                         (left.size() == 1 ? " more file was" : " more files were") + " not opened: ";
      for (std::size_t j = 0; j < left.size() && j < 5; ++j) text += (j ? ", " : "") + left[j];
      if (left.size() > 5) text += ", ...";
      ReportMessage(MESSAGE_WARNING, text);
      LogLine("message " + text);
    }
    break;
  }
}

void CPictoravellApp::DoFileOpen(const std::string& startFolder) {
  RunFileOpen(startFolder, [this](const std::string& path) { return OpenDocumentFile(path); });
}

void CPictoravellApp::UpdateAllDocumentViews(int hint) {
  if (!m_docManager) return;
  CViewUpdateHint hintObject(hint);
  for (auto* node = m_docManager->GetDocuments().GetFirst(); node; node = node->GetNext())
    if (auto* doc = static_cast<wxDocument*>(node->GetData())) doc->UpdateAllViews(nullptr, &hintObject);
}

void CPictoravellApp::OnIdleClearReadout(wxIdleEvent& event) {
  event.Skip();
  ClearStatusPixelInfoOutsideImageViews();
}
