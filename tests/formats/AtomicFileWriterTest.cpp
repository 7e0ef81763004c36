#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "formats/AtomicFileWriter.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace testing_support;

void WriteText(const fs::path& path, const std::string& text) {
  WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::string ReadText(const fs::path& path) {
  const auto bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

int EntriesIn(const fs::path& dir) {
  int n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
  return n;
}

mode_t ModeOf(const fs::path& path) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

TEST(AtomicFileWriter, ReplacesTheTargetFromATemporaryFileInItsFolderAndKeepsItsMode) {
  TempDir dir;
  const fs::path target = dir / "picture.bmp";
  WriteText(target, "old");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  CAtomicFileWriter writer(target.string());
  ASSERT_TRUE(writer.Begin());
  EXPECT_EQ(fs::path(writer.TempPath()).parent_path(), dir.path());
  // Hidden, and saying whose it is and for what.
  const std::string temp = fs::path(writer.TempPath()).filename().string();
  EXPECT_EQ(temp.rfind(".picture.bmp.pictoravell-" + std::to_string(::getpid()) + "-", 0), 0u) << temp;
  EXPECT_TRUE(ParseWriterTemporaryName(temp));
  WriteText(writer.TempPath(), "new");
  EXPECT_EQ(ReadText(target), "old");  // untouched until the commit
  EXPECT_EQ(writer.Commit(), ATOMIC_OK);
  EXPECT_EQ(ReadText(target), "new");
  EXPECT_EQ(ModeOf(target), 0640u);
  EXPECT_EQ(EntriesIn(dir.path()), 1);
}

TEST(AtomicFileWriter, ANewFileTakesTheUsualModeUnderTheUmask) {
  TempDir dir;
  const mode_t old = ::umask(022);
  {
    CAtomicFileWriter writer((dir / "new.png").string());
    ASSERT_TRUE(writer.Begin());
    WriteText(writer.TempPath(), "x");
    EXPECT_EQ(writer.Commit(), ATOMIC_OK);
  }
  ::umask(old);
  EXPECT_EQ(ModeOf(dir / "new.png"), 0644u);
}

TEST(AtomicFileWriter, AnAbandonedOrDroppedWriteLeavesTheTargetAndNoTemporaryFile) {
  TempDir dir;
  const fs::path target = dir / "keep.gif";
  WriteText(target, "old");
  {
    CAtomicFileWriter writer(target.string());
    ASSERT_TRUE(writer.Begin());
    WriteText(writer.TempPath(), "partial");
    writer.Abandon();
    EXPECT_TRUE(writer.TempPath().empty());
  }
  {
    CAtomicFileWriter writer(target.string());
    ASSERT_TRUE(writer.Begin());
    WriteText(writer.TempPath(), "partial");
  }  // destroyed without a commit
  EXPECT_EQ(ReadText(target), "old");
  EXPECT_EQ(EntriesIn(dir.path()), 1);
}

// A process that begins a save, writes part of it and is killed (kill -9);
// returns its temporary file's name.
std::string KilledSave(const fs::path& target) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    CAtomicFileWriter writer(target.string());
    if (writer.Begin()) {
      WriteText(writer.TempPath(), "half a picture");
      const std::string name = fs::path(writer.TempPath()).filename().string() + "\n";
      if (::write(fds[1], name.data(), name.size()) < 0) _exit(2);
    }
    ::raise(SIGKILL);
    _exit(1);
  }
  ::close(fds[1]);
  std::string name;
  char c;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') name += c;
  ::close(fds[0]);
  ::waitpid(pid, nullptr, 0);
  return name;
}

TEST(AtomicFileWriter, AKilledSavesTemporaryIsSweptByTheNextSaveThere) {
  TempDir dir;
  const fs::path target = dir / "holiday.jpg";
  WriteText(target, "old");
  const std::string stale = KilledSave(target);
  ASSERT_FALSE(stale.empty());
  ASSERT_TRUE(fs::exists(dir / stale));
  pid_t writer = 0;
  EXPECT_TRUE(ParseWriterTemporaryName(stale, &writer));
  // What the sweep leaves: a file of a writer that still runs (this
  // process's parent stands in), a link, a file of the same shape whose
  // writer is gone but whose lock someone holds, names of other programs.
  const std::string live = ".other.jpg.pictoravell-" + std::to_string(::getppid()) + "-Ab12Cd";
  WriteText(dir / live, "being written");
  fs::create_symlink(dir / "outside", dir / (".link.jpg.pictoravell-" + std::to_string(writer) + "-Zz99Yy"));
  const std::string locked = ".locked.jpg.pictoravell-" + std::to_string(writer) + "-Qq11Ww";
  WriteText(dir / locked, "locked");
  const int lockFd = ::open((dir / locked).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(lockFd, LOCK_EX), 0);
  for (const char* other : {".x.pictoravell-12ab-123456", "~ptAbCdEf", "holiday.jpg.pictoravell-1-123456"})
    WriteText(dir / other, "not ours");

  CAtomicFileWriter next((dir / "other.png").string());
  ASSERT_TRUE(next.Begin());
  WriteText(next.TempPath(), "new");
  ASSERT_EQ(next.Commit(), ATOMIC_OK);
  ::close(lockFd);
  EXPECT_FALSE(fs::exists(dir / stale)) << stale;
  EXPECT_TRUE(fs::exists(dir / live));
  EXPECT_TRUE(fs::is_symlink(dir / (".link.jpg.pictoravell-" + std::to_string(writer) + "-Zz99Yy")));
  EXPECT_TRUE(fs::exists(dir / locked));
  for (const char* other : {".x.pictoravell-12ab-123456", "~ptAbCdEf", "holiday.jpg.pictoravell-1-123456"})
    EXPECT_TRUE(fs::exists(dir / other)) << other;
  EXPECT_EQ(ReadText(target), "old");
}

TEST(AtomicFileWriter, TheTemporaryNameFitsForTheLongestTargetName) {
  TempDir dir;
  // 254 bytes of two-byte characters and one plain: the name is shortened on a character boundary.
  std::string name = "a";
  for (int i = 0; i < 127; ++i) name += "\xC3\xA9";
  CAtomicFileWriter writer((dir / name).string());
  ASSERT_TRUE(writer.Begin());
  const std::string temp = fs::path(writer.TempPath()).filename().string();
  EXPECT_LE(temp.size(), 255u);
  EXPECT_TRUE(ParseWriterTemporaryName(temp));
  EXPECT_EQ(temp.rfind(".a\xC3\xA9", 0), 0u);
  WriteText(writer.TempPath(), "x");
  EXPECT_EQ(writer.Commit(), ATOMIC_OK);
  EXPECT_EQ(ReadText(dir / name), "x");
}

TEST(AtomicFileWriter, ALinkStaysAndTheFileItNamesIsReplaced) {
  TempDir dir;
  fs::create_directory(dir / "real");
  const fs::path real = dir / "real" / "a.tga";
  WriteText(real, "old");
  fs::create_symlink(real, dir / "link.tga");
  CAtomicFileWriter writer((dir / "link.tga").string());
  EXPECT_EQ(fs::path(writer.TargetPath()), fs::canonical(real));
  ASSERT_TRUE(writer.Begin());
  EXPECT_EQ(fs::path(writer.TempPath()).parent_path(), fs::canonical(dir / "real"));
  WriteText(writer.TempPath(), "new");
  EXPECT_EQ(writer.Commit(), ATOMIC_OK);
  EXPECT_TRUE(fs::is_symlink(dir / "link.tga"));
  EXPECT_EQ(ReadText(real), "new");
}

TEST(AtomicFileWriter, RefusalsLeaveNothingBehind) {
  TempDir dir;
  // No folder: no temporary file.
  CAtomicFileWriter missing((dir / "no" / "such.bmp").string());
  EXPECT_FALSE(missing.Begin());
  EXPECT_EQ(missing.Commit(), ATOMIC_NO_TEMPORARY);
  // A folder in the target's place: the rename is refused, the folder stays.
  fs::create_directory(dir / "taken.bmp");
  WriteText(dir / "taken.bmp" / "inside", "x");
  CAtomicFileWriter busy((dir / "taken.bmp").string());
  ASSERT_TRUE(busy.Begin());
  EXPECT_EQ(busy.Commit(), ATOMIC_TARGET_BUSY);
  EXPECT_TRUE(fs::is_directory(dir / "taken.bmp"));
  EXPECT_EQ(EntriesIn(dir.path()), 1);
  // No write bit at all on the target reads as read-only.
  WriteText(dir / "ro.bmp", "x");
  ASSERT_EQ(::chmod((dir / "ro.bmp").c_str(), 0444), 0);
  EXPECT_TRUE(CAtomicFileWriter((dir / "ro.bmp").string()).TargetIsReadOnly());
  EXPECT_FALSE(CAtomicFileWriter((dir / "none.bmp").string()).TargetIsReadOnly());
}

// A name taken after it was found free (by a file or a dangling link) is
// never replaced: the temporary file stays for another name.
TEST(AtomicFileWriter, CommitAsNewNeverReplaces) {
  TempDir dir;
  const fs::path target = dir / "new.png";
  CAtomicFileWriter writer(target.string());
  ASSERT_TRUE(writer.Begin());
  WriteText(writer.TempPath(), "fresh");
  WriteText(target, "someone else's");
  fs::create_symlink(dir / "gone.png", dir / "link.png");
  EXPECT_EQ(writer.CommitAsNew(target.string()), ATOMIC_TARGET_EXISTS);
  EXPECT_EQ(writer.CommitAsNew((dir / "link.png").string()), ATOMIC_TARGET_EXISTS);
  EXPECT_EQ(ReadText(target), "someone else's");
  EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
  ASSERT_TRUE(fs::exists(writer.TempPath()));
  EXPECT_EQ(writer.CommitAsNew((dir / "new-1.png").string()), ATOMIC_OK);
  EXPECT_EQ(ReadText(dir / "new-1.png"), "fresh");
  EXPECT_EQ(writer.TargetPath(), (dir / "new-1.png").string());
  EXPECT_EQ(EntriesIn(dir.path()), 3);  // no temporary file left
}

int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// Finished temporary files waiting for their names (the pages of a long
// document) hold no descriptor each: many more of them than the process may
// open at once all get their names.
TEST(AtomicFileWriter, SyncedTemporariesWaitClosed) {
  TempDir dir;
  const int before = OpenDescriptors();
  std::vector<std::unique_ptr<CAtomicFileWriter>> writers;
  for (int i = 0; i < 200; ++i) {
    const std::string name = (dir / ("page" + std::to_string(i) + ".png")).string();
    writers.push_back(std::make_unique<CAtomicFileWriter>(name));
    ASSERT_TRUE(writers.back()->Begin());
    WriteText(writers.back()->TempPath(), "page " + std::to_string(i));
    ASSERT_EQ(writers.back()->SyncAsNew(), ATOMIC_OK);
  }
  EXPECT_LE(OpenDescriptors(), before);
  for (int i = 0; i < 200; ++i) {
    const fs::path name = dir / ("page" + std::to_string(i) + ".png");
    ASSERT_EQ(writers[static_cast<size_t>(i)]->CommitAsNew(name.string()), ATOMIC_OK);
    EXPECT_EQ(ReadText(name), "page " + std::to_string(i));
  }
  EXPECT_EQ(EntriesIn(dir.path()), 200);
}

}  // namespace
