/*
 * Checks CopyDroppedFiles, which copies dropped files into a folder without overwriting anything
 * and returns the number copied plus one message for each refused source. Folders are refused, an
 * existing name is kept byte for byte, and a file already in the folder is passed over in silence.
 * Each failure message names the file and the folder, and a failed copy leaves nothing in the
 * folder.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "browser/core/FolderDrop.h"
#include "tests/browser/core/BrowserTestFiles.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using testing_support::TempDir;

namespace {
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
}  // namespace

TEST(FolderDrop, CopiesWithoutOverwritingAndRefusesFolders) {
  TempDir dir;
  fs::create_directories(dir / "from/sub");
  fs::create_directories(dir / "to");
  std::ofstream(dir / "from/new.jpg") << "new";
  std::ofstream(dir / "from/taken.jpg") << "dropped";
  std::ofstream(dir / "to/taken.jpg") << "kept";
  std::ofstream(dir / "to/here.jpg") << "here";
  const std::string to = (dir / "to").string();
  // Sources: a new file, a clashing name, a folder, and a file that already lies in the
  // destination.
  const FOLDER_DROP_RESULT result =
      CopyDroppedFiles({(dir / "from/new.jpg").string(), (dir / "from/taken.jpg").string(),
                        (dir / "from/sub").string(), (dir / "to/here.jpg").string()},
                       to + "/");
  EXPECT_EQ(result.copied, 1);
  ASSERT_EQ(result.failures.size(), 2u);
  // The folder was given with a trailing '/', yet the message shows it without one.
  EXPECT_EQ(result.failures[0], "Failed to copy 'taken.jpg' into '" + to + "': A file with that name already exists.");
  EXPECT_EQ(result.failures[1], "Failed to copy 'sub' into '" + to + "': It is a folder.");
  EXPECT_EQ(Read(dir / "to/new.jpg"), "new");
  EXPECT_EQ(Read(dir / "to/taken.jpg"), "kept");  // byte-identical
  EXPECT_FALSE(fs::exists(dir / "to/sub"));
  // A file already in the folder: nothing happens, nothing is said.
  const FOLDER_DROP_RESULT same = CopyDroppedFiles({(dir / "to/here.jpg").string()}, to);
  EXPECT_EQ(same.copied, 0);
  EXPECT_TRUE(same.failures.empty());
}

// What stood in the way is said, and names are shown as they read; nothing
// half-written stays in the folder.
TEST(FolderDrop, FailuresSayTheirCause) {
  TempDir dir;
  fs::create_directories(dir / "from");
  fs::create_directories(dir / "to");
  std::ofstream(dir / "from/big.png") << std::string(100000, 'b');
  // The same name, with a byte that is not valid UTF-8, exists in both folders, so the copy
  // clashes.
  std::ofstream(dir / "from/bad\xFF.png") << "bad";
  std::ofstream(dir / "to/bad\xFF.png") << "kept";
  const std::string to = (dir / "to").string();
  FOLDER_DROP_RESULT result;
  {
    // The full-disk object lives only for this copy, so the clash case after it runs normally.
    browser_test::FullDisk full(4096);
    result = CopyDroppedFiles({(dir / "from/big.png").string()}, to);
  }
  const FOLDER_DROP_RESULT taken = CopyDroppedFiles({(dir / "from/bad\xFF.png").string()}, to);
  EXPECT_EQ(result.failures,
            std::vector<std::string>{"Failed to copy 'big.png' into '" + to + "': The file is too large for the disk."});
  // The message shows a valid byte sequence in place of the raw byte of the file name.
  EXPECT_EQ(taken.failures, std::vector<std::string>{"Failed to copy 'bad\xEF\xBF\xBD.png' into '" + to +
                                                     "': A file with that name already exists."});
  // Only the kept file remains: the failed large copy left no partial file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "to"), fs::directory_iterator()), 1);
  EXPECT_EQ(Read(dir / "to/bad\xFF.png"), "kept");
}
