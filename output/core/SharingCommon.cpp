/*
 * Implements the helpers the sharing jobs share: their file options kept in the profile, the
 * result message of a publish or album run built from counts and name lists, a per-user work
 * folder under the cache folder, and file titles shaped so they pass the mail, FTP and web routes.
 * MakeExampleName and IsCarriedPath both go through CarriedFileTitle, so a change to its
 * replacement rules changes both the example shown and which paths count as carried.
 * PrepareWorkFolder empties whatever an earlier run left, so it is called before a job writes into
 * its work folder.
 */
#include "output/core/SharingCommon.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/Profile.h"
#include "base/ResultText.h"
#include "base/ShownName.h"
#include "platform/PathFunctions.h"

// The texts line up with GetSizeLimit's table: entries 0..4 name a size, and the last one has no
// size.
const char* const kSizeLimitTexts[kSizeLimitCount] = {"320x240",  "640x480",  "800x600",
                                                      "1024x768", "1280x960", "Original Size"};

bool GetSizeLimit(int index, int* width, int* height) {
  static const int kSides[5][2] = {{320, 240}, {640, 480}, {800, 600}, {1024, 768}, {1280, 960}};
  // Index 5 ("Original Size") and any stored value out of range return false and leave width and
  // height as they were, which means no resizing.
  if (index < 0 || index > 4) return false;
  *width = kSides[index][0];
  *height = kSides[index][1];
  return true;
}

void SHARING_FILE_OPTIONS::Read(const std::string& section) {
  nSizeLimit = GetProfileInt(section, "Size Limit", 0);
  nDigits = GetProfileInt(section, "Digits", 0);
  // A stored digit count outside 0..9 falls back to 0, that is one serial digit.
  if (nDigits < 0 || nDigits > 9) nDigits = 0;
  strPrefix = GetProfileString(section, "File Name Prefix", "");
}

void SHARING_FILE_OPTIONS::Write(const std::string& section) const {
  WriteProfileInt(section, "Size Limit", nSizeLimit);
  WriteProfileInt(section, "Digits", nDigits);
  WriteProfileString(section, "File Name Prefix", strPrefix);
}

std::string MakeExampleName(const std::string& prefix, int digitsIndex, CarriedRoute route) {
  if (prefix.empty()) return {};
  char serial[32];
  // digitsIndex is the digit count minus one, clamped to 1..10 digits; index 2 gives 3 digits, and
  // "%.*d" pads the serial 1 to "001".
  const int digits = digitsIndex < 0 ? 1 : digitsIndex > 9 ? 10 : digitsIndex + 1;
  std::snprintf(serial, sizeof serial, "%.*d", digits, 1);
  // The title is cut short enough to leave room for the serial, so title plus serial stays within
  // kCarriedTitleBytes; with "001" the title keeps at most 237 bytes.
  return CarriedFileTitle(prefix, kCarriedTitleBytes - std::strlen(serial), route) + serial;
}

std::string PublishResultText(int published, const std::vector<std::string>& failed,
                              const std::vector<PARTIAL_PICTURE>& partial, const std::string& pageError,
                              const std::string& folder) {
  // "successfully" is said only when no picture was read in part and there was no page error.
  const bool whole = partial.empty() && pageError.empty();
  std::string where = "to web";
  if (!folder.empty()) {
    // Trailing slashes are dropped but a lone "/" is kept, so "/home/u/album/" is shown as
    // "/home/u/album".
    std::string shown = folder;
    while (shown.size() > 1 && shown.back() == '/') shown.pop_back();
    where = "to the folder " + ShownName(shown);
  }
  std::string text;
  if (failed.empty()) {
    if (published <= 0)
      text = "No picture was " + std::string(folder.empty() ? "published " : "written ") + where + ".";
    else
      text = std::to_string(published) + " picture" + (published > 1 ? "s have" : " has") + " been " +
             (folder.empty() ? "published " : "written ") + where + (whole ? " successfully." : ".");
  } else {
    // A negative published count counts as 0 here, so the total is never thrown off by the size_t
    // conversion; 3 published and 2 failed give "3 of 5 pictures have been ...".
    const size_t total = static_cast<size_t>(std::max(0, published)) + failed.size();
    text = published <= 0 ? "No picture was " + std::string(folder.empty() ? "published " : "written ") + where + "."
                          : std::to_string(published) + " of " + std::to_string(total) + " pictures " +
                                (published > 1 ? "have" : "has") + " been " +
                                (folder.empty() ? "published " : "written ") + where + ".";
    text += " " + std::to_string(failed.size()) + " failed: " + JoinFileNames(failed) + ".";
  }
  // Those whose reader named no cause (their files end early or are
  // damaged) together, then each with its own cause.
  std::vector<std::string> damaged;
  for (const PARTIAL_PICTURE& p : partial)
    if (p.readInPart.GetCause().empty()) damaged.push_back(p.strName);
  // One damaged picture gets the single-picture text with a cause-free CReadInPart; two or more
  // are named together in one sentence.
  if (damaged.size() == 1)
    text += " " + ReadInPartText(damaged.front(), CReadInPart(true));
  else if (!damaged.empty())
    text += " " + std::to_string(damaged.size()) +
            " pictures were read only in part (their files end early or are damaged), so part of each is missing: " +
            JoinFileNames(damaged) + ".";
  // This second pass gives each picture whose reader named a cause a sentence of its own, after
  // the damaged group.
  for (const PARTIAL_PICTURE& p : partial)
    if (!p.readInPart.GetCause().empty()) text += " " + ReadInPartText(p.strName, p.readInPart);
  if (!pageError.empty()) text += " " + pageError;
  return text;
}

std::string JoinFileNames(const std::vector<std::string>& names) {
  constexpr size_t kNamesShown = 10;
  std::string text;
  // Twelve names print the first ten, then " and 2 more".
  for (size_t i = 0; i < names.size() && i < kNamesShown; ++i) text += (i ? ", " : "") + names[i];
  if (names.size() > kNamesShown) text += " and " + std::to_string(names.size() - kNamesShown) + " more";
  return text;
}

std::string GetUserCacheFolder() {
  std::string root;
  // Only an absolute XDG_CACHE_HOME or HOME is used; an empty or relative value falls through to
  // the next choice and finally to /tmp.
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') {
    root = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
    root = std::string(home) + "/.cache";
  } else {
    root = "/tmp";
  }
  // root is never empty at this point, so back() is defined.
  if (root.back() != '/') root += '/';
  return root + "pictoravell/";
}

std::string GetSharingWorkFolder(const char* name) { return GetUserCacheFolder() + name + "/"; }

bool PrepareWorkFolder(const std::string& folder, std::string* why) {
  // Each failure stores its reason, when the caller asked for one, and returns false in one step.
  auto fail = [why](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // lstat rather than stat, so a symbolic link in the folder's place is seen as a link, not as
  // whatever it points to.
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      // errno is cleared so that a failed emptying which set no errno is reported with the generic
      // text rather than a stale error.
      errno = 0;
      if (EmptyFolder(path, false)) return true;
      return fail(errno ? GetSystemErrorText(errno) : "a file in it could not be removed");
    }
    // A link (or anything else) in the work folder's place goes, never
    // what it points to; a real folder takes its place.
    if (::unlink(path.c_str()) != 0) return fail(GetSystemErrorText(errno));
  }
  std::error_code ec;
  // Missing parent folders are created too; a folder that already exists is no error.
  std::filesystem::create_directories(path, ec);
  if (ec) return fail(ec.message());
  ::chmod(path.c_str(), 0700);
  return true;
}

std::string CheckOutputFolder(const std::string& folder) {
  if (folder.empty()) return "Please enter the output directory.";
  // Only the first character is checked: any text starting with '/' passes, whether or not the
  // folder exists.
  if (folder[0] != '/') return "The output directory " + ShownName(folder) + " is not a full path: please enter one that starts with /.";
  return {};
}

bool IsValidTypedFileName(const std::string& name) {
  // "." and ".." would name the folder itself or its parent.
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes 0x80 and above pass, so names in UTF-8 are accepted.
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f) return false;
  }
  return true;
}

std::string CarriedFileTitle(const std::string& title, size_t maxBytes, CarriedRoute route) {
  std::string carried;
  carried.reserve(title.size());
  for (size_t i = 0; i < title.size();) {
    // A length of 0 marks a byte that starts no valid sequence; that single byte becomes U+FFFD
    // and the scan moves on by one byte.
    const size_t length = ValidUtf8SequenceLength(title, i);
    std::string character;
    if (length == 0)
      character = "\xEF\xBF\xBD";  // U+FFFD
    else if (const auto c = static_cast<unsigned char>(title[i]);
             length == 1 && (c < 0x20 || c == 0x7f || c == '/' || c == '\\' ||
                             (route == CarriedRoute::Mail && (c == ',' || c == '\''))))
      character = "_";
    else
      character.assign(title, i, length);
    // The cut falls before a whole character, never inside one; since U+FFFD takes three bytes,
    // the result can be longer than the input when maxBytes allows.
    if (carried.size() + character.size() > maxBytes) break;
    carried += character;
    i += length == 0 ? 1 : length;
  }
  // This also catches a title whose very first character did not fit in maxBytes.
  if (carried.empty() || carried == "." || carried == "..") carried = "_";
  return carried;
}

bool IsCarriedPath(const std::string& path) {
  // Each name between slashes is checked; the empty names of a leading, trailing or doubled slash
  // are skipped.
  for (size_t start = 0; start < path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) {
      const std::string name = path.substr(start, end - start);
      // With the name's own length as the limit, nothing is cut, so only a replaced byte makes the
      // title differ.
      if (CarriedFileTitle(name, name.size()) != name) return false;
    }
    start = end + 1;
  }
  return true;
}

std::string SmallPictureTitle(const std::string& pictureName) {
  constexpr size_t kNameMax = 255;          // bytes in a file name
  constexpr size_t kNumberRoom = 7;         // "-100000", the highest number a taken name gets
  const std::string prefix = "sm-";
  const size_t dot = pictureName.find_last_of('.');
  // A dot at position 0 starts no extension; the extension's length includes its dot, so
  // "photo.jpeg" gives 5 and the title "photo".
  const size_t extension = dot == std::string::npos || dot == 0 ? 0 : pictureName.size() - dot;
  std::string title = pictureName.substr(0, pictureName.size() - extension);
  for (char& c : title)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '/') c = '_';
  // room is 245 minus the extension's length; the min() keeps an extension longer than 245 bytes
  // from wrapping the unsigned subtraction, which leaves room 0 instead.
  const size_t room = kNameMax - kNumberRoom - prefix.size() - std::min(extension, kNameMax - kNumberRoom - prefix.size());
  if (title.size() > room) {
    size_t cut = room;
    // Not inside a UTF-8 sequence: back up over its continuation bytes.
    while (cut > 0 && (static_cast<unsigned char>(title[cut]) & 0xC0) == 0x80) --cut;
    title.resize(cut);
  }
  return prefix + title;
}
