// Batch scripts: what is stored where, which names are refused, what a
// script sets in a job, and the texts of its summary.

#include <gtest/gtest.h>

#include "base/Profile.h"
#include "output/core/BatchScript.h"
#include "output/core/ImageConverter.h"

namespace {

// Each test starts and ends by calling InstallProfileStore(nullptr), so profile values from one
// test do not reach another. ListAndDelete relies on this when it expects exactly its own three
// names.
class BatchScriptTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallProfileStore(nullptr); }
  void TearDown() override { InstallProfileStore(nullptr); }
};

// Builds a script whose values are mostly distinct small numbers, such as 11 to 15 for the five
// resize values. A value stored under the wrong key, or copied to the wrong job field, then shows
// up as a mismatch instead of passing by chance.
CBatchScript Unusual() {
  CBatchScript s;
  s.m_strName = "Web pictures";
  // Format 3 is the GIF format ("CompuServe (*.GIF)" in the summary). The GIF options are applied,
  // while the JPEG values set below are not copied into a job (see the check on m_jpeg.nQuality in
  // ApplyToSetsTheJob).
  s.m_nFormat = 3;
  s.m_nCommentOption = 2;
  s.m_gif.nSubType = 0;
  s.m_gif.nInterlace = 1;
  s.m_gif.nSaveSingleImage = 1;
  s.m_jpeg.nQuality = 42;
  s.m_jpeg.nProgressive = 1;
  // Colour mode 2 summarises as "Indexed Color". With palette option 4 the summary shows the
  // palette file's path in place of a named palette.
  s.m_nColorMode = 2;
  s.m_bDither = false;
  s.m_nColors = 17;
  s.m_nPaletteOption = 4;
  s.m_strPaletteFile = "/home/u/pal/warm.pal";
  s.m_nResizeMethod = 5;
  s.m_nFixedWidth = 11;
  s.m_nFixedHeight = 12;
  s.m_nScale = 13;
  s.m_nMaxWidth = 14;
  s.m_nMaxHeight = 15;
  // Rotate option 3 becomes a job rotation of 270 and the text "90 Degrees Counter-Clockwise".
  // Option 1 reads "90 Degrees Clockwise".
  s.m_nRotateOption = 3;
  s.m_strFilePrefix = "pic";
  s.m_nDigits = 3;
  // Destination 1 sends output to m_strCommonFolder. Destination 0 leaves the job's output folder
  // empty even when a common folder is set.
  s.m_nDestination = 1;
  s.m_strCommonFolder = "/tmp/out";
  s.m_bRecycleOriginal = true;
  return s;
}

// Checks 21 integer keys plus three string keys. Each read uses -999 or "?" as its default, so a
// missing key fails the test rather than matching a default. The booleans are stored as 0 and 1.
TEST_F(BatchScriptTest, TheTwentyFourValuesRoundTripUnderTheirKeys) {
  const CBatchScript saved = Unusual();
  ASSERT_TRUE(saved.Save());
  CBatchScript loaded;
  ASSERT_TRUE(loaded.Load("Web pictures"));
  EXPECT_EQ(loaded, saved);

  // A script's section is "Batch Scripts\" followed by its name, which is why names that could
  // climb out of that section are refused elsewhere.
  const std::string section = "Batch Scripts\\Web pictures";
  const std::pair<const char*, int> ints[] = {
      {"Format Option", 3},    {"Comment Option", 2}, {"GIF Sub Type", 0},      {"GIF Interlace Scanlines", 1},
      {"GIF Single Image", 1}, {"JPEG Quality", 42},  {"JPEG Progressive", 1},  {"Color Mode", 2},
      {"Use Dithering", 0},    {"Number Of Colors", 17}, {"Palette Option", 4}, {"Resize Method", 5},
      {"Fixed Width", 11},     {"Fixed Height", 12},  {"Scale", 13},            {"Max Width", 14},
      {"Max Height", 15},      {"Rotate Option", 3},  {"Number Of Digits", 3},  {"Destination Folder Option", 1},
      {"Recycle Original", 1},
  };
  for (auto [key, value] : ints) EXPECT_EQ(GetProfileInt(section, key, -999), value) << key;
  EXPECT_EQ(GetProfileString(section, "Palette File Path", "?"), "/home/u/pal/warm.pal");
  EXPECT_EQ(GetProfileString(section, "File Name Prefix", "?"), "pic");
  EXPECT_EQ(GetProfileString(section, "Common Folder Path", "?"), "/tmp/out");
}

// Only JPEG Quality is present, so Load fills every other field with its default and the result
// equals a new script carrying that one value. Save then rewrites the whole section, which drops
// the unknown "Stale Key"; the -1 default shows that it is gone.
TEST_F(BatchScriptTest, MissingKeysTakeTheDefaultsAndSaveReplacesTheSection) {
  WriteProfileInt("Batch Scripts\\Half", "JPEG Quality", 55);
  WriteProfileInt("Batch Scripts\\Half", "Stale Key", 1);
  CBatchScript s;
  ASSERT_TRUE(s.Load("Half"));
  CBatchScript expected;
  expected.m_strName = "Half";
  expected.m_jpeg.nQuality = 55;
  EXPECT_EQ(s, expected);
  ASSERT_TRUE(s.Save());
  EXPECT_EQ(GetProfileInt("Batch Scripts\\Half", "Stale Key", -1), -1);
  // Resize method 0 still stores all five resize values.
  EXPECT_EQ(GetProfileInt("Batch Scripts\\Half", "Fixed Width", -1), 640);
  EXPECT_EQ(GetProfileInt("Batch Scripts\\Half", "Max Height", -1), 480);
}

// Covers the empty name, dot names, both path separators, a leading dot and a control character.
// Save, DeleteBatchScript and Load must each return false for every one of them. The checks after
// the loop then prove that neither the General section nor the other script was changed.
TEST_F(BatchScriptTest, NamesThatWouldReachOtherSectionsAreRefused) {
  WriteProfileInt("General", "Usage", 7);
  WriteProfileInt("Batch Scripts\\Kept", "Scale", 50);
  for (const char* name : {"", "..", "a/../General", "/", "a\\..\\General", ".hidden", "new\nline", "../General"}) {
    CBatchScript s;
    s.m_strName = name;
    s.m_nScale = 1;
    EXPECT_FALSE(s.Save()) << name;
    EXPECT_FALSE(DeleteBatchScript(name)) << name;
    EXPECT_FALSE(CBatchScript().Load(name)) << name;
  }
  EXPECT_EQ(GetProfileInt("General", "Usage", 0), 7);
  EXPECT_EQ(GetProfileInt("Batch Scripts\\Kept", "Scale", 0), 50);
  EXPECT_EQ(ListBatchScripts(), std::vector<std::string>{"Kept"});
  // Spaces, digits and parentheses are still accepted in a name.
  EXPECT_TRUE(IsValidBatchScriptName("Copy of Web pictures (2)"));
}

// The scripts are saved in an order that differs from the order the list is expected to return.
TEST_F(BatchScriptTest, ListAndDelete) {
  for (const char* name : {"zeta", "Alpha", "beta"}) {
    CBatchScript s;
    s.m_strName = name;
    ASSERT_TRUE(s.Save());
  }
  EXPECT_EQ(ListBatchScripts(), (std::vector<std::string>{"Alpha", "beta", "zeta"}));
  EXPECT_TRUE(DeleteBatchScript("beta"));
  EXPECT_EQ(ListBatchScripts(), (std::vector<std::string>{"Alpha", "zeta"}));
}

// For each resize method, the table gives the job's mode and which of Unusual's values (11 to 15)
// lands in width, height or percent. A dimension that is not used stays -1, and the percent stays
// 100 except under method 3.
TEST_F(BatchScriptTest, ApplyToSetsTheJob) {
  struct {
    int method;
    int mode, width, height, percent;
  } cases[] = {
      {0, RESIZE_NONE, -1, -1, 100},   {1, RESIZE_FIXED, 11, -1, 100}, {2, RESIZE_FIXED, -1, 12, 100},
      {3, RESIZE_PERCENT, -1, -1, 13}, {4, RESIZE_LIMIT, 14, -1, 100}, {5, RESIZE_LIMIT, -1, 15, 100},
  };
  // Each case starts from Unusual, so only the resize method varies between cases.
  for (auto c : cases) {
    CBatchScript s = Unusual();
    s.m_nResizeMethod = c.method;
    CImageConverter job;
    s.ApplyTo(job);
    EXPECT_EQ(job.m_nResizeMode, c.mode) << c.method;
    EXPECT_EQ(job.m_nResizeWidth, c.width) << c.method;
    EXPECT_EQ(job.m_nResizeHeight, c.height) << c.method;
    EXPECT_EQ(job.m_nScalePercent, c.percent) << c.method;
  }
  CBatchScript gif = Unusual();
  CImageConverter job;
  gif.ApplyTo(job);
  EXPECT_EQ(job.m_nFormat, 3);
  EXPECT_EQ(job.m_gif.nSubType, 0);
  EXPECT_TRUE(job.m_gif.nInterlace);
  EXPECT_TRUE(job.m_gif.nSaveSingleImage);
  EXPECT_EQ(job.m_jpeg.nQuality, 100);  // JPEG options only for JPEG
  EXPECT_EQ(job.m_nCommentOption, 2);
  EXPECT_EQ(job.m_nColorMode, 2);
  EXPECT_FALSE(job.m_bDither);
  EXPECT_EQ(job.m_nPaletteOption, 4);
  EXPECT_EQ(job.m_nColors, 17);
  EXPECT_EQ(job.m_strPaletteFile, "/home/u/pal/warm.pal");
  EXPECT_EQ(job.m_nRotation, 270);
  EXPECT_EQ(job.m_strFileTitle, "pic");
  EXPECT_EQ(job.m_nDigits, 3);
  EXPECT_EQ(job.m_strOutputFolder, "/tmp/out");
  EXPECT_TRUE(job.m_bRecycleSource);

  // Format 7 is JPEG, so quality 42 and progressive are copied across. The GIF subtype keeps the
  // job's own value of 1 rather than the script's 0.
  CBatchScript jpeg = Unusual();
  jpeg.m_nFormat = 7;
  jpeg.m_nDestination = 0;
  CImageConverter job2;
  jpeg.ApplyTo(job2);
  EXPECT_EQ(job2.m_jpeg.nQuality, 42);
  EXPECT_TRUE(job2.m_jpeg.nProgressive);
  EXPECT_EQ(job2.m_gif.nSubType, 1);
  EXPECT_EQ(job2.m_strOutputFolder, "");
}

// Flattens GetSummary's (option, value) pairs into lines of "option | value". Sub-options carry
// their four-space indent inside the option text itself.
std::string Rows(const CBatchScript& s) {
  std::string text;
  for (const auto& [option, value] : s.GetSummary()) text += option + " | " + value + "\n";
  return text;
}

// A new script produces exactly seven top-level rows with no indented sub-rows.
TEST_F(BatchScriptTest, SummaryOfANewScript) {
  EXPECT_EQ(Rows(CBatchScript()),
            "Format | Keep Original Format\n"
            "Color Mode | Keep Original Color Mode\n"
            "Resize Image | No\n"
            "Rotate Image | No\n"
            "Output File Name | Original File Name\n"
            "Output Folder | Original Folder\n"
            "Recycle Source Files | No\n");
}

// The GIF options and the comment setting appear under Format, and the palette and dithering
// appear under Color Mode. Comment option 2 reads "Use Personal Signature", and the prefix "pic"
// with three digits gives "pic001".
TEST_F(BatchScriptTest, SummaryOfAGifScriptWithAPaletteFile) {
  EXPECT_EQ(Rows(Unusual()),
            "Format | CompuServe (*.GIF)\n"
            "    Sub-Type Version | GIF87a\n"
            "    Interlace Scanlines | Yes\n"
            "    Save As Single-Image GIF File | Yes\n"
            "    Comment | Use Personal Signature\n"
            "Color Mode | Indexed Color\n"
            "    Palette | /home/u/pal/warm.pal\n"
            "    Dithering | No\n"
            "Resize Image | Limiting Maximum Height (15)\n"
            "Rotate Image | 90 Degrees Counter-Clockwise\n"
            "Output File Name | pic001\n"
            "Output Folder | /tmp/out\n"
            "Recycle Source Files | Yes\n");
}

// Paths whose bytes are not UTF-8 read in the summary (and the list of
// scripts) as their fields show them, a replacement character for each
// stray byte, never as an empty value; the script keeps the bytes.
TEST_F(BatchScriptTest, SummaryShowsPathsThatAreNotUtf8) {
  CBatchScript s = Unusual();
  s.m_strCommonFolder = "/tmp/caf\xE9/out";
  s.m_strPaletteFile = "/home/u/\xFF" "warm.pal";
  const std::string rows = Rows(s);
  // Each row is searched for rather than comparing the whole text, because only these two rows
  // carry the altered paths.
  EXPECT_NE(rows.find("Output Folder | /tmp/caf\xEF\xBF\xBD/out\n"), std::string::npos) << rows;
  EXPECT_NE(rows.find("    Palette | /home/u/\xEF\xBF\xBDwarm.pal\n"), std::string::npos) << rows;
  CImageConverter job;
  s.ApplyTo(job);
  EXPECT_EQ(job.m_strOutputFolder, "/tmp/caf\xE9/out");
}

// Progressive is left at its default, so it reads "No". Colour mode 4 ("RGB Full Color") has no
// sub-rows, and resize method 3 shows m_nScale as "By 25%".
TEST_F(BatchScriptTest, SummaryOfAJpegScript) {
  CBatchScript s;
  s.m_nFormat = 7;
  s.m_jpeg.nQuality = 85;
  s.m_nCommentOption = 1;
  s.m_nColorMode = 4;
  s.m_nResizeMethod = 3;
  s.m_nScale = 25;
  s.m_nRotateOption = 1;
  EXPECT_EQ(Rows(s),
            "Format | JPEG (*.JPG)\n"
            "    JPEG Quality | 85\n"
            "    Progressive JPEG | No\n"
            "    Comment | Keep Original File Comments\n"
            "Color Mode | RGB Full Color\n"
            "Resize Image | By 25%\n"
            "Rotate Image | 90 Degrees Clockwise\n"
            "Output File Name | Original File Name\n"
            "Output Folder | Original Folder\n"
            "Recycle Source Files | No\n");
}

// Format 0 has no sub-rows, so rows[1] is Color Mode and the palette and dithering rows sit at
// indexes 2 and 3; dithering defaults to "Yes". The resize texts use the default sizes of 640 by
// 480 and a scale of 100, and land at row 2 under the default colour mode.
TEST_F(BatchScriptTest, PaletteAndResizeTexts) {
  const char* palettes[] = {"Windows 16 Color Palette", "Windows 256 Color Palette", "Web-Safe 216 Color Palette",
                            "Best Matched 64 Color Palette"};
  for (int option = 0; option < 4; ++option) {
    CBatchScript s;
    s.m_nColorMode = 2;
    s.m_nPaletteOption = option;
    s.m_nColors = 64;
    const auto rows = s.GetSummary();
    EXPECT_EQ(rows[2], SummaryRow("    Palette", palettes[option]));
    EXPECT_EQ(rows[3], SummaryRow("    Dithering", "Yes"));
  }
  const char* resize[] = {"No", "Using Fixed Width (640)", "Using Fixed Height (480)", "By 100%",
                          "Limiting Maximum Width (640)", "Limiting Maximum Height (480)"};
  for (int method = 0; method < 6; ++method) {
    CBatchScript s;
    s.m_nResizeMethod = method;
    EXPECT_EQ(s.GetSummary()[2], SummaryRow("Resize Image", resize[method]));
  }
}

// The arguments are the script name followed by the processed, completed and failed counts. The
// optional list of failed names follows a blank line, joined with ", ".
TEST(BatchResults, TheResultText) {
  EXPECT_EQ(FormatBatchResults("Small", 3, 2, 1),
            "Results of running batch script: Small\n\n3 file(s) processed\n2 file(s) completed\n1 file(s) failed");
  EXPECT_EQ(FormatBatchResults("Small", 3, 1, 2, {"a.png", "c.gif"}),
            "Results of running batch script: Small\n\n3 file(s) processed\n1 file(s) completed\n2 file(s) failed"
            "\n\nFailed: a.png, c.gif");
  EXPECT_STREQ(kBatchResultsCaption, "Batch Processing Results");
}

}  // namespace

namespace {

// A script section as the wizard writes it: every value under its key.
void StoreScript(const std::string& name, int format) {
  // Writes all 24 keys directly, without going through CBatchScript. JPEG Quality 63 and interlace
  // 1 differ from a new script's values, so a Save that dropped them would show.
  const std::string section = "Batch Scripts\\" + name;
  const std::pair<const char*, int> ints[] = {
      {"Format Option", format}, {"Comment Option", 1},  {"GIF Sub Type", 0},    {"GIF Interlace Scanlines", 1},
      {"GIF Single Image", 0},   {"JPEG Quality", 63},   {"JPEG Progressive", 1}, {"Color Mode", 0},
      {"Use Dithering", 1},      {"Number Of Colors", 256}, {"Palette Option", 3}, {"Resize Method", 0},
      {"Fixed Width", 640},      {"Fixed Height", 480},  {"Scale", 100},         {"Max Width", 640},
      {"Max Height", 480},       {"Rotate Option", 0},   {"Number Of Digits", 1}, {"Destination Folder Option", 0},
      {"Recycle Original", 0},
  };
  for (auto [key, value] : ints) WriteProfileInt(section, key, value);
  WriteProfileString(section, "Palette File Path", "");
  WriteProfileString(section, "File Name Prefix", "");
  WriteProfileString(section, "Common Folder Path", "");
}

}  // namespace

// Format 0 keeps the source's extension, so beach.png stays .png, and format 8 also writes .png.
// Only GIF (3) and JPEG (7) list option rows before Color Mode.
TEST_F(BatchScriptTest, StoredScriptsReadAsTheyAlwaysDid) {
  // Each stored format number: the text the summary shows, the extension the
  // job writes and the format options the summary lists.
  const struct {
    int stored;
    const char* text;
    const char* extension;
    std::vector<SummaryRow> options;
  } cases[] = {
      {0, "Keep Original Format", "png", {}},
      {1, "Windows Bitmap (*.BMP)", "bmp", {}},
      {2, "Windows Device Independent Bitmap (*.DIB)", "dib", {}},
      {3,
       "CompuServe (*.GIF)",
       "gif",
       {{"    Sub-Type Version", "GIF87a"},
        {"    Interlace Scanlines", "Yes"},
        {"    Save As Single-Image GIF File", "No"},
        {"    Comment", "Keep Original File Comments"}}},
      {4, "PC Paintbrush (*.PCX)", "pcx", {}},
      {5, "Macintosh PICT (*.PCT)", "pct", {}},
      {6, "TIFF (*.TIF)", "tif", {}},
      {7,
       "JPEG (*.JPG)",
       "jpg",
       {{"    JPEG Quality", "63"}, {"    Progressive JPEG", "Yes"}, {"    Comment", "Keep Original File Comments"}}},
      {8, "Portable Network Graphics (*.PNG)", "png", {}},
      {9, "Truevision Targa (*.TGA)", "tga", {}},
  };
  for (const auto& c : cases) {
    const std::string name = "Stored " + std::to_string(c.stored);
    StoreScript(name, c.stored);
    CBatchScript script;
    ASSERT_TRUE(script.Load(name));
    EXPECT_EQ(script.m_nFormat, c.stored);
    const std::vector<SummaryRow> rows = script.GetSummary();
    // Ensures there are enough rows for the slice and for the index 1 + options.size() used below.
    ASSERT_GT(rows.size(), c.options.size());
    EXPECT_EQ(rows[0], SummaryRow("Format", c.text)) << c.stored;
    EXPECT_EQ(std::vector<SummaryRow>(rows.begin() + 1, rows.begin() + 1 + static_cast<long>(c.options.size())),
              c.options)
        << c.stored;
    EXPECT_EQ(rows[1 + c.options.size()].first, "Color Mode") << c.stored;
    CImageConverter job;
    script.ApplyTo(job);
    // The output path shows which extension ApplyTo chose for each stored format number.
    EXPECT_EQ(job.MakeOutputPath("/pictures/beach.png", -1), std::string("/pictures/beach.") + c.extension)
        << c.stored;
    // Saved again, the section holds what it held.
    ASSERT_TRUE(script.Save());
    // Loading and then saving must leave the stored format number and the other values written by
    // StoreScript unchanged.
    EXPECT_EQ(GetProfileInt("Batch Scripts\\" + name, "Format Option", -1), c.stored);
    EXPECT_EQ(GetProfileInt("Batch Scripts\\" + name, "JPEG Quality", -1), 63);
    EXPECT_EQ(GetProfileInt("Batch Scripts\\" + name, "GIF Interlace Scanlines", -1), 1);
  }
}
