#pragma once
// What the user is told about a result code (base/ResultCodes.h): the
// message table, and the particulars a code carries on the thread that
// produced it (the cause of IMAGEIO_SYSTEM_ERROR, the size of an
// IMAGEIO_TOO_LARGE picture, what a reader found wrong with a file it gave
// IMAGEIO_CORRUPT or IMAGEIO_UNKNOWN_ERROR, a write's IMAGEIO_EMPTY_PICTURE
// that had only its first frame empty).

#include <string>

#include "base/ResultCodes.h"

// The message of a code, or null (success, already reported, cancelled,
// unknown codes). IMAGEIO_SYSTEM_ERROR, IMAGEIO_TOO_LARGE, IMAGEIO_CORRUPT,
// IMAGEIO_UNKNOWN_ERROR and IMAGEIO_EMPTY_PICTURE read as the particulars this thread last
// recorded for them, when it recorded any since the last ClearResultDetail;
// the pointer stays valid until the thread records new ones.
const char* GetResultText(int code);

// Reports the code's message at error level; silent for codes without text.
void ReportResultError(int code);

// Records the text `code` reads as on this thread until the next record.
void SetResultDetail(int code, std::string text);
// Forgets the recorded text: called where the reading or writing of a file
// begins, so that a code produced without particulars reads as its own
// text and not as an earlier file's.
void ClearResultDetail();

// The cause of a file that cannot be read, recorded for `code` (normally
// IMAGEIO_CORRUPT; a reader whose code the table fixes passes its own), which
// is returned. The texts are sentences of their own:
//   EmptyFileResult      "The file is empty."
//   CutFileResult        "The file ends before the picture does."
//   DamagedDataResult    "The data is damaged (<the reader's words>)."
extern const char* const kEmptyFileText;
extern const char* const kCutFileText;
int EmptyFileResult(int code = IMAGEIO_CORRUPT);
int CutFileResult(int code = IMAGEIO_CORRUPT);
int DamagedDataResult(const std::string& words, int code = IMAGEIO_CORRUPT);
// The sentence of DamagedDataResult, for a reader that reports its failure
// itself: "The data is damaged (<words>)." ("The data is damaged." without).
std::string DamagedDataText(const std::string& words);

// A picture that was read, but only in part (a read's incomplete flag:
// CCodecJob::m_bIncomplete, CImageFileRequest::m_bIncomplete), and why: the
// file ends early or its data is damaged (what most readers find), and/or
// a cause a reader gives in its own words, a clause that says what was left
// out and why ("page 2 is a kind of TIFF that cannot be read (16-bit
// CMYK), so pages 2 and 3 are missing"). True when the picture was read in
// part. Whoever keeps the flag to say it later keeps this, so the cause
// travels with it to every place that says it.
class CReadInPart {
 public:
  CReadInPart() = default;
  // Read in part because the file ends early or is damaged (true), or whole.
  explicit CReadInPart(bool damaged) : m_bDamaged(damaged) {}
  // true: the file ends early or is damaged (a cause given stays); false:
  // read whole (no cause).
  CReadInPart& operator=(bool damaged) {
    m_bDamaged = damaged;
    if (!damaged) m_strCause.clear();
    return *this;
  }
  // A cause in the reader's words (above); the first one given stays.
  void AddCause(std::string cause) {
    if (m_strCause.empty()) m_strCause = std::move(cause);
  }
  operator bool() const { return m_bDamaged || !m_strCause.empty(); }
  bool IsDamaged() const { return m_bDamaged; }
  const std::string& GetCause() const { return m_strCause; }

 private:
  bool m_bDamaged = false;
  std::string m_strCause;
};

// What the user is told of a picture read only in part, naming it:
//   the file ends early or is damaged: "<name> was read only in part (the
//     file ends early or is damaged), so part of the picture is missing."
//   a cause: "<name> was read only in part: <cause>."
//   both: the first sentence, then "Also, <cause>."
// Nothing for a picture read whole. Without a flag: the file ends early or
// is damaged.
std::string ReadInPartText(const std::string& name, const CReadInPart& readInPart = CReadInPart(true));

// A system error (errno) in this program's own words, to follow a colon:
// "the disk is full", "the file name is too long", "too many files are
// open", "no permission", "the disk is read-only", ...; the system's own
// text for causes without words of ours.
std::string GetSystemErrorText(int error);
// The same with a capital first letter, to stand as a sentence of its own
// ("The disk is full").
std::string GetSystemErrorSentence(int error);

// Records `error` as the cause of IMAGEIO_SYSTEM_ERROR on this thread and
// returns IMAGEIO_SYSTEM_ERROR (0 reads as an input/output error).
int SystemErrorResult(int error);
