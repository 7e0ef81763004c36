/*
 * Reads a list of image files into one frame array, in the order given. It counts every file's
 * frames first, through the access's counter when one is set, and fails when no file has any. Each
 * file with a positive count is then read under a status text naming it. A file that gives a
 * single picture takes the requested delay and disposal, while the frames of a multi-frame file
 * keep their own. The output is cleared first and filled only when the whole import succeeds.
 */
#include "editor/model/SequenceImport.h"

#include <algorithm>

#include "base/ShownName.h"
#include "base/StatusStack.h"
#include "formats/ImageFile.h"
#include "formats/ToldImageRead.h"

namespace {

// The file's name without its folder.
std::string FileTitleOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int ImportSequenceFiles(const std::vector<std::string>& paths, int delay, int disposal,
                        std::vector<CAnimFrame>& frames, CANCELPROC cancel, PROGRESSPROC progress,
                        const SEQUENCE_FILE_ACCESS& access) {
  frames.clear();
  const auto count = [&](const std::string& path) {
    return access.frameCount ? access.frameCount(path) : GetImageFileFrameCount(path);
  };
  std::vector<int> counts;
  int64_t sum = 0;
  for (const std::string& path : paths) {
    counts.push_back(count(path));
    // A negative count adds nothing to the sum, and the loop below skips that file.
    sum += std::max(counts.back(), 0);
  }
  if (paths.empty() || sum == 0) return IMAGEIO_FAILED;

  // The array grows with what each reader really gives, whatever was counted.
  std::vector<CAnimFrame> all;
  // Capped so that a large count cannot reserve a huge array before anything is read.
  all.reserve(static_cast<size_t>(std::min<int64_t>(sum, 65536)));
  // The disposal goes into bits 2 to 4 of the flags byte: for example, 2 becomes 2 << 2 = 8, and 9
  // is first clamped to 7, giving 28.
  const auto flags = static_cast<uint8_t>((std::clamp(disposal, 0, 7) << 2) & 0xFF);
  const auto frameDelay = static_cast<uint16_t>(std::clamp(delay, 0, 65535));
  for (size_t i = 0; i < paths.size(); ++i) {
    if (counts[i] <= 0) continue;
    CImageFileRequest request;
    request.m_strFileName = paths[i];
    request.m_pfnProgress = progress;
    request.m_pfnCancel = cancel;
    const std::string title = ShownName(FileTitleOf(paths[i]));
    PushStatusMessage("Importing " + title);
    // A failure or a picture read only in part is told naming its file.
    const int result = ReadImageFileTelling(&request, title, kImportFailedText, access.read);
    PopStatusMessage();
    // The first failing file ends the import with its result, and the output stays empty.
    if (result != IMAGEIO_OK) return result;
    const bool single = request.m_frames.size() == 1;
    for (CAnimFrame& read : request.m_frames) {
      CAnimFrame frame;
      frame.m_image = std::move(read.m_image);
      frame.m_nLeft = read.m_nLeft;
      frame.m_nTop = read.m_nTop;
      frame.m_selection = std::move(read.m_selection);
      frame.m_rcSelection = read.m_rcSelection;
      frame.m_nDelay = single ? frameDelay : read.m_nDelay;
      frame.m_nFlags = single ? flags : read.m_nFlags;
      frame.m_bPage = read.m_bPage;  // a page of a file of pages stays one
      all.push_back(std::move(frame));
    }
  }
  // Readers can give fewer frames than were counted, possibly none.
  if (all.empty()) return IMAGEIO_FAILED;
  frames = std::move(all);
  return IMAGEIO_OK;
}
