// A document whose file was read only in part keeps that mark: Save (Ctrl+S),
// Yes at a close's question and a copy saved onto that file ask before it is
// replaced, with Save As as the way out; a save under another name asks
// nothing and ends the mark.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/PictoravellDoc.h"
#include "editor/PictoravellView.h"
#include "formats/SaveOptions.h"
#include "resources/CommandIds.h"
#include "shell/PathText.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/DamagedPictureFiles.h"
#include "tests/support/WxDialogScript.h"
#include "tests/support/WxFileChooser.h"

namespace {

using namespace editor_testing;
using testing_support::DialogScript;
using testing_support::PumpFor;
using testing_support::PumpUntil;
using testing_support::ReadFileBytes;
using testing_support::TempDir;

enum class Route { CtrlS, CtrlWYes, CloseAllYes };

struct SaveCase {
  const char* file;  // one of the damaged picture files
  Route route;
};
void PrintTo(const SaveCase& c, std::ostream* os) {
  *os << testing_support::Identifier(c.file)
      << (c.route == Route::CtrlS ? "_CtrlS" : c.route == Route::CtrlWYes ? "_CtrlWYes" : "_CloseAllYes");
}

class SavingOverAReadInPart : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SavingOverAReadInPart, AsksBeforeReplacingTheFile) {
  const SaveCase c = GetParam();
  DocumentWindowFixture f;
  ScopedStore store;
  // The GIF and JPEG options are taken as stored, unasked.
  WriteGifSaveOptions(GIF_SAVE_OPTIONS{}, true);
  WriteJpegSaveOptions(JPEG_SAVE_OPTIONS{}, true);
  TempDir scratch, dir;
  const CRasterImage picture = testing_support::MakeTestPicture(96, 64, 3);
  testing_support::DAMAGED_PICTURE_FILE file;
  for (auto& made : testing_support::MakeDamagedPictureFiles(scratch.path(), picture))
    if (made.name == c.file) file = made;
  ASSERT_TRUE(file.readInPart && !file.damaged.empty()) << c.file;
  const std::filesystem::path path = dir.path() / c.file;
  testing_support::WriteFileBytes(path, file.damaged);
  const std::filesystem::path other = dir.path() / "elsewhere.bmp";
  DOCUMENT_PROMPTS asked;
  asked.savePath = [&](std::string& chosen) {
    chosen = other.string();
    return true;
  };
  ScopedPrompts prompts(asked);

  CPictoravellDoc* doc = OpenImageDocument(path.string());
  ASSERT_TRUE(doc);
  EXPECT_TRUE(doc->IsReadInPart());
  PumpFor(50);
  auto edit = [&] {
    ASSERT_FALSE(doc->IsModified());
    TypeOver(f.ViewOf(doc)->GetViewWindow(), 'I', wxMOD_CONTROL);  // Invert Colors
    ASSERT_TRUE(PumpUntil([&] { return doc->IsModified(); }, 2000));
  };
  auto open = [&] { return f.manager->GetDocuments().Member(doc); };
  // The route to the save; `answers` come after the close's own question.
  auto save = [&](std::vector<int> answers) {
    DialogScript script;
    if (c.route != Route::CtrlS) script.Answer(wxID_YES);  // "Do you want to save changes...?"
    for (int answer : answers) script.Answer(answer);
    if (c.route == Route::CloseAllYes)
      f.Command(ID_CLOSE_ALL);
    else
      TypeOver(f.ViewOf(doc)->GetViewWindow(), c.route == Route::CtrlS ? 'S' : 'W', wxMOD_CONTROL);
    PumpUntil([&] { return script.Remaining() == 0; }, 3000);
    PumpFor(50);
    return script.messages();
  };
  edit();

  // Cancel: the file stays as it was, byte for byte, and so does the document.
  {
    const std::vector<std::string> said = save({wxID_CANCEL});
    ASSERT_EQ(said.size(), c.route == Route::CtrlS ? 1u : 2u);
    const std::string& question = said.back();
    EXPECT_NE(question.find(c.file), std::string::npos) << question;
    EXPECT_NE(question.find("read only in part"), std::string::npos) << question;
    EXPECT_NE(question.find("rest of the original picture"), std::string::npos) << question;
    EXPECT_NE(question.find("Save As"), std::string::npos) << question;
  }
  EXPECT_EQ(ReadFileBytes(path), file.damaged);
  ASSERT_TRUE(open());
  EXPECT_TRUE(doc->IsModified());
  EXPECT_TRUE(doc->IsReadInPart());

  if (c.route == Route::CtrlWYes) {
    // Replace: the file becomes what the document holds, and the document closes.
    save({wxID_YES});
    EXPECT_TRUE(PumpUntil([&] { return !open(); }, 2000));
    EXPECT_NE(ReadFileBytes(path), file.damaged);
    EXPECT_FALSE(std::filesystem::exists(other));
    return;
  }
  // Save As...: the picture goes under another name unasked, the file read in
  // part stays as it was.
  save({wxID_NO});
  EXPECT_EQ(ReadFileBytes(path), file.damaged);
  ASSERT_TRUE(std::filesystem::exists(other));
  if (c.route == Route::CloseAllYes) {
    EXPECT_TRUE(PumpUntil([&] { return !open(); }, 2000));
    return;
  }
  ASSERT_TRUE(open());
  EXPECT_FALSE(doc->IsModified());
  EXPECT_FALSE(doc->IsReadInPart());
  EXPECT_EQ(PathFromWx(doc->GetFilename()), other.string());
  // Now in a whole file: the next Ctrl+S saves there without a question.
  const std::vector<uint8_t> saved = ReadFileBytes(other);
  edit();
  EXPECT_TRUE(save({}).empty());
  EXPECT_TRUE(PumpUntil([&] { return !doc->IsModified(); }, 3000));
  EXPECT_NE(ReadFileBytes(other), saved);
  EXPECT_EQ(ReadFileBytes(path), file.damaged);
}

INSTANTIATE_TEST_SUITE_P(ReadInPart, SavingOverAReadInPart,
                         ::testing::Values(SaveCase{"cut.tif", Route::CtrlS}, SaveCase{"codes.gif", Route::CtrlS},
                                           SaveCase{"zeros.jpg", Route::CtrlS}, SaveCase{"cut.tif", Route::CtrlWYes},
                                           SaveCase{"codes.gif", Route::CtrlWYes},
                                           SaveCase{"zeros.jpg", Route::CtrlWYes},
                                           SaveCase{"zeros.jpg", Route::CloseAllYes}),
                         testing_support::PrintedName());

// Save a Copy As onto the file read in part asks what Save asks, whichever
// name reaches the file: the chooser's own proposal taken with Return, or a
// link to the file in another folder. Cancel keeps the file byte for byte
// and the mark; "Save As..." shows the chooser again; Replace writes the
// copy and ends the mark, so a later Ctrl+S warns of no loss that happened.
TEST(ReadInPart, ACopySavedOntoTheFileAsksAsSaveDoes) {
  DocumentWindowFixture f;
  ScopedStore store;
  TempDir scratch, dir, elsewhere;
  const CRasterImage picture = testing_support::MakeTestPicture(96, 64, 3);
  testing_support::DAMAGED_PICTURE_FILE file;
  for (auto& made : testing_support::MakeDamagedPictureFiles(scratch.path(), picture))
    if (made.name == "cut.tif") file = made;
  ASSERT_TRUE(file.readInPart);
  const std::filesystem::path path = dir.path() / "cut.tif";
  testing_support::WriteFileBytes(path, file.damaged);
  const std::filesystem::path link = elsewhere.path() / "link.tif";
  std::filesystem::create_symlink(path, link);

  CPictoravellDoc* doc = OpenImageDocument(path.string());
  ASSERT_TRUE(doc);
  ASSERT_TRUE(doc->IsReadInPart());
  PumpFor(50);
  wxWindow* window = f.ViewOf(doc)->GetViewWindow();
  TypeOver(window, 'I', wxMOD_CONTROL);  // Invert Colors
  ASSERT_TRUE(PumpUntil([&] { return doc->IsModified(); }, 2000));
  auto isQuestion = [&](const std::string& text) {
    return text.find("cut.tif was read only in part") != std::string::npos &&
           text.find("rest of the original picture") != std::string::npos;
  };

  // Through the link, Cancel: nothing is written.
  {
    DialogScript script;
    script.Run([&](wxDialog& d) { testing_support::TypeSaveName(d, elsewhere.path(), "link.tif", 5); });
    script.Answer(wxID_YES);     // "link.tif already exists in ..."
    script.Answer(wxID_CANCEL);  // the question of a file read in part
    f.Command(ID_FILE_SAVE_COPY_AS);
    EXPECT_EQ(script.Remaining(), 0u);
    ASSERT_EQ(script.messages().size(), 2u);
    EXPECT_TRUE(isQuestion(script.messages()[1])) << script.messages()[1];
  }
  EXPECT_EQ(ReadFileBytes(path), file.damaged);
  EXPECT_TRUE(doc->IsReadInPart());

  // Return on the proposal, then "Save As...": the chooser again, cancelled.
  {
    DialogScript script;
    script.Run([&](wxDialog& d) { testing_support::ReturnOnProposed(d, path.string()); });
    script.Answer(wxID_YES);  // "cut.tif already exists."
    script.Answer(wxID_NO);   // Save As...
    script.Run([&](wxDialog& d) { d.EndModal(wxID_CANCEL); });
    f.Command(ID_FILE_SAVE_COPY_AS);
    EXPECT_EQ(script.Remaining(), 0u);
    ASSERT_EQ(script.messages().size(), 2u);
    EXPECT_EQ(script.messages()[0], "cut.tif already exists.\nDo you want to replace it?");
    EXPECT_TRUE(isQuestion(script.messages()[1])) << script.messages()[1];
    EXPECT_EQ(script.titles().back(), "Save a Copy As");
  }
  EXPECT_EQ(ReadFileBytes(path), file.damaged);

  // Replace: the copy is the file now, and the mark is gone with the loss.
  {
    DialogScript script;
    script.Run([&](wxDialog& d) { testing_support::ReturnOnProposed(d, path.string()); });
    script.Answer(wxID_YES);
    script.Answer(wxID_YES);  // Replace
    f.Command(ID_FILE_SAVE_COPY_AS);
    EXPECT_EQ(script.Remaining(), 0u);
  }
  const std::vector<uint8_t> copied = ReadFileBytes(path);
  EXPECT_NE(copied, file.damaged);
  EXPECT_FALSE(doc->IsReadInPart());
  EXPECT_TRUE(doc->IsModified());  // a copy leaves the document as it was
  {
    DialogScript none;  // Ctrl+S asks nothing
    TypeOver(window, 'S', wxMOD_CONTROL);
    EXPECT_TRUE(PumpUntil([&] { return !doc->IsModified(); }, 3000));
  }
}

// A copy of several frames is one file per frame: when a later frame's
// numbered file is the file read in part ("shot   1.jpg" for a copy named
// "shot.jpg"), the copy asks what Save asks before it is replaced, and
// Cancel keeps it byte for byte.
TEST(ReadInPart, ACopyWhoseLaterFrameLandsOnTheFileAsks) {
  DocumentWindowFixture f;
  ScopedStore store;
  WriteJpegSaveOptions(JPEG_SAVE_OPTIONS{}, true);  // the stored options, unasked
  TempDir scratch, dir;
  testing_support::DAMAGED_PICTURE_FILE file;
  const CRasterImage picture = testing_support::MakeTestPicture(96, 64, 3);
  for (auto& made : testing_support::MakeDamagedPictureFiles(scratch.path(), picture))
    if (made.name == "zeros.jpg") file = made;
  ASSERT_TRUE(file.readInPart);
  const std::filesystem::path path = dir.path() / "shot   1.jpg";
  testing_support::WriteFileBytes(path, file.damaged);
  CPictoravellDoc* doc = OpenImageDocument(path.string());
  ASSERT_TRUE(doc);
  ASSERT_TRUE(doc->IsReadInPart());
  f.Command(ID_NEW_FRAME);
  ASSERT_EQ(doc->GetFrameCount(), 2);
  DialogScript script;
  script.Run([&](wxDialog& d) { testing_support::TypeSaveName(d, dir.path(), "shot.jpg", 6); });
  script.Answer(wxID_CANCEL);
  f.Command(ID_FILE_SAVE_COPY_AS);
  EXPECT_EQ(script.Remaining(), 0u);
  ASSERT_EQ(script.messages().size(), 1u);
  EXPECT_NE(script.messages()[0].find("shot   1.jpg was read only in part"), std::string::npos) << script.messages()[0];
  EXPECT_NE(script.messages()[0].find("rest of the original picture"), std::string::npos) << script.messages()[0];
  EXPECT_EQ(ReadFileBytes(path), file.damaged);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "shot.jpg"));
  EXPECT_TRUE(doc->IsReadInPart());
}

}  // namespace
