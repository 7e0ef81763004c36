#include "shell/SingleInstanceApp.h"

#include <wx/modalhook.h>

#include "base/StatusStack.h"
#include "platform/InstanceChannel.h"
#include "shell/WorkGuard.h"

namespace {

std::unique_ptr<CInstanceChannel>& Channel() {
  static std::unique_ptr<CInstanceChannel> channel;
  return channel;
}

void PublishActivity();

// Counts the modal dialogs that are up: a forwarded line waits until they end.
class CModalCounter : public wxModalDialogHook {
 public:
  int count = 0;
  bool registered = false;

 protected:
  int Enter(wxDialog*) override {
    ++count;
    PublishActivity();
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {
    --count;
    PublishActivity();
  }
};

CModalCounter& ModalCounter() {
  static CModalCounter counter;
  return counter;
}

// Files being opened (of the start or of a line handed over), and whether
// the main window was published.
bool g_openingFiles = false;
bool g_published = false;

// Tells the channel what this instance is doing, for a later start that
// waits for it: a dialog first (it holds everything back), then the files
// being opened, a long operation, the start-up, else idle.
void PublishActivity() {
  if (!Channel() || !Channel()->IsFirstInstance()) return;
  InstanceActivity activity = InstanceActivity::Idle;
  if (ModalCounter().count > 0)
    activity = InstanceActivity::Dialog;
  else if (g_openingFiles)
    activity = InstanceActivity::OpeningFiles;
  else if (GetStatusDepth() > 0)
    activity = InstanceActivity::Busy;
  else if (!g_published)
    activity = InstanceActivity::Starting;
  if (Channel()->GetActivity() != activity) Channel()->SetActivity(activity);
}

// How often the first instance looks for a forwarded line.
constexpr int kInstanceTimerMs = 100;

}  // namespace

CSingleInstanceApp::CSingleInstanceApp() {
  m_instanceTimer.Bind(wxEVT_TIMER, &CSingleInstanceApp::OnInstanceTimer, this);
}

CSingleInstanceApp::~CSingleInstanceApp() {
  m_instanceTimer.Stop();
  Channel().reset();
}

bool CSingleInstanceApp::TakeForwardedNames(const std::string& namesFile, std::vector<std::string>& args,
                                            std::string& error) const {
  if (!Channel()) {
    error = namesFile + ": no other start of the program hands anything over";
    return false;
  }
  return Channel()->TakeForwardedNames(namesFile, args, error);
}

void CSingleInstanceApp::SetChannel(std::unique_ptr<CInstanceChannel> channel) { Channel() = std::move(channel); }

bool CSingleInstanceApp::IsFirstInstance() const { return !Channel() || Channel()->IsFirstInstance(); }

namespace {

void RegisterModalCounter() {
  if (ModalCounter().registered) return;
  ModalCounter().Register();
  ModalCounter().registered = true;
}

}  // namespace

void CSingleInstanceApp::SetOpeningFiles(bool opening) {
  // A dialog shown while the files of the start open is counted too.
  if (Channel()) RegisterModalCounter();
  g_openingFiles = opening;
  PublishActivity();
}

void CSingleInstanceApp::PublishInstanceWindow() {
  if (!Channel()) return;
  RegisterModalCounter();
  g_published = true;
  PublishActivity();
  Channel()->SetWindow(1);
  Channel()->SetReady(1);
  m_instanceTimer.Start(kInstanceTimerMs);
}

void CSingleInstanceApp::ClearInstanceWindow() {
  if (Channel()) Channel()->SetWindow(0);
}

void CSingleInstanceApp::OnInstanceTimer(wxTimerEvent&) {
  // A line is handled only at the top of the event loop: not inside a long
  // operation's event pump nor while a modal dialog runs (the sender waits).
  PublishActivity();
  if (!Channel() || GetStatusDepth() > 0 || ModalCounter().count > 0) return;
  std::string line;
  if (!Channel()->PollCommandLine(line)) return;
  m_instanceTimer.Stop();  // no second line while this one is handled
  SetOpeningFiles(true);
  OnInstanceCommandLine(line);
  SetOpeningFiles(false);
  if (Channel()) {
    Channel()->SetReady(1);
    if (Channel()->GetWindow() != 0) m_instanceTimer.Start(kInstanceTimerMs);
  }
}

int CSingleInstanceApp::OnExit() {
  m_instanceTimer.Stop();
  if (Channel()) {
    if (ModalCounter().registered) {
      ModalCounter().Unregister();
      ModalCounter().registered = false;
    }
    Channel()->Close();
  }
  return wxApp::OnExit();
}

bool CSingleInstanceApp::OnExceptionInMainLoop() {
  return TellEscapedOutOfMemory() || wxApp::OnExceptionInMainLoop();
}
