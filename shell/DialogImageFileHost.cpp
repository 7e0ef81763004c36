/*
 * Passes the host's requests to choose a file or set GIF and JPEG save options on to the shared
 * image dialogs.
 */
#include "shell/DialogImageFileHost.h"

#include <vector>

#include "formats/ImageFormats.h"
#include "shell/ExportOptions.h"
#include "shell/ImageFileDialog.h"

// Only the first chosen path is used; cancelling or choosing nothing returns false and leaves path
// unchanged.
bool CDialogImageFileHost::RunImageFileDialog(bool save, std::string& path) {
  std::vector<std::string> paths;
  if (!::RunImageFileDialog(paths, !save, std::string(), IMAGE_FORMAT_UNKNOWN, save ? "Save As" : "Open File", false) ||
      paths.empty())
    return false;
  path = paths.front();
  return true;
}

bool CDialogImageFileHost::GetGifSaveOptions(GIF_SAVE_OPTIONS& options) {
  return ::GetGifSaveOptions(&options, false);
}

bool CDialogImageFileHost::GetJpegSaveOptions(JPEG_SAVE_OPTIONS& options, const CRasterImage* preview) {
  return ::GetJpegSaveOptions(&options, preview, false);
}
