// The thumbnail pass's judgements of files and what the message pane is told
// of them: a file still being written is not called damaged, a picture read
// only in part keeps that state with its cached thumbnail, memory that runs
// out is no damage of the file, a file that cannot be opened is told as a
// full read tells it; each of these is told once per visit, whether the
// cell was made from the file or came from the cache, and a picture whose
// stalled copy ends is told whole again.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/MessageReport.h"
#include "base/ResultCodes.h"
#include "base/ResultText.h"
#include "base/StatusStack.h"
#include "browser/core/FolderScanner.h"
#include "browser/core/ThumbnailMaker.h"
#include "formats/ImageFile.h"
#include "imaging/FailLargeBlocks.h"
#include "tests/browser/core/BrowserTestFiles.h"
#include "tests/support/DamagedPictureFiles.h"
#include "tests/support/ManyPageTiff.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// A picture written by the program's own writer, in the format its name says.
void WritePicture(const fs::path& path, int width, int height) { browser_test::WritePicture(path, width, height, 3); }

using browser_test::LeftAlone;

using LINES = std::vector<std::pair<int, std::string>>;

// The messages said (not the information lines), and how many name each file.
struct Said {
  testing_support::RecordingMessageSink sink;
  std::vector<std::string> Take() {
    std::vector<std::string> texts;
    for (const auto& [level, text] : sink.messages)
      if (level != MESSAGE_INFO) texts.push_back(text);
    sink.messages.clear();
    return texts;
  }
};

// Every line told, information included.
struct Told {
  testing_support::RecordingMessageSink sink;
  // The lines since the last call, in the order told.
  LINES InOrder() {
    LINES lines = std::move(sink.messages);
    sink.messages.clear();
    return lines;
  }
  // The same in a stable order, for lines of files made in any order.
  LINES Sorted() {
    LINES lines = InOrder();
    std::sort(lines.begin(), lines.end());
    return lines;
  }
};

std::string WholeAgain(const std::string& name) {
  return name + " was read again and is whole now: no part of the picture is missing.";
}

const CBrowserItem* Find(const CBrowserItemList& items, const std::string& name) {
  for (const CBrowserItem& item : items)
    if (item.m_strName == name) return &item;
  return nullptr;
}

class ThumbnailPassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetStatusStack();
    fs::create_directories(m_dir / "pics");
    m_pics = (m_dir / "pics").string() + "/";
  }
  void TearDown() override { SetThumbnailThreads(0); }
  std::string Root() const { return (m_dir / "cache" / "Cache").string(); }
  // A reload as the view runs it: the folder read again, then its missing
  // thumbnails made.
  void Reload(CFolderScanner& scanner, CBrowserItemList& items) {
    scanner.Refresh(m_pics, items);
    scanner.LoadPreviews(m_pics, items);
  }

  // The damaged pictures of the given names (MakeDamagedPictureFiles)
  // written into the folder and left alone.
  void WriteDamaged(const std::vector<std::string>& names) {
    for (const auto& file : testing_support::MakeDamagedPictureFiles(m_scratch.path(),
                                                                     testing_support::MakeTestPicture(256, 192, 5)))
      if (std::find(names.begin(), names.end(), file.name) != names.end()) {
        testing_support::WriteFileBytes(m_dir / "pics" / file.name, file.damaged);
        LeftAlone(m_dir / "pics" / file.name);
      }
  }

  TempDir m_dir, m_scratch;
  std::string m_pics;
};

// A file that cannot be opened (it is gone) or holds nothing is told in the
// words a full read of it uses, whichever reader its name calls for.
TEST_F(ThumbnailPassTest, AFileThatIsGoneOrEmptyIsToldAsAFullReadTellsIt) {
  const char* names[] = {"gone.jpg", "gone.png", "empty.jpg", "empty.png"};
  std::vector<THUMBNAIL_JOB> jobs;
  std::vector<std::string> expected;
  for (const char* name : names) {
    const fs::path path = m_dir / "pics" / name;
    if (std::string(name).rfind("empty", 0) == 0) {
      testing_support::WriteFileBytes(path, {});
      LeftAlone(path);
    }
    CImageFileRequest whole;
    whole.m_strFileName = path.string();
    const int code = ReadImageFile(&whole);
    ASSERT_NE(code, IMAGEIO_OK) << name;
    expected.push_back(std::string(name) + ": " + GetResultText(code));
    jobs.push_back({path.string(), 0});
  }
  EXPECT_NE(expected[0].find("does not exist"), std::string::npos) << expected[0];
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    SetThumbnailThreads(threads);
    Said said;
    std::vector<int> results;
    MakeThumbnailsInOrder(jobs, 100, 100, nullptr, nullptr,
                          [&](size_t, int result, THUMBNAIL_DATA&&) { results.push_back(result); });
    EXPECT_EQ(said.Take(), expected);
    ASSERT_EQ(results.size(), jobs.size());
  }
}

// Files a writer is still at (a copy into the folder) are neither told nor
// marked: they stay not made, counted for the caller to read again. Left
// alone, the same files are judged, each told once: a picture read only in
// part gets its thumbnail with the state, a file that cannot be read is
// marked so. Another day (a scanner of its own over the same cache) the
// thumbnails read in part come from the cache with their state and are told
// again, once, as the file that cannot be read is when it is read again.
TEST_F(ThumbnailPassTest, AFileStillBeingWrittenIsJudgedOnlyOnceLeftAlone) {
  TempDir scratch;
  std::map<std::string, bool> readInPart;  // of each damaged file
  for (const auto& file : testing_support::MakeDamagedPictureFiles(scratch.path(), testing_support::MakeTestPicture(256, 192, 5))) {
    if (file.name != "zeros.jpg" && file.name != "cut.tif" && file.name != "cut.png") continue;
    ASSERT_FALSE(file.damaged.empty()) << file.name;
    testing_support::WriteFileBytes(m_dir / "pics" / file.name, file.damaged);
    readInPart[file.name] = file.readInPart;
  }
  ASSERT_EQ(readInPart.size(), 3u);
  WritePicture(m_dir / "pics" / "good.jpg", 320, 240);
  SetThumbnailThreads(4);

  CFolderScanner scanner(Root());
  CBrowserItemList items;
  Said said;
  Reload(scanner, items);
  EXPECT_EQ(said.Take(), std::vector<std::string>{}) << "while the files are new";
  EXPECT_EQ(scanner.GetChangingCount(), 3);
  for (const auto& [name, part] : readInPart) {
    const CBrowserItem* item = Find(items, name);
    ASSERT_TRUE(item) << name;
    EXPECT_FALSE(item->HasThumbnail()) << name;
    EXPECT_EQ(item->m_bUnreadable, 0) << name;
    EXPECT_EQ(item->m_bReadInPart, 0) << name;
  }
  ASSERT_TRUE(Find(items, "good.jpg") && Find(items, "good.jpg")->HasThumbnail());

  for (const auto& [name, part] : readInPart) LeftAlone(m_dir / "pics" / name);
  Reload(scanner, items);
  EXPECT_EQ(scanner.GetChangingCount(), 0);
  std::vector<std::string> told = said.Take();
  for (const auto& [name, part] : readInPart) {
    SCOPED_TRACE(name);
    const CBrowserItem* item = Find(items, name);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->HasThumbnail(), part);
    EXPECT_EQ(item->m_bReadInPart, part ? 1 : 0);
    EXPECT_EQ(item->m_bUnreadable, part ? 0 : 1);
    int count = 0;
    for (const std::string& text : told)
      if (text.find(name) != std::string::npos) ++count;
    EXPECT_EQ(count, 1);
    if (part) {
      EXPECT_NE(std::find(told.begin(), told.end(), ReadInPartText(name)), told.end());
    }
  }
  EXPECT_EQ(told.size(), readInPart.size());
  EXPECT_EQ(Find(items, "good.jpg")->m_bReadInPart, 0);

  CFolderScanner another(Root());
  CBrowserItemList again;
  Reload(another, again);
  const std::vector<std::string> firstDay = told;
  told = said.Take();
  for (const char* name : {"zeros.jpg", "cut.tif", "good.jpg"}) {
    SCOPED_TRACE(name);
    const CBrowserItem* item = Find(again, name);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->HasThumbnail());
    EXPECT_TRUE(item->m_pStoredThumb) << "from the cache";
    EXPECT_EQ(item->m_bReadInPart, readInPart.count(name) ? 1 : 0);
  }
  for (const char* name : {"zeros.jpg", "cut.tif"})
    EXPECT_EQ(std::count(told.begin(), told.end(), ReadInPartText(name)), 1) << name;
  for (const std::string& text : told) EXPECT_EQ(text.find("good.jpg"), std::string::npos) << text;
  std::vector<std::string> sorted = told, sortedFirst = firstDay;
  std::sort(sorted.begin(), sorted.end());
  std::sort(sortedFirst.begin(), sortedFirst.end());
  EXPECT_EQ(sorted, sortedFirst) << "the same lines as the first day";
}

// A picture read only in part for a cause its reader names (a TIFF whose
// second page is of a layout that cannot be read) is told in those words,
// not as a file that ends early or is damaged, and keeps them with its
// thumbnail: another day its thumbnail comes from the cache with the same
// words, and nothing is said.
TEST_F(ThumbnailPassTest, APictureReadInPartForACauseOfItsReadersKeepsItsWords) {
  const testing_support::TIFF_PAGE_LAYOUT rgb = {40, 30, 8, 3, PHOTOMETRIC_RGB};
  const testing_support::TIFF_PAGE_LAYOUT cmyk16 = {40, 30, 16, 4, PHOTOMETRIC_SEPARATED};
  ASSERT_TRUE(testing_support::WriteTiffOfLayouts((m_dir / "pics" / "pages.tif").string(), {rgb, cmyk16, rgb}));
  LeftAlone(m_dir / "pics" / "pages.tif");
  const std::string cause = "page 2 is a kind of TIFF that cannot be read (16-bit CMYK), so pages 2 and 3 are missing";
  Said said;
  CFolderScanner scanner(Root());
  CBrowserItemList items;
  Reload(scanner, items);
  EXPECT_EQ(said.Take(), std::vector<std::string>{"pages.tif was read only in part: " + cause + "."});
  for (int day = 0; day < 2; ++day) {
    SCOPED_TRACE(day);
    CFolderScanner another(Root());
    CBrowserItemList again;
    if (day == 1) Reload(another, again);
    const CBrowserItem* item = Find(day == 0 ? items : again, "pages.tif");
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->HasThumbnail());
    EXPECT_TRUE(item->m_bReadInPart);
    EXPECT_FALSE(item->m_bReadInPart.IsDamaged());
    EXPECT_EQ(item->m_bReadInPart.GetCause(), cause);
    // A visit from the cache tells it again, in its reader's words.
    EXPECT_EQ(said.Take(), day == 0 ? std::vector<std::string>{}
                                    : std::vector<std::string>{"pages.tif was read only in part: " + cause + "."});
  }
}

// A decode that runs out of memory while others run beside it is tried
// again alone when its turn comes: here memory is short until the first
// thumbnail was handed over, so the first is not made (and told once), and
// every later one, whose first try failed beside the others, is made on
// its second try and told nothing.
TEST_F(ThumbnailPassTest, MemoryThatRunsOutIsTriedAgainAloneAndToldOnce) {
  std::vector<THUMBNAIL_JOB> jobs;
  for (int i = 0; i < 4; ++i) {
    const fs::path path = m_dir / "pics" / (std::to_string(i) + ".jpg");
    WritePicture(path, 1600, 1200);  // decoded at 200 x 150, 90,000 bytes
    jobs.push_back({path.string(), 0});
  }
  SetThumbnailThreads(4);
  Said said;
  std::vector<int> results;
  std::vector<bool> framed;
  {
    auto shortOfMemory = std::make_unique<CFailLargeBlocks>(40000);
    EXPECT_TRUE(MakeThumbnailsInOrder(jobs, 100, 100, nullptr, nullptr, [&](size_t, int result, THUMBNAIL_DATA&& d) {
      results.push_back(result);
      framed.push_back(d.frames && !d.frames->empty());
      shortOfMemory.reset();
    }));
  }
  EXPECT_EQ(results, (std::vector<int>{IMAGEIO_NO_MEMORY, IMAGEIO_OK, IMAGEIO_OK, IMAGEIO_OK}));
  EXPECT_EQ(framed, (std::vector<bool>{false, true, true, true}));
  EXPECT_EQ(said.Take(), std::vector<std::string>{std::string("0.jpg: ") + GetResultText(IMAGEIO_NO_MEMORY)});
}

// A thumbnail that could not be made for want of memory is no damaged file:
// the item is left not made and unmarked, told once, and a refresh (F5)
// makes it once memory allows. On the calling thread (a PNG) and on the
// workers (a JPEG) alike.
TEST_F(ThumbnailPassTest, AThumbnailShortOfMemoryIsLeftNotMadeAndARefreshMakesIt) {
  WritePicture(m_dir / "pics" / "photo.jpg", 1600, 1200);
  WritePicture(m_dir / "pics" / "scan.png", 400, 300);  // read whole: 360,000 bytes
  for (const char* name : {"photo.jpg", "scan.png"}) LeftAlone(m_dir / "pics" / name);
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    SetThumbnailThreads(threads);
    CFolderScanner scanner((m_dir / ("cache" + std::to_string(threads))).string());
    CBrowserItemList items;
    Said said;
    {
      CFailLargeBlocks shortOfMemory(40000);
      Reload(scanner, items);
    }
    std::vector<std::string> told = said.Take();
    for (const char* name : {"photo.jpg", "scan.png"}) {
      SCOPED_TRACE(name);
      const CBrowserItem* item = Find(items, name);
      ASSERT_TRUE(item);
      EXPECT_FALSE(item->HasThumbnail());
      EXPECT_EQ(item->m_bUnreadable, 0);
      EXPECT_EQ(std::count(told.begin(), told.end(), std::string(name) + ": " + GetResultText(IMAGEIO_NO_MEMORY)), 1);
    }
    EXPECT_EQ(told.size(), 2u);
    Reload(scanner, items);
    for (const char* name : {"photo.jpg", "scan.png"}) EXPECT_TRUE(Find(items, name)->HasThumbnail()) << name;
    EXPECT_EQ(said.Take(), std::vector<std::string>{});
  }
}

// Pictures that cannot be read or are read only in part, made on the
// workers (JPEG) and on the calling thread: the first visit tells each once;
// a refresh tells nothing again; after a restart, when the thumbnails read in
// part come from the cache and the unreadable files are read again, the
// same lines are told once more, in the same order.
TEST_F(ThumbnailPassTest, TheFactsOfAFolderAreToldOncePerVisitWhereverItsCellsComeFrom) {
  WriteDamaged({"cut.tif", "codes.gif", "zeros.jpg", "cut.png"});
  testing_support::WriteFileBytes(m_dir / "pics" / "bad.jpg", {'n', 'o', 't', ' ', 'a', ' ', 'J', 'P', 'E', 'G'});
  WritePicture(m_dir / "pics" / "good.jpg", 320, 240);
  for (const char* name : {"bad.jpg", "good.jpg"}) LeftAlone(m_dir / "pics" / name);
  SetThumbnailThreads(4);

  Told told;
  CFolderScanner first(Root());
  CBrowserItemList items;
  Reload(first, items);
  const LINES firstVisit = told.InOrder();
  // Each picture that is not whole is named by one line; the ones read in
  // part in the sentence that says so.
  for (const char* name : {"cut.tif", "codes.gif", "zeros.jpg", "cut.png", "bad.jpg"})
    EXPECT_EQ(browser_test::LinesNaming(firstVisit, name), 1) << name;
  for (const char* name : {"cut.tif", "codes.gif", "zeros.jpg"})
    EXPECT_NE(std::find(firstVisit.begin(), firstVisit.end(), LINES::value_type(MESSAGE_WARNING, ReadInPartText(name))),
              firstVisit.end())
        << name;
  ASSERT_EQ(firstVisit.size(), 5u);

  CFolderScanner restarted(Root());
  CBrowserItemList again;
  struct Step {
    const char* what;
    CFolderScanner& scanner;
    CBrowserItemList& items;
    LINES told;
    bool fromCache;  // the thumbnails read in part come from the cache file
  } steps[] = {
      {"refresh", first, items, {}, false},
      {"refresh again", first, items, {}, false},
      {"restart from the cache", restarted, again, firstVisit, true},
      {"refresh after the restart", restarted, again, {}, false},
  };
  for (Step& step : steps) {
    SCOPED_TRACE(step.what);
    Reload(step.scanner, step.items);
    EXPECT_EQ(told.InOrder(), step.told);
    ASSERT_TRUE(Find(step.items, "zeros.jpg") && Find(step.items, "good.jpg"));
    EXPECT_EQ(Find(step.items, "zeros.jpg")->m_bReadInPart, 1);
    if (step.fromCache) {
      EXPECT_TRUE(Find(step.items, "zeros.jpg")->m_pStoredThumb);
    }
  }
}

// A folder entered again, or read anew (Reload All purges its cache), is a
// new visit: the same lines are told once more, and again not at a refresh.
TEST_F(ThumbnailPassTest, AFolderEnteredAgainOrReadAnewTellsItsFactsOnceMore) {
  WriteDamaged({"zeros.jpg", "cut.png"});
  SetThumbnailThreads(4);
  Told told;
  CFolderScanner scanner(Root());
  CBrowserItemList items;
  Reload(scanner, items);
  const LINES firstVisit = told.InOrder();
  ASSERT_EQ(firstVisit.size(), 2u);
  for (bool purge : {false, true}) {
    SCOPED_TRACE(purge ? "read anew" : "entered again");
    scanner.BeginVisit();
    if (purge) {
      int files = 0, folders = 0;
      scanner.PurgeFolderCache(m_pics, files, folders);
      scanner.Refresh(m_pics, items, false);
    } else {
      items.clear();
      scanner.Refresh(m_pics, items);
    }
    scanner.LoadPreviews(m_pics, items);
    EXPECT_EQ(told.InOrder(), firstVisit);
    Reload(scanner, items);
    EXPECT_EQ(told.InOrder(), LINES{});
  }
}

// Memory too short for the thumbnails at every reload of a visit (the cells
// stay not made and each reload tries them again): each file is told once
// per visit, on the calling thread (a PNG) and on the workers (a JPEG) alike.
// Once memory allows, the thumbnails are made and the lines corrected.
TEST_F(ThumbnailPassTest, MemoryShortAtEveryReloadIsToldOncePerVisit) {
  const std::vector<std::string> names = {"photo.jpg", "scan.png"};
  WritePicture(m_dir / "pics" / names[0], 1600, 1200);
  WritePicture(m_dir / "pics" / names[1], 400, 300);
  LINES shortOnce, wholeAgain;
  for (const std::string& name : names) {
    LeftAlone(m_dir / "pics" / name);
    shortOnce.emplace_back(MESSAGE_ERROR, name + ": " + GetResultText(IMAGEIO_NO_MEMORY));
    wholeAgain.emplace_back(MESSAGE_INFO, WholeAgain(name));
  }
  Told told;
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    SetThumbnailThreads(threads);
    const std::string cache = Root() + std::to_string(threads);
    CFolderScanner scanner(cache), restarted(cache);
    CBrowserItemList items, again;
    {
      CFailLargeBlocks shortOfMemory(40000);
      for (int reload = 0; reload < 3; ++reload) {
        SCOPED_TRACE(reload);
        Reload(scanner, items);
        EXPECT_EQ(told.Sorted(), reload == 0 ? shortOnce : LINES{});
        for (const std::string& name : names) EXPECT_FALSE(Find(items, name)->HasThumbnail()) << name;
      }
      Reload(restarted, again);
      EXPECT_EQ(told.Sorted(), shortOnce) << "after a restart";
    }
    Reload(restarted, again);
    for (const std::string& name : names) EXPECT_TRUE(Find(again, name)->HasThumbnail()) << name;
    EXPECT_EQ(told.Sorted(), wholeAgain);
  }
}

// Pictures copied into the folder whose copy stalled long enough to be
// judged (read only in part, or unreadable), then ended: once read again
// whole, a line says so; nothing more is said of them, after a restart
// neither.
TEST_F(ThumbnailPassTest, APictureWhoseStalledCopyEndsIsToldWholeAgain) {
  struct Copy {
    std::string name;
    std::vector<uint8_t> whole, stalled;
    bool readInPart;
  };
  std::vector<Copy> copies;
  const std::vector<uint8_t> photo = browser_test::WritePicture(m_scratch / "photo.jpg", 640, 480, 7);
  copies.push_back({"photo.jpg", photo, std::vector<uint8_t>(photo.begin(), photo.begin() + photo.size() * 6 / 10), true});
  for (const auto& file :
       testing_support::MakeDamagedPictureFiles(m_scratch.path(), testing_support::MakeTestPicture(256, 192, 5)))
    if (file.name == "cut.tif" || file.name == "cut.png")
      copies.push_back({file.name, file.whole, file.damaged, file.readInPart});
  ASSERT_EQ(copies.size(), 3u);
  LINES whole;
  for (const Copy& copy : copies) {
    testing_support::WriteFileBytes(m_dir / "pics" / copy.name, copy.stalled);
    LeftAlone(m_dir / "pics" / copy.name);
    whole.emplace_back(MESSAGE_INFO, WholeAgain(copy.name));
  }
  std::sort(whole.begin(), whole.end());
  SetThumbnailThreads(4);
  Told told;
  CFolderScanner scanner(Root());
  CBrowserItemList items;
  Reload(scanner, items);
  const LINES stalled = told.InOrder();
  ASSERT_EQ(stalled.size(), copies.size());
  for (const Copy& copy : copies) {
    SCOPED_TRACE(copy.name);
    const CBrowserItem* item = Find(items, copy.name);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->m_bReadInPart, copy.readInPart ? 1 : 0);
    EXPECT_EQ(item->m_bUnreadable, copy.readInPart ? 0 : 1);
    if (copy.readInPart) {
      EXPECT_NE(std::find(stalled.begin(), stalled.end(), LINES::value_type(MESSAGE_WARNING, ReadInPartText(copy.name))),
                stalled.end());
    }
  }

  // The copies end; the files are left alone again.
  for (const Copy& copy : copies) {
    testing_support::WriteFileBytes(m_dir / "pics" / copy.name, copy.whole);
    LeftAlone(m_dir / "pics" / copy.name);
  }
  Reload(scanner, items);
  EXPECT_EQ(told.Sorted(), whole);
  for (const Copy& copy : copies) {
    SCOPED_TRACE(copy.name);
    const CBrowserItem* item = Find(items, copy.name);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->HasThumbnail());
    EXPECT_EQ(item->m_bReadInPart, 0);
    EXPECT_EQ(item->m_bUnreadable, 0);
  }
  Reload(scanner, items);
  EXPECT_EQ(told.InOrder(), LINES{}) << "a refresh";
  CFolderScanner restarted(Root());
  CBrowserItemList again;
  Reload(restarted, again);
  EXPECT_EQ(told.InOrder(), LINES{}) << "a restart";
}

}  // namespace
