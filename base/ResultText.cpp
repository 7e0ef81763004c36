/*
 * Maps result codes to the text the user sees. Five codes can instead read as particulars recorded
 * on the calling thread. Each thread keeps one record, a code with its text: the helpers
 * (EmptyFileResult, CutFileResult, DamagedDataResult, SystemErrorResult) write it and return the
 * code, and GetResultText uses it only when the code matches and the text is non-empty. System
 * errors are worded first as a clause to follow a colon, then capitalised into a sentence.
 */
#include "base/ResultText.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include "base/ResultCodes.h"

#include "base/MessageReport.h"

namespace {

struct ResultDetail {
  int code = IMAGEIO_OK;
  std::string text;
};
// There is one record per thread, so a later recording on the same thread replaces it whatever its
// code, and other threads never see it.
thread_local ResultDetail t_detail;

}  // namespace

const char* GetResultText(int code) {
  const bool carriesDetail = code == IMAGEIO_SYSTEM_ERROR || code == IMAGEIO_TOO_LARGE || code == IMAGEIO_CORRUPT ||
                             code == IMAGEIO_UNKNOWN_ERROR || code == IMAGEIO_EMPTY_PICTURE;
  // For example, after SystemErrorResult(ENOSPC) this returns "The disk is full." for
  // IMAGEIO_SYSTEM_ERROR, while IMAGEIO_CORRUPT still reads as its table text. The pointer is into
  // the record and stays valid only until the next SetResultDetail on this thread.
  if (carriesDetail && t_detail.code == code && !t_detail.text.empty())
    return t_detail.text.c_str();
  switch (code) {
    case IMAGEIO_NO_MEMORY: return "Not enough memory !";
    case IMAGEIO_BAD_FORMAT: return "File format is not supported !";
    case IMAGEIO_BAD_COMPRESSION: return "Compression method is not supported !";
    case IMAGEIO_CORRUPT: return "File either is corrupted or contains invalid data !";
    case IMAGEIO_FILE_EXISTS: return "File already exists !";
    case IMAGEIO_BAD_COLOR_MODE: return "Color mode is not supported for this operation !";
    case IMAGEIO_INTERNAL_ERROR: return "Application internal error !";
    case IMAGEIO_UNKNOWN_ERROR: return "Unknown error !";
    case IMAGEIO_NOT_REGULAR_FILE: return "Not a regular file (a pipe, socket or device) and cannot be read !";
    case IMAGEIO_TOO_LARGE: return "The picture is too large for this program !";
    case IMAGEIO_SYSTEM_ERROR: return "The system refused to read or write the file !";
    case IMAGEIO_EMPTY_PICTURE: return "The picture is empty, so there is nothing to write.";
    // This covers IMAGEIO_OK, IMAGEIO_FAILED, IMAGEIO_CANCELLED and unknown codes, which get no
    // message.
    default: return nullptr;
  }
}

void ReportResultError(int code) {
  if (const char* text = GetResultText(code)) ReportMessage(MESSAGE_ERROR, text);
}

void SetResultDetail(int code, std::string text) {
  t_detail.code = code;
  t_detail.text = std::move(text);
}

// An empty text makes every code fall through to its table text.
void ClearResultDetail() { SetResultDetail(IMAGEIO_OK, std::string()); }

const char* const kEmptyFileText = "The file is empty.";
const char* const kCutFileText = "The file ends before the picture does.";

int EmptyFileResult(int code) {
  SetResultDetail(code, kEmptyFileText);
  return code;
}

int CutFileResult(int code) {
  SetResultDetail(code, kCutFileText);
  return code;
}

std::string DamagedDataText(const std::string& words) {
  return words.empty() ? std::string("The data is damaged.") : "The data is damaged (" + words + ").";
}

int DamagedDataResult(const std::string& words, int code) {
  SetResultDetail(code, DamagedDataText(words));
  return code;
}

std::string ReadInPartText(const std::string& name, const CReadInPart& readInPart) {
  if (!readInPart) return std::string();
  const std::string& cause = readInPart.GetCause();
  // When the picture is damaged, or no cause was given, the general sentence comes first and any
  // cause is added after it. For example, damaged with the cause "page 2 is missing" gives "a.tif
  // was read only in part (the file ends early or is damaged), so part of the picture is missing.
  // Also, page 2 is missing."
  if (cause.empty() || readInPart.IsDamaged()) {
    std::string text =
        name + " was read only in part (the file ends early or is damaged), so part of the picture is missing.";
    return cause.empty() ? text : text + " Also, " + cause + ".";
  }
  return name + " was read only in part: " + cause + ".";
}

std::string GetSystemErrorText(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT: return "the disk is full";
    case EFBIG: return "the file is too large for the disk";
    case ENAMETOOLONG: return "the file name is too long";
    case EMFILE:
    case ENFILE: return "too many files are open";
    case EACCES:
    case EPERM: return "no permission";
    case EROFS: return "the disk is read-only";
    case ENOENT: return "the file or its folder does not exist";
    case ENOTDIR: return "a part of the path is not a folder";
    case EISDIR: return "it is a folder";
    case ENOMEM: return "not enough memory";
    case ELOOP: return "too many symbolic links in the path";
    case EEXIST: return "the file already exists";
    case EBUSY:
    case ETXTBSY: return "the file is in use";
    // An errno of 0 reads as an input/output error, so a failure that left errno unset still gets
    // a cause.
    case 0:
    case EIO: return "the disk could not be read or written (input/output error)";
    default: {
      std::string text = std::strerror(error);
      // Lowercases the first letter of the system's own text so that it fits after a colon like
      // this program's own clauses.
      if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
      return text;
    }
  }
}

std::string GetSystemErrorSentence(int error) {
  std::string text = GetSystemErrorText(error);
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

int SystemErrorResult(int error) {
  // For example, ENOSPC is recorded as "The disk is full." and IMAGEIO_SYSTEM_ERROR is returned.
  SetResultDetail(IMAGEIO_SYSTEM_ERROR, GetSystemErrorSentence(error) + ".");
  return IMAGEIO_SYSTEM_ERROR;
}
