#pragma once
// Result codes of readers, writers, image algorithms and long jobs, and the
// two callbacks they all take (base/JobCallbacks.h, for headers that need
// only those). What the user is told about a code is base/ResultText.h.

#include "base/JobCallbacks.h"

enum ErrorCode {
  IMAGEIO_OK = 0,
  IMAGEIO_FAILED = 1,  // already reported to the user: callers stay silent
  IMAGEIO_NO_MEMORY = 2,
  IMAGEIO_BAD_FORMAT = 3,
  IMAGEIO_BAD_COMPRESSION = 4,
  IMAGEIO_CORRUPT = 5,
  IMAGEIO_FILE_EXISTS = 6,
  IMAGEIO_BAD_COLOR_MODE = 7,
  IMAGEIO_CANCELLED = 8,  // the user cancelled: no message
  IMAGEIO_INTERNAL_ERROR = 9,
  IMAGEIO_UNKNOWN_ERROR = 10,
  IMAGEIO_NOT_REGULAR_FILE = 11,  // a FIFO, socket or device: never opened
  IMAGEIO_TOO_LARGE = 12,     // beyond the size guard: the text names the size and the limit
  IMAGEIO_SYSTEM_ERROR = 13,  // the system refused a file operation: the text names its cause
  IMAGEIO_EMPTY_PICTURE = 14,  // a write had nothing for the file it names: no file was written
};
