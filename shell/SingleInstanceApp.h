#pragma once
// The application base that owns the single-instance channel. main() opens
// the channel before the toolkit starts (a later instance forwards its
// command line and ends without opening a display) and hands it over here;
// the first instance publishes its main window at the end of its start-up
// and from then on answers forwarded command lines from its event loop.

#include <wx/app.h>
#include <wx/timer.h>

#include <memory>
#include <string>
#include <vector>

class CInstanceChannel;

class CSingleInstanceApp : public wxApp {
 public:
  CSingleInstanceApp();
  ~CSingleInstanceApp() override;

  // Given by main() before the application starts; null runs without a channel.
  static void SetChannel(std::unique_ptr<CInstanceChannel> channel);
  // True without a channel (the program then runs on its own).
  bool IsFirstInstance() const;
  // Marks the main window present and the instance ready; starts answering.
  void PublishInstanceWindow();
  // Says (to a later start that waits) that the files of the start or of a
  // forwarded line are being opened; a line handed over is marked so here.
  void SetOpeningFiles(bool opening);
  // Takes the main window out of the channel (the frame is being destroyed).
  void ClearInstanceWindow();

  // A command line forwarded by a later instance; the default does nothing.
  virtual void OnInstanceCommandLine(const std::string& commandLine) {}
  // Reads and removes a file of names a later instance handed over with its
  // line (CInstanceChannel::TakeForwardedNames); false with the cause in
  // error, also without a channel.
  bool TakeForwardedNames(const std::string& namesFile, std::vector<std::string>& args, std::string& error) const;

  int OnExit() override;
  // Memory running out in an event handler outside the command tables
  // (painting, the mouse, idle and timer callbacks) is told and the program
  // goes on (TellEscapedOutOfMemory, shell/WorkGuard.h).
  bool OnExceptionInMainLoop() override;

 private:
  void OnInstanceTimer(wxTimerEvent& event);
  wxTimer m_instanceTimer;
};
