#include "browser/core/FileCommands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "base/MessageReport.h"
#include "base/MessageSubject.h"
#include "formats/ToldImageRead.h"
#include "base/ResultText.h"
#include "base/ShownName.h"
#include "base/StatusStack.h"
#include "formats/ImageFile.h"
#include "formats/ImageFormats.h"
#include "imaging/Resample.h"
#include "platform/PathFunctions.h"

bool IsValidTypedName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c == '/' || c < 0x20 || c == 0x7F) return false;
  return true;
}

namespace {

bool SameLetters(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The extension the typed name ends with (from its last '.', with something
// before it) when it is the old name's own, letter case aside, or another
// spelling of the old file's image format (".jpeg" for a .jpg file); empty
// otherwise.
std::string OwnExtensionTyped(const std::string& typed, const std::string& oldExtension) {
  const size_t dot = typed.find_last_of('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == typed.size() || oldExtension.size() < 2) return {};
  const std::string extension = typed.substr(dot);
  if (SameLetters(extension, oldExtension)) return extension;
  const IMAGE_FORMAT own = ImageFormatFromExtension(oldExtension.substr(1));
  if (own != IMAGE_FORMAT_UNKNOWN && ImageFormatFromExtension(extension.substr(1)) == own) return extension;
  return {};
}

}  // namespace

std::vector<std::string> MakeSeriesNames(const std::vector<std::string>& oldNames, const std::string& base,
                                         int digits) {
  std::vector<std::string> names;
  names.reserve(oldNames.size());
  const bool serial = oldNames.size() > 1;
  if (digits < 0) digits = 0;
  if (digits > 9) digits = 9;
  int counter = 1;
  for (const std::string& old : oldNames) {
    const std::string extension = GetFileExtension(old);
    // A name typed with the file's own extension gets no second one, and
    // the serial goes before it.
    const std::string typed = OwnExtensionTyped(base, extension);
    std::string name = base.substr(0, base.size() - typed.size());
    if (serial) {
      char number[32];
      std::snprintf(number, sizeof number, "%.*d", digits, counter++);
      name += number;
    }
    names.push_back(name + (typed.empty() ? extension : typed));
  }
  return names;
}

namespace {

// Whether the file is read-only now, as the disk says: the item's flag may
// come from a cache made before the file's mode changed.
bool IsReadOnlyNow(const CBrowserItem& item) {
  FOUND_FILE found;
  return GetFoundFile(item.GetFullPath(), found) && found.bReadOnly;
}

// A selected file as the command found it. The questions of a walk run the
// windows' events, and the view may read its folder again meanwhile and
// replace the list: the walk keeps its own copy and looks the item up again
// after each question.
struct SELECTED_FILE {
  std::string folder, name;
  bool readOnly;  // as the disk says when the command starts
};

std::vector<SELECTED_FILE> SelectedFiles(const CBrowserItemList& items) {
  std::vector<SELECTED_FILE> files;
  for (const CBrowserItem& item : items)
    if (item.m_bSelected) files.push_back({item.m_strFolder, item.m_strName, IsReadOnlyNow(item)});
  return files;
}

bool MoreThanOneReadOnly(const std::vector<SELECTED_FILE>& files) {
  return std::count_if(files.begin(), files.end(), [](const SELECTED_FILE& f) { return f.readOnly; }) > 1;
}

CBrowserItem* FindItem(CBrowserItemList& items, const SELECTED_FILE& file) {
  for (CBrowserItem& item : items)
    if (item.m_strName == file.name && item.m_strFolder == file.folder) return &item;
  return nullptr;
}

// Runs the read-only question for one file; true to go on with it. Sets
// *stop on Cancel.
bool AskReadOnly(const SELECTED_FILE& file, const std::string& newName, const CONFIRM_READ_ONLY& confirm,
                 bool offerYesToAll, bool& yesToAll, bool& stop) {
  if (!file.readOnly || yesToAll) return true;
  const READ_ONLY_ANSWER answer = confirm ? confirm(file.name, newName, offerYesToAll) : ANSWER_NO;
  switch (answer) {
    case ANSWER_YES:
      return true;
    case ANSWER_YES_TO_ALL:
      yesToAll = true;
      return true;
    case ANSWER_CANCEL:
      stop = true;
      return false;
    default:
      return false;
  }
}

}  // namespace

int RenameSelectedItems(CBrowserItemList& items, const std::string& base, int digits,
                        const CONFIRM_READ_ONLY& confirm, bool* refused) {
  if (refused) *refused = false;
  const std::vector<SELECTED_FILE> files = SelectedFiles(items);
  if (files.empty()) return 0;
  // An empty base for one file would leave only the extension (a hidden
  // file); names must also stay inside the folder.
  if (!IsValidTypedName(base)) {
    if (refused) *refused = true;
    return 0;
  }
  std::vector<std::string> oldNames;
  for (const SELECTED_FILE& file : files) oldNames.push_back(file.name);
  const std::vector<std::string> newNames = MakeSeriesNames(oldNames, base, digits);
  // The items' read-only flags follow the disk (before any question).
  size_t next = 0;
  for (CBrowserItem& item : items)
    if (item.m_bSelected) item.m_bReadOnly = files[next++].readOnly ? 1 : 0;
  const bool offerYesToAll = MoreThanOneReadOnly(files);
  bool yesToAll = false, stop = false;
  int renamed = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    const SELECTED_FILE& file = files[i];
    const std::string& newName = newNames[i];
    if (newName == file.name) continue;
    if (!AskReadOnly(file, newName, confirm, offerYesToAll, yesToAll, stop)) {
      if (stop) break;
      continue;
    }
    // The item as the list holds it now; a file the list no longer shows
    // is still renamed as asked.
    CBrowserItem* item = FindItem(items, file);
    CBrowserItem gone;
    if (!item) {
      gone.m_strFolder = file.folder;
      gone.m_strName = file.name;
      item = &gone;
    }
    if (item->Rename(newName)) ++renamed;
  }
  return renamed;
}

int DeleteSelectedItems(const CBrowserItemList& items, const CONFIRM_READ_ONLY& confirm) {
  const std::vector<SELECTED_FILE> files = SelectedFiles(items);
  const bool offerYesToAll = MoreThanOneReadOnly(files);
  bool yesToAll = false, stop = false;
  int deleted = 0;
  for (const SELECTED_FILE& file : files) {
    if (!AskReadOnly(file, std::string(), confirm, offerYesToAll, yesToAll, stop)) {
      if (stop) break;
      continue;
    }
    std::string why;
    if (DeleteToRecycleBin(file.folder + file.name, &why))
      ++deleted;
    else
      ReportMessage(MESSAGE_ERROR, "Cannot delete " + ShortShownName(file.name) + ": " + why + ".");
  }
  return deleted;
}

namespace {

// The quoted name of the only selected item, or "these N files".
std::string SelectionPhrase(const CBrowserItemList& items) {
  const int count = items.GetSelectedCount();
  if (count == 1)
    for (const CBrowserItem& item : items)
      if (item.m_bSelected) return "'" + ShortShownName(item.m_strName) + "'";
  return "these " + std::to_string(count) + " files";
}

}  // namespace

std::string FormatDeleteQuestion(const CBrowserItemList& items) {
  return "Are you sure you want to send " + SelectionPhrase(items) + " to the Trash?";
}

std::string FormatRenameSubject(const CBrowserItemList& items) { return "Rename " + SelectionPhrase(items); }

MULTI_FILE_FACTS GetMultiFileFacts(const CBrowserItemList& items) {
  MULTI_FILE_FACTS facts;
  int readOnly = 0, hidden = 0, archive = 0;
  for (const CBrowserItem& item : items) {
    if (!item.m_bSelected) continue;
    ++facts.nFiles;
    FOUND_FILE found;
    // The item keeps only the low 32 bits of the size; the disk has them all.
    facts.nTotalSize += GetFoundFile(item.GetFullPath(), found) ? found.nSize : item.m_nFileSize;
    readOnly += item.m_bReadOnly ? 1 : 0;
    hidden += item.m_bHidden ? 1 : 0;
    archive += item.m_bArchive ? 1 : 0;
  }
  auto tri = [&](int count) { return count == 0 ? TRI_NONE : count == facts.nFiles ? TRI_ALL : TRI_SOME; };
  facts.nReadOnly = tri(readOnly);
  facts.nHidden = tri(hidden);
  facts.nArchive = tri(archive);
  return facts;
}

bool ApplyMultiFileAttributes(CBrowserItemList& items, int readOnly, int hidden, int archive) {
  auto pick = [](int value, int32_t own) { return value == TRI_SOME ? own != 0 : value == TRI_ALL; };
  bool ok = true;
  for (CBrowserItem& item : items) {
    if (!item.m_bSelected) continue;
    if (!item.SetAttributes(pick(readOnly, item.m_bReadOnly), pick(hidden, item.m_bHidden),
                            pick(archive, item.m_bArchive)))
      ok = false;
  }
  return ok;
}

void FitWallpaperSize(int32_t& width, int32_t& height, int32_t screenWidth, int32_t screenHeight) {
  if (width <= 0 || height <= 0 || screenWidth <= 0 || screenHeight <= 0) return;
  if (width <= screenWidth && height <= screenHeight) return;
  if (int64_t{width} * screenHeight > int64_t{height} * screenWidth) {
    height = static_cast<int32_t>(int64_t{height} * screenWidth / width);
    width = screenWidth;
  } else {
    width = static_cast<int32_t>(int64_t{width} * screenHeight / height);
    height = screenHeight;
  }
  if (width < 1) width = 1;
  if (height < 1) height = 1;
}

bool SaveWallpaperFile(const CBrowserItem& item, int32_t screenWidth, int32_t screenHeight,
                       const std::string& path) {
  CImageFileRequest read;
  read.m_strFileName = item.GetFullPath();
  if (item.m_strName.empty()) return false;
  const std::string name = ShownName(item.m_strName);
  {
    CStatusScope status("Reading " + GetFileTitlePart(item.m_strName));
    if (ReadImageFileTelling(&read, name) != IMAGEIO_OK) return false;
  }
  // The first frame's own picture, not turned by the item's rotation.
  if (read.m_frames[0].m_image.IsEmpty()) {
    const char* text = GetResultText(IMAGEIO_CORRUPT);
    ReportMessage(MESSAGE_ERROR, std::string(kReadFailedText) + " " + name + (text && *text ? std::string(": ") + text : "."));
    return false;
  }
  CRasterImage image = read.m_frames[0].m_image;
  int32_t width = image.GetWidth(), height = image.GetHeight();
  FitWallpaperSize(width, height, screenWidth, screenHeight);
  if (width != image.GetWidth() || height != image.GetHeight()) {
    image = ReduceImage(image, width, height);
    if (image.IsEmpty()) {
      ReportMessage(MESSAGE_ERROR, "Failed to save the wallpaper file " + ShortShownName(path, kShortPathCharacters) +
                                       ": " + GetResultText(IMAGEIO_NO_MEMORY));
      return false;
    }
  }
  if (width > 32767 || height > 32767) return false;
  CImageFileRequest write;
  write.m_strFileName = path;
  write.m_nWidth = static_cast<int16_t>(width);
  write.m_nHeight = static_cast<int16_t>(height);
  CAnimFrame frame;
  frame.m_image = std::move(image);
  write.m_frames.push_back(std::move(frame));
  CStatusScope status("Saving wallpaper file...");
  int written;
  std::vector<std::pair<int, std::string>> writerSaid;
  {
    CMessageCapture capture;
    ClearResultDetail();
    written = WriteImageFile(&write, 1, nullptr, nullptr);
    if (written != IMAGEIO_OK) ReportResultError(written);
    writerSaid = std::move(capture.messages);
  }
  // The file is named once: the writer's own words name the file they could
  // not write, with the cause after it; the others get the name here.
  const std::string shownPath = ShortShownName(path, kShortPathCharacters);
  for (const auto& [level, text] : writerSaid) {
    if (level == MESSAGE_INFO)
      ReportMessage(level, text);
    else if (text.find(shownPath) != std::string::npos)
      ReportMessage(level, "Failed to save the wallpaper file: " + text);
    else
      ReportMessage(level, "Failed to save the wallpaper file " + shownPath + ": " + text);
  }
  return written == IMAGEIO_OK;
}
