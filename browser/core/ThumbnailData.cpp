#include "browser/core/ThumbnailData.h"

#include <algorithm>

void FitSizeInBox(int32_t& width, int32_t& height, int32_t boxWidth, int32_t boxHeight) {
  if (boxWidth >= width && boxHeight >= height) return;
  const int64_t w = width, h = height;
  if (w <= 0 || h <= 0) return;
  int64_t nw, nh;
  if (int64_t{boxWidth} * h < int64_t{boxHeight} * w) {
    nw = boxWidth;
    nh = int64_t{boxWidth} * h / w;
  } else {
    nh = boxHeight;
    nw = int64_t{boxHeight} * w / h;
  }
  // A very thin picture still keeps one pixel across: a side of 0 would be
  // no thumbnail at all, made again at every visit.
  width = static_cast<int32_t>(std::max<int64_t>(1, nw));
  height = static_cast<int32_t>(std::max<int64_t>(1, nh));
}

int ReduceRightAngle(int degrees) {
  int64_t angle = degrees % 360;
  if (angle < 0) angle += 360;
  return (angle == 90 || angle == 180 || angle == 270) ? static_cast<int>(angle) : 0;
}
