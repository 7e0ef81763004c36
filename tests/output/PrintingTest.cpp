// Printing: the printout of a picture, of an animation's frames and of a
// contact sheet printed to a PDF file and looked at with pdftoppm and
// pdftotext; File Print from the menu; the print preview with its rulers,
// page label and the Print page's panes driven like a user would.

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "app/OrganizeHooks.h"
#include "base/Profile.h"
#include "browser/OrganizeBrowserView.h"
#include "output/PrintPages.h"
#include "output/PrintPreview.h"
#include "resources/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/MessagePane.h"
#include "shell/RulerBar.h"
#include "shell/ClientPages.h"
#include "shell/TaskPanePages.h"
#include "tests/browser/BrowserViewTestSupport.h"
#include "tests/editor/EditorTestSupport.h"
#include "formats/ImageFile.h"
#include "tests/shell/PrintToPdf.h"
#include "tests/support/ManyPageTiff.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WxTestSupport.h"

namespace {

namespace fs = std::filesystem;
using editor_testing::MakeFrame;
using editor_testing::SolidImage;
using testing_support::PumpFor;
using testing_support::PumpUntil;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;

constexpr int kLetterW = 612, kLetterH = 792;  // points: pixels at 72 per inch

// The page rasterised at 72 dpi (one pixel a point), or at another resolution.
CRasterImage Rasterise(const std::string& pdf, const TempDir& dir, int page = 1, int dpi = 72) {
  const std::string base = (dir / ("page" + std::to_string(page))).string();
  EXPECT_EQ(RunCommand("pdftoppm -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " + std::to_string(page) +
                       " -singlefile -png " + ShellQuote(pdf) + " " + ShellQuote(base)),
            0);
  EXPECT_EQ(RunCommand("convert " + ShellQuote(base + ".png") + " -alpha off " + ShellQuote(base + ".pam")), 0);
  return testing_support::ReadPnm(base + ".pam");
}

struct Box {
  int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;  // inclusive-exclusive
  bool Empty() const { return right < 0; }
};

// Where the pixels near the colour are (within tolerance per channel).
Box FindColour(const CRasterImage& page, int r, int g, int b, int tolerance = 40) {
  Box box;
  for (int y = 0; y < page.GetHeight(); ++y) {
    const uint8_t* row = page.GetRow(y);
    for (int x = 0; x < page.GetWidth(); ++x) {
      const uint8_t* p = row + 3 * x;
      if (std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
    }
  }
  return box;
}

struct Word {
  std::string text;
  double xMin, yMin, xMax, yMax;
};

// The words of page 1 with their boxes (pdftotext -bbox).
std::vector<Word> PdfWords(const std::string& pdf, const TempDir& dir) {
  const std::string html = (dir / "words.html").string();
  EXPECT_EQ(RunCommand("pdftotext -bbox " + ShellQuote(pdf) + " " + ShellQuote(html)), 0);
  std::ifstream in(html);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<Word> words;
  const std::regex pattern(
      "<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" yMax=\"([-0-9.]+)\">([^<]*)</word>");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
    words.push_back({(*it)[5], std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
  return words;
}

const Word* FindWord(const std::vector<Word>& words, const std::string& text) {
  for (const Word& w : words)
    if (w.text == text) return &w;
  return nullptr;
}

// A 24-bit picture of an image's pixels.
CRasterImage PictureOf(const wxImage& image) {
  CRasterImage picture;
  EXPECT_TRUE(picture.Create(image.GetWidth(), image.GetHeight(), 24));
  for (int y = 0; y < image.GetHeight(); ++y)
    std::memcpy(picture.GetWritableBits() + int64_t{y} * picture.GetStride(),
                image.GetData() + int64_t{y} * image.GetWidth() * 3, static_cast<size_t>(image.GetWidth()) * 3);
  return picture;
}

// Sheet `page` (from 0) as the preview draws it: the pages drawn on a white
// bitmap of the sheet's pixels.
CRasterImage DrawnSheet(CPrintPages& sheets, int page) {
  const PRINT_DEVICE& device = sheets.GetDevice();
  wxBitmap bitmap(device.paperWidth, device.paperHeight, 24);
  {
    wxMemoryDC memory(bitmap);
    memory.SetBackground(*wxWHITE_BRUSH);
    memory.Clear();
    sheets.DrawPage(memory, page, true);
  }
  return PictureOf(bitmap.ConvertToImage());
}

// What the preview's canvas shows, drawn on a white bitmap of its size.
CRasterImage ShownCanvas(CPrintPreviewWnd& preview) {
  const wxSize size = preview.GetCanvas()->GetClientSize();
  wxBitmap bitmap(size.x, size.y, 24);
  {
    wxMemoryDC memory(bitmap);
    memory.SetBackground(*wxWHITE_BRUSH);
    memory.Clear();
    preview.DrawCanvas(memory);
  }
  return PictureOf(bitmap.ConvertToImage());
}

// What the frames of a scan read into `scan` print as in a grid: all on one
// page, or rows and columns given, placed by the alignments.
PRINT_SOURCE GridOfFrames(const CImageFileRequest& scan, const std::vector<CAnimFrame>& frames, bool allOnOnePage,
                          int rows, int columns, int horizontal = 0, int vertical = 0) {
  PRINT_SOURCE source;
  source.kind = PRINT_KIND_MULTI;
  source.frames = &frames;
  source.canvasWidth = scan.m_nWidth;
  source.canvasHeight = scan.m_nHeight;
  source.settings.allOnOnePage = allOnOnePage;
  source.settings.rows = rows;
  source.settings.columns = columns;
  source.settings.horzAlign = horizontal;
  source.settings.vertAlign = vertical;
  return source;
}

// Lays the sheets out for a device of the whole sheet at 72 pixels an inch
// (a PDF page's), as the preview does for its bitmap.
bool LayOutOnSheet(CPrintPages& sheets, int width, int height) {
  PRINT_DEVICE device;
  device.pageWidth = device.paperWidth = width;
  device.pageHeight = device.paperHeight = height;
  device.dpiX = device.dpiY = 72;
  wxBitmap bitmap(1, 1, 24);
  wxMemoryDC memory(bitmap);
  return sheets.Layout(memory, device);
}

#define REQUIRE_PDF_TOOLS()                                                       \
  REQUIRE_TOOL("pdftoppm");                                                       \
  REQUIRE_TOOL("pdftotext");                                                      \
  REQUIRE_TOOL("convert");                                                        \
  if (!print_test::Cairo().ok) GTEST_SKIP() << "cairo PDF surface not available"

// --- the printout to PDF ---------------------------------------------------------------

TEST(PrintToPdf, PictureAndCaptionWhereTheLayoutPutsThem) {
  REQUIRE_PDF_TOOLS();
  CFixedUiTheme theme;
  std::vector<CAnimFrame> frames = {MakeFrame(SolidImage(200, 100, 200, 30, 30))};
  PRINT_SOURCE source;
  source.kind = PRINT_KIND_SINGLE;
  source.frames = &frames;
  source.canvasWidth = 200;
  source.canvasHeight = 100;
  source.settings.sizePreset = PRINT_SIZE_4X6;  // 288 x 432 points on a portrait page
  source.settings.crop = 0;                     // shrink: 288 x 144
  source.settings.horzAlign = 1;
  source.settings.vertAlign = 1;
  source.settings.printComments = 1;
  source.comment = "Harbour at dusk";
  TempDir dir;
  const std::string pdf = (dir / "picture.pdf").string();
  CPictoravellPrintout printout(source, "picture");
  ASSERT_TRUE(print_test::PrintToPdf(printout, pdf, kLetterW, kLetterH));
  EXPECT_EQ(printout.GetPages().GetPageCount(), 1);
  const CRasterImage page = Rasterise(pdf, dir);
  ASSERT_EQ(page.GetWidth(), kLetterW);
  const Box red = FindColour(page, 200, 30, 30);
  ASSERT_FALSE(red.Empty());
  // Centred across: (612 - 288) / 2.
  EXPECT_NEAR(red.left, 162, 1);
  EXPECT_NEAR(red.right, 450, 1);
  EXPECT_NEAR(red.bottom - red.top, 144, 1);
  // The caption right under the picture, centred on it; picture and caption
  // together centred down the page.
  const std::vector<Word> words = PdfWords(pdf, dir);
  const Word* harbour = FindWord(words, "Harbour");
  const Word* dusk = FindWord(words, "dusk");
  ASSERT_TRUE(harbour && dusk);
  EXPECT_GE(harbour->yMin, red.bottom - 1.0);
  EXPECT_LE(harbour->yMin, red.bottom + 8.0);
  EXPECT_NEAR((harbour->xMin + dusk->xMax) / 2, 306, 4);
  const double contentBottom = red.bottom + (harbour->yMax - harbour->yMin);
  EXPECT_NEAR((red.top + contentBottom) / 2, kLetterH / 2.0, 4);
  if (const char* keep = std::getenv("PICTORAVELL_KEEP_PRINT"))
    fs::copy_file(dir / "page1.png", std::string(keep) + "-picture.png", fs::copy_options::overwrite_existing);
}

// A picture with a red border printed through the desktop's print dialog to
// its file printer: on A4 with its default margins in either orientation, on
// one page and tiled over four, and on papers of the user's own chosen in
// Printer Settings (margins 30 mm at the top, 5 at the bottom, 20 at the left
// and 8 at the right), one of A4's size and one smaller, on one page and over two. The print dialog
// starts on the chosen paper with its margins and orientation; on every page
// the border is where the preview draws it (the preview's layout for the
// program's paper, inside its margins), nothing shifted, nothing cut at the
// seams, and nothing of it outside the printable area.
TEST(PrintToPdf, ThroughTheDesktopsDialogThePageIsWhereThePreviewDrawsIt) {
  REQUIRE_PDF_TOOLS();
  constexpr int kW = 5000, kH = 3000, kBorder = 40;
  CRasterImage image = SolidImage(kW, kH, 0, 0, 200);
  for (int y = 0; y < kH; ++y) {
    uint8_t* row = image.GetWritableBits() + static_cast<size_t>(y) * image.GetStride();
    for (int x = 0; x < kW; ++x)
      if (x < kBorder || y < kBorder || x >= kW - kBorder || y >= kH - kBorder) row[3 * x] = 200, row[3 * x + 2] = 0;
  }
  std::vector<CAnimFrame> frames = {MakeFrame(image)};
  print_test::PaperChoice a4;
  a4.name = "iso_a4";
  print_test::PaperChoice letterhead;  // A4's size, margins of its own
  letterhead.custom = true;
  letterhead.name = "letterhead";
  letterhead.displayName = "Letterhead";
  letterhead.width = 210, letterhead.height = 297;
  letterhead.top = 30, letterhead.bottom = 5, letterhead.left = 20, letterhead.right = 8;
  print_test::PaperChoice card = letterhead;  // a size of its own
  card.name = "card", card.displayName = "Card", card.width = 150, card.height = 200;
  struct Case {
    const char* name;
    const print_test::PaperChoice* paper;  // null: A4 set in the print data, as before any choice
    wxPrintOrientation orientation;
    int sizePreset;
    int customWidth, customHeight;  // 1/100 inch
    int pages;
  };
  const Case cases[] = {
      {"A4 landscape, full page", nullptr, wxLANDSCAPE, PRINT_SIZE_FULL_PAGE, 0, 0, 1},
      {"A4 landscape, 20 x 12 in over four pages", nullptr, wxLANDSCAPE, PRINT_SIZE_CUSTOM, 2000, 1200, 4},
      {"A4 portrait, full page", nullptr, wxPORTRAIT, PRINT_SIZE_FULL_PAGE, 0, 0, 1},
      {"letterhead portrait, full page", &letterhead, wxPORTRAIT, PRINT_SIZE_FULL_PAGE, 0, 0, 1},
      {"letterhead landscape, full page", &letterhead, wxLANDSCAPE, PRINT_SIZE_FULL_PAGE, 0, 0, 1},
      {"letterhead portrait, 9 x 12 in over two pages", &letterhead, wxPORTRAIT, PRINT_SIZE_CUSTOM, 900, 1200, 2},
      {"card portrait, full page", &card, wxPORTRAIT, PRINT_SIZE_FULL_PAGE, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PRINT_SOURCE source;
    source.kind = PRINT_KIND_SINGLE;
    source.frames = &frames;
    source.canvasWidth = kW;
    source.canvasHeight = kH;
    source.settings.sizePreset = c.sizePreset;
    source.settings.customWidth = c.customWidth;
    source.settings.customHeight = c.customHeight;
    source.settings.crop = 0;
    source.settings.horzAlign = 0;
    source.settings.vertAlign = 0;
    source.settings.printComments = 0;
    GetProgramPrintData().SetQuality(72);  // one printer pixel a point
    const int orientation = c.orientation == wxLANDSCAPE ? 1 : 0;
    print_test::PaperChoice chosen = c.paper ? *c.paper : a4;
    chosen.orientation = orientation;
    if (c.paper) {
      ASSERT_TRUE(print_test::ChooseInPageSetup(chosen));
    } else {
      GetProgramPrintData().SetPaperId(wxPAPER_A4);
      GetProgramPrintData().SetOrientation(c.orientation);
    }
    // The preview's layout: the program's paper at one pixel a point.
    CPrintPages preview(source);
    wxBitmap bitmap(1, 1);
    wxMemoryDC memory(bitmap);
    ASSERT_TRUE(preview.Layout(memory, GetPaperDevice(72)));
    ASSERT_EQ(preview.GetPageCount(), c.pages);
    const PRINT_DEVICE paper = preview.GetDevice();
    TempDir dir;
    const std::string pdf = (dir / "desktop.pdf").string();
    bool printed = false;
    print_test::DialogPage dialogPage;
    ASSERT_TRUE(print_test::PrintThroughTheDesktop(
        pdf, [&] { printed = PrintWithDialog(nullptr, source, "border"); }, &dialogPage));
    ASSERT_TRUE(printed);
    ASSERT_TRUE(fs::exists(pdf));
    // The print dialog started on the chosen paper, its margins and orientation.
    ASSERT_TRUE(dialogPage.seen);
    EXPECT_EQ(dialogPage.orientation, orientation);
    constexpr double kPoint = 25.4 / 72;
    if (c.paper) {
      EXPECT_EQ(dialogPage.paper, c.paper->displayName);
      EXPECT_NEAR(dialogPage.width, c.paper->width, 0.5);
      EXPECT_NEAR(dialogPage.height, c.paper->height, 0.5);
      EXPECT_NEAR(dialogPage.top, c.paper->top, 0.1);
      EXPECT_NEAR(dialogPage.bottom, c.paper->bottom, 0.1);
      EXPECT_NEAR(dialogPage.left, c.paper->left, 0.1);
      EXPECT_NEAR(dialogPage.right, c.paper->right, 0.1);
    } else {
      EXPECT_NEAR(dialogPage.width, 210, 0.5);
      EXPECT_NEAR(dialogPage.height, 297, 0.5);
    }
    // The printable area on the page as printed, in points: the paper's
    // margins turned with it (landscape: the bottom margin at the left, the
    // left margin at the top, the top at the right, the right at the bottom).
    const bool turned = orientation == 1;
    const double mLeft = (turned ? dialogPage.bottom : dialogPage.left) / kPoint,
                 mTop = (turned ? dialogPage.left : dialogPage.top) / kPoint,
                 mRight = (turned ? dialogPage.top : dialogPage.right) / kPoint,
                 mBottom = (turned ? dialogPage.right : dialogPage.bottom) / kPoint;
    const double sheetW = (turned ? dialogPage.height : dialogPage.width) / kPoint,
                 sheetH = (turned ? dialogPage.width : dialogPage.height) / kPoint;
    // The preview shows that sheet and lays out inside those margins.
    EXPECT_NEAR(paper.paperWidth, sheetW, 1);
    EXPECT_NEAR(paper.paperHeight, sheetH, 1);
    EXPECT_NEAR(paper.left, mLeft, 1);
    EXPECT_NEAR(paper.top, mTop, 1);
    EXPECT_NEAR(paper.left + paper.pageWidth, sheetW - mRight, 1);
    EXPECT_NEAR(paper.top + paper.pageHeight, sheetH - mBottom, 1);
    for (int page = 1; page <= c.pages; ++page) {
      SCOPED_TRACE("page " + std::to_string(page));
      PRINT_PICTURE_PAGE geometry;
      ASSERT_TRUE(preview.GetLayout().GetPicturePage(page - 1, 0, 0, geometry));
      const CRasterImage printed = Rasterise(pdf, dir, page);
      EXPECT_NEAR(printed.GetWidth(), sheetW, 1);
      EXPECT_NEAR(printed.GetHeight(), sheetH, 1);
      // The border, as much of it as the page shows: the picture's box
      // within the printable page, where the preview puts it on the sheet.
      const Box red = FindColour(printed, 200, 0, 0, 60);
      ASSERT_FALSE(red.Empty());
      EXPECT_NEAR(red.left, paper.left + std::max(geometry.picture.left, 0), 1);
      EXPECT_NEAR(red.top, paper.top + std::max(geometry.picture.top, 0), 1);
      EXPECT_NEAR(red.right, paper.left + std::min(geometry.picture.right, paper.pageWidth), 1);
      EXPECT_NEAR(red.bottom, paper.top + std::min(geometry.picture.bottom, paper.pageHeight), 1);
      // Nothing printed in the margins.
      const Box ink = FindColour(printed, 100, 0, 100, 100);
      ASSERT_FALSE(ink.Empty());
      EXPECT_GE(ink.left, std::floor(mLeft) - 1);
      EXPECT_GE(ink.top, std::floor(mTop) - 1);
      EXPECT_LE(ink.right, std::ceil(sheetW - mRight) + 1);
      EXPECT_LE(ink.bottom, std::ceil(sheetH - mBottom) + 1);
    }
  }
  // The program's paper back to A4 with its own margins.
  print_test::PaperChoice back = a4;
  EXPECT_TRUE(print_test::ChooseInPageSetup(back));
  GetProgramPrintData().SetOrientation(wxPORTRAIT);
}

// A print the desktop's printer cannot make (its file printer's folder is
// not there) is said in the message pane, naming what was printed and the
// cause the printer gave.
TEST(PrintToPdf, APrintThatFailsIsToldWithItsCause) {
  std::vector<CAnimFrame> frames = {MakeFrame(SolidImage(50, 50, 200, 0, 0))};
  PRINT_SOURCE source;
  source.kind = PRINT_KIND_SINGLE;
  source.frames = &frames;
  source.canvasWidth = 50;
  source.canvasHeight = 50;
  TempDir dir;
  const std::string pdf = (dir / "missing" / "photo.pdf").string();
  testing_support::RecordingMessageSink sink;
  bool printed = true;
  ASSERT_TRUE(print_test::PrintThroughTheDesktop(pdf, [&] { printed = PrintWithDialog(nullptr, source, "photo.jpg"); }));
  EXPECT_FALSE(printed);
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].first, MESSAGE_ERROR);
  const std::string& text = sink.messages[0].second;
  EXPECT_EQ(text.rfind("Could not print photo.jpg: ", 0), 0u) << text;
  EXPECT_NE(text.find(pdf), std::string::npos) << text;
  EXPECT_NE(text.find(std::strerror(ENOENT)), std::string::npos) << text;
}

TEST(PrintToPdf, CropTakesTheMiddleOfTheImage) {
  REQUIRE_PDF_TOOLS();
  // Left third blue, middle third green, right third red; cropped into a
  // 4 x 6 box at offset 50 only green shows.
  CRasterImage image = SolidImage(300, 100, 0, 200, 0);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 300; ++x) {
      uint8_t* p = image.GetWritableBits() + y * image.GetStride() + 3 * x;
      if (x < 100) p[0] = 0, p[1] = 0, p[2] = 200;
      if (x >= 200) p[0] = 200, p[1] = 0, p[2] = 0;
    }
  std::vector<CAnimFrame> frames = {MakeFrame(image)};
  PRINT_SOURCE source;
  source.kind = PRINT_KIND_SINGLE;
  source.frames = &frames;
  source.canvasWidth = 300;
  source.canvasHeight = 100;
  source.settings.sizePreset = PRINT_SIZE_4X6;
  source.settings.crop = 1;
  source.settings.cropOffset = 50;
  TempDir dir;
  const std::string pdf = (dir / "crop.pdf").string();
  CPictoravellPrintout printout(source, "crop");
  ASSERT_TRUE(print_test::PrintToPdf(printout, pdf, kLetterW, kLetterH));
  const CRasterImage page = Rasterise(pdf, dir);
  const Box green = FindColour(page, 0, 200, 0);
  EXPECT_NEAR(green.left, 0, 1);
  EXPECT_NEAR(green.top, 0, 1);
  EXPECT_NEAR(green.right, 288, 1);
  EXPECT_NEAR(green.bottom, 432, 1);
  EXPECT_TRUE(FindColour(page, 0, 0, 200, 60).Empty());
  EXPECT_TRUE(FindColour(page, 200, 0, 0, 60).Empty());
}

TEST(PrintToPdf, FramesOfAnAnimationInTheirCells) {
  REQUIRE_PDF_TOOLS();
  const uint8_t colours[4][3] = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {200, 200, 0}};
  std::vector<CAnimFrame> frames;
  for (const auto& c : colours) frames.push_back(MakeFrame(SolidImage(40, 20, c[0], c[1], c[2]), 0, 0, 2));
  PRINT_SOURCE source;
  source.kind = PRINT_KIND_MULTI;
  source.frames = &frames;
  source.canvasWidth = 40;
  source.canvasHeight = 20;
  TempDir dir;
  const std::string pdf = (dir / "frames.pdf").string();
  CPictoravellPrintout printout(source, "frames");
  ASSERT_TRUE(print_test::PrintToPdf(printout, pdf, kLetterW, kLetterH));
  const CPrintLayout& layout = printout.GetPages().GetLayout();
  ASSERT_EQ(layout.GetPageCount(), 1);
  const CRasterImage page = Rasterise(pdf, dir);
  const auto cells = layout.GetFramesPage(0);
  ASSERT_EQ(cells.size(), 4u);
  for (const PRINT_GRID_CELL& cell : cells) {
    const auto& c = colours[cell.item];
    const Box box = FindColour(page, c[0], c[1], c[2], 30);
    EXPECT_NEAR(box.left, cell.picture.left, 1) << cell.item;
    EXPECT_NEAR(box.top, cell.picture.top, 1) << cell.item;
    EXPECT_NEAR(box.right, cell.picture.right, 1) << cell.item;
    EXPECT_NEAR(box.bottom, cell.picture.bottom, 1) << cell.item;
  }
}

// The pages of a scan of three sizes, printed all on one page and one page
// each: every page whole in its cell with its own shape, nothing of another.
TEST(PrintToPdf, EachPageOfAScanWholeInItsCell) {
  REQUIRE_PDF_TOOLS();
  using testing_support::ScanPagesOfThreeSizes;
  TempDir dir;
  CImageFileRequest scan;
  scan.m_strFileName = (dir / "scan.tif").string();
  ASSERT_TRUE(testing_support::WriteScanOfThreeSizes(scan.m_strFileName));
  ASSERT_EQ(ReadImageFile(&scan), IMAGEIO_OK);
  const std::vector<CAnimFrame> frames = scan.m_frames;
  ASSERT_EQ(frames.size(), 3u);
  const struct {
    const char* name;
    bool allOnOnePage;
    int rows, columns;
    int printedPages;
  } cases[] = {{"all on one page", true, 0, 0, 1}, {"one page each", false, 1, 1, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PRINT_SOURCE source = GridOfFrames(scan, frames, c.allOnOnePage, c.rows, c.columns);
    // Every sheet is checked twice: as printed to PDF through the printout,
    // and as the preview draws it (the same pages, on a bitmap of the sheet).
    const std::string pdf = (dir / (std::string(c.name) + ".pdf")).string();
    CPictoravellPrintout printout(source, "scan");
    ASSERT_TRUE(print_test::PrintToPdf(printout, pdf, kLetterW, kLetterH, c.printedPages));
    const CPrintLayout& layout = printout.GetPages().GetLayout();
    ASSERT_EQ(layout.GetPageCount(), c.printedPages);
    CPrintPages sheets(source);
    ASSERT_TRUE(LayOutOnSheet(sheets, kLetterW, kLetterH));
    ASSERT_EQ(sheets.GetPageCount(), c.printedPages);
    for (const bool preview : {false, true}) {
      SCOPED_TRACE(preview ? "preview" : "PDF");
      int cellsSeen = 0;
      for (int p = 0; p < c.printedPages; ++p) {
        SCOPED_TRACE("sheet " + std::to_string(p + 1));
        const CRasterImage page = preview ? DrawnSheet(sheets, p) : Rasterise(pdf, dir, p + 1);
        const CPrintLayout& drawn = preview ? sheets.GetLayout() : layout;
        for (const PRINT_GRID_CELL& cell : drawn.GetFramesPage(p)) {
          ++cellsSeen;
          const auto& scanPage = ScanPagesOfThreeSizes()[static_cast<size_t>(cell.item)];
          const Rect target = FitCentred(scanPage.width, scanPage.height, cell.picture);
          // The page's own shape: as wide and high as the cell lets it.
          EXPECT_NEAR(double(target.Width()) / target.Height(), double(scanPage.width) / scanPage.height, 0.05);
          const Box box = FindColour(page, scanPage.red, scanPage.green, scanPage.blue, 30);
          EXPECT_NEAR(box.left, target.left, 1) << cell.item;
          EXPECT_NEAR(box.top, target.top, 1) << cell.item;
          EXPECT_NEAR(box.right, target.right, 1) << cell.item;
          EXPECT_NEAR(box.bottom, target.bottom, 1) << cell.item;
        }
        if (c.printedPages > 1) {
          // One page each: nothing of the other pages on this sheet.
          for (size_t other = 0; other < 3; ++other) {
            if (static_cast<int>(other) == p) continue;
            const auto& o = ScanPagesOfThreeSizes()[other];
            EXPECT_TRUE(FindColour(page, o.red, o.green, o.blue, 30).Empty()) << "page " << other + 1;
          }
        }
      }
      EXPECT_EQ(cellsSeen, 3);
    }
  }
}

// A scan of a portrait, a landscape and a square page on A4 landscape
// sheets (842 x 595 points, printable to the edges), one page a sheet or
// two rows and two columns: each page is as large as its own shape lets it
// be in its slot (its own cell less a twentieth of it on each side), and
// sits where the alignments put it, in the PDF and in the preview alike.
TEST(PrintToPdf, EachPageOfAScanFittedByItsOwnShapeAndPlaced) {
  REQUIRE_PDF_TOOLS();
  constexpr int kA4W = 842, kA4H = 595;
  const testing_support::SCAN_PAGE scanPages[] = {
      {60, 85, 220, 20, 20}, {85, 60, 20, 200, 20}, {30, 30, 20, 20, 220}};
  TempDir dir;
  std::vector<CRasterImage> pictures;
  for (const auto& p : scanPages)
    pictures.push_back(testing_support::MakeSolidPicture(p.width, p.height, p.red, p.green, p.blue));
  CImageFileRequest scan;
  scan.m_strFileName = (dir / "scan.tif").string();
  ASSERT_TRUE(testing_support::WritePagesTiff(scan.m_strFileName, pictures));
  ASSERT_EQ(ReadImageFile(&scan), IMAGEIO_OK);
  const std::vector<CAnimFrame> frames = scan.m_frames;
  ASSERT_EQ(frames.size(), 3u);
  struct Placed {
    int sheet;
    Box picture;  // where the page's colour is, in points
  };
  const struct {
    const char* name;
    int rows, columns, horizontal, vertical, sheets;
    Placed pages[3];
  } cases[] = {
      // The landscape page takes the sheet's width, not the portrait one's.
      {"one a sheet, left and top", 1, 1, 0, 0, 3,
       {{0, {21, 30, 399, 565}}, {1, {42, 29, 800, 564}}, {2, {29, 29, 566, 566}}}},
      {"one a sheet, right and bottom", 1, 1, 2, 2, 3,
       {{0, {443, 30, 821, 565}}, {1, {42, 30, 800, 565}}, {2, {276, 29, 813, 566}}}},
      {"two by two, centre and bottom", 2, 2, 1, 2, 1,
       {{0, {116, 16, 305, 283}}, {0, {442, 16, 820, 282}}, {0, {76, 312, 345, 581}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PRINT_SOURCE source = GridOfFrames(scan, frames, false, c.rows, c.columns, c.horizontal, c.vertical);
    const std::string pdf = (dir / "scan.pdf").string();
    CPictoravellPrintout printout(source, "scan");
    ASSERT_TRUE(print_test::PrintToPdf(printout, pdf, kA4W, kA4H, c.sheets));
    ASSERT_EQ(printout.GetPages().GetPageCount(), c.sheets);
    CPrintPages sheets(source);
    ASSERT_TRUE(LayOutOnSheet(sheets, kA4W, kA4H));
    ASSERT_EQ(sheets.GetPageCount(), c.sheets);
    for (const bool preview : {false, true}) {
      SCOPED_TRACE(preview ? "preview" : "PDF");
      for (int sheet = 0; sheet < c.sheets; ++sheet) {
        const CRasterImage page = preview ? DrawnSheet(sheets, sheet) : Rasterise(pdf, dir, sheet + 1);
        ASSERT_EQ(page.GetWidth(), kA4W);
        ASSERT_EQ(page.GetHeight(), kA4H);
        for (size_t k = 0; k < 3; ++k) {
          SCOPED_TRACE("page " + std::to_string(k + 1) + " on sheet " + std::to_string(sheet + 1));
          const auto& p = scanPages[k];
          const Box box = FindColour(page, p.red, p.green, p.blue, 30);
          if (c.pages[k].sheet != sheet) {
            EXPECT_TRUE(box.Empty());
            continue;
          }
          const Box& expect = c.pages[k].picture;
          EXPECT_NEAR(box.left, expect.left, 1);
          EXPECT_NEAR(box.top, expect.top, 1);
          EXPECT_NEAR(box.right, expect.right, 1);
          EXPECT_NEAR(box.bottom, expect.bottom, 1);
        }
      }
    }
  }
}

TEST(PrintToPdf, ContactSheetThumbnailsNamesAndFolders) {
  REQUIRE_PDF_TOOLS();
  CFixedUiTheme theme;
  PRINT_SOURCE source;
  source.kind = PRINT_KIND_CONTACT_SHEET;
  source.items = {{"/photos/trip/alpha.png", SolidImage(60, 40, 0, 0, 200)},
                  {"/photos/trip/beta.png", SolidImage(40, 60, 0, 200, 0)},
                  {"/archive/gamma.png", SolidImage(50, 50, 200, 0, 0)}};
  TempDir dir;
  const std::string pdf = (dir / "sheet.pdf").string();
  CPictoravellPrintout printout(source, "sheet");
  ASSERT_TRUE(print_test::PrintToPdf(printout, pdf, kLetterW, kLetterH));
  const CPrintPages& pages = printout.GetPages();
  ASSERT_EQ(pages.GetPageCount(), 1);
  const PRINT_CONTACT_PAGE geometry = pages.GetLayout().GetContactSheetPage(0, pages.GetTextHeight());
  ASSERT_EQ(geometry.cells.size(), 3u);
  const CRasterImage page = Rasterise(pdf, dir);
  const uint8_t colours[3][3] = {{0, 0, 200}, {0, 200, 0}, {200, 0, 0}};
  for (const PRINT_GRID_CELL& cell : geometry.cells) {
    const CRasterImage& thumb = source.items[cell.item].thumbnail;
    const Rect expected = FitCentred(thumb.GetWidth(), thumb.GetHeight(), cell.picture);
    const auto& c = colours[cell.item];
    const Box box = FindColour(page, c[0], c[1], c[2], 30);
    EXPECT_NEAR(box.left, expected.left, 1) << cell.item;
    EXPECT_NEAR(box.top, expected.top, 1) << cell.item;
    EXPECT_NEAR(box.right, expected.right, 1) << cell.item;
    EXPECT_NEAR(box.bottom, expected.bottom, 1) << cell.item;
  }
  const std::vector<Word> words = PdfWords(pdf, dir);
  for (int i = 0; i < 3; ++i) {
    const std::string name = fs::path(source.items[i].path).filename().string();
    const Word* word = FindWord(words, name);
    ASSERT_TRUE(word) << name;
    const PRINT_GRID_CELL& cell = geometry.cells[i];
    // Under its cell, centred on it.
    EXPECT_GE(word->yMin, cell.name.top - 2.0) << name;
    EXPECT_LE(word->yMax, cell.name.bottom + 2.0) << name;
    EXPECT_NEAR((word->xMin + word->xMax) / 2, (cell.name.left + cell.name.right) / 2.0, 3) << name;
  }
  // The folders, each once, joined by "; " on the line under the grid.
  std::string text;
  ASSERT_EQ(RunCommand("pdftotext -layout " + ShellQuote(pdf) + " -", &text), 0);
  EXPECT_NE(text.find("/photos/trip; /archive"), std::string::npos) << text;
  const Word* folder = FindWord(words, "/photos/trip;");
  ASSERT_TRUE(folder);
  EXPECT_NEAR(folder->yMin, geometry.folders.top, 3);
}

// --- the program's windows ---------------------------------------------------------------

// The main window with the print preview, the browse view and the
// application's hooks; documents open in its document manager.
class PrintFixture {
 public:
  PrintFixture() {
    root = fs::temp_directory_path() / ("printing-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    const std::string cache = (root / "cache").string();
    COrganizeView::SetContentFactory(
        [cache](wxWindow* parent) -> IBrowseContent* { return new COrganizeBrowserView(parent, cache); });
    CPtPreviewView::SetContentFactory(
        [](wxWindow* parent, CMainFrame& frame) -> IPreviewContent* { return new CPrintPreviewWnd(parent, frame); });
    docs = std::make_unique<editor_testing::DocumentWindowFixture>();
    wxDocManager* manager = docs->manager.get();
    InstallOrganizeHooks([manager](const std::string& path) {
      return manager->CreateDocument(wxString::FromUTF8(path), wxDOC_SILENT) != nullptr;
    });
    frame = docs->frame;
    preview = dynamic_cast<CPrintPreviewWnd*>(frame->GetPreviewView()->GetContent());
  }
  ~PrintFixture() {
    SetPrintRunner(nullptr);
    docs.reset();
    COrganizeView::SetContentFactory(nullptr);
    CPtPreviewView::SetContentFactory(nullptr);
    COrganizeBrowserView::SetHooks({});
    fs::remove_all(root);
  }
  // Browse mode over the folder once its reload has ended; null when it
  // cannot be shown.
  COrganizeBrowserView* BrowseAndLoad(const fs::path& folder) {
    auto* view = dynamic_cast<COrganizeBrowserView*>(frame->GetBrowseView()->GetContent());
    if (!view || !frame->SetMode(MODE_BROWSE)) return nullptr;
    const int before = view->GetReloadCount();
    frame->GetBrowseView()->BrowseFolder(folder.string());
    return PumpUntil([&] { return view->GetReloadCount() > before && !view->IsBusy(); }, 20000) ? view : nullptr;
  }
  CPictoravellDoc* Open(const CRasterImage& image, const std::string& name) {
    const std::string path = (root / name).string();
    CImageFileRequest request;
    request.m_strFileName = path;
    request.m_nWidth = static_cast<int16_t>(image.GetWidth());
    request.m_nHeight = static_cast<int16_t>(image.GetHeight());
    request.m_frames.push_back(MakeFrame(image));
    EXPECT_EQ(WriteImageFile(&request, OVERWRITE_REPLACE, nullptr, nullptr), IMAGEIO_OK);
    auto* doc = OpenImageDocument(path);
    PumpFor(50);
    return doc;
  }
  wxString PrintHeader() const { return frame->GetPrintPage()->GetLabel(); }

  CFixedUiTheme theme;
  fs::path root;
  std::unique_ptr<editor_testing::DocumentWindowFixture> docs;
  CMainFrame* frame = nullptr;
  CPrintPreviewWnd* preview = nullptr;
};

void Click(wxWindow* window) {
  wxUIActionSimulator sim;
  const wxPoint target = window->GetScreenRect().GetPosition() + wxPoint(window->GetSize().x / 2, window->GetSize().y / 2);
  for (int attempt = 0; attempt < 5 && wxGetMousePosition() != target; ++attempt) {
    sim.MouseMove(target);
    PumpUntil([&] { return wxGetMousePosition() == target; }, 500);
  }
  sim.MouseClick();
  PumpFor(50);
}

// Types text into an edit the way a user does: click into it, select all, type.
void TypeInto(wxTextCtrl* edit, const std::string& text) {
  Click(edit);
  PumpUntil([&] { return wxWindow::FindFocus() == edit; }, 1000);
  wxUIActionSimulator sim;
  sim.Char('a', wxMOD_CONTROL);
  PumpFor(30);
  sim.Text(text.c_str());
  PumpUntil([&] { return edit->GetValue() == wxString(text); }, 2000);
  PumpFor(30);
}

// Picks an item of a drop-down list as the list does when it closes on it.
void Choose(wxChoice* choice, int item) {
  choice->SetSelection(item);
  wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
  event.SetEventObject(choice);
  event.SetInt(item);
  choice->GetEventHandler()->ProcessEvent(event);
  PumpFor(20);
}

// The task pane slides its pages into place: waits until the window stays
// where it is and the page shows all of it.
void WaitUntilStill(wxWindow* window) {
  wxRect last = window->GetScreenRect();
  int still = 0;
  PumpUntil(
      [&] {
        PumpFor(40);
        const wxRect now = window->GetScreenRect();
        still = now == last ? still + 1 : 0;
        last = now;
        return still >= 5;
      },
      5000);
}

void Screenshot(wxWindow* window, const std::string& name) {
  const char* dir = std::getenv("PICTORAVELL_SCREENSHOT_DIR");
  if (!dir || !*dir) return;
  PumpFor(400);
  const wxRect r = window->GetScreenRect();
  RunCommand("import -window root -crop " + std::to_string(r.width) + "x" + std::to_string(r.height) + "+" +
             std::to_string(r.x) + "+" + std::to_string(r.y) + " " + ShellQuote(std::string(dir) + "/" + name));
}

TEST(PrintCommand, FilePrintHandsTheDocumentsPrintoutToThePrinter) {
  REQUIRE_PDF_TOOLS();
  PrintFixture f;
  ASSERT_NE(f.preview, nullptr);
  EXPECT_FALSE(f.docs->IsEnabled(ID_FILE_PRINT));
  CPictoravellDoc* doc = f.Open(SolidImage(120, 80, 30, 30, 200), "blue.bmp");
  ASSERT_NE(doc, nullptr);
  doc->SetPrintSizePreset(PRINT_SIZE_2X3);  // 144 x 216 points
  EXPECT_TRUE(f.docs->IsEnabled(ID_FILE_PRINT));
  TempDir dir;
  const std::string pdf = (dir / "file-print.pdf").string();
  int runs = 0;
  SetPrintRunner([&](wxWindow* parent, wxPrintout& printout) {
    ++runs;
    EXPECT_EQ(parent, f.frame);
    return print_test::PrintToPdf(printout, pdf, kLetterW, kLetterH);
  });
  f.docs->Command(ID_FILE_PRINT);
  ASSERT_EQ(runs, 1);
  const Box blue = FindColour(Rasterise(pdf, dir), 30, 30, 200);
  // Shrink (the document's default) of 3:2 into 2 x 3 inches: 144 x 96, top left.
  EXPECT_NEAR(blue.left, 0, 1);
  EXPECT_NEAR(blue.top, 0, 1);
  EXPECT_NEAR(blue.right, 144, 1);
  EXPECT_NEAR(blue.bottom, 96, 1);
}

// The Print page in a window of the main window's first size, with several
// documents on the Documents page above it: its options show whole, down to
// the last. In the smallest window the page scrolls: its bar dragged to the
// end brings the last option into view.
TEST(PrintPreview, ThePrintPageShowsItsOptionsWholeAndScrollsWhenShort) {
  PrintFixture f;
  f.frame->SetSize(1024, 720);
  PumpFor(100);
  CPictoravellDoc* doc = nullptr;
  for (int i = 0; i < 6; ++i) doc = f.Open(SolidImage(300, 200, 200, 30, 30), "red" + std::to_string(i) + ".bmp");
  ASSERT_NE(doc, nullptr);
  f.docs->Command(ID_FILE_PRINT_PREVIEW);
  ASSERT_EQ(f.frame->GetMode(), MODE_PRINT_PREVIEW);
  CSinglePrintDlg* pane = f.preview->GetSinglePane();
  ASSERT_NE(pane, nullptr);
  CPrintPage* page = f.frame->GetPrintPage();
  PumpUntil([&] { return pane->IsShownOnScreen(); }, 3000);
  WaitUntilStill(pane);
  PumpUntil([&] { return !f.frame->GetTaskPane()->IsTimerRunning(); }, 3000);
  wxWindow* last = editor_testing::LowestControl(pane);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->GetId(), IDC_PRINT_FONT_SIZE);
  const wxRect taskPane = f.frame->GetTaskPane()->GetScreenRect();
  EXPECT_LE(page->GetScreenRect().GetBottom(), taskPane.GetBottom());
  EXPECT_TRUE(page->GetViewport()->GetScreenRect().Contains(last->GetScreenRect()))
      << "the last option at " << last->GetScreenRect().y - taskPane.y << ".."
      << last->GetScreenRect().GetBottom() - taskPane.y << " in a pane " << taskPane.height << " high";
  EXPECT_EQ(page->GetChildScrollRange(), 0);
  // The Documents page keeps rows in sight above it.
  CDocumentListCtrl* list = f.frame->GetDocumentsPage()->GetList();
  EXPECT_GE(list->GetClientSize().y, list->GetRowHeight());
  Screenshot(f.frame->GetTaskPane(), "print-page.png");
  // The smallest window: the page scrolls.
  f.frame->SetSize(kMinFrameSize);
  PumpFor(100);
  PumpUntil([&] { return !f.frame->GetTaskPane()->IsTimerRunning(); }, 3000);
  PumpFor(100);
  ASSERT_GT(page->GetChildScrollRange(), 0);
  EXPECT_EQ(page->GetChildScrollRange(), pane->GetSize().y - page->GetViewport()->GetSize().y);
  EXPECT_FALSE(page->GetViewport()->GetScreenRect().Contains(last->GetScreenRect()));
  ASSERT_TRUE(editor_testing::DragPageScrollBarToTheEnd(page));
  EXPECT_EQ(page->GetScrollPosition(), page->GetChildScrollRange());
  EXPECT_TRUE(page->GetViewport()->GetScreenRect().Contains(last->GetScreenRect()));
  Screenshot(f.frame->GetTaskPane(), "print-page-scrolled.png");
}

TEST(PrintPreview, SinglePicturePaneDrivesThePreview) {
  PrintFixture f;
  CPictoravellDoc* doc = f.Open(SolidImage(300, 200, 200, 30, 30), "red.bmp");
  ASSERT_NE(doc, nullptr);
  f.docs->Command(ID_FILE_PRINT_PREVIEW);
  ASSERT_EQ(f.frame->GetMode(), MODE_PRINT_PREVIEW);
  EXPECT_EQ(f.preview->GetPrintKind(), PRINT_KIND_SINGLE);
  EXPECT_EQ(f.PrintHeader(), "Print (Page 1 of 1)");
  CSinglePrintDlg* pane = f.preview->GetSinglePane();
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(f.frame->GetPrintPage()->GetChild(), pane);
  PumpUntil([&] { return pane->IsShownOnScreen(); }, 3000);
  WaitUntilStill(pane);
  Screenshot(f.frame, "single-preview.png");
  // Inch rulers over the page: the paper's width and height in inches.
  const PRINT_DEVICE& device = f.preview->GetPages()->GetDevice();
  EXPECT_NEAR(f.preview->GetHorizontalRuler()->GetUnits(), device.paperWidth / 300.0, 0.01);
  EXPECT_NEAR(f.preview->GetVerticalRuler()->GetUnits(), device.paperHeight / 300.0, 0.01);
  EXPECT_TRUE(f.preview->GetHorizontalRuler()->IsUnitMode());
  EXPECT_EQ(f.preview->GetHorizontalRuler()->GetLength(), f.preview->GetPageRect().width);

  auto* size = dynamic_cast<wxChoice*>(pane->FindWindow(IDC_PRINT_SIZE));
  auto* width = dynamic_cast<wxTextCtrl*>(pane->FindWindow(IDC_PRINT_WIDTH));
  auto* fit = dynamic_cast<wxChoice*>(pane->FindWindow(IDC_PRINT_FIT));
  auto* slider = dynamic_cast<wxSlider*>(pane->FindWindow(IDC_PRINT_CROP_OFFSET));
  ASSERT_TRUE(size && width && fit && slider);
  EXPECT_FALSE(width->IsEnabled());
  Choose(size, PRINT_SIZE_CUSTOM);
  EXPECT_TRUE(width->IsEnabled());
  EXPECT_EQ(doc->GetPrintSettings().nSizePreset, PRINT_SIZE_CUSTOM);

  // 4.5 typed into W: 450 hundredths, laid out anew (4.5 inches at 300 dpi).
  doc->SetPrintCustomSize(300, 200);
  f.preview->RefreshPreview();
  TypeInto(width, "4.5");
  EXPECT_EQ(doc->GetPrintSettings().nCustomWidth, 450);
  int32_t w = 0, h = 0;
  f.preview->GetPages()->GetLayout().GetPictureSize(w, h);
  EXPECT_EQ(w, 1350);
  EXPECT_EQ(h, 600);
  // A letter makes no number: nothing changes.
  wxUIActionSimulator sim;
  sim.Char('x');
  PumpUntil([&] { return width->GetValue() == "4.5x"; }, 1000);
  EXPECT_EQ(width->GetValue(), "4.5x");
  EXPECT_EQ(doc->GetPrintSettings().nCustomWidth, 450);

  // Shrink disables the slider; Crop enables it again at 50.
  Choose(fit, 1);
  EXPECT_FALSE(slider->IsEnabled());
  EXPECT_EQ(doc->GetPrintSettings().bCrop, 0);
  slider->SetValue(10);
  Choose(fit, 0);
  EXPECT_TRUE(slider->IsEnabled());
  EXPECT_EQ(slider->GetValue(), 50);
  EXPECT_EQ(doc->GetPrintSettings().bCrop, 1);
  EXPECT_EQ(doc->GetPrintSettings().nCropOffset, 50);
  // The pane shows the stored size again once the user works elsewhere.
  EXPECT_EQ(width->GetValue(), "4.50\"");

  f.docs->Command(ID_PREVIEW_CLOSE);
  EXPECT_EQ(f.frame->GetMode(), MODE_VIEW_EDIT);
  EXPECT_EQ(f.PrintHeader(), "Print");
}

// With a paper of the user's own chosen in Printer Settings (margins 30 mm
// at the top, 5 at the bottom, 20 at the left and 8 at the right), the
// preview window shows the whole sheet under its inch rulers and draws a
// full-page picture inside the margins, in either orientation, and the
// printed picture lies where the preview draws it.
TEST(PrintPreview, TheSheetShowsThePictureInsideThePapersMargins) {
  REQUIRE_PDF_TOOLS();
  PrintFixture f;
  CPictoravellDoc* doc = f.Open(SolidImage(300, 200, 200, 30, 30), "red.bmp");
  ASSERT_NE(doc, nullptr);
  doc->SetPrintSizePreset(PRINT_SIZE_FULL_PAGE);
  doc->SetPrintAlignment(1, 1);
  print_test::PaperChoice letterhead;
  letterhead.custom = true;
  letterhead.name = "letterhead";
  letterhead.displayName = "Letterhead";
  letterhead.width = 210, letterhead.height = 297;
  letterhead.top = 30, letterhead.bottom = 5, letterhead.left = 20, letterhead.right = 8;
  GetProgramPrintData().SetQuality(72);
  for (const int orientation : {0, 1}) {
    SCOPED_TRACE(orientation ? "landscape" : "portrait");
    letterhead.orientation = orientation;
    ASSERT_TRUE(print_test::ChooseInPageSetup(letterhead));
    f.docs->Command(ID_FILE_PRINT_PREVIEW);
    ASSERT_EQ(f.frame->GetMode(), MODE_PRINT_PREVIEW);
    // The sheet as it lies, and its margins turned with it, in inches.
    const bool turned = orientation == 1;
    const double sheetW = (turned ? 297 : 210) / 25.4, sheetH = (turned ? 210 : 297) / 25.4;
    const double left = (turned ? 5 : 20) / 25.4, top = (turned ? 20 : 30) / 25.4,
                 right = (turned ? 30 : 8) / 25.4, bottom = (turned ? 8 : 5) / 25.4;
    EXPECT_NEAR(f.preview->GetHorizontalRuler()->GetUnits(), sheetW, 0.01);
    EXPECT_NEAR(f.preview->GetVerticalRuler()->GetUnits(), sheetH, 0.01);
    // The canvas as the screen gets it.
    double scale = 0;
    const wxRect sheet = f.preview->GetPageRect(&scale);
    ASSERT_FALSE(sheet.IsEmpty());
    const CRasterImage canvas = ShownCanvas(*f.preview);
    const Box red = FindColour(canvas, 200, 30, 30, 30);
    ASSERT_FALSE(red.Empty());
    // Screen pixels an inch.
    const double inch = sheet.width / sheetW;
    // 3:2 shrunk into the printable area, centred in it: one pair of sides
    // on the margins, nothing beyond them.
    EXPECT_GE(red.left, sheet.x + left * inch - 2);
    EXPECT_GE(red.top, sheet.y + top * inch - 2);
    EXPECT_LE(red.right, sheet.GetRight() + 1 - right * inch + 2);
    EXPECT_LE(red.bottom, sheet.GetBottom() + 1 - bottom * inch + 2);
    const double areaW = (sheetW - left - right) * inch, areaH = (sheetH - top - bottom) * inch;
    const double pictureW = std::min(areaW, areaH * 3 / 2), pictureH = pictureW * 2 / 3;
    EXPECT_NEAR(red.left, sheet.x + left * inch + (areaW - pictureW) / 2, 2);
    EXPECT_NEAR(red.top, sheet.y + top * inch + (areaH - pictureH) / 2, 2);
    EXPECT_NEAR(red.right - red.left, pictureW, 2);
    EXPECT_NEAR(red.bottom - red.top, pictureH, 2);
    Screenshot(f.frame, turned ? "margins-preview-landscape.png" : "margins-preview-portrait.png");

    // Printed through the desktop's dialog: the same place on the sheet.
    TempDir dir;
    const std::string pdf = (dir / "margins.pdf").string();
    ASSERT_TRUE(print_test::PrintThroughTheDesktop(pdf, [&] { f.docs->Command(ID_FILE_PRINT); }));
    ASSERT_TRUE(fs::exists(pdf));
    const CRasterImage printed = Rasterise(pdf, dir);
    const double point = 72;  // the PDF at one pixel a point
    EXPECT_NEAR(printed.GetWidth(), sheetW * point, 1);
    const Box ink = FindColour(printed, 200, 30, 30, 30);
    ASSERT_FALSE(ink.Empty());
    EXPECT_NEAR(ink.left, (red.left - sheet.x) / inch * point, 2);
    EXPECT_NEAR(ink.top, (red.top - sheet.y) / inch * point, 2);
    EXPECT_NEAR(ink.right, (red.right - sheet.x) / inch * point, 2);
    EXPECT_NEAR(ink.bottom, (red.bottom - sheet.y) / inch * point, 2);
    f.docs->Command(ID_PREVIEW_CLOSE);
  }
  print_test::PaperChoice a4;
  a4.name = "iso_a4";
  EXPECT_TRUE(print_test::ChooseInPageSetup(a4));
  GetProgramPrintData().SetOrientation(wxPORTRAIT);
}

// A scan of a portrait, a landscape and a square page, previewed and
// printed one page a sheet on A4 landscape as a user sets it in the Print
// page: the landscape page takes the printable area's width (not the
// portrait page's), sits at the top when "Top" is chosen and in the middle
// across for "Center", on the screen and on paper alike.
TEST(PrintPreview, EachPageOfAScanOnASheetOfItsOwnTakesItsOwnShape) {
  REQUIRE_PDF_TOOLS();
  PrintFixture f;
  const std::string path = (f.root / "scan.tif").string();
  ASSERT_TRUE(testing_support::WritePagesTiff(
      path, {testing_support::MakeSolidPicture(600, 850, 200, 30, 30),
             testing_support::MakeSolidPicture(850, 600, 30, 200, 30),
             testing_support::MakeSolidPicture(300, 300, 30, 30, 200)}));
  print_test::PaperChoice a4;
  a4.name = "iso_a4";
  a4.orientation = 1;
  ASSERT_TRUE(print_test::ChooseInPageSetup(a4));
  GetProgramPrintData().SetQuality(72);
  CPictoravellDoc* doc = OpenImageDocument(path);
  ASSERT_NE(doc, nullptr);
  PumpFor(50);
  f.docs->Command(ID_FILE_PRINT_PREVIEW);
  ASSERT_EQ(f.frame->GetMode(), MODE_PRINT_PREVIEW);
  ASSERT_EQ(f.preview->GetPrintKind(), PRINT_KIND_MULTI);
  CMultiPrintDlg* pane = f.preview->GetMultiPane();
  PumpUntil([&] { return pane->IsShownOnScreen(); }, 20000);
  WaitUntilStill(pane);
  auto* all = dynamic_cast<wxCheckBox*>(pane->FindWindow(IDC_PRINT_ALL_ON_ONE_PAGE));
  auto* rows = dynamic_cast<wxTextCtrl*>(pane->FindWindow(IDC_PRINT_ROWS));
  auto* columns = dynamic_cast<wxTextCtrl*>(pane->FindWindow(IDC_PRINT_COLUMNS));
  auto* across = dynamic_cast<wxChoice*>(pane->FindWindow(IDC_PRINT_HALIGN));
  auto* down = dynamic_cast<wxChoice*>(pane->FindWindow(IDC_PRINT_VALIGN));
  ASSERT_TRUE(all && rows && columns && across && down);
  if (all->GetValue()) Click(all);
  ASSERT_TRUE(PumpUntil([&] { return rows->IsEnabled(); }, 20000));
  TypeInto(rows, "1");
  TypeInto(columns, "1");
  Choose(across, 1);  // "Center"
  Choose(down, 0);    // "Top"
  ASSERT_EQ(f.preview->GetPageCount(), 3);
  Click(f.preview->GetCanvas());
  wxUIActionSimulator sim;
  sim.Char(WXK_PAGEDOWN);
  ASSERT_TRUE(PumpUntil([&] { return f.preview->GetCurrentPage() == 1; }, 20000));
  EXPECT_EQ(f.PrintHeader(), "Print (Page 2 of 3)");

  // Where the landscape page belongs, in millimetres from the sheet's corner:
  // its own cell of its shape as wide as the printable area allows, at the
  // area's top, centred across; the picture that cell less a twentieth of it
  // on each side.
  const PRINT_PAPER_AREA paper = GetProgramPaperArea();
  ASSERT_GT(paper.width, paper.height);  // landscape
  const double areaW = paper.width - paper.left - paper.right, areaH = paper.height - paper.top - paper.bottom;
  const double cellW = std::min(areaW, areaH * 850 / 600), cellH = cellW * 600 / 850;
  const double pictureLeft = paper.left + (areaW - cellW) / 2 + cellW / 20, pictureTop = paper.top + cellH / 20;
  const double pictureW = cellW * 0.9, pictureH = cellH * 0.9;

  // On the screen.
  double scale = 0;
  const wxRect sheet = f.preview->GetPageRect(&scale);
  ASSERT_FALSE(sheet.IsEmpty());
    const CRasterImage canvas = ShownCanvas(*f.preview);
  const double pixelsPerMm = sheet.width / paper.width;
  const Box green = FindColour(canvas, 30, 200, 30, 30);
  ASSERT_FALSE(green.Empty());
  EXPECT_NEAR(green.left, sheet.x + pictureLeft * pixelsPerMm, 2);
  EXPECT_NEAR(green.top, sheet.y + pictureTop * pixelsPerMm, 2);
  EXPECT_NEAR(green.right - green.left, pictureW * pixelsPerMm, 2);
  EXPECT_NEAR(green.bottom - green.top, pictureH * pixelsPerMm, 2);
  EXPECT_TRUE(FindColour(canvas, 200, 30, 30, 30).Empty());
  EXPECT_TRUE(FindColour(canvas, 30, 30, 200, 30).Empty());
  Screenshot(f.frame, "scan-page-2-of-3-preview.png");

  // On paper, through the desktop's print dialog: the second sheet.
  TempDir dir;
  const std::string pdf = (dir / "scan.pdf").string();
  ASSERT_TRUE(print_test::PrintThroughTheDesktop(pdf, [&] { f.docs->Command(ID_FILE_PRINT); }));
  ASSERT_TRUE(fs::exists(pdf));
  const CRasterImage printed = Rasterise(pdf, dir, 2);
  constexpr double kPointsPerMm = 72 / 25.4;  // the PDF at one pixel a point
  EXPECT_NEAR(printed.GetWidth(), paper.width * kPointsPerMm, 1);
  const Box ink = FindColour(printed, 30, 200, 30, 30);
  ASSERT_FALSE(ink.Empty());
  EXPECT_NEAR(ink.left, pictureLeft * kPointsPerMm, 2);
  EXPECT_NEAR(ink.top, pictureTop * kPointsPerMm, 2);
  EXPECT_NEAR(ink.right - ink.left, pictureW * kPointsPerMm, 2);
  EXPECT_NEAR(ink.bottom - ink.top, pictureH * kPointsPerMm, 2);
  f.docs->Command(ID_PREVIEW_CLOSE);
  a4.orientation = 0;
  EXPECT_TRUE(print_test::ChooseInPageSetup(a4));
  GetProgramPrintData().SetOrientation(wxPORTRAIT);
}

TEST(PrintPreview, AnimationFramesPaneAndPaging) {
  PrintFixture f;
  CPictoravellDoc* doc = f.Open(SolidImage(40, 20, 0, 0, 200), "anim.bmp");
  ASSERT_NE(doc, nullptr);
  for (int i = 1; i < 10; ++i) doc->GetFrames().push_back(MakeFrame(SolidImage(40, 20, 0, uint8_t(20 * i), 0)));
  f.docs->Command(ID_FILE_PRINT_PREVIEW);
  ASSERT_EQ(f.frame->GetMode(), MODE_PRINT_PREVIEW);
  EXPECT_EQ(f.preview->GetPrintKind(), PRINT_KIND_MULTI);
  EXPECT_EQ(f.frame->GetPrintPage()->GetChild(), f.preview->GetMultiPane());
  EXPECT_EQ(f.PrintHeader(), "Print (Page 1 of 1)");
  CMultiPrintDlg* pane = f.preview->GetMultiPane();
  PumpUntil([&] { return pane->IsShownOnScreen(); }, 3000);
  WaitUntilStill(pane);
  auto* all = dynamic_cast<wxCheckBox*>(pane->FindWindow(IDC_PRINT_ALL_ON_ONE_PAGE));
  auto* rows = dynamic_cast<wxTextCtrl*>(pane->FindWindow(IDC_PRINT_ROWS));
  auto* columns = dynamic_cast<wxTextCtrl*>(pane->FindWindow(IDC_PRINT_COLUMNS));
  ASSERT_TRUE(all && rows && columns);
  EXPECT_TRUE(all->GetValue());
  EXPECT_FALSE(rows->IsEnabled());
  EXPECT_EQ(rows->GetValue(), "");  // 0: empty
  Click(all);
  PumpUntil([&] { return rows->IsEnabled(); }, 1000);
  ASSERT_FALSE(all->GetValue());
  EXPECT_EQ(doc->GetPrintSettings().bAllFramesOnOnePage, 0);
  TypeInto(rows, "2");
  TypeInto(columns, "3");
  EXPECT_EQ(doc->GetPrintSettings().nRows, 2);
  EXPECT_EQ(doc->GetPrintSettings().nColumns, 3);
  ASSERT_EQ(f.preview->GetPageCount(), 2);  // six frames a page
  EXPECT_EQ(f.PrintHeader(), "Print (Page 1 of 2)");
  EXPECT_TRUE(f.preview->GetScrollBar()->IsShown());
  // Page Down on the preview shows the second page.
  Click(f.preview->GetCanvas());
  wxUIActionSimulator sim;
  sim.Char(WXK_PAGEDOWN);
  PumpUntil([&] { return f.preview->GetCurrentPage() == 1; }, 2000);
  EXPECT_EQ(f.PrintHeader(), "Print (Page 2 of 2)");
  EXPECT_EQ(CPrintPreviewWnd::ScrollTarget(3, 0, 25, 0), 3);  // a page of the bar: (24 + 9) / 10
  EXPECT_EQ(CPrintPreviewWnd::ScrollTarget(7, 0, 25, 0), 24);
  EXPECT_EQ(CPrintPreviewWnd::ScrollTarget(0, 0, 25, 0), 0);
  EXPECT_EQ(CPrintPreviewWnd::ScrollTarget(8, 4, 25, 0), 4);
}

// A contact sheet of browser files printed at 300 dots per inch: the pictures
// come from the files at the printer's resolution (sharp stripes, where the
// browser's small thumbnails blown up would be grey mush; a file without a
// thumbnail yet prints too), everything keeps half an inch from the paper's
// edges, and the folder line stands clear of the names above it.
TEST(PrintToPdf, ContactSheetFromBrowseIsSharpWithinMarginsAndThePathApart) {
  REQUIRE_PDF_TOOLS();
  PrintFixture f;
  const fs::path folder = f.root / "pictures";
  fs::create_directories(folder);
  for (const char* name : {"s1.png", "s2.png", "s3.png"})
    ASSERT_EQ(RunCommand("convert -size 16x1 xc:white -fill black -draw 'rectangle 0,0 7,0' -write mpr:tile +delete "
                         "-size 1200x900 tile:mpr:tile " + ShellQuote((folder / name).string())),
              0);
  COrganizeBrowserView* view = f.BrowseAndLoad(folder);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->GetItems().GetCount(), 3);
  view->SelectAll();
  view->GetItems()[2].m_pThumbFrames.reset();  // not made yet
  f.docs->Command(ID_PRINT_CONTACT_SHEET);
  ASSERT_EQ(f.frame->GetMode(), MODE_CONTACT_SHEET);

  TempDir dir;
  const std::string pdf = (dir / "sheet.pdf").string();
  CPictoravellPrintout printout(f.preview->GetSource(), "sheet");
  constexpr int kDpi = 300;
  ASSERT_TRUE(print_test::PrintToPdf(printout, pdf, kLetterW, kLetterH, 1, kDpi));
  const CPrintPages& pages = printout.GetPages();
  ASSERT_EQ(pages.GetPageCount(), 1);
  const CRasterImage page = Rasterise(pdf, dir, 1, kDpi);
  ASSERT_EQ(page.GetWidth(), kLetterW * kDpi / 72);
  if (const char* shots = std::getenv("PICTORAVELL_SCREENSHOT_DIR"); shots && *shots)
    RunCommand("convert " + ShellQuote((dir / "page1.png").string()) + " -resize 25% " +
               ShellQuote(std::string(shots) + "/contact-sheet-page.png"));

  // Margins: nothing printed within half an inch of the edges.
  const int margin = kDpi / 2;
  Box ink;
  for (int y = 0; y < page.GetHeight(); ++y)
    for (int x = 0; x < page.GetWidth(); ++x) {
      const uint8_t* p = page.GetRow(y) + 3 * x;
      if (p[0] < 240 || p[1] < 240 || p[2] < 240) {
        ink.left = std::min(ink.left, x);
        ink.top = std::min(ink.top, y);
        ink.right = std::max(ink.right, x + 1);
        ink.bottom = std::max(ink.bottom, y + 1);
      }
    }
  ASSERT_FALSE(ink.Empty());
  EXPECT_GE(ink.left, margin - 1);
  EXPECT_GE(ink.top, margin - 1);
  EXPECT_LE(ink.right, page.GetWidth() - margin + 1);
  EXPECT_LE(ink.bottom, page.GetHeight() - margin + 1);

  // Sharp: inside each picture nearly every pixel is black or white.
  const PRINT_CONTACT_PAGE geometry = pages.GetLayout().GetContactSheetPage(0, pages.GetTextHeight());
  ASSERT_EQ(geometry.cells.size(), 3u);
  for (const PRINT_GRID_CELL& cell : geometry.cells) {
    const Rect picture = FitCentred(1200, 900, cell.picture);
    int clear = 0, all = 0;
    for (int y = picture.top + 4; y < picture.bottom - 4; y += 3)
      for (int x = picture.left + 4; x < picture.right - 4; ++x) {
        const int grey = page.GetRow(y)[3 * x + 1];
        clear += grey < 60 || grey > 195;
        ++all;
      }
    ASSERT_GT(all, 0);
    EXPECT_GT(clear * 100 / all, 75) << "cell " << cell.item;
  }

  // The folder line stands clear below every name.
  const std::vector<Word> words = PdfWords(pdf, dir);
  double namesBottom = 0;
  for (const char* name : {"s1.png", "s2.png", "s3.png"}) {
    const Word* word = FindWord(words, name);
    ASSERT_TRUE(word) << name;
    namesBottom = std::max(namesBottom, word->yMax);
  }
  const Word* path = nullptr;
  for (const Word& w : words)
    if (w.text.find("pictures") != std::string::npos) path = &w;
  ASSERT_TRUE(path);
  EXPECT_GE(path->yMin, namesBottom + 2.0);
}

TEST(PrintPreview, ContactSheetFromBrowseKeepsItsSettings) {
  const std::string section = "Contact Sheet Printing Options";
  {
    PrintFixture f;
    const fs::path folder = f.root / "pictures";
    browser_testing::MakeGreyPictures(folder, 5, 60, 40);
    COrganizeBrowserView* view = f.BrowseAndLoad(folder);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(f.docs->IsEnabled(ID_PRINT_CONTACT_SHEET));
    view->SelectNone();
    for (int i : {0, 2, 3}) view->GetItems()[i].m_bSelected = 1;
    EXPECT_TRUE(f.docs->IsEnabled(ID_PRINT_CONTACT_SHEET));
    f.docs->Command(ID_PRINT_CONTACT_SHEET);
    ASSERT_EQ(f.frame->GetMode(), MODE_CONTACT_SHEET);
    EXPECT_EQ(f.preview->GetPrintKind(), PRINT_KIND_CONTACT_SHEET);
    EXPECT_EQ(f.preview->GetSource().items.size(), 3u);
    EXPECT_EQ(f.PrintHeader(), "Print (Page 1 of 1)");
    CContactSheetDlg* pane = f.preview->GetContactSheetPane();
    EXPECT_EQ(f.frame->GetPrintPage()->GetChild(), pane);
    PumpUntil([&] { return pane->IsShownOnScreen(); }, 3000);
    WaitUntilStill(pane);
    auto* size = dynamic_cast<wxChoice*>(pane->FindWindow(IDC_PRINT_THUMBNAIL_SIZE));
    auto* names = dynamic_cast<wxCheckBox*>(pane->FindWindow(IDC_PRINT_FILE_NAMES));
    auto* halign = dynamic_cast<wxChoice*>(pane->FindWindow(IDC_PRINT_HALIGN));
    ASSERT_TRUE(size && names && halign);
    EXPECT_EQ(size->GetSelection(), 0);
    EXPECT_EQ(f.preview->GetPages()->GetLayout().GetGridColumns() * f.preview->GetPages()->GetLayout().GetGridRows() >= 3,
              true);
    Choose(halign, 1);
    EXPECT_EQ(f.preview->GetContactSheetSettings().horzAlign, 1);
    Screenshot(f.frame, "contact-sheet-preview.png");
    Choose(size, 7);  // 2 x 2 inches
    EXPECT_EQ(f.preview->GetContactSheetSettings().thumbnailSize, 7);
    EXPECT_EQ(f.preview->GetPages()->GetLayout().GetCellWidth(), 600);
    Click(names);
    PumpUntil([&] { return !names->GetValue(); }, 1000);
    EXPECT_EQ(f.preview->GetContactSheetSettings().printNames, 0);
    // Leaving the contact sheet returns to Browse.
    f.docs->Command(ID_PREVIEW_CLOSE);
    EXPECT_EQ(f.frame->GetMode(), MODE_BROWSE);
  }
  EXPECT_EQ(GetProfileInt(section, "Thumbnail Size", -1), 7);
  EXPECT_EQ(GetProfileInt(section, "Horizontal Alignment", -1), 1);
  EXPECT_EQ(GetProfileInt(section, "Print File Name", -1), 0);
  {
    // A new main window (a restart) shows them again.
    PrintFixture again;
    const CONTACT_SHEET_SETTINGS& kept = again.preview->GetContactSheetSettings();
    EXPECT_EQ(kept.thumbnailSize, 7);
    EXPECT_EQ(kept.horzAlign, 1);
    EXPECT_EQ(kept.printNames, 0);
  }
  WriteProfileInt(section, "Thumbnail Size", 0);
  WriteProfileInt(section, "Horizontal Alignment", 0);
  WriteProfileInt(section, "Print File Name", 1);
}

// A file of a contact sheet that cannot be read is told once when the
// preview shows it (not again on each repaint or change of an option) and
// once by each print.
TEST(PrintPreview, ContactSheetTellsAFileThatCannotBeReadOncePerPreviewAndPrint) {
  PrintFixture f;
  const fs::path folder = f.root / "pictures";
  fs::create_directories(folder);
  for (const char* name : {"good.png", "cut.png"}) {
    CImageFileRequest request;
    request.m_strFileName = (folder / name).string();
    request.m_nWidth = 60;
    request.m_nHeight = 40;
    request.m_frames.push_back(MakeFrame(SolidImage(60, 40, 40, 120, 200)));
    ASSERT_EQ(WriteImageFile(&request, OVERWRITE_REPLACE, nullptr, nullptr), IMAGEIO_OK);
  }
  const std::vector<uint8_t> whole = testing_support::ReadFileBytes(folder / "cut.png");
  testing_support::WriteFileBytes(folder / "cut.png", std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 2));
  COrganizeBrowserView* view = f.BrowseAndLoad(folder);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->GetItems().GetCount(), 2);
  view->SelectAll();
  CMessagePane* pane = f.frame->GetMessagePane();
  const int before = pane->GetCount();
  const auto told = [&] {
    std::vector<std::string> lines;
    for (int i = before; i < pane->GetCount(); ++i)
      if (pane->GetMessageText(i).find("cut.png") != std::string::npos) lines.push_back(pane->GetMessageText(i));
    return lines;
  };

  f.docs->Command(ID_PRINT_CONTACT_SHEET);
  ASSERT_EQ(f.frame->GetMode(), MODE_CONTACT_SHEET);
  CPreviewCanvas* canvas = f.preview->GetCanvas();
  PumpUntil([&] { return canvas->IsShownOnScreen(); }, 3000);
  // Repaints, and a change of an option (new pages) with its repaint.
  const auto redraw = [&] {
    const wxSize size = canvas->GetClientSize();
    wxBitmap bitmap(std::max(size.x, 1), std::max(size.y, 1), 24);
    wxMemoryDC memory(bitmap);
    f.preview->DrawCanvas(memory);
    canvas->Refresh();
    canvas->Update();
    PumpFor(50);
  };
  redraw();
  redraw();
  f.preview->SetAlignment(1, 1);
  redraw();
  std::vector<std::string> lines = told();
  ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0].rfind("cut.png: ", 0), 0u) << lines[0];

  TempDir dir;
  int runs = 0;
  SetPrintRunner([&](wxWindow*, wxPrintout& printout) {
    ++runs;
    return print_test::PrintToPdf(printout, (dir / "sheet.pdf").string(), kLetterW, kLetterH);
  });
  f.docs->Command(ID_FILE_PRINT);
  ASSERT_EQ(runs, 1);
  redraw();
  lines = told();
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[1], lines[0]);
  f.docs->Command(ID_PREVIEW_CLOSE);
}

}  // namespace
