/*
 * Exercises the file paste routines: PasteFiles copies or moves a list of sources into a folder,
 * MakeNumberedCopyPath builds numbered copy names, and FormatPasteFailures turns a result into
 * messages. Each test runs in a fresh temporary tree with a "from" and a "to" folder. The tests
 * check the returned counts, the bytes on disk and the calls back for progress, name clashes and
 * cancelling.
 */
#include "browser/core/FilePaste.h"
#include "tests/browser/core/BrowserTestFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class PasteFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name make the folder unique, so parallel runs and different
    // tests never share a tree.
    root = fs::temp_directory_path() / ("paste-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left by an earlier run that stopped before TearDown.
    fs::remove_all(root);
    fs::create_directories(root / "from");
    fs::create_directories(root / "to");
  }
  void TearDown() override { fs::remove_all(root); }
  std::string Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path root;
};

TEST_F(PasteFolders, CopiesFilesAndReportsProgress) {
  const std::string a = Write(root / "from/a.jpg", "AAAA");
  const std::string b = Write(root / "from/b.png", std::string(200000, 'b'));
  // Static, so the lambda without captures can reach it; it is cleared because a repeated run
  // keeps the old entries.
  static std::vector<std::pair<int, int>> steps;
  steps.clear();
  // The arguments are the sources, the destination folder, the move flag, a clash callback (null
  // here) and a progress callback taking (done, total).
  const PASTE_RESULT r = PasteFiles({a, b}, (root / "to").string(), false, nullptr,
                                    [](int done, int total) { steps.emplace_back(done, total); });
  EXPECT_EQ(r.nDone, 2);
  EXPECT_EQ(Read(root / "to/a.jpg"), "AAAA");
  EXPECT_EQ(Read(root / "to/b.png"), std::string(200000, 'b'));
  EXPECT_EQ(Read(a), "AAAA");  // a copy keeps the source
  // One report after each file, counting up to the total: two files give (1,2) then (2,2).
  EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "to"), fs::directory_iterator()), 2);
}

TEST_F(PasteFolders, PastingIntoTheFilesOwnFolderMakesNumberedCopiesAndKeepsTheSource) {
  const std::string a = Write(root / "from/a.jpg", "original bytes");
  // With "a-1.jpg" taken, the numbered copy must skip to "a-2.jpg" and leave the taken file
  // untouched.
  Write(root / "from/a-1.jpg", "taken");
  const PASTE_RESULT r = PasteFiles({a}, (root / "from").string(), false, [](const std::string&) {
    ADD_FAILURE() << "the file itself is never a name clash";
    return PASTE_REPLACE;
  });
  EXPECT_EQ(r.nDone, 1);
  EXPECT_EQ(Read(a), "original bytes");
  EXPECT_EQ(Read(root / "from/a-1.jpg"), "taken");
  EXPECT_EQ(Read(root / "from/a-2.jpg"), "original bytes");
  // A move onto itself does nothing.
  const PASTE_RESULT m = PasteFiles({a}, (root / "from").string(), true, nullptr);
  // A move onto itself still counts as done, and no numbered copy appears.
  EXPECT_EQ(m.nDone, 1);
  EXPECT_EQ(Read(a), "original bytes");
  EXPECT_FALSE(fs::exists(root / "from/a-3.jpg"));
}

TEST_F(PasteFolders, NumberedNames) {
  // The number goes before the extension; a trailing '/' on the folder adds no second separator.
  EXPECT_EQ(MakeNumberedCopyPath((root / "to").string(), "x.jpg"), (root / "to/x-1.jpg").string());
  EXPECT_EQ(MakeNumberedCopyPath((root / "to").string() + "/", "noext"), (root / "to/noext-1").string());
  // A name that starts with a dot gets its number at the end, like a name without extension.
  EXPECT_EQ(MakeNumberedCopyPath((root / "to").string(), ".hidden"), (root / "to/.hidden-1").string());
}

TEST_F(PasteFolders, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo) {
  struct Row {
    int answer;
    const char* after;
    int done, skipped;
    bool cancelled;
  };
  // Each row gives the clash answer, the target's content afterwards, and the done and skipped
  // counts; only PASTE_CANCEL sets bCancelled.
  const Row rows[] = {
      {PASTE_REPLACE, "new", 1, 0, false},
      {PASTE_SKIP, "old", 0, 1, false},
      {PASTE_CANCEL, "old", 0, 0, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.answer);
    // Both files are written again each time, because the PASTE_REPLACE row overwrote the target.
    const std::string source = Write(root / "from/p.jpg", "new");
    Write(root / "to/p.jpg", "old");
    std::vector<std::string> asked;
    const PASTE_RESULT r = PasteFiles({source}, (root / "to").string(), false, [&](const std::string& target) {
      asked.push_back(target);
      return row.answer;
    });
    // The callback is asked once, with the full path of the existing target.
    EXPECT_EQ(asked, std::vector<std::string>{(root / "to/p.jpg").string()});
    EXPECT_EQ(Read(root / "to/p.jpg"), row.after);
    EXPECT_EQ(r.nDone, row.done);
    EXPECT_EQ(r.nSkipped, row.skipped);
    EXPECT_EQ(r.bCancelled, row.cancelled);
    EXPECT_EQ(Read(source), "new");
  }
}

TEST_F(PasteFolders, MoveTakesTheFileAwayAndRefusesFolders) {
  const std::string a = Write(root / "from/m.gif", "GIF89a");
  fs::create_directories(root / "from/sub");
  // A file, a folder and a missing path: only the file moves, and the other two count as failures.
  const PASTE_RESULT r = PasteFiles({a, (root / "from/sub").string(), (root / "from/gone.jpg").string()},
                                    (root / "to").string(), true, nullptr);
  EXPECT_EQ(r.nDone, 1);
  EXPECT_EQ(r.nFailed, 2);
  EXPECT_FALSE(fs::exists(a));
  EXPECT_EQ(Read(root / "to/m.gif"), "GIF89a");
}

// A copy, a move and a move to another file system (a copy, then the
// source removed) keep the file's last-write and access times.
TEST_F(PasteFolders, CopiesAndMovesKeepTheFilesDates) {
  // A folder on another file system than the test's, where the machine has one.
  fs::path elsewhere;
  struct stat here {};
  ASSERT_EQ(::stat(root.c_str(), &here), 0);
  // The first writable candidate whose st_dev differs from the test tree's device is used, so that
  // a move must cross file systems.
  for (const char* candidate : {"/dev/shm", "/tmp", "/var/tmp", "/run/user"}) {
    struct stat st {};
    if (::stat(candidate, &st) == 0 && st.st_dev != here.st_dev && ::access(candidate, W_OK) == 0) {
      elsewhere = fs::path(candidate) / root.filename();
      break;
    }
  }
  // Removes the second folder even when an ASSERT returns early from the test.
  struct RemovedAtEnd {
    fs::path folder;
    ~RemovedAtEnd() {
      if (!folder.empty()) fs::remove_all(folder);
    }
  } removed{elsewhere};
  if (!elsewhere.empty()) fs::create_directories(elsewhere);
  struct Case {
    const char* name;
    bool move;
    fs::path to;
  };
  std::vector<Case> cases = {{"copy.jpg", false, root / "to"}, {"move.jpg", true, root / "to"}};
  if (!elsewhere.empty()) {
    cases.push_back({"copy-elsewhere.jpg", false, elsewhere});
    cases.push_back({"move-elsewhere.jpg", true, elsewhere});
  } else {
    // Without a second file system only the two same-device cases run, and the report says so.
    RecordProperty("cross-file-system", "no second file system: not checked");
  }
  int k = 0;
  for (const Case& c : cases) {
    const std::string source = Write(root / "from" / c.name, "dated bytes");
    // Dates of years ago, with nanoseconds.
    const timespec times[2] = {{1500000000 + k, 123456789}, {1600000000 + k, 987654321}};
    ++k;
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
    const PASTE_RESULT r = PasteFiles({source}, c.to.string(), c.move, nullptr);
    ASSERT_EQ(r.nDone, 1) << c.name;
    const fs::path target = c.to / c.name;
    EXPECT_EQ(fs::exists(source), !c.move) << c.name;
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0) << c.name;
    EXPECT_EQ(st.st_mtim.tv_sec, times[1].tv_sec) << c.name;
    EXPECT_EQ(st.st_mtim.tv_nsec, times[1].tv_nsec) << c.name;
    EXPECT_EQ(st.st_atim.tv_sec, times[0].tv_sec) << c.name;
    EXPECT_EQ(st.st_atim.tv_nsec, times[0].tv_nsec) << c.name;
    EXPECT_EQ(Read(target), "dated bytes") << c.name;
  }
}

TEST_F(PasteFolders, CancelBeforeAFileEndsThePaste) {
  const std::string a = Write(root / "from/a.jpg", "A");
  // The sixth argument is a cancel check; returning true before the first file leaves bCancelled
  // set and nothing copied.
  const PASTE_RESULT r = PasteFiles({a}, (root / "to").string(), false, nullptr, nullptr, [] { return true; });
  EXPECT_TRUE(r.bCancelled);
  EXPECT_FALSE(fs::exists(root / "to/a.jpg"));
}

}  // namespace

namespace {

// The longest name the folder holds; "n" repeated, with the extension.
std::string LongestName(const fs::path& folder, const std::string& extension) {
  // pathconf gives the longest file name the destination's file system takes; a result of 0 or -1
  // falls back to 255.
  const long max = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  // With 255 and ".jpg", 251 'n's plus the extension make a 255-byte name, so no longer name fits
  // in that folder.
  return std::string(static_cast<size_t>(max > 0 ? max : 255) - extension.size(), 'n') + extension;
}

size_t CountEntries(const fs::path& folder) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

}  // namespace

// Every file that is not pasted is told with its cause; nothing half-written
// stays behind.
TEST_F(PasteFolders, EachFailedFileIsToldWithItsCause) {
  const std::string name = LongestName(root / "to", ".jpg");
  const std::string longest = Write(root / "from" / name, "long name");
  const std::string big = Write(root / "from/big.png", std::string(100000, 'b'));
  fs::create_directories(root / "from/sub");
  struct Case {
    const char* what;
    std::vector<std::string> sources;
    bool move;
    bool fullDisk;
    int done;
    std::vector<std::string> told;
  };
  const std::string to = (root / "to").string();
  // A name whose bytes are not valid UTF-8; the paste is expected to copy it by its bytes.
  const std::string bad = (root / "from/bad\xFF\xFE.jpg").string();
  Write(bad, "bytes");
  const Case cases[] = {
      {"a copy of the longest name", {longest}, false, false, 1, {}},
      {"a move of the longest name", {longest}, true, false, 1, {}},
      {"a full disk",
       {big},
       false,
       true,
       0,
       {"Failed to copy 'big.png' into '" + to + "/': The file is too large for the disk."}},
      {"a folder and a file gone",
       {(root / "from/sub").string(), (root / "from/gone.jpg").string()},
       true,
       false,
       0,
       {"Failed to move 'sub' into '" + to + "/': It is a folder.",
        "Failed to move 'gone.jpg' into '" + to + "/': The file or its folder does not exist."}},
      {"a name that is not UTF-8 copied by its bytes", {bad}, false, false, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The destination is emptied before each case, so CountEntries sees only what this case left.
    fs::remove_all(root / "to");
    fs::create_directories(root / "to");
    PASTE_RESULT r;
    {
      // The full-disk object is made only for that case and lives just around the paste, so the
      // checks after it run without it.
      std::unique_ptr<browser_test::FullDisk> full(c.fullDisk ? new browser_test::FullDisk(4096) : nullptr);
      r = PasteFiles(c.sources, to, c.move, nullptr);
    }
    EXPECT_EQ(r.nDone, c.done);
    EXPECT_EQ(r.nFailed, static_cast<int>(c.told.size()));
    // The messages name the destination folder with a trailing '/', followed by one cause for each
    // failed source.
    EXPECT_EQ(FormatPasteFailures(r, to, c.move), c.told);
    EXPECT_EQ(CountEntries(root / "to"), static_cast<size_t>(c.done));  // no temporary file stays
    for (const std::string& source : c.sources)
      if (c.done > 0) {
        // After a move the source is gone, so the expected bytes are the known text; only the
        // longest-name move gets here.
        EXPECT_EQ(Read(root / "to" / fs::path(source).filename()), c.move ? "long name" : Read(source));
      }
    // The moved file is written back, because later cases use the same source path.
    if (c.move && c.done > 0) Write(longest, "long name");  // back for the next case
  }
}
