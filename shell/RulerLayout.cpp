/*
 * Works out as plain data everything a ruler draws, so that CRulerBar only paints it and tests can
 * check it. RulerArea gives the drawable strip of the client, RulerSpan places the framed image
 * span in it from the view offset, RulerVisibleSpan clips that span, and RulerTickRect strips the
 * frame off for the ticks. Pixel mode builds ticks from PixelTickStep and spaces labels with
 * PixelLabelStride; unit mode subdivides units by halves. Labels are rasterised from kDigitRows by
 * RulerNumberPixels, whose advances match RulerNumberExtent.
 */
#include "shell/RulerLayout.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Rows of each digit, five columns ('1' uses three), X = pixel set.
const char* const kDigitRows[10][7] = {
    {".XXX.", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."},
    {".X.", "XX.", ".X.", ".X.", ".X.", ".X.", "XXX"},
    {".XXX.", "X...X", "....X", "..XX.", ".X...", "X....", "XXXXX"},
    {".XXX.", "X...X", "....X", ".XXX.", "....X", "X...X", ".XXX."},
    {"...X.", "..XX.", ".X.X.", "X..X.", "XXXXX", "...X.", "...X."},
    {"XXXXX", "X....", "X....", "XXXX.", "....X", "X...X", ".XXX."},
    {".XXX.", "X...X", "X....", "XXXX.", "X...X", "X...X", ".XXX."},
    {"XXXXX", "X...X", "....X", "...X.", "..X..", "..X..", "..X.."},
    {".XXX.", "X...X", "X...X", ".XXX.", "X...X", "X...X", ".XXX."},
    {".XXX.", "X...X", "X...X", ".XXXX", "....X", "...X.", ".XX.."},
};

}  // namespace

RULER_RECT RulerArea(int clientWidth, int clientHeight, bool vertical) {
  // The vertical strip leaves one column on the left and three on the right; the horizontal one
  // starts after the vertical ruler's width, leaves five rows on top and three at the bottom.
  if (vertical) return {1, 0, clientWidth - 3, clientHeight};
  return {kRulerLead, 5, clientWidth, clientHeight - 3};
}

RULER_RECT RulerSpan(const RULER_RECT& area, bool vertical, int offset, int length) {
  if (length <= 0) return {};
  RULER_RECT s = area;
  if (vertical) {
    // The frame's two pixels lie before the first image pixel, so the tick rectangle starts
    // exactly on it: area.left 22, offset 10, length 100 gives a span of 30..134 and ticks over
    // 32..132.
    s.top = area.top + offset - 2;
    s.bottom = s.top + length + 4;
  } else {
    s.left = area.left + offset - 2;
    s.right = s.left + length + 4;
  }
  return s;
}

RULER_RECT RulerVisibleSpan(const RULER_RECT& area, const RULER_RECT& span) {
  const RULER_RECT v{std::max(area.left, span.left), std::max(area.top, span.top), std::min(area.right, span.right),
                     std::min(area.bottom, span.bottom)};
  // Returns the all-zero rectangle rather than an inverted one when the span lies wholly outside
  // the area.
  if (v.IsEmpty()) return {};
  return v;
}

RULER_RECT RulerTickRect(const RULER_RECT& span) {
  return {span.left + 2, span.top + 2, span.right - 2, span.bottom - 2};
}

// Zoom -1, 1 and 2 give 5 pixels, 3 to 5 give 6, 6 and up give one tick per image pixel (zoom 8:
// 8); 0 and zooms below -1 fall to 4.
int PixelTickStep(int zoom) {
  switch (zoom) {
    case -1:
    case 1:
    case 2: return 5;
    case 3:
    case 4:
    case 5: return 6;
    default: return zoom >= 6 ? zoom : 4;
  }
}

int PixelLabelValue(int distance, int zoom) {
  // Zoom -4 at 50 pixels reads 200; zoom 4 at 50 pixels reads 12, as the division truncates.
  if (zoom < -1) return distance * -zoom;
  if (zoom >= 2) return distance / zoom;
  return distance;
}

int RulerNumberExtent(bool vertical, int value) {
  const std::string digits = std::to_string(value < 0 ? -value : value);
  // Stacked digits take seven rows plus a gap each; along the ruler '1' takes 3 columns plus a
  // gap, the others 5 plus a gap, and the last gap is dropped: 150 gives 4 + 6 + 6 - 1 = 15.
  if (vertical) return static_cast<int>(digits.size()) * 8 - 1;
  int width = 0;
  for (const char c : digits) width += c == '1' ? 4 : 6;
  return width - 1;
}

RULER_RECT RulerLabelBox(const RULER_LABEL& label, bool vertical, int value) {
  if (vertical) return {label.x - 1, label.y - 1, label.x + 7, label.y + RulerNumberExtent(true, value) + 1};
  return {label.x - 1, label.y - 1, label.x + RulerNumberExtent(false, value) + 1, label.y + 8};
}

int PixelLabelStride(const RULER_RECT& r, bool vertical, int zoom) {
  const int step = PixelTickStep(zoom);
  const int length = vertical ? r.Height() : r.Width();
  // The widest number on this ruler, two pixels after its tick and a digit's
  // room before the next tick that carries a number.
  const int widest = RulerNumberExtent(vertical, PixelLabelValue(std::max(0, length), zoom));
  // The largest value is the one at the rectangle's full length, so every label fits in this room.
  // Zoom 1, width 600: the value 600 spans 17, need is 25, and stride 10 (50 pixels) is taken.
  const int need = widest + 2 + 6;
  for (int stride = 10;; stride *= 10)
    for (const int m : {1, 2, 5})
      if (stride * m * step >= need || stride * m * step > length) return stride * m;
}

RULER_MARKS PixelRulerMarks(const RULER_RECT& r, bool vertical, int zoom) {
  RULER_MARKS marks;
  const int step = PixelTickStep(zoom);
  const int stride = PixelLabelStride(r, vertical, zoom);
  if (!vertical) {
    const int bottom = r.bottom - 3;
    for (int k = 0;; ++k) {
      const int x = r.left + k * step;
      if (x >= r.right) break;
      // Every tenth tick runs from just below the top, every fifth is six pixels long, the rest
      // three; all end two pixels above the rectangle's bottom.
      const int from = k % 10 == 0 ? r.top + 1 : k % 5 == 0 ? bottom - 5 : bottom - 2;
      marks.ticks.push_back({x, from, bottom + 1});
      // The stride is always a multiple of 10, so labels only ever sit on long ticks, two pixels
      // past them.
      if (k % stride == 0) {
        const int value = PixelLabelValue(k * step, zoom);
        marks.labels.push_back({x + 2, r.top + 2, value, x, RulerNumberExtent(false, value)});
      }
    }
  } else {
    const int right = r.right - 3;
    for (int k = 0;; ++k) {
      const int y = r.top + k * step;
      if (y >= r.bottom) break;
      const int from = k % 10 == 0 ? r.left + 1 : k % 5 == 0 ? right - 5 : right - 2;
      marks.ticks.push_back({y, from, right + 1});
      if (k % stride == 0) {
        const int value = PixelLabelValue(k * step, zoom);
        marks.labels.push_back({r.left + 2, y + 2, value, y, RulerNumberExtent(true, value)});
      }
    }
  }
  return marks;
}

RULER_MARKS UnitRulerMarks(const RULER_RECT& rect, bool vertical, int length, float units) {
  RULER_MARKS marks;
  // Nothing to divide: no units (the ruler's state before the owner sets
  // them) or no length.
  if (!(units > 0.0f) || length <= 0 || !std::isfinite(units)) return marks;
  RULER_RECT r = rect;
  int t, d = 6;
  if (vertical) {
    r.bottom -= 2;
    r.top += 2;
    r.right -= 3;
    t = r.left;
  } else {
    r.right -= 2;
    r.left += 2;
    r.bottom -= 3;
    t = r.top + 1;
  }
  const double L = length;
  // Level i splits each unit into 2^i parts, down to sixteenths; a level stops the loop once its
  // spacing rounds below 4 pixels. Length 100 with 4 units: 25, 12.5 and 6.25 pass, 3.125 stops,
  // so quarters are the finest.
  for (int i = 0; i <= 4; ++i) {
    const double n = static_cast<double>(1 << i) * units;
    if (static_cast<long long>(L / n + 0.5) < 4) break;
    // A fractional unit count ticks only whole parts: 3.5 units ends at the tick for 3.
    const long long count = static_cast<long long>(n);
    for (long long j = 0; j <= count; ++j) {
      // Finer levels repeat the coarser positions; the lines are drawn over one another.
      const int at = static_cast<int>(static_cast<double>(j) * L / n + 0.5);
      if (vertical) {
        const int y = r.top + at;
        marks.ticks.push_back({y, t + 1, r.right + 1});
        if (i == 0) marks.labels.push_back({r.left + 4, y + 2, static_cast<int>(j)});
      } else {
        const int x = r.left + at;
        marks.ticks.push_back({x, t + 1, r.bottom + 1});
        if (i == 0) marks.labels.push_back({x + 2, r.top + 4, static_cast<int>(j)});
      }
    }
    // Each finer level's ticks start 6, then 3, then 1, then 0 pixels further in, so they are
    // shorter.
    t += d;
    d /= 2;
  }
  return marks;
}

std::vector<RULER_PIXEL> RulerNumberPixels(bool vertical, int value, int x, int y) {
  std::vector<RULER_PIXEL> pixels;
  const std::string digits = std::to_string(value < 0 ? -value : value);
  for (const char c : digits) {
    const int digit = c - '0';
    // A stacked '1' moves one column right so its three columns sit centred under the five-column
    // digits.
    const int shift = vertical && digit == 1 ? 1 : 0;
    for (int row = 0; row < 7; ++row) {
      const char* line = kDigitRows[digit][row];
      for (int col = 0; line[col]; ++col)
        if (line[col] == 'X') pixels.push_back({x + col + shift, y + row});
    }
    if (vertical)
      y += 8;
    else
      x += digit == 1 ? 4 : 6;
  }
  return pixels;
}

bool RulerMarkerLine(int clientWidth, int clientHeight, bool vertical, int offset, int length, int marker,
                     RULER_RECT& line) {
  // Zero hides the marker as well as -1, and so does any position outside the image's span.
  if (marker <= 0 || marker < offset || marker > offset + length - 1) return false;
  if (vertical) {
    const RULER_RECT clip{3, 0, clientWidth - 5, clientHeight - 2};
    const int y = marker;
    if (y < clip.top || y >= clip.bottom || clip.IsEmpty()) return false;
    line = {clip.left, y, clip.right, y + 1};
  } else {
    const RULER_RECT clip{kRulerLead, 7, clientWidth - 2, clientHeight - 5};
    // The view coordinate is shifted by the ruler's lead to land in the horizontal ruler's
    // coordinates.
    const int x = marker + kRulerLead;
    if (x < clip.left || x >= clip.right || clip.IsEmpty()) return false;
    line = {x, clip.top, x + 1, clip.bottom};
  }
  return true;
}
