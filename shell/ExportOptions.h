#pragma once
// The GIF and JPEG export options: the functions that fill a writer's record
// from the settings ("GIF export", "JPEG export"), showing the options dialog
// first unless its "Use these as defaults and do not ask me again" box was
// ticked, and the two dialogs.
//
// GetGifSaveOptions / GetJpegSaveOptions return false when the dialog was
// cancelled: the caller then writes nothing.

#include "formats/SaveOptions.h"

class CRasterImage;
class wxWindow;

// Runs the GIF Export Options dialog on the writer's own record and the
// section's "Use Default" value. OK copies both out and returns true; Cancel
// changes nothing.
bool RunGifExportDialog(wxWindow* parent, GIF_SAVE_OPTIONS& options, bool& useDefault);
// Runs the JPEG options dialog the same way, previewing `image` (may be null)
// compressed with the chosen settings.
bool RunJpegOptionsDialog(wxWindow* parent, JPEG_SAVE_OPTIONS& options, bool& useDefault, const CRasterImage* image);

// Fills `options` (may be null) from "GIF export"; the dialog runs first when
// "Use Default" is 0 or `forceDialog` is set, and its OK stores all values.
bool GetGifSaveOptions(GIF_SAVE_OPTIONS* options, bool forceDialog);
// The same for "JPEG export", the dialog previewing `image` (may be null).
bool GetJpegSaveOptions(JPEG_SAVE_OPTIONS* options, const CRasterImage* image, bool forceDialog);

// The control ids of the two dialogs.
namespace export_ids {
constexpr int kGifTemplate = 132;
constexpr int kJpegTemplate = 131;
constexpr int kUseDefault = 1005;
constexpr int kQualitySlider = 1006;
constexpr int kProgressive = 1008;
constexpr int kInterlace = 1016;
constexpr int kColorConversion = 1038;
constexpr int kGif87a = 1089;
constexpr int kGif89a = 1090;
constexpr int kSingleImage = 1091;
constexpr int kPreview = 1165;
constexpr int kWarningPicture = 1266;
constexpr int kNoComment = 1283;
constexpr int kKeepComments = 1284;
constexpr int kSignature = 1285;
constexpr int kEditSignature = 1286;
constexpr int kQualitySpin = 1287;
constexpr int kQualityEdit = 1288;
constexpr int kFileSize = 1289;
constexpr int kDownloadTime = 1290;
constexpr int kWarningText = 1291;
constexpr int kBlinkTimer = 1001;
}  // namespace export_ids
