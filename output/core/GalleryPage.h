#pragma once
// CGalleryPage: the index page of the HTML album and of web publishing - a
// table of thumbnails, each linking to its picture, in one line of HTML.
// File names reach the page safely: texts and attributes are HTML-escaped,
// link targets percent-encoded (plain ASCII names keep their exact bytes) and
// the page declares its charset as UTF-8.
//
// RunHtmlAlbum: the album job without windows - the pictures converted for
// the web into a folder with a "sm-" thumbnail of each and the index page.

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "base/JobCallbacks.h"
#include "output/core/SharingCommon.h"

struct CGalleryEntry {
  std::string m_strLink;
  std::string m_strThumbnail;
  int32_t m_nWidth = 0;
  int32_t m_nHeight = 0;
};

// '&', '<', '>', '"' and '\'' as character references.
std::string HtmlEscape(const std::string& text);
// A file name as a relative URL: bytes outside A-Z a-z 0-9 and "-._~!$'()*+,;=@"
// become %XX (so ' ', '#', '%', '?', '&', '"', '<', ':' and non-ASCII are
// encoded). With ':' encoded the reference can never be read as a scheme
// ("javascript:..."), and '/' encoded keeps it inside the album's folder.
std::string PercentEncodeName(const std::string& name);
// The number of table columns for n entries: the smallest c >= 1 with c*c >= n, at most 6.
int GalleryColumns(size_t entries);
// A local date in the user's long form (the page footer), in UTF-8 whatever
// the locale's character set.
std::string FormatLongDate(std::time_t when);

// The footer link.
extern const char* const kMakerWebAddress;

class CGalleryPage {
 public:
  virtual ~CGalleryPage() = default;
  void AddEntry(const char* link, const char* thumbnail, int width, int height);
  // The page; `date` replaces the current date when not empty (tests).
  void WriteHtml(std::string& out, const std::string& date = std::string()) const;
  const std::vector<CGalleryEntry>& Entries() const { return m_entries; }

 private:
  std::vector<CGalleryEntry> m_entries;
};

// "HTML Album Options".
struct HTML_ALBUM_OPTIONS {
  SHARING_FILE_OPTIONS file;
  std::string strFolder;                   // "Output Directory"
  std::string strIndexFile = "index.html"; // "Index File Name"
  int nThumbnailSize = 100;                // "Thumbnail Size" 1..200
  int nJpegQuality = 75;                   // "Jpeg Quality" 0..100
  void Read();
  void Write() const;
};
extern const char* const kHtmlAlbumSection;  // "HTML Album Options"

// Checks the options before a run: an absolute folder, a valid index name,
// the ranges. Returns the message to show, empty when they are fine.
std::string CheckHtmlAlbumOptions(const HTML_ALBUM_OPTIONS& options);

// Whether the file at `path` (a symbolic link followed) is an index page this
// program wrote: its text opens and closes as WriteHtml's does.
bool IsAlbumPageFile(const std::string& path);
// What stands in the way of writing the index page at `path`, as the message
// refusing the album (empty when nothing does): the page may take the place
// of nothing or of an earlier index page (IsAlbumPageFile), never of a
// folder, of one of the pictures it is made of (`sources`) or of any other
// file.
std::string CheckIndexPagePlace(const std::string& path, const std::vector<std::string>& sources);

struct HTML_ALBUM_RESULT {
  int nPublished = 0;  // the pictures on the page
  bool bCancelled = false;
  bool bIndexWritten = false;
  std::string strIndexPath;
  std::vector<std::string> pictures;  // the files written, in order
  // The file names (as shown, ShortShownName) of the pictures not on the
  // page: those that could not be converted, and those whose small picture
  // could not be made.
  std::vector<std::string> failed;
  // The pictures on the page that were read only in part (names as shown).
  std::vector<PARTIAL_PICTURE> partial;
  // The index page could not be written: the sentence saying so, with the cause.
  std::string strPageError;
  std::string strError;  // when the run was refused or stopped before any picture: its message (also reported)
};

// The album job. `message` (may be empty) receives "Generating thumbnail
// images..." and "Writing index page..."; progress goes k of n+1; `cancel` is
// polled between pictures: the album then holds what was written so far.
// `date` fixes the page's date (tests). The folder is made with the folders
// above it. The pictures take their carried names, as web publishing and
// e-mail give them (CImageConverter::SetCarriedNames), so the page declared
// UTF-8 holds nothing else. Pictures and their small pictures never take the
// index page's name (they are numbered as for a taken name), and the page
// replaces no file but an earlier page (CheckIndexPagePlace). Each file gives
// one picture: a GIF with all its frames, any other its first page. Returns
// false only when the options or the page's name are refused or the folder
// cannot be made or written to, before anything is written (the reason
// reported as an error message and kept in result.strError).
bool RunHtmlAlbum(const std::vector<std::string>& paths, const HTML_ALBUM_OPTIONS& options,
                  HTML_ALBUM_RESULT& result, const std::function<void(const std::string&)>& message,
                  CANCELPROC cancel, PROGRESSPROC progress, const std::string& date = std::string());
