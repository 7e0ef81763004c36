#pragma once
// CVisitMessages: what the message pane is told of the folders the browser
// shows, decided in one place for every kind of cell.
//
// A file's thumbnail ends in one of a few states: whole, read only in part,
// unreadable (its own data fail), or not made for want of memory. The last
// three are facts the user is told, each once per visit, whether the cell
// was made from the file this time or came from the cache or the list in
// hand with its state (the cache keeps "read only in part"; a file found
// unreadable or short of memory is read again on a new visit). A fact told
// that stops holding, because the file reads whole now (a copy that
// stalled has ended, memory allows the thumbnail), is corrected with a line
// that says so. A file that changed (another last-write time or size) is
// another file: what is found of it is told anew.
//
// A visit begins when a folder is entered (the first look after start-up,
// a folder chosen, the cameras) or read anew with Reload All; refreshes and
// the reloads that follow changes on disk or a new thumbnail size continue
// it. The subfolders a recursive scan cannot list are told once per visit
// too, and again when they are others.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "browser/core/BrowserItem.h"
#include "browser/core/ThumbnailData.h"

enum class PICTURE_STATE {
  Whole,       // a thumbnail of the whole picture
  ReadInPart,  // a thumbnail of what could be read
  Unreadable,  // the file's own data fail
  NoMemory,    // not made: memory did not allow it (tried again later)
};

// The line that corrects what was told of a file that now reads whole.
std::string WholeAgainText(const std::string& name);

// The state an item's cell shows without reading its file: a thumbnail
// (from the cache or kept from the list in hand; whole or read in part) or
// a file found unreadable before. False for a thumbnail not made yet.
bool GetShownState(const CBrowserItem& item, PICTURE_STATE& state);

class CVisitMessages {
 public:
  // From now on every fact may be told once more.
  void BeginVisit();

  // The state of a file's thumbnail (path, last-write time and size of the
  // file as listed), found by reading it or shown from before
  // (GetShownState): told with `said`, the lines its read gave (each naming
  // the file) or, without them, in the words told of it before (for a
  // picture read in part, ReadInPartText with the cause its reader named,
  // `readInPart`, as the cache keeps it), unless the same was told of the
  // file as it is during this visit. Whole corrects what was told
  // otherwise of the file before.
  void TellPicture(const std::string& path, FILETIME64 lastWrite, uint32_t size, PICTURE_STATE state,
                   const SAID_LINES& said, const CReadInPart& readInPart = CReadInPart(true));
  // False for a state of a file of the folder (ending in '/') that
  // TellPicture would do nothing with (a whole picture where nothing is to
  // be corrected), so the caller may skip it.
  bool IsWorthTelling(PICTURE_STATE state, const std::string& folder) const {
    return state != PICTURE_STATE::Whole || m_toldInFolder.count(folder) != 0;
  }

  // The one line on the subfolders that cannot be listed
  // (UnlistedSubfoldersText; empty for none).
  void TellUnlistedSubfolders(const std::string& text);

 private:
  struct TOLD {
    PICTURE_STATE state = PICTURE_STATE::Whole;
    FILETIME64 ftLastWrite = 0;
    uint32_t nSize = 0;
    SAID_LINES lines;
    unsigned nVisit = 0;
  };

  unsigned m_nVisit = 1;
  // The last state told of each file that was not whole, by full path, and
  // how many such files each folder holds.
  std::unordered_map<std::string, TOLD> m_told;
  std::unordered_map<std::string, int> m_toldInFolder;
  std::string m_strUnlistedSaid;
};
