#pragma once
// The two callbacks that readers, writers, image algorithms and long jobs
// take. Their result codes are in base/ResultCodes.h.

// True when the running operation is to stop; it then ends with IMAGEIO_CANCELLED.
using CANCELPROC = bool (*)();
// Rows or frames done out of total of the current operation.
using PROGRESSPROC = void (*)(int done, int total);
