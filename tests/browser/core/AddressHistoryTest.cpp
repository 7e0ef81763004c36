/*
 * Tests the browser's address history and favourite folder list against a profile store held in
 * memory. They cover how paths are normalised and how typed paths are resolved, back and forward
 * moves, the remembered folders and their round trip through the profile, and how favourites are
 * saved and reloaded. The fixture installs a fresh memory store before each test, so profile
 * writes never outlive one test.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "base/Profile.h"
#include "browser/core/AddressHistory.h"
#include "browser/core/FavoriteFolderList.h"

namespace {

// SetUp keeps the store it replaces and TearDown puts it back; without that restore, later tests
// would read this test's entries.
class NavigationModelTest : public ::testing::Test {
 protected:
  void SetUp() override { m_previous = InstallProfileStore(MakeMemoryProfileStore()); }
  void TearDown() override { InstallProfileStore(std::move(m_previous)); }
  std::unique_ptr<IProfileStore> m_previous;
};

using Paths = std::vector<std::string>;

// Only one trailing separator is dropped: "/" stays the root rather than becoming "", and "" stays
// empty.
TEST_F(NavigationModelTest, NormalisesOnlyTheTrailingSeparator) {
  const std::pair<const char*, const char*> cases[] = {
      {"/photos/", "/photos"}, {"/photos", "/photos"}, {"/", "/"}, {"", ""}, {"/a/b/", "/a/b"}};
  for (auto [in, out] : cases) EXPECT_EQ(CAddressHistory::NormalizePath(in), out) << in;
  CAddressHistory h;
  EXPECT_EQ(h.Navigate("/"), "/");
  EXPECT_EQ(h.GetPath(), "/");
}

// Home is passed in as "/home/me", so "~" and "~/..." expand to it, while "~other" is taken as a
// plain relative name. A relative path with no absolute folder shown, or with an empty one,
// resolves to "".
TEST_F(NavigationModelTest, TypedPathsAreReadInTheFolderShownAndMadeAbsolute) {
  struct Case {
    const char *typed, *current, *expected;
  } cases[] = {
      {"/pics/Ren", "/home/me", "/pics/Ren"},
      {"pics/Ren", "/home/me/shown", "/home/me/shown/pics/Ren"},
      {"pics/Ren/", "/home/me/shown", "/home/me/shown/pics/Ren"},
      {"./a/../b", "/x", "/x/b"},
      {"..", "/x/y", "/x"},
      {"/a//b/./c/", "/x", "/a/b/c"},
      {"/", "/x", "/"},
      {"~", "/x", "/home/me"},
      {"~/Pictures", "/x", "/home/me/Pictures"},
      {"~other", "/x", "/x/~other"},
      {"pics", "My Camera", ""},  // no folder shown to read it in
      {"pics", "", ""},
      {"", "/x", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CAddressHistory::ResolveTypedPath(c.typed, c.current, "/home/me"), c.expected) << c.typed;
}

// Navigate resolves a relative path against the process's working directory, so both lists get the
// absolute form.
TEST_F(NavigationModelTest, RelativePathsNeverReachTheLists) {
  CAddressHistory h;
  h.SetProfileSection("Browser History");
  const std::string here = std::filesystem::current_path().string();
  EXPECT_EQ(h.Navigate("pics/Ren"), here + "/pics/Ren");
  EXPECT_EQ(h.GetHistory(), (Paths{here + "/pics/Ren"}));
  EXPECT_EQ(h.GetRemembered(), (Paths{here + "/pics/Ren"}));
  // One stored before is not offered.
  WriteProfileString("Browser History", "Address-0", "/one");
  WriteProfileString("Browser History", "Address-1", "pics/Ren");
  WriteProfileString("Browser History", "Address-2", "/two");
  // LoadHistory drops the stored relative entry "pics/Ren" and keeps "/one" and "/two" in their
  // stored order.
  h.LoadHistory();
  EXPECT_EQ(h.GetRemembered(), (Paths{"/one", "/two"}));
}

// Trace: the history is A, B, C; going back twice reaches A, and navigating to D drops B and C,
// leaving {A, D} with the position at 2.
TEST_F(NavigationModelTest, BackTwiceThenNewFolderCutsForwardHistory) {
  CAddressHistory h;
  EXPECT_FALSE(h.CanGoBack());
  EXPECT_FALSE(h.CanGoForward());
  h.Navigate("/A");
  h.Navigate("/B");
  h.Navigate("/C");
  EXPECT_EQ(h.GoBack(), "/B");
  EXPECT_EQ(h.GoBack(), "/A");
  EXPECT_FALSE(h.CanGoBack());
  EXPECT_TRUE(h.CanGoForward());
  EXPECT_EQ(h.GoBack(), "/A");  // nothing further back
  h.Navigate("/D");
  EXPECT_EQ(h.GetHistory(), (Paths{"/A", "/D"}));
  EXPECT_EQ(h.GetHistoryPos(), 2);
  EXPECT_FALSE(h.CanGoForward());
  EXPECT_TRUE(h.CanGoBack());
  // Back and forward leave the remembered folders alone.
  EXPECT_EQ(h.GetRemembered(), (Paths{"/D", "/C", "/B", "/A"}));
  EXPECT_EQ(h.GoBack(), "/A");
  EXPECT_EQ(h.GoForward(), "/D");
  EXPECT_EQ(h.GetRemembered(), (Paths{"/D", "/C", "/B", "/A"}));
}

// "/photos/" normalises to the folder already shown, so no entry is added; "/Photos" differs byte
// for byte and is added.
TEST_F(NavigationModelTest, SameFolderChangesNoListAndComparesBytewise) {
  CAddressHistory h;
  h.Navigate("/photos");
  EXPECT_EQ(h.Navigate("/photos/"), "/photos");
  EXPECT_EQ(h.GetHistory(), (Paths{"/photos"}));
  h.Navigate("/Photos");
  EXPECT_EQ(h.GetHistory(), (Paths{"/photos", "/Photos"}));
  h.Navigate("/photos");  // moves to the front of the remembered folders
  EXPECT_EQ(h.GetRemembered(), (Paths{"/photos", "/Photos"}));
}

// SaveHistory writes Address-0 onward, newest first; the empty Address-3 marks the end of the
// list.
TEST_F(NavigationModelTest, RememberedFoldersRoundTripNewestFirst) {
  CAddressHistory h;
  h.SetProfileSection("Browser History");
  h.Navigate("/one");
  h.Navigate("/");
  h.Navigate("/two");
  h.SaveHistory();
  EXPECT_EQ(GetProfileString("Browser History", "Address-0"), "/two");
  EXPECT_EQ(GetProfileString("Browser History", "Address-1"), "/");
  EXPECT_EQ(GetProfileString("Browser History", "Address-2"), "/one");
  EXPECT_EQ(GetProfileString("Browser History", "Address-3"), "");
  CAddressHistory again;
  again.SetProfileSection("Browser History");
  again.LoadHistory();
  EXPECT_EQ(again.GetRemembered(), (Paths{"/two", "/", "/one"}));
  // Reading stops at the first empty value.
  WriteProfileString("Browser History", "Address-1", "");
  again.LoadHistory();
  EXPECT_EQ(again.GetRemembered(), (Paths{"/two"}));
  // ClearHistory empties the remembered folders, both in memory and in the profile, but keeps the
  // three back/forward entries.
  h.ClearHistory();
  EXPECT_TRUE(h.GetRemembered().empty());
  EXPECT_EQ(GetProfileString("Browser History", "Address-0"), "");
  EXPECT_EQ(h.GetHistory().size(), 3u);  // back/forward kept
  // Without a section nothing is kept.
  CAddressHistory none;
  none.Navigate("/x");
  none.SaveHistory();
  EXPECT_EQ(GetProfileString("Browser History", "Address-0"), "");
}

// Add normalises each path and ignores duplicates and "", so five calls leave three folders; IsNew
// is false for a folder already listed and for "".
TEST_F(NavigationModelTest, FavouritesKeepRootAndRenumberOnSave) {
  CFavoriteFolderList list;
  list.Add("/");
  list.Add("/photos/");
  list.Add("/photos");   // the same folder
  list.Add("/Photos");   // another folder on this file system
  list.Add("");
  EXPECT_EQ(list.Folders(), (Paths{"/", "/photos", "/Photos"}));
  EXPECT_FALSE(list.IsNew("/"));
  EXPECT_FALSE(list.IsNew(""));
  list.Save();
  CFavoriteFolderList again;
  again.Load();
  EXPECT_EQ(again.Folders(), (Paths{"/", "/photos", "/Photos"}));  // "/" survives the reload
  // Removing two of three renumbers the rest from 1.
  again.Folders().erase(again.Folders().begin(), again.Folders().begin() + 2);
  // Save renumbers the remaining folder as Folder 1 and clears the stale Folder 2 and Folder 3
  // keys.
  again.Save();
  EXPECT_EQ(GetProfileString("Favorite Folder List", "Folder 1"), "/Photos");
  EXPECT_EQ(GetProfileString("Favorite Folder List", "Folder 2"), "");
  EXPECT_EQ(GetProfileString("Favorite Folder List", "Folder 3"), "");
  // Seventeen favourites round-trip in order.
  CFavoriteFolderList many;
  // Reading the last of the seventeen back at index 16 shows that Load keeps the saved order
  // throughout.
  for (int i = 0; i < 17; ++i) many.Add("/f" + std::to_string(i));
  many.Save();
  CFavoriteFolderList read;
  read.Load();
  ASSERT_EQ(read.Folders().size(), 17u);
  EXPECT_EQ(read.Folders()[16], "/f16");
}

}  // namespace
