#pragma once
// CImageConverter: the one-file conversion job behind batch processing,
// e-mail, web publishing and the HTML album. A caller sets the job up once
// with the setters and then hands it one source file at a time: the job
// composes the output path (title, serial, folder, format), loads the source,
// resizes, rotates and converts the colour mode of every frame, writes the
// result without ever replacing an existing file and, when asked, sends the
// source to the Trash - only once the new file is safely on disk.
//
// Window-free: it reports through ReportMessage and the status stack and polls
// the callbacks it is given. Each file runs in two halves: PrepareFile (load,
// resize, rotate, colour mode; touches nothing but the request it is given and
// may run on any thread) and SaveFile (write, recycle; user-interface thread).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "formats/ImageFile.h"
#include "formats/OutputFormats.h"
#include "formats/SaveOptions.h"
#include "base/JobCallbacks.h"
#include "imaging/ImageTypes.h"
#include "output/core/SharingCommon.h"

// The output format indexes, as the batch list shows them and scripts store
// them: 0 keeps the source's format, 1.. are the format table's output choices
// in order (OutputFormatChoices: BMP, DIB, GIF, PCX, PICT, TIFF, JPEG, PNG, TGA).
int OutputFormatCount();
// "Keep Original Format", "Windows Bitmap (*.BMP)", ...; empty out of range.
std::string OutputFormatText(int index);
// The format of an index; UNKNOWN for 0 and out of range.
IMAGE_FORMAT OutputFormatOf(int index);
// The first index of a format (BMP gives the .bmp one); 0 when it has none.
int OutputFormatIndex(int format);
// Colour modes 0..4: "Keep Original Color Mode", "Bitmap", "Indexed Color", ...
constexpr int kColorModeCount = 5;
extern const char* const kColorModeTexts[kColorModeCount];

enum CONVERTER_RESIZE { RESIZE_NONE = 0, RESIZE_LIMIT = 1, RESIZE_FIXED = 2, RESIZE_PERCENT = 3 };
enum CONVERTER_COLOR_MODE { CM_KEEP = 0, CM_BITMAP = 1, CM_INDEXED = 2, CM_GRAYSCALE = 3, CM_RGB = 4 };
enum CONVERTER_PALETTE { PAL_WINDOWS16 = 0, PAL_WINDOWS256 = 1, PAL_WEB = 2, PAL_ADAPTIVE = 3, PAL_FILE = 4 };

// The canvas size a resize mode gives a w x h canvas (mode 1 limit, 2 fixed,
// 3 percent; width/height below 0 (mode 1) or below 1 (mode 2) are not
// given). Integer arithmetic, exact in 64 bits. Returns false when the result
// has a side outside 1..32767 (nothing can be written then).
bool ComputeTargetSize(int mode, int width, int height, int percent, int w, int h, int* outWidth, int* outHeight);

// The output format index a source keeps (BMP and DIB sources give the .bmp
// one); 0 for formats without an index (PCD, unknown).
int FormatIndexFromFile(const std::string& path);

// A typed file title that stays inside its folder: not empty, no '/', no
// control character, not "." or "..".
bool IsValidFileTitle(const std::string& title);

class CImageConverter {
 public:
  CImageConverter() = default;
  CImageConverter(const CImageConverter&) = delete;
  CImageConverter& operator=(const CImageConverter&) = delete;
  virtual ~CImageConverter();

  void SetOutputFormat(int index) { m_nFormat = index; }
  // The writers' records for a JPEG or GIF output index (other outputs of
  // those formats take the stored export options); their comment option is
  // the job's.
  void SetJpegOptions(const JPEG_SAVE_OPTIONS& options) { m_jpeg = options; }
  void SetGifOptions(const GIF_SAVE_OPTIONS& options) { m_gif = options; }
  void SetCommentOption(int option) { m_nCommentOption = option < 0 ? 0 : option > 2 ? 2 : option; }
  void SetColorMode(int mode) { m_nColorMode = mode; }
  void SetDither(bool dither) { m_bDither = dither; }
  void SetPalette(int option, int colors, const char* paletteFile);
  void SetMaxSize(int width, int height) { SetResize(RESIZE_LIMIT, width, height); }
  void SetFixedSize(int width, int height) { SetResize(RESIZE_FIXED, width, height); }
  void SetScale(int percent) {
    m_nResizeMode = RESIZE_PERCENT;
    m_nScalePercent = percent;
  }
  // 1 turns 90 degrees clockwise, 2 by 180, 3 by 90 counter-clockwise, else none.
  void SetRotation(int option) { m_nRotation = option == 1 ? 90 : option == 2 ? 180 : option == 3 ? 270 : 0; }
  void SetRecycleSource(bool recycle) { m_bRecycleSource = recycle; }
  void SetCallbacks(PROGRESSPROC progress, CANCELPROC cancel) {
    m_pfnProgress = progress;
    m_pfnCancel = cancel;
  }
  void SetOutputFolder(const char* folder) { m_strOutputFolder = folder ? folder : ""; }
  // Empties the title; a non-null title is stored with its digits (a null one
  // leaves the digits as they were).
  void SetFileTitle(const char* title, int digits);
  // File names in the output folder that the job keeps for files of its own
  // (an index page written after the pictures): a result never takes one,
  // and is numbered instead as for a name that is taken.
  void SetReservedNames(std::vector<std::string> names) { m_reservedNames = std::move(names); }
  // Each picture gives one file, under its own name: a file of several
  // frames keeps them all only where its output format holds them in one
  // file (a GIF, which then never takes the stored "one file per frame"
  // option); any other output gives the first frame alone (a TIFF's first
  // page, as its thumbnail shows it), and the others are not read. Without
  // it, every frame is written (one file per frame where the format holds
  // one), as a batch does.
  void SetOneFilePerPicture(bool one) { m_bOneFilePerPicture = one; }
  // What the job does with a picture, for the words telling that only the
  // first page of a file of pages went ("NAME: only page 1 of N is " and
  // these words): "sent" by e-mail, "published" to the web, "in the album";
  // "written" unless said.
  void SetFirstPageWords(std::string words) { m_strFirstPageWords = std::move(words); }
  // Output names that every way a shared picture travels carries whole
  // (CarriedFileTitle in output/core/SharingCommon.h): the job's title, or
  // else the source's own, in its carried form, the serial after it. A
  // title of any bytes is then valid (CheckFileTitle passes).
  void SetCarriedNames(CarriedRoute route) {
    m_bCarriedNames = true;
    m_carriedRoute = route;
  }
  // Whether a source is read for its first frame only (the rule above).
  bool ReadsFirstFrameOnly(const std::string& source) const;

  // Converts one file. serial < 0 appends no serial number. A file of
  // several pages of which only the first is written (see above) is told:
  // "NAME: only page 1 of N is written" (see SetFirstPageWords). On success
  // outputPath holds the file written and width/height (optional) the canvas
  // size of the result; on failure neither is meaningful.
  bool ProcessFile(const char* source, std::string& outputPath, int serial, int* width, int* height);
  bool ConvertTo(const char* source, std::string& outputPath, int serial) {
    return ProcessFile(source, outputPath, serial, nullptr, nullptr);
  }
  bool Convert(const char* source, int serial) {
    std::string path;
    return ConvertTo(source, path, serial);
  }

  // The path a source is written to before any renumbering (step of
  // ProcessFile): folder (the output folder, else the source's), name (title
  // with serial, else the source's title), extension of the output format
  // (of the source's format for index 0).
  std::string MakeOutputPath(const std::string& source, int serial) const;

  // One file's halves. PrepareFile reads nothing but the job's settings and
  // the source and writes only `request` and `colors` (the number of palette
  // colours it used, -1 when it loaded none), so it may run on another thread
  // with other callbacks; its messages go through ReportMessage.
  // `firstOfFrames` (optional) gets the frames the source holds when only
  // its first was read (ReadsFirstFrameOnly) and it holds more, else 0.
  bool PrepareFile(const std::string& source, CImageFileRequest& request, int* colors, CANCELPROC cancel,
                   PROGRESSPROC progress, int* firstOfFrames = nullptr) const;
  // Writes the prepared request to outputPath (never replacing a file: a taken
  // name becomes "name-1.ext"...), then recycles the source when asked. On
  // success outputPath holds the name written. Every page is encoded before
  // any is named: a file that fails leaves none of its pages.
  bool SaveFile(const std::string& source, CImageFileRequest& request, std::string& outputPath);

  // SaveFile in two halves, for a run that writes on worker threads. What
  // the writers take from the settings is read once, on the calling thread:
  struct WriteSettings {
    std::string signature;  // the personal signature, not yet expanded
    GIF_SAVE_OPTIONS storedGif;
    JPEG_SAVE_OPTIONS storedJpeg;
    RGBQUAD background{};
  };
  WriteSettings ReadWriteSettings() const;
  // Encodes the prepared request for outputPath (MakeOutputPath's) into
  // temporary files; any thread, polling `cancel`. The caller may drop the
  // request's pixels afterwards.
  void EncodeFile(CImageFileRequest& request, const std::string& outputPath, const WriteSettings& settings,
                  CEncodedImageWrite& encoded, CANCELPROC cancel, PROGRESSPROC progress) const;
  // Names the encoded files, reports and recycles the source as SaveFile
  // does, on the calling thread in list order. On success outputPath holds
  // the name written.
  bool CommitFile(const std::string& source, CEncodedImageWrite& encoded, std::string& outputPath);

  // false, with a message, when the file title would leave its folder.
  bool CheckFileTitle() const;

  // Makes the output folder (with the folders above it) when it does not
  // exist; nothing to do without one. False, with `why` ("The output folder
  // /x/y cannot be made: no permission."), when it cannot be made or is no
  // folder.
  bool PrepareOutputFolder(std::string& why) const;

  // The last file written (ProcessFile, SaveFile, CommitFile) was read only
  // in part: what could be read was written, with a warning, and its source
  // was kept even when recycling was asked. GetSourceReadInPart says why.
  bool WasSourceIncomplete() const { return m_sourceReadInPart; }
  const CReadInPart& GetSourceReadInPart() const { return m_sourceReadInPart; }
  // The last file written was to send its source to the Trash, which could
  // not be done: the source is kept beside it (reported with the cause).
  bool WasSourceKept() const { return m_bSourceKept; }

  // The frames of the last file converted (kept until the next file).
  const CImageFileRequest& GetRequest() const { return m_request; }

  // The settings, as the setters left them.
  int m_nFormat = 0;
  JPEG_SAVE_OPTIONS m_jpeg{.nQuality = 100, .nColorConversion = 1};
  GIF_SAVE_OPTIONS m_gif;
  int m_nCommentOption = 0;
  int m_nColorMode = 0;
  int m_nPaletteOption = 3;
  int m_nColors = 256;
  std::string m_strPaletteFile;
  bool m_bDither = true;
  int m_nResizeMode = 0;
  int m_nResizeWidth = -1;
  int m_nResizeHeight = -1;
  int m_nScalePercent = 100;
  int m_nRotation = 0;
  std::string m_strOutputFolder;
  std::string m_strFileTitle;
  int m_nDigits = 1;
  std::vector<std::string> m_reservedNames;
  bool m_bOneFilePerPicture = false;
  std::string m_strFirstPageWords = "written";
  bool m_bCarriedNames = false;
  CarriedRoute m_carriedRoute = CarriedRoute::Mail;
  bool m_bRecycleSource = false;
  PROGRESSPROC m_pfnProgress = nullptr;
  CANCELPROC m_pfnCancel = nullptr;

 private:
  void SetResize(int mode, int width, int height) {
    m_nResizeMode = mode;
    m_nResizeWidth = width;
    m_nResizeHeight = height;
  }
  // The output path itself, or with reserved names set and the path's name
  // reserved or taken, the first free numbered one ("name-1.ext"...) that is
  // not reserved; empty (reported) when none is left.
  std::string AvoidReservedName(const std::string& path) const;
  bool LoadSource(const std::string& source, CImageFileRequest& request, CANCELPROC cancel, PROGRESSPROC progress,
                  int* firstOfFrames) const;
  bool ResizeFrames(CImageFileRequest& request) const;
  void RotateFrames(CImageFileRequest& request) const;
  // The writer records SaveFile passes for an output of `format` (null for
  // formats without one).
  void ChooseWriterOptions(int format, const WriteSettings& settings, GIF_SAVE_OPTIONS& gif,
                           JPEG_SAVE_OPTIONS& jpeg, const GIF_SAVE_OPTIONS*& gifOptions,
                           const JPEG_SAVE_OPTIONS*& jpegOptions) const;
  // After a write: moves the source to the Trash when asked, the result's
  // first file (`first`) taking the source's name (`wanted`) when it was to
  // replace it.
  void RecycleSource(const std::string& source, const std::string& wanted, const std::string& first,
                     std::string& outputPath);
  bool ConvertColorMode(CImageFileRequest& request, int* colors, CANCELPROC cancel, PROGRESSPROC progress) const;

  // The warning for a source read only in part; whether it is.
  bool NoteIncompleteSource(const CReadInPart& incomplete, const std::string& source, const std::string& written);

  CImageFileRequest m_request;
  CReadInPart m_sourceReadInPart;
  bool m_bSourceKept = false;
};
