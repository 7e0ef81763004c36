#include "output/core/GalleryPage.h"

#include <iconv.h>
#include <langinfo.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "base/MessageReport.h"
#include "base/Profile.h"
#include "base/ResultText.h"
#include "base/ShownName.h"
#include "formats/AtomicFileWriter.h"
#include "formats/ImageFormats.h"
#include "output/core/ImageConverter.h"
#include "platform/PathFunctions.h"

const char* const kMakerWebAddress = "https://www.pictoravell.org/";
const char* const kHtmlAlbumSection = "HTML Album Options";

namespace {

// How every index page opens (older pages had no charset between the two)
// and closes: what tells an earlier page from any other file.
const char kPageOpening[] = "<html><head>";
const char kPageTitle[] = "<title>Photo Gallery</title></head><body><table align=\"center\">";
std::string PageClosing() {
  std::string closing = " - Powered by <a href=\"";
  closing += kMakerWebAddress;
  closing += "\" target=\"_blank\">Pictoravell</a></font></p></body></html>";
  return closing;
}

}  // namespace

std::string HtmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string PercentEncodeName(const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    const bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                       std::string_view("-._~!$'()*+,;=@").find(c) != std::string_view::npos;
    if (plain) {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

int GalleryColumns(size_t entries) {
  int c = 1;
  while (c < 6 && static_cast<size_t>(c) * static_cast<size_t>(c) < entries) ++c;
  return c;
}

std::string FormatLongDate(std::time_t when) {
  std::tm local {};
  localtime_r(&when, &local);
  char text[128];
  if (std::strftime(text, sizeof text, "%A, %B %d, %Y", &local) == 0) return {};
  // The names of days and months come in the character set of the time
  // locale; the page is UTF-8.
  std::string date = text;
  const char* timeCharset = nl_langinfo(_NL_TIME_CODESET);
  const std::string charset = timeCharset ? timeCharset : "";
  if (!charset.empty() && ShownName(date) != date) {
    if (const iconv_t convert = iconv_open("UTF-8", charset.c_str()); convert != reinterpret_cast<iconv_t>(-1)) {
      char* in = date.data();
      size_t inLeft = date.size();
      char out[4 * sizeof text];
      char* outAt = out;
      size_t outLeft = sizeof out;
      if (iconv(convert, &in, &inLeft, &outAt, &outLeft) != static_cast<size_t>(-1) && inLeft == 0)
        date.assign(out, static_cast<size_t>(outAt - out));
      iconv_close(convert);
    }
  }
  return ShownName(date);  // what no conversion made UTF-8 as U+FFFD
}

void CGalleryPage::AddEntry(const char* link, const char* thumbnail, int width, int height) {
  m_entries.push_back({link ? link : "", thumbnail ? thumbnail : "", width, height});
}

void CGalleryPage::WriteHtml(std::string& out, const std::string& date) const {
  out = kPageOpening;
  out += "<meta charset=\"utf-8\">";
  out += kPageTitle;
  const size_t n = m_entries.size();
  const size_t c = static_cast<size_t>(GalleryColumns(n));
  for (size_t k = 0; k < n; ++k) {
    const CGalleryEntry& e = m_entries[k];
    if (k % c == 0) out += "<tr>";
    out += "<td align=\"center\"><a href=\"" + HtmlEscape(PercentEncodeName(e.m_strLink)) + "\">";
    out += "<img border=\"0\" src=\"" + HtmlEscape(PercentEncodeName(e.m_strThumbnail)) + "\" width=" +
           std::to_string(e.m_nWidth) + " height=" + std::to_string(e.m_nHeight) + " alt=\"" +
           HtmlEscape(e.m_strLink) + "\"></a></td>";
    if (k % c == c - 1 || k + 1 == n) out += "</tr>";
  }
  out += "</table><p align=\"center\"><font size=\"1\">Updated ";
  out += HtmlEscape(date.empty() ? FormatLongDate(std::time(nullptr)) : date);
  out += PageClosing();
}

void HTML_ALBUM_OPTIONS::Read() {
  file.Read(kHtmlAlbumSection);
  strFolder = GetProfileString(kHtmlAlbumSection, "Output Directory", "");
  strIndexFile = GetProfileString(kHtmlAlbumSection, "Index File Name", "index.html");
  nThumbnailSize = GetProfileInt(kHtmlAlbumSection, "Thumbnail Size", 100);
  nJpegQuality = GetProfileInt(kHtmlAlbumSection, "Jpeg Quality", 75);
}

void HTML_ALBUM_OPTIONS::Write() const {
  WriteProfileString(kHtmlAlbumSection, "Output Directory", strFolder);
  WriteProfileString(kHtmlAlbumSection, "Index File Name", strIndexFile);
  WriteProfileInt(kHtmlAlbumSection, "Thumbnail Size", nThumbnailSize);
  WriteProfileInt(kHtmlAlbumSection, "Jpeg Quality", nJpegQuality);
  file.Write(kHtmlAlbumSection);
}

std::string CheckHtmlAlbumOptions(const HTML_ALBUM_OPTIONS& options) {
  if (const std::string refusal = CheckOutputFolder(options.strFolder); !refusal.empty()) return refusal;
  if (!IsValidTypedFileName(options.strIndexFile)) return "Invalid index file name: " + options.strIndexFile;
  if (options.nThumbnailSize < 1 || options.nThumbnailSize > 200) return "Please enter an integer between 1 and 200.";
  if (options.nJpegQuality < 0 || options.nJpegQuality > 100) return "Please enter an integer between 0 and 100.";
  if (!options.file.strPrefix.empty() && !IsValidFileTitle(options.file.strPrefix))
    return "Invalid file name: " + options.file.strPrefix;
  return {};
}

bool IsAlbumPageFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return false;
  const std::string closing = PageClosing();
  const std::string_view opening(kPageOpening);
  constexpr size_t kHeadRoom = 64;  // what may stand between the opening and the title
  std::string head(opening.size() + kHeadRoom + sizeof kPageTitle, '\0');
  head.resize(std::fread(head.data(), 1, head.size(), in));
  std::string tail(closing.size(), '\0');
  bool page = st.st_size >= static_cast<off_t>(head.size() + closing.size()) && head.rfind(opening, 0) == 0 &&
              head.find(kPageTitle) != std::string::npos &&
              std::fseek(in, -static_cast<long>(closing.size()), SEEK_END) == 0 &&
              std::fread(tail.data(), 1, tail.size(), in) == tail.size() && tail == closing;
  std::fclose(in);
  return page;
}

std::string CheckIndexPagePlace(const std::string& path, const std::vector<std::string>& sources) {
  auto refuse = [&path](const std::string& cause) {
    return "The index page " + ShownName(path) + " cannot be written: " + cause + ". Please choose another index page name.";
  };
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    // Nothing there, or no folder yet (made, or refused, next).
    if (errno == ENOENT || errno == ENOTDIR) return {};
    return refuse(GetSystemErrorText(errno));
  }
  // The page replaces what a link names, the link staying.
  if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0) return refuse("a link of that name leads nowhere");
  if (S_ISDIR(st.st_mode)) return refuse("a folder of that name is there");
  for (const std::string& source : sources) {
    std::error_code ec;
    if (std::filesystem::equivalent(path, source, ec) && !ec)
      return refuse("it is " + ShortShownName(GetFileNamePart(source)) + ", one of the pictures of the album");
  }
  if (!IsAlbumPageFile(path)) return refuse("a file of that name is there that is not an album page");
  return {};
}

namespace {

bool IsGifFile(const std::string& path) { return GetImageFormat(path) == IMAGE_FORMAT_GIF; }

// False with the system's cause in `error`.
bool WriteTextAtomically(const std::string& path, const std::string& text, int& error) {
  CAtomicFileWriter writer(path);
  errno = 0;
  if (!writer.Begin()) {
    error = errno != 0 ? errno : EACCES;  // a folder without write permission, refused by the writer itself
    return false;
  }
  std::FILE* out = std::fopen(writer.TempPath().c_str(), "wb");
  if (!out) {
    error = errno;
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
  error = written ? 0 : errno;
  if (std::fclose(out) != 0 && written) error = errno;
  if (error != 0) {
    writer.Abandon();
    return false;
  }
  errno = 0;
  if (writer.Commit() != ATOMIC_OK) {
    error = errno != 0 ? errno : EIO;
    return false;
  }
  return true;
}

}  // namespace

bool RunHtmlAlbum(const std::vector<std::string>& paths, const HTML_ALBUM_OPTIONS& options,
                  HTML_ALBUM_RESULT& result, const std::function<void(const std::string&)>& message,
                  CANCELPROC cancel, PROGRESSPROC progress, const std::string& date) {
  result = HTML_ALBUM_RESULT();
  auto stop = [&result](const std::string& text) {
    ReportMessage(MESSAGE_ERROR, text);
    result.strError = text;
    return false;
  };
  if (const std::string refusal = CheckHtmlAlbumOptions(options); !refusal.empty()) return stop(refusal);
  if (paths.empty()) return true;
  std::string folder = options.strFolder;
  if (folder.back() != '/') folder += '/';
  // The page replaces nothing but an earlier page: anything else there
  // refuses its name before a file is written.
  const std::string indexPath = folder + options.strIndexFile;
  if (const std::string refusal = CheckIndexPagePlace(indexPath, paths); !refusal.empty()) return stop(refusal);
  // A folder that cannot be made or written to stops the album before any
  // picture, with its reason (each picture would fail on it).
  if (const int error = MakeFolderWithParents(folder); error != 0)
    return stop("The album folder " + ShownName(folder) + " cannot be made: " + GetSystemErrorText(error) + ".");
  {
    CAtomicFileWriter probe(indexPath);
    errno = 0;
    if (!probe.Begin())
      return stop("The album folder " + ShownName(folder) + " cannot be written: " + GetSystemErrorText(errno != 0 ? errno : EACCES) +
                  ".");
  }

  if (message) message("Generating thumbnail images...");
  const int n = static_cast<int>(paths.size());
  CImageConverter picture;
  int maxW = 0, maxH = 0;
  if (GetSizeLimit(options.file.nSizeLimit, &maxW, &maxH)) picture.SetMaxSize(maxW, maxH);
  picture.SetOutputFolder(folder.c_str());
  // Each picture under a name the page (declared UTF-8) and a browser carry
  // whole, as web publishing names them: the album's folder may be put on a
  // server as it is.
  picture.SetCarriedNames(CarriedRoute::Web);
  if (!options.file.strPrefix.empty()) picture.SetFileTitle(options.file.strPrefix.c_str(), options.file.nDigits + 1);

  // The page is written last and replaces a file of its name: no picture or
  // small picture of this album may take that name.
  const std::vector<std::string> reserved = {options.strIndexFile};
  picture.SetReservedNames(reserved);
  // One picture a file: a GIF stays animated, a file of pages gives its first.
  picture.SetOneFilePerPicture(true);
  picture.SetFirstPageWords("in the album");

  CGalleryPage page;
  for (int k = 1; k <= n; ++k) {
    if (k > 1 && cancel && cancel()) {
      result.bCancelled = true;
      break;
    }
    const std::string& source = paths[static_cast<size_t>(k - 1)];
    const bool gif = IsGifFile(source);
    const JPEG_SAVE_OPTIONS jpeg{.nQuality = static_cast<int16_t>(options.nJpegQuality)};
    if (gif) {
      picture.SetOutputFormat(OutputFormatIndex(IMAGE_FORMAT_GIF));
    } else {
      picture.SetJpegOptions(jpeg);
      picture.SetOutputFormat(OutputFormatIndex(IMAGE_FORMAT_JPEG));
    }
    // The names of sources in the result go into a message.
    const std::string sourceName = ShortShownName(GetFileNamePart(source));
    std::string output;
    if (picture.ConvertTo(source.c_str(), output, n < 2 ? -1 : k)) {
      const CReadInPart partial = picture.GetSourceReadInPart();
      const std::string name = GetFileNamePart(output);
      CImageConverter thumb;
      thumb.SetJpegOptions(jpeg);
      thumb.SetMaxSize(options.nThumbnailSize, options.nThumbnailSize);
      thumb.SetOutputFolder(folder.c_str());
      thumb.SetReservedNames(reserved);
      thumb.SetFileTitle(SmallPictureTitle(name).c_str(), 1);
      thumb.SetOutputFormat(gif ? 0 : OutputFormatIndex(IMAGE_FORMAT_JPEG));
      // One small picture a picture: an animation's stays whole in its one GIF.
      thumb.SetOneFilePerPicture(true);
      std::string thumbPath;
      int w = 0, h = 0;
      if (thumb.ProcessFile(output.c_str(), thumbPath, -1, &w, &h)) {
        page.AddEntry(name.c_str(), GetFileNamePart(thumbPath).c_str(), w, h);
        result.pictures.push_back(output);
        ++result.nPublished;
        if (partial) result.partial.emplace_back(sourceName, partial);
      } else {
        // The page counts what it shows: a picture without its thumbnail is
        // not on it, nor left in the folder (the converter has said why the
        // thumbnail failed).
        ReportMessage(MESSAGE_ERROR, "Cannot make the thumbnail of " + ShownName(output) + ": the picture is left out of the album.");
        std::remove(output.c_str());
        result.failed.push_back(sourceName);
      }
    } else {
      result.failed.push_back(sourceName);
    }
    if (progress) progress(k, n + 1);
  }

  if (result.nPublished > 0) {
    if (message) message("Writing index page...");
    std::string html;
    page.WriteHtml(html, date);
    result.strIndexPath = indexPath;
    int error = 0;
    result.bIndexWritten = WriteTextAtomically(result.strIndexPath, html, error);
    if (!result.bIndexWritten) {
      result.strPageError = "The index page " + ShownName(result.strIndexPath) + " could not be written: " + GetSystemErrorText(error) + ".";
      ReportMessage(MESSAGE_ERROR, result.strPageError);
    }
    if (progress) progress(result.nPublished + 1, n + 1);
  }
  return true;
}
