#pragma once
// E-mail of pictures without windows: the pictures converted into "Email
// Temp" under the user's cache folder, one file per picture under its own
// name (in the form xdg-email carries whole, see CarriedFileTitle), then
// handed to the desktop's mail client with xdg-email (one --attach per file,
// started from an argument list, never through a shell).
// Each send converts into a folder of its own there (`send-XXXXXX`), which
// records the copy of the program that made it. xdg-email may return before
// the client has read anything (it hands the message to the desktop's
// opener), and a client may read the files as late as when the message is
// sent: a send's folder therefore stays after its hand-off, after the
// program ends, and across later starts and sends; it goes only when it is
// a day old and the copy that made it no longer runs.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/JobCallbacks.h"
#include "output/core/SharingCommon.h"

extern const char* const kEmailSection;  // "Email Options"
extern const char* const kEmailLoadFailedText;  // "Unable to load mail system support."
extern const char* const kEmailSendFailedText;  // "Send Mail failed to send message."

// Where the sends' folders go: $XDG_CACHE_HOME/pictoravell/Email Temp/, or,
// when xdg-email could not hand that path to every client whole (its real
// path, links resolved, holds a ',', a '\'', a '\\' or bytes that are not
// UTF-8: see IsCarriedPath), $XDG_RUNTIME_DIR/pictoravell/Email Temp/, else
// $TMPDIR (or /tmp)/pictoravell-UID/Email Temp/ (a folder of this user's
// alone); the cache's when none is carried (a send then says so).
std::string GetEmailTempFolder();
// How old a send's folder must be before it may go.
constexpr int64_t kEmailSendKeepSeconds = 24 * 60 * 60;
// Removes what earlier sends left that no client can still need: each entry
// of "Email Temp" (in each of the places above) last changed `oldSeconds`
// ago or more, except a send's folder whose copy of the program still runs.
// Nothing is followed: a link goes as a link (one in the place of "Email
// Temp" too). Called at start-up and before each send.
void RemoveOldEmailSends(int64_t oldSeconds = kEmailSendKeepSeconds);
// Records `owner` (its process id and start time) as the copy that made a
// send's folder; false when the record cannot be written.
bool MarkSendFolderOwner(const std::string& folder, pid_t owner);

// Whether the command can be offered: xdg-email is on PATH (asked once and
// remembered; `refresh` asks again).
bool IsMailClientAvailable(bool refresh = false);

// Converts the pictures into a new folder of this send's own under "Email
// Temp" (sendFolder, optional, gets it; with a trailing '/') with the file
// options; returns the files written, in order (pictures that fail are left
// out with the converter's message; a folder that cannot be made is said).
// `cancel` is polled between pictures.
std::vector<std::string> PrepareEmailAttachments(const std::vector<std::string>& paths,
                                                 const SHARING_FILE_OPTIONS& options, CANCELPROC cancel,
                                                 PROGRESSPROC progress, bool* cancelled = nullptr,
                                                 std::string* sendFolder = nullptr);

// The argument list handed over: xdg-email --utf8 --attach F1 --attach F2 ...
std::vector<std::string> MakeMailArguments(const std::vector<std::string>& files);

// The message for xdg-email's exit code: empty for 0, the send failure for
// any other code, the load failure for -1 (not started).
std::string MailExitMessage(int exitCode);
// The same for a hand-off that failed, with its cause (HelperFailureCause of
// the exit code and what xdg-email wrote on stderr).
std::string MailFailureText(int exitCode, const std::string& errors);

// The hand-off: starts xdg-email (its stderr kept off the program's) and
// lets the caller poll for its end (the window stays responsive meanwhile).
// The send's files stay when it ends (see above).
class CMailHandOff {
 public:
  CMailHandOff() = default;
  ~CMailHandOff();
  CMailHandOff(const CMailHandOff&) = delete;
  CMailHandOff& operator=(const CMailHandOff&) = delete;
  // False (with nothing started) when xdg-email cannot be started.
  bool Start(const std::vector<std::string>& files);
  bool Running() const { return m_run.Running(); }
  // True once the client has ended; exitCode gets its exit code (a signal gives 128+n).
  bool Poll(int* exitCode);
  // Blocks until the end (tests and shutdown); returns the exit code, -1 when nothing ran.
  int Wait();
  // What xdg-email wrote on stderr (all of it once it has ended).
  const std::string& Errors() const { return m_run.Errors(); }

 private:
  CHelperRun m_run;
};
