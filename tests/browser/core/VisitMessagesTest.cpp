// What the message pane is told of a folder's pictures, as the scanner
// decides it over a visit: each fact once per visit, whether the cell was
// made from the file or came from the cache; memory that runs out told once
// however often the thumbnail is tried again; and a picture told read in
// part (or unreadable) while its copy stalled corrected once the copy ends.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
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
#include "tests/support/DamagedPictureFiles.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using LINES = std::vector<std::pair<int, std::string>>;

// The bytes of a picture written by the program's own writer, in the format
// its name says.
std::vector<uint8_t> PictureBytes(const fs::path& scratch, const std::string& name, int width, int height) {
  CImageFileRequest request;
  request.m_strFileName = (scratch / name).string();
  request.m_frames.emplace_back();
  request.m_frames.back().m_image = testing_support::MakeTestPicture(width, height, 7);
  request.m_nWidth = width;
  request.m_nHeight = height;
  JPEG_SAVE_OPTIONS jpeg;
  GIF_SAVE_OPTIONS gif;
  EXPECT_EQ(WriteImageFile(&request, OVERWRITE_REPLACE, &gif, &jpeg), IMAGEIO_OK) << name;
  return testing_support::ReadFileBytes(scratch / name);
}

// The file last written an hour ago: whoever wrote it has long stopped.
void LeftAlone(const fs::path& path) {
  const time_t then = std::time(nullptr) - 3600;
  const timespec times[2] = {{then, 0}, {then, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

const CBrowserItem* Find(const CBrowserItemList& items, const std::string& name) {
  for (const CBrowserItem& item : items)
    if (item.m_strName == name) return &item;
  return nullptr;
}

std::string Whole(const std::string& name) {
  return name + " was read again and is whole now: no part of the picture is missing.";
}

class VisitMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetStatusStack();
    fs::create_directories(m_dir / "pics");
    m_pics = (m_dir / "pics").string() + "/";
  }
  void TearDown() override { SetThumbnailThreads(0); }
  std::string Root() const { return (m_dir / "cache").string(); }
  fs::path Pics() const { return m_dir / "pics"; }
  // A reload as the view runs it: the folder read again, then its missing
  // thumbnails made.
  void Reload(CFolderScanner& scanner, CBrowserItemList& items) {
    scanner.Refresh(m_pics, items);
    scanner.LoadPreviews(m_pics, items);
  }
  // The lines told since the last call, every level, in the order told.
  LINES Told() {
    LINES lines = std::move(m_sink.messages);
    m_sink.messages.clear();
    return lines;
  }
  // The same in a stable order, for lines of files made in any order.
  LINES SortedTold() {
    LINES lines = Told();
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  TempDir m_dir;
  std::string m_pics;
  testing_support::RecordingMessageSink m_sink;
};

// Pictures that cannot be read or are read only in part, made on the
// workers (JPEG) and on the calling thread: the first visit tells each once;
// a refresh tells nothing again; after a restart, when the thumbnails read in
// part come from the cache and the unreadable files are read again, the
// same lines are told once more, in the same order.
TEST_F(VisitMessagesTest, TheFactsOfAFolderAreToldOncePerVisitWhereverItsCellsComeFrom) {
  TempDir scratch;
  for (const auto& file :
       testing_support::MakeDamagedPictureFiles(scratch.path(), testing_support::MakeTestPicture(256, 192, 5)))
    testing_support::WriteFileBytes(Pics() / file.name, file.damaged);
  testing_support::WriteFileBytes(Pics() / "bad.jpg", {'n', 'o', 't', ' ', 'a', ' ', 'J', 'P', 'E', 'G'});
  testing_support::WriteFileBytes(Pics() / "good.jpg", PictureBytes(scratch.path(), "good.jpg", 320, 240));
  for (const auto& entry : fs::directory_iterator(Pics())) LeftAlone(entry.path());
  SetThumbnailThreads(4);

  CFolderScanner first(Root());
  CBrowserItemList items;
  Reload(first, items);
  const LINES firstVisit = Told();
  // Each picture that is not whole is named by one line; the ones read in
  // part in the sentence that says so.
  for (const char* name : {"cut.tif", "codes.gif", "zeros.jpg", "cut.png", "bad.jpg"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(std::count_if(firstVisit.begin(), firstVisit.end(),
                            [&](const auto& line) { return line.second.find(name) != std::string::npos; }),
              1);
  }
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
    EXPECT_EQ(Told(), step.told);
    ASSERT_TRUE(Find(step.items, "zeros.jpg") && Find(step.items, "good.jpg"));
    EXPECT_EQ(Find(step.items, "zeros.jpg")->m_bReadInPart, 1);
    if (step.fromCache) {
      EXPECT_TRUE(Find(step.items, "zeros.jpg")->m_pStoredThumb);
    }
  }
}

// A folder entered again, or read anew (Reload All purges its cache), is a
// new visit: the same lines are told once more, and again not at a refresh.
TEST_F(VisitMessagesTest, AFolderEnteredAgainOrReadAnewTellsItsFactsOnceMore) {
  TempDir scratch;
  for (const auto& file :
       testing_support::MakeDamagedPictureFiles(scratch.path(), testing_support::MakeTestPicture(256, 192, 5)))
    if (file.name == "zeros.jpg" || file.name == "cut.png")
      testing_support::WriteFileBytes(Pics() / file.name, file.damaged);
  for (const auto& entry : fs::directory_iterator(Pics())) LeftAlone(entry.path());
  SetThumbnailThreads(4);
  CFolderScanner scanner(Root());
  CBrowserItemList items;
  Reload(scanner, items);
  const LINES firstVisit = Told();
  ASSERT_EQ(firstVisit.size(), 2u);
  const struct {
    const char* what;
    bool purge;
  } visits[] = {{"entered again", false}, {"read anew", true}};
  for (const auto& visit : visits) {
    SCOPED_TRACE(visit.what);
    scanner.BeginVisit();
    if (visit.purge) {
      int files = 0, folders = 0;
      scanner.PurgeFolderCache(m_pics, files, folders);
      scanner.Refresh(m_pics, items, false);
    } else {
      items.clear();
      scanner.Refresh(m_pics, items);
    }
    scanner.LoadPreviews(m_pics, items);
    EXPECT_EQ(Told(), firstVisit);
    Reload(scanner, items);
    EXPECT_EQ(Told(), LINES{});
  }
}

// Memory too short for the thumbnails at every reload of a visit (the cells
// stay not made and each reload tries them again): each file is told once
// per visit, on the calling thread (a PNG) and on the workers (a JPEG) alike.
// Once memory allows, the thumbnails are made and the lines corrected.
TEST_F(VisitMessagesTest, MemoryShortAtEveryReloadIsToldOncePerVisit) {
  TempDir scratch;
  const std::vector<std::string> names = {"photo.jpg", "scan.png"};
  testing_support::WriteFileBytes(Pics() / names[0], PictureBytes(scratch.path(), names[0], 1600, 1200));
  testing_support::WriteFileBytes(Pics() / names[1], PictureBytes(scratch.path(), names[1], 400, 300));
  for (const std::string& name : names) LeftAlone(Pics() / name);
  LINES shortOnce;
  for (const std::string& name : names) shortOnce.emplace_back(MESSAGE_ERROR, name + ": " + GetResultText(IMAGEIO_NO_MEMORY));
  std::sort(shortOnce.begin(), shortOnce.end());
  LINES wholeAgain;
  for (const std::string& name : names) wholeAgain.emplace_back(MESSAGE_INFO, Whole(name));
  std::sort(wholeAgain.begin(), wholeAgain.end());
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
        EXPECT_EQ(SortedTold(), reload == 0 ? shortOnce : LINES{});
        for (const std::string& name : names) EXPECT_FALSE(Find(items, name)->HasThumbnail()) << name;
      }
      Reload(restarted, again);
      EXPECT_EQ(SortedTold(), shortOnce) << "after a restart";
    }
    Reload(restarted, again);
    for (const std::string& name : names) EXPECT_TRUE(Find(again, name)->HasThumbnail()) << name;
    EXPECT_EQ(SortedTold(), wholeAgain);
  }
}

// Pictures copied into the folder whose copy stalled long enough to be
// judged (read only in part, or unreadable), then ended: once read again
// whole, a line says so; nothing more is said of them, after a restart
// neither.
TEST_F(VisitMessagesTest, APictureWhoseStalledCopyEndsIsToldWholeAgain) {
  TempDir scratch;
  struct Copy {
    std::string name;
    std::vector<uint8_t> whole, stalled;
    bool readInPart;
  };
  std::vector<Copy> copies;
  const std::vector<uint8_t> photo = PictureBytes(scratch.path(), "photo.jpg", 640, 480);
  copies.push_back({"photo.jpg", photo, std::vector<uint8_t>(photo.begin(), photo.begin() + photo.size() * 6 / 10), true});
  for (const auto& file :
       testing_support::MakeDamagedPictureFiles(scratch.path(), testing_support::MakeTestPicture(256, 192, 5)))
    if (file.name == "cut.tif" || file.name == "cut.png")
      copies.push_back({file.name, file.whole, file.damaged, file.readInPart});
  ASSERT_EQ(copies.size(), 3u);
  for (const Copy& copy : copies) {
    testing_support::WriteFileBytes(Pics() / copy.name, copy.stalled);
    LeftAlone(Pics() / copy.name);
  }
  SetThumbnailThreads(4);
  CFolderScanner scanner(Root());
  CBrowserItemList items;
  Reload(scanner, items);
  const LINES stalled = Told();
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
    testing_support::WriteFileBytes(Pics() / copy.name, copy.whole);
    LeftAlone(Pics() / copy.name);
  }
  Reload(scanner, items);
  LINES whole;
  for (const Copy& copy : copies) whole.emplace_back(MESSAGE_INFO, Whole(copy.name));
  std::sort(whole.begin(), whole.end());
  EXPECT_EQ(SortedTold(), whole);
  for (const Copy& copy : copies) {
    SCOPED_TRACE(copy.name);
    const CBrowserItem* item = Find(items, copy.name);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->HasThumbnail());
    EXPECT_EQ(item->m_bReadInPart, 0);
    EXPECT_EQ(item->m_bUnreadable, 0);
  }
  Reload(scanner, items);
  EXPECT_EQ(Told(), LINES{}) << "a refresh";
  CFolderScanner restarted(Root());
  CBrowserItemList again;
  Reload(restarted, again);
  EXPECT_EQ(Told(), LINES{}) << "a restart";
}

}  // namespace
