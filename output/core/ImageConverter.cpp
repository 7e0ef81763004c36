/*
 * Converts image files one at a time: ProcessFile names the output (MakeOutputPath, then
 * AvoidReservedName), PrepareFile loads the source and resizes, rotates and converts its colour
 * mode in that order, and SaveFile encodes the whole result before CommitFile writes it and may
 * move the source to the Trash. The output format is an index into a table whose entry 0 means
 * "keep the source's format" and carries no format of its own. Each ProcessFile call resets the
 * shared m_request and m_sourceReadInPart, and CommitFile also resets m_bSourceKept, so these
 * describe only the last file processed. m_nColors is overwritten by the size of a loaded palette.
 */
#include "output/core/ImageConverter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <new>

#include "formats/ImageFileHost.h"
#include "formats/PaletteFile.h"
#include "formats/PersonalSignature.h"
#include "formats/SaveOptions.h"
#include "formats/ToldImageRead.h"
#include "imaging/ColorConversion.h"
#include "base/ImageGeometry.h"
#include "base/MessageReport.h"
#include "base/MessageSubject.h"
#include "base/ResultText.h"
#include "base/ShownName.h"
#include "imaging/Quantizer.h"
#include "imaging/Resample.h"
#include "imaging/Rotate.h"
#include "formats/BuiltinPalettes.h"
#include "imaging/StandardPalettes.h"
#include "base/StatusStack.h"
#include "output/core/SharingCommon.h"
#include "platform/PathFunctions.h"

const char* const kColorModeTexts[kColorModeCount] = {"Keep Original Color Mode", "Bitmap", "Indexed Color",
                                                      "Grayscale", "RGB Full Color"};

namespace {

// Index 0 and then the table's choices.
const std::vector<OUTPUT_FORMAT_CHOICE>& OutputChoices() {
  // Built once, on the first call; entry 0 has an empty extension and IMAGE_FORMAT_UNKNOWN, so the
  // table's real choices start at index 1.
  static const std::vector<OUTPUT_FORMAT_CHOICE> choices = [] {
    std::vector<OUTPUT_FORMAT_CHOICE> list{{IMAGE_FORMAT_UNKNOWN, "", "Keep Original Format"}};
    for (auto& choice : OutputFormatChoices()) list.push_back(std::move(choice));
    return list;
  }();
  return choices;
}

// The largest value an int16_t holds; the request's width and height are stored through int16_t
// casts, so no side may exceed it.
constexpr int kMaxSide = 32767;

const char kBadTitleText[] = "The output file name is not valid: ";
const char kBadPaletteText[] = "Cannot load the palette file (it is missing or holds no colors): ";

// The precision in "%.*d" pads the serial with zeros to at least `digits` digits: title "img",
// digits 3, serial 7 gives "img007", and serial 12345 gives "img12345". Clamping digits to 32
// keeps the text within the 48-byte buffer.
std::string FormatSerialName(const std::string& title, int digits, int serial) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.*d", std::clamp(digits, 0, 32), serial);
  return title + buffer;
}

}  // namespace

// Works in int64_t so products such as a*h cannot overflow int. A negative width or height in
// RESIZE_LIMIT means that side is unlimited, and the limit only ever shrinks. Example: an 800x600
// picture with a 400x400 limit gives 400x300; RESIZE_PERCENT 50 gives the same size. Returns true
// only when both sides land in 1..kMaxSide.
bool ComputeTargetSize(int mode, int width, int height, int percent, int w, int h, int* outWidth, int* outHeight) {
  int64_t W = w, H = h;
  switch (mode) {
    case RESIZE_LIMIT: {
      const int64_t a = width < 0 ? w : width;
      const int64_t b = height < 0 ? h : height;
      if (a < w || b < h) {
        // Cross-multiplying compares a/w with b/h without division: the tighter ratio sets its
        // side exactly, and the other side follows the aspect. For 800x600 in 400x400, 400*600 <
        // 400*800, so the width is fixed at 400.
        if (a * h < b * w) {
          W = a;
          H = w > 0 ? a * h / w : 0;
        } else {
          W = h > 0 ? b * w / h : 0;
          H = b;
        }
      }
      break;
    }
    case RESIZE_FIXED:
      if (width > 0 && height > 0) {
        W = width;
        H = height;
      } else if (width > 0) {
        W = width;
        // A single fixed side scales the other in proportion: width 200 for an 800x600 picture
        // gives a height of 150. With neither side positive, the size stays w x h.
        H = w > 0 ? int64_t{width} * h / w : 0;
      } else if (height > 0) {
        H = height;
        W = h > 0 ? int64_t{height} * w / h : 0;
      }
      break;
    case RESIZE_PERCENT:
      W = int64_t{w} * percent / 100;
      H = int64_t{h} * percent / 100;
      break;
    default: break;
  }
  // The outputs are clamped rather than truncated, so an out-of-range size can still be shown in
  // the caller's message even when false is returned.
  if (outWidth) *outWidth = static_cast<int>(std::clamp<int64_t>(W, INT32_MIN, INT32_MAX));
  if (outHeight) *outHeight = static_cast<int>(std::clamp<int64_t>(H, INT32_MIN, INT32_MAX));
  return W >= 1 && H >= 1 && W <= kMaxSide && H <= kMaxSide;
}

int OutputFormatCount() { return static_cast<int>(OutputChoices().size()); }

std::string OutputFormatText(int index) {
  return index >= 0 && index < OutputFormatCount() ? OutputChoices()[static_cast<size_t>(index)].text : std::string();
}

// Index 0 and out-of-range indexes both give IMAGE_FORMAT_UNKNOWN; only entries 1 and up name a
// format.
IMAGE_FORMAT OutputFormatOf(int index) {
  return index > 0 && index < OutputFormatCount() ? OutputChoices()[static_cast<size_t>(index)].format
                                                   : IMAGE_FORMAT_UNKNOWN;
}

// The search starts at 1, so a format missing from the table, or an unknown one, maps to 0, "Keep
// Original Format".
int OutputFormatIndex(int format) {
  for (int k = 1; k < OutputFormatCount(); ++k)
    if (OutputChoices()[static_cast<size_t>(k)].format == format) return k;
  return 0;
}

int FormatIndexFromFile(const std::string& path) { return OutputFormatIndex(GetImageFormat(path)); }

// Rejects the empty title, "." and "..", '/', and control bytes including DEL; every other byte,
// non-ASCII included, is accepted as it stands.
bool IsValidFileTitle(const std::string& title) {
  if (title.empty() || title == "." || title == "..") return false;
  for (const char c : title) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || u < 0x20 || u == 0x7f) return false;
  }
  return true;
}

CImageConverter::~CImageConverter() = default;

void CImageConverter::SetPalette(int option, int colors, const char* paletteFile) {
  m_nPaletteOption = option;
  m_nColors = colors;
  // A null palette file name is stored as an empty string.
  m_strPaletteFile = paletteFile ? paletteFile : "";
}

// A null title clears the title and leaves m_nDigits as it was; digits are stored only together
// with a title.
void CImageConverter::SetFileTitle(const char* title, int digits) {
  m_strFileTitle.clear();
  if (title) {
    m_strFileTitle = title;
    m_nDigits = digits;
  }
}

// The folder is the source's own unless an output folder is set. The name is the source's title,
// the job's title with an optional serial, or a carried name. With carried names, the serial is
// kept whole and the title's byte budget shrinks by its length, though by no more than half of
// kCarriedTitleBytes.
std::string CImageConverter::MakeOutputPath(const std::string& source, int serial) const {
  std::string folder = GetFolderPart(source);
  std::string name = GetFileTitlePart(source);
  const int sourceIndex = FormatIndexFromFile(source);
  if (m_bCarriedNames) {
    // The serial stays whole: the title gives way to it.
    const std::string serialText =
        !m_strFileTitle.empty() && serial >= 0 && m_nDigits >= 1 ? FormatSerialName("", m_nDigits, serial) : "";
    name = CarriedFileTitle(m_strFileTitle.empty() ? name : m_strFileTitle,
                            kCarriedTitleBytes - std::min(serialText.size(), kCarriedTitleBytes / 2), m_carriedRoute) +
           serialText;
  } else if (!m_strFileTitle.empty()) {
    name = serial >= 0 && m_nDigits >= 1 ? FormatSerialName(m_strFileTitle, m_nDigits, serial) : m_strFileTitle;
  }
  if (!m_strOutputFolder.empty()) folder = m_strOutputFolder;
  // No folder at all (a bare source name) stays in the current folder rather
  // than going to the root.
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  // A valid m_nFormat is used directly. Format 0 takes the source's own index, and anything else
  // falls to index 0, whose extension is empty.
  const int index = m_nFormat > 0 && m_nFormat < OutputFormatCount() ? m_nFormat : m_nFormat == 0 ? sourceIndex : 0;
  path += name;
  path += '.';
  path += OutputChoices()[static_cast<size_t>(index)].extension;
  return path;
}

// Candidates are matched only by their file-name part, exactly, against m_reservedNames. An empty
// result means every numbered name was taken; this is reported, and ProcessFile then stops.
std::string CImageConverter::AvoidReservedName(const std::string& path) const {
  if (m_reservedNames.empty()) return path;
  // The writer still numbers on should the name be taken meanwhile.
  const std::string free = FirstFreeFileName(path, [this](const std::string& candidate) {
    return std::find(m_reservedNames.begin(), m_reservedNames.end(), GetFileNamePart(candidate)) !=
           m_reservedNames.end();
  });
  if (free.empty())
    ReportMessage(MESSAGE_ERROR,
                  "Failed to save " + ShortShownName(GetFileNamePart(path)) + ": every numbered name is taken.");
  return free;
}

bool CImageConverter::CheckFileTitle() const {
  // Carried names skip the check because MakeOutputPath builds them with CarriedFileTitle instead
  // of using the title as given.
  if (m_bCarriedNames || m_strFileTitle.empty() || IsValidFileTitle(m_strFileTitle)) return true;
  ReportMessage(MESSAGE_ERROR, kBadTitleText + m_strFileTitle);
  return false;
}

// With no output folder set, outputs go beside their sources and nothing needs preparing. A file
// already standing at the folder's path is refused, and a missing folder is made together with its
// parents. Errors from the filesystem queries read as "not there", so the method falls through to
// making the folder.
bool CImageConverter::PrepareOutputFolder(std::string& why) const {
  why.clear();
  if (m_strOutputFolder.empty()) return true;
  std::error_code ec;
  if (std::filesystem::is_directory(m_strOutputFolder, ec)) return true;
  if (std::filesystem::exists(m_strOutputFolder, ec)) {
    why = "The output folder " + m_strOutputFolder + " cannot be used: it is a file, not a folder.";
    return false;
  }
  const int error = MakeFolderWithParents(m_strOutputFolder);
  if (error == 0) return true;
  why = "The output folder " + m_strOutputFolder + " cannot be made: " + GetSystemErrorText(error) + ".";
  return false;
}

// Stores the source's partial-read state and returns true when the source was read only in part.
// CommitFile uses that result to leave the source in place.
bool CImageConverter::NoteIncompleteSource(const CReadInPart& incomplete, const std::string& source,
                                           const std::string& written) {
  m_sourceReadInPart = incomplete;
  if (!incomplete) return false;
  const std::string name = ShortShownName(GetFileNamePart(source));
  const std::string kept = ShortShownName(GetFileNamePart(written)) + " holds what could be read, and the original file is kept.";
  // A cause the reader named is said as it says it.
  ReportMessage(MESSAGE_WARNING, incomplete.GetCause().empty()
                                     ? name + " was read only in part (the file ends early or is damaged): " + kept
                                     : ReadInPartText(name, incomplete) + " " + kept);
  return true;
}

// The steps run in this order: title check, output name, preparation, then saving. Any exception
// from them makes the call return false without setting outputPath. The size returned is the
// request's size after resizing and rotation, not the source's.
bool CImageConverter::ProcessFile(const char* source, std::string& outputPath, int serial, int* width, int* height) {
  m_request = CImageFileRequest();
  m_sourceReadInPart = false;
  if (!source || !*source) return false;
  const std::string sourcePath = source;
  if (!CheckFileTitle()) return false;
  std::string path = AvoidReservedName(MakeOutputPath(sourcePath, serial));
  if (path.empty()) return false;
  CStatusScope status("Processing " + sourcePath);
  try {
    int colors = -1;
    int frames = 0;
    const bool prepared = PrepareFile(sourcePath, m_request, &colors, m_pfnCancel, m_pfnProgress, &frames);
    if (colors >= 0) m_nColors = colors;  // the loaded palette's size, also when it held none
    if (!prepared) return false;
    if (!SaveFile(sourcePath, m_request, path)) return false;
    // frames holds the source's frame count reported by the first-frame reader; it stays 0 when
    // the whole file was read.
    if (frames > 1)
      ReportMessage(MESSAGE_WARNING, ShortShownName(GetFileNamePart(sourcePath)) + ": only page 1 of " +
                                         std::to_string(frames) + " is " + m_strFirstPageWords);
  } catch (...) {
    return false;
  }
  outputPath = path;
  if (width) *width = m_request.m_nWidth;
  if (height) *height = m_request.m_nHeight;
  return true;
}

// Failures of the steps after loading are already reported inside them. Only std::bad_alloc is
// caught here, and other exceptions pass on to the caller.
bool CImageConverter::PrepareFile(const std::string& source, CImageFileRequest& request, int* colors, CANCELPROC cancel,
                                  PROGRESSPROC progress, int* firstOfFrames) const {
  request = CImageFileRequest();
  if (colors) *colors = -1;
  if (firstOfFrames) *firstOfFrames = 0;
  try {
    if (!LoadSource(source, request, cancel, progress, firstOfFrames)) return false;
    if (!ResizeFrames(request)) return false;
    RotateFrames(request);
    if (!ConvertColorMode(request, colors, cancel, progress)) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool CImageConverter::LoadSource(const std::string& source, CImageFileRequest& request, CANCELPROC cancel,
                                 PROGRESSPROC progress, int* firstOfFrames) const {
  if (source.empty()) return false;  // an empty name would open the file dialog
  request.m_strFileName = source;
  request.m_pfnCancel = cancel;
  request.m_pfnProgress = progress;
  // The read stops once the first frame is handed over.
  if (ReadsFirstFrameOnly(source))
    request.m_frameRead = [firstOfFrames](CAnimFrame&, int, int count, int, int) {
      if (firstOfFrames) *firstOfFrames = count;
      return false;
    };
  // A source read only in part is told once its result is written, naming both.
  return ReadImageFileTelling(&request, ShortShownName(GetFileNamePart(source)), kReadFailedText, {}, false) ==
         IMAGEIO_OK;
}

// Only one-file-per-picture jobs whose output is not GIF read just the first frame. With m_nFormat
// at 0, the source's own format decides, so a GIF kept as GIF keeps all its frames.
bool CImageConverter::ReadsFirstFrameOnly(const std::string& source) const {
  if (!m_bOneFilePerPicture) return false;
  const int index = m_nFormat > 0 ? m_nFormat : FormatIndexFromFile(source);
  return OutputFormatOf(index) != IMAGE_FORMAT_GIF;
}

namespace {

// Resizes the frames from a canvas of w x h by the job's resize settings;
// false, with the failure said, when the size is out of range or the frames
// cannot be scaled. W x H: the new canvas.
bool ResizeCanvas(CAnimFrame* frames, int count, int w, int h, int mode, int width, int height, int percent,
                  const std::string& name, int& W, int& H) {
  // The failure message shows the computed size, which is why ComputeTargetSize fills its outputs
  // even when it fails.
  if (!ComputeTargetSize(mode, width, height, percent, w, h, &W, &H)) {
    ReportMessage(MESSAGE_ERROR, "Cannot resize " + name + " (" + std::to_string(w) + "x" + std::to_string(h) +
                                     "): the new size " + std::to_string(W) + "x" + std::to_string(H) +
                                     " is outside 1 to " + std::to_string(kMaxSide) + " pixels a side.");
    return false;
  }
  if (W == w && H == h) return true;
  // ShrinkFrames is used only when both sides get smaller: 800x600 to 400x300 shrinks, while
  // 800x600 to 1000x300 goes through ScaleFrames.
  const int code = W < w && H < h ? ShrinkFrames(frames, count, w, h, W, H) : ScaleFrames(frames, count, w, h, W, H, 4);
  if (code != IMAGEIO_OK) {
    const char* text = GetResultText(code);
    ReportMessage(MESSAGE_ERROR, "Cannot resize " + name + " to " + std::to_string(W) + "x" + std::to_string(H) +
                                     (text && *text ? std::string(": ") + text : std::string()));
    return false;
  }
  return true;
}

}  // namespace

// Frames without the m_bPage flag share one canvas and are resized together. Pages are each
// resized from their own shown rectangle, and the canvas then takes the first page's new size.
bool CImageConverter::ResizeFrames(CImageFileRequest& request) const {
  if (m_nResizeMode == RESIZE_NONE) return true;
  const std::string name = ShortShownName(GetFileNamePart(request.m_strFileName));
  int W = 0, H = 0;
  const int count = request.GetFrameCount();
  if (std::none_of(request.m_frames.begin(), request.m_frames.end(), [](const CAnimFrame& f) { return f.m_bPage; })) {
    if (!ResizeCanvas(request.m_frames.data(), count, request.m_nWidth, request.m_nHeight, m_nResizeMode,
                      m_nResizeWidth, m_nResizeHeight, m_nScalePercent, name, W, H))
      return false;
  } else {
    // Each page is resized from its own size, as a picture of its own; the
    // canvas follows the first.
    for (int i = 0; i < count; ++i) {
      CAnimFrame& frame = request.m_frames[static_cast<size_t>(i)];
      const Rect page = GetShownCanvas(frame, request.m_nWidth, request.m_nHeight);
      if (frame.IsEmpty() || page.IsEmpty()) continue;
      // Makes the frame's offsets relative to its page, so the page is resized as if it started at
      // 0,0.
      frame.m_nLeft = static_cast<int16_t>(frame.m_nLeft - page.left);
      frame.m_nTop = static_cast<int16_t>(frame.m_nTop - page.top);
      int w = 0, h = 0;
      if (!ResizeCanvas(&frame, 1, page.Width(), page.Height(), m_nResizeMode, m_nResizeWidth, m_nResizeHeight,
                        m_nScalePercent, name, w, h))
        return false;
      if (i == 0) {
        W = w;
        H = h;
      }
    }
    // When the first page was empty and skipped, W and H are still 0, and the canvas size is left
    // unchanged.
    if (W <= 0 || H <= 0) return true;
  }
  request.m_nWidth = static_cast<int16_t>(W);
  request.m_nHeight = static_cast<int16_t>(H);
  return true;
}

// Only 90 and 270 swap the canvas sides. dx and dy shift each turned frame so that its centre
// keeps its place. Example: a 400x300 canvas turned 90 becomes 300x400 with dx -50 and dy 50. A
// full-canvas frame at 0,0 then gets left -50+200-150 = 0 and top 50+150-200 = 0.
void CImageConverter::RotateFrames(CImageFileRequest& request) const {
  if (m_nRotation == 0) return;
  int dx = 0, dy = 0;
  if (m_nRotation == 90 || m_nRotation == 270) {
    const int oldWidth = request.m_nWidth, oldHeight = request.m_nHeight;
    request.m_nWidth = static_cast<int16_t>(oldHeight);
    request.m_nHeight = static_cast<int16_t>(oldWidth);
    dx = (oldHeight - oldWidth) / 2;
    dy = -dx;
  }
  for (CAnimFrame& frame : request.m_frames) {
    if (frame.m_image.IsEmpty()) continue;
    CRasterImage turned = RotateImage(frame.m_image, m_nRotation);
    if (turned.IsEmpty()) continue;
    const int left = dx + frame.m_nLeft + frame.m_image.GetWidth() / 2 - turned.GetWidth() / 2;
    const int top = dy + frame.m_nTop + frame.m_image.GetHeight() / 2 - turned.GetHeight() / 2;
    frame.m_image = std::move(turned);
    // Offsets are clamped to the int16_t range of the frame fields before being stored.
    frame.m_nLeft = static_cast<int16_t>(std::clamp(left, -32768, 32767));
    frame.m_nTop = static_cast<int16_t>(std::clamp(top, -32768, 32767));
  }
}

// A fixed palette is loaded once for the whole file. An adaptive palette is built for each frame
// from that frame's own pixels, with up to `count` colours. Frames already in the target form (1
// bit, grayscale or 24 bit) are left as they are. A failing frame fails the file, but frames
// converted before it keep their new images.
bool CImageConverter::ConvertColorMode(CImageFileRequest& request, int* colors, CANCELPROC cancel,
                                       PROGRESSPROC progress) const {
  if (m_nColorMode == CM_KEEP) return true;
  RGBQUAD palette[256] = {};
  // The requested colour count is held to 1..256, so 0 colours asks for 1 and 300 asks for 256.
  int count = std::clamp(m_nColors, 1, 256);
  const bool adaptive = m_nPaletteOption != PAL_WINDOWS16 && m_nPaletteOption != PAL_WINDOWS256 &&
                        m_nPaletteOption != PAL_WEB && m_nPaletteOption != PAL_FILE;
  if (m_nColorMode == CM_INDEXED && !adaptive) {
    int loaded = 0;
    switch (m_nPaletteOption) {
      case PAL_WINDOWS16: loaded = LoadWindows16Palette(palette); break;
      case PAL_WINDOWS256: loaded = LoadWindows256Palette(palette); break;
      case PAL_WEB: loaded = BuildWebPalette(palette); break;
      case PAL_FILE:
        // A palette file that is missing or gives no colours fails the file:
        // mapping onto an empty palette has no meaning.
        if (!LoadPaletteFile(&loaded, palette, m_strPaletteFile)) loaded = 0;
        break;
    }
    // The loaded size is reported even when it is 0, which lets ProcessFile overwrite m_nColors
    // with it.
    if (colors) *colors = loaded;
    if (loaded <= 0) {
      ReportMessage(MESSAGE_ERROR, kBadPaletteText + m_strPaletteFile);
      return false;
    }
    count = loaded;
  }
  for (CAnimFrame& frame : request.m_frames) {
    const CRasterImage& image = frame.m_image;
    if (image.IsEmpty()) continue;
    int status = IMAGEIO_OK;
    CRasterImage converted;
    switch (m_nColorMode) {
      case CM_BITMAP:
        if (image.GetBitsPerPixel() != 1)
          converted = ConvertToBitmap(image, BITMAP_DIFFUSION, 128, &status, cancel, progress);
        break;
      case CM_INDEXED: {
        int used = count;
        if (adaptive) {
          CPixelSource pixels(1);
          pixels.AddImage(&image);
          used = BuildOptimalPalette(pixels, palette, count, 8);
          if (used <= 0) {  // no opaque pixel: one black entry stands in
            palette[0] = RGBQUAD{};
            used = 1;
          }
        }
        converted = MapToPalette(image, used, palette, m_bDither, &status, cancel, progress);
        // An empty result with no error status is counted as running out of memory, so the frame
        // is never left unconverted without a failure.
        if (converted.IsEmpty() && status == IMAGEIO_OK) status = IMAGEIO_NO_MEMORY;
        break;
      }
      case CM_GRAYSCALE:
        if (!image.IsGrayscale()) converted = ConvertToGrayscale(image, &status, cancel, progress);
        break;
      case CM_RGB:
        if (image.GetBitsPerPixel() != 24) converted = ConvertTo24Bit(image, &status, cancel, progress);
        break;
      default: break;
    }
    if (status != IMAGEIO_OK) return false;
    if (!converted.IsEmpty()) frame.m_image = std::move(converted);
  }
  return true;
}

// Collects the signature, the stored GIF and JPEG options and the background colour, once for each
// file saved.
CImageConverter::WriteSettings CImageConverter::ReadWriteSettings() const {
  WriteSettings settings;
  settings.signature = GetPersonalSignature();
  ReadGifSaveOptions(settings.storedGif);
  ReadJpegSaveOptions(settings.storedJpeg);
  settings.background = ImageFileHost().GetBackgroundColor();
  return settings;
}

void CImageConverter::ChooseWriterOptions(int format, const WriteSettings& settings, GIF_SAVE_OPTIONS& gif,
                                          JPEG_SAVE_OPTIONS& jpeg, const GIF_SAVE_OPTIONS*& gifOptions,
                                          const JPEG_SAVE_OPTIONS*& jpegOptions) const {
  gifOptions = nullptr;
  jpegOptions = nullptr;
  // The job's own GIF and JPEG records apply only when the output format is the one the job chose;
  // a kept original format uses the stored options instead. Formats other than GIF and JPEG get
  // null options.
  const bool chosen = OutputFormatOf(m_nFormat) == format;  // the job's own records apply
  if (format == IMAGE_FORMAT_GIF) {
    if (chosen) {
      gif = m_gif;
      // nSubType is normalised to 0 or 1, whatever value the job's record holds.
      gif.nSubType = static_cast<int16_t>(m_gif.nSubType == 1 ? 1 : 0);
      gif.nColorConversion = 1;
      gif.nCommentOption = static_cast<int16_t>(m_nCommentOption);
    } else {
      gif = settings.storedGif;
    }
    // One file per picture: the animation stays whole in its one file.
    if (m_bOneFilePerPicture) gif.nSaveSingleImage = 0;
    gifOptions = &gif;
  } else if (format == IMAGE_FORMAT_JPEG) {
    if (chosen) {
      jpeg = m_jpeg;
      jpeg.nColorConversion = 1;
      jpeg.nCommentOption = static_cast<int16_t>(m_nCommentOption);
    } else {
      jpeg = settings.storedJpeg;
    }
    jpegOptions = &jpeg;
  }
}

namespace {

// The request as the writer takes it: the name, the callbacks and the
// signature with the file's name filled in.
void AddressRequest(CImageFileRequest& request, const std::string& outputPath, const std::string& signature,
                    CANCELPROC cancel, PROGRESSPROC progress) {
  request.m_pfnCancel = cancel;
  request.m_pfnProgress = progress;
  request.m_strFileName = outputPath;
  request.m_strSignature =
      signature.empty() ? std::string() : ExpandSignature(signature.c_str(), GetFileNamePart(outputPath));
}

// Whether the source is where the result should go (then the writer picks a
// free "-1" name and the result takes the source's name once the source is
// in the Trash).
bool ReplacesSource(const std::string& wanted, const std::string& source) {
  std::error_code ec;
  // Uses the error_code overload, so a missing path gives false instead of throwing. The result is
  // true only when both names refer to the same existing file.
  return std::filesystem::equivalent(wanted, source, ec) && !ec;
}

void ReportSaveFailure(int code, const std::string& outputPath) {
  // A result code with no text produces no message.
  if (const char* text = GetResultText(code); text && *text)
    ReportMessage(MESSAGE_ERROR, "Failed to save " + ShortShownName(GetFileNamePart(outputPath)) + ": " + text);
}

}  // namespace

bool CImageConverter::SaveFile(const std::string& source, CImageFileRequest& request, std::string& outputPath) {
  // Encoded whole before any file is named, as on the workers: a file whose
  // page fails leaves none of its pages.
  CEncodedImageWrite encoded;
  // ReadWriteSettings is read anew for each file, so a change to the stored options applies from
  // the next file on.
  EncodeFile(request, outputPath, ReadWriteSettings(), encoded, m_pfnCancel, m_pfnProgress);
  return CommitFile(source, encoded, outputPath);
}

void CImageConverter::EncodeFile(CImageFileRequest& request, const std::string& outputPath,
                                 const WriteSettings& settings, CEncodedImageWrite& encoded, CANCELPROC cancel,
                                 PROGRESSPROC progress) const {
  AddressRequest(request, outputPath, settings.signature, cancel, progress);
  GIF_SAVE_OPTIONS gif;
  JPEG_SAVE_OPTIONS jpeg;
  const GIF_SAVE_OPTIONS* gifOptions;
  const JPEG_SAVE_OPTIONS* jpegOptions;
  ChooseWriterOptions(GetImageFormat(outputPath), settings, gif, jpeg, gifOptions, jpegOptions);
  EncodeImageFile(request, gifOptions, jpegOptions, settings.background, encoded);
  // Clears the expanded signature so that the request no longer carries it once it has been
  // encoded.
  request.m_strSignature.clear();
}

bool CImageConverter::CommitFile(const std::string& source, CEncodedImageWrite& encoded, std::string& outputPath) {
  m_sourceReadInPart = false;
  m_bSourceKept = false;
  const std::string wanted = outputPath;
  // Decided before the commit, while `wanted` still names only the source, so the rename after
  // recycling knows which name to give back.
  const bool replacesSource = ReplacesSource(wanted, source);
  std::string saved, first;
  const int code = CommitImageFile(encoded, saved, &first);
  ReportSaveFailure(code, outputPath);
  if (code != IMAGEIO_OK) return false;  // the source stays where it was
  outputPath = saved;
  // A source read only in part is never recycled, even when m_bRecycleSource is set.
  if (NoteIncompleteSource(encoded.m_bIncomplete, source, outputPath)) return true;
  if (m_bRecycleSource) RecycleSource(source, replacesSource ? wanted : std::string(), first, outputPath);
  return true;
}

// When the move to the Trash fails, the new files stay and m_bSourceKept records that the original
// was kept. Otherwise, if the output was meant to take the source's name, the first written file
// is renamed to it, and outputPath follows only when it named that first file.
void CImageConverter::RecycleSource(const std::string& source, const std::string& wanted, const std::string& first,
                                    std::string& outputPath) {
  std::string why;
  if (!DeleteToRecycleBin(source, &why)) {
    // The new file is written; the original stays where it is, and the
    // user is told so (here, and by the caller's result).
    m_bSourceKept = true;
    ReportMessage(MESSAGE_WARNING, "Cannot move " + ShortShownName(GetFileNamePart(source)) + " to the Trash: " + why +
                                       ". The original file is kept.");
  } else if (!wanted.empty() && !first.empty() && first != wanted && RenameFile(first, wanted, false)) {
    // The first file (a single page's, or the first page's of several)
    // takes the source's name; later pages keep theirs.
    if (outputPath == first) outputPath = wanted;
  }
}
