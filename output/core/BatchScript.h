#pragma once
// CBatchScript: a named, stored set of conversion settings, kept in the
// settings section "Batch Scripts\<name>" (one value per key), and the texts
// of its summary. Window-free; the wizard and the run windows use it.
//
// A script name becomes part of a settings path, so names that could reach
// another section are refused everywhere (IsValidBatchScriptName): empty
// names, names with '/' or '\', names starting with '.', control characters.

#include <string>
#include <utility>
#include <vector>

#include "formats/SaveOptions.h"

class CImageConverter;

extern const char* const kBatchScriptsSection;  // "Batch Scripts"

// Resize methods of a script.
enum BATCH_RESIZE_METHOD {
  BATCH_RESIZE_NONE = 0,
  BATCH_RESIZE_FIXED_WIDTH = 1,
  BATCH_RESIZE_FIXED_HEIGHT = 2,
  BATCH_RESIZE_SCALE = 3,
  BATCH_RESIZE_MAX_WIDTH = 4,
  BATCH_RESIZE_MAX_HEIGHT = 5,
};

bool IsValidBatchScriptName(const std::string& name);

// Field-wise equality of the writers' records a script holds.
inline bool operator==(const GIF_SAVE_OPTIONS& a, const GIF_SAVE_OPTIONS& b) {
  return a.nSubType == b.nSubType && a.nInterlace == b.nInterlace && a.nSaveSingleImage == b.nSaveSingleImage &&
         a.nReserved == b.nReserved && a.nColorConversion == b.nColorConversion && a.nCommentOption == b.nCommentOption;
}
inline bool operator==(const JPEG_SAVE_OPTIONS& a, const JPEG_SAVE_OPTIONS& b) {
  return a.nQuality == b.nQuality && a.nProgressive == b.nProgressive && a.nColorConversion == b.nColorConversion &&
         a.nReserved == b.nReserved && a.nCommentOption == b.nCommentOption;
}

// One row of a script's summary: option and value.
using SummaryRow = std::pair<std::string, std::string>;

class CBatchScript {
 public:
  CBatchScript() = default;
  CBatchScript(const CBatchScript&) = default;
  CBatchScript& operator=(const CBatchScript&) = default;
  virtual ~CBatchScript() = default;

  // Takes the name and reads every value stored under it, each with the
  // default of a new script. A refused name reads nothing (false).
  bool Load(const std::string& name);
  // Replaces the stored section with the 24 values. Nothing is written for
  // an empty or refused name (false).
  bool Save() const;
  // Copies the settings into a conversion job.
  void ApplyTo(CImageConverter& job) const;
  // The prefix with the serial in m_nDigits places ("%s%.*d"); empty without
  // a prefix.
  std::string FormatFileName(int serial) const;
  // The rows of the summary list, in order (sub-rows indented by four
  // blanks), as shown: paths through ShownName.
  std::vector<SummaryRow> GetSummary() const;

  std::string m_strName;
  int m_nFormat = 0;
  int m_nCommentOption = 0;
  // The GIF and JPEG writers' own records ("GIF Sub Type", "GIF Interlace
  // Scanlines", "GIF Single Image", "JPEG Quality", "JPEG Progressive"); their
  // comment option is m_nCommentOption.
  GIF_SAVE_OPTIONS m_gif;
  JPEG_SAVE_OPTIONS m_jpeg{.nQuality = 100, .nColorConversion = 1};
  int m_nColorMode = 0;
  bool m_bDither = true;
  int m_nColors = 256;
  int m_nPaletteOption = 3;
  std::string m_strPaletteFile;
  int m_nResizeMethod = 0;
  int m_nFixedWidth = 640;
  int m_nFixedHeight = 480;
  int m_nScale = 100;
  int m_nMaxWidth = 640;
  int m_nMaxHeight = 480;
  int m_nRotateOption = 0;
  std::string m_strFilePrefix;
  int m_nDigits = 1;
  int m_nDestination = 0;
  std::string m_strCommonFolder;
  bool m_bRecycleOriginal = false;

  friend bool operator==(const CBatchScript&, const CBatchScript&) = default;
};

// Deletes the section of a script; false (nothing deleted) for a refused name.
bool DeleteBatchScript(const std::string& name);
// The names of the stored scripts, in the settings' order.
std::vector<std::string> ListBatchScripts();
// True when two script names are one section of the settings file, which
// ignores letter case ("Indexed GIF" and "indexed gif").
bool SameBatchScriptName(const std::string& a, const std::string& b);
// The stored script that `name` would overwrite, other than the script
// `self` (the one being renamed or edited; empty for a new one): its stored
// name, or empty when the name is free.
std::string FindBatchScriptClash(const std::string& name, const std::string& self);
// The message that refuses a name already used by `stored`.
std::string FormatBatchScriptClash(const std::string& stored);
// "Copy of <name>", or "Copy (2) of <name>" and so on when that is taken.
std::string MakeBatchScriptCopyName(const std::string& name);

// The text of the result box after a run; the files that failed (their
// names) are listed after the counts.
std::string FormatBatchResults(const std::string& scriptName, int processed, int completed, int failed,
                               const std::vector<std::string>& failedNames = {});
extern const char* const kBatchResultsCaption;  // "Batch Processing Results"
