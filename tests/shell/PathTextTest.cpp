// Paths cross into the toolkit and back byte for byte; what is shown is one
// line of text with the odd bytes visible.

#include <gtest/gtest.h>

#include <string>

#include "shell/PathText.h"

namespace {

TEST(PathText, PathsComeBackByteForByte) {
  const std::string paths[] = {
      "/pictures/a.jpg",
      "/pictures/caf\xC3\xA9.jpg",
      "/pictures/bad\xFF\xFEname.jpg",
      "/pictures/two\nlines.jpg",
      "/\x80\xC0\xAF/\xED\xA0\x80.png",
      std::string("/nul\0inside", 11),
      "",
  };
  for (const std::string& path : paths) {
    const wxString crossed = PathToWx(path);
    EXPECT_EQ(crossed.empty(), path.empty()) << path;
    EXPECT_EQ(PathFromWx(crossed), path) << path;
  }
  // A valid name is the toolkit's usual string.
  EXPECT_EQ(PathToWx("/pictures/caf\xC3\xA9.jpg"), wxString::FromUTF8("/pictures/caf\xC3\xA9.jpg"));
}

TEST(PathText, ShownTextMarksOddBytesAndNewlines) {
  EXPECT_EQ(ShownText("bad\xFF.jpg").utf8_string(), "bad\xEF\xBF\xBD.jpg");
  EXPECT_EQ(ShownText("two\nlines").utf8_string(), "two\xE2\x90\x8Alines");
  EXPECT_EQ(ShownText("caf\xC3\xA9").utf8_string(), "caf\xC3\xA9");
}

}  // namespace
