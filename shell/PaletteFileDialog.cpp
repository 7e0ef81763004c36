#include "shell/PaletteFileDialog.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include <unistd.h>

#include <cerrno>

#include "base/MessageReport.h"
#include "base/Profile.h"
#include "base/RegularFile.h"
#include "base/ResultText.h"
#include "formats/PaletteFile.h"
#include "base/ShownName.h"
#include "platform/PathFunctions.h"
#include "shell/ImageFileDialog.h"
#include "shell/PathText.h"

namespace {

const char kSection[] = "Color Palette";

}  // namespace

std::string PaletteFileFilter(bool load) {
  std::string filter = "Windows Palette (*.PAL)|" + FilterPatterns({"pal"});
  if (load) filter += "|All Files (*.*)|*";
  return filter;
}

bool RunPaletteFileDialog(std::string& path, bool load, wxWindow* parent) {
  const char* key = load ? "Load Directory" : "Save Directory";
  const char* title = load ? "Load Palette" : "Save Palette";
  std::string name = "untitled";  // the proposed name's bytes
  for (;;) {
    // The dialog's own folder; before it has one (or when it is gone) the
    // other dialog's, so that a palette just saved is where Load looks.
    const char* otherKey = load ? "Save Directory" : "Load Directory";
    std::string stored = GetProfileString(kSection, key, "");
    if (!IsFolder(stored))
      stored = GetProfileString(kSection, otherKey, "");
    const std::string folder = ChooserStartFolder(stored);
    const long style = load ? wxFD_OPEN | wxFD_FILE_MUST_EXIST : wxFD_SAVE;
    wxFileDialog dialog(parent, title, ChooserFolderArgument(folder), ShownText(name),
                        wxString::FromUTF8(PaletteFileFilter(load)), style);
    StartChooserIn(dialog, folder);
    dialog.SetFilterIndex(0);
    if (dialog.ShowModal() != wxID_OK) return false;
    // The chooser's bytes: a folder whose path is not UTF-8 works too.
    std::vector<std::string> chosen;
    if (!TakeChosenPaths(dialog, chosen)) return false;
    // A name handed back as it was shown is the proposed name.
    const std::string chosenName = load ? GetFileNamePart(chosen.front())
                                        : MergeTypedName(name, GetFileNamePart(chosen.front()));
    std::string result = GetFolderPart(chosen.front()) + chosenName;
    WriteProfileString(kSection, key, GetFolderPart(result));
    Profile().Flush();
    if (!load) {
      // The file gets the extension when its name lacks it; the replace
      // question is about that final name, and No shows the dialog again.
      if (!EndsWithNoCase(result, ".pal")) result += EndsWithNoCase(result, ".") ? "pal" : ".pal";
      // A palette is no document's file: the question always names the folder.
      if (PathExists(result) && !AskReplaceExistingFile(parent, result, title, std::string())) {
        name = chosenName;
        continue;
      }
    }
    path = result;
    return true;
  }
}

bool LoadPaletteFileWithDialog(int* count, RGBQUAD* entries, wxWindow* parent) {
  std::string path;
  if (!RunPaletteFileDialog(path, true, parent)) return false;
  if (LoadPaletteFile(count, entries, path)) return true;
  // The system's cause when it will not open the file, else its contents.
  std::string cause;
  if (const int fd = OpenRegularFile(path.c_str()); fd < 0) {
    cause = GetSystemErrorText(errno) + ".";
  } else {
    ::close(fd);
    cause = "it holds no palette colours (not a palette file, or a damaged one).";
  }
  ReportMessage(MESSAGE_ERROR, "Failed to open " + ShortShownName(GetFileNamePart(path)) +
                                   ": " + cause);
  return false;
}

bool SavePaletteFileWithDialog(const RGBQUAD* entries, int count, wxWindow* parent) {
  std::string path;
  if (!RunPaletteFileDialog(path, false, parent)) return false;
  errno = 0;
  if (SavePaletteFile(entries, count, path)) return true;
  const int error = errno;
  ReportMessage(MESSAGE_ERROR, "Failed to save " + ShortShownName(GetFileNamePart(path)) +
                                   ": " + GetSystemErrorText(error) + ".");
  return false;
}
