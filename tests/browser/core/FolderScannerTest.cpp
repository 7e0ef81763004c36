#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <map>
#include <set>
#include <thread>

#include "base/ResultCodes.h"
#include "browser/core/FolderScanner.h"
#include "browser/core/ThumbnailMaker.h"
#include "formats/BufferedFile.h"
#include "formats/ImageFile.h"
#include "imaging/Resample.h"
#include "base/StatusStack.h"
#include "platform/FolderWatcher.h"
#include "tests/browser/core/BrowserTestFiles.h"
#include "tests/support/CpuAffinity.h"
#include "tests/support/ManyPageTiff.h"
#include "tests/support/TestSupport.h"

using namespace browser_test;
using testing_support::TempDir;

namespace {

// Counts the files opened in one folder, by name, as the kernel sees them:
// whatever code path opens an image, it shows here.
class OpenCounter {
 public:
  explicit OpenCounter(const fs::path& folder) {
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(inotify_add_watch(m_fd, folder.c_str(), IN_OPEN), 0);
  }
  ~OpenCounter() { close(m_fd); }
  std::map<std::string, int> Take() {
    std::map<std::string, int> opened;
    alignas(inotify_event) char buffer[65536];
    for (ssize_t n; (n = read(m_fd, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        if (e->len > 0 && !(e->mask & IN_ISDIR)) ++opened[e->name];
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
    return opened;
  }

 private:
  int m_fd;
};

void SetMtime(const fs::path& path, time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::map<std::string, const CBrowserItem*> ByName(const CBrowserItemList& list) {
  std::map<std::string, const CBrowserItem*> m;
  for (const CBrowserItem& item : list) m[item.m_strName] = &item;
  return m;
}

class FolderScannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetStatusStack();
    fs::create_directories(m_dir / "pics");
    m_pics = (m_dir / "pics").string() + "/";
  }
  std::string Root() const { return (m_dir / "cache" / "Cache").string(); }

  // Four pictures: JPEGs without embedded thumbnails, a PNG and a GIF.
  void MakePictures() {
    MakeJpeg(m_dir / "pics" / "a.jpg", 400, 300);
    MakeJpeg(m_dir / "pics" / "b.jpg", 300, 400);
    ASSERT_EQ(testing_support::RunCommand("convert -size 64x48 gradient:white-black " +
                                          (m_dir / "pics" / "c.png").string()),
              0);
    ASSERT_EQ(testing_support::RunCommand("convert -size 50x20 xc:red " + (m_dir / "pics" / "d.gif").string()), 0);
    testing_support::WriteFileBytes(m_dir / "pics" / "notes.txt", {1, 2, 3});
  }

  // Scan and make every thumbnail, as a reload does.
  CBrowserItemList Reload(CFolderScanner& scanner, int* made = nullptr) {
    CBrowserItemList items;
    scanner.Refresh(m_pics, items);
    const int n = scanner.MakeThumbnails(m_pics, items);
    if (made) *made = n;
    return items;
  }

  TempDir m_dir;
  std::string m_pics;
};

TEST_F(FolderScannerTest, ColdScanThenAWarmScanOpensNoImage) {
  REQUIRE_TOOL("convert");
  MakePictures();
  CFolderScanner scanner(Root());
  scanner.SetCellSize(100, 100);
  int made = 0;
  CBrowserItemList cold = Reload(scanner, &made);
  ASSERT_EQ(cold.size(), 4u);
  EXPECT_EQ(made, 4);
  auto items = ByName(cold);
  EXPECT_EQ(items["a.jpg"]->m_nThumbWidth, 100);
  EXPECT_EQ(items["a.jpg"]->m_nThumbHeight, 75);
  EXPECT_EQ(items["b.jpg"]->m_nThumbWidth, 75);
  EXPECT_EQ(items["c.png"]->m_nThumbWidth, 64);  // small: its own size
  EXPECT_EQ(items["d.gif"]->m_nFrames, 1);
  EXPECT_TRUE(fs::exists(Root() + m_pics + kCacheFileName));
  EXPECT_EQ(GetStatusDepth(), 0);

  OpenCounter opens(m_dir / "pics");
  CBrowserItemList warm;
  scanner.ScanFolder(m_pics, warm);
  EXPECT_EQ(scanner.MakeThumbnails(m_pics, warm), 0);
  EXPECT_TRUE(opens.Take().empty());
  ASSERT_EQ(warm.size(), 4u);
  auto again = ByName(warm);
  for (const auto& [name, item] : items) {
    ASSERT_TRUE(again[name]->HasThumbnail()) << name;
    EXPECT_EQ(again[name]->m_nThumbWidth, item->m_nThumbWidth) << name;
    const CThumbFrames read = again[name]->GetThumbFrames();
    ASSERT_TRUE(read) << name;
    EXPECT_EQ(testing_support::CompareRgb((*read)[0].m_image, (*item->m_pThumbFrames)[0].m_image),
              "")
        << name;
  }
}

// A cache file of more than a megabyte is read on a thread of its own while
// the folder is listed: the items come out as from a smaller one, a file
// changed since is the only one opened, and the records of files gone stay
// out.
TEST_F(FolderScannerTest, ALargeCacheReadBesideTheListingGivesTheSameItems) {
  REQUIRE_TOOL("convert");
  MakeJpeg(m_dir / "pics" / "p00.jpg", 640, 480);
  for (int i = 1; i < 30; ++i)
    fs::copy_file(m_dir / "pics" / "p00.jpg", m_dir / "pics" / ("p" + std::to_string(100 + i).substr(1) + ".jpg"));
  CFolderScanner scanner(Root());
  scanner.SetCellSize(160, 160);
  CBrowserItemList cold = Reload(scanner);
  ASSERT_EQ(cold.size(), 30u);
  ASSERT_GT(fs::file_size(Root() + m_pics + kCacheFileName), uintmax_t{1} << 20);

  SetMtime(m_dir / "pics" / "p07.jpg", 2000000000);
  fs::remove(m_dir / "pics" / "p08.jpg");
  OpenCounter opens(m_dir / "pics");
  CFolderScanner fresh(Root());
  fresh.SetCellSize(160, 160);
  CBrowserItemList warm;
  fresh.Refresh(m_pics, warm);
  EXPECT_EQ(fresh.MakeThumbnails(m_pics, warm), 1);
  const auto opened = opens.Take();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened.begin()->first, "p07.jpg");
  ASSERT_EQ(warm.size(), 29u);
  auto before = ByName(cold);
  for (const CBrowserItem& item : warm) {
    SCOPED_TRACE(item.m_strName);
    EXPECT_EQ(item.GetFolder(), m_pics);
    EXPECT_EQ(item.m_nWidth, 640);
    EXPECT_EQ(item.m_nThumbWidth, 160);
    const CThumbFrames read = item.GetThumbFrames();
    ASSERT_TRUE(read);
    EXPECT_EQ(testing_support::CompareRgb((*read)[0].m_image, (*before[item.m_strName]->GetThumbFrames())[0].m_image),
              "");
  }
}

// A folder of more than a thousand entries has their facts looked up on
// several threads, a slice of entries each: every item gets its own file's
// size, times and read-only flag (the files differ in all three), whatever
// the number of CPUs, and no entry is missed or listed twice.
TEST_F(FolderScannerTest, TheFactsOfALargeFolderAreEachFilesOwnOnAnyNumberOfCpus) {
  constexpr int kFiles = 2600;  // three slices and a part
  std::map<std::string, struct stat> expected;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "f" + std::to_string(10000 + i).substr(1) + ".jpg";
    const fs::path path = m_dir / "pics" / name;
    testing_support::WriteFileBytes(path, std::vector<uint8_t>(static_cast<size_t>(i % 97), 0xFF));
    SetMtime(path, 1500000000 + i * 61);
    if (i % 5 == 3) fs::permissions(path, fs::perms::owner_write, fs::perm_options::remove);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    expected[name] = st;
  }
  fs::create_directories(m_dir / "pics" / "sub.jpg");  // a folder among them is no file
  for (int cpus : {1, 3, 8}) {
    SCOPED_TRACE(cpus);
    testing_support::ScopedCpuAffinity mask(cpus);
    CFolderScanner scanner(Root());
    CBrowserItemList items;
    scanner.ScanFolder(m_pics, items);
    ASSERT_EQ(items.size(), static_cast<size_t>(kFiles));
    std::set<std::string> seen;
    for (const CBrowserItem& item : items) {
      ASSERT_TRUE(seen.insert(item.m_strName).second) << item.m_strName;
      const auto it = expected.find(item.m_strName);
      ASSERT_NE(it, expected.end()) << item.m_strName;
      const struct stat& st = it->second;
      EXPECT_EQ(item.m_nFileSize, static_cast<uint32_t>(st.st_size)) << item.m_strName;
      EXPECT_EQ(item.m_ftLastWrite, FileTimeFromUnix(st.st_mtim.tv_sec, static_cast<uint32_t>(st.st_mtim.tv_nsec)))
          << item.m_strName;
      EXPECT_EQ(item.m_bReadOnly != 0, (st.st_mode & S_IWUSR) == 0) << item.m_strName;
    }
  }
}

// Looking into a folder without pictures leaves no trace in the cache tree.
TEST_F(FolderScannerTest, AFolderWithoutPicturesGetsNoCacheFolder) {
  testing_support::WriteFileBytes(m_dir / "pics" / "notes.txt", {1, 2, 3});
  CFolderScanner scanner(Root());
  CBrowserItemList items;
  scanner.Refresh(m_pics, items);
  EXPECT_TRUE(items.empty());
  EXPECT_FALSE(fs::exists(Root() + m_pics));
}

TEST_F(FolderScannerTest, TouchingOneFileRemakesOnlyItsThumbnail) {
  REQUIRE_TOOL("convert");
  MakePictures();
  CFolderScanner scanner(Root());
  Reload(scanner);
  SetMtime(m_dir / "pics" / "b.jpg", 2000000000);
  OpenCounter opens(m_dir / "pics");
  int made = 0;
  CBrowserItemList items = Reload(scanner, &made);
  EXPECT_EQ(made, 1);
  const auto opened = opens.Take();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened.begin()->first, "b.jpg");
  EXPECT_EQ(items.size(), 4u);
}

// A cache file may hold two records of one name (the list it was written
// from held the file twice): the last record is the one tried, and only
// that one, whether the cache is read beside the listing or not.
TEST_F(FolderScannerTest, OfTwoRecordsOfOneNameTheLastIsTried) {
  REQUIRE_TOOL("convert");
  MakeJpeg(m_dir / "pics" / "a.jpg", 64, 48);
  CFolderScanner scanner(Root());
  scanner.SetCellSize(100, 100);
  const CBrowserItemList made = Reload(scanner);
  ASSERT_EQ(made.size(), 1u);
  ASSERT_TRUE(made[0].HasThumbnail());
  auto record = [&](const std::string& comment, bool current) {
    CBrowserItem item = made[0];
    item.m_strComment = comment;
    if (!current) item.m_ftLastWrite -= 10000000;  // a second older
    return item;
  };
  const struct {
    bool firstCurrent, lastCurrent;
    const char* comment;  // of the item the scan makes; null: the file was read
  } cases[] = {
      {false, true, "last"},
      {true, true, "last"},
      {true, false, nullptr},
      {false, false, nullptr},
  };
  for (bool large : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(large ? "large " : "small ") + (c.firstCurrent ? "current, " : "stale, ") +
                   (c.lastCurrent ? "current" : "stale"));
      CBrowserItemList twice{record("first", c.firstCurrent), record("last", c.lastCurrent)};
      // Padded past the size read beside the listing with records of files
      // that are not there.
      for (int i = 0; large && i < 40; ++i) {
        CBrowserItem gone = MakeItemWithThumb(1600, 1200, 160, 120);
        gone.SetFolder(m_pics);
        gone.m_strName = "gone" + std::to_string(i) + ".jpg";
        twice.push_back(gone);
      }
      ASSERT_TRUE(scanner.SaveCache(m_pics, twice));
      ASSERT_EQ(fs::file_size(Root() + m_pics + kCacheFileName) >= uintmax_t{1} << 20, large);
      OpenCounter opens(m_dir / "pics");
      CFolderScanner fresh(Root());
      fresh.SetCellSize(100, 100);
      CBrowserItemList items;
      fresh.Refresh(m_pics, items);
      ASSERT_EQ(items.size(), 1u);
      if (c.comment) {
        EXPECT_EQ(items[0].m_strComment, c.comment);
        EXPECT_TRUE(items[0].HasThumbnail());
        EXPECT_TRUE(opens.Take().empty());
      } else {
        EXPECT_EQ(items[0].m_strComment, "");
        EXPECT_EQ(opens.Take().count("a.jpg"), 1u);
      }
    }
  }
}

// A large cache whose records of the folder's files (same names, times and
// sizes) each announce 100,000 empty frames is not taken: every file counts
// as new and its thumbnail is made again, and the cache written then holds
// what the thumbnails need, so the next visit opens no picture.
TEST_F(FolderScannerTest, RecordsBeyondWhatAThumbnailCanNeedAreMadeAgain) {
  REQUIRE_TOOL("convert");
  MakePictures();
  CFolderScanner scanner(Root());
  scanner.SetCellSize(100, 100);
  const CBrowserItemList made = Reload(scanner);
  ASSERT_EQ(made.size(), 4u);
  const std::string cache = Root() + m_pics + kCacheFileName;
  {
    const auto empty = std::make_shared<const std::vector<CAnimFrame>>(100000);
    CBufferedFile file;
    ASSERT_TRUE(file.Open(cache.c_str(), CBufferedFile::kWrite));
    file.BeginBuffer();
    WriteCacheString(file, kCacheFileHeader);
    for (CBrowserItem item : made) {
      item.m_pThumbFrames = empty;
      item.m_pStoredThumb.reset();
      WriteCacheString(file, "CELL");
      WriteBrowserItem(file, item);
    }
    // Followed by as many of files that are gone: the file is large.
    for (int i = 0; i < 16; ++i) {
      CBrowserItem gone = made[0];
      gone.m_strName = "gone" + std::to_string(i) + ".gif";
      gone.m_pThumbFrames = empty;
      gone.m_pStoredThumb.reset();
      WriteCacheString(file, "CELL");
      WriteBrowserItem(file, gone);
    }
    WriteCacheString(file, "End Of File");
    file.EndBuffer();
    file.Close();
    ASSERT_FALSE(file.GetWriteError());
  }
  ASSERT_GT(fs::file_size(cache), 20u * 100000 * 11);

  CFolderScanner fresh(Root());
  fresh.SetCellSize(100, 100);
  CBrowserItemList items;
  fresh.Refresh(m_pics, items);
  ASSERT_EQ(items.size(), 4u);
  for (const CBrowserItem& item : items) EXPECT_FALSE(item.HasThumbnail()) << item.m_strName;
  EXPECT_EQ(fresh.MakeThumbnails(m_pics, items), 4);
  for (const CBrowserItem& item : items) {
    const CThumbFrames frames = item.GetThumbFrames();
    ASSERT_TRUE(frames) << item.m_strName;
    ASSERT_EQ(frames->size(), 1u) << item.m_strName;
    EXPECT_FALSE((*frames)[0].m_image.IsEmpty()) << item.m_strName;
  }
  EXPECT_LT(fs::file_size(cache), uintmax_t{1} << 20);

  OpenCounter opens(m_dir / "pics");
  CFolderScanner next(Root());
  next.SetCellSize(100, 100);
  int again = -1;
  const CBrowserItemList warm = [&] {
    CBrowserItemList list;
    next.Refresh(m_pics, list);
    again = next.MakeThumbnails(m_pics, list);
    return list;
  }();
  EXPECT_EQ(again, 0);
  EXPECT_TRUE(opens.Take().empty());
  EXPECT_EQ(warm.size(), 4u);
}

// A record taken by the scan whose frames cannot be read when shown (its
// cache file was cut short meanwhile) leaves its item without a thumbnail:
// the thumbnail maker makes it again, and the cache written then holds it.
TEST_F(FolderScannerTest, AStoredThumbnailThatCannotBeReadWhenShownIsMadeAgain) {
  REQUIRE_TOOL("convert");
  MakePictures();
  CFolderScanner scanner(Root());
  scanner.SetCellSize(100, 100);
  Reload(scanner);
  const std::string cache = Root() + m_pics + kCacheFileName;
  CFolderScanner fresh(Root());
  fresh.SetCellSize(100, 100);
  CBrowserItemList items;
  fresh.Refresh(m_pics, items);
  ASSERT_EQ(items.size(), 4u);
  for (const CBrowserItem& item : items) ASSERT_TRUE(item.m_pStoredThumb) << item.m_strName;
  // Cut in place, behind the open file's back: only the header is left.
  ASSERT_EQ(truncate(cache.c_str(), 36), 0);
  for (const CBrowserItem& item : items) {
    EXPECT_FALSE(item.GetThumbFrames()) << item.m_strName;
    EXPECT_FALSE(item.HasThumbnail()) << item.m_strName;
  }
  EXPECT_EQ(fresh.MakeThumbnails(m_pics, items), 4);
  for (const CBrowserItem& item : items) EXPECT_TRUE(item.GetThumbFrames()) << item.m_strName;
  CBrowserItemList again;
  CFolderScanner next(Root());
  next.SetCellSize(100, 100);
  next.Refresh(m_pics, again);
  EXPECT_EQ(next.MakeThumbnails(m_pics, again), 0);
}

TEST_F(FolderScannerTest, TrustComparesTheSizeAsWellAsTheTime) {
  REQUIRE_TOOL("convert");
  MakePictures();
  SetMtime(m_dir / "pics" / "a.jpg", 1500000000);
  CFolderScanner scanner(Root());
  Reload(scanner);
  // Another picture copied over it, keeping the old time (cp -p does).
  MakeJpeg(m_dir / "pics" / "a.jpg", 200, 200);
  SetMtime(m_dir / "pics" / "a.jpg", 1500000000);
  OpenCounter opens(m_dir / "pics");
  CBrowserItemList items = Reload(scanner);
  EXPECT_GT(opens.Take()["a.jpg"], 0);
  EXPECT_EQ(ByName(items)["a.jpg"]->m_nWidth, 200);
  EXPECT_EQ(ByName(items)["a.jpg"]->m_nThumbHeight, 100);
}

TEST_F(FolderScannerTest, DeletedFilesDropOut) {
  REQUIRE_TOOL("convert");
  MakePictures();
  CFolderScanner scanner(Root());
  CBrowserItemList items = Reload(scanner);
  items.SelectAll();
  fs::remove(m_dir / "pics" / "c.png");
  scanner.Refresh(m_pics, items);
  EXPECT_EQ(items.size(), 3u);
  EXPECT_EQ(ByName(items).count("c.png"), 0u);
  // Stale records stay in the file until it is written again.
  scanner.SaveCache(m_pics, items);
  CBrowserItemList cached;
  scanner.LoadCache(m_pics, cached);
  EXPECT_EQ(cached.size(), 3u);
}

TEST_F(FolderScannerTest, RefreshKeepsSelectionOrderAndRotation) {
  REQUIRE_TOOL("convert");
  MakePictures();
  CFolderScanner scanner(Root());
  CBrowserItemList items = Reload(scanner);
  items.Sort(SORT_BY_NAME, true);  // d c b a
  items[1].m_bSelected = 1;        // c.png
  scanner.RotateSelected(items, 90);
  EXPECT_EQ(items[1].m_nRotation, 90);
  EXPECT_EQ(items[1].m_nThumbWidth, 48);
  MakeJpeg(m_dir / "pics" / "e.jpg", 120, 90);
  scanner.Refresh(m_pics, items);
  std::vector<std::string> names;
  for (const CBrowserItem& item : items) names.push_back(item.m_strName);
  EXPECT_EQ(names, (std::vector<std::string>{"d.gif", "c.png", "b.jpg", "a.jpg", "e.jpg"}));
  EXPECT_EQ(items.GetFirstSelected(), 1);
  EXPECT_EQ(items.GetNextSelected(1), -1);
  EXPECT_EQ(items[1].m_nRotation, 90);
  EXPECT_EQ(items[1].m_nThumbWidth, 48);  // the cached, turned thumbnail
  EXPECT_EQ(items[4].m_nPrevIndex, -1);
  // The new file's thumbnail comes out turned by nothing; a turned file
  // without a thumbnail is made turned.
  items[3].DropThumbnail();
  items[3].SetRotation(270);
  EXPECT_EQ(scanner.MakeThumbnails(m_pics, items), 2);
  EXPECT_EQ(items[3].m_nThumbWidth, 75);  // a.jpg 400x300 on its side
  EXPECT_EQ(items[3].m_nThumbHeight, 100);
  EXPECT_EQ(items[3].m_nWidth, 300);
}

// A reload of the folder on screen keeps the thumbnails in hand (the same
// frames, shared): it opens neither an image nor, while every file is
// covered, the cache file; a file changed meanwhile is read again; the
// display state starts afresh as with records from the cache. Without
// keeping (after a purge) every thumbnail comes from the cache or is made.
TEST_F(FolderScannerTest, RefreshKeepsTheThumbnailsInHandOfUnchangedFiles) {
  REQUIRE_TOOL("convert");
  MakePictures();
  CFolderScanner scanner(Root());
  CBrowserItemList items = Reload(scanner);
  ASSERT_EQ(items.size(), 4u);
  std::map<std::string, const void*> frames;
  // Held to the end, so that no frames read later can take their addresses.
  std::vector<CThumbFrames> held;
  for (CBrowserItem& item : items) {
    ASSERT_TRUE(item.HasThumbnail()) << item.m_strName;
    frames[item.m_strName] = item.m_pThumbFrames.get();
    held.push_back(item.m_pThumbFrames);
    item.m_bCut = 1;
    item.m_nZoomStep = 2;
  }
  const std::string cacheFile = Root() + m_pics + kCacheFileName;

  // Nothing changed: no file is opened, the cache file may even be gone.
  fs::rename(cacheFile, cacheFile + ".away");
  OpenCounter opens(m_dir / "pics");
  scanner.Refresh(m_pics, items);
  EXPECT_TRUE(opens.Take().empty());
  ASSERT_EQ(items.size(), 4u);
  for (const CBrowserItem& item : items) {
    EXPECT_EQ(item.m_pThumbFrames.get(), frames[item.m_strName]) << item.m_strName;
    EXPECT_EQ(item.m_bCut, 0);
    EXPECT_EQ(item.m_nZoomStep, 0);
  }
  fs::rename(cacheFile + ".away", cacheFile);

  // One file touched: only it is read again (and its record not trusted).
  SetMtime(m_dir / "pics" / "b.jpg", 2000000000);
  scanner.Refresh(m_pics, items);
  const auto opened = opens.Take();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened.begin()->first, "b.jpg");
  for (const CBrowserItem& item : items) {
    if (item.m_strName == "b.jpg")
      EXPECT_FALSE(item.HasThumbnail());
    else
      EXPECT_EQ(item.m_pThumbFrames.get(), frames[item.m_strName]) << item.m_strName;
  }
  EXPECT_EQ(scanner.MakeThumbnails(m_pics, items), 1);
  opens.Take();

  // Not kept: the other three come from the cache file (new frames).
  scanner.Refresh(m_pics, items, false);
  for (const CBrowserItem& item : items) {
    ASSERT_TRUE(item.HasThumbnail()) << item.m_strName;
    EXPECT_NE(item.GetThumbFrames().get(), frames[item.m_strName]) << item.m_strName;
  }
  EXPECT_TRUE(opens.Take().empty());
}

TEST_F(FolderScannerTest, LinkLoopsAndACacheRootInsideTheTreeStillEnd) {
  REQUIRE_TOOL("convert");
  fs::create_directories(m_dir / "pics" / "sub" / "deeper");
  MakeJpeg(m_dir / "pics" / "top.jpg", 40, 30);
  MakeJpeg(m_dir / "pics" / "sub" / "deeper" / "low.jpg", 40, 30);
  fs::create_directory_symlink(m_dir / "pics", m_dir / "pics" / "sub" / "loop");
  fs::create_directory_symlink(m_dir / "pics" / "sub", m_dir / "pics" / "sub" / "deeper" / "up");
  const std::string root = (m_dir / "pics" / ".cache" / "pictoravell" / "Cache").string();
  CFolderScanner scanner(root);
  scanner.SetRecursive(true);
  CBrowserItemList items;
  scanner.Refresh(m_pics, items);
  scanner.LoadPreviews(m_pics, items);
  ASSERT_EQ(items.size(), 2u);
  for (const CBrowserItem& item : items) EXPECT_TRUE(item.HasThumbnail()) << item.GetFullPath();
  // A second visit: the cache files lie inside the tree and are not shown.
  scanner.Refresh(m_pics, items);
  EXPECT_EQ(items.size(), 2u);
  EXPECT_TRUE(scanner.IsInCacheTree(root + "/"));
  CBrowserItemList none;
  scanner.ScanFolder(root, none);
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(fs::exists(root + m_pics + "sub/deeper/" + kCacheFileName));
}

TEST_F(FolderScannerTest, ACancelStopsAtOnce) {
  REQUIRE_TOOL("convert");
  for (int i = 0; i < 6; ++i) MakeJpeg(m_dir / "pics" / (std::to_string(i) + ".jpg"), 64, 64);
  CFolderScanner scanner(Root());
  CBrowserItemList items;
  scanner.Refresh(m_pics, items);
  static int delivered;
  delivered = 0;
  scanner.SetCancel([] { return delivered >= 2; });
  const int made = scanner.MakeThumbnails(m_pics, items, [](int) { ++delivered; });
  EXPECT_EQ(made, 2);  // whatever the workers had decoded ahead, nothing more is attached
  EXPECT_EQ(delivered, 2);
  CBrowserItemList cached;
  scanner.SetCancel(nullptr);
  scanner.LoadCache(m_pics, cached);
  EXPECT_EQ(cached.size(), 2u);  // what was made is saved
}

TEST_F(FolderScannerTest, PurgeOfOneFolderAndOfEverything) {
  REQUIRE_TOOL("convert");
  MakePictures();
  CFolderScanner scanner(Root());
  Reload(scanner);
  int files = 0, folders = 0;
  scanner.PurgeFolderCache(m_pics, files, folders);
  EXPECT_EQ(files, 1);
  EXPECT_EQ(folders, 1);
  EXPECT_FALSE(fs::exists(Root() + m_pics));
  files = folders = 0;
  scanner.PurgeAll(files, folders);
  EXPECT_EQ(files, 0);
  EXPECT_FALSE(fs::exists(Root()));
}

// Thumbnails made on worker threads are delivered in the run's order and
// equal the ones made on the calling thread.
// The scan of a folder and what the scanner says of it, run in a child
// process, as an unprivileged user (nobody) when asked and the tests run as
// root, for whom permissions do not hold. "<problem>\n<items>".
// With `recursive`, a line "<folder> (<why>)" follows for each subfolder
// that could not be listed, in name order.
std::string ScanAs(bool unprivileged, const std::string& cacheRoot, const std::string& folder,
                   bool recursive = false) {
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    // An ordinary user running the tests is one already.
    if (unprivileged && geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                         setresuid(65534, 65534, 65534) != 0))
      _exit(2);
    CFolderScanner scanner(cacheRoot);
    scanner.SetRecursive(recursive);
    CBrowserItemList items;
    scanner.Refresh(folder, items);
    std::string said = scanner.GetFolderProblem() + "\n" + std::to_string(items.size());
    std::set<std::string> unlisted;
    for (const UNLISTED_FOLDER& u : scanner.GetUnlistedSubfolders()) unlisted.insert(u.folder + " (" + u.why + ")");
    for (const std::string& line : unlisted) said += "\n" + line;
    const bool written = write(fds[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
    _exit(written ? 0 : 3);
  }
  close(fds[1]);
  std::string said;
  char buffer[512];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the scan ended with status " + std::to_string(status);
  return said;
}

// A folder that cannot be listed is not told as an empty one: the scanner
// says why, in the words the address bar uses, and says nothing of a folder
// it could read, however empty. Folders without read or search permission
// are scanned by an ordinary user.
TEST_F(FolderScannerTest, AFolderThatCannotBeListedSaysWhy) {
  // The test's own folder is opened to everyone; the folders above it are
  // left as they are, and the cases of an ordinary user run only when they
  // let everyone through.
  ASSERT_EQ(chmod(m_dir.path().c_str(), 0711), 0);
  bool othersReachIt = true;
  for (fs::path p = m_dir.path().parent_path(); p != p.root_path(); p = p.parent_path()) {
    struct stat st {};
    othersReachIt = othersReachIt && stat(p.c_str(), &st) == 0 && (st.st_mode & 0001) != 0;
  }
  const struct {
    const char* name;
    mode_t mode;  // 0: removed after its picture was made
    bool unprivileged;
    const char* problem;
    size_t items;
  } cases[] = {
      {"readable", 0755, true, "", 1},
      {"empty", 0755, true, "", 0},
      {"no-read", 0311, true, "no permission to read it", 0},
      {"no-search", 0644, true, "no permission to search it", 0},
      {"neither", 0200, true, "no permission to read it", 0},
      {"deleted", 0, false, "it does not exist", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.unprivileged && !othersReachIt) {
      std::printf("the temporary folder is closed to other users: %s is not tried\n", c.name);
      continue;
    }
    const fs::path folder = m_dir / c.name;
    fs::create_directories(folder);
    if (std::string(c.name) != "empty") MakeJpeg(folder / "a.jpg", 40, 30);
    if (c.mode == 0) {
      fs::remove_all(folder);
    } else {
      ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
    }
    EXPECT_EQ(ScanAs(c.unprivileged, Root(), folder.string() + "/"),
              std::string(c.problem) + "\n" + std::to_string(c.items));
    if (c.mode != 0) chmod(folder.c_str(), 0755);
  }
}

// Subfolders met by a scan with subfolders whose pictures cannot be listed
// are said, each with its cause, never passed over as if empty: ones
// without read or search permission (scanned by an ordinary user), and one
// whose path is too long for the system.
TEST_F(FolderScannerTest, SubfoldersThatCannotBeListedAreSaid) {
  ASSERT_EQ(chmod(m_dir.path().c_str(), 0711), 0);
  bool othersReachIt = true;
  for (fs::path p = m_dir.path().parent_path(); p != p.root_path(); p = p.parent_path()) {
    struct stat st {};
    othersReachIt = othersReachIt && stat(p.c_str(), &st) == 0 && (st.st_mode & 0001) != 0;
  }
  const fs::path top = m_dir / "top";
  const struct {
    const char* name;
    mode_t mode;
  } subfolders[] = {{"open", 0755}, {"no-read", 0311}, {"no-search", 0644}};
  fs::create_directories(top);
  chmod(top.c_str(), 0755);
  MakeJpeg(top / "a.jpg", 40, 30);
  for (const auto& sub : subfolders) {
    fs::create_directories(top / sub.name);
    MakeJpeg(top / sub.name / "b.jpg", 40, 30);
    MakeJpeg(top / sub.name / "c.jpg", 40, 30);
    ASSERT_EQ(chmod((top / sub.name).c_str(), sub.mode), 0);
  }
  const std::string t = top.string() + "/";
  if (othersReachIt) {
    EXPECT_EQ(ScanAs(true, Root(), t, true), "\n3\n" + t + "no-read/ (no permission to read it)\n" + t +
                                                "no-search/ (no permission to search it)");
  } else {
    std::printf("the temporary folder is closed to other users: folders without permissions are not tried\n");
  }
  for (const auto& sub : subfolders) chmod((top / sub.name).c_str(), 0755);
  // A chain of folders that goes past the longest path the system takes.
  const fs::path deep = m_dir / "deep";
  fs::create_directories(deep / "shallow");
  MakeJpeg(deep / "shallow/d.jpg", 40, 30);
  const std::string level(200, 'l');
  std::string path = deep.string();
  int fd = open(deep.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  // Each folder but the last can be named whole, with its trailing '/'.
  while (path.size() + 1 < PATH_MAX) {
    ASSERT_EQ(mkdirat(fd, level.c_str(), 0755), 0);
    const int next = openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    ASSERT_GE(fd = next, 0);
    path += "/" + level;
  }
  close(fd);
  CFolderScanner scanner(Root());
  scanner.SetRecursive(true);
  CBrowserItemList items;
  scanner.Refresh(deep.string() + "/", items);
  EXPECT_EQ(items.size(), 1u);
  EXPECT_EQ(scanner.GetUnlistedSubfolders(), (std::vector<UNLISTED_FOLDER>{{path + "/", "the name is too long"}}));
  // Without subfolders, none is met.
  scanner.SetRecursive(false);
  scanner.Refresh(deep.string() + "/", items);
  EXPECT_TRUE(scanner.GetUnlistedSubfolders().empty());
  // The chain is removed by a tool that walks it by descriptors.
  EXPECT_EQ(testing_support::RunCommand("rm -rf " + testing_support::ShellQuote(deep.string())), 0);

  // The message: one, or several (the first ten named).
  EXPECT_EQ(UnlistedSubfoldersText({}), "");
  EXPECT_EQ(UnlistedSubfoldersText({{"/p/closed/", "no permission to read it"}}),
            "A subfolder cannot be read, its pictures are not shown: /p/closed/ (no permission to read it).");
  std::vector<UNLISTED_FOLDER> many;
  for (int i = 0; i < 12; ++i) many.push_back({"/p/" + std::to_string(i) + "/", "no permission to read it"});
  const std::string text = UnlistedSubfoldersText(many);
  EXPECT_EQ(text.rfind("12 subfolders cannot be read, their pictures are not shown: /p/0/ (no permission to read it), ", 0), 0u)
      << text;
  EXPECT_TRUE(text.ends_with("/p/9/ (no permission to read it) and 2 more.")) << text;
}

TEST(ThumbnailMaker, WorkersDeliverInOrderWithTheSameResults) {
  REQUIRE_TOOL("convert");
  TempDir dir;
  std::vector<THUMBNAIL_JOB> jobs;
  for (int i = 0; i < 12; ++i) {
    const auto path = dir / (std::to_string(i) + (i % 5 == 4 ? ".png" : ".jpg"));
    if (i % 5 == 4)
      ASSERT_EQ(testing_support::RunCommand("convert -size 300x200 gradient:red-green " + path.string()), 0);
    else
      MakeJpeg(path, 320 + 16 * i, 240);
    jobs.push_back({path.string(), (i % 4) * 90});
  }
  auto run = [&](int threads) {
    SetThumbnailThreads(threads);
    std::vector<size_t> order;
    std::vector<THUMBNAIL_DATA> results;
    EXPECT_TRUE(MakeThumbnailsInOrder(jobs, 80, 80, nullptr, nullptr, [&](size_t i, int result, THUMBNAIL_DATA&& d) {
      EXPECT_EQ(result, IMAGEIO_OK);
      order.push_back(i);
      results.push_back(std::move(d));
    }));
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], i);
    return results;
  };
  const auto one = run(1);
  const auto many = run(4);
  SetThumbnailThreads(0);
  ASSERT_EQ(one.size(), jobs.size());
  ASSERT_EQ(many.size(), jobs.size());
  for (size_t i = 0; i < jobs.size(); ++i) {
    EXPECT_EQ(one[i].nThumbWidth, many[i].nThumbWidth);
    EXPECT_EQ(testing_support::CompareRgb((*one[i].frames)[0].m_image, (*many[i].frames)[0].m_image), "");
  }
  // Turned by 90: the 336x240 picture becomes 57x80 in an 80 cell.
  EXPECT_EQ(one[1].nWidth, 240);
  EXPECT_EQ(one[1].nHeight, 336);
  EXPECT_EQ(one[1].nThumbWidth, 57);
  EXPECT_EQ(one[1].nThumbHeight, 80);
}

// A picture whose name names another format is read by its first bytes, as
// a document's open and a batch read it: a PNG or a GIF named ".jpg" and a
// JPEG named ".png" each give their thumbnail, unsaid, on the calling thread
// and on workers alike.
TEST(ThumbnailMaker, APictureIsReadByItsContentWhateverItsName) {
  TempDir dir;
  const CRasterImage picture = testing_support::MakeTestPicture(120, 90, 7);
  struct Case {
    const char* written;  // the name the picture is written under (its format)
    const char* shown;    // the name it is given
  } cases[] = {{"a.png", "png.jpg"}, {"b.gif", "gif.jpeg"}, {"c.jpg", "jpeg.png"}, {"d.jpg", "jpeg.jpg"}};
  std::vector<THUMBNAIL_JOB> jobs;
  for (const Case& c : cases) {
    CImageFileRequest request;
    request.m_strFileName = (dir / c.written).string();
    request.m_frames.emplace_back();
    request.m_frames.back().m_image = picture;
    request.m_nWidth = 120;
    request.m_nHeight = 90;
    JPEG_SAVE_OPTIONS jpeg;
    GIF_SAVE_OPTIONS gif;
    ASSERT_EQ(WriteImageFile(&request, OVERWRITE_REPLACE, &gif, &jpeg), IMAGEIO_OK) << c.written;
    fs::rename(dir / c.written, dir / c.shown);
    jobs.push_back({(dir / c.shown).string(), 0});
  }
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    SetThumbnailThreads(threads);
    testing_support::RecordingMessageSink sink;
    std::vector<int> results;
    EXPECT_TRUE(MakeThumbnailsInOrder(jobs, 60, 60, nullptr, nullptr, [&](size_t i, int result, THUMBNAIL_DATA&& d) {
      results.push_back(result);
      EXPECT_EQ(d.nWidth, 120) << cases[i].shown;
      EXPECT_EQ(d.nThumbWidth, 60) << cases[i].shown;
      EXPECT_TRUE(d.frames && !d.frames->empty()) << cases[i].shown;
    }));
    EXPECT_EQ(results, std::vector<int>(jobs.size(), IMAGEIO_OK));
    for (const auto& [level, text] : sink.messages) ADD_FAILURE() << text;
  }
  SetThumbnailThreads(0);
}

// Reduced-scale decoding gives what decoding whole and reducing gives.
TEST(ThumbnailMaker, ScaledJpegMatchesTheWholeDecode) {
  REQUIRE_TOOL("convert");
  TempDir dir;
  MakeJpeg(dir / "big.jpg", 2000, 1500, 0, 0, 92);
  THUMBNAIL_DATA fast;
  ASSERT_EQ(DecodeThumbnail((dir / "big.jpg").string(), 0, 160, 160, nullptr, nullptr, fast), IMAGEIO_OK);
  EXPECT_EQ(fast.nWidth, 2000);
  EXPECT_EQ(fast.nThumbWidth, 160);
  EXPECT_EQ(fast.nThumbHeight, 120);
  CMultiFrameImage whole;
  CBrowserItem item;
  item.SetFolder(dir.path().string());
  item.m_strName = "big.jpg";
  ASSERT_EQ(item.ReadFrames(whole, nullptr, nullptr), IMAGEIO_OK);
  const CRasterImage reduced = ReduceImage(whole.m_frames[0].m_image, 160, 120);
  EXPECT_GT(testing_support::Psnr((*fast.frames)[0].m_image, reduced), 35.0);
}

// Files of a thousand pages or frames of 256 x 256: a TIFF of deflated
// pages written with libtiff, and an animated GIF written by the program;
// `picture` gives the picture of frame k.
struct MANY_FRAMES_FILE {
  const char* name;
  bool (*write)(const fs::path& path, int frames);
  CRasterImage (*picture)(int k);
};

CRasterImage TiffPage(int k) { return testing_support::MakeBlockPicture(256, 256, static_cast<unsigned>(k % 8)); }

bool WriteManyPageTiffFile(const fs::path& path, int pages) {
  return testing_support::WriteManyPageTiff(path.string(), pages, 256, 256, COMPRESSION_ADOBE_DEFLATE);
}

CRasterImage GifFrame(int k) {
  CRasterImage image;
  if (!image.Create(256, 256, 8)) return image;
  RGBQUAD* palette = image.GetWritablePalette();
  for (int i = 0; i < 256; ++i)
    palette[i] = MakeRGBQuad(static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(k % 8 * 30));
  for (int y = 0; y < 256; ++y) {
    uint8_t* row = image.GetWritableBits() + static_cast<int64_t>(y) * image.GetStride();
    for (int x = 0; x < 256; ++x) row[x] = static_cast<uint8_t>((x / 32 + y / 32 * 8 + k) * 4);
  }
  return image;
}

bool WriteManyFrameGif(const fs::path& path, int frames) {
  CImageFileRequest request;
  request.m_strFileName = path.string();
  request.m_nWidth = 256;
  request.m_nHeight = 256;
  for (int k = 0; k < frames; ++k) {
    CAnimFrame frame;
    frame.m_image = GifFrame(k);
    frame.m_nDelay = 10;
    request.m_frames.push_back(std::move(frame));
  }
  GIF_SAVE_OPTIONS gif;
  gif.nCommentOption = COMMENT_NONE;
  return WriteImageFile(&request, OVERWRITE_REPLACE, &gif, nullptr) == IMAGEIO_OK;
}

void PrintTo(const MANY_FRAMES_FILE& file, std::ostream* out) { *out << file.name; }

class ManyFramesThumbnailTest : public FolderScannerTest, public ::testing::WithParamInterface<MANY_FRAMES_FILE> {};

// The thumbnail of a file of a thousand pages is made a page at a time: the
// process's peak grows by the thumbnail's own frames and a page or so, not
// by every page whole beside them (140 to 270 MB here); its frames are the
// pages fitted to the cell and, the file holding more of them than a cache
// record may, its first ones are kept within that bound (the item still
// counts the file's frames). The cache takes it: the next visit opens no
// picture and reads the same frames back.
TEST_P(ManyFramesThumbnailTest, IsMadeAPageAtATimeWithinWhatTheCacheHolds) {
  constexpr int kFrames = 1000;
  const fs::path file = m_dir / "pics" / GetParam().name;
  ASSERT_TRUE(GetParam().write(file, kFrames));
  CFolderScanner scanner(Root());
  scanner.SetCellSize(160, 160);
  CBrowserItemList items;
  scanner.Refresh(m_pics, items);
  ASSERT_EQ(items.size(), 1u);

  malloc_trim(0);  // what writing the file left free is not counted as resident
  const int64_t heldBefore = HeldBytes();
  int made;
  int64_t grown;
  {
    const PeakGrowth peak;
    made = scanner.MakeThumbnails(m_pics, items);
    grown = peak.Bytes();
  }
  ASSERT_EQ(made, 1);
  const CBrowserItem& item = items[0];
  EXPECT_EQ(item.m_nWidth, 256);
  EXPECT_EQ(item.m_nFrames, kFrames);
  EXPECT_EQ(item.m_nThumbWidth, 160);
  EXPECT_EQ(item.m_nThumbHeight, 160);
  const CThumbFrames thumb = item.GetThumbFrames();
  ASSERT_TRUE(thumb);
  EXPECT_TRUE(IsCacheableThumbnail(*thumb));
  // 160 x 160 24-bit frames: some 870 fit in the bound.
  EXPECT_GT(thumb->size(), 800u);
  EXPECT_LT(thumb->size(), static_cast<size_t>(kFrames));
  for (const CAnimFrame& frame : *thumb) {
    ASSERT_EQ(frame.m_image.GetWidth(), 160);
    ASSERT_EQ(frame.m_image.GetHeight(), 160);
  }
  const int last = static_cast<int>(thumb->size()) - 1;
  EXPECT_EQ(testing_support::CompareRgb(thumb->front().m_image, ReduceImage(GetParam().picture(0), 160, 160)), "");
  EXPECT_EQ(testing_support::CompareRgb(thumb->back().m_image, ReduceImage(GetParam().picture(last), 160, 160)), "");
  if (!kAddressSanitizer) {
    const int64_t held = HeldBytes() - heldBefore;
    EXPECT_LE(held, kMaxCachedThumbnailBytes + (int64_t{4} << 20));
    EXPECT_LT(grown, kMaxCachedThumbnailBytes + (int64_t{16} << 20)) << "held " << (held >> 20) << " MB";
  }

  OpenCounter opens(m_dir / "pics");
  CFolderScanner next(Root());
  next.SetCellSize(160, 160);
  CBrowserItemList again;
  next.Refresh(m_pics, again);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(next.MakeThumbnails(m_pics, again), 0);
  const CThumbFrames read = again[0].GetThumbFrames();
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), thumb->size());
  EXPECT_EQ(testing_support::CompareRgb(read->back().m_image, thumb->back().m_image), "");
  EXPECT_TRUE(opens.Take().empty());
}

INSTANTIATE_TEST_SUITE_P(Files, ManyFramesThumbnailTest,
                         ::testing::Values(MANY_FRAMES_FILE{"scan.tif", WriteManyPageTiffFile, TiffPage},
                                           MANY_FRAMES_FILE{"movie.gif", WriteManyFrameGif, GifFrame}),
                         [](const ::testing::TestParamInfo<MANY_FRAMES_FILE>& info) {
                           return std::string(info.param.name).substr(std::string(info.param.name).find('.') + 1);
                         });

TEST(FolderWatcher, SignalsChangesAndIgnoresTheCache) {
  TempDir dir;
  fs::create_directories(dir / "pics" / "sub");
  fs::create_directories(dir / "pics" / "Cache" / "mirror");
  CFolderWatcher watcher;
  EXPECT_FALSE(watcher.Open((dir / "missing").string(), false));
  EXPECT_FALSE(watcher.IsSignalled());

  ASSERT_TRUE(watcher.Open((dir / "pics").string(), true, (dir / "pics" / "Cache").string()));
  EXPECT_EQ(watcher.GetWatchCount(), 2);  // pics and sub, not the cache
  EXPECT_FALSE(watcher.IsSignalled());
  testing_support::WriteFileBytes(dir / "pics" / "Cache" / "mirror" / "x.bcf", {1});
  EXPECT_FALSE(watcher.IsSignalled());
  testing_support::WriteFileBytes(dir / "pics" / "sub" / "new.jpg", {1});
  EXPECT_TRUE(watcher.IsSignalled());
  EXPECT_TRUE(watcher.IsSignalled());  // stays signalled until reopened

  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const fs::path file = dir / "pics" / "a.jpg";
  testing_support::WriteFileBytes(file, {1});
  const Case cases[] = {
      {"create", [&] { testing_support::WriteFileBytes(dir / "pics" / "b.jpg", {1}); }},
      {"write", [&] { testing_support::WriteFileBytes(file, {1, 2}); }},
      {"touch", [&] { SetMtime(file, 1234567890); }},
      {"rename", [&] { fs::rename(file, dir / "pics" / "c.jpg"); fs::rename(dir / "pics" / "c.jpg", file); }},
      {"delete", [&] { fs::remove(dir / "pics" / "b.jpg"); }},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(watcher.Open((dir / "pics").string(), false));
    EXPECT_FALSE(watcher.IsSignalled()) << c.what;
    c.change();
    EXPECT_TRUE(watcher.IsSignalled()) << c.what;
  }
  // Not watching subfolders: a change below is not seen.
  ASSERT_TRUE(watcher.Open((dir / "pics").string(), false));
  testing_support::WriteFileBytes(dir / "pics" / "sub" / "other.jpg", {1});
  EXPECT_FALSE(watcher.IsSignalled());
  watcher.Close();
  EXPECT_FALSE(watcher.IsOpen());
}

// The watch follows the folder's path: the folder's entry removed, renamed
// or replaced is a change even where the watched folder itself sees nothing
// (a link's removal leaves the folder it led to as it was), and where no
// folder stands at the path (a file, nothing) its entry is still watched,
// so the folder put back is seen; other entries of the parent are not.
TEST(FolderWatcher, SignalsTheFolderSwappedForALinkOrAFileAndBack) {
  TempDir dir;
  const fs::path pics = dir / "pics", other = dir / "other", kept = dir / "kept";
  fs::create_directories(other);
  fs::create_directories(kept);
  struct Case {
    const char* what;
    bool folderWatched;                 // what Open answers
    std::function<void()> put, change;  // what stands at the path, and its change
  };
  const Case cases[] = {
      {"a link removed", true, [&] { fs::create_directory_symlink(other, pics); }, [&] { fs::remove(pics); }},
      {"a file removed", false, [&] { testing_support::WriteFileBytes(pics, {1}); }, [&] { fs::remove(pics); }},
      {"the folder put back", false, [] {}, [&] { fs::rename(kept, pics); }},
  };
  CFolderWatcher watcher;
  for (const Case& c : cases) {
    for (bool withSubfolders : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (withSubfolders ? ", with subfolders" : ""));
      c.put();
      EXPECT_EQ(watcher.Open(pics.string(), withSubfolders), c.folderWatched);
      EXPECT_TRUE(watcher.IsOpen());
      fs::create_directories(dir / "neighbour");
      testing_support::WriteFileBytes(dir / "beside.jpg", {1});
      fs::remove(dir / "beside.jpg");
      fs::remove(dir / "neighbour");
      EXPECT_FALSE(watcher.IsSignalled()) << "other entries of the parent";
      c.change();
      EXPECT_TRUE(watcher.IsSignalled());
      watcher.Close();
      if (fs::is_directory(fs::symlink_status(pics))) fs::rename(pics, kept);
      fs::remove(pics);
    }
  }
}

}  // namespace

namespace {

// A stop while workers decode ahead: nothing more is delivered, and the
// workers never ran more than their bounded window past the last delivery.
TEST_F(FolderScannerTest, AStopWithWorkersEndsWithinTheWindow) {
  REQUIRE_TOOL("convert");
  MakeJpeg(m_dir / "pics" / "0000.jpg", 1200, 900);
  for (int i = 1; i < 60; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%04d.jpg", i);
    fs::copy_file(m_dir / "pics" / "0000.jpg", m_dir / "pics" / name);
  }
  CFolderScanner scanner(Root());
  CBrowserItemList items;
  scanner.Refresh(m_pics, items);
  items.Sort(SORT_BY_NAME, false);
  SetThumbnailThreads(3);
  static int delivered;
  delivered = 0;
  scanner.SetCancel([] { return delivered >= 1; });
  OpenCounter opens(m_dir / "pics");
  EXPECT_EQ(scanner.MakeThumbnails(m_pics, items, [](int) { ++delivered; }), 1);
  SetThumbnailThreads(0);
  EXPECT_EQ(delivered, 1);
  EXPECT_TRUE(items[0].HasThumbnail());
  EXPECT_FALSE(items[1].HasThumbnail());
  // Files opened, not openings: a file is opened to see its first bytes and
  // again to be read.
  const std::size_t opened = opens.Take().size();
  EXPECT_LE(opened, 1u + 2 * 3 + 2);  // the first, and at most the window ahead of it
}

// The workers follow the CPUs the process may use (taskset), not the
// machine's count; a count set explicitly still wins.
TEST(ThumbnailWorkers, FollowTheAffinityMask) {
  SetThumbnailThreads(0);
  for (int cpus : {1, 2}) {
    SCOPED_TRACE(cpus);
    testing_support::ScopedCpuAffinity mask(cpus);
    ASSERT_TRUE(mask.IsSet());
    EXPECT_EQ(GetThumbnailThreads(), std::min(cpus, mask.Available()));
    SetThumbnailThreads(5);
    EXPECT_EQ(GetThumbnailThreads(), 5);
    SetThumbnailThreads(0);
  }
}

}  // namespace
