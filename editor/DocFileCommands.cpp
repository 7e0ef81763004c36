// The document's file commands: Close, Save, Save As, Save a Copy As, and
// the saving they share. The command table is in editor/DocCommands.cpp.

#include <wx/msgdlg.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

#include "base/MessageReport.h"
#include "base/ResultText.h"
#include "base/ShownName.h"
#include "base/StatusStack.h"
#include "editor/DocumentInternals.h"
#include "formats/ImageFile.h"
#include "formats/ImageFormats.h"
#include "platform/PathFunctions.h"
#include "platform/RecentFileList.h"
#include "platform/UsableCpus.h"
#include "shell/ImageFileDialog.h"
#include "shell/PathText.h"

using namespace doc_detail;

// --- saving ----------------------------------------------------------------------

namespace {

// A save of several frames that writes one file per frame (every format but
// GIF, and GIF with "Always save as single-image GIF file"; the first frame
// under the name itself, the others numbered) tells the user the names, the
// frames that are empty and make no file, and which of the numbered files
// already exist (naming their folder when it is not the document's own,
// `ownFolder`), and asks first. True to go on.
bool AgreeToOneFilePerFrame(const std::string& path, const std::vector<CAnimFrame>& frames, bool gifSingleImages,
                            const std::string& ownFolder) {
  const IMAGE_FORMAT_INFO* entry = FindImageFormat(GetImageFormat(path));
  const int frameCount = static_cast<int>(frames.size());
  if (frameCount < 2 || !entry) return true;
  const std::vector<std::string> names = ImageFileOutputNames(path, frameCount, gifSingleImages);
  if (names.size() < 2) return true;
  auto shown = [](const std::string& name) { return "\"" + ShortShownName(GetFileNamePart(name)) + "\""; };
  // A later frame without pixels makes no file (an empty first one fails
  // the save, which says so).
  std::vector<size_t> written, empty;
  for (size_t k = 0; k < names.size(); ++k) (k > 0 && frames[k].IsEmpty() ? empty : written).push_back(k);
  const bool pages = std::any_of(frames.begin(), frames.end(), [](const CAnimFrame& f) { return f.m_bPage; });
  std::string text = "The " + std::to_string(frameCount) + (pages ? " pages" : " frames") + " will be saved as ";
  if (written.size() == 1)
    text += std::string("one ") + entry->name + " file, " + shown(names.front()) + ".";
  else
    text += std::to_string(written.size()) + " separate " + entry->name + " files, " + shown(names.front()) +
            " to " + shown(names[written.back()]) + ".";
  // A list of at most ten, then how many more.
  constexpr size_t kNamesShown = 10;
  auto list = [](const std::vector<std::string>& items) {
    std::string out;
    for (size_t i = 0; i < items.size() && i < kNamesShown; ++i) out += (i ? ", " : "") + items[i];
    if (items.size() > kNamesShown) out += " and " + std::to_string(items.size() - kNamesShown) + " more";
    return out;
  };
  if (!empty.empty()) {
    std::vector<std::string> numbers, missing;
    for (size_t k : empty) {
      numbers.push_back(std::to_string(k + 1));
      missing.push_back(shown(names[k]));
    }
    const bool one = empty.size() == 1;
    text += std::string("\n") + (pages ? (one ? "Page " : "Pages ") : (one ? "Frame " : "Frames ")) + list(numbers) +
            (one ? " is empty, so " : " are empty, so ") + list(missing) + " will not be written.";
  }
  // The file of the name itself was asked about by the chooser, or is the
  // document's own; the numbered ones may be another picture's.
  std::vector<std::string> existing;
  for (size_t k : written)
    if (k > 0 && PathExists(names[k])) existing.push_back(shown(names[k]));
  if (!existing.empty())
    text += "\n" + list(existing) + (existing.size() == 1 ? " already exists" : " already exist") +
            InFolderText(path, ownFolder) + " and will be replaced.";
  return AskYesNo(text + "\nSave them this way?");
}

}  // namespace

bool CPictoravellDoc::DoSaveDocument(const wxString& path) {
  // A GIF is one file unless its options, asked below, say otherwise.
  const bool gif = GetImageFormat(PathFromWx(path)) == IMAGE_FORMAT_GIF;
  const std::string own = DocumentFolder(this);
  if (!gif && !AgreeToOneFilePerFrame(PathFromWx(path), m_frames, false, own)) return false;
  CImageFileRequest request;
  request.m_strFileName = PathFromWx(path);
  request.m_pfnProgress = ReportProgress;
  request.m_pfnCancel = CheckUserAbort;
  request.m_nWidth = m_nCanvasWidth;
  request.m_nHeight = m_nCanvasHeight;
  request.m_frames = m_frames;
  for (auto& frame : request.m_frames) frame.m_bBusy = 0;
  request.m_nLoopCount = static_cast<int16_t>(m_nLoopCount);
  request.m_strComment = m_strComment;
  request.m_nThreads = GetUsableCpuCount();
  // The GIF or JPEG options are asked once for all the files, before any is
  // opened: a cancel leaves the folder as it was.
  IMAGE_SAVE_OPTIONS options;
  if (!AskImageSaveOptions(request, options)) return false;
  if (gif && !AgreeToOneFilePerFrame(request.m_strFileName, m_frames, options.gif.nSaveSingleImage != 0, own))
    return false;
  PushStatusMessage("Writing " + ShortShownName(GetFileNamePart(request.m_strFileName)) + "...");
  // Memory running out anywhere in the write fails this save, said as any
  // other failure of it, naming the file.
  int result;
  try {
    result = WriteImageFile(&request, OVERWRITE_REPLACE, &options.gif, &options.jpeg);
  } catch (const std::bad_alloc&) {
    result = IMAGEIO_NO_MEMORY;
  }
  PopStatusMessage();
  if (result != IMAGEIO_OK) {
    if (const char* text = GetResultText(result); text && *text) {
      std::string message = "Failed to save " + ShortShownName(GetFileNamePart(request.m_strFileName)) + ": " + text;
      // A picture with a palette becomes a JPEG only through the option's
      // conversion: the user is told where to allow it.
      if (result == IMAGEIO_BAD_COLOR_MODE && GetImageFormat(request.m_strFileName) == IMAGE_FORMAT_JPEG &&
          !options.jpeg.nColorConversion)
        message += " To save a picture with a color palette as JPEG, tick \"Automatic color conversion when saving "
                   "color indexed images\" in Preferences > Export Options > JPEG....";
      ReportMessage(MESSAGE_ERROR, message);
    }
    return false;
  }
  return true;
}

bool CPictoravellDoc::OnSaveDocument(const wxString& path) {
  if (!wxDocument::OnSaveDocument(path)) return false;
  // The document's file now holds the whole of what the document has.
  m_bReadInPart = false;
  // Every step now brings back a state that differs from the file.
  MarkHistoryModified();
  if (g_pRecentFileList) g_pRecentFileList->Add(PathFromWx(path));
  return true;
}

bool CPictoravellDoc::AskSavePath(std::string& path, const std::string& caption) {
  if (Prompts().savePath) return Prompts().savePath(path);
  const std::string current = PathFromWx(GetFilename());
  const std::string title = GetFileTitlePart(current);
  // The dialog's name field shows the name; the user types the new one
  // (what is left of the shown name keeps the file's bytes). The file's own
  // name is proposed as it is ("IMG_0001.JPG", "pic.jpeg") while the type
  // shown is its own; another type puts its extension in place.
  std::string name = title.empty() ? std::string("untitled") : title;
  if (!title.empty() && GetImageFormat(GetFileNamePart(current)) != IMAGE_FORMAT_UNKNOWN)
    name = GetFileNamePart(current);
  // The image file dialog adds the chosen format's extension and asks about
  // replacing the file under its final name, naming the folder unless it is
  // the document's own. The document's own name is proposed in its own
  // folder, so that Return means the document's file and not one of the same
  // name in the folder saved to last; an untitled document starts in the
  // remembered folder.
  const std::string own = DocumentFolder(this);
  std::vector<std::string> paths;
  if (!RunImageFileDialog(paths, false, own, GetImageFormat(GetFileNamePart(current)), caption, false, name, own) ||
      paths.empty())
    return false;
  path = paths.front();
  return true;
}

CPictoravellDoc::READ_IN_PART_ANSWER CPictoravellDoc::AskReplaceReadInPart() const {
  const std::string name = ShortShownName(GetFileNamePart(PathFromWx(GetFilename())));
  wxMessageDialog box(DialogParent(),
                      wxString::FromUTF8(name + " was read only in part, so the picture lacks what could not be read. "
                                                "Replacing the file with it loses the rest of the original picture "
                                                "for good.\n\nReplace the file, or save the picture under another "
                                                "name with Save As?"),
                      "Pictoravell", wxYES_NO | wxCANCEL | wxICON_WARNING | wxCENTRE);
  box.SetYesNoCancelLabels("&Replace", "Save &As...", "Cancel");
  switch (box.ShowModal()) {
    case wxID_YES: return REPLACE_FILE;
    case wxID_NO: return SAVE_ELSEWHERE;
    default: return CANCEL_SAVE;
  }
}

bool CPictoravellDoc::Save() {
  // A whole file, nothing to write, or no file yet (Save As asks for one).
  if (!m_bReadInPart || !IsModified() || !GetDocumentSaved()) return wxDocument::Save();
  switch (AskReplaceReadInPart()) {
    case REPLACE_FILE: return wxDocument::Save();
    case SAVE_ELSEWHERE: return SaveAs();
    default: return false;
  }
}

bool CPictoravellDoc::WriteLandsOnReadInPart(const std::string& path) const {
  if (!m_bReadInPart || !GetDocumentSaved()) return false;
  const std::string own = PathFromWx(GetFilename());
  GIF_SAVE_OPTIONS gif;
  ReadGifSaveOptions(gif);
  for (const std::string& name : ImageFileOutputNames(path, GetFrameCount(), gif.nSaveSingleImage != 0)) {
    std::error_code error;
    if (std::filesystem::equivalent(name, own, error)) return true;
  }
  return false;
}

bool CPictoravellDoc::AskWritePath(std::string& path, const std::string& caption) {
  for (;;) {
    if (!AskSavePath(path, caption) || path.empty()) return false;
    // A write onto the file the document was read from in part asks as Save does.
    if (!WriteLandsOnReadInPart(path)) return true;
    const READ_IN_PART_ANSWER answer = AskReplaceReadInPart();
    if (answer == CANCEL_SAVE) return false;
    if (answer == REPLACE_FILE) return true;
  }
}

bool CPictoravellDoc::SaveAs() {
  std::string path;
  if (!AskWritePath(path, "Save As")) return false;
  if (!OnSaveDocument(PathToWx(path))) return false;
  SetTitle(wxString::FromUTF8(FileTitle(path)));
  SetFilename(PathToWx(path), true);
  return true;
}

bool CPictoravellDoc::SaveCopyAs(const std::string& path) {
  const bool ontoReadInPart = WriteLandsOnReadInPart(path);
  if (!DoSaveDocument(PathToWx(path))) return false;
  // The rest of the original picture is gone: a later Save has nothing more to lose.
  if (ontoReadInPart) m_bReadInPart = false;
  return true;
}

// --- the commands --------------------------------------------------------------

void CPictoravellDoc::OnFileClose() {
  if (wxDocManager* manager = GetDocumentManager()) manager->CloseDocument(this);
}

void CPictoravellDoc::OnFileSave() { Save(); }

void CPictoravellDoc::OnFileSaveAs() { SaveAs(); }

void CPictoravellDoc::OnFileSaveCopyAs() {
  std::string path;
  if (AskWritePath(path, "Save a Copy As")) SaveCopyAs(path);
}
