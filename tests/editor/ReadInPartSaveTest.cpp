// A document whose file was read only in part keeps that mark: Save (Ctrl+S)
// and Yes at a close's question ask before its file is replaced, with Save As
// as the way out; a save under another name asks nothing and ends the mark.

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

}  // namespace
