/*
 * Checks CPrintLayout and its print helpers through GoogleTest. It covers the picture box for each
 * size preset, crop and shrink, captions and pictures spread over several pages, frame grids
 * (including pages that keep their own shapes), contact sheets, and degenerate inputs. The usual
 * order of calls is: the setters, then one of LayoutPicture, LayoutFrames or LayoutContactSheet,
 * then the per-page getters. Alignment may change after layout without a new layout pass. Further
 * tests cover layer composition, parsing of inches and grid counts, and the contact-sheet settings
 * saved to a profile store.
 */
#include "output/core/PrintLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <tuple>
#include <vector>

#include "tests/support/TestSupport.h"

// Rectangles print as left, top, right, bottom.
static void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

// Builds a Rect from its origin and size, so each expectation reads as left, top, width, height.
// R(333, 0, 333, 500) is the rectangle from (333, 0) to (666, 500).
Rect R(int32_t left, int32_t top, int32_t width, int32_t height) { return Rect{left, top, left + width, top + height}; }

// --- the picture box -------------------------------------------------------------

struct PictureSizeCase {
  // One of the PRINT_SIZE_* presets, or an out-of-range number such as 9 or -2, which must fall
  // back to the full page.
  int preset;
  // Page size and resolution are in device pixels and dots per inch; the custom size is in
  // hundredths of an inch.
  int32_t pageW, pageH, dpi, customW, customH;
  // The picture box GetPictureSize should return, in device pixels.
  int32_t expectW, expectH;
};
// Builds a readable description of each case from the preset, the page size and the custom size.
void PrintTo(const PictureSizeCase& c, std::ostream* os) {
  *os << "preset" << c.preset << "_page" << c.pageW << "x" << c.pageH << "_custom" << c.customW << "x" << c.customH;
}

class PictureSize : public testing::TestWithParam<PictureSizeCase> {};

TEST_P(PictureSize, FollowsThePresetAndThePagesOrientation) {
  // The outputs start at -1, so a getter that left them untouched would fail every case.
  const PictureSizeCase& c = GetParam();
  CPrintLayout layout;
  layout.SetPageSize(c.pageW, c.pageH);
  layout.SetResolution(c.dpi, c.dpi);
  layout.SetSizePreset(c.preset);
  layout.SetCustomSize(c.customW, c.customH);
  int32_t w = -1, h = -1;
  layout.GetPictureSize(w, h);
  EXPECT_EQ(w, c.expectW);
  EXPECT_EQ(h, c.expectH);
}

// At 300 dpi an inch is 300 pixels: 4 x 6 gives 1200 x 1800 on a portrait page and 1800 x 1200 on
// a landscape one. A custom 450 x 300 (4.5 x 3 inches) gives 1350 x 900. A custom size with a zero
// side, and any unknown preset, takes the whole page.
INSTANTIATE_TEST_SUITE_P(
    Presets, PictureSize,
    testing::Values(PictureSizeCase{PRINT_SIZE_4X6, 2400, 3300, 300, 0, 0, 1200, 1800},  // portrait
                    PictureSizeCase{PRINT_SIZE_4X6, 3300, 2400, 300, 0, 0, 1800, 1200},  // landscape
                    PictureSizeCase{PRINT_SIZE_FULL_PAGE, 2400, 3300, 300, 0, 0, 2400, 3300},
                    PictureSizeCase{PRINT_SIZE_2X3, 2400, 3300, 300, 0, 0, 600, 900},
                    PictureSizeCase{PRINT_SIZE_35X5, 2400, 3300, 300, 0, 0, 1050, 1500},
                    PictureSizeCase{PRINT_SIZE_5X7, 2400, 3300, 300, 0, 0, 1500, 2100},
                    PictureSizeCase{PRINT_SIZE_8X10, 3300, 2400, 300, 0, 0, 3000, 2400},
                    PictureSizeCase{PRINT_SIZE_CUSTOM, 2400, 3300, 300, 0, 0, 2400, 3300},  // size 0: whole page
                    PictureSizeCase{PRINT_SIZE_CUSTOM, 2400, 3300, 300, 450, 0, 2400, 3300},
                    PictureSizeCase{PRINT_SIZE_CUSTOM, 2400, 3300, 300, 450, 300, 1350, 900},
                    PictureSizeCase{9, 2400, 3300, 300, 0, 0, 2400, 3300},  // unknown preset: full page
                    PictureSizeCase{-2, 2400, 3300, 300, 0, 0, 2400, 3300}),
    testing_support::PrintedName());

// --- crop and shrink ---------------------------------------------------------------

TEST(PrintPicture, CropKeepsTheFullHeightAndCutsTheWidthAtTheOffset) {
  // The 4 x 6 box is 1200 x 1800 (2:3), and the image is 1000 x 500. Cropping keeps all 500 rows
  // and a width of 500 * 1200 / 1800 = 333. That leaves 667 columns to spare, and an offset of 50
  // starts the window at 333.
  CPrintLayout layout;
  layout.SetPageSize(2400, 3300);
  layout.SetResolution(300, 300);
  layout.SetSizePreset(PRINT_SIZE_4X6);
  layout.SetImageSize(1000, 500);
  layout.SetCropOptions(true, 50);
  ASSERT_TRUE(layout.LayoutPicture());
  EXPECT_EQ(layout.GetPageCount(), 1);
  // GetPicturePage is called here with a caption size of 0 x 0, so the picture takes the whole
  // box.
  PRINT_PICTURE_PAGE page;
  ASSERT_TRUE(layout.GetPicturePage(0, 0, 0, page));
  EXPECT_EQ(page.source, R(333, 0, 333, 500));
  EXPECT_EQ(page.picture, R(0, 0, 1200, 1800));
  EXPECT_TRUE(page.caption.IsEmpty());
  // The offset moves the window over the cut-off part; alignment does not
  // need a new layout.
  layout.SetCropOptions(true, 0);
  // With offset 0 the window is at the left edge; below, offset 100 puts it at the right edge, at
  // 667.
  ASSERT_TRUE(layout.GetPicturePage(0, 0, 0, page));
  EXPECT_EQ(page.source, R(0, 0, 333, 500));
  layout.SetCropOptions(true, 100);
  ASSERT_TRUE(layout.GetPicturePage(0, 0, 0, page));
  EXPECT_EQ(page.source, R(667, 0, 333, 500));
}

// Without crop, the whole 1000 x 500 image is the source, and the 1200 x 1800 box shrinks to 1200
// x 600 to match its 2:1 aspect.
TEST(PrintPicture, ShrinkMakesTheBoxTheImagesAspect) {
  CPrintLayout layout;
  layout.SetPageSize(2400, 3300);
  layout.SetResolution(300, 300);
  layout.SetSizePreset(PRINT_SIZE_4X6);
  layout.SetImageSize(1000, 500);
  layout.SetCropOptions(false, 50);
  layout.SetAlignment(1, 2);  // centre, bottom
  ASSERT_TRUE(layout.LayoutPicture());
  PRINT_PICTURE_PAGE page;
  ASSERT_TRUE(layout.GetPicturePage(0, 0, 0, page));
  EXPECT_EQ(page.source, R(0, 0, 1000, 500));
  // Centre and bottom place the shrunk box at x = (2400 - 1200) / 2 = 600 and y = 3300 - 600 =
  // 2700.
  EXPECT_EQ(page.picture, R((2400 - 1200) / 2, 3300 - 600, 1200, 600));
}

TEST(PrintPicture, CaptionTakesItsHeightFromTheBoxAndSitsBelowThePicture) {
  CPrintLayout layout;
  layout.SetPageSize(2400, 3300);
  layout.SetResolution(300, 300);
  layout.SetSizePreset(PRINT_SIZE_4X6);
  layout.SetImageSize(600, 900);
  layout.SetCropOptions(false, 50);
  layout.SetCaption("Harbour");
  layout.SetAlignment(1, 0);
  ASSERT_TRUE(layout.LayoutPicture());
  PRINT_PICTURE_PAGE page;
  // The two numbers passed here are the caption's width and height. The 60-pixel height comes off
  // the 1800-high box before the picture is fitted.
  ASSERT_TRUE(layout.GetPicturePage(0, 300, 60, page));
  // Box 1200 x 1740; the image (2:3) shrinks it to 1160 x 1740.
  EXPECT_EQ(page.picture, R(600 + 20, 0, 1160, 1740));
  // The caption is centred under the 1200-wide box, which starts at 600: 600 + 450 = 1050. Its top
  // is the picture's bottom, 1740.
  EXPECT_EQ(page.caption, R(600 + (1200 - 300) / 2, 1740, 300, 60));
  // Passing a null caption clears it, which the next check confirms through an empty GetCaption.
  layout.SetCaption(nullptr);
  EXPECT_TRUE(layout.GetCaption().empty());
}

// At 100 dpi the custom 10 x 15 inches is 1000 x 1500 pixels. That needs two 850-wide pages across
// and two 1100-high pages down.
TEST(PrintPicture, LargerThanThePageSpreadsAcrossThenDown) {
  CPrintLayout layout;
  layout.SetPageSize(850, 1100);
  layout.SetResolution(100, 100);
  layout.SetSizePreset(PRINT_SIZE_CUSTOM);
  layout.SetCustomSize(1000, 1500);  // 10 x 15 inches
  layout.SetImageSize(200, 300);
  layout.SetAlignment(1, 1);
  ASSERT_TRUE(layout.LayoutPicture());
  // Pages are numbered across first: page 1 is to the right of page 0, and page 2 is below page 0.
  ASSERT_EQ(layout.GetPageCount(), 4);  // 2 across, 2 down
  // Area 1700 x 2200, content 1000 x 1500 centred at (350, 350).
  const std::vector<Rect> expected = {R(350, 350, 1000, 1500), R(350 - 850, 350, 1000, 1500),
                                      R(350, 350 - 1100, 1000, 1500), R(350 - 850, 350 - 1100, 1000, 1500)};
  // Each later page sees the same content shifted by minus the page width and/or minus the page
  // height, so every page only draws its own part of the picture.
  for (int p = 0; p < 4; ++p) {
    PRINT_PICTURE_PAGE page;
    ASSERT_TRUE(layout.GetPicturePage(p, 0, 0, page));
    EXPECT_EQ(page.picture, expected[static_cast<size_t>(p)]) << "page " << p;
  }
  PRINT_PICTURE_PAGE page;
  // The index just past the page count is refused.
  EXPECT_FALSE(layout.GetPicturePage(4, 0, 0, page));
}

// Only SetAlignment keeps an existing layout valid, because it changes placement and not the
// counts. The crop options and the text size need LayoutPicture to run again.
TEST(PrintPicture, SettersButAlignmentInvalidate) {
  CPrintLayout layout;
  layout.SetPageSize(100, 100);
  layout.SetResolution(10, 10);
  layout.SetImageSize(10, 10);
  ASSERT_TRUE(layout.LayoutPicture());
  layout.SetAlignment(2, 2);
  EXPECT_TRUE(layout.IsValid());
  layout.SetCropOptions(true, 10);
  EXPECT_FALSE(layout.IsValid());
  ASSERT_TRUE(layout.LayoutPicture());
  layout.SetTextSize(2);
  EXPECT_FALSE(layout.IsValid());
}

// --- frames ------------------------------------------------------------------------

struct FramesCase {
  // The case name also names the test instance through PrintTo.
  const char* name;
  // The number of frames to lay out in the grid.
  int items;
  // With automatic on, or with rows and columns both 0, LayoutFrames picks the grid itself.
  bool automatic;
  int rows, columns;
  int32_t pageW, pageH, imageW, imageH;
  // The grid, page count and cell size LayoutFrames must produce.
  int expectRows, expectColumns, expectPages;
  int32_t expectCellW, expectCellH;
};
void PrintTo(const FramesCase& c, std::ostream* os) { *os << c.name; }

class FramesGrid : public testing::TestWithParam<FramesCase> {};

// Resolution is fixed at 300 dpi in every case, since the grid works in page pixels only.
TEST_P(FramesGrid, LaysOutCellsAndPages) {
  const FramesCase& c = GetParam();
  CPrintLayout layout;
  layout.SetPageSize(c.pageW, c.pageH);
  layout.SetResolution(300, 300);
  layout.SetImageSize(c.imageW, c.imageH);
  layout.SetItemCount(c.items);
  layout.SetAutoGrid(c.automatic);
  layout.SetRows(c.rows);
  layout.SetColumns(c.columns);
  ASSERT_TRUE(layout.LayoutFrames());
  // The cases show that when one count is given the other takes the same value: 3 columns give 3
  // rows, and 2 rows give 2 columns. A cell's other side follows the image's aspect, so 800 wide
  // gives 400 high for a 2:1 frame.
  EXPECT_EQ(layout.GetGridRows(), c.expectRows);
  EXPECT_EQ(layout.GetGridColumns(), c.expectColumns);
  EXPECT_EQ(layout.GetPageCount(), c.expectPages);
  EXPECT_EQ(layout.GetCellWidth(), c.expectCellW);
  EXPECT_EQ(layout.GetCellHeight(), c.expectCellH);
  // Every frame is on exactly one page, in order, inside the page.
  int next = 0;
  // Walking every page in turn proves the items are numbered without gaps or repeats, and that no
  // cell crosses the page edge.
  for (int p = 0; p < layout.GetPageCount(); ++p)
    for (const PRINT_GRID_CELL& cell : layout.GetFramesPage(p)) {
      EXPECT_EQ(cell.item, next++);
      EXPECT_GE(cell.cell.left, 0);
      EXPECT_GE(cell.cell.top, 0);
      EXPECT_LE(cell.cell.right, c.pageW);
      EXPECT_LE(cell.cell.bottom, c.pageH);
    }
  // The total must equal the item count, so no frame is dropped.
  EXPECT_EQ(next, c.items);
}

// In "only_2_rows", 100 x 200 frames in 1650-high rows are 825 wide, and 2 x 2 cells a page need 3
// pages for 10 frames. Counts beyond the page's pixels are capped: 9000 rows on a 100-pixel page
// become 100 rows of 1-pixel cells.
INSTANTIATE_TEST_SUITE_P(
    Cases, FramesGrid,
    testing::Values(
        // Ten 200 x 100 frames, automatic: one column of 1200-high cells
        // does not fit, two columns of 1200 x 600 do.
        FramesCase{"auto_2x5", 10, true, 0, 0, 2400, 3300, 200, 100, 5, 2, 1, 1200, 600},
        FramesCase{"neither_given_is_auto", 10, false, 0, 0, 2400, 3300, 200, 100, 5, 2, 1, 1200, 600},
        FramesCase{"rows2_cols3", 10, false, 2, 3, 2400, 3300, 200, 100, 2, 3, 2, 800, 400},
        FramesCase{"only_3_columns", 10, false, 0, 3, 2400, 3300, 200, 100, 3, 3, 2, 800, 400},
        FramesCase{"only_2_rows", 10, false, 2, 0, 2400, 3300, 100, 200, 2, 2, 3, 825, 1650},
        // Tall frames that fit in no column count: one row of all.
        FramesCase{"auto_tall", 4, true, 0, 0, 1000, 100, 100, 400, 1, 4, 1, 25, 100},
        // Degenerate: more columns than pixels, a 1-pixel-high image.
        FramesCase{"columns_beyond_pixels", 3, false, 0, 5000, 2400, 3300, 200, 100, 1, 1, 3, 2400, 3300},
        FramesCase{"flat_image", 2, true, 0, 0, 2400, 3300, 20000, 1, 2, 1, 1, 2400, 1},
        FramesCase{"rows_beyond_pixels", 3, false, 9000, 1, 100, 100, 10, 10, 100, 1, 1, 1, 1}),
    testing_support::PrintedName());

// No resolution is set here, because a frames grid does not need one. The alignment is set after
// LayoutFrames and still takes effect in GetFramesPage.
TEST(FramesGrid, PageIsAlignedAndCellsKeepMargins) {
  CPrintLayout layout;
  layout.SetPageSize(2400, 3300);
  layout.SetImageSize(200, 100);
  layout.SetItemCount(10);
  ASSERT_TRUE(layout.LayoutFrames());
  layout.SetAlignment(2, 1);
  const auto cells = layout.GetFramesPage(0);
  ASSERT_EQ(cells.size(), 10u);
  // Grid 2400 x 3000 on 2400 x 3300: vertical centre gives 150.
  EXPECT_EQ(cells[0].cell, R(0, 150, 1200, 600));
  // Cell 3 is the second column of the second row: x 1200, y 150 + 600.
  EXPECT_EQ(cells[3].cell, R(1200, 750, 1200, 600));
  // The picture leaves a twentieth of the cell on each side: 1200 / 20 = 60 across and 600 / 20 =
  // 30 down, giving 1080 x 540.
  EXPECT_EQ(cells[3].picture, R(1260, 780, 1080, 540));
}

// Three columns make three rows, so 9 frames fit a page and the tenth goes alone to page 1.
TEST(FramesGrid, SecondPageHoldsTheRest) {
  CPrintLayout layout;
  layout.SetPageSize(2400, 3300);
  layout.SetImageSize(200, 100);
  layout.SetItemCount(10);
  layout.SetAutoGrid(false);
  layout.SetColumns(3);
  ASSERT_TRUE(layout.LayoutFrames());
  EXPECT_EQ(layout.GetFramesPage(0).size(), 9u);
  ASSERT_EQ(layout.GetFramesPage(1).size(), 1u);
  EXPECT_EQ(layout.GetFramesPage(1)[0].item, 9);
  // A page index past the last one gives an empty list, not a failure.
  EXPECT_TRUE(layout.GetFramesPage(2).empty());
}

// --- pages of their own shapes in a frames grid ---------------------------------------

// The pages of a scan, portrait, landscape and square, on a landscape sheet
// of 1400 x 1000 whose canvas is the first page's: each page is fitted into
// its slot by its own shape and placed there by the alignments, as it would
// be alone; the cell is its own, the picture area that cell less a
// twentieth of it on each side.
struct OwnShapeCell {
  // The index of the sheet the page should land on.
  int sheet;
  // Unlike the R helper, these literals are given as right and bottom edges, not sizes.
  Rect cell, picture;  // left, top, right, bottom
};
// One grid setting, the alignment applied after layout, and where each of the three pages must end
// up.
struct OwnShapesCase {
  const char* name;
  bool automatic;
  int rows, columns;
  int horizontal, vertical;
  int expectSheets;
  // The size of the slot that each page is fitted into.
  int32_t expectSlotW, expectSlotH;
  // One expectation per item, looked up by the item's index.
  OwnShapeCell pages[3];
};
void PrintTo(const OwnShapesCase& c, std::ostream* os) { *os << c.name; }

class OwnShapesGrid : public testing::TestWithParam<OwnShapesCase> {};

TEST_P(OwnShapesGrid, EachPageFittedAndPlacedInItsSlot) {
  const OwnShapesCase& c = GetParam();
  CPrintLayout layout;
  // At 100 dpi on a 1400 x 1000 sheet. The canvas is the first page's 600 x 850, and SetItemShapes
  // gives each page its own size.
  layout.SetPageSize(1400, 1000);
  layout.SetResolution(100, 100);
  layout.SetImageSize(600, 850);
  layout.SetItemCount(3);
  layout.SetItemShapes({{600, 850}, {850, 600}, {300, 300}});
  layout.SetAutoGrid(c.automatic);
  layout.SetRows(c.rows);
  layout.SetColumns(c.columns);
  ASSERT_TRUE(layout.LayoutFrames());
  layout.SetAlignment(c.horizontal, c.vertical);
  EXPECT_EQ(layout.GetPageCount(), c.expectSheets);
  EXPECT_EQ(layout.GetCellWidth(), c.expectSlotW);
  EXPECT_EQ(layout.GetCellHeight(), c.expectSlotH);
  int seen = 0;
  for (int sheet = 0; sheet < layout.GetPageCount(); ++sheet)
    for (const PRINT_GRID_CELL& cell : layout.GetFramesPage(sheet)) {
      // The trace names the page counting from one, so a failing check shows which page was wrong.
      SCOPED_TRACE("page " + std::to_string(cell.item + 1));
      // ASSERT stops the case here, because a wrong order would make every later expectation point
      // at the wrong page.
      ASSERT_EQ(cell.item, seen++);
      const OwnShapeCell& expect = c.pages[cell.item];
      EXPECT_EQ(sheet, expect.sheet);
      EXPECT_EQ(cell.cell, expect.cell);
      EXPECT_EQ(cell.picture, expect.picture);
    }
  EXPECT_EQ(seen, 3);
}

// A whole-sheet slot of 1400 x 1000 fits the portrait page as 705 x 1000 (600 * 1000 / 850) and
// the landscape one as 1400 x 988 (600 * 1400 / 850). Right or bottom alignment then shifts them
// by 695 and by 12. In the 700 x 500 slots the portrait page is 352 wide, centred at 174.
INSTANTIATE_TEST_SUITE_P(
    Cases, OwnShapesGrid,
    testing::Values(
        // One a sheet: the portrait page fills the height, the landscape one
        // the width (not the portrait page's width), the square the height.
        OwnShapesCase{"one_a_sheet_left_top", false, 1, 1, 0, 0, 3, 1400, 1000,
                      {{0, {0, 0, 705, 1000}, {35, 50, 670, 950}},
                       {1, {0, 0, 1400, 988}, {70, 49, 1330, 939}},
                       {2, {0, 0, 1000, 1000}, {50, 50, 950, 950}}}},
        OwnShapesCase{"one_a_sheet_right_bottom", false, 1, 1, 2, 2, 3, 1400, 1000,
                      {{0, {695, 0, 1400, 1000}, {730, 50, 1365, 950}},
                       {1, {0, 12, 1400, 1000}, {70, 61, 1330, 951}},
                       {2, {400, 0, 1400, 1000}, {450, 50, 1350, 950}}}},
        OwnShapesCase{"one_a_sheet_centred", false, 1, 1, 1, 1, 3, 1400, 1000,
                      {{0, {347, 0, 1052, 1000}, {382, 50, 1017, 950}},
                       {1, {0, 6, 1400, 994}, {70, 55, 1330, 945}},
                       {2, {200, 0, 1200, 1000}, {250, 50, 1150, 950}}}},
        // All on one sheet: counted for an 850 x 850 cell, one row of three.
        OwnShapesCase{"all_on_one_sheet_left_top", true, 0, 0, 0, 0, 1, 466, 1000,
                      {{0, {0, 0, 466, 660}, {23, 33, 443, 627}},
                       {0, {466, 0, 932, 328}, {489, 16, 909, 312}},
                       {0, {932, 0, 1398, 466}, {955, 23, 1375, 443}}}},
        // Two rows and two columns, centred across and at the bottom.
        OwnShapesCase{"two_by_two_centre_bottom", false, 2, 2, 1, 2, 1, 700, 500,
                      {{0, {174, 0, 526, 500}, {191, 25, 509, 475}},
                       {0, {700, 6, 1400, 500}, {735, 30, 1365, 476}},
                       {0, {100, 500, 600, 1000}, {125, 525, 575, 975}}}},
        // Two columns given: one row of them a sheet.
        OwnShapesCase{"two_columns_left_top", false, 0, 2, 0, 0, 2, 700, 1000,
                      {{0, {0, 0, 700, 991}, {35, 49, 665, 942}},
                       {0, {700, 0, 1400, 494}, {735, 24, 1365, 470}},
                       {1, {0, 0, 700, 700}, {35, 35, 665, 665}}}}),
    testing_support::PrintedName());

TEST(OwnShapesGrid, OnlyThePagesOfAScanHaveShapesOfTheirOwn) {
  // Each frame's image gets its own size, which differs from the 6 x 8 canvas passed below.
  std::vector<CAnimFrame> frames(3);
  const int sizes[3][2] = {{6, 8}, {9, 4}, {3, 3}};
  for (int i = 0; i < 3; ++i) frames[static_cast<size_t>(i)].m_image.Create(sizes[i][0], sizes[i][1], 24);
  // The frames of an animation: none (they share the canvas's).
  EXPECT_TRUE(GetPrintItemShapes(frames.data(), 3, 6, 8).empty());
  for (CAnimFrame& frame : frames) frame.m_bPage = true;
  // Replacing frame 2 with a default frame leaves it with no image; it then reports 0 x 0 while
  // keeping its slot in the list.
  frames[2] = CAnimFrame();
  frames[2].m_bPage = true;  // an empty page takes the canvas's shape in the grid
  const std::vector<PRINT_ITEM_SHAPE> expect = {{6, 8}, {9, 4}, {0, 0}};
  EXPECT_EQ(GetPrintItemShapes(frames.data(), 3, 6, 8), expect);
}

// --- contact sheets -----------------------------------------------------------------

// The automatic grid's choice, computed over doubles of the same integers.
int ClosestColumns(int n, int32_t pageW, int32_t usable) {
  // The target is the width-to-height ratio of the usable area, times 100. For 12 items on a 2400
  // x 3300 page with 50-pixel text, that is 240000 / 3250 = 73.
  const long target = pageW * 100L / usable;
  int best = 1;
  long bestDiff = -1;
  // Each column count from 1 to n is tried with just enough rows for n items. With 12 items, 4
  // columns give cells of 600 x 1083 (ratio 55, off by 18), while 3 columns give 800 x 812 (ratio
  // 98, off by 25).
  for (int c = 1; c <= n; ++c) {
    const int r = (n + c - 1) / c;
    const long ratio = (pageW / c) * 100L / (usable / r);
    const long diff = std::labs(ratio - target);
    // The strict comparison keeps the smallest column count when two counts are equally close.
    if (bestDiff < 0 || diff < bestDiff) {
      bestDiff = diff;
      best = c;
    }
  }
  return best;
}

struct ContactCase {
  const char* name;
  // The number of thumbnails on the sheet.
  int items;
  // The text height is both the folder line taken off the page and the name line under each row.
  int32_t pageW, pageH, textHeight;
  // The grid the automatic choice should pick.
  int expectColumns, expectRows;
};
void PrintTo(const ContactCase& c, std::ostream* os) { *os << c.name; }

class ContactSheetAuto : public testing::TestWithParam<ContactCase> {};

TEST_P(ContactSheetAuto, ChoosesTheColumnsClosestToThePagesAspect) {
  const ContactCase& c = GetParam();
  CPrintLayout layout;
  layout.SetPageSize(c.pageW, c.pageH);
  layout.SetResolution(300, 300);
  layout.SetItemCount(c.items);
  ASSERT_TRUE(layout.LayoutContactSheet(c.textHeight));
  EXPECT_EQ(layout.GetGridColumns(), c.expectColumns);
  // This checks the layout against the test's own model, as well as against the hand-counted
  // expectation.
  EXPECT_EQ(layout.GetGridColumns(), ClosestColumns(c.items, c.pageW, c.pageH - c.textHeight));
  EXPECT_EQ(layout.GetGridRows(), c.expectRows);
  EXPECT_EQ(layout.GetPageCount(), 1);
  EXPECT_EQ(layout.GetCellWidth(), c.pageW / c.expectColumns);
  // The page minus the folder line is split into rows, and each row loses a name line. For twelve
  // on portrait: 3250 / 3 - 50 = 1033.
  EXPECT_EQ(layout.GetCellHeight(), (c.pageH - c.textHeight) / c.expectRows - c.textHeight);
  const PRINT_CONTACT_PAGE page = layout.GetContactSheetPage(0, c.textHeight);
  EXPECT_EQ(page.cells.size(), static_cast<size_t>(c.items));
}

// Every case fits on one page, since an automatic contact sheet is checked here to fit all its
// items.
INSTANTIATE_TEST_SUITE_P(Cases, ContactSheetAuto,
                         testing::Values(ContactCase{"twelve_portrait", 12, 2400, 3300, 50, 4, 3},
                                         ContactCase{"twelve_landscape", 12, 3300, 2400, 50, 4, 3},
                                         ContactCase{"three_portrait", 3, 2400, 3300, 50, 2, 2},
                                         ContactCase{"one", 1, 2400, 3300, 50, 1, 1}),
                         testing_support::PrintedName());

// The thumbnail size is in hundredths of an inch, so 200 at 300 dpi is 600 pixels. That gives 2000
// / 600 = 3 columns.
TEST(ContactSheet, FixedSizeThreeColumnsSpreadsOverPages) {
  CPrintLayout layout;
  layout.SetPageSize(2000, 2500);
  layout.SetResolution(300, 300);
  layout.SetItemCount(10);
  layout.SetAutoGrid(false);
  layout.SetThumbnailSize(200, 200);  // 2 inches: 600 pixels
  // The 40 passed here is the text height. The same value must be passed again to
  // GetContactSheetPage, which uses it to place the rows.
  ASSERT_TRUE(layout.LayoutContactSheet(40));
  EXPECT_EQ(layout.GetGridColumns(), 3);
  EXPECT_EQ(layout.GetGridRows(), 3);  // (2500 - 40) / (600 + 40)
  EXPECT_EQ(layout.GetPageCount(), 2);
  const PRINT_CONTACT_PAGE first = layout.GetContactSheetPage(0, 40);
  ASSERT_EQ(first.cells.size(), 9u);
  // Top left: grid at (0, 0); rows 640 apart; margins 30.
  EXPECT_EQ(first.cells[4].cell, R(600, 640, 600, 600));
  // The picture is inset by 15 on each side (30 in total), giving 570 x 570.
  EXPECT_EQ(first.cells[4].picture, R(615, 655, 570, 570));
  // The name line is right under the cell, 40 high and as wide as the cell.
  EXPECT_EQ(first.cells[4].name, R(600, 1240, 600, 40));
  // Folder line right under the grid (top alignment).
  EXPECT_EQ(first.folders, R(0, 3 * 640, 2000, 40));
  const PRINT_CONTACT_PAGE second = layout.GetContactSheetPage(1, 40);
  ASSERT_EQ(second.cells.size(), 1u);
  EXPECT_EQ(second.cells[0].item, 9);
  // Centred and at the bottom: one cell's width, one row.
  layout.SetAlignment(1, 2);
  const PRINT_CONTACT_PAGE aligned = layout.GetContactSheetPage(1, 40);
  // Centred across, (2000 - 600) / 2 = 700. At the bottom, above the folder line: 2500 - 40 - 640
  // = 1820.
  EXPECT_EQ(aligned.cells[0].cell, R(700, 2500 - 40 - 640, 600, 600));
  // The folder line stays at the page's bottom edge whatever the alignment.
  EXPECT_EQ(aligned.folders, R(0, 2460, 2000, 40));
}

// Without names or folders, the 50 passed as the text height reserves nothing.
TEST(ContactSheet, WithoutNamesAndFoldersTheCellsTakeTheWholePage) {
  CPrintLayout layout;
  layout.SetPageSize(2400, 3300);
  layout.SetItemCount(4);
  layout.SetPrintFileNames(false);
  layout.SetPrintFolderNames(false);
  ASSERT_TRUE(layout.LayoutContactSheet(50));
  const PRINT_CONTACT_PAGE page = layout.GetContactSheetPage(0, 50);
  ASSERT_EQ(page.cells.size(), 4u);
  EXPECT_TRUE(page.cells[0].name.IsEmpty());
  EXPECT_TRUE(page.folders.IsEmpty());
  // Two rows of 3300 / 2 = 1650 reach the page bottom exactly, with no room kept for text.
  EXPECT_EQ(page.cells[3].cell.bottom, 2 * (3300 / 2));
}

// --- degenerate inputs -------------------------------------------------------------

TEST(PrintLayoutDegenerate, ThumbnailWiderThanThePageGetsOneReducedCell) {
  // When the 600-pixel thumbnail is wider than the 500-pixel page, the layout keeps one cell,
  // reduced to the page, instead of refusing.
  CPrintLayout layout;
  layout.SetPageSize(500, 400);
  layout.SetResolution(300, 300);
  layout.SetItemCount(3);
  layout.SetAutoGrid(false);
  layout.SetThumbnailSize(200, 200);  // 600 pixels on a 500-pixel page
  ASSERT_TRUE(layout.LayoutContactSheet(30));
  EXPECT_EQ(layout.GetGridColumns(), 1);
  EXPECT_EQ(layout.GetGridRows(), 1);
  EXPECT_EQ(layout.GetCellWidth(), 500);
  // The cell loses one folder line and one name line of 30 each.
  EXPECT_EQ(layout.GetCellHeight(), 400 - 30 - 30);
  // One cell per page, so three items take three pages.
  EXPECT_EQ(layout.GetPageCount(), 3);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(layout.GetContactSheetPage(p, 30).cells.size(), 1u);
}

TEST(PrintLayoutDegenerate, RefusedLayoutsHaveNoPages) {
  // Each refused frames layout must also leave no pages and an empty page 0. The lambda checks
  // that and returns the layout's result.
  auto frames = [](int32_t pw, int32_t ph, int32_t iw, int32_t ih, int n) {
    CPrintLayout layout;
    layout.SetPageSize(pw, ph);
    layout.SetImageSize(iw, ih);
    layout.SetItemCount(n);
    const bool ok = layout.LayoutFrames();
    EXPECT_EQ(layout.GetPageCount(), 0);
    EXPECT_TRUE(layout.GetFramesPage(0).empty());
    return ok;
  };
  EXPECT_FALSE(frames(2400, 3300, 200, 100, 0));   // empty list
  EXPECT_FALSE(frames(2400, 3300, 0, 100, 10));    // zero side
  EXPECT_FALSE(frames(2400, 3300, 200, 0, 10));
  EXPECT_FALSE(frames(0, 3300, 200, 100, 10));     // no page
  EXPECT_FALSE(frames(2400, -1, 200, 100, 10));

  CPrintLayout sheet;
  sheet.SetPageSize(2400, 3300);
  sheet.SetItemCount(0);
  // Zero items are refused, and the page query is then empty.
  EXPECT_FALSE(sheet.LayoutContactSheet(50));
  EXPECT_TRUE(sheet.GetContactSheetPage(0, 50).cells.empty());
  sheet.SetItemCount(5);
  // A text height as tall as the page leaves no height for rows.
  EXPECT_FALSE(sheet.LayoutContactSheet(3300));  // no height left under the folder line
  sheet.SetPageSize(0, 0);
  EXPECT_FALSE(sheet.LayoutContactSheet(0));

  CPrintLayout picture;
  picture.SetPageSize(2400, 3300);
  // A zero-sized image is refused, and GetPicturePage then fails too.
  picture.SetImageSize(0, 0);
  EXPECT_FALSE(picture.LayoutPicture());
  PRINT_PICTURE_PAGE page;
  EXPECT_FALSE(picture.GetPicturePage(0, 0, 0, page));
  picture.SetImageSize(10, 10);
  // Without SetResolution the preset's inches become 0 pixels, so the box is empty and layout
  // fails.
  picture.SetSizePreset(PRINT_SIZE_4X6);  // no resolution: a 0 x 0 box
  EXPECT_FALSE(picture.LayoutPicture());
}

// A caption taller than the box would leave no height, so the picture is kept at 1 pixel high.
TEST(PrintLayoutDegenerate, CaptionTallerThanTheBoxLeavesOnePixel) {
  CPrintLayout layout;
  layout.SetPageSize(100, 100);
  layout.SetImageSize(50, 50);
  ASSERT_TRUE(layout.LayoutPicture());
  PRINT_PICTURE_PAGE page;
  // The caption is 80 x 500 on a 100-high page.
  ASSERT_TRUE(layout.GetPicturePage(0, 80, 500, page));
  EXPECT_EQ(page.picture.Height(), 1);
  EXPECT_GE(page.picture.Width(), 1);
}

TEST(PrintLayoutHelpers, FitCentredAndSizes) {
  // A 2:1 image in a 100 x 100 box is 100 x 50, centred at y 25. A 1:2 image is 50 x 100, at x 10
  // + 25 = 35.
  EXPECT_EQ(FitCentred(200, 100, R(0, 0, 100, 100)), R(0, 25, 100, 50));
  EXPECT_EQ(FitCentred(100, 200, R(10, 10, 100, 100)), R(35, 10, 50, 100));
  // A source with a zero side gives an empty rectangle.
  EXPECT_TRUE(FitCentred(0, 5, R(0, 0, 10, 10)).IsEmpty());
  // The text-size settings give point sizes: -1 gives 8, 1 gives 12 and 7 gives 16.
  EXPECT_EQ(CaptionPointSize(-1), 8);
  EXPECT_EQ(CaptionPointSize(1), 12);
  EXPECT_EQ(CaptionPointSize(7), 16);
  // Settings 1 to 7 give 50 to 200 hundredths in steps of 25. Both 0 and 8 give 0.
  const std::vector<int32_t> sizes = {0, 50, 75, 100, 125, 150, 175, 200, 0};
  for (int i = 0; i <= 8; ++i) EXPECT_EQ(ContactSheetThumbnailSize(i), sizes[static_cast<size_t>(i)]);
}

TEST(PrintLayoutHelpers, CompositionKeepsFramesThatStay) {
  // Three 4 x 4 frames on an 8 x 8 canvas, with only frame 2 moved (2 pixels to the right).
  std::vector<CAnimFrame> frames(3);
  for (auto& f : frames) f.m_image.Create(4, 4, 24);
  frames[0].m_nFlags = 0x04;  // stays
  frames[1].m_nFlags = 0x08;  // restored to background: left out under frame 2
  frames[2].m_nLeft = 2;
  CLayerStack stack(8, 8);
  // Composing frame 2 adds frame 0, which stays, and frame 2 itself. Frame 1 is restored to the
  // background before frame 2, so it is left out.
  AddPrintComposition(stack, frames.data(), 3, 2, -1, -1);
  ASSERT_EQ(stack.GetCount(), 2);
  CLayerStack single(8, 8);
  // Composing frame 1 adds frame 0 under it and frame 1 itself.
  AddPrintComposition(single, frames.data(), 3, 1);
  EXPECT_EQ(single.GetCount(), 2);  // frame 1 itself always takes part
  CLayerStack none(8, 8);
  // An index past the frame count adds nothing.
  AddPrintComposition(none, frames.data(), 3, 5);
  EXPECT_EQ(none.GetCount(), 0);
}

// Pages of a scan, of three sizes and colours: each page's cell shows that
// page alone, whole, with its own shape, in either grid.
TEST(PrintComposition, EachPageOfAScanAloneInItsCellWithItsOwnShape) {
  // Each page has its own size and a fill value, so its pixels can be told apart.
  const struct {
    int width, height;
    uint8_t red;
  } pages[] = {{16, 12, 10}, {10, 14, 20}, {20, 6, 30}};
  std::vector<CAnimFrame> frames;
  for (const auto& p : pages) {
    CAnimFrame frame;
    frame.m_image.Create(p.width, p.height, 24);
    for (int y = 0; y < p.height; ++y)
      std::memset(frame.m_image.GetWritableBits() + int64_t{y} * frame.m_image.GetStride(), p.red,
                  static_cast<size_t>(p.width) * 3);
    frame.m_nDelay = 100;
    // The page flag makes each frame a page with its own shape, not an animation frame on the 16 x
    // 12 canvas.
    frame.m_bPage = true;
    frames.push_back(frame);
  }
  // A cell and the rectangle the page should be drawn into within it. The 10 x 14 page in 160 x
  // 120 becomes 85 x 120, at x (160 - 85) / 2 = 37. The 20 x 6 page becomes 160 x 48, at y 36.
  const struct {
    int index;
    Rect cell;
    Rect target;
  } cases[] = {
      {0, R(0, 0, 160, 120), R(0, 0, 160, 120)},  {1, R(0, 0, 160, 120), R(37, 0, 85, 120)},
      {2, R(0, 0, 160, 120), R(0, 36, 160, 48)},  {1, R(200, 0, 100, 140), R(200, 0, 100, 140)},
      {2, R(10, 10, 100, 100), R(10, 45, 100, 30)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    // The canvas of a page's cell is that page's own size, not the 16 x 12 passed in.
    const Rect canvas = GetPrintCellCanvas(frames.data(), 3, c.index, 16, 12);
    EXPECT_EQ(canvas, R(0, 0, pages[c.index].width, pages[c.index].height));
    EXPECT_EQ(GetPrintCellTarget(frames.data(), 3, c.index, 16, 12, c.cell), c.target);
    CLayerStack stack(canvas.Width(), canvas.Height());
    AddPrintComposition(stack, frames.data(), 3, c.index);
    // A page is composed on its own: no layer from an earlier page is added.
    ASSERT_EQ(stack.GetCount(), 1);  // nothing of the pages before it
    LayerRect bounds;
    stack.GetBounds(&bounds);
    // The bounds are inclusive, hence the + 1 to get the width and height.
    EXPECT_EQ(bounds.right - bounds.left + 1, pages[c.index].width);
    EXPECT_EQ(bounds.bottom - bounds.top + 1, pages[c.index].height);
    uint8_t a = 0, r = 0, g = 0, b = 0;
    // GetPixel is read between BeginRender and EndRender.
    ASSERT_TRUE(stack.BeginRender());
    // The bottom-right pixel of the page's own canvas must be opaque and carry that page's fill,
    // so the page covers its whole canvas.
    stack.GetPixel(canvas.Width() - 1, canvas.Height() - 1, a, r, g, b);
    stack.EndRender();
    EXPECT_EQ(a, 255);
    EXPECT_EQ(r, pages[c.index].red);
  }
  // The frames of an animation keep the canvas and fill their cell.
  for (CAnimFrame& frame : frames) frame.m_bPage = false;
  EXPECT_EQ(GetPrintCellCanvas(frames.data(), 3, 1, 16, 12), R(0, 0, 16, 12));
  EXPECT_EQ(GetPrintCellTarget(frames.data(), 3, 1, 16, 12, R(0, 0, 160, 120)), R(0, 0, 160, 120));
  CLayerStack stack(16, 12);
  AddPrintComposition(stack, frames.data(), 3, 2);
  EXPECT_EQ(stack.GetCount(), 3);
}

}  // namespace

namespace {

// The text to parse, whether it should parse, and the expected value in hundredths of an inch.
struct InchCase {
  const char* name;
  const char* text;
  bool ok;
  int32_t hundredths;
};
void PrintTo(const InchCase& c, std::ostream* os) { *os << c.name; }

class PrintInches : public testing::TestWithParam<InchCase> {};

TEST_P(PrintInches, ReadsTheCLocaleNumberWithTheInchMark) {
  // The value starts at -7 so the test can prove a failed parse leaves the output untouched.
  int32_t value = -7;
  EXPECT_EQ(ParsePrintInches(GetParam().text, &value), GetParam().ok) << GetParam().text;
  EXPECT_EQ(value, GetParam().ok ? GetParam().hundredths : -7) << GetParam().text;
}

// The inch mark and surrounding spaces are allowed, and hundredths are rounded (0.125 gives 13). A
// decimal comma, a sign, an exponent, trailing letters and empty text are refused.
INSTANTIATE_TEST_SUITE_P(Cases, PrintInches,
                         testing::Values(InchCase{"decimal", "4.5", true, 450},
                                         InchCase{"inch_mark", "4.00\"", true, 400},
                                         InchCase{"spaces_around", " 3 ", true, 300},
                                         InchCase{"rounded_to_hundredths", "0.125", true, 13},
                                         InchCase{"space_before_the_mark", "2.5 \"", true, 250},
                                         InchCase{"large", "500", true, 10000}, InchCase{"zero", "0", true, 0},
                                         InchCase{"letter", "a", false, 0},
                                         InchCase{"decimal_comma", "4,5", false, 0},
                                         InchCase{"letter_after", "4.5x", false, 0}, InchCase{"empty", "", false, 0},
                                         InchCase{"mark_alone", "\"", false, 0},
                                         InchCase{"negative", "-1", false, 0}, InchCase{"exponent", "1e3", false, 0}),
                         testing_support::PrintedName());

TEST(PrintInches, FormatsHundredthsWithTheInchMark) {
  // The output always has two decimals and ends with the inch mark; 5 becomes 0.05.
  EXPECT_EQ(FormatPrintInches(400), "4.00\"");
  EXPECT_EQ(FormatPrintInches(455), "4.55\"");
  EXPECT_EQ(FormatPrintInches(5), "0.05\"");
}

TEST(PrintGridCount, ReadsUnsignedNumbersUpTo100) {
  int n = -1;
  EXPECT_TRUE(ParseGridCount("3", &n));
  EXPECT_EQ(n, 3);
  EXPECT_TRUE(ParseGridCount("0", &n));
  EXPECT_EQ(n, 0);
  // A number too large for an int is clamped to 100, not refused.
  EXPECT_TRUE(ParseGridCount("99999999999999999999999", &n));
  EXPECT_EQ(n, 100);
  n = -1;
  // Each refusal below leaves n at the -1 set just before.
  EXPECT_FALSE(ParseGridCount("x", &n));
  EXPECT_FALSE(ParseGridCount("-2", &n));
  EXPECT_FALSE(ParseGridCount("", &n));
  EXPECT_FALSE(ParseGridCount("2.5", &n));
  EXPECT_EQ(n, -1);
}

}  // namespace

#include "base/Profile.h"
#include "output/core/ContactSheetSettings.h"

namespace {

TEST(ContactSheetSettings, ReadClampsAndWriteKeepsEveryKey) {
  // The in-memory store replaces the current one, and the old one is put back at the end. The
  // checks in between are EXPECT, not ASSERT, so the restore is always reached.
  auto previous = InstallProfileStore(MakeMemoryProfileStore());
  CONTACT_SHEET_SETTINGS fresh;
  fresh.Read();
  // With nothing stored, reading gives the defaults: thumbnail 0, names and folders on, and text
  // size 1.
  EXPECT_EQ(fresh.thumbnailSize, 0);
  EXPECT_EQ(fresh.printNames, 1);
  EXPECT_EQ(fresh.printFolders, 1);
  EXPECT_EQ(fresh.textSize, 1);
  const std::string s = "Contact Sheet Printing Options";
  // Out-of-range stored values are clamped on read: text size 9 becomes 2, thumbnail -3 becomes 0,
  // and alignment 7 becomes 2.
  WriteProfileInt(s, "Text Size", 9);
  WriteProfileInt(s, "Thumbnail Size", -3);
  WriteProfileInt(s, "Horizontal Alignment", 7);
  CONTACT_SHEET_SETTINGS read;
  read.Read();
  EXPECT_EQ(read.textSize, 2);
  EXPECT_EQ(read.thumbnailSize, 0);
  EXPECT_EQ(read.horzAlign, 2);
  // The initializer fills horzAlign, vertAlign, thumbnailSize, printNames, printFolders and
  // textSize in that order, as the read-back below shows.
  CONTACT_SHEET_SETTINGS written{1, 2, 7, 0, 0, 0};
  written.Write();
  CONTACT_SHEET_SETTINGS again;
  again.Read();
  EXPECT_EQ(again.horzAlign, 1);
  EXPECT_EQ(again.vertAlign, 2);
  // A thumbnail size of 7 is in range, so it reads back unchanged.
  EXPECT_EQ(again.thumbnailSize, 7);
  EXPECT_EQ(again.printNames, 0);
  EXPECT_EQ(again.printFolders, 0);
  EXPECT_EQ(again.textSize, 0);
  InstallProfileStore(std::move(previous));
}

}  // namespace
