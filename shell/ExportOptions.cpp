/*
 * Both functions read the stored options and flag, run the dialog only when defaults are off or it
 * is forced, then clamp, store and flush its result before copying it out; a cancel returns false
 * with `options` untouched.
 */
#include "shell/ExportOptions.h"

#include "base/Profile.h"

bool GetGifSaveOptions(GIF_SAVE_OPTIONS* options, bool forceDialog) {
  GIF_SAVE_OPTIONS stored;
  ReadGifSaveOptions(stored);
  bool useDefault = ReadGifUseDefault();
  if (!useDefault || forceDialog) {
    if (!RunGifExportDialog(nullptr, stored, useDefault)) return false;
    // Clamped before the write, so the file and the caller get the same values.
    stored = ClampGifSaveOptions(stored);
    WriteGifSaveOptions(stored, useDefault);
    Profile().Flush();
  }
  if (options) *options = stored;
  return true;
}

bool GetJpegSaveOptions(JPEG_SAVE_OPTIONS* options, const CRasterImage* image, bool forceDialog) {
  JPEG_SAVE_OPTIONS stored;
  ReadJpegSaveOptions(stored);
  bool useDefault = ReadJpegUseDefault();
  if (!useDefault || forceDialog) {
    if (!RunJpegOptionsDialog(nullptr, stored, useDefault, image)) return false;
    stored = ClampJpegSaveOptions(stored);
    WriteJpegSaveOptions(stored, useDefault);
    Profile().Flush();
  }
  if (options) *options = stored;
  return true;
}
