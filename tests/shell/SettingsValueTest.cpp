// The settings file gives every string back byte for byte, paths that are
// not UTF-8 too, and reads what older versions wrote as they meant it.

#include <gtest/gtest.h>
#include <wx/string.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "shell/FileConfigProfileStore.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Whether the text is UTF-8 throughout (the file is text for any editor).
bool IsUtf8(const std::string& text) {
  const wxString wide = wxString::FromUTF8(text);
  return text.empty() || !wide.empty();
}

const std::string kValues[] = {
    "/home/u/d\xFF/in.jpg",                   // a folder that is not UTF-8
    "/p/\xC3\xA9t\xC3\xA9 \xE2\x80\x94 x.png", // UTF-8 as it is
    "\xFF\xFE",                                // nothing but bad bytes
    "/p/cut\xC3",                              // a sequence cut short at the end
    "/p/\xC3(\xE2\x82 \xF0\x9F\x98",           // sequences cut short inside
    "/p/\xED\xA0\x80 surrogate, \xC0\xAF overlong, \xF4\x90\x80\x80 too high",
    "/p/\\x41 is no escape \\\\xFF",           // text that looks like the escape
    "  leading spaces and \"quotes\"",
    "\"quoted from the start\"",
    "\xE3\x80\x80ideographic space first",
    "tab\tnew line\ncarriage return\r end",
    std::string("nul\0inside", 10),
    "trailing backslash \\",
    "\xFF leading bad byte",
    "/p/\x7F\x01\x1B control",
};

TEST(SettingsFile, EveryStringComesBackByteForByteAfterARestart) {
  TempDir dir;
  const std::string path = (dir / "settings.conf").string();
  {
    auto store = MakeFileConfigProfileStore(path);
    int n = 0;
    for (const std::string& value : kValues) store->WriteString("Recent File List", "File" + std::to_string(++n), value);
  }
  const std::string text = ReadText(path);
  EXPECT_TRUE(IsUtf8(text)) << text;
  EXPECT_NE(text.find("File1=/home/u/d\\xFF/in.jpg"), std::string::npos) << text;
  auto store = MakeFileConfigProfileStore(path);
  int n = 0;
  for (const std::string& value : kValues) {
    SCOPED_TRACE(n + 1);
    EXPECT_EQ(store->GetString("Recent File List", "File" + std::to_string(++n), "none"), value);
    EXPECT_EQ(UnescapeSettingValue(EscapeSettingValue(value)), value);
  }
}

// A file written before: its values read as they did, whatever they hold.
TEST(SettingsFile, ValuesWrittenBeforeReadAsTheyDid) {
  struct Case {
    const char* line;  // as wxFileConfig wrote it
    std::string value;
  };
  const Case cases[] = {
      {"A=/home/u/a b.png", "/home/u/a b.png"},
      {"B=C:\\\\xFF\\\\dir", "C:\\xFF\\dir"},
      {"C=\"  two spaces\"", "  two spaces"},
      {"D=\"\\\"quoted\\\"\"", "\"quoted\""},
      {"E=line\\none\\ttab", "line\none\ttab"},
      {"F=\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
      {"G=", ""},
      {"H=say \"hi\"", "say \"hi\""},
  };
  TempDir dir;
  const fs::path path = dir / "settings.conf";
  {
    std::ofstream out(path);
    out << "[Old]\n";
    for (const Case& c : cases) out << c.line << "\n";
  }
  auto store = MakeFileConfigProfileStore(path.string());
  for (const Case& c : cases) {
    const std::string key(c.line, std::string(c.line).find('='));
    EXPECT_EQ(store->GetString("Old", key, "none"), c.value) << c.line;
    // And what this version writes for it is what was there.
    EXPECT_EQ(key + "=" + EscapeSettingValue(c.value), c.line);
  }
}

}  // namespace
