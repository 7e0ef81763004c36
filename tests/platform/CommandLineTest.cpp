/*
 * Tests three command-line helpers: splitting a text line into arguments at blanks outside double
 * quotes, classifying arguments as files or unknown options, and storing a WINDOWPLACEMENT in the
 * profile settings. Classification takes a callback that answers whether a name exists, and "--"
 * switches it to treating every later argument as a file. The placement tests show the settings
 * format as ten comma-separated numbers, which must all be present for a parse to succeed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Profile.h"
#include "platform/CommandLineSplitter.h"
#include "platform/WindowPlacement.h"

namespace {

// The name is streamed into each failing expectation, so a failure says which row broke.
struct SplitCase {
  const char* name;
  std::string line;
  std::vector<std::string> args;
};

TEST(CommandLineSplitter, SplitsAtBlanksOutsideQuotes) {
  // Taken together, these rows show that a quote ends an argument only when a blank or the end of
  // the text follows it; "a\"b\"" therefore keeps its middle quote.
  const std::vector<SplitCase> cases = {
      {"plain", "prog a.bmp b.bmp", {"prog", "a.bmp", "b.bmp"}},
      {"tabs and runs of blanks", "prog\t a \n\r b  ", {"prog", "a", "b"}},
      {"quoted with space", "prog \"/x/my file.gif\" /y/z.png", {"prog", "/x/my file.gif", "/y/z.png"}},
      {"quote inside stays", "prog \"a\"b\" c", {"prog", "a\"b", "c"}},
      {"empty quoted argument", "prog \"\" x", {"prog", "", "x"}},
      {"closing quote at the very end", "prog \"a b\"", {"prog", "a b"}},
      {"unclosed quote runs to the end", "prog \"a b c", {"prog", "a b c"}},
      {"empty text", "", {}},
      {"only blanks", "  \t ", {}},
      {"text after an embedded NUL is ignored", std::string("prog a\0b", 8), {"prog", "a"}},
  };
  for (const auto& c : cases) {
    CCommandLineSplitter split(c.line);
    EXPECT_EQ(split.Arguments(), c.args) << c.name;
    // GetCount is checked separately from Arguments(), so the two must agree, including zero for
    // empty or blank-only text.
    EXPECT_EQ(split.GetCount(), static_cast<int>(c.args.size())) << c.name;
  }
}

// "--" ends the options; before it an argument starting with '-' is a
// file only where a file of that name exists, else an unknown option.
TEST(CommandLineArguments, DashNamesAreFilesWhereTheyExistAndAfterTheEndOfOptions) {
  using K = ARGUMENT_KIND;
  // Only "-rf.jpg" and "-" exist, so those two dash names become files even before "--".
  const auto exists = [](const std::string& name) { return name == "-rf.jpg" || name == "-"; };
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::vector<COMMAND_ARGUMENT> want;
  } cases[] = {
      {"plain files", {"a.bmp", "/x/b.gif"}, {{K::File, "a.bmp"}, {K::File, "/x/b.gif"}}},
      {"an existing file starting with '-'", {"-rf.jpg"}, {{K::File, "-rf.jpg"}}},
      {"a lone '-' naming a file", {"-"}, {{K::File, "-"}}},
      {"no such file: an unknown option", {"-q", "a.bmp"}, {{K::UnknownOption, "-q"}, {K::File, "a.bmp"}}},
      {"'--' ends the options", {"--", "-q", "--", "-"}, {{K::File, "-q"}, {K::File, "--"}, {K::File, "-"}}},
      {"before '--' only", {"-x", "--", "-x"}, {{K::UnknownOption, "-x"}, {K::File, "-x"}}},
      {"empty arguments are passed over", {"", "a.bmp", ""}, {{K::File, "a.bmp"}}},
      {"a long option", {"--help"}, {{K::UnknownOption, "--help"}}},
  };
  // In the "'--' ends the options" row, only the first "--" is consumed; the second one after it
  // is kept as an ordinary file.
  for (const auto& c : cases) EXPECT_EQ(ClassifyArguments(c.args, exists), c.want) << c.name;
  // Without a way to look names up, everything starting with '-' is an option.
  EXPECT_EQ(ClassifyArguments({"-rf.jpg"}, nullptr), (std::vector<COMMAND_ARGUMENT>{{K::UnknownOption, "-rf.jpg"}}));
}

TEST(WindowPlacement, RoundTripsThroughTheSettings) {
  // An in-memory store keeps the write away from real settings; it is removed again at the end.
  InstallProfileStore(MakeMemoryProfileStore());
  WINDOWPLACEMENT p;
  p.flags = 0;
  p.showCmd = kShowMaximized;
  p.minX = -1;
  p.minY = -1;
  p.maxX = -8;
  p.maxY = -30;
  p.left = 10;
  p.top = 20;
  p.right = 810;
  p.bottom = 620;
  WriteWindowPlacement(p, "Main Frame", "Placement");
  // Fields are stored in this order: flags, showCmd, min X/Y, max X/Y, then the four rectangle
  // edges; negative values keep their sign.
  EXPECT_EQ(GetProfileString("Main Frame", "Placement"), "0,3,-1,-1,-8,-30,10,20,810,620");
  WINDOWPLACEMENT q;
  ASSERT_TRUE(ReadWindowPlacement("Main Frame", "Placement", q));
  // Comparing the formatted text checks all ten fields at once.
  EXPECT_EQ(FormatWindowPlacement(q), FormatWindowPlacement(p));
  InstallProfileStore(nullptr);
}

TEST(WindowPlacement, NeedsAllTenNumbers) {
  WINDOWPLACEMENT p;
  // A marker value, so a failed parse that wrote part of the fields would show.
  p.left = 77;
  EXPECT_FALSE(ParseWindowPlacement("0,1,-1,-1,-1,-1,10,20,30", p));
  EXPECT_FALSE(ParseWindowPlacement("", p));
  EXPECT_FALSE(ParseWindowPlacement("a,b,c", p));
  EXPECT_EQ(p.left, 77);  // untouched on failure
  // With exactly ten numbers the parse succeeds, and the tenth lands in bottom.
  EXPECT_TRUE(ParseWindowPlacement("0,1,-1,-1,-1,-1,10,20,30,40", p));
  EXPECT_EQ(p.bottom, 40);
}

}  // namespace
