/*
 * Keeps named batch scripts as subsections of the "Batch Scripts" group in the profile store, and
 * turns one into work and text. Load and Save move each setting under a fixed key, and ApplyTo
 * hands the loaded values to a CImageConverter job. GetSummary and FormatFileName describe a
 * script for display. Every function that reaches the store checks the name with
 * IsValidBatchScriptName first, so a bad name never touches it. The name helpers compare names
 * case-insensitively, as the settings file does, so two names differing only in case are found as
 * one clash.
 */
#include "output/core/BatchScript.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>

#include "base/Profile.h"
#include "base/ShownName.h"
#include "output/core/ImageConverter.h"
#include "output/core/SharingCommon.h"

const char* const kBatchScriptsSection = "Batch Scripts";
const char* const kBatchResultsCaption = "Batch Processing Results";

namespace {

// The backslash makes a subsection path, e.g. "Batch Scripts\Resize". IsValidBatchScriptName
// refuses '\' and '/', so a name cannot reach past its own subsection.
std::string SectionOf(const std::string& name) { return std::string(kBatchScriptsSection) + "\\" + name; }

std::string Number(int value) { return std::to_string(value); }

// Formats one int into a fixed 160-byte buffer; snprintf truncates anything longer, and the
// formats used here are far shorter.
std::string Printf(const char* format, int value) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

const char* YesNo(bool value) { return value ? "Yes" : "No"; }

}  // namespace

// Refuses empty names, a leading dot, path separators, control bytes below 0x20 and DEL. Bytes of
// 0x80 and up pass, so UTF-8 names are accepted.
bool IsValidBatchScriptName(const std::string& name) {
  if (name.empty() || name.front() == '.') return false;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f) return false;
  }
  return true;
}

// Resets every field to the defaults of a fresh script first, so a key missing from the store
// keeps its default. The name is set even when it is refused: the caller then gets false and a
// default script bearing that name.
bool CBatchScript::Load(const std::string& name) {
  const CBatchScript defaults;
  *this = defaults;
  m_strName = name;
  if (!IsValidBatchScriptName(name)) return false;
  const std::string section = SectionOf(name);
  auto readInt = [&](const char* key, int value) { return GetProfileInt(section, key, value); };
  // Any nonzero stored value reads as true.
  auto readBool = [&](const char* key, bool value) { return GetProfileInt(section, key, value ? 1 : 0) != 0; };
  m_nFormat = readInt("Format Option", m_nFormat);
  m_nCommentOption = readInt("Comment Option", m_nCommentOption);
  auto readShort = [&](const char* key, int16_t value) { return static_cast<int16_t>(readInt(key, value)); };
  // The 16-bit flags come back as 0 or 1, whatever nonzero value was stored.
  auto readFlag = [&](const char* key, int16_t value) { return static_cast<int16_t>(readBool(key, value != 0)); };
  m_gif.nSubType = readShort("GIF Sub Type", m_gif.nSubType);
  m_gif.nInterlace = readFlag("GIF Interlace Scanlines", m_gif.nInterlace);
  m_gif.nSaveSingleImage = readFlag("GIF Single Image", m_gif.nSaveSingleImage);
  m_jpeg.nQuality = readShort("JPEG Quality", m_jpeg.nQuality);
  m_jpeg.nProgressive = readFlag("JPEG Progressive", m_jpeg.nProgressive);
  m_nColorMode = readInt("Color Mode", m_nColorMode);
  m_bDither = readBool("Use Dithering", m_bDither);
  m_nColors = readInt("Number Of Colors", m_nColors);
  m_nPaletteOption = readInt("Palette Option", m_nPaletteOption);
  m_strPaletteFile = GetProfileString(section, "Palette File Path", m_strPaletteFile);
  m_nResizeMethod = readInt("Resize Method", m_nResizeMethod);
  m_nFixedWidth = readInt("Fixed Width", m_nFixedWidth);
  m_nFixedHeight = readInt("Fixed Height", m_nFixedHeight);
  m_nScale = readInt("Scale", m_nScale);
  m_nMaxWidth = readInt("Max Width", m_nMaxWidth);
  m_nMaxHeight = readInt("Max Height", m_nMaxHeight);
  m_nRotateOption = readInt("Rotate Option", m_nRotateOption);
  m_strFilePrefix = GetProfileString(section, "File Name Prefix", m_strFilePrefix);
  m_nDigits = readInt("Number Of Digits", m_nDigits);
  m_nDestination = readInt("Destination Folder Option", m_nDestination);
  m_strCommonFolder = GetProfileString(section, "Common Folder Path", m_strCommonFolder);
  m_bRecycleOriginal = readBool("Recycle Original", m_bRecycleOriginal);
  return true;
}

// Deleting the section first drops keys this version no longer writes, so the section holds
// exactly the keys below. Flags are written as 0 or 1.
bool CBatchScript::Save() const {
  if (!IsValidBatchScriptName(m_strName)) return false;
  const std::string section = SectionOf(m_strName);
  IProfileStore& store = Profile();
  store.DeleteSection(section);
  auto writeInt = [&](const char* key, int value) { store.WriteInt(section, key, value); };
  writeInt("Format Option", m_nFormat);
  writeInt("Comment Option", m_nCommentOption);
  writeInt("GIF Sub Type", m_gif.nSubType);
  writeInt("GIF Interlace Scanlines", m_gif.nInterlace != 0);
  writeInt("GIF Single Image", m_gif.nSaveSingleImage != 0);
  writeInt("JPEG Quality", m_jpeg.nQuality);
  writeInt("JPEG Progressive", m_jpeg.nProgressive != 0);
  writeInt("Color Mode", m_nColorMode);
  writeInt("Use Dithering", m_bDither);
  writeInt("Number Of Colors", m_nColors);
  writeInt("Palette Option", m_nPaletteOption);
  store.WriteString(section, "Palette File Path", m_strPaletteFile);
  writeInt("Resize Method", m_nResizeMethod);
  writeInt("Fixed Width", m_nFixedWidth);
  writeInt("Fixed Height", m_nFixedHeight);
  writeInt("Scale", m_nScale);
  writeInt("Max Width", m_nMaxWidth);
  writeInt("Max Height", m_nMaxHeight);
  writeInt("Rotate Option", m_nRotateOption);
  store.WriteString(section, "File Name Prefix", m_strFilePrefix);
  writeInt("Number Of Digits", m_nDigits);
  writeInt("Destination Folder Option", m_nDestination);
  store.WriteString(section, "Common Folder Path", m_strCommonFolder);
  writeInt("Recycle Original", m_bRecycleOriginal);
  store.Flush();
  return true;
}

// Format options reach the job only for JPEG or GIF output. A resize method outside the five cases
// leaves the job's size settings untouched.
void CBatchScript::ApplyTo(CImageConverter& job) const {
  job.SetOutputFormat(m_nFormat);
  job.SetCommentOption(m_nCommentOption);
  const IMAGE_FORMAT format = OutputFormatOf(m_nFormat);
  if (format == IMAGE_FORMAT_JPEG)
    job.SetJpegOptions(m_jpeg);
  else if (format == IMAGE_FORMAT_GIF)
    job.SetGifOptions(m_gif);
  job.SetColorMode(m_nColorMode);
  job.SetDither(m_bDither);
  job.SetPalette(m_nPaletteOption, m_nColors, m_strPaletteFile.c_str());
  switch (m_nResizeMethod) {
    // -1 marks the dimension the job leaves free.
    case BATCH_RESIZE_FIXED_WIDTH: job.SetFixedSize(m_nFixedWidth, -1); break;
    case BATCH_RESIZE_FIXED_HEIGHT: job.SetFixedSize(-1, m_nFixedHeight); break;
    case BATCH_RESIZE_SCALE: job.SetScale(m_nScale); break;
    case BATCH_RESIZE_MAX_WIDTH: job.SetMaxSize(m_nMaxWidth, -1); break;
    case BATCH_RESIZE_MAX_HEIGHT: job.SetMaxSize(-1, m_nMaxHeight); break;
    default: break;
  }
  job.SetRotation(m_nRotateOption);
  job.SetFileTitle(m_strFilePrefix.c_str(), m_nDigits);
  // A destination of 0 passes null, which keeps each file's own folder.
  job.SetOutputFolder(m_nDestination ? m_strCommonFolder.c_str() : nullptr);
  job.SetRecycleSource(m_bRecycleOriginal);
}

// An empty prefix gives an empty name. The precision pads the serial with zeros to the digit
// count: prefix "img", 3 digits, serial 7 gives "img007". The clamp to 32 keeps the result within
// the 48-byte buffer.
std::string CBatchScript::FormatFileName(int serial) const {
  if (m_strFilePrefix.empty()) return {};
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.*d", std::clamp(m_nDigits, 0, 32), serial);
  return m_strFilePrefix + buffer;
}

// Sub-rows are indented by four spaces under their parent row. Comment rows appear only for GIF
// and JPEG, and palette and dithering rows only for colour mode 2.
std::vector<SummaryRow> CBatchScript::GetSummary() const {
  std::vector<SummaryRow> rows;
  const IMAGE_FORMAT format = OutputFormatOf(m_nFormat);
  const bool gif = format == IMAGE_FORMAT_GIF, jpeg = format == IMAGE_FORMAT_JPEG;
  rows.emplace_back("Format", OutputFormatText(m_nFormat));
  if (gif) {
    rows.emplace_back("    Sub-Type Version", m_gif.nSubType ? "GIF89a" : "GIF87a");
    rows.emplace_back("    Interlace Scanlines", YesNo(m_gif.nInterlace != 0));
    rows.emplace_back("    Save As Single-Image GIF File", YesNo(m_gif.nSaveSingleImage != 0));
  }
  if (jpeg) {
    rows.emplace_back("    JPEG Quality", Number(m_jpeg.nQuality));
    rows.emplace_back("    Progressive JPEG", YesNo(m_jpeg.nProgressive != 0));
  }
  if (gif || jpeg)
    rows.emplace_back("    Comment", m_nCommentOption == 1   ? "Keep Original File Comments"
                                      : m_nCommentOption == 2 ? "Use Personal Signature"
                                                              : "No Comment");
  rows.emplace_back("Color Mode",
                    m_nColorMode >= 0 && m_nColorMode < kColorModeCount ? kColorModeTexts[m_nColorMode] : "");
  if (m_nColorMode == 2) {
    std::string palette;
    switch (m_nPaletteOption) {
      case 0: palette = "Windows 16 Color Palette"; break;
      case 1: palette = "Windows 256 Color Palette"; break;
      case 2: palette = "Web-Safe 216 Color Palette"; break;
      case 3: palette = Printf("Best Matched %d Color Palette", m_nColors); break;
      // Options 0 to 3 are built-in palettes. Any other value shows the palette file's name.
      default: palette = ShownName(m_strPaletteFile); break;
    }
    rows.emplace_back("    Palette", palette);
    rows.emplace_back("    Dithering", YesNo(m_bDither));
  }
  std::string resize = "No";
  switch (m_nResizeMethod) {
    case BATCH_RESIZE_FIXED_WIDTH: resize = Printf("Using Fixed Width (%d)", m_nFixedWidth); break;
    case BATCH_RESIZE_FIXED_HEIGHT: resize = Printf("Using Fixed Height (%d)", m_nFixedHeight); break;
    case BATCH_RESIZE_SCALE: resize = Printf("By %d%%", m_nScale); break;
    case BATCH_RESIZE_MAX_WIDTH: resize = Printf("Limiting Maximum Width (%d)", m_nMaxWidth); break;
    case BATCH_RESIZE_MAX_HEIGHT: resize = Printf("Limiting Maximum Height (%d)", m_nMaxHeight); break;
    default: break;
  }
  rows.emplace_back("Resize Image", resize);
  static const char* const kRotations[] = {"No", "90 Degrees Clockwise", "180 Degrees", "90 Degrees Counter-Clockwise"};
  rows.emplace_back("Rotate Image", m_nRotateOption >= 0 && m_nRotateOption < 4 ? kRotations[m_nRotateOption] : "No");
  // Shows the first file's name: prefix "img" with 3 digits gives "img001".
  rows.emplace_back("Output File Name", m_strFilePrefix.empty() ? "Original File Name" : FormatFileName(1));
  // Paths read as their fields show them (a name's bytes need not be UTF-8).
  rows.emplace_back("Output Folder", m_nDestination ? ShownName(m_strCommonFolder) : "Original Folder");
  rows.emplace_back("Recycle Source Files", YesNo(m_bRecycleOriginal));
  return rows;
}

// Flushes even when there was nothing to delete, and returns what DeleteSection reported.
bool DeleteBatchScript(const std::string& name) {
  if (!IsValidBatchScriptName(name)) return false;
  const bool deleted = Profile().DeleteSection(SectionOf(name));
  Profile().Flush();
  return deleted;
}

std::vector<std::string> ListBatchScripts() { return Profile().GetSubsectionNames(kBatchScriptsSection); }

namespace {

// The next character of UTF-8 text (a stray byte stands for itself).
char32_t NextChar(const std::string& text, size_t& i) {
  // The lead byte sets the number of continuation bytes: 0xF0 and up takes 3, 0xE0 takes 2, 0xC0
  // takes 1. The mask keeps the lead's payload bits. For "é" (C3 A9): 0xC3 & 0x1F = 3, then (3 <<
  // 6) | 0x29 = 0xE9. A continuation byte that is missing, or is not of the form 10xxxxxx, ends
  // the character early without being consumed.
  const auto lead = static_cast<unsigned char>(text[i++]);
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int k = 0; k < extra && i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; ++k)
    c = (c << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
  return c;
}

}  // namespace

// Each side is decoded by its own index, because equal characters can take different byte lengths.
// Both must end together, so "ab" and "abc" differ.
bool SameBatchScriptName(const std::string& a, const std::string& b) {
  // The settings file compares group names character by character in
  // lower case.
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size())
    if (std::towlower(static_cast<wint_t>(NextChar(a, i))) != std::towlower(static_cast<wint_t>(NextChar(b, j))))
      return false;
  return i == a.size() && j == b.size();
}

std::string FindBatchScriptClash(const std::string& name, const std::string& self) {
  for (const std::string& stored : ListBatchScripts())
    if (stored != self && SameBatchScriptName(stored, name)) return stored;
  return std::string();
}

std::string FormatBatchScriptClash(const std::string& stored) {
  return "A batch script named \"" + stored + "\" already exists. Please enter another name.";
}

// Tries "Copy of X", then "Copy (2) of X", "Copy (3) of X" and so on until no stored name matches
// case-insensitively. The empty `self` makes every stored name count.
std::string MakeBatchScriptCopyName(const std::string& name) {
  std::string copy = "Copy of " + name;
  for (int n = 2; !FindBatchScriptClash(copy, std::string()).empty(); ++n)
    copy = "Copy (" + std::to_string(n) + ") of " + name;
  return copy;
}

// The three counts go on separate lines, and any failed names follow after a blank line. The
// 200-byte buffer holds the fixed text plus three ints.
std::string FormatBatchResults(const std::string& scriptName, int processed, int completed, int failed,
                               const std::vector<std::string>& failedNames) {
  char counts[200];
  std::snprintf(counts, sizeof counts, "%d file(s) processed\n%d file(s) completed\n%d file(s) failed", processed,
                completed, failed);
  std::string text = "Results of running batch script: " + scriptName + "\n\n" + counts;
  if (!failedNames.empty()) text += "\n\nFailed: " + JoinFileNames(failedNames);
  return text;
}
