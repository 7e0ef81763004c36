// Paths cross into the toolkit and back byte for byte; what is shown is one
// line of text with the odd bytes visible.

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  EXPECT_EQ(ShownText("two\nlines").utf8_string(), "two\\nlines");
  EXPECT_EQ(ShownText("caf\xC3\xA9").utf8_string(), "caf\xC3\xA9");
}

}  // namespace

namespace {

TEST(PathText, FileUrisKeepTheBytes) {
  struct Case {
    std::string path;
    std::string uri;
  };
  const Case cases[] = {
      {"/pictures/a.jpg", "file:///pictures/a.jpg"},
      {"/my pictures/a b.jpg", "file:///my%20pictures/a%20b.jpg"},
      {"/pictures/bad\xFF\xFEname.jpg", "file:///pictures/bad%FF%FEname.jpg"},
      {"/pictures/two\nlines.jpg", "file:///pictures/two%0Alines.jpg"},
      {"/pictures/caf\xC3\xA9 50%#1?.jpg", "file:///pictures/caf%C3%A9%2050%25%231%3F.jpg"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PathToFileUri(c.path), c.uri);
    EXPECT_EQ(FileUriToPath(c.uri), c.path);
  }
  EXPECT_EQ(FileUriToPath("file://localhost/a%20b"), "/a b");
  EXPECT_EQ(FileUriToPath("file://elsewhere/a"), "");
  EXPECT_EQ(FileUriToPath("http://host/a"), "");
}

// The list offered to other programs and read back from them.
TEST(PathText, PathListDataOffersAndReadsBytes) {
  CPathListData out;
  out.AddPath("/pictures/bad\xFF.jpg");
  out.AddPath("/pictures/a b.jpg");
  std::string offered(out.GetDataSize(), '\0');
  ASSERT_TRUE(out.GetDataHere(offered.data()));
  EXPECT_EQ(std::string(offered.c_str()), "file:///pictures/bad%FF.jpg\r\nfile:///pictures/a%20b.jpg\r\n");
  CPathListData in;
  const std::string received = "# a comment\r\nfile:///pictures/bad%FF.jpg\nfile://localhost/x%0Ay\r\nhttp://a/b\r\n";
  ASSERT_TRUE(in.SetData(received.size(), received.data()));
  EXPECT_EQ(in.GetPaths(), (std::vector<std::string>{"/pictures/bad\xFF.jpg", "/x\ny"}));
}

}  // namespace

namespace {

// The toolkit's own file-name conversion (file dialogs, wxFileName) keeps
// the bytes the same way, so paths from either side mean the same file.
TEST(PathText, MatchesTheToolkitsFileNameConversion) {
  const std::string path = "/pictures/bad\xFF\xFEname.jpg";
  const wxString toolkit(path.c_str(), *wxConvFileName);
  EXPECT_EQ(PathToWx(path), toolkit);
  EXPECT_EQ(std::string(toolkit.fn_str()), path);
}

}  // namespace
