#include "output/core/EmailPictures.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "output/core/ImageConverter.h"
#include "platform/PathFunctions.h"

const char* const kEmailSection = "Email Options";
const char* const kEmailLoadFailedText = "Unable to load mail system support.";
const char* const kEmailSendFailedText = "Send Mail failed to send message.";

std::string GetEmailTempFolder() { return GetSharingWorkFolder("Email Temp"); }

void ClearEmailTempFolder() {
  const std::string folder = GetEmailTempFolder();
  if (FolderExists(folder)) EmptyFolder(folder, true);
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
  const std::string folder = MakeSendFolder();
  if (folder.empty()) return files;
  if (sendFolder) *sendFolder = folder;
  CImageConverter converter;
  int w = 0, h = 0;
  if (GetSizeLimit(options.nSizeLimit, &w, &h)) converter.SetMaxSize(w, h);
  converter.SetOutputFolder(folder.c_str());
  if (!options.strPrefix.empty()) converter.SetFileTitle(options.strPrefix.c_str(), options.nDigits + 1);
  const int n = static_cast<int>(paths.size());
  for (int i = 1; i <= n; ++i) {
    if (i > 1 && cancel && cancel()) {
      if (cancelled) *cancelled = true;
      break;
    }
    std::string output;
    if (converter.ConvertTo(paths[static_cast<size_t>(i - 1)].c_str(), output, n < 2 ? -1 : i))
      files.push_back(output);
    if (progress) progress(i, n);
  }
  return files;
}

std::vector<std::string> MakeMailArguments(const std::vector<std::string>& files) {
  std::vector<std::string> argv{"xdg-email"};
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

CMailHandOff::~CMailHandOff() = default;  // a client still running keeps its files

bool CMailHandOff::Start(const std::vector<std::string>& files, const std::string& sendFolder) {
  if (m_run.Running() || files.empty()) return false;
  if (!m_run.Start(MakeMailArguments(files))) return false;
  m_sendFolder = sendFolder;
  return true;
}

void CMailHandOff::Ended() {
  if (!m_sendFolder.empty() && FolderExists(m_sendFolder)) EmptyFolder(m_sendFolder, true);
  m_sendFolder.clear();
}

bool CMailHandOff::Poll(int* exitCode) {
  if (!m_run.Poll(exitCode)) return false;
  Ended();
  return true;
}

int CMailHandOff::Wait() {
  if (!m_run.Running()) return -1;
  const int code = m_run.Wait();
  Ended();
  return code;
}
