/*
 * Copies files dropped onto a folder by handing each one to PasteFiles as a one-file copy, never a
 * move, with a replace question that always skips, and collects one message per file not copied.
 * Files already in the folder are passed over.
 */
#include "browser/core/FolderDrop.h"

#include <filesystem>

#include "base/ShownName.h"
#include "browser/core/AddressHistory.h"
#include "browser/core/FilePaste.h"

namespace fs = std::filesystem;

FOLDER_DROP_RESULT CopyDroppedFiles(const std::vector<std::string>& files, const std::string& folder) {
  FOLDER_DROP_RESULT result;
  const std::string target = CAddressHistory::NormalizePath(folder);
  for (const std::string& file : files) {
    const fs::path source(file);
    const std::string parent = CAddressHistory::NormalizePath(source.parent_path().string());
    // Both sides are normalized first, so a trailing '/' does not stop this match.
    if (parent == target) continue;
    // Copied as a paste copies (a temporary file renamed into place), but an
    // existing file is never replaced.
    bool taken = false;
    // The callback is asked only when the name is taken by another file; it records that and keeps
    // the existing file.
    const PASTE_RESULT pasted = PasteFiles({file}, target, false, [&taken](const std::string&) {
      taken = true;
      return PASTE_SKIP;
    });
    if (pasted.nDone > 0) {
      ++result.copied;
      continue;
    }
    // A taken name says so first; otherwise the paste's own cause is used, with a general text
    // when none was recorded.
    const std::string cause = taken                     ? std::string("A file with that name already exists")
                              : pasted.failures.empty() ? std::string("The copy did not take place")
                                                        : pasted.failures.front().cause;
    result.failures.push_back("Failed to copy '" + ShortShownName(source.filename().string()) + "' into '" +
                              ShortShownName(target, kShortPathCharacters) + "': " + cause + ".");
  }
  return result;
}
