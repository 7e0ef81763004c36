// The gallery page (golden pages, escaping) and the album job: pictures,
// "sm-" thumbnails and the index page in a folder, names that would break
// HTML or links, GIF kept as GIF, JPEG at the chosen quality.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <clocale>
#include <ctime>
#include <fstream>
#include <set>
#include <thread>

#include "base/MessageReport.h"
#include "base/Profile.h"
#include "base/ShownName.h"
#include "formats/AtomicFileWriter.h"
#include "output/core/GalleryPage.h"
#include "output/core/ImageConverter.h"
#include "tests/output/core/OutputJobTestSupport.h"
#include "tests/support/ManyPageTiff.h"
#include "tests/support/ScopedEnv.h"

namespace {

using namespace output_test;
using testing_support::RunCommand;
using testing_support::ShellQuote;

const std::string kHead = "<html><head><meta charset=\"utf-8\"><title>Photo Gallery</title></head><body><table align=\"center\">";
const std::string kFoot =
    "</table><p align=\"center\"><font size=\"1\">Updated Monday, March 1, 2004 - Powered by <a "
    "href=\"https://www.pictoravell.org/\" target=\"_blank\">Pictoravell</a></font></p></body></html>";

std::string Cell(const std::string& link, const std::string& thumb, int w, int h) {
  return "<td align=\"center\"><a href=\"" + link + "\"><img border=\"0\" src=\"" + thumb + "\" width=" +
         std::to_string(w) + " height=" + std::to_string(h) + " alt=\"" + link + "\"></a></td>";
}

TEST(GalleryPage, OnePictureGivesOneRowWithOneCell) {
  CGalleryPage page;
  page.AddEntry("a.jpg", "sm-a.jpg", 100, 75);
  std::string html;
  page.WriteHtml(html, "Monday, March 1, 2004");
  EXPECT_EQ(html, kHead + "<tr>" + Cell("a.jpg", "sm-a.jpg", 100, 75) + "</tr>" + kFoot);
}

TEST(GalleryPage, TenPicturesGiveFourColumnsAndThreeRows) {
  CGalleryPage page;
  std::string expected = kHead;
  for (int i = 1; i <= 10; ++i) {
    const std::string n = "p" + std::to_string(i);
    page.AddEntry((n + ".jpg").c_str(), ("sm-" + n + ".jpg").c_str(), 100, 60 + i);
    if ((i - 1) % 4 == 0) expected += "<tr>";
    expected += Cell(n + ".jpg", "sm-" + n + ".jpg", 100, 60 + i);
    if ((i - 1) % 4 == 3 || i == 10) expected += "</tr>";
  }
  expected += kFoot;
  std::string html;
  page.WriteHtml(html, "Monday, March 1, 2004");
  EXPECT_EQ(html, expected);
  EXPECT_EQ(html.find('\n'), std::string::npos);
}

TEST(GalleryPage, ColumnsGrowWithTheSquareRootUpToSix) {
  const std::pair<size_t, int> cases[] = {{0, 1}, {1, 1}, {2, 2},  {4, 2},  {5, 3},  {9, 3},
                                          {10, 4}, {16, 4}, {17, 5}, {25, 5}, {26, 6}, {1000, 6}};
  for (const auto& [n, c] : cases) EXPECT_EQ(GalleryColumns(n), c) << n;
}

TEST(GalleryPage, NamesAreEscapedAndEncoded) {
  EXPECT_EQ(PercentEncodeName("Plain-Name_1.jpg"), "Plain-Name_1.jpg");
  EXPECT_EQ(PercentEncodeName("a b#c%d?e&f\"g<h.jpg"), "a%20b%23c%25d%3Fe%26f%22g%3Ch.jpg");
  EXPECT_EQ(PercentEncodeName("\xC3\xA9t\xC3\xA9.jpg"), "%C3%A9t%C3%A9.jpg");
  EXPECT_EQ(PercentEncodeName("javascript:alert(1).jpg"), "javascript%3Aalert(1).jpg");
  EXPECT_EQ(PercentEncodeName("../x/y.jpg"), "..%2Fx%2Fy.jpg");
  EXPECT_EQ(HtmlEscape("a&b\"c<d>e'f"), "a&amp;b&quot;c&lt;d&gt;e&#39;f");
}

// The footer's date names its day and month in the user's language, which
// come in the character set of the user's locale: on the page, declared
// UTF-8, they are UTF-8, under a Latin-1 locale too.
TEST(GalleryPage, TheDateIsUtf8WhateverTheLocalesCharacterSet) {
  REQUIRE_TOOL("localedef");
  TempDir locales;
  const fs::path latin1 = locales / "fr_FR.ISO-8859-1";
  RunCommand("localedef -i fr_FR -f ISO-8859-1 " + ShellQuote(latin1.string()) + " 2>&1");
  REQUIRE_INSTALLED(fs::exists(latin1), "the fr_FR locale's source (locales package)");
  testing_support::ScopedEnv path("LOCPATH", locales.path().string());
  const std::string before = std::setlocale(LC_TIME, nullptr);
  ASSERT_NE(std::setlocale(LC_TIME, "fr_FR.ISO-8859-1"), nullptr);
  std::tm day {};
  day.tm_year = 2004 - 1900;
  day.tm_mon = 1;
  day.tm_mday = 1;
  day.tm_hour = 12;
  day.tm_isdst = -1;
  const std::string date = FormatLongDate(std::mktime(&day));
  std::setlocale(LC_TIME, before.c_str());
  EXPECT_EQ(date, "dimanche, f\u00e9vrier 01, 2004");
  EXPECT_EQ(FormatLongDate(std::mktime(&day)), "Sunday, February 01, 2004");
}

class HtmlAlbum : public ::testing::Test {
 protected:
  void SetUp() override { TrashHome(); }
  TempDir dir;
  fs::path Src(const std::string& name) { return dir / "src" / name; }
  void MakeSources() { fs::create_directories(dir / "src"); }
  // A 60 x 40 picture of each name in the source folder, seeded 1, 2, ...
  // in turn; their paths in the same order.
  std::vector<std::string> WritePicturesNamed(const std::vector<std::string>& names) {
    MakeSources();
    std::vector<std::string> paths;
    unsigned seed = 1;
    for (const std::string& n : names) {
      WritePicture(Src(n), 60, 40, seed++);
      paths.push_back(Src(n).string());
    }
    return paths;
  }
  // An album in the folder `album` with thumbnails of 30 pixels.
  HTML_ALBUM_OPTIONS SmallThumbnailAlbum() const {
    HTML_ALBUM_OPTIONS options;
    options.strFolder = (dir / "album").string();
    options.nThumbnailSize = 30;
    return options;
  }
};

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(HtmlAlbum, AwkwardNamesGiveValidHtmlAndWorkingLinks) {
  REQUIRE_TOOL(testing_support::Python());
  const std::vector<std::string> names = {"a&b.png", "say \"hi\".png", "x<y>.png", "no#1.png",
                                          "100%.png", "two words.png", "caf\xC3\xA9.png"};
  const std::vector<std::string> paths = WritePicturesNamed(names);
  HTML_ALBUM_RESULT result;
  ASSERT_TRUE(RunHtmlAlbum(paths, SmallThumbnailAlbum(), result, nullptr, nullptr, nullptr, "today"));
  EXPECT_EQ(result.nPublished, 7);
  ASSERT_TRUE(result.bIndexWritten);
  EXPECT_EQ(result.strIndexPath, (dir / "album/index.html").string());
  // A strict parse: every tag balanced, attributes quoted, no stray '<';
  // each href and src, unquoted, names a file in the album.
  const std::string script = R"PY(
import sys, html.parser, urllib.parse, os
folder = sys.argv[1]
text = open(os.path.join(folder, 'index.html'), encoding='utf-8').read()
class P(html.parser.HTMLParser):
    def __init__(s):
        super().__init__(convert_charrefs=True); s.stack=[]; s.links=[]; s.alts=[]
    def handle_starttag(s, tag, attrs):
        d = dict(attrs)
        if tag == 'a' and 'target' not in d: s.links.append(d['href'])
        if tag == 'img': s.links.append(d['src']); s.alts.append(d['alt'])
        if tag not in ('img', 'meta'): s.stack.append(tag)
    def handle_endtag(s, tag):
        assert s.stack and s.stack.pop() == tag, 'unbalanced ' + tag
    def handle_data(s, data):
        assert '<' not in data and '>' not in data, 'stray markup: ' + data
p = P(); p.feed(text); p.close()
assert not p.stack, p.stack
for link in p.links:
    assert '#' not in link and '?' not in link and ' ' not in link, link
    path = os.path.join(folder, urllib.parse.unquote(link))
    assert os.path.isfile(path), path
for alt in p.alts: print(alt)
)PY";
  std::ofstream(dir / "check.py") << script;
  std::string out;
  ASSERT_EQ(RunCommand(testing_support::Python() + " " + ShellQuote((dir / "check.py").string()) + " " +
                           ShellQuote((dir / "album").string()) + " 2>&1",
                       &out),
            0)
      << out;
  for (const std::string& n : names) {
    const std::string jpg = n.substr(0, n.size() - 4) + ".jpg";
    EXPECT_NE(out.find(jpg + "\n"), std::string::npos) << jpg << " not among the alt texts:\n" << out;
  }
}

// Every picture counted as published is on the page: names that hold control
// characters or fill a whole file name (255 bytes, also with a character of
// several bytes where the thumbnail's name must be cut) still get a
// thumbnail whose name is valid and fits.
TEST_F(HtmlAlbum, EveryPictureCountedIsOnThePageWhateverItsName) {
  std::string wide = std::string(240, 'W');  // then five 'é', one across where the thumbnail's name is cut
  for (int i = 0; i < 5; ++i) wide += "\xC3\xA9";
  const std::vector<std::string> names = {"first.png",   "two\nlines.png",  "tab\there.png", "bell\x07.png",
                                          std::string(251, 'L') + ".png", wide + "Z.png", "last.png"};
  for (const std::string& n : names) ASSERT_LE(n.size(), 255u);
  const std::vector<std::string> paths = WritePicturesNamed(names);
  testing_support::RecordingMessageSink sink;
  HTML_ALBUM_RESULT result;
  ASSERT_TRUE(RunHtmlAlbum(paths, SmallThumbnailAlbum(), result, nullptr, nullptr, nullptr, "today"));
  EXPECT_EQ(result.nPublished, 7);
  EXPECT_TRUE(result.failed.empty());
  ASSERT_TRUE(result.bIndexWritten);
  const std::string html = ReadText(dir / "album/index.html");
  size_t cells = 0;
  for (size_t at = html.find("<img "); at != std::string::npos; at = html.find("<img ", at + 1)) ++cells;
  EXPECT_EQ(cells, 7u) << html;
  for (const auto& e : fs::directory_iterator(dir / "album")) {
    const std::string name = e.path().filename().string();
    if (name.rfind("sm-", 0) != 0) continue;
    EXPECT_LE(name.size(), 255u - 7u) << name;  // room for a number when the name is taken
    for (const char c : name) EXPECT_GE(static_cast<unsigned char>(c), 0x20u) << name;
    EXPECT_NE(html.find("src=\"" + HtmlEscape(PercentEncodeName(name)) + "\""), std::string::npos) << name;
  }
  EXPECT_TRUE(sink.messages.empty()) << sink.messages.front().second;
}

// An album on a local folder of pictures whose names are not UTF-8 (or
// hold a newline, a Shift-JIS '\' byte, a comma or an apostrophe): the
// pictures take the names web publishing and e-mail give them, two that
// come out alike numbered apart, so the page (declared UTF-8) is all UTF-8,
// its alt texts name the pictures and every link leads to a file of the
// album; a picture that cannot be read is named in the result as shown.
TEST_F(HtmlAlbum, NamesThatAreNotUtf8AreCarriedInTheFolderAndOnThePage) {
  std::vector<std::string> names, written;
  for (const CARRIED_NAME& o : kCarriedNames) {
    names.push_back(o.source);
    written.push_back(o.carried);
  }
  std::vector<std::string> paths = WritePicturesNamed(names);
  std::ofstream(Src("\xe9" "chec.png")) << "not a picture";
  paths.push_back(Src("\xe9" "chec.png").string());
  HTML_ALBUM_RESULT result;
  ASSERT_TRUE(RunHtmlAlbum(paths, SmallThumbnailAlbum(), result, nullptr, nullptr, nullptr, "today"));
  EXPECT_EQ(result.nPublished, static_cast<int>(std::size(kCarriedNames)));
  EXPECT_EQ(result.failed, (std::vector<std::string>{"\uFFFDchec.png"}));
  const std::string text = PublishResultText(result.nPublished, result.failed, result.partial, result.strPageError,
                                             (dir / "album").string());
  EXPECT_EQ(ShownName(text), text);
  ASSERT_TRUE(result.bIndexWritten);
  ExpectPublishedPage(dir / "album", "index.html", written);
}

TEST(SmallPictureTitle, FitsAndIsValidForAnyPictureName) {
  struct Case {
    std::string picture, title;
  };
  const Case cases[] = {
      {"Trip01.jpg", "sm-Trip01"},
      {"two\nlines.jpg", "sm-two_lines"},
      {"\x7f\x01.gif", "sm-__"},
      {"noext", "sm-noext"},
      {std::string(251, 'x') + ".jpg", "sm-" + std::string(241, 'x')},
      // A two-byte character across the cut is left out whole.
      {std::string(240, 'x') + "\xC3\xA9\xC3\xA9.jpg", "sm-" + std::string(240, 'x')},
  };
  for (const Case& c : cases) {
    const std::string title = SmallPictureTitle(c.picture);
    EXPECT_EQ(title, c.title) << c.picture;
    EXPECT_TRUE(IsValidFileTitle(title)) << title;
  }
}

TEST_F(HtmlAlbum, GifStaysGifTheRestBecomesJpegAtTheChosenQuality) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("identify");
  MakeSources();
  ASSERT_EQ(RunCommand("convert -size 240x120 gradient:red-blue -colors 16 " + ShellQuote(Src("anim.gif").string())), 0);
  WritePicture(Src("photo.png"), 300, 200, 3);
  WritePicture(Src("small.jpg"), 20, 10, 4);
  HTML_ALBUM_OPTIONS options;
  options.strFolder = (dir / "album").string() + "/";
  options.nJpegQuality = 42;
  options.nThumbnailSize = 50;
  HTML_ALBUM_RESULT result;
  ASSERT_TRUE(RunHtmlAlbum({Src("anim.gif").string(), Src("photo.png").string(), Src("small.jpg").string()},
                           options, result, nullptr, nullptr, nullptr, "today"));
  EXPECT_EQ(result.nPublished, 3);
  EXPECT_EQ(result.strIndexPath, (dir / "album/index.html").string());
  const fs::path a = dir / "album";
  for (const char* f : {"anim.gif", "sm-anim.gif", "photo.jpg", "sm-photo.jpg", "small.jpg", "sm-small.jpg"})
    EXPECT_TRUE(fs::exists(a / f)) << f;
  std::string q;
  ASSERT_EQ(RunCommand("identify -format '%m %Q %w %h\\n' " + ShellQuote((a / "photo.jpg").string()) + " " +
                           ShellQuote((a / "sm-photo.jpg").string()) + " " + ShellQuote((a / "sm-anim.gif").string()) +
                           " " + ShellQuote((a / "sm-small.jpg").string()),
                       &q),
            0);
  EXPECT_EQ(q, "JPEG 42 300 200\nJPEG 42 50 33\nGIF 92 50 25\nJPEG 42 20 10\n");
  // The page gives the thumbnail sizes.
  const std::string html = ReadText(a / "index.html");
  EXPECT_NE(html.find("src=\"sm-photo.jpg\" width=50 height=33"), std::string::npos) << html;
  EXPECT_NE(html.find("src=\"sm-anim.gif\" width=50 height=25"), std::string::npos) << html;
}

// One picture, one small picture: an animation's small picture is one
// animated GIF also where the stored GIF export writes one file per frame;
// a file of pages gives its first page, and says so.
TEST_F(HtmlAlbum, EachPictureAndItsSmallPictureAreOneFileEach) {
  MakeSources();
  InstallProfileStore(nullptr);
  WriteProfileInt("GIF export", "Save Single Image", 1);
  WriteAnimation(Src("anim.gif"), 3, 48, 32);
  ASSERT_TRUE(testing_support::WriteManyPageTiff(Src("scan3.tif").string(), 3, 64, 48, COMPRESSION_LZW));
  WritePicture(Src("photo.png"), 60, 40, 3);
  testing_support::RecordingMessageSink sink;
  HTML_ALBUM_RESULT result;
  const bool ran = RunHtmlAlbum({Src("anim.gif").string(), Src("scan3.tif").string(), Src("photo.png").string()},
                                SmallThumbnailAlbum(), result, nullptr, nullptr, nullptr, "today");
  InstallProfileStore(nullptr);
  ASSERT_TRUE(ran);
  EXPECT_EQ(result.nPublished, 3);
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir / "album")) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"anim.gif", "sm-anim.gif", "scan3.jpg", "sm-scan3.jpg", "photo.jpg",
                                          "sm-photo.jpg", "index.html"}));
  EXPECT_EQ(ReadBack(dir / "album/anim.gif").GetFrameCount(), 3);
  EXPECT_EQ(ReadBack(dir / "album/sm-anim.gif").GetFrameCount(), 3);
  std::vector<std::string> warnings;
  for (const auto& [level, text] : sink.messages)
    if (level != MESSAGE_INFO) warnings.push_back(text);
  EXPECT_EQ(warnings, (std::vector<std::string>{"scan3.tif: only page 1 of 3 is in the album"}));
}

TEST_F(HtmlAlbum, IndexIsReplacedInOneStepAndPicturesNeverAre) {
  MakeSources();
  WritePicture(Src("one.png"), 40, 30, 1);
  fs::create_directories(dir / "album");
  std::string earlier;  // a page an earlier album left there
  CGalleryPage().WriteHtml(earlier, "yesterday");
  std::ofstream(dir / "album/index.html") << earlier;
  std::ofstream(dir / "album/one.jpg") << "not mine";
  struct stat before {};
  ASSERT_EQ(::stat((dir / "album/index.html").c_str(), &before), 0);
  HTML_ALBUM_OPTIONS options;
  options.strFolder = (dir / "album").string();
  HTML_ALBUM_RESULT result;
  ASSERT_TRUE(RunHtmlAlbum({Src("one.png").string()}, options, result, nullptr, nullptr, nullptr, "today"));
  struct stat after {};
  ASSERT_EQ(::stat((dir / "album/index.html").c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino);  // a new file renamed over the old one
  EXPECT_EQ(ReadText(dir / "album/one.jpg"), "not mine");
  EXPECT_NE(ReadText(dir / "album/index.html").find("href=\"one-1.jpg\""), std::string::npos);
  for (const auto& e : fs::directory_iterator(dir / "album"))
    EXPECT_FALSE(ParseWriterTemporaryName(e.path().filename().string())) << e.path();
}

TEST_F(HtmlAlbum, RefusesAnEmptyOrRelativeFolderAndBadIndexNames) {
  testing_support::RecordingMessageSink sink;
  HTML_ALBUM_OPTIONS options;
  HTML_ALBUM_RESULT result;
  EXPECT_FALSE(RunHtmlAlbum({"/nonexistent.png"}, options, result, nullptr, nullptr, nullptr));
  options.strFolder = "relative/album";
  EXPECT_FALSE(RunHtmlAlbum({"/nonexistent.png"}, options, result, nullptr, nullptr, nullptr));
  options.strFolder = (dir / "album").string();
  for (const char* bad : {"", ".", "..", "../x.html", "a/b.html", "a\\b.html", "x\ny.html"}) {
    options.strIndexFile = bad;
    EXPECT_FALSE(RunHtmlAlbum({"/nonexistent.png"}, options, result, nullptr, nullptr, nullptr)) << bad;
  }
  EXPECT_EQ(sink.messages.size(), 9u);
  EXPECT_FALSE(fs::exists(dir / "album"));
}

// An album folder that cannot be made stops the album with its reason; an
// index page that cannot be written is named with its cause, in the result.
TEST_F(HtmlAlbum, AFolderOrIndexThatCannotBeWrittenSaysWhy) {
  MakeSources();
  WritePicture(Src("a.png"), 30, 20, 1);
  testing_support::WriteFileBytes(dir / "plain", {'x'});
  testing_support::RecordingMessageSink sink;
  HTML_ALBUM_OPTIONS options;
  options.strFolder = (dir / "plain/album").string();
  HTML_ALBUM_RESULT result;
  EXPECT_FALSE(RunHtmlAlbum({Src("a.png").string()}, options, result, nullptr, nullptr, nullptr));
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].second,
            "The album folder " + (dir / "plain/album/").string() + " cannot be made: a part of the path is not a folder.");
  EXPECT_EQ(result.strError, sink.messages[0].second);
  // A folder takes the index page's name once the pictures are written.
  sink.messages.clear();
  options.strFolder = (dir / "album").string();
  const fs::path page = dir / "album/index.html";
  EXPECT_TRUE(RunHtmlAlbum({Src("a.png").string()}, options, result,
                           [&](const std::string& m) {
                             if (m == "Writing index page...") fs::create_directories(page);
                           },
                           nullptr, nullptr));
  EXPECT_FALSE(result.bIndexWritten);
  const std::string text = "The index page " + page.string() + " could not be written: it is a folder.";
  EXPECT_EQ(result.strPageError, text);
  ASSERT_FALSE(sink.messages.empty());
  EXPECT_EQ(sink.messages.back().second, text);
}

// The index page is written last and replaces a file of its name: a name
// that one of the album's pictures or small pictures would take goes to the
// page, and the picture is numbered instead, so that every link of the page
// leads to the picture it shows.
TEST_F(HtmlAlbum, TheIndexPageNeverTakesTheNameOfAPictureOrSmallPicture) {
  struct Case {
    const char* index;
    const char* prefix;              // file title, empty for the pictures' own
    std::vector<std::string> early;  // files in the album folder before the run
    std::vector<std::string> names;  // the pictures' files, in page order
  };
  const Case cases[] = {
      {"sm-normal.jpg", "", {}, {"a.jpg", "normal.jpg", "c.jpg"}},
      {"normal.jpg", "", {}, {"a.jpg", "normal-1.jpg", "c.jpg"}},
      // A taken name is numbered on past the index page's name.
      {"normal-1.jpg", "", {"normal.jpg"}, {"a.jpg", "normal-2.jpg", "c.jpg"}},
      {"Trip02.jpg", "Trip", {}, {"Trip01.jpg", "Trip02-1.jpg", "Trip03.jpg"}},
      {"sm-Trip03.jpg", "Trip", {}, {"Trip01.jpg", "Trip02.jpg", "Trip03.jpg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const fs::path album = dir / ("album-" + std::to_string(&c - cases));
    fs::create_directories(album);
    for (const std::string& early : c.early) std::ofstream(album / early) << "an older file";
    const std::vector<std::string> paths = WritePicturesNamed({"a.png", "normal.png", "c.png"});
    HTML_ALBUM_OPTIONS options = SmallThumbnailAlbum();
    options.strFolder = album.string();
    options.strIndexFile = c.index;
    options.file.strPrefix = c.prefix;
    options.file.nDigits = 1;
    testing_support::RecordingMessageSink sink;
    HTML_ALBUM_RESULT result;
    ASSERT_TRUE(RunHtmlAlbum(paths, options, result, nullptr, nullptr, nullptr, "today"));
    EXPECT_EQ(result.nPublished, 3);
    ASSERT_TRUE(result.bIndexWritten);
    EXPECT_EQ(result.strIndexPath, (album / c.index).string());
    const std::string html = ReadText(album / c.index);
    ASSERT_EQ(html.rfind("<html>", 0), 0u) << html;
    // Each cell: the picture itself, and a small picture of it.
    const std::vector<std::string> links = PageLinks(html);
    ASSERT_EQ(links.size(), 2 * 3 + 1u) << html;  // three pictures, three small ones, the footer
    std::vector<std::string> pictures(links.begin(), links.begin() + 3);
    EXPECT_EQ(pictures, c.names);
    for (size_t k = 0; k < 3; ++k) {
      const CImageFileRequest picture = ReadBack(album / links[k]);
      EXPECT_EQ(picture.m_nWidth, 60) << links[k];
      EXPECT_EQ(picture.m_nHeight, 40) << links[k];
      const std::string& small = links[4 + k];
      EXPECT_NE(small, c.index);
      const CImageFileRequest thumb = ReadBack(album / small);
      EXPECT_EQ(thumb.m_nWidth, 30) << small;
      EXPECT_EQ(result.pictures[k], (album / links[k]).string());
    }
    for (const std::string& early : c.early) {
      if (early != c.index) {
        EXPECT_EQ(ReadText(album / early), "an older file") << early;
      }
    }
    EXPECT_TRUE(sink.messages.empty()) << sink.messages.front().second;
  }
}

// An album folder whose parents are missing is made with them.
TEST_F(HtmlAlbum, TheFoldersAboveTheAlbumAreMadeToo) {
  const std::vector<std::string> paths = WritePicturesNamed({"a.png", "b.png"});
  HTML_ALBUM_OPTIONS options = SmallThumbnailAlbum();
  options.strFolder = (dir / "new/and newer/album").string();
  testing_support::RecordingMessageSink sink;
  HTML_ALBUM_RESULT result;
  ASSERT_TRUE(RunHtmlAlbum(paths, options, result, nullptr, nullptr, nullptr, "today"));
  EXPECT_EQ(result.nPublished, 2);
  EXPECT_TRUE(result.bIndexWritten);
  EXPECT_TRUE(result.strError.empty());
  for (const char* f : {"a.jpg", "sm-a.jpg", "b.jpg", "sm-b.jpg", "index.html"})
    EXPECT_TRUE(fs::exists(dir / "new/and newer/album" / f)) << f;
  EXPECT_TRUE(sink.messages.empty()) << sink.messages.front().second;
}

int g_cancelCalls = 0;
bool CancelAfterTwo() { return ++g_cancelCalls >= 2; }
std::vector<std::pair<int, int>> g_progress;
void RecordProgress(int done, int total) { g_progress.emplace_back(done, total); }

TEST_F(HtmlAlbum, CancelStopsAfterTheCurrentPictureAndIndexesWhatWasWritten) {
  MakeSources();
  std::vector<std::string> paths;
  for (int i = 0; i < 4; ++i) {
    WritePicture(Src("p" + std::to_string(i) + ".png"), 30, 20, static_cast<unsigned>(i + 1));
    paths.push_back(Src("p" + std::to_string(i) + ".png").string());
  }
  HTML_ALBUM_OPTIONS options;
  options.strFolder = (dir / "album").string();
  options.file.strPrefix = "Trip";
  options.file.nDigits = 1;
  HTML_ALBUM_RESULT result;
  std::vector<std::string> messages;
  g_cancelCalls = 0;
  g_progress.clear();
  ASSERT_TRUE(RunHtmlAlbum(paths, options, result, [&](const std::string& m) { messages.push_back(m); },
                           CancelAfterTwo, RecordProgress, "today"));
  EXPECT_TRUE(result.bCancelled);
  EXPECT_EQ(result.nPublished, 2);
  EXPECT_TRUE(fs::exists(dir / "album/Trip01.jpg"));
  EXPECT_TRUE(fs::exists(dir / "album/sm-Trip02.jpg"));
  EXPECT_FALSE(fs::exists(dir / "album/Trip03.jpg"));
  const std::string html = ReadText(dir / "album/index.html");
  EXPECT_NE(html.find("Trip02.jpg"), std::string::npos);
  EXPECT_EQ(messages, (std::vector<std::string>{"Generating thumbnail images...", "Writing index page..."}));
  EXPECT_EQ(g_progress, (std::vector<std::pair<int, int>>{{1, 5}, {2, 5}, {3, 5}}));
  EXPECT_EQ(PublishResultText(0), "No picture was published to web.");
  EXPECT_EQ(PublishResultText(1), "1 picture has been published to web successfully.");
  EXPECT_EQ(PublishResultText(2), "2 pictures have been published to web successfully.");
}

TEST(PublishResult, AResultWithFailuresGivesTheCountsAndTheNames) {
  struct Case {
    int published;
    std::vector<std::string> failed;
    const char* text;
  };
  std::vector<std::string> twelve;
  for (int i = 1; i <= 12; ++i) twelve.push_back("f" + std::to_string(i) + ".png");
  const Case cases[] = {
      {15, {"a.png", "b.png"}, "15 of 17 pictures have been published to web. 2 failed: a.png, b.png."},
      {1, {"a.png"}, "1 of 2 pictures has been published to web. 1 failed: a.png."},
      {0, {"a.png"}, "No picture was published to web. 1 failed: a.png."},
      {3, twelve,
       "3 of 15 pictures have been published to web. 12 failed: f1.png, f2.png, f3.png, f4.png, f5.png, f6.png, "
       "f7.png, f8.png, f9.png, f10.png and 2 more."},
  };
  for (const Case& c : cases) EXPECT_EQ(PublishResultText(c.published, c.failed), c.text);
}

// An album is written to a folder on this machine: its result says where,
// not "published to web".
TEST(PublishResult, AnAlbumSaysTheFolderItWasWrittenTo) {
  const struct {
    int published;
    std::vector<std::string> failed;
    const char* folder;
    const char* text;
  } cases[] = {
      {2, {}, "/home/u/album/", "2 pictures have been written to the folder /home/u/album successfully."},
      {1, {}, "/home/u/album", "1 picture has been written to the folder /home/u/album successfully."},
      {0, {}, "/a", "No picture was written to the folder /a."},
      {2, {"b.png"}, "/a", "2 of 3 pictures have been written to the folder /a. 1 failed: b.png."},
      {0, {"b.png"}, "/a", "No picture was written to the folder /a. 1 failed: b.png."},
  };
  for (const auto& c : cases) EXPECT_EQ(PublishResultText(c.published, c.failed, {}, {}, c.folder), c.text);
}

// Pictures read only in part and an index page that was not written are
// said after the counts, and the result is no longer "successfully".
TEST(PublishResult, PicturesReadInPartAndAPageNotWrittenAreSaid) {
  CReadInPart pages;
  pages.AddCause("page 2 is a kind of TIFF that cannot be read (16-bit CMYK), so pages 2 and 3 are missing");
  struct Case {
    int published;
    std::vector<std::string> failed;
    std::vector<PARTIAL_PICTURE> partial;
    std::string pageError;
    const char* text;
  };
  const Case cases[] = {
      {2, {}, {"cut.jpg"}, "",
       "2 pictures have been published to web. cut.jpg was read only in part (the file ends early or is damaged), "
       "so part of the picture is missing."},
      {3, {"bad.png"}, {"a.gif", "b.tif"}, "",
       "3 of 4 pictures have been published to web. 1 failed: bad.png. 2 pictures were read only in part (their "
       "files end early or are damaged), so part of each is missing: a.gif, b.tif."},
      {1, {}, {}, "The index page /a/index.html could not be written: the disk is full.",
       "1 picture has been published to web. The index page /a/index.html could not be written: the disk is full."},
      // A cause its reader named is said for that picture, in its words.
      {3, {}, {"a.gif", {"x.tif", pages}, "b.png"}, "",
       "3 pictures have been published to web. 2 pictures were read only in part (their files end early or are "
       "damaged), so part of each is missing: a.gif, b.png. x.tif was read only in part: page 2 is a kind of TIFF "
       "that cannot be read (16-bit CMYK), so pages 2 and 3 are missing."},
      {1, {}, {{"x.tif", pages}}, "",
       "1 picture has been published to web. x.tif was read only in part: page 2 is a kind of TIFF that cannot be "
       "read (16-bit CMYK), so pages 2 and 3 are missing."},
  };
  for (const Case& c : cases) EXPECT_EQ(PublishResultText(c.published, c.failed, c.partial, c.pageError), c.text);
}

TEST_F(HtmlAlbum, ThePageOpensThroughXdgOpen) {
  fs::create_directories(dir / "bin");
  const fs::path log = dir / "open.log";
  std::ofstream(dir / "bin/xdg-open") << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" > " << ShellQuote(log.string())
                                      << ".tmp && mv " << ShellQuote(log.string()) << ".tmp " << ShellQuote(log.string())
                                      << "\n";
  fs::permissions(dir / "bin/xdg-open", fs::perms::owner_all);
  const std::string oldPath = getenv("PATH");
  setenv("PATH", ((dir / "bin").string() + ":" + oldPath).c_str(), 1);
  const std::string page = (dir / "my album/index.html").string();
  EXPECT_TRUE(OpenWithDesktop(page));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(log) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  setenv("PATH", oldPath.c_str(), 1);
  EXPECT_EQ(ReadText(log), "1|" + page + "\n");
}

}  // namespace
