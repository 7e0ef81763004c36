/*
 * Lays out print pages in three ways: one picture, scaled to a preset, custom or full-page size
 * and tiled over as many pages as it needs; a grid of frames or pages; and contact sheets of
 * thumbnails with name and folder lines inside margins. The setters store settings and mostly
 * clear m_bValid. LayoutPicture, LayoutFrames or LayoutContactSheet then counts pages and the grid
 * and sets it again. GetFramesPage and GetContactSheetPage return nothing until that has happened,
 * while GetPicturePage works straight from the settings. The free functions parse and format inch
 * and grid-count entries and fit rectangles to a ratio.
 */
#include "output/core/PrintLayout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

// Rounds a/b up for a positive divisor, so CeilDiv(7, 3) is 3 and CeilDiv(0, 3) is 0; a divisor of
// 0 or less gives 0 instead of dividing.
int64_t CeilDiv(int64_t a, int64_t b) { return b <= 0 ? 0 : (a + b - 1) / b; }
// Keeps derived counts and sizes at least 1 and within int32, so later divisions by them cannot be
// by zero.
int32_t AtLeastOne(int64_t v) { return v < 1 ? 1 : v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v); }

// Adds the size to the edges in 64 bits before each edge is narrowed to 32 bits.
Rect MakeRect(int64_t left, int64_t top, int64_t width, int64_t height) {
  Rect r;
  r.left = static_cast<int32_t>(left);
  r.top = static_cast<int32_t>(top);
  r.right = static_cast<int32_t>(left + width);
  r.bottom = static_cast<int32_t>(top + height);
  return r;
}

// What an alignment (0 left or top, 1 centre, 2 right or bottom) leaves
// before a thing in the free space beside it.
int64_t AlignedShare(int64_t freeSpace, int align) { return align == 1 ? freeSpace / 2 : align == 2 ? freeSpace : 0; }

}  // namespace

// Sides are in hundredths of an inch, since GetPictureSize scales them by DPI/100: preset 1 is 200
// x 300. Presets 0 and 6 and any out-of-range preset give 0, and GetPictureSize handles those
// cases before calling here.
void GetPrintPresetSides(int preset, int32_t* shortSide, int32_t* longSide) {
  static const int32_t kShort[] = {0, 200, 350, 400, 500, 800, 0};
  static const int32_t kLong[] = {0, 300, 500, 600, 700, 1000, 0};
  if (preset < 0 || preset > 6) preset = 0;
  *shortSide = kShort[preset];
  *longSide = kLong[preset];
}

// Zero or less gives 8, exactly 1 gives 12, and 2 or more gives 16.
int CaptionPointSize(int textSize) { return textSize <= 0 ? 8 : textSize >= 2 ? 16 : 12; }

// Indexes 1..7 give 50, 75, ... 200; any other index gives 0.
int32_t ContactSheetThumbnailSize(int index) { return index >= 1 && index <= 7 ? 25 + 25 * index : 0; }

Rect FitCentred(int32_t width, int32_t height, const Rect& box) { return FitAligned(width, height, box, 1, 1); }

// Compares cross products to see which side of the box the picture fills, then aligns it in the
// space left over. Example: 400 x 300 in a 200 x 200 box gives 400*200 > 300*200, so h = 150 and w
// = 200, and centring adds 25 to top. A degenerate input gives an empty rectangle at the box's
// top-left.
Rect FitAligned(int32_t width, int32_t height, const Rect& box, int horizontal, int vertical) {
  const int64_t bw = box.Width(), bh = box.Height();
  if (width < 1 || height < 1 || bw < 1 || bh < 1) return Rect{box.left, box.top, box.left, box.top};
  int64_t w = bw, h = bh;
  if (int64_t{width} * bh <= int64_t{height} * bw)
    w = std::max<int64_t>(1, int64_t{width} * bh / height);
  else
    h = std::max<int64_t>(1, int64_t{height} * bw / width);
  return MakeRect(box.left + AlignedShare(bw - w, horizontal), box.top + AlignedShare(bh - h, vertical), w, h);
}

std::vector<PRINT_ITEM_SHAPE> GetPrintItemShapes(const CAnimFrame* frames, int count, int32_t canvasWidth,
                                                 int32_t canvasHeight) {
  std::vector<PRINT_ITEM_SHAPE> shapes;
  // Shapes are given only when at least one frame is a page. An empty vector makes CPrintLayout
  // size every item by the image.
  if (!frames || count < 1 || std::none_of(frames, frames + count, [](const CAnimFrame& f) { return f.m_bPage; }))
    return shapes;
  for (int i = 0; i < count; ++i) {
    const Rect canvas = GetShownCanvas(frames[i], canvasWidth, canvasHeight);
    // A frame whose shown canvas is empty gets a default shape, which ItemShape replaces with the
    // image size when its sides are below 1.
    shapes.push_back(canvas.IsEmpty() ? PRINT_ITEM_SHAPE{} : PRINT_ITEM_SHAPE{canvas.Width(), canvas.Height()});
  }
  return shapes;
}

void AddPrintComposition(CLayerStack& stack, const CAnimFrame* frames, int count, int index, int32_t dx,
                         int32_t dy) {
  AddShownFrameLayers(stack, frames, count, index, dx, dy);
}

Rect GetPrintCellCanvas(const CAnimFrame* frames, int count, int index, int32_t canvasWidth, int32_t canvasHeight) {
  // A null frame array or an index outside 0..count-1 gives an empty Rect.
  if (!frames || index < 0 || index >= count) return Rect{};
  return GetShownCanvas(frames[index], canvasWidth, canvasHeight);
}

Rect GetPrintCellTarget(const CAnimFrame* frames, int count, int index, int32_t canvasWidth, int32_t canvasHeight,
                        const Rect& picture) {
  if (!frames || index < 0 || index >= count) return Rect{};
  // A frame that is not a page fills the whole picture box; a page is fitted centred by its shown
  // canvas ratio.
  if (!frames[index].m_bPage) return picture;
  const Rect canvas = GetShownCanvas(frames[index], canvasWidth, canvasHeight);
  return FitCentred(canvas.Width(), canvas.Height(), picture);
}

// Trims blanks, drops one trailing inch mark and requires the rest to be a whole unsigned
// fixed-point number. For example, ' 2.5" ' gives 250. The value is rounded to hundredths and
// clamped to 0..10000.
bool ParsePrintInches(const std::string& text, int32_t* hundredths) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return false;
  size_t end = text.find_last_not_of(" \t");
  std::string_view body(text.data() + begin, end - begin + 1);
  if (!body.empty() && body.back() == '"') body.remove_suffix(1);
  while (!body.empty() && (body.back() == ' ' || body.back() == '\t')) body.remove_suffix(1);
  // Signs are refused here so that a negative entry fails outright instead of being clamped to 0.
  if (body.empty() || body.front() == '-' || body.front() == '+') return false;
  double value = 0;
  // The fixed format refuses exponent forms such as "1e2", and ptr must reach the end so that
  // trailing text fails.
  const auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::fixed);
  if (ec != std::errc() || ptr != body.data() + body.size() || !std::isfinite(value)) return false;
  *hundredths = static_cast<int32_t>(std::clamp(value * 100 + 0.5, 0.0, 10000.0));
  return true;
}

std::string FormatPrintInches(int32_t hundredths) {
  char text[32];
  // 250 prints as 2.50 followed by an inch mark.
  std::snprintf(text, sizeof text, "%d.%02d\"", hundredths / 100, hundredths % 100);
  return text;
}

// Accepts only blank-trimmed decimal digits. "0" gives 0, and anything above 100 gives 100.
bool ParseGridCount(const std::string& text, int* count) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return false;
  size_t end = text.find_last_not_of(" \t");
  unsigned long long value = 0;
  const char* first = text.data() + begin;
  const char* last = text.data() + end + 1;
  const auto [ptr, ec] = std::from_chars(first, last, value);
  // A number too large for unsigned long long still consumes every digit, so ptr reaches last and
  // the value is taken as 100.
  if (ptr != last || (ec != std::errc() && ec != std::errc::result_out_of_range)) return false;
  *count = ec == std::errc::result_out_of_range || value > 100 ? 100 : static_cast<int>(value);
  return true;
}

// --- setters ---------------------------------------------------------------------

void CPrintLayout::SetPageSize(int32_t width, int32_t height) {
  // Setters that change what a Layout call counts clear m_bValid, so the frames and contact-sheet
  // pages stay empty until the layout is redone.
  m_nPageWidth = width;
  m_nPageHeight = height;
  m_bValid = false;
}
void CPrintLayout::SetResolution(int32_t x, int32_t y) {
  m_nDpiX = x;
  m_nDpiY = y;
  m_bValid = false;
}
void CPrintLayout::SetSizePreset(int preset) {
  m_nSizePreset = preset;
  m_bValid = false;
}
void CPrintLayout::SetCustomSize(int32_t width, int32_t height) {
  m_nCustomWidth = width;
  m_nCustomHeight = height;
  m_bValid = false;
}
void CPrintLayout::SetImageSize(int32_t width, int32_t height) {
  m_nImageWidth = width;
  m_nImageHeight = height;
  m_bValid = false;
}
void CPrintLayout::SetCropOptions(bool crop, int offset) {
  m_bCropToFit = crop;
  // The offset is a percentage of the span cut away when cropping: 0 keeps the top or left and 100
  // keeps the bottom or right.
  m_nCropOffset = std::clamp(offset, 0, 100);
  m_bValid = false;
}
// Does not clear m_bValid, since the offset only moves the source rectangle in GetPicturePage and
// never changes a page count.
void CPrintLayout::SetCropOffset(int offset) { m_nCropOffset = std::clamp(offset, 0, 100); }
void CPrintLayout::SetItemCount(int count) {
  m_nItems = count;
  m_bValid = false;
}
void CPrintLayout::SetItemShapes(std::vector<PRINT_ITEM_SHAPE> shapes) {
  m_itemShapes = std::move(shapes);
  m_bValid = false;
}
void CPrintLayout::SetAutoGrid(bool automatic) {
  m_bAutoGrid = automatic;
  m_bValid = false;
}
void CPrintLayout::SetRows(int rows) {
  m_nRows = std::max(rows, 0);
  m_bValid = false;
}
void CPrintLayout::SetColumns(int columns) {
  m_nColumns = std::max(columns, 0);
  m_bValid = false;
}
void CPrintLayout::SetThumbnailSize(int32_t width, int32_t height) {
  m_nThumbWidth = width;
  m_nThumbHeight = height;
  m_bValid = false;
}
void CPrintLayout::SetAlignment(int horizontal, int vertical) {
  m_nHAlign = horizontal;
  // Does not clear m_bValid either: alignment only places content within a page.
  m_nVAlign = vertical;
}
void CPrintLayout::SetSheetMargins(int32_t x, int32_t y, int32_t gap) {
  // Negative margins and gaps become 0.
  m_nSheetMarginX = std::max<int32_t>(0, x);
  m_nSheetMarginY = std::max<int32_t>(0, y);
  m_nSheetGap = std::max<int32_t>(0, gap);
  m_bValid = false;
}

void CPrintLayout::SetTextSize(int size) {
  // Sizes below 0 and above 2 are clamped to 0 and 2.
  m_nTextSize = std::clamp(size, 0, 2);
  m_bValid = false;
}
void CPrintLayout::SetPrintFileNames(bool print) {
  m_bPrintNames = print;
  m_bValid = false;
}
void CPrintLayout::SetPrintFolderNames(bool print) {
  m_bPrintFolders = print;
  m_bValid = false;
}
void CPrintLayout::SetCaption(const char* text) {
  m_strCaption = text ? text : "";
  m_bValid = false;
}

int32_t CPrintLayout::AlignedOffset(int32_t freeSpace, int align) const {
  // Negative free space, where content is larger than the area, gives a negative offset for centre
  // and right or bottom alignment.
  return static_cast<int32_t>(AlignedShare(freeSpace, align));
}

PRINT_ITEM_SHAPE CPrintLayout::ItemShape(int item) const {
  // Uses the item's own shape only when one is stored and both sides are at least 1; otherwise it
  // falls back to the image size.
  if (item >= 0 && static_cast<size_t>(item) < m_itemShapes.size()) {
    const PRINT_ITEM_SHAPE& shape = m_itemShapes[static_cast<size_t>(item)];
    if (shape.width >= 1 && shape.height >= 1) return shape;
  }
  return PRINT_ITEM_SHAPE{m_nImageWidth, m_nImageHeight};
}

// --- a single picture ------------------------------------------------------------

void CPrintLayout::GetPictureSize(int32_t& width, int32_t& height) const {
  // Out-of-range presets count as preset 0.
  int preset = m_nSizePreset < 0 || m_nSizePreset > 6 ? 0 : m_nSizePreset;
  width = m_nPageWidth;
  height = m_nPageHeight;
  if (preset == PRINT_SIZE_FULL_PAGE) return;
  // A custom size with a side below 1 falls back to the page size.
  if (preset == PRINT_SIZE_CUSTOM) {
    if (m_nCustomWidth < 1 || m_nCustomHeight < 1) return;
    // Hundredths of an inch times DPI/100 gives pixels: 400 at 300 DPI is 1200.
    width = static_cast<int32_t>(int64_t{m_nCustomWidth} * m_nDpiX / 100);
    height = static_cast<int32_t>(int64_t{m_nCustomHeight} * m_nDpiY / 100);
    return;
  }
  int32_t shortSide = 0, longSide = 0;
  GetPrintPresetSides(preset, &shortSide, &longSide);
  // On a landscape page the preset's long side runs across. Preset 1 at 300 DPI then gives 900 x
  // 600 instead of 600 x 900.
  const bool landscape = m_nPageHeight < m_nPageWidth;
  width = static_cast<int32_t>(int64_t{landscape ? longSide : shortSide} * m_nDpiX / 100);
  height = static_cast<int32_t>(int64_t{landscape ? shortSide : longSide} * m_nDpiY / 100);
}

// Counts the pages the picture box tiles over. Cropping keeps the whole box; without it the box
// shrinks to the image ratio. Example: box 1200 x 1800 and image 4000 x 3000 give 7.2M > 3.6M, so
// h = 900. That fits on one 2550 x 3300 page.
bool CPrintLayout::LayoutPicture() {
  m_nPageCount = 0;
  m_bValid = false;
  if (!HasPage() || m_nImageWidth < 1 || m_nImageHeight < 1) return false;
  int32_t w = 0, h = 0;
  GetPictureSize(w, h);
  if (w < 1 || h < 1) return false;
  const int64_t iw = m_nImageWidth, ih = m_nImageHeight;
  if (!m_bCropToFit && iw * h != ih * w) {
    if (iw * h <= ih * w)
      w = AtLeastOne(iw * h / ih);
    else
      h = AtLeastOne(ih * w / iw);
  }
  m_nPageCount = static_cast<int>(CeilDiv(w, m_nPageWidth) * CeilDiv(h, m_nPageHeight));
  m_bValid = true;
  return true;
}

// Recomputes everything from the current settings and does not read m_bValid. It counts tiles
// again with the caption added, so the result follows captionWidth and captionHeight.
bool CPrintLayout::GetPicturePage(int page, int32_t captionWidth, int32_t captionHeight,
                                  PRINT_PICTURE_PAGE& out) const {
  if (!HasPage() || m_nImageWidth < 1 || m_nImageHeight < 1 || page < 0) return false;
  int32_t w = 0, h = 0;
  GetPictureSize(w, h);
  if (w < 1 || h < 1) return false;
  const int64_t cw = std::max(captionWidth, 0), ch = std::max(captionHeight, 0);
  // The caption's height is taken out of the box, leaving the picture at least one pixel.
  int64_t bw = w, bh = std::max<int64_t>(1, h - ch);
  const int64_t iw = m_nImageWidth, ih = m_nImageHeight;
  int64_t sx = 0, sy = 0, sw = iw, sh = ih;
  if (iw * bh != ih * bw) {
    // Cropping picks a source region with the box's ratio. Example: image 4000 x 3000 and box 1200
    // x 1800 give sw = 2000, and an offset of 50 gives sx = 1000.
    if (m_bCropToFit) {
      if (iw * bh <= ih * bw) {
        sh = std::max<int64_t>(1, iw * bh / bw);
        sy = (ih - sh) * m_nCropOffset / 100;
      } else {
        sw = std::max<int64_t>(1, ih * bw / bh);
        sx = (iw - sw) * m_nCropOffset / 100;
      }
    } else if (iw * bh <= ih * bw) {
      bw = std::max<int64_t>(1, iw * bh / ih);
    } else {
      bh = std::max<int64_t>(1, ih * bw / iw);
    }
  }
  // The picture and caption are stacked, and the wider of the two sets the content width.
  const int64_t contentW = std::max(bw, cw), contentH = bh + ch;
  const int64_t across = CeilDiv(contentW, m_nPageWidth), down = CeilDiv(contentH, m_nPageHeight);
  if (page >= across * down) return false;
  const int64_t areaW = across * m_nPageWidth, areaH = down * m_nPageHeight;
  // The content is aligned within whole pages, then moved back by the page's column and row, so
  // each page shows its own tile. Pages run row-major: with 2 across, page 3 is column 1 of row 1.
  const int64_t x = AlignedOffset(static_cast<int32_t>(areaW - contentW), m_nHAlign) - (page % across) * m_nPageWidth;
  const int64_t y = AlignedOffset(static_cast<int32_t>(areaH - contentH), m_nVAlign) - (page / across) * m_nPageHeight;
  out.source = MakeRect(sx, sy, sw, sh);
  out.picture = MakeRect(x + (contentW - bw) / 2, y, bw, bh);
  out.caption = ch > 0 && cw > 0 ? MakeRect(x + (contentW - cw) / 2, y + bh, cw, ch) : Rect{};
  return true;
}

// --- the frames of an animation ------------------------------------------------------

bool CPrintLayout::LayoutFrames() {
  // Sizes one cell shape and a grid of rows and columns, then divides the items into pages of that
  // grid.
  m_nPageCount = 0;
  m_bValid = false;
  m_nPerPage = m_nGridRows = m_nGridColumns = 0;
  m_nCellWidth = m_nCellHeight = 0;
  const bool ownShapes = !m_itemShapes.empty();
  // The grid is counted for one cell shape: the image's, or for items of
  // their own shapes the one that holds the widest and the tallest.
  int64_t iw = m_nImageWidth, ih = m_nImageHeight;
  // Items with their own shapes are counted as if every item were the widest by the tallest.
  if (ownShapes) {
    int64_t widest = 0, tallest = 0;
    for (int i = 0; i < m_nItems; ++i) {
      const PRINT_ITEM_SHAPE shape = ItemShape(i);
      widest = std::max<int64_t>(widest, shape.width);
      tallest = std::max<int64_t>(tallest, shape.height);
    }
    iw = widest;
    ih = tallest;
  }
  if (!HasPage() || iw < 1 || ih < 1 || m_nItems < 1) return false;
  const int64_t pw = m_nPageWidth, ph = m_nPageHeight;
  const int n = m_nItems;
  int64_t rows = 0, columns = 0, cellW = 0, cellH = 0;
  // Automatic mode takes the fewest columns whose rows fit the page height. Example: 6 items at
  // 4:3 on 2400 x 3000 fail with 1 column (6 x 1800) and fit with 2 columns (3 x 900 = 2700).
  if (m_bAutoGrid || (m_nRows < 1 && m_nColumns < 1)) {
    bool fits = false;
    for (columns = 1; columns <= n; ++columns) {
      rows = CeilDiv(n, columns);
      cellW = pw / columns;
      cellH = cellW * ih / iw;
      if (rows * cellH <= ph) {
        fits = true;
        break;
      }
    }
    // When no column count fits, all items go in one row at full page height, and the width is
    // capped below.
    if (!fits) {
      rows = 1;
      columns = n;
      cellH = ph;
      cellW = ph * iw / ih;
    }
  } else if (m_nRows >= 1 && m_nColumns >= 1) {
    rows = m_nRows;
    columns = m_nColumns;
    // With both counts given, the cell is limited by whichever of page width per column or height
    // per row runs out first.
    if ((pw / columns) * ih < iw * (ph / rows)) {
      cellW = pw / columns;
      cellH = cellW * ih / iw;
    } else {
      cellH = ph / rows;
      cellW = iw * cellH / ih;
    }
  } else if (m_nColumns >= 1) {
    columns = m_nColumns;
    cellW = pw / columns;
    cellH = cellW * ih / iw;
    rows = cellH > 0 ? ph / cellH : 0;
    if (rows == 0) {
      rows = 1;
      cellH = ph;
      cellW = iw * ph / ih;
    }
    // Rows are capped at n/columns: 10 items in 3 columns with 5 rows fitting give 3 rows, so 9
    // per page and 2 pages.
    rows = std::max<int64_t>(1, std::min<int64_t>(n / columns, rows));
  } else {
    // m_nRows is at least 1 here, because the case of both counts below 1 took the first branch.
    rows = m_nRows;
    cellH = ph / rows;
    cellW = cellH * iw / ih;
    columns = cellW > 0 ? pw / cellW : 0;
    if (columns == 0) {
      columns = 1;
      cellW = pw;
      cellH = ih * pw / iw;
    }
    columns = std::max<int64_t>(1, std::min<int64_t>(n / rows, columns));
  }
  // Items of their own shapes share the page out evenly: each slot is a
  // sheet of its own for the item put in it.
  if (ownShapes) {
    // Slots then share the page evenly whatever the ratio, since GetFramesPage fits each item's
    // shape into its own slot.
    cellW = pw / std::max<int64_t>(columns, 1);
    cellH = ph / std::max<int64_t>(rows, 1);
  }
  // Cells of at least one pixel, never larger than the page.
  m_nCellWidth = AtLeastOne(std::min(cellW, pw));
  m_nCellHeight = AtLeastOne(std::min(cellH, ph));
  // No more rows or columns than the page holds (only degenerate grids have more).
  m_nGridRows = AtLeastOne(std::min<int64_t>(rows, ph / m_nCellHeight));
  m_nGridColumns = AtLeastOne(std::min<int64_t>(columns, pw / m_nCellWidth));
  m_nPerPage = AtLeastOne(int64_t{m_nGridRows} * m_nGridColumns);
  m_nPageCount = static_cast<int>(CeilDiv(n, m_nPerPage));
  m_bValid = true;
  return true;
}

// Cells run row-major from the aligned grid's corner. The last page may hold fewer cells. Each
// picture is inset by a twentieth of its cell on every side: a 1200 x 900 cell gives 60 and 45.
std::vector<PRINT_GRID_CELL> CPrintLayout::GetFramesPage(int page) const {
  std::vector<PRINT_GRID_CELL> cells;
  if (!m_bValid || m_nPerPage < 1 || page < 0 || page >= m_nPageCount) return cells;
  const int64_t gridW = int64_t{m_nGridColumns} * m_nCellWidth, gridH = int64_t{m_nGridRows} * m_nCellHeight;
  const int64_t x = AlignedOffset(static_cast<int32_t>(m_nPageWidth - gridW), m_nHAlign);
  const int64_t y = AlignedOffset(static_cast<int32_t>(m_nPageHeight - gridH), m_nVAlign);
  const int32_t mx = m_nCellWidth / 20, my = m_nCellHeight / 20;
  const int first = page * m_nPerPage;
  for (int i = 0; i < m_nPerPage && first + i < m_nItems; ++i) {
    PRINT_GRID_CELL cell;
    cell.item = first + i;
    cell.cell = MakeRect(x + int64_t{i % m_nGridColumns} * m_nCellWidth, y + int64_t{i / m_nGridColumns} * m_nCellHeight,
                         m_nCellWidth, m_nCellHeight);
    if (m_itemShapes.empty()) {
      cell.picture = Rect{cell.cell.left + mx, cell.cell.top + my, cell.cell.right - mx, cell.cell.bottom - my};
    } else {
      // The item's own cell in its slot, and its margins.
      const PRINT_ITEM_SHAPE shape = ItemShape(cell.item);
      // The item's shape is fitted inside its slot by the same alignment, and the margins follow
      // the fitted cell.
      cell.cell = FitAligned(shape.width, shape.height, cell.cell, m_nHAlign, m_nVAlign);
      const int32_t ownX = cell.cell.Width() / 20, ownY = cell.cell.Height() / 20;
      cell.picture = Rect{cell.cell.left + ownX, cell.cell.top + ownY, cell.cell.right - ownX, cell.cell.bottom - ownY};
    }
    cells.push_back(cell);
  }
  return cells;
}

// --- contact sheets ---------------------------------------------------------------

bool CPrintLayout::LayoutContactSheet(int32_t textHeight) {
  // Keeps the grid, name lines and folder line inside the sheet margins. Each row's height
  // includes a name line when names are printed.
  m_nPageCount = 0;
  m_bValid = false;
  m_nPerPage = m_nGridRows = m_nGridColumns = 0;
  m_nCellWidth = m_nCellHeight = 0;
  const int64_t t = std::max(textHeight, 0);
  // The grid and the folder line keep inside the margins.
  const int64_t pw = int64_t{m_nPageWidth} - 2 * int64_t{m_nSheetMarginX};
  // The usable height loses both margins and, when folders are printed, the folder line and the
  // gap above it.
  const int64_t u = int64_t{m_nPageHeight} - 2 * int64_t{m_nSheetMarginY} - (m_bPrintFolders ? t + m_nSheetGap : 0);
  const int64_t nameT = m_bPrintNames ? t : 0;
  const int n = m_nItems;
  if (!HasPage() || n < 1 || u < 1 || pw < 1) return false;
  int64_t rows = 1, columns = 1, cellW = 0, cellH = 0, pages = 1;
  if (m_bAutoGrid || (m_nThumbWidth < 1 && m_nThumbHeight < 1)) {
    // Picks the column count whose cell ratio, times 100, is closest to the area's. Example: 6
    // items in 2000 x 3000 aim at 66, and 3 columns of 2 rows give 44, the nearest. On a tie the
    // fewer columns win, and every item lands on one page.
    const int64_t target = pw * 100 / u;
    int64_t best = -1;
    for (int64_t c = 1; c <= n; ++c) {
      const int64_t r = CeilDiv(n, c);
      const int64_t cellHeight = u / r;
      if (cellHeight < 1 || pw / c < 1) continue;
      const int64_t ratio = (pw / c) * 100 / cellHeight;
      const int64_t diff = ratio > target ? ratio - target : target - ratio;
      if (best < 0 || diff < best) {
        best = diff;
        columns = c;
        rows = r;
      }
    }
    if (best < 0) {  // not even one pixel a cell: one cell a page
      columns = rows = 1;
    }
    cellW = pw / columns;
    // The name line comes out of each row's height; a result of 0 or less is raised to 1 below.
    cellH = u / rows - nameT;
    pages = CeilDiv(n, rows * columns);
  } else {
    // Fixed thumbnail sides are in hundredths of an inch and converted by DPI; a side below 1
    // counts as 1.
    cellW = int64_t{std::max(m_nThumbWidth, 1)} * m_nDpiX / 100;
    cellH = int64_t{std::max(m_nThumbHeight, 1)} * m_nDpiY / 100;
    // A thumbnail larger than the page is reduced to the page.
    cellW = std::clamp<int64_t>(cellW, 1, pw);
    cellH = std::clamp<int64_t>(cellH, 1, std::max<int64_t>(1, u - nameT));
    columns = std::max<int64_t>(1, pw / cellW);
    // Each row needs its thumbnail plus its name line.
    rows = std::max<int64_t>(1, u / (cellH + nameT));
    pages = CeilDiv(n, rows * columns);
  }
  m_nCellWidth = AtLeastOne(cellW);
  m_nCellHeight = AtLeastOne(cellH);
  m_nGridRows = AtLeastOne(rows);
  m_nGridColumns = AtLeastOne(columns);
  m_nPerPage = AtLeastOne(rows * columns);
  m_nPageCount = static_cast<int>(std::max<int64_t>(1, pages));
  m_bValid = true;
  return true;
}

// textHeight is expected to match the value given to LayoutContactSheet, because rows are stepped
// by cell height plus that name height.
PRINT_CONTACT_PAGE CPrintLayout::GetContactSheetPage(int page, int32_t textHeight) const {
  PRINT_CONTACT_PAGE out;
  if (!m_bValid || m_nPerPage < 1 || page < 0 || page >= m_nPageCount) return out;
  const int64_t t = std::max(textHeight, 0);
  const int64_t nameT = m_bPrintNames ? t : 0;
  const int first = page * m_nPerPage;
  const int d = std::min(m_nPerPage, m_nItems - first);
  if (d <= 0) return out;
  const int64_t rowsUsed = CeilDiv(d, m_nGridColumns);
  const int64_t innerW = int64_t{m_nPageWidth} - 2 * int64_t{m_nSheetMarginX};
  const int64_t innerH = int64_t{m_nPageHeight} - 2 * int64_t{m_nSheetMarginY};
  // Vertical alignment uses the height left after only the rows this page fills, so a short last
  // page is aligned by its own height.
  const int64_t freeH = innerH - rowsUsed * (m_nCellHeight + nameT) - (m_bPrintFolders ? t + m_nSheetGap : 0);
  const int64_t x = m_nSheetMarginX +
      AlignedOffset(static_cast<int32_t>(innerW - int64_t{std::min(d, m_nGridColumns)} * m_nCellWidth), m_nHAlign);
  const int64_t y = m_nSheetMarginY + AlignedOffset(static_cast<int32_t>(freeH), m_nVAlign);
  const int32_t mx = m_nCellWidth / 20, my = m_nCellHeight / 20;
  for (int i = 0; i < d; ++i) {
    PRINT_GRID_CELL cell;
    cell.item = first + i;
    const int64_t left = x + int64_t{i % m_nGridColumns} * m_nCellWidth;
    const int64_t top = y + int64_t{i / m_nGridColumns} * (m_nCellHeight + nameT);
    cell.cell = MakeRect(left, top, m_nCellWidth, m_nCellHeight);
    const int64_t areaW = m_nCellWidth - mx, areaH = m_nCellHeight - my;
    // The picture area is one twentieth smaller than the cell and centred in it. A 400 wide cell
    // gives a 380 wide area, 10 in from the left.
    cell.picture = MakeRect(left + (m_nCellWidth - areaW) / 2, top + (m_nCellHeight - areaH) / 2, areaW, areaH);
    if (nameT > 0) cell.name = MakeRect(left, top + m_nCellHeight, m_nCellWidth, nameT);
    out.cells.push_back(cell);
  }
  if (m_bPrintFolders && t > 0) {
    // Under the grid's last row of names, the gap between.
    const int64_t lineY = y + rowsUsed * (m_nCellHeight + nameT) + m_nSheetGap;
    out.folders = MakeRect(m_nSheetMarginX, lineY, innerW, t);
  }
  return out;
}
