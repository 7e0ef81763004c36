// Names shown to the user are valid UTF-8 of one line; a name edited from
// its shown form keeps the bytes the user left alone.

#include <gtest/gtest.h>

#include <string>

#include "base/ShownName.h"

namespace {

// Each invalid byte becomes its own U+FFFD (EF BF BD), so the overlong pair C0 AF gives two marks.
// The surrogate ED A0 80 gives three, and F4 90 80 80 gives four. Control characters become
// backslash escapes, so a name stays one line.
TEST(ShownName, InvalidBytesAndControlCharactersBecomeVisible) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string shown;
  };
  const Case cases[] = {
      {"plain", "a.jpg", "a.jpg"},
      {"valid UTF-8 kept", "caf\xC3\xA9.jpg", "caf\xC3\xA9.jpg"},
      {"four-byte sequence kept", "\xF0\x9F\x98\x80.png", "\xF0\x9F\x98\x80.png"},
      {"two invalid bytes", "bad\xFF\xFEname.jpg", "bad\xEF\xBF\xBD\xEF\xBF\xBDname.jpg"},
      {"newline", "two\nlines.jpg", "two\\nlines.jpg"},
      {"tab, return, escape and DEL", "a\tb\r\x1B\x7F", "a\\tb\\r\\x1B\\x7F"},
      {"truncated sequence", "x\xC3", "x\xEF\xBF\xBD"},
      {"overlong slash", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ShownName(c.bytes), c.shown) << c.what;
}

// MergeTypedName matches the typed text against ShownName(original) and restores the original
// bytes behind every mark or escape the user left in place.
TEST(ShownName, AnEditedNameKeepsTheBytesLeftUnchanged) {
  struct Case {
    const char* what;
    std::string original;
    std::string typed;  // UTF-8, as a text field gives it
    std::string merged;
  };
  const std::string bad = "bad\xFF\xFEname";
  const std::string shownBad = ShownName(bad);
  // Taking one of the two marks from "bad\xFF\xFEname" keeps FF, the byte behind the remaining
  // mark. A mark the user types into a name that had none stays U+FFFD. An edited escape such as
  // "two\\lines" is kept as typed.
  const Case cases[] = {
      {"unchanged", bad, shownBad, bad},
      {"unchanged with newline", "two\nlines", ShownName("two\nlines"), "two\nlines"},
      {"appended", bad, shownBad + "2", bad + "2"},
      {"prefixed", bad, "new " + shownBad, "new " + bad},
      {"middle replaced", bad, "bad-name", "bad-name"},
      {"one mark of two removed", bad, "bad\xEF\xBF\xBDname", "bad\xFF" "name"},
      {"all replaced", bad, "Trip", "Trip"},
      {"valid name", "caf\xC3\xA9", "caf\xC3\xA9s", "caf\xC3\xA9s"},
      {"emptied", bad, "", ""},
      {"a typed mark stays a mark", "plain", "pl\xEF\xBF\xBD" "ain", "pl\xEF\xBF\xBD" "ain"},
      {"newline removed from its escape", "two\nlines", "two\\lines", "two\\lines"},
  };
  // An emptied or fully replaced name keeps none of the original bytes.
  for (const Case& c : cases) EXPECT_EQ(MergeTypedName(c.original, c.typed), c.merged) << c.what;
}

}  // namespace
