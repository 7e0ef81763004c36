#pragma once
// What an item and the thumbnail maker share: the thumbnail frames, a
// thumbnail made away from any item, and the size and angle rules both
// apply.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/ResultText.h"
#include "imaging/AnimFrame.h"

using CThumbFrames = std::shared_ptr<const std::vector<CAnimFrame>>;

// Lines for the message pane: (MESSAGE_LEVEL, text).
using SAID_LINES = std::vector<std::pair<int, std::string>>;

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
  // The picture was read only in part (the file ends early or its data is
  // damaged, or for a cause the reader names): the frames show what could
  // be read.
  CReadInPart bReadInPart;
  // The file changed while it was read, or so shortly before that a writer
  // may still be at it: what the read found (a failure, or a picture read
  // only in part) is no judgement of the file, nothing was said of it, and
  // frames is null. The thumbnail is to be made again once the file has
  // been left alone for a moment (kThumbnailQuietSeconds).
  bool bChanging = false;
  // What reading the file said of it, each line naming the file: the
  // reader's complaints; for a file that could not be read and of which the
  // reader said nothing, the result's text; for a picture read only in
  // part, that it was (ReadInPartText). Empty for a whole picture and for a
  // file still changing.
  SAID_LINES said;
};

// How long a file must have been left unchanged before a failed or partial
// read of it is taken as the file's own fault rather than a writer's that
// is not done yet.
constexpr int kThumbnailQuietSeconds = 2;
