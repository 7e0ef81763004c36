#pragma once
// Frames brought into a document from several files: the reading behind the
// Import Sequence of Files dialog (editor/ImportSequenceDialog.h).

#include <functional>
#include <string>
#include <vector>

#include "base/JobCallbacks.h"
#include "imaging/AnimFrame.h"

class CImageFileRequest;

// How the import reaches the files; members left empty use the program's
// reader (GetImageFileFrameCount, ReadImageFile).
struct SEQUENCE_FILE_ACCESS {
  std::function<int(const std::string&)> frameCount;
  std::function<int(CImageFileRequest*)> read;
};

// Reads every file in list order into one frame array (files the front end
// counts 0 frames for are skipped without a message). A file that gave one
// frame takes `delay` (1/100 s) and the flags byte disposal << 2; the frames
// of a file with several keep their own delay and flags, and the pages of a
// file of pages stay pages (CAnimFrame::m_bPage). Each file is read
// under the status text "Importing " + its title, with the callbacks, and
// its outcome told naming it (ReadImageFileTelling): a file read only in part
// is said so and imported as far as it was read; a file that cannot be read
// ends the import ("Failed to import <name>: <cause>"), `frames` is left
// empty and the code returned.
// IMAGEIO_FAILED as well when nothing at all was listed or counted.
int ImportSequenceFiles(const std::vector<std::string>& paths, int delay, int disposal,
                        std::vector<CAnimFrame>& frames, CANCELPROC cancel = nullptr,
                        PROGRESSPROC progress = nullptr, const SEQUENCE_FILE_ACCESS& access = {});
