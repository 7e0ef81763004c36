/*
 * Reads the "Browse Mode" profile section into BROWSE_MODE_SETTINGS, forcing out-of-range numbers
 * into their valid ranges, and writes it back. It also derives the grid cell's box and vertical
 * gap from the thumbnail size index and whether names are shown.
 */
#include "browser/core/BrowseModeSettings.h"

#include <unistd.h>

#include <algorithm>
#include <climits>

#include "base/Profile.h"

namespace {

const char* const kSection = "Browse Mode";

std::string CurrentFolder() {
  char buffer[PATH_MAX];
  // If getcwd fails (for example, the path is too long), the root folder is the default.
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("/");
}

}  // namespace

void BROWSE_MODE_SETTINGS::Read() {
  strBrowseFolder = GetProfileString(kSection, "Browse Directory", CurrentFolder());
  bReverseSort = GetProfileInt(kSection, "Reverse Sort", 0) != 0;
  const int key = GetProfileInt(kSection, "Sort Key", 0);
  nSortKey = key >= 0 && key <= 3 ? key : 0;
  bRecursive = GetProfileInt(kSection, "Recursive", 0) != 0;
  bCameraMode = GetProfileInt(kSection, "Browsing Camera", 0) != 0;
  bShowNames = GetProfileInt(kSection, "Display Filename", 1) != 0;
  const int size = GetProfileInt(kSection, "Thumbnail Size", 2);
  // For example, 7 reads as 4, and both 0 and -3 read as 1.
  nThumbSizeIndex = size > 4 ? 4 : (size <= 0 ? 1 : size);
}

void BROWSE_MODE_SETTINGS::Write() const {
  if (bCameraMode)
    Profile().DeleteEntry(kSection, "Browse Directory");
  else
    WriteProfileString(kSection, "Browse Directory", strBrowseFolder);
  WriteProfileInt(kSection, "Reverse Sort", bReverseSort ? 1 : 0);
  WriteProfileInt(kSection, "Sort Key", nSortKey);
  WriteProfileInt(kSection, "Recursive", bRecursive ? 1 : 0);
  WriteProfileInt(kSection, "Browsing Camera", bCameraMode ? 1 : 0);
  WriteProfileInt(kSection, "Display Filename", bShowNames ? 1 : 0);
  WriteProfileInt(kSection, "Thumbnail Size", nThumbSizeIndex);
}

int32_t GetThumbnailBoxSize(int sizeIndex) {
  static const int32_t kBoxes[] = {80, 100, 120, 160};
  // Index 3 picks kBoxes[2], which is 120; index 9 clamps to 4 and picks 160.
  return kBoxes[std::clamp(sizeIndex, 1, 4) - 1];
}

BROWSER_CELL_METRICS GetCellMetrics(int sizeIndex, bool showNames, int32_t captionHeight) {
  BROWSER_CELL_METRICS m;
  m.nCellWidth = m.nCellHeight = GetThumbnailBoxSize(sizeIndex);
  // A caption height of 14 gives a gap of 34, and a negative height counts as 0. Without names,
  // the default gap of 20 stays.
  if (showNames) m.nGapY = std::max<int32_t>(0, captionHeight) + 20;
  return m;
}
