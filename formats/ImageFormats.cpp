/*
 * Holds the single table of image formats and answers every lookup from it: extensions to format
 * codes, format codes to entries, and the text of the file dialogs' filters and the converter's
 * output choices. Each row pairs an IMAGE_FORMAT_INFO, whose reader, writer, info and frame-count
 * pointers are thin adapters onto the codecs' functions, with the converter's labels. kFormats
 * copies the entries out at compile time so that ImageFormats can hand out a span of entries
 * alone. A format appears in the dialogs only when it has both a reader and a writer, and in the
 * output choices only when it has a writer.
 */
#include "formats/ImageFormats.h"

#include <array>

#include "formats/OutputFormats.h"

#include "formats/BmpCodec.h"
#include "formats/GifCodec.h"
#include "formats/JpegCodec.h"
#include "formats/PcxCodec.h"
#include "formats/PictCodec.h"
#include "formats/PngCodec.h"
#include "formats/TgaCodec.h"
#include "formats/TiffCodec.h"

namespace {

// The first spelling of each list is the one AppendImageExtension adds and the dialog filter's
// label shows. No spelling appears in two lists, so the extension lookup finds at most one format.
constexpr const char* kBmpExt[] = {"bmp", "dib"};
constexpr const char* kGifExt[] = {"gif"};
constexpr const char* kPcxExt[] = {"pcx"};
constexpr const char* kPictExt[] = {"pct", "pict"};
constexpr const char* kTiffExt[] = {"tif", "tiff"};
constexpr const char* kJpegExt[] = {"jpg", "jpeg", "jpe", "jfif"};
constexpr const char* kPngExt[] = {"png"};
constexpr const char* kTgaExt[] = {"tga"};
constexpr const char* kPcdExt[] = {"pcd"};

// The converter's names for the extensions it offers as output choices.
constexpr const char* kBmpNames[] = {"Windows Bitmap", "Windows Device Independent Bitmap"};
// Label k goes with extension k, so JPEG's single name offers only "jpg" as an output choice,
// while BMP's two names offer both "bmp" and "dib".
constexpr const char* kGifNames[] = {"CompuServe"};
constexpr const char* kPcxNames[] = {"PC Paintbrush"};
constexpr const char* kPictNames[] = {"Macintosh PICT"};
constexpr const char* kTiffNames[] = {"TIFF"};
constexpr const char* kJpegNames[] = {"JPEG"};
constexpr const char* kPngNames[] = {"Portable Network Graphics"};
constexpr const char* kTgaNames[] = {"Truevision Targa"};

// Only the GIF reader passes the frame count on; the others ignore it.
int ReadBmpEntry(CCodecJob& job, int) { return ReadBmp(&job); }
int ReadGifEntry(CCodecJob& job, int count) { return ReadGif(&job, 0, count); }
int ReadPcxEntry(CCodecJob& job, int) { return ReadPcx(&job); }
int ReadPictEntry(CCodecJob& job, int) { return ReadPict(&job); }
int ReadTiffEntry(CCodecJob& job, int) { return ReadTiff(&job); }
int ReadJpegEntry(CCodecJob& job, int) { return ReadJpeg(&job); }
int ReadPngEntry(CCodecJob& job, int) { return ReadPng(&job); }
int ReadTgaEntry(CCodecJob& job, int) { return ReadTga(&job); }

// The writer adapters pass FORMAT_WRITE_OPTIONS on only where the codec uses it: GIF gets the
// frame range and its record, JPEG gets its record, and the rest get nothing.
int WriteBmpEntry(CCodecJob& job, const FORMAT_WRITE_OPTIONS&) { return WriteBmp(&job); }
int WriteGifEntry(CCodecJob& job, const FORMAT_WRITE_OPTIONS& o) {
  return WriteGif(&job, o.firstFrame, o.frameCount, o.gif);
}
int WritePcxEntry(CCodecJob& job, const FORMAT_WRITE_OPTIONS&) { return WritePcx(&job); }
int WritePictEntry(CCodecJob& job, const FORMAT_WRITE_OPTIONS&) { return WritePict(&job); }
int WriteTiffEntry(CCodecJob& job, const FORMAT_WRITE_OPTIONS&) { return WriteTiff(&job); }
int WriteJpegEntry(CCodecJob& job, const FORMAT_WRITE_OPTIONS& o) {
  return WriteJpeg(&job, o.jpeg);
}
int WritePngEntry(CCodecJob& job, const FORMAT_WRITE_OPTIONS&) { return WritePng(&job); }
int WriteTgaEntry(CCodecJob& job, const FORMAT_WRITE_OPTIONS&) { return WriteTga(&job); }

// PICT and PCD have no info adapter, and JPEG's also asks for the EXIF thumbnail.
bool BmpInfo(CBufferedFile& s, CImageFileInfo& i) { return GetBmpInfo(&s, &i); }
bool GifInfo(CBufferedFile& s, CImageFileInfo& i) { return GetGifInfo(&s, &i); }
bool PcxInfo(CBufferedFile& s, CImageFileInfo& i) { return GetPcxInfo(&s, &i); }
bool TiffInfo(CBufferedFile& s, CImageFileInfo& i) { return GetTiffInfo(&s, &i); }
bool JpegInfo(CBufferedFile& s, CImageFileInfo& i) { return GetJpegInfo(&s, &i, true); }
bool PngInfo(CBufferedFile& s, CImageFileInfo& i) { return GetPngInfo(&s, &i); }
bool TgaInfo(CBufferedFile& s, CImageFileInfo& i) { return GetTgaInfo(&s, &i); }

// Frame counters exist only for GIF and TIFF; a null counter in the table means one image.
int GifFrames(CBufferedFile& s) { return CountGifFrames(&s); }
int TiffPages(CBufferedFile& s) { return CountTiffPages(&s); }

// A row of the table: the format's entry and the converter's names for the
// extensions it offers as output choices ("Windows Bitmap" for .bmp, ...).
struct FORMAT_ROW {
  IMAGE_FORMAT_INFO info;
  // Empty for a format the converter does not offer (PCD).
  std::span<const char* const> outputNames;
};

// The dialogs' order. PICT, PCX and JPEG have no transparency.
constexpr FORMAT_ROW kRows[] = {
    {{IMAGE_FORMAT_BMP, "BMP", kBmpExt, false, true, ReadBmpEntry, WriteBmpEntry, BmpInfo, nullptr}, kBmpNames},
    {{IMAGE_FORMAT_GIF, "GIF", kGifExt, true, true, ReadGifEntry, WriteGifEntry, GifInfo, GifFrames}, kGifNames},
    {{IMAGE_FORMAT_PCX, "PCX", kPcxExt, false, false, ReadPcxEntry, WritePcxEntry, PcxInfo, nullptr}, kPcxNames},
    {{IMAGE_FORMAT_PICT, "PICT", kPictExt, false, false, ReadPictEntry, WritePictEntry, nullptr, nullptr}, kPictNames},
    {{IMAGE_FORMAT_TIFF, "TIFF", kTiffExt, true, true, ReadTiffEntry, WriteTiffEntry, TiffInfo, TiffPages}, kTiffNames},
    {{IMAGE_FORMAT_JPEG, "JPEG", kJpegExt, false, false, ReadJpegEntry, WriteJpegEntry, JpegInfo, nullptr}, kJpegNames},
    {{IMAGE_FORMAT_PNG, "PNG", kPngExt, false, true, ReadPngEntry, WritePngEntry, PngInfo, nullptr}, kPngNames},
    {{IMAGE_FORMAT_TGA, "TGA", kTgaExt, false, true, ReadTgaEntry, WriteTgaEntry, TgaInfo, nullptr}, kTgaNames},
    {{IMAGE_FORMAT_PCD, "PCD", kPcdExt, false, true, nullptr, nullptr, nullptr, nullptr}, {}},
};

// A compile-time copy of the rows' entries, in the same order, so that the span ImageFormats
// returns holds entries only.
constexpr auto kFormats = [] {
  std::array<IMAGE_FORMAT_INFO, std::size(kRows)> infos{};
  for (size_t k = 0; k < infos.size(); ++k) infos[k] = kRows[k].info;
  return infos;
}();

// Only a's ASCII capitals are folded, so b must be lower case, as every table extension is. Both
// strings must end together: "JPG" matches "jpg", "jp" does not, and an empty a never matches.
bool EqualsNoCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (x != static_cast<unsigned char>(b[i])) return false;
  }
  return i == a.size() && !b[i];
}

// A format the dialogs offer: one the program can both read and write.
bool InDialog(const IMAGE_FORMAT_INFO& f) { return f.read && f.write; }

}  // namespace

std::span<const IMAGE_FORMAT_INFO> ImageFormats() { return kFormats; }

// Linear search; code 0 has no row, so UNKNOWN and unused codes give null.
const IMAGE_FORMAT_INFO* FindImageFormat(int format) {
  for (const auto& f : kFormats)
    if (f.format == format) return &f;
  return nullptr;
}

IMAGE_FORMAT ImageFormatFromExtension(const std::string& ext) {
  for (const auto& f : kFormats)
    for (const char* e : f.extensions)
      if (EqualsNoCase(ext, e)) return f.format;
  return IMAGE_FORMAT_UNKNOWN;
}

// For "photo.JPG" the text is "JPG", which gives JPEG; a name ending in '.' leaves empty text and
// gives UNKNOWN. The last dot is searched across the whole path, so "dir.v2/photo" tests
// "v2/photo".
int GetImageFormat(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  return ImageFormatFromExtension(dot == std::string::npos ? name : name.substr(dot + 1));
}

// An existing extension is kept, not replaced: "photo.gif" with BMP becomes "photo.gif.bmp".
bool AppendImageExtension(int format, std::string& name) {
  const IMAGE_FORMAT_INFO* entry = FindImageFormat(format);
  if (!entry || name.empty()) return false;
  if (name.back() != '.') name += '.';
  name += entry->extensions[0];
  return true;
}

// The order follows kRows, and the InDialog test is the one ImageFileFilter uses, so filter index
// k maps to entry k - 1 of this list.
std::vector<IMAGE_FORMAT> DialogFormats() {
  std::vector<IMAGE_FORMAT> out;
  for (const auto& f : kFormats)
    if (InDialog(f)) out.push_back(f.format);
  return out;
}

namespace {

// BMP gives "*.bmp;*.dib".
std::string Patterns(const IMAGE_FORMAT_INFO& f) {
  std::string out;
  for (const char* e : f.extensions) {
    if (!out.empty()) out += ';';
    out += std::string("*.") + e;
  }
  return out;
}

}  // namespace

std::string ImageFilePatterns() {
  std::string out;
  for (const auto& f : kFormats) {
    if (!InDialog(f)) continue;
    if (!out.empty()) out += ';';
    out += Patterns(f);
  }
  return out;
}

// Each label upper-cases its extension: BMP yields "Windows Bitmap (*.BMP)" for "bmp" and "Windows
// Device Independent Bitmap (*.DIB)" for "dib".
std::vector<OUTPUT_FORMAT_CHOICE> OutputFormatChoices() {
  std::vector<OUTPUT_FORMAT_CHOICE> out;
  for (const auto& [f, names] : kRows) {
    if (!f.write) continue;
    for (size_t k = 0; k < names.size() && k < f.extensions.size(); ++k) {
      std::string upper = f.extensions[k];
      for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      out.push_back({f.format, f.extensions[k], std::string(names[k]) + " (*." + upper + ")"});
    }
  }
  return out;
}

// Labels and patterns alternate between '|' separators, giving "All image
// files|*.bmp;*.dib;...|BMP (*.bmp)|*.bmp;*.dib|...|All files|*"; each format's label shows only
// its first extension.
std::string ImageFileFilter() {
  std::string out = "All image files|" + ImageFilePatterns() + "|";
  for (const auto& f : kFormats)
    if (InDialog(f)) out += std::string(f.name) + " (*." + f.extensions[0] + ")|" + Patterns(f) + "|";
  return out + "All files|*";
}
