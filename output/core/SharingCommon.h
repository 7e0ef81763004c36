#pragma once
// Pieces shared by the three sharing jobs (e-mail of pictures, the HTML album
// and web publishing): the size-limit table of their option dialogs, the
// result texts, the per-user work folders under the cache folder, typed-name
// checks; the desktop helpers (xdg-email, xdg-open) start through
// platform/ProgramLauncher.h.

#include <sys/types.h>

#include <string>
#include <vector>

#include "base/ResultText.h"
#include "platform/ProgramLauncher.h"

// The size limits offered by the option dialogs: index 0..4 gives a maximum
// width x height, 5 ("Original Size") and anything else no resizing.
constexpr int kSizeLimitCount = 6;
extern const char* const kSizeLimitTexts[kSizeLimitCount];  // "320x240", ..., "Original Size"
bool GetSizeLimit(int index, int* width, int* height);

// The options every sharing dialog holds ("Size Limit", "Digits", "File Name Prefix").
struct SHARING_FILE_OPTIONS {
  int nSizeLimit = 0;  // index into kSizeLimitTexts
  int nDigits = 0;     // serial digits minus one
  std::string strPrefix;  // file title; empty keeps each file's own title
  void Read(const std::string& section);
  void Write(const std::string& section) const;
};

// Which way the files go: the mail hand-off, or a web server and its page
// (and the album's folder, which may be put on one), where a comma or an
// apostrophe is carried as it is.
enum class CarriedRoute { Mail, Web };

// The example name under the title field ("%s%.*d" with serial 1) in the
// form the files take (CarriedFileTitle), empty without a title.
std::string MakeExampleName(const std::string& prefix, int digitsIndex, CarriedRoute route = CarriedRoute::Mail);

// A picture published (or written to an album) that was read only in part:
// its file name, and why.
struct PARTIAL_PICTURE {
  PARTIAL_PICTURE(std::string name, CReadInPart why = CReadInPart(true))
      : strName(std::move(name)), readInPart(std::move(why)) {}
  PARTIAL_PICTURE(const char* name) : PARTIAL_PICTURE(std::string(name)) {}
  std::string strName;
  CReadInPart readInPart;
};

// "No picture was published to web." or "%d picture%s been published to web
// successfully."; when some pictures failed (`failed` holds their file
// names), "%d of %d pictures have been published to web. %d failed: a.png,
// b.png." (the first ten names, then how many more). Pictures published but
// read only in part (`partial`) are named after that (ReadInPartText for
// one, and for each whose reader named its cause), and `pageError` (the
// index page that could not be written, with its
// cause) ends the text; either takes "successfully" away. With a `folder`
// (an album written on this machine) the pictures are said to be written
// there instead: "3 pictures have been written to the folder /home/u/album
// successfully.", "No picture was written to the folder /home/u/album.".
std::string PublishResultText(int published, const std::vector<std::string>& failed = {},
                              const std::vector<PARTIAL_PICTURE>& partial = {}, const std::string& pageError = {},
                              const std::string& folder = {});
// File names for a message: "a.png, b.png", the first ten, then "and N more".
std::string JoinFileNames(const std::vector<std::string>& names);

// The program's folder in the user's cache: $XDG_CACHE_HOME/pictoravell/, or
// ~/.cache/pictoravell/ (with a trailing '/').
std::string GetUserCacheFolder();
// A work folder there ("Email Temp", "Publish Temp"), with a trailing '/'.
std::string GetSharingWorkFolder(const char* name);
// Empties the folder when it exists, creates it (and its parents, 0700)
// otherwise. Nothing is followed: a link in the folder's place is replaced
// by a real folder, and links inside it are removed as links. On failure
// `why` (optional) gets the system's reason.
bool PrepareWorkFolder(const std::string& folder, std::string* why = nullptr);

// The title of a picture's small copy on an index page: "sm-" and the
// picture's title (from its file name), with control characters as '_' and
// cut at a character boundary so that the small copy's name, with the
// picture's extension and room for the number a taken name is given
// ("-100000"), fits in a file name of 255 bytes. Valid for any picture name.
std::string SmallPictureTitle(const std::string& pictureName);

// The names the sharing jobs give the files they write (e-mail's
// attachments, the album's and web publishing's pictures): a file title
// that every way it travels carries whole - the desktop's mail hand-off
// (xdg-email) to any client, an FTP server that reads names as UTF-8, a web
// page declared UTF-8 and a browser following its links. Valid UTF-8, each
// byte outside a valid sequence becoming U+FFFD (xdg-email converts names to
// UTF-8 and cuts one at the first byte that is not; such a server stores
// U+FFFD for it, so two names would land on one); each control character
// (no CR or LF can reach an FTP command), '/' and '\' (a folder separator
// on some servers; xdg-email's shell echo reads an escape there) and, on
// the mail route only, ',' and '\'' (which end a name in the attachment
// list xdg-email hands some clients) becoming '_'; "", "." and ".." (no file's title) become "_"; cut
// at a character boundary to `maxBytes` (240 by default, so that a file name
// of it with an extension and the number a taken name is given fits in
// 255). A title that is all this already comes back as it is. Two titles
// that come out alike are told apart by the writer's numbering of a taken
// name ("caf\uFFFD.jpg", "caf\uFFFD-1.jpg").
constexpr size_t kCarriedTitleBytes = 240;
std::string CarriedFileTitle(const std::string& title, size_t maxBytes = kCarriedTitleBytes,
                             CarriedRoute route = CarriedRoute::Mail);
// Whether every name in the path is carried as it is (CarriedFileTitle
// gives it back), so that xdg-email hands the path to any client whole.
bool IsCarriedPath(const std::string& path);

// The refusal of a typed output folder (the album's, a batch's common one),
// empty when it is fine: a folder must be given, as a full path; a relative
// one would land under the program's working folder, which the user never
// chose and no box names.
std::string CheckOutputFolder(const std::string& folder);

// A typed file name (index page) that stays inside its folder and cannot
// inject commands: not empty, no '/' or '\', no control character, not "." or "..".
bool IsValidTypedFileName(const std::string& name);
