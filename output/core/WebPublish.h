#pragma once
// Web publishing without windows: the pictures converted for the web (GIF
// stays GIF, the rest becomes JPEG), uploaded by FTP (libcurl, passive mode)
// with a "sm-" thumbnail of each and the gallery index page.
//
// Also the password scrambling of the remembered "Web Publish Options". It is
// obfuscation only: the settings file is kept readable by its owner alone.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/JobCallbacks.h"
#include "output/core/SharingCommon.h"
#include "platform/SecretStore.h"

extern const char* const kWebPublishSection;  // "Web Publish Options"
extern const char* const kPasswordKey;        // the scrambling key
extern const char* const kScrambleAlphabet;   // 36 symbols: 0..30 data, 31..35 filler

// Scrambles (true) or unscrambles (false) the text in place; false leaves it unchanged.
bool ScramblePassword(std::string& text, const char* key, bool scramble);

// Where Write put a remembered password, and what the user is told of it.
enum PASSWORD_PLACE {
  PASSWORD_NOT_KEPT,           // not remembered: gone from the keyring's unlocked items and the file
  PASSWORD_IN_KEYRING,         // in the desktop's keyring
  PASSWORD_IN_FILE,            // scrambled in the settings file: no keyring runs
  PASSWORD_IN_FILE_LOCKED,     // scrambled in the settings file: the keyring stayed locked
  PASSWORD_IN_FILE_REFUSED,    // scrambled in the settings file: the keyring gave an error
  PASSWORD_LEFT_LOCKED,        // nothing typed while the remembered one sits in the locked keyring: kept there
};
struct PASSWORD_STORAGE {
  PASSWORD_PLACE place = PASSWORD_NOT_KEPT;
  std::string why;  // the keyring's message (PASSWORD_IN_FILE_REFUSED)
};
// The sentence telling where the password went (empty for PASSWORD_NOT_KEPT),
// naming the settings file where it went there.
std::string PasswordPlaceText(const PASSWORD_STORAGE& storage, const std::string& settingsFile);

struct WEB_PUBLISH_OPTIONS {
  SHARING_FILE_OPTIONS file;
  std::string strServer;     // "Server Name": host, or host:port
  std::string strDirectory;  // "Server Directory": '\' or '/' separated; a leading '/' is the server root
  std::string strUser;       // "User Name"
  std::string strPassword;   // "Password": kept only when remembered, in the Secret Service where one runs, else scrambled in the file
  std::string strIndexFile = "photo_album.htm";  // "Index File Name"
  bool bRememberPassword = false;  // "Remember Password"
  bool bGenerateIndex = true;      // "Generate Index Page"
  // Read found the remembered password in a locked keyring and left it there
  // (reading it would have prompted); strPassword is then empty.
  bool bPasswordLocked = false;
  // The remembered password: the settings file's scrambled one when it has
  // one (it is written there only when the keyring could not take the value
  // typed last, so it is the newer, and it moves into the keyring once that
  // is unlocked), else the keyring's. Never prompts.
  void Read();
  // Writes the settings. A remembered password goes to the keyring (which may
  // prompt to be unlocked: `wait` keeps the windows going meanwhile, see
  // StoreSecret), else scrambled to the settings file.
  PASSWORD_STORAGE Write(const SecretWait& wait = {}) const;
};

// The message refusing the options, empty when they are fine: a server name,
// and no control character in any of the texts (they would reach FTP commands).
std::string CheckWebPublishOptions(const WEB_PUBLISH_OPTIONS& options);

// The directory's parts as they are entered: '\' becomes '/', empty parts are
// skipped; *absolute tells whether it starts at the server root.
std::vector<std::string> SplitServerDirectory(const std::string& directory, bool* absolute);

// What the program says of a failed FTP step, in one sentence: `code` is the
// transfer library's result (a CURLcode), `osError` the system's error of a
// failed connection, `reply` the server's last error reply (empty when it
// gave none), `file` the remote file being stored (empty for the log-on and
// the directories).
std::string FtpFailureText(int code, int osError, const std::string& server, const std::string& reply,
                           const std::string& file);

// One FTP session (libcurl easy handle, passive mode, bounded waits).
class CFtpSession {
 public:
  CFtpSession();
  ~CFtpSession();
  CFtpSession(const CFtpSession&) = delete;
  CFtpSession& operator=(const CFtpSession&) = delete;

  // Logs on; false with LastError() (the server's reply when it gave one).
  bool Open(const std::string& server, const std::string& user, const std::string& password);
  // Enters the directory, creating each missing level.
  bool ChangeDirectoryPath(const std::string& path);
  // Stores a local file (or a text) under `name` in the current directory.
  // progress gets (done, total) scaled into int; cancel is polled after each
  // block and latched (see CancelRequested) without stopping the transfer.
  bool UploadFile(const std::string& localPath, const std::string& name, PROGRESSPROC progress, CANCELPROC cancel);
  bool UploadText(const std::string& text, const std::string& name);
  // After a failure: whether the session itself broke (connection, log-on,
  // time-out) rather than the server refusing one file.
  bool LastFailureIsFatal() const { return m_fatal; }
  // The failure in the program's words (FtpFailureText), one line.
  const std::string& LastError() const { return m_error; }
  // After a failed upload: the server had been asked to store the file, so a
  // part of it may be left there.
  bool LastStoreStarted() const { return m_storeStarted; }
  bool CancelRequested() const { return m_cancelled; }

  struct Impl;

 private:
  // `file`: the remote file stored, for the messages (empty otherwise).
  bool Perform(const std::string& url, const std::string& file);
  std::string DirectoryUrl() const;
  std::unique_ptr<Impl> m;
  std::string m_server;
  std::string m_base;
  std::vector<std::string> m_parts;
  bool m_absolute = false;
  std::string m_error;
  bool m_fatal = false;
  bool m_cancelled = false;
  bool m_storeStarted = false;
};

struct WEB_PUBLISH_RESULT {
  int nPublished = 0;
  bool bCancelled = false;
  bool bIndexWritten = false;
  // True when the run reached its result (then show PublishResultText);
  // false when it stopped with an error, already reported.
  bool bCompleted = false;
  std::vector<std::string> uploaded;  // remote names of the pictures, in order
  std::vector<std::string> failed;    // the file names (as shown, ShortShownName) of the pictures not published
  std::vector<PARTIAL_PICTURE> partial;  // the same of the pictures published that were read only in part, and why
  std::string strPageError;           // the index page could not be stored: why (FtpFailureText, naming it)
  // When the run stopped with an error: its message for the message box. The
  // message pane gets it as one line (the same text unless the box's own
  // layout has line breaks). A connection lost on the way also says which
  // pictures reached the server and which file may be left incomplete there.
  std::string strError;
};

// The publishing job. Each picture is stored, and linked on the page, under
// its carried name (CImageConverter::SetCarriedNames): the same on the
// server, on the page and in e-mail, whatever the source's name holds.
// `message` gets "Uploading %s...", "Uploading thumbnail image for %s..."
// and "Writing index page..."; `cancel` stops after the current picture (the
// index then lists what arrived). Errors are reported through ReportMessage;
// returns result.bCompleted.
bool RunWebPublish(const std::vector<std::string>& paths, const WEB_PUBLISH_OPTIONS& options,
                   WEB_PUBLISH_RESULT& result, const std::function<void(const std::string&)>& message,
                   CANCELPROC cancel, PROGRESSPROC progress, const std::string& date = std::string());
