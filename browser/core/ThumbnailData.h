#pragma once
// What an item and the thumbnail maker share: the thumbnail frames, a
// thumbnail made away from any item, and the size and angle rules both
// apply.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/AnimFrame.h"

using CThumbFrames = std::shared_ptr<const std::vector<CAnimFrame>>;

// Fits a size into a box without ever enlarging it: a size within the box
// stays; otherwise the width limits when boxWidth * height < boxHeight *
// width (height = boxWidth * height / width), else the height limits.
// Integer division truncates.
void FitSizeInBox(int32_t& width, int32_t& height, int32_t boxWidth, int32_t boxHeight);

// Reduces an angle in degrees to 0..359 the way frames are turned: 90, 180
// or 270 for a right angle, 0 for anything else (360 included).
int ReduceRightAngle(int degrees);

// A thumbnail made away from any item, so that several can be made at once
// on other threads and handed to their items afterwards.
struct THUMBNAIL_DATA {
  int32_t nWidth = 0;  // image size, turned
  int32_t nHeight = 0;
  int32_t nFrames = 0;
  int32_t nThumbWidth = 0;
  int32_t nThumbHeight = 0;
  CThumbFrames frames;  // null when the file could not be read
  std::string strComment;
};
