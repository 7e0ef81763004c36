/*
 * Tests the browser's file commands end to end on real files in a temporary folder: typed-name
 * checks, series renaming, deleting to the Trash, the multi-file facts and attributes, and saving
 * a wallpaper. Each test builds browser items from files it creates, runs one command, then checks
 * both the disk and the items' cached fields. Read-only questions are answered through a scripted
 * callback that also records what was asked. Messages the commands report are caught by a
 * RecordingMessageSink made before the call, and tests that delete point XDG_DATA_HOME and HOME
 * into the temporary folder so that the Trash lives there.
 */
#include "browser/core/FileCommands.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/MessageReport.h"
#include "formats/CodecJob.h"
#include "formats/ImageFile.h"
#include "tests/browser/core/BrowserTestFiles.h"
#include "tests/support/DamagedPictureFiles.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RecordingMessageSink;
using testing_support::TempDir;

void Touch(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// Reads the whole file as text; a missing file yields an empty string, since the stream fails and
// both iterators compare equal at once.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One item per file (made with its name as content), selected as asked.
CBrowserItemList MakeItems(const fs::path& folder, const std::vector<std::pair<std::string, bool>>& files) {
  CBrowserItemList items;
  for (const auto& [name, selected] : files) {
    // An existing file is left as it is, so content a test wrote beforehand survives.
    if (!fs::exists(folder / name)) Touch(folder / name, name);
    FOUND_FILE found;
    // EXPECT rather than ASSERT, so a failure is reported and the item is still added.
    EXPECT_TRUE(GetFoundFile((folder / name).string(), found));
    CBrowserItem item(found);
    item.m_bSelected = selected ? 1 : 0;
    items.push_back(std::move(item));
  }
  return items;
}

// The owner's write bit (root may write regardless, so access() cannot tell).
bool OwnerWrites(const fs::path& path) {
  return (fs::status(path).permissions() & fs::perms::owner_write) != fs::perms::none;
}

// Sets the file to 0444 on disk and the cached flag to match, so disk and item agree; the
// ReadOnlyQuestion test sets them apart on purpose.
void MakeReadOnly(CBrowserItemList& items, int index) {
  chmod(items[index].GetFullPath().c_str(), 0444);
  items[index].m_bReadOnly = 1;
}

struct Asked {
  std::string name, newName;
  bool offerYesToAll;
};

// Builds a question callback that logs each call and answers from the list in order, then
// ANSWER_NO once the list runs out. The log is captured by reference and must outlive the
// callback; answers are captured by value. Since the answer is picked by the log's size, a log
// reused across calls shifts the index: with one entry already logged, answers {YES, YES} give YES
// at answers[1].
CONFIRM_READ_ONLY Answering(std::vector<Asked>& log, std::vector<READ_ONLY_ANSWER> answers) {
  return [&log, answers](const std::string& name, const std::string& newName, bool offer) {
    log.push_back({name, newName, offer});
    return log.size() <= answers.size() ? answers[log.size() - 1] : ANSWER_NO;
  };
}

TEST(TypedNames, RefusesNamesThatLeaveTheFolderOrHideTheFile) {
  for (const char* good : {"Trip", "a.b", "Été 2004", "x y", "..a", "-"}) EXPECT_TRUE(IsValidTypedName(good)) << good;
  // The last name is built with an explicit length so that its embedded NUL stays in the string.
  for (const std::string& bad : {std::string(), std::string("."), std::string(".."), std::string("a/b"),
                                std::string("/"), std::string("a\tb"), std::string("a\nb"), std::string("a\x7f"),
                                std::string("a\0b", 3)})
    EXPECT_FALSE(IsValidTypedName(bad)) << bad;
}

TEST(SeriesNames, NumberSeveralFilesAndLeaveOneWithoutASerial) {
  struct Case {
    std::vector<std::string> old;
    int digits;
    std::vector<std::string> expected;
  };
  // Digits is a minimum zero-padded width, and 0 still gives one digit. A single file gets no
  // serial, a file without an extension gets none, and only the last extension of "x.tar.gz" is
  // kept.
  const Case cases[] = {
      {{"a.jpg", "b.png", "c.JPG"}, 3, {"Trip001.jpg", "Trip002.png", "Trip003.JPG"}},
      {{"a.jpg"}, 3, {"Trip.jpg"}},
      {{"a.jpg", "README"}, 1, {"Trip1.jpg", "Trip2"}},
      {{"x.tar.gz", "y.gif"}, 0, {"Trip1.gz", "Trip2.gif"}},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeSeriesNames(c.old, "Trip", c.digits), c.expected);
  // A series typed with the files' own extension, in any spelling of their
  // format: the serial goes before it, and no second one is added.
  const struct {
    std::vector<std::string> old;
    const char* typed;
    std::vector<std::string> expected;
  } typedSeries[] = {
      {{"a.jpg", "b.jpg"}, "Trip.jpg", {"Trip01.jpg", "Trip02.jpg"}},
      {{"a.JPG", "b.jpeg"}, "Trip.JPEG", {"Trip01.JPEG", "Trip02.JPEG"}},
      {{"a.jpg", "b.png", "c.jpe"}, "Trip.jfif", {"Trip01.jfif", "Trip.jfif02.png", "Trip03.jfif"}},
      {{"a.tif", "b.TIFF"}, "Scan.tiff", {"Scan01.tiff", "Scan02.tiff"}},
      {{"a.bmp", "b.dib"}, "Icon.DIB", {"Icon01.DIB", "Icon02.DIB"}},
      {{"a.pct", "b.pict"}, "Mac.pict", {"Mac01.pict", "Mac02.pict"}},
      {{"a.txt", "b.txt"}, "Notes.TXT", {"Notes01.TXT", "Notes02.TXT"}},
      {{"a.jpg", "b.jpg"}, "Trip.jpgx", {"Trip.jpgx01.jpg", "Trip.jpgx02.jpg"}},
  };
  for (const auto& t : typedSeries) EXPECT_EQ(MakeSeriesNames(t.old, t.typed, 2), t.expected) << t.typed;
  // One file's name typed with its own extension, in any letter case.
  const struct {
    const char *old, *typed, *expected;
  } typed[] = {
      {"a.jpg", "Beach.jpg", "Beach.jpg"},   {"a.jpg", "Beach.JPG", "Beach.JPG"}, {"a.JPG", "Beach.jpg", "Beach.jpg"},
      {"a.png", "Beach.jpg", "Beach.jpg.png"}, {"a.jpg", "Beach.jpgx", "Beach.jpgx.jpg"}, {"a.jpg", ".jpg", ".jpg.jpg"},
      {"README", "Beach", "Beach"},
      {"a.jpg", "Sunset.jpeg", "Sunset.jpeg"}, {"a.jpeg", "Sunset.JPG", "Sunset.JPG"},
      {"a.jfif", "Sunset.jpe", "Sunset.jpe"}, {"a.tiff", "Scan.TIF", "Scan.TIF"}, {"a.TIF", "Scan.tiff", "Scan.tiff"},
      {"a.bmp", "Icon.dib", "Icon.dib"},     {"a.dib", "Icon.Bmp", "Icon.Bmp"},   {"a.pict", "Mac.PCT", "Mac.PCT"},
      {"a.png", "Beach.jpeg", "Beach.jpeg.png"}, {"a.gif", "Beach.tif", "Beach.tif.gif"}, {"a.jpg", "Beach.", "Beach..jpg"},
  };
  for (const auto& t : typed)
    EXPECT_EQ(MakeSeriesNames({t.old}, t.typed, 2), std::vector<std::string>{t.expected}) << t.old << " " << t.typed;
  std::vector<std::string> twelve(12, "p.png");
  // Twelve files with one digit: the twelfth becomes "T12", so the width never truncates a serial.
  EXPECT_EQ(MakeSeriesNames(twelve, "T", 1)[11], "T12.png");
}

TEST(RenameSelected, NumbersTheSelectionInListOrderKeepingExtensions) {
  TempDir dir;
  // Serials follow list order among the selected items, so c.png takes 001; the unselected
  // skip.gif is not renamed and does not use up a serial.
  CBrowserItemList items = MakeItems(dir.path(), {{"c.png", true}, {"skip.gif", false}, {"a.jpg", true}, {"b.gif", true}});
  std::vector<Asked> asked;
  EXPECT_EQ(RenameSelectedItems(items, "Trip", 3, Answering(asked, {})), 3);
  // No file is read-only, so the callback is never asked.
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(ReadText(dir / "Trip001.png"), "c.png");
  EXPECT_EQ(ReadText(dir / "Trip002.jpg"), "a.jpg");
  EXPECT_EQ(ReadText(dir / "Trip003.gif"), "b.gif");
  EXPECT_EQ(ReadText(dir / "skip.gif"), "skip.gif");
  EXPECT_EQ(items[0].m_strName, "Trip001.png");
  EXPECT_EQ(items[1].m_strName, "skip.gif");
  // A series typed with an extension: the serial before the extension of
  // the files of that format, the others keep their own.
  EXPECT_EQ(RenameSelectedItems(items, "Trip.jpeg", 2, Answering(asked, {})), 3);
  EXPECT_EQ(ReadText(dir / "Trip.jpeg01.png"), "c.png");
  EXPECT_EQ(ReadText(dir / "Trip02.jpeg"), "a.jpg");
  EXPECT_EQ(ReadText(dir / "Trip.jpeg03.gif"), "b.gif");
  EXPECT_EQ(items[2].m_strName, "Trip02.jpeg");
}

TEST(RenameSelected, OneFileKeepsNoSerialAndAnUnchangedNameAsksNothing) {
  TempDir dir;
  CBrowserItemList items = MakeItems(dir.path(), {{"holiday.jpg", true}});
  MakeReadOnly(items, 0);
  std::vector<Asked> asked;
  // "holiday" yields holiday.jpg, the current name, so nothing is renamed, the count is 0 and the
  // read-only file is not asked about.
  EXPECT_EQ(RenameSelectedItems(items, "holiday", 2, Answering(asked, {ANSWER_YES})), 0);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(RenameSelectedItems(items, "Trip", 2, Answering(asked, {ANSWER_YES})), 1);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].name, "holiday.jpg");
  EXPECT_EQ(asked[0].newName, "Trip.jpg");
  // With a single file in the command there is nothing for "yes to all" to cover, so it is not
  // offered.
  EXPECT_FALSE(asked[0].offerYesToAll);
  EXPECT_EQ(ReadText(dir / "Trip.jpg"), "holiday.jpg");
  // Typed with the extension: not given it again.
  EXPECT_EQ(RenameSelectedItems(items, "Beach.JPG", 2, Answering(asked, {ANSWER_YES, ANSWER_YES})), 1);
  EXPECT_EQ(ReadText(dir / "Beach.JPG"), "holiday.jpg");
  EXPECT_EQ(items[0].m_strName, "Beach.JPG");
  // Or with another spelling of its format: that one is the extension.
  EXPECT_EQ(RenameSelectedItems(items, "Sunset.jpeg", 2, Answering(asked, {ANSWER_YES, ANSWER_YES, ANSWER_YES})), 1);
  EXPECT_EQ(ReadText(dir / "Sunset.jpeg"), "holiday.jpg");
  EXPECT_EQ(items[0].m_strName, "Sunset.jpeg");
}

TEST(RenameSelected, NeverOverwritesAnExistingFile) {
  TempDir dir;
  Touch(dir / "Trip2.jpg", "precious");
  CBrowserItemList items = MakeItems(dir.path(), {{"a.jpg", true}, {"b.jpg", true}, {"c.jpg", true}});
  RecordingMessageSink sink;
  // The null callback is never called, since no file is read-only. b.jpg would become Trip2.jpg,
  // which exists, so it is skipped with one error message; serials stay by position, so c.jpg
  // still becomes Trip3.jpg.
  EXPECT_EQ(RenameSelectedItems(items, "Trip", 1, nullptr), 2);
  EXPECT_EQ(ReadText(dir / "Trip2.jpg"), "precious");
  EXPECT_EQ(ReadText(dir / "b.jpg"), "b.jpg");
  EXPECT_EQ(items[1].m_strName, "b.jpg");
  EXPECT_EQ(ReadText(dir / "Trip1.jpg"), "a.jpg");
  EXPECT_EQ(ReadText(dir / "Trip3.jpg"), "c.jpg");
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].first, MESSAGE_ERROR);
}

// The disk, not the item's (cached) flag, says which files are read-only
// when the command runs: a file made read-only since is asked about, one
// made writable since is not.
TEST(ReadOnlyQuestion, FollowsTheDiskNotTheCachedFlag) {
  TempDir dir;
  fs::create_directories(dir / "data");
  // Points the Trash under the temporary folder so that delete never touches the real one.
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  setenv("HOME", dir.path().c_str(), 1);
  CBrowserItemList items = MakeItems(dir.path(), {{"now-ro.jpg", true}, {"now-rw.jpg", true}, {"plain.jpg", true}});
  chmod(items[0].GetFullPath().c_str(), 0444);  // the item still says writable
  items[1].m_bReadOnly = 1;                      // the file is writable
  std::vector<Asked> asked;
  // Only now-ro.jpg is asked about, and the answer No keeps it, so two files are renamed; both
  // items' read-only flags are refreshed from the disk.
  EXPECT_EQ(RenameSelectedItems(items, "R", 1, Answering(asked, {ANSWER_NO})), 2);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].name, "now-ro.jpg");
  EXPECT_TRUE(items[0].m_bReadOnly);
  EXPECT_FALSE(items[1].m_bReadOnly);
  asked.clear();
  // After the rename the list holds now-ro.jpg, R2.jpg and R3.jpg; again only the read-only file
  // is asked about, and No keeps it.
  EXPECT_EQ(DeleteSelectedItems(items, Answering(asked, {ANSWER_NO})), 2);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].name, "now-ro.jpg");
  EXPECT_TRUE(fs::exists(dir / "now-ro.jpg"));
}

// The questions run the windows' events, and the view may read its folder
// again meanwhile and replace the list (in another order): the walk goes on
// over the files it started with and names the items of the new list.
TEST(RenameSelected, AListReadAgainDuringAQuestionIsFollowed) {
  TempDir dir;
  fs::create_directories(dir / "data");
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  setenv("HOME", dir.path().c_str(), 1);
  const std::vector<std::pair<std::string, bool>> files = {{"a.jpg", true}, {"b.jpg", true}, {"c.jpg", true}};
  CBrowserItemList items = MakeItems(dir.path(), files);
  MakeReadOnly(items, 0);
  MakeReadOnly(items, 1);
  int asked = 0;
  // Each question reads the folder again: new items, in reverse order.
  const auto reread = [&] {
    CBrowserItemList again;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
      FOUND_FILE found;
      if (!GetFoundFile(it->GetFullPath(), found)) continue;
      CBrowserItem item(found);
      item.m_bSelected = it->m_bSelected;
      again.push_back(std::move(item));
    }
    items = std::move(again);
  };
  EXPECT_EQ(RenameSelectedItems(items, "T", 1,
                                [&](const std::string&, const std::string&, bool) {
                                  ++asked;
                                  reread();
                                  return ANSWER_YES;
                                }),
            3);
  // Two questions, one for each read-only file; the answer is Yes each time rather than Yes to
  // all.
  EXPECT_EQ(asked, 2);
  for (const auto& [name, content] : std::vector<std::pair<std::string, std::string>>{
           {"T1.jpg", "a.jpg"}, {"T2.jpg", "b.jpg"}, {"T3.jpg", "c.jpg"}})
    EXPECT_EQ(ReadText(dir / name), content) << name;
  std::vector<std::string> names;
  for (const CBrowserItem& item : items) names.push_back(item.m_strName);
  // Sorted before comparing, because every reread reverses the list's order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"T1.jpg", "T2.jpg", "T3.jpg"}));

  // A delete likewise: every selected file asked about once and sent away.
  asked = 0;
  EXPECT_EQ(DeleteSelectedItems(items,
                                [&](const std::string&, const std::string&, bool) {
                                  ++asked;
                                  reread();
                                  return ANSWER_YES;
                                }),
            3);
  // The rename kept the 0444 mode, so T1.jpg and T2.jpg are still read-only and asked about.
  EXPECT_EQ(asked, 2);
  for (const char* name : {"T1.jpg", "T2.jpg", "T3.jpg"}) {
    EXPECT_FALSE(fs::exists(dir / name)) << name;
    EXPECT_TRUE(fs::exists(dir / "data/Trash/files" / name)) << name;
  }
}

TEST(RenameSelected, RefusesBadBaseNamesTouchingNothing) {
  TempDir dir;
  fs::create_directories(dir / "sub");
  CBrowserItemList items = MakeItems(dir.path(), {{"a.jpg", true}});
  for (const std::string& base : {std::string(), std::string("."), std::string(".."), std::string("sub/x"),
                                 std::string("../x"), std::string("a\rb")}) {
    bool refused = false;
    // The last argument reports that the name itself was refused; "sub/x" and "../x" would move
    // the file out of its folder.
    EXPECT_EQ(RenameSelectedItems(items, base, 3, nullptr, &refused), 0) << base;
    EXPECT_TRUE(refused) << base;
  }
  EXPECT_EQ(ReadText(dir / "a.jpg"), "a.jpg");
  // Checks that nothing was moved into sub by the "sub/x" name.
  EXPECT_TRUE(fs::is_empty(dir / "sub"));
}

TEST(RenameSelected, ReadOnlyFilesAskWithYesToAllNoAndCancel) {
  TempDir dir;
  CBrowserItemList items = MakeItems(dir.path(), {{"a.jpg", true}, {"b.jpg", true}, {"c.jpg", true}});
  MakeReadOnly(items, 0);
  MakeReadOnly(items, 2);
  std::vector<Asked> asked;
  // Yes to all on the first question covers the rest, so c.jpg, the second read-only file, is
  // renamed without being asked.
  EXPECT_EQ(RenameSelectedItems(items, "T", 1, Answering(asked, {ANSWER_YES_TO_ALL})), 3);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].offerYesToAll);

  asked.clear();
  // The items now hold T1, T2 and T3 with the first and last read-only: No keeps T1.jpg, the
  // writable T2 becomes U2 unasked, and Yes renames T3 to U3.
  EXPECT_EQ(RenameSelectedItems(items, "U", 1, Answering(asked, {ANSWER_NO, ANSWER_YES})), 2);
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_TRUE(fs::exists(dir / "T1.jpg"));
  EXPECT_TRUE(fs::exists(dir / "U2.jpg"));
  EXPECT_TRUE(fs::exists(dir / "U3.jpg"));

  asked.clear();
  // Cancel on the first question ends the whole command: nothing is renamed, not even the writable
  // U2.jpg.
  EXPECT_EQ(RenameSelectedItems(items, "V", 1, Answering(asked, {ANSWER_CANCEL})), 0);
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_TRUE(fs::exists(dir / "T1.jpg"));
  EXPECT_TRUE(fs::exists(dir / "U2.jpg"));
}

// GLib reads XDG_DATA_HOME once per process; ctest runs each test alone.
TEST(DeleteSelected, SendsToTheTrashAsksForReadOnlyAndReportsFailures) {
  TempDir dir;
  fs::create_directories(dir / "data");
  fs::create_directories(dir / "pics");
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  setenv("HOME", dir.path().c_str(), 1);
  CBrowserItemList items = MakeItems(dir / "pics", {{"a.jpg", true},
                                                    {"keep.jpg", false},
                                                    {"ro1.gif", true},
                                                    {"gone.png", true},
                                                    {"ro2.gif", true},
                                                    {"b.jpg", true}});
  MakeReadOnly(items, 2);
  MakeReadOnly(items, 4);
  // The item was built before the file was removed, so its path now names nothing and the delete
  // must report it.
  fs::remove(dir / "pics/gone.png");  // the Trash cannot take it
  RecordingMessageSink sink;
  std::vector<Asked> asked;
  // Four files reach the Trash (a, ro1, ro2, b); the one question, for ro1.gif, is answered Yes to
  // all, so ro2.gif is not asked about.
  EXPECT_EQ(DeleteSelectedItems(items, Answering(asked, {ANSWER_YES_TO_ALL})), 4);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].name, "ro1.gif");
  EXPECT_TRUE(asked[0].offerYesToAll);
  for (const char* name : {"a.jpg", "ro1.gif", "ro2.gif", "b.jpg"}) {
    EXPECT_FALSE(fs::exists(dir / "pics" / name)) << name;
    EXPECT_EQ(ReadText(dir / "data/Trash/files" / name), name);
    // Each trashed file gets its own .trashinfo record beside it, as the freedesktop Trash layout
    // has it.
    EXPECT_TRUE(fs::exists(dir / "data/Trash/info" / (std::string(name) + ".trashinfo"))) << name;
  }
  EXPECT_TRUE(fs::exists(dir / "pics/keep.jpg"));
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].first, MESSAGE_ERROR);
  EXPECT_EQ(sink.messages[0].second, "Cannot delete gone.png: the file no longer exists.");
}

TEST(DeleteSelected, NoAndCancelKeepReadOnlyFiles) {
  TempDir dir;
  fs::create_directories(dir / "data");
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  setenv("HOME", dir.path().c_str(), 1);
  fs::create_directories(dir / "pics");
  CBrowserItemList items =
      MakeItems(dir / "pics", {{"ro1.gif", true}, {"a.jpg", true}, {"ro2.gif", true}, {"b.jpg", true}});
  MakeReadOnly(items, 0);
  MakeReadOnly(items, 2);
  std::vector<Asked> asked;
  // No keeps ro1.gif and a.jpg is deleted unasked; Cancel at ro2.gif stops the command before
  // b.jpg, so the count is 1.
  EXPECT_EQ(DeleteSelectedItems(items, Answering(asked, {ANSWER_NO, ANSWER_CANCEL})), 1);
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_TRUE(fs::exists(dir / "pics/ro1.gif"));
  EXPECT_FALSE(fs::exists(dir / "pics/a.jpg"));
  EXPECT_TRUE(fs::exists(dir / "pics/ro2.gif"));
  EXPECT_TRUE(fs::exists(dir / "pics/b.jpg"));
}

TEST(MultiFileFacts, SizesIn64BitsAndThreeStateAttributes) {
  TempDir dir;
  CBrowserItemList items =
      MakeItems(dir.path(), {{"a", true}, {"b", true}, {"c", true}, {"d", true}, {"e", true}, {"f", false}});
  // A sparse file above 4 GB: the total needs more than 32 bits.
  fs::resize_file(dir / "a", (uint64_t{5} << 30) + 7);
  MakeReadOnly(items, 1);
  MakeReadOnly(items, 3);
  const MULTI_FILE_FACTS facts = GetMultiFileFacts(items);
  EXPECT_EQ(facts.nFiles, 5);
  // 5 GiB plus 7 bytes for a, then one byte each for b, c, d and e.
  EXPECT_EQ(facts.nTotalSize, (uint64_t{5} << 30) + 7 + 1 + 1 + 1 + 1);
  // Two of the five selected files (b and d) are read-only, so the read-only state is TRI_SOME.
  EXPECT_EQ(facts.nReadOnly, TRI_SOME);
  EXPECT_EQ(facts.nHidden, TRI_NONE);
  EXPECT_EQ(facts.nArchive, TRI_NONE);

  // The third state keeps each file's own flag.
  EXPECT_TRUE(ApplyMultiFileAttributes(items, TRI_SOME, TRI_SOME, TRI_NONE));
  EXPECT_TRUE(OwnerWrites(dir / "a"));
  EXPECT_FALSE(OwnerWrites(dir / "b"));
  EXPECT_EQ(GetMultiFileFacts(items).nReadOnly, TRI_SOME);
  EXPECT_TRUE(ApplyMultiFileAttributes(items, TRI_ALL, TRI_SOME, TRI_NONE));
  EXPECT_EQ(GetMultiFileFacts(items).nReadOnly, TRI_ALL);
  // TRI_ALL made every selected file read-only but leaves the unselected f as it was.
  EXPECT_TRUE(OwnerWrites(dir / "f"));  // not selected
  EXPECT_TRUE(ApplyMultiFileAttributes(items, TRI_NONE, TRI_SOME, TRI_NONE));
  EXPECT_EQ(GetMultiFileFacts(items).nReadOnly, TRI_NONE);
  EXPECT_TRUE(OwnerWrites(dir / "b"));
}

TEST(Wallpaper, FitsToTheScreenAndNeverEnlarges) {
  struct Case {
    int w, h, sw, sh, ew, eh;
  };
  // Scaled by the smaller of the two ratios and truncated: 3000x2000 on 1024x768 is bound by
  // width, and 2000*1024/3000 = 682.67 gives 682; 10x4000 gives 10*768/4000 = 1.92, hence 1.
  // Pictures already within the screen keep their size.
  const Case cases[] = {
      {3000, 2000, 1024, 768, 1024, 682}, {500, 2000, 1024, 768, 192, 768}, {800, 600, 1024, 768, 800, 600},
      {1024, 768, 1024, 768, 1024, 768},  {2048, 10, 1024, 768, 1024, 5},   {10, 4000, 1024, 768, 1, 768},
  };
  for (const Case& c : cases) {
    int32_t w = c.w, h = c.h;
    FitWallpaperSize(w, h, c.sw, c.sh);
    EXPECT_EQ(w, c.ew) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.eh) << c.w << "x" << c.h;
  }
}

TEST(Wallpaper, SavesTheUnturnedFirstFrameAsAFittedBmp) {
  TempDir dir;
  CImageFileRequest write;
  write.m_strFileName = (dir / "photo.png").string();
  write.m_nWidth = 3000;
  write.m_nHeight = 2000;
  write.m_frames.resize(1);
  write.m_frames[0].m_image = testing_support::MakeTestPicture(3000, 2000);
  ASSERT_EQ(WriteImageFile(&write, 1, nullptr, nullptr), IMAGEIO_OK);
  FOUND_FILE found;
  ASSERT_TRUE(GetFoundFile((dir / "photo.png").string(), found));
  CBrowserItem item(found);
  // The rotation must be ignored: a turned 3000x2000 picture would fit as 512x768 instead of the
  // expected 1024x682.
  item.m_nRotation = 90;
  const std::string wallpaper = (dir / "PtWallpaper_me.bmp").string();
  // A previous wallpaper file is in place and must be replaced.
  Touch(wallpaper, "old");
  ASSERT_TRUE(SaveWallpaperFile(item, 1024, 768, wallpaper));
  CImageFileInfo info;
  ASSERT_TRUE(ReadImageFileInfo(wallpaper, &info));
  // The format is read from the saved file itself and compared with the one the ".bmp" extension
  // names.
  EXPECT_EQ(GetImageFileFormat(wallpaper), GetImageFormat("x.bmp"));
  CImageFileRequest read;
  read.m_strFileName = wallpaper;
  ASSERT_EQ(ReadImageFile(&read), IMAGEIO_OK);
  EXPECT_EQ(read.m_nWidth, 1024);
  EXPECT_EQ(read.m_nHeight, 682);

  CBrowserItem missing;
  missing.SetFolder(dir.path().string());
  missing.m_strName = "none.png";
  RecordingMessageSink sink;
  EXPECT_FALSE(SaveWallpaperFile(missing, 1024, 768, (dir / "other.bmp").string()));
  // A failed save leaves no file behind at the target path.
  EXPECT_FALSE(fs::exists(dir / "other.bmp"));
}

// A file the reader cannot read, or reads only in part, is said naming it:
// the reader's own words for the first, a warning for the second (whose
// picture still becomes the wallpaper).
TEST(Wallpaper, AFileThatCannotBeReadOrIsReadInPartIsSaidNamingIt) {
  TempDir dir;
  std::vector<uint8_t> noise(4096);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>((i * 7919 + 13) >> 3);
  testing_support::WriteFileBytes(dir / "noise.jpg", noise);
  fs::create_directories(dir / "whole");
  std::vector<testing_support::DAMAGED_PICTURE_FILE> damaged =
      testing_support::MakeDamagedPictureFiles(dir / "whole", testing_support::MakeTestPicture(64, 48));
  // Each damaged picture is written under its own name in the test folder, beside the intact
  // copies kept in "whole".
  for (const auto& file : damaged) testing_support::WriteFileBytes(dir / file.name, file.damaged);
  // The noise file is added as a case that cannot be read at all, with readInPart false.
  damaged.push_back({"noise.jpg", {}, noise, false});
  for (const auto& file : damaged) {
    SCOPED_TRACE(file.name);
    FOUND_FILE found;
    ASSERT_TRUE(GetFoundFile((dir / file.name).string(), found));
    CBrowserItem item(found);
    const fs::path wallpaper = dir / "PtWallpaper_me.bmp";
    // Removed first so that the existence check reflects this call alone.
    fs::remove(wallpaper);
    RecordingMessageSink sink;
    EXPECT_EQ(SaveWallpaperFile(item, 1024, 768, wallpaper.string()), file.readInPart);
    EXPECT_EQ(fs::exists(wallpaper), file.readInPart);
    ASSERT_FALSE(sink.messages.empty());
    for (const auto& [level, text] : sink.messages) {
      EXPECT_EQ(level, file.readInPart ? MESSAGE_WARNING : MESSAGE_ERROR) << text;
      EXPECT_NE(text.find(file.name), std::string::npos) << text;
      if (!file.readInPart) {
        // A file that cannot be read at all is named at the very start of the message, followed by
        // the reader's own words.
        EXPECT_EQ(text.rfind("Failed to open " + file.name + ": ", 0), 0u) << text;
      }
    }
  }
}

// A wallpaper file that cannot be saved is said naming it once, then the
// cause, so that the cause stays in sight on the message line.
TEST(Wallpaper, ASaveFailureNamesTheFileOnceWithItsCause) {
  TempDir dir;
  CImageFileRequest write;
  write.m_strFileName = (dir / "photo.png").string();
  write.m_nWidth = 64;
  write.m_nHeight = 48;
  write.m_frames.resize(1);
  write.m_frames[0].m_image = testing_support::MakeTestPicture(64, 48);
  ASSERT_EQ(WriteImageFile(&write, 1, nullptr, nullptr), IMAGEIO_OK);
  FOUND_FILE found;
  ASSERT_TRUE(GetFoundFile((dir / "photo.png").string(), found));
  const CBrowserItem item(found);
  // A plain file, so any path through it fails because a part of the path is not a folder.
  testing_support::WriteFileBytes(dir / "a-file", {1});
  fs::create_directories(dir / "a-folder.bmp");
  const struct {
    std::string path;
    const char* cause;
  } cases[] = {
      {(dir / "missing" / "PtWallpaper_me.bmp").string(), "the file or its folder does not exist"},
      {(dir / "a-file" / "PtWallpaper_me.bmp").string(), "a part of the path is not a folder"},
      {(dir / "a-folder.bmp").string(), "it is a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    RecordingMessageSink sink;
    EXPECT_FALSE(SaveWallpaperFile(item, 1024, 768, c.path));
    ASSERT_EQ(sink.messages.size(), 1u);
    const std::string& text = sink.messages[0].second;
    EXPECT_EQ(sink.messages[0].first, MESSAGE_ERROR);
    const size_t first = text.find(c.path);
    ASSERT_NE(first, std::string::npos) << text;
    // The path must occur once only, so that the cause stays in sight on the message line.
    EXPECT_EQ(text.find(c.path, first + 1), std::string::npos) << "the path is named twice: " << text;
    EXPECT_NE(text.find(c.cause), std::string::npos) << text;
  }
}

}  // namespace
