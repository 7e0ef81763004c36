// The loopback FTP server the publishing tests start writes to the test's
// own log (it inherits the test's standard error): only its warnings and
// errors, not a line for every command and reply of every session.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "tests/output/core/OutputJobTestSupport.h"

namespace {

using namespace output_test;
using testing_support::RunCommand;
using testing_support::ShellQuote;

// Standard error goes to `path` while the object lives; what is started
// meanwhile keeps writing there.
class StderrToFile {
 public:
  explicit StderrToFile(const fs::path& path) {
    std::fflush(stderr);
    m_saved = ::dup(2);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    if (fd >= 0) {
      ::dup2(fd, 2);
      ::close(fd);
    }
  }
  ~StderrToFile() {
    std::fflush(stderr);
    ::dup2(m_saved, 2);
    ::close(m_saved);
  }

 private:
  int m_saved;
};

// A session as the publishing tests have them (log in, make a folder, store
// a file, list it), then a command the server refuses with a warning (one
// longer than its 2048-byte limit; the rest of it makes a second answer, so
// the session ends there). Prints "stored" and "refused" as each part is
// done.
constexpr const char* kSession = R"(
import ftplib, io, sys
host, port = sys.argv[1].split(":")
ftp = ftplib.FTP()
ftp.connect(host, int(port), timeout=20)
ftp.login("alice", "s3cret")
ftp.mkd("album")
ftp.storbinary("STOR album/page.html", io.BytesIO(b"<html></html>"))
if "page.html" in "".join(ftp.nlst("album")):
    print("stored")
try:
    ftp.sendcmd("NOOP " + "x" * 3000)
except ftplib.error_perm as error:
    if str(error).startswith("500"):
        print("refused")
ftp.close()
)";

TEST(LoopbackFtpServer, WritesOnlyWarningsAndErrorsToTheTestLog) {
  TempDir dir;
  const fs::path log = dir / "server.log";
  LoopbackFtpServer server(dir / "root");
  {
    StderrToFile redirect(log);
    server.Start();
  }
  if (HasFatalFailure() || IsSkipped()) return;
  std::string out;
  EXPECT_EQ(RunCommand(testing_support::Python() + " -c " + ShellQuote(kSession) + " " + server.Address(), &out), 0)
      << out;
  EXPECT_EQ(out, "stored\nrefused\n");
  EXPECT_TRUE(fs::exists(dir / "root/album/page.html"));
  // The refusal is logged as it is answered; the lines of the session before
  // it are in the file by then.
  auto text = [&] {
    std::ifstream in(log);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (text().find("Command too long.") == std::string::npos && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  server.Stop();
  const std::string written = text();
  EXPECT_NE(written.find("Command too long."), std::string::npos)
      << "the refused command's warning is missing; the log:\n" << written;
  // Each line starts with its level: [I ...], [W ...], [E ...].
  std::istringstream lines(written);
  for (std::string line; std::getline(lines, line);)
    EXPECT_TRUE(line.rfind("[W ", 0) == 0 || line.rfind("[E ", 0) == 0) << line;
}

}  // namespace
