#include "output/core/EmailPictures.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "base/MessageReport.h"
#include "base/ResultText.h"
#include "base/ShownName.h"
#include "output/core/ImageConverter.h"
#include "platform/PathFunctions.h"

const char* const kEmailSection = "Email Options";
const char* const kEmailLoadFailedText = "Unable to load mail system support.";
const char* const kEmailSendFailedText = "Send Mail failed to send message.";

namespace {

const char kEmailTempName[] = "Email Temp";

// A place for the sends' folders: `root` is the program's folder there,
// which is made when missing; `own` asks that it be a folder of this user's
// alone (one in a temporary folder shared by every user).
struct SEND_PLACE {
  std::string root;
  bool own = false;
  std::string Base() const { return root + kEmailTempName + "/"; }
};

// In order of preference: the cache folder, where the files outlive a
// session; the session's runtime folder; the temporary folder.
std::vector<SEND_PLACE> SendPlaces() {
  std::vector<SEND_PLACE> places{{GetUserCacheFolder(), false}};
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run == '/')
    places.push_back({std::string(run) + (std::string_view(run).ends_with('/') ? "" : "/") + "pictoravell/", false});
  const char* tmp = std::getenv("TMPDIR");
  std::string temp = tmp && *tmp == '/' ? tmp : "/tmp";
  if (temp.back() != '/') temp += '/';
  places.push_back({temp + "pictoravell-" + std::to_string(::getuid()) + "/", true});
  return places;
}

// The path the system gives a folder, links resolved, as xdg-email hands it
// on (it resolves every link): the real path of the nearest folder above
// that exists, and the names below it as they are.
std::string RealFolderPath(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    std::string result = real;
    std::free(real);
    return result;
  }
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || errno != ENOENT) return path;
  const std::string above = slash == 0 ? "/" : RealFolderPath(path.substr(0, slash));
  return above + (above.ends_with('/') ? "" : "/") + path.substr(slash + 1);
}

// Whether a place can hold sends: its root is none of another user's (or,
// for a shared temporary folder, anything but this user's own folder).
bool IsUsablePlace(const SEND_PLACE& place) {
  if (!place.own) return true;
  std::string root = place.root;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  struct stat st {};
  if (::lstat(root.c_str(), &st) != 0) return errno == ENOENT;
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// The place of the sends: the first whose path xdg-email hands every client
// whole (a client given the attachments as a list cuts a path at a ',' or
// a '\''), else the first.
SEND_PLACE ChosenSendPlace(bool* carried = nullptr) {
  const std::vector<SEND_PLACE> places = SendPlaces();
  for (const SEND_PLACE& place : places) {
    // "Email Temp" itself is made a real folder when it is a link.
    if (IsUsablePlace(place) && IsCarriedPath(RealFolderPath(place.root) + "/" + kEmailTempName)) {
      if (carried) *carried = true;
      return place;
    }
  }
  if (carried) *carried = false;
  return places.front();
}

}  // namespace

std::string GetEmailTempFolder() { return ChosenSendPlace().Base(); }

namespace {

const char kOwnerFileName[] = ".owner";

// What tells a process apart from a later one given the same id: its start
// time since boot (field 22 of /proc/<pid>/stat); empty when it is not running.
std::string ProcessStartTime(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!in || !std::getline(in, stat)) return {};
  const size_t name = stat.rfind(')');  // the name may hold spaces and ')'
  if (name == std::string::npos) return {};
  std::istringstream fields(stat.substr(name + 1));
  std::string field;
  // The state is field 3, the start time field 22.
  for (int k = 3; k <= 22; ++k)
    if (!(fields >> field)) return {};
  return field;
}

// Whether the copy of the program recorded in a send folder's owner file
// still runs (the same process, not a later one given its id).
bool IsOwnerRunning(const std::string& folder) {
  std::ifstream in(folder + "/" + kOwnerFileName);
  long pid = 0;
  std::string started;
  if (!(in >> pid >> started) || pid <= 0) return false;
  const std::string now = ProcessStartTime(static_cast<pid_t>(pid));
  if (!now.empty()) return now == started;
  // Without /proc, the id alone.
  return started == "-" && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

}  // namespace

bool MarkSendFolderOwner(const std::string& folder, pid_t owner) {
  const std::string started = ProcessStartTime(owner);
  std::ofstream out(folder + (folder.ends_with('/') ? "" : "/") + kOwnerFileName, std::ios::trunc);
  out << owner << ' ' << (started.empty() ? "-" : started) << '\n';
  out.close();
  return static_cast<bool>(out);
}

namespace {

void RemoveOldSendsIn(const SEND_PLACE& place, int64_t oldSeconds) {
  if (!IsUsablePlace(place)) return;
  std::string base = place.Base();
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  struct stat st {};
  if (::lstat(base.c_str(), &st) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    ::unlink(base.c_str());  // a link in its place goes, never what it points to
    return;
  }
  const time_t now = ::time(nullptr);
  std::vector<std::string> old;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
    const std::string path = entry.path().string();
    if (::lstat(path.c_str(), &st) != 0 || now - st.st_mtime < oldSeconds) continue;
    if (S_ISDIR(st.st_mode) && IsOwnerRunning(path)) continue;
    old.push_back(path);
  }
  for (const std::string& path : old) {
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      EmptyFolder(path, true);
    else
      ::unlink(path.c_str());
  }
}

}  // namespace

void RemoveOldEmailSends(int64_t oldSeconds) {
  // Every place a send may have gone to: which one is chosen follows the
  // folders' paths, which may have changed since.
  for (const SEND_PLACE& place : SendPlaces()) RemoveOldSendsIn(place, oldSeconds);
}

namespace {

// A new folder for one send under "Email Temp" of the chosen place, which
// is made a real folder first (a link in its place goes, never what it
// points to); empty, with the failure said, when none can be made.
std::string MakeSendFolder() {
  bool carried = false;
  const SEND_PLACE place = ChosenSendPlace(&carried);
  std::string base = place.Base();
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  auto fail = [&base](int error) {
    ReportMessage(MESSAGE_ERROR, "Cannot make a folder for the pictures to e-mail in " + ShownName(base) + ": " +
                                     GetSystemErrorText(error) + ".");
    return std::string();
  };
  struct stat st {};
  if (::lstat(base.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(base.c_str()) != 0) return fail(errno);
  std::error_code ec;
  std::filesystem::create_directories(base, ec);
  if (ec) return fail(ec.value());
  if (place.own) {
    // Made just now, or found to be this user's own: no one else's.
    std::string root = place.root;
    root.pop_back();
    if (!IsUsablePlace(place)) return fail(EACCES);
    ::chmod(root.c_str(), 0700);
  }
  ::chmod(base.c_str(), 0700);
  std::string pattern = base + "/send-XXXXXX";
  if (!::mkdtemp(pattern.data())) return fail(errno);
  if (!MarkSendFolderOwner(pattern, ::getpid())) {
    const int error = errno != 0 ? errno : EIO;
    EmptyFolder(pattern, true);
    return fail(error);
  }
  if (!carried)
    ReportMessage(MESSAGE_WARNING, "The pictures go to the mail client from " + ShownName(pattern) +
                                       ", whose path holds a character (a comma, an apostrophe, a backslash or a byte "
                                       "that is not UTF-8) at which some mail clients cut it: such a client finds no "
                                       "attachment.");
  return pattern + "/";
}

}  // namespace

bool IsMailClientAvailable(bool refresh) {
  static int known = -1;
  if (known < 0 || refresh) known = FindProgramOnPath("xdg-email").empty() ? 0 : 1;
  return known == 1;
}

std::vector<std::string> PrepareEmailAttachments(const std::vector<std::string>& paths,
                                                 const SHARING_FILE_OPTIONS& options, CANCELPROC cancel,
                                                 PROGRESSPROC progress, bool* cancelled, std::string* sendFolder) {
  std::vector<std::string> files;
  if (cancelled) *cancelled = false;
  if (sendFolder) sendFolder->clear();
  if (paths.empty()) return files;
  RemoveOldEmailSends();
  const std::string folder = MakeSendFolder();
  if (folder.empty()) return files;
  if (sendFolder) *sendFolder = folder;
  CImageConverter converter;
  int w = 0, h = 0;
  if (GetSizeLimit(options.nSizeLimit, &w, &h)) converter.SetMaxSize(w, h);
  converter.SetOutputFolder(folder.c_str());
  // One attachment per picture, under its own name: a file of pages gives its first.
  converter.SetOneFilePerPicture(true);
  // Every attachment under a name xdg-email carries whole: a picture's own
  // name when it is such a name, else its carried form (two that come out
  // alike are numbered apart, as for any taken name).
  converter.SetCarriedNames(CarriedRoute::Mail);
  converter.SetFirstPageWords("sent");
  if (!options.strPrefix.empty()) converter.SetFileTitle(options.strPrefix.c_str(), options.nDigits + 1);
  const int n = static_cast<int>(paths.size());
  for (int i = 1; i <= n; ++i) {
    if (i > 1 && cancel && cancel()) {
      if (cancelled) *cancelled = true;
      break;
    }
    const std::string& path = paths[static_cast<size_t>(i - 1)];
    std::string output;
    if (converter.ConvertTo(path.c_str(), output, n < 2 ? -1 : i))
      files.push_back(output);
    if (progress) progress(i, n);
  }
  return files;
}

std::vector<std::string> MakeMailArguments(const std::vector<std::string>& files) {
  // The names are UTF-8 (see CarriedFileTitle): without --utf8, xdg-email
  // converts them from the locale's character set, and under a locale that
  // is not UTF-8 it cuts each at its first byte above 127.
  std::vector<std::string> argv{"xdg-email", "--utf8"};
  for (const std::string& f : files) {
    argv.push_back("--attach");
    argv.push_back(f);
  }
  return argv;
}

std::string MailExitMessage(int exitCode) {
  if (exitCode == 0) return {};
  if (exitCode < 0) return kEmailLoadFailedText;
  return kEmailSendFailedText;
}

std::string MailFailureText(int exitCode, const std::string& errors) {
  if (exitCode == 0) return {};
  if (exitCode < 0) return kEmailLoadFailedText;
  std::string text = kEmailSendFailedText;
  text.pop_back();  // the full stop
  return text + ": " + HelperFailureCause(exitCode, errors) + ".";
}

CMailHandOff::~CMailHandOff() = default;

bool CMailHandOff::Start(const std::vector<std::string>& files) {
  if (m_run.Running() || files.empty()) return false;
  return m_run.Start(MakeMailArguments(files));
}

bool CMailHandOff::Poll(int* exitCode) { return m_run.Poll(exitCode); }

int CMailHandOff::Wait() {
  if (!m_run.Running()) return -1;
  return m_run.Wait();
}
