#include "formats/ToldImageRead.h"

#include <exception>
#include <new>
#include <utility>
#include <vector>

#include "base/MessageReport.h"
#include "base/MessageSubject.h"
#include "base/ResultText.h"
#include "formats/ImageFile.h"

const char* const kReadFailedText = "Failed to open";
const char* const kImportFailedText = "Failed to import";

int ReadImageFileTelling(CImageFileRequest* request, const std::string& title, const std::string& failed,
                         const std::function<int(CImageFileRequest*)>& read, bool tellReadInPart) {
  int result;
  ClearResultDetail();
  std::vector<std::pair<int, std::string>> said;
  {
    // What the reader says itself (a PNG cut short) is held until the
    // outcome is known, and then given naming the file.
    CMessageCapture capture;
    try {
      result = read ? read(request) : ReadImageFile(request);
    } catch (const std::bad_alloc&) {
      result = IMAGEIO_NO_MEMORY;
    } catch (const std::exception&) {
      result = IMAGEIO_UNKNOWN_ERROR;
    }
    said = std::move(capture.messages);
  }
  if (result == IMAGEIO_OK && request->m_frames.empty()) result = IMAGEIO_CORRUPT;
  if (result != IMAGEIO_OK) request->m_frames.clear();
  bool told = false;
  {
    CMessageSubject subject(result != IMAGEIO_OK ? failed + " " + title : title);
    for (const auto& [level, text] : said) {
      ReportMessage(level, text);
      told = told || level != MESSAGE_INFO;
    }
  }
  if (told || result == IMAGEIO_CANCELLED) return result;
  if (result != IMAGEIO_OK) {
    const char* text = GetResultText(result);
    ReportMessage(MESSAGE_ERROR, failed + " " + title + (text && *text ? std::string(": ") + text : "."));
  } else if (request->m_bIncomplete && tellReadInPart) {
    // A file cut short or damaged still gives what could be read; the user is told.
    ReportMessage(MESSAGE_WARNING, ReadInPartText(title, request->m_bIncomplete));
  }
  return result;
}
