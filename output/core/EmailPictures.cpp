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

#include "output/core/ImageConverter.h"
#include "platform/PathFunctions.h"

const char* const kEmailSection = "Email Options";
const char* const kEmailLoadFailedText = "Unable to load mail system support.";
const char* const kEmailSendFailedText = "Send Mail failed to send message.";

std::string GetEmailTempFolder() { return GetSharingWorkFolder("Email Temp"); }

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

void RemoveOldEmailSends(int64_t oldSeconds) {
  std::string base = GetEmailTempFolder();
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

namespace {

// A new folder for one send under "Email Temp", which is made a real folder
// first (a link in its place goes, never what it points to); empty when
// none can be made.
std::string MakeSendFolder() {
  std::string base = GetEmailTempFolder();
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  struct stat st {};
  if (::lstat(base.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(base.c_str()) != 0) return {};
  std::error_code ec;
  std::filesystem::create_directories(base, ec);
  if (ec) return {};
  ::chmod(base.c_str(), 0700);
  std::string pattern = base + "/send-XXXXXX";
  if (!::mkdtemp(pattern.data())) return {};
  if (!MarkSendFolderOwner(pattern, ::getpid())) {
    EmptyFolder(pattern, true);
    return {};
  }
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
  if (!options.strPrefix.empty())
    converter.SetFileTitle(CarriedFileTitle(options.strPrefix).c_str(), options.nDigits + 1);
  const int n = static_cast<int>(paths.size());
  for (int i = 1; i <= n; ++i) {
    if (i > 1 && cancel && cancel()) {
      if (cancelled) *cancelled = true;
      break;
    }
    const std::string& path = paths[static_cast<size_t>(i - 1)];
    if (options.strPrefix.empty()) converter.SetFileTitle(CarriedFileTitle(GetFileTitlePart(path)).c_str(), 0);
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
