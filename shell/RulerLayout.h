#pragma once
// What a ruler draws, worked out without a window: the ticks and labels of
// pixel mode (image coordinates at a zoom) and of unit mode (a number of
// inches or centimetres over a length), the pixels of the 5 x 7 digit font,
// the ruler's areas and the position of the mouse marker. CRulerBar paints
// what these functions return; tests check them directly.

#include <vector>

// A rectangle, right and bottom exclusive.
struct RULER_RECT {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
};

// One tick: a line of one pixel across the ruler at `pos` along it, covering
// the cross coordinates from `from` to `to` (to exclusive).
struct RULER_TICK {
  int pos = 0;
  int from = 0, to = 0;
};

// A label: the number's top-left pixel, the position of the tick it names
// and the number's extent along the ruler (pixels).
struct RULER_LABEL {
  int x = 0, y = 0;
  int value = 0;
  int at = 0;
  int extent = 0;
};

struct RULER_MARKS {
  std::vector<RULER_TICK> ticks;
  std::vector<RULER_LABEL> labels;
};

constexpr int kHorizontalRulerHeight = 26;
constexpr int kVerticalRulerWidth = 22;
// Where the ruler area starts along a horizontal ruler: the width of the
// vertical ruler beside it, so that the horizontal ruler's coordinates are
// the view's shifted by this much.
constexpr int kRulerLead = kVerticalRulerWidth;

// The ruler area inside the client rectangle.
RULER_RECT RulerArea(int clientWidth, int clientHeight, bool vertical);
// The span of the image (or page) on the ruler with the frame around it,
// wherever it lies: scrolled partly out of the area it starts before the
// area, and the ticks are laid out from its real start. Only the drawing is
// clipped to the area. Empty when the length is not positive.
RULER_RECT RulerSpan(const RULER_RECT& area, bool vertical, int offset, int length);
// The part of the span the area shows (empty when none).
RULER_RECT RulerVisibleSpan(const RULER_RECT& area, const RULER_RECT& span);
// Where ticks go: the span inside its two-pixel frame.
RULER_RECT RulerTickRect(const RULER_RECT& span);

// Pixel mode: the tick step in screen pixels for a zoom, the label value at
// a screen distance, and the ticks and labels over the tick rectangle. Tick
// 0 lies on the image's first pixel. Every tenth tick is labelled when its
// number fits before the next labelled one; else every twentieth, fiftieth,
// ... so that numbers never touch.
int PixelTickStep(int zoom);
int PixelLabelValue(int distance, int zoom);
RULER_MARKS PixelRulerMarks(const RULER_RECT& r, bool vertical, int zoom);
// How many ticks apart the labels of pixel mode are for a tick rectangle.
int PixelLabelStride(const RULER_RECT& r, bool vertical, int zoom);
// The extent along the ruler of a number in the digit font.
int RulerNumberExtent(bool vertical, int value);
// The area a label covers, with a pixel of room around it (ticks under it
// are not drawn, so the digits stand free).
RULER_RECT RulerLabelBox(const RULER_LABEL& label, bool vertical, int value);

// Unit mode: `units` units over `length` pixels, subdivided down to
// sixteenths while the ticks stay at least 4 pixels apart. No ticks when
// the length or the number of units is not positive.
RULER_MARKS UnitRulerMarks(const RULER_RECT& r, bool vertical, int length, float units);

// The pixels of a number in the digit font, drawn from (x, y): along the
// ruler for a horizontal one, digits stacked for a vertical one.
struct RULER_PIXEL {
  int x, y;
};
std::vector<RULER_PIXEL> RulerNumberPixels(bool vertical, int value, int x, int y);

// The mouse marker: whether it shows, and the rectangle its dotted line
// covers (one pixel across the ruler): at the view's coordinate `marker`
// plus kRulerLead on a horizontal ruler, at `marker` on a vertical one.
bool RulerMarkerLine(int clientWidth, int clientHeight, bool vertical, int offset, int length, int marker,
                     RULER_RECT& line);
