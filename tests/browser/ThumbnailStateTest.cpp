// What a browser cell says of its thumbnail, driven through the real view:
// a photo still being copied into the folder on screen is not called
// damaged, a picture read only in part is marked on every visit, and a
// thumbnail that memory did not allow is shown as not made and made on F5.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/tooltip.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "base/MessageReport.h"
#include "base/ResultCodes.h"
#include "base/ResultText.h"
#include "formats/ImageFile.h"
#include "imaging/FailLargeBlocks.h"
#include "tests/browser/BrowserViewTestSupport.h"
#include "tests/browser/core/BrowserTestFiles.h"
#include "tests/support/DamagedPictureFiles.h"
#include "tests/support/ManyPageTiff.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using browser_testing::ViewFixture;
using testing_support::PumpUntil;

// The bytes of a picture written by the program's own writer, in the
// format the name says.
std::vector<uint8_t> PictureBytes(const fs::path& scratch, const std::string& name, int width, int height) {
  return browser_test::WritePicture(scratch / name, width, height, 9);
}

using browser_test::LeftAlone;

int IndexOf(ViewFixture& f, const std::string& name) {
  for (int i = 0; i < f.view->GetItems().GetCount(); ++i)
    if (f.view->GetItems()[i].m_strName == name) return i;
  return -1;
}

const CBrowserItem* ItemOf(ViewFixture& f, const std::string& name) {
  const int i = IndexOf(f, name);
  return i < 0 ? nullptr : &f.view->GetItems()[i];
}

// The lines said (not the information lines) that name a file.
std::vector<std::string> Naming(const testing_support::RecordingMessageSink& sink, const std::string& name) {
  std::vector<std::string> lines;
  for (const auto& [level, text] : sink.messages)
    if (level != MESSAGE_INFO && text.find(name) != std::string::npos) lines.push_back(text);
  return lines;
}

// Waits until the view has reloaded since `before` and is idle.
bool ReloadedSince(ViewFixture& f, int before, long ms = 15000) {
  return PumpUntil([&] { return f.view->GetReloadCount() > before && !f.view->IsBusy(); }, ms);
}

// Pixels of a cell's upper part (the thumbnail's place, above the name)
// unlike its top-left pixel (the background).
int MarkedPixels(ViewFixture& f, int index) {
  const wxImage cell = f.view->RenderCell(index).ConvertToImage();
  const unsigned char* bg = cell.GetData();
  int count = 0;
  for (int y = 0; y < cell.GetHeight() / 2; ++y)
    for (int x = 0; x < cell.GetWidth(); ++x) {
      const unsigned char* p = cell.GetData() + 3 * (y * cell.GetWidth() + x);
      if (std::abs(p[0] - bg[0]) + std::abs(p[1] - bg[1]) + std::abs(p[2] - bg[2]) > 30) ++count;
    }
  return count;
}

// Another folder, then the view's folder again: its thumbnails come from
// the cache, `name`'s among them.
void VisitAgain(ViewFixture& f, const std::string& name) {
  const fs::path pictures = f.folder;
  f.folder = f.root / "other";
  browser_testing::MakeGreyPictures(f.folder, 1, 64, 48);
  ASSERT_TRUE(f.Load());
  f.folder = pictures;
  ASSERT_TRUE(f.Load());
  ASSERT_TRUE(PumpUntil([&] { return !f.view->IsBusy(); }, 20000));
  ASSERT_TRUE(ItemOf(f, name));
  EXPECT_TRUE(ItemOf(f, name)->m_pStoredThumb) << "from the cache file";
}

// A photo copied into the folder on screen in pieces, the writer keeping it
// open as a copy does, the view reloading after every piece: nothing is said
// of it while it grows, and its thumbnail ends whole and unmarked. A file
// cut short that is then left alone is told once, read in part.
TEST(BrowserView, APhotoStillBeingCopiedInIsNotCalledDamaged) {
  ViewFixture f("copying");
  browser_testing::MakeGreyPictures(f.folder, 2, 64, 48);
  testing_support::TempDir scratch;
  const std::vector<uint8_t> photo = PictureBytes(scratch.path(), "photo.jpg", 640, 480);
  ASSERT_GT(photo.size(), 6000u);
  ASSERT_TRUE(f.Load());
  ASSERT_TRUE(PumpUntil([&] { return !f.view->IsBusy(); }, 20000));
  testing_support::RecordingMessageSink sink;

  const std::string name = "IMG_1000.JPG";
  const int fd = ::open((f.folder / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  const size_t pieces = 6;
  int tries = 0;  // reloads that found the file while it grew
  for (size_t i = 0; i < pieces; ++i) {
    const size_t from = photo.size() * i / pieces, to = photo.size() * (i + 1) / pieces;
    const int before = f.view->GetReloadCount();
    ASSERT_EQ(::write(fd, photo.data() + from, to - from), static_cast<ssize_t>(to - from));
    if (i + 1 == pieces) break;
    ASSERT_TRUE(ReloadedSince(f, before)) << "piece " << i;
    if (ItemOf(f, name)) ++tries;
    EXPECT_EQ(Naming(sink, name), std::vector<std::string>{}) << "piece " << i;
  }
  EXPECT_GE(tries, 1);
  ::close(fd);
  ASSERT_TRUE(PumpUntil([&] { return ItemOf(f, name) && ItemOf(f, name)->HasThumbnail() && !f.view->IsBusy(); },
                        20000));
  EXPECT_EQ(Naming(sink, name), std::vector<std::string>{});
  EXPECT_EQ(ItemOf(f, name)->m_bReadInPart, 0);
  EXPECT_EQ(ItemOf(f, name)->m_bUnreadable, 0);
  EXPECT_EQ(ItemOf(f, name)->m_nWidth, 640);
  EXPECT_TRUE(f.view->GetItemTip(IndexOf(f, name)).empty());

  // Cut short, written at once and left so.
  const std::string cut = "IMG_1001.JPG";
  testing_support::WriteFileBytes(f.folder / cut,
                                  std::vector<uint8_t>(photo.begin(), photo.begin() + photo.size() * 6 / 10));
  ASSERT_TRUE(PumpUntil([&] { return ItemOf(f, cut) && ItemOf(f, cut)->m_bReadInPart && !f.view->IsBusy(); },
                        20000));
  const int before = f.view->GetReloadCount();
  f.view->Reload(false);
  ASSERT_TRUE(ReloadedSince(f, before));
  EXPECT_EQ(Naming(sink, cut), std::vector<std::string>{ReadInPartText(cut)});
  EXPECT_EQ(Naming(sink, name), std::vector<std::string>{});
}

// A picture read only in part is marked in its cell, and its tip says so,
// when it is made and again on a later visit, when it comes from the cache.
TEST(BrowserView, APictureReadInPartIsMarkedOnEveryVisit) {
  ViewFixture f("partmark");
  browser_testing::MakeGreyPictures(f.folder, 2, 64, 48);
  testing_support::TempDir scratch;
  for (const auto& file : testing_support::MakeDamagedPictureFiles(scratch.path(),
                                                                   testing_support::MakeTestPicture(256, 192, 5)))
    if (file.name == "zeros.jpg") testing_support::WriteFileBytes(f.folder / file.name, file.damaged);
  LeftAlone(f.folder / "zeros.jpg");
  wxUIActionSimulator sim;
  sim.MouseMove(wxPoint(1250, 1000));  // no hover zoom
  ASSERT_TRUE(f.Load());
  ASSERT_TRUE(PumpUntil([&] { return ItemOf(f, "zeros.jpg") && ItemOf(f, "zeros.jpg")->HasThumbnail() &&
                                     !f.view->IsBusy(); }, 20000));
  for (int visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE(visit);
    if (visit == 1) {
      VisitAgain(f, "zeros.jpg");
      if (HasFatalFailure()) return;
    }
    const int part = IndexOf(f, "zeros.jpg");
    ASSERT_GE(part, 0);
    CBrowserItem& item = f.view->GetItems()[part];
    ASSERT_TRUE(item.HasThumbnail());
    EXPECT_EQ(item.m_bReadInPart, 1);
    const wxString tip = wxString::FromUTF8(ReadInPartText("zeros.jpg"));
    EXPECT_EQ(f.view->GetItemTip(part), tip);
    // The mark: the cell differs from the same thumbnail drawn unmarked,
    // at the thumbnail's lower right corner; a whole picture has none.
    const wxImage marked = f.view->RenderCell(part).ConvertToImage();
    item.m_bReadInPart = 0;
    const wxImage plain = f.view->RenderCell(part).ConvertToImage();
    item.m_bReadInPart = 1;
    const wxRect thumb = f.view->GetThumbnailClientRect(part);
    const wxRect cell = f.view->GetCellClientRect(part);
    int differ = 0, differOutsideCorner = 0;
    for (int y = 0; y < marked.GetHeight(); ++y)
      for (int x = 0; x < marked.GetWidth(); ++x) {
        const unsigned char* a = marked.GetData() + 3 * (y * marked.GetWidth() + x);
        const unsigned char* b = plain.GetData() + 3 * (y * plain.GetWidth() + x);
        if (std::equal(a, a + 3, b)) continue;
        ++differ;
        const int cx = cell.x + x, cy = cell.y + y;
        if (cx < thumb.GetRight() - 20 || cy < thumb.GetBottom() - 20) ++differOutsideCorner;
      }
    EXPECT_GT(differ, 20);
    EXPECT_EQ(differOutsideCorner, 0);
    for (const CBrowserItem& other : f.view->GetItems()) {
      if (other.m_strName != "zeros.jpg") {
        EXPECT_EQ(other.m_bReadInPart, 0) << other.m_strName;
      }
    }
    // The pointer over it shows the tip.
    sim.MouseMove(f.ScreenPointOf(part));
    EXPECT_TRUE(PumpUntil([&] { return f.view->GetToolTip() && f.view->GetToolTipText() == tip; }, 5000));
    sim.MouseMove(wxPoint(1250, 1000));
    testing_support::PumpFor(50);
  }
}

// A picture read only in part for a cause its reader names (a TIFF whose
// second page is of a layout that cannot be read) is told in those words,
// and its cell's tip says the same, when it is made and again when it comes
// from the cache on a later visit.
TEST(BrowserView, APictureReadInPartForACauseOfItsReadersIsToldAndTippedInItsWords) {
  ViewFixture f("partcause");
  browser_testing::MakeGreyPictures(f.folder, 2, 64, 48);
  const testing_support::TIFF_PAGE_LAYOUT rgb = {96, 64, 8, 3, PHOTOMETRIC_RGB};
  const testing_support::TIFF_PAGE_LAYOUT cmyk16 = {96, 64, 16, 4, PHOTOMETRIC_SEPARATED};
  const std::string name = "pages.tif";
  ASSERT_TRUE(testing_support::WriteTiffOfLayouts((f.folder / name).string(), {rgb, cmyk16, rgb}));
  LeftAlone(f.folder / name);
  const std::string said = name + " was read only in part: page 2 is a kind of TIFF that cannot be read (16-bit "
                                  "CMYK), so pages 2 and 3 are missing.";
  testing_support::RecordingMessageSink sink;
  wxUIActionSimulator sim;
  sim.MouseMove(wxPoint(1250, 1000));  // no hover zoom
  ASSERT_TRUE(f.Load());
  ASSERT_TRUE(PumpUntil([&] { return ItemOf(f, name) && ItemOf(f, name)->HasThumbnail() && !f.view->IsBusy(); },
                        20000));
  EXPECT_EQ(Naming(sink, name), std::vector<std::string>{said});
  for (int visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE(visit);
    if (visit == 1) {
      VisitAgain(f, name);
      if (HasFatalFailure()) return;
    }
    const int part = IndexOf(f, name);
    ASSERT_GE(part, 0);
    ASSERT_TRUE(f.view->GetItems()[part].HasThumbnail());
    EXPECT_EQ(f.view->GetItemTip(part), wxString::FromUTF8(said));
    sim.MouseMove(f.ScreenPointOf(part));
    EXPECT_TRUE(PumpUntil([&] { return f.view->GetToolTip() && f.view->GetToolTipText() == wxString::FromUTF8(said); },
                          20000));
    sim.MouseMove(wxPoint(1250, 1000));
  }
}

// Memory too short for the decodes: the cells show thumbnails not made yet
// (no damaged-file mark), each file is told once, however often F5 tries
// again while memory is still short, and F5 makes them once memory allows.
// A JPEG (made on a worker) and a PNG (made on the calling thread).
TEST(BrowserView, AThumbnailShortOfMemoryIsShownNotMadeAndF5MakesIt) {
  ViewFixture f("nomemory");
  testing_support::TempDir scratch;
  const std::vector<std::string> names = {"photo.jpg", "scan.png"};
  testing_support::WriteFileBytes(f.folder / names[0], PictureBytes(scratch.path(), names[0], 1600, 1200));
  testing_support::WriteFileBytes(f.folder / names[1], PictureBytes(scratch.path(), names[1], 400, 300));
  for (const std::string& name : names) LeftAlone(f.folder / name);
  SetThumbnailThreads(4);
  testing_support::RecordingMessageSink sink;
  {
    CFailLargeBlocks shortOfMemory(40000);
    ASSERT_TRUE(f.Load());
    ASSERT_TRUE(PumpUntil([&] { return !f.view->IsBusy(); }, 20000));
    for (int press = 0; press < 2; ++press) {
      const int before = f.view->GetReloadCount();
      f.view->Reload(false);  // F5, memory still short
      ASSERT_TRUE(ReloadedSince(f, before, 20000));
    }
  }
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const int index = IndexOf(f, name);
    ASSERT_GE(index, 0);
    const CBrowserItem& item = f.view->GetItems()[index];
    EXPECT_FALSE(item.HasThumbnail());
    EXPECT_EQ(item.m_bUnreadable, 0);
    EXPECT_EQ(MarkedPixels(f, index), 0);
    EXPECT_EQ(Naming(sink, name), std::vector<std::string>{name + ": " + GetResultText(IMAGEIO_NO_MEMORY)});
  }
  const int before = f.view->GetReloadCount();
  f.view->Reload(false);  // F5
  ASSERT_TRUE(ReloadedSince(f, before, 20000));
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const int index = IndexOf(f, name);
    ASSERT_GE(index, 0);
    EXPECT_TRUE(f.view->GetItems()[index].HasThumbnail());
    EXPECT_GT(MarkedPixels(f, index), 20);
    EXPECT_EQ(Naming(sink, name).size(), 1u);
  }
}

}  // namespace
