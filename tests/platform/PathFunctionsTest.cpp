/*
 * Tests the path helpers: splitting a path into folder, name, title and extension, locating the
 * program folder, existence checks, making folder chains, renaming without replacing, emptying
 * folders and moving files to the Trash. Each test works inside its own TempDir scratch folder,
 * and a RecordingMessageSink alive in the test's scope collects what the code reports as kind and
 * text pairs.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/PathFunctions.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RecordingMessageSink;
using testing_support::TempDir;

// The temporary stream closes at the end of the statement, so the file is complete on disk before
// the next line runs; the default text keeps the file non-empty.
void Touch(const fs::path& path, const std::string& text = "x") { std::ofstream(path) << text; }

// A missing or unreadable file gives an empty string rather than an error.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(PathParts, SplitAtTheLastSlashAndDot) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
    const char* title;
    const char* ext;
  };
  // The name is split at the last slash and the title at the last dot after it: "/x/x.tar.gz"
  // gives folder "/x/", title "x.tar" and ext ".gz", while in "/a.b/c" the dot lies in the folder,
  // so the extension is empty.
  const Case cases[] = {
      {"/d/a/b.gif", "/d/a/", "b.gif", "b", ".gif"},
      {"b.gif", "", "b.gif", "b", ".gif"},
      {"/x/x.tar.gz", "/x/", "x.tar.gz", "x.tar", ".gz"},
      {"/x/README", "/x/", "README", "README", ""},
      {"/x/folder/", "/x/folder/", "", "", ""},
      {"/a.b/c", "/a.b/", "c", "c", ""},
      {"", "", "", "", ""},
      {"/", "/", "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetFolderPart(c.path), c.folder) << c.path;
    EXPECT_EQ(GetFileNamePart(c.path), c.name) << c.path;
    EXPECT_EQ(GetFileTitlePart(c.path), c.title) << c.path;
    EXPECT_EQ(GetFileExtension(c.path), c.ext) << c.path;
  }
}

TEST(PathParts, ProgramFolderHoldsThisProgram) {
  const std::string folder = GetProgramFolder();
  ASSERT_FALSE(folder.empty());
  // The trailing slash lets a file name be appended directly, as the next line does with the test
  // binary's own name.
  EXPECT_EQ(folder.back(), '/');
  EXPECT_TRUE(fs::exists(folder + "platform_tests"));
}

TEST(FolderExists, SameAnswerWithAndWithoutTrailingSlash) {
  TempDir dir;
  fs::create_directories(dir / "sub");
  Touch(dir / "file.txt");
  const std::string sub = (dir / "sub").string();
  EXPECT_TRUE(FolderExists(sub));
  EXPECT_TRUE(FolderExists(sub + "/"));
  // A regular file also counts, so this checks for anything at the path, with one trailing slash
  // tolerated.
  EXPECT_TRUE(FolderExists((dir / "file.txt").string()));
  EXPECT_FALSE(FolderExists((dir / "none").string()));
  EXPECT_FALSE(FolderExists((dir / "none").string() + "/"));
  EXPECT_FALSE(FolderExists(""));
  EXPECT_TRUE(FolderExists("/"));
}

// What stands at the path as written, a link to nothing included: the check
// before a file is replaced.
TEST(PathExists, AnythingAtThePathAsWritten) {
  TempDir dir;
  fs::create_directories(dir / "sub");
  Touch(dir / "file.txt");
  // The link points at "gone", which is never made, so only the link itself stands at the path.
  fs::create_symlink(dir / "gone", dir / "dangling");
  const struct {
    std::string path;
    bool exists;
  } cases[] = {
      {(dir / "file.txt").string(), true},
      {(dir / "sub").string(), true},
      {(dir / "dangling").string(), true},
      {(dir / "none").string(), false},
      {(dir / "file.txt").string() + "/", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(PathExists(c.path), c.exists) << c.path;
}

// The folder is made with the folders above it; where a file (or a link to
// nothing) stands on the way, nothing past it is made and the cause says so.
TEST(MakeFolderWithParents, MakesTheChainOrSaysWhyNot) {
  // Sets up a plain file, a link to a missing folder, a real folder and a link to it, so the cases
  // cover every kind of thing met along the chain.
  TempDir dir;
  Touch(dir / "file");
  fs::create_directory_symlink(dir / "nowhere", dir / "dangling");
  fs::create_directories(dir / "there");
  fs::create_directory_symlink(dir / "there", dir / "link");
  const struct {
    std::string folder;
    int error;
  } cases[] = {
      {(dir / "a/b/c").string(), 0},
      {(dir / "d/e/").string(), 0},
      {(dir / "there").string(), 0},
      {(dir / "link/f").string(), 0},
      {(dir / "file").string(), ENOTDIR},
      {(dir / "file/g").string(), ENOTDIR},
      {(dir / "dangling/h").string(), ENOTDIR},
      {"", ENOENT},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MakeFolderWithParents(c.folder), c.error) << c.folder;
    // The folder exists afterwards exactly when the call returned 0.
    EXPECT_EQ(IsFolder(c.folder), c.error == 0) << c.folder;
  }
  // Going through the dangling link must not create the folder it points to.
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  // Root ignores permission bits, so the EACCES case runs only for an ordinary user; mode 0500
  // removes write permission, so "i" cannot be made.
  if (::geteuid() != 0) {
    fs::create_directories(dir / "locked");
    ::chmod((dir / "locked").c_str(), 0500);
    EXPECT_EQ(MakeFolderWithParents((dir / "locked/i/j").string()), EACCES);
    ::chmod((dir / "locked").c_str(), 0700);
  }
}

TEST(RenameFile, NeverReplacesAnExistingTarget) {
  TempDir dir;
  Touch(dir / "a.png", "A");
  Touch(dir / "b.png", "B");
  RecordingMessageSink sink;
  // With reporting off and a target already present, the rename fails, leaves both files intact
  // and reports nothing.
  EXPECT_FALSE(RenameFile((dir / "a.png").string(), (dir / "b.png").string(), false));
  EXPECT_EQ(ReadText(dir / "b.png"), "B");
  EXPECT_EQ(ReadText(dir / "a.png"), "A");
  EXPECT_TRUE(sink.messages.empty());

  EXPECT_TRUE(RenameFile((dir / "a.png").string(), (dir / "c.png").string(), true));
  EXPECT_FALSE(fs::exists(dir / "a.png"));
  EXPECT_EQ(ReadText(dir / "c.png"), "A");
  EXPECT_TRUE(sink.messages.empty());

  // An empty source or target is refused.
  EXPECT_FALSE(RenameFile("", (dir / "d.png").string(), false));
  EXPECT_FALSE(RenameFile((dir / "c.png").string(), "", false));
}

TEST(RenameFile, FailureWithReportAddsOneErrorLine) {
  TempDir dir;
  Touch(dir / "holiday.photo.jpg");
  Touch(dir / "taken.jpg");
  RecordingMessageSink sink;
  EXPECT_FALSE(RenameFile((dir / "holiday.photo.jpg").string(), (dir / "taken.jpg").string(), true));
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].first, MESSAGE_ERROR);
  // Only the file-name parts appear in the message; the two dots in the source check that its name
  // is kept whole.
  EXPECT_EQ(sink.messages[0].second, "Cannot rename holiday.photo.jpg to taken.jpg. A file with that name already exists.");
}

// Root ignores folder permissions: run as root, the rename is tried in a
// child process that has given up root for the user nobody.
TEST(RenameFile, ReadOnlyFolderFailsAndReports) {
  TempDir dir;
  fs::create_directories(dir / "ro");
  Touch(dir / "ro/x.gif");
  chmod(dir.path().c_str(), 0755);
  // Mode 0555 removes write permission from "ro", so no entry can be renamed inside it.
  chmod((dir / "ro").c_str(), 0555);
  // "1" or "0" for the result, then the one message reported.
  const auto attempt = [&] {
    RecordingMessageSink sink;
    const bool renamed = RenameFile((dir / "ro/x.gif").string(), (dir / "ro/y.gif").string(), true);
    std::string out = renamed ? "1" : "0";
    if (sink.messages.size() == 1) out += sink.messages[0].second;
    else out += "<" + std::to_string(sink.messages.size()) + " messages>";
    return out;
  };
  std::string out;
  if (geteuid() != 0) {
    out = attempt();
  } else {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      // The group is dropped before the user, since after setuid the process could no longer
      // change its group; exit codes 2 and 3 tell a failed drop apart from a short pipe write.
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
      const std::string result = attempt();
      const bool written = write(fds[1], result.data(), result.size()) == static_cast<ssize_t>(result.size());
      _exit(written ? 0 : 3);
    }
    // Closing the parent's write end lets the read loop see end of file once the child exits.
    close(fds[1]);
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  // Write permission is restored before the expectations so the scratch tree can still be removed
  // if one fails.
  chmod((dir / "ro").c_str(), 0755);
  EXPECT_EQ(out, "0Cannot rename x.gif to y.gif. No permission.");
  EXPECT_TRUE(fs::exists(dir / "ro/x.gif"));
}

TEST(EmptyFolder, RefusesEmptyRootAndHome) {
  EXPECT_FALSE(EmptyFolder("", false));
  EXPECT_FALSE(EmptyFolder("/", false));
  EXPECT_FALSE(EmptyFolder("//", false));
  // "/tmp/.." resolves to the root, so it is refused like "/" and "//".
  EXPECT_FALSE(EmptyFolder("/tmp/..", false));
  TempDir dir;
  const char* oldHome = getenv("HOME");
  const std::string saved = oldHome ? oldHome : "";
  setenv("HOME", dir.path().c_str(), 1);
  Touch(dir / "keep.txt");
  // The home folder, written with a trailing slash, is still recognised and refused, and its
  // contents are kept.
  EXPECT_FALSE(EmptyFolder(dir.path().string() + "/", false));
  EXPECT_TRUE(fs::exists(dir / "keep.txt"));
  if (oldHome) setenv("HOME", saved.c_str(), 1); else unsetenv("HOME");
}

TEST(EmptyFolder, RemovesContentsButNotLinkTargets) {
  TempDir dir;
  fs::create_directories(dir / "cache/sub/deeper");
  fs::create_directories(dir / "outside");
  Touch(dir / "cache/a.bcf");
  Touch(dir / "cache/sub/deeper/b.bcf");
  Touch(dir / "outside/precious.txt");
  // A link inside the folder is removed as a link; its target's contents must survive.
  fs::create_directory_symlink(dir / "outside", dir / "cache/link");
  EXPECT_TRUE(EmptyFolder((dir / "cache").string(), false));
  EXPECT_TRUE(fs::exists(dir / "cache"));
  EXPECT_TRUE(fs::is_empty(dir / "cache"));
  EXPECT_TRUE(fs::exists(dir / "outside/precious.txt"));

  Touch(dir / "cache/c.bcf");
  // With the second argument true, the folder itself goes as well as its contents.
  EXPECT_TRUE(EmptyFolder((dir / "cache").string(), true));
  EXPECT_FALSE(fs::exists(dir / "cache"));
}

TEST(EmptyFolder, AFolderThatIsALinkIsNeverFollowed) {
  for (const bool removeFolder : {false, true}) {
    // A trailing slash would normally make a path resolve through the link, so each spelling is
    // tried.
    for (const char* suffix : {"", "/", "//"}) {
      TempDir dir;
      fs::create_directories(dir / "outside/sub");
      Touch(dir / "outside/precious.txt");
      Touch(dir / "outside/sub/deeper.txt");
      fs::create_directory_symlink(dir / "outside", dir / "work");
      EmptyFolder((dir / "work").string() + suffix, removeFolder);
      EXPECT_TRUE(fs::exists(dir / "outside/precious.txt")) << suffix << removeFolder;
      EXPECT_TRUE(fs::exists(dir / "outside/sub/deeper.txt")) << suffix << removeFolder;
      // Removing the folder removes only the link; otherwise the link stays and nothing beyond it
      // is touched.
      EXPECT_EQ(fs::is_symlink(dir / "work"), !removeFolder) << suffix;
    }
  }
}

// GLib reads XDG_DATA_HOME once per process: this is the only test of the
// binary that uses the Trash.
TEST(DeleteToRecycleBin, MovesTheFileIntoTheUsersTrash) {
  TempDir dir;
  fs::create_directories(dir / "data");
  // Set before the first use of the Trash, so the Trash lands under the scratch "data" folder.
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  setenv("HOME", dir.path().c_str(), 1);
  fs::create_directories(dir / "pictures");
  Touch(dir / "pictures/dog one.gif", "GIF89a");

  EXPECT_FALSE(DeleteToRecycleBin(""));
  ASSERT_TRUE(DeleteToRecycleBin((dir / "pictures/dog one.gif").string()));
  EXPECT_FALSE(fs::exists(dir / "pictures/dog one.gif"));
  // The file keeps its name, blank included, under Trash/files, and its record sits in Trash/info.
  EXPECT_EQ(ReadText(dir / "data/Trash/files/dog one.gif"), "GIF89a");
  const std::string info = ReadText(dir / "data/Trash/info/dog one.gif.trashinfo");
  EXPECT_NE(info.find("[Trash Info]"), std::string::npos) << info;
  EXPECT_NE(info.find("Path="), std::string::npos) << info;
  EXPECT_NE(info.find("DeletionDate="), std::string::npos) << info;

  // A file that does not exist cannot be moved and the call fails.
  EXPECT_FALSE(DeleteToRecycleBin((dir / "pictures/none.gif").string()));
}

}  // namespace
