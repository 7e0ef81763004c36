/*
 * Publishes pictures to an FTP server and keeps the settings of doing so. The options are stored
 * in the profile, with the password in the desktop keyring or, when the keyring cannot take it,
 * scrambled in the settings file. CFtpSession wraps one libcurl easy handle: Open sets the shared
 * options and logs in, ChangeDirectoryPath keeps the directory as URL path parts, and each upload
 * runs through Perform, which turns a failing libcurl code into a sentence and marks whether the
 * session still stands. RunWebPublish converts each picture, uploads it and its thumbnail, and
 * stores the index page last.
 */
#include "output/core/WebPublish.h"

#include <curl/curl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/MessageReport.h"
#include "base/Profile.h"
#include "base/ResultText.h"
#include "base/ShownName.h"
#include "output/core/GalleryPage.h"
#include "output/core/ImageConverter.h"
#include "platform/PathFunctions.h"
#include "platform/SecretStore.h"

const char* const kWebPublishSection = "Web Publish Options";
const char* const kPasswordLabel = "Pictoravell web publishing (FTP) password";
// The key mixed into each scrambled password; scrambled values in settings files read back only
// with this same key.
const char* const kPasswordKey = "Hq7#mW2!pL9vR4&kT6zN8x";
// Positions 0 to 30 carry the sums of two nibbles, which range from 0 to 30; characters from
// position 31 onwards only pad the end.
const char* const kScrambleAlphabet = "Q7MZ2KD9XTB4WJ0RHN5FLC8VP1YG3SEAU6OI";

bool ScramblePassword(std::string& text, const char* key, bool scramble) {
  // Fails, leaving the text unchanged, when there is no key or the key is empty.
  const size_t keyLength = key ? std::strlen(key) : 0;
  if (keyLength == 0) return false;
  const char* a = kScrambleAlphabet;
  std::string out;
  if (scramble) {
    for (size_t i = 0; i < text.size(); ++i) {
      const auto b = static_cast<unsigned char>(text[i]);
      const auto k = static_cast<unsigned char>(key[i % keyLength]);
      // Each byte gives two characters: its high and low nibble, each added to the matching nibble
      // of the key byte, pick a position in the alphabet. Example: byte 0x41 with a key byte of
      // 0x23 gives positions 4 + 2 = 6 and 1 + 3 = 4.
      out += a[(b >> 4) + (k >> 4)];
      out += a[(b & 15) + (k & 15)];
    }
    // m is 0, 2 or 4. It appends that many characters from positions 30 + m down to 31: a one-byte
    // text gets two characters and then those at positions 32 and 31.
    const size_t m = (2 * text.size()) % 6;
    for (size_t j = 30 + m; j >= 31 && m > 0; --j) out += a[j];
  } else {
    std::string s = text;
    while (!s.empty() && std::strchr(a + 31, s.back()) != nullptr) s.pop_back();
    if (s.size() % 2 != 0) return false;
    for (size_t i = 0; i < s.size(); i += 2) {
      // Each character must be one of the first 31; any other means the text was not made by this
      // function.
      const char* w = std::memchr(a, s[i], 31) ? static_cast<const char*>(std::memchr(a, s[i], 31)) : nullptr;
      const char* o = std::memchr(a, s[i + 1], 31) ? static_cast<const char*>(std::memchr(a, s[i + 1], 31)) : nullptr;
      if (!w || !o || s[i] == '\0' || s[i + 1] == '\0') return false;
      const auto k = static_cast<unsigned char>(key[(i / 2) % keyLength]);
      const int hi = static_cast<int>(w - a) - (k >> 4);
      const int lo = static_cast<int>(o - a) - (k & 15);
      // A nibble outside 0..15 means the key or the text does not match, and decoding fails.
      if (hi < 0 || hi > 15 || lo < 0 || lo > 15) return false;
      out += static_cast<char>(hi * 16 + lo);
    }
  }
  text = out;
  return true;
}

// Only a remembered password is loaded, and bPasswordLocked is cleared first, so it reflects this
// read alone.
void WEB_PUBLISH_OPTIONS::Read() {
  const char* s = kWebPublishSection;
  file.Read(s);
  strServer = GetProfileString(s, "Server Name", "");
  strDirectory = GetProfileString(s, "Server Directory", "");
  strUser = GetProfileString(s, "User Name", "");
  bRememberPassword = GetProfileInt(s, "Remember Password", 0) != 0;
  bGenerateIndex = GetProfileInt(s, "Generate Index Page", 1) != 0;
  strIndexFile = GetProfileString(s, "Index File Name", "photo_album.htm");
  strPassword.clear();
  bPasswordLocked = false;
  if (!bRememberPassword) return;
  std::string stored = GetProfileString(s, "Password", "");
  // A value that does not unscramble is passed over, and the keyring is asked instead.
  if (!stored.empty() && ScramblePassword(stored, kPasswordKey, false)) {
    // The settings file holds one only when the keyring could not take the
    // value typed last (or an older version wrote it): it wins, and moves
    // into the keyring when that is open (storing then asks nothing).
    strPassword = stored;
    if (IsSecretServiceAvailable() && !IsSecretKeyringLocked() &&
        StoreSecret(s, "Password", kPasswordLabel, strPassword) == SECRET_STORED)
      Profile().DeleteEntry(s, "Password");
    return;
  }
  std::string secret;
  switch (LookupSecret(s, "Password", &secret)) {
    case SECRET_FOUND: strPassword = secret; break;
    // A locked keyring leaves the password empty and sets bPasswordLocked, which Write uses to
    // keep the stored value.
    case SECRET_LOCKED: bPasswordLocked = true; break;
    default: break;
  }
}

PASSWORD_STORAGE WEB_PUBLISH_OPTIONS::Write(const SecretWait& wait) const {
  const char* s = kWebPublishSection;
  WriteProfileString(s, "Server Name", strServer);
  WriteProfileString(s, "Server Directory", strDirectory);
  WriteProfileString(s, "User Name", strUser);
  WriteProfileInt(s, "Remember Password", bRememberPassword ? 1 : 0);
  WriteProfileInt(s, "Generate Index Page", bGenerateIndex ? 1 : 0);
  WriteProfileString(s, "Index File Name", strIndexFile);
  file.Write(s);
  PASSWORD_STORAGE storage;
  // Turning remembering off removes the password from both the settings file and the keyring.
  if (!bRememberPassword) {
    Profile().DeleteEntry(s, "Password");
    ClearSecret(s, "Password");
    return storage;
  }
  if (bPasswordLocked && strPassword.empty()) {
    // Nothing was typed over the remembered one the locked keyring keeps.
    storage.place = PASSWORD_LEFT_LOCKED;
    return storage;
  }
  // `wait` is passed to the store along with storage.why, which receives the reason when the
  // keyring refuses.
  switch (StoreSecret(s, "Password", kPasswordLabel, strPassword, wait, &storage.why)) {
    case SECRET_STORED:
      // Once the keyring holds the password, a copy left in the file would win on the next Read,
      // so it is deleted.
      Profile().DeleteEntry(s, "Password");
      storage.place = PASSWORD_IN_KEYRING;
      return storage;
    case SECRET_STORE_LOCKED: storage.place = PASSWORD_IN_FILE_LOCKED; break;
    case SECRET_STORE_REFUSED: storage.place = PASSWORD_IN_FILE_REFUSED; break;
    default: storage.place = PASSWORD_IN_FILE; break;
  }
  // The keyring could not take it: the settings file keeps it, scrambled,
  // and being the newer it wins over the keyring's older value when read.
  std::string scrambled = strPassword;
  if (ScramblePassword(scrambled, kPasswordKey, true)) {
    WriteProfileString(s, "Password", scrambled);
  } else {
    Profile().DeleteEntry(s, "Password");
    storage.place = PASSWORD_NOT_KEPT;
  }
  return storage;
}

// Places without a sentence, such as PASSWORD_NOT_KEPT, give an empty string.
std::string PasswordPlaceText(const PASSWORD_STORAGE& storage, const std::string& settingsFile) {
  const std::string kept = "is kept scrambled in the settings file " + settingsFile + ".";
  switch (storage.place) {
    case PASSWORD_IN_KEYRING: return "The FTP password is kept in the desktop's keyring.";
    case PASSWORD_IN_FILE: return "No keyring service runs on the desktop: the FTP password " + kept;
    case PASSWORD_IN_FILE_LOCKED: return "The desktop's keyring stayed locked: the FTP password " + kept;
    case PASSWORD_IN_FILE_REFUSED:
      return "The desktop's keyring refused the FTP password (" + storage.why + "): it " + kept;
    case PASSWORD_LEFT_LOCKED:
      return "No password was typed: the remembered FTP password stays in the desktop's keyring, which is locked.";
    default: return {};
  }
}

// Bytes below 0x20 and DEL count as control characters; bytes from 0x80 up, as in UTF-8, pass.
static bool HasControl(const std::string& text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  return false;
}

std::string CheckWebPublishOptions(const WEB_PUBLISH_OPTIONS& o) {
  if (o.strServer.empty() || HasControl(o.strServer) || o.strServer.find_first_of(" /@\\") != std::string::npos)
    return "Invalid FTP server name: " + o.strServer;
  if (HasControl(o.strDirectory)) return "Invalid server directory: " + o.strDirectory;
  if (HasControl(o.strUser) || HasControl(o.strPassword)) return "The user name or password holds a control character.";
  // The index file name is checked only when a page is to be generated.
  if (o.bGenerateIndex && !IsValidTypedFileName(o.strIndexFile)) return "Invalid index file name: " + o.strIndexFile;
  if (!o.file.strPrefix.empty() && !IsValidFileTitle(o.file.strPrefix)) return "Invalid file name: " + o.file.strPrefix;
  return {};
}

// Backslashes count as slashes, and empty parts are dropped. Example: "/pub//photos/" gives
// absolute = true and the parts pub and photos; an empty string gives no parts and absolute =
// false.
std::vector<std::string> SplitServerDirectory(const std::string& directory, bool* absolute) {
  std::string d = directory;
  for (char& c : d)
    if (c == '\\') c = '/';
  if (absolute) *absolute = !d.empty() && d[0] == '/';
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= d.size()) {
    size_t end = d.find('/', start);
    if (end == std::string::npos) end = d.size();
    if (end > start) parts.push_back(d.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// --- the FTP session ---------------------------------------------------------

struct CFtpSession::Impl {
  // A null handle means curl_easy_init failed; Open then reports this and goes no further.
  CURL* curl = nullptr;
  std::string lastReply;  // the server's last error reply line
  // Set by OnDebug and copied to m_storeStarted after each transfer, so the caller knows whether a
  // file may be left on the server in part.
  bool storeSent = false;  // a STOR command went out in this transfer
  char errorBuffer[CURL_ERROR_SIZE] = {};
  // upload source
  FILE* file = nullptr;
  const std::string* text = nullptr;
  size_t textPos = 0;
  PROGRESSPROC progress = nullptr;
  CANCELPROC cancel = nullptr;
  // Points to the session's m_cancelled, which OnProgress sets once the cancel callback answers
  // true.
  bool* cancelled = nullptr;
};

namespace {

// Constructed as a function-local static in the session constructor, so curl_global_init runs
// once, at the first session.
struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  auto* impl = static_cast<CFtpSession::Impl*>(user);
  // An outgoing STOR command marks the start of a store. Incoming header lines, with their line
  // ends trimmed, are kept only when they begin with 4 or 5, so lastReply holds the latest error
  // reply.
  if (type == CURLINFO_HEADER_OUT && size >= 5 && std::memcmp(data, "STOR ", 5) == 0) impl->storeSent = true;
  if (type != CURLINFO_HEADER_IN) return 0;
  std::string line(data, size);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.size() >= 3 && (line[0] == '4' || line[0] == '5')) impl->lastReply = line;
  return 0;
}

size_t OnRead(char* buffer, size_t size, size_t count, void* user) {
  auto* impl = static_cast<CFtpSession::Impl*>(user);
  const size_t want = size * count;
  // Returning 0 ends the upload; the text source tracks its place in textPos across calls.
  if (impl->file) return std::fread(buffer, 1, want, impl->file);
  if (impl->text) {
    const size_t n = std::min(want, impl->text->size() - impl->textPos);
    std::memcpy(buffer, impl->text->data() + impl->textPos, n);
    impl->textPos += n;
    return n;
  }
  return 0;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow) {
  auto* impl = static_cast<CFtpSession::Impl*>(user);
  if (impl->progress && ultotal > 0) {
    // 64-bit in, per-mille out: large files cannot overflow the int pair.
    impl->progress(static_cast<int>(ulnow * 1000 / ultotal), 1000);
  }
  // The cancel callback is asked until it first answers true, and the flag is then set. Returning
  // 0 lets the running upload go on; RunWebPublish checks the flag before the next picture.
  if (impl->cancel && impl->cancelled && !*impl->cancelled && impl->cancel()) *impl->cancelled = true;
  return 0;
}

// The server's reply as it goes into a sentence: control characters are
// dropped, and a very long reply is cut.
std::string QuotedReply(const std::string& reply) {
  std::string text;
  for (const char c : reply)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) text += c;
  // Replies longer than 200 characters are cut to 200 and end in "...". An empty reply adds
  // nothing, so sentences never show empty parentheses.
  if (text.size() > 200) {
    text.resize(200);
    text.append("...");
  }
  return text.empty() ? std::string() : " (the server said: " + text + ")";
}

// The codes listed refuse or fail a single request while the login stays usable, so the run can go
// on with the next file. Every other code ends the session.
bool IsFatal(CURLcode code) {
  switch (code) {
    case CURLE_OK:
    case CURLE_UPLOAD_FAILED:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_QUOTE_ERROR:
    case CURLE_FTP_COULDNT_SET_TYPE:
    case CURLE_READ_ERROR:
      return false;
    default:
      return true;
  }
}

}  // namespace

std::string FtpFailureText(int code, int osError, const std::string& server, const std::string& reply,
                           const std::string& file) {
  const std::string the = "The server " + server;
  const std::string whileStoring = file.empty() ? std::string() : " while uploading " + file;
  const std::string said = QuotedReply(reply);
  switch (static_cast<CURLcode>(code)) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return the + " cannot be found.";
    case CURLE_COULDNT_CONNECT:
      // ECONNREFUSED in the OS error separates a refusing host from one that cannot be reached.
      if (osError == ECONNREFUSED) return the + " refused the connection: no FTP server answers at that address.";
      return the + " cannot be reached.";
    case CURLE_OPERATION_TIMEDOUT:
      return the + " stopped answering" + whileStoring + ": the connection was given up after a long wait.";
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
      return "The connection to the server " + server + " was lost" + whileStoring + said + ".";
    case CURLE_UPLOAD_FAILED:
      // With no error reply, a failed upload is reported as a lost connection, matching Perform,
      // which treats it as fatal.
      if (reply.empty()) return "The connection to the server " + server + " was lost" + whileStoring + ".";
      return the + " refused to store " + (file.empty() ? std::string("the file") : file) + said + ".";
    case CURLE_WEIRD_SERVER_REPLY:
      return the + " does not answer as an FTP server does" + said + ".";
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_CANT_GET_HOST:
      return the + " offers no data connection that can be used (passive mode)" + said + ".";
    case CURLE_LOGIN_DENIED:
      return the + " refused the user name or password" + said + ".";
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_QUOTE_ERROR:
    case CURLE_FTP_COULDNT_SET_TYPE:
      if (!file.empty()) return the + " refused to store " + file + said + ".";
      return the + " refused the request" + said + ".";
    case CURLE_REMOTE_DISK_FULL:
      return the + " has no room left" + (file.empty() ? std::string() : " for " + file) + said + ".";
    case CURLE_READ_ERROR:
      return (file.empty() ? std::string("A file") : file) + " could not be read from the work folder.";
    case CURLE_OUT_OF_MEMORY:
      return "There is not enough memory to talk to the server " + server + ".";
    default:
      return "The transfer with the server " + server + " failed" + whileStoring + said + " (" +
             curl_easy_strerror(static_cast<CURLcode>(code)) + ").";
  }
}

CFtpSession::CFtpSession() : m(std::make_unique<Impl>()) {
  static CurlGlobal global;
  // A failing curl_easy_init leaves m->curl null; Open reports this.
  m->curl = curl_easy_init();
}

CFtpSession::~CFtpSession() {
  if (m->curl) curl_easy_cleanup(m->curl);
}

bool CFtpSession::Perform(const std::string& url, const std::string& file) {
  CURL* c = m->curl;
  m->lastReply.clear();
  m->storeSent = false;
  // The per-transfer state is cleared first, so that a reply or STOR from an earlier transfer
  // cannot colour this result.
  m->errorBuffer[0] = '\0';
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  const CURLcode code = curl_easy_perform(c);
  m_storeStarted = m->storeSent;
  if (code == CURLE_OK) {
    m_error.clear();
    m_fatal = false;
    return true;
  }
  // A refused store comes with the server's reply; without one the
  // connection went away under the transfer.
  m_fatal = IsFatal(code) || (code == CURLE_UPLOAD_FAILED && m->lastReply.empty());
  long osError = 0;
  curl_easy_getinfo(c, CURLINFO_OS_ERRNO, &osError);
  m_error = FtpFailureText(code, static_cast<int>(osError), m_server, m->lastReply, file);
  return false;
}

bool CFtpSession::Open(const std::string& server, const std::string& user, const std::string& password) {
  m_server = server;
  if (!m->curl) {
    m_error = "Cannot start the FTP client.";
    m_fatal = true;
    return false;
  }
  CURL* c = m->curl;
  // These options stay on the handle for every later Perform of the session; only the URL and the
  // upload or no-body switches change per request.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
  // An empty user name logs in as anonymous.
  curl_easy_setopt(c, CURLOPT_USERNAME, user.empty() ? "anonymous" : user.c_str());
  curl_easy_setopt(c, CURLOPT_PASSWORD, password.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, m->errorBuffer);
  // VERBOSE must be on for the debug callback to receive the command and reply lines; the callback
  // prints nothing.
  curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);  // replies reach OnDebug; nothing is printed
  curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, OnDebug);
  curl_easy_setopt(c, CURLOPT_DEBUGDATA, m.get());
  curl_easy_setopt(c, CURLOPT_READFUNCTION, OnRead);
  curl_easy_setopt(c, CURLOPT_READDATA, m.get());
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, m.get());
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  // The connection gives up after 20 s, a reply after 30 s, and a transfer that stays below 1 byte
  // a second for 30 s.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
  curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, 30L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 30L);
  // Missing directories are created on the way, and each part of the path is entered with its own
  // CWD.
  curl_easy_setopt(c, CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR_RETRY));
  curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_MULTICWD));
  m_base = "ftp://" + server + "/";
  m_parts.clear();
  m_absolute = false;
  curl_easy_setopt(c, CURLOPT_UPLOAD, 0L);
  // A request with no body on the base URL only logs in and checks the server. Any failure here is
  // fatal, because no session exists.
  curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  const bool ok = Perform(m_base, std::string());
  if (!ok) m_fatal = true;
  return ok;
}

std::string CFtpSession::DirectoryUrl() const {
  std::string url = m_base;
  if (m_absolute) url += "%2F";
  for (size_t i = 0; i < m_parts.size(); ++i) {
    if (i > 0 || m_absolute) url += '/';
    // Each part is percent-encoded for the URL.
    url += PercentEncodeName(m_parts[i]);
  }
  if (m_absolute || !m_parts.empty()) url += '/';
  return url;
}

bool CFtpSession::ChangeDirectoryPath(const std::string& path) {
  bool absolute = false;
  std::vector<std::string> parts = SplitServerDirectory(path, &absolute);
  // An empty relative path leaves the current directory and sends nothing.
  if (parts.empty() && !absolute) return true;
  if (absolute) {
    m_parts = parts;
    m_absolute = true;
  } else {
    // A relative path continues from the directory reached so far; an absolute one replaces it.
    // The parts are kept even when the visit fails.
    m_parts.insert(m_parts.end(), parts.begin(), parts.end());
  }
  curl_easy_setopt(m->curl, CURLOPT_UPLOAD, 0L);
  curl_easy_setopt(m->curl, CURLOPT_NOBODY, 1L);
  // The no-body request walks into the directory and creates missing parts.
  return Perform(DirectoryUrl(), std::string());
}

bool CFtpSession::UploadFile(const std::string& localPath, const std::string& name, PROGRESSPROC progress,
                             CANCELPROC cancel) {
  FILE* f = std::fopen(localPath.c_str(), "rb");
  if (!f) {
    m_error = "Cannot read " + localPath + ": " + GetSystemErrorText(errno) + ".";
    // A local file that cannot be opened fails this picture only; the session still stands.
    m_fatal = false;
    m_storeStarted = false;
    return false;
  }
  std::fseek(f, 0, SEEK_END);
  // The size is measured by seeking to the end, so that libcurl is told the upload's length.
  const long long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  m->file = f;
  m->progress = progress;
  m->cancel = cancel;
  m->cancelled = &m_cancelled;
  // The progress starts at 0 before the transfer begins.
  if (progress) progress(0, 1000);
  curl_easy_setopt(m->curl, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(m->curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(m->curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
  const bool ok = Perform(DirectoryUrl() + PercentEncodeName(name), name);
  std::fclose(f);
  // The file is closed and the callbacks are cleared after the transfer, so a later text upload or
  // directory request does not read from them.
  m->file = nullptr;
  m->progress = nullptr;
  m->cancel = nullptr;
  return ok;
}

bool CFtpSession::UploadText(const std::string& text, const std::string& name) {
  // Only a pointer to the text is kept, and it is cleared before returning, so the text need only
  // live for this call.
  m->text = &text;
  m->textPos = 0;
  curl_easy_setopt(m->curl, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(m->curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(m->curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(text.size()));
  const bool ok = Perform(DirectoryUrl() + PercentEncodeName(name), name);
  m->text = nullptr;
  return ok;
}

// --- the job ---------------------------------------------------------------

bool RunWebPublish(const std::vector<std::string>& paths, const WEB_PUBLISH_OPTIONS& options,
                   WEB_PUBLISH_RESULT& result, const std::function<void(const std::string&)>& message,
                   CANCELPROC cancel, PROGRESSPROC progress, const std::string& date) {
  result = WEB_PUBLISH_RESULT();
  // No paths give false with no error text.
  if (paths.empty()) return false;
  // An error that ends the run: said in the message pane and kept for the
  // caller's message box.
  // The pane takes one line; the box may lay the text out over several.
  auto stop = [&result](const std::string& text, const std::string& box = std::string()) {
    ReportMessage(MESSAGE_ERROR, text);
    result.strError = box.empty() ? text : box;
    return false;
  };
  if (const std::string refusal = CheckWebPublishOptions(options); !refusal.empty()) return stop(refusal);
  CFtpSession ftp;
  if (!ftp.Open(options.strServer, options.strUser, options.strPassword)) return stop(ftp.LastError());
  if (!options.strDirectory.empty() && !ftp.ChangeDirectoryPath(options.strDirectory)) {
    const std::string text = "Could not create or change to the specified directory on the server:";
    return stop(text + " " + options.strDirectory + ". " + ftp.LastError(),
                text + "\n\n\t\t" + options.strDirectory + "\n\n" + ftp.LastError());
  }
  // The session broke while `file` was being stored: the cause, the
  // pictures that reached the server before, and the file that may be left
  // there in part.
  auto broken = [&](const std::string& file) {
    std::string text = ftp.LastError();
    // The pictures named are those uploaded before the break.
    const size_t arrived = result.uploaded.size();
    if (arrived == 0)
      text += " No picture reached the server.";
    else
      text += " " + std::to_string(arrived) + (arrived == 1 ? " picture" : " pictures") +
              " reached the server: " + JoinFileNames(result.uploaded) + ".";
    // A file is named as possibly incomplete only when its STOR command had gone out.
    if (ftp.LastStoreStarted()) text += " " + file + " may be left incomplete on the server.";
    return stop(text);
  };
  const std::string folder = GetSharingWorkFolder("Publish Temp");
  if (std::string why; !PrepareWorkFolder(folder, &why)) return stop("Cannot prepare the folder " + folder + ": " + why + ".");

  CImageConverter picture;
  int maxW = 0, maxH = 0;
  // The size limit is applied only when GetSizeLimit gives one.
  if (GetSizeLimit(options.file.nSizeLimit, &maxW, &maxH)) picture.SetMaxSize(maxW, maxH);
  picture.SetOutputFolder(folder.c_str());
  // Each picture under a name that the server, the page and the browser all
  // carry whole: a name that is not UTF-8 is not stored under another
  // (two of them on one), nor linked under one the server does not hold.
  picture.SetCarriedNames(CarriedRoute::Web);
  if (!options.file.strPrefix.empty()) picture.SetFileTitle(options.file.strPrefix.c_str(), options.file.nDigits + 1);
  // The index page is stored last, over any file of its name on the server:
  // no picture or thumbnail of this run may take that name.
  std::vector<std::string> reserved;
  if (options.bGenerateIndex) reserved.push_back(options.strIndexFile);
  picture.SetReservedNames(reserved);
  // One picture a file: a GIF stays animated, a file of pages gives its first.
  picture.SetOneFilePerPicture(true);
  picture.SetFirstPageWords("published");

  CGalleryPage page;
  const int n = static_cast<int>(paths.size());
  bool stopped = false;
  for (int k = 1; k <= n && !stopped; ++k) {
    // Cancelling is checked before every picture but the first; a cancel then skips the remaining
    // pictures, but the index page is still written for those uploaded.
    if (k > 1 && (ftp.CancelRequested() || (cancel && cancel()))) {
      result.bCancelled = true;
      break;
    }
    const std::string& source = paths[static_cast<size_t>(k - 1)];
    // A GIF is kept as a GIF; every other format is uploaded as JPEG.
    const bool gif = GetImageFormat(source) == IMAGE_FORMAT_GIF;
    picture.SetOutputFormat(OutputFormatIndex(gif ? IMAGE_FORMAT_GIF : IMAGE_FORMAT_JPEG));
    std::string output;
    // The names of sources in the result go into a message.
    const std::string sourceName = ShortShownName(GetFileNamePart(source));
    // Output files are numbered by k only when there are two or more pictures; a single one gets
    // -1.
    if (!picture.ConvertTo(source.c_str(), output, n < 2 ? -1 : k)) {
      result.failed.push_back(sourceName);
      continue;
    }
    const CReadInPart partial = picture.GetSourceReadInPart();
    const std::string name = GetFileNamePart(output);
    // Carried names stay inside the directory and out of the commands.
    if (!IsValidTypedFileName(name)) {
      ReportMessage(MESSAGE_ERROR, "Invalid file name: " + ShownName(name));
      result.failed.push_back(sourceName);
      continue;
    }
    if (message) message("Uploading " + name + "...");
    if (!ftp.UploadFile(output, name, progress, cancel)) {
      // A fatal failure ends the loop through `stopped`; any other is reported, and the next
      // picture is tried.
      if (ftp.LastFailureIsFatal()) {
        broken(name);
        stopped = true;
      } else {
        ReportMessage(MESSAGE_ERROR, ftp.LastError());
      }
      result.failed.push_back(sourceName);
      continue;
    }
    ++result.nPublished;
    result.uploaded.push_back(name);
    // A source read only in part is listed, so the caller can say so.
    if (partial) result.partial.emplace_back(sourceName, partial);
    if (options.bGenerateIndex) {
      CImageConverter thumb;
      // Thumbnails fit in 100 x 100 and are made from the converted file, not from the source.
      thumb.SetMaxSize(100, 100);
      thumb.SetOutputFolder(folder.c_str());
      thumb.SetReservedNames(reserved);
      thumb.SetFileTitle(SmallPictureTitle(name).c_str(), 1);
      // One small picture a picture: an animation's stays whole in its one GIF.
      thumb.SetOneFilePerPicture(true);
      std::string thumbPath;
      int w = 0, h = 0;
      if (thumb.ProcessFile(output.c_str(), thumbPath, -1, &w, &h)) {
        const std::string thumbName = GetFileNamePart(thumbPath);
        if (message) message("Uploading thumbnail image for " + name + "...");
        if (ftp.UploadFile(thumbPath, thumbName, progress, cancel)) {
          page.AddEntry(name.c_str(), thumbName.c_str(), w, h);
        } else if (ftp.LastFailureIsFatal()) {
          broken(thumbName);
          stopped = true;
        }
      }
    }
  }
  // A fatal break writes no index page.
  if (stopped) return false;  // the temporary folder stays, as after any error

  if (options.bGenerateIndex) {
    if (message) message("Writing index page...");
    std::string html;
    page.WriteHtml(html, date);
    // The page is stored after all pictures, so it lists only those whose thumbnail reached the
    // server.
    result.bIndexWritten = ftp.UploadText(html, options.strIndexFile);
    if (!result.bIndexWritten) {
      if (ftp.LastFailureIsFatal()) return broken(options.strIndexFile);
      result.strPageError = ftp.LastError();  // names the page and the cause
      ReportMessage(MESSAGE_ERROR, result.strPageError);
    }
  }
  // The work folder is emptied only after a completed run, which may include failed or cancelled
  // pictures.
  EmptyFolder(folder, true);
  result.bCompleted = true;
  return true;
}
