#pragma once
// The coverage of a rendered text's glyphs: 0 background to 255 solid ink,
// as the text renderer draws it (shell/TextRendering.h) and
// imaging/TextImage.h turns it into an image.

#include <cstdint>
#include <vector>

// Coverage values, row by row from the top, width values a row.
struct TEXT_COVERAGE {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> values;
  bool IsEmpty() const { return width <= 0 || height <= 0; }
};
