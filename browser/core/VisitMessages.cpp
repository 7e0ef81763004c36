/*
 * Decides which lines about thumbnail states reach the message pane, keeping for each path the
 * last state told that was not whole, and for each folder how many such paths it holds. BeginVisit
 * raises the visit number so that every recorded fact may be told once more. TellPicture compares
 * a file's state, last-write time and size with its record, and reports only what is new to this
 * visit, or a correcting line when a file told of before now reads whole. TellUnlistedSubfolders
 * repeats its warning only when the text differs from the last one it was given.
 */
#include "browser/core/VisitMessages.h"

#include "base/MessageReport.h"
#include "base/ResultText.h"
#include "base/ShownName.h"

std::string WholeAgainText(const std::string& name) {
  return name + " was read again and is whole now: no part of the picture is missing.";
}

namespace {

// The folder of a path, with its '/', and the name of the file as lines
// show it.
std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('/') + 1); }
std::string ShownFileName(const std::string& path) { return ShortShownName(path.substr(path.find_last_of('/') + 1)); }

}  // namespace

// A thumbnail gives ReadInPart or Whole, chosen by m_bReadInPart; without one, an unreadable mark
// gives Unreadable; otherwise false is returned and state is left as it was.
bool GetShownState(const CBrowserItem& item, PICTURE_STATE& state) {
  if (item.HasThumbnail())
    state = item.m_bReadInPart ? PICTURE_STATE::ReadInPart : PICTURE_STATE::Whole;
  else if (item.m_bUnreadable)
    state = PICTURE_STATE::Unreadable;
  else
    return false;
  return true;
}

void CVisitMessages::BeginVisit() {
  ++m_nVisit;
  // Clearing the last text lets an unchanged warning about unlisted subfolders be told again in
  // the new visit.
  m_strUnlistedSaid.clear();
}

void CVisitMessages::TellPicture(const std::string& path, FILETIME64 lastWrite, uint32_t size, PICTURE_STATE state,
                                 const SAID_LINES& said, const CReadInPart& readInPart) {
  const auto found = m_told.find(path);
  if (state == PICTURE_STATE::Whole) {
    // A whole picture with no record has nothing to correct; otherwise the record goes, and a
    // folder whose count drops to zero is erased so IsWorthTelling stops passing its whole
    // pictures.
    if (found == m_told.end()) return;
    m_told.erase(found);
    if (const auto folder = m_toldInFolder.find(FolderOf(path)); folder != m_toldInFolder.end() && --folder->second <= 0)
      m_toldInFolder.erase(folder);
    ReportMessage(MESSAGE_INFO, WholeAgainText(ShownFileName(path)));
    return;
  }
  const bool same = found != m_told.end() && found->second.state == state && found->second.ftLastWrite == lastWrite &&
                    found->second.nSize == size;
  // The same state of the same file, already told in this visit, is silent; if it was told in an
  // earlier visit it is told again.
  if (same && found->second.nVisit == m_nVisit) return;
  TOLD told{state, lastWrite, size, said, m_nVisit};
  // A state known before is told in the words it was told in then.
  if (told.lines.empty() && same) told.lines = found->second.lines;
  // A state other than ReadInPart with no lines of its own or from before reports nothing but is
  // still recorded; a readInPart that tests false is replaced by CReadInPart(true).
  if (told.lines.empty() && state == PICTURE_STATE::ReadInPart)
    told.lines.emplace_back(MESSAGE_WARNING,
                            ReadInPartText(ShownFileName(path), readInPart ? readInPart : CReadInPart(true)));
  for (const auto& [level, text] : told.lines) ReportMessage(level, text);
  // Only a path new to m_told raises its folder's count, so a file told several times counts once.
  if (found == m_told.end()) ++m_toldInFolder[FolderOf(path)];
  m_told[path] = std::move(told);
}

void CVisitMessages::TellUnlistedSubfolders(const std::string& text) {
  // An empty text is stored as well, so a later warning, even one told before, is told again.
  if (text == m_strUnlistedSaid) return;
  m_strUnlistedSaid = text;
  if (!text.empty()) ReportMessage(MESSAGE_WARNING, text);
}
